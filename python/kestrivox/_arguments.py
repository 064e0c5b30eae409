"""Argument checks shared by simulate() and ArraySimulator: bad values raise TypeError or ValueError."""

import math
import numbers

import numpy as np

INT32_MAX = 2**31 - 1
MAX_FRAME = 1 << 20  # host frames up to 2^20 samples, as the command-line tool's --frame
MAX_MICS = 500       # the effect's largest microphone count; int32 values beyond are clamped to it

SWEEPS = {"none": 0, "slow": 1, "medium": 2, "fast": 3}
LAYOUTS = {"parallel": 0, "serial": 1}


def signal(value, name="signal"):
    """A 1-D floating-point signal as a contiguous float64 array (a copy only when needed)."""
    if isinstance(value, (str, bytes)):
        raise TypeError(f"{name} must be a 1-D array of floats, not {type(value).__name__}")
    array = np.asarray(value)
    if array.dtype.kind != "f":
        raise TypeError(
            f"{name} must hold floating-point samples (float32 or float64), not {array.dtype}"
            + ("; convert PCM integers first, e.g. x / 32768.0" if array.dtype.kind in "iu" else "")
        )
    if array.ndim != 1:
        raise ValueError(f"{name} must be one-dimensional (one channel), got shape {array.shape}")
    return np.ascontiguousarray(array, dtype=np.float64)


def integer(value, name, minimum=None, maximum=INT32_MAX, lowest=-INT32_MAX - 1, accepted=None):
    """An int within `minimum` (or `lowest`) to `maximum`; a ValueError names that range, or `accepted`
    when the caller's range is another (a setting the effect clamps takes any int32)."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        if isinstance(value, numbers.Real) and not isinstance(value, bool) and float(value).is_integer():
            value = int(value)
        else:
            raise TypeError(f"{name} must be an integer, not {type(value).__name__} {value!r}")
    value = int(value)
    low = lowest if minimum is None else minimum
    if not low <= value <= maximum:
        raise ValueError(f"{name} must lie between {accepted or f'{low} and {maximum}'}, got {value}")
    return value


def rate(value):
    """Sample rate in Hz: a positive int32."""
    return integer(value, "rate", minimum=1)


def frame(value):
    """Host frame in samples: 1 to MAX_FRAME."""
    return integer(value, "frame", minimum=1, maximum=MAX_FRAME)


def mics(value):
    """A microphone count for the effect, which clamps any int32 to 1 to MAX_MICS."""
    return integer(value, "mics", accepted=f"1 and {MAX_MICS} (other int32 values are clamped to that)")


def real(value, name):
    """A finite float; NaN and infinities are errors, as in the command-line tool."""
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a real number, not {type(value).__name__} {value!r}")
    value = float(value)
    if not math.isfinite(value):
        raise ValueError(f"{name} must be a finite number, got {value}")
    return value


def finite_samples(samples, name):
    """Refuses NaN and infinite samples (they would spread through the filters into every output)."""
    if np.isfinite(samples).all():
        return
    bad = np.flatnonzero(~np.isfinite(samples))
    raise ValueError(f"{name} holds {bad.size} samples that are not finite numbers "
                         f"(the first at index {bad[0]}: {samples[bad[0]]})")


def choice(value, name, choices):
    """One of the names in `choices` (case-insensitive) -> its code."""
    if not isinstance(value, str):
        raise TypeError(f"{name} must be one of {', '.join(repr(c) for c in choices)}, not {type(value).__name__}")
    code = choices.get(value.strip().lower())
    if code is None:
        raise ValueError(f"unknown {name} {value!r}; choose one of {', '.join(repr(c) for c in choices)}")
    return code


def flag(value, name):
    if not isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{name} must be True or False, not {type(value).__name__} {value!r}")
    return bool(value)
