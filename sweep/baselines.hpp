#pragma once
// The standard coders beside the Mojette ones: what an image costs as its
// zeroth-order entropy, as the entropy of the median-edge-detector residual,
// and coded by JPEG-LS (CharLS), PNG at its highest compression (libpng) and
// JPEG XL lossless (libjxl); and the suite's own default coded file, what
// mojette-encode writes with no option. Every coded size is checked by
// decoding it again.
// JPEG-LS and PNG take the fewest bits a sample that hold the maximum value
// (PNG: 1, 2, 4, 8 or 16); JPEG XL is given 8 bits, or 16 above 255.
#include <string>
#include <vector>

#include "input/image_input.hpp"
#include "sweep/csv.hpp"
#include "sweep/plan.hpp"

namespace sweep {

// Entropy in bits per pixel.
double PixelEntropy(const InputImage& image);
// The residual x - MED(W, N, NW) of every pixel, LOCO-I's predictor. Outside
// the image: above the first row reads 0, left of the first column reads the
// pixel above (N), and its upper-left reads N too, as JPEG-LS does at its edges.
std::vector<int> MedResiduals(const InputImage& image);
double MedResidualEntropy(const InputImage& image);

// The coded stream of each standard coder; each throws FatalError with a
// message when the coder refuses the image or its decoding differs.
std::vector<unsigned char> CodeJpegLs(const InputImage& image);
// `search`: the smallest stream of every row filter with every zlib strategy.
std::vector<unsigned char> CodePng(const InputImage& image, bool search = false);
// `effort`: libjxl's effort, 1 (fastest) to 9.
std::vector<unsigned char> CodeJpegXl(const InputImage& image, int effort = 7);
// The coded file of the encoder's own choice (codec::EncodeAuto), 8-bit images only.
std::vector<unsigned char> CodeMojetteFile(const InputImage& image);

// The decodings the checks use, back to pixels (exposed for the tests).
std::vector<int> DecodeJpegLs(const std::vector<unsigned char>& stream);
std::vector<int> DecodePng(const std::vector<unsigned char>& stream);
std::vector<int> DecodeJpegXl(const std::vector<unsigned char>& stream, int maxval);

// The six rows of one image, in the order above (method names entropy,
// med-entropy, jpeg-ls, png, jpeg-xl, mojette-file). The entropies' bytes are
// the bits they give, divided by 8 and rounded up.
std::vector<Record> BaselineRows(const std::string& path, const InputImage& image,
                                 const BaselineSettings& settings = {});
// The settings in words, for summary.md.
std::string BaselineSettingsText(const BaselineSettings& settings);
inline constexpr const char* kBaselineMethods[] = {"entropy", "med-entropy", "jpeg-ls", "png", "jpeg-xl",
                                                   "mojette-file"};
inline constexpr const char* kDefaultFileMethod = "mojette-file";
inline constexpr const char* kStandardCoders[] = {"jpeg-ls", "png", "jpeg-xl"};

}  // namespace sweep
