"""The Mojette lossless coding suite from Python, on numpy arrays.

The calls are the suite's own library calls: the coders' figures are those
the programs print, the coded file is mojette-encode's, a sweep's rows are
mojette-sweep's results.csv. Nothing is printed and no file is written unless
a call is asked to; the C++ runs without the GIL, so threads run side by side.
Every refusal raises mojette.Error (a ValueError) carrying the suite's
one-line "ERROR: ..." message.

    import mojette
    image = mojette.read_image("data/camera.pgm")       # 2-D uint8 array
    r = mojette.run("gapcode", image, 8, mode="inter")
    print(r.bpp, r.as_dict()["coded_bits"])
    data = mojette.encode(image)                         # the .mjc file's bytes
    assert (mojette.decode(data) == image).all()
"""

import os

import numpy as np

from . import _mojette
from ._mojette import EntropyBlock, Error, Result, coders

__version__ = _mojette.__version__
# Named where they are used from: mojette.Error in a traceback, not mojette._mojette.Error.
for _type in (Error, Result, EntropyBlock):
    _type.__module__ = __name__
__all__ = [
    "Error", "Result", "EntropyBlock", "coders", "read_image", "run", "directions", "project", "inverse",
    "encode", "decode", "sweep", "sweep_frame",
]

# The programs' images: the grey levels of a PGM file, 16 bits at most.
_LARGEST_GREY = 65535
_LARGEST_INT = 2**31 - 1


def _pixels(image):
    """The image as a C-contiguous array of C ints, or Error saying why not."""
    a = np.asarray(image)
    if a.ndim != 2:
        raise Error(f"ERROR: an image is a 2-D array of rows and columns, not one of {a.ndim} dimensions.")
    if a.dtype.kind not in "ui":
        raise Error(f"ERROR: an image holds integers (such as uint8 or uint16), not {a.dtype}.")
    if a.shape[0] < 1 or a.shape[1] < 1:
        raise Error(f"ERROR: an image has at least one row and one column, not {a.shape[0]} by {a.shape[1]}.")
    if a.size > _LARGEST_INT:
        raise Error(f"ERROR: an image holds at most {_LARGEST_INT} pixels, not {a.size}.")
    low, high = int(a.min()), int(a.max())
    if low < 0 or high > _LARGEST_GREY:
        raise Error(f"ERROR: grey levels lie in 0 to {_LARGEST_GREY}; this image holds {low} to {high}.")
    return np.ascontiguousarray(a, dtype=np.intc)


def read_image(path):
    """Reads a greyscale image file as the experiment runner does.

    PGM and PNM through the suite's own reader (a colour PNM keeps its blue
    sample, as the programs do), PNG through libpng (1- to 16-bit greyscale;
    colour and palette images become BT.601 luma, an alpha channel dropped).

    Returns a 2-D numpy array, rows by columns: uint8 when the file's maximum
    value is at most 255, uint16 otherwise.
    """
    return _mojette._read_image(os.fspath(path))


def run(coder, image, n, mode=None, rounds=None, threads=0, verbose=False):
    """Runs one coder on an image; returns its figures as a Result.

    coder:   a name from mojette.coders(), such as "gapcode" or "ctxcodec".
    image:   any 2-D integer array (rows by columns, C-contiguous or not) of
             grey levels 0 to 65535; P is its width, Q its height.
    n:       the number of projections N.
    mode:    'intra' (the default) or 'inter', for the eight single-pass coders.
    rounds:  the number of rounds, for ctxcodec, ctxrounds and ctxrounds2
             (which take no mode).
    threads: threads of the shift searches, 0 for every core; the figures
             are the same on any number.
    verbose: True prints the program's lines on standard output; no file is
             ever written.

    The Result holds every figure the program prints: bpp, bpb, coded_bits,
    image_bits, pixels, bins, bins_per_pixel, ratio_image and ratio_raw (the
    two percentages of "compression ratio = A or B"), outliers and extra (the
    context coders), rebuilt (ctxcodec: the decoded image equals the input;
    None for the others), entropies (every entropy block, in the program's
    order), and what was asked: coder, mode, rounds, n, width, height.
    as_dict() gives them all in a dict.

    A run outside the coder's limits raises Error with the program's message.
    """
    return _mojette._run(coder, _pixels(image), n, mode, rounds, threads, verbose)


def directions(n, width, height):
    """The n directions (p, q) that the coders project a width by height image along.

    p_0 = ceil(width / n), p_i = p_0 + i, and q = 1: a list of (p, q) tuples.
    """
    return _mojette._directions(n, width, height)


def project(image, n):
    """The Mojette projections of an image along directions(n, width, height).

    Returns a list of n 1-D int32 arrays: projection i holds the sums of the
    pixels (column x, row y) on each line y * p_i + x, bin 0 first.
    """
    return _mojette._project(_pixels(image), n)


def inverse(projections, width, height):
    """The width by height image whose projections these are, exactly.

    projections: the list that project() returns for such an image (as many
    arrays as directions, each of its direction's bins). Returns a 2-D int32
    array; Error when the projections are not those of one image of that size.
    """
    arrays = []
    for i, bins in enumerate(projections):
        a = np.asarray(bins)
        if a.dtype.kind not in "ui":
            raise Error(f"ERROR: projection {i} holds integers, not {a.dtype}.")
        if a.size and (int(a.min()) < -_LARGEST_INT - 1 or int(a.max()) > _LARGEST_INT):
            raise Error(f"ERROR: projection {i} holds bins past the range of a 32-bit int.")
        arrays.append(np.ascontiguousarray(a, dtype=np.intc))
    return _mojette._inverse(arrays, width, height)


def encode(image, coder="auto", n=None, rounds=None, mode=None, maxval=255, band_rows=None):
    """The coded file (mojette-encode's .mjc) of an 8-bit image, as bytes.

    image:  a 2-D integer array of grey levels 0 to maxval (at most 255).
    coder:  the coder of the file, as the encoder takes it: 'auto' (its
            default: the peel order at N = 2, ctxcodec at N = 2 and 3 over
            one round and every single-pass coder, INTRA and INTER, at
            N = 2, weighed by their coded bits on the image's centre, and
            the smallest of the files coded of those that may win kept; n,
            rounds and mode fix what they name), or
            'ctxcodec', 'gapcode', 'caliccode', 'dpcm3code', 'lococode',
            'lococode2', 'stcode', 'stdcode', 'ctxcode', 'ctxrounds',
            'ctxrounds2', or 'peel' (each pixel in the order the inverse
            projection takes it; n alone, 1 to 64, 2 by default).
    n, rounds: the number of projections (8 by default for a named coder)
            and the rounds of ctxcodec, ctxrounds and ctxrounds2 (2 by default).
    mode:   a single-pass coder's mode, 'intra' (its default) or 'inter'.
    maxval: the image's maximum value (1 to 255), kept in the file.
    band_rows: the rows of the peel order's bands, each coded on its own so
            that a decoder takes them on threads of their own (1 or more;
            by default the fewest that hold 2^17 pixels and make at most
            four bands; the height or more: one band).
    """
    modes = {None: -1, "intra": 0, "inter": 1}
    if mode not in modes:
        raise Error(f"ERROR: mode is 'intra' or 'inter', not '{mode}'.")
    if band_rows is not None and band_rows < 1:
        raise Error(f"ERROR: band_rows takes 1 row or more, not {band_rows}.")
    return _mojette._encode(_pixels(image), coder, 0 if n is None else n, 0 if rounds is None else rounds,
                            modes[mode], 0 if band_rows is None else band_rows, maxval)


def decode(data):
    """The image of a coded file's bytes (encode()'s or mojette-encode's), checked against its checksums.

    Returns a 2-D uint8 array; Error for a file that is cut short, changed or
    not a coded image.
    """
    return _mojette._decode(bytes(data))


def _listed(value):
    """A runner option's value: a text as it is ('2-12,16'), a number or a list of them joined by commas."""
    if isinstance(value, (str, int)):
        return str(value)
    return ",".join(str(v) for v in value)


def _sweep_options(images, coders, n, modes, rounds, jobs):
    options = []
    for name, value in (("--coders", coders), ("--n", n), ("--modes", modes), ("--rounds", rounds)):
        if value is not None:
            options += [name, _listed(value)]
    if jobs:
        options += ["--jobs", str(jobs)]
    paths = [images] if isinstance(images, (str, os.PathLike)) else list(images)
    for path in paths:
        path = os.fspath(path)
        # A path is never read as one of the runner's options.
        options.append("./" + path if path.startswith("-") else path)
    return options


def _typed(column, text):
    if text == "":
        return None
    if column in _INT_COLUMNS:
        return int(text)
    if column in _FLOAT_COLUMNS:
        return float(text)
    if column == "rebuilt":
        return text == "yes"
    return text


_INT_COLUMNS = {"width", "height", "maxval", "rounds", "N", "pixels", "bins", "file_bytes"}
_FLOAT_COLUMNS = {"image_bits", "coded_bits", "bpp", "bpb", "ratio_image", "ratio_raw", "bins_per_pixel", "seconds",
                  "file_bpp"}


def sweep(images, coders=None, n=None, modes=None, rounds=None, jobs=0):
    """Runs every chosen coder x mode (or rounds) x N on every image, as mojette-sweep does, in process.

    images: an image or folder path, or a list of them (a folder gives its image files, sorted).
    coders: coder names, a list or 'gapcode,ctxcodec' (all of them by default).
    n:      numbers of projections: a number, a list, or '2-12,16' (the default).
    modes:  'intra', 'inter' or both (the default), for the single-pass coders.
    rounds: rounds of ctxcodec, ctxrounds and ctxrounds2: a number, a list or '1-3' (the default).
    jobs:   runs at a time, 0 for every core; each run takes one thread.

    Returns a list of dicts, one a run in results.csv's order, keyed by its
    columns (image, width, height, maxval, input, coder, mode, rounds, N,
    pixels, bins, image_bits, coded_bits, bpp, bpb, ratio_image, ratio_raw,
    bins_per_pixel, seconds, rebuilt, file_bytes, file_bpp, status): numbers
    as int or float, an empty field as None, rebuilt as True/False. A run the
    coder refuses has status 'refused: ERROR: ...', an image that cannot be
    read one row with status 'error: ERROR: ...'. No file is written.
    """
    header, rows = _mojette._sweep(_sweep_options(images, coders, n, modes, rounds, jobs))
    return [{column: _typed(column, text) for column, text in zip(header, row)} for row in rows]


def sweep_frame(images, **options):
    """sweep() as a pandas DataFrame (pandas must be installed: Debian's python3-pandas)."""
    try:
        import pandas
    except ImportError as missing:
        raise ImportError("mojette.sweep_frame needs pandas (Debian's python3-pandas)") from missing
    rows = sweep(images, **options)
    return pandas.DataFrame(rows, columns=list(rows[0]) if rows else None)
