#pragma once
// The correlation of one neighbourhood record (the window) with many
// candidate records side by side: CrossCorrelation over cells 1 ... 12,
// with the window's side (its running mean and deviation) computed once for
// all candidates and the candidates' side run in vector lanes. Each lane does
// the very operations of CrossCorrelation in the same order (real divisions,
// no fused multiply-adds), so that every lane's result is bit for bit
// CrossCorrelation's.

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

}  // namespace shift_correlation
