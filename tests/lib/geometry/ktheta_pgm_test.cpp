/*
 * Draws k-theta arrays as text PGM pictures and checks the files and the console output against
 * worked values. Example builds an array with its sorted set, Write runs one of the two picture
 * writers and hands back what it printed, and the tests then read the file again and pick out
 * single rows. The writers differ in how they treat directions with few bins: one stretches the
 * row over the full width, the other pads it with white. Both need the array together with the set
 * that KthTransform sorted, since row i belongs to direction i only in that order.
 */
#include "lib/geometry/ktheta_pgm.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lib/geometry/kth_transform.hpp"
#include "lib/geometry/proj_gauss.hpp"
#include "tests/support/support.hpp"

namespace {

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::ReadPgmText;
using testing_support::WorkDir;

using Writer = void (*)(const char*, const int*, const ProjVector*, int, const LineSink&);

// The worked example's k-theta array, N = 3, rows in angle order.
struct Example {
    std::vector<ProjVector> set = std::vector<ProjVector>(4);
    // Four directions with up to 5 bins each, for N = 3; a larger N would not fit.
    std::vector<int> array = std::vector<int>(20);
    explicit Example(const std::vector<int>& image) {
        // The set has to be filled before the transform, which reads the directions and then
        // leaves them in angle order.
        ProjGauss(set.data(), 3);
        KthTransform(array.data(), image.data(), set.data(), 3);
    }
};

std::string Write(Writer writer, const std::string& path, const Example& e) {
    testing::internal::CaptureStdout();
    // The lines go to the console sink so that the stdout capture around the call can collect
    // them, error reports included.
    writer(path.c_str(), e.array.data(), e.set.data(), 3, LineSink::Console());
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

std::vector<long> Row(const testing_support::PgmContents& pgm, int row) {
    return std::vector<long>(pgm.samples.begin() + row * pgm.width,
                             pgm.samples.begin() + (row + 1) * pgm.width);
}

TEST(WriteKThetaPGM, StretchesEachRowToTheFullWidth) {
    WorkDir dir;
    const Example e({1, 2, 3, 4, 5, 6, 7, 8, 10});
    const std::string path = dir / "output/kt.pgm";
    EXPECT_EQ(Write(WriteKThetaPGM, path, e), "nm = 3\n");
    const std::string text = ReadFile(path);
    EXPECT_EQ(text.substr(0, text.find("239")), "P2\n#" + path + "\n5 4\n255\n");
    const auto pgm = ReadPgmText(path);
    ASSERT_EQ(pgm.samples.size(), 20u);
    // Scaled extremes 0 and 16.
    EXPECT_EQ(Row(pgm, 0), (std::vector<long>{239, 239, 143, 143, 47}));
    // Values are scaled by n / 5 in whole numbers before the grey stretch. Row 0 has n = 3, so 25,
    // 15, 6 become 15, 9, 3, and 15 * 255 / 16 gives 239; its columns 0 to 4 show bins 0, 0, 1, 1,
    // 2. Row 1 has all 5 bins and keeps its values, so 7 gives 111.
    EXPECT_EQ(Row(pgm, 1), (std::vector<long>{111, 191, 255, 127, 47}));
    EXPECT_EQ(text.substr(text.size() - 2), "\t\n");
}

TEST(WriteNMKThetaPGM, PadsShortRowsWithWhite) {
    WorkDir dir;
    const Example e({1, 2, 3, 4, 5, 6, 7, 8, 10});
    const std::string path = dir / "output/nm.pgm";
    EXPECT_EQ(Write(WriteNMKThetaPGM, path, e), "nm = 3\n");
    const auto pgm = ReadPgmText(path);
    EXPECT_EQ(pgm.width, 5);
    EXPECT_EQ(pgm.height, 4);
    // Raw extremes 0 and 25.
    EXPECT_EQ(Row(pgm, 0), (std::vector<long>{255, 153, 61, 255, 255}));
    // Here values are not scaled by bin count: 12 * 255 / 25 = 122, fraction dropped. The last two
    // columns lie past the direction's 3 bins and are white.
    EXPECT_EQ(Row(pgm, 2), (std::vector<long>{122, 153, 193, 255, 255}));
}

// A blank image leaves no grey scale to stretch: every value is drawn 0.
TEST(KThetaPictures, AllEqualValuesAreDrawnBlack) {
    WorkDir dir;
    const Example e(std::vector<int>(9, 0));
    const std::string stretched = dir / "output/kt.pgm", plain = dir / "output/nm.pgm";
    Write(WriteKThetaPGM, stretched, e);
    Write(WriteNMKThetaPGM, plain, e);
    EXPECT_EQ(ReadPgmText(stretched).samples, std::vector<long>(20, 0));
    EXPECT_EQ(Row(ReadPgmText(plain), 0), (std::vector<long>{0, 0, 0, 255, 255}));
}

TEST(KThetaPictures, UnwritablePathIsReportedAndTheRunGoesOn) {
    WorkDir dir;
    const Example e({1, 2, 3, 4, 5, 6, 7, 8, 10});
    // The folder "missing" is never made here, so the open fails; the writer must report that and
    // return, not throw.
    const std::string path = dir / "missing/kt.pgm";
    for (Writer writer : {WriteKThetaPGM, WriteNMKThetaPGM}) {
        EXPECT_EQ(Write(writer, path, e), "nm = 3\nERROR: " + path + " could not be opened.\n");
        EXPECT_FALSE(FileExists(path));
    }
}

}  // namespace
