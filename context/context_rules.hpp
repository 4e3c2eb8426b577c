#pragma once
// The per-bin prediction rules of the context coder. The decoder of ctxcodec
// calls the same rules on the bins it has rebuilt, so that every prediction
// comes out exactly as the coder made it.
#include <cstdint>
#include <vector>

#include "context/context_forms.hpp"
#include "lib/image/buffer_ops.hpp"
#include "lib/predict/calic.hpp"
#include "lib/predict/loco_gap.hpp"
#include "lib/predict/residual_map.hpp"
#include "single/raster.hpp"

namespace context {

// Every prediction is clamped to 0 ... s = 255 N.
inline int PredictionBound(int N) { return 255 * N; }

// A bin outside 0 ... s (a later round's image of ctxrounds or ctxrounds2
// can leave the grey levels 0 to 255), whose code the bounded mapping made
// beyond theta whatever its sign: the bin of `code` below 0 or above s as
// the coder said. Such a bin lies within kOutsideReach of the range, so
// that the rules' sums of a few bins stay far from the int limits; false
// for a code that gives none there, which only a damaged file holds.
inline constexpr long kOutsideReach = 1L << 24;

inline bool OutsideBinOf(long code, int prediction, int s, bool below, int* bin) {
    if (code < 0 || code > 0x7FFFFFFFL) return false;
    const long value = prediction + static_cast<long>(UnmapErrorOutside(static_cast<int>(code), prediction, s, below));
    if (below ? value >= 0 || value < -kOutsideReach : value <= s || value > s + kOutsideReach) return false;
    *bin = static_cast<int>(value);
    return true;
}

// A shifted neighbourhood corrects the prediction only when it correlates
// better than N / (N + 1) with the current one (0.8 for N = 4).
inline double MatchThreshold(int N) { return static_cast<double>(N) / (N + 1.0); }

// The raster being coded, seen from the bin at buffer index `current`, as
// flat slot offsets. In the causal form only the cells from the slot start up
// to the bin before `current` are read; every other cell reads 0, since a
// decoder has not rebuilt them yet (with row lengths of 2 or less the NEE,
// NE or NNEE cell falls on or after the bin).
template <bool kCausal>
struct CodedRaster {
    const single::ProjectionBuffer* buffer;
    long slotStart;
    int n;         // row length
    long current;  // buffer index of the bin being coded

    int cell(long index) const {
        if constexpr (kCausal) {
            if (index < slotStart || index >= current) return 0;
        }
        return buffer->read(index);
    }

    void neighbourhood(int* nb) const {
        const long c = current, up = current - n, upUp = current - 2L * n;
        nb[0] = 1;
        nb[kW] = cell(c - 1);
        nb[kWW] = cell(c - 2);
        nb[kNEE] = cell(up + 2);
        nb[kNE] = cell(up + 1);
        nb[kN] = cell(up);
        nb[kNW] = cell(up - 1);
        nb[kNWW] = cell(up - 2);
        nb[kNNEE] = cell(upUp + 2);
        nb[kNNE] = cell(upUp + 1);
        nb[kNN] = cell(upUp);
        nb[kNNW] = cell(upUp - 1);
        nb[kNNWW] = cell(upUp - 2);
    }
};

// The reference of projection i: slot i + 1 read with row length p_i + 1. In
// the causal form nothing before slot i + 1 is read (it would be projection
// i's own tail, which a decoder is still rebuilding).
template <bool kCausal>
single::ReferenceRaster ReferenceOf(const single::ProjectionBuffer& buffer, int i, int n) {
    const long start = buffer.slotStart(i + 1);
    return single::ReferenceRaster{&buffer, start, n + 1, kCausal ? start : 0};
}

// GAP corrected by the GAP error at the best-matching place of the next
// projection, or plain GAP when no shift correlates above the threshold
// (shift -1).
inline int CorrectedGapAt(const int* current, const single::ReferenceRaster& ref, int e, int f, int shift) {
    const int own = predict_GAP(current);
    if (shift < 0) return own;
    const long t = static_cast<long>(f) - shift;
    int shifted[kNeighbourhoodSize];
    ref.neighbourhood(e, t, shifted);
    return own + ref.cell(e, t) - predict_GAP(shifted);
}

// The best shift of bin (e, f) above the threshold, or -1.
inline int TrustedShift(const int* current, const single::ReferenceRaster& ref, int e, int f, int N) {
    const single::ShiftMatch match = single::SearchShift(ref, current, e, f, N);
    return match.correlation > MatchThreshold(N) ? match.shift : -1;
}

// Stream coders, projection i < N - 1, bin (e, f), clamped. The first two
// rows, and row 2 up to column N, take the reference bin itself, so that no
// shifted neighbourhood reaches before the start of slot i + 1.
// `shiftOf(nb)` gives the best shift above the threshold of the bin whose
// record is nb, or -1.
template <class Form, typename ShiftOf>
int StreamPrediction(const CodedRaster<Form::decodable>& raster, const single::ReferenceRaster& ref, int e, int f,
                     int N, ShiftOf&& shiftOf) {
    int prediction;
    if (e < 2 || (e == 2 && f <= N)) {
        prediction = ref.cell(e, f);
    } else {
        int nb[kNeighbourhoodSize];
        raster.neighbourhood(nb);
        prediction = CorrectedGapAt(nb, ref, e, f, shiftOf(nb));
    }
    return single::ClampPrediction(prediction, N);
}

template <class Form>
int InterStreamPrediction(const CodedRaster<Form::decodable>& raster, const single::ReferenceRaster& ref,
                          int e, int f, int N) {
    return StreamPrediction<Form>(raster, ref, e, f, N,
                                  [&](const int* nb) { return TrustedShift(nb, ref, e, f, N); });
}

// A stream encoder only reads the projection buffer, so the searches of a
// whole raster can run before it is coded, on all threads: PlanStreamShifts
// once per raster r of projection i (with its reference), then the planned
// form of InterStreamPrediction for each of its bins, which gives the same
// prediction as the form above. A decoder cannot plan: its windows are the
// bins it is rebuilding.
template <class Form>
void PlanStreamShifts(single::ShiftPlan& plan, const single::ProjectionBuffer& buffer, const single::Raster& r,
                      const single::ReferenceRaster& ref, int N) {
    plan.planReadOnly(r, ref, N, MatchThreshold(N), [&](int e, int f, int* nb) {
        CodedRaster<Form::decodable>{&buffer, r.start, r.n, r.index(e, f)}.neighbourhood(nb);
    });
}

template <class Form>
int InterStreamPrediction(const CodedRaster<Form::decodable>& raster, const single::ReferenceRaster& ref,
                          const single::ShiftPlan& plan, int e, int f, int N) {
    return StreamPrediction<Form>(raster, ref, e, f, N, [&](const int* nb) { return plan.shift(ref, nb, e, f); });
}

// In-place coders, projection i < N - 1, bin (e, f) from the row window,
// clamped. Row 1 has no row two above: the median edge detector stands in for
// GAP, on both sides of the correction. The raster's best shifts come from
// `plan`, planned with MatchThreshold(N).
inline int InterWindowPrediction(const single::RowWindow& window, const single::ReferenceRaster& ref,
                                 const single::ShiftPlan& plan, int n, int e, int f, int N) {
    if (e == 0) return single::ClampPrediction(ref.cell(0, f), N);
    int nb[kNeighbourhoodSize];
    window.neighbourhood(n, f, nb);
    const int shift = plan.shift(ref, nb, e, f);
    if (e >= 2) return single::ClampPrediction(CorrectedGapAt(nb, ref, e, f, shift), N);
    const int own = predict_LOCO(nb[kW], nb[kN], nb[kNW]);
    if (shift < 0) return single::ClampPrediction(own, N);
    const long t = static_cast<long>(f) - shift;
    const int correction = ref.cell(1, t) - predict_LOCO(ref.cell(1, t - 1), ref.cell(0, t), ref.cell(0, t - 1));
    return single::ClampPrediction(own + correction, N);
}

// What the stream coders keep while coding the last projection: the raw
// residuals of the previous and the current raster row (one flat array, so
// that the residual of W at column 0 is the previous row's last), and the
// CALIC context table. Zeroed when made; one per call.
template <class Form>
struct LastProjectionModel {
    using Context = typename Form::Context;
    explicit LastProjectionModel(int rowLength)
        : n(rowLength), residuals(2L * rowLength, 0), table(kCalicContexts, Context{}) {}

    void startRow() { ImageCopy(residuals.data(), residuals.data() + n, n); }

    // After bin (e, f) is known: its residual bin - prediction, and the index
    // that the prediction returned (-1 when it was not CALIC's).
    void learn(int f, int residual, int index) {
        residuals[n + f] = residual;
        if constexpr (Form::calic == CalicForm::Separate) {
            if (index >= 0) UpdateCALICcontext(residual, table.data(), static_cast<int16_t>(index));
        }
    }

    int n;
    std::vector<int> residuals;
    std::vector<Context> table;
};

// Stream coders, last projection, bin (e, f), clamped. `index` receives the
// context index of a CALIC prediction, or -1. The by-value form learns inside
// from `bin`, the true value, unless `owed` is given: a decoder, which has no
// bin yet, gets there the update it owes once the bin is rebuilt
// (calic_in_place::update_CALIC); the same prediction, as the context learns
// only after its bias is read. The separate form learns in
// LastProjectionModel::learn.
template <class Form>
int LastStreamPrediction(const CodedRaster<Form::decodable>& raster, LastProjectionModel<Form>& model, int e,
                         int f, int N, int bin, int* index, calic_in_place::CalicUpdate* owed = nullptr) {
    *index = -1;
    const long c = raster.current;
    const int n = raster.n;
    if (e == 0) return f == 0 ? PredictionBound(N) / 2 : single::ClampPrediction(raster.cell(c - 1), N);
    if (e == 1 && f == 0) return single::ClampPrediction(raster.cell(c - 1), N);
    if (e == 1 || (e == 2 && f < 2))
        return single::ClampPrediction(predict_LOCO(raster.cell(c - 1), raster.cell(c - n), raster.cell(c - n - 1)), N);
    int nb[kNeighbourhoodSize];
    raster.neighbourhood(nb);
    const int eW = model.residuals[n + f - 1];
    const int eN = model.residuals[f];
    if constexpr (Form::calic == CalicForm::Separate) {
        int16_t context;
        const int prediction = calic_separate::predict_CALIC(nb, eW, eN, model.table.data(), &context);
        *index = context;
        return single::ClampPrediction(prediction, N);
    } else {
        if (owed) {
            const int prediction = calic_in_place::predict_CALIC_deferred(nb, eW, eN, model.table.data(), owed);
            *index = owed->index;
            return single::ClampPrediction(prediction, N);
        }
        return single::ClampPrediction(calic_by_value::predict_CALIC(nb, bin, eW, eN, n, model.table.data()), N);
    }
}

}  // namespace context
