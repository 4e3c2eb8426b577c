"""Refusals: mojette.Error, a ValueError, with the suite's one "ERROR: ..." line; the interpreter goes on."""

import pytest

import mojette
from conftest import write_pgm


def test_error_is_a_value_error():
    assert issubclass(mojette.Error, ValueError)


@pytest.mark.parametrize("arguments, message", [
    (("nocoder", 4, None, None), r"unknown coder 'nocoder': the coders are caliccode, ctxcode, .*, stdcode\.$"),
    (("ctxcodec", 4, "inter", 2), r"ctxcodec takes rounds=R, not a mode\.$"),
    (("ctxrounds", 4, None, None), r"ctxrounds needs rounds=R, its number of rounds\.$"),
    (("gapcode", 4, None, 2), r"gapcode takes mode='intra' or 'inter', not rounds\.$"),
    (("gapcode", 4, "both", None), r"mode is 'intra' or 'inter', not 'both'\.$"),
])
def test_requests_refused_by_the_module(crop, arguments, message):
    coder, n, mode, rounds = arguments
    with pytest.raises(mojette.Error, match="^ERROR: " + message):
        mojette.run(coder, crop, n, mode=mode, rounds=rounds)
    with pytest.raises(mojette.Error, match=r"^ERROR: threads is 0 \(every core\) or a positive count, not -2"):
        mojette.run("gapcode", crop, 4, threads=-2)


# Runs outside a coder's limits: the program's own refusal, word for word.
@pytest.mark.parametrize("coder, n, mode, form", [
    ("gapcode", 96, "intra", 0),     # N > Q - 1
    ("caliccode", 2, "inter", 1),    # caliccode needs N >= 3
    ("stcode", 7, "inter", 1),       # stcode's INTER limits
    ("ctxcodec", 4, None, 21),       # at most 20 rounds
    ("ctxrounds2", 1, None, 2),      # N >= 2
])
def test_coder_refusals_carry_the_programs_line(programs, crop, tmp_path, coder, n, mode, form):
    path = write_pgm(tmp_path / "crop.pgm", crop)
    done = programs.run(coder, 128, 96, path, n, form, check=False)
    assert done.returncode == 1
    line = next(text for text in (done.stdout + done.stderr).splitlines() if text.startswith("ERROR: "))
    with pytest.raises(mojette.Error) as refused:
        mojette.run(coder, crop, n, mode=mode, rounds=None if mode else form)
    assert str(refused.value) == line


def test_ctxcodec_refuses_grey_levels_past_255(crop):
    with pytest.raises(mojette.Error, match="^ERROR: .*255"):
        mojette.run("ctxcodec", crop.astype("uint16") * 300, 4, rounds=1)
