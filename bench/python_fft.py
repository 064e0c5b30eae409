#!/usr/bin/python3
"""kestrivox.fft.rfft/irfft against numpy.fft.rfft/irfft per call, side by side in one process.

    KESTRIVOX_BUILD_DIR=build/x64 /usr/bin/python3 bench/python_fft.py [--quick]

For each length 2^8 to 2^20 (--quick: 2^8, 2^10, 2^14) the four calls run in alternating turns on the same
float64 input (and its spectrum); each keeps its fastest turn, whose mean time per call is reported, with
the ratio ours / NumPy (below 1: ours is faster). The input arrays are contiguous float64 and complex128,
as a caller's own arrays usually are. Pin it to one core (taskset -c N) for steady figures.
"""

import argparse
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "python"))

import numpy as np  # noqa: E402

from kestrivox import fft  # noqa: E402


def per_call(function, argument, calls):
    start = time.perf_counter()
    for _ in range(calls):
        function(argument)
    return (time.perf_counter() - start) / calls


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--quick", action="store_true", help="three lengths, three turns")
    args = parser.parse_args()
    orders = [8, 10, 14] if args.quick else list(range(8, 21))
    # Many short turns rather than a few long ones: the machine's other load comes in bursts, and the
    # fastest turn of each call is the one that met none.
    turns = 3 if args.quick else 21
    budget = 0.01 if args.quick else 0.02  # seconds per turn and call

    print("kestrivox.fft against numpy.fft, per call (fastest of %d turns; ratio = ours / NumPy)" % turns)
    print("     N |  rfft ours    NumPy  ratio | irfft ours    NumPy  ratio")
    rng = np.random.default_rng(8)
    for order in orders:
        n = 1 << order
        x = rng.standard_normal(n)
        X = np.fft.rfft(x)
        cases = [(fft.rfft, x), (np.fft.rfft, x), (fft.irfft, X), (np.fft.irfft, X)]
        once = max(per_call(f, a, 3) for f, a in cases)
        calls = max(3, int(budget / max(once, 1e-7)))
        best = [float("inf")] * len(cases)
        for _ in range(turns):
            for i, (function, argument) in enumerate(cases):
                best[i] = min(best[i], per_call(function, argument, calls))
        us = [b * 1e6 for b in best]
        print("%6d | %8.2f us %8.2f  %5.2f | %8.2f us %8.2f  %5.2f"
              % (n, us[0], us[1], us[0] / us[1], us[2], us[3], us[2] / us[3]))


if __name__ == "__main__":
    main()
