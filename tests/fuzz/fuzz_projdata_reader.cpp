// The projection-data reader fed any bytes as a file: it reads the file or
// refuses it with one "ERROR: ..." line, and stores no value outside the
// capacity it is given (the buffer is sized exactly, so the sanitizers see any
// overrun), for no room at all, a little and some.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/fatal.hpp"
#include "lib/mojette/projdata_file.hpp"
#include "report/reporter.hpp"
#include "tests/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::SilenceStandardOutput();
    static fuzzing::ScratchFile scratch;
    const char* path = scratch.Hold(data, size);
    for (const long capacity : {0L, 7L, 1024L}) {
        std::vector<int> destination(static_cast<std::size_t>(capacity));
        try {
            const int count = ReadPROJdataPGM(path, destination.data(), capacity, LineSink::Silent());
            if (count < 0) std::abort();
        } catch (const FatalError& e) {
            fuzzing::CheckRefusal(e);
        }
    }
    return 0;
}
