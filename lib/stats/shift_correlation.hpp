#pragma once
// The correlation of one neighbourhood record (the window) with many
// candidate records side by side: CrossCorrelation over cells 1 ... 12,
// with the window's side (its running mean and deviation) computed once for
// all candidates and the candidates' side run in vector lanes. Each lane does
// the very operations of CrossCorrelation in the same order (real divisions,
// no fused multiply-adds), so that every lane's result is bit for bit
// CrossCorrelation's.
//
// SearchRow splits the same operations by side, for the searches of a whole
// row of cells: each cell's search looks at N consecutive reference
// positions, so that each position is looked at by up to N cells. A
// candidate's side (its deviations from its running mean, and its spread) is
// computed once per position, each window's side once per cell (four cells
// side by side), and only the cross terms once per cell and candidate. Every
// operation and its order stay those of CrossCorrelation, so the results do
// too, bit for bit.
#include <vector>

namespace shift_correlation {

inline constexpr int kCells = 12;        // cells 1 ... 12 of a neighbourhood record
inline constexpr int kLaneChunk = 64;    // candidates per call at most
inline constexpr int kLaneBlock = 4;     // candidates per vector
// A candidate row as the kernel reads it: kLaneChunk lanes, rounded up to
// whole vectors, and the four cells that the offsets -2 ... 2 add.
inline constexpr int kRowStride = kLaneChunk + kLaneBlock + 4;

// The candidates' cells as three rows of reversed reference cells: row r is
// reference row j - r, and lane l's cell at column offset o (-2 ... 2) from
// its own column lies at rows[r * kRowStride + l + 2 - o], so that the lanes
// of one cell are consecutive ints. Where each record cell comes from:
//   W, WW: row 0, offsets -1, -2; NEE ... NWW: row 1, offsets 2 ... -2;
//   NNEE ... NNWW: row 2, offsets 2 ... -2.
// Writes CrossCorrelation(window, candidate l, ., 12) to out[l] for
// l = 0 ... lanes - 1 (1 <= lanes <= kLaneChunk). Each row must hold the
// lanes rounded up to kLaneBlock, plus 4, ints, and out room for lanes
// rounded up to kLaneBlock.
void Correlations(const int* window, const int* rows, int lanes, double* out);

// The two builds of the kernel; Correlations picks one at run time.
void CorrelationsBaseline(const int* window, const int* rows, int lanes, double* out);
void CorrelationsAvx2(const int* window, const int* rows, int lanes, double* out);
bool HasAvx2();

// The searches of one row: candidates numbered by position q from the right
// (q = 0 the rightmost), windows by cell k.
class SearchRow {
public:
    // Makes room for candidates 0 ... positions - 1 and windows 0 ... cells -
    // 1 (each at least 1). Allocates only when the row is longer than any
    // before.
    void prepare(int positions, int cells);
    int windows() const { return cells_; }
    // The reversed rows of the candidates to fill, in Correlations' layout
    // with rowStride() in place of kRowStride: row r holds reference row j -
    // r, and candidate q's cell at column offset o (-2 ... 2) lies at
    // rows[r * rowStride() + q + 2 - o]. Each row must be filled for
    // rowStride() cells.
    int* rows() { return rows_.data(); }
    long rowStride() const { return candidateStride_ + 4; }
    // The record of window k (13 ints, cells 1 ... 12 read), to fill.
    int* window(int k) { return windows_.data() + static_cast<long>(k) * kRecord; }
    // Computes every candidate's side and every window's side from what was filled.
    void compute();
    // Writes CrossCorrelation(window k, candidate first + l, ., 12) to out[l]
    // for l = 0 ... lanes - 1, first + lanes <= positions; out must have room
    // for lanes rounded up to kLaneBlock.
    void correlate(int k, int first, int lanes, double* out) const;

    static constexpr int kRecord = kCells + 1;

private:
    long candidateStride_ = 0;      // positions rounded up to whole vectors, and one vector more
    int cells_ = 0;                 // windows prepared
    long windowStride_ = 0;         // cells rounded up to whole vectors
    std::vector<int> rows_;         // 3 rows of rowStride()
    std::vector<int> windows_;      // windowStride_ records
    std::vector<double> candidates_;  // spreads, then the deviations of cells 2 ... 12, candidateStride_ each
    std::vector<double> windowSides_; // the same for the windows, windowStride_ each
};

// The two builds of SearchRow's kernels. Sides: spread at sides[q],
// deviation of cell i at sides[(i - 1) * stride + q], for q < count (a
// multiple of kLaneBlock). Windows: record k at windows[k * kRecord].
void CandidateSidesBaseline(const int* rows, long rowStride, int count, double* sides, long stride);
void CandidateSidesAvx2(const int* rows, long rowStride, int count, double* sides, long stride);
void WindowSidesBaseline(const int* windows, int count, double* sides, long stride);
void WindowSidesAvx2(const int* windows, int count, double* sides, long stride);
void CrossCorrelationsBaseline(const double* window, long windowStride, const double* candidates,
                               long candidateStride, int lanes, double* out);
void CrossCorrelationsAvx2(const double* window, long windowStride, const double* candidates,
                           long candidateStride, int lanes, double* out);

}  // namespace shift_correlation
