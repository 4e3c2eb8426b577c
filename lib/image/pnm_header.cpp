#include "lib/image/pnm_header.hpp"

#include <climits>
#include <cstdio>

#include "lib/fatal.hpp"

namespace {

// Beyond this the number is too large for any field; digits are still consumed.
constexpr long kNumberCap = 1L << 40;

int DigitValue(int c, int base) {
    int d;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    else
        return -1;
    return d < base ? d : -1;
}

// A header number can start here ("%i": a sign or a digit).
bool StartsNumber(int c) { return c == '+' || c == '-' || (c >= '0' && c <= '9'); }

// The info line: the text after the magic's white space, up to and including
// its newline, whatever it holds. Only a line that can start a number is the
// size of a header without one.
void ReadInfoLine(ByteReader& in, const char* path, PnmHeader& header) {
    while (IsSpace(in.Peek())) in.Get();
    const int first = in.Peek();
    header.has_info = first != ByteReader::kEnd && !StartsNumber(first);
    header.info[0] = '\0';
    if (!header.has_info) return;
    int kept = 0;
    for (;;) {
        const int c = in.Peek();
        if (c == ByteReader::kEnd) break;
        if (kept == kInfoLineKept) {
            // A full buffer is fine only when the newline comes next; that
            // newline then counts as the white space before the width.
            if (c != '\n')
                Fatal("ERROR: %s: the info line is longer than %d characters.\n", path,
                      kInfoLineKept);
            break;
        }
        header.info[kept++] = static_cast<char>(in.Get());
        if (c == '\n') break;
    }
    header.info[kept] = '\0';
}

int ReadHeaderNumber(ByteReader& in, const char* path, const char* field, int largest) {
    SkipSpaceAndComments(in);
    long value = 0;
    const NumberStatus status = ReadIntegerText(in, &value);
    const int next = in.Peek();
    if (status == NumberStatus::kNotNumber || !(IsSpace(next) || next == '#' || next == ByteReader::kEnd))
        Fatal("ERROR: %s: the %s is missing or not a number.\n", path, field);
    if (status == NumberStatus::kTooLarge || value > largest)
        Fatal("ERROR: %s: the %s is larger than %d.\n", path, field, largest);
    if (value <= 0) Fatal("ERROR: %s: the %s must be positive, not %ld.\n", path, field, value);
    return static_cast<int>(value);
}

bool KnownType(char digit) { return digit == '2' || digit == '3' || digit == '5' || digit == '6'; }

}  // namespace

NumberStatus ReadIntegerText(ByteReader& in, long* value) {
    bool negative = false;
    int c = in.Peek();
    if (c == '+' || c == '-') {
        negative = c == '-';
        in.Get();
        c = in.Peek();
    }
    int base = 10;
    long magnitude = 0;
    bool digits = false;
    if (c == '0') {
        in.Get();
        digits = true;
        base = 8;
        if (in.Peek() == 'x' || in.Peek() == 'X') {
            in.Get();
            base = 16;
            digits = false;
        }
    }
    bool too_large = false;
    for (int d; (d = DigitValue(in.Peek(), base)) >= 0;) {
        in.Get();
        digits = true;
        if (magnitude < kNumberCap)
            magnitude = magnitude * base + d;
        else
            too_large = true;
    }
    if (!digits) return NumberStatus::kNotNumber;
    if (too_large) return NumberStatus::kTooLarge;
    *value = negative ? -magnitude : magnitude;
    return NumberStatus::kOk;
}

PnmHeader ParsePnmHeader(ByteReader& in, const char* path) {
    PnmHeader header{};
    const int first = in.Get();
    const int second = in.Get();
    if (first != 'P' || second == ByteReader::kEnd || !KnownType(static_cast<char>(second))) {
        if (first == 'P' && second >= '0' && second <= '9')
            Fatal("ERROR: %s is of type P%c, which the reader does not decode (P2, P3, P5, P6).\n", path,
                  second);
        Fatal("ERROR: %s does not start with a PGM or PPM magic number (P2, P3, P5, P6).\n", path);
    }
    header.magic[0] = static_cast<char>(first);
    header.magic[1] = static_cast<char>(second);

    ReadInfoLine(in, path, header);
    header.width = ReadHeaderNumber(in, path, "width", INT_MAX);
    header.height = ReadHeaderNumber(in, path, "height", INT_MAX);
    header.maxval = ReadHeaderNumber(in, path, "maximum value", kLargestMaxval);
    // Element counts are reported as ints.
    if (header.Pixels() > INT_MAX)
        Fatal("ERROR: %s: %d x %d pixels are more than the reader can take.\n", path, header.width,
              header.height);

    // The samples start after exactly one white-space character in the binary
    // forms (a sample byte may itself look like white space); the text forms
    // skip white space and comments before each sample anyway, so a comment
    // may follow the maximum value on its line.
    const int separator = in.Peek();
    if (header.Binary() ? !IsSpace(separator)
                        : !(IsSpace(separator) || separator == '#' || separator == ByteReader::kEnd))
        Fatal("ERROR: %s: the maximum value must be followed by white space.\n", path);
    if (header.Binary()) in.Get();
    return header;
}


