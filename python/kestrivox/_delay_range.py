"""Which microphones have delays the effect's filters cannot hold, and what those microphones carry.

A filter holds delays of -512 to 511 samples: its 1024 taps are cut, centred, from the 2048-point
periodic response of the delay. A delay D outside that range leaves the peak where D falls modulo 2048:
from 512 to 1535 it lies outside the taps and the microphone carries only the filter's tails (near
silence); otherwise the input comes out at D minus a multiple of 2048 samples (wrapped around).
"""

from ._library import lib
from ._warn import warn

LOWEST, HIGHEST = -512, 511  # delays a filter holds, in samples
PERIOD = 2048                # length of the periodic response the taps are cut from
SHOWN = 6                    # groups of microphones named in one message


class DelayRangeWarning(UserWarning):
    """Some microphones' delays lie outside the -512 to 511 samples the effect's filters hold."""


def _fate(delay):
    """None when the filters hold `delay`; else ("tails", 0) or ("wrapped", samples earlier)."""
    if LOWEST <= delay < HIGHEST + 1:
        return None
    folded = (delay - LOWEST) % PERIOD + LOWEST  # in LOWEST .. LOWEST + PERIOD
    if folded >= HIGHEST + 1:
        return ("tails", 0)
    return ("wrapped", round(delay - folded))


def _groups(delays):
    """Runs of neighbouring microphones with the same fate: (first, last, fate, first delay, last delay)."""
    runs = []
    for mic, delay in enumerate(delays):
        fate = _fate(delay)
        if fate is None:
            continue
        if runs and runs[-1][1] == mic - 1 and runs[-1][2] == fate:
            runs[-1][1], runs[-1][4] = mic, delay
        else:
            runs.append([mic, mic, fate, delay, delay])
    return runs


def _describe(run):
    first, last, (kind, shift), low, high = run
    mics = f"microphone {first}" if first == last else f"microphones {first} to {last}"
    delays = f"delay {low:.1f}" if first == last else f"delays {low:.1f} to {high:.1f}"
    if kind == "tails":
        return f"{mics} ({delays}) will hold only the filters' tails, near silence"
    way = "early" if shift > 0 else "late"
    return f"{mics} ({delays}) will hold the input wrapped around, {abs(shift)} samples {way}"


def summary(mics, spacing, direction, rate, sweeping):
    """The warning's text for these settings (the effect's, after clamping), or "" when every delay fits.
    While the source sweeps, the delays at 90 degrees, the largest it reaches, are the ones told."""
    step = lib.kestrivox_max_delay(2, spacing, 90.0 if sweeping else direction, rate)
    if not sweeping and direction < 0:
        step = -step  # negative directions: the higher microphones lead microphone 0
    runs = _groups([i * step for i in range(mics)])
    if not runs:
        return ""
    told = "; ".join(_describe(run) for run in runs[:SHOWN])
    if len(runs) > SHOWN:
        told += f"; and {len(runs) - SHOWN} more groups up to microphone {runs[-1][1]}"
    when = "as the source sweeps, at 90 degrees " if sweeping else ""
    return (f"kestrivox: {when}{sum(r[1] - r[0] + 1 for r in runs)} of {mics} microphones have delays outside "
            f"{LOWEST} to {HIGHEST} samples, which the effect's filters cannot hold: {told}")


def report(text):
    if text:
        warn(text, DelayRangeWarning)

