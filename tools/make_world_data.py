#!/usr/bin/env python3
"""Writes the world's own data files: the player's hull (data/playerhull), an
object mesh for spawn (data/crate) and the small test levels of the world
tests (tests/data/world/*.area).

  playerhull    an octagonal prism of radius 0.5 and height 1.5 standing on
                the origin, the shape of the player's collision cylinder
  crate         a cube of side 0.6 standing on the origin
  floor.area    a room 20 x 20 x 6 with nothing in it
  wall.area     the room with a wall across it at y 4 .. 4.5
  step03.area   the room with a step 0.3 high from y 4 on
  step05.area   the same step 0.5 high
  block.area    the room with a block floating in it, touching nothing
  thinwall.area the room with a wall 0.3 thick across it at y 5 .. 5.3
  beam.area     the room with a beam 0.4 x 0.4 sticking out of the far wall
                from y 7 to the wall at y 10, at the player's eye height

Levels are shells (a box turned inside out: the room is empty, the outside
solid) with brushes (solid boxes) in them; every face has material 1 with a
planar texture mapping.

Usage: tools/make_world_data.py   (run from the repository root)
"""
import math
import os

ROOM_LO, ROOM_HI = (-10.0, -10.0, 0.0), (10.0, 10.0, 6.0)

# Corner k of a box: x from hi when bit 0 is set, y bit 1, z bit 2. Each
# side as a quad, counter-clockwise seen from outside.
SIDES = [
    ((0, 2, 3, 1), (0, 0, -1)),
    ((4, 5, 7, 6), (0, 0, 1)),
    ((0, 1, 5, 4), (0, -1, 0)),
    ((2, 6, 7, 3), (0, 1, 0)),
    ((0, 4, 6, 2), (-1, 0, 0)),
    ((1, 3, 7, 5), (1, 0, 0)),
]


def corner(lo, hi, k):
    return (hi[0] if k & 1 else lo[0], hi[1] if k & 2 else lo[1], hi[2] if k & 4 else lo[2])


def box(lo, hi, inward=False):
    verts = [corner(lo, hi, k) for k in range(8)]
    tverts, faces = [], []
    for loop, normal in SIDES:
        if inward:
            loop = tuple(reversed(loop))
        axis = [abs(c) for c in normal].index(1)
        a, b = [k for k in range(3) if k != axis]
        t0 = len(tverts)
        for i in loop:
            tverts.append((verts[i][a] / 4.0, verts[i][b] / 4.0))
        for p, q, r in ((0, 1, 2), (0, 2, 3)):
            faces.append((loop[p], loop[q], loop[r], 0, t0 + p, t0 + q, t0 + r, 1))
    return verts, tverts, faces


def prism(radius, height, sides):
    verts = []
    for z in (0.0, height):
        for i in range(sides):
            t = 2 * math.pi * (i + 0.5) / sides
            verts.append((radius * math.cos(t), radius * math.sin(t), z))
    faces = []
    n = sides
    for i in range(1, n - 1):  # bottom, seen from below: clockwise from above
        faces.append((0, i + 1, i))
    for i in range(1, n - 1):
        faces.append((n, n + i, n + i + 1))
    for i in range(n):
        j = (i + 1) % n
        faces.append((i, j, n + j))
        faces.append((i, n + j, n + i))
    return verts, [(0.0, 0.0)], [(a, b, c, 0, 0, 0, 0, 0) for a, b, c in faces]


def block(keyword, mesh):
    verts, tverts, faces = mesh
    out = [keyword, "verts %d" % len(verts)]
    out += ["%.6g %.6g %.6g" % v for v in verts]
    out.append("tverts %d" % len(tverts))
    out += ["%.6g %.6g 0" % t for t in tverts]
    out.append("faces %d" % len(faces))
    out += ["%d %d %d %d %d %d %d %d" % f for f in faces]
    out.append("endnode")
    return out


def level(name, brushes, comment):
    out = ["# %s: %s; written by tools/make_world_data.py" % (name, comment)]
    out += block("shell", box(ROOM_LO, ROOM_HI, inward=True))
    for lo, hi in brushes:
        out += block("brush", box(lo, hi))
    out += ["multimaterial 1", "wall"]
    return out


def write(path, lines):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    write("data/playerhull",
          ["# The player's hull: radius 0.5, height 1.5, standing on its origin"] +
          block("playerhull", prism(0.5, 1.5, 8)))
    write("data/crate", ["# A crate of side 0.6 standing on its origin"] +
          block("polyhedron", box((-0.3, -0.3, 0.0), (0.3, 0.3, 0.6))))
    d = "tests/data/world/"
    write(d + "floor.area", level("floor.area", [], "an empty room 20 x 20 x 6"))
    write(d + "wall.area", level("wall.area", [((-10, 4, 0), (10, 4.5, 6))],
                                 "the room with a wall across it at y 4 .. 4.5"))
    write(d + "step03.area", level("step03.area", [((-10, 4, 0), (10, 10, 0.3))],
                                   "the room with a step 0.3 high from y 4 on"))
    write(d + "step05.area", level("step05.area", [((-10, 4, 0), (10, 10, 0.5))],
                                   "the room with a step 0.5 high from y 4 on"))
    write(d + "block.area", level("block.area", [((-1, 5, 1), (1, 6, 2))],
                                  "the room with a block floating in it"))
    write(d + "thinwall.area", level("thinwall.area", [((-10, 5, 0), (10, 5.3, 6))],
                                     "the room with a thin wall across it at y 5 .. 5.3"))
    write(d + "beam.area", level("beam.area", [((-0.2, 7, 1.2), (0.2, 10, 1.6))],
                                 "the room with a beam sticking out of the far wall"))


if __name__ == "__main__":
    main()
