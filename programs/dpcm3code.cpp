// dpcm3code: fixed three-neighbour DPCM3 prediction of the projection bins,
// within each projection or from the next one.
#include "single/dpcm3_predictors.hpp"
#include "single/driver.hpp"

struct Dpcm3code : single::ReferenceProgram {
    static constexpr auto intra = intra_DPCM3_prediction;
    static constexpr auto inter = inter_DPCM3_prediction;
};

int main(int argc, char** argv) { return single::Main<Dpcm3code>(argc, argv); }
