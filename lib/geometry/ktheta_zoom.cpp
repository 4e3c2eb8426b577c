#include "lib/geometry/ktheta_zoom.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "lib/fatal.hpp"
#include "lib/geometry/kcalc.hpp"
#include "lib/geometry/ktheta_checks.hpp"
#include "lib/geometry/ktheta_projection.hpp"
#include "lib/geometry/reorder.hpp"
#include "lib/geometry/scratch.hpp"
#include "lib/image/buffer_ops.hpp"

namespace {

constexpr const char* kDataMemory = "ERROR: Data Memory could not be allocated.\n";

struct BottomRight {
    static constexpr const char* kName = "KthetaZoom";
    static constexpr bool kTimeEndsLine = false;
    static int Offset(int D) { return D; }
};

struct Centered {
    static constexpr const char* kName = "KthetaZoomCentered";
    static constexpr bool kTimeEndsLine = true;
    static int Offset(int D) { return D / 2; }
};

// What happens before and at large direction j: the small record reported
// missing there, and the small record it shares; -1 for none.
struct Step {
    int missing;
    int shared;
};

// The cursor walk over both sets sorted by angle. At most one small record is
// skipped before each large direction. A direction is shared only when the
// angles agree within 1e-5 degree and the vectors are the same: the small
// bins are moved into the large row, not recomputed, so they must be the same
// bins (sets of a size that is not prime can hold (0, 1) and (0, 2) alike).
std::vector<Step> MatchDirections(const ProjVector* large, int N, const ProjVector* small, int n) {
    std::vector<Step> steps = ZeroedScratch<Step>(N + 1L, kDataMemory);
    int s = 0;
    for (int j = 0; j <= N; ++j) {
        steps[j] = Step{-1, -1};
        if (s <= n && large[j].theta > small[s].theta) steps[j].missing = s++;
        if (s <= n && std::fabs(static_cast<double>(large[j].theta - small[s].theta)) < 1e-5 &&
            large[j].x == small[s].x && large[j].y == small[s].y)
            steps[j].shared = s++;
    }
    return steps;
}

// The small window's pixel (r, c) is the large window's (r + o, c + o), so
// its bin moves by x (D - o) + y o for x >= 0, and by (|x| + y)(D - o) for
// x < 0, where the bins are counted from the bottom-right corner.
long SharedBinOffset(const ProjVector& d, int D, int o) {
    if (d.x >= 0) return static_cast<long>(d.x) * (D - o) + static_cast<long>(d.y) * o;
    return (static_cast<long>(-d.x) + d.y) * (D - o);
}

// Every pixel of the N x N window outside the n x n block at (o, o).
void ProjectFrame(int* bins, const ProjVector& d, int N, const int* window, long W, int o, int n) {
    ProjectBlock(bins, d, N, window, W, 0, o, 0, N);
    ProjectBlock(bins, d, N, window, W, o, o + n, 0, o);
    ProjectBlock(bins, d, N, window, W, o, o + n, o + n, N);
    ProjectBlock(bins, d, N, window, W, o + n, N, 0, N);
}

template <typename Placement>
void Zoom(int* array, int N, ProjVector* large, int n, ProjVector* small, const int* image, long W, int x0, int y0,
          const LineSink& lines) {
    const char* routine = Placement::kName;
    CheckKthetaSet(routine, small, n, LONG_MAX);
    CheckKthetaSet(routine, large, N, LONG_MAX);
    if (n > N) [[unlikely]]
        Fatal("ERROR: %s: the small window (%d) is larger than the large one (%d).\n", routine, n,
              N);
    const int D = N - n, o = Placement::Offset(D);
    const long left = static_cast<long>(x0) - o, top = static_cast<long>(y0) - o;
    CheckWindow(routine, N, W, left, top);
    ReOrder(small, n, "theta");
    ReOrder(large, N, "theta");
    const long cs = nMax(small, n), cl = nMax(large, N);
    const std::vector<Step> steps = MatchDirections(large, N, small, n);
    // Only the bins of the shared small rows are kept, packed one after the
    // other: the padding of the small rows is never read again.
    long kept = 0;
    for (const Step& step : steps)
        if (step.shared >= 0) kept += small[step.shared].n;
    std::vector<int> saved = ZeroedScratch<int>(kept, kDataMemory);
    kept = 0;
    for (const Step& step : steps)
        if (step.shared >= 0) {
            ImageCopy(saved.data() + kept, array + step.shared * cs, small[step.shared].n);
            kept += small[step.shared].n;
        }
    const std::clock_t start = std::clock();
    const int* window = image + top * W + left;
    const int* from = saved.data();
    for (int j = 0; j <= N; ++j) {
        const ProjVector& d = large[j];
        int* bins = array + j * cl;
        if (steps[j].missing >= 0) lines.missingTheta(static_cast<double>(small[steps[j].missing].theta));
        const int s = steps[j].shared;
        // Each row is cleared just before it is filled, while it is in cache.
        if (s >= 0) {
            const long offset = SharedBinOffset(d, D, o), count = small[s].n;
            std::fill(bins, bins + offset, 0);
            ImageCopy(bins + offset, from, count);
            std::fill(bins + offset + count, bins + cl, 0);
            from += count;
            ProjectFrame(bins, d, N, window, W, o, n);
        } else {
            std::fill(bins, bins + cl, 0);
            ProjectBlock(bins, d, N, window, W, 0, N, 0, N);
        }
    }
    lines.zoomTime(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, Placement::kTimeEndsLine);
}

}  // namespace

void KthetaZoom(int* array, int N, ProjVector* largeSet, int n, ProjVector* smallSet, const int* image, long W,
                int x0, int y0, const LineSink& lines) {
    Zoom<BottomRight>(array, N, largeSet, n, smallSet, image, W, x0, y0, lines);
}

void KthetaZoomCentered(int* array, int N, ProjVector* largeSet, int n, ProjVector* smallSet, const int* image,
                        long W, int x0, int y0, const LineSink& lines) {
    Zoom<Centered>(array, N, largeSet, n, smallSet, image, W, x0, y0, lines);
}
