// What every program does around its run: --help, -h and --version, the
// check and the lock of ./output/ before the image is read, and the closing
// line and status 1 when files of a finished run could not be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/coder_table.hpp"
#include "tests/support/support.hpp"

namespace {

using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::WorkDir;

using mojette::CoderRequest;
using testing_support::kEveryCoderP;
using testing_support::kEveryCoderQ;

const char* NameOf(const CoderRequest& p) { return mojette::CoderName(p.coder); }

// A finished run's command line on in.pgm.
std::vector<std::string> ArgumentsOf(const CoderRequest& p) {
    return testing_support::ProgramArguments(p, "in.pgm");
}

void WriteInput(const WorkDir& dir) {
    testing_support::WritePgm(dir / "in.pgm", kEveryCoderP, kEveryCoderQ,
                              testing_support::SmoothImage(kEveryCoderP, kEveryCoderQ));
}

class EveryProgram : public testing::TestWithParam<CoderRequest> {};

TEST_P(EveryProgram, HelpAndVersionExitZero) {
    const CoderRequest& p = GetParam();
    WorkDir dir;
    for (const char* flag : {"--help", "-h"}) {
        const RunResult help = RunProgram(NameOf(p), {flag}, dir.path());
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.output.rfind(std::string("usage: ") + NameOf(p) + " P Q IMAGE N ", 0), 0u) << help.output;
        EXPECT_NE(help.output.find("./output/"), std::string::npos) << help.output;
    }
    const RunResult version = RunProgram(NameOf(p), {"--version"}, dir.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind(std::string(NameOf(p)) + " (mojette suite) ", 0), 0u) << version.output;
}

TEST_P(EveryProgram, RefusesAMissingOutputFolderBeforeReading) {
    const CoderRequest& p = GetParam();
    WorkDir dir;
    WriteInput(dir);
    ASSERT_EQ(std::system(("rmdir " + dir / "output").c_str()), 0);
    const RunResult run = RunProgram(NameOf(p), ArgumentsOf(p), dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output.rfind("ERROR: ./output/ is not a writable folder: create it (mkdir output)", 0), 0u)
        << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
}

// image.pgm cannot be opened (a folder stands in its place): the run goes
// on, prints its answer, and ends with the count of lost files and status 1.
TEST_P(EveryProgram, EndsWithStatusOneWhenFilesWereLost) {
    const CoderRequest& p = GetParam();
    WorkDir dir;
    WriteInput(dir);
    ASSERT_EQ(std::system(("mkdir " + dir / "output/image.pgm").c_str()), 0);
    const RunResult run = RunProgram(NameOf(p), ArgumentsOf(p), dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("./output/image.pgm could not be opened.\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("compression ratio ="), std::string::npos) << run.output;
    const std::string last = "ERROR: 1 output file could not be written under ./output/\n";
    EXPECT_EQ(run.output.substr(run.output.size() - std::min(run.output.size(), last.size())), last) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Programs, EveryProgram, testing::ValuesIn(testing_support::FinishingRuns()),
                         [](const testing::TestParamInfo<CoderRequest>& info) {
                             return std::string(NameOf(info.param));
                         });

TEST(FullDisk, IsReportedWithTheSystemsReason) {
    WorkDir dir;
    testing_support::WritePgm(dir / "in.pgm", 12, 10, testing_support::SmoothImage(12, 10));
    ASSERT_EQ(std::system(("ln -s /dev/full " + dir / "output/image.pgm").c_str()), 0);
    const RunResult run = RunProgram("gapcode", {"12", "10", "in.pgm", "4", "1"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("ERROR: ./output/image.pgm could not be written: No space left on device\n"),
              std::string::npos)
        << run.output;
}

}  // namespace

// While one run holds ./output/, a second one started there is refused
// before it reads anything, and writes nothing.
TEST(OutputFolder, TakesOneRunAtATime) {
    WorkDir dir;
    testing_support::WritePgm(dir / "in.pgm", 12, 10, testing_support::SmoothImage(12, 10));
    const int held = open((dir / "output").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    const RunResult refused = RunProgram("ctxcodec", {"12", "10", "in.pgm", "4", "2"}, dir.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output,
              "ERROR: another run is writing its files under ./output/; wait for it to end, or run in another "
              "folder.\n");
    EXPECT_FALSE(testing_support::FileExists(dir / "output/image.pgm"));
    close(held);
    EXPECT_EQ(RunProgram("ctxcodec", {"12", "10", "in.pgm", "4", "2"}, dir.path()).status, 0);
}
