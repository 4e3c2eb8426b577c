#pragma once
// The header of a portable graymap or pixmap file (P2, P3, P5, P6), shared by
// the integer and the real-valued readers.
#include "lib/image/byte_reader.hpp"

// The reader keeps at most this many characters of the info line.
constexpr int kInfoLineKept = 49;
constexpr int kLargestMaxval = 65535;

struct PnmHeader {
    char magic[2];                 // as in the file, e.g. 'P', '5'
    bool has_info;                 // false when the size follows the magic directly
    char info[kInfoLineKept + 1];  // retained info line text, with its newline if it fits
    int width;
    int height;
    int maxval;

    long Pixels() const { return static_cast<long>(width) * height; }
    bool Binary() const { return magic[1] == '5' || magic[1] == '6'; }
    bool Colour() const { return magic[1] == '3' || magic[1] == '6'; }
    int SamplesPerPixel() const { return Colour() ? 3 : 1; }
    // Bytes per binary sample: two, most significant first, above maxval 255.
    int SampleBytes() const { return maxval > 255 ? 2 : 1; }
    // The fewest bytes of sample data that hold `samples` samples: a byte or
    // two each in the binary forms, a digit and a separator each (the last
    // one's optional) in the text forms. A file shorter than that after its
    // header cannot hold them, whatever its header says.
    long LeastSampleBytes(long samples) const { return Binary() ? samples * SampleBytes() : 2 * samples - 1; }
};

// Parses the header from the magic up to and including the separator before
// the samples, leaving `in` at the first sample. The layout is the writers'
// one (magic, an info line of any text not starting like a number - they
// write "#<path>" - width, height, maxval) or any Netpbm greyscale or colour
// header: no comment, or several comments (the first is the info line), also
// between the numbers. Numbers are read as "%i" reads them. Fatal
// ("ERROR: <path>...") on anything else.
PnmHeader ParsePnmHeader(ByteReader& in, const char* path);

// Integer in "%i" form: optional sign, then 0x... hexadecimal, 0... octal or
// decimal digits. Leaves `in` at the first character after the number.
enum class NumberStatus { kOk, kNotNumber, kTooLarge };
NumberStatus ReadIntegerText(ByteReader& in, long* value);

// Skips white space and comments ('#' to the end of its line).
inline void SkipSpaceAndComments(ByteReader& in) {
    for (;;) {
        const int c = in.Peek();
        if (IsSpace(c)) {
            in.Get();
        } else if (c == '#') {
            int skipped;
            do skipped = in.Get();
            while (skipped != '\n' && skipped != ByteReader::kEnd);
        } else {
            return;
        }
    }
}
