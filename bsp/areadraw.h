// Drawing the level as loaded: polyhedra with the level's materials, and the
// display list that records the shell and brushes once.
//
// Both draw with the GL state they are given (the caller enables texturing);
// a face's material m >= 1 names the level's materials[m-1].
#pragma once

class Polyhedron;

// Draws every face as one polygon with its normal, its texture coordinates
// (when the polyhedron has texture vertices and the face one per corner)
// and its corners. A face whose material names a level material binds that
// texture first; any other face keeps the binding of the face before it.
// Texture 0 is bound at the end.
void DrawPolyhedron(const Polyhedron* p);

// The compile_display_list command: records the shell and brushes into the
// area's display list (made on first use), grouped by material so that each
// texture is bound once; faces whose material names no level material are
// left out. Nothing happens without a GL context.
void CompileDisplayList();

// Gives the display list and the materials' textures back to GL and zeroes
// their names, so that loading level after level does not pile them up.
// Without a GL context there is nothing to give back.
void ReleaseAreaGraphics();
