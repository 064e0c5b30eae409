"""Kestrivox: a uniform linear microphone array simulated by the Kestrivox effect module, from NumPy.

    import numpy as np, kestrivox
    x = np.random.default_rng(0).standard_normal(48000)
    y = kestrivox.simulate(x, 48000, mics=8, spacing=0.02, direction=30.0)   # shape (8, samples)

simulate() runs a whole signal (tail included); ArraySimulator streams block by block; kestrivox.fft
exposes the effect's real FFT engine. Everything goes through the real module (kestrivox.so), hosted by
the C API library libkestrivox_host_c.so, which this package loads with ctypes.
"""

from . import fft
from ._library import lib as _lib
from ._library import path as library_path
from .batch import BatchError, JobResult, batch
from .scene import Noise, Scene, Source, render
from .simulation import output_length, simulate
from ._delay_range import DelayRangeWarning
from .simulator import LATENCY, ArraySimulator, ClampWarning, default_module_path

__version__ = _lib.kestrivox_version().decode()

__all__ = ["simulate", "output_length", "ArraySimulator", "ClampWarning", "DelayRangeWarning", "LATENCY", "fft",
           "default_module_path", "library_path", "Scene", "Source", "Noise", "render",
           "batch", "JobResult", "BatchError"]
