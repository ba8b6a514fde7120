// Saving the current level as an area file that loads back into the same
// level, carved or not: the shell, brushes and materials as loaded, and the
// tree as it is now, with every leaf's kind and every boundary polygon.
//
// The tree follows a line "area_tree", one node a line in pre-order (a
// node, its under subtree, its over subtree), numbers written so that they
// read back to the same floats:
//   node nx ny nz dist   an internal node's plane
//   empty                an empty leaf
//   solid n              a solid leaf and its n boundary polygons, each a line
//     poly m k nx ny nz dist ux uy uz vx vy vz ox oy oz
//   (material m, k corners, plane, u and v gradients, uv offset) followed by
//   k lines of corners "x y z".
// Blank lines and lines starting with "#" may stand between them. A file
// with such a tree loads it as it is: its cells are made again from the
// level's cube, nothing is compiled, extracted or bevelled.
#pragma once

class BSPNode;
class LevelReader;

// Writes the current level to the file, whole or not at all; "OK", or
// "ERROR: " and why: no level loaded, or the file named and the reason it
// could not be written (the old file is then left as it was).
const char* SaveArea(const char* filename);

// Reads the tree on the lines after "area_tree"; the root, or null with the
// fault recorded in the reader (nothing is kept then).
BSPNode* ReadAreaTree(LevelReader& r);
