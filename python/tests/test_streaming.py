"""ArraySimulator: blocks of any lengths join into the stream simulate() gives; settings; the direction
pin; reset; the context manager."""

import math
import warnings

import numpy as np
import pytest

import kestrivox
from helpers import LATENCY, RATE


def stream(simulator, x, lengths):
    blocks, start = [], 0
    for n in lengths:
        block = simulator.process(x[start:start + n])
        assert block.shape == (simulator.mics, len(x[start:start + n]))
        blocks.append(block)
        start += n
    return np.concatenate(blocks, axis=1)


@pytest.mark.parametrize("layout", ["parallel", "serial"])
def test_random_blocks_equal_one_simulate_call(layout, rng):
    settings = dict(mics=5, spacing=0.021, direction=33.0)
    x = rng.standard_normal(9000)
    want = kestrivox.simulate(x, RATE, **settings)
    padded = np.concatenate([x, np.zeros(want.shape[1] - x.size)])
    lengths = list(rng.integers(0, 2500, size=40)) + [1, 1023, 1024, 1025, 0, 3000]
    rng.shuffle(lengths)
    lengths.append(padded.size)  # whatever is left
    with kestrivox.ArraySimulator(RATE, layout=layout, **settings) as simulator:
        got = stream(simulator, padded, lengths)
    np.testing.assert_array_equal(got, want)


def test_out_argument_receives_the_block(rng):
    x = rng.standard_normal(700)
    with kestrivox.ArraySimulator(RATE, mics=2) as simulator:
        out = np.full((2, 700), np.nan)
        assert simulator.process(x, out=out) is out
        assert not np.isnan(out).any()
        with pytest.raises(ValueError, match="shape"):
            simulator.process(x, out=np.empty((3, 700)))


def test_reset_starts_a_new_stream(rng):
    x = rng.standard_normal(3000)
    with kestrivox.ArraySimulator(RATE, mics=3, spacing=0.03, direction=10.0) as simulator:
        first = simulator.process(x)
        simulator.process(rng.standard_normal(500))
        simulator.reset()
        again = simulator.process(x)
    np.testing.assert_array_equal(again, first)
    assert not again[:, :1024].any()  # the first block after Reset is silent


def test_settings_read_back_from_the_effect():
    with kestrivox.ArraySimulator(RATE) as simulator:
        assert (simulator.mics, simulator.spacing, simulator.direction) == (4, 0.01, 0.0)
        assert (simulator.sweep, simulator.layout, simulator.rate) == ("none", "parallel", RATE)
        assert simulator.alias_distance == pytest.approx(687.4 / RATE, rel=1e-15)
        simulator.mics, simulator.spacing, simulator.direction = 7, 0.2, -45.5
        simulator.sweep, simulator.layout = "Medium", "serial"
        assert (simulator.mics, simulator.spacing, simulator.direction) == (7, 0.2, -45.5)
        assert (simulator.sweep, simulator.layout) == ("medium", "serial")
        assert simulator.process(np.zeros(64)).shape == (7, 64)
        simulator.rate = 16000
        assert simulator.rate == 16000 and simulator.alias_distance == pytest.approx(687.4 / 16000, rel=1e-15)
        with pytest.raises(AttributeError):
            simulator.alias_distance = 1.0


def test_out_of_range_settings_warn():
    with kestrivox.ArraySimulator(RATE) as simulator:
        with pytest.warns(kestrivox.ClampWarning, match="mics 501"):
            simulator.mics = 501
        assert simulator.mics == 500
        with pytest.warns(kestrivox.ClampWarning, match="direction -91"):
            simulator.direction = -91
        assert simulator.direction == -90.0
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            warnings.simplefilter("ignore", kestrivox.DelayRangeWarning)  # 500 mics at 90 degrees reach 697 samples
            simulator.direction = 90
            simulator.mics = 1


def test_direction_pin_reports_every_call_and_follows_the_sweep():
    with kestrivox.ArraySimulator(RATE, mics=2, direction=88.0) as simulator:
        assert math.isnan(simulator.pin_direction)  # nothing processed yet
        simulator.process(np.zeros(10))
        assert simulator.pin_direction == 88.0
        simulator.sweep = "fast"  # a step every 5 blocks, the first at the next call
        seen = []
        for _ in range(11):
            simulator.process(np.zeros(1024))
            seen.append(simulator.pin_direction)
        # The 10 samples before put every block's end 10 samples before a call's end: the step after
        # blocks 5 and 10 is made inside calls 4 and 9, before the next block gathers.
        assert seen == [89.0] * 4 + [90.0] * 5 + [-90.0] * 2
        assert simulator.direction == -90.0


def test_context_manager_unloads_the_module():
    with kestrivox.ArraySimulator(RATE) as simulator:
        simulator.process(np.zeros(8))
    with pytest.raises(ValueError, match="closed"):
        simulator.process(np.zeros(8))
    with pytest.raises(ValueError, match="closed"):
        simulator.mics
    simulator.close()  # closing twice is harmless
    assert "closed" in repr(simulator)


def test_empty_block_makes_no_call():
    with kestrivox.ArraySimulator(RATE, sweep="fast") as simulator:
        assert simulator.process(np.zeros(0)).shape == (4, 0)
        assert simulator.direction == 0.0 and math.isnan(simulator.pin_direction)


def test_simulators_are_independent(rng):
    x = rng.standard_normal(2048)
    with kestrivox.ArraySimulator(RATE, mics=2, direction=30.0, spacing=0.1) as a, \
            kestrivox.ArraySimulator(RATE, mics=3, direction=-30.0, spacing=0.1) as b:
        ya, yb = a.process(x), b.process(x)
    np.testing.assert_array_equal(ya, kestrivox.simulate(x, RATE, mics=2, direction=30.0, spacing=0.1)[:, :2048])
    np.testing.assert_array_equal(yb, kestrivox.simulate(x, RATE, mics=3, direction=-30.0, spacing=0.1)[:, :2048])


def test_latency_constant():
    assert kestrivox.LATENCY == LATENCY == 1536


def test_simulators_on_several_threads_give_the_sequential_results(rng):
    # ctypes releases the GIL during each call, so the hosts really run side by side.
    from concurrent.futures import ThreadPoolExecutor

    signals = [rng.standard_normal(20000) for _ in range(6)]
    settings = [dict(mics=3 + k, spacing=0.01 * (k + 1), direction=-60.0 + 25 * k) for k in range(6)]
    want = [kestrivox.simulate(x, RATE, **s) for x, s in zip(signals, settings)]
    with ThreadPoolExecutor(max_workers=6) as pool:
        got = list(pool.map(lambda args: kestrivox.simulate(args[0], RATE, **args[1]), zip(signals, settings)))
    for k, (g, w) in enumerate(zip(got, want)):
        np.testing.assert_array_equal(g, w, err_msg=f"simulation {k}")
