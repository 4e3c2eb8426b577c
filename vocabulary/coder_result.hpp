#pragma once
// What a coder's run returns: every figure the program prints.
#include <vector>

#include "lib/stats/entropy.hpp"

namespace mojette {

struct CoderResult {
    std::vector<EntropyBlock> entropies;  // every entropy block, in the order the program prints them
    long pixels = 0;                      // P * Q
    long bins = 0;                        // the values the coded figure counts
    double imageBits = 0;                 // pixels times the image's zeroth-order entropy
    double codedBits = 0;                 // bins times the coded values' entropy
    double ratioImage = 0;                // first percentage: coded bits against image bits
    double ratioRaw = 0;                  // second percentage: coded bits against 8 bits a pixel
    double bpp = 0;                       // coded bits per pixel
    double bpb = 0;                       // coded bits per bin
    double binsPerPixel = 0;              // bins against pixels
    long outliers = 0;                    // context coders: codes past 255
    long extra = 0;                       // context coders: ints of extra data
    bool checksRebuild = false;           // ctxcodec: the image is decoded again and compared
    bool rebuilt = false;                 // ctxcodec: the rebuilt image equals the input

    // Fills the ratios from pixels, bins, imageBits and codedBits.
    void setRatios() {
        ratioImage = 100.0 * codedBits / imageBits;
        ratioRaw = 100.0 * codedBits / (8.0 * static_cast<double>(pixels));
        bpp = codedBits / static_cast<double>(pixels);
        bpb = codedBits / static_cast<double>(bins);
        binsPerPixel = static_cast<double>(bins) / static_cast<double>(pixels);
    }
};

}  // namespace mojette
