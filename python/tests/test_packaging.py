"""pip installs the package offline from the build tree, into a folder or into a virtual environment
that sees the system's NumPy; the installed package carries the C API library and the effect module and
runs with nothing of the build in its environment."""

import os
import subprocess

import numpy as np
import pytest

import kestrivox

CHECK = """
import sys
from pathlib import Path
import numpy as np
import kestrivox
home = Path(sys.argv[1]).resolve()
assert kestrivox.library_path.resolve().is_relative_to(home), kestrivox.library_path
assert Path(kestrivox.default_module_path()).resolve().is_relative_to(home), kestrivox.default_module_path()
y = kestrivox.simulate(np.eye(1, 200)[0], 48000, mics=3, spacing=0.02, direction=30.0)
sys.stdout.write(kestrivox.__version__ + "\\n" + y.tobytes().hex())
"""


def clean_environment(**extra):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("KESTRIVOX_", "PYTHON", "PIP_", "VIRTUAL_ENV"))}
    env.update(extra)
    return env


def run(command, **kwargs):
    done = subprocess.run([str(c) for c in command], capture_output=True, text=True, timeout=300, **kwargs)
    assert done.returncode == 0, f"{command[:4]} failed ({done.returncode}):\n{done.stdout}\n{done.stderr}"
    return done.stdout


@pytest.fixture(scope="module")
def pip_tree(build_dir):
    tree = build_dir / "python"
    if not (tree / "pyproject.toml").is_file():
        pytest.fail(f"the build has no package tree for pip at {tree}")
    return tree


@pytest.mark.parametrize("where", ["target", "venv"])
def test_pip_installs_a_package_that_carries_its_library(pip_tree, tmp_path, where):
    before = sorted(p.relative_to(pip_tree) for p in pip_tree.rglob("*") if "__pycache__" not in p.parts)
    offline = ["--no-index", "--no-build-isolation", "--disable-pip-version-check"]
    env = clean_environment(HOME=str(tmp_path))
    if where == "target":
        home = tmp_path / "site"
        run(["/usr/bin/python3", "-m", "pip", "install", "--no-deps", *offline, "--target", home, pip_tree],
            env=env, cwd=tmp_path)
        python, env = "/usr/bin/python3", dict(env, PYTHONPATH=str(home))
    else:
        home = tmp_path / "venv"
        run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", home], env=env, cwd=tmp_path)
        python = home / "bin" / "python"
        run([python, "-m", "pip", "install", *offline, pip_tree], env=env, cwd=tmp_path)  # NumPy: the system's
    version, samples = run([python, "-c", CHECK, home], env=env, cwd=tmp_path).split("\n")
    assert version == kestrivox.__version__
    want = kestrivox.simulate(np.eye(1, 200)[0], 48000, mics=3, spacing=0.02, direction=30.0)
    np.testing.assert_array_equal(np.frombuffer(bytes.fromhex(samples)).reshape(want.shape), want)
    after = sorted(p.relative_to(pip_tree) for p in pip_tree.rglob("*") if "__pycache__" not in p.parts)
    assert after == before, "installing wrote into the build tree"
