/*
 * Checks the tab-separated text table that WriteProj makes from a direction set, and its behaviour
 * when the file cannot be opened. Each test works in its own WorkDir.
 */
#include "lib/geometry/write_proj.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lib/geometry/proj_gauss.hpp"
#include "tests/support/support.hpp"

namespace {

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::WorkDir;

TEST(WriteProj, WritesHeaderAndOneLinePerPosition) {
    WorkDir dir;
    std::vector<ProjVector> set(6);
    ProjGauss(set.data(), 5);
    const std::string path = dir / "set.txt";
    WriteProj(path.c_str(), set.data(), 5);
    // The first column is the position in the array and the second the record's m; they agree here
    // because ProjGauss leaves the set in m order.
    EXPECT_EQ(ReadFile(path),
              "no.\tm\tx\ty\td\ttheta\tn\n"
              "0\t0\t1\t0\t1.000000\t0.000000\t5\n"
              "1\t1\t1\t1\t1.414214\t45.000000\t9\n"
              "2\t2\t2\t1\t2.236068\t26.565052\t13\n"
              "3\t3\t1\t2\t2.236068\t63.434948\t13\n"
              "4\t4\t-1\t1\t1.414214\t135.000000\t9\n"
              "5\t5\t0\t1\t1.000000\t90.000000\t5\n");
}

TEST(WriteProj, UnwritablePathIsReportedAndTheRunGoesOn) {
    WorkDir dir;
    std::vector<ProjVector> set(6);
    ProjGauss(set.data(), 5);
    // The parent directory does not exist, so opening the file for writing fails.
    const std::string path = dir / "missing/set.txt";
    testing::internal::CaptureStdout();
    WriteProj(path.c_str(), set.data(), 5);
    // Text still held in the stdio buffer would be absent from the captured output.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: " + path + " could not be opened.\n");
    EXPECT_FALSE(FileExists(path));
}

}  // namespace
