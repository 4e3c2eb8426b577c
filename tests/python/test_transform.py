"""mojette.directions, project and inverse: the coders' directions, and projections that give the image back."""

import numpy as np
import pytest

import mojette


def test_directions_are_the_coders_consecutive_set():
    assert mojette.directions(4, 128, 96) == [(32, 1), (33, 1), (34, 1), (35, 1)]
    assert mojette.directions(3, 10, 5) == [(4, 1), (5, 1), (6, 1)]  # p_0 = ceil(10 / 3)
    assert mojette.directions(1, 7, 2) == [(7, 1)]


def test_projections_sum_the_pixels_of_each_line():
    image = np.arange(12, dtype=np.uint8).reshape(3, 4)  # 4 wide, 3 high
    (p0, q0), = mojette.directions(1, 4, 3)
    bins, = mojette.project(image, 1)
    expected = np.zeros((3 - 1) * p0 + 4, dtype=np.int64)
    for y in range(3):
        for x in range(4):
            expected[y * p0 + x] += image[y, x]
    assert bins.dtype == np.int32 and np.array_equal(bins, expected)


@pytest.mark.parametrize("n", [1, 2, 5, 8])
@pytest.mark.parametrize("shape, dtype, high", [((96, 128), np.uint8, 256), ((40, 23), np.uint16, 65536),
                                                ((17, 3), np.int64, 2)])
def test_inverse_gives_the_image_back_exactly(n, shape, dtype, high):
    image = np.random.default_rng(n).integers(0, high, size=shape).astype(dtype)
    projections = mojette.project(image, n)
    assert [len(p) for p in projections] == [(shape[0] - 1) * p + shape[1]
                                             for p, _ in mojette.directions(n, shape[1], shape[0])]
    assert np.array_equal(mojette.inverse(projections, shape[1], shape[0]), image)


def test_projections_of_a_view_are_those_of_its_copy(camera):
    view = camera[::3, 1::2].T  # neither C- nor Fortran-contiguous
    for mine, copied in zip(mojette.project(view, 6), mojette.project(view.copy(), 6)):
        assert np.array_equal(mine, copied)


def test_inverse_refuses_projections_of_no_image():
    image = np.random.default_rng(1).integers(0, 256, size=(20, 30))
    projections = mojette.project(image, 3)
    with pytest.raises(mojette.Error, match=r"^ERROR: projection 1 of a 30 by 20 image along \(\d+, 1\) holds"):
        mojette.inverse([projections[0], projections[1][:-1], projections[2]], 30, 20)
    projections[2][5] += 1
    with pytest.raises(mojette.Error, match=r"^ERROR: these 3 projections are not those of one 30 by 20 image"):
        mojette.inverse(projections, 30, 20)
    with pytest.raises(mojette.Error, match=r"^ERROR: n is the number of projections, at least 1, not 0"):
        mojette.inverse([], 30, 20)


def test_sizes_past_the_buffers_are_refused_before_any_is_had():
    with pytest.raises(mojette.Error, match="hold more than 2147483647 bins"):
        mojette.directions(2**30, 1 << 20, 1 << 20)
    with pytest.raises(mojette.Error, match="at least 1 by 1"):
        mojette.directions(2, 0, 5)
