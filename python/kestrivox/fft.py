"""The effect's real FFT engine in NumPy's layout.

rfft(x) and irfft(X) for power-of-two lengths 1 to 2^27, scaled as numpy.fft (forward unscaled, inverse
divided by N), with the spectrum as NumPy's complex bins 0 to N/2. pack() and unpack() convert between
that and the engine's packed layout of N doubles:

    R(0), R(1), I(1), R(2), I(2), ..., R(N/2-1), I(N/2-1), R(N/2)      (N = 2: R(0), R(1); N = 1: R(0))
"""

import ctypes
import numbers
import threading
import weakref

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


# Specs are kept per thread and order up to this order (a spec of order k takes about 2^(k+4) bytes);
# larger ones are made for the call, whose transform then costs far more than making it.
_CACHED_ORDER_MAX = 20
# Up to this length rfft and irfft copy through buffers of the plan's own, whose addresses are known:
# asking NumPy for an array's address costs more than copying a few thousand values (about 0.6 us
# against 0.15 us for 256). Longer arrays are passed where they lie, without a copy.
_STAGED_LENGTH_MAX = 4096
_ORDER_OF_LENGTH = {1 << k: k for k in range(MAX_ORDER + 1)}


def _raw_transform(name):
    """The C API transform `name` taking plain addresses: no ctypes pointer objects per call."""
    function = lib[name]  # a function object of its own, so the package's declared one is untouched
    function.restype = ctypes.c_int32
    function.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
    return function


_forward = _raw_transform("kestrivox_fft_forward")
_inverse = _raw_transform("kestrivox_fft_inverse")


class _Plan:
    """One engine spec with its work buffer and, once used, buffers of its own; freed when dropped."""

    def __init__(self, order):
        self.handle = lib.kestrivox_fft_create(order, _INVERSE_BY_N)
        if not self.handle:
            message = _library.last_error()
            if "memory" in message:
                raise MemoryError(f"kestrivox.fft: {message}")
            raise RuntimeError(f"kestrivox.fft: {message}")
        self._free = weakref.finalize(self, lib.kestrivox_fft_free, self.handle)
        self.n = 1 << order
        self.staged = None  # made on the first rfft or irfft that stages through this plan

    def stage(self):
        """Buffers of this plan's own (addresses known once): the samples, the complex result (and its
        doubles), the packed spectrum one double in (see irfft) and the real result; above
        _STAGED_LENGTH_MAX only the packed spectrum."""
        n = self.n
        packed = np.empty(n + 1)
        if n > _STAGED_LENGTH_MAX:
            self.staged = (None, 0, None, None, 0, packed, _address(packed) + 8, None, 0, self.handle)
            return self.staged
        # The spectrum's last double (the imaginary part of bin N/2) stays zero: the engine writes N
        # doubles from the second on, so rfft never has to clear it.
        samples, spectrum, result = np.empty(n), np.zeros(n // 2 + 1, _COMPLEX128), np.empty(n)
        self.staged = (samples, _address(samples), spectrum, spectrum.view(_FLOAT64), _address(spectrum) + 8,
                       packed, _address(packed) + 8, result, _address(result), self.handle)
        # Plans of these lengths stay in the thread's cache, so the handle lives as long as this entry.
        _threads.staged[n] = self.staged
        return self.staged

    def run(self, function, src, dst, what):
        status = function(self.handle, _address(src), _address(dst))
        if status != _library.OK:
            _library.check(status, what)
        return dst


def _address(array):
    """Address of a contiguous array's first value, without making a ctypes object for it."""
    return array.__array_interface__["data"][0]


_threads = threading.local()
_NONE_STAGED = {}  # stands for a thread's staged buffers before its first plan: never filled


def _plan(n):
    """This thread's plan for length n (a power of two): kept for the next call up to _CACHED_ORDER_MAX,
    else made anew. A plan holds a work buffer, so threads never share one."""
    plans = getattr(_threads, "plans", None)
    if plans is None:
        plans = _threads.plans = {}
        _threads.staged = {}
    plan = plans.get(n)
    if plan is None:
        order = _ORDER_OF_LENGTH[n]
        plan = _Plan(order)
        if order <= _CACHED_ORDER_MAX:
            plans[n] = plan
    return plan


def _samples(x, what):
    """x as a contiguous float64 vector: x itself when it already is one, else a converted copy."""
    if type(x) is np.ndarray and x.dtype == _FLOAT64 and x.ndim == 1 and x.flags.c_contiguous:
        return x
    return _real_input(x, what)


def _checked_length(n, what):
    """n when it is a length the engine transforms, else the error that says why not."""
    if n not in _ORDER_OF_LENGTH:
        _order(n, what)
    return n


_FLOAT64 = np.dtype(np.float64)
_COMPLEX128 = np.dtype(np.complex128)


def rfft_packed(x):
    """The engine's forward transform: packed spectrum (N doubles) of a real x of power-of-two length N."""
    samples = _samples(x, "x")
    plan = _plan(_checked_length(samples.size, "len(x)"))
    return plan.run(_forward, samples, np.empty(samples.size), "rfft")


def irfft_packed(packed):
    """The engine's inverse transform (divided by N): the real sequence whose packed spectrum is given."""
    values = _samples(packed, "packed")
    plan = _plan(_checked_length(values.size, "len(packed)"))
    return plan.run(_inverse, values, np.empty(values.size), "irfft")


def rfft(x):
    """numpy.fft.rfft(x) through the engine, for len(x) a power of two from 1 to 2^27."""
    # The common call, a float64 vector of a length this thread has transformed before, finds its
    # plan's buffers by one lookup: at a few hundred values each step of the general way below costs
    # about as much as the transform.
    if type(x) is np.ndarray and x.dtype is _FLOAT64 and x.ndim == 1:
        staged = getattr(_threads, "staged", _NONE_STAGED).get(x.size)
        if staged is not None:
            return _staged_rfft(staged, x)
    samples = _samples(x, "x")
    n = samples.size
    plan = _plan(_checked_length(n, "len(x)"))
    if n <= _STAGED_LENGTH_MAX:
        return _staged_rfft(plan.staged or plan.stage(), samples)
    X = np.empty(n // 2 + 1, dtype=_COMPLEX128)
    status = _forward(plan.handle, _address(samples), _address(X) + 8)
    if status != _library.OK:
        _library.check(status, "rfft")
    _bins_from_packed(X.view(_FLOAT64))
    X.view(_FLOAT64)[n + 1] = 0.0
    return X


def _staged_rfft(staged, samples):
    """rfft through a plan's staged buffers (samples: any real vector of the plan's length)."""
    staged[0][:] = samples
    status = _forward(staged[9], staged[1], staged[4])
    if status != _library.OK:
        _library.check(status, "rfft")
    _bins_from_packed(staged[3])
    return staged[2].copy()


def _bins_from_packed(values):
    """The packed spectrum R0, R1, I1, ..., R(N/2) written one double into a complex result is already
    bins 1 to N/2 - 1 in place and R(N/2) at the real part of bin N/2; bin 0 (R0 in its imaginary
    part) is set here. The imaginary part of bin N/2 must be zero already."""
    values[0] = values[1]
    values[1] = 0.0


def irfft(X, n=None):
    """numpy.fft.irfft(X, n) through the engine, for n a power of two from 1 to 2^27. As in NumPy, n is the
    length of the result: bins 0 to n/2 of X are used, X cropped or padded with zeros to that many; n
    defaults to 2 (len(X) - 1), or 1 for a single bin. The imaginary parts of bins 0 and n/2 are ignored."""
    if type(X) is np.ndarray and X.dtype == _COMPLEX128 and X.ndim == 1 and X.flags.c_contiguous:
        N = 2 * (X.size - 1)
        if (n is None or (type(n) is int and n == N)) and N in _ORDER_OF_LENGTH:
            # Bins 0 to N/2 as N + 2 doubles hold the packed spectrum at doubles 1 to N, but for R0
            # (doubles 0 and 1 are bin 0's real and imaginary parts).
            plan = _plan(N)
            staged = plan.staged or plan.stage()
            packed = staged[5]
            packed[:] = X.view(_FLOAT64)[:N + 1]
            packed[1] = packed[0]
            if N <= _STAGED_LENGTH_MAX:
                status = _inverse(plan.handle, staged[6], staged[8])
                result = staged[7]
            else:
                result = np.empty(N)
                status = _inverse(plan.handle, staged[6], _address(result))
            if status != _library.OK:
                _library.check(status, "irfft")
            return result.copy() if N <= _STAGED_LENGTH_MAX else result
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
