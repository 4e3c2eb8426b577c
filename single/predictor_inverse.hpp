#pragma once
// The inverse of the predictor-family skeleton: the projections rebuilt from
// a rule's residuals by the same rule, so that every single-pass coder
// decodes with no decoder of its own.
//
// The buffer comes as the coder left it for a file: each projection's bins
// hold their residuals, every cell past them the value the projection left
// there (the decoder knows it from the geometry alone). The inverse sweeps
// each raster as the coder did, in INTRA from projection 0 on, in INTER from
// the last projection down (each projection is predicted from the next one,
// which is rebuilt by then). At a bin it asks the rule for the prediction and
// adds the residual; past the bins it takes the value and stores the residual
// the coder stored there. Each rebuilt value goes into the window where the
// coder's window held it as projected, and the raster's values replace its
// residuals once it is done, so that a rule that reads the residuals stored
// before its cell (CALIC's error terms) reads them as the coder did.
//
// What a decoder cannot have: the rows that INTER's window still holds from
// the raster coded before (its row 1 reads them two rows up, its row 0 one
// row up), which the coder swept before this one and the decoder after it,
// and the bins among the last cells of a projection's own slot, which the
// reference reads (at columns before 0 in its first rows) as projected while
// a decoder has only their residuals (caliccode's last mirror pair fills its
// slot with bins). InterLeftovers gives them, (rowsKept - 1) * n cells a
// raster, then those bins, for the file's side information; every other
// read of the rule, the shift search's included, is recomputed from rebuilt
// cells.
//
// A rule whose `finish` learns from the projected cell (LOCO's bias
// correction) supplies `long rebuild(Value x, int residual, const Site&, int&
// value)`: the same prediction, learning from the value it rebuilds. Rules
// store the default residual (cell - prediction modulo 2^32).
#include <algorithm>
#include <type_traits>
#include <vector>

#include "lib/fatal.hpp"
#include "single/predictor_family.hpp"

namespace single {

// The values a rebuilt bin may take. A bin of a q = 1 projection sums at
// most one pixel a row: a value past 255 a row comes only from damaged
// residuals, and is refused before any rule computes with it. A buffer that
// an INTER transform has made over (differences of two cells) holds values
// within one more than that on either side.
struct BinRange {
    long lowest, highest;
};
inline BinRange BinsOf(const ProjectionBuffer& buffer) { return {0, 255L * buffer.rows()}; }
inline BinRange TransformedBinsOf(const ProjectionBuffer& buffer) {
    return {-255L * buffer.rows() - 1, 255L * buffer.rows() + 1};
}

template <typename Rule>
int RebuildValue(Rule& rule, const Site& s, typename Rule::Value x, bool bin, bool keepsResidual, BinRange range);

// A rule whose prediction defers its learning (CALIC's) learns once the value is known.
template <typename Rule>
int RebuildCell(Rule& rule, const Site& s, typename Rule::Value x, bool bin, bool keepsResidual, BinRange range) {
    const int value = RebuildValue(rule, s, x, bin, keepsResidual, range);
    if constexpr (requires { rule.learn(value); }) rule.learn(value);
    return value;
}

inline int CheckedBin(int value, const Site& s, BinRange range) {
    if (value < range.lowest || value > range.highest)
        Fatal("ERROR: the file is damaged: a bin of projection %d rebuilt to %d, outside %ld to %ld.\n", s.projection,
              value, range.lowest, range.highest);
    return value;
}

template <typename Rule>
int RebuildValue(Rule& rule, const Site& s, typename Rule::Value x, bool bin, bool keepsResidual, BinRange range) {
    int& cell = s.buffer->at(s.index);
    if (bin) {
        const int residual = cell;
        if constexpr (requires(int& v) { rule.rebuild(x, residual, s, v); }) {
            int value = 0;
            rule.rebuild(x, residual, s, value);
            // A rule whose bins may leave a projection's range checks them itself.
            if constexpr (requires { rule.checkedBin(value, s); }) return rule.checkedBin(value, s);
            return CheckedBin(value, s, range);
        } else {
            const long p = rule.finish(x, s);
            return CheckedBin(static_cast<int>(static_cast<unsigned>(residual) + static_cast<unsigned>(p)), s, range);
        }
    }
    const int value = cell;
    const long p = rule.finish(x, s);  // reads the cell as projected, as the coder's did
    cell = keepsResidual ? rule.residual(value, p, s) : 0;
    return value;
}

// Puts a raster's rebuilt values over its residuals.
inline void StoreValues(const ProjectionBuffer& buffer, const Raster& r, const std::vector<int>& values) {
    std::copy(values.begin(), values.begin() + r.cells, buffer.cells() + r.start);
}

template <typename Rule>
void IntraInverseRaster(Rule& rule, const ProjectionBuffer& buffer, RowWindow& window, int i,
                        std::vector<int>& values, BinRange range) {
    using Value = typename Rule::Value;
    constexpr int rows = Rule::windowRows;
    const Raster r = RasterOf(buffer, i);
    values.assign(static_cast<std::size_t>(r.cells), 0);
    Site s{&buffer, &window, rows, r.n, i, i == buffer.projections() - 1};
    const long current = static_cast<long>(rows - 1) * r.n;
    SweepRaster(buffer, window, r, rows, [&](int j, int k, long index) {
        s.j = j;
        s.k = k;
        s.index = index;
        const Value x = j != 0 ? rule.intra(s) : static_cast<Value>(k == 0 ? rule.start(s) : s.west());
        const int value = RebuildCell(rule, s, x, index - r.start < r.bins, true, range);
        window.set(current + k, value);
        values[index - r.start] = value;
    });
    StoreValues(buffer, r, values);
    rule.endProjection();
}

// INTRA's window is the coder's but where a raster's last row is cut at its
// slot's end: the window loaded the cells past the cut, the next
// projection's first cells as projected, which the next raster's first rows
// read above them. IntraLeftovers gives those cells, raster by raster.
inline long CutCells(const Raster& r) { return r.rows > 0 ? r.n - r.cellsInRow(r.rows - 1) : 0; }

inline std::vector<int> IntraLeftovers(const ProjectionBuffer& projected) {
    std::vector<int> cells;
    for (int i = 0; i + 1 < projected.projections(); ++i) {
        const Raster r = RasterOf(projected, i);
        for (long k = r.n - CutCells(r); k < r.n; ++k) cells.push_back(projected.read(r.index(r.rows - 1, 0) + k));
    }
    return cells;
}

inline long IntraLeftoverCount(const ProjectionBuffer& buffer) {
    long count = 0;
    for (int i = 0; i + 1 < buffer.projections(); ++i) count += CutCells(RasterOf(buffer, i));
    return count;
}

template <typename Rule>
void IntraInverse(Rule& rule, const ProjectionBuffer& buffer, const int* leftovers, BinRange range) {
    const int N = buffer.projections();
    RowWindow window(LargestRowLength(buffer.params(), N));
    std::vector<int> values;
    const int* cut = leftovers;
    for (int i = 0; i < N; ++i) {
        IntraInverseRaster(rule, buffer, window, i, values, range);
        const Raster r = RasterOf(buffer, i);
        const long last = static_cast<long>(Rule::windowRows - 1) * r.n;
        if (i + 1 < N)
            for (long k = r.n - CutCells(r); k < r.n; ++k) window.set(last + k, *cut++);
    }
}

// An INTER rule that transforms the buffer and then codes every projection
// by its INTRA rule (`interTransform`, stcode's cascade) decodes by the
// INTRA inverse and then undoes the transform. It supplies, beside it:
//
//   std::vector<int> interTransformKeepingLost(const ProjectionBuffer&);  // the transform, giving the cells it
//                                    // overwrites with nothing left of them, as it found them
//   long interLostCount(const ProjectionBuffer&);    // their count, from the geometry alone
//   void interUntransform(const ProjectionBuffer& buffer, const ProjectionBuffer& original, const int* lost);
//                                    // the transform undone; `original` the buffer as a blank image projects
//
// Its side cells are those lost cells, then the transformed cells past each
// raster's bins (the coder predicts them, and a transform carries image
// data into them, but the file holds bins only), then INTRA's side cells of
// the transformed buffer.
template <typename Rule>
concept TransformsInter = requires(Rule& rule, const ProjectionBuffer& b) { rule.interTransform(b); };

inline long PastBinCells(const Raster& r) { return std::max(0L, r.cells - r.bins); }

template <typename Rule>
std::vector<int> TransformLeftovers(const Rule& rule, const ProjectionBuffer& projected) {
    std::vector<int> copy(projected.cells(), projected.cells() + projected.size());
    const ProjectionBuffer t(copy.data(), projected.params(), projected.projections(), projected.rows(),
                             projected.maxBins());
    std::vector<int> cells = rule.interTransformKeepingLost(t);
    for (int i = 0; i < t.projections(); ++i) {
        const Raster r = RasterOf(t, i);
        for (long c = r.bins; c < r.cells; ++c) cells.push_back(t.read(r.start + c));
    }
    const std::vector<int> cut = IntraLeftovers(t);
    cells.insert(cells.end(), cut.begin(), cut.end());
    return cells;
}

template <typename Rule>
long TransformLeftoverCount(const Rule& rule, const ProjectionBuffer& buffer) {
    long count = rule.interLostCount(buffer) + IntraLeftoverCount(buffer);
    for (int i = 0; i < buffer.projections(); ++i) count += PastBinCells(RasterOf(buffer, i));
    return count;
}

// After the transform is undone every bin must be one and every cell past
// the bins as the projection left it: anything else comes from damage.
inline void CheckUntransformed(const ProjectionBuffer& buffer, const ProjectionBuffer& original) {
    const BinRange bins = BinsOf(buffer);
    for (int i = 0; i < buffer.projections(); ++i) {
        const Raster r = RasterOf(buffer, i);
        for (long c = 0; c < r.cells; ++c) {
            const int value = buffer.at(r.start + c);
            const bool fits = c < r.bins ? value >= bins.lowest && value <= bins.highest
                                         : value == original.at(r.start + c);
            if (!fits)
                Fatal("ERROR: the file is damaged: cell %ld of projection %d came back from the INTER transform "
                      "as %d, which no image projects there.\n",
                      c, i, value);
        }
    }
}

// `side` as TransformLeftovers gave it; the buffer's cells past the bins as
// the projection left them.
template <typename Rule>
void TransformInverse(const Rule& prototype, const ProjectionBuffer& buffer, const std::vector<int>& side) {
    Rule rule = prototype;
    std::vector<int> originalCells(buffer.cells(), buffer.cells() + buffer.size());
    const ProjectionBuffer original(originalCells.data(), buffer.params(), buffer.projections(), buffer.rows(),
                                    buffer.maxBins());
    const int* past = side.data() + rule.interLostCount(buffer);
    for (int i = 0; i < buffer.projections(); ++i) {
        const Raster r = RasterOf(buffer, i);
        for (long c = r.bins; c < r.cells; ++c) buffer.at(r.start + c) = *past++;
    }
    IntraInverse(rule, buffer, past, TransformedBinsOf(buffer));
    rule.interUntransform(buffer, original, side.data());
    CheckUntransformed(buffer, original);
}

// The window rows that each raster of INTER finds when the coder starts it,
// as (rowsKept - 1) * n cells from cell n of the window, raster by raster:
// the window swept over `projected` (the buffer as projected, which is what
// the coder's window loads) as InterPrediction sweeps it.
template <typename Rule>
int LastInterRows(Rule& rule) {
    if constexpr (requires { rule.lastInter(); }) {
        return std::remove_reference_t<decltype(rule.lastInter())>::windowRows;
    } else {
        return Rule::windowRows;
    }
}

// The reference of raster i reads no further back than N + 1 cells before
// its slot (the neighbourhood's two columns left of the N shifts): those of
// them that are bins of projection i.
struct ReachBack {
    long first, end;  // buffer indices, the bins among them [first, binsEnd)
    long binsEnd;
};
inline ReachBack ReachBackOf(const ProjectionBuffer& buffer, int i) {
    const long end = buffer.slotStart(i + 1);
    const long first = std::max(buffer.slotStart(i), end - (buffer.projections() + 1L));
    return {first, end, std::max(first, std::min(end, buffer.slotStart(i) + buffer.param(i).bins))};
}

template <typename Rule>
std::vector<int> InterLeftovers(Rule& rule, const ProjectionBuffer& projected) {
    if constexpr (TransformsInter<Rule>) return TransformLeftovers(rule, projected);
    const int N = projected.projections();
    RowWindow window(LargestRowLength(projected.params(), N));
    std::vector<int> cells;
    for (int i = 0; i < N; ++i) {
        const Raster r = RasterOf(projected, i);
        const int rows = i + 1 < N ? 3 : LastInterRows(rule);
        for (long c = r.n; c < static_cast<long>(rows) * r.n; ++c) cells.push_back(window[c]);
        for (int j = 0; j < r.rows; ++j) window.advance(projected, r.index(j, 0), r.n, rows);
    }
    for (int i = 0; i + 1 < N; ++i) {
        const ReachBack b = ReachBackOf(projected, i);
        for (long c = b.first; c < b.binsEnd; ++c) cells.push_back(projected.read(c));
    }
    return cells;
}

// How many cells InterLeftovers gives for the buffer's geometry.
template <typename Rule>
long InterLeftoverCount(Rule& rule, const ProjectionBuffer& buffer) {
    if constexpr (TransformsInter<Rule>) return TransformLeftoverCount(rule, buffer);
    long count = 0;
    for (int i = 0; i < buffer.projections(); ++i) {
        const int rows = i + 1 < buffer.projections() ? 3 : LastInterRows(rule);
        count += static_cast<long>(rows - 1) * RasterOf(buffer, i).n;
        if (i + 1 < buffer.projections()) count += ReachBackOf(buffer, i).binsEnd - ReachBackOf(buffer, i).first;
    }
    return count;
}

// Sets the window as the coder's stood before raster i: `cells` from cell n on.
inline void RestoreWindow(RowWindow& window, const Raster& r, int rows, const int* cells) {
    for (long c = r.n; c < static_cast<long>(rows) * r.n; ++c) window.set(c, *cells++);
}

// Projections N - 1 down to 0, each from the one after it; `leftovers` as
// InterLeftovers gave them. Every projection starts from a copy of `rule` as
// given: INTER rules forget what they learnt after each projection.
template <typename Rule>
void ReferenceInterInverse(const Rule& prototype, const ProjectionBuffer& buffer, const std::vector<int>& leftovers) {
    const int N = buffer.projections();
    RowWindow window(LargestRowLength(buffer.params(), N));
    std::vector<long> at(N, 0);  // where each raster's leftover cells start
    for (int i = 0; i + 1 < N; ++i) at[i + 1] = at[i] + 2L * RasterOf(buffer, i).n;
    // Then the reach-back bins, raster by raster.
    const int* reachBack = leftovers.data() + at[N - 1] +
                           static_cast<long>(LastInterRows(prototype) - 1) * RasterOf(buffer, N - 1).n;
    std::vector<int> values;
    {
        Rule rule = prototype;
        const Raster r = RasterOf(buffer, N - 1);
        const int rows = LastInterRows(rule);
        RestoreWindow(window, r, rows, leftovers.data() + at[N - 1]);
        if constexpr (requires { rule.lastInter(); }) {
            IntraInverseRaster(rule.lastInter(), buffer, window, N - 1, values, BinsOf(buffer));
        } else {
            IntraInverseRaster(rule, buffer, window, N - 1, values, BinsOf(buffer));
        }
    }
    ShiftPlan plan;
    int nb[kNeighbourhoodSize];
    for (int i = N - 2; i >= 0; --i) {
        Rule rule = prototype;
        const Raster r = RasterOf(buffer, i);
        RestoreWindow(window, r, 3, leftovers.data() + at[i]);
        // The cells before the reference's slot as the coder held them: as
        // projected (the side cells for bins, the blank's past them) until
        // it codes them, then the residual, or 0 past the bins; further back
        // (no kept correlation reads there) 0. The file's residuals of cells
        // not rebuilt yet are never read, so damage in them reaches no rule.
        const ReachBack back = ReachBackOf(buffer, i);
        std::vector<int> held(static_cast<std::size_t>(back.end - back.first));
        for (long c = back.first; c < back.end; ++c) held[c - back.first] = c < back.binsEnd ? *reachBack++ : buffer.at(c);
        ReferenceRaster ref = ReferenceOf(buffer, i, r.n);
        ref.lowest = back.end;
        ref.below = held.data();
        ref.belowCount = back.end - back.first;
        plan.inOrder(r, N, rule.threshold(N));
        values.assign(static_cast<std::size_t>(r.cells), 0);
        Site s{&buffer, &window, 3, r.n, i, false};
        const long current = 2L * r.n;
        SweepRaster(buffer, window, r, 3, [&](int j, int k, long index) {
            s.j = j;
            s.k = k;
            s.index = index;
            const int value = RebuildCell(rule, s, InterValue(rule, s, ref, plan, nb), index - r.start < r.bins, false,
                                          BinsOf(buffer));
            window.set(current + k, value);
            values[index - r.start] = value;
            // A bin's residual is bounded by then: its value was checked.
            if (index >= back.first) held[index - back.first] = buffer.at(index);
        });
        StoreValues(buffer, r, values);
    }
}

// The INTER inverse of a rule: through its transform, or projection by
// projection from the next one.
template <typename Rule>
void InterInverse(const Rule& prototype, const ProjectionBuffer& buffer, const std::vector<int>& leftovers) {
    if constexpr (TransformsInter<Rule>) {
        TransformInverse(prototype, buffer, leftovers);
    } else {
        ReferenceInterInverse(prototype, buffer, leftovers);
    }
}

}  // namespace single
