// Wall time and peak memory of whole runs at N = 8 on 512x512 and 2048x2048
// synthetic images: the single-pass programs INTRA and INTER, and the
// multi-round encoders over 3 rounds.
//
//   build/bin/single_pass_bench [program ...]     (default: all of them)
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/program_runs.hpp"

namespace {

constexpr int kN = 8;
const int kSizes[] = {512, 2048};

// The ints a single-pass driver holds: the image and two projection-sized buffers.
double BufferMiB(int size) {
    // For size 2048, p is 2048 / 8 rounded up plus 7, so 263, and maxBins is 2047 * 263 + 2048 =
    // 540409. The 1L makes the product a long.
    const long p = (size + kN - 1) / kN + kN - 1;
    const long maxBins = (size - 1L) * p + size;
    // At 2048 this is 4194304 image ints plus 2 * 9 * 540409 buffer ints of 4 bytes, about 53.1
    // MiB.
    return (static_cast<double>(size) * size + 2.0 * (kN + 1) * maxBins) * 4 / (1 << 20);
}

// A name matched here gets one row with a round count as its last argument; any other is run
// twice, with modes 0 and 1.
bool IsMultiRound(const std::string& name) { return name == "ctxrounds" || name == "ctxrounds2"; }

void Row(const std::string& dir, const std::string& name, const std::string& last, const char* mode) {
    // m[0] holds the 512 run and m[1] the 2048 run, as in kSizes. The ratio, the mem/buf column
    // and the headings in main depend on that order.
    bench::Measure m[2];
    for (int s = 0; s < 2; ++s) {
        const std::string n = std::to_string(kSizes[s]);
        m[s] = bench::TimedRun(bench::ProgramPath(name), {n, n, "img" + n + ".pgm", std::to_string(kN), last}, dir);
    }
    std::printf("%-10s %-9s %10.3f %10.3f %7.2f %10.1f %10.1f %8.2f%s\n", name.c_str(), mode, m[0].seconds,
                m[1].seconds, m[1].seconds / m[0].seconds, m[0].peakKiB / 1024.0, m[1].peakKiB / 1024.0,
                m[1].peakKiB / 1024.0 / BufferMiB(kSizes[1]),
                (m[0].status != 0 || m[1].status != 0) ? "  (run failed)" : "");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> programs(argv + 1, argv + argc);
    if (programs.empty())
        programs = {"gapcode", "caliccode", "dpcm3code", "lococode", "lococode2",
                    "stcode",  "stdcode",   "ctxcode",   "ctxrounds", "ctxrounds2"};
    const std::string dir = bench::MakeWorkFolder();
    // The file names must match those Row passes to the programs.
    for (int size : kSizes)
        bench::WriteImage(dir + "/img" + std::to_string(size) + ".pgm", size, bench::SyntheticImage(size));

    std::printf("N = %d; ratio = 2048 time / 512 time (16 times the pixels); mem/buf = 2048 peak / driver buffers\n",
                kN);
    std::printf("%-10s %-9s %10s %10s %7s %10s %10s %8s\n", "program", "mode", "512 s", "2048 s", "ratio",
                "512 MiB", "2048 MiB", "mem/buf");
    for (const auto& name : programs) {
        // A program that is not built, or a mistyped name, is skipped without a row or a message.
        if (access(bench::ProgramPath(name).c_str(), X_OK) != 0) continue;
        if (IsMultiRound(name)) {
            Row(dir, name, "3", "3 rounds");
        } else {
            Row(dir, name, "0", "INTRA");
            Row(dir, name, "1", "INTER");
        }
    }
    bench::RemoveFolder(dir);
    return 0;
}
