#include "coders/image_source.hpp"

#include <algorithm>

#include "lib/fatal.hpp"
#include "lib/image/pgm_file.hpp"

namespace mojette {

namespace {

bool FileHasSize(const char* path, int P, int Q) {
    try {
        const PgmHeader header = PeekPGMHeader(path);
        return header.width == P && header.height >= Q;
    } catch (const FatalError&) {
        return false;
    }
}

}  // namespace

void ImageSource::checkSize(int P, int Q, const Reporter& reporter) const {
    if (!path_) {
        if (view_.width != P || view_.height < Q || !view_.pixels)
            Fatal("ERROR: the image is %d x %d pixels; P = %d and Q = %d take an image exactly %d pixels wide and "
                  "at least %d high.\n",
                  view_.width, view_.height, P, Q, P, Q);
        return;
    }
    if (FileHasSize(path_, P, Q)) return;
    // The reader reports the file as it always has, up to its refusal.
    ReadPGMOfSize(path_, nullptr, P, Q, reporter);
    Fatal("ERROR: %s changed while it was read.\n", path_);
}

void ImageSource::read(int* image, int P, int Q, const Reporter& reporter) const {
    if (path_) {
        ReadPGMOfSize(path_, image, P, Q, reporter);
    } else {
        std::copy(view_.pixels, view_.pixels + static_cast<long>(P) * Q, image);
    }
}

}  // namespace mojette
