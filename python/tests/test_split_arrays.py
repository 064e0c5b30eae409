"""Arrays of any aperture: a fixed source is simulated whatever its delays (an array beyond 256 samples is
split into sub-arrays the effect holds, ArraySimulator.plan says how), with every output on the effect's
convention; what cannot run (a sweep beyond the window, a plan beyond memory) is refused."""

import warnings

import numpy as np
import pytest

import kestrivox
from helpers import LATENCY, RATE, spacing_for_step


@pytest.mark.parametrize("mics, step, direction", [
    (3, 600, 90.0),     # 600 and 1200 samples: beyond the window, one microphone per sub-array
    (3, 600, -90.0),    # -600 and -1200: the outputs come out early, on the same convention
    (2, 2000, 90.0),
    (2, 2000, -90.0),
    (6, 500, 30.0),     # up to 2500 samples
    (40, 20, 90.0),     # 780 samples: sub-arrays of 13 microphones on instances of their own
])
def test_whole_sample_delays_of_any_size_arrive_exactly(mics, step, direction):
    x = np.zeros(5000)
    x[2600] = 1.0  # late enough that leads of up to 2500 samples still come out after time 0
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # handled, so nothing to warn about
        y = kestrivox.simulate(x, RATE, mics=mics, spacing=spacing_for_step(step, direction), direction=direction)
    assert y.shape[1] == kestrivox.output_length(5000, RATE, mics, spacing_for_step(step, direction), direction)
    for mic in range(mics):
        at = 2600 + LATENCY + mic * step * (1 if direction > 0 else -1)
        row = y[mic]
        assert abs(row[at] - 1.0) < 1e-9 and np.sum(row ** 2) == pytest.approx(1.0, abs=1e-9), \
            f"microphone {mic}: not the impulse at {at} (peak at {np.argmax(np.abs(row))})"


def band_limited_noise(rng, n):
    spectrum = np.fft.rfft(rng.standard_normal(n))
    spectrum[np.fft.rfftfreq(n) > 0.45] = 0.0  # up to 0.9 of Nyquist
    return np.fft.irfft(spectrum, n)


def ideal_delay(x, shift, length):
    """x delayed by `shift` samples (any real number), band-limited: a phase ramp on its zero-padded spectrum."""
    n = 1 << int(np.ceil(np.log2(x.size + length + abs(shift) + 4096)))
    spectrum = np.fft.rfft(x, n) * np.exp(-2j * np.pi * np.arange(n // 2 + 1) * shift / n)
    return np.fft.irfft(spectrum, n)[:length]


# Microphone 7 of the 100 m array leads by 58,833 samples: the input must be longer for it to show.
@pytest.mark.parametrize("mics, spacing, direction, length", [(500, 0.0237, 37.0, 12000), (8, 100.0, -37.0, 70000)])
def test_fractional_delays_far_beyond_the_window_match_the_ideal_delay(rng, mics, spacing, direction, length):
    x = band_limited_noise(rng, length)
    y = kestrivox.simulate(x, RATE, mics=mics, spacing=spacing, direction=direction, align=True)
    delay = spacing * np.sin(direction * np.pi / 180.0) / 343.7 * RATE
    checked = range(0, mics, max(1, mics // 25))  # a sample of the microphones: the C++ tests take all
    errors = []
    for mic in checked:
        ideal = ideal_delay(x, mic * delay, y.shape[1])
        errors.append(10 * np.log10(np.sum((y[mic] - ideal) ** 2) / np.sum(ideal ** 2)))
    assert max(errors) < -50 and np.median(errors) < -55, f"errors (dB) {np.round(errors, 1)}"


def test_the_plan_says_how_the_array_is_simulated():
    with kestrivox.ArraySimulator(RATE, mics=500, spacing=0.0237, direction=37.0) as simulator:
        plan = simulator.plan
        assert plan.split and plan.refused is None
        assert [s.first_mic for s in plan.sub_arrays] == [0, 125, 250, 375]
        assert all(s.mics == 125 for s in plan.sub_arrays)
        assert plan.largest_delay == pytest.approx(simulator.max_delay())
        assert plan.largest_relative_delay <= 256 and plan.expected_error_db < -55
        assert plan.instances == 7 and plan.memory_bytes > 0
        assert "4 sub-arrays of 125 microphones" in str(plan)
        assert simulator.latency == LATENCY + plan.extra_latency
        simulator.mics = 64  # 125 samples: one instance again
        plan = simulator.plan
        assert not plan.split and len(plan.sub_arrays) == 1 and plan.extra_latency == 0
        assert simulator.latency == LATENCY


def test_simulate_refuses_a_sweep_the_plan_refuses():
    with pytest.warns(kestrivox.DelayRangeWarning), pytest.raises(ValueError, match="a sweeping source reaches"):
        kestrivox.simulate(np.zeros(100), RATE, mics=500, spacing=0.01, sweep="fast")


def test_a_plan_beyond_memory_is_refused():
    rate = 2_000_000_000  # 500 microphones 100 m apart at end-fire: terabytes of delay line
    with pytest.raises(MemoryError, match="more than the .* allowed"):
        kestrivox.simulate(np.zeros(10), rate, mics=500, spacing=100.0, direction=90.0)
    with kestrivox.ArraySimulator(rate, mics=500, spacing=100.0, direction=90.0) as simulator:
        assert "TB" in simulator.plan.refused and "Refused:" in str(simulator.plan)
        with pytest.raises(MemoryError):
            simulator.process(np.zeros(16))
