"""Sensor noise for scenes, value for value the command-line tool's: one independent stream per microphone,
a pure function of (seed, microphone, sample index).

    bits(key, k)   = mix64(key + k * 0xD1B54A32D192ED03)        mix64: the splitmix64 finaliser
    uniform(key,k) = ((bits >> 11) + 0.5) * 2**-53
    gauss(key, j)  = sqrt(-2 ln u1) * (cos if j is even else sin)(2 pi u2),
                     u1, u2 = uniform(key, 2 (j // 2)), uniform(key, 2 (j // 2) + 1)
    key(seed, mic, row) = mix64(mix64(seed) ^ (mic << 8 | row))
    white[n] = gauss(key(seed, mic, 0), n)
    pink[n]  = (white[n] + sum over rows r = 1..16 of gauss(key(seed, mic, r), n >> r)) / sqrt(17)
"""

import numpy as np

PINK_ROWS = 16
_GOLDEN = np.uint64(0x9E3779B97F4A7C15)
_STEP = np.uint64(0xD1B54A32D192ED03)
_M1 = np.uint64(0xBF58476D1CE4E5B9)
_M2 = np.uint64(0x94D049BB133111EB)
_TWO_PI = 6.283185307179586


def _mix64(z):
    z = np.asarray(z, dtype=np.uint64) + _GOLDEN
    z = (z ^ (z >> np.uint64(30))) * _M1
    z = (z ^ (z >> np.uint64(27))) * _M2
    return z ^ (z >> np.uint64(31))


def _uniform(key, k):
    bits = _mix64(key + k * _STEP)
    return ((bits >> np.uint64(11)).astype(np.float64) + 0.5) * (1.0 / 9007199254740992.0)


def _gauss(key, index):
    index = np.asarray(index, dtype=np.uint64)
    pair = index >> np.uint64(1)
    u1 = _uniform(key, np.uint64(2) * pair)
    u2 = _uniform(key, np.uint64(2) * pair + np.uint64(1))
    radius = np.sqrt(-2.0 * np.log(u1))
    angle = _TWO_PI * u2
    odd = (index & np.uint64(1)).astype(bool)
    return np.where(odd, radius * np.sin(angle), radius * np.cos(angle))


def _key(seed, mic, row):
    base = _mix64(np.array([seed], dtype=np.uint64))[0]
    return _mix64(np.array([base ^ np.uint64((int(mic) << 8) | row)], dtype=np.uint64))[0]


def noise(seed, mic, count, colour="white", start=0):
    """Samples start .. start + count - 1 of microphone `mic`'s unit-variance noise stream."""
    with np.errstate(over="ignore"):
        n = np.arange(start, start + count, dtype=np.uint64)
        v = _gauss(_key(seed, mic, 0), n)
        if colour == "white" or count == 0:
            return v
        for row in range(1, PINK_ROWS + 1):
            held = n >> np.uint64(row)
            first = int(held[0])
            values = _gauss(_key(seed, mic, row), np.arange(first, int(held[-1]) + 1, dtype=np.uint64))
            v = v + values[(held - np.uint64(first)).astype(np.int64)]
        return v / np.sqrt(17.0)
