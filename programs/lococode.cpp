// lococode: LOCO-I prediction of the projection bins with bias correction,
// within each projection or from the next one.
#include "single/driver.hpp"
#include "single/loco_predictors.hpp"

struct Lococode : single::ReferenceProgram {
    static constexpr auto intra = lococode::intra_LOCO_prediction;
    static constexpr auto inter = lococode::inter_LOCO_prediction;
};

int main(int argc, char** argv) { return single::Main<Lococode>(argc, argv); }
