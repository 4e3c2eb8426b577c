// The runner's rows against the programs themselves: for a sample of runs of
// every coder, the built program on the same image and arguments prints the
// row's figures in its closing lines, or the row's refusal as its error.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "coders/coder_call.hpp"
#include "sweep/csv.hpp"
#include "sweep/rows.hpp"
#include "tests/support/support.hpp"
#include "tests/sweep/sweep_support.hpp"

namespace {

using sweep::Record;

// Parses the row's text and prints it again with two decimals, so a row's "3.14159" compares as
// the program's "3.14". An empty figure makes std::stod throw, so it cannot pass as a match.
std::string Fixed(const std::string& value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", std::stod(value));
    return text;
}

// The figures of the program's closing lines, formatted as it prints them.
struct Closing {
    // A figure stays empty when the output has no such text. The test then skips bpp, bpb and
    // bins, but compares both ratios in any case, so output without a ratio line fails.
    std::string ratioImage, ratioRaw, bpp, bpb, bins;
};

// Goes through all the output and lets a later matching line overwrite an earlier one, so the last
// of each kind counts.
Closing ReadClosing(const std::string& printed) {
    Closing c;
    std::istringstream lines(printed);
    std::string line;
    while (std::getline(lines, line)) {
        double a = 0, b = 0, p = 0, q = 0;
        long bins = 0, pixels = 0;
        const std::size_t at = line.find("-enc. compression ratio =");
        if (at != std::string::npos) {
            // The count tells how much of the line was there: two ratios alone give 2, "( 1.50
            // bpp)" after them gives 3, and only the full form with bpb gives 4.
            const int got = std::sscanf(line.c_str() + at, "-enc. compression ratio = %lf or %lf ( %lf bpp or %lf bpb)",
                                        &a, &b, &p, &q);
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", a);
            c.ratioImage = text;
            std::snprintf(text, sizeof text, "%.2f", b);
            c.ratioRaw = text;
            if (got >= 3) {
                std::snprintf(text, sizeof text, "%.2f", p);
                c.bpp = text;
            }
            if (got >= 4) {
                std::snprintf(text, sizeof text, "%.2f", q);
                c.bpb = text;
            }
        } else if (std::sscanf(line.c_str(), "filesize is %ld bins increased from %ld pixels", &bins, &pixels) == 2) {
            c.bins = std::to_string(bins);
        }
    }
    return c;
}

TEST(ProgramLines, SampleOfRuns_RowFiguresEqualTheProgramsClosingLines) {
    testing_support::WorkDir dir;
    const int P = 24, Q = 20;
    const std::string image = dir / "smooth.pgm";
    testing_support::WritePgm(image, P, Q, testing_support::SmoothImage(P, Q), true);
    ASSERT_EQ(0, sweep_test::Sweep({"--n", "2,3,5", "--rounds", "2", "--jobs", "4", "--out", dir / "out", image},
                                   [](const auto& r, const auto& view, const auto& outputs) {
                                       return mojette::RunCoder(r, view, outputs);
                                   }));
    const std::vector<Record> rows = sweep::ReadCsv(dir / "out/results.csv").rows;
    // The rows for three values of N: 48 with a mode and 9 with a number of rounds, 57 in all.
    ASSERT_EQ(8u * 2 * 3 + 3 * 1 * 3, rows.size());
    int compared = 0;
    for (const Record& row : rows) {
        // The program's last argument is the rounds for a row without a mode, otherwise 0 for
        // intra and 1 for inter.
        const std::string type = row[sweep::kMode].empty() ? row[sweep::kRounds] : (row[sweep::kMode] == "intra" ? "0" : "1");
        const std::string what = row[sweep::kCoder] + " N = " + row[sweep::kN] + " type " + type;
        const testing_support::RunResult run = testing_support::RunProgram(
            row[sweep::kCoder], {std::to_string(P), std::to_string(Q), image, row[sweep::kN], type}, dir.path());
        // Any status but "ok" is taken as a refusal here, so a row that says "failed: ..." fails
        // the comparison below.
        if (row[sweep::kStatus] != "ok") {
            EXPECT_EQ(1, run.status) << what;
            const std::size_t error = run.output.find("ERROR: ");
            ASSERT_NE(std::string::npos, error) << what;
            // Cuts from "ERROR: " up to the line end, leaving the line end out. With no line end
            // after it, the cut runs to the end of the output.
            const std::string message = run.output.substr(error, run.output.find('\n', error) - error);
            EXPECT_EQ("refused: " + message, row[sweep::kStatus]) << what;
            continue;
        }
        ASSERT_EQ(0, run.status) << what << "\n" << run.output;
        const Closing c = ReadClosing(run.output);
        EXPECT_EQ(c.ratioImage, Fixed(row[sweep::kRatioImage])) << what;
        EXPECT_EQ(c.ratioRaw, Fixed(row[sweep::kRatioRaw])) << what;
        if (!c.bpp.empty()) {
            EXPECT_EQ(c.bpp, Fixed(row[sweep::kBpp])) << what;
        }
        if (!c.bpb.empty()) {
            EXPECT_EQ(c.bpb, Fixed(row[sweep::kBpb])) << what;
        }
        if (!c.bins.empty()) {
            EXPECT_EQ(c.bins, row[sweep::kBins]) << what;
        }
        if (row[sweep::kCoder] == "ctxcodec") {
            EXPECT_EQ("yes", row[sweep::kRebuilt]) << what;
        }
        ++compared;
    }
    // Keeps the test from passing on refusals alone: 57 / 2 is 28, so at least 29 runs must have
    // had their figures compared.
    EXPECT_GT(compared, static_cast<int>(rows.size()) / 2);
}

}  // namespace
