#include "single/std_predictors.hpp"

#include "single/predictor_family.hpp"
#include "single/rule_inverse.hpp"

namespace {

using namespace single;

// The previous bin: W at column 0 is the last cell of the row above, the
// raster being one continuous sequence started from the middle of the bin
// range.
struct StdRule : RuleDefaults {
    using Value = long;
    static constexpr int windowRows = 3;
    static double threshold(int) { return kStdShiftThreshold; }
    static long start(const Site& s) { return 128L * s.N(); }
    static long intra(const Site& s) { return s.west(); }
    template <typename Record>
    static long own(const Record& nb, const Site&) {
        return nb[kW];
    }
    static long finish(long x, const Site& s) { return ClampWidePrediction(x, s.N()); }
};

struct StdRules {
    static StdRule intra(int) { return {}; }
    static StdRule inter(int) { return {}; }
};

}  // namespace

void intra_STD_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    StdRule rule;
    IntraPrediction(rule, ProjectionBuffer(projections, params, N, rows, maxBins));
}

void inter_STD_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    StdRule rule;
    InterPrediction(rule, ProjectionBuffer(projections, params, N, rows, maxBins));
}

RuleInverse STD_inverse() { return InverseOf<StdRules>(); }
