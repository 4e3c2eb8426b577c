#pragma once
// CALIC prediction: GAP followed by bias cancellation in one of 1024 contexts
// chosen by error energy and texture. Three forms exist, one per family of
// callers; each form is a thin entry over one shared implementation.
#include <cstdint>

#include "lib/predict/neighbourhood.hpp"

inline constexpr int kCalicContexts = 1024;

// Context record, wide layout: 32-bit running sum of errors.
struct WideContext {
    int32_t sum;
    uint8_t count;
};

// Context record, narrow layout: the sum wraps modulo 2^16 on every update.
struct NarrowContext {
    int16_t sum;
    uint8_t count;
};

// Separate update: the error terms come in as arguments, the context index
// goes out through `index`, and the caller feeds the error back itself with
// UpdateCALICcontext.
namespace calic_separate {
int predict_CALIC(const int* nbr, int eW, int eN, WideContext* table, int16_t* index);
}

// In place: the caller codes a projection slot in place, so the positions
// before the current sample already hold its errors. The error at W is read
// at current[-1], the error at N at current[-stride], and the true value at
// current[0]; the context is updated inside.
// Use the pointer form only where current - 1 and current - stride lie inside
// the caller's buffer; elsewhere (at the start of a buffer) call
// predict_CALIC_values and pass 0 for a position before the window.
namespace calic_in_place {
int predict_CALIC(const int* nbr, const int* current, long stride, NarrowContext* table);
int predict_CALIC_values(const int* nbr, int eW, int eN, int X, NarrowContext* table);

// The same in two halves, for a decoder, which knows the true value only
// after the prediction: the prediction and the update it owes, then the
// update with the value.
struct CalicUpdate {
    int index;     // the context
    int roundedG;  // the GAP value the context learns against
    double G;      // the GAP value the prediction adds the bias to
};
int predict_CALIC_deferred(const int* nbr, int eW, int eN, const NarrowContext* table, CalicUpdate* update);
void update_CALIC(NarrowContext* table, const CalicUpdate& update, int X);
// A cell predicted twice, `second` after `first` in the coder's order: the
// second prediction, made once the first update has learnt X (which changes
// it only when both choose the same context).
int predict_CALIC_after(const NarrowContext* table, const CalicUpdate& first, const CalicUpdate& second, int X);
}

// By value: the true value and both error terms are arguments; the context is
// updated inside. rowLength is carried by the callers' interface but not used.
namespace calic_by_value {
int predict_CALIC(const int* nbr, int X, int eW, int eN, int rowLength, NarrowContext* table);
}

// The two halves of the context choice, exposed for their own tests.
// Energy level 0..7 by CALIC's thresholds 5, 15, 25, 42, 60, 85 and 140.
int CalicEnergyLevel(long energy);
// Eight bits, each set when the unrounded GAP value G strictly exceeds
// N, W, NW, NE, NN, WW, 2N - NN, 2W - WW (bits 0 to 7).
int CalicTexturePattern(const int* nbr, double G);

// Feeds one error back into the indexed wide record; the 128th error halves
// the count and the sum (truncating towards zero).
void UpdateCALICcontext(int error, WideContext* table, int16_t index);
