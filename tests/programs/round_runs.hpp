#pragma once
// Runs of the built multi-round encoders for the end-to-end tests, and the
// figures and lines they print.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <string>
#include <vector>

#include "tests/support/support.hpp"

namespace round_runs {

using testing_support::RunResult;
using testing_support::WorkDir;

inline RunResult RunRounds(const WorkDir& dir, const char* program, int P, int Q, const std::vector<int>& pixels,
                           int N, int rounds) {
    testing_support::WritePgm(dir / "in.pgm", P, Q, pixels);
    return testing_support::RunProgram(
        program, {std::to_string(P), std::to_string(Q), "in.pgm", std::to_string(N), std::to_string(rounds)},
        dir.path());
}

inline std::set<std::string> OutputFiles(const WorkDir& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir((dir / "output").c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        closedir(d);
    }
    return names;
}

// Every number that follows `label` in the output, in order.
inline std::vector<double> NumbersAfter(const std::string& output, const std::string& label) {
    std::vector<double> numbers;
    for (auto at = output.find(label); at != std::string::npos; at = output.find(label, at + 1))
        numbers.push_back(std::strtod(output.c_str() + at + label.size(), nullptr));
    return numbers;
}

// The final round's figures.
struct Final {
    double ofImage = -1, ofRaw = -1, bpp = -1, bpb = -1;
    long count = -1, pixels = -1;
    double ratio = -1;
};

inline Final FinalFigures(const std::string& output) {
    Final f;
    const auto at = output.find("Inter-enc. compression ratio =  ");
    if (at == std::string::npos) return f;
    std::sscanf(output.c_str() + at, "Inter-enc. compression ratio =  %lf  or  %lf  (%lf bpp or %lf bpb)", &f.ofImage,
                &f.ofRaw, &f.bpp, &f.bpb);
    const auto file = output.find("filesize is ");
    if (file != std::string::npos)
        std::sscanf(output.c_str() + file, "filesize is %ld bins increased from %ld pixels a ratio of %lf", &f.count,
                    &f.pixels, &f.ratio);
    return f;
}

// The final figures for `bits` bits of `count` coded values, from a P by Q
// image of `imageBits` bits.
inline void ExpectFinalFigures(const Final& f, double bits, double imageBits, int P, int Q, long count) {
    EXPECT_NEAR(f.ofImage, 100 * bits / imageBits, 0.006);
    EXPECT_NEAR(f.ofRaw, 100 * bits / (8.0 * P * Q), 0.006);
    EXPECT_NEAR(f.bpp, bits / (P * Q), 0.006);
    EXPECT_NEAR(f.bpb, bits / count, 0.006);
    EXPECT_EQ(f.count, count);
}

// The (P, Q) lines of the rounds that continue.
inline std::vector<std::pair<int, int>> RoundSizes(const std::string& output) {
    std::vector<std::pair<int, int>> sizes;
    for (auto at = output.find("\nP = "); at != std::string::npos; at = output.find("\nP = ", at + 1)) {
        int P, Q;
        if (std::sscanf(output.c_str() + at, "\nP = %d, Q = %d", &P, &Q) == 2) sizes.emplace_back(P, Q);
    }
    return sizes;
}

// The predictor's lines: extra, last and bytes of every round.
struct CoderLine {
    int extra, last, bytes;
};

inline std::vector<CoderLine> CoderLines(const std::string& output) {
    std::vector<CoderLine> lines;
    for (auto at = output.find("extra = "); at != std::string::npos; at = output.find("extra = ", at + 1)) {
        CoderLine l;
        if (std::sscanf(output.c_str() + at, "extra = %d, last = %d (%d bytes)", &l.extra, &l.last, &l.bytes) == 3)
            lines.push_back(l);
    }
    return lines;
}

}  // namespace round_runs
