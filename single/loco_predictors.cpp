#include "single/loco_predictors.hpp"

#include <algorithm>
#include <vector>

#include "lib/predict/loco_context.hpp"
#include "lib/predict/loco_gap.hpp"
#include "single/raster.hpp"

namespace {

using namespace single;

// What sets lococode and lococode2 apart.
struct LocoForm {
    bool correctsBias;  // LOCO-I's bias correction through residual_LOCO
    bool clamps;        // predictions kept inside the prediction bound
};

constexpr LocoForm kLococode{true, true};
constexpr LocoForm kLococode2{false, false};

// One bias-correction table per predictor call, emptied after every
// projection so that each projection learns its own biases.
class BiasTable {
public:
    explicit BiasTable(bool used) : records_(used ? kLocoContexts : 0, BiasCorrection{0, 0, 0}) {}
    BiasCorrection* records() { return records_.data(); }
    void clear() { std::fill(records_.begin(), records_.end(), BiasCorrection{0, 0, 0}); }

private:
    std::vector<BiasCorrection> records_;
};

// The prediction of a cell from its base prediction: clamped, then corrected
// by the context of its four samples, which learns from the projected value,
// then clamped again.
template <LocoForm F>
long Finish(long base, const WindowSamples& s, int cell, int N, BiasTable& table) {
    long x = F.clamps ? ClampWidePrediction(base, N) : base;
    if constexpr (F.correctsBias) {
        x += loco_corrected::residual_LOCO(s.W, s.N, s.NW, s.NE, static_cast<int>(cell - x), table.records());
        if constexpr (F.clamps) x = ClampWidePrediction(x, N);
    }
    return x;
}

// Residuals are formed in 64 bits and stored modulo 2^32: without the clamp a
// prediction is not bounded by the bin range.
void Subtract(int& cell, long prediction) {
    cell = static_cast<int>(static_cast<unsigned>(cell) - static_cast<unsigned>(prediction));
}

// The first row follows the bin before it (the very first bin mid-grey);
// column 0 of the later rows has no west neighbour of its own row, so the bin
// above stands in for the median edge detector.
int IntraBase(const WindowSamples& s, int j, int k) {
    if (j == 0) return k == 0 ? 128 : s.W;
    if (k == 0) return s.N;
    return predict_LOCO(s.W, s.N, s.NW);
}

template <LocoForm F>
void IntraLocoRaster(const ProjectionBuffer& buffer, RowWindow& window, const Raster& r, int N, BiasTable& table) {
    SweepRaster(buffer, window, r, 2, [&](int j, int k, long index) {
        const WindowSamples s = SamplesOf(window, r.n, k, 2);
        int& cell = buffer.at(index);
        Subtract(cell, Finish<F>(IntraBase(s, j, k), s, cell, N, table));
    });
    table.clear();
}

// From row 1 on the median edge detector of the window is corrected by the
// step between the reference cell at the best shift and the detector's value
// around it, when the two neighbourhoods correlate better than (N - 1) / N
// (the plan's threshold).
long InterBase(const RowWindow& window, const ReferenceRaster& ref, const ShiftPlan& plan, const WindowSamples& s,
               int n, int j, int k, int* nb) {
    if (j == 0) return ref.cell(0, k);
    const long own = predict_LOCO(s.W, s.N, s.NW);
    window.neighbourhood(n, k, nb);
    const int shift = plan.shift(ref, nb, j, k);
    if (shift < 0) return own;
    const long t = static_cast<long>(k) - shift;
    return own + ref.cell(j, t) - ReferenceMED(ref, j, t);
}

template <LocoForm F>
void Intra(const ProjectionBuffer& buffer) {
    const int N = buffer.projections();
    RowWindow window(LargestRowLength(buffer.params(), N));
    BiasTable table(F.correctsBias);
    for (int i = 0; i < N; ++i) IntraLocoRaster<F>(buffer, window, RasterOf(buffer, i), N, table);
}

template <LocoForm F>
void Inter(const ProjectionBuffer& buffer) {
    const int N = buffer.projections();
    RowWindow window(LargestRowLength(buffer.params(), N));
    BiasTable table(F.correctsBias);
    int nb[kNeighbourhoodSize];
    SweepInterProjections(
        buffer, window, static_cast<double>(N - 1) / N,
        [&](const Raster& r, const ReferenceRaster& ref, const ShiftPlan& plan, int j, int k, long index) {
            const WindowSamples s = SamplesOf(window, r.n, k, 3);
            int& cell = buffer.at(index);
            const long x = Finish<F>(InterBase(window, ref, plan, s, r.n, j, k, nb), s, cell, N, table);
            if (index - r.start < r.bins) {
                Subtract(cell, x);
            } else {
                cell = 0;
            }
        },
        [&](int) { table.clear(); });
    IntraLocoRaster<F>(buffer, window, RasterOf(buffer, N - 1), N, table);
}

}  // namespace

namespace lococode {
void intra_LOCO_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    Intra<kLococode>(ProjectionBuffer(projections, params, N, rows, maxBins));
}
void inter_LOCO_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    Inter<kLococode>(ProjectionBuffer(projections, params, N, rows, maxBins));
}
}  // namespace lococode

namespace lococode2 {
void intra_LOCO_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    Intra<kLococode2>(ProjectionBuffer(projections, params, N, rows, maxBins));
}
void inter_LOCO_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    Inter<kLococode2>(ProjectionBuffer(projections, params, N, rows, maxBins));
}
}  // namespace lococode2
