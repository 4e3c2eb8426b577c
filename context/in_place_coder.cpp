// The in-place versions of the context coder (ctxcode, ctxrounds2, and
// ctxcode's INTRA coder): every slot is overwritten with its codes, while a
// row window keeps the uncoded bins of the last three raster rows.
#include <utility>
#include <vector>

#include "context/coded_stream.hpp"
#include "context/context_coder.hpp"
#include "context/context_rules.hpp"
#include "lib/predict/residual_map.hpp"
#include "single/predictor_family.hpp"

namespace {

using namespace context;
using single::ProjectionBuffer;
using single::Site;

struct InPlaceCounts {
    int outliers = 0;              // ctxcode: stored codes above 255
    int extra = 0;                 // ctxrounds2: codes of projections 0 .. N-2 reduced by 256
    std::vector<ListEntry> list;   // ctxrounds2: codes of the last projection reduced by 256
};

// The context coder on the family skeleton: projections 0 .. N-2 by GAP (the
// median edge detector in row 1) corrected from the next projection, which
// is still uncoded; a projection by itself with CALIC in place, which reads
// the codes already stored one cell and one row back as its error terms,
// from a context table of its own. Every prediction is clamped to 0 ... 255 N
// and its residual mapped to a code.
template <class Form>
struct ContextRule : single::RuleDefaults {
    using Value = long;
    static constexpr int windowRows = 3;
    explicit ContextRule(long firstBin) : first(firstBin) {}

    long first;  // the prediction of a projection's first bin by itself
    std::vector<typename Form::Context> table = std::vector<typename Form::Context>(kCalicContexts);
    InPlaceCounts counts;

    static double threshold(int N) { return MatchThreshold(N); }
    long start(const Site&) const { return first; }
    long intra(const Site& s) {
        if (s.j == 1) {
            const single::WindowSamples w = s.samples();
            return predict_LOCO(w.W, w.N, w.NW);
        }
        int nb[kNeighbourhoodSize];
        s.record(nb);
        return calic_in_place::predict_CALIC(nb, s.at(), s.n, table.data());
    }
    template <typename Record>
    static long own(const Record& nb, const Site& s) {
        if (s.j == 1) return single::RecordMED(nb);
        int cells[kNeighbourhoodSize];
        return predict_GAP(single::RecordCells(nb, cells));
    }
    static long finish(long x, const Site& s) { return single::ClampWidePrediction(x, s.N()); }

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
InPlaceCounts CodeInPlace(const ProjectionBuffer& buffer) {
    const int N = buffer.projections();
    const int s = PredictionBound(N);
    ContextRule<Form> rule(Form::bounded ? s / 2 : 128L * N);
    if constexpr (Form::bounded) rule.counts.list.reserve(static_cast<std::size_t>(buffer.maxBins()));
    single::InterPrediction(rule, buffer);
    return std::move(rule.counts);
}

}  // namespace

namespace ctxcode {
void inter_CONTEXT_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins,
                              const Outputs& out, ContextCounts* counts) {
    const InPlaceCounts coded = CodeInPlace<CodeForm>(ProjectionBuffer(projections, params, N, rows, maxBins));
    out.reporter.outliers(coded.outliers);
    if (counts) counts->outliers += coded.outliers;
}
}  // namespace ctxcode

namespace ctxrounds2 {
long inter_CONTEXT_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins,
                              std::vector<int>& extraData, const Outputs& outputs, ContextCounts* totals) {
    const InPlaceCounts counts = CodeInPlace<Rounds2Form>(ProjectionBuffer(projections, params, N, rows, maxBins));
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
}  // namespace ctxrounds2

void intra_CONTEXT_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins,
                              const Outputs& out, ContextCounts* totals) {
    // One context table for all projections.
    ContextRule<CodeForm> rule(128L * N);
    single::IntraPrediction(rule, ProjectionBuffer(projections, params, N, rows, maxBins));
    out.reporter.outliers(rule.counts.outliers);
    if (totals) totals->outliers += rule.counts.outliers;
}
