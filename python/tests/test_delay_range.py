"""Delays beyond the filters' -512 to 511 samples: a fixed array is split by the C API and is not warned
about; a sweep that reaches them is told with a DelayRangeWarning naming the microphones, and
processing it is refused."""

import warnings

import numpy as np
import pytest

import kestrivox
from helpers import RATE, spacing_for_step


@pytest.mark.parametrize("mics, step, direction", [(3, 600, 90.0), (3, 600, -90.0), (2, 2000, 90.0), (6, 500, 30.0)])
def test_a_fixed_array_beyond_the_window_is_not_warned_about(mics, step, direction):
    with warnings.catch_warnings():
        warnings.simplefilter("error", kestrivox.DelayRangeWarning)
        with kestrivox.ArraySimulator(RATE, mics=mics, spacing=spacing_for_step(step, direction),
                                      direction=direction) as simulator:
            simulator.process(np.zeros(64))


def test_a_sweep_beyond_the_window_is_told_then_refused():
    spacing = spacing_for_step(300, 90.0)  # 300 samples per microphone at 90 degrees
    with pytest.warns(kestrivox.DelayRangeWarning) as caught:
        simulator = kestrivox.ArraySimulator(RATE, mics=5, spacing=spacing, direction=0.0, sweep="slow")
    text = str(caught[0].message)
    assert caught[0].filename == __file__, "the warning points at the caller's line"
    assert "microphones 2 to 4 of 5 reach delays of 600.0 to 1200.0 samples" in text, text
    with simulator, pytest.raises(ValueError, match="sweep"):
        simulator.process(np.zeros(64))


def test_a_simulator_tells_each_new_state_once():
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        with kestrivox.ArraySimulator(RATE, mics=4, spacing=0.02, direction=90.0) as simulator:
            simulator.spacing = 2.0                   # 279.3 samples per microphone: fixed, so split
            assert caught == []
            simulator.sweep = "slow"                  # a sweep reaches 558.6 and 837.9
            simulator.spacing = 2.0                   # the same again: nothing new to tell
            simulator.mics = 3                        # now only microphone 2
            simulator.rate = 8000                     # 46.5 samples per microphone at 90: fits
            simulator.mics = 4
    texts = [str(w.message) for w in caught]
    assert all(issubclass(w.category, kestrivox.DelayRangeWarning) for w in caught), texts
    assert len(texts) == 2, texts
    assert "microphones 2 to 3 of 4 reach delays of 558.6 to 837.9 samples" in texts[0]
    assert "microphone 2 of 3 reach" in texts[1]


@pytest.mark.parametrize("step", [100.0, 255.5, 511.0 / 3, 511.5 / 3, 170.4, 600.0])
def test_the_warning_comes_exactly_when_processing_would_be_refused(step):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        with kestrivox.ArraySimulator(RATE, mics=4, spacing=spacing_for_step(step, 90.0), sweep="fast") as simulator:
            refused = simulator.plan.refused
    warned = any(issubclass(w.category, kestrivox.DelayRangeWarning) for w in caught)
    assert warned == bool(refused), f"{step} samples per microphone: warned {warned}, refused {refused!r}"
