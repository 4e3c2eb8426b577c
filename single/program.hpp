#pragma once
// The compile-time description of a single-pass program. A program's entry
// file derives from one of these variants and names its two predictors:
//
//   struct Gapcode : single::ReferenceProgram {
//       static constexpr auto intra = intra_GAP_prediction;
//       static constexpr auto inter = inter_GAP_prediction;
//   };
//
// Predictors take (projections, params, N, rows, maxBins), and P as a sixth
// argument when `passesWidth` is set, or the run's Outputs and counts when
// `countsOutliers` is.
#include "single/directions.hpp"

namespace single {

enum class Tail { Marked, Zero };  // what the projection leaves past each slot's bins

struct ReferenceProgram {
    static constexpr DirectionSet directions = DirectionSet::Consecutive;
    static constexpr int minimumN = 1;
    static constexpr bool printsDirections = false;   // "proj %2d is (%5d,%5d)." lines
    static constexpr int intraRowsLess = 0;           // rows given to the INTRA predictor: Q + N - 1 - this
    static constexpr bool timed = true;               // timing line around the predictor call
    static constexpr bool passesWidth = false;        // P as sixth predictor argument
    static constexpr bool measuresScale = false;      // "scale = %d" line
    static constexpr bool countsOutOfRange = false;   // "proj-%d has ..." lines
    static constexpr bool reportsBpp = false;         // third figure of the report line
    static constexpr Tail tail = Tail::Marked;
    static constexpr bool offsetsOutput = true;       // projection images written with offset 128
    static constexpr bool rewritesInterOutput = false;  // INTER slots folded to grey levels before writing
    static constexpr bool countsOutliers = false;     // the context coder's "outliers" line and count
    static constexpr bool mapsResiduals = false;      // the bins hold mapped codes 0, 1, 2 ..., not signed residuals
    // Limits of the program's own predictors, checked after the driver's own
    // and before anything is allocated; ends the run with "ERROR: ..." when
    // the arguments are outside them.
    static void CheckArguments(int /*P*/, int /*Q*/, int /*N*/, int /*type*/) {}
};

// caliccode: paired directions, shorter INTRA rasters, |p| wide images, bpp figure.
struct CalicProgram : ReferenceProgram {
    static constexpr DirectionSet directions = DirectionSet::Paired;
    static constexpr int minimumN = 3;
    static constexpr bool printsDirections = true;
    static constexpr int intraRowsLess = 2;
    static constexpr bool reportsBpp = true;
};

// stcode: scale line, P passed on, no timing, out-of-range counts.
struct StProgram : ReferenceProgram {
    static constexpr bool timed = false;
    static constexpr bool passesWidth = true;
    static constexpr bool measuresScale = true;
    static constexpr bool countsOutOfRange = true;
};

// ctxcode: zero tails, images without offset, INTER slots folded, mapped codes.
struct ContextProgram : ReferenceProgram {
    static constexpr Tail tail = Tail::Zero;
    static constexpr bool offsetsOutput = false;
    static constexpr bool rewritesInterOutput = true;
    static constexpr bool countsOutliers = true;
    static constexpr bool mapsResiduals = true;
};

}  // namespace single
