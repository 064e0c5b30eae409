"""simulate() and the command-line tool give the same samples and the same length: both drive the same
module through the reference host and flush by the same rule. The tool writes float64 WAV here."""

import subprocess

import numpy as np
import pytest

import kestrivox
from helpers import RATE, read_wav, write_wav_double


def run_cli(cli, tmp_path, x, *options):
    source, target = tmp_path / "in.wav", tmp_path / "out.wav"
    write_wav_double(source, x)
    done = subprocess.run([str(cli), "process", str(source), str(target), "--format", "double", "--quiet",
                           *map(str, options)], capture_output=True, text=True)
    assert done.returncode == 0, f"kestrivox process failed ({done.returncode}): {done.stderr}"
    rate, channels = read_wav(target)
    assert rate == RATE
    return channels


@pytest.mark.parametrize("mics, spacing, direction, extra", [
    (4, 0.0123, 30.0, []),                        # fractional delays
    (8, 0.0173, -41.5, ["--align"]),
    (3, 0.05, 12.0, ["--frame", "300"]),
    (6, 2 * 343.7 / RATE, 30.0, []),              # whole-sample delays
    (2, 0.031, 55.0, ["--layout", "serial"]),
    (500, 0.0237, 37.0, []),                      # split: 4 sub-arrays of 125, delays up to 994 samples
    (8, 100.0, -37.0, ["--align"]),               # split: one microphone each, leads up to 58,833 samples
    (40, 0.3, 60.0, ["--frame", "300", "--layout", "serial"]),
])
def test_cli_output_is_simulate_bit_for_bit(cli, tmp_path, rng, mics, spacing, direction, extra):
    x = rng.standard_normal(7000) * 0.25
    got = run_cli(cli, tmp_path, x, "--mics", mics, "--spacing", repr(spacing), "--direction", direction, *extra)
    frame = int(extra[extra.index("--frame") + 1]) if "--frame" in extra else 1024
    layout = "serial" if "--layout" in extra else "parallel"
    want = kestrivox.simulate(x, RATE, mics=mics, spacing=spacing, direction=direction, align="--align" in extra,
                              frame=frame, layout=layout)
    assert got.shape == want.shape, f"tool gave {got.shape}, simulate {want.shape}"
    differ = np.flatnonzero(got != want)
    assert differ.size == 0, (f"{differ.size} samples differ, first at {np.unravel_index(differ[0], got.shape)}, "
                              f"largest difference {np.max(np.abs(got - want)):.3e}")


def test_cli_sweep_matches_simulate(cli, tmp_path, rng):
    x = rng.standard_normal(30000) * 0.25
    got = run_cli(cli, tmp_path, x, "--mics", 3, "--spacing", "0.05", "--direction", "-2", "--sweep", "fast")
    want = kestrivox.simulate(x, RATE, mics=3, spacing=0.05, direction=-2.0, sweep="fast")
    assert got.shape == want.shape
    np.testing.assert_array_equal(got, want)


@pytest.mark.parametrize("x, settings", [
    (np.zeros(0), {}),
    (np.array([0.0, np.nan, 0.5]), {}),
    (np.array([0.25, -np.inf]), {}),
    (np.ones(64), dict(spacing=float("inf"))),
    (np.ones(64), dict(direction=float("-inf"))),
    (np.ones(64), dict(direction=float("nan"))),
])
def test_tool_and_package_refuse_the_same_edge_cases(cli, tmp_path, x, settings):
    source, target = tmp_path / "in.wav", tmp_path / "out.wav"
    write_wav_double(source, x)
    options = [f"--{name}={value!r}" for name, value in settings.items()]
    done = subprocess.run([str(cli), "process", str(source), str(target), "--quiet", *options],
                          capture_output=True, text=True)
    assert done.returncode != 0 and not target.exists(), f"the tool took it: {done.returncode} {done.stderr}"
    with pytest.raises(ValueError):
        kestrivox.simulate(x, RATE, **settings)
