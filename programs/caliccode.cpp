// caliccode: CALIC prediction of the projection bins over mirror-paired
// directions, within each projection or from the next one.
#include "single/calic_predictors.hpp"
#include "single/driver.hpp"

struct Caliccode : single::CalicProgram {
    static constexpr auto intra = intra_CALIC_prediction;
    static constexpr auto inter = inter_CALIC_prediction;
};

int main(int argc, char** argv) { return single::Main<Caliccode>(argc, argv); }
