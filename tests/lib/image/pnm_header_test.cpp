/*
 * Checks header parsing, integer parsing and header printing on strings in memory, read through a
 * ByteReader, so no files are needed. Parse and Rest run the same parser over the same text from
 * its start: one returns the header fields, the other the bytes left for the sample decoder.
 * Rejections arrive as FatalError, whose text is compared in full. The last test sends randomly
 * damaged files through both the header parser and the pixel decoder.
 */
#include "lib/image/pnm_header.hpp"
#include "report/reporter.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lib/fatal.hpp"
#include "lib/image/pnm_samples.hpp"

namespace {

PnmHeader Parse(const std::string& text) {
    ByteReader in(text.data(), static_cast<long>(text.size()));
    return ParsePnmHeader(in, "t.pgm");
}

// What is left for the sample decoder after the header.
std::string Rest(const std::string& text) {
    ByteReader in(text.data(), static_cast<long>(text.size()));
    ParsePnmHeader(in, "t.pgm");
    std::string rest;
    // The byte is held in an int and compared with the end marker before it is narrowed to char.
    for (int c; (c = in.Get()) != ByteReader::kEnd;) rest.push_back(static_cast<char>(c));
    return rest;
}

// '#' and 48 letters make 49 characters, the longest info line the parser accepts; the malformed
// cases add one more.
const std::string kLine49 = "#" + std::string(48, 'a');

struct ValidCase {
    const char* name;
    std::string text;
    char type;
    bool has_info;
    std::string info;
    int width, height, maxval;
    std::string rest;
};

TEST(ParsePnmHeader, AcceptsWritersLayoutAndNetpbmHeaders) {
    // The rest column fixes where the header ends. A plain file leaves everything after the
    // maximum value unread, comments included, while a binary file gives up exactly one separator,
    // so "255\n\n" leaves one newline as data. Of several comments only the first is kept as info,
    // with its newline unless the line has the full 49 characters. Numbers follow their prefix:
    // 0x10 is 16 and 010 is octal 8.
    const ValidCase cases[] = {
        {"writers layout", "P2\n#out/a.pgm\n3 2\n255\n1\t", '2', true, "#out/a.pgm\n", 3, 2, 255, "\n1\t"},
        {"no comment", "P5\n3 2\n255\n\x20\x0a", '5', false, "", 3, 2, 255, "\x20\x0a"},
        {"all on one line", "P2 3 2 255 7", '2', false, "", 3, 2, 255, " 7"},
        {"several comments", "P2\n# first\n# second\n#third\n4 1\n15\n", '2', true, "# first\n", 4, 1, 15, "\n"},
        {"comments between numbers", "P6\n#i\n4 # w\n# more\n5\n#m\n255\nX", '6', true, "#i\n", 4, 5, 255, "X"},
        {"49 kept characters", "P3\n" + kLine49 + "\n1 1\n255\n", '3', true, kLine49, 1, 1, 255, "\n"},
        {"space before info", "P2   #x\n2 2 9\n", '2', true, "#x\n", 2, 2, 9, "\n"},
        {"percent-i numbers", "P2\n#x\n0x10 010 +255\n", '2', true, "#x\n", 16, 8, 255, "\n"},
        {"16-bit maxval", "P5\n#x\n2 1\n65535\n\x01\x02", '5', true, "#x\n", 2, 1, 65535, "\x01\x02"},
        {"CRLF lines", "P2\r\n#x\r\n2 2\r\n255\r\n", '2', true, "#x\r\n", 2, 2, 255, "\r\n"},
        {"binary takes one separator only", "P5 1 1 255\n\n", '5', false, "", 1, 1, 255, "\n"},
        // A plain file's comment may stand after the maximum value, as white space may.
        {"comment after text maxval", "P2\n#x\n2 1\n255 # note\n7 8", '2', true, "#x\n", 2, 1, 255, " # note\n7 8"},
        {"comment glued to text maxval", "P3\n#x\n1 1\n255#c\n1 2 3", '3', true, "#x\n", 1, 1, 255, "#c\n1 2 3"},
        // The info line is whatever the line after the magic holds; only a line
        // that can start a number is taken for the size.
        {"info line without #", "P2\nimage of 3 by 2\n3 2\n255\n1", '2', true, "image of 3 by 2\n", 3, 2, 255, "\n1"},
        {"info text after the magic", "P5 made by hand\n2 1\n255\n\x01\x02", '5', true, "made by hand\n", 2, 1, 255, "\x01\x02"},
    };
    for (const ValidCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PnmHeader h = Parse(c.text);
        EXPECT_EQ(h.magic[0], 'P');
        EXPECT_EQ(h.magic[1], c.type);
        EXPECT_EQ(h.has_info, c.has_info);
        EXPECT_EQ(std::string(h.info), c.info);
        EXPECT_EQ(h.width, c.width);
        EXPECT_EQ(h.height, c.height);
        EXPECT_EQ(h.maxval, c.maxval);
        // Parse keeps its reader to itself, so the text is parsed a second time to see what
        // remains.
        EXPECT_EQ(Rest(c.text), c.rest);
    }
}

struct MalformedCase {
    const char* name;
    std::string text;
    std::string message;
};

TEST(ParsePnmHeader, RejectsMalformedHeadersWithOneErrorLine) {
    // Each message is the complete error text, newline included. The limits are tried just past
    // their edge: 65536 for the maximum value, 2147483648 for a width. In the overflow case both
    // sides fit an int, but 65536 * 65536 is 4294967296, so the product needs its own check. The
    // run of 23 digits is too large even for a 64-bit long. A comment glued to the maximum is an
    // error in P5, though a plain file may have it.
    const MalformedCase cases[] = {
        {"empty file", "", "ERROR: t.pgm does not start with a PGM or PPM magic number (P2, P3, P5, P6).\n"},
        {"magic cut short", "P", "ERROR: t.pgm does not start with a PGM or PPM magic number (P2, P3, P5, P6).\n"},
        {"not a magic", "XY\n1 1 255\n", "ERROR: t.pgm does not start with a PGM or PPM magic number (P2, P3, P5, P6).\n"},
        {"first character not P", "Q2\n1 1 255\n", "ERROR: t.pgm does not start with a PGM or PPM magic number (P2, P3, P5, P6).\n"},
        {"plain bitmap", "P1\n1 1\n0\n", "ERROR: t.pgm is of type P1, which the reader does not decode (P2, P3, P5, P6).\n"},
        {"raw bitmap", "P4\n8 1\n\x01", "ERROR: t.pgm is of type P4, which the reader does not decode (P2, P3, P5, P6).\n"},
        {"arbitrary map", "P7\nWIDTH 1\n", "ERROR: t.pgm is of type P7, which the reader does not decode (P2, P3, P5, P6).\n"},
        {"info line too long", "P2\n" + kLine49 + "b\n1 1\n255\n", "ERROR: t.pgm: the info line is longer than 49 characters.\n"},
        {"no size", "P2\n#x\n", "ERROR: t.pgm: the width is missing or not a number.\n"},
        {"non-numeric width", "P2\n#x\nabc 2\n255\n", "ERROR: t.pgm: the width is missing or not a number.\n"},
        {"garbage after width", "P2\n#x\n3x 2\n255\n", "ERROR: t.pgm: the width is missing or not a number.\n"},
        {"empty hex", "P2\n#x\n0x 2\n255\n", "ERROR: t.pgm: the width is missing or not a number.\n"},
        {"non-numeric height", "P2\n#x\n3 ?\n255\n", "ERROR: t.pgm: the height is missing or not a number.\n"},
        {"missing maxval", "P2\n#x\n3 2\n", "ERROR: t.pgm: the maximum value is missing or not a number.\n"},
        {"negative width", "P2\n#x\n-3 2\n255\n", "ERROR: t.pgm: the width must be positive, not -3.\n"},
        {"zero height", "P5\n#x\n3 0\n255\n", "ERROR: t.pgm: the height must be positive, not 0.\n"},
        {"zero maxval", "P2\n#x\n3 2\n0\n", "ERROR: t.pgm: the maximum value must be positive, not 0.\n"},
        {"maxval above 65535", "P5\n#x\n3 2\n65536\n", "ERROR: t.pgm: the maximum value is larger than 65535.\n"},
        {"width beyond int", "P2\n#x\n2147483648 1\n255\n", "ERROR: t.pgm: the width is larger than 2147483647.\n"},
        {"endless digits", "P2\n#x\n99999999999999999999999 1\n255\n", "ERROR: t.pgm: the width is larger than 2147483647.\n"},
        {"pixel count overflow", "P2\n#x\n65536 65536\n255\n", "ERROR: t.pgm: 65536 x 65536 pixels are more than the reader can take.\n"},
        {"binary without separator", "P5\n#x\n1 1\n255", "ERROR: t.pgm: the maximum value must be followed by white space.\n"},
        {"comment glued to maxval", "P5\n#x\n1 1\n255#c\n\x01", "ERROR: t.pgm: the maximum value must be followed by white space.\n"},
        {"text maxval glued to text", "P2\n#x\n1 1\n255x 1", "ERROR: t.pgm: the maximum value is missing or not a number.\n"},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Parse(c.text);
            // Reached only when Parse did not throw. ADD_FAILURE does not leave the test, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(ReadIntegerText, ReadsAsPercentIDoes) {
    struct Case {
        std::string text;
        NumberStatus status;
        long value;
        std::string rest;
    };
    // The prefix chooses the base: 017 is 1 * 8 + 7 = 15. In "09" the zero starts an octal number,
    // 9 is no octal digit, and so the value is 0 with "9" left unread. A lone "-" is used up
    // although no number follows, while "x1" stays whole. A number too large for a long is still
    // read to its last digit.
    const Case cases[] = {
        {"123 ", NumberStatus::kOk, 123, " "},    {"-42\t", NumberStatus::kOk, -42, "\t"},
        {"+7", NumberStatus::kOk, 7, ""},         {"0x1F", NumberStatus::kOk, 31, ""},
        {"0XfF", NumberStatus::kOk, 255, ""},     {"017", NumberStatus::kOk, 15, ""},
        {"0", NumberStatus::kOk, 0, ""},          {"09", NumberStatus::kOk, 0, "9"},
        {"-", NumberStatus::kNotNumber, 0, ""},   {"x1", NumberStatus::kNotNumber, 0, "x1"},
        {"", NumberStatus::kNotNumber, 0, ""},    {"12345678901234567890", NumberStatus::kTooLarge, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ByteReader in(c.text.data(), static_cast<long>(c.text.size()));
        long value = 0;
        EXPECT_EQ(ReadIntegerText(in, &value), c.status);
        // The value is compared only on success; the unread rest is checked for each status,
        // because the next read goes on from there.
        if (c.status == NumberStatus::kOk) {
            EXPECT_EQ(value, c.value);
        }
        std::string rest;
        for (int ch; (ch = in.Get()) != ByteReader::kEnd;) rest.push_back(static_cast<char>(ch));
        EXPECT_EQ(rest, c.rest);
    }
}

TEST(LineSinkImageHeader, PrintsTypeInfoSizeAndGeymax) {
    struct Case {
        std::string text, printed;
    };
    // The printer adds a newline after INFO only when there is no info; a kept line brings its
    // own. The 49-character line has none, so SIZE follows on the same line.
    const Case cases[] = {
        {"P2\n#a.pgm\n3 2\n255\n", "TYPE: P2\nINFO: #a.pgm\nSIZE:...3x2\nGEYMAX:...255\n"},
        {"P5 4 1 7\n", "TYPE: P5\nINFO: \nSIZE:...4x1\nGEYMAX:...7\n"},
        // A 49-character line is kept without its newline, as the reader always has.
        {"P2\n" + kLine49 + "\n1 1\n255\n", "TYPE: P2\nINFO: " + kLine49 + "SIZE:...1x1\nGEYMAX:...255\n"},
    };
    for (const Case& c : cases) {
        const PnmHeader h = Parse(c.text);
        testing::internal::CaptureStdout();
        LineSink::Console().imageHeader(h);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    }
}

// Damaged files either decode or give one fatal error; never a fault (the
// tests run under the address and undefined-behaviour sanitizers).
TEST(ParsePnmHeader, DamagedFilesNeverReadOutOfBounds) {
    const std::string seeds[] = {
        "P2\n#a\n3 2\n255\n1 2 3\n4 5 6\n",
        "P5\n# c\n# d\n2 2\n255\n\x01\x02\x03\x04",
        "P6 1 2 65535\n\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c",
        "P3\n#x\n1 1\n0x0F\n1 2 3\n",
    };
    // The fixed seed gives the same damage in each run, so a failure can be repeated.
    std::mt19937 rng(11);
    const char alphabet[] = "P0123569 #\n\t-+x\xff";
    for (const std::string& seed : seeds) {
        for (int round = 0; round < 400; ++round) {
            std::string text = seed;
            const int edits = 1 + static_cast<int>(rng() % 4);
            for (int e = 0; e < edits; ++e) {
                // The position may equal the length, which lets an insertion append. Adding 1 also
                // keeps the divisor above zero once the text has become empty.
                const std::size_t at = rng() % (text.size() + 1);
                switch (rng() % 3) {
                    case 0: if (at < text.size()) text.erase(at, 1); break;
                    case 1: text.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]); break;
                    // The position is at most the length, so this only cuts the text short.
                    default: text.resize(at); break;
                }
            }
            ByteReader in(text.data(), static_cast<long>(text.size()));
            try {
                const PnmHeader h = ParsePnmHeader(in, "t.pgm");
                // A damaged header can declare a huge image, for instance after an inserted digit.
                // The cap of 64 keeps the buffers small, and the count never exceeds what the
                // header declares.
                const long count = h.Pixels() < 64 ? h.Pixels() : 64;
                std::vector<int> planes[3] = {std::vector<int>(count), std::vector<int>(count),
                                              std::vector<int>(count)};
                int* const pointers[] = {planes[0].data(), planes[1].data(), planes[2].data()};
                // Decodes one sample written as text. The mask keeps the low 16 bits, so the
                // result is 0 to 65535 even for a negative number: -1 becomes 65535. Its error
                // starts with "ERROR: " because the check below demands that.
                ReadPixels(in, h, "t.pgm", pointers, count, [&](ByteReader& r, long) {
                    long v = 0;
                    if (ReadIntegerText(r, &v) != NumberStatus::kOk) Fatal("ERROR: bad\n");
                    return static_cast<int>(v & 0xffff);
                });
            } catch (const FatalError& e) {
                // A search back from position 0 can match only at the start, so this tests the
                // prefix.
                EXPECT_EQ(std::string(e.what()).rfind("ERROR: ", 0), 0u) << e.what();
            }
        }
    }
}

}  // namespace
