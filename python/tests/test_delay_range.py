"""Delays outside -512 to 511 samples: the DelayRangeWarning names the microphones and what they hold,
and the output shows it (an impulse through whole-sample delays: only tails, or a copy wrapped around)."""

import re
import warnings

import numpy as np
import pytest

import kestrivox
from helpers import LATENCY, RATE, spacing_for_step


def told(caught):
    messages = [str(w.message) for w in caught if issubclass(w.category, kestrivox.DelayRangeWarning)]
    assert len(messages) == 1, messages
    return messages[0]


@pytest.mark.parametrize("mics, step, direction, tails, wrapped", [
    (3, 600, 90.0, [1, 2], {}),                                   # 600 and 1200: tails only
    (3, 600, -90.0, [1, 2], {}),                                  # -600 and -1200
    (2, 2000, 90.0, [], {1: -48}),                                # 2000 wraps to -48 (2048 early)
    (2, 2000, -90.0, [], {1: 48}),                                # -2000 wraps to 48 (2048 late)
    (6, 500, 30.0, [2, 3], {4: -48, 5: 452}),                     # 1000 1500 tails; 2000 and 2500 wrap
])
def test_the_warning_says_what_each_microphone_holds(mics, step, direction, tails, wrapped):
    x = np.zeros(3000)
    x[0] = 1.0
    spacing = spacing_for_step(step, direction)
    delays = [i * step * (1 if direction > 0 else -1) for i in range(mics)]
    with pytest.warns(kestrivox.DelayRangeWarning) as caught:
        y = kestrivox.simulate(x, RATE, mics=mics, spacing=spacing, direction=direction)
    text = told(caught)
    assert caught[0].filename == __file__, "the warning points at the caller's line"
    affected = sorted(tails + list(wrapped))
    assert f"{len(affected)} of {mics} microphones" in text
    for mic in range(mics):
        row = y[mic]
        if mic in tails:
            assert np.sum(row ** 2) < 1e-20, f"microphone {mic}: energy {np.sum(row ** 2):.2e}"
        else:
            at = wrapped.get(mic, delays[mic])
            assert abs(row[LATENCY + at] - 1.0) < 1e-9 and np.sum(row ** 2) == pytest.approx(1.0, abs=1e-9), \
                f"microphone {mic}: not the impulse at {at}"
    want = {mic: "tails" for mic in tails}
    want.update({mic: f"{abs(delays[mic] - at)} samples {'early' if delays[mic] > at else 'late'}"
                 for mic, at in wrapped.items()})
    assert fates(text) == want, text


GROUP = re.compile(r"microphones? (\d+)(?: to (\d+))? \([^)]*\) will hold (?:only the filters' (tails)|the input "
                   r"wrapped around, (\d+ samples \w+))")


def fates(text):
    """Microphone -> "tails" or "N samples early/late", read back from the warning."""
    found = {}
    for first, last, tails, shift in GROUP.findall(text):
        for mic in range(int(first), int(last or first) + 1):
            found[mic] = tails or shift
    return found


def test_delays_the_filters_hold_give_no_warning(rng):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        kestrivox.simulate(rng.standard_normal(100), RATE, mics=2, spacing=spacing_for_step(511, 90.0), direction=90.0)
        kestrivox.simulate(rng.standard_normal(100), RATE, mics=2, spacing=spacing_for_step(512, -90.0),
                           direction=-90.0)


def test_a_simulator_tells_each_new_state_once():
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        with kestrivox.ArraySimulator(RATE, mics=4, spacing=0.02, direction=90.0) as simulator:
            assert caught == []
            simulator.spacing = 2.0                   # 279.3 samples per microphone: 558 and 837 do not fit
            simulator.spacing = 2.0                   # the same again: nothing new to tell
            simulator.direction = -90.0               # now -558 and -837
            simulator.direction = 0.0                 # every delay fits again
            simulator.sweep = "slow"                  # but the sweep reaches 90 degrees
            simulator.rate = 8000                     # 46.5 samples per microphone at 90: fits
    texts = [str(w.message) for w in caught]
    assert all(issubclass(w.category, kestrivox.DelayRangeWarning) for w in caught), texts
    assert len(texts) == 3, texts
    assert fates(texts[0]) == {2: "tails", 3: "tails"} and "delays 558.6 to 837.9" in texts[0]
    assert "delays -558.6 to -837.9" in texts[1]
    assert texts[2].startswith("kestrivox: as the source sweeps, at 90 degrees 2 of 4 microphones")
