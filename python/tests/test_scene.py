"""Scenes through the real tool (`kestrivox scene`) and the package (kestrivox.render): the mix is the sum
of single-source runs, the noise has the SNR asked for and is independent across microphones, the truth
sidecar says what each effect reported, and a bad scene file is refused with the field named."""

import json
import subprocess

import numpy as np
import pytest

import kestrivox
from helpers import LATENCY, RATE, read_wav, write_wav_double


def run(cli, *args, ok=True):
    done = subprocess.run([str(cli), *map(str, args)], capture_output=True, text=True)
    if ok:
        assert done.returncode == 0, f"kestrivox {' '.join(map(str, args))} failed ({done.returncode}): {done.stderr}"
    return done


def write_scene(path, scene):
    path.write_text(json.dumps(scene))
    return path


@pytest.fixture
def talkers(tmp_path, rng):
    """Two short mono sources as float64 WAV files."""
    a = rng.standard_normal(9000) * 0.3
    b = np.sin(2 * np.pi * 700 * np.arange(7000) / RATE) * 0.5
    write_wav_double(tmp_path / "a.wav", a)
    write_wav_double(tmp_path / "b.wav", b)
    return a, b


def two_source_scene(noise=None):
    scene = {"array": {"mics": 5, "spacing": 0.04, "frame": 700},
             "sources": [{"file": "a.wav", "direction": 35.0, "gain_db": -4.0},
                         {"file": "b.wav", "direction": -50.0, "sweep": "fast", "gain_db": 3.0, "start": 0.125}]}
    if noise:
        scene["noise"] = noise
    return scene


def test_two_sources_are_the_sum_of_two_process_runs(cli, tmp_path, talkers):
    a, b = talkers
    write_scene(tmp_path / "s.json", two_source_scene())
    run(cli, "scene", tmp_path / "s.json", tmp_path / "mix.wav", "--format", "double")
    _, mix = read_wav(tmp_path / "mix.wav")

    # The second source starts 0.125 s late: process its input with that many leading zeros.
    offset = int(0.125 * RATE)
    write_wav_double(tmp_path / "b_late.wav", np.concatenate([np.zeros(offset), b]))
    run(cli, "process", tmp_path / "a.wav", tmp_path / "ya.wav", "--mics", 5, "--spacing", 0.04, "--direction", 35,
        "--frame", 700, "--format", "double", "--quiet")
    run(cli, "process", tmp_path / "b_late.wav", tmp_path / "yb.wav", "--mics", 5, "--spacing", 0.04,
        "--direction", -50, "--sweep", "fast", "--frame", 700, "--format", "double", "--quiet",
        "--direction-track", tmp_path / "track.csv")
    _, ya = read_wav(tmp_path / "ya.wav")
    _, yb = read_wav(tmp_path / "yb.wav")
    want = np.zeros_like(mix)
    want[:, :ya.shape[1]] += 10 ** (-4 / 20) * ya
    want[:, :yb.shape[1]] += 10 ** (3 / 20) * yb
    assert mix.shape[1] >= max(ya.shape[1], yb.shape[1]), "the scene cut a source's tail"
    np.testing.assert_allclose(mix, want, rtol=0, atol=1e-15)

    truth = json.loads((tmp_path / "mix.truth.json").read_text())
    track = np.loadtxt(tmp_path / "track.csv", delimiter=",", skiprows=1)
    sweep = np.array(truth["sources"][1]["direction_deg"])
    n = min(len(sweep), len(track))
    np.testing.assert_allclose(sweep[:n], track[:n, 1], atol=1e-9)  # what the direction pin said, frame by frame
    assert set(truth["sources"][0]["direction_deg"]) == {35.0}
    assert truth["sources"][1]["start_sample"] == offset
    assert truth["noise"] is None

    # The package renders the same scene to the same samples.
    got, py_truth = kestrivox.render(kestrivox.Scene.from_file(tmp_path / "s.json"))
    np.testing.assert_array_equal(got, mix)
    np.testing.assert_array_equal(py_truth["sources"][1]["direction_deg"], sweep)


@pytest.mark.parametrize("colour, snr", [("white", 20.0), ("pink", 6.0), ("white", -10.0)])
def test_noise_has_the_snr_asked_for_and_is_independent_across_mics(cli, tmp_path, talkers, colour, snr):
    write_scene(tmp_path / "clean.json", two_source_scene())
    write_scene(tmp_path / "noisy.json", two_source_scene({"type": colour, "snr_db": snr, "seed": 11}))
    run(cli, "scene", tmp_path / "clean.json", tmp_path / "clean.wav", "--format", "double")
    run(cli, "scene", tmp_path / "noisy.json", tmp_path / "noisy.wav", "--format", "double")
    _, clean = read_wav(tmp_path / "clean.wav")
    _, noisy = read_wav(tmp_path / "noisy.wav")
    noise = noisy - clean
    measured = 10 * np.log10(np.sum(clean[0] ** 2) / np.sum(noise[0] ** 2))
    assert abs(measured - snr) < 0.1, f"SNR on microphone 0 is {measured:.3f} dB, asked {snr} dB"

    # Independent streams: every pair's correlation stays within 4.5 standard deviations of what chance
    # gives for this length. Pink noise is compared by its sample-to-sample steps: its slow rows hold few
    # independent values in a short scene, so the raw correlation of two independent streams swings widely.
    steps = noise if colour == "white" else np.diff(noise, axis=1)
    corr = np.corrcoef(steps - steps.mean(axis=1, keepdims=True))
    off = np.abs(corr[~np.eye(corr.shape[0], dtype=bool)])
    bound = 4.5 / np.sqrt(steps.shape[1])
    assert off.max() < bound, f"largest correlation between microphones {off.max():.4f} (bound {bound:.4f})"

    truth = json.loads((tmp_path / "noisy.truth.json").read_text())
    assert abs(truth["noise"]["measured_snr_db"] - snr) < 1e-9
    assert truth["noise"]["gain"] > 0

    got, py_truth = kestrivox.render(kestrivox.Scene.from_file(tmp_path / "noisy.json"))
    np.testing.assert_allclose(got, noisy, rtol=0, atol=1e-12)  # the package's noise is the tool's
    assert abs(py_truth["noise"]["gain"] - truth["noise"]["gain"]) <= 1e-12 * truth["noise"]["gain"]


def test_the_same_seed_gives_the_same_file(cli, tmp_path, talkers):
    for seed in (5, 5, 6):
        write_scene(tmp_path / f"s{seed}.json", two_source_scene({"type": "pink", "snr_db": 10, "seed": seed}))
    run(cli, "scene", tmp_path / "s5.json", tmp_path / "one.wav", "--format", "double")
    run(cli, "scene", tmp_path / "s5.json", tmp_path / "two.wav", "--format", "double")
    run(cli, "scene", tmp_path / "s6.json", tmp_path / "six.wav", "--format", "double")
    one, two, six = (read_wav(tmp_path / f"{n}.wav")[1] for n in ("one", "two", "six"))
    np.testing.assert_array_equal(one, two)
    assert not np.array_equal(one, six)


def test_pink_noise_falls_by_three_db_per_octave():
    from kestrivox import _noise
    x = _noise.noise(5, 0, 1 << 19, "pink")
    power = np.abs(np.fft.rfft(x)) ** 2
    f = np.fft.rfftfreq(x.size, 1 / RATE)
    bands = [10 * np.log10(power[(f >= lo) & (f < 2 * lo)].mean()) for lo in (100, 200, 400, 800, 1600, 3200, 6400)]
    slopes = np.diff(bands)
    assert np.all((slopes > -3.6) & (slopes < -2.4)), f"dB per octave: {np.round(slopes, 2)}"


def test_duration_and_align_set_the_length(cli, tmp_path, talkers):
    scene = two_source_scene()
    scene["duration"] = 0.25
    write_scene(tmp_path / "s.json", scene)
    run(cli, "scene", tmp_path / "s.json", tmp_path / "m.wav", "--format", "double", "--align",
        "--truth", tmp_path / "t.json")
    _, mix = read_wav(tmp_path / "m.wav")
    assert mix.shape == (5, int(0.25 * RATE))
    truth = json.loads((tmp_path / "t.json").read_text())
    assert truth["latency_samples"] == 0 and truth["frames"] == mix.shape[1]
    got, _ = kestrivox.render(kestrivox.Scene.from_file(tmp_path / "s.json"), align=True)
    np.testing.assert_array_equal(got, mix)


BAD_SCENES = [
    ({"sources": []}, "sources: must list"),
    ({"sources": [{"file": "a.wav", "gian_db": 3}]}, "sources[0].gian_db: unknown field"),
    ({"sources": [{"file": "a.wav", "direction": 120}]}, "sources[0].direction"),
    ({"array": {"mics": 501}, "sources": [{"file": "a.wav"}]}, "array.mics"),
    ({"sources": [{"file": "a.wav"}], "noise": {"type": "white"}}, "noise.snr_db: missing"),
    ({"sources": [{"file": "a.wav"}], "noise": {"snr_db": 3, "type": "blue"}}, "noise.type"),
]


@pytest.mark.parametrize("scene, field", BAD_SCENES)
def test_a_bad_scene_is_refused_with_the_field_named(cli, tmp_path, talkers, scene, field):
    write_scene(tmp_path / "bad.json", scene)
    done = run(cli, "scene", tmp_path / "bad.json", tmp_path / "out.wav", ok=False)
    assert done.returncode == 1 and field in done.stderr, done.stderr
    assert not (tmp_path / "out.wav").exists()
    with pytest.raises((ValueError, TypeError), match=field.replace("[", r"\[").replace("]", r"\]")):
        kestrivox.Scene.from_file(tmp_path / "bad.json")


def test_sources_that_cannot_be_mixed_are_refused(cli, tmp_path, talkers):
    write_wav_double(tmp_path / "slow.wav", np.ones(100), rate=44100)
    cases = [({"sources": [{"file": "a.wav"}, {"file": "slow.wav"}]}, "44100 Hz"),
             ({"sources": [{"file": "missing.wav"}]}, "missing.wav': No such file"),
             ({"sources": [{"file": "stereo.wav"}]}, 'stereo.wav\' has 2 channels; choose one with "channel"'),
             ({"sources": [{"file": "silent.wav"}], "noise": {"snr_db": 10}}, "silent on microphone 0")]
    write_wav_double(tmp_path / "silent.wav", np.zeros(100))
    import soundfile
    soundfile.write(tmp_path / "stereo.wav", np.zeros((100, 2)), RATE)
    for scene, message in cases:
        write_scene(tmp_path / "s.json", scene)
        done = run(cli, "scene", tmp_path / "s.json", tmp_path / "out.wav", ok=False)
        assert done.returncode == 1 and message in done.stderr, done.stderr
        assert sorted(p.name for p in tmp_path.iterdir() if p.name.startswith("out")) == []


def test_render_takes_arrays(rng):
    x = rng.standard_normal(3000)
    scene = kestrivox.Scene([kestrivox.Source(x, direction=20.0), kestrivox.Source(x, direction=-20.0, gain_db=-6)],
                            rate=RATE, mics=3, spacing=0.03, noise=kestrivox.Noise(snr_db=30.0, seed=2))
    mix, truth = kestrivox.render(scene)
    assert mix.shape == (3, kestrivox.output_length(3000, RATE, 3, 0.03, 20.0))
    assert abs(truth["noise"]["measured_snr_db"] - 30.0) < 1e-9
    with pytest.raises(ValueError, match="array.rate"):
        kestrivox.render(kestrivox.Scene([kestrivox.Source(x)]))
    with pytest.raises(ValueError, match="only sources given as files"):
        scene.to_dict()


def test_the_plot_shows_the_output_and_the_steered_response(cli, tmp_path, talkers):
    write_scene(tmp_path / "s.json", two_source_scene({"snr_db": 20}))
    run(cli, "scene", tmp_path / "s.json", tmp_path / "m.wav", "--plot", tmp_path / "m.svg")
    svg = (tmp_path / "m.svg").read_text()
    assert svg.startswith("<svg") and "Delay-and-sum power over direction" in svg
    assert svg.count("stroke-dasharray") == 2  # one true direction per source
    # A plot that cannot be written leaves none of the outputs behind.
    done = run(cli, "scene", tmp_path / "s.json", tmp_path / "n.wav", "--plot", tmp_path / "no" / "n.svg", ok=False)
    assert done.returncode == 1
    assert not (tmp_path / "n.wav").exists() and not (tmp_path / "n.truth.json").exists()
    done = run(cli, "scene", tmp_path / "s.json", tmp_path / "m.wav", "--truth", tmp_path / "m.wav", ok=False)
    assert done.returncode == 2 and "named twice" in done.stderr


def test_a_scene_beyond_the_filters_window_keeps_every_arrival(cli, tmp_path):
    """300 samples per microphone at 90 degrees: the sources run split, each arrival where the geometry says."""
    a, b = np.zeros(4000), np.zeros(3000)
    a[100], b[2000] = 1.0, -0.5
    write_wav_double(tmp_path / "a.wav", a)
    write_wav_double(tmp_path / "b.wav", b)
    spacing = 300 * 343.7 / RATE
    scene = {"array": {"mics": 6, "spacing": spacing, "frame": 700},
             "sources": [{"file": "a.wav", "direction": 90.0},
                         {"file": "b.wav", "direction": -90.0, "start": 0.05},
                         {"file": "a.wav", "direction": 31.0, "gain_db": -6.0}]}  # fractional delays, split too
    write_scene(tmp_path / "s.json", scene)
    run(cli, "scene", tmp_path / "s.json", tmp_path / "mix.wav", "--format", "double")
    _, mix = read_wav(tmp_path / "mix.wav")
    got, truth = kestrivox.render(kestrivox.Scene.from_file(tmp_path / "s.json"))
    np.testing.assert_array_equal(got, mix)
    assert set(truth["sources"][0]["direction_deg"]) == {90.0}
    assert len(truth["sources"][0]["direction_deg"]) == -(-mix.shape[1] // 700)

    # Without the third source every microphone holds exactly the two impulses.
    scene["sources"].pop()
    write_scene(tmp_path / "two.json", scene)
    run(cli, "scene", tmp_path / "two.json", tmp_path / "two.wav", "--format", "double")
    _, two = read_wav(tmp_path / "two.wav")
    start = int(0.05 * RATE)
    for m in range(6):
        want = np.zeros(two.shape[1])
        want[100 + LATENCY + 300 * m] += 1.0
        want[start + 2000 + LATENCY - 300 * m] += -0.5
        np.testing.assert_allclose(two[m], want, rtol=0, atol=1e-12, err_msg=f"microphone {m}")

