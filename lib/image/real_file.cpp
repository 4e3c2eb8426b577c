/*
 * Reads greyscale and colour image files into float or double buffers and writes such buffers as
 * P2 text. Both readers announce the file, parse its header, check its size against the caller's
 * count and then let ReadPixels fill an array of plane pointers, with RealTextSample turning text
 * samples into numbers. The three writers return early when the output did not open, and otherwise
 * share WriteRows for the pixel values. The public functions at the end only pick the element type
 * through the pointer they pass on.
 */
#include "lib/image/real_file.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "lib/fatal.hpp"
#include "lib/image/byte_reader.hpp"
#include "lib/image/pnm_header.hpp"
#include "lib/image/pnm_samples.hpp"
#include "lib/image/text_output.hpp"

namespace {

// Longer tokens are no number that "%f" would want to see in an image file.
constexpr int kLongestToken = 127;

// One text sample as "%f" (float) or "%lf" (double) reads it, which must be a
// number within 0 ... maxval.
template <typename T>
struct RealTextSample {
    const char* path;
    int maxval;

    // The character that ends the token is only peeked at, so it stays in the stream. index serves
    // the error messages alone.
    T operator()(ByteReader& in, long index) const {
        char token[kLongestToken + 1];
        int length = 0;
        for (int c; !EndsTextSample(c = in.Peek()); in.Get()) {
            // Tested before storing: 127 characters and the final zero fill the array, and one
            // more character is refused.
            if (length == kLongestToken) [[unlikely]]
                FailSampleText(path, index);
            token[length++] = static_cast<char>(c);
        }
        token[length] = '\0';
        char* end = nullptr;
        T value;
        // Parsing straight into T rounds once; a float taken through double could be rounded
        // twice.
        if constexpr (std::is_same_v<T, float>)
            value = std::strtof(token, &end);
        else
            value = std::strtod(token, &end);
        // An empty token needs its own test, since end then equals token + 0. The other test
        // refuses trailing characters: for 12x, end stops at the x.
        if (length == 0 || end != token + length) [[unlikely]]
            FailSampleText(path, index);
        // Negated so that NaN, which fails both comparisons, is refused too.
        if (!(value >= 0 && value <= static_cast<T>(maxval))) [[unlikely]]
            FailSampleRange(path, index, static_cast<double>(value), maxval);
        return value;
    }
};

template <typename T>
void ReadRealGrey(const char* path, T* image, long count, const LineSink& lines) {
    InputFile file(path);
    AnnounceInputFile(path, file, lines);
    ByteReader in(file.get());
    const PnmHeader header = ParsePnmHeader(in, path);
    lines.imageHeader(header);
    if (header.width != header.height) lines.notSquare();
    // Only the product matters: a 4 by 2 file passes for a count of 8, after the warning above.
    if (header.Pixels() != count)
        Fatal("ERROR: %s has %ld pixels, %ld expected...\n", path, header.Pixels(), count);
    T* const grey[] = {image};
    // Planes stand in the order red, green, blue. The null entries hold the first two places, so
    // that image receives the third sample.
    T* const blue[] = {nullptr, nullptr, image};
    ReadPixels(in, header, path, header.Colour() ? blue : grey, count, RealTextSample<T>{path, header.maxval});
}

template <typename T>
void ReadRealColour(const char* path, T* red, T* green, T* blue, long count, const LineSink& lines) {
    InputFile file(path);
    AnnounceInputFile(path, file, lines);
    ByteReader in(file.get());
    const PnmHeader header = ParsePnmHeader(in, path);
    lines.imageHeader(header);
    // A larger file is accepted. As this test comes first, a greyscale file that is also too small
    // is reported for its size.
    if (count > header.Pixels())
        Fatal("ERROR: %s has %ld elements, %ld required...\n", path, header.Pixels(), count);
    if (!header.Colour())
        Fatal(
            "ERROR: %s is a greyscale P%c file; a colour file (P3 or P6) is "
            "required.\n",
            path, header.magic[1]);
    T* const planes[] = {red, green, blue};
    ReadPixels(in, header, path, planes, count, RealTextSample<T>{path, header.maxval});
}

// Widening before the product keeps 50000 x 50000 from overflowing int. A zero or negative side
// gives 0, in step with WriteRows, which then writes no values.
long PixelCount(int width, int height) { return width > 0 && height > 0 ? static_cast<long>(width) * height : 0; }

// The path goes through Text because Format would cut it at kLongestFormatted characters.
void WriteHeader(TextOutput& out, const char* path, int width, int height) {
    out.Text("P2\n#");
    out.Text(path);
    out.Format("\n%d %d\n255\n", width, height);
}

// Writes width x height values with `format` (one double conversion and a
// tab), one text line per row.
template <typename Value>
void WriteRows(TextOutput& out, const char* format, int width, int height, Value&& value) {
    // Runs on across the rows, so value receives r * width + c and the buffer must hold its rows
    // without gaps.
    long index = 0;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c, ++index) out.Format(format, static_cast<double>(value(index)));
        out.Char('\n');
    }
}

// Values are not scaled or clamped to the header's 255. The destructor of out writes the rest and
// closes the file, reporting a failure through lines.
template <typename T>
void WritePlain(const char* path, const T* image, int width, int height, const LineSink& lines) {
    TextOutput out(path, lines);
    if (!out) return;
    WriteHeader(out, path, width, height);
    WriteRows(out, "%3.0f\t", width, height, [image](long i) { return image[i]; });
}

// The extremes start from +-1e20 in the buffer's precision, as the format's
// other writers search them.
template <typename T>
void WriteScaled(const char* path, const T* image, int width, int height, const LineSink& lines) {
    TextOutput out(path, lines);
    if (!out) return;
    WriteHeader(out, path, width, height);
    const long count = PixelCount(width, height);
    T largest = static_cast<T>(-1e20);
    T smallest = static_cast<T>(1e20);
    for (long i = 0; i < count; ++i) {
        if (image[i] > largest) largest = image[i];
        if (image[i] < smallest) smallest = image[i];
    }
    // Nothing to stretch when all values are equal: they are written as 0.
    const T range = largest - smallest;
    WriteRows(out, "%3.0f\t", width, height, [&](long i) -> T {
        // With no element beyond the starting extremes, as in a buffer of NaNs, range is negative;
        // the negated test catches that as well as a NaN range.
        if (!(range > 0)) return T(0);
        // For 10, 20 and 30 the range is 20, and 20 becomes 10 / 20 * 255 = 127.5, printed as 128.
        return (image[i] - smallest) / range * T(255);
    });
}

// The header carries the largest value, so the whole image is searched before any text goes out.
// WriteHeader cannot serve here, its maximum being fixed at 255.
template <typename T>
void WriteRecon(const char* path, const T* image, int width, int height, const LineSink& lines) {
    TextOutput out(path, lines);
    if (!out) return;
    const long count = PixelCount(width, height);
    // Starting far below zero lets an image of negative values yield its own largest one instead
    // of 0.
    T largest = static_cast<T>(-1e20);
    for (long i = 0; i < count; ++i)
        if (image[i] > largest) largest = image[i];
    out.Text("P2\n#");
    out.Text(path);
    out.Format("\n%d %d\n%10.0f\n", width, height, static_cast<double>(largest));
    WriteRows(out, "%10.0f\t", width, height, [image](long i) { return image[i]; });
}

}  // namespace

void ReadFloatPGM(const char* path, float* image, long count, const LineSink& lines) {
    ReadRealGrey(path, image, count, lines);
}

void ReadDoublePGM(const char* path, double* image, long count, const LineSink& lines) {
    ReadRealGrey(path, image, count, lines);
}

void ReadFloatPPM(const char* path, float* red, float* green, float* blue, long count, const LineSink& lines) {
    ReadRealColour(path, red, green, blue, count, lines);
}

void ReadDoublePPM(const char* path, double* red, double* green, double* blue, long count, const LineSink& lines) {
    ReadRealColour(path, red, green, blue, count, lines);
}

void WriteFloatPGM(const char* path, const float* image, int width, int height, const LineSink& lines) {
    WritePlain(path, image, width, height, lines);
}

void WriteDoublePGM(const char* path, const double* image, int width, int height, const LineSink& lines) {
    WritePlain(path, image, width, height, lines);
}

// The stretch is computed in float here and in double in the next function, so equal inputs may
// differ in the last digit.
void WriteScaledFloatPGM(const char* path, const float* image, int width, int height, const LineSink& lines) {
    WriteScaled(path, image, width, height, lines);
}

void WriteScaledDoublePGM(const char* path, const double* image, int width, int height, const LineSink& lines) {
    WriteScaled(path, image, width, height, lines);
}

void WriteReconFloatPGM(const char* path, const float* image, int width, int height, const LineSink& lines) {
    WriteRecon(path, image, width, height, lines);
}

void WriteReconDoublePGM(const char* path, const double* image, int width, int height, const LineSink& lines) {
    WriteRecon(path, image, width, height, lines);
}
