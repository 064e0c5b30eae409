"""The package carries native libraries (the C API and the effect module), so its wheel is tagged for
this platform rather than as pure Python; it needs no particular Python ABI (ctypes), hence abi3.
setuptools' own files go to a temporary folder, so installing leaves the tree as it was (an installed
prefix may not even be writable)."""

import atexit
import os
import shutil
import tempfile

from setuptools import setup
from setuptools.dist import Distribution


class NativeLibraries(Distribution):
    def has_ext_modules(self):
        return True


scratch = tempfile.mkdtemp(prefix="kestrivox-build-")
atexit.register(shutil.rmtree, scratch, True)
options = {"bdist_wheel": {"py_limited_api": "cp39"}, "egg_info": {"egg_base": scratch},
           "build": {"build_base": os.path.join(scratch, "build")}}

setup(distclass=NativeLibraries, options=options)
