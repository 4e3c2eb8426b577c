#pragma once
// The encoder's own choice of coder, mode, N and rounds (--coder auto): it
// codes every setting of a short list on the image's centre first, side by
// side, then the file of the first (ctxcodec N = 2) and of every other whose
// bits there say it may be smaller, and keeps the smallest file coded.
//
//   codec::AutoChoice c = codec::EncodeAuto(std::move(pixels), width, height, 255, {});
//   // c.file, and c.request names the coder, N and mode or rounds it chose
//
// The list (measured on natural images, where the file grows with N and
// with rounds): ctxcodec with N = 2 and 3 over one round, and every
// single-pass coder that writes a file, INTRA and INTER, at its smallest N;
// and, mode and rounds left free, the peel order (codec/peel_order_file.hpp)
// at N = 2 or the N given. The rule that prunes it is in auto_choice.cpp,
// beside its constants.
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
    int bandRows = 0;  // the rows of the peel order's bands (0: its own)
    // Codes every setting's file, samples or not: the choice the pruning
    // is measured against (bench/auto_choice_bench.cpp).
    bool everySetting = false;
};

struct AutoChoice {
    mojette::CoderRequest request;  // the setting whose file is kept
    std::vector<std::uint8_t> file;
    EncodeFigures figures;
    int considered = 0;  // settings in the list
    int tried = 0;       // files coded (of settings the image allows)
    bool peelOrder = false;  // the peel order's file at request.N, whose coder is then not read
};

// The settings considered for a width by height image within `limits`, in
// the order ties are broken; the first is the one whose file is always coded
// when the peel order is not tried.
std::vector<mojette::CoderRequest> AutoCandidates(int width, int height, const AutoLimits& limits);

// Whether the choice codes a setting's file, from its coded bits and the
// first setting's, measured on the same pixels: the pruning rule.
bool MayWin(double bits, double firstBits);

// The choice for width * height pixels, row by row, which a caller done with
// them moves in: the last file coded may take them over. Throws the first
// setting's FatalError when the image allows none of them.
AutoChoice EncodeAuto(std::vector<int> pixels, int width, int height, int maxval, const AutoLimits& limits);

}  // namespace codec
