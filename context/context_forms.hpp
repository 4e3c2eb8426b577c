#pragma once
// The four versions of the inter context coder as compile-time descriptions.
// All share one design: projections 0 .. N-2 are predicted by GAP, corrected
// by the best-matching neighbourhood of the next projection, and the last
// projection is coded by itself with CALIC. Two of them write a coded stream
// and two code in place; within each pair one switch tells them apart.
#include "lib/predict/calic.hpp"

namespace context {

enum class CalicForm { Separate, ByValue, InPlace };

// Stream coders: the projection buffer is only read; codes go to a stream.
struct StreamCoderForm {
    static constexpr bool inPlace = false;
    static constexpr bool bounded = true;  // remapError with M = 255 N
};

// ctxcodec: the coder its decoder inverts. `decodable` makes a bin coded from
// cells the decoder already has (current cells at or after it read 0), 1000s
// repeated until the value written is below 999, the next image reduced to
// grey levels 0 .. 255 (256 off, one list entry each time), and the stream
// marked (1001 ends, 999 brackets, the "x = , y = " lines).
struct CodecForm : StreamCoderForm {
    static constexpr bool decodable = true;
    static constexpr CalicForm calic = CalicForm::Separate;
    using Context = WideContext;
};

// ctxrounds: the same coder without what decoding needs.
struct RoundsForm : StreamCoderForm {
    static constexpr bool decodable = false;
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
};

// ctxrounds2: `bounded` mapping; codes above 255 lose 256 once and are
// recorded as extra data; the last projection's first bin is predicted 255 N / 2.
struct Rounds2Form : InPlaceCoderForm {
    static constexpr bool bounded = true;
};

}  // namespace context
