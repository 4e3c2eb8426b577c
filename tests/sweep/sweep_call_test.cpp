// A plan run in process gives the rows the runner writes to results.csv,
// whatever the number of jobs, with no folder written.
#include "sweep/sweep_call.hpp"

#include <gtest/gtest.h>

#include "lib/fatal.hpp"
#include "sweep/folder.hpp"
#include "tests/support/support.hpp"
#include "tests/sweep/sweep_support.hpp"

namespace {

using sweep::Record;
using sweep_test::FakeCoder;
using sweep_test::WithoutSeconds;
using testing_support::WorkDir;

sweep::Options OptionsOf(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"mojette-sweep"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return sweep::ParseCommandLine(static_cast<int>(argv.size()), argv.data()).options;
}

TEST(SweepCallTest, RunPlanRows_GivesTheRunnersRowsOnAnyJobs) {
    WorkDir dir;
    sweep::MakeFolders(dir / "images");
    testing_support::WritePgm(dir / "images/a.pgm", 12, 10, testing_support::SmoothImage(12, 10), true);
    testing_support::WriteFile(dir / "images/b.pgm", "P5\n4 4\n255\n");  // cut short: one error row
    testing_support::WritePgm(dir / "images/c.pgm", 9, 11, testing_support::NoiseImage(9, 11, 4));
    const std::vector<std::string> plan{"--coders", "gapcode,ctxcodec", "--n", "2-4", "--rounds",
                                        "1,2",      dir / "images"};
    std::vector<std::string> toFolder = plan;
    toFolder.insert(toFolder.end(), {"--out", dir / "out"});
    // The runner writes every row, then fails the sweep for the unreadable image.
    EXPECT_THROW(sweep_test::Sweep(toFolder, FakeCoder{}), FatalError);
    const std::vector<Record> written = WithoutSeconds(sweep::ReadCsv(dir / "out/results.csv").rows);

    const sweep::Plan p = sweep::MakePlan(OptionsOf(plan));
    for (int jobs : {1, 4}) {
        std::atomic<int> calls{0};
        const std::vector<Record> rows = sweep::RunPlanRows(p, jobs, FakeCoder{&calls});
        EXPECT_EQ(written, WithoutSeconds(rows)) << jobs << " jobs";
        EXPECT_EQ(24, calls.load());  // 2 readable images × (2 modes + 2 rounds) × 3 N
    }
    ASSERT_EQ(25u, written.size());
    EXPECT_TRUE(sweep::IsImageErrorRow(written[12]));
    EXPECT_EQ("refused: ERROR: the fake coder, INTER with N = 3, is refused.", written[4][sweep::kStatus]);
}

}  // namespace
