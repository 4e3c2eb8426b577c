"""mojette.encode and decode: the coded file's bytes, as mojette-encode writes them, and back."""

import numpy as np
import pytest

import mojette
from conftest import write_pgm


def test_coded_file_round_trip(crop):
    data = mojette.encode(crop, n=4, rounds=3)
    assert isinstance(data, bytes)
    decoded = mojette.decode(data)
    assert decoded.dtype == np.uint8 and np.array_equal(decoded, crop)
    assert np.array_equal(mojette.decode(bytearray(data)), crop)


def test_auto_is_ctxcodec_with_the_encoders_defaults(crop):
    assert mojette.encode(crop) == mojette.encode(crop, coder="ctxcodec", n=8, rounds=2)


def test_bytes_equal_mojette_encode(programs, crop, tmp_path):
    image = write_pgm(tmp_path / "crop.pgm", crop)
    programs.run("mojette-encode", image, tmp_path / "crop.mjc", "-n", 5, "-r", 2)
    assert (tmp_path / "crop.mjc").read_bytes() == mojette.encode(crop, n=5, rounds=2)


def test_views_code_as_their_copies(camera):
    view = camera[50:150:2, 300:100:-1]
    data = mojette.encode(view, n=4)
    assert data == mojette.encode(view.copy(), n=4)
    assert np.array_equal(mojette.decode(data), view)


def test_refusals(crop):
    with pytest.raises(mojette.Error, match=r"^ERROR: the coded file takes coder 'auto' or 'ctxcodec', not 'gapcode'"):
        mojette.encode(crop, coder="gapcode")
    data = mojette.encode(crop, n=4)
    for damaged in (data[:-1], data[:10], b"", data[:40] + bytes([data[40] ^ 1]) + data[41:]):
        with pytest.raises(mojette.Error, match=r"^ERROR: "):
            mojette.decode(damaged)
    with pytest.raises(mojette.Error, match=r"^ERROR: "):
        mojette.encode(crop.astype(np.uint16) * 2)  # grey levels past 255
    with pytest.raises(mojette.Error, match=r"^ERROR: "):
        mojette.encode(crop, n=1)  # ctxcodec needs N >= 2
