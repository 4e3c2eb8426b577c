"""Images as arrays: read from files, any integer type, any layout; and what is not an image."""

import numpy as np
import pytest

import mojette
from conftest import CAMERA, SHAPES, write_pgm


def test_read_image_takes_pgm_png_and_sixteen_bits(tmp_path, crop):
    camera = mojette.read_image(CAMERA)
    assert camera.dtype == np.uint8 and camera.shape == (512, 512)
    shapes = mojette.read_image(SHAPES)
    assert shapes.dtype == np.uint8 and shapes.shape == (120, 160)
    deep = crop.astype(np.uint16) * 250
    read = mojette.read_image(write_pgm(tmp_path / "deep.pgm", deep))
    assert read.dtype == np.uint16 and np.array_equal(read, deep)
    with pytest.raises(mojette.Error, match=r"^ERROR: .*missing\.pgm"):
        mojette.read_image(tmp_path / "missing.pgm")


@pytest.mark.parametrize("coder, mode, rounds", [("gapcode", "inter", None), ("caliccode", "intra", None),
                                                 ("ctxcodec", None, 2)])
def test_any_layout_and_integer_type_gives_the_same_figures(camera, coder, mode, rounds):
    view = camera[10:300:2, 400:20:-3]  # strided, reversed: not contiguous
    expected = mojette.run(coder, view.copy(), 5, mode=mode, rounds=rounds).as_dict()
    for image in (view, np.asfortranarray(view), view.astype(np.int64), view.astype(np.uint16), view.tolist()):
        assert mojette.run(coder, image, 5, mode=mode, rounds=rounds).as_dict() == expected


@pytest.mark.parametrize("image, message", [
    (np.zeros((4, 4, 3), np.uint8), "a 2-D array of rows and columns, not one of 3 dimensions"),
    (np.zeros(16, np.uint8), "not one of 1 dimensions"),
    (np.zeros((8, 8), np.float64), "holds integers .* not float64"),
    (np.zeros((0, 8), np.uint8), "at least one row and one column, not 0 by 8"),
    (np.full((8, 8), -1, np.int16), "grey levels lie in 0 to 65535; this image holds -1 to -1"),
    (np.full((8, 8), 70000, np.int32), "grey levels lie in 0 to 65535; this image holds 70000 to 70000"),
])
def test_what_is_not_an_image_is_refused(image, message):
    for call in (lambda: mojette.run("gapcode", image, 2), lambda: mojette.project(image, 2),
                 lambda: mojette.encode(image)):
        with pytest.raises(mojette.Error, match="^ERROR: .*" + message):
            call()
