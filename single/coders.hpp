#pragma once
// The eight single-pass programs: each names its two predictors on one of
// the program variants of single/program.hpp.
#include "coders/coder_call.hpp"
#include "context/context_coder.hpp"
#include "single/calic_predictors.hpp"
#include "single/dpcm3_predictors.hpp"
#include "single/gap_predictors.hpp"
#include "single/loco_predictors.hpp"
#include "single/program.hpp"
#include "single/st_predictors.hpp"
#include "single/std_predictors.hpp"

namespace single {

// CALIC prediction over mirror-paired directions.
struct Caliccode : CalicProgram {
    static constexpr mojette::Coder coder = mojette::Coder::caliccode;
    static constexpr auto intra = intra_CALIC_prediction;
    static constexpr auto inter = inter_CALIC_prediction;
};

// Context coding: each projection by itself with CALIC, or from the next one.
struct Ctxcode : ContextProgram {
    static constexpr mojette::Coder coder = mojette::Coder::ctxcode;
    static constexpr auto intra = intra_CONTEXT_prediction;
    static constexpr auto inter = ctxcode::inter_CONTEXT_prediction;
};

// Fixed three-neighbour DPCM3 prediction.
struct Dpcm3code : ReferenceProgram {
    static constexpr mojette::Coder coder = mojette::Coder::dpcm3code;
    static constexpr auto intra = intra_DPCM3_prediction;
    static constexpr auto inter = inter_DPCM3_prediction;
};

// GAP prediction.
struct Gapcode : ReferenceProgram {
    static constexpr mojette::Coder coder = mojette::Coder::gapcode;
    static constexpr auto intra = intra_GAP_prediction;
    static constexpr auto inter = inter_GAP_prediction;
};

// LOCO-I prediction with bias correction.
struct Lococode : ReferenceProgram {
    static constexpr mojette::Coder coder = mojette::Coder::lococode;
    static constexpr auto intra = lococode::intra_LOCO_prediction;
    static constexpr auto inter = lococode::inter_LOCO_prediction;
};

// LOCO-I prediction without bias correction or clamping.
struct Lococode2 : ReferenceProgram {
    static constexpr mojette::Coder coder = mojette::Coder::lococode2;
    static constexpr auto intra = lococode2::intra_LOCO_prediction;
    static constexpr auto inter = lococode2::inter_LOCO_prediction;
};

// S-transform cascade between neighbouring projections, then LOCO-style
// prediction within each projection.
struct Stcode : StProgram {
    static constexpr mojette::Coder coder = mojette::Coder::stcode;
    static constexpr auto intra = stcode::intra_LOCO_prediction;
    static constexpr auto inter = stcode::inter_STcascade_LOCO_prediction;
    static constexpr auto CheckArguments = stcode::CheckCascadeArguments;
};

// Previous-bin prediction, corrected from the next projection in INTER.
struct Stdcode : ReferenceProgram {
    static constexpr mojette::Coder coder = mojette::Coder::stdcode;
    static constexpr auto intra = intra_STD_prediction;
    static constexpr auto inter = inter_STD_prediction;
};

}  // namespace single
