#include "lib/geometry/ktheta_zoom.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/geometry/kcalc.hpp"
#include "lib/geometry/kth_transform.hpp"
#include "lib/geometry/proj_gauss.hpp"
#include "tests/support/support.hpp"

namespace {

constexpr int kW = 40, kH = 36;

std::vector<ProjVector> GaussSet(int N) {
    std::vector<ProjVector> set(N + 1);
    ProjGauss(set.data(), N);
    return set;
}

std::vector<int> WindowTransform(const std::vector<int>& image, std::vector<ProjVector> set, int N,
                                 int x0, int y0) {
    std::vector<int> array((N + 1) * nMax(set.data(), N));
    KthTransWindow(array.data(), N, image.data(), kW, set.data(), x0, y0);
    return array;
}

struct ZoomResult {
    std::vector<int> array;  // the large k-theta array
    std::string output;      // what the zoom printed
};

// Transforms the n x n window at (x0, y0) with `small`, then zooms it to N.
template <typename Zoom>
ZoomResult RunZoom(Zoom zoom, const std::vector<int>& image, std::vector<ProjVector> small,
                   std::vector<ProjVector> large, int x0, int y0) {
    const int n = static_cast<int>(small.size()) - 1, N = static_cast<int>(large.size()) - 1;
    const long cs = nMax(small.data(), n), cl = nMax(large.data(), N);
    std::vector<int> array(std::max((n + 1) * cs, (N + 1) * cl), -1);
    KthTransWindow(array.data(), n, image.data(), kW, small.data(), x0, y0);
    testing::internal::CaptureStdout();
    try {
        zoom(array.data(), N, large.data(), n, small.data(), image.data(), kW, x0, y0, LineSink::Console());
    } catch (...) {
        std::fflush(stdout);
        testing::internal::GetCapturedStdout();
        throw;
    }
    std::fflush(stdout);
    const std::string output = testing::internal::GetCapturedStdout();
    array.resize((N + 1) * cl);
    return {array, output};
}

// "time: " and a number with three decimals, then the terminator.
bool IsTimeLine(const std::string& text, char terminator) {
    const std::string head = "time: ";
    if (text.size() < head.size() + 6 || text.compare(0, head.size(), head) != 0) return false;
    if (text.back() != terminator) return false;
    const std::string number = text.substr(head.size(), text.size() - head.size() - 1);
    const std::size_t point = number.find('.');
    if (point == std::string::npos || point == 0 || number.size() - point != 4) return false;
    for (std::size_t i = 0; i < number.size(); ++i)
        if (i != point && (number[i] < '0' || number[i] > '9')) return false;
    return true;
}

struct Placement {
    int n, N, x0, y0;
};

// The worked sizes 7 -> 11, sizes with D = 0, D = 2, larger D, and sizes that
// are not prime (odd D too, where the centred window sits D/2 from the top-left).
const std::vector<Placement> kPlacements{
    {7, 11, 20, 15}, {7, 11, 4, 4},   {7, 11, 33, 29}, {7, 11, 31, 27}, {5, 5, 3, 9},    {5, 7, 2, 2},
    {3, 13, 10, 10}, {11, 13, 28, 24}, {13, 17, 20, 18}, {4, 7, 5, 6},  {6, 9, 10, 8},
    {1, 5, 4, 4},    {8, 8, 0, 0},
};

TEST(KthetaZoom, EqualsTheTransformOfTheLargerWindow) {
    const std::vector<int> image = testing_support::NoiseImage(kW, kH, 11);
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE("n " + std::to_string(p.n) + " N " + std::to_string(p.N) + " at " +
                     std::to_string(p.x0) + "," + std::to_string(p.y0));
        const int D = p.N - p.n;
        // Each placement fits in the image for at least one form.
        const bool bottomRightFits = p.x0 + p.n <= kW && p.y0 + p.n <= kH;
        const bool centredFits = p.x0 - D / 2 + p.N <= kW && p.y0 - D / 2 + p.N <= kH;
        ASSERT_TRUE(bottomRightFits || centredFits);
        if (bottomRightFits) {
            const ZoomResult zoom = RunZoom(KthetaZoom, image, GaussSet(p.n), GaussSet(p.N), p.x0, p.y0);
            EXPECT_EQ(zoom.array, WindowTransform(image, GaussSet(p.N), p.N, p.x0 - D, p.y0 - D));
        }
        if (centredFits) {
            const ZoomResult zoom =
                RunZoom(KthetaZoomCentered, image, GaussSet(p.n), GaussSet(p.N), p.x0, p.y0);
            EXPECT_EQ(zoom.array, WindowTransform(image, GaussSet(p.N), p.N, p.x0 - D / 2, p.y0 - D / 2));
        }
    }
}

// Every direction of the set for 7 is in the set for 11: nothing is missing,
// and only the timing line is printed.
TEST(KthetaZoom, SevenToElevenPrintsOnlyTheTime) {
    const std::vector<int> image = testing_support::SmoothImage(kW, kH);
    const ZoomResult zoom = RunZoom(KthetaZoom, image, GaussSet(7), GaussSet(11), 20, 15);
    EXPECT_TRUE(IsTimeLine(zoom.output, '\t')) << zoom.output;
    const ZoomResult centred = RunZoom(KthetaZoomCentered, image, GaussSet(7), GaussSet(11), 20, 15);
    EXPECT_TRUE(IsTimeLine(centred.output, '\n')) << centred.output;
}

ProjVector Direction(int m, int x, int y, int N) {
    const double angle = std::atan2(static_cast<double>(y), x) * 180.0 / std::acos(-1.0);
    return ProjVector{m, x, y, 0.0f, static_cast<float>(angle), (std::abs(x) + y) * (N - 1) + 1};
}

// A small direction that the large set lacks is reported at the first larger
// large angle and its row dropped; of two such in a row, the second is
// compared with that same large angle and reported at the next one.
TEST(KthetaZoom, MissingDirectionsAreReportedAndDropped) {
    const std::vector<int> image = testing_support::NoiseImage(kW, kH, 5);
    std::vector<ProjVector> one = GaussSet(5);
    one[2] = Direction(2, 3, 1, 5);  // 18.4349 degrees, not in the set for 7
    ZoomResult zoom = RunZoom(KthetaZoom, image, one, GaussSet(7), 12, 12);
    EXPECT_EQ(zoom.output.substr(0, zoom.output.find("time")), "missing theta = 18.4349\n");
    EXPECT_EQ(zoom.array, WindowTransform(image, GaussSet(7), 7, 10, 10));

    std::vector<ProjVector> two = GaussSet(5);
    two[2] = Direction(2, 3, 1, 5);
    two[3] = Direction(3, 4, 1, 5);  // 14.0362 degrees
    zoom = RunZoom(KthetaZoomCentered, image, two, GaussSet(7), 12, 12);
    EXPECT_EQ(zoom.output.substr(0, zoom.output.find("time")),
              "missing theta = 14.0362\nmissing theta = 18.4349\n");
    EXPECT_EQ(zoom.array, WindowTransform(image, GaussSet(7), 7, 11, 11));
}

// The set for 4 holds (0, 2) beside (0, 1), both at 90 degrees: (0, 2) is
// not the large set's (0, 1), so that direction is projected in full.
TEST(KthetaZoom, EqualAnglesOfDifferentVectorsAreNotShared) {
    const std::vector<int> image = testing_support::NoiseImage(kW, kH, 9);
    const std::vector<ProjVector> four = GaussSet(4);
    ASSERT_EQ(four[2].x, 0);
    ASSERT_EQ(four[2].y, 2);
    for (const Placement& p : std::vector<Placement>{{4, 7, 10, 10}, {4, 9, 20, 12}}) {
        const int D = p.N - p.n;
        EXPECT_EQ(RunZoom(KthetaZoom, image, four, GaussSet(p.N), p.x0, p.y0).array,
                  WindowTransform(image, GaussSet(p.N), p.N, p.x0 - D, p.y0 - D));
        EXPECT_EQ(RunZoom(KthetaZoomCentered, image, four, GaussSet(p.N), p.x0, p.y0).array,
                  WindowTransform(image, GaussSet(p.N), p.N, p.x0 - D / 2, p.y0 - D / 2));
    }
}

}  // namespace
