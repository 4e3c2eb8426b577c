// The runner with a stand-in coder: one row a run in a fixed order whatever
// the number of jobs or shards, refused and unreadable inputs as rows, an
// interrupted sweep finished by --resume, and merge's refusals.
#include "sweep/runner.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>

#include "codec/codec.hpp"
#include "input/image_input.hpp"
#include "parallel/cores.hpp"
#include "parallel/threads.hpp"
#include "sweep/baselines.hpp"
#include "sweep/bitmap_font.hpp"
#include "sweep/folder.hpp"
#include "tests/support/support.hpp"
#include "tests/sweep/sweep_support.hpp"

namespace {

using sweep::ReadCsv;
using sweep::Record;
using sweep_test::FakeCoder;
using sweep_test::Sweep;
using sweep_test::WithoutSeconds;
using testing_support::WorkDir;

// Two small images and a file that is no image, in one folder.
class RunnerTest : public ::testing::Test {
protected:
    // notes.txt has to be passed over without a row: the tests below count 24 rows, those of the
    // two images alone.
    void SetUp() override {
        sweep::MakeFolders(dir / "images");
        testing_support::WritePgm(dir / "images/a.pgm", 12, 10, testing_support::SmoothImage(12, 10), true);
        testing_support::WritePgm(dir / "images/b.pgm", 9, 11, testing_support::NoiseImage(9, 11, 4));
        testing_support::WriteFile(dir / "images/notes.txt", "not an image\n");
    }
    // Per image, gapcode in two modes and ctxcodec with two numbers of rounds, each over three
    // values of N, give 12 runs, so 24 in all. Options in `more` come after these.
    std::vector<std::string> Args(const std::string& out, std::vector<std::string> more = {}) const {
        std::vector<std::string> args{"--coders", "gapcode,ctxcodec", "--n", "2-4", "--rounds", "1,2", "--out",
                                      dir / out, dir / "images"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    std::vector<Record> Rows(const std::string& out, const char* table = "results.csv") const {
        return ReadCsv(dir / (out + "/" + table)).rows;
    }
    WorkDir dir;
};

// The runs at a time and each run's own threads share the usable CPUs: one
// thread a run when the runs fill them, the CPUs left over otherwise.
TEST_F(RunnerTest, Threads_RunsTimesTheirThreadsWithinTheUsableCores) {
    const int cores = parallel::UsableCores();
    for (int jobs : {1, 2, cores, 4 * cores}) {
        // The fake coder records here the largest number of threads it was given, so a single run
        // with too many would show.
        std::atomic<int> most{0};
        const std::string out = "jobs" + std::to_string(jobs);
        ASSERT_EQ(0, Sweep(Args(out, {"--jobs", std::to_string(jobs)}), FakeCoder{nullptr, 0, &most}));
        // More jobs than there is work cannot all be busy, so beyond 26 a larger --jobs must not
        // lower the threads further.
        const int atOnce = std::min(jobs, 26);  // 24 runs and 2 images' standard coders
        // With 8 cores, 2 jobs leave 8 / 2 = 4 threads a run, or fewer if the default count is
        // lower. 32 jobs count as 26, and 8 / 26 = 0 is raised to 1.
        const int expected = std::max(1, std::min(parallel::DefaultThreadCount(), cores / atOnce));
        EXPECT_EQ(most, expected) << jobs << " jobs";
        std::string meta;
        ASSERT_TRUE(sweep::ReadText(dir / (out + "/meta.json"), &meta));
        // The comma belongs to the text sought: without it, an expected 1 would also be found in
        // "16".
        EXPECT_NE(meta.find("\"threads_per_run\": " + std::to_string(expected) + ","), std::string::npos) << meta;
        EXPECT_NE(meta.find("\"cores\": " + std::to_string(cores) + ","), std::string::npos) << meta;
    }
}

TEST_F(RunnerTest, Sweep_TwoImages_OneRowPerRunInPlanOrderWithFigures) {
    // With three jobs the runs may end in any order, so the order checked below must come from the
    // plan and not from which run ended first.
    ASSERT_EQ(0, Sweep(Args("out", {"--jobs", "3"}), FakeCoder{}));
    const sweep::CsvTable table = ReadCsv(dir / "out/results.csv");
    EXPECT_EQ(sweep::ResultHeader(), table.header);
    // Per image: gapcode intra and inter, then ctxcodec's rounds, each over N = 2..4.
    std::vector<std::string> expected;
    for (const char* image : {"a.pgm", "b.pgm"}) {
        for (const char* form : {"intra", "inter"})
            for (int N = 2; N <= 4; ++N) expected.push_back(std::string(image) + " gapcode " + form + " " + std::to_string(N));
        for (int rounds = 1; rounds <= 2; ++rounds)
            for (int N = 2; N <= 4; ++N)
                expected.push_back(std::string(image) + " ctxcodec " + std::to_string(rounds) + " " + std::to_string(N));
    }
    std::vector<std::string> got;
    // A row fills either its mode or its rounds, so joining the two gives whichever is there. The
    // image is cut after its last slash; without one, npos + 1 is 0 and the whole name stays.
    for (const Record& r : table.rows)
        got.push_back(r[sweep::kImage].substr(r[sweep::kImage].rfind('/') + 1) + " " + r[sweep::kCoder] + " " +
                      r[sweep::kMode] + r[sweep::kRounds] + " " + r[sweep::kN]);
    EXPECT_EQ(expected, got);

    const Record& first = table.rows[0];  // a.pgm gapcode intra N = 2
    EXPECT_EQ("12", first[sweep::kWidth]);
    EXPECT_EQ("10", first[sweep::kHeight]);
    EXPECT_EQ("255", first[sweep::kMaxval]);
    EXPECT_EQ("pgm", first[sweep::kInput]);
    EXPECT_EQ("120", first[sweep::kPixels]);
    EXPECT_EQ("320", first[sweep::kBins]);
    // The same request made directly to the fake coder. The figures are compared exactly after
    // their way through text, so the table must write enough digits for a double to read back
    // unchanged. The temporary image lasts until the end of this statement, which covers the call.
    const mojette::CoderResult fake =
        FakeCoder{}({mojette::Coder::gapcode, 12, 10, 2, 0, 1},
                    {testing_support::SmoothImage(12, 10).data(), 12, 10}, Outputs::Silent());
    EXPECT_EQ(fake.bpp, std::stod(first[sweep::kBpp]));
    EXPECT_EQ(fake.ratioRaw, std::stod(first[sweep::kRatioRaw]));
    EXPECT_EQ("yes", first[sweep::kRebuilt]);  // its coded file decoded again
    EXPECT_EQ("ok", first[sweep::kStatus]);
    // Row 6 is the first after gapcode's two modes with three values of N each.
    EXPECT_EQ("yes", table.rows[6][sweep::kRebuilt]);  // ctxcodec checks its rebuilt image

    // Every coder that writes a file gives it, decoded again.
    const std::vector<int> pixels = testing_support::SmoothImage(12, 10);
    const mojette::CoderRequest gap{mojette::Coder::gapcode, 12, 10, 2, 0, 0};
    // Encoding the same image here gives the size independently of the sweep, so the column must
    // hold the length of the real coded file and not a figure of the fake coder.
    EXPECT_EQ(std::to_string(codec::EncodeImage(gap, pixels.data()).size()), first[sweep::kFileBytes]);
    const Record& coded = table.rows[6];  // a.pgm ctxcodec 1 round N = 2
    const std::size_t bytes = codec::EncodeImage(pixels.data(), 12, 10, 2, 1).size();
    EXPECT_EQ(std::to_string(bytes), coded[sweep::kFileBytes]);
    // Bits per pixel of the file: 60 bytes would be 8 * 60 / 120 = 4.
    EXPECT_DOUBLE_EQ(8.0 * static_cast<double>(bytes) / 120.0, std::stod(coded[sweep::kFileBpp]));
    EXPECT_EQ("ok", coded[sweep::kStatus]);
}

TEST_F(RunnerTest, Sweep_RunOutsideCoderLimits_RowRefusedWithMessageAndSweepGoesOn) {
    ASSERT_EQ(0, Sweep(Args("out"), FakeCoder{}));
    int refused = 0;
    for (const Record& r : Rows("out")) {
        // The one combination that the fake coder turns down. The mode is part of the test, since
        // intra with N = 3 has to succeed.
        const bool outside = r[sweep::kMode] == "inter" && r[sweep::kN] == "3";
        EXPECT_EQ(outside ? "refused: ERROR: the fake coder, INTER with N = 3, is refused." : "ok", r[sweep::kStatus]);
        if (outside) {
            ++refused;
            // A refused run has no figures, and its cells stay empty rather than hold a 0 that
            // would read as a result.
            EXPECT_EQ("", r[sweep::kBpp]);
        }
    }
    // One refusal for each of the two images.
    EXPECT_EQ(2, refused);
}

TEST_F(RunnerTest, Sweep_AnyJobsOrShards_SameRowsApartFromSeconds) {
    ASSERT_EQ(0, Sweep(Args("one", {"--jobs", "1"}), FakeCoder{}));
    ASSERT_EQ(0, Sweep(Args("many", {"--jobs", "8"}), FakeCoder{}));
    // Everything but the measured time has to be the same, the order of the rows included.
    EXPECT_EQ(WithoutSeconds(Rows("one")), WithoutSeconds(Rows("many")));
    for (int K = 1; K <= 3; ++K)
        ASSERT_EQ(0, Sweep(Args("s" + std::to_string(K), {"--shard", std::to_string(K) + "/3", "--jobs", "2"}),
                           FakeCoder{}));
    // Each slice holds its share, and the slices share no run.
    std::set<std::string> keys;
    // Inserting a key already in the set gives false, so a run done by two shards fails here.
    for (int K = 1; K <= 3; ++K)
        for (const Record& r : Rows("s" + std::to_string(K))) EXPECT_TRUE(keys.insert(sweep::RowKey(r)).second);
    // The shards are given out of order on purpose: merge has to put the rows back in the order of
    // the plan, not in that of its arguments.
    ASSERT_EQ(0, Sweep({"merge", dir / "s2", dir / "s1", dir / "s3", "--out", dir / "merged"}, FakeCoder{}));
    EXPECT_EQ(WithoutSeconds(Rows("one")), WithoutSeconds(Rows("merged")));
    EXPECT_EQ(Rows("one", "baselines.csv"), Rows("merged", "baselines.csv"));
    std::string summaryOne, summaryMerged;
    ASSERT_TRUE(sweep::ReadText(dir / "one/summary.md", &summaryOne));
    ASSERT_TRUE(sweep::ReadText(dir / "merged/summary.md", &summaryMerged));
    // Compared as whole texts, so the summary can hold nothing that changes from sweep to sweep,
    // such as the seconds.
    EXPECT_EQ(summaryOne, summaryMerged);
}

TEST_F(RunnerTest, Merge_ShardMissingOrRepeatedOrUnfinished_Refused) {
    for (int K = 1; K <= 2; ++K)
        ASSERT_EQ(0, Sweep(Args("s" + std::to_string(K), {"--shard", std::to_string(K) + "/2"}), FakeCoder{}));
    // Folder names are relative to `dir`. With s1 alone the set is incomplete; in the second case
    // it is complete but s1 comes twice, and that has to be refused as well.
    struct Case {
        std::vector<std::string> folders;
        std::string error;
    } cases[] = {
        {{"s1"}, "ERROR: shard 2/2 is missing.\n"},
        {{"s1", "s2", "s1"}, "ERROR: shard 1/2 is given twice: " + (dir / "s1") + " and " + (dir / "s1") + ".\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"merge"};
        for (const std::string& f : c.folders) args.push_back(dir / f);
        args.insert(args.end(), {"--out", dir / "merged"});
        EXPECT_EQ(c.error, testing_support::FatalMessage([&] { Sweep(args, FakeCoder{}); }));
    }
    std::atomic<int> calls{0};
    // Stopped after two runs, as 130 tells. It is shard 1/2, which together with s2 makes a full
    // set, so its being unfinished is the only ground for refusing it.
    ASSERT_EQ(130, Sweep(Args("cut", {"--shard", "1/2", "--jobs", "1"}), FakeCoder{&calls, 2}));
    EXPECT_EQ("ERROR: " + (dir / "cut") + " holds an unfinished sweep: finish it with --resume first.\n",
              testing_support::FatalMessage([&] { Sweep({"merge", dir / "cut", dir / "s2", "--out", dir / "m"}, FakeCoder{}); }));
    // A run lost from a shard's table is missing from the merge.
    sweep::CsvTable s2 = ReadCsv(dir / "s2/results.csv");
    // The meta.json of s2 still says finished, so merge can notice the loss only by checking the
    // table against the runs planned for the shard. The last row of s2 is also the last run of the
    // plan, the one named in the message.
    s2.rows.pop_back();
    sweep::WriteCsv(dir / "s2/results.csv", s2);
    EXPECT_EQ("ERROR: " + (dir / "s2") + "/results.csv lacks the run " + "b.pgm" +
                  " ctxcodec 2 rounds N = 4 of shard 2/2.\n",
              testing_support::FatalMessage([&] { Sweep({"merge", dir / "s1", dir / "s2", "--out", dir / "m"}, FakeCoder{}); }));
}

TEST_F(RunnerTest, Sweep_UnreadableImage_OneErrorRowAndOthersRunThenStatusOne) {
    // The header promises 4 x 4 = 16 samples and two follow. Header and samples make 3 + 4 + 4 + 2
    // = 13 bytes, the number in the message.
    testing_support::WriteFile(dir / "images/c.pgm", "P5\n4 4\n255\nab");
    // The rows are written, then the sweep ends as an error, so that a script notices.
    EXPECT_EQ("ERROR: 1 of the 3 images could not be read; their rows in " + (dir / "out") + "/results.csv say why.\n",
              testing_support::FatalMessage([&] { Sweep(Args("out"), FakeCoder{}); }));
    std::string why;
    sweep::Meta meta;
    ASSERT_TRUE(sweep::ReadMeta(dir / "out/meta.json", &meta, &why)) << why;
    // Finished although an image could not be read: its error row is its result, and no run is
    // left to do.
    EXPECT_TRUE(meta.finished);
    const std::vector<Record> rows = Rows("out");
    // 12 runs for each of the two good images and a single row, not 12, for the bad one. It comes
    // last because c.pgm sorts after the others.
    ASSERT_EQ(2u * 12 + 1, rows.size());
    const Record& error = rows.back();
    EXPECT_EQ("c.pgm", error[sweep::kImage]);  // the name in its folder: the results folder moves
    EXPECT_EQ("", error[sweep::kCoder]);
    EXPECT_EQ("error: ERROR: " + (dir / "images/c.pgm") +
                  " holds 13 bytes, too few for the samples of its 4 x 4 pixels.",
              error[sweep::kStatus]);
    const std::vector<Record> baselines = Rows("out", "baselines.csv");
    // The table of the standard coders follows the same rule: a row per method for a good image,
    // one row in all for the bad one, with the same status.
    ASSERT_EQ(2u * std::size(sweep::kBaselineMethods) + 1, baselines.size());
    EXPECT_EQ(error[sweep::kStatus], baselines.back()[sweep::kBStatus]);
}

TEST_F(RunnerTest, Resume_AfterInterruption_FinishesWithTheSameRows) {
    ASSERT_EQ(0, Sweep(Args("whole", {"--jobs", "2"}), FakeCoder{}));
    std::atomic<int> calls{0};
    // The fifth call interrupts the sweep. With two jobs another run may be under way by then and
    // is still written, so the number of finished rows is only bounded below.
    EXPECT_EQ(130, Sweep(Args("cut", {"--jobs", "2"}), FakeCoder{&calls, 5}));
    // Read before the table is damaged, to know how many runs the resumed sweep may skip.
    const std::vector<Record> finished = Rows("cut");
    EXPECT_GE(finished.size(), 5u);
    EXPECT_LT(finished.size(), 24u);
    // A row cut short by a hard stop is dropped on resume.
    std::string text;
    ASSERT_TRUE(sweep::ReadText(dir / "cut/results.csv", &text));
    // The fragment has neither its remaining columns nor a line end. If it were kept, the next row
    // would be appended to the same line.
    testing_support::WriteFile(dir / "cut/results.csv", text + "b.pgm,9,11,25");
    calls = 0;
    ASSERT_EQ(0, Sweep(Args("cut", {"--resume", "--jobs", "3"}), FakeCoder{&calls, 0}));
    // Exactly the missing runs are called: no finished row is done again, and the fragment does
    // not count as one.
    EXPECT_EQ(24 - static_cast<int>(finished.size()), calls.load());
    EXPECT_EQ(WithoutSeconds(Rows("whole")), WithoutSeconds(Rows("cut")));
    EXPECT_EQ(Rows("whole", "baselines.csv"), Rows("cut", "baselines.csv"));
}

TEST_F(RunnerTest, Files_EveryRunWritesUnderItsOwnFolder) {
    const sweep::CoderCall writer = [](const mojette::CoderRequest& r, const mojette::ImageView& image,
                                       const Outputs& outputs) {
        // Every run writes the same name, so without a folder for each run the files would replace
        // one another.
        outputs.pgm("image.pgm", image.pixels, image.width, image.height);
        return FakeCoder{}(r, image, outputs);
    };
    ASSERT_EQ(0, Sweep({"--coders", "gapcode", "--modes", "inter", "--n", "2,4", "--files", "--out", dir / "out",
                        dir / "images/a.pgm"},
                       writer));
    // The folder's name is made of the image's number and its name without the ending, then the
    // coder, the mode and N.
    for (const char* run : {"001-a-gapcode-inter-N2", "001-a-gapcode-inter-N4"})
        EXPECT_TRUE(testing_support::FileExists(dir / ("out/files/" + std::string(run) + "/image.pgm"))) << run;
}

TEST_F(RunnerTest, Previews_InputAndResidualSheet_ClippedAndTemporaryFilesGone) {
    // Two residual "projections" of raw values, as the coders write them with offset 128.
    const sweep::CoderCall writer = [](const mojette::CoderRequest& r, const mojette::ImageView& image,
                                       const Outputs& outputs) {
        // Each value gets 128 added and is then held within 0..255: -5 becomes 123, 0 becomes 128,
        // and 128 and 300 both end at 255.
        const int first[] = {-5, 0, 128, 300};
        // Another width than the first, 3 by 2, so that mixing up the two shapes would show. -1000
        // is held at 0, and 7, 9 and 10 become 135, 137 and 138.
        const int second[] = {-1000, 255, 256, 7, 9, 10};
        outputs.offsetPgm("projINTER-0.pgm", first, 2, 2, 128);
        outputs.offsetPgm("projINTER-1.pgm", second, 3, 2, 128);
        outputs.pgm("image.pgm", image.pixels, image.width, image.height);
        return FakeCoder{}(r, image, outputs);
    };
    // Asks for --previews without --files, so the coder's own images serve only to make the sheet
    // and are not to be kept.
    ASSERT_EQ(0, Sweep({"--coders", "gapcode", "--modes", "inter", "--n", "2", "--previews", "--out", dir / "out",
                        dir / "images/a.pgm"},
                       writer));
    const InputImage input = ReadInputImage(dir / "out/previews/001-a.png");
    // The preview of the input has to hold the same samples as the image that was swept, with no
    // scaling.
    EXPECT_EQ(testing_support::SmoothImage(12, 10), input.pixels);
    const InputImage sheet = ReadInputImage(dir / "out/previews/001-a-gapcode-inter-N2.png");
    // A title band, then the tiles side by side under their captions, each in
    // a cell as wide as its caption ("INTER-0": 7 glyphs of 8 pixels less 2,
    // and 3 of padding each side) with a 4-column gap, then the grey scale.
    const int band = sweep::TextHeight(2) + 6, cell = sweep::TextWidth("INTER-0", 2) + 6;
    auto at = [&](int x, int y) { return sheet.pixels[static_cast<std::size_t>(y) * sheet.width + x]; };
    // The first tile starts at the left edge, below two bands: the title's and the captions'.
    const std::vector<int> first = {at(0, 2 * band), at(1, 2 * band), at(0, 2 * band + 1), at(1, 2 * band + 1)};
    EXPECT_EQ((std::vector<int>{123, 128, 255, 255}), first);
    std::vector<int> second;
    for (int y : {0, 1})
        for (int x = 0; x < 3; ++x) second.push_back(at(cell + 4 + x, 2 * band + y));
    EXPECT_EQ((std::vector<int>{0, 255, 255, 135, 137, 138}), second);
    // The tile is two columns wide, so x = 2 is the first column beside it. It is mid-grey, the
    // level of a residual of 0.
    EXPECT_EQ(128, at(2, 2 * band));  // the cell beside its narrower tile
    // Ink in the title and in each caption, on white paper.
    auto inked = [&](int x0, int y0, int w) {
        int ink = 0;
        for (int y = y0; y < y0 + band; ++y)
            for (int x = x0; x < x0 + w; ++x) ink += at(x, y) == 0;
        return ink;
    };
    // Only lower bounds: they show that text was drawn without tying the test to the shapes of the
    // glyphs.
    EXPECT_GT(inked(0, 0, sheet.width), 50);
    EXPECT_GT(inked(0, band, cell), 20);
    EXPECT_GT(inked(cell + 4, band, cell), 20);
    // The last column of the first caption's cell is padding, so it stays paper.
    EXPECT_EQ(255, at(cell - 1, band));
    // The scale: a ramp of every level 0..255 under the tiles.
    const int ramp = 2 * band + 2 + 4 + 3;
    for (int v = 0; v < 256; ++v) ASSERT_EQ(v, at(3 + v, ramp)) << v;
    // The height is checked exactly, so nothing more may follow the scale and the line of text
    // below it.
    EXPECT_EQ(ramp + 10 + 5 + sweep::TextHeight(2) + 3, sheet.height);
    // The run's images were gathered in this hidden folder, which has to be gone once the sheet is
    // made.
    EXPECT_FALSE(testing_support::FileExists(dir / "out/previews/.run-001-a-gapcode-inter-N2"));
}

TEST_F(RunnerTest, Progress_NotATerminal_OneLineEveryTenthOfTheRuns) {
    // A temporary file is no terminal, which selects the plain lines. It also goes away by itself
    // when closed.
    std::FILE* progress = std::tmpfile();
    ASSERT_NE(nullptr, progress);
    std::vector<const char*> argv{"mojette-sweep"};
    const std::vector<std::string> args = Args("out");
    for (const std::string& a : args) argv.push_back(a.c_str());
    const sweep::CommandLine line = sweep::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    // Called directly because the progress has to go to this stream. `line` comes from argv, whose
    // strings live in `args` until the end of the test.
    ASSERT_EQ(0, sweep::RunSweep(line, FakeCoder{}, nullptr, progress));
    // Going back to the start is also what the C library requires between writing to a stream and
    // reading from it.
    std::rewind(progress);
    std::vector<std::string> lines;
    char text[256];
    while (std::fgets(text, sizeof text, progress)) lines.emplace_back(text);
    std::fclose(progress);
    ASSERT_EQ(10u, lines.size());
    // A tenth of 24 is 2.4, so the first line comes once 3 runs are done, and the tenth at 24.
    EXPECT_EQ(0u, lines[0].find("mojette-sweep: 3 of 24 runs done, ")) << lines[0];
    EXPECT_EQ(0u, lines[9].find("mojette-sweep: 24 of 24 runs done, ")) << lines[9];
    // After the last run nothing is left to wait for, so the estimate must be zero.
    EXPECT_NE(std::string::npos, lines[9].find(" runs/s, 0:00 left\n")) << lines[9];
}

TEST_F(RunnerTest, Seconds_CoverTheCoderCall) {
    // A call that lasts at least 20 ms, whatever the machine: the column may not miss it.
    const sweep::CoderCall slow = [](const mojette::CoderRequest& r, const mojette::ImageView& image,
                                     const Outputs& outputs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return FakeCoder{}(r, image, outputs);
    };
    ASSERT_EQ(0, Sweep({"--coders", "stdcode", "--modes", "intra", "--n", "2", "--out", dir / "out", dir / "images/a.pgm"},
                       slow));
    const std::vector<Record> rows = Rows("out");
    ASSERT_EQ(1u, rows.size());
    // Only a lower bound: sleep_for never returns early, whereas an upper bound would depend on
    // how busy the machine is. It also shows that the text keeps enough decimals for times this
    // short.
    EXPECT_GE(std::stod(rows[0][sweep::kSeconds]), 0.020);
}

TEST_F(RunnerTest, FailedRuns_RowsOfTheirOwnAndTriedAgainOnResume) {
    // A coder that throws past its refusals, and a run whose files' folder is taken by a file.
    const sweep::CoderCall throwing = [](const mojette::CoderRequest& r, const mojette::ImageView& image,
                                         const Outputs& outputs) {
        // A plain exception, not one of the coder's refusals. It must end up in the row of its run
        // and not end the sweep.
        if (r.N == 4) throw std::runtime_error("the disk is on fire");
        return FakeCoder{}(r, image, outputs);
    };
    sweep::MakeFolders(dir / "out/files");
    // A file has the name that the run with N = 2 needs for its folder. The results folder exists
    // already, but holds none of the sweep's own tables, so a fresh sweep is still accepted.
    testing_support::WriteFile(dir / "out/files/001-a-gapcode-inter-N2", "in the way");
    const std::vector<std::string> args = {"--coders", "gapcode", "--modes", "inter", "--n", "2-4", "--files",
                                           "--out", dir / "out", dir / "images/a.pgm"};
    // Two failures and a refusal, and still 0: the rows tell what became of each run.
    ASSERT_EQ(0, Sweep(args, throwing));
    std::vector<std::string> statuses;
    for (const Record& r : Rows("out")) statuses.push_back(r[sweep::kN] + " " + r[sweep::kStatus]);
    EXPECT_EQ((std::vector<std::string>{
                  "2 failed: ERROR: " + (dir / "out/files/001-a-gapcode-inter-N2") + " is not a folder.",
                  "3 refused: ERROR: the fake coder, INTER with N = 3, is refused.", "4 failed: the disk is on fire"}),
              statuses);
    // Clears the way for N = 2. The resumed sweep below uses the plain fake coder, which does not
    // throw for N = 4.
    std::remove((dir / "out/files/001-a-gapcode-inter-N2").c_str());
    std::atomic<int> calls{0};
    std::vector<std::string> resumed = args;
    resumed.push_back("--resume");
    ASSERT_EQ(0, Sweep(resumed, FakeCoder{&calls, 0}));
    // The two failed runs are called again. The refused one is not: a refusal is a lasting answer
    // to the same request, so its row stays as it is.
    EXPECT_EQ(2, calls.load());
    statuses.clear();
    // The new rows stand in the places of the old ones, in the order of N, with no failed row left
    // beside them.
    for (const Record& r : Rows("out")) statuses.push_back(r[sweep::kN] + " " + r[sweep::kStatus]);
    EXPECT_EQ((std::vector<std::string>{"2 ok", "3 refused: ERROR: the fake coder, INTER with N = 3, is refused.", "4 ok"}),
              statuses);
}

}  // namespace
