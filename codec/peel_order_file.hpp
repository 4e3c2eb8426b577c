#pragma once
// The peel-order file: the image's N projections along (p_i, 1), p_0 =
// ceil(P / N), p_i = p_0 + i, coded bin by bin in the order the inverse
// projection (lib/mojette/inverse.hpp) takes them. When the inverse takes
// a bin, all its pixels but one are known: the bin less them is that pixel,
// and what is coded is it less a prediction from its neighbours already
// taken (codec/peel_prediction.hpp). The bins the inverse never reads (there
// are more bins than pixels) cost nothing: they follow from the rebuilt
// image. The decoder runs the same peel, decoding each pixel as it reaches
// it. From format version 4 the image is cut into bands of rows, each coded
// on its own (its own projections, order, models and bytes), so that a
// decoder takes them on as many threads as it has. Layout in
// codec/FORMAT.md, section "Peel order".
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

// The format version from which the peel order's file is cut into bands.
inline constexpr int kBandedFormatVersion = 4;
// The encoder's bands: at least kPeelBandPixels pixels each, and at most
// kMostPeelBands of them. A band's models start afresh and its two fronts
// start from rows with nothing beyond them: on natural images 2 bands of a
// 512 by 512 image cost 0.0 to 0.7 % of its file (corpus mean 0.17 %), 4
// bands of a 2048 by 2048 one about nothing, where smaller bands cost more
// (bands of 2^17 pixels at 2048 by 2048: 0.2 %, on a smooth 1411 by 1411
// image 0.9 %). Two bands take a 512 by 512 decode from 1.9 to 1.4 times
// CharLS's time on two cores.
inline constexpr long kPeelBandPixels = 1L << 17;
inline constexpr int kMostPeelBands = 4;
// The band table's fields: the rows of a band, then each band's coded bytes.
inline constexpr int kBandRowsBytes = 4;
inline constexpr int kBandSizeBytes = 8;

// The bands of `rows` rows (the last the rest) that `height` rows are cut into.
int PeelBands(int height, int rows);

// The rows of the encoder's bands of a width by height image: the fewest
// that hold kPeelBandPixels and make at most kMostPeelBands bands, at most
// the height.
int PeelBandRows(int width, int height);

// The most coded bytes a peel-order file of `pixels` pixels and `height`
// rows holds in format `version`.
std::uint64_t MostPeelOrderBytes(int version, std::uint64_t pixels, std::uint64_t height);

// Refuses, with EncodePeelOrder's FatalError, a size, N or maximum value
// that it would refuse, from those figures alone.
void CheckPeelOrderArguments(int width, int height, int N, int maxval);

// Codes a width by height image (grey levels 0 .. maxval, 1 .. 255) in the
// peel order of N projections (1 .. kMostPeelProjections), in bands of
// `bandRows` rows (0: PeelBandRows'; more than the height: one band).
std::vector<std::uint8_t> EncodePeelOrder(const int* pixels, int width, int height, int N, int maxval,
                                          EncodeFigures* figures = nullptr, int bandRows = 0);

// The image of a file whose header (checked) names the peel order.
Image DecodePeelOrder(const FileHeader& header, const std::uint8_t* coded, std::size_t size);

}  // namespace codec
