#pragma once
// ctxcodec's coded stream as values in memory, for a caller that stores it:
// the encoder's ints, and the decoder that rebuilds the image from them.
#include <vector>

namespace ctxcodec {

struct EncodedStream {
    std::vector<int> ints;   // the coded stream of every round, as the decoder reads it from its end
    bool transposed = false;  // the image was coded on its side (portrait, Q > P)
};

// Codes a P by Q image of grey levels 0 to 255 with N projections over
// `rounds` rounds. Throws FatalError with the program's message outside
// ctxcodec's limits. The pixels (P * Q of them, row by row) become the
// coder's own image buffer: a caller done with them moves them in, so that
// no copy of them stays beside the coder's buffers.
EncodedStream EncodeStream(std::vector<int> pixels, int P, int Q, int N, int rounds);

// Rebuilds the P by Q image (the input's orientation) from a stream of
// EncodeStream with the same P, Q, N and rounds. A stream that does not
// decode throws FatalError; it never reads outside `ints`. A caller done with
// the stream moves it in, so that it is freed as soon as it is copied.
std::vector<int> DecodeStream(std::vector<int> ints, int P, int Q, int N, int rounds);

}  // namespace ctxcodec
