// avgcode: a predictor added from outside the suite, in this one file.
//
// INTRA predicts each bin of a projection's raster by the rounded mean of its
// west and north neighbours, floor((W + N + 1) / 2); INTER corrects that
// mean by the step between the bin and the same mean at the best-matching
// place of the next projection. The family skeleton does the rest: the sweep,
// the first row (mid-grey, then the bin before), the flat raster (at column 0
// the bin before is the end of the row above), the shift search, the residual
// store and the last projection. Registering the rule makes it a coder of
// mojette::RunCoder, of the runner's --coders and of its own program; naming
// its inverse gives it a coded file (the runner's file_bytes), decoded by the
// same rule.
#include "coders/coder_call.hpp"
#include "single/driver.hpp"
#include "single/predictor_family.hpp"
#include "single/rule_inverse.hpp"
#include "single/std_predictors.hpp"

namespace {

using namespace single;

long RoundedMean(long W, long N) { return (W + N + 1) >> 1; }  // floor, for negative sums too

struct AvgRule : RuleDefaults {
    using Value = long;
    static constexpr int windowRows = 3;
    static double threshold(int) { return kStdShiftThreshold; }  // stdcode's
    static long start(const Site&) { return 128; }
    static long intra(const Site& s) {
        const WindowSamples w = s.samples();
        return RoundedMean(w.W, w.N);
    }
    template <typename Record>
    static long own(const Record& nb, const Site&) {  // the window's record, or the reference's
        return RoundedMean(nb[kW], nb[kN]);
    }
    static long finish(long x, const Site& s) { return ClampWidePrediction(x, s.N()); }
};

// The program: the eleven's command line, checks and report.
struct Avgcode : ReferenceProgram {
    static constexpr const char* name = "avgcode";
    static constexpr const char* summary = "the rounded mean of the west and north neighbours";
    static constexpr auto intra = IntraOf<AvgRule>;
    static constexpr auto inter = InterOf<AvgRule>;
    static constexpr auto inverse = InverseOfRule<AvgRule>;  // its coded file's decoder
};

[[maybe_unused]] const mojette::Coder kAvgcode = mojette::RegisterCoder(SinglePassEntry<Avgcode>());

}  // namespace
