// stdcode: previous-bin prediction of the projection bins, within each
// projection or corrected from the next one.
#include "single/driver.hpp"
#include "single/std_predictors.hpp"

struct Stdcode : single::ReferenceProgram {
    static constexpr auto intra = intra_STD_prediction;
    static constexpr auto inter = inter_STD_prediction;
};

int main(int argc, char** argv) { return single::Main<Stdcode>(argc, argv); }
