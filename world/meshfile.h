// Polyhedra stored as text in the area files' block format (verts, tverts,
// faces up to "endnode"), as found in object mesh files and the player's hull
// file: each line whose first word is the keyword starts a block.
#pragma once

class Polyhedron;

enum { MESHFILE_MESSAGE_SIZE = 512 };

// Reads the file's last block that follows a keyword line. Null with a text
// in message when the file cannot be opened ("" then), is no regular file
// ("<file> is not a regular file", *opened true), holds no keyword line
// ("" as well, with *found false) or holds bad data (a text naming file, line
// and fault). found tells whether any keyword line was seen.
Polyhedron* ReadMeshFile(const char* file, const char* keyword, bool* opened, bool* found,
                         char* message);
