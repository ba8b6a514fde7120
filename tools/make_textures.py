#!/usr/bin/env python3
"""Writes the level's texture images, data/textures/floor.tga and wall.tga:
128 x 128 uncompressed 24-bit TGA files drawn from simple rules (floor tiles
with grout lines, and a brick bond), with a little deterministic noise so
the surfaces do not look flat.

Usage: tools/make_textures.py [output directory]   (default data/textures)
"""
import os
import random
import struct
import sys

SIZE = 128


def tga(path, pixels):
    # Uncompressed true-colour, bottom-left origin: rows go out bottom first,
    # each pixel as blue, green, red.
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, SIZE, SIZE, 24, 0)
    with open(path, "wb") as f:
        f.write(header)
        for y in range(SIZE - 1, -1, -1):
            row = bytearray()
            for x in range(SIZE):
                r, g, b = pixels[y][x]
                row += bytes((b, g, r))
            f.write(row)


def clamp(v):
    return max(0, min(255, int(v)))


def floor_tiles(rng):
    pixels = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            grout = x % 32 in (0, 1) or y % 32 in (0, 1)
            tile = (x // 32 + y // 32) % 2
            base = (70, 70, 76) if grout else ((150, 138, 118) if tile else (132, 122, 104))
            n = rng.randint(-10, 10)
            row.append(tuple(clamp(c + n) for c in base))
        pixels.append(row)
    return pixels


def wall_bricks(rng):
    pixels = []
    shades = [rng.randint(-18, 18) for _ in range(64)]
    for y in range(SIZE):
        row = []
        course = y // 16
        for x in range(SIZE):
            shifted = x + (16 if course % 2 else 0)
            mortar = y % 16 in (0, 1) or shifted % 32 in (0, 1)
            if mortar:
                base = (168, 162, 150)
            else:
                s = shades[(course * 4 + (shifted // 32) % 4) % 64]
                base = (150 + s, 72 + s // 2, 52 + s // 2)
            n = rng.randint(-8, 8)
            row.append(tuple(clamp(c + n) for c in base))
        pixels.append(row)
    return pixels


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "textures")
    os.makedirs(out, exist_ok=True)
    rng = random.Random(7)
    tga(os.path.join(out, "floor.tga"), floor_tiles(rng))
    tga(os.path.join(out, "wall.tga"), wall_bricks(rng))


if __name__ == "__main__":
    main()
