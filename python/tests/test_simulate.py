"""simulate(): exact delayed copies for whole-sample delays, an independent reference for fractional
ones, the flush length, align, layouts and clamp warnings."""

import warnings

import numpy as np
import pytest

import kestrivox
from helpers import LATENCY, PI, RATE, reference_output, spacing_for_step

# Whole-sample delays come out of a 2048-point FFT round trip: exact up to rounding of that size.
WHOLE_SAMPLE_TOLERANCE = 1e-14


def rows_equal_shifted(y, x, shifts):
    """Largest deviation of row i of y from x delayed by shifts[i] (zeros elsewhere)."""
    worst = 0.0
    for i, shift in enumerate(shifts):
        want = np.zeros(y.shape[1])
        want[shift:shift + x.size] = x
        worst = max(worst, np.max(np.abs(y[i] - want)))
    return worst


@pytest.mark.parametrize("mics, step, direction", [
    (4, 1, 90.0),     # one sample per microphone, end-fire
    (8, 1, 30.0),     # spacing 2 x 343.7 / 48000 at 30 degrees
    (5, 3, 45.0),
    (6, -2, -90.0),   # negative directions: higher microphones lead microphone 0
    (3, 0, 0.0),      # broadside: every microphone the same
])
def test_whole_sample_delays_give_exact_shifted_copies(mics, step, direction, rng):
    x = rng.standard_normal(3000)
    spacing = spacing_for_step(abs(step), direction) if step else 0.01
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # nothing here is out of range
        y = kestrivox.simulate(x, RATE, mics=mics, spacing=spacing, direction=direction)
    largest = (mics - 1) * abs(step)  # the flush rule counts |delay|: leading microphones just end sooner
    assert y.shape == (mics, x.size + LATENCY + largest)
    error = rows_equal_shifted(y, x, [LATENCY + i * step for i in range(mics)])
    assert error <= WHOLE_SAMPLE_TOLERANCE * np.max(np.abs(x)), f"max deviation {error:.3e}"


def test_align_removes_exactly_the_latency(rng):
    x = rng.standard_normal(2500)
    for direction in (0.0, 17.3, -40.0):
        y = kestrivox.simulate(x, RATE, mics=5, spacing=0.05, direction=direction)
        aligned = kestrivox.simulate(x, RATE, mics=5, spacing=0.05, direction=direction, align=True)
        assert aligned.shape == (5, y.shape[1] - LATENCY)
        np.testing.assert_array_equal(aligned, y[:, LATENCY:])
    # Microphone 0 then lines up with the input.
    np.testing.assert_allclose(aligned[0, :x.size], x, rtol=0, atol=WHOLE_SAMPLE_TOLERANCE * 10)


@pytest.mark.parametrize("spacing, direction", [(0.0123, 30.0), (0.05, -12.5), (0.031, 71.0)])
def test_fractional_delays_match_the_reference_filter(spacing, direction, rng):
    mics = 4
    x = rng.standard_normal(4000)
    y = kestrivox.simulate(x, RATE, mics=mics, spacing=spacing, direction=direction)
    step = spacing * np.sin(direction * PI / 180.0) / 343.7 * RATE
    assert step != round(step)
    for i in range(mics):
        want = reference_output(x, i * step, y.shape[1])
        error = np.max(np.abs(y[i] - want)) / np.max(np.abs(want))
        assert error < 1e-12, f"microphone {i}, delay {i * step:.4f}: relative error {error:.2e}"


def test_fractional_output_holds_the_whole_signal(rng):
    x = rng.standard_normal(2000)
    spacing, direction, mics = 0.0173, 40.0, 6
    y = kestrivox.simulate(x, RATE, mics=mics, spacing=spacing, direction=direction)
    largest = (mics - 1) * spacing * np.sin(direction * PI / 180.0) / 343.7 * RATE
    assert y.shape[1] == x.size + LATENCY + int(np.ceil(largest)) + 512
    assert y.shape[1] == kestrivox.output_length(x.size, RATE, mics, spacing, direction)
    # Everything the filters can still produce after the end comes from taps past the kept window.
    total = np.array([np.sum(row ** 2) for row in y])
    direct = np.array([np.sum(np.convolve(x, kestrivox_filter(i, spacing, direction)) ** 2) for i in range(mics)])
    np.testing.assert_allclose(total, direct, rtol=1e-12)


def kestrivox_filter(i, spacing, direction):
    from helpers import reference_filter
    return reference_filter(i * spacing * np.sin(direction * PI / 180.0) / 343.7 * RATE)


def test_direction_zero_delays_every_microphone_by_the_latency(rng):
    x = rng.standard_normal(1500)
    y = kestrivox.simulate(x, RATE, mics=3, spacing=0.2, direction=0.0)
    assert y.shape == (3, x.size + LATENCY)
    assert rows_equal_shifted(y, x, [LATENCY] * 3) <= WHOLE_SAMPLE_TOLERANCE * np.max(np.abs(x))


@pytest.mark.parametrize("frame", [1, 7, 256, 1024, 3000])
def test_frame_size_does_not_change_the_stream(frame, rng):
    x = rng.standard_normal(2100)
    want = kestrivox.simulate(x, RATE, mics=3, spacing=0.02, direction=25.0)
    got = kestrivox.simulate(x, RATE, mics=3, spacing=0.02, direction=25.0, frame=frame)
    np.testing.assert_array_equal(got, want)


def test_serial_layout_gives_the_same_rows(rng):
    x = rng.standard_normal(3000)
    parallel = kestrivox.simulate(x, RATE, mics=4, spacing=0.03, direction=-20.0)
    serial = kestrivox.simulate(x, RATE, mics=4, spacing=0.03, direction=-20.0, layout="serial", frame=700)
    np.testing.assert_array_equal(serial, parallel)


def test_float32_input_is_widened(rng):
    x = rng.standard_normal(1000).astype(np.float32)
    np.testing.assert_array_equal(kestrivox.simulate(x, RATE), kestrivox.simulate(x.astype(np.float64), RATE))


@pytest.mark.parametrize("settings, name, used", [
    (dict(mics=0), "mics", 1),
    (dict(mics=-3), "mics", 1),
    (dict(direction=120.0), "direction", 90.0),
    (dict(direction=-1e300), "direction", -90.0),
    (dict(spacing=-1.0), "spacing", 0.0),
    (dict(spacing=150.0), "spacing", 100.0),
])
def test_clamped_values_are_reported(settings, name, used, rng):
    x = rng.standard_normal(100)
    with pytest.warns(kestrivox.ClampWarning, match=name) as caught:
        y = kestrivox.simulate(x, 8000, **settings)
    assert len(caught) == 1
    assert str(used) in str(caught[0].message)
    clamped = dict(settings, **{name: used})
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        np.testing.assert_array_equal(y, kestrivox.simulate(x, 8000, **clamped))


def test_many_microphones_clamp_to_500():
    with pytest.warns(kestrivox.ClampWarning, match="500"):
        y = kestrivox.simulate(np.ones(10), RATE, mics=600, spacing=0.0)
    assert y.shape == (500, 10 + LATENCY)


def test_sweep_steps_follow_the_blocks_whatever_the_frames(rng):
    # A sweep steps between blocks of 1024 samples, so every frame size gives the same output, and
    # streaming the frames of simulate() through an ArraySimulator gives it too.
    x = rng.standard_normal(20000)
    y = kestrivox.simulate(x, RATE, mics=3, spacing=0.05, direction=-3.0, sweep="fast", frame=512)
    total = y.shape[1]
    padded = np.zeros(-(-total // 512) * 512)
    padded[:x.size] = x
    with kestrivox.ArraySimulator(RATE, mics=3, spacing=0.05, direction=-3.0, sweep="fast", frame=512) as sim:
        blocks = [sim.process(padded[s:s + 512]) for s in range(0, padded.size, 512)]
        assert sim.direction > -3.0
    np.testing.assert_array_equal(np.concatenate(blocks, axis=1)[:, :total], y)
    for frame in (1, 333, 1024, 4096):
        np.testing.assert_array_equal(
            kestrivox.simulate(x, RATE, mics=3, spacing=0.05, direction=-3.0, sweep="fast", frame=frame), y)
    still = kestrivox.simulate(x, RATE, mics=3, spacing=0.05, direction=-3.0, frame=512)
    assert not np.array_equal(still, y)


@pytest.mark.parametrize("settings", [
    dict(),
    dict(mics=8, spacing=0.02, direction=30.0),
    dict(mics=8, spacing=0.02, direction=30.0, align=True),
    dict(mics=6, spacing=2 * 343.7 / RATE, direction=-30.0),
    dict(direction=90.0, align=True),
    dict(mics=1, spacing=3.0),
    dict(mics=3, spacing=0.05, direction=-2.0, sweep="fast"),
])
def test_output_length_takes_the_keywords_of_simulate(settings, rng):
    x = rng.standard_normal(1234)
    assert kestrivox.output_length(len(x), RATE, **settings) == kestrivox.simulate(x, RATE, **settings).shape[1]
    assert kestrivox.output_length(input_length=len(x), rate=RATE, **settings) == \
        kestrivox.output_length(len(x), RATE, **settings)


@pytest.mark.parametrize("arguments, error, match", [
    (dict(input_length=-1), ValueError, "input_length must lie between 0"),
    (dict(input_length=1.5), TypeError, "input_length"),
    (dict(rate=0), ValueError, "rate must lie between 1"),
    (dict(spacing=float("inf")), ValueError, "spacing must be a finite number"),
    (dict(direction=float("nan")), ValueError, "direction must be a finite number"),
    (dict(mics="8"), TypeError, "mics"),
    (dict(align=1), TypeError, "align"),
    (dict(sweep="sideways"), ValueError, "sweep"),
])
def test_output_length_checks_its_arguments(arguments, error, match):
    with pytest.raises(error, match=match):
        kestrivox.output_length(**dict(dict(input_length=100, rate=RATE), **arguments))


def test_output_length_rule():
    # Whole-sample delays: latency plus the largest delay; fractional: plus the filters' half width.
    assert kestrivox.output_length(100, RATE, 1, 0.5, 30.0) == 100 + 1536
    assert kestrivox.output_length(100, RATE, 4, 343.7 / RATE, 90.0) == 100 + 1536 + 3
    assert kestrivox.output_length(100, RATE, 4, 343.7 / RATE, -90.0) == 100 + 1536 + 3
    step = 0.01 * np.sin(30 * PI / 180) / 343.7 * RATE
    assert kestrivox.output_length(100, RATE, 4, 0.01, 30.0) == 100 + 1536 + int(np.ceil(3 * step)) + 512


def test_strided_and_foreign_byte_order_input(rng):
    x = rng.standard_normal(4000)
    want = kestrivox.simulate(x[::2].copy(), RATE, mics=2, spacing=0.02, direction=20.0)
    np.testing.assert_array_equal(kestrivox.simulate(x[::2], RATE, mics=2, spacing=0.02, direction=20.0), want)
    swapped = x[::2].astype(">f8")
    np.testing.assert_array_equal(kestrivox.simulate(swapped, RATE, mics=2, spacing=0.02, direction=20.0), want)


def test_out_receives_the_result(rng):
    x = rng.standard_normal(3000)
    settings = dict(mics=5, spacing=0.021, direction=33.0, align=True)
    want = kestrivox.simulate(x, RATE, **settings)
    out = np.full(want.shape, np.nan)
    assert kestrivox.simulate(x, RATE, out=out, **settings) is out
    np.testing.assert_array_equal(out, want)
    again = kestrivox.simulate(2 * x, RATE, out=out, **settings)  # reused: every sample written anew
    np.testing.assert_array_equal(again, 2 * want)


LENGTH = 3000 + LATENCY + 7 + 512  # the largest delay below is 6.4 samples


@pytest.mark.parametrize("out", [
    np.empty((5, LENGTH - 1)),
    np.empty((4, LENGTH)),
    np.empty((5, LENGTH), dtype=np.float32),
    np.empty((LENGTH, 5)).T,
    np.empty((5, LENGTH))[::-1],
    [[0.0] * LENGTH] * 5,
])
def test_out_of_another_shape_or_kind_is_refused(out):
    assert kestrivox.output_length(3000, RATE, mics=5, spacing=0.021, direction=33.0) == LENGTH
    with pytest.raises(ValueError, match=r"out must be .* shape \(5, "):
        kestrivox.simulate(np.ones(3000), RATE, mics=5, spacing=0.021, direction=33.0, out=out)


def test_a_sweep_keeps_every_microphones_tail():
    # An impulse on the last sample, the source moving from 0 degrees: the flush must cover the delays
    # the sweep reaches, not those of the start (16 microphones, 0.05 m: 2.2 samples each at 30 degrees).
    x = np.zeros(5 * RATE)
    x[-1] = 1.0
    y = kestrivox.simulate(x, RATE, mics=16, spacing=0.05, direction=0.0, sweep="fast")
    energy = np.sum(y ** 2, axis=1)
    np.testing.assert_allclose(energy, 1.0, atol=5e-3, err_msg="energy per microphone")  # filters change under it
