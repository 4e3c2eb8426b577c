"""mojette.run gives the figures the programs print, coder by coder and mode by mode."""

import pytest

import mojette
from conftest import closing_figures, write_pgm

SINGLE_PASS = ["caliccode", "ctxcode", "dpcm3code", "gapcode", "lococode", "lococode2", "stcode", "stdcode"]
CASES = ([(coder, "intra", 0) for coder in SINGLE_PASS] + [(coder, "inter", 1) for coder in SINGLE_PASS] +
         [("ctxrounds", None, 0), ("ctxrounds", None, 2), ("ctxrounds2", None, 1), ("ctxrounds2", None, 3),
          ("ctxcodec", None, 1), ("ctxcodec", None, 2)])


def run_both(programs, image, coder, mode, form, n, tmp_path):
    height, width = image.shape
    path = write_pgm(tmp_path / "image.pgm", image)
    printed = programs.run(coder, width, height, path, n, form).stdout
    result = mojette.run(coder, image, n, mode=mode, rounds=None if mode else form)
    return closing_figures(printed), result


def f2(value):
    return f"{value:.2f}"


@pytest.mark.parametrize("coder, mode, form", CASES)
def test_figures_equal_the_programs(programs, crop, tmp_path, coder, mode, form):
    (blocks, answer, sizes), r = run_both(programs, crop, coder, mode, form, 4, tmp_path)
    assert blocks and blocks == [(b.count, f"{b.entropy:f}") for b in r.entropies]
    if answer is None:  # no round run: the image's entropy alone
        assert (coder, form) == ("ctxrounds", 0)
        return
    assert answer[:2] == (f2(r.ratio_image), f2(r.ratio_raw))
    if answer[2]:
        assert answer[2] == f2(r.bpp)
    if answer[3]:
        assert answer[3] == f2(r.bpb)
    if sizes:
        assert sizes == (str(r.bins), str(r.pixels), f2(r.bins_per_pixel))
    assert r.pixels == crop.size
    assert r.rebuilt is (True if coder == "ctxcodec" else None)


@pytest.mark.parametrize("coder, mode, form", [("gapcode", "inter", 1), ("lococode", "intra", 0),
                                               ("ctxrounds", None, 1)])
def test_sixteen_bit_images_give_the_programs_figures(programs, crop, tmp_path, coder, mode, form):
    deep = crop.astype("uint16") * 257 + 3
    (blocks, answer, _), r = run_both(programs, deep, coder, mode, form, 4, tmp_path)
    assert blocks and blocks == [(b.count, f"{b.entropy:f}") for b in r.entropies]
    assert answer[:2] == (f2(r.ratio_image), f2(r.ratio_raw))


def test_result_holds_its_figures_consistently(crop):
    r = mojette.run("gapcode", crop, 6, mode="inter")
    d = r.as_dict()
    assert (r.coder, r.mode, r.rounds, r.n, r.width, r.height) == ("gapcode", "inter", None, 6, 128, 96)
    assert d["bpp"] == r.bpp == r.coded_bits / r.pixels
    assert d["bpb"] == r.coded_bits / r.bins
    assert d["entropies"] == [b.as_dict() for b in r.entropies]
    assert set(d) >= {"bpp", "bpb", "coded_bits", "image_bits", "pixels", "bins", "bins_per_pixel", "ratio_image",
                      "ratio_raw", "outliers", "extra", "rebuilt", "entropies"}


def test_only_verbose_prints(crop, capfd, tmp_path):
    mojette.run("gapcode", crop, 4)
    mojette.run("ctxcodec", crop, 4, rounds=1)
    mojette.sweep(write_pgm(tmp_path / "crop.pgm", crop), coders="stdcode,ctxcodec", n=4, rounds=1, jobs=1)
    mojette.decode(mojette.encode(crop))
    assert capfd.readouterr() == ("", "")
    r = mojette.run("gapcode", crop, 4, verbose=True)
    assert f"Intra-enc. compression ratio = {r.ratio_image:7.2f}" in capfd.readouterr().out
