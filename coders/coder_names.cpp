/*
 * Turns a Coder into its name by using its integer value as a table index, and a name back by
 * trying each coder in turn.
 */
#include <iterator>

#include "coders/coder_call.hpp"

namespace mojette {

namespace {
constexpr const char* kNames[] = {"caliccode", "ctxcode",  "ctxcodec", "ctxrounds", "ctxrounds2", "dpcm3code",
                                  "gapcode",   "lococode", "lococode2", "stcode",   "stdcode"};
// Compares lengths only: names listed out of enum order would still compile.
static_assert(std::size(kNames) == std::size(kAllCoders));
}  // namespace

const char* CoderName(Coder coder) { return kNames[static_cast<int>(coder)]; }

bool CoderFromName(std::string_view name, Coder* coder) {
    for (Coder c : kAllCoders)
        if (name == CoderName(c)) {
            *coder = c;
            return true;
        }
    return false;
}

bool TakesRounds(Coder coder) {
    return coder == Coder::ctxcodec || coder == Coder::ctxrounds || coder == Coder::ctxrounds2;
}

}  // namespace mojette
