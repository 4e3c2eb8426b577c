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

namespace {

void DecodeOrRefuse(const std::uint8_t* data, std::size_t size) {
    try {
        codec::DecodeImage(data, size);
    } catch (const FatalError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Files of a few kilobytes reach every branch of the header and the coder.
    if (size > (1u << 16)) return 0;
    DecodeOrRefuse(data, size);
    if (size >= codec::kHeaderBytes) {
        std::vector<std::uint8_t> sealed(data, data + size);
        codec::SealFile(sealed.data(), sealed.size());
        DecodeOrRefuse(sealed.data(), sealed.size());
    }
    return 0;
}
