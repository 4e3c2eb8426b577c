#pragma once
// ctxcode, the single-pass program of the context coder: each projection by
// itself with CALIC, or from the next one.
#include "context/context_coder.hpp"
#include "single/program.hpp"

namespace context {

struct Ctxcode : single::ContextProgram {
    static constexpr const char* name = "ctxcode";
    static constexpr const char* summary = "the context coder (INTRA: CALIC in each projection)";
    static constexpr auto intra = intra_CONTEXT_prediction;
    static constexpr auto inverse = ctxcode::CONTEXT_inverse;  // the file's decoder
    static constexpr auto inter = ctxcode::inter_CONTEXT_prediction;
};

}  // namespace context
