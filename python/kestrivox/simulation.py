"""simulate(): a whole signal through the effect, tail included, as one array."""

import numpy as np

from . import _arguments as check
from ._library import lib
from .simulator import LATENCY, ArraySimulator


def output_length(input_length, rate, mics=4, spacing=0.01, direction=0.0, sweep="none", align=False):
    """Samples per microphone that simulate() returns for `input_length` input samples with these settings.

    The input, then LATENCY + ceil(largest delay) samples, plus 512 (the filters' half width) when the
    delays are not whole samples; with a sweep the largest delay is the one at 90 degrees, the widest
    the source reaches. align=True counts from microphone 0's first sample, LATENCY later.
    The command-line tool flushes by the same rule (it is in the C API). Arguments are checked as
    simulate() checks them.
    """
    input_length = check.integer(input_length, "input_length", minimum=0, maximum=2**62)
    rate = check.rate(rate)
    mics = check.mics(mics)
    spacing = check.real(spacing, "spacing")
    direction = check.real(direction, "direction")
    sweeping = check.choice(sweep, "sweep", check.SWEEPS) != 0
    align = check.flag(align, "align")
    widest = 90.0 if sweeping else direction
    total = int(lib.kestrivox_output_length(input_length, mics, spacing, widest, rate))
    return total - LATENCY if align else total


def simulate(signal, rate, mics=4, spacing=0.01, direction=0.0, sweep="none", align=False, frame=1024,
             layout="parallel", module=None, out=None):
    """Runs `signal` through a simulated uniform linear array and returns (mics, samples) float64.

    Microphone i hears the input delayed by i * spacing * sin(direction) / 343.7 seconds, on top of the
    effect's fixed latency of 1536 samples. After the input the effect is fed silence until every
    microphone's delayed signal has come out (see output_length; with a sweep, for the delays at 90
    degrees, the widest it reaches), in host frames of `frame` samples.
    align=True drops the first 1536 samples, so that microphone 0 lines up with the input. Delays of any
    size are simulated: an array whose delays leave 256 samples is split into sub-arrays the effect holds
    (see ArraySimulator.plan), with the same convention on every output.

    signal: 1-D float array of at least one sample, all finite. rate: sample rate in Hz (1 to 2^31 - 1).
    mics: 1 to 500. spacing: metres, 0 to 100. direction: degrees, -90 to 90. sweep: "none", "slow",
    "medium" or "fast". frame: 1 to 2^20. Finite settings out of range are clamped by the effect and
    reported with a ClampWarning; bad types raise TypeError, bad values (an empty signal, NaN or
    infinite samples or settings) ValueError, a missing module FileNotFoundError. Everything is checked
    before anything is allocated.

    out: a writeable C-contiguous float64 array of the result's shape (mics, output_length(...)) to fill
    and return instead of a new one. A long result at many microphones is gigabytes of fresh memory,
    and having the kernel provide it can take longer than the simulation itself; calls that reuse one
    array skip that.
    """
    samples = check.signal(signal)
    if samples.size == 0:
        raise ValueError("signal holds no samples; there is nothing to simulate")
    check.finite_samples(samples, "signal")
    rate = check.rate(rate)
    frame = check.frame(frame)
    align = check.flag(align, "align")
    check.mics(mics)
    check.real(spacing, "spacing")
    check.real(direction, "direction")
    with ArraySimulator(rate, mics=mics, spacing=spacing, direction=direction, sweep=sweep, layout=layout,
                        frame=frame, module=module) as simulator:
        mics = simulator.mics
        plan = simulator.plan
        if plan.refused:
            raise plan.refusal(f"kestrivox: {plan.refused}")
        total = output_length(samples.size, rate, mics, simulator.spacing, simulator.direction, simulator.sweep)
        skip = LATENCY if align else 0
        shape = (mics, total - skip)
        if out is None:
            out = np.empty(shape, dtype=np.float64)
        elif (not isinstance(out, np.ndarray) or out.dtype != np.float64 or out.shape != shape
              or not out.flags.c_contiguous or not out.flags.writeable):
            raise ValueError(f"out must be a writeable C-contiguous float64 array of shape {shape}")
        # A split array's outputs lag plan.extra_latency more: feed that much longer and drop it.
        extra = plan.extra_latency
        _run(simulator, samples, frame, total + extra, skip + extra, out)
    return out


def _run(simulator, samples, frame, total, skip, out):
    """Feeds whole frames (the input, then silence) and keeps output columns skip to total - 1, holding
    the simulator's lock throughout."""
    with simulator._lock:
        _feed(simulator, simulator._live(), samples, frame, total, skip, out)


def _feed(simulator, handle, samples, frame, total, skip, out):
    width = out.shape[1]
    block = np.zeros(frame, dtype=np.float64)  # the frame handed to the effect when it is not a slice of the input
    scratch = None                                # output of a frame that straddles the kept range
    for start in range(0, total, frame):
        if start + frame <= samples.size:
            source, offset = samples, start
        else:
            block[:] = 0.0
            tail = samples[start:start + frame]
            block[:tail.size] = tail
            source, offset = block, 0
        column = start - skip
        if column >= 0 and column + frame <= width:
            simulator._process_into(handle, source, offset, frame, out, column, width)
            continue
        if scratch is None:
            scratch = np.empty((out.shape[0], frame), dtype=np.float64)
        simulator._process_into(handle, source, offset, frame, scratch, 0, frame)
        first, last = max(column, 0), min(column + frame, width)
        if first < last:
            out[:, first:last] = scratch[:, first - column:last - column]
