// The in-place versions of the context coder (ctxcode, ctxrounds2, and
// ctxcode's INTRA coder): every slot is overwritten with its codes, while a
// row window keeps the uncoded bins of the last three raster rows.
#include <cmath>

#include "context/coded_stream.hpp"
#include "context/context_coder.hpp"
#include "context/context_rules.hpp"
#include "lib/predict/residual_map.hpp"

namespace {

using namespace context;
using single::Raster;
using single::RowWindow;
using single::ProjectionBuffer;

template <class Form>
int MapResidual(int residual, int prediction, int s) {
    if constexpr (Form::bounded) {
        return remap_bounded::remapError(residual, prediction, s);
    } else {
        return remap_unbounded::remapError(residual, prediction);
    }
}

struct InPlaceCounts {
    int outliers = 0;              // ctxcode: stored codes above 255
    int extra = 0;                 // ctxrounds2: codes of projections 0 .. N-2 reduced by 256
    std::vector<ListEntry> list;   // ctxrounds2: codes of the last projection reduced by 256
};

// Codes one projection by itself with CALIC, over its whole raster. The
// prediction is formed in double and rounded; the in-place CALIC reads the
// codes already stored one cell and one row back as its error terms.
template <class Form>
void CodeProjectionByItself(const ProjectionBuffer& buffer, RowWindow& window, const Raster& r, int N,
                            double firstPrediction, typename Form::Context* table, bool listsLargeCodes,
                            InPlaceCounts& counts) {
    const int s = PredictionBound(N);
    const int n = r.n;
    int nb[kNeighbourhoodSize];
    for (int e = 0; e < r.rows; ++e) {
        window.advance(buffer, r.index(e, 0), n);
        const int cells = r.cellsInRow(e);
        for (int f = 0; f < cells; ++f) {
            int& cell = buffer.at(r.index(e, f));
            double prediction;
            if (e == 0) {
                prediction = f == 0 ? firstPrediction : window[2L * n + f - 1];
            } else if (e == 1) {
                prediction = predict_LOCO(window[2L * n + f - 1], window[n + f], window[n + f - 1]);
            } else {
                window.neighbourhood(n, f, nb);
                prediction = calic_in_place::predict_CALIC(nb, &cell, n, table);
            }
            prediction = std::floor(prediction + 0.5);
            prediction = prediction < 0.0 ? 0.0 : (prediction > s ? static_cast<double>(s) : prediction);
            const int predicted = static_cast<int>(prediction);
            int code = MapResidual<Form>(cell - predicted, predicted, s);
            if constexpr (Form::bounded) {
                if (listsLargeCodes && code > kLargestPlainValue) {
                    code -= kEscapeStep;
                    counts.list.push_back(ListEntry{f, e});
                }
            } else {
                if (code > kLargestPlainValue) ++counts.outliers;
            }
            cell = code;
        }
    }
}

// Projections 0 .. N-2 predicted from the next projection, which is still
// uncoded; the last one by itself with a context table of its own.
template <class Form>
InPlaceCounts CodeInPlace(const ProjectionBuffer& buffer) {
    const int N = buffer.projections();
    const ProjParam* params = buffer.params();
    const int s = PredictionBound(N);
    RowWindow window(single::LargestRowLength(params, N));
    InPlaceCounts counts;
    single::ShiftPlan plan;
    for (int i = 0; i < N - 1; ++i) {
        const Raster r = single::RasterOf(buffer, i, params[i].p);
        const single::ReferenceRaster ref = ReferenceOf<false>(buffer, i, r.n);
        plan.plan(buffer, window, r, ref, N, MatchThreshold(N));
        for (int e = 0; e < r.rows; ++e) {
            window.advance(buffer, r.index(e, 0), r.n);
            const int cells = r.cellsInRow(e);
            for (int f = 0; f < cells; ++f) {
                const int prediction = InterWindowPrediction(window, ref, plan, r.n, e, f, N);
                const long index = r.index(e, f);
                int& cell = buffer.at(index);
                int code = 0;  // past the projection's bins
                if (index - r.start < r.bins) {
                    code = MapResidual<Form>(cell - prediction, prediction, s);
                    if constexpr (Form::bounded) {
                        if (code > kLargestPlainValue) {
                            code -= kEscapeStep;
                            ++counts.extra;
                        }
                    } else {
                        if (code > kLargestPlainValue) ++counts.outliers;
                    }
                }
                cell = code;
            }
        }
    }
    std::vector<typename Form::Context> table(kCalicContexts, typename Form::Context{});
    const double first = Form::bounded ? s / 2 : 128 * N;
    if constexpr (Form::bounded) counts.list.reserve(static_cast<std::size_t>(buffer.maxBins()));
    CodeProjectionByItself<Form>(buffer, window, single::RasterOf(buffer, N - 1, params[N - 1].p),
                                 N, first, table.data(), true, counts);
    return counts;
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
    const ProjectionBuffer buffer(projections, params, N, rows, maxBins);
    RowWindow window(single::LargestRowLength(params, N));
    std::vector<NarrowContext> table(kCalicContexts, NarrowContext{});
    InPlaceCounts counts;
    for (int i = 0; i < N; ++i)
        CodeProjectionByItself<CodeForm>(buffer, window, single::RasterOf(buffer, i, params[i].p), N,
                                         128.0 * N, table.data(), false, counts);
    out.reporter.outliers(counts.outliers);
    if (totals) totals->outliers += counts.outliers;
}
