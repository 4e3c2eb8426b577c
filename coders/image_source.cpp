/*
 * Supplies the top Q rows of an image from either a pixel view or a file, a null path_ selecting
 * the view. checkSize belongs before read, which copies a view without testing its size or
 * pointer. For a file, a silent look at the header comes first, and the full reader runs in
 * checkSize only when that look finds a misfit.
 */
#include "coders/image_source.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "lib/fatal.hpp"
#include "lib/image/byte_reader.hpp"
#include "lib/image/pgm_file.hpp"
#include "lib/image/pnm_header.hpp"
#include "lib/image/pnm_samples.hpp"

namespace mojette {

namespace {

// What a silent look at a file's header finds.
enum class Look { kFits, kOtherSize, kTooShort, kUnreadable };

Look LookAt(const char* path, int P, int Q, long* fileBytes) {
    try {
        InputFile file(path);
        if (!file) return Look::kUnreadable;
        struct stat status {};
        if (fstat(fileno(file.get()), &status) != 0) return Look::kUnreadable;
        *fileBytes = static_cast<long>(status.st_size);
        ByteReader in(file.get());
        const PnmHeader header = ParsePnmHeader(in, path);
        if (header.width != P || header.height < Q) return Look::kOtherSize;
        const long samples = static_cast<long>(P) * Q * header.SamplesPerPixel();
        // The samples needed cover Q rows, not the whole file: P = 4, Q = 2 at 3 samples a pixel
        // need 24.
        return *fileBytes < header.LeastSampleBytes(samples) ? Look::kTooShort : Look::kFits;
    } catch (const FatalError&) {
        // A header the parser refuses becomes a plain result, leaving the message to the reader.
        return Look::kUnreadable;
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
    long fileBytes = 0;
    const Look look = LookAt(path_, P, Q, &fileBytes);
    if (look == Look::kFits) return;
    // The reader reports the file as it always has, up to its refusal.
    ReadPGMOfSize(path_, nullptr, P, Q, reporter);
    if (look == Look::kTooShort)
        Fatal("ERROR: %s holds %ld bytes, too few for the samples of its top %d rows of %d pixels.\n", path_,
              fileBytes, Q, P);
    // Reached when the reader accepts a file that the look had just found unreadable or of another
    // size.
    Fatal("ERROR: %s changed while it was read.\n", path_);
}

void ImageSource::read(int* image, int P, int Q, const Reporter& reporter) const {
    if (path_) {
        ReadPGMOfSize(path_, image, P, Q, reporter);
    } else {
        // The cast widens P before the multiplication, so the cell count is not computed in int.
        std::copy(view_.pixels, view_.pixels + static_cast<long>(P) * Q, image);
    }
}

}  // namespace mojette
