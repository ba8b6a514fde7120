#!/usr/bin/env python3
"""Remakes the README's pictures, docs/pictures/*.png: runs tesselcsg in a
window on a private Xvfb display with a fixed time step, so every run gives
the same frames, snapshots them and writes the snapshots as PNG.

Usage: tools/make_pictures.py [--bin DIR] [--out DIR] [NAME...]
  --bin DIR  where tesselcsg is (default: build/bin, else build-bench/bin)
  --out DIR  where the pictures go (default: docs/pictures)
  NAME       only these pictures (default: all)

Needs Xvfb; the PNG files are written with zlib, nothing else.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIZE = ["--width", "640", "--height", "480"]
# Every picture starts like this: a fixed step, no frame-rate text.
COMMON = ["--exec", "FixDeltaT 0.02", "--exec", "untrace FPS", "--exec", "shadow 1"]


def at(frame, line):
    return ["--at", str(frame), line]


def repeat(first, last, line):
    """A one-frame move request repeated over frames first..last."""
    out = []
    for f in range(first, last + 1):
        out += at(f, line)
    return out


# name: (frames, console lines); the snapshot is taken in the last frame.
PICTURES = {
    # Boxes dropped in front of the camera come to rest with their shadows;
    # the help text runs along the bottom.
    "boxes": (260, at(5, "moveturn 160") + at(20, "spawnbox") + at(30, "moveturn 10") +
              at(35, "spawnbox 0.4 0.4 0.4") + at(45, "moveturn -20") + at(50, "spawnbox") +
              at(60, "moveturn 5") + at(65, "spawnbox 0.3 0.6 0.2") + at(75, "moveturn 5") +
              at(80, "spawnbox 0.25 0.25 0.6") + at(90, "movetilt -8") +
              repeat(100, 135, "movebackward 1")),
    # Holes carved into the wall and the floor by boolop, seen from a step back.
    "carving": (240, ["--exec", "untrace help"] + at(5, "moveturn 90") +
                repeat(10, 40, "moveforward 1") + at(60, "boolop 1.5") + at(70, "moveturn 15") +
                at(80, "boolop 1.2") + at(90, "moveturn -30") + at(95, "movetilt 8") +
                at(100, "boolop 1.8") + at(110, "moveturn 15") + at(111, "movetilt -16") +
                at(120, "boolop 1.3") + at(130, "movetilt 8") +
                repeat(150, 175, "movebackward 1")),
    # The brush map data/tworooms.map seen from room A's west wall: the
    # platform, a turned pillar, the door and the window, with the
    # corridor's steps behind it.
    "tworooms": (10, ["--exec", "untrace help", "--exec", "MapLoad tworooms.map",
                      "--exec", "camholder.target nobody", "--exec", "camera.position 1 5.5 4.5",
                      "--exec", "camera.orientation -75 80 0"]),
}


def read_tga(path):
    """An uncompressed 24- or 32-bit TGA as (width, height, RGB rows top first)."""
    with open(path, "rb") as f:
        d = f.read()
    if len(d) < 18 or d[2] != 2 or d[16] not in (24, 32):
        raise ValueError(path + ": not an uncompressed true-colour TGA")
    width, height = struct.unpack("<HH", d[12:16])
    n = d[16] // 8
    pixels = d[18 + d[0]:]
    rows = []
    for y in range(height):
        src = pixels[y * width * n:(y + 1) * width * n]
        row = bytearray(width * 3)
        row[0::3] = src[2::n]
        row[1::3] = src[1::n]
        row[2::3] = src[0::n]
        rows.append(bytes(row))
    if not d[17] & 0x20:  # bottom row first
        rows.reverse()
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" +
                chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def start_display():
    """Xvfb on a free display; (process, display name)."""
    read, write = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    with os.fdopen(read, "rb") as f:
        while not number.endswith(b"\n"):
            c = f.read(1)
            if not c:
                break
            number += c
    if not number.strip():
        server.kill()
        sys.exit("make_pictures: Xvfb did not start")
    return server, ":" + number.decode().strip()


def find_binary(bin_dir):
    candidates = [bin_dir] if bin_dir else [os.path.join(ROOT, "build", "bin"),
                                            os.path.join(ROOT, "build-bench", "bin")]
    for d in candidates:
        path = os.path.join(d, "tesselcsg")
        if os.access(path, os.X_OK):
            return path
    sys.exit("make_pictures: no tesselcsg in " + " or ".join(candidates) +
             " (build it first, for example with scripts/run.sh)")


def main():
    parser = argparse.ArgumentParser(description="Remakes docs/pictures/*.png.")
    parser.add_argument("--bin", help="folder holding tesselcsg")
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "pictures"))
    parser.add_argument("names", nargs="*", choices=[[]] + sorted(PICTURES),
                        help="the pictures to make (default: all)")
    args = parser.parse_args()
    binary = find_binary(args.bin)
    os.makedirs(args.out, exist_ok=True)

    server, display = start_display()
    env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", ALSOFT_DRIVERS="null")
    try:
        for name, (frames, lines) in PICTURES.items():
            if args.names and name not in args.names:
                continue
            # A copy of the data: the level's compile writes its tree there.
            with tempfile.TemporaryDirectory() as work:
                data = os.path.join(work, "data")
                shutil.copytree(os.path.join(ROOT, "data"), data)
                shot = os.path.join(work, "shot.tga")
                command = ([binary, "--data", data, "--frames", str(frames)] + SIZE + COMMON +
                           lines + at(frames, "snapshot " + shot))
                run = subprocess.run(command, env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, text=True)
                if run.returncode != 0 or not os.path.exists(shot):
                    sys.exit("make_pictures: %s failed (exit %d)\n%s" %
                             (name, run.returncode, run.stderr))
                width, height, rows = read_tga(shot)
                out = os.path.join(args.out, name + ".png")
                write_png(out, width, height, rows)
                print(out)
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
