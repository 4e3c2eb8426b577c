#pragma once
// The coded file of a single-pass coder: its residuals, as its predictor
// leaves them, range coded (codec/residual_coder.hpp) after the container's
// header; the decoder runs the same rule backwards (single/rule_inverse.hpp)
// and the inverse projection rebuilds the image. Layout in codec/FORMAT.md.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/codec.hpp"
#include "codec/container.hpp"
#include "vocabulary/coder_list.hpp"

namespace codec {

// The container's coder id of a coder, 0 for ctxcodec; -1 for a coder that
// writes no file.
int CoderIdOf(mojette::Coder coder);
// The coder of an id, false when no coder has it.
bool CoderOfId(int id, mojette::Coder& coder);
// Whether the coder writes a file in that mode (0 INTRA, 1 INTER), or for
// ctxrounds over that many rounds.
bool WritesFile(mojette::Coder coder, int mode);

// Refuses, with EncodeSinglePass's FatalError, a coder, mode, size, N or
// maximum value that it would refuse, from those figures alone.
void CheckSinglePassArguments(mojette::Coder coder, int mode, int width, int height, int N, int maxval);

// Codes a width by height image (grey levels 0 .. maxval) with a
// single-pass coder in `mode`; FatalError for arguments the coder refuses
// and for an image whose residuals its decoder would not rebuild (a
// prediction that reads cells not yet decoded), so no file is written that
// does not decode.
std::vector<std::uint8_t> EncodeSinglePass(mojette::Coder coder, int mode, const int* pixels, int width,
                                           int height, int N, int maxval, EncodeFigures* figures);

// The coded bytes EncodeSinglePass would put in its file (its residuals and
// side cells, range coded), without the container or decoding them again;
// the same refusals of arguments and grey levels.
std::size_t CodedSinglePassBytes(mojette::Coder coder, int mode, const int* pixels, int width, int height, int N,
                                 int maxval);

// The image of a file whose header (checked) names a single-pass coder.
Image DecodeSinglePass(const FileHeader& header, const std::uint8_t* coded, std::size_t size);

}  // namespace codec
