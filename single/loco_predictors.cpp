#include "single/loco_predictors.hpp"

#include <algorithm>
#include <vector>

#include "lib/predict/loco_context.hpp"
#include "lib/predict/loco_gap.hpp"
#include "single/predictor_family.hpp"
#include "single/rule_inverse.hpp"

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

// The first row follows the bin before it (the very first bin mid-grey);
// column 0 of the later rows has no west neighbour of its own row, so the bin
// above stands in for the median edge detector. Every prediction is then
// clamped, corrected by the context of its four samples, which learns from
// the projected value, and clamped again; the table is emptied after every
// projection so that each projection learns its own biases. From row 1 on
// INTER corrects the median edge detector by the step between the reference
// cell at the best shift and the detector's value around it, when the two
// neighbourhoods correlate better than (N - 1) / N.
template <LocoForm F>
struct LocoRule : RuleDefaults {
    using Value = long;
    static constexpr int windowRows = 2;
    BiasTable table{F.correctsBias};

    static double threshold(int N) { return static_cast<double>(N - 1) / N; }
    static long start(const Site&) { return 128; }
    static long intra(const Site& s) {
        const WindowSamples w = s.samples();
        return s.k == 0 ? w.N : predict_LOCO(w.W, w.N, w.NW);
    }
    template <typename Record>
    static long own(const Record& nb, const Site&) {
        return RecordMED(nb);
    }
    long finish(long base, const Site& s) {
        const int N = s.N();
        long x = F.clamps ? ClampWidePrediction(base, N) : base;
        if constexpr (F.correctsBias) {
            const WindowSamples w = s.samples();
            x += loco_corrected::residual_LOCO(w.W, w.N, w.NW, w.NE, static_cast<int>(s.cell() - x),
                                               table.records());
            if constexpr (F.clamps) x = ClampWidePrediction(x, N);
        }
        return x;
    }
    // The decoder's finish: the same prediction, the context learning from
    // the value rebuilt where the coder's learnt from the cell as projected.
    void rebuild(long base, int residual, const Site& s, int& value) {
        const int N = s.N();
        const long x = F.clamps ? ClampWidePrediction(base, N) : base;
        if constexpr (F.correctsBias) {
            const WindowSamples w = s.samples();
            const LocoBias bias = bias_LOCO(w.W, w.N, w.NW, w.NE, table.records());
            long p = x + bias.correction;
            if constexpr (F.clamps) p = ClampWidePrediction(p, N);
            value = static_cast<int>(static_cast<unsigned>(residual) + static_cast<unsigned>(p));
            loco_corrected::learn_LOCO(bias, static_cast<int>(value - x));
        } else {
            value = static_cast<int>(static_cast<unsigned>(residual) + static_cast<unsigned>(x));
        }
    }
    void endProjection() { table.clear(); }
};

template <LocoForm F>
struct LocoRules {
    static LocoRule<F> intra(int) { return {}; }
    static LocoRule<F> inter(int) { return {}; }
};

template <LocoForm F>
void Intra(const ProjectionBuffer& buffer) {
    LocoRule<F> rule;
    IntraPrediction(rule, buffer);
}

template <LocoForm F>
void Inter(const ProjectionBuffer& buffer) {
    LocoRule<F> rule;
    InterPrediction(rule, buffer);
}

}  // namespace

namespace lococode {
void intra_LOCO_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    Intra<kLococode>(ProjectionBuffer(projections, params, N, rows, maxBins));
}
void inter_LOCO_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    Inter<kLococode>(ProjectionBuffer(projections, params, N, rows, maxBins));
}
RuleInverse LOCO_inverse() { return InverseOf<LocoRules<kLococode>>(); }
}  // namespace lococode

namespace lococode2 {
void intra_LOCO_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    Intra<kLococode2>(ProjectionBuffer(projections, params, N, rows, maxBins));
}
void inter_LOCO_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    Inter<kLococode2>(ProjectionBuffer(projections, params, N, rows, maxBins));
}
RuleInverse LOCO_inverse() { return InverseOf<LocoRules<kLococode2>>(); }
}  // namespace lococode2
