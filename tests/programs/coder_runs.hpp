#pragma once
// Runs of a built single-pass coder for the end-to-end tests: the residual
// projections it wrote, and its report line checked against the entropy of
// those residuals, computed here from its definition.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "lib/mojette/projection.hpp"
#include "single/directions.hpp"
#include "tests/support/support.hpp"

namespace coder_runs {

using testing_support::PgmContents;
using testing_support::RunResult;
using testing_support::WorkDir;

struct Coder {
    const char* name;
    single::DirectionSet directions;
    bool reportsBpp;
};

struct Shape {
    int P, Q, N;
};

inline std::string ShapeName(const Shape& s) {
    return "P" + std::to_string(s.P) + "_Q" + std::to_string(s.Q) + "_N" + std::to_string(s.N);
}

// The projections as the coders receive them: slot i from i * maxBins, tails -1.
struct Projection {
    long maxBins;
    std::vector<ProjParam> params;
    std::vector<int> cells;
};

inline Projection Project(const std::vector<int>& pixels, const Shape& s) {
    Projection pr{0, std::vector<ProjParam>(s.N + 1), {}};
    const std::vector<int> directions = single::MakeDirections(single::DirectionSet::Consecutive, s.P, s.N);
    MojetteProjectionPARAM(pr.params.data(), s.N, directions.data(), s.P, s.Q);
    pr.maxBins = MaxBins(pr.params.data(), s.N);
    pr.cells.assign((s.N + 1) * pr.maxBins, 0);
    marked_tail::MojetteProject(pr.cells.data(), s.N, pr.params.data(), pixels.data(), s.P, s.Q);
    return pr;
}

struct CodedRun {
    RunResult run;
    std::vector<int> p;                  // the directions' p, from the driver's own rule
    std::vector<PgmContents> residuals;  // projINTRA-i or projINTER-i, i = 0 ... N - 1
};

inline std::string ProjectionFile(bool intra, int i) {
    return std::string("output/proj") + (intra ? "INTRA-" : "INTER-") + std::to_string(i) + ".pgm";
}

inline std::vector<std::string> Arguments(const Shape& s, int type) {
    return {std::to_string(s.P), std::to_string(s.Q), "in.pgm", std::to_string(s.N), std::to_string(type)};
}

// Writes `pixels` as in.pgm, runs the coder and reads every projection file.
inline CodedRun RunCoder(const WorkDir& dir, const Coder& coder, const Shape& s, int type,
                         const std::vector<int>& pixels) {
    testing_support::WritePgm(dir / "in.pgm", s.P, s.Q, pixels);
    CodedRun coded;
    coded.run = testing_support::RunProgram(coder.name, Arguments(s, type), dir.path());
    const std::vector<int> directions = single::MakeDirections(coder.directions, s.P, s.N);
    for (int i = 0; i < s.N; ++i) {
        coded.p.push_back(directions[2 * i]);
        if (coded.run.status == 0) coded.residuals.push_back(testing_support::ReadPgmText(dir / ProjectionFile(type == 0, i)));
    }
    return coded;
}

// Zeroth-order entropy of a run of values.
inline double EntropyOf(const std::vector<long>& values) {
    std::map<long, long> counts;
    for (long v : values) ++counts[v];
    double h = 0;
    for (const auto& [v, c] : counts) {
        const double p = static_cast<double>(c) / values.size();
        h -= p * std::log2(p);
    }
    return h;
}

// The bits of an image at its zeroth-order entropy.
inline double ImageBits(const std::vector<int>& pixels) {
    return pixels.size() * EntropyOf(std::vector<long>(pixels.begin(), pixels.end()));
}

// The three figures of a report line: of the image bits, of 8 bits per pixel,
// and the bits per pixel (-1 where the line has no such figure).
struct Figures {
    double ofImage = -1, ofRaw = -1, bpp = -1;
};

inline Figures ReportedFigures(const std::string& output, bool intra) {
    const std::string label = intra ? "Intra-enc. compression ratio = " : "Inter-enc. compression ratio = ";
    Figures f;
    const auto at = output.find(label);
    if (at == std::string::npos) return f;
    const char* text = output.c_str() + at + label.size();
    char* end;
    f.ofImage = std::strtod(text, &end);
    if (std::string(end).rfind("  or  ", 0) != 0) return f;
    f.ofRaw = std::strtod(end + 6, &end);
    if (std::string(end).rfind(" (", 0) == 0) f.bpp = std::strtod(end + 2, &end);
    return f;
}

// The report line's figures for `codedBits` bits of coded `pixels`, P by Q:
// of the image bits, of 8 bits per pixel, and the bits per pixel where the
// coder reports them.
inline void ExpectReportedFigures(const Coder& coder, const std::string& output, bool intra,
                                  const std::vector<int>& pixels, int P, int Q, double codedBits) {
    const double imageBits = ImageBits(pixels);
    const Figures f = ReportedFigures(output, intra);
    EXPECT_NEAR(f.ofImage, 100 * codedBits / imageBits, 0.006) << output;
    EXPECT_NEAR(f.ofRaw, 100 * codedBits / (8.0 * P * Q), 0.006) << output;
    if (coder.reportsBpp) {
        EXPECT_NEAR(f.bpp, codedBits / (1.0 * P * Q), 0.006) << output;
    } else {
        EXPECT_EQ(f.bpp, -1) << output;
    }
}

// Every run writes N projections of |p_i| columns by Q + N - 1 rows, and its
// figures follow from the residual bins in those files: one distribution for
// all bins in intra mode, one per projection in inter mode.
inline void ExpectFilesAndFigures(const Coder& coder, const Shape& s, int type, const std::vector<int>& pixels,
                                  const CodedRun& coded) {
    ASSERT_EQ(coded.run.status, 0) << coded.run.output;
    ASSERT_EQ(coded.residuals.size(), static_cast<std::size_t>(s.N));
    const bool intra = type == 0;
    const int rows = s.Q + s.N - 1;
    std::vector<long> all;
    double interBits = 0;
    for (int i = 0; i < s.N; ++i) {
        const PgmContents& proj = coded.residuals[i];
        const int width = std::abs(coded.p[i]);
        EXPECT_EQ(proj.comment, "#./" + ProjectionFile(intra, i));
        EXPECT_EQ(proj.width, width) << i;
        EXPECT_EQ(proj.height, rows) << i;
        ASSERT_EQ(proj.samples.size(), static_cast<std::size_t>(width) * rows);
        const long bins = (s.Q - 1L) * width + s.P;
        std::vector<long> residuals;
        for (long b = 0; b < bins; ++b) residuals.push_back(proj.samples[b] - 128);
        all.insert(all.end(), residuals.begin(), residuals.end());
        interBits += residuals.size() * EntropyOf(residuals);
    }
    ExpectReportedFigures(coder, coded.run.output, intra, pixels, s.P, s.Q, intra ? all.size() * EntropyOf(all) : interBits);
    EXPECT_NE(coded.run.output.find("CPU time = "), std::string::npos);
}

// Runs the coder on `pixels` in INTRA and in INTER mode, checks the files and
// figures of each run, and hands the run to check(type, coded, dir) for the
// coder's own checks.
template <typename Check>
void ForBothTypes(const Coder& coder, const Shape& s, const std::vector<int>& pixels, Check check) {
    for (int type : {0, 1}) {
        WorkDir dir;
        const CodedRun coded = RunCoder(dir, coder, s, type, pixels);
        ExpectFilesAndFigures(coder, s, type, pixels, coded);
        if (::testing::Test::HasFatalFailure()) return;
        check(type, coded, dir);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// Row 0 of inter projection i before the last holds image row 0, as row 0 of
// projection i + 1 does, where p_i is below the image width: nothing is left
// to code there, and the file holds 128.
inline void ExpectInterRowZeroCodedToNothing(const CodedRun& coded, const Shape& s, int i) {
    const int p = coded.p[i];
    if (i + 1 >= s.N || p >= s.P) return;
    for (int k = 0; k < p; ++k) EXPECT_EQ(coded.residuals[i].samples[k], 128) << i << ", " << k;
}

// A compression type other than INTRA (0) and INTER (1) writes the echoed
// image and no projection file.
inline RunResult RunOtherType(const char* program) {
    WorkDir dir;
    testing_support::WritePgm(dir / "in.pgm", 8, 8, testing_support::SmoothImage(8, 8));
    const RunResult run = testing_support::RunProgram(program, {"8", "8", "in.pgm", "3", "2"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(testing_support::FileExists(dir / "output/image.pgm"));
    EXPECT_FALSE(testing_support::FileExists(dir / "output/projINTRA-0.pgm"));
    EXPECT_FALSE(testing_support::FileExists(dir / "output/projINTER-0.pgm"));
    return run;
}

}  // namespace coder_runs
