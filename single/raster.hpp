#pragma once
// The raster machinery shared by every projection predictor: the projection
// buffer read as rows of p cells, the window of the last rows, neighbourhood
// records around a cell, reference rasters in the next projection and the
// shift search between the two.
//
// Bounds: a raster is cut at the end of its own slot (the last projection's
// at the end of the spare slot), so a predictor never writes over the next
// projection's bins; everything outside the N + 1 slots reads 0.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "lib/fatal.hpp"
#include "lib/mojette/projection.hpp"
#include "lib/predict/loco_gap.hpp"
#include "lib/predict/neighbourhood.hpp"
#include "lib/stats/shift_correlation.hpp"
#include "lib/stats/statistics.hpp"
#include "parallel/threads.hpp"
#include "vocabulary/run_geometry.hpp"

namespace single {

// The projection buffer of a run: N + 1 slots of maxBins cells (the last one
// spare), the N projections' records, and the rows every raster is read as.
class ProjectionBuffer {
public:
    ProjectionBuffer(int* cells, const ProjParam* params, int N, int rows, long maxBins)
        : cells_(cells), params_(params), N_(N), rows_(rows), maxBins_(maxBins), size_((N + 1L) * maxBins) {}
    // The slots of a run's geometry, its rasters Q + N - 1 rows.
    ProjectionBuffer(int* cells, const mojette::RunGeometry& g)
        : ProjectionBuffer(cells, g.params.data(), g.N, g.rows(), g.slotStride) {}
    // The slots alone, for code that reads no record.
    ProjectionBuffer(int* cells, int N, long maxBins) : ProjectionBuffer(cells, nullptr, N, 0, maxBins) {}

    int read(long index) const { return (index >= 0 && index < size_) ? cells_[index] : 0; }
    int& at(long index) const { return cells_[index]; }
    int* cells() const { return cells_; }
    const ProjParam* params() const { return params_; }
    const ProjParam& param(int i) const { return params_[i]; }
    int rows() const { return rows_; }
    int projections() const { return N_; }
    long maxBins() const { return maxBins_; }
    long size() const { return size_; }
    long slotStart(int i) const { return i * maxBins_; }
    // Where the raster of projection i must stop: its slot's end, or the
    // spare slot's end for the last projection.
    long rasterLimit(int i) const { return i == N_ - 1 ? size_ : (i + 1L) * maxBins_; }

private:
    int* cells_;
    const ProjParam* params_;
    int N_;
    int rows_;
    long maxBins_;
    long size_;
};

// Projection i seen as rows of n cells, cut where its slot ends.
struct Raster {
    long start = 0;  // buffer index of raster cell (0, 0)
    int n = 1;       // row length
    long bins = 0;   // cells holding the projection's bins
    long cells = 0;  // cells the predictor may replace: rows * n, cut at the limit
    int rows = 0;    // rows present, the last one possibly cut

    long index(int j, int k) const { return start + static_cast<long>(j) * n + k; }
    // Cells of row j that lie before the cut.
    int cellsInRow(int j) const {
        return static_cast<int>(std::min<long>(n, cells - static_cast<long>(j) * n));
    }
};

inline Raster RasterOf(const ProjectionBuffer& buffer, const ProjParam* params, int i, int rows,
                       int rowLength) {
    Raster r;
    r.start = buffer.slotStart(i);
    r.n = rowLength;
    r.bins = params[i].bins;
    r.cells = std::min(static_cast<long>(rows) * rowLength, buffer.rasterLimit(i) - r.start);
    r.rows = static_cast<int>((r.cells + rowLength - 1) / rowLength);
    return r;
}

inline int AbsoluteRowLength(const ProjParam& param) { return param.p < 0 ? -param.p : param.p; }

// Projection i with its own row length |p_i| (mirror directions have p < 0).
inline Raster RasterOf(const ProjectionBuffer& buffer, const ProjParam* params, int i, int rows) {
    return RasterOf(buffer, params, i, rows, AbsoluteRowLength(params[i]));
}

// The same with the buffer's own records and rows.
inline Raster RasterOf(const ProjectionBuffer& buffer, int i, int rowLength) {
    return RasterOf(buffer, buffer.params(), i, buffer.rows(), rowLength);
}
inline Raster RasterOf(const ProjectionBuffer& buffer, int i) {
    return RasterOf(buffer, buffer.params(), i, buffer.rows());
}

// The largest row length over the N projections: the window is sized by it.
inline int LargestRowLength(const ProjParam* params, int N) {
    int largest = 1;
    for (int i = 0; i < N; ++i) largest = std::max(largest, AbsoluteRowLength(params[i]));
    return largest;
}

// A window of the last raster rows as one flat array (three rows of the
// largest row length), zero-filled once and never cleared between
// projections. Two zero cells before and after it stand for the cells that
// a neighbourhood reaches outside the window.
class RowWindow {
public:
    explicit RowWindow(int largestRowLength)
        : storage_(3L * largestRowLength + 2 * kPad, 0), cells_(storage_.data() + kPad) {}
    RowWindow(const RowWindow& other) : storage_(other.storage_), cells_(storage_.data() + kPad) {}
    RowWindow& operator=(const RowWindow& other) {
        storage_ = other.storage_;
        cells_ = storage_.data() + kPad;
        return *this;
    }

    // Moves the window up by n cells and loads raster row j (as projected)
    // into its last row; `rowsKept` is 3 for the three-row window, 2 for the
    // two-row one.
    void advance(const ProjectionBuffer& buffer, long rowStart, int n, int rowsKept = 3) {
        const long keep = static_cast<long>(rowsKept - 1) * n;
        std::copy(cells_ + n, cells_ + n + keep, cells_);  // forward copy onto itself
        int* last = cells_ + keep;
        if (rowStart >= 0 && rowStart + n <= buffer.size()) {
            std::copy(buffer.cells() + rowStart, buffer.cells() + rowStart + n, last);
        } else {
            for (int k = 0; k < n; ++k) last[k] = buffer.read(rowStart + k);
        }
    }

    // Window cell c; c may be -2 ... -1 or reach two cells past the window.
    int operator[](long c) const { return cells_[c]; }
    // A decoder writes each cell into the window as it rebuilds it, where
    // the coder's window held it as projected; c lies inside the window.
    void set(long c, int value) { cells_[c] = value; }

    // The neighbourhood record of column k in a three-row window of row length n.
    void neighbourhood(int n, int k, int* nb) const {
        const int* row0 = cells_ + k;            // row j - 2
        const int* row1 = cells_ + n + k;        // row j - 1
        const int* row2 = cells_ + 2L * n + k;   // row j
        nb[0] = 1;
        nb[kW] = row2[-1];
        nb[kWW] = row2[-2];
        nb[kNEE] = row1[2];
        nb[kNE] = row1[1];
        nb[kN] = row1[0];
        nb[kNW] = row1[-1];
        nb[kNWW] = row1[-2];
        nb[kNNEE] = row0[2];
        nb[kNNE] = row0[1];
        nb[kNN] = row0[0];
        nb[kNNW] = row0[-1];
        nb[kNNWW] = row0[-2];
    }

private:
    static constexpr int kPad = 2;
    std::vector<int> storage_;
    int* cells_;
};

// A projection read as a raster of a given row length from a given start
// (the reference of inter prediction); any cell outside the buffer reads 0.
struct ReferenceRaster {
    const ProjectionBuffer* buffer;
    long start;
    int n;
    // Cells before this buffer index read 0 as well (a decoder mirroring the
    // coder has not rebuilt what lies before the reference slot yet), or,
    // the last `belowCount` of them, below[c - (lowest - belowCount)]: an
    // in-place decoder's copy of the cells as the coder held them then.
    long lowest = 0;
    const int* below = nullptr;
    long belowCount = 0;

    int cell(int j, long t) const {
        const long c = start + static_cast<long>(j) * n + t;
        if (c >= lowest) return buffer->read(c);
        return c >= lowest - belowCount ? below[c - lowest + belowCount] : 0;
    }

    // The neighbourhood record around (j, t); the two-rows-up cells are 0 in row 1.
    void neighbourhood(int j, long t, int* nb) const {
        nb[0] = 1;
        nb[kW] = cell(j, t - 1);
        nb[kWW] = cell(j, t - 2);
        nb[kNEE] = cell(j - 1, t + 2);
        nb[kNE] = cell(j - 1, t + 1);
        nb[kN] = cell(j - 1, t);
        nb[kNW] = cell(j - 1, t - 1);
        nb[kNWW] = cell(j - 1, t - 2);
        const bool twoUp = j >= 2;
        nb[kNNEE] = twoUp ? cell(j - 2, t + 2) : 0;
        nb[kNNE] = twoUp ? cell(j - 2, t + 1) : 0;
        nb[kNN] = twoUp ? cell(j - 2, t) : 0;
        nb[kNNW] = twoUp ? cell(j - 2, t - 1) : 0;
        nb[kNNWW] = twoUp ? cell(j - 2, t - 2) : 0;
    }
};

struct ShiftMatch {
    double correlation = 0.0;
    int shift = 0;
};

// Reference rows j, j - 1 and j - 2 from column t0 + 2 leftwards, `count`
// cells each, row r from rows[r * stride]: row r holds cell(j - r, t0 + 2 - q)
// at rows[r * stride + q], the layout in which the correlation kernels read
// candidates. Row j - 2 reads 0 above row 2, as in
// ReferenceRaster::neighbourhood. The cells are copied straight from the
// buffer when all of them lie inside it, and read one by one with the bounds
// of ReferenceRaster::cell otherwise.
inline void ReversedReferenceRows(const ReferenceRaster& reference, int j, long t0, long count, long stride,
                                  int* rows) {
    const long lowest = std::max(reference.lowest, 0L);
    const int rowsRead = j >= 2 ? 3 : 2;
    for (int r = 0; r < 3; ++r) {
        int* row = rows + r * stride;
        if (r >= rowsRead) {
            std::fill(row, row + count, 0);
            continue;
        }
        const long first = reference.start + static_cast<long>(j - r) * reference.n + t0 + 2;  // q = 0
        if (first - (count - 1) >= lowest && first < reference.buffer->size()) {
            const int* cells = reference.buffer->cells() + first;
            for (long q = 0; q < count; ++q) row[q] = cells[-q];
        } else {
            for (long q = 0; q < count; ++q) row[q] = reference.cell(j - r, t0 + 2 - q);
        }
    }
}

// Keeps the first of the best: correlations[l] is that of shift m0 + l.
// Selects rather than branches: which shift wins is data, not a pattern.
inline void KeepBest(const double* correlations, int lanes, int m0, ShiftMatch& best) {
    for (int l = 0; l < lanes; ++l) {
        const bool better = correlations[l] > best.correlation;
        best.correlation = better ? correlations[l] : best.correlation;
        best.shift = better ? m0 + l : best.shift;
    }
}

// Finds the shift m = 0 ... shifts - 1 whose reference neighbourhood at
// (j, k - m) correlates best with `window`; ties keep the smaller shift.
// Each correlation is CrossCorrelation(window, that neighbourhood, ., 12) bit
// for bit; up to kLaneChunk shifts are correlated side by side at a time.
inline ShiftMatch SearchShift(const ReferenceRaster& reference, const int* window, int j, int k, int shifts) {
    using namespace shift_correlation;
    ShiftMatch best;
    alignas(32) int rows[3 * kRowStride];
    alignas(32) double correlations[kLaneChunk];
    for (int m0 = 0; m0 < shifts; m0 += kLaneChunk) {
        const int lanes = std::min(kLaneChunk, shifts - m0);
        const int count = (lanes + kLaneBlock - 1) / kLaneBlock * kLaneBlock + 4;
        ReversedReferenceRows(reference, j, static_cast<long>(k) - m0, count, kRowStride, rows);
        Correlations(window, rows, lanes, correlations);
        KeepBest(correlations, lanes, m0, best);
    }
    return best;
}

// The searches of the cells of one raster row j, with the same matches as
// SearchShift: every reference position that they look at has its
// candidate's side of the correlation computed once, not once for each of
// the cells whose search looks at it (shift_correlation::SearchRow). A row
// is searched kSpan cells at a time, so that what is kept stays small
// however long the rows are, at the cost of computing the shifts - 1
// positions that two spans share twice.
class RowSearch {
public:
    static constexpr int kSpan = 256;

    // Searches cells 0 ... cells - 1 of row j in `reference` over the shifts
    // 0 ... shifts - 1: record(k, nb) fills the window record of cell k, then
    // found(k, match) takes its match. The reference must not change
    // meanwhile.
    template <typename Record, typename Found>
    void searchRow(const ReferenceRaster& reference, int j, int cells, int shifts, Record&& record,
                   Found&& found) {
        for (int k0 = 0; k0 < cells; k0 += kSpan) {
            const int k1 = std::min(cells, k0 + kSpan);
            load(reference, j, k0, k1, shifts);
            for (int k = k0; k < k1; ++k) record(k, row_.window(k - k0));
            row_.compute();
            for (int k = k0; k < k1; ++k) found(k, match(k1 - 1 - k));
        }
    }

private:
    // Cells k0 ... k1 - 1 look at the columns k1 - 1 down to k0 + 1 - shifts,
    // candidate q being column k1 - 1 - q.
    void load(const ReferenceRaster& reference, int j, int k0, int k1, int shifts) {
        shifts_ = shifts;
        row_.prepare(k1 - k0 + shifts - 1, k1 - k0);
        ReversedReferenceRows(reference, j, k1 - 1, row_.rowStride(), row_.rowStride(), row_.rows());
        const auto room = static_cast<std::size_t>(shifts) + shift_correlation::kLaneBlock;
        if (correlations_.size() < room) correlations_.resize(room);
    }

    // The match of the window loaded whose shift 0 is candidate `first`.
    ShiftMatch match(int first) {
        ShiftMatch best;
        const int k = row_.windows() - 1 - first;
        row_.correlate(k, first, shifts_, correlations_.data());
        KeepBest(correlations_.data(), shifts_, 0, best);
        return best;
    }

    shift_correlation::SearchRow row_;
    std::vector<double> correlations_;
    int shifts_ = 1;
};

inline int ClampPrediction(int prediction, int N) {
    const int bound = 255 * N;
    return prediction < 0 ? 0 : (prediction > bound ? bound : prediction);
}

// The same bound for a prediction summed from several terms in 64 bits, so
// that no projected values can overflow the sum before it is clamped.
inline int ClampWidePrediction(long prediction, int N) {
    const long bound = 255L * N;
    return static_cast<int>(prediction < 0 ? 0 : (prediction > bound ? bound : prediction));
}

// Codes a raster row by row in raster order: the window is moved for every
// row that is present (`rowsKept` rows kept, as in RowWindow::advance), then
// `code(j, k, index)` is called for each cell of the row before the cut.
template <typename Code>
void SweepRaster(const ProjectionBuffer& buffer, RowWindow& window, const Raster& r, int rowsKept, Code&& code) {
    for (int j = 0; j < r.rows; ++j) {
        window.advance(buffer, r.index(j, 0), r.n, rowsKept);
        const int cells = r.cellsInRow(j);
        for (int k = 0; k < cells; ++k) code(j, k, r.index(j, k));
    }
}

// The best shifts of a raster's cells from row 1 on, all searched before the
// raster is coded, by the threads of parallel::ForBlocks; each cell keeps its
// best shift when its correlation is above the coder's threshold, -1 when
// not (4 bytes a cell).
//
// An in-place encoder's search at (j, k) reads its window (raster rows as
// projected, loaded before they are coded) and reference cells; when none of
// those reference cells lies in the raster before (j, k), no cell it reads
// has been coded over yet, and the match is the same whenever it is searched.
// A raster whose reference reaches back into its own coded cells (a slot
// hardly longer than two rows) is searched in order instead, each match as
// its cell is coded. A stream encoder writes nothing into the buffer, so its
// searches can always be planned.
class ShiftPlan {
public:
    // In-place coders: searches raster r in `ref` for the shifts 0 ... shifts
    // - 1 with the window of a three-row sweep, `window` being the coder's
    // window as it stands before row 0 of r: row 1's cells two rows up are
    // still those it holds from the raster before.
    void plan(const ProjectionBuffer& buffer, const RowWindow& window, const Raster& r, const ReferenceRaster& ref,
              int shifts, double threshold) {
        start(r, shifts, threshold, ReadsOnlyUncoded(r, ref, shifts));
        if (!planned_) return;
        ForRowBlocks(r, [&](int j0, int j1) {
            // Rows j0 - 2 and j0 - 1 bring a copy of the window to the state
            // it has in the sweep at row j0.
            RowWindow w = window;
            RowSearch search;
            for (int j = std::max(0, j0 - 2); j < j1; ++j) {
                w.advance(buffer, r.index(j, 0), r.n, 3);
                if (j < j0) continue;
                search.searchRow(
                    ref, j, r.cellsInRow(j), shifts, [&](int k, int* nb) { w.neighbourhood(r.n, k, nb); },
                    [&](int k, const ShiftMatch& m) { shifts_[static_cast<long>(j) * r.n + k] = static_cast<std::int16_t>(Trusted(m)); });
            }
        });
    }

    // Stream coders, which only read the buffer: `record(j, k, nb)` fills the
    // window record of cell (j, k) and may run on any thread.
    template <typename Record>
    void planReadOnly(const Raster& r, const ReferenceRaster& ref, int shifts, double threshold, Record&& record) {
        start(r, shifts, threshold, true);
        ForRowBlocks(r, [&](int j0, int j1) {
            RowSearch search;
            for (int j = j0; j < j1; ++j) {
                search.searchRow(
                    ref, j, r.cellsInRow(j), shifts, [&](int k, int* nb) { record(j, k, nb); },
                    [&](int k, const ShiftMatch& m) { shifts_[static_cast<long>(j) * r.n + k] = static_cast<std::int16_t>(Trusted(m)); });
            }
        });
    }

    // A decoder's search: each cell's match is searched as its cell is
    // rebuilt, from the window record the decoder holds then.
    void inOrder(const Raster& r, int shifts, double threshold) { start(r, shifts, threshold, false); }

    // The best shift of cell (j, k), j >= 1, of the raster last planned, or
    // -1 when no shift correlates above the threshold; `window` is its
    // neighbourhood record, read only when the raster is searched in order.
    int shift(const ReferenceRaster& ref, const int* window, int j, int k) const {
        if (planned_) return shifts_[static_cast<long>(j) * n_ + k];
        return Trusted(SearchShift(ref, window, j, k, searched_));
    }

private:
    void start(const Raster& r, int shifts, double threshold, bool planned) {
        n_ = r.n;
        searched_ = shifts;
        threshold_ = threshold;
        planned_ = planned;
        // A shift is below the N searched, which the buffer limits keep far
        // below 32768: 16 bits a cell halve the plan of a large raster.
        if (shifts - 1 > INT16_MAX)
            Fatal("ERROR: a search over %d shifts is more than the %d a shift plan holds; use a smaller N.\n", shifts,
                  INT16_MAX + 1);
        if (planned_) shifts_.resize(static_cast<std::size_t>(r.rows) * r.n);
    }

    int Trusted(const ShiftMatch& match) const { return match.correlation > threshold_ ? match.shift : -1; }

    // Rows 1 ... rows - 1 in blocks, body(j0, j1) for rows j0 ... j1 - 1.
    template <typename Body>
    static void ForRowBlocks(const Raster& r, Body&& body) {
        constexpr long kRowsPerBlock = 16;
        parallel::ForBlocks(r.rows - 1, kRowsPerBlock, [&](long begin, long end) {
            body(static_cast<int>(begin) + 1, static_cast<int>(end) + 1);
        });
    }

    // The lowest reference cell that the search at (j, k) reads lies at
    // column k - shifts - 1 of row j - 2 (row 0 for j = 1), the same distance
    // from cell (j, k) for every k.
    static bool ReadsOnlyUncoded(const Raster& r, const ReferenceRaster& ref, int shifts) {
        for (int j = 1; j < r.rows; ++j) {
            const long lowestRow = j >= 2 ? j - 2 : 0;
            if (ref.start + lowestRow * ref.n - shifts - 1 < r.index(j, 0)) return false;
        }
        return true;
    }

    bool planned_ = false;
    int n_ = 1;
    int searched_ = 0;
    double threshold_ = 0.0;
    std::vector<std::int16_t> shifts_;
};

// The reference of inter prediction for projection r of row length n: the
// next projection read with one more cell per row.
inline ReferenceRaster ReferenceOf(const ProjectionBuffer& buffer, int r, int n) {
    return ReferenceRaster{&buffer, buffer.slotStart(r + 1), n + 1};
}

// The four samples of the median edge detector and of LOCO-I's contexts
// around column k, from the last two rows of a window of row length n that
// keeps `rowsKept` rows: W = row j, column k - 1 (the end of row j - 1 at
// column 0), N, NW and NE from row j - 1. In the two-row window NW at column
// 0 lies before the window and reads 0.
struct WindowSamples {
    int W, N, NW, NE;
};

inline WindowSamples SamplesOf(const RowWindow& window, int n, int k, int rowsKept = 3) {
    const long above = static_cast<long>(rowsKept - 2) * n + k;
    return {window[above + n - 1], window[above], window[above - 1], window[above + 1]};
}

}  // namespace single
