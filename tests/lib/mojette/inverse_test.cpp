#include "lib/mojette/inverse.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "lib/fatal.hpp"
#include "lib/mojette/projection.hpp"
#include "tests/lib/mojette/dividing_peel.hpp"
#include "tests/support/support.hpp"

namespace {

constexpr int kUntouched = -7;

struct Projected {
    std::vector<ProjParam> proj;
    long maxBins = 0;
    std::vector<int> buffer;
};

Projected Project(const std::vector<int>& image, const std::vector<int>& p, int P, int Q) {
    const int N = static_cast<int>(p.size());
    std::vector<int> directions;
    for (int v : p) directions.insert(directions.end(), {v, 1});
    Projected r;
    r.proj.resize(N);
    MojetteProjectionPARAM(r.proj.data(), N, directions.data(), P, Q);
    r.maxBins = MaxBins(r.proj.data(), N);
    r.buffer.assign((N + 1) * r.maxBins, 0);
    marked_tail::MojetteProject(r.buffer.data(), N, r.proj.data(), image.data(), P, Q);
    return r;
}

// The drivers' direction set: p_i = ceil(P/N) + i.
std::vector<int> DriverDirections(int P, int N) {
    std::vector<int> p(N);
    for (int i = 0; i < N; ++i) p[i] = (P + N - 1) / N + i;
    return p;
}

struct Inverted {
    std::vector<int> image;
    std::string output;
};

Inverted Invert(Projected& r, int P, int Q) {
    Inverted out{std::vector<int>(static_cast<long>(P) * Q, kUntouched), ""};
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    const int result = InvMojetteProjectConstQ(out.image.data(), r.buffer.data(),
                                               static_cast<int>(r.proj.size()), r.maxBins,
                                               r.proj.data(), P, Q);
    std::fflush(stdout);
    out.output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, static_cast<int>(r.proj.size()) + Q);
    return out;
}

// The textbook reconstruction: sweep every bin of every projection, taking
// each pixel that is the last unknown one of its bin, until a sweep finds none.
void TextbookInverse(int* image, int* projections, int N, long maxBins, const ProjParam* proj,
                     int P, int Q) {
    std::vector<bool> known(static_cast<long>(P) * Q, false);
    for (bool found = true; found;) {
        found = false;
        for (int i = 0; i < N; ++i) {
            const long zero = i * maxBins + std::labs(static_cast<long>(proj[i].minOffset));
            for (long o = proj[i].minOffset; o <= proj[i].maxOffset; ++o) {
                int count = 0;
                long last = -1;
                for (long y = 0; y < Q; ++y) {
                    const long x = o - y * proj[i].p;
                    if (x >= 0 && x < P && !known[y * P + x]) {
                        ++count;
                        last = y * P + x;
                    }
                }
                if (count != 1) continue;
                const int v = projections[zero + o];
                const long y = last / P, x = last % P;
                image[last] = v;
                known[last] = true;
                for (int g = 0; g < N; ++g)
                    projections[g * maxBins + std::labs(static_cast<long>(proj[g].minOffset)) +
                                y * proj[g].p + x] -= v;
                found = true;
            }
        }
    }
}

bool AllZero(const Projected& r) {
    for (size_t i = 0; i < r.proj.size(); ++i)
        for (long b = 0; b < r.proj[i].bins; ++b)
            if (r.buffer[i * r.maxBins + b] != 0) return false;
    return true;
}

struct RoundTripCase {
    const char* name;
    int P, Q, N;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

const RoundTripCase kRoundTripCases[] = {
    {"square_8", 16, 16, 8},   {"wide", 40, 7, 3},  {"tall", 7, 40, 3},   {"single_direction", 9, 6, 1},
    {"n_above_p", 5, 9, 8},    {"odd", 33, 21, 4},  {"one_pixel", 1, 1, 1}, {"one_column", 1, 12, 2},
    // The widest row exclusive or of 16 bits, and one row past it (wide bin states).
    {"rows_to_16_bits", 3, 65535, 2}, {"rows_past_16_bits", 3, 65537, 2},
};

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTripTest, ImageComesBackAndEveryBinEndsAtZero) {
    const RoundTripCase& c = GetParam();
    const std::vector<int> image = testing_support::NoiseImage(c.P, c.Q, 11u + c.P);
    Projected r = Project(image, DriverDirections(c.P, c.N), c.P, c.Q);
    const Inverted out = Invert(r, c.P, c.Q);
    EXPECT_EQ(out.image, image);
    EXPECT_TRUE(AllZero(r));
    EXPECT_EQ(out.output.rfind("Sum of p = ", 0), 0u) << out.output;
    for (size_t i = 0; i < r.proj.size(); ++i)
        EXPECT_EQ(r.proj[i].origin, r.buffer.data() + i * r.maxBins - r.proj[i].minOffset);
    for (long b = c.N * r.maxBins; b < (c.N + 1) * r.maxBins; ++b)
        ASSERT_EQ(r.buffer[b], 0) << "spare slot touched";
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoundTripTest, ::testing::ValuesIn(kRoundTripCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A column direction (p = 0) over more than 2^16 rows: bins of 70000 pixels
// and rows of 17 bits take the widest state words.
TEST(InvMojetteProjectConstQTest, TallColumnsComeBack) {
    const int P = 3, Q = 70000;
    const std::vector<int> image = testing_support::NoiseImage(P, Q, 3);
    Projected r = Project(image, {0, 1, 2}, P, Q);
    const Inverted out = Invert(r, P, Q);
    EXPECT_EQ(out.image, image);
    EXPECT_TRUE(AllZero(r));
}

TEST(InvMojetteProjectConstQTest, KatzSumEqualToWidthIsSatisfied) {
    const std::vector<int> image = testing_support::SmoothImage(6, 5);
    Projected r = Project(image, {2, -4}, 6, 5);
    const Inverted out = Invert(r, 6, 5);
    EXPECT_EQ(out.output, "Sum of p = 6 is greater than P = 6: Katz Criterion is Satisfied\n");
    EXPECT_EQ(out.image, image);
    EXPECT_TRUE(AllZero(r));
}

// One row: every bin of a projection with |p| >= 1 holds one pixel, so even a
// set that fails the Katz test gives every pixel back.
struct OneRowCase {
    const char* name;
    std::vector<int> p;
    const char* line;
};

void PrintTo(const OneRowCase& c, std::ostream* os) { *os << c.name; }

const OneRowCase kOneRowCases[] = {
    {"p1", {1}, "ERROR: Insufficient Projection Data For Reconstruction.n=1 P=5, Q=1\n"},
    {"p_minus3", {-3}, "ERROR: Insufficient Projection Data For Reconstruction.n=3 P=5, Q=1\n"},
    {"p0", {0}, "ERROR: Insufficient Projection Data For Reconstruction.n=0 P=5, Q=1\n"},
    {"two", {2, 3}, "Sum of p = 5 is greater than P = 5: Katz Criterion is Satisfied\n"},
};

class OneRowTest : public ::testing::TestWithParam<OneRowCase> {};

TEST_P(OneRowTest, EveryPixelIsRebuilt) {
    const OneRowCase& c = GetParam();
    const std::vector<int> image = {9, 0, 255, 17, 3};
    Projected r = Project(image, c.p, 5, 1);
    const Inverted out = Invert(r, 5, 1);
    EXPECT_EQ(out.output, c.line);
    EXPECT_EQ(out.image, image);
    EXPECT_TRUE(AllZero(r));
}

INSTANTIATE_TEST_SUITE_P(Directions, OneRowTest, ::testing::ValuesIn(kOneRowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InvMojetteProjectConstQTest, InsufficientSetIsReportedAndLeavesUnreachedPixels) {
    // With p = 2 on 8 x 8 only the bins at both ends hold a single unknown
    // pixel: (0,0), (1,0), (6,7), (7,7); every other bin keeps two or more.
    const int P = 8, Q = 8;
    const std::vector<int> image = testing_support::NoiseImage(P, Q, 5);
    Projected r = Project(image, {2}, P, Q);
    const std::vector<int> before = r.buffer;
    const Inverted out = Invert(r, P, Q);
    EXPECT_EQ(out.output, "ERROR: Insufficient Projection Data For Reconstruction.n=2 P=8, Q=8\n");
    std::vector<int> expected(P * Q, kUntouched);
    for (long at : {0L, 1L, 7L * P + 6, 7L * P + 7}) expected[at] = image[at];
    EXPECT_EQ(out.image, expected);
    std::vector<int> bins = before;
    for (long b : {0L, 1L, 20L, 21L}) bins[b] = 0;
    EXPECT_EQ(r.buffer, bins);
}

TEST(InvMojetteProjectConstQTest, RecordsForAnotherImageAreRefused) {
    const std::vector<int> image = testing_support::SmoothImage(4, 4);
    Projected r = Project(image, {3, 4}, 4, 4);
    std::vector<int> dest(8 * 8, 0);
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(InvMojetteProjectConstQ(dest.data(), r.buffer.data(), 2, r.maxBins, r.proj.data(), 8, 8),
                 FatalError);
    std::fflush(stdout);
    ::testing::internal::GetCapturedStdout();
}

// The fast reconstruction against the textbook sweep, on random images and
// random direction sets (sufficient or not, p of either sign, repeated p).
TEST(InvMojetteProjectConstQTest, MatchesTextbookSweep) {
    std::mt19937 rng(2024);
    int partial = 0;
    const int sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {6, 6}, {17, 10}, {10, 17}, {32, 31}};
    for (const auto& size : sizes) {
        const int P = size[0], Q = size[1];
        for (int N : {1, 2, 3, 5, 8}) {
            for (int trial = 0; trial < 6; ++trial) {
                std::vector<int> p;
                if (trial == 0) {
                    p = DriverDirections(P, N);
                } else {
                    std::uniform_int_distribution<int> pick(-(P + 2) / N - 2, (P + 2) / N + 2);
                    for (int i = 0; i < N; ++i) p.push_back(pick(rng));
                }
                const std::vector<int> image =
                    testing_support::NoiseImage(P, Q, static_cast<unsigned>(rng()));
                Projected fast = Project(image, p, P, Q);
                Projected slow = fast;
                const Inverted out = Invert(fast, P, Q);
                std::vector<int> expected(static_cast<long>(P) * Q, kUntouched);
                TextbookInverse(expected.data(), slow.buffer.data(), N, slow.maxBins,
                                slow.proj.data(), P, Q);
                SCOPED_TRACE(::testing::Message() << P << "x" << Q << " N=" << N << " trial " << trial);
                ASSERT_EQ(out.image, expected);
                ASSERT_EQ(fast.buffer, slow.buffer);
                if (trial == 0) {
                    ASSERT_EQ(out.image, image);
                }
                partial += out.image != image;
            }
        }
    }
    EXPECT_GT(partial, 0) << "no insufficient set was drawn";
}

// The peel serves bins in the order of its previous form, which divided
// each bin's index by maxBins: the same pixels and the same leftover bins on
// consistent projections and on damaged ones, where a pixel reachable from
// two bins takes the value of the one served first. The sizes put maxBins
// on both sides of powers of two (the stack entries' offset bits), and
// bins of 31 and 32 pixels over 2048 rows at p = 1 on both sides of 16-bit
// states.
TEST(InvMojetteProjectConstQTest, ServesBinsInThePreviousOrder) {
    std::mt19937 rng(19);
    const int sizes[][2] = {{1, 1}, {2, 7}, {9, 1}, {8, 8}, {16, 17}, {31, 9}, {33, 40}, {64, 64}, {31, 2048}, {32, 2048}};
    for (const auto& size : sizes) {
        const int P = size[0], Q = size[1];
        for (int N : {1, 2, 3, 5, 8}) {
            for (int trial = 0; trial < 6; ++trial) {
                std::vector<int> p = DriverDirections(P, N);
                if (Q == 2048) p[0] = 1;
                if (trial >= 2) {
                    std::uniform_int_distribution<int> pick(-(P + 2) / N - 2, (P + 2) / N + 2);
                    for (int& v : p) v = pick(rng);
                }
                const std::vector<int> image = testing_support::NoiseImage(P, Q, static_cast<unsigned>(rng()));
                Projected fast = Project(image, p, P, Q);
                if (trial % 2 == 1) {
                    // Damage: a few bins changed, so that the projections
                    // disagree about some pixels.
                    std::uniform_int_distribution<long> bin(0, N * fast.maxBins - 1);
                    for (int d = 0; d < 3; ++d) fast.buffer[bin(rng)] += 1 + d;
                }
                Projected previous = fast;
                const Inverted out = Invert(fast, P, Q);
                std::vector<int> expected(static_cast<long>(P) * Q, kUntouched);
                dividing::Rebuild(expected.data(), previous.buffer.data(), N, previous.maxBins,
                                  previous.proj.data(), P, Q);
                SCOPED_TRACE(::testing::Message() << P << "x" << Q << " N=" << N << " trial " << trial
                                                  << " maxBins=" << fast.maxBins);
                ASSERT_EQ(out.image, expected);
                ASSERT_EQ(fast.buffer, previous.buffer);
            }
        }
    }
}

}  // namespace
