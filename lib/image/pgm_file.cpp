/*
 * Moves int images between caller-owned arrays and portable anymap files. Each sample reader opens
 * and announces the file, parses the header through a ByteReader, checks the size and passes that
 * same reader on to ReadPixels; bad input ends in Fatal rather than in a return value. Each writer
 * opens a TextOutput, writes the header and then the rows, and returns what Finish reports.
 * WriteScaledPGM and WriteReconPGM scan the whole buffer first, because their output depends on
 * its extremes.
 */
#include "lib/image/pgm_file.hpp"

#include <cmath>
#include <cstdio>

#include "lib/fatal.hpp"
#include "lib/image/byte_reader.hpp"
#include "lib/image/pnm_header.hpp"
#include "lib/image/pnm_samples.hpp"
#include "lib/image/text_output.hpp"

namespace {

// Steps shared by both readers: the console lines, the header and the
// element test. Leaves `in` at the first sample.
PnmHeader OpenAndCheck(ByteReader& in, const char* path, long count, const LineSink& lines) {
    const PnmHeader header = ParsePnmHeader(in, path);
    lines.imageHeader(header);
    // A larger file passes: only its first count pixels are read, in file order, whatever its
    // width.
    if (count > header.Pixels())
        Fatal("ERROR: %s has %ld elements, %ld required...\n", path, header.Pixels(), count);
    return header;
}

void WriteHeader(TextOutput& out, const char* magic, const char* path, int width, int height, long maxval) {
    out.Text(magic);
    out.Text("\n#");
    out.Text(path);
    out.Char('\n');
    out.Integer(width);
    out.Char(' ');
    out.Integer(height);
    out.Char('\n');
    out.Integer(maxval);
    out.Char('\n');
}

// Writes width x height values, each as Value(index) followed by a tab, one
// text line per row.
template <typename Value>
void WriteRows(TextOutput& out, int width, int height, Value&& value) {
    // The index runs on across rows, so the buffer must hold them without gaps: at width 3, row 1
    // starts at index 3.
    long index = 0;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c, ++index) {
            out.Integer(value(index));
            out.Char('\t');
        }
        out.Char('\n');
    }
}

// Widened before the multiplication, so 50000 x 50000 gives 2500000000 instead of overflowing int.
// A size of zero or less gives 0, matching WriteRows, whose loops then write no values.
long PixelCount(int width, int height) { return width > 0 && height > 0 ? static_cast<long>(width) * height : 0; }

}  // namespace

PgmHeader PeekPGMHeader(const char* path) {
    InputFile file(path);
    if (!file) Fatal("ERROR: %s could not be opened.\n", path);
    ByteReader in(file.get());
    const PnmHeader header = ParsePnmHeader(in, path);
    return {header.width, header.height, header.maxval};
}

namespace {

void ReadGrey(ByteReader& in, const PnmHeader& header, const char* path, int* image, long count) {
    // Colour files keep their blue sample.
    int* const grey[] = {image};
    // ReadPixels drops samples whose plane is null but still checks them against maxval, so a bad
    // red or green sample is fatal too.
    int* const blue[] = {nullptr, nullptr, image};
    ReadPixels(in, header, path, header.Colour() ? blue : grey, count, IntTextSample{path, header.maxval});
}

}  // namespace

void ReadPGM(const char* path, int* image, long count, const LineSink& lines) {
    InputFile file(path);
    AnnounceInputFile(path, file, lines);
    // The header and the samples must come through the same reader: its buffer reads ahead, so the
    // file's own position is already past the first samples once the header is parsed.
    ByteReader in(file.get());
    const PnmHeader header = OpenAndCheck(in, path, count, lines);
    ReadGrey(in, header, path, image, count);
}

void ReadPGMOfSize(const char* path, int* image, int width, int height, const LineSink& lines) {
    InputFile file(path);
    AnnounceInputFile(path, file, lines);
    ByteReader in(file.get());
    // OpenAndCheck is not enough here, since it compares only pixel counts: a 100 x 200 file would
    // pass for a 200 x 100 image.
    const PnmHeader header = ParsePnmHeader(in, path);
    lines.imageHeader(header);
    // A file of another width would be read with its rows run together.
    if (header.width != width || header.height < height)
        Fatal(
            "ERROR: %s is %d x %d pixels; P = %d and Q = %d take an image exactly %d pixels wide and at "
            "least %d high.\n",
            path, header.width, header.height, width, height, width, height);
    const long pixels = static_cast<long>(width) * height;
    // Tested before any sample is read, so that a header promising too much is refused early. A 4
    // x 2 image at maxval 255 needs 8 bytes as P5, 15 as P2 and 24 as P6. The file's length
    // includes its header, so a slightly short file can still pass; ReadPixels then stops at the
    // missing sample.
    if (file.bytes() < header.LeastSampleBytes(pixels * header.SamplesPerPixel()))
        Fatal("ERROR: %s holds %ld bytes, too few for the samples of its top %d rows of %d pixels.\n", path,
              file.bytes(), height, width);
    // The widths are equal, so the first pixels of the file are exactly its top rows.
    if (image) ReadGrey(in, header, path, image, pixels);
}

void ReadPPM(const char* path, int* red, int* green, int* blue, long count, const LineSink& lines) {
    InputFile file(path);
    AnnounceInputFile(path, file, lines);
    ByteReader in(file.get());
    const PnmHeader header = OpenAndCheck(in, path, count, lines);
    if (!header.Colour())
        Fatal("ERROR: %s is a greyscale P%c file; a colour file (P3 or P6) is required.\n", path, header.magic[1]);
    // In the file's sample order; a null pointer drops that colour.
    int* const planes[] = {red, green, blue};
    ReadPixels(in, header, path, planes, count, IntTextSample{path, header.maxval});
}

bool WritePGM(const char* path, const int* buffer, int width, int height, const LineSink& lines) {
    TextOutput out(path, lines);
    if (!out) return false;
    // The maximum is fixed at 255 and values are not clamped to it. The readers refuse samples
    // outside 0 to maxval, so a buffer to be read back must stay within that range.
    WriteHeader(out, "P2", path, width, height, 255);
    WriteRows(out, width, height, [buffer](long i) { return static_cast<long>(buffer[i]); });
    return out.Finish();
}

bool WriteOffsetPGM(const char* path, const int* buffer, int width, int height, int offset,
                    const LineSink& lines) {
    TextOutput out(path, lines);
    if (!out) return false;
    WriteHeader(out, "P2", path, width, height, 255);
    // In 64 bits, so that no value and offset can overflow.
    WriteRows(out, width, height, [buffer, offset](long i) { return static_cast<long>(buffer[i]) + offset; });
    return out.Finish();
}

bool WriteScaledPGM(const char* path, const int* buffer, int width, int height, const LineSink& lines) {
    TextOutput out(path, lines);
    if (!out) return false;
    WriteHeader(out, "P2", path, width, height, 255);
    const long count = PixelCount(width, height);
    // Both extremes must be known before the first row, as every output value depends on them.
    int largest = -100000000;
    int smallest = 100000000;
    for (long i = 0; i < count; ++i) {
        if (buffer[i] > largest) largest = buffer[i];
        if (buffer[i] < smallest) smallest = buffer[i];
    }
    // Nothing to stretch when all values are equal: they are written as 0.
    const float range = static_cast<float>(static_cast<long>(largest) - smallest);
    WriteRows(out, width, height, [&](long i) -> long {
        // Also keeps the division below from being 0 / 0, whose NaN has no defined conversion to
        // long.
        if (largest == smallest) return 0;
        const float offset = static_cast<float>(static_cast<long>(buffer[i]) - smallest);
        // The smallest value becomes 0 and the largest 255. For 10, 20 and 30 the range is 20, and
        // 20 gives 10 / 20 * 255 = 127.5, which rounds to the even 128 by default.
        return static_cast<long>(std::rintf(offset / range * 255.0f));
    });
    return out.Finish();
}

bool WriteReconPGM(const char* path, const int* buffer, int width, int height, const LineSink& lines) {
    TextOutput out(path, lines);
    if (!out) return false;
    // The scan comes before WriteHeader because the maximum value stands ahead of the rows in the
    // file.
    const long count = PixelCount(width, height);
    int largest = -2000000000;
    for (long i = 0; i < count; ++i)
        if (buffer[i] > largest) largest = buffer[i];
    WriteHeader(out, "P2", path, width, height, largest);
    WriteRows(out, width, height, [buffer](long i) { return static_cast<long>(buffer[i]); });
    return out.Finish();
}

bool WritePPM(const char* path, const int* red, const int* green, const int* blue, int width, int height,
              const LineSink& lines) {
    TextOutput out(path, lines);
    if (!out) return false;
    WriteHeader(out, "P3", path, width, height, 255);
    long index = 0;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c, ++index) {
            // Spaces separate the samples of one pixel and a tab ends the pixel; the same index
            // serves all three planes.
            out.Integer(red[index]);
            out.Char(' ');
            out.Integer(green[index]);
            out.Char(' ');
            out.Integer(blue[index]);
            out.Char('\t');
        }
        out.Char('\n');
    }
    return out.Finish();
}
