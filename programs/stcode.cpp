// stcode: S-transform cascade between neighbouring projections, then a
// LOCO-style prediction within each projection.
#include "single/driver.hpp"
#include "single/st_predictors.hpp"

struct Stcode : single::StProgram {
    static constexpr auto intra = stcode::intra_LOCO_prediction;
    static constexpr auto inter = stcode::inter_STcascade_LOCO_prediction;
    static constexpr auto CheckArguments = stcode::CheckCascadeArguments;
};

int main(int argc, char** argv) { return single::Main<Stcode>(argc, argv); }
