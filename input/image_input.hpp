#pragma once
// Greyscale images as research corpora hold them: PGM/PNM files through the
// suite's own reader, and PNG files through libpng. Nothing is printed.
#include <string>
#include <vector>

struct InputImage {
    std::vector<int> pixels;  // row after row
    int width = 0, height = 0, maxval = 0;
    // "pgm": a greyscale PNM file; "ppm-blue": a colour PNM file, whose blue
    // sample is kept as the programs keep it; "png": 1- to 16-bit greyscale
    // PNG (an alpha channel is dropped); "png-luma": colour or palette PNG
    // turned to BT.601 luma, rounded.
    std::string kind;
};

// Throws FatalError("ERROR: <path> ...\n") when the file cannot be opened,
// is neither a PNM nor a PNG file, or is damaged.
InputImage ReadInputImage(const std::string& path);

// What the file's header says, read without its samples, so that a caller
// can check its arguments against the image before it pays for the pixels
// (a PNG of a few kilobytes may declare gigabytes of them). The same checks
// and refusals as ReadInputImage's up to its samples.
struct InputHeader {
    int width = 0, height = 0, maxval = 0;
    std::string kind;  // as InputImage's
};
InputHeader PeekInputImage(const std::string& path);

// True when the first bytes of the file are those of a PNM or a PNG file.
bool LooksLikeImage(const std::string& path);

// BT.601 luma of an 8- or 16-bit colour sample, rounded half up, exactly in
// integers: (299 R + 587 G + 114 B + 500) / 1000.
inline int Luma601(int r, int g, int b) { return (299 * r + 587 * g + 114 * b + 500) / 1000; }
