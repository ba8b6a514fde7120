#!/usr/bin/env python3
"""Writes the engine's sound effects to data/sounds/ as 16-bit mono WAV files.

Each effect is synthesised from a few lines of arithmetic with a fixed random
seed, so running the tool again gives the same bytes.

  shot      a short burst of noise with a sharp attack and fast decay
  glass     a cluster of high, slightly detuned partials ringing out
  whoosh    noise swelling and fading through a moving low-pass filter
  ricochet  a falling whistle over a crack of noise

Usage: tools/make_sounds.py [output directory]   (default: data/sounds)
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050


def write(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.9 * 32767 / peak
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(s * scale))) for s in samples))


def shot(rng):
    n = int(0.35 * RATE)
    out, low = [], 0.0
    for i in range(n):
        t = i / RATE
        low += 0.35 * (rng.uniform(-1, 1) - low)  # a little darker than white noise
        thump = math.sin(2 * math.pi * 90 * t) * math.exp(-t * 30)
        out.append((low * math.exp(-t * 18) + 0.6 * thump) * min(1.0, t * 2000))
    return out


def glass(rng):
    n = int(0.6 * RATE)
    partials = [(2637.0, 1.0), (3520.0, 0.7), (4186.0, 0.5), (5274.0, 0.35), (2659.0, 0.6)]
    phases = [rng.uniform(0, 2 * math.pi) for _ in partials]
    out = []
    for i in range(n):
        t = i / RATE
        s = sum(a * math.sin(2 * math.pi * f * t + p) * math.exp(-t * (6 + f / 800))
                for (f, a), p in zip(partials, phases))
        crack = rng.uniform(-1, 1) * math.exp(-t * 120)
        out.append(s + 0.8 * crack)
    return out


def whoosh(rng):
    n = int(0.5 * RATE)
    out, low = [], 0.0
    for i in range(n):
        t = i / n
        envelope = math.sin(math.pi * t) ** 2
        cutoff = 0.02 + 0.25 * math.sin(math.pi * t)
        low += cutoff * (rng.uniform(-1, 1) - low)
        out.append(low * envelope)
    return out


def ricochet(rng):
    n = int(0.55 * RATE)
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        f = 3200 * math.exp(-t * 2.2) + 700
        phase += 2 * math.pi * f / RATE
        whistle = math.sin(phase) * math.exp(-t * 4) * min(1.0, t * 400)
        crack = rng.uniform(-1, 1) * math.exp(-t * 60)
        out.append(0.7 * whistle + crack)
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "sounds")
    os.makedirs(out, exist_ok=True)
    for name, make in [("shot", shot), ("glass", glass), ("whoosh", whoosh), ("ricochet", ricochet)]:
        write(os.path.join(out, name + ".wav"), make(random.Random(name)))


if __name__ == "__main__":
    main()
