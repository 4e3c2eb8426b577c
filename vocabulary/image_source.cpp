#include "vocabulary/image_source.hpp"

#include <algorithm>

#include "lib/fatal.hpp"
#include "lib/image/pgm_file.hpp"

namespace mojette {

void ImageSource::checkSize(int P, int Q, const Reporter& reporter) const {
    if (!path_) {
        if (view_.width != P || view_.height < Q || !view_.pixels)
            Fatal("ERROR: the image is %d x %d pixels; P = %d and Q = %d take an image exactly %d pixels wide and "
                  "at least %d high.\n",
                  view_.width, view_.height, P, Q, P, Q);
        return;
    }
    // The reader's own checks, silently first: a file it refuses is read
    // again with the run's reporter, which prints its lines up to the refusal.
    try {
        ReadPGMOfSize(path_, nullptr, P, Q, Reporter::Silent());
        return;
    } catch (const FatalError&) {
    }
    ReadPGMOfSize(path_, nullptr, P, Q, reporter);
}

void ImageSource::read(int* image, int P, int Q, const Reporter& reporter) const {
    if (path_) {
        ReadPGMOfSize(path_, image, P, Q, reporter);
    } else {
        std::copy(view_.pixels, view_.pixels + static_cast<long>(P) * Q, image);
    }
}

}  // namespace mojette
