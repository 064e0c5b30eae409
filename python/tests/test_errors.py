"""Bad arguments raise TypeError or ValueError with a message that names the argument; a module that
cannot be found raises FileNotFoundError, one that cannot be loaded OSError."""

import os
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

import kestrivox
from helpers import RATE

GOOD = np.zeros(16)


@pytest.mark.parametrize("signal", [
    np.zeros(16, dtype=np.int16),
    np.zeros(16, dtype=np.int64),
    np.zeros(16, dtype=np.complex128),
    np.zeros(16, dtype=bool),
    np.array(["x"] * 16),
    "a string",
    [1 + 2j, 3j],
])
def test_wrong_dtype_is_a_type_error(signal):
    with pytest.raises(TypeError, match="signal"):
        kestrivox.simulate(signal, RATE)


@pytest.mark.parametrize("signal", [np.zeros((2, 16)), np.zeros((16, 1)), np.float64(1.0)])
def test_input_that_is_not_one_dimensional_is_a_value_error(signal):
    with pytest.raises(ValueError, match="one-dimensional"):
        kestrivox.simulate(signal, RATE)


@pytest.mark.parametrize("rate, error", [
    (-48000, ValueError), (0, ValueError), (2**31, ValueError),
    (44100.5, TypeError), ("48000", TypeError), (None, TypeError), (True, TypeError),
])
def test_bad_rate(rate, error):
    with pytest.raises(error, match="rate"):
        kestrivox.simulate(GOOD, rate)


def test_rate_out_of_range_names_the_rate_range():
    with pytest.raises(ValueError, match="rate must lie between 1 and 2147483647, got 1099511627776"):
        kestrivox.simulate(GOOD, 2**40)
    with pytest.raises(ValueError, match="rate must lie between 1 and 2147483647, got 1099511627776"):
        kestrivox.ArraySimulator(2**40)


@pytest.mark.parametrize("frame", [2**20 + 1, 2**30, 2**62])
def test_frame_too_large_is_refused_before_the_module_is_even_opened(tmp_path, frame):
    # A missing module would be FileNotFoundError: the frame is refused before any loading or allocation.
    missing = tmp_path / "nowhere.so"
    with pytest.raises(ValueError, match="frame must lie between 1 and 1048576"):
        kestrivox.simulate(np.zeros(10), RATE, frame=frame, module=missing)
    with pytest.raises(ValueError, match="frame must lie between 1 and 1048576"):
        kestrivox.ArraySimulator(RATE, frame=frame, module=missing)


def test_largest_frame_is_accepted():
    y = kestrivox.simulate(np.ones(3), RATE, mics=1, frame=2**20)
    assert y.shape == (1, 3 + 1536)


@pytest.mark.parametrize("signal, match", [
    (np.zeros(0), "no samples"),
    ([], "no samples"),
    (np.array([0.0, np.nan, 1.0, np.nan]), "2 samples that are not finite.*index 1: nan"),
    (np.array([1.0, 2.0, np.inf]), "1 samples that are not finite.*index 2: inf"),
    (np.array([-np.inf], dtype=np.float32), "index 0: -inf"),
])
def test_signals_the_tool_refuses_are_refused(signal, match):
    with pytest.raises(ValueError, match=match):
        kestrivox.simulate(signal, RATE)


def test_a_non_finite_block_is_refused_and_leaves_the_stream_as_it_was(rng):
    x = rng.standard_normal(4096)
    with kestrivox.ArraySimulator(RATE, mics=3, spacing=0.02, direction=20.0) as simulator:
        first = simulator.process(x[:2048])
        bad = x[2048:].copy()
        bad[100] = np.nan
        with pytest.raises(ValueError, match="block holds 1 samples that are not finite.*index 100"):
            simulator.process(bad)
        second = simulator.process(x[2048:])
    want = kestrivox.simulate(x, RATE, mics=3, spacing=0.02, direction=20.0)[:, :4096]
    np.testing.assert_array_equal(np.concatenate([first, second], axis=1), want)


def test_a_block_longer_than_a_host_frame_is_refused():
    with kestrivox.ArraySimulator(RATE, mics=1) as simulator:
        with pytest.raises(ValueError, match="block has 1048577 samples.*at most 1048576"):
            simulator.process(np.zeros(2**20 + 1))
        assert simulator.process(np.zeros(2**20)).shape == (1, 2**20)


def test_integral_float_rate_is_accepted():
    assert kestrivox.simulate(GOOD, 48000.0, mics=1).shape == (1, 16 + 1536)


@pytest.mark.parametrize("settings, error, match", [
    (dict(sweep="sideways"), ValueError, "sweep"),
    (dict(sweep=2), TypeError, "sweep"),
    (dict(layout="diagonal"), ValueError, "layout"),
    (dict(mics="4"), TypeError, "mics"),
    (dict(mics=4.5), TypeError, "mics"),
    (dict(spacing="far"), TypeError, "spacing"),
    (dict(spacing=float("nan")), ValueError, "spacing must be a finite number, got nan"),
    (dict(spacing=float("inf")), ValueError, "spacing must be a finite number, got inf"),
    (dict(direction=float("nan")), ValueError, "direction must be a finite number"),
    (dict(direction=-float("inf")), ValueError, "direction must be a finite number, got -inf"),
    (dict(mics=2**40), ValueError, "mics must lie between 1 and 500 .*got 1099511627776"),
    (dict(frame=2**20 + 1), ValueError, "frame must lie between 1 and 1048576, got 1048577"),
    (dict(direction=None), TypeError, "direction"),
    (dict(frame=0), ValueError, "frame"),
    (dict(frame=-5), ValueError, "frame"),
    (dict(align="yes"), TypeError, "align"),
    (dict(module=42), TypeError, "module"),
])
def test_bad_settings(settings, error, match):
    with pytest.raises(error, match=match):
        kestrivox.simulate(GOOD, RATE, **settings)


def test_missing_module_is_file_not_found(tmp_path):
    missing = tmp_path / "nowhere" / "kestrivox.so"
    with pytest.raises(FileNotFoundError) as caught:
        kestrivox.simulate(GOOD, RATE, module=missing)
    assert caught.value.filename == str(missing)
    with pytest.raises(FileNotFoundError):
        kestrivox.ArraySimulator(RATE, module=str(missing))


def test_file_that_is_no_module_is_an_os_error(tmp_path):
    fake = tmp_path / "kestrivox.so"
    fake.write_text("not a shared library\n")
    with pytest.raises(OSError, match="not a loadable shared library"):
        kestrivox.ArraySimulator(RATE, module=fake)


def test_streaming_block_checks():
    with kestrivox.ArraySimulator(RATE) as simulator:
        with pytest.raises(ValueError, match="one-dimensional"):
            simulator.process(np.zeros((4, 4)))
        with pytest.raises(TypeError, match="block"):
            simulator.process(np.zeros(4, dtype=np.int32))
        with pytest.raises(ValueError, match="sweep"):
            simulator.sweep = "warp"
        with pytest.raises(ValueError, match="rate"):
            simulator.rate = -1
        assert simulator.sweep == "none" and simulator.rate == RATE  # a refused value changes nothing


def run_python(code, **environment):
    env = {k: v for k, v in os.environ.items() if not k.startswith("KESTRIVOX_")}
    env.update(environment)
    env["PYTHONPATH"] = str(Path(kestrivox.__file__).resolve().parent.parent)
    return subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True)


def test_library_found_through_library_dir():
    folder = Path(kestrivox.library_path).resolve().parent
    done = run_python("import kestrivox; print(kestrivox.library_path)", KESTRIVOX_LIBRARY_DIR=str(folder))
    assert done.returncode == 0, done.stderr
    assert Path(done.stdout.strip()).resolve() == Path(kestrivox.library_path).resolve()


def test_library_dir_without_the_library_is_a_clear_error(tmp_path):
    done = run_python("import kestrivox", KESTRIVOX_LIBRARY_DIR=str(tmp_path))
    assert done.returncode != 0
    assert "cannot find the C API library" in done.stderr and str(tmp_path) in done.stderr


def test_module_from_the_environment_is_used(tmp_path):
    missing = tmp_path / "elsewhere.so"
    build = Path(kestrivox.library_path).resolve().parent.parent
    code = ("import kestrivox\n"
            "print(kestrivox.default_module_path())\n"
            "try:\n"
            "    kestrivox.ArraySimulator(48000)\n"
            "except FileNotFoundError as e:\n"
            "    print('missing', e.filename)\n")
    done = run_python(code, KESTRIVOX_BUILD_DIR=str(build), KESTRIVOX_MODULE=str(missing))
    assert done.returncode == 0, done.stderr
    assert done.stdout.split("\n")[:2] == [str(missing), f"missing {missing}"]


def test_a_c_api_failure_names_the_operation_once():
    import ctypes

    from kestrivox import _library
    with kestrivox.ArraySimulator(48000) as sim:
        value = ctypes.c_int32()
        status = _library.lib.kestrivox_get_property_int(sim._live(), 99, ctypes.byref(value))
        with pytest.raises(ValueError) as raised:
            _library.check(status, "get property")
    text = str(raised.value)
    assert text.count("get property") == 1 and "99" in text, text
