// merge takes only the whole shards of one sweep: each fault in a shard's
// folder is refused with one line naming the shard and what is wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "sweep/folder.hpp"
#include "tests/support/support.hpp"
#include "tests/sweep/sweep_support.hpp"

namespace {

using sweep::ReadCsv;
using sweep::Record;
using sweep_test::FakeCoder;
using sweep_test::Sweep;
using testing_support::WorkDir;

// Edits of a table in place.
void EditTable(const std::string& path, const std::function<void(std::vector<Record>&)>& edit) {
    // Reads the whole table and writes it back, so everything but the rows stays as it was read.
    // The edit may add, drop or change rows freely.
    sweep::CsvTable table = ReadCsv(path);
    edit(table.rows);
    sweep::WriteCsv(path, table);
}

void Replace(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = testing_support::ReadFile(path);
    // Only the first match is replaced. If there is none, the ASSERT marks the test as failed and
    // leaves this function before the file is written, but the caller goes on.
    const std::size_t at = text.find(from);
    ASSERT_NE(std::string::npos, at) << from;
    testing_support::WriteFile(path, text.replace(at, from.size(), to));
}

// The plan has 24 runs, 12 for each image: two modes of gapcode and two round counts of ctxcodec,
// each with N = 2, 3 and 4. N varies fastest, so gapcode intra on a.pgm with N = 2 is run 0 of
// shard 1, and with N = 3 it is run 1 of shard 2.
TEST(Merge, FaultyShard_RefusedNamingTheShardAndTheFault) {
    WorkDir dir;
    sweep::MakeFolders(dir / "images");
    testing_support::WritePgm(dir / "images/a.pgm", 12, 10, testing_support::SmoothImage(12, 10), true);
    testing_support::WritePgm(dir / "images/b.pgm", 9, 11, testing_support::NoiseImage(9, 11, 4));
    // Shard 1 holds the even runs and both images' baselines (their first runs, 0 and 12).
    for (int K = 1; K <= 2; ++K)
        ASSERT_EQ(0, Sweep({"--coders", "gapcode,ctxcodec", "--n", "2-4", "--rounds", "1,2", "--shard",
                            std::to_string(K) + "/2", "--out", dir / ("s" + std::to_string(K)), dir / "images"},
                           FakeCoder{}));
    // The cases damage copies named c1 and c2. The lambdas hold these strings by reference, so
    // they have to live until the loop is over.
    const std::string s1 = dir / "c1", s2 = dir / "c2", a = "a.pgm", b = "b.pgm";  // the names the tables give them
    // Taken from the suite itself, so that the edit of meta.json finds its text whatever the
    // version is.
    std::string version = sweep::SweepVersion();
    // The edit damages the copies, and error is the complete message expected, line end included.
    // Edits by row number rely on the order of the tables: row 3 of shard 1's baselines is the png
    // row of a.pgm.
    struct Case {
        std::function<void()> edit;
        std::string error;
    } cases[] = {
        {[&] { EditTable(s1 + "/results.csv", [](auto& rows) { rows.push_back(rows[0]); rows.back()[sweep::kImage] = "c.pgm"; }); },
         "ERROR: " + s1 + "/results.csv holds a row outside the plan of shard 1/2: c.pgm gapcode intra N = 2.\n"},
        {[&] {
             // The row is read before it is erased. Afterwards both shards together still hold
             // every run once, so the fault shows only if each shard is checked against its own
             // part of the plan.
             Record moved = ReadCsv(s2 + "/results.csv").rows[0];
             EditTable(s2 + "/results.csv", [](auto& rows) { rows.erase(rows.begin()); });
             EditTable(s1 + "/results.csv", [&](auto& rows) { rows.push_back(moved); });
         },
         "ERROR: " + s1 + "/results.csv holds a row outside the plan of shard 1/2: " + a + " gapcode intra N = 3.\n"},
        {[&] { EditTable(s1 + "/results.csv", [](auto& rows) { rows.push_back(rows[0]); }); },
         "ERROR: " + s1 + "/results.csv holds the run " + a + " gapcode intra N = 2 twice.\n"},
        {[&] { EditTable(s2 + "/results.csv", [](auto& rows) { rows.pop_back(); }); },
         "ERROR: " + s2 + "/results.csv lacks the run " + b + " ctxcodec 2 rounds N = 4 of shard 2/2.\n"},
        {[&] { std::filesystem::remove(s2 + "/baselines.csv"); },
         "ERROR: " + s2 + "/baselines.csv is missing or not a table of this runner.\n"},
        {[&] { EditTable(s1 + "/baselines.csv", [](auto& rows) { rows.erase(rows.begin() + 3); }); },
         "ERROR: " + s1 + "/baselines.csv lacks the png row of " + a + ".\n"},
        {[&] { EditTable(s1 + "/baselines.csv", [](auto& rows) { rows.push_back(rows[3]); }); },
         "ERROR: " + s1 + "/baselines.csv holds the png row of " + a + " twice.\n"},
        {[&] {
             // Shard 2 plans no baselines, because the first runs of both images fall to shard 1,
             // so even a sound row is out of place here. Its baselines.csv must exist all the
             // same, as an earlier case shows.
             const Record row = ReadCsv(s1 + "/baselines.csv").rows[0];
             EditTable(s2 + "/baselines.csv", [&](auto& rows) { rows.push_back(row); });
         },
         "ERROR: " + s2 + "/baselines.csv holds a row outside the plan of shard 2/2: " + a + " entropy.\n"},
        {[&] { Replace(s2 + "/meta.json", "\"version\": \"" + version + "\"", "\"version\": \"0.0.1-other\""); },
         "ERROR: " + s1 + " and " + s2 + " hold shards of different sweeps: the suite versions differ.\n"},
        {[&] { Replace(s2 + "/meta.json", "\"n\": [2, 3, 4]", "\"n\": [2, 3, 5]"); },
         "ERROR: " + s1 + " and " + s2 + " hold shards of different sweeps: the values of N differ.\n"},
        {[&] { testing_support::WriteFile(s1 + "/meta.json", "{\"merged\": " + std::string(200000, '[')); },
         "ERROR: " + s1 + "/meta.json cannot be merged: it is no JSON object the runner can read.\n"},
        {[&] { Replace(s1 + "/meta.json", "\"shard\": 1,", "\"shard\": 1e300,"); },
         "ERROR: " + s1 + "/meta.json cannot be merged: its shard is out of range.\n"},
        {[&] { Replace(s1 + "/meta.json", "\"n\": [2, 3, 4]", "\"n\": [2, 3, -4e12]"); },
         "ERROR: " + s1 + "/meta.json cannot be merged: its n is out of range.\n"},
        {[&] { Replace(s1 + "/meta.json", "\"runs\": 12,", "\"runs\": 12.5,"); },
         "ERROR: " + s1 + "/meta.json cannot be merged: its runs is out of range.\n"},
    };
    int k = 0;
    for (const Case& c : cases) {
        // Each case starts from fresh copies, so faults do not add up. The old copies have to go
        // first, since copy fails on files that already exist.
        for (const char* shard : {"c1", "c2"}) std::filesystem::remove_all(dir / shard);
        std::filesystem::copy(dir / "s1", s1);
        std::filesystem::copy(dir / "s2", s2);
        // Among the edits of meta.json, 1e300 and -4e12 do not fit a 32-bit int, 12.5 is no whole
        // number, and 200000 open brackets have to end in a plain refusal, however deep the
        // nesting.
        c.edit();
        // A new output folder for each case, so that a results.csv found there can only come from
        // this merge.
        const std::string out = dir / ("m" + std::to_string(k++));
        // A merge that goes through yields "<no error>", which matches none of the expected
        // messages.
        EXPECT_EQ(c.error, testing_support::FatalMessage([&] { Sweep({"merge", s1, s2, "--out", out}, FakeCoder{}); }));
        EXPECT_FALSE(testing_support::FileExists(out + "/results.csv"));
    }
    // The shards as they were merge.
    for (const char* shard : {"c1", "c2"}) std::filesystem::remove_all(dir / shard);
    // The edits touched only c1 and c2, so s1 and s2 are still whole. Their merge shows that the
    // refusals came from the edits and not from the sweep itself.
    EXPECT_EQ(0, Sweep({"merge", dir / "s1", dir / "s2", "--out", dir / "merged"}, FakeCoder{}));
}

}  // namespace
