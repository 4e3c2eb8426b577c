// ctxcode: context coding of the projection bins, each projection by itself
// with CALIC, or from the next projection.
#include "context/context_coder.hpp"
#include "single/driver.hpp"

struct Ctxcode : single::ContextProgram {
    static constexpr auto intra = intra_CONTEXT_prediction;
    static constexpr auto inter = ctxcode::inter_CONTEXT_prediction;
};

int main(int argc, char** argv) { return single::Main<Ctxcode>(argc, argv); }
