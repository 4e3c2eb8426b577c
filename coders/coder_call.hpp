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
//
// The coders are those of vocabulary/coder_list.hpp and any that a
// program registers from outside the suite, before its main starts:
//
//   const mojette::Coder kAvgcode = mojette::RegisterCoder(single::SinglePassEntry<Avgcode>());
#include <string_view>
#include <vector>

#include "report/outputs.hpp"
#include "vocabulary/coder_entry.hpp"
#include "vocabulary/coder_result.hpp"
#include "vocabulary/image_source.hpp"

namespace mojette {

// Every coder: the list's, in its order, then those registered.
std::vector<Coder> AllCoders();

const char* CoderName(Coder coder);
// False when `name` is no coder's name.
bool CoderFromName(std::string_view name, Coder* coder);
// ctxcodec, ctxrounds and ctxrounds2 take a number of rounds; the others a
// compression type, 0 INTRA or 1 INTER.
bool TakesRounds(Coder coder);
const ProgramHelp& HelpOf(Coder coder);
// The run of the coder's coded file, for a single-pass coder whose rules
// decode (a registered one too); nullptr for the others.
const FileCoder* CoderFile(Coder coder);

// Adds a coder under its entry's name, which no other coder may have yet.
Coder RegisterCoder(const CoderEntry& entry);

CoderResult RunCoder(const CoderRequest& request, const ImageView& image, const Outputs& outputs);
// The image read from a PGM/PNM file with the suite's reader, reported as the programs do.
CoderResult RunCoder(const CoderRequest& request, const char* path, const Outputs& outputs);

// The program of the coder named `name`: what each program's entry file runs.
int CoderMain(const char* name, int argc, char** argv);

}  // namespace mojette
