// libFuzzer target fuzz_decode: any bytes handed to the coded file's decoder
// must end in an image or in FatalError, never in a crash, a hang or memory
// the file's sizes do not justify.
#include <cstddef>
#include <cstdint>
#include <new>

#include "codec/codec.hpp"
#include "lib/fatal.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Files of a few kilobytes reach every branch of the header and the coder.
    if (size > (1u << 16)) return 0;
    try {
        codec::DecodeImage(data, size);
    } catch (const FatalError&) {
    }
    return 0;
}
