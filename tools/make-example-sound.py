#!/usr/bin/env python3
"""Synthesises the dry example sound: four hand claps and two plucked notes.

Deterministic (fixed seed), standard library only. Writes a 48 kHz, 16-bit
stereo WAV (claps a little left, the string a little right), by default
examples/claps-and-pluck.wav.
"""
import math
import random
import struct
import sys
import wave

RATE = 48000
LENGTH = 4.0


def clap(out, start, rng):
    # A clap is a few quick noise bursts followed by a short band-limited decay.
    for burst, gain in ((0.0, 0.7), (0.009, 0.8), (0.019, 1.0)):
        lp = bp = 0.0
        for i in range(int(0.06 * RATE)):
            t = i / RATE
            env = gain * math.exp(-t / (0.004 if burst < 0.019 else 0.035))
            x = rng.uniform(-1.0, 1.0)
            # State-variable band-pass around 1.2 kHz.
            f = 2.0 * math.sin(math.pi * 1200.0 / RATE)
            hp = x - lp - 0.6 * bp
            bp += f * hp
            lp += f * bp
            idx = start + int(burst * RATE) + i
            if idx < len(out):
                out[idx] += 0.55 * env * bp


def pluck(out, start, freq, seconds, rng):
    # Karplus-Strong string.
    period = int(RATE / freq)
    line = [rng.uniform(-1.0, 1.0) for _ in range(period)]
    prev = 0.0
    for i in range(int(seconds * RATE)):
        j = i % period
        y = line[j]
        line[j] = 0.996 * 0.5 * (y + prev)
        prev = y
        idx = start + i
        if idx < len(out):
            out[idx] += 0.35 * y * min(1.0, i / 48.0)


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "examples/claps-and-pluck.wav"
    rng = random.Random(20261215)
    claps = [0.0] * int(LENGTH * RATE)
    strings = [0.0] * int(LENGTH * RATE)
    for t in (0.10, 0.60, 1.10, 1.35):
        clap(claps, int(t * RATE), rng)
    pluck(strings, int(2.0 * RATE), 196.0, 1.0, rng)
    pluck(strings, int(2.6 * RATE), 293.66, 1.3, rng)
    left = [0.8 * c + 0.55 * s for c, s in zip(claps, strings)]
    right = [0.55 * c + 0.8 * s for c, s in zip(claps, strings)]
    peak = max(max(abs(x) for x in left), max(abs(x) for x in right))
    scale = 0.89 / peak  # about -1 dBFS
    frames = b"".join(struct.pack("<hh", int(round(l * scale * 32767)), int(round(r * scale * 32767)))
                      for l, r in zip(left, right))
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)
    print(f"wrote {path}: {LENGTH:.1f} s, 48 kHz stereo")


if __name__ == "__main__":
    main()
