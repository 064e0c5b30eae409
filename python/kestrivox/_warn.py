"""Warnings that point at the caller's line, not at this package's internals."""

import sys
import warnings
from pathlib import Path

_PACKAGE_DIR = str(Path(__file__).resolve().parent)


def warn(message, category):
    level = 1
    frame = sys._getframe(0)  # stacklevel 1 is this function
    while frame is not None and str(Path(frame.f_code.co_filename).resolve().parent) == _PACKAGE_DIR:
        frame = frame.f_back
        level += 1
    warnings.warn(message, category, stacklevel=level)
