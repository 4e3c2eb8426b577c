// The standard coders' settings a sweep may ask for: PNG's search never
// codes larger than libpng's own choice and still decodes, every JPEG XL
// effort decodes, the options are checked, and the settings travel through
// meta.json and summary.md to a merge, which refuses shards of other settings.
#include <gtest/gtest.h>

#include <vector>

#include "sweep/baselines.hpp"
#include "sweep/folder.hpp"
#include "sweep/options.hpp"
#include "sweep/rows.hpp"
#include "tests/support/support.hpp"
#include "tests/sweep/sweep_support.hpp"

namespace {

InputImage Image(int width, int height, std::vector<int> pixels, int maxval) {
    InputImage image;
    image.width = width;
    image.height = height;
    image.maxval = maxval;
    image.pixels = std::move(pixels);
    image.kind = "pgm";
    return image;
}

// Codes three images directly, then checks that BaselineRows reports the same sizes when it is
// given the same settings.
TEST(BaselineSettings, PngSearchAndJxlEfforts_SmallestOrDecodable) {
    std::vector<int> wide = testing_support::SmoothImage(11, 7);
    // SmoothImage stays within 0 to 255, so the largest possible product is 255 * 251 = 64005,
    // which fits the 16-bit maxval of 65535.
    for (int& v : wide) v *= 251;
    const InputImage cases[] = {
        Image(40, 30, testing_support::SmoothImage(40, 30), 255),
        Image(16, 9, testing_support::NoiseImage(16, 9, 7), 255),
        Image(11, 7, wide, 65535),
    };
    for (const InputImage& image : cases) {
        const std::vector<unsigned char> plain = sweep::CodePng(image), searched = sweep::CodePng(image, true);
        // A tie is allowed, since the search may find nothing smaller than the plain coding.
        EXPECT_LE(searched.size(), plain.size()) << image.width;
        EXPECT_EQ(image.pixels, sweep::DecodePng(searched)) << image.width;
        // 1 and 9 are the ends of the range that --jxl-effort accepts.
        for (int effort : {1, 9})
            EXPECT_EQ(image.pixels, sweep::DecodeJpegXl(sweep::CodeJpegXl(image, effort), image.maxval)) << effort;
        // The settings are effort 9 with the PNG search on. Row 3 is PNG and row 4 JPEG XL, so
        // their byte counts have to match the direct calls made with those values.
        const std::vector<sweep::Record> rows = sweep::BaselineRows("x.pgm", image, {9, true});
        EXPECT_EQ(std::to_string(searched.size()), rows[3][sweep::kBBytes]);
        EXPECT_EQ(std::to_string(sweep::CodeJpegXl(image, 9).size()), rows[4][sweep::kBBytes]);
    }
}

TEST(BaselineSettings, Options_EffortFromOneToNine) {
    // Wraps the options under test in a program name and one image to form a whole command line.
    // The vector is taken by value, so these insertions stay local to the call.
    auto parse = [](std::vector<const char*> args) {
        args.insert(args.begin(), "mojette-sweep");
        args.push_back("a.pgm");
        return sweep::ParseCommandLine(static_cast<int>(args.size()), args.data()).options.baselines;
    };
    EXPECT_EQ((sweep::BaselineSettings{7, false}), parse({}));
    EXPECT_EQ((sweep::BaselineSettings{9, true}), parse({"--jxl-effort", "9", "--png-effort"}));
    EXPECT_EQ((sweep::BaselineSettings{1, false}), parse({"--jxl-effort=1"}));
    // 0 and 10 lie just outside the range, 3x has text after a valid number, and 2-3 is a range, a
    // form that --n takes but this option does not.
    for (const char* bad : {"0", "10", "3x", "2-3"}) {
        const std::string message = testing_support::FatalMessage([&] { parse({"--jxl-effort", bad}); });
        // Only the first line is compared, so text after it may change freely. Without a line
        // break, find gives npos and substr keeps the whole message.
        EXPECT_EQ("ERROR: --jxl-effort takes a number from 1 to 9, not '" + std::string(bad) + "'.",
                  message.substr(0, message.find('\n')));
    }
    const std::string message = testing_support::FatalMessage([&] { parse({"--png-effort=9"}); });
    EXPECT_EQ("ERROR: no value is taken by '--png-effort'.", message.substr(0, message.find('\n')));
}

TEST(BaselineSettings, RecordedAndMergedOnlyWhenTheShardsAgree) {
    const testing_support::WorkDir dir;
    sweep::MakeFolders(dir / "images");
    testing_support::WritePgm(dir / "images/a.pgm", 12, 10, testing_support::SmoothImage(12, 10));
    // Runs one shard of a fixed sweep; the part, the output folder and the baseline settings are
    // all that vary between calls.
    auto shard = [&](const std::string& out, const char* K, std::vector<std::string> settings) {
        std::vector<std::string> args{"--coders", "gapcode", "--n", "2-3", "--shard", K, "--out", dir / out};
        args.insert(args.end(), settings.begin(), settings.end());
        args.push_back(dir / "images");
        return sweep_test::Sweep(args, sweep_test::FakeCoder{});
    };
    ASSERT_EQ(0, shard("s1", "1/2", {"--jxl-effort", "9", "--png-effort"}));
    ASSERT_EQ(0, shard("s2", "2/2", {"--jxl-effort", "9", "--png-effort"}));
    // This is part 2/2, just like s2, so it completes s1 in everything but the settings, and the
    // refusal below can only come from those.
    ASSERT_EQ(0, shard("other", "2/2", {"--jxl-effort", "8"}));
    EXPECT_EQ("ERROR: " + (dir / "s1") + " and " + (dir / "other") + " hold shards of different sweeps: the standard coders' settings differ.\n",
              testing_support::FatalMessage(
                  [&] { sweep_test::Sweep({"merge", dir / "s1", dir / "other", "--out", dir / "m"}, {}); }));
    ASSERT_EQ(0, sweep_test::Sweep({"merge", dir / "s1", dir / "s2", "--out", dir / "m"}, {}));
    std::string meta, summary;
    ASSERT_TRUE(sweep::ReadText(dir / "m/meta.json", &meta));
    // The match spans two lines, so it also fixes the order and indentation of the two keys.
    EXPECT_NE(std::string::npos, meta.find("\"jxl_effort\": 9,\n  \"png_effort\": \"search\",")) << meta;
    ASSERT_TRUE(sweep::ReadText(dir / "m/summary.md", &summary));
    EXPECT_NE(std::string::npos, summary.find(sweep::BaselineSettingsText({9, true}))) << summary;
    // The check above compares the summary with the function's own text, so this one looks for a
    // literal that does not depend on it.
    EXPECT_NE(std::string::npos, summary.find("effort 9")) << summary;
}

}  // namespace
