// libFuzzer target fuzz_decode: any bytes handed to the coded file's decoder
// must end in an image or in FatalError, never in a crash, a hang or memory
// the file's sizes do not justify. Each input is decoded as it is, and once
// more with its two checksums made to fit, so that the fuzzer's changes of
// the header fields and the coded bytes reach the checks and the range
// decoder behind them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/codec.hpp"
#include "codec/container.hpp"
#include "lib/fatal.hpp"
#include "parallel/threads.hpp"

namespace {

void DecodeOrRefuse(const std::uint8_t* data, std::size_t size) {
    try {
        codec::DecodeImage(data, size);
    } catch (const FatalError&) {
    }
}

// Most branches of the header and the coder are reached by files of a few
// kilobytes; larger ones reach the counts of ints and bytes that only many
// coded bytes allow, up to the decoder's buffers growing block after block.
// Not much larger: the cheapest coded bytes really decode to some 700 ints
// each, so 1 MB of them is 2.8 GB of stream that the data do fill, which the
// fuzzing pass's memory limit would count against the decoder. The pass's
// -max_len (fuzz_decode.max_len) is this size.
constexpr std::size_t kLargestInput = 96 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kLargestInput) return 0;
    // On one thread: the fuzzing build's coverage counters are shared by
    // every thread, so the waits of decoders that run side by side (ctxcodec's
    // projections) turn into contention for them: the 220 by 220 N = 8 file
    // of the corpus took 2 s on one thread, 6 on two and 11 on fifteen, past
    // the pass's 5 s a run. The tests check that every thread count decodes,
    // and refuses, as one thread does.
    const parallel::ScopedThreadCount one(1);
    DecodeOrRefuse(data, size);
    if (size >= codec::kHeaderBytes) {
        std::vector<std::uint8_t> sealed(data, data + size);
        codec::SealFile(sealed.data(), sealed.size());
        DecodeOrRefuse(sealed.data(), sealed.size());
    }
    return 0;
}
