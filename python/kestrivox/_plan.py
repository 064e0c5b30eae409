"""The split plan of a simulator: how an array whose delays do not fit the effect's filters is simulated.

The filters hold delays of -512 to 511 samples and are accurate well inside that window. An array whose
delays stay within 256 samples runs on one effect instance. A larger one is split into sub-arrays of
consecutive microphones, each spanning at most 256 samples of delay, each on an instance of its own that
hears the input delayed by its first microphone's delay (the whole samples by a delay line, the fraction
by a two-microphone instance). The C API does the work; this module reads its plan.
"""

import ctypes
from dataclasses import dataclass, field

from . import _library
from ._library import lib


class KestrivoxPlan(ctypes.Structure):
    _fields_ = [("delayStep", ctypes.c_double), ("largestDelay", ctypes.c_double),
                ("largestRelativeDelay", ctypes.c_double), ("expectedErrorDb", ctypes.c_double),
                ("extraLatency", ctypes.c_int64), ("delayLineSamples", ctypes.c_int64),
                ("memoryBytes", ctypes.c_int64), ("split", ctypes.c_int32), ("subArrays", ctypes.c_int32),
                ("micsPerSubArray", ctypes.c_int32), ("instances", ctypes.c_int32)]


class KestrivoxSubArray(ctypes.Structure):
    _fields_ = [("firstDelay", ctypes.c_double), ("fraction", ctypes.c_double), ("wholeDelay", ctypes.c_int64),
                ("lineDelay", ctypes.c_int64), ("firstMic", ctypes.c_int32), ("micCount", ctypes.c_int32),
                ("fractionInstance", ctypes.c_int32), ("arrayInstance", ctypes.c_int32)]


assert ctypes.sizeof(KestrivoxPlan) == 72 and ctypes.sizeof(KestrivoxSubArray) == 48


@dataclass(frozen=True)
class SubArray:
    """Microphones first_mic to first_mic + mics - 1 on one effect instance (none for a lone microphone),
    fed the input delayed by first_delay samples: whole_delay by the delay line, fraction by an instance."""
    first_mic: int
    mics: int
    first_delay: float
    whole_delay: int
    fraction: float


@dataclass(frozen=True)
class Plan:
    """How the current settings are simulated (ArraySimulator.plan).

    split: False when one effect instance runs the array, fed the input directly (the effect's own samples).
    sub_arrays: the SubArray records (one when not split). instances: effect instances in all.
    largest_delay / largest_relative_delay: the largest |delay| of any microphone, and across one instance.
    extra_latency: samples the outputs of ArraySimulator.process() lag beyond LATENCY + their delay
    (simulate() removes them). memory_bytes: what the plan needs (estimate). expected_error_db: expected worst
    relative rms error of a microphone for noise up to 0.9 of Nyquist. refused: None, or why process()
    refuses these settings (a sweep beyond the window, or more memory than half of this machine's).
    text: the plan in the words `kestrivox info` prints.
    """
    split: bool
    sub_arrays: tuple
    instances: int
    delay_step: float
    largest_delay: float
    largest_relative_delay: float
    extra_latency: int
    delay_line_samples: int
    memory_bytes: int
    expected_error_db: float
    refused: object
    text: str
    refusal: type = field(default=None, repr=False)  # the exception process() raises, with `refused`

    def __str__(self):
        return self.text


def read(handle):
    """The plan of an open handle (the caller holds the simulator's lock)."""
    raw = KestrivoxPlan()
    status = lib.kestrivox_plan(handle, ctypes.byref(raw))
    refused = refusal = None
    if status != _library.OK:
        if status not in (_library.ERR_ARGUMENT, _library.ERR_NO_MEMORY):
            _library.check(status, "plan")
        refused = _library.last_error().removeprefix("plan: ")
        refusal = MemoryError if status == _library.ERR_NO_MEMORY else ValueError
    subs = []
    for index in range(raw.subArrays):
        sub = KestrivoxSubArray()
        _library.check(lib.kestrivox_sub_array(handle, index, ctypes.byref(sub)), "plan")
        subs.append(SubArray(sub.firstMic, sub.micCount, sub.firstDelay, sub.wholeDelay, sub.fraction))
    size = lib.kestrivox_plan_text(handle, None, 0)
    buffer = ctypes.create_string_buffer(max(size, 0) + 1)
    lib.kestrivox_plan_text(handle, buffer, len(buffer))
    return Plan(bool(raw.split), tuple(subs), raw.instances, raw.delayStep, raw.largestDelay,
                raw.largestRelativeDelay, raw.extraLatency, raw.delayLineSamples, raw.memoryBytes,
                raw.expectedErrorDb, refused, buffer.value.decode(), refusal)
