#!/usr/bin/env python3
"""Writes the test level data/room.area: a room 16 x 12 x 6 (the shell, a
box turned inside out, so that the room is empty and everything around it
solid) with one pillar brush standing on its floor, and two materials:
"floor" for the floor and "wall" for walls, ceiling and pillar.

The file uses both list forms (counted and "endlist"-terminated) and a
comment line, so that loading it exercises the whole reader.

Usage: tools/make_room_area.py [output path]   (default data/room.area)
"""
import os
import sys

ROOM_LO, ROOM_HI = (-8.0, -6.0, 0.0), (8.0, 6.0, 6.0)
PILLAR_LO, PILLAR_HI = (2.0, -1.0, 0.0), (3.0, 1.0, 4.0)
FLOOR, WALL = 1, 2

# Corner i of a box: x from hi when bit 2 is set, y bit 1, z bit 0.
# Each side as a quad, counter-clockwise seen from outside the box.
SIDES = [
    ((0, 1, 3, 2), (-1, 0, 0)),
    ((6, 7, 5, 4), (1, 0, 0)),
    ((0, 4, 5, 1), (0, -1, 0)),
    ((3, 7, 6, 2), (0, 1, 0)),
    ((0, 2, 6, 4), (0, 0, -1)),
    ((1, 5, 7, 3), (0, 0, 1)),
]


def corner(lo, hi, i):
    return (hi[0] if i & 4 else lo[0], hi[1] if i & 2 else lo[1], hi[2] if i & 1 else lo[2])


def uv(p, normal):
    """Texture coordinates: the two axes across the side, one repeat per 4 units."""
    axis = [abs(c) for c in normal].index(1)
    a, b = [k for k in range(3) if k != axis]
    return (p[a] / 4.0, p[b] / 4.0)


def box_block(lo, hi, inward, material_of):
    verts = [corner(lo, hi, i) for i in range(8)]
    tverts, faces = [], []
    for loop, normal in SIDES:
        if inward:
            loop = tuple(reversed(loop))
            normal = tuple(-c for c in normal)
        m = material_of(normal)
        t0 = len(tverts)
        for i in loop:
            tverts.append(uv(verts[i], normal))
        # Two triangles of the quad, with their texture vertices.
        for a, b, c in ((0, 1, 2), (0, 2, 3)):
            faces.append((loop[a], loop[b], loop[c], 1, t0 + a, t0 + b, t0 + c, m))
    return verts, tverts, faces


def room_material(normal):
    # The floor's polygons face up, into the room.
    return FLOOR if normal == (0, 0, 1) else WALL


def write_block(out, keyword, verts, tverts, faces, counted):
    out.append(keyword)
    out.append("verts %d" % len(verts) if counted else "verts")
    out += ["%g %g %g" % v for v in verts]
    if not counted:
        out.append("endlist")
    out.append("tverts")
    out += ["%g %g 0" % t for t in tverts]
    out.append("endlist")
    out.append("faces %d" % len(faces) if counted else "faces")
    out += ["%d %d %d %d %d %d %d %d" % f for f in faces]
    if not counted:
        out.append("endlist")
    out.append("endnode")


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "data", "room.area")
    out = ["# room.area: a room with a pillar; written by tools/make_room_area.py", ""]
    write_block(out, "shell", *box_block(ROOM_LO, ROOM_HI, True, room_material), counted=True)
    out.append("")
    write_block(out, "brush", *box_block(PILLAR_LO, PILLAR_HI, False, lambda n: WALL),
                counted=False)
    out.append("")
    out += ["multimaterial 2", "floor", "wall"]
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
