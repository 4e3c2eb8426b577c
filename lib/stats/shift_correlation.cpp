/*
 * Runs the lane kernels in the build that suits the processor and keeps the buffers for searching
 * a whole row of cells. A row goes through prepare, then the filling of rows() and window(k), then
 * one compute; after that correlate only reads, for any window and run of candidates. Both builds
 * do the same operations on each lane, so the choice between them affects speed and not results.
 */
#include "lib/stats/shift_correlation.hpp"

#include "lib/stats/shift_correlation_kernel.hpp"

namespace shift_correlation {

void CorrelationsBaseline(const int* window, const int* rows, int lanes, double* out) {
    CorrelationKernel(window, rows, lanes, out);
}

void CandidateSidesBaseline(const int* rows, long rowStride, int count, double* sides, long stride) {
    CandidateSidesKernel(rows, rowStride, count, sides, stride);
}

void WindowSidesBaseline(const int* windows, int count, double* sides, long stride) {
    WindowSidesKernel(windows, count, sides, stride);
}

void CrossCorrelationsBaseline(const double* window, long windowStride, const double* candidates,
                               long candidateStride, int lanes, double* out) {
    CrossCorrelationsKernel(window, windowStride, candidates, candidateStride, lanes, out);
}

// The processor is asked once, at the first call; later calls read the stored answer.
bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

void Correlations(const int* window, const int* rows, int lanes, double* out) {
    if (HasAvx2()) {
        CorrelationsAvx2(window, rows, lanes, out);
    } else {
        CorrelationsBaseline(window, rows, lanes, out);
    }
}

namespace {

// Rounds up to a multiple of kLaneBlock: 5 gives (5 + 3) / 4 * 4 = 8, and 8 stays 8.
long WholeVectors(long count) { return (count + kLaneBlock - 1) / kLaneBlock * kLaneBlock; }

// Grows but never shrinks, so cells left from a longer row stay in place until overwritten.
template <typename T>
void MakeRoom(std::vector<T>& cells, long count) {
    if (cells.size() < static_cast<std::size_t>(count)) cells.resize(static_cast<std::size_t>(count));
}

}  // namespace

void SearchRow::prepare(int positions, int cells) {
    // The spare vector is there because correlate may start at any candidate. With 8 positions,
    // first = 5 and lanes = 3 load candidates 5 ... 8, one past the rounded count; for the last
    // cell that would leave the buffer.
    candidateStride_ = WholeVectors(positions) + kLaneBlock;
    cells_ = cells;
    windowStride_ = WholeVectors(cells);
    MakeRoom(rows_, 3 * rowStride());
    MakeRoom(candidates_, kCells * candidateStride_);
    MakeRoom(windows_, kRecord * windowStride_);
    MakeRoom(windowSides_, kCells * windowStride_);
}

void SearchRow::compute() {
    // Both counts include the padding, as the kernels take whole vectors only. Sides of padding
    // windows come from whatever their records hold and are not asked for.
    const auto candidates = static_cast<int>(candidateStride_);
    const auto windows = static_cast<int>(windowStride_);
    if (HasAvx2()) {
        CandidateSidesAvx2(rows_.data(), rowStride(), candidates, candidates_.data(), candidateStride_);
        WindowSidesAvx2(windows_.data(), windows, windowSides_.data(), windowStride_);
    } else {
        CandidateSidesBaseline(rows_.data(), rowStride(), candidates, candidates_.data(), candidateStride_);
        WindowSidesBaseline(windows_.data(), windows, windowSides_.data(), windowStride_);
    }
}

void SearchRow::correlate(int k, int first, int lanes, double* out) const {
    const double* window = windowSides_.data() + k;
    const double* candidates = candidates_.data() + first;
    if (HasAvx2()) {
        CrossCorrelationsAvx2(window, windowStride_, candidates, candidateStride_, lanes, out);
    } else {
        CrossCorrelationsBaseline(window, windowStride_, candidates, candidateStride_, lanes, out);
    }
}

}  // namespace shift_correlation
