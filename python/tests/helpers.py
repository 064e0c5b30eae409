"""Test helpers: reference delays and a minimal reader/writer for float64 WAV files."""

import struct

import numpy as np

RATE = 48000
SPEED_OF_SOUND = 343.7
PI = 3.141592653589793
LATENCY = 1536


def spacing_for_step(samples_per_mic, direction_deg, rate=RATE):
    """Spacing (m) that gives each microphone `samples_per_mic` more delay than the one before."""
    return samples_per_mic * SPEED_OF_SOUND / rate / abs(np.sin(direction_deg * PI / 180.0))


def reference_filter(delay):
    """The effect's 1024-tap filter for a delay of `delay` samples, built independently with numpy.fft:
    the 2048-point periodic response of a pure phase delay, rotated by 512 and cut to 1024 taps."""
    k = np.arange(1025)
    spectrum = np.exp(-2j * PI * k * delay / 2048.0)
    spectrum[1024] = np.cos(PI * delay)  # the Nyquist bin keeps its real part only
    periodic = np.fft.irfft(spectrum, 2048)
    return periodic[(np.arange(1024) - 512) % 2048]


def reference_output(x, delay, length):
    """Microphone output for input x: the filter of `delay`, one 1024-sample block later, `length` samples."""
    y = np.convolve(x, reference_filter(delay))
    out = np.zeros(length)
    n = min(length - 1024, y.size)
    out[1024:1024 + n] = y[:n]
    return out


def write_wav_double(path, samples, rate=RATE):
    """One channel of float64 samples as an IEEE-float WAV file."""
    data = np.asarray(samples, dtype="<f8").tobytes()
    fmt = struct.pack("<HHIIHH", 3, 1, rate, rate * 8, 8, 64)
    fact = struct.pack("<I", len(samples))
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<I", 4) + fact
            + b"data" + struct.pack("<I", len(data)) + data)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def read_wav(path):
    """(rate, array of shape (channels, frames)) of an IEEE-float WAV file (32 or 64 bits, plain or extensible)."""
    raw = open(path, "rb").read()
    if raw[:4] != b"RIFF" or raw[8:12] != b"WAVE":
        raise ValueError(f"{path} is not a WAV file")
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(raw):
        chunk, size = raw[pos:pos + 4], struct.unpack("<I", raw[pos + 4:pos + 8])[0]
        body = raw[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            fmt = body
        elif chunk == b"data":
            data = body
        pos += 8 + size + (size & 1)
    tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", fmt[:16])
    if tag == 0xFFFE:
        tag = struct.unpack("<H", fmt[24:26])[0]
    if tag != 3 or bits not in (32, 64):
        raise ValueError(f"{path}: not IEEE float (format {tag}, {bits} bits)")
    samples = np.frombuffer(data, dtype="<f8" if bits == 64 else "<f4").astype(np.float64)
    return rate, samples.reshape(-1, channels).T.copy()
