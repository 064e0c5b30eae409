"""Makes the package importable from the source tree and gives the tests the build's paths.

Run as: KESTRIVOX_BUILD_DIR=<build> /usr/bin/python3 -m pytest -q python/tests
"""

import os
import sys
from pathlib import Path

import pytest

PYTHON_DIR = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(PYTHON_DIR))
sys.path.insert(0, str(Path(__file__).resolve().parent))


@pytest.fixture(scope="session")
def build_dir():
    value = os.environ.get("KESTRIVOX_BUILD_DIR")
    if not value:
        pytest.skip("KESTRIVOX_BUILD_DIR is not set")
    return Path(value).resolve()


@pytest.fixture(scope="session")
def cli(build_dir):
    """The command-line tool of the same build."""
    path = build_dir / "tools" / "kestrivox"
    if not path.is_file():
        pytest.skip(f"the command-line tool is not built ({path})")
    return path


@pytest.fixture
def rng(request):
    import zlib

    import numpy as np

    # A fixed seed per test (not Python's randomised str hash), so a failure repeats.
    return np.random.default_rng(zlib.crc32(request.node.name.encode()))
