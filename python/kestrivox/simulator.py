"""ArraySimulator: the effect hosted through the C API, one block at a time."""

import ctypes
import errno
import os
import threading

import numpy as np

from . import _arguments as check
from . import _delay_range
from . import _library
from . import _plan
from ._library import lib
from ._warn import warn

# Samples every output lags the input (one 1024-sample block plus the filters' centring 512), as the C API states it.
LATENCY = int(lib.kestrivox_latency())

# Property indices of the effect's panel.
_MICS, _DIRECTION, _LAYOUT, _SPACING, _ALIAS, _SWEEP = range(6)
_SWEEP_NAMES = {code: name for name, code in check.SWEEPS.items()}
_LAYOUT_NAMES = {code: name for name, code in check.LAYOUTS.items()}


class ClampWarning(UserWarning):
    """A setting was outside the effect's range and the effect clamped it."""


def default_module_path():
    """The module the C API loads when none is named, by the rule every Kestrivox host follows:
    $KESTRIVOX_MODULE, else next to the C API library (installed), else ../module/kestrivox.so relative
    to it (build tree)."""
    size = lib.kestrivox_default_module_path(None, 0)
    buffer = ctypes.create_string_buffer(size + 1)
    lib.kestrivox_default_module_path(buffer, size + 1)
    return buffer.value.decode()


def _open(module, rate, frame):
    if module is None:
        path = default_module_path()
    elif isinstance(module, (str, bytes, os.PathLike)):
        path = os.fsdecode(module)
    else:
        raise TypeError(f"module must be a path, not {type(module).__name__}")
    if not os.path.exists(path):
        raise FileNotFoundError(errno.ENOENT, "kestrivox: no effect module at this path", path)
    handle = lib.kestrivox_open(os.fsencode(path), rate, frame)
    if not handle:
        raise OSError(f"kestrivox: cannot load the effect module: {_library.last_error()}")
    return handle, path


class ArraySimulator:
    """A uniform linear microphone array simulated by the Kestrivox effect, fed block by block.

    Each process(block) call is one host frame: it returns an array of shape (mics, len(block)) whose
    row i is microphone i. The stream continues across calls, so the blocks may have any lengths; every
    output lags the input by LATENCY samples plus the microphone's own delay, plus plan.extra_latency
    when the array's delays do not fit one effect instance and it is split into sub-arrays (see plan and
    latency). A sweeping source whose delays at 90 degrees leave -512 to 511 samples is refused. A setting
    changed while the array runs split starts a new stream.

    Settings are properties (mics, spacing, direction, sweep, layout, rate; alias_distance is read-only).
    They are read back from the effect; a value the effect clamps is reported with a ClampWarning.
    Use it as a context manager, or call close(), to unload the module.

    Threads: one simulator may be shared. Its calls (process, reset, every setting, close) are serialised
    by a lock of its own, so each block is processed whole and a close() during a process() waits for that
    block, after which the simulator is closed. Distinct simulators run in parallel (ctypes lets go of
    the interpreter lock during each call into the effect).
    """

    def __init__(self, rate, mics=4, spacing=0.01, direction=0.0, sweep="none", layout="parallel", frame=1024,
                 module=None):
        rate = check.rate(rate)
        frame = check.frame(frame)
        self._handle = None
        self._lock = threading.RLock()  # one call into the effect at a time (the C API's rule per handle)
        self._delays_told = None        # None while constructing: the delays are told once, at the end
        self._handle, self.module_path = _open(module, rate, frame)
        try:
            self.mics = mics
            self.spacing = spacing
            self.direction = direction
            self.sweep = sweep
            self.layout = layout
        except BaseException:
            self.close()
            raise
        self._delays_told = ""
        self._tell_delays()

    # ---- life ----------------------------------------------------------------------------------------

    def close(self):
        """Unloads the effect and closes the module; further use raises ValueError."""
        with self._lock:
            if self._handle:
                lib.kestrivox_close(self._handle)
                self._handle = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __del__(self):
        try:
            if getattr(self, "_handle", None):
                self.close()
        except Exception:  # interpreter shutdown may already have torn down the library binding
            pass

    def _live(self):
        """The open handle; the caller holds the lock."""
        if not self._handle:
            raise ValueError("the simulator is closed")
        return self._handle

    def _call(self, function, *args):
        """function(handle, *args) under the lock, on a simulator that is open."""
        with self._lock:
            return function(self._live(), *args)

    # ---- processing ------------------------------------------------------------------------------------

    def process(self, block, out=None):
        """Runs one block through the effect (one Process call) and returns (mics, len(block)) float64.

        The block holds 0 to 2^20 finite samples (ValueError otherwise, before anything is processed); an
        empty block makes no Process call. `out`, when given, is a C-contiguous float64 array of that
        shape that receives the result.
        """
        samples = check.signal(block, "block")
        frames = samples.size
        if frames > check.MAX_FRAME:
            raise ValueError(f"block has {frames} samples; one host frame holds at most {check.MAX_FRAME} "
                             "(2^20): split it, or use simulate()")
        check.finite_samples(samples, "block")
        with self._lock:
            handle = self._live()
            mics = self.mics
            if out is None:
                out = np.empty((mics, frames), dtype=np.float64)
            elif (not isinstance(out, np.ndarray) or out.dtype != np.float64 or out.shape != (mics, frames)
                  or not out.flags.c_contiguous or not out.flags.writeable):
                raise ValueError(f"out must be a writeable C-contiguous float64 array of shape {(mics, frames)}")
            if frames:
                self._process_into(handle, samples, 0, frames, out, 0, frames)
        return out

    def _process_into(self, handle, samples, start, frames, out, column, stride):
        """One Process call; the caller holds the lock."""
        status = lib.kestrivox_process(handle, _library.double_pointer(samples, start), frames,
                                       _library.double_pointer(out, column), stride, out.shape[0])
        _library.check(status, "process")

    def reset(self):
        """Starts a new stream: the next 1024 output samples of every microphone are zero."""
        _library.check(self._call(lib.kestrivox_reset), "reset")

    @property
    def pin_direction(self):
        """The direction (degrees) the effect wrote on its direction pin in the last process call; NaN before."""
        return float(self._call(lib.kestrivox_direction))

    # ---- settings ----------------------------------------------------------------------------------------

    def _get_int(self, index):
        value = ctypes.c_int32()
        _library.check(self._call(lib.kestrivox_get_property_int, index, ctypes.byref(value)), "get property")
        return value.value

    def _get_double(self, index):
        value = ctypes.c_double()
        _library.check(self._call(lib.kestrivox_get_property_double, index, ctypes.byref(value)), "get property")
        return value.value

    def _get_byte(self, index):
        value = ctypes.c_uint8()
        _library.check(self._call(lib.kestrivox_get_property_byte, index, ctypes.byref(value)), "get property")
        return value.value

    def _tell_delays(self):
        """Warns when the settings leave delays the filters cannot hold, once per change of what is told."""
        if self._delays_told is None:
            return
        with self._lock:
            text = _delay_range.summary(self.mics, self.spacing, self.direction, self.rate, self.sweep != "none")
        if text != self._delays_told:
            self._delays_told = text
            _delay_range.report(text)

    @staticmethod
    def _report_clamp(name, asked, got):
        if asked != got:
            warn(f"kestrivox: {name} {asked!r} is out of range; the effect uses {got!r}", ClampWarning)

    @property
    def mics(self):
        """Number of microphones, 1 to 500 (default 4)."""
        return self._get_int(_MICS)

    @mics.setter
    def mics(self, value):
        value = check.mics(value)
        with self._lock:
            _library.check(self._call(lib.kestrivox_set_property_int, _MICS, value), "set mics")
            got = self.mics
        self._report_clamp("mics", value, got)
        self._tell_delays()

    @property
    def spacing(self):
        """Distance between neighbouring microphones in metres, 0 to 100 (default 0.01)."""
        return self._get_double(_SPACING)

    @spacing.setter
    def spacing(self, value):
        value = check.real(value, "spacing")
        with self._lock:
            _library.check(self._call(lib.kestrivox_set_property_double, _SPACING, value), "set spacing")
            got = self.spacing
        self._report_clamp("spacing", value, got)
        self._tell_delays()

    @property
    def direction(self):
        """Source direction in degrees, -90 to 90; positive directions delay the higher microphones."""
        return self._get_double(_DIRECTION)

    @direction.setter
    def direction(self, value):
        value = check.real(value, "direction")
        with self._lock:
            _library.check(self._call(lib.kestrivox_set_property_double, _DIRECTION, value), "set direction")
            got = self.direction
        self._report_clamp("direction", value, got)
        self._tell_delays()

    @property
    def sweep(self):
        """Automatic sweep of the direction: "none", "slow" (a degree every 25 blocks), "medium" (13), "fast" (5)."""
        code = self._get_int(_SWEEP)
        return _SWEEP_NAMES.get(code, code)

    @sweep.setter
    def sweep(self, value):
        code = check.choice(value, "sweep", check.SWEEPS)
        _library.check(self._call(lib.kestrivox_set_property_int, _SWEEP, code), "set sweep")
        self._tell_delays()

    @property
    def layout(self):
        """Output pins of the effect: "parallel" (one per microphone) or "serial" (one for all).
        The arrays returned by process() have one row per microphone in both layouts."""
        code = self._get_byte(_LAYOUT)
        return _LAYOUT_NAMES.get(code, code)

    @layout.setter
    def layout(self, value):
        code = check.choice(value, "layout", check.LAYOUTS)
        _library.check(self._call(lib.kestrivox_set_property_byte, _LAYOUT, code), "set layout")

    @property
    def alias_distance(self):
        """Spatial-alias critical distance the effect reports, 687.4 / rate metres (read-only)."""
        return self._get_double(_ALIAS)

    @property
    def rate(self):
        """Sample rate in Hz; setting it redesigns the filters."""
        return int(self._call(lib.kestrivox_sample_rate))

    @rate.setter
    def rate(self, value):
        value = check.rate(value)
        _library.check(self._call(lib.kestrivox_set_sample_rate, value), "set rate")
        self._tell_delays()

    @property
    def frame(self):
        """The host's current frame size (the length of the last block processed, or the one given)."""
        return int(self._call(lib.kestrivox_frame_size))

    @property
    def plan(self):
        """How the current settings are simulated: a Plan (one effect instance, or sub-arrays for delays
        beyond 256 samples), with the extra latency, memory and expected accuracy; `refused` says why
        process() would refuse these settings, else None. str(plan) is the text `kestrivox info` prints."""
        with self._lock:
            return _plan.read(self._live())

    @property
    def latency(self):
        """Samples every output of process() lags the input beyond its own delay: LATENCY, plus the plan's
        extra_latency when the array is split (simulate() removes that extra part)."""
        return LATENCY + self.plan.extra_latency

    def max_delay(self):
        """Largest delay of any microphone behind microphone 0, in samples, for the current settings."""
        with self._lock:
            return float(lib.kestrivox_max_delay(self.mics, self.spacing, self.direction, self.rate))

    def __repr__(self):
        with self._lock:
            if not self._handle:
                return "<ArraySimulator closed>"
            return (f"<ArraySimulator mics={self.mics} spacing={self.spacing} direction={self.direction} "
                    f"sweep={self.sweep!r} layout={self.layout!r} rate={self.rate}>")
