#pragma once
// The encoder's own choice of coder, mode, N and rounds (--coder auto): it
// codes the image with each of a short list of settings, side by side, and
// keeps the smallest file, so the file it writes is never larger than any
// of the settings it tried.
//
//   codec::AutoChoice c = codec::EncodeAuto(pixels.data(), width, height, 255, {});
//   // c.file, and c.request names the coder, N and mode or rounds it chose
//
// The list (measured on natural images, where the file grows with N and
// with rounds): ctxcodec with N = 2 and 3 over one round, and every
// single-pass coder that writes a file, INTRA and INTER, at its smallest N
// (but ctxcode INTRA, never the smallest); and, mode and rounds left free,
// the peel order (codec/peel_order_file.hpp) at N = 2 or the N given.
#include <cstdint>
#include <vector>

#include "codec/codec.hpp"
#include "vocabulary/coder_entry.hpp"

namespace codec {

// What the caller fixes; 0 (or -1 for the mode) leaves it to the choice.
struct AutoLimits {
    int N = 0;       // projections
    int rounds = 0;  // ctxcodec's rounds: given, only ctxcodec is tried
    int mode = -1;   // a single-pass coder's mode: given, only those are tried
};

struct AutoChoice {
    mojette::CoderRequest request;  // the setting whose file is kept
    std::vector<std::uint8_t> file;
    EncodeFigures figures;
    int tried = 0;  // settings coded (those the image allows)
    bool peelOrder = false;  // the peel order's file at request.N, whose coder is then not read
};

// The peel order's N in the choice when the caller leaves N free: N = 1 to 8
// gave files within 0.3 % of one another on natural images, N = 2 among the
// smallest (and the fewest projections that are more than the raster itself).
inline constexpr int kAutoPeelProjections = 2;

// The settings tried for a width by height image within `limits`, in the
// order ties are broken.
std::vector<mojette::CoderRequest> AutoCandidates(int width, int height, const AutoLimits& limits);

// Throws the first setting's FatalError when the image allows none of them.
AutoChoice EncodeAuto(const int* pixels, int width, int height, int maxval, const AutoLimits& limits);

}  // namespace codec
