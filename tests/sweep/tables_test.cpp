// The runner's tables and lists: CSV records read back as written, the
// number lists of the command line, the plan's order and its slices.
#include <gtest/gtest.h>

#include <set>

#include "sweep/csv.hpp"
#include "sweep/json.hpp"
#include "sweep/options.hpp"
#include "sweep/plan.hpp"
#include "tests/support/support.hpp"

namespace {

using sweep::Record;

// CsvLine ends the record with a line end, and ParseCsv takes the first record of its text as the
// header, so a single written line comes back whole in `header`.
TEST(Csv, Record_AnyFieldText_ReadsBackAsWritten) {
    // The cases hold what forces quoting: commas, quotes, and line ends of both kinds. The record
    // {""} must come back as one empty field, not as a record with no fields.
    const Record cases[] = {
        {"plain", "", "1.5"},
        {"a,b", "say \"no\"", ",", "\"\""},
        {"refused: ERROR: P = 512, N = 9 gives 26 > 18 for the pair (0, 1). Use another N."},
        {""},
        {"two\nlines", "cr\r\nlf", "\n"},
    };
    for (const Record& fields : cases) {
        const std::string line = sweep::CsvLine(fields);
        ASSERT_EQ('\n', line.back());
        EXPECT_EQ(fields, sweep::ParseCsv(line).header) << line;
    }
    // A line end inside a field stays in its quotes.
    EXPECT_EQ("\"two\nlines\"\n", sweep::CsvLine({"two\nlines"}));
}

TEST(Csv, ReadCsv_LastLineCutShortOrWrongWidth_Dropped) {
    testing_support::WorkDir dir;
    // After the header, "1,2" is kept. "3" has one field where the header has two, so it goes. The
    // quoted comma and the quoted line end stay inside their fields, and the CR before a line end
    // is no part of "r". bad"quote,s has the right width but a quote inside an unquoted field. The
    // last record has two fields and closed quotes, yet no line end follows it, so it counts as
    // cut short.
    testing_support::WriteFile(dir / "t.csv", "a,b\n1,2\n3\n\"x,y\",4\n\"p\nq\",r\r\nbad\"quote,s\n5,\"6\n7\"");
    const sweep::CsvTable t = sweep::ReadCsv(dir / "t.csv");
    EXPECT_EQ((Record{"a", "b"}), t.header);
    EXPECT_EQ((std::vector<Record>{{"1", "2"}, {"x,y", "4"}, {"p\nq", "r"}}), t.rows);
}

TEST(Json, Object_WrittenStrings_ReadBack) {
    const std::string text = "{\"a\": " + sweep::JsonString("q\"uo\\te\n") + ", \"n\": [2, 3, 16], \"t\": true}";
    sweep::JsonObject o;
    ASSERT_TRUE(sweep::ParseJsonObject(text, &o));
    EXPECT_EQ("q\"uo\\te\n", o["a"].text);
    ASSERT_EQ(3u, o["n"].items.size());
    // Array items keep the order of the text, so the third of [2, 3, 16] is 16.
    EXPECT_EQ(16, o["n"].items[2].number);
    EXPECT_TRUE(o["t"].boolean);
    EXPECT_FALSE(sweep::ParseJsonObject("{\"a\": [1, 2}", &o));
}

TEST(Json, Object_MalformedOrTooDeep_Refused) {
    sweep::JsonObject o;
    ASSERT_TRUE(sweep::ParseJsonObject("{\"a\": {\"b\": [[1], {}]}, \"e\": \"\\u00e9\\r\\/\"}", &o));
    EXPECT_EQ("\xc3\xa9\r/", o["e"].text);
    for (const std::string& text : {"{\"a\": " + std::string(100000, '['), "{\"a\": [" + std::string(100, '[') +
                                   std::string(100, ']') + "]}", std::string("{\"a\": 1} x"),
                                   std::string("{\"a\": 1, \"a\": 2}"), std::string("{\"a\": \"\\u12\"}"),
                                   std::string("{\"a\": +1}"), std::string("{\"a\": 1e999}"),
                                   std::string("{\"a\": nan}"), std::string("{\"a\": \"\\q\"}"),
                                   std::string("{\"a\": \"tab\there\"}")})
        EXPECT_FALSE(sweep::ParseJsonObject(text, &o)) << text.substr(0, 40);
}

TEST(IntList, Text_ValuesOrRefusal) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<int> values;
    } cases[] = {
        {"2-12,16", true, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16}},
        {"8", true, {8}},
        {"4,2,4,3-3", true, {2, 3, 4}},
        {"", false, {}},
        {"3-", false, {}},
        {"-3", false, {}},
        {"5-2", false, {}},
        {"2,,3", false, {}},
        {"2x", false, {}},
        {"0", false, {}},  // below the lowest value, 1 here
    };
    for (const Case& c : cases) {
        std::vector<int> values;
        EXPECT_EQ(c.ok, sweep::ParseIntList(c.text, 1, 100, &values)) << c.text;
        // After a refusal the contents of `values` are left open, so they are compared for
        // accepted text only.
        if (c.ok) {
            EXPECT_EQ(c.values, values) << c.text;
        }
    }
}

// The pointers in `argv` borrow from `args`, which lives until the call returns. No null pointer
// closes the array, so the parser has to stop at argc.
sweep::Options Parsed(std::vector<std::string> args) {
    std::vector<const char*> argv{"mojette-sweep"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return sweep::ParseCommandLine(static_cast<int>(argv.size()), argv.data()).options;
}

TEST(CommandLine, Defaults_AllCodersBothModesNAndRounds) {
    const sweep::Options o = Parsed({"img.pgm"});
    // The number of lines in MOJETTE_CODERS; a coder added to that list changes it.
    EXPECT_EQ(11u, o.coders.size());
    EXPECT_EQ((std::vector<int>{0, 1}), o.modes);
    EXPECT_EQ((std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16}), o.ns);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), o.rounds);
    EXPECT_EQ("./sweep/", o.out);
    // The default follows the machine, so only its lower bound can be tested.
    EXPECT_GE(o.jobs, 1);
    EXPECT_EQ(1, o.shards);
    // Covers both ways of giving a value, --coders=LIST and --modes LIST. The coders stay in the
    // order given, although gapcode comes before stcode in the enum, and the folder "r" gains its
    // closing slash.
    const sweep::Options given = Parsed({"--coders=stcode,gapcode", "--modes", "inter", "--n", "4", "--jobs", "3",
                                         "--out", "r", "--shard", "2/5", "--resume", "a", "b"});
    EXPECT_EQ((std::vector<mojette::Coder>{mojette::Coder::stcode, mojette::Coder::gapcode}), given.coders);
    EXPECT_EQ((std::vector<int>{1}), given.modes);
    EXPECT_EQ("r/", given.out);
    EXPECT_EQ(2, given.shard);
    EXPECT_EQ(5, given.shards);
    EXPECT_TRUE(given.resume);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), given.inputs);
}

TEST(CommandLine, BadArguments_RefusedWithTheReason) {
    struct Case {
        std::vector<std::string> args;
        const char* first;  // the message's first line
    } cases[] = {
        {{}, "ERROR: no image or folder given."},
        {{"--coders", "gzip", "a"}, "ERROR: unknown coder 'gzip'."},
        {{"--modes", "both", "a"}, "ERROR: unknown mode (intra, inter) 'both'."},
        {{"--n", "2-x", "a"}, "ERROR: --n takes numbers and ranges such as 2-12,16, not '2-x'."},
        {{"--jobs", "0", "a"}, "ERROR: --jobs takes a positive number, not '0'."},
        {{"--shard", "3/2", "a"}, "ERROR: --shard takes K/M with 1 <= K <= M, not '3/2'."},
        {{"--fast", "a"}, "ERROR: unknown option '--fast'."},
        {{"a", "--n"}, "ERROR: a value is needed after '--n'."},
        {{"--files=yes", "a"}, "ERROR: no value is taken by '--files'."},
        {{"--out=", "a"}, "ERROR: --out takes a folder, not ''."},
        {{"merge", "s1"}, "ERROR: merge needs --out DIR."},
        {{"merge", "s1", "--n", "2", "--out", "m"}, "ERROR: merge takes only folders, --out and --force, not '--n'."},
        {{"merge", "", "--out", "m"}, "ERROR: merge takes folders, not ''."},
        {{"--resume", "--force", "a"}, "ERROR: --resume goes on with a sweep and --force starts it afresh: give one, not '--force'."},
    };
    for (const Case& c : cases) {
        const std::string message = testing_support::FatalMessage([&] { Parsed(c.args); });
        // Only the first line is compared, so the usage text that follows it can change without
        // touching the table.
        EXPECT_EQ(c.first, message.substr(0, message.find('\n'))) << message;
        EXPECT_NE(std::string::npos, message.find("usage: mojette-sweep")) << message;
    }
}

TEST(Plan, Tasks_ImageCoderFormNOrder_AndSlicesPartitionThem) {
    sweep::Plan plan;
    plan.images = {"x.pgm", "y.pgm"};
    plan.coders = {mojette::Coder::ctxrounds, mojette::Coder::lococode};
    plan.modes = {1};
    plan.ns = {2, 5};
    plan.rounds = {0, 3};
    const std::vector<sweep::Task> tasks = sweep::BuildTasks(plan);
    // For each image ctxrounds gives 2 rounds x 2 N = 4 tasks and lococode 1 mode x 2 N = 2, so 6
    // an image and 12 in all. N changes fastest: task 2 is the first with 3 rounds, task 4 the
    // first of lococode, and task 6 opens the second image.
    ASSERT_EQ(2u * (2 * 2 + 1 * 2), tasks.size());
    EXPECT_EQ("3", sweep::RoundsField(tasks[2]));
    EXPECT_EQ("", sweep::ModeField(tasks[2]));
    EXPECT_EQ(mojette::Coder::lococode, tasks[4].coder);
    EXPECT_EQ("inter", sweep::ModeField(tasks[4]));
    EXPECT_EQ(5, tasks[5].N);
    EXPECT_EQ(1, tasks[6].image);
    // 5 does not divide the 12 tasks, and 13 slices outnumber them, so at least one slice is
    // empty. Task numbers count from 0 but slices from 1. Each task must end with exactly one
    // owner: 0 would be a run lost, 2 a run done twice.
    for (int M : {1, 2, 5, 13}) {
        std::vector<int> owners(tasks.size(), 0);
        for (int K = 1; K <= M; ++K)
            for (std::size_t t = 0; t < tasks.size(); ++t) owners[t] += sweep::InShard(static_cast<long>(t), K, M);
        EXPECT_EQ(std::vector<int>(tasks.size(), 1), owners) << M;
    }
}

TEST(Plan, ExpandInputs_FolderImagesSortedFilesAsGiven) {
    testing_support::WorkDir dir;
    testing_support::WriteFile(dir / "output/b.png", "damaged");
    testing_support::WriteFile(dir / "output/a.pgm", "P5\n1 1\n255\n\x01");
    testing_support::WriteFile(dir / "output/noext", "P2\n1 1\n255\n1\n");
    testing_support::WriteFile(dir / "output/read.me", "words");
    // read.me is passed over when its folder is searched but kept when named itself, and the path
    // that does not exist is kept too. b.png is listed despite its damaged contents. a.pgm, found
    // in the folder and then named again, appears once, at its first place.
    const std::vector<std::string> got = sweep::ExpandInputs({dir / "output", dir / "output/read.me", dir / "none", dir / "output/a.pgm"});
    EXPECT_EQ((std::vector<std::string>{dir / "output/a.pgm", dir / "output/b.png", dir / "output/noext",
                                        dir / "output/read.me", dir / "none"}),
              got);
}

}  // namespace
