// lococode2: LOCO-I prediction of the projection bins without bias correction
// or clamping, within each projection or from the next one.
#include "single/driver.hpp"
#include "single/loco_predictors.hpp"

struct Lococode2 : single::ReferenceProgram {
    static constexpr auto intra = lococode2::intra_LOCO_prediction;
    static constexpr auto inter = lococode2::inter_LOCO_prediction;
};

int main(int argc, char** argv) { return single::Main<Lococode2>(argc, argv); }
