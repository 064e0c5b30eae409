"""Batches through the real tool (`kestrivox batch`) and the package (kestrivox.batch, locally and on a Dask
LocalCluster): the same files as the jobs run one by one, a failed job alone, and an interrupted batch
that resumes with only the missing jobs."""

import json
import os
import signal
import subprocess
import time

import numpy as np
import pytest

import kestrivox
from helpers import RATE, read_wav, write_wav_double


def make_jobs(folder, rng, count=9, length=6000):
    """`count` jobs: process jobs with varied arrays and two scene jobs, over small float64 WAV inputs."""
    rows = ["in,out,mics,spacing,direction,sweep,frame,format,align,scene"]
    for i in range(count - 2):
        write_wav_double(folder / f"in{i}.wav", rng.standard_normal(length) * 0.2)
        rows.append(f"in{i}.wav,out{i}.wav,{2 + i},{0.01 * (i + 1)},{-60 + 17 * i},{'fast' if i == 3 else ''},"
                    f"{[1024, 333, 2048][i % 3]},double,{i % 2},")
    scene = {"array": {"mics": 4, "spacing": 0.05},
             "sources": [{"file": "in0.wav", "direction": 20}, {"file": "in1.wav", "direction": -40, "start": 0.01}],
             "noise": {"type": "pink", "snr_db": 15, "seed": 4}}
    (folder / "scene.json").write_text(json.dumps(scene))
    for j in range(2):
        rows.append(f",scene{j}.wav,,,,,,double,{j},scene.json")
    (folder / "jobs.csv").write_text("\n".join(rows) + "\n")
    return folder / "jobs.csv"


def one_by_one(cli, folder):
    """Each job of jobs.csv run directly, outputs into folder/single/."""
    single = folder / "single"
    single.mkdir()
    lines = (folder / "jobs.csv").read_text().splitlines()
    header = lines[0].split(",")
    for line in lines[1:]:
        cell = dict(zip(header, line.split(",")))
        if cell["scene"]:
            args = ["scene", folder / cell["scene"], single / cell["out"]]
        else:
            args = ["process", folder / cell["in"], single / cell["out"], "--mics", cell["mics"], "--spacing",
                    cell["spacing"], "--direction", cell["direction"], "--frame", cell["frame"]]
            if cell["sweep"]:
                args += ["--sweep", cell["sweep"]]
        args += ["--format", cell["format"], "--quiet"] + (["--align"] if cell["align"] == "1" else [])
        done = subprocess.run([str(cli), *map(str, args)], capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
    return single


def outputs(folder):
    return sorted(p.name for p in folder.iterdir() if p.suffix == ".wav" and p.name.startswith(("out", "scene")))


def assert_same_audio(left, right, names):
    for name in names:
        a, b = read_wav(left / name)[1], read_wav(right / name)[1]
        assert a.shape == b.shape and np.array_equal(a, b), f"{name} differs"


def test_a_batch_gives_the_files_of_its_jobs_run_one_by_one(cli, tmp_path, rng):
    manifest = make_jobs(tmp_path, rng)
    done = subprocess.run([str(cli), "batch", manifest, "--jobs", "3"], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert "9 jobs: 9 done, 0 already complete, 0 failed" in done.stdout
    single = one_by_one(cli, tmp_path)
    names = outputs(tmp_path)
    assert len(names) == 9
    assert_same_audio(tmp_path, single, names)
    for j in range(2):
        truth = json.loads((tmp_path / f"scene{j}.truth.json").read_text())
        assert abs(truth["noise"]["measured_snr_db"] - 15) < 1e-9

    # A rerun does nothing: every job is complete.
    again = subprocess.run([str(cli), "batch", manifest], capture_output=True, text=True)
    assert again.returncode == 0 and "0 done, 9 already complete" in again.stdout, again.stdout

    # A changed input makes its job (and only its job) run again.
    time.sleep(0.01)
    write_wav_double(tmp_path / "in5.wav", rng.standard_normal(100))
    again = subprocess.run([str(cli), "batch", manifest], capture_output=True, text=True)
    assert "1 done, 8 already complete" in again.stdout, again.stdout


def test_a_failed_job_fails_alone(cli, tmp_path, rng):
    manifest = make_jobs(tmp_path, rng, count=5)
    lines = manifest.read_text().splitlines()
    lines.insert(2, "missing.wav,lost.wav,4,0.01,0,,1024,double,0,")
    lines.insert(3, "in0.wav,badmics.wav,many,0.01,0,,1024,double,0,")
    manifest.write_text("\n".join(lines) + "\n")
    done = subprocess.run([str(cli), "batch", manifest, "--jobs", "2"], capture_output=True, text=True)
    assert done.returncode == 1
    assert "7 jobs: 5 done, 0 already complete, 2 failed" in done.stdout, done.stdout
    assert "line 3, " in done.stdout and "missing.wav" in done.stdout
    assert "line 4, " in done.stdout and "--mics" in done.stdout
    assert not (tmp_path / "lost.wav").exists()
    assert len(outputs(tmp_path)) == 5


def test_an_interrupted_batch_resumes_with_only_the_missing_jobs(cli, tmp_path, rng):
    manifest = make_jobs(tmp_path, rng, count=12, length=60000)
    batch = subprocess.Popen([str(cli), "batch", manifest, "--jobs", "1"], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        deadline = time.monotonic() + 60
        while not list(tmp_path.glob("*.kestrivox-job")) and time.monotonic() < deadline and batch.poll() is None:
            time.sleep(0.005)
        batch.send_signal(signal.SIGTERM)
        batch.communicate(timeout=60)
    finally:
        if batch.poll() is None:
            batch.kill()
            batch.wait()
    stamps = {p.name: p.stat().st_mtime_ns for p in tmp_path.glob("*.kestrivox-job")}
    if batch.returncode == 0:
        pytest.skip("the batch finished before it could be interrupted")
    assert batch.returncode == 128 + signal.SIGTERM
    assert 1 <= len(stamps) < 12
    assert not [p.name for p in tmp_path.iterdir() if ".tmp" in p.name or p.name.startswith(".")], "partial files left"

    done = subprocess.run([str(cli), "batch", manifest, "--jobs", "3"], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert f"{12 - len(stamps)} done, {len(stamps)} already complete" in done.stdout, done.stdout
    for name, mtime in stamps.items():
        assert (tmp_path / name).stat().st_mtime_ns == mtime, f"{name} was redone"
    assert_same_audio(tmp_path, one_by_one(cli, tmp_path), outputs(tmp_path))


def test_a_bad_manifest_is_refused_before_any_job(cli, tmp_path):
    cases = [("in,out,mikes\na.wav,b.wav,3\n", "unknown column 'mikes'"),
             ("in,out\na.wav,b.wav,3\n", "line 2: 3 cells, the header has 2"),
             ("in,out\na.wav,b.wav\nc.wav,b.wav\n", "written by an earlier job"),
             ("in,out\n\"a.wav,b.wav\n", "quote is not closed"),
             ("scene,out,mics\ns.json,o.wav,4\n", "not an option of a scene job")]
    for text, message in cases:
        (tmp_path / "m.csv").write_text(text)
        done = subprocess.run([str(cli), "batch", tmp_path / "m.csv"], capture_output=True, text=True)
        assert done.returncode == 1 and message in done.stderr, (text, done.stderr)


def test_the_package_runs_a_batch_locally(cli, tmp_path, rng, monkeypatch):
    monkeypatch.setenv("KESTRIVOX_TOOL", str(cli))
    manifest = make_jobs(tmp_path, rng, count=6)
    results = kestrivox.batch(manifest, jobs=3)
    assert [r.job for r in results] == list(range(1, 7)) and all(r.ok and r.ran for r in results)
    assert_same_audio(tmp_path, one_by_one(cli, tmp_path), outputs(tmp_path))
    assert not any(r.ran for r in kestrivox.batch(manifest, jobs=2))
    (tmp_path / "in2.wav").unlink()
    os.utime(tmp_path / "jobs.csv")
    results = kestrivox.batch(manifest, jobs=2, force=True)
    failed = [r for r in results if not r.ok]
    assert [r.job for r in failed] == [3] and "in2.wav" in failed[0].reason
    with pytest.raises(kestrivox.BatchError, match="1 of 6 jobs failed"):
        kestrivox.batch(manifest, jobs=2, raise_on_failure=True)


def test_dask_gives_the_files_of_the_local_path(cli, tmp_path, rng, monkeypatch):
    distributed = pytest.importorskip("distributed")
    # Workers are new interpreters: they find the package and the tool through the environment.
    monkeypatch.setenv("PYTHONPATH", os.pathsep.join([str(kestrivox.__file__.rsplit("/", 2)[0]),
                                                       os.environ.get("PYTHONPATH", "")]))
    monkeypatch.setenv("KESTRIVOX_TOOL", str(cli))
    local, remote = tmp_path / "local", tmp_path / "dask"
    local.mkdir()
    remote.mkdir()
    manifest = make_jobs(local, rng, count=8)
    for p in local.iterdir():
        (remote / p.name).write_bytes(p.read_bytes())
    kestrivox.batch(manifest, jobs=2)

    def too_long(signum, frame):
        raise TimeoutError("the Dask batch took longer than 120 s")

    pids = []
    previous = signal.signal(signal.SIGALRM, too_long)
    signal.alarm(120)  # the whole cluster's life is bounded
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                       dashboard_address=None, scheduler_port=0, silence_logs=50)
    try:
        with distributed.Client(cluster, timeout=60) as client:
            pids = list(client.run(os.getpid).values())
            results = kestrivox.batch(remote / "jobs.csv", client=client)
            assert all(r.ok and r.ran for r in results) and len(results) == 8
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGALRM, previous)
        cluster.close(timeout=30)
        for pid in pids:  # whatever the cluster left running, stopped by its own id
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    assert outputs(local) == outputs(remote)
    assert_same_audio(local, remote, outputs(local))
