"""The effect's real FFT engine in NumPy's layout.

rfft(x) and irfft(X) for power-of-two lengths 1 to 2^27, scaled as numpy.fft (forward unscaled, inverse
divided by N), with the spectrum as NumPy's complex bins 0 to N/2. pack() and unpack() convert between
that and the engine's packed layout of N doubles:

    R(0), R(1), I(1), R(2), I(2), ..., R(N/2-1), I(N/2-1), R(N/2)      (N = 2: R(0), R(1); N = 1: R(0))
"""

import numbers

import numpy as np

from . import _library
from ._library import lib

MAX_ORDER = 27
_INVERSE_BY_N = 2  # the engine's scaling flag: forward unscaled, inverse x 1/N


def _order(n, what):
    if isinstance(n, bool) or not isinstance(n, numbers.Integral):
        raise TypeError(f"{what} must be an integer, not {type(n).__name__}")
    n = int(n)
    if n < 1 or n & (n - 1) or n > 1 << MAX_ORDER:
        raise ValueError(f"{what} must be a power of two from 1 to 2^{MAX_ORDER}, got {n}")
    return n.bit_length() - 1


def _real_input(x, what):
    array = np.asarray(x)
    if array.dtype.kind not in "fiu":
        raise TypeError(f"{what} must be real (float or integer), not {array.dtype}")
    if array.ndim != 1:
        raise ValueError(f"{what} must be one-dimensional, got shape {array.shape}")
    return np.ascontiguousarray(array, dtype=np.float64)


def _complex_input(X, what):
    array = np.asarray(X)
    if array.dtype.kind not in "fiuc":
        raise TypeError(f"{what} must be complex or real numbers, not {array.dtype}")
    if array.ndim != 1:
        raise ValueError(f"{what} must be one-dimensional, got shape {array.shape}")
    return array.astype(np.complex128, copy=False)


def _length_of_bins(bins, n):
    """Transform length for a spectrum of `bins` complex bins: n when given, else 2 (bins - 1), or 1 for
    a single bin. Like numpy.fft.irfft, a given n uses bins 0 to n/2 of the spectrum, cropped or padded
    with zeros, so any n works whatever len(X) is; only the engine's lengths are refused."""
    if n is None:
        if bins == 0:
            raise ValueError("X holds no bins; pass n for the length of the signal wanted")
        n = 2 * (bins - 1) if bins > 1 else 1
        if n & (n - 1) or n > 1 << MAX_ORDER:
            raise ValueError(f"a spectrum of {bins} bins gives 2 x ({bins} - 1) = {n} samples, which is not a power "
                             f"of two from 1 to 2^{MAX_ORDER}; pass n (X is then cropped or padded with zeros)")
    return _order(n, "n")


class _Plan:
    """One engine spec with its work buffer; freed on exit."""

    def __init__(self, order):
        self.handle = lib.kestrivox_fft_create(order, _INVERSE_BY_N)
        if not self.handle:
            message = _library.last_error()
            if "memory" in message:
                raise MemoryError(f"kestrivox.fft: {message}")
            raise RuntimeError(f"kestrivox.fft: {message}")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        lib.kestrivox_fft_free(self.handle)
        return False

    def run(self, function, src, what):
        dst = np.empty_like(src)
        _library.check(function(self.handle, _library.double_pointer(src), _library.double_pointer(dst)), what)
        return dst


def rfft_packed(x):
    """The engine's forward transform: packed spectrum (N doubles) of a real x of power-of-two length N."""
    samples = _real_input(x, "x")
    order = _order(samples.size, "len(x)")
    with _Plan(order) as plan:
        return plan.run(lib.kestrivox_fft_forward, samples, "rfft")


def irfft_packed(packed):
    """The engine's inverse transform (divided by N): the real sequence whose packed spectrum is given."""
    values = _real_input(packed, "packed")
    order = _order(values.size, "len(packed)")
    with _Plan(order) as plan:
        return plan.run(lib.kestrivox_fft_inverse, values, "irfft")


def rfft(x):
    """numpy.fft.rfft(x) through the engine, for len(x) a power of two from 1 to 2^27."""
    return unpack(rfft_packed(x))


def irfft(X, n=None):
    """numpy.fft.irfft(X, n) through the engine, for n a power of two from 1 to 2^27. As in NumPy, n is the
    length of the result: bins 0 to n/2 of X are used, X cropped or padded with zeros to that many; n
    defaults to 2 (len(X) - 1), or 1 for a single bin. The imaginary parts of bins 0 and n/2 are ignored."""
    return irfft_packed(pack(X, n))


def unpack(packed):
    """Engine's packed layout (N doubles) -> NumPy's complex bins 0 to N/2."""
    P = _real_input(packed, "packed")
    N = P.size
    _order(N, "len(packed)")
    X = np.zeros(N // 2 + 1, dtype=np.complex128)
    X[0] = P[0]
    if N >= 2:
        X[1:N // 2].real = P[1:N - 1:2]
        X[1:N // 2].imag = P[2:N - 1:2]
        X[N // 2] = P[N - 1]
    return X


def pack(X, n=None):
    """NumPy's complex bins 0 to n/2 -> the engine's packed layout (n doubles). n defaults as in irfft;
    X is cropped or padded with zeros to n/2 + 1 bins, as numpy.fft.irfft does, and the imaginary parts
    of bins 0 and n/2, which a real signal does not have, are dropped."""
    bins = _complex_input(X, "X")
    order = _length_of_bins(bins.size, n)
    N = 1 << order
    if bins.size != N // 2 + 1:
        fitted = np.zeros(N // 2 + 1, dtype=np.complex128)
        kept = min(bins.size, fitted.size)
        fitted[:kept] = bins[:kept]
        bins = fitted
    P = np.empty(N, dtype=np.float64)
    P[0] = bins[0].real
    if N >= 2:
        P[1:N - 1:2] = bins[1:N // 2].real
        P[2:N - 1:2] = bins[1:N // 2].imag
        P[N - 1] = bins[N // 2].real
    return P
