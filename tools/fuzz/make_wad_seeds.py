#!/usr/bin/env python3
"""Writes small WAD2 and WAD3 files as seeds for the WAD fuzz target.

    make_wad_seeds.py FOLDER
"""
import struct
import sys


def mip(name, w, h, index, version):
    head = name.encode()[:16].ljust(16, b"\0") + struct.pack("<II", w, h)
    offsets, pixels, at = [], b"", 40
    for level in range(4):
        lw, lh = w >> level, h >> level
        offsets.append(at)
        pixels += bytes([index]) * (lw * lh)
        at += lw * lh
    body = head + struct.pack("<4I", *offsets) + pixels
    if version == 3:
        body += struct.pack("<H", 256) + bytes(range(256)) * 3 + b"\0\0"
    return body


def wad(version, textures, palette=False):
    data, entries = b"", []
    for name, w, h, index in textures:
        body = mip(name, w, h, index, version)
        entries.append((12 + len(data), len(body), 0x43 if version == 3 else 0x44, name))
        data += body
    if palette:
        entries.append((12 + len(data), 768, 0x40, "PALETTE"))
        data += bytes(range(256)) * 3
    directory = b"".join(
        struct.pack("<IIIBBxx", o, s, s, t, 0) + n.encode().ljust(16, b"\0")
        for o, s, t, n in entries)
    magic = b"WAD3" if version == 3 else b"WAD2"
    return magic + struct.pack("<II", len(entries), 12 + len(data)) + data + directory


def main():
    folder = sys.argv[1]
    seeds = {
        "wad3-two": wad(3, [("BRICK", 16, 16, 1), ("{GRATE", 32, 16, 255)]),
        "wad2-palette": wad(2, [("floor1", 16, 32, 7)], palette=True),
        "wad2-bare": wad(2, [("stone", 16, 16, 5)]),
    }
    for name, data in seeds.items():
        with open(f"{folder}/seed-{name}.wad", "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
