/*
 * Both functions pass every call straight to Fatal, using none of their arguments and producing no
 * stream.
 */
#include "context/codec_stream.hpp"

#include "lib/fatal.hpp"

namespace ctxcodec {

EncodedStream EncodeStream(const int*, int, int, int, int, int) { Fatal("ERROR: not built yet.\n"); }

std::vector<int> DecodeStream(const std::vector<int>&, int, int, int, int) { Fatal("ERROR: not built yet.\n"); }

}  // namespace ctxcodec
