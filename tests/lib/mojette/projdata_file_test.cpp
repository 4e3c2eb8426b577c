/*
 * Checks the text projection reader and the binary PGM writer against real files in a temporary
 * working directory. Reader tests write a small file and pass it through one helper, which merges
 * console output and any fatal message into a single string, so exact wording and stored values
 * can both be compared. Tables of cases drive the number, header, malformed-file and writer tests.
 * Destination buffers start at -1, so cells the reader did not store stay recognisable.
 */
#include "lib/mojette/projdata_file.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "lib/fatal.hpp"
#include "tests/support/support.hpp"

namespace {

using testing_support::WorkDir;
using testing_support::WriteFile;

struct ReadResult {
    // Stays -1 when the read ends in a fatal error, because the assignment from the call never
    // completes.
    int count = -1;
    std::string output;  // console output, the fatal message last
    bool fatal = false;
};

// Capacity is passed apart from the vector's size so that a test can offer less room than it
// allocated; it must not exceed that size.
ReadResult Read(const std::string& path, std::vector<int>& destination, long capacity) {
    ReadResult r;
    // Text still buffered from earlier would otherwise be flushed into the capture and spoil the
    // exact comparisons.
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    try {
        r.count = ReadPROJdataPGM(path.c_str(), destination.data(), capacity);
    } catch (const FatalError& e) {
        std::fflush(stdout);
        r.fatal = true;
        // The capture has to be ended on this path too, since GoogleTest allows only one stdout
        // capture at a time.
        r.output = ::testing::internal::GetCapturedStdout() + e.what();
        return r;
    }
    std::fflush(stdout);
    r.output = ::testing::internal::GetCapturedStdout();
    return r;
}

// Gives n consecutive integers, ten to a line: Values(40, 1) yields four lines, the first holding
// 1 to 10.
std::string Values(int n, int first) {
    std::string text;
    for (int i = 0; i < n; ++i) text += std::to_string(first + i) + (i % 10 == 9 ? "\n" : " ");
    return text;
}

TEST(ReadPROJdataPGMTest, ReadsHeaderAndValues) {
    WorkDir dir;
    const std::string path = dir / "proj.txt";
    WriteFile(path, "P2\n#projections of lena\n4 10 255\n" + Values(40, 1));
    std::vector<int> buffer(40, -1);
    const ReadResult r = Read(path, buffer, 40);
    ASSERT_FALSE(r.fatal) << r.output;
    // The result is the number of projections, 4, not the 40 values stored.
    EXPECT_EQ(r.count, 4);
    EXPECT_EQ(r.output, "FILE " + path + " opened OK.\nTYPE: P2\nINFO: #projections of lena\n"
                                         "# OF PROJECTIONS:...4\n");
    for (int i = 0; i < 40; ++i) EXPECT_EQ(buffer[i], i + 1);
}

// The header asks for 4 * 10 = 40 values and the capacity is 39. The refusal comes after the count
// line is printed but before any value is stored, hence the untouched buffer.
TEST(ReadPROJdataPGMTest, CapacityBelowHeaderProductIsRefused) {
    WorkDir dir;
    const std::string path = dir / "proj.txt";
    WriteFile(path, "P2\n#x\n4 10 255\n" + Values(40, 1));
    std::vector<int> buffer(39, -1);
    const ReadResult r = Read(path, buffer, 39);
    ASSERT_TRUE(r.fatal);
    EXPECT_EQ(r.output, "FILE " + path + " opened OK.\nTYPE: P2\nINFO: #x\n# OF PROJECTIONS:...4\n"
                                         "ERROR: not enough memory to read in projection data...\n");
    EXPECT_EQ(buffer, std::vector<int>(39, -1));
}

// The last number is ended by the end of the file rather than by white space and must still be
// stored. The three values fill half of the capacity of 6.
TEST(ReadPROJdataPGMTest, ShortFileLeavesTheRestUntouched) {
    WorkDir dir;
    const std::string path = dir / "proj.txt";
    WriteFile(path, "P2\n#x\n1 3 9\n7\t8\n9");
    std::vector<int> buffer(6, -1);
    ASSERT_FALSE(Read(path, buffer, 6).fatal);
    EXPECT_EQ(buffer, (std::vector<int>{7, 8, 9, -1, -1, -1}));
}

// The header promises 1 * 2 = 2 values, the file holds 4 and the capacity is 3. Three are stored,
// so capacity ends the reading here, not the header's product; the fourth cell would reveal a
// write past it.
TEST(ReadPROJdataPGMTest, StopsAtCapacity) {
    WorkDir dir;
    const std::string path = dir / "proj.txt";
    WriteFile(path, "P2\n#x\n1 2 9\n1 2 3 4\n");
    std::vector<int> buffer(4, -1);
    ASSERT_FALSE(Read(path, buffer, 3).fatal);
    EXPECT_EQ(buffer, (std::vector<int>{1, 2, 3, -1}));
}

struct NumberCase {
    const char* name;
    const char* text;
    int value;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the struct's raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

// The prefix selects the base, as with scanf's %i: 010 is 8 and 0x10 is 16. The smallest int is
// written as a subtraction because 2147483648 alone does not fit in an int.
const NumberCase kNumberCases[] = {
    {"octal", "010", 8},          {"hex", "0x10", 16},         {"upper_hex", "0XfF", 255},
    {"zero", "0", 0},             {"negative", "-12", -12},    {"plus", "+7", 7},
    {"int_max", "2147483647", 2147483647}, {"int_min", "-2147483648", -2147483647 - 1},
};

class NumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTest, ValuesReadAsPercentI) {
    const NumberCase& c = GetParam();
    WorkDir dir;
    const std::string path = dir / "proj.txt";
    // The header numbers take the same forms: 0x1 gives one projection and 02 two values, which
    // just fits the capacity of 2. Only one value follows, so the second cell must stay -1.
    WriteFile(path, std::string("P2\n#x\n0x1 02 255\n") + c.text + "\n");
    std::vector<int> buffer(2, -1);
    const ReadResult r = Read(path, buffer, 2);
    ASSERT_FALSE(r.fatal) << r.output;
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(buffer[0], c.value);
    EXPECT_EQ(buffer[1], -1);
}

INSTANTIATE_TEST_SUITE_P(Forms, NumberTest, ::testing::ValuesIn(kNumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Headers as the format has them but in unusual spellings.
struct HeaderCase {
    const char* name;
    std::string text;
    std::string lines;  // what follows "FILE <path> opened OK.\n"
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

// The type is the first two characters, and white space after it, blank lines included, is
// skipped. The info line keeps at most 49 characters with its newline: 1 + 47 leaves room for the
// newline, while 1 + 48 fills the limit, so the count line is printed directly behind it.
const HeaderCase kHeaderCases[] = {
    {"no_separator", "ABcomment\n1 1 0\n5", "TYPE: AB\nINFO: comment\n# OF PROJECTIONS:...1\n"},
    {"spaces_before_info", "P2 \t\n\n#x\n1 1 0 5", "TYPE: P2\nINFO: #x\n# OF PROJECTIONS:...1\n"},
    {"info_of_49", "P2\n#" + std::string(48, 'a') + "\n1 1 0\n5",
     "TYPE: P2\nINFO: #" + std::string(48, 'a') + "# OF PROJECTIONS:...1\n"},
    {"info_of_48", "P2\n#" + std::string(47, 'a') + "\n1 1 0\n5",
     "TYPE: P2\nINFO: #" + std::string(47, 'a') + "\n# OF PROJECTIONS:...1\n"},
    {"zero_projections", "P2\n#x\n0 7 0\n", "TYPE: P2\nINFO: #x\n# OF PROJECTIONS:...0\n"},
};

class HeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, PrintsTypeInfoAndCount) {
    const HeaderCase& c = GetParam();
    WorkDir dir;
    const std::string path = dir / "proj.txt";
    WriteFile(path, c.text);
    // One cell is enough, as each header's product is 0 or 1.
    std::vector<int> buffer(1, -1);
    const ReadResult r = Read(path, buffer, 1);
    ASSERT_FALSE(r.fatal) << r.output;
    EXPECT_EQ(r.output, "FILE " + path + " opened OK.\n" + c.lines);
}

INSTANTIATE_TEST_SUITE_P(Spellings, HeaderTest, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Files outside the format: each ends the run with one message and leaves the buffer alone.
struct MalformedCase {
    const char* name;
    std::string text;
    std::string message;  // %s stands for the path
    // Values before the faulty one remain in the buffer, so these cases are compared with a partly
    // filled one.
    std::vector<int> stored = {};  // values read before the fault
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

// Value numbers in the messages count from 0, so "3 x" fails at value 1. In 08 the leading zero
// selects octal, which has no digit 8. Negative sizes need their own check: -1 * 5 = -5 would pass
// a comparison with the capacity.
const MalformedCase kMalformedCases[] = {
    {"empty", "", "ERROR: %s: the header ends before its info line.\n"},
    {"one_character", "P", "ERROR: %s: the header ends before its info line.\n"},
    {"type_only", "P2\n\n", "ERROR: %s: the header ends before its info line.\n"},
    {"info_of_50", "P2\n#" + std::string(49, 'a') + "\n1 1 0\n5",
     "ERROR: %s: the info line holds more than 49 characters.\n"},
    {"no_numbers", "P2\n#x\n", "ERROR: %s: the projection count is missing or not a number.\n"},
    {"count_text", "P2\n#x\nfour 10 255\n", "ERROR: %s: the projection count is missing or not a number.\n"},
    {"values_missing", "P2\n#x\n4", "ERROR: %s: the number of values per projection is missing or not a number.\n"},
    {"maximum_glued", "P2\n#x\n1 1 255x 3", "ERROR: %s: the maximum is missing or not a number.\n"},
    {"bare_hex_prefix", "P2\n#x\n0x 1 1 3", "ERROR: %s: the projection count is missing or not a number.\n"},
    {"count_too_large", "P2\n#x\n2147483648 1 1\n", "ERROR: %s: the projection count does not fit in an int.\n"},
    {"negative_count", "P2\n#x\n-1 5 1\n1", "ERROR: %s: the projection count -1 is negative.\n"},
    {"negative_values", "P2\n#x\n2 -5 1\n1", "ERROR: %s: the number of values per projection -5 is negative.\n"},
    {"value_text", "P2\n#x\n1 2 1\n3 x", "ERROR: %s: value 1 is not an integer.\n", {3}},
    {"octal_with_8", "P2\n#x\n1 2 1\n08 1", "ERROR: %s: value 0 is not an integer.\n"},
    {"value_too_large", "P2\n#x\n1 2 1\n3 99999999999", "ERROR: %s: value 1 does not fit in an int.\n", {3}},
};

class MalformedTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedTest, IsRefusedWithItsMessage) {
    const MalformedCase& c = GetParam();
    WorkDir dir;
    const std::string path = dir / "proj.txt";
    WriteFile(path, c.text);
    std::vector<int> buffer(4, -1);
    const ReadResult r = Read(path, buffer, 4);
    ASSERT_TRUE(r.fatal) << r.output;
    std::string message = c.message;
    // Each message must contain %s; without it find returns npos and replace throws.
    message.replace(message.find("%s"), 2, path);
    // Guards the unsigned subtraction below, which would wrap if the output were shorter than the
    // message.
    ASSERT_GE(r.output.size(), message.size());
    // Only the end is compared, because the amount of header text printed before the fault differs
    // between cases.
    EXPECT_EQ(r.output.substr(r.output.size() - message.size()), message) << r.output;
    EXPECT_EQ(r.output.rfind("FILE " + path + " opened OK.\n", 0), 0u);
    std::vector<int> expected = c.stored;
    // Pads with the fill value: {3} becomes {3, -1, -1, -1}, and an empty list becomes four times
    // -1.
    expected.resize(4, -1);
    EXPECT_EQ(buffer, expected);
}

INSTANTIATE_TEST_SUITE_P(Files, MalformedTest, ::testing::ValuesIn(kMalformedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadPROJdataPGMTest, MissingFileIsReported) {
    WorkDir dir;
    const std::string path = dir / "absent.txt";
    std::vector<int> buffer(1, -1);
    const ReadResult r = Read(path, buffer, 1);
    ASSERT_TRUE(r.fatal);
    EXPECT_EQ(r.output, "FILE " + path + " could not be opened.\n");
}

std::string Written(const std::string& path, const std::vector<int>& data, int width, int height) {
    WriteProj16BinaryPGM(path.c_str(), data.data(), width, height);
    return testing_support::ReadFile(path);
}

struct BinaryCase {
    const char* name;
    std::vector<int> data;
    int width, height;
    std::string maximum;
    // Built with an explicit length, since a zero byte would otherwise end the string early.
    std::string samples;
};

void PrintTo(const BinaryCase& c, std::ostream* os) { *os << c.name; }

// A maximum up to 255 gives one byte per sample, a larger one two bytes, high byte first. The high
// byte matches division by 256 rounding toward zero: -1 gives 00 ff, where a shift would give ff
// ff, and -257 gives ff ff. Of 70000 = 0x11170 only the low 16 bits, 11 70, remain. With no
// samples the header's maximum is -100000000.
const BinaryCase kBinaryCases[] = {
    {"one_byte_at_255", {0, 255, 7, 1}, 2, 2, "255", std::string("\x00\xff\x07\x01", 4)},
    {"two_bytes_at_256", {256, 1}, 2, 1, "256", std::string("\x01\x00\x00\x01", 4)},
    {"value_300", {300, 0}, 1, 2, "300", std::string("\x01\x2c\x00\x00", 4)},
    {"minus_one_two_bytes", {-1, 300}, 2, 1, "300", std::string("\x00\xff\x01\x2c", 4)},
    {"minus_one_one_byte", {-1, 3}, 2, 1, "3", std::string("\xff\x03", 2)},
    {"minus_257_two_bytes", {-257, 1000}, 2, 1, "1000", std::string("\xff\xff\x03\xe8", 4)},
    {"large_value", {70000}, 1, 1, "70000", std::string("\x11\x70", 2)},
    {"width_zero", {5}, 0, 3, "-100000000", ""},
    {"height_zero", {5}, 4, 0, "-100000000", ""},
};

class BinaryTest : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(BinaryTest, WritesHeaderAndSamples) {
    const BinaryCase& c = GetParam();
    WorkDir dir;
    // The output folder must exist before the write, as the writer reports a missing folder
    // instead of creating it.
    const std::string path = dir / "output/proj.pgm";
    const std::string header = "P5\n#" + path + "\n" + std::to_string(c.width) + " " +
                               std::to_string(c.height) + "\n" + c.maximum + "\n";
    EXPECT_EQ(Written(path, c.data, c.width, c.height), header + c.samples);
}

INSTANTIATE_TEST_SUITE_P(Buffers, BinaryTest, ::testing::ValuesIn(kBinaryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike the reader's malformed files, this failure must not throw: the call returns normally
// after printing its line.
TEST(WriteProj16BinaryPGMTest, UncreatableFileIsReportedAndSkipped) {
    WorkDir dir;
    const std::string path = dir / "no_such_folder/proj.pgm";
    const std::vector<int> data = {1};
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    WriteProj16BinaryPGM(path.c_str(), data.data(), 1, 1);
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), path + " could not be opened.\n");
    EXPECT_FALSE(testing_support::FileExists(path));
}

}  // namespace
