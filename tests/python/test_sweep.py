"""mojette.sweep: the runner's rows in process, with results.csv's columns and the coders' own figures."""

import numpy as np
import pytest

import mojette
from conftest import SHAPES, write_pgm

COLUMNS = ["image", "width", "height", "maxval", "input", "coder", "mode", "rounds", "N", "pixels", "bins",
           "image_bits", "coded_bits", "bpp", "bpb", "ratio_image", "ratio_raw", "bins_per_pixel", "seconds",
           "rebuilt", "file_bytes", "file_bpp", "status"]


@pytest.fixture
def folder(tmp_path, crop):
    write_pgm(tmp_path / "a-crop.pgm", crop)
    (tmp_path / "b-shapes.png").write_bytes(SHAPES.read_bytes())
    (tmp_path / "notes.txt").write_text("not an image")
    return tmp_path


def test_rows_hold_the_coders_figures_in_the_runners_order(folder, crop):
    rows = mojette.sweep(folder, coders=["stcode", "ctxcodec"], n=[4, 7], modes="inter", rounds="1-2", jobs=3)
    assert all(list(row) == COLUMNS for row in rows)
    keys = [(row["image"], row["coder"], row["mode"], row["rounds"], row["N"]) for row in rows]
    assert keys == [(image, coder, mode, rounds, n) for image in ("a-crop.pgm", "b-shapes.png")
                    for coder, mode, rounds in (("stcode", "inter", None), ("ctxcodec", None, 1),
                                                ("ctxcodec", None, 2))
                    for n in (4, 7)]
    shapes = mojette.read_image(SHAPES)
    for row in rows:
        image = crop if row["image"].endswith("a-crop.pgm") else shapes
        try:
            r = mojette.run(row["coder"], image, row["N"], mode=row["mode"], rounds=row["rounds"])
        except mojette.Error as refused:
            assert row["status"] == f"refused: {refused}" and row["bpp"] is None
            continue
        assert row["status"] == "ok"
        assert (row["bpp"], row["bpb"], row["coded_bits"], row["bins"]) == (r.bpp, r.bpb, r.coded_bits, r.bins)
        if row["coder"] == "ctxcodec":
            assert row["rebuilt"] is r.rebuilt
            assert row["file_bytes"] == len(mojette.encode(image, n=row["N"], rounds=row["rounds"]))
        else:  # stcode INTER's file, decoded again in process
            assert row["rebuilt"] is True
            assert row["file_bytes"] == len(mojette.encode(image, coder="stcode", mode="inter", n=row["N"]))
    assert any(row["status"].startswith("refused: ERROR: stcode") for row in rows)


def test_rows_do_not_depend_on_jobs(folder):
    def figures(jobs):
        return [{k: v for k, v in row.items() if k != "seconds"}
                for row in mojette.sweep(folder, coders="gapcode,ctxrounds", n="3-5", rounds=1, jobs=jobs)]
    assert figures(1) == figures(4)


def test_unreadable_image_is_one_error_row(tmp_path):
    (tmp_path / "bad.pgm").write_bytes(b"P5\n4 4\n255\n\x00")
    rows = mojette.sweep([tmp_path / "bad.pgm", str(tmp_path / "missing.pgm")], coders="gapcode", n=2)
    assert [row["status"].startswith("error: ERROR: ") for row in rows] == [True, True]
    assert all(row["coder"] is None for row in rows)


def test_plan_refusals_are_the_runners(tmp_path):
    for options, message in (({"coders": "gapcode,zip"}, "unknown coder 'zip'"),
                             ({"n": "0-3"}, "--n takes numbers and ranges"),
                             ({"modes": "sideways"}, r"unknown mode \(intra, inter\)")):
        with pytest.raises(mojette.Error, match="^ERROR: " + message):
            mojette.sweep(tmp_path, **options)
    with pytest.raises(mojette.Error, match="^ERROR: no image found in the paths given"):
        mojette.sweep(tmp_path)


def test_sweep_frame(folder):
    pandas = pytest.importorskip("pandas")
    frame = mojette.sweep_frame(folder, coders="stdcode", n=4, modes="intra")
    assert isinstance(frame, pandas.DataFrame) and list(frame.columns) == COLUMNS and len(frame) == 2
    assert np.all(frame["status"] == "ok")
