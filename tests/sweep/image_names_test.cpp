// Images by their names in the folder given, so that a results folder moves:
// no table or summary carries the path the sweep read them from, except
// where two images would share a name.
#include <gtest/gtest.h>

#include "sweep/folder.hpp"
#include "sweep/plan.hpp"
#include "tests/support/support.hpp"
#include "tests/sweep/sweep_support.hpp"

namespace {

TEST(ImageNames, NamesInTheFolderOrPathsWhereTheyWouldClash) {
    struct Case {
        std::vector<std::string> paths, names;
    } cases[] = {
        {{"/data/set/a.pgm", "/data/set/b.png", "c.pgm"}, {"a.pgm", "b.png", "c.pgm"}},
        {{"x/a.pgm", "y/a.pgm", "y/b.pgm"}, {"x/a.pgm", "y/a.pgm", "b.pgm"}},
        {{"odd/"}, {"odd/"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.names, sweep::ImageNames(c.paths));
}

TEST(ImageNames, ResultsFolderHoldsNoPathOfTheMachine) {
    const testing_support::WorkDir dir;
    sweep::MakeFolders(dir / "images");
    testing_support::WritePgm(dir / "images/a.pgm", 12, 10, testing_support::SmoothImage(12, 10));
    testing_support::WritePgm(dir / "images/b.pgm", 9, 11, testing_support::NoiseImage(9, 11, 4));
    ASSERT_EQ(0, sweep_test::Sweep({"--coders", "gapcode", "--n", "2", "--out", dir / "out", dir / "images"},
                                   sweep_test::FakeCoder{}));
    for (const char* file : {"results.csv", "baselines.csv", "summary.md"}) {
        std::string text;
        ASSERT_TRUE(sweep::ReadText(dir / (std::string("out/") + file), &text));
        EXPECT_EQ(std::string::npos, text.find(dir / "images")) << file << ":\n" << text;
        EXPECT_NE(std::string::npos, text.find("b.pgm")) << file;
    }
}

}  // namespace
