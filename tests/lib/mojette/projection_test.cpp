/*
 * Checks the Mojette projection routines against hand-worked numbers and a plain reference sum.
 * Param turns a list of directions into geometry records, and the largest bin count among them
 * sets the slot size of the buffer. A projection call then fills one slot per direction and points
 * the record's origin into it, so the geometry must be computed before a buffer can be sized or
 * projected into. Prefilled marker values in the buffers show which ints a call wrote. The
 * table-driven tests pass one case struct through a shared test body.
 */
#include "lib/mojette/projection.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ostream>
#include <numeric>
#include <string>
#include <vector>

#include "lib/fatal.hpp"
#include "parallel/threads.hpp"
#include "tests/support/support.hpp"

namespace {

struct Geometry {
    std::vector<ProjParam> proj;
    long maxBins;
};

// The directions come flattened as p, q pairs, so N is half the list length and an odd trailing
// value would be dropped. MaxBins reads the bin counts, so it has to run after the records are
// filled.
Geometry Param(const std::vector<int>& directions, int P, int Q) {
    const int N = static_cast<int>(directions.size() / 2);
    Geometry g{std::vector<ProjParam>(N), 0};
    MojetteProjectionPARAM(g.proj.data(), N, directions.data(), P, Q);
    g.maxBins = MaxBins(g.proj.data(), N);
    return g;
}

// Textbook projection of one direction: every pixel added straight at its bin index.
std::vector<int> ReferenceBins(const ProjParam& r, const std::vector<int>& image, int P, int Q) {
    // Subtracting minOffset moves the lowest offset to bin 0. For direction (-2, 1) on a 3 x 2
    // image the pixel x = 0, y = 1 has offset -2 and lands in bin 0, while x = 2, y = 0 has offset
    // 2 and lands in bin 4, the last of 5. Bins that no pixel reaches stay 0.
    std::vector<int> bins(r.bins, 0);
    for (int y = 0; y < Q; ++y)
        for (int x = 0; x < P; ++x)
            bins[static_cast<long>(y) * r.p + static_cast<long>(x) * r.q - r.minOffset] +=
                image[static_cast<long>(y) * P + x];
    return bins;
}

// Expected geometry for one image size and direction. The offsets are the extremes of y * p + x *
// q over the image corners, and bins is maxOffset - minOffset + 1.
struct GeometryCase {
    const char* name;
    int P, Q, p, q;
    int bins, maxOffset, minOffset;
};

// In negative_p the corners give 2 * -5 = -10 and 3 * 1 = 3, hence 14 bins. With a single row p
// has no effect, and q = 2 gives offsets 0, 2, 4, 6, 8, so 9 bins with the odd ones empty. The
// zero direction sends all pixels to bin 0.
const GeometryCase kGeometryCases[] = {
    {"worked_2_1", 3, 2, 2, 1, 5, 4, 0},
    {"worked_minus2_1", 3, 2, -2, 1, 5, 2, -2},
    {"worked_3_1", 3, 2, 3, 1, 6, 5, 0},
    {"column_sums_0_1", 4, 3, 0, 1, 4, 3, 0},
    {"row_sums_1_0", 4, 3, 1, 0, 3, 2, 0},
    {"p_at_least_P", 4, 3, 5, 1, 2 * 5 + 4, 13, 0},
    {"negative_p", 4, 3, -5, 1, 14, 3, -10},
    {"negative_q", 3, 2, 1, -1, 4, 1, -2},
    {"one_row", 5, 1, 3, 1, 5, 4, 0},
    {"one_row_q2", 5, 1, -7, 2, 9, 8, 0},
    {"one_column", 1, 4, -3, 1, 10, 0, -9},
    {"one_pixel", 1, 1, 9, 1, 1, 0, 0},
    {"zero_direction", 3, 3, 0, 0, 1, 0, 0},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in a
// failure instead of the struct's raw bytes.
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class GeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryTest, RecordsMatchCorners) {
    const GeometryCase& c = GetParam();
    int sentinel = 0;
    std::vector<ProjParam> proj(1);
    // A known address is planted in origin so that any write to it by the geometry step would be
    // noticed.
    proj[0].origin = &sentinel;
    const int directions[2] = {c.p, c.q};
    MojetteProjectionPARAM(proj.data(), 1, directions, c.P, c.Q);
    EXPECT_EQ(proj[0].p, c.p);
    EXPECT_EQ(proj[0].q, c.q);
    EXPECT_EQ(proj[0].bins, c.bins);
    EXPECT_EQ(proj[0].maxOffset, c.maxOffset);
    EXPECT_EQ(proj[0].minOffset, c.minOffset);
    EXPECT_EQ(proj[0].origin, &sentinel) << "geometry must leave origin alone";
    EXPECT_TRUE(ProjectionFitsInt(1, directions, c.P, c.Q));
}

TEST_P(GeometryTest, ProjectionMatchesTextbookAndKeepsPixelSum) {
    const GeometryCase& c = GetParam();
    const std::vector<int> image = testing_support::NoiseImage(c.P, c.Q, 7u + c.P * 31u + c.Q);
    Geometry g = Param({c.p, c.q}, c.P, c.Q);
    // Two slots are allocated but one direction is projected, so the second slot keeps its marker
    // and its first int acts as a guard.
    std::vector<int> buffer(2 * g.maxBins, 12345);
    zero_tail::MojetteProject(buffer.data(), 1, g.proj.data(), image.data(), c.P, c.Q);
    const std::vector<int> expected = ReferenceBins(g.proj[0], image, c.P, c.Q);
    EXPECT_EQ(std::vector<int>(buffer.begin(), buffer.begin() + c.bins), expected);
    // Each pixel falls into exactly one bin, so adding up the bins must give the image sum again.
    EXPECT_EQ(std::accumulate(buffer.begin(), buffer.begin() + c.bins, 0L),
              std::accumulate(image.begin(), image.end(), 0L));
    // The origin stands for offset 0, not for the start of the slot: with minOffset -10 it lies 10
    // ints in, so a pixel's bin can be reached as origin[y * p + x * q].
    EXPECT_EQ(g.proj[0].origin, buffer.data() - c.minOffset);
    EXPECT_EQ(buffer[g.maxBins], 12345) << "wrote past the projected slots";
}

INSTANTIATE_TEST_SUITE_P(Cases, GeometryTest, ::testing::ValuesIn(kGeometryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MojetteProjectTest, WorkedExampleBins) {
    const std::vector<int> image = {1, 2, 3, 4, 5, 6};
    Geometry g = Param({2, 1, -2, 1}, 3, 2);
    ASSERT_EQ(g.maxBins, 5);
    std::vector<int> buffer(2 * 5, 99);
    marked_tail::MojetteProject(buffer.data(), 2, g.proj.data(), image.data(), 3, 2);
    // Under (2, 1) the second row starts at bin 2, so 3 and 4 share a bin and give 7. Under (-2,
    // 1) the first row is the shifted one, and 1 meets 6 in bin 2. Both directions use all 5 bins,
    // so no tail marker appears.
    EXPECT_EQ(buffer, (std::vector<int>{1, 2, 7, 5, 6, 4, 5, 7, 2, 3}));
    EXPECT_EQ(g.proj[0].origin, buffer.data());
    EXPECT_EQ(g.proj[1].origin, buffer.data() + 5 + 2);
}

// The worked example with (3, 1) added: maxBins 6, one tail int in the first two slots.
struct TailCase {
    const char* name;
    int tail;
    // A common signature for the three forms. Two of them take no stride, and their wrappers drop
    // that argument. The wrappers capture nothing, which is what lets them convert to a plain
    // function pointer.
    void (*project)(int*, int, long, ProjParam*, const int*, int, int);
};

const TailCase kTailCases[] = {
    {"given_stride", 0,
     [](int* b, int N, long m, ProjParam* r, const int* im, int P, int Q) {
         given_stride::MojetteProject(b, N, m, r, im, P, Q);
     }},
    {"zero_tail", 0,
     [](int* b, int N, long, ProjParam* r, const int* im, int P, int Q) {
         zero_tail::MojetteProject(b, N, r, im, P, Q);
     }},
    {"marked_tail", -1,
     [](int* b, int N, long, ProjParam* r, const int* im, int P, int Q) {
         marked_tail::MojetteProject(b, N, r, im, P, Q);
     }},
};

void PrintTo(const TailCase& c, std::ostream* os) { *os << c.name; }

class TailTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(TailTest, TailsTakeTheFormsValue) {
    const TailCase& c = GetParam();
    const std::vector<int> image = {1, 2, 3, 4, 5, 6};
    Geometry g = Param({2, 1, -2, 1, 3, 1}, 3, 2);
    ASSERT_EQ(g.maxBins, 6);
    // Room for four slots with three projected: the last six ints must still be 77 afterwards.
    std::vector<int> buffer(4 * 6, 77);
    c.project(buffer.data(), 3, g.maxBins, g.proj.data(), image.data(), 3, 2);
    const int t = c.tail;
    EXPECT_EQ(buffer, (std::vector<int>{1, 2, 7, 5, 6, t,  //
                                        4, 5, 7, 2, 3, t,  //
                                        1, 2, 3, 4, 5, 6, 77, 77, 77, 77, 77, 77}));
}

INSTANTIATE_TEST_SUITE_P(Forms, TailTest, ::testing::ValuesIn(kTailCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MojetteProjectTest, GivenStrideUsesCallersStrideAndClearsLongTails) {
    const std::vector<int> image = {1, 2, 3, 4, 5, 6};
    Geometry g = Param({2, 1, -2, 1}, 3, 2);
    // The stride of 8 leaves three ints behind the 5 bins in both slots. The prefill of -5 proves
    // that the zeros expected there were really written.
    std::vector<int> buffer(2 * 8, -5);
    given_stride::MojetteProject(buffer.data(), 2, 8, g.proj.data(), image.data(), 3, 2);
    EXPECT_EQ(buffer, (std::vector<int>{1, 2, 7, 5, 6, 0, 0, 0, 4, 5, 7, 2, 3, 0, 0, 0}));
    EXPECT_EQ(g.proj[1].origin, buffer.data() + 8 + 2);
}

TEST(MojetteProjectTest, GivenStrideSmallerThanBinsIsRefused) {
    const std::vector<int> image = {1, 2, 3, 4, 5, 6};
    Geometry g = Param({2, 1, -2, 1}, 3, 2);
    // Both directions need 5 bins, so a stride of 4 would make neighbouring slots overlap.
    std::vector<int> buffer(2 * 4, 0);
    EXPECT_THROW(given_stride::MojetteProject(buffer.data(), 2, 4, g.proj.data(), image.data(), 3, 2),
                 FatalError);
}

TEST(MojetteProjectTest, ProjectingIntoSecondBufferMovesEveryOrigin) {
    const int P = 7, Q = 5;
    const std::vector<int> image = testing_support::NoiseImage(P, Q, 3);
    Geometry g = Param({2, 1, -3, 1, 4, 1}, P, Q);
    std::vector<int> first(3 * g.maxBins), second(3 * g.maxBins);
    zero_tail::MojetteProject(first.data(), 3, g.proj.data(), image.data(), P, Q);
    // The same records are used again, so their origins now refer to the second buffer and no
    // longer lead to the first.
    zero_tail::MojetteProject(second.data(), 3, g.proj.data(), image.data(), P, Q);
    EXPECT_EQ(first, second);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(g.proj[i].origin, second.data() + i * g.maxBins - g.proj[i].minOffset) << i;
    // For p = -3 and Q = 5 the lowest offset is 4 * -3 = -12, which puts offset 0 twelve ints into
    // the slot.
    EXPECT_EQ(g.proj[1].origin, second.data() + g.maxBins + 12) << "(Q-1)*|p| ints into the slot";
}

// The projections run side by side: every thread count gives the same
// buffer and the same origins, and a refused stride names the first
// projection that does not fit whatever the count.
TEST(MojetteProjectTest, EveryThreadCountProjectsTheSame) {
    const int P = 61, Q = 47, N = 9;
    const std::vector<int> image = testing_support::NoiseImage(P, Q, 8);
    std::vector<int> directions;
    // Gives p the values 3, -4, 5, -6 and so on up to 11, so the bin counts differ and the slots
    // have tails of different lengths.
    for (int i = 0; i < N; ++i) directions.insert(directions.end(), {i % 2 ? -(i + 3) : i + 3, 1});
    Geometry g = Param(directions, P, Q);
    std::vector<int> one;
    for (int threads = 1; threads <= 8; ++threads) {
        const parallel::ScopedThreadCount count(threads);
        // The five ints past the last slot are part of the whole-buffer comparison, so a stray
        // write there that depended on the thread count would show up.
        std::vector<int> buffer(N * g.maxBins + 5, -9);
        marked_tail::MojetteProject(buffer.data(), N, g.proj.data(), image.data(), P, Q);
        for (int i = 0; i < N; ++i)
            EXPECT_EQ(g.proj[i].origin, buffer.data() + i * g.maxBins - g.proj[i].minOffset) << threads;
        // The single-threaded pass sets the reference, so the counts must start at 1.
        if (threads == 1) one = buffer;
        EXPECT_EQ(buffer, one) << threads << " threads";
        std::vector<int> small(N * 10);
        try {
            // Even the narrowest projection needs 46 * 3 + 61 = 199 bins, so all nine fail to fit
            // in 10. The message must still name projection 0, whichever thread meets a misfit
            // first. A try block is used because the text has to be inspected.
            given_stride::MojetteProject(small.data(), N, 10, g.proj.data(), image.data(), P, Q);
            ADD_FAILURE() << "a stride of 10 was taken";
        } catch (const FatalError& e) {
            EXPECT_NE(std::string(e.what()).find("projection 0 has"), std::string::npos) << e.what();
        }
    }
}

TEST(MojetteProjectTest, PBeyondWidthPutsOnePixelPerNonEmptyBin) {
    const int P = 4, Q = 3;
    const std::vector<int> ones(P * Q, 1);
    // With |p| at least P and q = 1, successive rows start |p| bins apart and cover only P bins
    // each, so they cannot overlap. An image of ones therefore puts at most 1 in a bin.
    Geometry g = Param({4, 1, 6, 1, -5, 1}, P, Q);
    std::vector<int> buffer(3 * g.maxBins);
    zero_tail::MojetteProject(buffer.data(), 3, g.proj.data(), ones.data(), P, Q);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g.proj[i].bins, (Q - 1) * std::abs(g.proj[i].p) + P);
        for (int b = 0; b < g.proj[i].bins; ++b) EXPECT_LE(buffer[i * g.maxBins + b], 1) << i << " " << b;
        EXPECT_EQ(std::accumulate(buffer.begin() + i * g.maxBins,
                                  buffer.begin() + i * g.maxBins + g.proj[i].bins, 0),
                  P * Q);
    }
}

// Line sums 200 and 300 (columns of a 2 x 2 image under (0, 1)); 5 xor 3 on one column.
struct CombinationCase {
    const char* name;
    void (*project)(int*, int, ProjParam*, const int*, int, int);
    int P, Q;
    std::vector<int> image;
    std::vector<int> bins;
};

// The sum 300 is reduced by 256 to 44, and sums of exactly 256 give 0. In xor_three the columns
// combine as 5 xor 3 = 6 and 12 xor 12 = 0.
const CombinationCase kCombinationCases[] = {
    {"mod_200_300", MojetteProjectMOD, 2, 2, {100, 150, 100, 150}, {200, 44}},
    {"mod_exact_256", MojetteProjectMOD, 2, 2, {128, 255, 128, 1}, {0, 0}},
    {"xor_5_3", MojetteProjectXOR, 1, 2, {5, 3}, {6}},
    {"xor_three", MojetteProjectXOR, 2, 2, {5, 12, 3, 12}, {6, 0}},
    {"add", zero_tail::MojetteProject, 2, 2, {100, 150, 100, 150}, {200, 300}},
};

void PrintTo(const CombinationCase& c, std::ostream* os) { *os << c.name; }

class CombinationTest : public ::testing::TestWithParam<CombinationCase> {};

TEST_P(CombinationTest, BinsCombinePixels) {
    const CombinationCase& c = GetParam();
    // The second direction is there to widen the slots. A 2 x 2 image needs 2 bins for (0, 1) but
    // 7 for (5, 1), which leaves five tail ints to check; alone, (0, 1) would leave none.
    Geometry g = Param({0, 1, 5, 1}, c.P, c.Q);
    std::vector<int> buffer(2 * g.maxBins, -9);
    c.project(buffer.data(), 2, g.proj.data(), c.image.data(), c.P, c.Q);
    EXPECT_EQ(std::vector<int>(buffer.begin(), buffer.begin() + c.P), c.bins);
    for (long b = c.P; b < g.maxBins; ++b) EXPECT_EQ(buffer[b], 0) << "tail int " << b;
}

INSTANTIATE_TEST_SUITE_P(Forms, CombinationTest, ::testing::ValuesIn(kCombinationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MojetteProjectTest, MaxBinsOfNoRecordsIsZero) {
    // With a count of 0 the null pointer must not be read.
    EXPECT_EQ(MaxBins(nullptr, 0), 0);
}

struct FitsCase {
    const char* name;
    int P, Q, p, q;
    bool fits;
};

// A 1 x 2 image needs |p| + 1 bins, so INT_MAX - 1 just fits and INT_MAX is one too many. In the
// large cases 69999 * 40000 = 2799960000 exceeds the int range, in either sign.
const FitsCase kFitsCases[] = {
    {"ordinary", 512, 512, 64, 1, true},
    {"bins_at_int_max", 1, 2, INT_MAX - 1, 1, true},
    {"bins_past_int_max", 1, 2, INT_MAX, 1, false},
    {"large_product", 70000, 70000, 40000, 1, false},
    {"min_offset_below_int_min", 2, 70000, -40000, 1, false},
    {"bad_size", 0, 5, 1, 1, false},
};

void PrintTo(const FitsCase& c, std::ostream* os) { *os << c.name; }

class FitsTest : public ::testing::TestWithParam<FitsCase> {};

TEST_P(FitsTest, DetectsOverflowingGeometry) {
    const FitsCase& c = GetParam();
    // The harmless direction (1, 1) comes first, so a check that looked only at the first pair
    // would miss the overflow in the second.
    const int directions[4] = {1, 1, c.p, c.q};
    EXPECT_EQ(ProjectionFitsInt(2, directions, c.P, c.Q), c.fits);
}

INSTANTIATE_TEST_SUITE_P(Cases, FitsTest, ::testing::ValuesIn(kFitsCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
