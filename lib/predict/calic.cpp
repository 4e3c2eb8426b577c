#include "lib/predict/calic.hpp"

#include <type_traits>

#include "lib/fatal.hpp"
#include "lib/predict/loco_gap.hpp"

// Each level starts at its threshold; a negative energy (the error terms are
// signed) is level 0.
int CalicEnergyLevel(long energy) {
    if (energy <= 4) return 0;
    if (energy <= 14) return 1;
    if (energy <= 24) return 2;
    if (energy <= 41) return 3;
    if (energy <= 59) return 4;
    if (energy <= 84) return 5;
    if (energy <= 139) return 6;
    return 7;
}

int CalicTexturePattern(const int* nbr, double G) {
    const long N = nbr[kN], W = nbr[kW], NN = nbr[kNN], WW = nbr[kWW];
    const double compared[8] = {
        static_cast<double>(N),          static_cast<double>(W),
        static_cast<double>(nbr[kNW]),   static_cast<double>(nbr[kNE]),
        static_cast<double>(NN),         static_cast<double>(WW),
        static_cast<double>(2 * N - NN), static_cast<double>(2 * W - WW),
    };
    int pattern = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (G > compared[bit]) pattern |= 1 << bit;
    }
    return pattern;
}

namespace {

template <typename Record>
double Bias(const Record& r) {
    return r.count == 0 ? 0.0 : static_cast<double>(r.sum) / static_cast<double>(r.count);
}

// Adds one error to a record in the width of its sum field: the narrow layout
// wraps modulo 2^16 by design, and the wide one wraps modulo 2^32 rather than
// overflowing.
template <typename Record>
void Accumulate(Record& r, long error) {
    using Sum = decltype(r.sum);
    using Bits = std::make_unsigned_t<Sum>;
    r.sum = static_cast<Sum>(static_cast<Bits>(static_cast<Bits>(r.sum) + static_cast<Bits>(error)));
    r.count = static_cast<uint8_t>(r.count + 1);
    if (r.count == 128) {
        // Halving keeps the bias a mean over the 64 to 127 most recent errors.
        r.count = 64;
        r.sum = static_cast<Sum>(r.sum / 2);
    }
}

// The one CALIC predictor. Record picks the table layout; kUpdateInside says
// whether the context is updated with X here or its index handed back.
struct CalicChoice {
    double G;
    int index;
};

CalicChoice ChooseCALIC(const int* nbr, long eW, long eN) {
    const GapEstimate gap = EstimateGAP(nbr);
    const double G = gap.value;
    const long energy = gap.dh + gap.dv + eW + eN;
    return {G, (CalicEnergyLevel(energy) / 2) * 256 + CalicTexturePattern(nbr, G)};
}

template <typename Record, bool kUpdateInside>
int PredictCALIC(const int* nbr, long eW, long eN, int X, Record* table, int16_t* indexOut) {
    const auto [G, index] = ChooseCALIC(nbr, eW, eN);
    Record& context = table[index];
    const double bias = Bias(context);
    if constexpr (kUpdateInside) {
        Accumulate(context, static_cast<long>(X) - RoundHalfUp(G));
    } else {
        *indexOut = static_cast<int16_t>(index);
    }
    return RoundHalfUp(G + bias);
}

}  // namespace

namespace calic_separate {
int predict_CALIC(const int* nbr, int eW, int eN, WideContext* table, int16_t* index) {
    return PredictCALIC<WideContext, false>(nbr, eW, eN, 0, table, index);
}
}  // namespace calic_separate

namespace calic_in_place {
int predict_CALIC(const int* nbr, const int* current, long stride, NarrowContext* table) {
    return PredictCALIC<NarrowContext, true>(nbr, current[-1], current[-stride], current[0], table,
                                             nullptr);
}

int predict_CALIC_values(const int* nbr, int eW, int eN, int X, NarrowContext* table) {
    return PredictCALIC<NarrowContext, true>(nbr, eW, eN, X, table, nullptr);
}

int predict_CALIC_deferred(const int* nbr, int eW, int eN, const NarrowContext* table, CalicUpdate* update) {
    const auto [G, index] = ChooseCALIC(nbr, eW, eN);
    *update = {index, RoundHalfUp(G), G};
    return RoundHalfUp(G + Bias(table[index]));
}

int predict_CALIC_after(const NarrowContext* table, const CalicUpdate& first, const CalicUpdate& second, int X) {
    NarrowContext context = table[second.index];
    if (first.index == second.index) Accumulate(context, static_cast<long>(X) - first.roundedG);
    return RoundHalfUp(second.G + Bias(context));
}

void update_CALIC(NarrowContext* table, const CalicUpdate& update, int X) {
    Accumulate(table[update.index], static_cast<long>(X) - update.roundedG);
}
}  // namespace calic_in_place

namespace calic_by_value {
int predict_CALIC(const int* nbr, int X, int eW, int eN, int /*rowLength*/, NarrowContext* table) {
    return PredictCALIC<NarrowContext, true>(nbr, eW, eN, X, table, nullptr);
}
}  // namespace calic_by_value

void UpdateCALICcontext(int error, WideContext* table, int16_t index) {
    // predict_CALIC only hands out indices 0..1023; anything else would write
    // outside the caller's table.
    if (index < 0 || index >= kCalicContexts) [[unlikely]] {
        Fatal("ERROR: CALIC context index %d lies outside the context table\n", index);
    }
    Accumulate(table[index], error);
}
