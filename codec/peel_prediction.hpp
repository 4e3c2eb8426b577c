#pragma once
// The prediction and context of a pixel of the peel-order file
// (codec/peel_order_file.hpp) from the pixels the inverse projection has
// already taken when it reaches it, which its encoder and decoder run alike.
//
// The inverse takes pixels in two fronts, one from each end of the
// projections: from the first bins row by row down, from the last ones row
// by row up, right to left (on the corpus at N = 1 to 8 all but about 1 %
// of the pixels had W and N of one of the two fronts). So the
// neighbours are read in the orientation, of the four mirror images of
// W, N, NW, NE, in which most of them are known: the front's own causal
// neighbourhood. There, MED (JPEG-LS's median predictor) predicts, less
// the bias its context has shown so far, and the gradients around it with
// the mean error size of that context, in about 1.6 classes an octave,
// choose the model. The bias's context is
// JPEG-LS's: the three local gradients in 9 classes each, a context and its
// negative one (their errors mirror each other) sharing a correction, the
// error coded negated in the latter (corpus mean 3.707 bpp without either,
// 3.701 with the mirror alone, 3.652 with both). A pixel with only W or N
// of its orientation known is predicted by it, one with neither by
// mid-grey, both under a model of their own, without a correction.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace codec {

inline constexpr int kPeelActivityModels = 15;

namespace peel_classes {

// JPEG-LS's classes of a gradient for 8-bit samples (thresholds 3, 7, 21).
constexpr int GradientClass(int d) {
    if (d <= -21) return -4;
    if (d <= -7) return -3;
    if (d <= -3) return -2;
    if (d < 0) return -1;
    if (d == 0) return 0;
    if (d < 3) return 1;
    if (d < 7) return 2;
    if (d < 21) return 3;
    return 4;
}
// The classes of every difference of two grey levels, looked up: a
// pixel's three would otherwise cost it three hard-to-predict branches.
inline constexpr int kLargestDifference = 255;
inline constexpr std::array<std::int8_t, 2 * kLargestDifference + 1> kGradients = [] {
    std::array<std::int8_t, 2 * kLargestDifference + 1> t{};
    for (int d = -kLargestDifference; d <= kLargestDifference; ++d)
        t[static_cast<std::size_t>(d + kLargestDifference)] = static_cast<std::int8_t>(GradientClass(d));
    return t;
}();
inline int Gradient(int d) { return kGradients[static_cast<std::size_t>(d + kLargestDifference)]; }

// About 1.6 classes an octave: the least activities at which
// ceil(1.6 log2(1 + a)) reaches 2, 3, ... 15 start classes 1 to 14.
inline constexpr unsigned kStarts[kPeelActivityModels - 1] = {1, 2, 3, 5, 8, 13, 20, 32, 49, 76, 117, 181, 279, 430};
constexpr int ActivityClass(unsigned a) {
    int k = 0;
    while (k < kPeelActivityModels - 1 && a >= kStarts[k]) ++k;
    return k;
}
// Looked up below the last start, for the same reason.
inline constexpr std::array<std::uint8_t, kStarts[kPeelActivityModels - 2]> kActivities = [] {
    std::array<std::uint8_t, kStarts[kPeelActivityModels - 2]> t{};
    for (unsigned a = 0; a < t.size(); ++a) t[a] = static_cast<std::uint8_t>(ActivityClass(a));
    return t;
}();
inline int ActivityModel(unsigned a) { return a < kActivities.size() ? kActivities[a] : kPeelActivityModels - 1; }

}  // namespace peel_classes

class PeelPrediction {
public:
    static constexpr int kActivityModels = kPeelActivityModels;
    static constexpr int kModels = kActivityModels + 1;  // the last for a pixel without W and N

    struct Choice {
        int prediction = 0;
        int model = 0;
        int context = -1;   // the bias's context, 0 .. 364 (0 never corrected); -1 for none
        bool flip = false;  // the error is coded negated
    };

    // The int coded for a pixel under a choice, and back.
    static int Coded(const Choice& c, int pixel) { return c.flip ? c.prediction - pixel : pixel - c.prediction; }
    static long Pixel(const Choice& c, int coded) {
        return c.flip ? static_cast<long>(c.prediction) - coded : static_cast<long>(c.prediction) + coded;
    }

    // Learns the bias of the pixel's context from its value (after next()),
    // as JPEG-LS does: the correction moves by 1 whenever the mean error
    // over about the last 64 pixels of the context passes -1 or 0; and the
    // mean size of those errors.
    void learn(const Choice& c, int pixel) {
        if (c.context < 0) return;
        Bias& b = bias_[static_cast<std::size_t>(c.context)];
        const int error = Coded(c, pixel);
        b.sum += error;
        b.absSum += std::abs(error);
        if (++b.count == kBiasWindow) {
            b.absSum >>= 1;
            b.sum >>= 1;
            b.count >>= 1;
        }
        if (b.sum <= -b.count) {
            b.sum += b.count;
            if (b.correction > -128) --b.correction;
            if (b.sum <= -b.count) b.sum = -b.count + 1;
        } else if (b.sum > 0) {
            b.sum -= b.count;
            if (b.correction < 127) ++b.correction;
            if (b.sum > 0) b.sum = 0;
        }
    }

    // A width by height image of grey levels 0 .. maxval, its pixels read
    // from `pixels` as they become known (the caller writes each one there
    // before it calls known()).
    PeelPrediction(const int* pixels, int width, int height, int maxval)
        : pixels_(pixels), width_(width), height_(height), maxval_(maxval), middle_((maxval + 1) / 2),
          known_((static_cast<std::size_t>(width) * height + 63) / 64, 0) {}

    Choice next(long pixel) const {
        const int x = static_cast<int>(pixel % width_), y = static_cast<int>(pixel / width_);
        // Two pixels from every edge, no neighbour read needs its bounds checked.
        if (x >= 2 && y >= 2 && x + 2 < width_ && y + 2 < height_) return nextAt<true>(pixel, x, y);
        return nextAt<false>(pixel, x, y);
    }

    void known(long pixel) {
        const auto p = static_cast<std::size_t>(pixel);
        known_[p >> 6] |= std::uint64_t{1} << (p & 63);
    }

private:
    template <bool kInside>
    Choice nextAt(long pixel, int x, int y) const {
        // The neighbour (a, b) pixels away: known, its value, or `otherwise`.
        const auto K = [&](int a, int b) {
            if constexpr (kInside) return IsKnown(static_cast<std::size_t>(pixel + static_cast<long>(b) * width_ + a));
            else return Known(x + a, y + b);
        };
        const auto A = [&](int a, int b) { return pixels_[pixel + static_cast<long>(b) * width_ + a]; };
        const auto O = [&](int a, int b, int otherwise) { return K(a, b) ? A(a, b) : otherwise; };
        // The orientation whose W and N (4 each), NW (2) and NE (1) are most known.
        int dx = -1, dy = -1, best = -1;
        for (int o = 0; o < 4; ++o) {
            const int ox = (o & 1) ? 1 : -1, oy = (o & 2) ? 1 : -1;
            const int score = 4 * K(ox, 0) + 4 * K(0, oy) + 2 * K(ox, oy) + K(-ox, oy);
            if (score > best) {
                best = score;
                dx = ox;
                dy = oy;
            }
        }
        const bool w = K(dx, 0), n = K(0, dy);
        Choice c;
        c.model = kModels - 1;
        if (!w && !n) {
            c.prediction = middle_;
            return c;
        }
        if (!w || !n) {
            c.prediction = w ? A(dx, 0) : A(0, dy);
            return c;
        }
        const int W = A(dx, 0), N = A(0, dy);
        const int NW = O(dx, dy, (W + N) / 2), NE = O(-dx, dy, N);
        const int WW = O(2 * dx, 0, W), NN = O(0, 2 * dy, N);
        const int high = std::max(W, N), low = std::min(W, N);
        const int med = NW >= high ? low : NW <= low ? high : W + N - NW;
        const int context = 81 * peel_classes::Gradient(NE - N) + 9 * peel_classes::Gradient(N - NW) + peel_classes::Gradient(NW - W);
        c.flip = context < 0;
        // The flat context (every gradient 0) keeps MED as it is: a correction
        // learnt there cost smooth images more than it saved (moon 1.256 bpp
        // without, 1.349 with; corpus mean 3.632 and 3.656).
        c.context = std::abs(context);
        const Bias& bias = bias_[static_cast<std::size_t>(c.context)];
        const int correction = c.context == 0 ? 0 : bias.correction;
        c.prediction = std::clamp(med + (c.flip ? -correction : correction), 0, maxval_);
        const unsigned activity = static_cast<unsigned>(std::abs(W - NW) + std::abs(N - NW) + std::abs(N - NE) +
                                                        std::abs(W - WW) / 2 + std::abs(N - NN) / 2);
        // The context's mean error size, weighed 16 to 1 against the
        // gradients: it tells the size of this one's best (corpus mean 3.652
        // bpp on the gradients alone, 3.634 so).
        c.model = peel_classes::ActivityModel((activity + static_cast<unsigned>(16 * bias.absSum / bias.count)) / 4);
        return c;
    }

    static constexpr int kBiasContexts = 365;
    static constexpr int kBiasWindow = 64;
    struct Bias {
        int sum = 0;
        int absSum = 0;
        int count = 1;
        int correction = 0;
    };


    bool IsKnown(std::size_t p) const { return (known_[p >> 6] >> (p & 63)) & 1; }
    bool Known(int x, int y) const {
        return x >= 0 && y >= 0 && x < width_ && y < height_ &&
               IsKnown(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x));
    }

    const int* pixels_;
    int width_;
    int height_;
    int maxval_;
    int middle_;
    // A bit a pixel, set once it is taken: an eighth of a byte's memory.
    std::vector<std::uint64_t> known_;
    std::array<Bias, kBiasContexts> bias_{};
};

}  // namespace codec
