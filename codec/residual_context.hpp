#pragma once
// Format version 3's model of a single-pass coder's residuals, which its
// encoder and decoder run alike, bin by bin in the order the decoder reads
// them. What it reads is what a decoder holds before the bin: the residuals
// already decoded around it in its own raster (W, WW, N, NW, NE, NN: rows of
// n bins, the projection's |p_i|) and, at the same row and column, in the
// raster of the projection before it, decoded before it in either mode.
// The residuals are the predictor's, which the programs' estimates
// measure; the model only codes them.
//
// - A prediction of the residual from those seven residuals, a weighted sum
//   with weights the encoder fits to the raster (least squares) and sends
//   before its bins: what a predictor leaves still follows its neighbours
//   (gapcode's INTER residual is about -0.35 times the one before it).
// - The sign: the signs of W and N (a texture) and the opposite texture
//   share their statistics, the residual less its prediction negated in the
//   one whose W and N lean negative.
// - The model that codes it: the error energy of the neighbours, weighed as
//   CALIC and JPEG-LS weigh theirs, in half octaves, the first raster with a
//   set of its own (it has no raster before it).
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace codec {

// A raster of residuals: `bins` cells of rows of n.
struct ResidualRaster {
    const int* cells = nullptr;  // none for a raster with none before it
    long bins = 0;
    int n = 1;
};

// The residuals a bin's model reads, 0 where there is none.
inline constexpr int kResidualTerms = 7;
using ResidualTerms = std::array<long, kResidualTerms>;  // W, WW, N, NW, NE, NN, before
enum ResidualTerm { kW, kWW, kN, kNW, kNE, kNN, kBefore };

// Bin b = j n + k of `current`: the cells before it and `before`'s at (j, k)
// (rows of its own length).
inline ResidualTerms TermsOf(const ResidualRaster& current, const ResidualRaster& before, long b, int j, int k) {
    const int* s = current.cells + b;
    const long n = current.n;
    ResidualTerms t;
    if (n >= 2 && b > 2 * n) {
        // Past the first two rows every neighbour is a bin: no bound to check.
        t = {s[-1], s[-2], s[-n], s[-n - 1], s[-n + 1], s[-2 * n], 0};
    } else {
        t[kW] = b >= 1 ? s[-1] : 0;
        t[kWW] = b >= 2 ? s[-2] : 0;
        t[kN] = b >= n ? s[-n] : 0;
        t[kNW] = b >= n + 1 ? s[-n - 1] : 0;
        t[kNE] = n >= 2 && b >= n - 1 ? s[-n + 1] : 0;
        t[kNN] = b >= 2 * n ? s[-2 * n] : 0;
        t[kBefore] = 0;
    }
    if (before.cells && k < before.n) {
        const long at = static_cast<long>(j) * before.n + k;
        if (at < before.bins) t[kBefore] = before.cells[at];
    }
    return t;
}

// The neighbours' error energy: W and N twice, the raster before's cell four
// times (its residual tells much of the size of this one's).
inline unsigned long AbsoluteTerm(long v) { return static_cast<unsigned long>(v < 0 ? -v : v); }
inline unsigned long EnergyOf(const ResidualTerms& t) {
    return 2 * (AbsoluteTerm(t[kW]) + AbsoluteTerm(t[kN])) + AbsoluteTerm(t[kNW]) + AbsoluteTerm(t[kNE]) +
           AbsoluteTerm(t[kWW]) + AbsoluteTerm(t[kNN]) + 4 * AbsoluteTerm(t[kBefore]);
}

// 0 to 3 as they are, then two classes an octave: 4-5, 6-7, 8-11, 12-15, ...
// (2 floor(log2 e) and the bit below the leading one), without a branch:
// the class of a bin is data, not a pattern.
inline int HalfOctave(unsigned long e) {
    const int b = std::bit_width(e) - 1;
    const int below = std::max(b - 1, 0);
    return e == 0 ? 0 : 2 * b + static_cast<int>((e >> below) & 1u);
}

// Each raster's prediction has a set of weights for each of a few bands of
// the energy: a quiet neighbourhood's residual follows its neighbours
// otherwise than a busy one's. Bands of half octaves 0-3, 4-6, 7-9, 10-12
// and 13 on.
inline constexpr int kWeightBands = 5;
inline int WeightBand(int halfOctave) {
    constexpr std::array<std::uint8_t, 14> kBandOf = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4};
    return kBandOf[static_cast<std::size_t>(std::min(halfOctave, 13))];
}

// The weights of a raster's prediction, in units of 2^-kWeightBits, each
// within +-kLargestWeight.
inline constexpr int kWeightBits = 6;
inline constexpr int kLargestWeight = 4 << kWeightBits;
using ResidualWeights = std::array<int, kResidualTerms>;
using RasterWeights = std::array<ResidualWeights, kWeightBands>;
inline constexpr int kRasterWeights = kWeightBands * kResidualTerms;  // ints a raster sends

// The prediction: the weighted sum rounded to the nearest (halves up),
// modulo 2^32 as the residuals are (a sum of seven 32-bit terms times
// weights of 9 bits cannot overflow 64 bits).
inline int PredictResidual(const ResidualWeights& weights, const ResidualTerms& t) {
    long sum = 0;
    for (int m = 0; m < kResidualTerms; ++m) sum += weights[m] * t[m];
    return static_cast<int>(static_cast<std::uint32_t>((sum + (1L << (kWeightBits - 1))) >> kWeightBits));
}

// The encoder's weights for a raster: least squares over its bins (or over
// whole rows spread evenly through a large raster's).
RasterWeights FitResidualWeights(const ResidualRaster& current, const ResidualRaster& before);

class ResidualContexts {
public:
    static constexpr int kEnergyClasses = 24;
    static constexpr int kModels = 2 * kEnergyClasses;  // the first raster's and the others'

    struct Choice {
        int model = 0;        // 0 .. kModels - 1
        bool flip = false;    // the residual less its prediction is coded negated
        int prediction = 0;
    };


    // The raster whose bins come next, the one decoded before it and the
    // raster's weights.
    void start(const ResidualRaster& current, const ResidualRaster& before, const RasterWeights& weights) {
        first_ = before.cells == nullptr;
        current_ = current;
        before_ = before;
        weights_ = weights;
        j_ = 0;
        k_ = 0;
    }

    // The choice for the next bin b (bins come in order from 0).
    Choice next(long b) {
        const ResidualTerms t = TermsOf(current_, before_, b, j_, k_);
        const int energy = HalfOctave(EnergyOf(t));
        Choice c;
        c.model = 2 * std::min(energy, kEnergyClasses - 1) + (first_ ? 1 : 0);
        c.flip = 3 * Sign(t[kW]) + Sign(t[kN]) < 0;
        c.prediction = PredictResidual(weights_[static_cast<std::size_t>(WeightBand(energy))], t);
        if (++k_ == current_.n) {
            k_ = 0;
            ++j_;
        }
        return c;
    }

    // The int coded for a residual under a choice, and back, modulo 2^32.
    static int Coded(const Choice& c, int residual) {
        const std::uint32_t e = static_cast<std::uint32_t>(residual) - static_cast<std::uint32_t>(c.prediction);
        return static_cast<int>(c.flip ? 0u - e : e);
    }
    static int Residual(const Choice& c, int coded) {
        const auto e = static_cast<std::uint32_t>(coded);
        return static_cast<int>((c.flip ? 0u - e : e) + static_cast<std::uint32_t>(c.prediction));
    }

private:
    static int Sign(long v) { return static_cast<int>(v > 0) - static_cast<int>(v < 0); }

    ResidualRaster current_;
    ResidualRaster before_;
    RasterWeights weights_{};
    int j_ = 0;
    int k_ = 0;
    bool first_ = true;
};

}  // namespace codec
