"""Fixtures of the Python module's tests: small images, and the built programs whose
figures the module's must equal (their folder in MOJETTE_BIN, as tests/python/run.sh sets it)."""

import os
import re
import subprocess
from pathlib import Path

import numpy as np
import pytest

import mojette

ROOT = Path(__file__).resolve().parents[2]
CAMERA = ROOT / "data" / "camera.pgm"
SHAPES = ROOT / "data" / "shapes.png"


@pytest.fixture(scope="session")
def camera():
    return mojette.read_image(CAMERA)


@pytest.fixture(scope="session")
def crop(camera):
    """128 wide, 96 high: large enough for every coder at N = 4, small enough to run them all."""
    return np.ascontiguousarray(camera[100:196, 200:328])


def write_pgm(path, image):
    """A binary PGM of the array: 8 bits a sample up to 255, else 16 bits, most significant byte first."""
    image = np.asarray(image)
    maxval = 255 if image.max() <= 255 else 65535
    samples = image.astype(">u2" if maxval > 255 else "u1").tobytes()
    Path(path).write_bytes(b"P5\n%d %d\n%d\n" % (image.shape[1], image.shape[0], maxval) + samples)
    return path


class Programs:
    """The suite's programs, each run in a folder of its own with its ./output/."""

    def __init__(self, folder, work):
        self.folder = Path(folder)
        self.work = work

    def run(self, program, *arguments, check=True):
        out = self.work / "run"
        (out / "output").mkdir(parents=True, exist_ok=True)
        env = {k: v for k, v in os.environ.items() if k != "MOJETTE_THREADS"}
        done = subprocess.run([str(self.folder / program), *map(str, arguments)], cwd=out, env=env,
                              capture_output=True, text=True, timeout=600)
        if check:
            assert done.returncode == 0, done.stdout + done.stderr
        return done


@pytest.fixture
def programs(tmp_path):
    folder = os.environ.get("MOJETTE_BIN")
    if not folder:
        pytest.skip("MOJETTE_BIN is not set: no built programs to compare the figures with")
    return Programs(folder, tmp_path)


def closing_figures(text):
    """What a program's closing lines say: its entropy blocks and its answer line, as printed."""
    blocks = [(int(count), entropy) for count, entropy in
              re.findall(r"Number of data points: (\d+) \n(?:.*\n){3} Entropy \(in b\.p\.p\.\): ([-0-9.]+)", text)]
    answers = re.findall(r"(?:Intra|Inter)-enc\. compression ratio = +([-0-9.]+) +or +([-0-9.]+)"
                         r"(?: +\( *([-0-9.]+) bpp(?: or +([-0-9.]+) bpb)?\))?", text)
    sizes = re.findall(r"filesize is (\d+) bins increased from (\d+) pixels a ratio of +([-0-9.]+)", text)
    return blocks, answers[-1] if answers else None, sizes[-1] if sizes else None
