"""kestrivox.fft against numpy.fft, the packed layout, and argument checks.

Accuracy bound: for x of N = 2^order standard-normal samples,
    ||rfft(x) - numpy.fft.rfft(x)||_2 / ||numpy.fft.rfft(x)||_2 <= 4 eps sqrt(order + 1)      (eps = 2^-52)
which is about 4e-15 at order 20, while both transforms' own errors grow like eps sqrt(log N); and
    max |irfft(rfft(x)) - x| <= 4 eps (order + 1) max |x|.
"""

import math

import numpy as np
import pytest

import kestrivox
from kestrivox import fft

EPS = np.finfo(np.float64).eps
ORDERS = range(0, 21)


def relative_rms(got, want):
    scale = np.linalg.norm(want)
    return np.linalg.norm(got - want) / (scale if scale > 0 else 1.0)


@pytest.mark.parametrize("order", ORDERS)
def test_rfft_matches_numpy(order, rng):
    x = rng.standard_normal(1 << order)
    got, want = fft.rfft(x), np.fft.rfft(x)
    assert got.dtype == np.complex128 and got.shape == want.shape
    error, bound = relative_rms(got, want), 4 * EPS * math.sqrt(order + 1)
    assert error <= bound, f"order {order}: relative rms error {error:.3e} > bound {bound:.3e}"


@pytest.mark.parametrize("order", ORDERS)
def test_irfft_inverts_rfft(order, rng):
    x = rng.standard_normal(1 << order)
    back = fft.irfft(fft.rfft(x), 1 << order)
    error, bound = np.max(np.abs(back - x)), 4 * EPS * (order + 1) * np.max(np.abs(x))
    assert back.shape == x.shape
    assert error <= bound, f"order {order}: max error {error:.3e} > bound {bound:.3e}"


@pytest.mark.parametrize("order", [1, 2, 5, 11, 16])
def test_irfft_matches_numpy(order, rng):
    n = 1 << order
    X = np.fft.rfft(rng.standard_normal(n))
    error = relative_rms(fft.irfft(X), np.fft.irfft(X, n))
    assert error <= 4 * EPS * math.sqrt(order + 1), f"order {order}: relative rms error {error:.3e}"


def test_irfft_default_length():
    assert fft.irfft(np.array([3.0])).shape == (1,)       # a single bin: N = 1
    assert fft.irfft(np.zeros(5)).shape == (8,)            # 2 (5 - 1)
    np.testing.assert_array_equal(fft.irfft(np.array([2.0 + 0j])), [2.0])


def test_packed_layout_of_an_impulse():
    # R0, R1, I1, R2, I2, R3, I3, R4 of the unit impulse at N = 8
    np.testing.assert_array_equal(fft.rfft_packed(np.eye(1, 8)[0]), [1, 1, 0, 1, 0, 1, 0, 1])


@pytest.mark.parametrize("n", [1, 2, 4, 8, 64, 2048])
def test_pack_unpack_are_inverse(n, rng):
    packed = rng.standard_normal(n)
    bins = fft.unpack(packed)
    assert bins.shape == (n // 2 + 1,)
    np.testing.assert_array_equal(fft.pack(bins), packed)
    assert bins[0].imag == 0 and bins[-1].imag == 0


@pytest.mark.parametrize("n", [1, 2, 4, 16, 1024])
def test_pack_places_bins(n, rng):
    X = np.fft.rfft(rng.standard_normal(n))
    P = fft.pack(X)
    assert P[0] == X[0].real
    if n >= 2:
        assert P[n - 1] == X[n // 2].real
        np.testing.assert_array_equal(P[1:n - 1:2], X[1:n // 2].real)
        np.testing.assert_array_equal(P[2:n - 1:2], X[1:n // 2].imag)


def test_packed_transforms_agree_with_numpy(rng):
    x = rng.standard_normal(4096)
    P = fft.rfft_packed(x)
    assert relative_rms(P, fft.pack(np.fft.rfft(x))) <= 4 * EPS * math.sqrt(13)
    np.testing.assert_allclose(fft.irfft_packed(P), x, rtol=0, atol=1e-13)


def test_integer_input_is_converted():
    np.testing.assert_allclose(fft.rfft(np.arange(8)), np.fft.rfft(np.arange(8)), rtol=0, atol=1e-12)


@pytest.mark.parametrize("n", [0, 3, 6, 1000, 2049])
def test_rfft_rejects_lengths_that_are_not_powers_of_two(n):
    with pytest.raises(ValueError, match="power of two"):
        fft.rfft(np.zeros(n))


def test_largest_order_is_27():
    with pytest.raises(ValueError, match="2\\^27"):
        fft._order(1 << 28, "n")
    assert fft._order(1 << 27, "n") == 27


@pytest.mark.parametrize("bad, error", [
    (np.zeros(8, dtype=complex), TypeError),
    (np.array(["a"] * 8), TypeError),
    (np.zeros((2, 8)), ValueError),
])
def test_rfft_rejects_bad_input(bad, error):
    with pytest.raises(error):
        fft.rfft(bad)


@pytest.mark.parametrize("bins, n", [
    (5, 16),      # padded with zeros
    (3, 16),
    (0, 8),       # nothing given: all zeros
    (17, 8),      # cropped: bins 0 to 4, the imaginary part of bin 4 dropped
    (1025, 64),
    (9, 1),
    (2, 2),
])
def test_irfft_crops_or_pads_the_spectrum_as_numpy(bins, n, rng):
    X = rng.standard_normal(bins) + 1j * rng.standard_normal(bins)
    got, want = fft.irfft(X, n), np.fft.irfft(X, n)
    assert got.shape == (n,)
    error = np.max(np.abs(got - want), initial=0.0)
    assert error <= 8 * EPS * max(1.0, np.max(np.abs(want), initial=0.0)), f"{bins} bins, n = {n}: max error {error:.3e}"
    fitted = np.zeros(n // 2 + 1, dtype=complex)
    fitted[:min(bins, fitted.size)] = X[:fitted.size]
    np.testing.assert_array_equal(fft.pack(X, n), fft.pack(fitted))


@pytest.mark.parametrize("bins, n, match", [
    (4, None, "4 bins gives 2 x \\(4 - 1\\) = 6 samples"),
    (0, None, "no bins"),
    (5, 12, "power of two.*got 12"),
    (5, 0, "got 0"),
    (5, -8, "got -8"),
    (5, 1 << 28, "2\\^27"),
])
def test_irfft_refuses_lengths_the_engine_has_not_and_says_which(bins, n, match):
    with pytest.raises(ValueError, match=match):
        fft.irfft(np.zeros(bins, dtype=complex), n)


def test_irfft_length_must_be_an_integer():
    with pytest.raises(TypeError, match="n must be an integer"):
        fft.irfft(np.zeros(5), 8.5)


def test_package_exposes_fft():
    assert kestrivox.fft is fft


@pytest.mark.parametrize("make", [
    lambda x: x[::2],                       # a strided view
    lambda x: x[1024::-1][:1024],           # a view running backwards
    lambda x: x[::2].astype(">f8"),         # float64 of the other byte order
    lambda x: x[::2].astype(np.float32),    # another precision
    lambda x: np.round(x[::2] * 100).astype(np.int64),
    lambda x: list(x[::2]),
])
def test_rfft_of_any_real_input_equals_that_of_its_float64_copy(make, rng):
    given = make(rng.standard_normal(2048))
    copy = np.ascontiguousarray(np.asarray(given), dtype=np.float64)
    before = copy.copy()
    got = fft.rfft(given)
    np.testing.assert_array_equal(got, fft.rfft(copy))
    np.testing.assert_array_equal(copy, before)
    assert got[0].imag == 0 and got[-1].imag == 0


@pytest.mark.parametrize("order", [1, 2, 7, 11, 14])
def test_irfft_of_a_contiguous_spectrum_equals_the_packed_route(order, rng):
    n = 1 << order
    X = rng.standard_normal(n // 2 + 1) + 1j * rng.standard_normal(n // 2 + 1)  # imaginary edges ignored
    before = X.copy()
    want = fft.irfft_packed(fft.pack(X))
    np.testing.assert_array_equal(fft.irfft(X), want)
    np.testing.assert_array_equal(fft.irfft(X, n), want)
    np.testing.assert_array_equal(fft.irfft(X, np.int64(n)), want)
    np.testing.assert_array_equal(fft.irfft(X[::-1][::-1].copy(order="C")), want)
    np.testing.assert_array_equal(X, before)


def test_results_are_new_arrays_on_every_call(rng):
    x, y = rng.standard_normal(1024), rng.standard_normal(1024)
    a = fft.rfft(x)
    kept = a.copy()
    b = fft.rfft(y)
    np.testing.assert_array_equal(a, kept)  # the second call left the first result alone
    assert not np.shares_memory(a, b)
    p = fft.irfft(a)
    kept = p.copy()
    q = fft.irfft(b)
    np.testing.assert_array_equal(p, kept)
    assert not np.shares_memory(p, q)
    np.testing.assert_allclose(p, x, rtol=0, atol=1e-13)
    np.testing.assert_allclose(q, y, rtol=0, atol=1e-13)


def test_threads_transform_at_once_without_sharing_work(rng):
    import threading
    inputs = [rng.standard_normal(1 << order) for order in (8, 11, 11, 14)]
    failures = []

    def work(x):
        want = np.fft.rfft(x)
        for _ in range(200):
            X = fft.rfft(x)
            if relative_rms(X, want) > 4 * EPS * 4 or np.max(np.abs(fft.irfft(X) - x)) > 1e-12:
                failures.append(x.size)
                return

    threads = [threading.Thread(target=work, args=(x,)) for x in inputs]
    for t in threads:
        t.start()
    for t in threads:
        t.join(60)
    assert not failures, f"wrong results at lengths {failures}"
