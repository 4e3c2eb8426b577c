#pragma once
// The predictor-family skeleton: what every single-pass coder shares, so that
// a predictor is only its rule.
//
// The skeleton owns the raster sweep (each projection read as rows of |p_i|
// cells through a window of its last rows), the first row (the first cell
// from the rule's start value, every other cell from the one before it), the
// flat raster (at column 0 the cell before is the end of the row above), the
// reference of INTER coding (the next projection read with one more cell a
// row) with its shift search, the residual store (INTER keeps residuals for
// a projection's bins only and clears the cells past them) and the last
// projection, which INTER codes by the INTRA rule since nothing follows it.
//
// A rule is a plain type; the sweep is a template over it, so the per-cell
// calls are inlined (no virtual or indirect call). A rule derives from
// RuleDefaults and supplies:
//
//   using Value = long;              // what the INTER correction is summed in (long or double)
//   static constexpr int windowRows; // INTRA window: 3 rows, or 2 (the cell two rows up reads 0 at column 0)
//   double threshold(int N) const;   // INTER: a shifted neighbourhood is trusted above this correlation
//   long start(const Site&);         // INTRA: the prediction of the raster's first cell
//   Value intra(const Site&);        // INTRA: the prediction of a cell from row 1 on
//   template <typename Record>
//   Value own(const Record& nb, const Site&);  // INTER, row 1 on: the own prediction from a neighbourhood
//                                    // record (nb[kW] ...; RecordCells for an array); the skeleton calls it
//                                    // on the window and, when a shift is trusted, on the reference at that
//                                    // shift: own + reference - own there
//   long finish(Value x, const Site&);     // the prediction as stored (clamped, bias-corrected ...)
//
// and may replace the defaults below (residual, endProjection), or say
// otherwise with `lastInter()` (the rule that codes INTER's last projection)
// or `interTransform(buffer)` (an INTER coder that transforms the buffer and
// then codes every projection by the INTRA rule; its file needs the
// transform's inverse too, as single/predictor_inverse.hpp says).
//
// Every prediction is a function of the cells the Site hands over and of
// the rule's own state, which learns only from the cell in `finish` and
// `residual`: a decoder that fills the cells in raster order can run the same
// rule (only the shift search reads cells a decoder has yet to rebuild).
#include "single/raster.hpp"

namespace single {

// One cell as the sweep hands it to a rule.
struct Site {
    const ProjectionBuffer* buffer;
    const RowWindow* window;
    int rowsKept;    // rows of the window: 3, or 2
    int n;           // the raster's row length
    int projection;  // i
    bool last;       // the last projection, coded by the INTRA rule in both modes
    int j = 0, k = 0;
    long index = 0;  // buffer index of the cell

    int N() const { return buffer->projections(); }
    int rows() const { return buffer->rows(); }
    // The cell still as projected, and where it lies (in-place rules read the
    // residuals already stored before it).
    int cell() const { return buffer->at(index); }
    int* at() const { return &buffer->at(index); }
    // W, N, NW and NE from the window: W is the cell before in the flat raster.
    WindowSamples samples() const { return SamplesOf(*window, n, k, rowsKept); }
    int west() const { return (*window)[static_cast<long>(rowsKept - 1) * n + k - 1]; }
    // The thirteen-cell record around the cell (three-row windows only).
    void record(int* nb) const { window->neighbourhood(n, k, nb); }
};

struct RuleDefaults {
    // A residual wraps modulo 2^32: without a clamp a prediction is not
    // bounded by the bin range.
    static int residual(int cell, long prediction, const Site&) {
        return static_cast<int>(static_cast<unsigned>(cell) - static_cast<unsigned>(prediction));
    }
    // After each projection, in both modes.
    static void endProjection() {}
};

// The neighbourhood record around (j, t) of the reference, each cell read
// when it is asked for (a rule that reads three cells reads only those), as
// ReferenceRaster::neighbourhood fills it.
struct ReferenceRecord {
    const ReferenceRaster* ref;
    int j;
    long t;

    int operator[](int cell) const {
        const bool twoUp = j >= 2;
        switch (cell) {
            case kW:
                return ref->cell(j, t - 1);
            case kWW:
                return ref->cell(j, t - 2);
            case kNEE:
                return ref->cell(j - 1, t + 2);
            case kNE:
                return ref->cell(j - 1, t + 1);
            case kN:
                return ref->cell(j - 1, t);
            case kNW:
                return ref->cell(j - 1, t - 1);
            case kNWW:
                return ref->cell(j - 1, t - 2);
            case kNNEE:
                return twoUp ? ref->cell(j - 2, t + 2) : 0;
            case kNNE:
                return twoUp ? ref->cell(j - 2, t + 1) : 0;
            case kNN:
                return twoUp ? ref->cell(j - 2, t) : 0;
            case kNNW:
                return twoUp ? ref->cell(j - 2, t - 1) : 0;
            case kNNWW:
                return twoUp ? ref->cell(j - 2, t - 2) : 0;
            default:
                return 1;
        }
    }
};

// A record as an array of kNeighbourhoodSize ints, for a predictor that
// takes one: the window's as it is, the reference's filled into `cells`.
inline const int* RecordCells(const int* nb, int*) { return nb; }
inline const int* RecordCells(const ReferenceRecord& r, int* cells) {
    r.ref->neighbourhood(r.j, r.t, cells);
    return cells;
}

// The median edge detector on the W, N and NW cells of a record.
template <typename Record>
int RecordMED(const Record& nb) {
    return predict_LOCO(nb[kW], nb[kN], nb[kNW]);
}

template <typename Rule>
void IntraRaster(Rule& rule, const ProjectionBuffer& buffer, RowWindow& window, int i) {
    using Value = typename Rule::Value;
    constexpr int rows = Rule::windowRows;
    const Raster r = RasterOf(buffer, i);
    Site s{&buffer, &window, rows, r.n, i, i == buffer.projections() - 1};
    SweepRaster(buffer, window, r, rows, [&](int j, int k, long index) {
        s.j = j;
        s.k = k;
        s.index = index;
        const Value x = j != 0 ? rule.intra(s) : static_cast<Value>(k == 0 ? rule.start(s) : s.west());
        int& cell = buffer.at(index);
        cell = rule.residual(cell, rule.finish(x, s), s);
    });
    rule.endProjection();
}

// Every projection by itself.
template <typename Rule>
void IntraPrediction(Rule& rule, const ProjectionBuffer& buffer) {
    const int N = buffer.projections();
    RowWindow window(LargestRowLength(buffer.params(), N));
    for (int i = 0; i < N; ++i) IntraRaster(rule, buffer, window, i);
}

// The INTER prediction of a cell before it is finished: row 0 the reference
// cell itself; later rows the own prediction, corrected by the step between
// the reference cell at the best trusted shift and the own prediction there.
template <typename Rule>
typename Rule::Value InterValue(Rule& rule, const Site& s, const ReferenceRaster& ref, const ShiftPlan& plan,
                                int* nb) {
    using Value = typename Rule::Value;
    if (s.j == 0) return static_cast<Value>(ref.cell(0, s.k));
    s.record(nb);
    const int shift = plan.shift(ref, nb, s.j, s.k);
    const Value own = rule.own(nb, s);
    if (shift < 0) return own;
    const long t = static_cast<long>(s.k) - shift;
    return (own + ref.cell(s.j, t)) - rule.own(ReferenceRecord{&ref, s.j, t}, s);
}

// Projections 0 ... N - 2 each from the next one, the last by itself.
template <typename Rule>
void InterPrediction(Rule& rule, const ProjectionBuffer& buffer) {
    if constexpr (requires { rule.interTransform(buffer); }) {
        rule.interTransform(buffer);
        IntraPrediction(rule, buffer);
    } else {
        const int N = buffer.projections();
        RowWindow window(LargestRowLength(buffer.params(), N));
        ShiftPlan plan;
        int nb[kNeighbourhoodSize];
        for (int i = 0; i + 1 < N; ++i) {
            const Raster r = RasterOf(buffer, i);
            const ReferenceRaster ref = ReferenceOf(buffer, i, r.n);
            plan.plan(buffer, window, r, ref, N, rule.threshold(N));
            Site s{&buffer, &window, 3, r.n, i, false};
            SweepRaster(buffer, window, r, 3, [&](int j, int k, long index) {
                s.j = j;
                s.k = k;
                s.index = index;
                const long x = rule.finish(InterValue(rule, s, ref, plan, nb), s);
                int& cell = buffer.at(index);
                cell = index - r.start < r.bins ? rule.residual(cell, x, s) : 0;
            });
            rule.endProjection();
        }
        if constexpr (requires { rule.lastInter(); }) {
            IntraRaster(rule.lastInter(), buffer, window, N - 1);
        } else {
            IntraRaster(rule, buffer, window, N - 1);
        }
    }
}

// A rule's two predictors with the signature of the suite's named ones
// (intra_GAP_prediction ...), for a program's description.
template <typename Rule>
void IntraOf(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    Rule rule{};
    IntraPrediction(rule, ProjectionBuffer(projections, params, N, rows, maxBins));
}

template <typename Rule>
void InterOf(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    Rule rule{};
    InterPrediction(rule, ProjectionBuffer(projections, params, N, rows, maxBins));
}

}  // namespace single
