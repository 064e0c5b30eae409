"""Finds and loads the C API library (libkestrivox_host_c.so) with ctypes.

Search order, first match wins:
  1. $KESTRIVOX_LIBRARY_DIR               a folder holding the library
  2. $KESTRIVOX_BUILD_DIR/capi            a build tree
  3. kestrivox/lib                        the package's own copy, when pip installed it
  4. <prefix>/lib/kestrivox               the installed layout, relative to this package
  5. <source tree>/build/x64/capi         the default build of a source checkout
A folder named by an environment variable must hold the library: it is never skipped silently.
"""

import ctypes
import os
from pathlib import Path

LIBRARY_NAME = "libkestrivox_host_c.so"

# Status codes of the C API (capi/kestrivox_host_c.h).
OK = 0
ERR_ARGUMENT = -1
ERR_MODULE = -2
ERR_NO_MEMORY = -3
ERR_FFT = -4
ERR_INTERNAL = -5

_PACKAGE_DIR = Path(__file__).resolve().parent


def candidate_paths():
    """The places searched for the library, in order, each with the reason it is searched."""
    for variable, sub in (("KESTRIVOX_LIBRARY_DIR", ""), ("KESTRIVOX_BUILD_DIR", "capi")):
        value = os.environ.get(variable)
        if value:
            # An explicit choice ends the search: no silent fallback to another build.
            return [(Path(value) / sub / LIBRARY_NAME, "$" + variable)]
    bundled = _PACKAGE_DIR / "lib" / LIBRARY_NAME
    installed = _PACKAGE_DIR.parent.parent.parent / "kestrivox" / LIBRARY_NAME
    source_tree = _PACKAGE_DIR.parent.parent / "build" / "x64" / "capi" / LIBRARY_NAME
    return [(bundled, "installed by pip"), (installed, "installed layout"), (source_tree, "source tree build")]


def _declare(lib):
    c_int32, c_int64, c_double = ctypes.c_int32, ctypes.c_int64, ctypes.c_double
    p_double = ctypes.POINTER(c_double)
    handle = ctypes.c_void_p
    signatures = {
        "kestrivox_last_error": (ctypes.c_char_p, []),
        "kestrivox_version": (ctypes.c_char_p, []),
        "kestrivox_latency": (c_int64, []),
        "kestrivox_max_delay": (c_double, [c_int32, c_double, c_double, c_int32]),
        "kestrivox_output_length": (c_int64, [c_int64, c_int32, c_double, c_double, c_int32]),
        "kestrivox_default_module_path": (c_int32, [ctypes.c_char_p, c_int32]),
        "kestrivox_open": (handle, [ctypes.c_char_p, c_int32, c_int32]),
        "kestrivox_close": (None, [handle]),
        "kestrivox_set_property_int": (c_int32, [handle, c_int32, c_int32]),
        "kestrivox_set_property_double": (c_int32, [handle, c_int32, c_double]),
        "kestrivox_set_property_byte": (c_int32, [handle, c_int32, ctypes.c_uint8]),
        "kestrivox_get_property_int": (c_int32, [handle, c_int32, ctypes.POINTER(c_int32)]),
        "kestrivox_get_property_double": (c_int32, [handle, c_int32, p_double]),
        "kestrivox_get_property_byte": (c_int32, [handle, c_int32, ctypes.POINTER(ctypes.c_uint8)]),
        "kestrivox_set_sample_rate": (c_int32, [handle, c_int32]),
        "kestrivox_set_frame_size": (c_int32, [handle, c_int32]),
        "kestrivox_sample_rate": (c_int32, [handle]),
        "kestrivox_frame_size": (c_int32, [handle]),
        "kestrivox_mic_count": (c_int32, [handle]),
        "kestrivox_process": (c_int32, [handle, p_double, c_int32, p_double, c_int64, c_int32]),
        "kestrivox_direction": (c_double, [handle]),
        "kestrivox_reset": (c_int32, [handle]),
        "kestrivox_plan": (c_int32, [handle, ctypes.c_void_p]),
        "kestrivox_sub_array": (c_int32, [handle, c_int32, ctypes.c_void_p]),
        "kestrivox_plan_text": (c_int32, [handle, ctypes.c_char_p, c_int32]),
        "kestrivox_fft_create": (handle, [c_int32, c_int32]),
        "kestrivox_fft_free": (None, [handle]),
        "kestrivox_fft_order": (c_int32, [handle]),
        "kestrivox_fft_forward": (c_int32, [handle, p_double, p_double]),
        "kestrivox_fft_inverse": (c_int32, [handle, p_double, p_double]),
    }
    for name, (restype, argtypes) in signatures.items():
        function = getattr(lib, name)
        function.restype = restype
        function.argtypes = argtypes
    return lib


def _load():
    tried = []
    for path, reason in candidate_paths():
        if path.is_file():
            return _declare(ctypes.CDLL(str(path))), path
        tried.append(f"{path} ({reason})")
    raise OSError(
        "kestrivox: cannot find the C API library " + LIBRARY_NAME + "; looked in: " + "; ".join(tried)
        + ". Set KESTRIVOX_BUILD_DIR to a build tree or KESTRIVOX_LIBRARY_DIR to the folder that holds it."
    )


lib, path = _load()


def last_error():
    """The C API's message for the last failing call on this thread."""
    message = lib.kestrivox_last_error()
    return message.decode("utf-8", "replace") if message else ""


def check(status, what):
    """Raises the exception that fits a failing C API status."""
    if status == OK:
        return
    reason = last_error()
    # The C API's messages name the operation already ("process: ..."); say it once.
    message = reason if reason.startswith(f"{what}:") else f"{what}: {reason}"
    if status == ERR_NO_MEMORY:
        raise MemoryError(message)
    if status == ERR_ARGUMENT:
        raise ValueError(message)
    raise RuntimeError(message)


def double_pointer(array, offset=0):
    """Address of element `offset` of a contiguous float64 array, as a ctypes double pointer."""
    address = array.ctypes.data + offset * array.itemsize
    return ctypes.cast(ctypes.c_void_p(address), ctypes.POINTER(ctypes.c_double))
