"""ArraySimulator: the effect hosted through the C API, one block at a time."""

import ctypes
import errno
import os

import numpy as np

from . import _arguments as check
from . import _library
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
    output lags the input by LATENCY samples plus the microphone's own delay.

    Settings are properties (mics, spacing, direction, sweep, layout, rate; alias_distance is read-only).
    They are read back from the effect; a value the effect clamps is reported with a ClampWarning.
    Use it as a context manager, or call close(), to unload the module.
    """

    def __init__(self, rate, mics=4, spacing=0.01, direction=0.0, sweep="none", layout="parallel", frame=1024,
                 module=None):
        rate = check.rate(rate)
        frame = check.frame(frame)
        self._handle = None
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

    # ---- life ----------------------------------------------------------------------------------------

    def close(self):
        """Unloads the effect and closes the module; further use raises ValueError."""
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
        if not self._handle:
            raise ValueError("the simulator is closed")
        return self._handle

    # ---- processing ------------------------------------------------------------------------------------

    def process(self, block, out=None):
        """Runs one block through the effect (one Process call) and returns (mics, len(block)) float64.

        The block holds 0 to 2^20 finite samples (ValueError otherwise, before anything is processed); an
        empty block makes no Process call. `out`, when given, is a C-contiguous float64 array of that
        shape that receives the result.
        """
        handle = self._live()
        samples = check.signal(block, "block")
        frames = samples.size
        if frames > check.MAX_FRAME:
            raise ValueError(f"block has {frames} samples; one host frame holds at most {check.MAX_FRAME} "
                             "(2^20): split it, or use simulate()")
        check.finite_samples(samples, "block")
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
        status = lib.kestrivox_process(handle, _library.double_pointer(samples, start), frames,
                                       _library.double_pointer(out, column), stride, out.shape[0])
        _library.check(status, "process")

    def reset(self):
        """Starts a new stream: the next 1024 output samples of every microphone are zero."""
        _library.check(lib.kestrivox_reset(self._live()), "reset")

    @property
    def pin_direction(self):
        """The direction (degrees) the effect wrote on its direction pin in the last process call; NaN before."""
        return float(lib.kestrivox_direction(self._live()))

    # ---- settings ----------------------------------------------------------------------------------------

    def _get_int(self, index):
        value = ctypes.c_int32()
        _library.check(lib.kestrivox_get_property_int(self._live(), index, ctypes.byref(value)), "get property")
        return value.value

    def _get_double(self, index):
        value = ctypes.c_double()
        _library.check(lib.kestrivox_get_property_double(self._live(), index, ctypes.byref(value)), "get property")
        return value.value

    def _get_byte(self, index):
        value = ctypes.c_uint8()
        _library.check(lib.kestrivox_get_property_byte(self._live(), index, ctypes.byref(value)), "get property")
        return value.value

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
        _library.check(lib.kestrivox_set_property_int(self._live(), _MICS, value), "set mics")
        self._report_clamp("mics", value, self.mics)

    @property
    def spacing(self):
        """Distance between neighbouring microphones in metres, 0 to 100 (default 0.01)."""
        return self._get_double(_SPACING)

    @spacing.setter
    def spacing(self, value):
        value = check.real(value, "spacing")
        _library.check(lib.kestrivox_set_property_double(self._live(), _SPACING, value), "set spacing")
        self._report_clamp("spacing", value, self.spacing)

    @property
    def direction(self):
        """Source direction in degrees, -90 to 90; positive directions delay the higher microphones."""
        return self._get_double(_DIRECTION)

    @direction.setter
    def direction(self, value):
        value = check.real(value, "direction")
        _library.check(lib.kestrivox_set_property_double(self._live(), _DIRECTION, value), "set direction")
        self._report_clamp("direction", value, self.direction)

    @property
    def sweep(self):
        """Automatic sweep of the direction: "none", "slow" (a degree every 25 blocks), "medium" (13), "fast" (5)."""
        code = self._get_int(_SWEEP)
        return _SWEEP_NAMES.get(code, code)

    @sweep.setter
    def sweep(self, value):
        code = check.choice(value, "sweep", check.SWEEPS)
        _library.check(lib.kestrivox_set_property_int(self._live(), _SWEEP, code), "set sweep")

    @property
    def layout(self):
        """Output pins of the effect: "parallel" (one per microphone) or "serial" (one for all).
        The arrays returned by process() have one row per microphone in both layouts."""
        code = self._get_byte(_LAYOUT)
        return _LAYOUT_NAMES.get(code, code)

    @layout.setter
    def layout(self, value):
        code = check.choice(value, "layout", check.LAYOUTS)
        _library.check(lib.kestrivox_set_property_byte(self._live(), _LAYOUT, code), "set layout")

    @property
    def alias_distance(self):
        """Spatial-alias critical distance the effect reports, 687.4 / rate metres (read-only)."""
        return self._get_double(_ALIAS)

    @property
    def rate(self):
        """Sample rate in Hz; setting it redesigns the filters."""
        return int(lib.kestrivox_sample_rate(self._live()))

    @rate.setter
    def rate(self, value):
        value = check.rate(value)
        _library.check(lib.kestrivox_set_sample_rate(self._live(), value), "set rate")

    @property
    def frame(self):
        """The host's current frame size (the length of the last block processed, or the one given)."""
        return int(lib.kestrivox_frame_size(self._live()))

    def max_delay(self):
        """Largest delay of any microphone behind microphone 0, in samples, for the current settings."""
        return float(lib.kestrivox_max_delay(self.mics, self.spacing, self.direction, self.rate))

    def __repr__(self):
        if not self._handle:
            return "<ArraySimulator closed>"
        return (f"<ArraySimulator mics={self.mics} spacing={self.spacing} direction={self.direction} "
                f"sweep={self.sweep!r} layout={self.layout!r} rate={self.rate}>")
