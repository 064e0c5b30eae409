"""Argument checks shared by simulate() and ArraySimulator: bad values raise TypeError or ValueError."""

import math
import numbers

import numpy as np

INT32_MAX = 2**31 - 1

SWEEPS = {"none": 0, "slow": 1, "medium": 2, "fast": 3}
LAYOUTS = {"parallel": 0, "serial": 1}


def signal(value, name="signal", one_call=False):
    """A 1-D floating-point signal as a contiguous float64 array (a copy only when needed). `one_call`:
    it goes to the effect in a single Process call, whose frame count is an int32."""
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
    if one_call and array.size > INT32_MAX:
        raise ValueError(f"{name} has {array.size} samples; at most {INT32_MAX} fit in one call")
    return np.ascontiguousarray(array, dtype=np.float64)


def integer(value, name, minimum=None, maximum=INT32_MAX, lowest=-INT32_MAX - 1):
    """An int that fits the effect's int32; below `minimum` is an error, beyond int32 too."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        if isinstance(value, numbers.Real) and not isinstance(value, bool) and float(value).is_integer():
            value = int(value)
        else:
            raise TypeError(f"{name} must be an integer, not {type(value).__name__} {value!r}")
    value = int(value)
    if minimum is not None and value < minimum:
        raise ValueError(f"{name} must be at least {minimum}, got {value}")
    if not lowest <= value <= maximum:
        raise ValueError(f"{name} must lie between {lowest} and {maximum}, got {value}")
    return value


def rate(value):
    """Sample rate in Hz: a positive int32."""
    return integer(value, "rate", minimum=1)


def real(value, name):
    """A finite or infinite float (the effect clamps infinities); NaN is an error."""
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a real number, not {type(value).__name__} {value!r}")
    value = float(value)
    if math.isnan(value):
        raise ValueError(f"{name} must be a number, got NaN")
    return value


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
