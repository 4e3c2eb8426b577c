#pragma once
// The coded file of ctxrounds: every round's codes, as its coder leaves them,
// and the places of the codes that lost 256 in the next round's image,
// range coded (codec/residual_coder.hpp) after the container's header; the
// decoder runs the rounds backwards (context/rounds_stream.hpp). Layout in
// codec/FORMAT.md.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/codec.hpp"
#include "codec/container.hpp"

namespace codec {

// Refuses, with EncodeCtxrounds' FatalError, a size, N, rounds or maximum
// value that it would refuse, from those figures alone.
// (ctxrounds2's are the same, its name in the messages.)
void CheckCtxroundsArguments(int width, int height, int N, int rounds, int maxval, const char* coder = "ctxrounds");

// Codes a width by height image (grey levels 0 .. maxval) as ctxrounds does
// over `rounds` rounds (1 to 20). FatalError for arguments ctxrounds refuses
// and for an image its decoder would not rebuild (on rasters of one or two
// cells a row a prediction reads cells not yet decoded), so no file is
// written that does not decode. `figures`' estimate is the program's.
std::vector<std::uint8_t> EncodeCtxrounds(const int* pixels, int width, int height, int N, int rounds, int maxval,
                                          EncodeFigures* figures);

// The image of a file whose header (checked) names ctxrounds.
Image DecodeCtxrounds(const FileHeader& header, const std::uint8_t* coded, std::size_t size);

// The same for ctxrounds2, whose file carries what its gathered codes lose
// (codec/FORMAT.md); the arguments are checked as ctxrounds' are.
std::vector<std::uint8_t> EncodeCtxrounds2(const int* pixels, int width, int height, int N, int rounds, int maxval,
                                           EncodeFigures* figures);
Image DecodeCtxrounds2(const FileHeader& header, const std::uint8_t* coded, std::size_t size);

}  // namespace codec
