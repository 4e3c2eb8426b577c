// The experiment runner's image input fed any bytes as a file: it reads the
// image (PNG through libpng, PNM through the suite's reader) or refuses it
// with one "ERROR: ..." line, and the image it returns holds exactly its
// width by height grey levels: within 0 to its maximum value for PNG, and
// within what two bytes hold for PNM (the suite's reader takes a binary
// sample above the maximum value as it stands, as the programs always have).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "input/image_input.hpp"
#include "lib/fatal.hpp"
#include "tests/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::ScratchFile scratch;
    const char* path = scratch.Hold(data, size);
    try {
        const InputImage image = ReadInputImage(path);
        if (image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
            std::abort();
        const int largest = image.kind.rfind("png", 0) == 0 ? image.maxval : 65535;
        for (const int v : image.pixels)
            if (v < 0 || v > largest) std::abort();
    } catch (const FatalError& e) {
        fuzzing::CheckRefusal(e);
    }
    return 0;
}
