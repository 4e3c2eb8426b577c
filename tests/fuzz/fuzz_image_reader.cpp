// The image readers fed any bytes as a file: every reader either reads the
// file or refuses it with one "ERROR: ..." line, and never touches memory
// outside the caller's buffers (sized exactly, so the sanitizers see any
// overrun). A header may claim any size: the count asked for is capped, so a
// run's memory stays small.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/fatal.hpp"
#include "lib/image/pgm_file.hpp"
#include "lib/image/real_file.hpp"
#include "report/reporter.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

constexpr long kLargestCount = 1L << 12;

template <typename Read>
void Refusable(Read&& read) {
    try {
        read();
    } catch (const FatalError& e) {
        fuzzing::CheckRefusal(e);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::SilenceStandardOutput();
    static fuzzing::ScratchFile scratch;
    const char* path = scratch.Hold(data, size);
    const LineSink quiet = LineSink::Silent();

    long pixels = 0;
    int width = 1, height = 1;
    Refusable([&] {
        const PgmHeader header = PeekPGMHeader(path);
        pixels = static_cast<long>(header.width) * header.height;
        width = header.width;
        height = header.height;
    });
    // A refused header still goes through the readers once, as a program
    // would give it to them.
    const long count = std::clamp(pixels, 1L, kLargestCount);
    std::vector<int> grey(count), red(count), green(count), blue(count);
    Refusable([&] { ReadPGM(path, grey.data(), count, quiet); });
    Refusable([&] { ReadPPM(path, red.data(), green.data(), blue.data(), count, quiet); });
    // One pixel more than the header declares is the element error.
    std::vector<int> over(count + 1);
    Refusable([&] { ReadPGM(path, over.data(), count + 1, quiet); });

    // A coder's read: the file's own width and at most its height, within
    // the cap; a width it does not have; a check without samples.
    if (width <= kLargestCount) {
        const int rows = static_cast<int>(std::min<long>(height, kLargestCount / width));
        std::vector<int> image(static_cast<std::size_t>(width) * rows);
        Refusable([&] { ReadPGMOfSize(path, image.data(), width, rows, quiet); });
    }
    Refusable([&] { ReadPGMOfSize(path, grey.data(), 1, static_cast<int>(count), quiet); });
    Refusable([&] { ReadPGMOfSize(path, nullptr, width, height, quiet); });

    // The real-valued readers want exactly the declared pixels.
    const long exact = pixels > 0 && pixels <= kLargestCount ? pixels : 1;
    std::vector<float> f(exact), fr(exact), fg(exact);
    std::vector<double> d(exact), dr(exact), dg(exact);
    Refusable([&] { ReadFloatPGM(path, f.data(), exact, quiet); });
    Refusable([&] { ReadDoublePGM(path, d.data(), exact, quiet); });
    Refusable([&] { ReadFloatPPM(path, fr.data(), fg.data(), f.data(), exact, quiet); });
    Refusable([&] { ReadDoublePPM(path, dr.data(), dg.data(), d.data(), exact, quiet); });
    return 0;
}
