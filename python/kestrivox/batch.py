"""batch(): the jobs of a manifest (the CSV that `kestrivox batch` reads) on local processes or on Dask.

    results = kestrivox.batch("jobs.csv")                        # local worker processes, one per core
    results = kestrivox.batch("jobs.csv", client=client)         # a distributed.Client: any machines

Every job is one run of the command-line tool (`kestrivox batch MANIFEST --job K`), so each worker hosts
its own effect instances, outputs appear only when complete, and a job whose outputs are complete and
match it is skipped: a rerun resumes an interrupted batch, wherever its jobs ran. With a client, the
manifest, the inputs and the outputs must be on a path every worker sees (a shared file system), and the
tool must be at `tool` or on the workers' PATH. Dask is needed only for `client=`.
"""

import os
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
from pathlib import Path

from . import _library


@dataclass
class JobResult:
    """One job of the manifest: its number (from 1), its first output, whether it ran (False when it was
    already complete), and its exit status and reason (empty on success)."""
    job: int
    output: str
    ran: bool
    status: int
    reason: str = ""

    @property
    def ok(self):
        return self.status == 0


class BatchError(RuntimeError):
    """Some jobs failed; `results` holds every job's JobResult."""

    def __init__(self, results):
        self.results = results
        failed = [r for r in results if not r.ok]
        lines = "; ".join(f"job {r.job} ({r.output}): {r.reason}" for r in failed[:5])
        more = f" and {len(failed) - 5} more" if len(failed) > 5 else ""
        super().__init__(f"{len(failed)} of {len(results)} jobs failed: {lines}{more}")


def tool_path():
    """The command-line tool: $KESTRIVOX_TOOL, else the one beside the C API library in use (build tree:
    <build>/tools/kestrivox; installed: <prefix>/bin/kestrivox), else `kestrivox` on PATH."""
    value = os.environ.get("KESTRIVOX_TOOL")
    if value:
        return value
    library = Path(_library.path)
    for candidate in (library.parent.parent / "tools" / "kestrivox", library.parent.parent.parent / "bin" / "kestrivox"):
        if candidate.is_file() and os.access(candidate, os.X_OK):
            return str(candidate)
    found = shutil.which("kestrivox")
    if found:
        return found
    raise FileNotFoundError("kestrivox: the command-line tool was not found; set KESTRIVOX_TOOL")


def _list_jobs(tool, manifest):
    done = subprocess.run([tool, "batch", manifest, "--list"], capture_output=True, text=True)
    if done.returncode != 0:
        raise ValueError(done.stderr.strip() or f"kestrivox batch --list failed ({done.returncode})")
    jobs = []
    for line in done.stdout.splitlines():
        number, state, output = line.split("\t", 2)
        jobs.append((int(number), state == "complete", output))
    return jobs


def run_job(tool, manifest, job, output="", force=False):
    """Runs job `job` of `manifest` here (what each worker does) and returns its JobResult."""
    if not (os.path.isfile(tool) and os.access(tool, os.X_OK)):
        tool = shutil.which("kestrivox") or tool  # another machine: the tool on its PATH
    command = [tool, "batch", manifest, "--job", str(job)] + (["--force"] if force else [])
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode == 0 and done.stdout.startswith("complete"):
        return JobResult(job, output, False, 0)
    reason = ""
    if done.returncode != 0:
        errors = [l[len("kestrivox: error: "):] for l in done.stderr.splitlines() if l.startswith("kestrivox: error: ")]
        reason = errors[-1] if errors else (done.stderr.strip().splitlines() or [f"exit status {done.returncode}"])[-1]
    return JobResult(job, output, True, done.returncode, reason)


def batch(manifest, client=None, jobs=None, force=False, tool=None, raise_on_failure=False, progress=None):
    """Runs every job of `manifest` and returns a list of JobResult, one per job in manifest order.

    client: a distributed.Client (LocalCluster or a scheduler with workers anywhere); None runs `jobs`
    local worker processes (default: the number of cores). force: rerun complete jobs. A failed job does
    not stop the others; with raise_on_failure a BatchError is raised at the end. progress: print a line
    per finished job to stderr (default: when stderr is a terminal).
    """
    manifest = os.path.abspath(os.fsdecode(manifest))
    if not os.path.isfile(manifest):
        raise FileNotFoundError(f"kestrivox: no manifest at '{manifest}'")
    tool = tool or tool_path()
    listed = _list_jobs(tool, manifest)
    if progress is None:
        progress = sys.stderr.isatty()
    pending = [(n, out) for n, complete, out in listed if force or not complete]
    results = {n: JobResult(n, out, False, 0) for n, complete, out in listed if complete and not force}

    def report(result):
        results[result.job] = result
        if progress:
            failed = sum(1 for r in results.values() if not r.ok)
            print(f"\rkestrivox: batch {len(results)}/{len(listed)} jobs" + (f", {failed} failed" if failed else ""),
                  end="", file=sys.stderr, flush=True)

    if client is None:
        workers = jobs if jobs is not None else (len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity")
                                                 else os.cpu_count() or 1)
        if not isinstance(workers, int) or isinstance(workers, bool) or workers < 1:
            raise ValueError(f"jobs must be a positive integer, got {workers!r}")
        with ThreadPoolExecutor(max_workers=workers) as pool:  # each thread waits on one tool process
            for result in pool.map(lambda item: run_job(tool, manifest, item[0], item[1], force), pending):
                report(result)
    else:
        futures = client.map(run_job, [tool] * len(pending), [manifest] * len(pending), [n for n, _ in pending],
                             [out for _, out in pending], [force] * len(pending), pure=False)
        from distributed import as_completed  # only needed with a client
        for future in as_completed(futures):
            report(future.result())
    if progress and listed:
        print(file=sys.stderr)
    ordered = [results[n] for n, _, _ in listed]
    if raise_on_failure and any(not r.ok for r in ordered):
        raise BatchError(ordered)
    return ordered
