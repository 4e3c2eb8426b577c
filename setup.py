"""Builds the Python module mojette: the package in python/mojette and its C++ part,
mojette._mojette, built by CMake (MOJETTE_PYTHON) with the Python that runs this file.
MOJETTE_JOBS sets CMake's parallel jobs (default: one per processor); MOJETTE_WERROR=1 builds with
warnings as errors, as the test command does."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def suite_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(mojette_suite VERSION ([0-9.]+)", text).group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    """The extension is CMake's target _mojette, copied to where setuptools puts extensions."""

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        jobs = os.environ.get("MOJETTE_JOBS") or str(os.cpu_count() or 2)
        werror = "ON" if os.environ.get("MOJETTE_WERROR") == "1" else "OFF"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DMOJETTE_PYTHON=ON", "-DMOJETTE_TESTS=OFF", "-DMOJETTE_BENCH=OFF",
                        f"-DMOJETTE_WERROR={werror}", f"-DPython_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "_mojette", "-j", jobs], check=True)
        built = sorted((build / "python").glob("_mojette*.so"))
        if not built:
            raise RuntimeError(f"CMake built no _mojette module under {build / 'python'}")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    name="mojette",
    version=suite_version(),
    description="The Mojette lossless coding suite's coders, transform, coded file and runner on numpy arrays",
    package_dir={"": "python"},
    packages=["mojette"],
    ext_modules=[CMakeExtension("mojette._mojette")],
    cmdclass={"build_ext": CMakeBuild},
    python_requires=">=3.9",
    install_requires=["numpy"],
    zip_safe=False,
)
