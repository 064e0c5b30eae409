"""One ArraySimulator shared by threads: calls take turns, a close() during process() is safe.

Each race runs in a child interpreter, so a crash fails its test instead of ending the whole run.
"""

import os
import subprocess
import sys
import textwrap
from pathlib import Path

import kestrivox

PRELUDE = """
import threading
import numpy as np
import kestrivox
RATE = 48000
"""


def run_isolated(code, timeout=120):
    env = dict(os.environ, PYTHONPATH=str(Path(kestrivox.__file__).resolve().parent.parent))
    done = subprocess.run([sys.executable, "-c", PRELUDE + textwrap.dedent(code)], env=env, capture_output=True,
                          text=True, timeout=timeout)
    assert done.returncode == 0, f"child ended with {done.returncode}:\n{done.stdout}\n{done.stderr}"
    return done.stdout


def test_threads_processing_on_one_simulator_take_turns():
    # Every thread feeds the same block; with the sweep the outputs change from call to call, so the
    # outputs of all threads together must be exactly those of the same number of calls in a row.
    out = run_isolated("""
        x = np.random.default_rng(1).standard_normal(1024)
        threads, calls = 4, 60
        settings = dict(mics=5, spacing=0.03, direction=-80.0, sweep="fast")
        with kestrivox.ArraySimulator(RATE, **settings) as alone:
            want = sorted(alone.process(x).tobytes() for _ in range(threads * calls))
        got, start = [], threading.Barrier(threads)
        shared = kestrivox.ArraySimulator(RATE, **settings)
        def work():
            start.wait()
            mine = [shared.process(x).tobytes() for _ in range(calls)]
            got.extend(mine)
        pool = [threading.Thread(target=work) for _ in range(threads)]
        for t in pool: t.start()
        for t in pool: t.join()
        shared.close()
        assert sorted(got) == want, "the shared simulator's outputs are not those of calls in a row"
        print("ok", len(got))
    """)
    assert out.split() == ["ok", "240"]


def test_settings_changed_from_another_thread_apply_between_blocks():
    # The microphone count changes under a processing thread: every block comes out whole, with the
    # rows of one count or the other, never refused for a count that changed in between.
    out = run_isolated("""
        x = np.random.default_rng(2).standard_normal(4096)
        shared = kestrivox.ArraySimulator(RATE, mics=2, spacing=0.02, direction=30.0)
        done, shapes = threading.Event(), set()
        def work():
            for _ in range(300):
                y = shared.process(x)
                assert np.isfinite(y).all()
                shapes.add(y.shape[0])
            done.set()
        t = threading.Thread(target=work)
        t.start()
        flips = 0
        while not done.is_set():
            shared.mics = 7 if flips % 2 else 2
            shared.direction = 10.0 * (flips % 5)
            flips += 1
        t.join()
        shared.close()
        assert shapes <= {2, 7}, shapes
        print("ok")
    """)
    assert out.split() == ["ok"]


def test_close_during_process_waits_for_the_block_then_closes():
    out = run_isolated("""
        x = np.random.default_rng(3).standard_normal(1 << 17)
        shared = kestrivox.ArraySimulator(RATE, mics=64, spacing=0.01, direction=45.0)
        first, results = threading.Event(), []
        def work():
            try:
                while True:
                    y = shared.process(x)
                    results.append(bool(np.isfinite(y).all()) and y.shape == (64, x.size))
                    first.set()
            except ValueError as error:
                results.append(str(error))
            first.set()
        t = threading.Thread(target=work)
        t.start()
        first.wait()
        shared.close()   # the worker is inside process() or about to be
        t.join()
        assert results[-1] == "the simulator is closed", results[-1]
        assert all(r is True for r in results[:-1]), results
        try:
            shared.process(x[:10])
        except ValueError as error:
            print("ok", error)
    """)
    assert out.strip() == "ok the simulator is closed"
