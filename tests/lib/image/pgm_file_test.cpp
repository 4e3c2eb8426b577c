/*
 * Checks the integer image writers and the PGM and PPM readers through files in a WorkDir that
 * each test makes for itself. Writer tests compare the whole file text, so the path comment, the
 * size, the maximum value and the tabs are all fixed. Reader tests run the call inside
 * CaptureCall, which hands back the printed text and the error text apart, so a fatal error
 * becomes a string to compare. Many buffers are prefilled with -1, which is no valid sample, so an
 * entry the reader left alone can be seen.
 */
#include "lib/image/pgm_file.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "lib/fatal.hpp"
#include "tests/support/support.hpp"

namespace {

using testing_support::ReadFile;
using testing_support::CallResult;
using testing_support::CaptureCall;
using testing_support::WorkDir;
using testing_support::WriteFile;


// Builds what ReadPGM prints for a file it accepts. The info text must bring its own newline
// because SIZE is appended right behind it, so a file without a comment passes "\n" here.
std::string ReaderLines(const std::string& path, const std::string& type, const std::string& info,
                        int width, int height, int maxval) {
    return "FILE " + path + " opened OK.\nTYPE: " + type + "\nINFO: " + info + "SIZE:..." +
           std::to_string(width) + "x" + std::to_string(height) + "\nGEYMAX:..." +
           std::to_string(maxval) + "\n";
}

TEST(WritePGM, WritesHeaderAndOneTabbedLinePerRow) {
    WorkDir dir;
    const std::string path = dir / "output/a.pgm";
    const std::vector<int> values{1, 2, 3, 4, 5, 6};
    WritePGM(path.c_str(), values.data(), 3, 2);
    EXPECT_EQ(ReadFile(path), "P2\n#" + path + "\n3 2\n255\n1\t2\t3\t\n4\t5\t6\t\n");
}

TEST(WritePGM, FormatsEveryIntAsPercentD) {
    WorkDir dir;
    const std::string path = dir / "output/v.pgm";
    // The digit count changes between 9 and 10 and between 99 and 100. INT_MIN is the hard value:
    // its magnitude does not fit an int, so code that negates before writing digits would
    // overflow.
    const std::vector<int> values{0, -1, 9, 10, 99, 100, -100, 123456789, INT_MAX, INT_MIN};
    WritePGM(path.c_str(), values.data(), 5, 2);
    std::string expected = "P2\n#" + path + "\n5 2\n255\n";
    for (int i = 0; i < 10; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%d\t", values[i]);
        expected += text;
        if (i % 5 == 4) expected += "\n";
    }
    EXPECT_EQ(ReadFile(path), expected);
}

TEST(WritePGM, LargeImageMatchesPrintfByteForByte) {
    WorkDir dir;
    const std::string path = dir / "output/big.pgm";
    const int width = 700, height = 600;  // more text than one output buffer
    std::vector<int> values = testing_support::NoiseImage(width, height, 3);
    for (std::size_t i = 0; i < values.size(); i += 7) values[i] -= 1000;
    WritePGM(path.c_str(), values.data(), width, height);
    std::string expected = "P2\n#" + path + "\n700 600\n255\n";
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) expected += std::to_string(values[r * width + c]) + "\t";
        expected += "\n";
    }
    // Compared with == inside EXPECT_TRUE, because on a mismatch EXPECT_EQ would print both texts,
    // at least 840000 characters each.
    EXPECT_TRUE(ReadFile(path) == expected);
}

TEST(WriteOffsetPGM, AddsTheOffsetWithoutClipping) {
    WorkDir dir;
    const std::string path = dir / "output/o.pgm";
    // 200 + 128 gives 328, which is written as it is although the header still says 255.
    const std::vector<int> values{-128, 0, 127, 200};
    WriteOffsetPGM(path.c_str(), values.data(), 4, 1, 128);
    EXPECT_EQ(ReadFile(path), "P2\n#" + path + "\n4 1\n255\n0\t128\t255\t328\t\n");
    // INT_MAX + 128 is 2147483775, more than an int holds, so the sum has to be formed in a wider
    // type. The second call must also replace the first image, not add to it.
    const std::vector<int> extreme{INT_MAX};
    WriteOffsetPGM(path.c_str(), extreme.data(), 1, 1, 128);
    EXPECT_EQ(ReadFile(path), "P2\n#" + path + "\n1 1\n255\n2147483775\t\n");
}

TEST(WriteScaledPGM, StretchesOntoZeroTo255WithTiesToEven) {
    WorkDir dir;
    const std::string path = dir / "output/s.pgm";
    // The range 10 to 30 maps 20 to (20 - 10) * 255 / 20 = 127.5, and the tie goes to the even
    // neighbour 128.
    const std::vector<int> values{10, 20, 30};
    WriteScaledPGM(path.c_str(), values.data(), 3, 1);
    EXPECT_EQ(ReadFile(path), "P2\n#" + path + "\n3 1\n255\n0\t128\t255\t\n");
    // Maximum minus minimum is 4294967295 here, which overflows an int, so the range needs a wider
    // type as well. The value 0 lands just above 127.5 and becomes 128.
    const std::vector<int> wide{INT_MIN, 0, INT_MAX};
    WriteScaledPGM(path.c_str(), wide.data(), 1, 3);
    EXPECT_EQ(ReadFile(path), "P2\n#" + path + "\n1 3\n255\n0\t\n128\t\n255\t\n");
}

TEST(WriteScaledPGM, AllEqualValuesAreWrittenAsZero) {
    WorkDir dir;
    const std::string path = dir / "output/s.pgm";
    // With maximum equal to minimum the range is 0 and cannot serve as a divisor, so each pixel is
    // expected as 0.
    const std::vector<int> values{7, 7, 7, 7};
    WriteScaledPGM(path.c_str(), values.data(), 2, 2);
    EXPECT_EQ(ReadFile(path), "P2\n#" + path + "\n2 2\n255\n0\t0\t\n0\t0\t\n");
}

TEST(WriteReconPGM, HeaderGivesTheLargestValue) {
    WorkDir dir;
    const std::string path = dir / "output/r.pgm";
    // The header maximum comes from the data, 9 here, and the negative value is written unchanged.
    const std::vector<int> values{5, -3, 9};
    WriteReconPGM(path.c_str(), values.data(), 3, 1);
    EXPECT_EQ(ReadFile(path), "P2\n#" + path + "\n3 1\n9\n5\t-3\t9\t\n");
}

TEST(WritePPM, WritesRedGreenBlueThenTab) {
    WorkDir dir;
    const std::string path = dir / "output/c.ppm";
    // The three planes are interleaved on writing: pixel 0 takes 1, 2 and 3, pixel 1 takes 4, 5
    // and -6.
    const std::vector<int> red{1, 4}, green{2, 5}, blue{3, -6};
    WritePPM(path.c_str(), red.data(), green.data(), blue.data(), 1, 2);
    EXPECT_EQ(ReadFile(path), "P3\n#" + path + "\n1 2\n255\n1 2 3\t\n4 5 -6\t\n");
}

TEST(Writers, UnopenableFileIsReportedAndTheRunGoesOn) {
    WorkDir dir;
    const std::string path = dir / "missing/x.pgm";
    const std::vector<int> v{1};
    testing::internal::CaptureStdout();
    // The calls run without CaptureCall, so a writer that threw instead of printing its line would
    // end the test here.
    WritePGM(path.c_str(), v.data(), 1, 1);
    WriteOffsetPGM(path.c_str(), v.data(), 1, 1, 128);
    WriteScaledPGM(path.c_str(), v.data(), 1, 1);
    WriteReconPGM(path.c_str(), v.data(), 1, 1);
    WritePPM(path.c_str(), v.data(), v.data(), v.data(), 1, 1);
    const std::string line = path + " could not be opened.\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), line + line + line + line + line);
    EXPECT_FALSE(testing_support::FileExists(path));
}

TEST(ReadPGM, ReadsBackWhatWritePGMWrote) {
    WorkDir dir;
    const std::string path = dir / "output/rt.pgm";
    ASSERT_LE(path.size(), 48u);
    const std::vector<int> values = testing_support::NoiseImage(13, 7, 1);
    WritePGM(path.c_str(), values.data(), 13, 7);
    std::vector<int> read(values.size(), -1);
    const CallResult r = CaptureCall([&] { ReadPGM(path.c_str(), read.data(), 13 * 7); });
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.printed, ReaderLines(path, "P2", "#" + path + "\n", 13, 7, 255));
    EXPECT_EQ(read, values);
}

TEST(ReadPGM, BinarySamplesThatLookLikeWhiteSpaceStayIntact) {
    WorkDir dir;
    const std::string path = dir / "b.pgm";
    // The length 18, 14 header bytes and 4 samples, is given because the data end in a zero byte,
    // at which a C string would stop. The first two samples are a blank and a newline, so the
    // reader may take only the one newline after 255 as separator.
    WriteFile(path, std::string("P5\n#b\n2 2\n255\n\x20\x0a\xff\x00", 18));
    std::vector<int> read(4, -1);
    const CallResult r = CaptureCall([&] { ReadPGM(path.c_str(), read.data(), 4); });
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.printed, ReaderLines(path, "P5", "#b\n", 2, 2, 255));
    EXPECT_EQ(read, (std::vector<int>{32, 10, 255, 0}));
}

TEST(ReadPGM, SixteenBitSamplesAreMostSignificantFirst) {
    WorkDir dir;
    const std::string path = dir / "w.pgm";
    // 4660 is 0x1234, stored as the bytes 0x12 0x34; the wrong byte order would give 0x3412, which
    // is 13330. In the same way 1 and 256 would turn into each other.
    const std::vector<int> values{0, 1, 256, 65535, 4660, 1000};
    testing_support::WritePgm(path, 3, 2, values, true, 65535);
    std::vector<int> read(6, -1);
    const CallResult r = CaptureCall([&] { ReadPGM(path.c_str(), read.data(), 6); });
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(read, values);
}

TEST(ReadPGM, ColourFilesKeepTheBlueSample) {
    WorkDir dir;
    const std::string text = dir / "c3.ppm";
    WriteFile(text, "P3\n#c\n2 1\n255\n1 2 3\t4 5 6\t\n");
    const std::string binary = dir / "c6.ppm";
    WriteFile(binary, "P6\n#c\n2 1\n255\n\x01\x02\x03\x04\x05\x06");
    for (const std::string& path : {text, binary}) {
        std::vector<int> read(2, -1);
        const CallResult r = CaptureCall([&] { ReadPGM(path.c_str(), read.data(), 2); });
        EXPECT_EQ(r.error, "") << path;
        EXPECT_EQ(read, (std::vector<int>{3, 6})) << path;
    }
}

TEST(ReadPGM, HeaderWithoutCommentPrintsEmptyInfo) {
    WorkDir dir;
    const std::string path = dir / "n.pgm";
    // The whole header stands on the line of the magic number, and the last sample is ended by the
    // end of the file, without a newline.
    WriteFile(path, "P2 2 1 255 8 9");
    std::vector<int> read(2, -1);
    const CallResult r = CaptureCall([&] { ReadPGM(path.c_str(), read.data(), 2); });
    EXPECT_EQ(r.printed, ReaderLines(path, "P2", "\n", 2, 1, 255));
    EXPECT_EQ(read, (std::vector<int>{8, 9}));
}

TEST(ReadPGM, MoreElementsRequiredThanDeclaredIsTheElementError) {
    WorkDir dir;
    const std::string path = dir / "e.pgm";
    testing_support::WritePgm(path, 512, 512, testing_support::SmoothImage(512, 512), true);
    std::vector<int> read(512 * 512 + 1, -1);
    const CallResult r = CaptureCall([&] { ReadPGM(path.c_str(), read.data(), 512 * 512 + 1); });
    // The header lines are printed before the count is compared, so they appear although the call
    // fails.
    EXPECT_EQ(r.printed, ReaderLines(path, "P5", "#" + path + "\n", 512, 512, 255));
    EXPECT_EQ(r.error, "ERROR: " + path + " has 262144 elements, 262145 required...\n");
    EXPECT_EQ(read[0], -1);
}

TEST(ReadPGM, FewerElementsRequiredReadsTheFirstRows) {
    WorkDir dir;
    const std::string path = dir / "e.pgm";
    const std::vector<int> image = testing_support::SmoothImage(512, 512);
    for (bool binary : {false, true}) {
        testing_support::WritePgm(path, 512, 512, image, binary);
        // 512 * 511 pixels are all rows but the last. The extra element is a guard that must stay
        // -1, which shows that the reader stops at the count it was given.
        std::vector<int> read(512 * 511 + 1, -1);
        const CallResult r = CaptureCall([&] { ReadPGM(path.c_str(), read.data(), 512 * 511); });
        EXPECT_EQ(r.error, "");
        EXPECT_TRUE(std::equal(read.begin(), read.end() - 1, image.begin()));
        EXPECT_EQ(read.back(), -1);
    }
}

// The file line is finished with "could not be opened." and the system's
// reason follows on a line of its own; a folder is no file to read.
TEST(ReadPGM, UnopenableFileLeavesFileLinePrintedAndGivesTheReason) {
    WorkDir dir;
    // The second path is a folder that WorkDir has made. On Linux, opening a folder for reading
    // can succeed and only the read fails, so the reader has to notice it before printing "opened
    // OK.".
    const std::pair<std::string, const char*> cases[] = {{dir / "none.pgm", "No such file or directory"},
                                                         {dir / "output", "Is a directory"}};
    // Not a structured binding: clang 14 cannot capture one in the lambda.
    for (const auto& c : cases) {
        const std::string& path = c.first;
        const char* reason = c.second;
        int pixel = 0;
        const CallResult r = CaptureCall([&] { ReadPGM(path.c_str(), &pixel, 1); });
        EXPECT_EQ(r.printed, "FILE " + path + " ");
        EXPECT_EQ(r.error, "could not be opened.\nERROR: " + path + ": " + reason + "\n");
    }
}

// In a plain file a comment stands wherever white space may, as the Netpbm
// tools read it; in a binary file a '#' among the samples is a sample.
TEST(ReadPGM, CommentsStandWhereverWhiteSpaceMay) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> samples;
    };
    // The case "glued to samples" ends inside a comment with no newline, so the end of the data
    // must close a comment as well. In the binary case the three bytes after the header are '#',
    // newline and 1, which come back as 35, 10 and 1.
    const Case cases[] = {
        {"after the maximum value", "P2\n#x\n3 1\n255 # note\n1 2 3\n", {1, 2, 3}},
        {"glued to the maximum value", "P2\n#x\n3 1\n255# note\n1 2 3\n", {1, 2, 3}},
        {"between samples", "P2\n#x\n3 1\n255\n1 # one\n# a line of its own\n2\n\n# \n3", {1, 2, 3}},
        {"glued to samples", "P2\n#x\n3 1\n255\n1#a\n2#b\n3#c", {1, 2, 3}},
        {"CRLF comment lines", "P2\r\n#x\r\n2 1\r\n255 # n\r\n4 #m\r\n5\r\n", {4, 5}},
        {"colour samples", "P3\n#x\n2 1\n255\n1 2 3 # first pixel\n4 5 6 # second\n", {3, 6}},
        {"binary '#' sample", "P5\n#x\n3 1\n255\n#\n\x01", {35, 10, 1}},
    };
    WorkDir dir;
    const std::string path = dir / "c.pgm";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.bytes);
        std::vector<int> read(c.samples.size(), -1);
        const CallResult r = CaptureCall([&] { ReadPGM(path.c_str(), read.data(), static_cast<long>(read.size())); });
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(read, c.samples);
    }
}

TEST(ReadPGM, BadSampleDataIsAnError) {
    struct Case {
        const char* name;
        std::string bytes;
        long count;
        std::string error;  // after "ERROR: <path>"
    };
    // Messages count samples from 1, across all planes, while count is in pixels: 2 colour pixels
    // need 6 samples, so five numbers end "after 5 of 6". Three bytes of 16-bit data hold one
    // whole sample, hence "1 of 2". The bytes 0x03 0xe8 are 1000, equal to the maximum and
    // accepted; 0x03 0xe9 are 1001. The red value 101 is refused although ReadPGM keeps only blue.
    const Case cases[] = {
        {"text ends early", "P2\n#x\n3 2\n255\n1 2 3 4 5\n", 6,
         " has too few elements: its data end after 5 of 6 samples.\n"},
        {"binary ends early", "P5\n#x\n2 2\n255\n\x01\x02\x03", 4,
         " has too few elements: its data end after 3 of 4 samples.\n"},
        {"16-bit sample cut in half", "P5\n#x\n2 1\n1000\n\x01\x02\x03", 2,
         " has too few elements: its data end after 1 of 2 samples.\n"},
        {"colour pixel cut short", "P3\n#x\n2 1\n255\n1 2 3 4 5", 2,
         " has too few elements: its data end after 5 of 6 samples.\n"},
        {"sample above maxval", "P2\n#x\n2 1\n15\n3 16\n", 2, ": sample 2 is 16, outside 0 to the maximum value 15.\n"},
        {"binary sample above maxval", "P5\n#x\n2 1\n15\n\x03\x10", 2,
         ": sample 2 is 16, outside 0 to the maximum value 15.\n"},
        {"16-bit sample above maxval", "P5\n#x\n2 1\n1000\n\x03\xe8\x03\xe9", 2,
         ": sample 2 is 1001, outside 0 to the maximum value 1000.\n"},
        {"binary colour sample above maxval in a dropped plane", "P6\n#x\n1 1\n100\n\x65\x01\x02", 1,
         ": sample 1 is 101, outside 0 to the maximum value 100.\n"},
        {"negative sample", "P2\n#x\n2 1\n255\n-1 0\n", 2, ": sample 1 is -1, outside 0 to the maximum value 255.\n"},
        {"huge sample", "P2\n#x\n1 1\n255\n123456789012345678901234\n", 1,
         ": sample 1 is far above the maximum value 255.\n"},
        {"text sample not a number", "P2\n#x\n2 1\n255\n1 x\n", 2, ": sample 2 is not a number.\n"},
        {"text sample with garbage", "P2\n#x\n2 1\n255\n12a 1\n", 2, ": sample 1 is not a number.\n"},
        {"comment hides the last sample", "P2\n#x\n2 1\n255\n1 # 2\n", 2,
         " has too few elements: its data end after 1 of 2 samples.\n"},
    };
    WorkDir dir;
    const std::string path = dir / "bad.pgm";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.bytes);
        std::vector<int> read(c.count, 0);
        const CallResult r = CaptureCall([&] { ReadPGM(path.c_str(), read.data(), c.count); });
        EXPECT_EQ(r.error, "ERROR: " + path + c.error);
    }
}

TEST(ReadPGM, MalformedHeaderIsReportedAfterTheFileLine) {
    WorkDir dir;
    const std::string path = dir / "h.pgm";
    WriteFile(path, "P4\n8 1\n\x01");
    int pixel = 0;
    const CallResult r = CaptureCall([&] { ReadPGM(path.c_str(), &pixel, 1); });
    // The file line is finished once the file is open; no TYPE line follows, because the header is
    // refused before it is printed.
    EXPECT_EQ(r.printed, "FILE " + path + " opened OK.\n");
    EXPECT_EQ(r.error, "ERROR: " + path + " is of type P4, which the reader does not decode (P2, P3, P5, P6).\n");
}

TEST(ReadPPM, ReadsThreePlanesFromTextAndBinary) {
    WorkDir dir;
    const std::string text = dir / "c3.ppm";
    const std::vector<int> red{1, 4}, green{2, 5}, blue{3, 6};
    // WritePPM supplies the text file, and the bytes 1 to 6 below make up the same two pixels, so
    // one set of expected planes serves both.
    WritePPM(text.c_str(), red.data(), green.data(), blue.data(), 2, 1);
    const std::string binary = dir / "c6.ppm";
    WriteFile(binary, "P6\n#c\n2 1\n255\n\x01\x02\x03\x04\x05\x06");
    for (const std::string& path : {text, binary}) {
        std::vector<int> r(2, -1), g(2, -1), b(2, -1);
        const CallResult result = CaptureCall([&] { ReadPPM(path.c_str(), r.data(), g.data(), b.data(), 2); });
        EXPECT_EQ(result.error, "") << path;
        EXPECT_EQ(r, red);
        EXPECT_EQ(g, green);
        EXPECT_EQ(b, blue);
    }
}

TEST(ReadPPM, GreyscaleFileAndTooManyPixelsAreErrors) {
    WorkDir dir;
    const std::string grey = dir / "g.pgm";
    WriteFile(grey, "P2\n#g\n1 1\n255\n5\n");
    std::vector<int> r(2), g(2), b(2);
    CallResult result = CaptureCall([&] { ReadPPM(grey.c_str(), r.data(), g.data(), b.data(), 1); });
    EXPECT_EQ(result.error, "ERROR: " + grey + " is a greyscale P2 file; a colour file (P3 or P6) is required.\n");
    const std::string colour = dir / "c.ppm";
    WriteFile(colour, "P3\n#c\n1 1\n255\n1 2 3\n");
    // The file holds one pixel of three samples, and the message counts pixels: 1 present, 2
    // required.
    result = CaptureCall([&] { ReadPPM(colour.c_str(), r.data(), g.data(), b.data(), 2); });
    EXPECT_EQ(result.error, "ERROR: " + colour + " has 1 elements, 2 required...\n");
}

TEST(PeekPGMHeader, ReturnsTheSizeSilently) {
    WorkDir dir;
    const std::string path = dir / "p.pgm";
    // No samples follow the header, so the call must not need them to return the size.
    WriteFile(path, "P5\n# one\n# two\n640 # w\n480\n65535\n");
    testing::internal::CaptureStdout();
    const PgmHeader h = PeekPGMHeader(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(h.width, 640);
    EXPECT_EQ(h.height, 480);
    EXPECT_EQ(h.maxval, 65535);
}

TEST(PeekPGMHeader, UnreadableOrMalformedFileIsFatal) {
    WorkDir dir;
    const std::string missing = dir / "none.pgm";
    CallResult r = CaptureCall([&] { PeekPGMHeader(missing.c_str()); });
    EXPECT_EQ(r.printed, "");
    // Unlike the error of ReadPGM, this one is a single line with the path in it and no system
    // reason after it.
    EXPECT_EQ(r.error, "ERROR: " + missing + " could not be opened.\n");
    const std::string bad = dir / "bad.pgm";
    WriteFile(bad, "P2\n#x\n0 5\n255\n");
    r = CaptureCall([&] { PeekPGMHeader(bad.c_str()); });
    EXPECT_EQ(r.printed, "");
    EXPECT_EQ(r.error, "ERROR: " + bad + ": the width must be positive, not 0.\n");
}

}  // namespace
