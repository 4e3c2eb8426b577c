/*
 * Parses text projection data one character at a time and writes integer samples as a binary
 * greyscale file. Reading is strictly sequential on one stream: type characters, info line, header
 * numbers, then values, so each helper must leave the stream where the next one begins. ReadNumber
 * serves both header and values and reports a status, which its callers turn into a fatal message
 * naming the field or the value's index. A LineSink receives the progress reports along the way.
 */
#include "lib/mojette/projdata_file.hpp"

#include <climits>
#include <cstdio>

#include "lib/fatal.hpp"

namespace {

constexpr int kInfoKept = 49;

// Closes the file however the reader leaves.
class File {
public:
    File(const char* path, const char* mode) : file_(std::fopen(path, mode)) {}
    ~File() {
        if (file_) std::fclose(file_);
    }
    // A copy would close the same stream a second time.
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    std::FILE* get() const { return file_; }

private:
    std::FILE* file_;
};

inline bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int SkipSpace(std::FILE* in) {
    int c;
    while (IsSpace(c = std::getc(in))) {
    }
    return c;  // the first character after the white space, or EOF
}

// A digit too large for the base ends the number like any other character: '8' in base 8 gives -1.
int DigitValue(int c, int base) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    return d < base ? d : -1;
}

// end means nothing but white space was left; a lone sign before the end of the file is malformed.
enum class Number { ok, end, malformed, out_of_int };

// One integer as "%i" takes it, after white space: optional sign, then
// 0x/0X and hexadecimal digits, 0 and octal digits, or decimal digits. It must
// end at white space or at the end of the file; anything glued to it (as the
// 8 of "08") makes it malformed rather than silently starting the next value.
Number ReadNumber(std::FILE* in, int* value) {
    int c = SkipSpace(in);
    if (c == EOF) return Number::end;
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = std::getc(in);
    }
    int base = 10;
    bool digits = false;
    if (c == '0') {
        digits = true;
        base = 8;
        c = std::getc(in);
        if (c == 'x' || c == 'X') {
            base = 16;
            // The 0 belonged to the prefix, so "0x" alone is malformed while a plain "0" stays
            // valid.
            digits = false;
            c = std::getc(in);
        }
    }
    long magnitude = 0;
    bool large = false;
    for (int d; (d = DigitValue(c, base)) >= 0; c = std::getc(in)) {
        digits = true;
        magnitude = magnitude * base + d;
        // Clamping at 2147483648 keeps further digits from overflowing the long, which must be
        // wider than int. That magnitude itself is not yet large, because with a minus sign it is
        // INT_MIN.
        if (magnitude > 1L + INT_MAX) {
            large = true;
            magnitude = 1L + INT_MAX;
        }
    }
    // The character that ends the number is consumed, not pushed back.
    if (!digits || !(c == EOF || IsSpace(c))) return Number::malformed;
    const long v = negative ? -magnitude : magnitude;
    if (large || v > INT_MAX || v < INT_MIN) return Number::out_of_int;
    *value = static_cast<int>(v);
    return Number::ok;
}

int ReadHeaderNumber(std::FILE* in, const char* path, const char* field) {
    int value = 0;
    switch (ReadNumber(in, &value)) {
        case Number::ok:
            return value;
        case Number::out_of_int:
            Fatal("ERROR: %s: the %s does not fit in an int.\n", path, field);
        default:
            Fatal("ERROR: %s: the %s is missing or not a number.\n", path, field);
    }
}

// The info line as fgets(…, 50, …) retains it: at most 49 characters, its
// end-of-line included when it comes within them. A longer line is refused:
// its rest would otherwise be taken for the header numbers.
void ReadInfoLine(std::FILE* in, const char* path, char (&info)[kInfoKept + 1]) {
    int length = 0;
    int c = EOF;
    // The length is tested before reading, so a character beyond the 49th stays in the stream for
    // the check below.
    while (length < kInfoKept && (c = std::getc(in)) != EOF) {
        info[length++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    info[length] = '\0';
    if (length == 0) Fatal("ERROR: %s: the header ends before its info line.\n", path);
    // Exactly 49 characters may still be a whole line: its end-of-line is then consumed here but
    // not stored in info.
    if (length == kInfoKept && c != '\n') {
        const int next = std::getc(in);
        if (next != '\n' && next != EOF)
            Fatal("ERROR: %s: the info line holds more than %d characters.\n", path, kInfoKept);
    }
}

}  // namespace

int ReadPROJdataPGM(const char* path, int* destination, long capacity, const LineSink& lines) {
    // Comes before the open because the fatal message for a failed open does not carry the path.
    lines.openingFile(path);
    File file(path, "rb");
    std::FILE* in = file.get();
    if (!in) Fatal("could not be opened.\n");
    lines.fileOpened();

    const int first = std::getc(in);
    const int second = std::getc(in);
    if (first == EOF || second == EOF) Fatal("ERROR: %s: the header ends before its info line.\n", path);
    // The skip also crosses line ends, so info starts at the first visible character, which is
    // pushed back for ReadInfoLine.
    const int afterSpace = SkipSpace(in);
    if (afterSpace != EOF) std::ungetc(afterSpace, in);
    char info[kInfoKept + 1];
    ReadInfoLine(in, path, info);
    lines.projectionType(static_cast<char>(first), static_cast<char>(second), info);

    const int count = ReadHeaderNumber(in, path, "projection count");
    const int perProjection = ReadHeaderNumber(in, path, "number of values per projection");
    // Read to move past it; it must still be a valid int.
    ReadHeaderNumber(in, path, "maximum");
    if (count < 0) Fatal("ERROR: %s: the projection count %d is negative.\n", path, count);
    if (perProjection < 0)
        Fatal("ERROR: %s: the number of values per projection %d is negative.\n", path, perProjection);
    lines.projectionCount(count);

    if (capacity < static_cast<long>(count) * perProjection)
        Fatal("ERROR: not enough memory to read in projection data...\n");

    // The bound is capacity, not the header's product: with 2 projections of 3 values and a
    // capacity of 10, up to 10 values are stored, and a file with fewer than 6 is accepted.
    for (long i = 0; i < capacity; ++i) {
        int value = 0;
        const Number status = ReadNumber(in, &value);
        if (status == Number::end) break;
        if (status == Number::malformed) Fatal("ERROR: %s: value %ld is not an integer.\n", path, i);
        if (status == Number::out_of_int) Fatal("ERROR: %s: value %ld does not fit in an int.\n", path, i);
        destination[i] = value;
    }
    return count;
}

void WriteProj16BinaryPGM(const char* path, const int* data, int width, int height, const LineSink& lines) {
    File file(path, "wb");
    std::FILE* out = file.get();
    if (!out) {
        lines.fileNotOpened(path);
        return;
    }
    // A width or height of zero or less writes the header alone.
    const long count = width > 0 && height > 0 ? static_cast<long>(width) * height : 0;
    int largest = -100000000;
    for (long i = 0; i < count; ++i)
        if (data[i] > largest) largest = data[i];
    std::fprintf(out, "P5\n#%s\n%d %d\n%d\n", path, width, height, largest);
    // The largest value sets the width of every sample: if it is 1000, that sample becomes the
    // bytes 3 and 232, and a 5 in the same file becomes 0 and 5.
    if (largest > 255) {
        for (long i = 0; i < count; ++i) {
            std::putc((data[i] / 256) & 0xFF, out);
            std::putc((data[i] % 256) & 0xFF, out);
        }
    } else {
        for (long i = 0; i < count; ++i) std::putc(data[i] & 0xFF, out);
    }
}
