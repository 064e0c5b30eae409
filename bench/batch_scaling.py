"""Throughput of `kestrivox batch` at 1, 2, 4 and all cores: clip-seconds rendered per wall second, and the
speed-up over one worker (near-linear scaling is the target). The same manifest of scene jobs runs at every
worker count, each run forced to redo every job, the best of a few turns kept. Beside it, its peer: the
same jobs split into N groups of `kestrivox scene` runs started side by side without the batch
runner, which is what the machine itself gives N independent processes; the last column is batch / peer.

    KESTRIVOX_BUILD_DIR=build/x64 /usr/bin/python3 bench/batch_scaling.py [--quick]
"""

import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np


def write_wav(path, x, rate):
    import soundfile
    soundfile.write(path, x, rate, subtype="FLOAT")


def independent_processes(tool, folder, jobs, n):
    """Wall time of the jobs run as n groups of plain `kestrivox scene` calls, the groups side by side."""
    groups = [list(range(j, jobs, n)) for j in range(n)]
    start = time.perf_counter()
    running = []
    for group in groups:
        # One Python-free chain per group: each job starts when the one before it ends.
        command = " && ".join(f"'{tool}' scene '{folder}/scene{j}.json' '{folder}/peer{j}.wav' --quiet" for j in group)
        running.append(subprocess.Popen(["/bin/sh", "-c", command]))
    for p in running:
        if p.wait() != 0:
            raise RuntimeError("a peer run failed")
    return time.perf_counter() - start


def main():
    quick = "--quick" in sys.argv
    build = Path(os.environ.get("KESTRIVOX_BUILD_DIR", Path(__file__).resolve().parent.parent / "build" / "x64"))
    tool = build / "tools" / "kestrivox"
    cores = len(os.sched_getaffinity(0))
    jobs, seconds, turns = (8, 1.0, 1) if quick else (4 * cores, 4.0, 2)
    rate = 48000
    rng = np.random.default_rng(1)
    with tempfile.TemporaryDirectory(prefix="kestrivox-batch-bench-") as folder:
        folder = Path(folder)
        rows = ["scene,out"]
        for j in range(jobs):
            for s in range(2):
                write_wav(folder / f"src{j}_{s}.wav", rng.standard_normal(int(seconds * rate)) * 0.1, rate)
            scene = {"array": {"mics": 16, "spacing": 0.04},
                     "sources": [{"file": f"src{j}_0.wav", "direction": -30 + j % 60},
                                 {"file": f"src{j}_1.wav", "direction": 40, "sweep": "fast", "gain_db": -3}],
                     "noise": {"type": "pink", "snr_db": 20, "seed": j}}
            (folder / f"scene{j}.json").write_text(json.dumps(scene))
            rows.append(f"scene{j}.json,out{j}.wav")
        (folder / "jobs.csv").write_text("\n".join(rows) + "\n")
        counts = sorted({1, 2, 4, cores} if not quick else {1, min(2, cores)})
        print(f"Batch throughput: {jobs} scene jobs of {seconds:g} s (16 microphones, 2 sources, pink noise), "
              f"{cores} cores usable")
        print(" workers | clip-s per wall-s | speed-up | per worker | peer clip-s per wall-s | batch / peer")
        base = None
        for n in counts:
            best = peer = None
            for _ in range(turns):
                start = time.perf_counter()
                done = subprocess.run([str(tool), "batch", str(folder / "jobs.csv"), "--jobs", str(n), "--force",
                                       "--quiet"], capture_output=True, text=True)
                wall = time.perf_counter() - start
                if done.returncode != 0:
                    print(f"batch failed: {done.stdout}{done.stderr}")
                    return 1
                best = wall if best is None else min(best, wall)
                wall = independent_processes(tool, folder, jobs, n)
                peer = wall if peer is None else min(peer, wall)
            throughput = jobs * seconds / best
            base = base or throughput
            print(f" {n:7d} | {throughput:17.1f} | {throughput / base:8.2f} | {throughput / base / n:10.2f} | "
                  f"{jobs * seconds / peer:22.1f} | {peer / best:12.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
