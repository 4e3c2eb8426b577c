#pragma once
// The coded file (.mjc) of an 8-bit greyscale image: ctxcodec's coded stream,
// range coded with adaptive multi-symbol models, in a container with checksums (layout in codec/FORMAT.md).
//
//   std::vector<std::uint8_t> file = codec::EncodeImage(pixels.data(), width, height);
//   codec::Image image = codec::DecodeImage(file);  // image.pixels == pixels
//
// Both throw FatalError ("ERROR: ...") and nothing else of their own: an
// image or arguments that ctxcodec refuses, a file that is not a whole coded
// image, or one whose decoded samples do not match its checksum. A damaged
// file is refused before its image is returned, never decoded to a wrong one.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vocabulary/coder_entry.hpp"

namespace codec {

// The version the encoder writes; files of versions 1 to 3 still decode.
inline constexpr int kFormatVersion = 4;
inline constexpr int kDefaultProjections = 8;
inline constexpr int kDefaultRounds = 2;

struct Image {
    int width = 0;
    int height = 0;
    int maxval = 255;
    std::vector<int> pixels;  // row by row from the top, width * height grey levels 0 .. maxval
};

// What an encoding produced, for a caller that reports it.
struct EncodeFigures {
    long streamInts = 0;           // ints of ctxcodec's coded stream
    double estimateBits = 0;       // what ctxcodec prints: the ints times their zeroth-order entropy
    std::size_t codedBytes = 0;    // the range coder's bytes
    std::size_t fileBytes = 0;     // the whole file, header included
    // A single-pass coder's side information (the window cells its decoder
    // cannot rebuild), ctxrounds' (its bins outside 0 .. 255 N), encoder
    // only: its ints and about what they take.
    long sideInts = 0;
    std::size_t sideBytes = 0;
    int bandRows = 0;  // the peel order's: the rows of its bands
};

// Refuses, with EncodeImage's own FatalError, a size, N, rounds or maximum
// value that EncodeImage would refuse, from those figures alone: what a
// caller checks against an image file's header before it reads the pixels.
void CheckEncodeArguments(int width, int height, int N, int rounds, int maxval);

// Refuses a pixel outside 0 .. maxval, naming the first.
void CheckGreyLevels(const int* pixels, long count, int maxval);

// Codes a width by height image of grey levels 0 .. maxval (maxval 1 .. 255)
// with N projections over `rounds` rounds, as ctxcodec does.
std::vector<std::uint8_t> EncodeImage(const int* pixels, int width, int height, int N = kDefaultProjections,
                                      int rounds = kDefaultRounds, int maxval = 255,
                                      EncodeFigures* figures = nullptr);
// The same from pixels the coder takes over (width * height of them): a
// caller done with its image moves it in, so that no copy of it stays
// beside the coder's buffers.
std::vector<std::uint8_t> EncodeImage(std::vector<int> pixels, int width, int height, int N = kDefaultProjections,
                                      int rounds = kDefaultRounds, int maxval = 255,
                                      EncodeFigures* figures = nullptr);

// Codes the image with the coder of `request`, as RunCoder is given it (P
// the width, Q the height, N, and ctxcodec's rounds or a single-pass coder's
// mode, 0 INTRA or 1 INTER): ctxcodec or any single-pass coder whose mode
// writes a file (codec/single_pass_file.hpp).
std::vector<std::uint8_t> EncodeImage(const mojette::CoderRequest& request, const int* pixels, int maxval = 255,
                                      EncodeFigures* figures = nullptr);
// The same from pixels ctxcodec takes over (a single-pass coder only reads them).
std::vector<std::uint8_t> EncodeImage(const mojette::CoderRequest& request, std::vector<int>&& pixels,
                                      int maxval = 255, EncodeFigures* figures = nullptr);
// Refuses what that call would refuse, from the figures alone.
void CheckEncodeArguments(const mojette::CoderRequest& request, int maxval);

// The coded bytes that call would write, in bits (EncodeFigures::codedBytes:
// ctxcodec's stream or a single-pass coder's residuals and side cells, range
// coded), without the container or decoding them again: what the encoder's
// own choice compares settings by. The same refusals.
double CodedBits(const mojette::CoderRequest& request, const int* pixels, int maxval = 255);

// Whether `file` decodes, and to `pixels` (its image's width times height
// of them): the encoders' run of the decoder before a file is handed out.
bool DecodesTo(const std::vector<std::uint8_t>& file, const int* pixels);

// `figures`, when given, receives the stream's ints and estimate and the
// file's sizes as the encoder's did.
Image DecodeImage(const std::uint8_t* bytes, std::size_t size, EncodeFigures* figures = nullptr);
inline Image DecodeImage(const std::vector<std::uint8_t>& bytes, EncodeFigures* figures = nullptr) {
    return DecodeImage(bytes.data(), bytes.size(), figures);
}
// The same from a file's bytes it takes over: they go once the coded
// stream is decoded from them, before the image is rebuilt.
Image DecodeImage(std::vector<std::uint8_t>&& file, EncodeFigures* figures = nullptr);

}  // namespace codec
