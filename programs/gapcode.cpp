// gapcode: GAP prediction of the projection bins, within each projection or
// from the next one.
#include "single/driver.hpp"
#include "single/gap_predictors.hpp"

struct Gapcode : single::ReferenceProgram {
    static constexpr auto intra = intra_GAP_prediction;
    static constexpr auto inter = inter_GAP_prediction;
};

int main(int argc, char** argv) { return single::Main<Gapcode>(argc, argv); }
