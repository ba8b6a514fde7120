#!/usr/bin/env python3
"""Writes the demo level data/hall.area: a hall 32 x 24 x 8 with columns
along its walls, beams under its ceiling, free pillars, a platform reached
by steps of 0.3 and a low wall to hide behind.

Every brush adds solid cells to the level's tree, and the main mass of the
level must hold many of them: a grab that searches the solid around the aim
point then finds the level still attached, and only pieces cut loose by
carving fall as debris.

Usage: tools/make_hall_area.py [output path]   (default data/hall.area)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_room_area import box_block, write_block  # noqa: E402

HALL_LO, HALL_HI = (-16.0, -12.0, 0.0), (16.0, 12.0, 8.0)
FLOOR, WALL = 1, 2


def hall_material(normal):
    return FLOOR if normal == (0, 0, 1) else WALL


def brushes():
    out = []
    # Columns standing against the long walls and the short walls.
    for x in range(-14, 15, 4):
        out.append(((x - 0.5, HALL_LO[1], 0.0), (x + 0.5, HALL_LO[1] + 0.6, 8.0)))
        out.append(((x - 0.5, HALL_HI[1] - 0.6, 0.0), (x + 0.5, HALL_HI[1], 8.0)))
    for y in range(-10, 11, 4):
        out.append(((HALL_LO[0], y - 0.5, 0.0), (HALL_LO[0] + 0.6, y + 0.5, 8.0)))
        out.append(((HALL_HI[0] - 0.6, y - 0.5, 0.0), (HALL_HI[0], y + 0.5, 8.0)))
    # Beams across the ceiling.
    for x in range(-12, 13, 8):
        out.append(((x - 0.4, HALL_LO[1], 7.2), (x + 0.4, HALL_HI[1], 8.0)))
    # Free pillars.
    for x, y in ((-8, -5), (-8, 5), (8, -5), (8, 5)):
        out.append(((x - 0.6, y - 0.6, 0.0), (x + 0.6, y + 0.6, 8.0)))
    # A platform at 1.2 with four steps of 0.3 leading up to it from the west.
    out.append(((10.0, -4.0, 0.0), (15.4, 4.0, 1.2)))
    for i in range(3):
        x = 10.0 - 0.6 * (i + 1)
        out.append(((x, -2.0, 0.0), (x + 0.6, 2.0, 0.9 - 0.3 * i)))
    # A low wall across the hall's west half.
    out.append(((-12.0, -0.3, 0.0), (-4.0, 0.3, 1.0)))
    return out


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "data", "hall.area")
    out = ["# hall.area: the demo level; written by tools/make_hall_area.py", ""]
    write_block(out, "shell", *box_block(HALL_LO, HALL_HI, True, hall_material), counted=True)
    for lo, hi in brushes():
        out.append("")
        write_block(out, "brush", *box_block(lo, hi, False, lambda n: WALL), counted=True)
    out.append("")
    out += ["multimaterial 2", "floor", "wall"]
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
