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


def test_auto_keeps_the_smallest_of_the_files_it_codes(crop):
    # ctxcodec N = 2 over one round is always coded, the others when their estimates say they may win.
    chosen = mojette.encode(crop)
    assert len(chosen) <= len(mojette.encode(crop, coder="ctxcodec", n=2, rounds=1))
    assert np.array_equal(mojette.decode(chosen), crop)


def test_every_coder_that_writes_a_file(crop):
    for coder, mode in (("gapcode", "inter"), ("lococode", "intra"), ("caliccode", "intra"), ("stcode", "intra"),
                        ("ctxcode", "intra"), ("ctxcode", "inter")):
        data = mojette.encode(crop, coder=coder, n=4, mode=mode)
        assert np.array_equal(mojette.decode(data), crop)
    for coder in ("ctxrounds", "ctxrounds2"):
        for rounds in (1, 3):
            data = mojette.encode(crop, coder=coder, n=3, rounds=rounds)
            assert np.array_equal(mojette.decode(data), crop)


def test_bytes_equal_mojette_encode(programs, crop, tmp_path):
    image = write_pgm(tmp_path / "crop.pgm", crop)
    programs.run("mojette-encode", image, tmp_path / "crop.mjc", "-n", 5, "-r", 2)
    assert (tmp_path / "crop.mjc").read_bytes() == mojette.encode(crop, n=5, rounds=2)
    programs.run("mojette-encode", image, tmp_path / "auto.mjc")
    assert (tmp_path / "auto.mjc").read_bytes() == mojette.encode(crop)
    programs.run("mojette-encode", image, tmp_path / "gap.mjc", "--coder", "gapcode", "--mode", "inter", "-n", 3)
    assert (tmp_path / "gap.mjc").read_bytes() == mojette.encode(crop, coder="gapcode", mode="inter", n=3)
    programs.run("mojette-encode", image, tmp_path / "peel.mjc", "--coder", "peel", "-n", 3)
    assert (tmp_path / "peel.mjc").read_bytes() == mojette.encode(crop, coder="peel", n=3)
    assert np.array_equal(mojette.decode(mojette.encode(crop, coder="peel")), crop)
    programs.run("mojette-encode", image, tmp_path / "bands.mjc", "--coder", "peel", "--band-rows", 7)
    assert (tmp_path / "bands.mjc").read_bytes() == mojette.encode(crop, coder="peel", band_rows=7)
    assert np.array_equal(mojette.decode(mojette.encode(crop, band_rows=5)), crop)


def test_views_code_as_their_copies(camera):
    view = camera[50:150:2, 300:100:-1]
    data = mojette.encode(view, n=4)
    assert data == mojette.encode(view.copy(), n=4)
    assert np.array_equal(mojette.decode(data), view)


def test_refusals(crop):
    with pytest.raises(mojette.Error, match=r"^ERROR: the coded file takes coder 'auto' or a coder that writes a file"):
        mojette.encode(crop, coder="avgcode")
    with pytest.raises(mojette.Error, match=r"^ERROR: peel takes n alone, not a mode or rounds"):
        mojette.encode(crop, coder="peel", mode="intra")
    with pytest.raises(mojette.Error, match=r"^ERROR: band_rows takes 1 row or more, not 0"):
        mojette.encode(crop, coder="peel", band_rows=0)
    with pytest.raises(mojette.Error, match=r"^ERROR: band_rows is the peel order's; lococode codes no bands"):
        mojette.encode(crop, coder="lococode", band_rows=4)
    with pytest.raises(mojette.Error, match=r"^ERROR: stcode codes INTER only when"):
        mojette.encode(crop, coder="stcode", mode="inter", n=7)
    data = mojette.encode(crop, n=4)
    for damaged in (data[:-1], data[:10], b"", data[:40] + bytes([data[40] ^ 1]) + data[41:]):
        with pytest.raises(mojette.Error, match=r"^ERROR: "):
            mojette.decode(damaged)
    with pytest.raises(mojette.Error, match=r"^ERROR: "):
        mojette.encode(crop.astype(np.uint16) * 2)  # grey levels past 255
    with pytest.raises(mojette.Error, match=r"^ERROR: "):
        mojette.encode(crop, coder="ctxcodec", n=1)  # ctxcodec needs N >= 2
