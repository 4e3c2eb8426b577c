#pragma once
// The image a coder codes: a file read with the suite's reader, which reports
// its lines as the programs do, or pixels already in memory.
#include <string>

#include "report/reporter.hpp"

namespace mojette {

// An image of `width` columns and `height` rows, row after row.
struct ImageView {
    const int* pixels = nullptr;
    int width = 0, height = 0;
};

class ImageSource {
public:
    static ImageSource File(const char* path) { return ImageSource(path, {}); }
    static ImageSource Pixels(ImageView view) { return ImageSource(nullptr, view); }

    const char* path() const { return path_ ? path_ : ""; }

    // Refuses, before any buffer is had, an image that is not P wide and at
    // least Q high. A file is looked at silently; when it cannot be read, or
    // has another size, its reading is reported up to the refusal.
    void checkSize(int P, int Q, const Reporter& reporter) const;

    // The top Q rows of the P wide image into `image`.
    void read(int* image, int P, int Q, const Reporter& reporter) const;

private:
    ImageSource(const char* path, ImageView view) : path_(path), view_(view) {}

    const char* path_;
    ImageView view_;
};

}  // namespace mojette
