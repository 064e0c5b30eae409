#!/usr/bin/python3
"""simulate() against feeding ArraySimulator blocks of 1024, side by side in one process.

    KESTRIVOX_BUILD_DIR=build/x64 /usr/bin/python3 bench/python_simulate.py [--quick] [--mics N] [--seconds S]
        [--turns T] [--direction DEG]

Four ways to run the same signal, in turns (each case's first turn and its fastest are kept):
  blocks, dropped     process() per 1024-sample block, each result thrown away
  blocks, kept        process(block, out=...) into one array of the whole result
  simulate            simulate(), a new result array each call
  simulate, out=      simulate(out=...) into one array reused across calls
Ratios are against "blocks, dropped". The user and system CPU seconds show where the time goes: a new
result array of gigabytes is memory the kernel must provide page by page on its first touch.
"""

import argparse
import resource
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "python"))

import numpy as np  # noqa: E402

import kestrivox  # noqa: E402

BLOCK = 1024


def measure(run):
    before, start = resource.getrusage(resource.RUSAGE_SELF), time.perf_counter()
    run()
    wall, after = time.perf_counter() - start, resource.getrusage(resource.RUSAGE_SELF)
    return wall, after.ru_utime - before.ru_utime, after.ru_stime - before.ru_stime


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--quick", action="store_true", help="64 microphones, 2 s of audio, 2 turns")
    parser.add_argument("--mics", type=int, default=500)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--turns", type=int, default=3)
    parser.add_argument("--direction", type=float, default=20.0,
                        help="degrees (20: delays to 238 samples, one instance; 30: 348, a split array)")
    args = parser.parse_args()
    if args.quick:
        args.mics, args.seconds, args.turns = 64, 2.0, 2
    rate = 48000
    settings = dict(mics=args.mics, spacing=0.01, direction=args.direction)
    x = np.random.default_rng(0).standard_normal(int(args.seconds * rate))
    total = kestrivox.output_length(x.size, rate, **settings)
    padded = np.zeros(-(-total // BLOCK) * BLOCK)
    padded[:x.size] = x
    # process(out=) takes a C-contiguous (mics, BLOCK) array, so kept blocks lie block after block.
    kept = np.empty((padded.size // BLOCK, args.mics, BLOCK))
    reused = np.empty((args.mics, total))

    def blocks(into):
        with kestrivox.ArraySimulator(rate, **settings) as simulator:
            for k, start in enumerate(range(0, padded.size, BLOCK)):
                simulator.process(padded[start:start + BLOCK], out=None if into is None else into[k])

    cases = {
        "blocks, dropped": lambda: blocks(None),
        "blocks, kept": lambda: blocks(kept),
        "simulate": lambda: kestrivox.simulate(x, rate, **settings),
        "simulate, out=": lambda: kestrivox.simulate(x, rate, out=reused, **settings),
    }
    first, best = {}, {}
    for _ in range(args.turns):
        for name, run in cases.items():
            figures = measure(run)
            first.setdefault(name, figures)
            if name not in best or figures[0] < best[name][0]:
                best[name] = figures
    reference = best["blocks, dropped"][0]
    print(f"Python: {args.mics} microphones 0.01 m apart at {args.direction:g} degrees, {args.seconds:g} s at {rate} Hz, "
          f"{total} output samples per microphone "
          f"({args.mics * total * 8 / 1e9:.2f} GB of result); {args.turns} turns")
    print(f"{'case':>16} | {'first turn: wall':>16} {'user':>7} {'sys':>7} | {'fastest: wall':>13} {'user':>7} "
          f"{'sys':>7} | ratio")
    for name in cases:
        (fw, fu, fs), (bw, bu, bs) = first[name], best[name]
        print(f"{name:>16} | {fw:15.2f}s {fu:6.2f}s {fs:6.2f}s | {bw:12.2f}s {bu:6.2f}s {bs:6.2f}s | "
              f"{bw / reference:5.2f}")


if __name__ == "__main__":
    main()
