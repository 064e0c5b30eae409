"""Delays the effect's filters cannot hold, told before processing refuses them.

A filter holds delays of -512 to 511 samples. A fixed array with larger delays is split by the C API
into sub-arrays that each fit, so nothing needs telling. A sweep runs on the one effect, and the C API
refuses to process one whose delays at 90 degrees leave the window: the warning says so when the
settings are made, naming the microphones, rather than at the first block.
"""

from ._library import lib
from ._warn import warn

HIGHEST = 511  # largest delay a filter holds, in samples (the window is -512 to 511)


class DelayRangeWarning(UserWarning):
    """A sweeping source will give some microphones delays outside the -512 to 511 samples the filters hold."""


def summary(mics, spacing, direction, rate, sweeping):
    """The warning's text for these settings (the effect's, after clamping), or "" when there is none."""
    if not sweeping or mics < 2:
        return ""
    step = lib.kestrivox_max_delay(2, spacing, 90.0, rate)
    first = next((i for i in range(1, mics) if i * step > HIGHEST), None)
    if first is None:
        return ""
    mics_told = f"microphone {first}" if first == mics - 1 else f"microphones {first} to {mics - 1}"
    return (f"kestrivox: as the source sweeps, at 90 degrees {mics_told} of {mics} reach delays of "
            f"{first * step:.1f} to {(mics - 1) * step:.1f} samples, beyond the -512 to 511 the effect's filters "
            "hold; a sweep runs on one effect and is not split, so processing these settings is refused")


def report(text):
    if text:
        warn(text, DelayRangeWarning)
