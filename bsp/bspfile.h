// The BSP ASCII file: a tree's planes as text, one node per line in
// pre-order (node, under subtree, over subtree), each line indented by one
// blank per level of depth. Internal nodes are "nx ny nz dist" in "%f";
// leaves and missing children are "NULL". Leaf kinds are not stored: a NULL
// read as an under child is solid, as an over child empty. Cells and
// boundary polygons are not stored either; the loader rebuilds them.
#pragma once

#include <cstdio>

class BSPNode;
class LevelReader;

// Writes the whole file (header, "area_bsp  " and the tree) to fp. A null
// root, or a root that is a leaf, is written as "NULL". Write errors are the
// caller's business.
void WriteBSPFile(FILE* fp, const BSPNode* root);

// Reads a tree with the parser positioned just after the keyword "area_bsp"
// on the current line; returns the root (null for a stored "NULL"). Running
// out of lines ends the tree with leaves where children are missing. A plane
// line that does not hold four finite numbers with a unit normal, or a tree
// deeper than LEVEL_MAX_TREE_DEPTH, fails: the reader records the error and
// returns null, having deleted whatever it had built.
BSPNode* ReadBSPTree(LevelReader& reader);

// Reads a BSP ASCII file by name: the tree after its first "area_bsp" line.
// False, with message filled, when the file cannot be opened, holds no
// "area_bsp" line or fails as above.
bool ReadBSPFile(const char* filename, BSPNode** root, char* message, int size);
