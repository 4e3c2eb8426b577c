#pragma once
// The prediction and context of a pixel of the peel-order file
// (codec/peel_order_file.hpp) from the pixels the inverse projection has
// already taken when it reaches it, which its encoder and decoder run alike.
//
// The inverse takes pixels in two fronts, one from each end of the
// projections: from the first bins row by row down, from the last ones row
// by row up, right to left (on the corpus at N = 1 to 8 all but about 1 %
// of the pixels had the four neighbours of one of the two fronts). So the
// neighbours are read in the orientation, of the four mirror images of
// W, N, NW, NE, in which most of them are known: the front's own causal
// neighbourhood. There, MED (JPEG-LS's median predictor) predicts and the
// gradients around it, in about 1.6 classes an octave (14 and more),, choose the model.
// A pixel with only W or N of its orientation known is predicted by it,
// one with neither by mid-grey, both under a model of their own.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace codec {

class PeelPrediction {
public:
    static constexpr int kActivityModels = 15;
    static constexpr int kModels = kActivityModels + 1;  // the last for a pixel without W and N

    struct Choice {
        int prediction = 0;
        int model = 0;
    };

    // A width by height image of grey levels 0 .. maxval, its pixels read
    // from `pixels` as they become known (the caller writes each one there
    // before it calls known()).
    PeelPrediction(const int* pixels, int width, int height, int maxval)
        : pixels_(pixels), width_(width), height_(height), middle_((maxval + 1) / 2),
          known_(static_cast<std::size_t>(width) * height, 0) {}

    Choice next(long pixel) const {
        const int x = static_cast<int>(pixel % width_), y = static_cast<int>(pixel / width_);
        // The orientation whose W and N (4 each), NW (2) and NE (1) are most known.
        int dx = -1, dy = -1, best = -1;
        for (int o = 0; o < 4; ++o) {
            const int ox = (o & 1) ? 1 : -1, oy = (o & 2) ? 1 : -1;
            const int score = 4 * Known(x + ox, y) + 4 * Known(x, y + oy) + 2 * Known(x + ox, y + oy) +
                              Known(x - ox, y + oy);
            if (score > best) {
                best = score;
                dx = ox;
                dy = oy;
            }
        }
        const bool w = Known(x + dx, y), n = Known(x, y + dy);
        Choice c;
        c.model = kModels - 1;
        if (!w && !n) {
            c.prediction = middle_;
            return c;
        }
        if (!w || !n) {
            c.prediction = w ? At(x + dx, y) : At(x, y + dy);
            return c;
        }
        const int W = At(x + dx, y), N = At(x, y + dy);
        const int NW = Or(x + dx, y + dy, (W + N) / 2), NE = Or(x - dx, y + dy, N);
        const int WW = Or(x + 2 * dx, y, W), NN = Or(x, y + 2 * dy, N);
        const int high = std::max(W, N), low = std::min(W, N);
        c.prediction = NW >= high ? low : NW <= low ? high : W + N - NW;
        const unsigned activity = static_cast<unsigned>(std::abs(W - NW) + std::abs(N - NW) + std::abs(N - NE) +
                                                        std::abs(W - WW) / 2 + std::abs(N - NN) / 2);
        c.model = ActivityModel(activity);
        return c;
    }

    void known(long pixel) { known_[static_cast<std::size_t>(pixel)] = 1; }

private:
    // About 1.6 classes an octave: the least activities at which
    // ceil(1.6 log2(1 + a)) reaches 2, 3, ... 15 start classes 1 to 14.
    static int ActivityModel(unsigned a) {
        static constexpr unsigned kStarts[kActivityModels - 1] = {1,  2,  3,  5,   8,   13,  20,
                                                                  32, 49, 76, 117, 181, 279, 430};
        int k = 0;
        while (k < kActivityModels - 1 && a >= kStarts[k]) ++k;
        return k;
    }

    bool Known(int x, int y) const {
        return x >= 0 && y >= 0 && x < width_ && y < height_ && known_[static_cast<std::size_t>(y) * width_ + x];
    }
    int At(int x, int y) const { return pixels_[static_cast<long>(y) * width_ + x]; }
    int Or(int x, int y, int otherwise) const { return Known(x, y) ? At(x, y) : otherwise; }

    const int* pixels_;
    int width_;
    int height_;
    int middle_;
    std::vector<std::uint8_t> known_;
};

}  // namespace codec
