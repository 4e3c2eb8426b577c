#pragma once
// Every program's work as one library call: an image, P, Q, N and the mode or
// number of rounds in; a record of every figure the program prints out. The
// console text and the files go through the Outputs the caller passes, so
//
//   const mojette::CoderResult r = mojette::RunCoder({mojette::Coder::gapcode, 512, 512, 8, 1},
//                                                    image, Outputs::Silent());
//
// runs gapcode's INTER coder with no text and no files and gives r.bpp.
// A run outside the coder's limits throws FatalError with the program's message.
#include <string_view>
#include <vector>

#include "coders/coder_result.hpp"
#include "coders/image_source.hpp"
#include "report/outputs.hpp"

namespace mojette {

enum class Coder {
    caliccode, ctxcode, ctxcodec, ctxrounds, ctxrounds2, dpcm3code, gapcode, lococode, lococode2, stcode, stdcode
};
inline constexpr Coder kAllCoders[] = {Coder::caliccode, Coder::ctxcode,   Coder::ctxcodec, Coder::ctxrounds,
                                       Coder::ctxrounds2, Coder::dpcm3code, Coder::gapcode,  Coder::lococode,
                                       Coder::lococode2,  Coder::stcode,    Coder::stdcode};

const char* CoderName(Coder coder);
// False when `name` is none of the eleven programs' names.
bool CoderFromName(std::string_view name, Coder* coder);
// ctxcodec, ctxrounds and ctxrounds2 take a number of rounds; the others a
// compression type, 0 INTRA or 1 INTER.
bool TakesRounds(Coder coder);

struct CoderRequest {
    Coder coder = Coder::gapcode;
    int P = 0, Q = 0, N = 0;
    int modeOrRounds = 0;  // 0 INTRA, 1 INTER; or the number of rounds
    int threads = 0;       // threads of the shift searches: 0 for every core (MOJETTE_THREADS limits them)
};

CoderResult RunCoder(const CoderRequest& request, const ImageView& image, const Outputs& outputs);
// The image read from a PGM/PNM file with the suite's reader, reported as the programs do.
CoderResult RunCoder(const CoderRequest& request, const char* path, const Outputs& outputs);

}  // namespace mojette
