#pragma once
// The four versions of the inter context coder as compile-time descriptions.
// All share one design: projections 0 .. N-2 are predicted by GAP, corrected
// by the best-matching neighbourhood of the next projection, and the last
// projection is coded by itself with CALIC. They differ in where the codes go
// and in the small points named here.
#include "lib/predict/calic.hpp"

namespace context {

enum class CalicForm { Separate, ByValue, InPlace };

// Stream coders: the projection buffer is only read; codes go to a stream.
struct StreamCoderForm {
    static constexpr bool inPlace = false;
    static constexpr bool bounded = true;  // remapError with M = 255 N
};

// ctxcodec: the coder its decoder inverts. A bin is coded from cells the
// decoder already has; values never collide with the reserved ones; the next
// image holds grey levels 0 .. 255 only.
struct CodecForm : StreamCoderForm {
    static constexpr bool causal = true;            // current cells at or after the bin read 0
    static constexpr bool repeatsEscapes = true;    // 1000s until the value written is below 999
    static constexpr bool reducesFully = true;      // next image: 256 off (one list entry) while above 255
    static constexpr bool marksStream = true;       // 1001 ends, 999 brackets, "x = , y = " lines
    static constexpr CalicForm calic = CalicForm::Separate;
    using Context = WideContext;
};

// ctxrounds: the same coder without the markers decoding needs.
struct RoundsForm : StreamCoderForm {
    static constexpr bool causal = false;
    static constexpr bool repeatsEscapes = false;
    static constexpr bool reducesFully = false;
    static constexpr bool marksStream = false;
    static constexpr CalicForm calic = CalicForm::ByValue;
    using Context = NarrowContext;
};

// In-place coders: the projection buffer is overwritten with the codes, a row
// window keeping the uncoded bins of the last rows.
struct InPlaceCoderForm {
    static constexpr bool inPlace = true;
    static constexpr CalicForm calic = CalicForm::InPlace;
    using Context = NarrowContext;
};

// ctxcode: unbounded error mapping, outliers counted, first bin predicted 128 N.
struct CodeForm : InPlaceCoderForm {
    static constexpr bool bounded = false;
    static constexpr bool reducesLargeCodes = false;
    static constexpr bool countsOutliers = true;
    static constexpr bool halfBoundFirst = false;
};

// ctxrounds2: bounded mapping; codes above 255 lose 256 once and are recorded
// as extra data; the last projection's first bin is predicted 255 N / 2.
struct Rounds2Form : InPlaceCoderForm {
    static constexpr bool bounded = true;
    static constexpr bool reducesLargeCodes = true;
    static constexpr bool countsOutliers = false;
    static constexpr bool halfBoundFirst = true;
};

}  // namespace context
