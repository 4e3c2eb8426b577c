// The in-place versions of the context coder (ctxcode, ctxrounds2, and
// ctxcode's INTRA coder): every slot is overwritten with its codes, while a
// row window keeps the uncoded bins of the last three raster rows.
#include <algorithm>
#include <utility>
#include <vector>

#include "context/coded_stream.hpp"
#include "context/context_coder.hpp"
#include "context/context_rules.hpp"
#include "lib/predict/residual_map.hpp"
#include "single/predictor_family.hpp"
#include "single/rule_inverse.hpp"

namespace {

using namespace context;
using single::ProjectionBuffer;
using single::Site;

struct InPlaceCounts {
    int outliers = 0;              // ctxcode: stored codes above 255
    int extra = 0;                 // ctxrounds2: codes of projections 0 .. N-2 reduced by 256
    std::vector<ListEntry> list;   // ctxrounds2: codes of the last projection reduced by 256
    std::vector<long>* reduced = nullptr;  // ctxrounds2, when given: the buffer index of every reduced code
};

// ctxrounds2's decoder, told where its stream is silent: the buffer indices,
// in order, of the codes that lost 256 and of the bins outside 0 .. 255 N
// (below 0, above).
struct Rounds2Sides {
    const std::vector<long>* reduced = nullptr;
    const std::vector<long>* below = nullptr;
    const std::vector<long>* above = nullptr;

    static bool has(const std::vector<long>* places, long index) {
        return places && std::binary_search(places->begin(), places->end(), index);
    }
};

// The context coder on the family skeleton: projections 0 .. N-2 by GAP (the
// median edge detector in row 1) corrected from the next projection, which
// is still uncoded; a projection by itself with CALIC in place, which reads
// the codes already stored one cell and one row back as its error terms,
// from a context table of its own. Every prediction is clamped to 0 ... 255 N
// and its residual mapped to a code. The same rule decodes ctxcode's file
// (single/predictor_inverse.hpp runs it backwards): a decoder has the bin
// only after its prediction, so CALIC's update waits for it.
template <class Form>
struct ContextRule : single::RuleDefaults {
    using Value = long;
    static constexpr int windowRows = 3;

    bool decodes = false;
    Rounds2Sides sides;  // ctxrounds2's decoder
    std::vector<typename Form::Context> table = std::vector<typename Form::Context>(kCalicContexts);
    calic_in_place::CalicUpdate owed{};
    bool owes = false;
    InPlaceCounts counts;

    static double threshold(int N) { return MatchThreshold(N); }
    // The first bin of a projection coded by itself.
    static long start(const Site& s) { return Form::bounded ? PredictionBound(s.N()) / 2 : 128L * s.N(); }
    long intra(const Site& s) {
        if (s.j == 1) {
            const single::WindowSamples w = s.samples();
            return predict_LOCO(w.W, w.N, w.NW);
        }
        int nb[kNeighbourhoodSize];
        s.record(nb);
        const int* current = s.at();
        if (!decodes) return calic_in_place::predict_CALIC(nb, current, s.n, table.data());
        owes = true;
        return calic_in_place::predict_CALIC_deferred(nb, current[-1], current[-s.n], table.data(), &owed);
    }
    void learn(int value) {
        if (owes) calic_in_place::update_CALIC(table.data(), owed, value);
        owes = false;
    }
    template <typename Record>
    static long own(const Record& nb, const Site& s) {
        if (s.j == 1) return single::RecordMED(nb);
        int cells[kNeighbourhoodSize];
        return predict_GAP(single::RecordCells(nb, cells));
    }
    static long finish(long x, const Site& s) { return single::ClampWidePrediction(x, s.N()); }

    // ctxcode's decoder: the bin whose code is `code` under the prediction x.
    long rebuild(long x, int code, const Site& s, int& value) const
        requires(!Form::bounded)
    {
        const long p = finish(x, s);
        value = static_cast<int>(static_cast<unsigned>(p) +
                                 static_cast<unsigned>(remap_unbounded::unmapError(code, static_cast<int>(p))));
        return p;
    }

    // ctxrounds2's decoder: the bin of the stored code, with the 256 it lost
    // and the side of a bin outside 0 ... 255 N given back.
    long rebuild(long x, int code, const Site& s, int& value) const
        requires(Form::bounded)
    {
        const long p = finish(x, s);
        const int bound = PredictionBound(s.N());
        const long full = static_cast<long>(code) + (Rounds2Sides::has(sides.reduced, s.index) ? kEscapeStep : 0);
        const bool below = Rounds2Sides::has(sides.below, s.index);
        if (below || Rounds2Sides::has(sides.above, s.index)) {
            if (!OutsideBinOf(full, static_cast<int>(p), bound, below, &value))
                Fatal("ERROR: the file is damaged: projection %d has code %ld, which gives no bin %s.\n", s.projection,
                      full, below ? "below 0" : "above 255 N");
            return p;
        }
        if (full < 0 || full > bound)
            Fatal("ERROR: the file is damaged: projection %d has code %ld, outside the codes 0 to %d.\n",
                  s.projection, full, bound);
        value = static_cast<int>(p + UnmapError(static_cast<int>(full), static_cast<int>(p), bound));
        return p;
    }
    // Its bins outside 0 ... 255 N are checked above; the others lie inside.
    static int checkedBin(int value, const Site&) requires(Form::bounded) { return value; }

    // The bounded form takes 256 off a code above 255: once a code for
    // projections 0 .. N-2 (counted as extra data), with its place listed
    // for the last projection; the unbounded form counts such codes.
    int residual(int cell, long prediction, const Site& s) {
        const int predicted = static_cast<int>(prediction);
        const int bound = PredictionBound(s.N());
        if constexpr (Form::bounded) {
            int code = remap_bounded::remapError(cell - predicted, predicted, bound);
            if (code > kLargestPlainValue) {
                code -= kEscapeStep;
                if (counts.reduced && !decodes) counts.reduced->push_back(s.index);
                if (s.last) {
                    counts.list.push_back(ListEntry{s.k, s.j});
                } else {
                    ++counts.extra;
                }
            }
            return code;
        } else {
            const int code = remap_unbounded::remapError(cell - predicted, predicted);
            if (code > kLargestPlainValue) ++counts.outliers;
            return code;
        }
    }
};

// Projections 0 .. N-2 predicted from the next projection; the last one by
// itself, its first bin from the middle of the range.
template <class Form>
InPlaceCounts CodeInPlace(const ProjectionBuffer& buffer, std::vector<long>* reduced = nullptr) {
    ContextRule<Form> rule;
    rule.counts.reduced = reduced;
    if constexpr (Form::bounded) rule.counts.list.reserve(static_cast<std::size_t>(buffer.maxBins()));
    single::InterPrediction(rule, buffer);
    return std::move(rule.counts);
}

// ctxcode's rules as its file's decoder runs them: the same in both modes
// (INTRA's context table serves every projection, INTER's only the last).
struct DecodingRules {
    static ContextRule<CodeForm> intra(int) {
        ContextRule<CodeForm> rule;
        rule.decodes = true;
        return rule;
    }
    static ContextRule<CodeForm> inter(int P) { return intra(P); }
};

// INTER's decoder is sent the window rows that each raster finds when the
// coder starts it (single::InterLeftovers: 2 n cells a raster, the rows two
// and one above its row 0), but ctxcode's rule reads few of them: row 0
// reads only the reference (the last raster its own row), row 1 the row two
// above (the shift search's record) and never the row before it, and the
// first raster finds the window blank. So the file carries the row two above
// of rasters 1 .. N - 2 and, of the last raster, whose row 1 reads only the
// median edge detector's NW at column 0, that one cell. `cell(c)` is called
// with each of those cells' index in InterLeftovers' list.
template <typename Cell>
void ForEachReadLeftover(const single::ProjectionBuffer& buffer, Cell&& cell) {
    const int N = buffer.projections();
    long at = 0;
    for (int i = 0; i < N; ++i) {
        const long n = single::RasterOf(buffer, i).n;
        if (i > 0 && i + 1 < N) {
            for (long c = at + n; c < at + 2 * n; ++c) cell(c);
        } else if (i > 0) {
            cell(at + 2 * n - 1);
        }
        at += 2 * n;
    }
}

// Both in-place INTER rules read the same window cells.
std::vector<int> ReadLeftovers(const single::ProjectionBuffer& projected, int P) {
    ContextRule<CodeForm> rule = DecodingRules::inter(P);
    const std::vector<int> all = single::InterLeftovers(rule, projected);
    std::vector<int> read;
    ForEachReadLeftover(projected, [&](long c) { read.push_back(all[static_cast<std::size_t>(c)]); });
    return read;
}

long ReadLeftoverCount(const single::ProjectionBuffer& buffer, int) {
    long count = 0;
    ForEachReadLeftover(buffer, [&](long) { ++count; });
    return count;
}

// The leftovers put back where InterLeftovers lists them, every cell the
// rule does not read as 0.
template <class Form>
void InterInverseOfRule(const ContextRule<Form>& rule, const single::ProjectionBuffer& buffer,
                        const std::vector<int>& read) {
    ContextRule<Form> counting = rule;
    std::vector<int> all(static_cast<std::size_t>(single::InterLeftoverCount(counting, buffer)), 0);
    std::size_t next = 0;
    ForEachReadLeftover(buffer, [&](long c) { all[static_cast<std::size_t>(c)] = read[next++]; });
    single::InterInverse(rule, buffer, all);
}

void InterInverseFromReadLeftovers(const single::ProjectionBuffer& buffer, int P, const std::vector<int>& read) {
    InterInverseOfRule(DecodingRules::inter(P), buffer, read);
}

}  // namespace

namespace ctxcode {
single::RuleInverse CONTEXT_inverse() {
    single::RuleInverse inverse = single::InverseOf<DecodingRules>();
    inverse.inter = InterInverseFromReadLeftovers;
    inverse.interLeftovers = ReadLeftovers;
    inverse.interLeftoverCount = ReadLeftoverCount;
    return inverse;
}

void inter_CONTEXT_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins,
                              const Outputs& out, ContextCounts* counts) {
    const InPlaceCounts coded = CodeInPlace<CodeForm>(ProjectionBuffer(projections, params, N, rows, maxBins));
    out.reporter.outliers(coded.outliers);
    if (counts) counts->outliers += coded.outliers;
}
}  // namespace ctxcode

namespace ctxrounds2 {
long inter_CONTEXT_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins,
                              std::vector<int>& extraData, const Outputs& outputs, ContextCounts* totals,
                              std::vector<long>* reduced) {
    const InPlaceCounts counts =
        CodeInPlace<Rounds2Form>(ProjectionBuffer(projections, params, N, rows, maxBins), reduced);
    // The extra data may outgrow the spare slot (noise images reduce most
    // codes), so it goes to a buffer of its own that grows as needed.
    extraData.clear();
    StreamWriter out(extraData, 0);
    out.reserve(counts.extra);
    for (int k = 0; k < counts.extra; ++k) out.put(kEscapeValue);
    const long entryInts = PutListEntries(out, counts.list);
    extraData.resize(static_cast<std::size_t>(out.position()));
    outputs.reporter.extraAndLast(counts.extra, static_cast<long>(counts.list.size()), entryInts);
    if (totals) totals->extra += counts.extra;
    return out.position();
}

std::vector<int> ReadLeftovers(const single::ProjectionBuffer& projected) { return ::ReadLeftovers(projected, 0); }

long ReadLeftoverCount(const single::ProjectionBuffer& buffer) { return ::ReadLeftoverCount(buffer, 0); }

void DecodeRound(const single::ProjectionBuffer& buffer, const std::vector<int>& leftovers,
                 const std::vector<long>& reduced, const std::vector<long>& below, const std::vector<long>& above) {
    ContextRule<Rounds2Form> rule;
    rule.decodes = true;
    rule.sides = {&reduced, &below, &above};
    InterInverseOfRule(rule, buffer, leftovers);
}
}  // namespace ctxrounds2

void intra_CONTEXT_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins,
                              const Outputs& out, ContextCounts* totals) {
    // One context table for all projections.
    ContextRule<CodeForm> rule;
    single::IntraPrediction(rule, ProjectionBuffer(projections, params, N, rows, maxBins));
    out.reporter.outliers(rule.counts.outliers);
    if (totals) totals->outliers += rule.counts.outliers;
}
