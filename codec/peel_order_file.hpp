#pragma once
// The peel-order file: the image's N projections along (p_i, 1), p_0 =
// ceil(P / N), p_i = p_0 + i, coded bin by bin in the order the inverse
// projection (lib/mojette/inverse.hpp) takes them. When the inverse takes
// a bin, all its pixels but one are known: the bin less them is that pixel,
// and what is coded is it less a prediction from its neighbours already
// taken (codec/peel_prediction.hpp). The bins the inverse never reads (there
// are more bins than pixels) cost nothing: they follow from the rebuilt
// image. The decoder runs the same peel, decoding each pixel as it reaches
// it. Layout in codec/FORMAT.md, section "Peel order".
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/codec.hpp"
#include "codec/container.hpp"

namespace codec {

inline constexpr int kMostPeelProjections = 64;
// N when the caller leaves it free (mojette-encode, its own choice, Python):
// N = 1 to 8 gave files within 0.3 % of one another on natural images, N = 2
// among the smallest (and the fewest projections that are more than the
// raster itself).
inline constexpr int kDefaultPeelProjections = 2;

// Refuses, with EncodePeelOrder's FatalError, a size, N or maximum value
// that it would refuse, from those figures alone.
void CheckPeelOrderArguments(int width, int height, int N, int maxval);

// Codes a width by height image (grey levels 0 .. maxval, 1 .. 255) in the
// peel order of N projections (1 .. kMostPeelProjections).
std::vector<std::uint8_t> EncodePeelOrder(const int* pixels, int width, int height, int N, int maxval,
                                          EncodeFigures* figures = nullptr);

// The image of a file whose header (checked) names the peel order.
Image DecodePeelOrder(const FileHeader& header, const std::uint8_t* coded, std::size_t size);

}  // namespace codec
