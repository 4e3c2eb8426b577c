// The runner's results folder keeps what it holds: an earlier sweep is not
// replaced unless asked, --resume takes only the same sweep, one sweep at a
// time writes into a folder, a failed write stops the sweep on whole rows,
// and every name reads back as written.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "sweep/folder.hpp"
#include "tests/support/support.hpp"
#include "tests/sweep/sweep_support.hpp"

namespace {

using sweep::ReadCsv;
using sweep::Record;
using sweep_test::FakeCoder;
using sweep_test::Sweep;
using sweep_test::WithoutSeconds;
using testing_support::FatalMessage;
using testing_support::ReadFile;
using testing_support::WorkDir;
using testing_support::WriteFile;

// Each test gets a fixture of its own, so the folders it names under `dir` start out absent.
class ResultsFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        sweep::MakeFolders(dir / "images");
        testing_support::WritePgm(dir / "images/a.pgm", 12, 10, testing_support::SmoothImage(12, 10), true);
        testing_support::WritePgm(dir / "images/b.pgm", 9, 11, testing_support::NoiseImage(9, 11, 4));
    }
    // Plans 24 runs: for each of the two images, gapcode in two modes and ctxcodec with 1 and 2
    // rounds, each over N = 2, 3 and 4. What is in `more` comes last, so an option given again
    // there, such as --n 2-5, makes it another sweep.
    std::vector<std::string> Args(const std::string& out, std::vector<std::string> more = {}) const {
        std::vector<std::string> args{"--coders", "gapcode,ctxcodec", "--n", "2-4", "--rounds", "1,2", "--out",
                                      dir / out, dir / "images"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    std::vector<Record> Rows(const std::string& out, const char* table = "results.csv") const {
        return ReadCsv(dir / (out + "/" + table)).rows;
    }
    // An unreadable meta.json is reported with its reason but does not stop the test: the caller
    // then gets a default Meta.
    sweep::Meta MetaOf(const std::string& out) const {
        sweep::Meta meta;
        std::string why;
        EXPECT_TRUE(sweep::ReadMeta(dir / (out + "/meta.json"), &meta, &why)) << why;
        return meta;
    }
    WorkDir dir;
};

TEST_F(ResultsFolderTest, FreshSweep_FolderHoldingResults_RefusedAndLeftAsItWas) {
    // Each name stands alone in a folder of its own, so each must be enough by itself to have the
    // sweep refused.
    for (const char* name : {"results.csv", "baselines.csv", "meta.json", "summary.md"}) {
        const std::string out = std::string("held-") + name;
        sweep::MakeFolders(dir / out);
        WriteFile(dir / (out + "/" + name), "someone's data\n");
        EXPECT_EQ("ERROR: " + (dir / out) + "/ already holds " + name +
                      "; finish that sweep with --resume, or give another --out (--force replaces it).\n",
                  FatalMessage([&] { Sweep(Args(out), FakeCoder{}); }));
        // The refusal has to come before anything is opened for writing, or the text here would be
        // gone.
        EXPECT_EQ("someone's data\n", ReadFile(dir / (out + "/" + name)));
    }
}

// The folder "once" is the yardstick: rows kept from the first sweep into "twice", or new ones
// added after them, would make the tables differ. The seconds vary from sweep to sweep and are
// taken out first.
TEST_F(ResultsFolderTest, Force_ReplacesAnEarlierSweep) {
    ASSERT_EQ(0, Sweep(Args("once"), FakeCoder{}));
    ASSERT_EQ(0, Sweep(Args("twice"), FakeCoder{}));
    ASSERT_EQ(0, Sweep(Args("twice", {"--force"}), FakeCoder{}));
    EXPECT_EQ(WithoutSeconds(Rows("once")), WithoutSeconds(Rows("twice")));
    EXPECT_EQ(Rows("once", "baselines.csv"), Rows("twice", "baselines.csv"));
    EXPECT_TRUE(MetaOf("twice").finished);
}

TEST_F(ResultsFolderTest, Resume_FolderOfAnotherSweep_RefusedSayingWhatDiffers) {
    std::atomic<int> calls{0};
    // The fake coder interrupts the sweep at its third call, and the sweep then returns 130, the
    // shell's status for a program ended by SIGINT (128 + 2). The folder now holds a sweep that
    // may be resumed.
    ASSERT_EQ(130, Sweep(Args("cut", {"--jobs", "1"}), FakeCoder{&calls, 3}));
    const std::string meta = ReadFile(dir / "cut/meta.json");
    // Each case changes one part of the plan and leaves the rest alone, and `part` is the word the
    // message must use for it. The case for the images is written out in full because Args always
    // names the whole folder.
    struct Case {
        std::vector<std::string> args;
        const char* part;
    } cases[] = {
        {Args("cut", {"--n", "2-5"}), "values of N"},
        {Args("cut", {"--coders", "gapcode"}), "coders"},
        {Args("cut", {"--modes", "inter"}), "modes"},
        {Args("cut", {"--rounds", "1"}), "rounds"},
        {{"--coders", "gapcode,ctxcodec", "--n", "2-4", "--rounds", "1,2", "--out", dir / "cut", dir / "images/a.pgm"},
         "images"},
        {Args("cut", {"--shard", "1/2"}), "shards"},
    };
    for (Case& c : cases) {
        c.args.push_back("--resume");
        EXPECT_EQ("ERROR: " + (dir / "cut") + "/ holds another sweep: the " + c.part +
                      " differ; resume it with the command line that started it, or give another --out.\n",
                  FatalMessage([&] { Sweep(c.args, FakeCoder{}); }));
        // A refused resume must not touch meta.json: the cases after it compare against the same
        // file, and the right command line could still finish the sweep.
        EXPECT_EQ(meta, ReadFile(dir / "cut/meta.json")) << c.part;
    }
    // A meta.json that is not the runner's, or none beside the tables.
    WriteFile(dir / "cut/meta.json", "{\"program\": \"another\"}\n");
    EXPECT_EQ("ERROR: " + (dir / "cut") + "/meta.json cannot be resumed: it is not the meta.json of a sweep.\n",
              FatalMessage([&] { Sweep(Args("cut", {"--resume"}), FakeCoder{}); }));
    // With the file gone the reason changes from "not the meta.json of a sweep" to "could not be
    // read", although the tables are still there.
    std::remove((dir / "cut/meta.json").c_str());
    EXPECT_EQ("ERROR: " + (dir / "cut") + "/meta.json cannot be resumed: it could not be read.\n",
              FatalMessage([&] { Sweep(Args("cut", {"--resume"}), FakeCoder{}); }));
}

TEST_F(ResultsFolderTest, Lock_SecondSweepIntoTheFolder_RefusedAtOnce) {
    // A second sweep started while the first is in its runs.
    std::string second;
    // Two jobs may call the coder at the same moment. The exchange returns false to one call only,
    // so a single second sweep is started and only one thread writes `second`, which is read after
    // the first sweep has returned.
    std::atomic<bool> tried{false};
    const sweep::CoderCall nesting = [&](const mojette::CoderRequest& r, const mojette::ImageView& image,
                                         const Outputs& outputs) {
        // The second sweep runs inside the first one's coder call, while the first still holds the
        // folder. Both are in one process, so the lock must also hold between two openings of the
        // folder there, as flock's does and a POSIX record lock would not. It must also refuse at
        // once: waiting here would never end, as the first sweep waits for this call.
        if (!tried.exchange(true)) second = FatalMessage([&] { Sweep(Args("out"), FakeCoder{}); });
        return FakeCoder{}(r, image, outputs);
    };
    ASSERT_EQ(0, Sweep(Args("out", {"--jobs", "2"}), nesting));
    EXPECT_EQ("ERROR: another sweep is writing into " + (dir / "out") +
                  "/; wait for it to end, or give another --out.\n",
              second);
    // The refused sweep left the first one undisturbed, with its full 24 rows.
    EXPECT_EQ(24u, Rows("out").size());

    // The program: one line and status 1.
    sweep::MakeFolders(dir / "held");
    const int fd = open((dir / "held").c_str(), O_RDONLY | O_DIRECTORY);
    // The test takes the folder's lock itself. No other sweep runs and the folder is empty, so
    // only the lock can be the cause of the refusal.
    ASSERT_EQ(0, flock(fd, LOCK_EX | LOCK_NB));
    // Kept in a variable because argv holds pointers into these strings, which must outlive the
    // call of SweepMain.
    const std::vector<std::string> args = Args("held");
    std::vector<const char*> argv{"mojette-sweep"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    ::testing::internal::CaptureStderr();
    const int status = sweep::SweepMain(static_cast<int>(argv.size()), argv.data(), FakeCoder{});
    const std::string error = ::testing::internal::GetCapturedStderr();
    // Closing the descriptor gives up the lock, so it has to stay open until SweepMain has
    // returned.
    close(fd);
    EXPECT_EQ(1, status);
    EXPECT_EQ("ERROR: another sweep is writing into " + (dir / "held") +
                  "/; wait for it to end, or give another --out.\n",
              error);
    // The lock is taken before the tables are begun, so a refused sweep leaves none behind.
    EXPECT_FALSE(testing_support::FileExists(dir / "held/results.csv"));
}

// The program in a child process whose files may not grow past `limit`
// bytes, as on a disk that fills up: its status and standard error.
testing_support::RunResult SweepWithFileLimit(const std::vector<std::string>& args, long limit,
                                              const std::string& errors) {
    std::vector<const char*> argv{"mojette-sweep"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    // The limit holds for a whole process and, once the hard limit is lowered, an ordinary process
    // cannot raise it again. Set in the test program itself, it would bind every test that
    // follows.
    const pid_t child = fork();
    if (child == 0) {
        // Standard error goes to a file that the parent reads once the child has ended, so no pipe
        // has to be emptied meanwhile.
        const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        // A write past this limit raises SIGXFSZ, which by default ends the process. Only when
        // that signal is ignored or handled does the write fail with EFBIG, which is what the
        // caller of this helper expects to see reported.
        const rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        setrlimit(RLIMIT_FSIZE, &size);
        // _exit leaves at once: a return would carry on with the remaining tests in the child, and
        // exit would flush the stdio buffers copied from the parent a second time.
        _exit(sweep::SweepMain(static_cast<int>(argv.size()), argv.data(), FakeCoder{}));
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gets 1000 plus the signal's number, 1009 for SIGKILL, so it cannot
    // be mistaken for an exit status, which is at most 255.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status), ReadFile(errors)};
}

TEST_F(ResultsFolderTest, FullDisk_AppendFails_StopsOnWholeRowsUnfinishedAndResumeFinishes) {
    ASSERT_EQ(0, Sweep(Args("whole", {"--jobs", "2"}), FakeCoder{}));
    // Half the size of a complete table, so the limit is met partway through the rows.
    const long limit = static_cast<long>(std::filesystem::file_size(dir / "whole/results.csv")) / 2;
    // Only results.csv grows past the limit.
    ASSERT_GT(limit, static_cast<long>(std::filesystem::file_size(dir / "whole/baselines.csv")));
    // If meta.json or baselines.csv reached the limit too, the sweep could stop on that file and
    // the message would name another one. The 200 bytes leave room for a meta.json somewhat longer
    // than this one.
    ASSERT_GT(limit, static_cast<long>(std::filesystem::file_size(dir / "whole/meta.json")) + 200);

    const testing_support::RunResult run = SweepWithFileLimit(Args("full", {"--jobs", "2"}), limit, dir / "errors");
    EXPECT_EQ(1, run.status);
    // Takes the last line with its line end. The search starts before the final line end: in
    // "a\nb\n", of size 4, it starts at 2, finds the one at 1 and leaves "b\n". With a single
    // line, npos + 1 is 0 and the whole text is taken.
    const std::string last = run.output.substr(run.output.rfind('\n', run.output.size() - 2) + 1);
    EXPECT_EQ("ERROR: " + (dir / "full") + "/results.csv could not be written: " + std::strerror(EFBIG) +
                  "; the runs under way finished and no more started: --resume finishes the sweep.\n",
              last);
    // Whole rows only: the table written again from what reads back is the file itself.
    const std::string text = ReadFile(dir / "full/results.csv");
    const sweep::CsvTable table = ReadCsv(dir / "full/results.csv");
    // A row broken off by the failed write would be dropped or read back with fields missing, and
    // in neither case would writing it again give the same bytes.
    std::string again = sweep::CsvLine(table.header);
    for (const Record& r : table.rows) again += sweep::CsvLine(r);
    EXPECT_EQ(again, text);
    // Shows that the limit did bite: a sweep that had finished would have all 24.
    EXPECT_LT(table.rows.size(), 24u);
    EXPECT_FALSE(MetaOf("full").finished);

    // The limit ended with the child process. Resuming without --jobs is accepted, since the
    // number of jobs is not part of what makes two sweeps the same.
    ASSERT_EQ(0, Sweep(Args("full", {"--resume"}), FakeCoder{}));
    EXPECT_EQ(WithoutSeconds(Rows("whole")), WithoutSeconds(Rows("full")));
    EXPECT_EQ(Rows("whole", "baselines.csv"), Rows("full", "baselines.csv"));
    EXPECT_TRUE(MetaOf("full").finished);
}

TEST_F(ResultsFolderTest, Files_RunWhoseFilesWereNotWritten_FailedAndRedoneOnResume) {
    // Captured by reference, so the same coder loses its file in the first sweep and writes it in
    // the second.
    bool lose = true;
    const sweep::CoderCall writer = [&](const mojette::CoderRequest& r, const mojette::ImageView& image,
                                        const Outputs& outputs) {
        // The folder in this name does not exist, so the write fails while the coder itself goes
        // on to return good figures. The run must still not count as "ok".
        outputs.pgm(lose ? "no-such-folder/image.pgm" : "image.pgm", image.pixels, image.width, image.height);
        return FakeCoder{}(r, image, outputs);
    };
    const std::vector<std::string> args = {"--coders", "gapcode", "--modes", "intra", "--n", "2", "--files",
                                           "--out", dir / "out", dir / "images/a.pgm"};
    // A failed run is told in its row; the sweep as a whole still returns 0.
    ASSERT_EQ(0, Sweep(args, writer));
    ASSERT_EQ(1u, Rows("out").size());
    EXPECT_EQ("failed: ERROR: 1 output file could not be written under " + (dir / "out") +
                  "/files/001-a-gapcode-intra-N2/",
              Rows("out")[0][sweep::kStatus]);
    lose = false;
    std::vector<std::string> resumed = args;
    resumed.push_back("--resume");
    ASSERT_EQ(0, Sweep(resumed, writer));
    // Resuming replaced the failed row by that of the new run. Had it been kept as done, its
    // status would still be "failed".
    EXPECT_EQ("ok", Rows("out")[0][sweep::kStatus]);
}

TEST_F(ResultsFolderTest, Names_QuotesCommasAndLineEnds_ReadBackAndResumeMatchesThem) {
    sweep::MakeFolders(dir / "odd");
    // No comment line: the writer's would hold the name, line end and all.
    // Large enough for gapcode's coded file at N up to 4, as for the fake coder.
    std::string pgm = "P2\n12 5\n255\n";
    // Samples 0, 4, 8 up to 236, with a line end after every twelfth, the width of the image.
    for (int k = 0; k < 60; ++k) pgm += std::to_string(k * 4) + (k % 12 == 11 ? "\n" : " ");
    for (const char* name : {"two\nlines.pgm", "comma, \"quoted\".pgm"}) WriteFile(dir / (std::string("odd/") + name), pgm);
    const std::vector<std::string> args = {"--coders", "gapcode", "--modes", "intra", "--n", "2-4", "--jobs", "1",
                                           "--out", dir / "out", dir / "odd"};
    std::atomic<int> calls{0};
    // Of the six runs, two images with three values of N, four finish with one job: all three of
    // the "comma" image, which sorts first, and the first of "two\nlines.pgm". Both names are thus
    // in the table when it is resumed.
    ASSERT_EQ(130, Sweep(args, FakeCoder{&calls, 4}));
    std::vector<std::string> resumed = args;
    resumed.push_back("--resume");
    calls = 0;
    ASSERT_EQ(0, Sweep(resumed, FakeCoder{&calls, 0}));
    // Six runs less the four finished. A name that came back changed would match no planned run,
    // and its runs would be called again.
    EXPECT_EQ(2, calls.load());
    const std::vector<Record> rows = Rows("out");
    ASSERT_EQ(6u, rows.size());
    EXPECT_EQ("comma, \"quoted\".pgm", rows[0][sweep::kImage]);
    EXPECT_EQ("two\nlines.pgm", rows[5][sweep::kImage]);
}

TEST_F(ResultsFolderTest, TemporaryFiles_NamesOfTheirOwn) {
    // A name another process could use for its temporary file is left alone.
    sweep::MakeFolders(dir / "out/results.csv.tmp");
    ASSERT_EQ(0, Sweep(Args("out"), FakeCoder{}));
    EXPECT_EQ(24u, Rows("out").size());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "out/results.csv.tmp"));
    // The folder made above is let through; a plain file ending in .tmp would be a leftover of the
    // sweep's own.
    for (const auto& entry : std::filesystem::directory_iterator(dir / "out"))
        EXPECT_TRUE(entry.is_directory() || entry.path().extension() != ".tmp") << entry.path();
}

}  // namespace
