"""Scenes: several far-field sources heard by one array over sensor noise, with the ground truth.

    scene = kestrivox.Scene([kestrivox.Source(talker1, direction=30.0),
                             kestrivox.Source(talker2, direction=-60.0, sweep="slow", gain_db=-6.0, start=0.5)],
                            rate=48000, mics=8, spacing=0.05, noise=kestrivox.Noise(snr_db=20.0, seed=1))
    mix, truth = kestrivox.render(scene)        # mix: (mics, samples) float64; truth: a dict

Every source runs through its own instance of the effect; the outputs are summed with each source's gain
and start, then noise is added, scaled so that the mixed sources stand `snr_db` above it on microphone 0
over the whole output. The same scene as a JSON file renders to the same samples with `kestrivox scene`
(the noise streams are the tool's, value for value). Scene.from_file reads such a file; Scene.save
writes one (sources must then be files).
"""

import json
import math
import os

import numpy as np

from . import _arguments as check
from . import _noise
from .simulation import output_length
from .simulator import LATENCY, ArraySimulator

_MAX_MICS, _MAX_SPACING, _MAX_FRAME, _MAX_RATE = 500, 100.0, 1 << 20, 1 << 22
_MAX_SECONDS, _MAX_GAIN_DB, _MAX_SOURCES, _MAX_SEED = 86400.0, 200.0, 256, 2**53


def _number(value, where, lowest, highest):
    if isinstance(value, bool) or not isinstance(value, (int, float, np.integer, np.floating)):
        raise TypeError(f"scene: {where}: must be a number, not {type(value).__name__}")
    value = float(value)
    if not lowest <= value <= highest:  # NaN fails too
        raise ValueError(f"scene: {where}: must be from {lowest:g} to {highest:g}, not {value!r}")
    return value


def _whole(value, where, lowest, highest):
    number = _number(value, where, lowest, highest)
    if number != math.floor(number):
        raise ValueError(f"scene: {where}: must be a whole number, not {number!r}")
    return int(number)


def _choice(value, where, choices):
    if not isinstance(value, str) or value.strip().lower() not in choices:
        raise ValueError(f"scene: {where}: must be one of {', '.join(choices)}, not {value!r}")
    return value.strip().lower()


class Source:
    """One far-field source: a signal (1-D float array) or an audio `file` (read with the soundfile package,
    `channel` from 1 for a multichannel file), at `direction` degrees (where a sweep starts), with a sweep
    ("none", "slow", "medium", "fast"), a gain in dB and a start time in seconds."""

    def __init__(self, signal=None, *, file=None, channel=None, direction=0.0, sweep="none", gain_db=0.0,
                 start=0.0, where="source"):
        if (signal is None) == (file is None):
            raise ValueError(f"scene: {where}: give either a signal or a file")
        self.signal = None if signal is None else check.signal(signal, f"{where} signal")
        self.file = None if file is None else os.fsdecode(file)
        self.channel = None if channel is None else _whole(channel, f"{where}.channel", 1, 1 << 16)
        self.direction = _number(direction, f"{where}.direction", -90.0, 90.0)
        self.sweep = _choice(sweep, f"{where}.sweep", ("none", "slow", "medium", "fast"))
        self.gain_db = _number(gain_db, f"{where}.gain_db", -_MAX_GAIN_DB, _MAX_GAIN_DB)
        self.start = _number(start, f"{where}.start", 0.0, _MAX_SECONDS)

    def samples(self):
        """The source's samples and their rate (None for a signal given as an array)."""
        if self.signal is not None:
            return self.signal, None
        try:
            import soundfile
        except ImportError as error:
            raise ImportError("reading audio files needs the soundfile package (Debian: python3-soundfile); "
                              "or give the source as an array") from error
        data, rate = soundfile.read(self.file, dtype="float64", always_2d=True)
        if data.shape[1] > 1 and self.channel is None:
            raise ValueError(f"scene: '{self.file}' has {data.shape[1]} channels; choose one with channel")
        channel = self.channel or 1
        if channel > data.shape[1]:
            raise ValueError(f"scene: '{self.file}' has no channel {channel}")
        if data.shape[0] == 0:
            raise ValueError(f"scene: '{self.file}' holds no samples")
        return np.ascontiguousarray(data[:, channel - 1]), int(rate)


class Noise:
    """Sensor noise: "white" or "pink", independent on every microphone, `snr_db` below the mixed sources on
    microphone 0, reproducible from `seed` (0 to 2**53)."""

    def __init__(self, snr_db, type="white", seed=0):
        self.snr_db = _number(snr_db, "noise.snr_db", -100.0, 200.0)
        self.type = _choice(type, "noise.type", ("white", "pink"))
        self.seed = _whole(seed, "noise.seed", 0, _MAX_SEED)


class Scene:
    """An array (mics, spacing in metres, rate in Hz, host frame, layout) and its sources over optional
    noise. `rate` defaults to the sources' (every file source must have it; array sources need it given).
    `duration` (seconds) fixes the output's length; by default it lasts until every source has come out."""

    def __init__(self, sources, *, mics=4, spacing=0.01, rate=None, frame=1024, layout="parallel", duration=None,
                 noise=None):
        self.sources = list(sources)
        if not self.sources:
            raise ValueError("scene: sources: must list at least one source")
        if len(self.sources) > _MAX_SOURCES:
            raise ValueError("scene: sources: at most 256 sources")
        if not all(isinstance(s, Source) for s in self.sources):
            raise TypeError("scene: sources must be kestrivox.Source objects")
        self.mics = _whole(mics, "array.mics", 1, _MAX_MICS)
        self.spacing = _number(spacing, "array.spacing", 0.0, _MAX_SPACING)
        self.rate = None if rate is None else _whole(rate, "array.rate", 1, _MAX_RATE)
        self.frame = _whole(frame, "array.frame", 1, _MAX_FRAME)
        self.layout = _choice(layout, "array.layout", ("parallel", "serial"))
        self.duration = None if duration is None else _number(duration, "duration", 0.0, _MAX_SECONDS)
        if self.duration is not None and self.duration <= 0.0:
            raise ValueError("scene: duration: must be more than 0 seconds")
        if noise is not None and not isinstance(noise, Noise):
            raise TypeError("scene: noise must be a kestrivox.Noise")
        self.noise = noise

    @classmethod
    def from_dict(cls, data, folder=""):
        """A scene from the parsed JSON of a scene file; relative file names start at `folder`."""
        if not isinstance(data, dict):
            raise TypeError("scene: the scene must be an object")

        def only(obj, where, allowed):
            for key in obj:
                if key not in allowed:
                    name = f"{where}.{key}" if where else key
                    raise ValueError(f"scene: {name}: unknown field (expected one of: {', '.join(sorted(allowed))})")

        only(data, "", {"array", "duration", "sources", "noise"})
        array = data.get("array", {})
        if not isinstance(array, dict):
            raise TypeError("scene: array: must be an object")
        only(array, "array", {"mics", "spacing", "rate", "frame", "layout"})
        if "sources" not in data:
            raise ValueError("scene: sources: missing")
        if not isinstance(data["sources"], list):
            raise TypeError("scene: sources: must be a list")
        sources = []
        for i, entry in enumerate(data["sources"]):
            where = f"sources[{i}]"
            if not isinstance(entry, dict):
                raise TypeError(f"scene: {where}: must be an object")
            only(entry, where, {"file", "channel", "direction", "sweep", "gain_db", "start"})
            if "file" not in entry:
                raise ValueError(f"scene: {where}.file: missing")
            if not isinstance(entry["file"], str) or not entry["file"]:
                raise ValueError(f"scene: {where}.file: must name an audio file")
            path = entry["file"] if os.path.isabs(entry["file"]) or not folder else os.path.join(folder, entry["file"])
            sources.append(Source(file=path, where=where,
                                  **{k: v for k, v in entry.items() if k != "file"}))
        noise = data.get("noise")
        if noise is not None:
            if not isinstance(noise, dict):
                raise TypeError("scene: noise: must be an object")
            only(noise, "noise", {"type", "snr_db", "seed"})
            if "snr_db" not in noise:
                raise ValueError("scene: noise.snr_db: missing")
            noise = Noise(**noise)
        return cls(sources, noise=noise, duration=data.get("duration"), **array)

    @classmethod
    def from_file(cls, path):
        """Reads a scene file (the JSON that `kestrivox scene` reads)."""
        path = os.fsdecode(path)
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        return cls.from_dict(data, os.path.dirname(path))

    def to_dict(self):
        """The scene as the JSON of a scene file (file sources only)."""
        if any(s.file is None for s in self.sources):
            raise ValueError("scene: only sources given as files can be written to a scene file")
        array = {"mics": self.mics, "spacing": self.spacing, "frame": self.frame, "layout": self.layout}
        if self.rate is not None:
            array["rate"] = self.rate
        data = {"array": array, "sources": []}
        for s in self.sources:
            entry = {"file": s.file, "direction": s.direction, "sweep": s.sweep, "gain_db": s.gain_db,
                     "start": s.start}
            if s.channel is not None:
                entry["channel"] = s.channel
            data["sources"].append(entry)
        if self.duration is not None:
            data["duration"] = self.duration
        if self.noise is not None:
            data["noise"] = {"type": self.noise.type, "snr_db": self.noise.snr_db, "seed": self.noise.seed}
        return data

    def save(self, path):
        with open(path, "w", encoding="utf-8") as f:
            json.dump(self.to_dict(), f, indent=2)
            f.write("\n")


def _flush(mics, spacing, direction, sweep, rate):
    # With a sweep the largest delay any direction reaches (end-fire) counts.
    return output_length(0, rate, mics, spacing, 90.0 if sweep != "none" else direction)


def render(scene, *, align=False, module=None):
    """Renders `scene`: returns (mix, truth). mix is (mics, samples) float64, laid out as `kestrivox scene`
    writes it; truth is a dict with the sidecar's fields (each source's gain, start and the direction its
    effect reported after every host frame as a NumPy array; the noise's gain and measured SNR)."""
    if not isinstance(scene, Scene):
        raise TypeError("render needs a kestrivox.Scene")
    align = check.flag(align, "align")
    loaded = []
    rate = scene.rate
    for i, source in enumerate(scene.sources):
        samples, file_rate = source.samples()
        if file_rate is not None:
            rate = rate or file_rate
            if file_rate != rate:
                raise ValueError(f"scene: sources[{i}]: '{source.file}' is at {file_rate} Hz, the scene at {rate} Hz")
        loaded.append(samples)
    if rate is None:
        raise ValueError("scene: array.rate: needed when every source is an array")
    offsets = [_round_half_away(s.start * rate) for s in scene.sources]
    gains = [10.0 ** (s.gain_db / 20.0) for s in scene.sources]
    skip = LATENCY if align else 0
    if scene.duration is not None:
        total = skip + _round_half_away(scene.duration * rate)
    else:
        total = max(off + x.size + _flush(scene.mics, scene.spacing, s.direction, s.sweep, rate)
                    for off, x, s in zip(offsets, loaded, scene.sources))
    if total <= skip:
        raise ValueError("scene: the output would hold no samples")

    frame = scene.frame
    # A split array's outputs lag its plan's extra latency: the pass runs `lead` samples (whole frames)
    # ahead of the scene, each source fed late by what its own simulator lags less, as `kestrivox scene`.
    lags = []
    for source in scene.sources:
        with ArraySimulator(rate, mics=scene.mics, spacing=scene.spacing, direction=source.direction,
                            sweep=source.sweep, layout=scene.layout, frame=frame, module=module) as sim:
            plan = sim.plan
            if plan.refused:
                raise plan.refusal(f"scene: {plan.refused}")
            lags.append(plan.extra_latency)
    lead = -(-max(lags) // frame) * frame
    frames = -(-total // frame) + lead // frame
    mix = np.zeros((scene.mics, frames * frame), dtype=np.float64)
    tracks = []
    for source, samples, offset, gain, lag in zip(scene.sources, loaded, offsets, gains, lags):
        padded = np.zeros(frames * frame, dtype=np.float64)
        begin = offset + lead - lag
        end = min(begin + samples.size, padded.size)
        if end > begin:
            padded[begin:end] = samples[:end - begin]
        track = np.empty(frames)
        with ArraySimulator(rate, mics=scene.mics, spacing=scene.spacing, direction=source.direction,
                            sweep=source.sweep, layout=scene.layout, frame=frame, module=module) as sim:
            block = np.empty((scene.mics, frame), dtype=np.float64)
            for k in range(frames):
                sim.process(padded[k * frame:(k + 1) * frame], out=block)
                mix[:, k * frame:(k + 1) * frame] += gain * block
                track[k] = sim.pin_direction
        tracks.append(track[lead // frame:])
    mix = mix[:, lead + skip:lead + total]

    truth = {"rate": rate, "frames": total - skip, "mics": scene.mics, "spacing_m": scene.spacing,
             "layout": scene.layout, "speed_of_sound_m_s": 343.7, "latency_samples": 0 if align else LATENCY,
             "frame": frame, "sources": [], "noise": None}
    for source, samples, offset, gain, track in zip(scene.sources, loaded, offsets, gains, tracks):
        truth["sources"].append({"file": source.file, "channel": source.channel or 1, "gain_db": source.gain_db,
                                 "gain": gain, "start_s": source.start, "start_sample": offset,
                                 "samples": int(samples.size), "sweep": source.sweep.capitalize(),
                                 "direction_deg": track})
    if scene.noise is not None:
        signal_energy = float(np.dot(mix[0], mix[0]))
        if not signal_energy > 0.0:
            raise ValueError("scene: the sources are silent on microphone 0, so no noise level gives an SNR")
        unit = _noise.noise(scene.noise.seed, 0, total, scene.noise.type)[skip:]
        gain = math.sqrt(signal_energy / (float(np.dot(unit, unit)) * 10.0 ** (scene.noise.snr_db / 10.0)))
        for m in range(scene.mics):
            added = gain * (unit if m == 0 else _noise.noise(scene.noise.seed, m, total, scene.noise.type)[skip:])
            mix[m] += added
            if m == 0:
                noise_energy = float(np.dot(added, added))
        written = max(total - skip, 1)
        truth["noise"] = {"type": scene.noise.type, "seed": scene.noise.seed, "snr_db": scene.noise.snr_db,
                          "gain": gain, "rms_mic0": math.sqrt(noise_energy / written),
                          "signal_rms_mic0": math.sqrt(signal_energy / written),
                          "measured_snr_db": 10.0 * math.log10(signal_energy / noise_energy)}
    return mix, truth


def _round_half_away(x):
    """C's llround: halves away from zero (Python's round() goes to even)."""
    return int(math.floor(x + 0.5)) if x >= 0 else -int(math.floor(-x + 0.5))
