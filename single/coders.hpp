/*
 * Describes each program as a struct of compile-time constants: its name, its summary and the
 * functions that predict and undo the prediction. The structs hold no data of their own and differ
 * in these constants and in the program variant they inherit from. Within a struct, intra, inter
 * and inverse belong together: a changed predictor needs the same change in the rule its inverse
 * uses, or files no longer decode to the values that were coded.
 */
#pragma once
// The seven single-pass programs of this folder: each names its two
// predictors on one of the program variants of single/program.hpp (ctxcode's
// stands beside its coder in context/).
#include "single/calic_predictors.hpp"
#include "single/dpcm3_predictors.hpp"
#include "single/gap_predictors.hpp"
#include "single/loco_predictors.hpp"
#include "single/program.hpp"
#include "single/st_predictors.hpp"
#include "single/std_predictors.hpp"

namespace single {

// Stands on its own variant because its directions come in mirror pairs (p, 1), (-p, 1), for which
// the predictors take |p| as the row length.
struct Caliccode : CalicProgram {
    static constexpr const char* name = "caliccode";
    static constexpr const char* summary = "CALIC prediction over mirror-paired directions";
    static constexpr auto intra = intra_CALIC_prediction;
    // One function covers both modes: it is built from CalicRules, whose intra rule keeps one
    // context table over all projections and whose inter rule empties it after each, exactly as
    // the two predictors do.
    static constexpr auto inverse = CALIC_inverse;  // the file's decoder
    static constexpr auto inter = inter_CALIC_prediction;
};

struct Dpcm3code : ReferenceProgram {
    static constexpr const char* name = "dpcm3code";
    static constexpr const char* summary = "fixed three-neighbour DPCM prediction";
    static constexpr auto intra = intra_DPCM3_prediction;
    static constexpr auto inverse = DPCM3_inverse;  // the file's decoder
    static constexpr auto inter = inter_DPCM3_prediction;
};

// Uses the GAP prediction that Caliccode builds on, without the context bias cancellation added
// there.
struct Gapcode : ReferenceProgram {
    static constexpr const char* name = "gapcode";
    static constexpr const char* summary = "GAP prediction";
    static constexpr auto intra = intra_GAP_prediction;
    static constexpr auto inverse = GAP_inverse;  // the file's decoder
    static constexpr auto inter = inter_GAP_prediction;
};

struct Lococode : ReferenceProgram {
    static constexpr const char* name = "lococode";
    static constexpr const char* summary = "LOCO-I prediction and bias correction";
    // Lococode2's functions have the same names, so the namespace alone selects the bias-corrected
    // set; all three members must take it from the same one.
    static constexpr auto intra = lococode::intra_LOCO_prediction;
    static constexpr auto inverse = lococode::LOCO_inverse;  // the file's decoder
    static constexpr auto inter = lococode::inter_LOCO_prediction;
};

struct Lococode2 : ReferenceProgram {
    static constexpr const char* name = "lococode2";
    static constexpr const char* summary = "LOCO-I prediction, without bias correction";
    static constexpr auto intra = lococode2::intra_LOCO_prediction;
    static constexpr auto inverse = lococode2::LOCO_inverse;  // the file's decoder
    static constexpr auto inter = lococode2::inter_LOCO_prediction;
};

struct Stcode : StProgram {
    static constexpr const char* name = "stcode";
    // The newline inside the text is part of the summary and breaks it over two lines wherever it
    // is printed.
    static constexpr const char* summary =
        "an S-transform cascade between neighbouring\n"
        "projections (INTER, where P, Q and N allow it) or LOCO-style prediction (INTRA)";
    static constexpr auto intra = stcode::intra_LOCO_prediction;
    static constexpr auto inverse = stcode::LOCO_inverse;  // the file's decoder
    static constexpr auto inter = stcode::inter_STcascade_LOCO_prediction;
    // The cascade works only for some P, Q and N, so this program names an argument check of its
    // own, which the other structs here do not.
    static constexpr auto CheckArguments = stcode::CheckCascadeArguments;
};

struct Stdcode : ReferenceProgram {
    static constexpr const char* name = "stdcode";
    static constexpr const char* summary =
        "previous-bin prediction (INTER: corrected from the\n"
        "next projection)";
    static constexpr auto intra = intra_STD_prediction;
    static constexpr auto inverse = STD_inverse;  // the file's decoder
    static constexpr auto inter = inter_STD_prediction;
};

}  // namespace single
