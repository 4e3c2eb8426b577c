/*
 * Checks the float and double image writers and readers through files in a WorkDir. The writers
 * round to whole numbers and pad them to a fixed width, so the expected texts contain leading
 * blanks. The readers take fractions and exponents in text files and give bytes their unsigned
 * value in binary ones. Most calls come in a float and a double form, and the tests use both,
 * often on the same file. Reads run inside CaptureCall, which returns errors and printed lines as
 * strings.
 */
#include "lib/image/real_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "lib/fatal.hpp"
#include "lib/image/pgm_file.hpp"
#include "tests/support/support.hpp"

namespace {

using testing_support::ReadFile;
using testing_support::CallResult;
using testing_support::CaptureCall;
using testing_support::WorkDir;
using testing_support::WriteFile;


// Start of a file whose maximum is 255. The recon writers put their own maximum there, so their
// tests spell the header out.
std::string Header(const std::string& path, const std::string& size) {
    return "P2\n#" + path + "\n" + size + "\n255\n";
}

TEST(WriteFloatPGM, RoundsToWholeNumbersRightAlignedInThree) {
    WorkDir dir;
    const std::string path = dir / "output/f.pgm";
    // Ties go to the even neighbour: 0.5 becomes 0, while 1.5 and 2.5 both become 2. 254.49 is
    // below the tie and becomes 254.
    const std::vector<float> values{0.5f, 1.5f, 2.5f, 254.49f};
    WriteFloatPGM(path.c_str(), values.data(), 2, 2);
    EXPECT_EQ(ReadFile(path), Header(path, "2 2") + "  0\t  2\t\n  2\t254\t\n");
    // -3.5 rounds to the even -4. The width of three is a minimum, so 1234 is written in full and
    // is not clipped to 255.
    const std::vector<double> doubles{-3.5, 1234.0};
    WriteDoublePGM(path.c_str(), doubles.data(), 2, 1);
    EXPECT_EQ(ReadFile(path), Header(path, "2 1") + " -4\t1234\t\n");
}

TEST(WriteScaledPGM, FloatAndDoubleStretchWithTiesToEven) {
    WorkDir dir;
    const std::string path = dir / "output/s.pgm";
    // 0 lies halfway between -1 and 1, so it maps to 127.5 and rounds to the even 128.
    const std::vector<float> values{-1.0f, 0.0f, 1.0f};
    WriteScaledFloatPGM(path.c_str(), values.data(), 3, 1);
    EXPECT_EQ(ReadFile(path), Header(path, "3 1") + "  0\t128\t255\t\n");
    const std::vector<double> doubles{-1.0, 0.0, 1.0};
    WriteScaledDoublePGM(path.c_str(), doubles.data(), 1, 3);
    EXPECT_EQ(ReadFile(path), Header(path, "1 3") + "  0\t\n128\t\n255\t\n");
}

TEST(WriteScaledPGM, AllEqualRealValuesAreWrittenAsZero) {
    WorkDir dir;
    const std::string path = dir / "output/s.pgm";
    // Equal values leave a range of 0 to divide by, so 0 is expected and not a rounded 3.
    const std::vector<float> values(4, 3.25f);
    WriteScaledFloatPGM(path.c_str(), values.data(), 2, 2);
    EXPECT_EQ(ReadFile(path), Header(path, "2 2") + "  0\t  0\t\n  0\t  0\t\n");
    const std::vector<double> doubles(2, -7.0);
    WriteScaledDoublePGM(path.c_str(), doubles.data(), 2, 1);
    EXPECT_EQ(ReadFile(path), Header(path, "2 1") + "  0\t  0\t\n");
}

TEST(WriteReconPGM, RealHeaderMaximumAndValuesInTen) {
    WorkDir dir;
    const std::string path = dir / "output/r.pgm";
    // The header maximum is rounded and padded to ten characters like the pixels, so 200.5 appears
    // as 200 in both places. Below, -2.5 becomes -2 and 7.5 becomes 8, again the even neighbours.
    const std::vector<double> values{3.25, 200.5};
    WriteReconDoublePGM(path.c_str(), values.data(), 2, 1);
    EXPECT_EQ(ReadFile(path), "P2\n#" + path + "\n2 1\n       200\n         3\t       200\t\n");
    const std::vector<float> floats{-2.5f, 7.5f};
    WriteReconFloatPGM(path.c_str(), floats.data(), 1, 2);
    EXPECT_EQ(ReadFile(path), "P2\n#" + path + "\n1 2\n         8\n        -2\t\n         8\t\n");
}

TEST(RealWriters, UnopenableFileIsReportedAndTheRunGoesOn) {
    WorkDir dir;
    const std::string path = dir / "missing/x.pgm";
    const std::vector<float> f{1};
    const std::vector<double> d{1};
    testing::internal::CaptureStdout();
    WriteFloatPGM(path.c_str(), f.data(), 1, 1);
    WriteScaledDoublePGM(path.c_str(), d.data(), 1, 1);
    WriteReconFloatPGM(path.c_str(), f.data(), 1, 1);
    const std::string line = path + " could not be opened.\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), line + line + line);
}

TEST(ReadFloatPGM, TextSamplesMayCarryFractionsAndExponents) {
    WorkDir dir;
    const std::string path = dir / "f.pgm";
    WriteFile(path, "P2\n#f\n2 1\n255\n1.5 2e2\n");
    std::vector<float> f(2, -1);
    CallResult r = CaptureCall([&] { ReadFloatPGM(path.c_str(), f.data(), 2); });
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(f, (std::vector<float>{1.5f, 200.0f}));
    // The image is 2 by 1, not square, so a notice follows the header lines; it is no error, and
    // the samples are still read.
    EXPECT_EQ(r.printed, "FILE " + path +
                             " opened OK.\nTYPE: P2\nINFO: #f\nSIZE:...2x1\nGEYMAX:...255\n"
                             "Image is NOT of pxp form...\n");
    std::vector<double> d(2, -1);
    r = CaptureCall([&] { ReadDoublePGM(path.c_str(), d.data(), 2); });
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(d, (std::vector<double>{1.5, 200.0}));
}

TEST(ReadFloatPGM, CommentsStandWhereverWhiteSpaceMay) {
    WorkDir dir;
    const std::string path = dir / "f.pgm";
    WriteFile(path, "P2\n#f\n3 1\n255 # note\n1.5#a\n# line\n2e1 # b\n3\n");
    std::vector<float> f(3, -1);
    EXPECT_EQ(CaptureCall([&] { ReadFloatPGM(path.c_str(), f.data(), 3); }).error, "");
    EXPECT_EQ(f, (std::vector<float>{1.5f, 20.0f, 3.0f}));
    std::vector<double> d(3, -1);
    EXPECT_EQ(CaptureCall([&] { ReadDoublePGM(path.c_str(), d.data(), 3); }).error, "");
    EXPECT_EQ(d, (std::vector<double>{1.5, 20.0, 3.0}));
}

TEST(ReadDoublePGM, PixelCountMustMatchInBothDirections) {
    WorkDir dir;
    const std::string path = dir / "d.pgm";
    testing_support::WritePgm(path, 4, 4, testing_support::SmoothImage(4, 4));
    // The file has 16 pixels. One fewer is refused as well as one more, unlike ReadPGM, which
    // accepts a smaller count and reads the first rows.
    for (long count : {15L, 17L}) {
        std::vector<double> d(17, 0);
        const CallResult r = CaptureCall([&] { ReadDoublePGM(path.c_str(), d.data(), count); });
        EXPECT_EQ(r.error, "ERROR: " + path + " has 16 pixels, " + std::to_string(count) + " expected...\n");
        // A 4 by 4 image is square, so the notice must not appear.
        EXPECT_EQ(r.printed.find("NOT of pxp"), std::string::npos);
    }
}

TEST(ReadRealPGM, BinaryBytesAreStoredAsTheirUnsignedValues) {
    WorkDir dir;
    const std::string path = dir / "b.pgm";
    // The byte 0xff must come back as 255; read through a signed char it would be -1.
    WriteFile(path, std::string("P5\n#b\n2 2\n255\n\x20\x0a\xff\x00", 18));
    std::vector<float> f(4, -1);
    std::vector<double> d(4, -1);
    EXPECT_EQ(CaptureCall([&] { ReadFloatPGM(path.c_str(), f.data(), 4); }).error, "");
    EXPECT_EQ(CaptureCall([&] { ReadDoublePGM(path.c_str(), d.data(), 4); }).error, "");
    EXPECT_EQ(f, (std::vector<float>{32, 10, 255, 0}));
    EXPECT_EQ(d, (std::vector<double>{32, 10, 255, 0}));
}

TEST(ReadRealPGM, ColourFilesKeepBlueAndTallImagesWarn) {
    WorkDir dir;
    const std::string path = dir / "c.ppm";
    // One pixel wide and two high: the notice is due for a tall image as well as for a wide one.
    WriteFile(path, "P3\n#c\n1 2\n255\n1 2 3.5\n4 5 6\n");
    std::vector<double> d(2, -1);
    const CallResult r = CaptureCall([&] { ReadDoublePGM(path.c_str(), d.data(), 2); });
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(d, (std::vector<double>{3.5, 6}));
    EXPECT_NE(r.printed.find("Image is NOT of pxp form...\n"), std::string::npos);
}

TEST(ReadRealPGM, BadSamplesAreErrors) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string error;
    };
    // The limit is tested on the real value: 255.5 is refused, although cutting off the fraction
    // would let it pass. "nan" does parse as a number, but each ordering comparison with it is
    // false, so a test for "below 0 or above the maximum" alone would accept it. The byte 0xc9 is
    // 201, one above the maximum of 200.
    const Case cases[] = {
        {"not a number", "P2\n#x\n2 1\n255\n1.5 abc\n", ": sample 2 is not a number.\n"},
        {"trailing garbage", "P2\n#x\n2 1\n255\n1.5x 2\n", ": sample 1 is not a number.\n"},
        {"above maxval", "P2\n#x\n2 1\n255\n1 255.5\n", ": sample 2 is 255.5, outside 0 to the maximum value 255.\n"},
        {"negative", "P2\n#x\n2 1\n255\n-0.5 1\n", ": sample 1 is -0.5, outside 0 to the maximum value 255.\n"},
        {"not a number value", "P2\n#x\n2 1\n255\nnan 1\n", ": sample 1 is nan, outside 0 to the maximum value 255.\n"},
        {"too few", "P2\n#x\n2 1\n255\n1\n", " has too few elements: its data end after 1 of 2 samples.\n"},
        {"binary above maxval", "P5\n#x\n2 1\n200\n\x01\xc9", ": sample 2 is 201, outside 0 to the maximum value 200.\n"},
    };
    WorkDir dir;
    const std::string path = dir / "bad.pgm";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.bytes);
        std::vector<float> f(2);
        EXPECT_EQ(CaptureCall([&] { ReadFloatPGM(path.c_str(), f.data(), 2); }).error, "ERROR: " + path + c.error);
    }
}

TEST(ReadRealPPM, ThreePlanesAndTheElementTestOfReadPPM) {
    WorkDir dir;
    const std::string path = dir / "c.ppm";
    WriteFile(path, "P3\n#c\n2 1\n255\n1 2 3\t4.25 5 6\t\n");
    std::vector<float> r(2), g(2), b(2);
    EXPECT_EQ(CaptureCall([&] { ReadFloatPPM(path.c_str(), r.data(), g.data(), b.data(), 2); }).error, "");
    EXPECT_EQ(r, (std::vector<float>{1, 4.25f}));
    EXPECT_EQ(g, (std::vector<float>{2, 5}));
    EXPECT_EQ(b, (std::vector<float>{3, 6}));
    // Fewer pixels than the file holds are fine; more are not.
    std::vector<double> dr(3), dg(3), db(3);
    EXPECT_EQ(CaptureCall([&] { ReadDoublePPM(path.c_str(), dr.data(), dg.data(), db.data(), 1); }).error, "");
    EXPECT_EQ(db[0], 3.0);
    EXPECT_EQ(CaptureCall([&] { ReadDoublePPM(path.c_str(), dr.data(), dg.data(), db.data(), 3); }).error,
              "ERROR: " + path + " has 2 elements, 3 required...\n");
    const std::string binary = dir / "c6.ppm";
    // Blue is the byte 0xfe, which must arrive as 254 and not as the signed -2.
    WriteFile(binary, "P6\n#c\n1 1\n255\n\x01\x02\xfe");
    EXPECT_EQ(CaptureCall([&] { ReadDoublePPM(binary.c_str(), dr.data(), dg.data(), db.data(), 1); }).error, "");
    EXPECT_EQ(db[0], 254.0);
}

TEST(ReadRealPGM, RoundTripOfWholeValuedImage) {
    WorkDir dir;
    const std::string path = dir / "output/rt.pgm";
    std::vector<float> values(9);
    // The values run from 0 to 8 * 31 = 248, whole and below 255, so rounding on writing loses
    // nothing and the reader accepts each one. Equality of floats is therefore exact here.
    for (int i = 0; i < 9; ++i) values[i] = static_cast<float>(i * 31);
    WriteFloatPGM(path.c_str(), values.data(), 3, 3);
    std::vector<float> read(9, -1);
    const CallResult r = CaptureCall([&] { ReadFloatPGM(path.c_str(), read.data(), 9); });
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(read, values);
    EXPECT_EQ(r.printed.find("NOT of pxp"), std::string::npos);
}

}  // namespace
