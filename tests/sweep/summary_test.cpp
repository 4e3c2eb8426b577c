// summary.md's table: the best real file over whichever rows have one, the
// best estimate over every finished run, each standard coder, and an image
// whose runs all failed named with its trouble.
#include "sweep/summary.hpp"

#include <gtest/gtest.h>

#include "sweep/rows.hpp"

namespace {

using sweep::Record;

Record RunRow(const std::string& image, const char* coder, const char* mode, const char* rounds, const char* N,
           const char* bpp, const char* fileBpp, const char* status = "ok") {
    Record r(sweep::kResultColumns);
    r[sweep::kImage] = image;
    r[sweep::kMaxval] = "255";
    r[sweep::kCoder] = coder;
    r[sweep::kMode] = mode;
    r[sweep::kRounds] = rounds;
    r[sweep::kN] = N;
    r[sweep::kBpp] = bpp;
    r[sweep::kFileBpp] = fileBpp;
    r[sweep::kStatus] = status;
    return r;
}

Record Standard(const std::string& image, const char* method, const char* bpp, const char* status = "ok") {
    Record r(sweep::kBaselineColumns);
    r[sweep::kBImage] = image;
    r[sweep::kBMaxval] = "255";
    r[sweep::kBMethod] = method;
    r[sweep::kBBpp] = bpp;
    r[sweep::kBStatus] = status;
    return r;
}

TEST(Summary, BestFileBestEstimateAndEveryStandardCoder) {
    sweep::Plan plan;
    plan.images = {"a.pgm", "b.pgm"};
    const std::vector<Record> results = {
        RunRow("a.pgm", "gapcode", "inter", "", "4", "4.5", ""),         // the best estimate, no file
        RunRow("a.pgm", "ctxcodec", "", "2", "8", "5.25", "4.75"),       // a file larger than the estimate above
        RunRow("a.pgm", "ctxcodec", "", "1", "8", "5.5", "4.9"),
        RunRow("a.pgm", "stcode", "intra", "", "3", "1.0", "", "refused: ERROR: no"),
        RunRow("b.pgm", "gapcode", "intra", "", "2", "", "", "failed: the disk is on fire"),
    };
    const std::vector<Record> baselines = {
        Standard("a.pgm", "entropy", "7.25"), Standard("a.pgm", "jpeg-ls", "3.75"), Standard("a.pgm", "png", "4.5"),
        Standard("a.pgm", "jpeg-xl", "", "error: ERROR: libjxl"), Standard("a.pgm", "mojette-file", "4.125"),
    };
    const std::string table = sweep::SummaryTable(plan, results, baselines);
    EXPECT_NE(std::string::npos,
              table.find("| a.pgm | 255 | ctxcodec N = 8, 2 rounds | 4.750 | gapcode N = 4, inter | 4.500 | 4.125 | "
                         "3.750 | 4.500 | error | 7.250 |\n"))
        << table;
    EXPECT_NE(std::string::npos, table.find("| b.pgm | 255 | none |  | failed: the disk is on fire |  |")) << table;
}

// A '|' in an image's name or its trouble would split the cell, a line break
// the row: both stay inside their cell.
TEST(Summary, CellsKeepBarsAndLineBreaksInside) {
    sweep::Plan plan;
    plan.images = {"a|b.pgm"};
    const std::vector<Record> results = {RunRow("a|b.pgm", "gapcode", "intra", "", "2", "", "", "failed: x | y\nz")};
    const std::string table = sweep::SummaryTable(plan, results, {});
    EXPECT_NE(std::string::npos, table.find("| a\\|b.pgm | 255 | none |  | failed: x \\| y z |  |")) << table;
}

}  // namespace
