// Whole ctxcodec runs, 2 rounds, N = 8, on 1024x1024 and 2048x2048 synthetic
// images: wall time and peak memory of each run (a child process, so that its
// peak resident set is its own), and the inverse projection's own time on the
// projections of the same images.
//
//   build/bin/ctxcodec_bench
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/program_runs.hpp"
#include "lib/mojette/inverse.hpp"
#include "lib/mojette/projection.hpp"
#include "single/directions.hpp"

namespace {

constexpr int kN = 8;
constexpr int kRounds = 2;

// The best of three inverse projections of the image's own N projections;
// each gets the projections afresh, since the inverse consumes them.
double InverseSeconds(const std::vector<int>& image, int size) {
    const std::vector<int> directions = single::MakeDirections(single::DirectionSet::Consecutive, size, kN);
    std::vector<ProjParam> params(kN + 1);
    MojetteProjectionPARAM(params.data(), kN, directions.data(), size, size);
    const long maxBins = MaxBins(params.data(), kN);
    std::vector<int> projections((kN + 1) * maxBins), rebuilt(image.size());
    double best = 1e30;
    std::fflush(stdout);
    for (int trial = 0; trial < 3; ++trial) {
        given_stride::MojetteProject(projections.data(), kN, maxBins, params.data(), image.data(), size, size);
        const auto start = std::chrono::steady_clock::now();
        InvMojetteProjectConstQ(rebuilt.data(), projections.data(), kN, maxBins, params.data(), size, size);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (rebuilt != image) std::printf("  (inverse projection of %dx%d not exact)\n", size, size);
    return best;
}

}  // namespace

int main() {
    const std::string dir = bench::MakeWorkFolder();
    if (dir.empty()) return 1;
    const std::string program = bench::ProgramPath("ctxcodec");
    const int sizes[] = {1024, 2048};

    bench::Measure runs[2];
    double inverse[2];
    for (int s = 0; s < 2; ++s) {
        const int size = sizes[s];
        const std::vector<int> image = bench::SyntheticImage(size);
        const std::string name = "img" + std::to_string(size) + ".pgm";
        bench::WriteImage(dir + "/" + name, size, image);
        const std::vector<std::string> args = {std::to_string(size), std::to_string(size), name,
                                               std::to_string(kN), std::to_string(kRounds)};
        runs[s] = bench::TimedRun(program, args, dir);
        // The inverse prints its Katz line; keep it off the table.
        std::fflush(stdout);
        const int saved = dup(1);
        if (!std::freopen("/dev/null", "w", stdout)) return 1;
        inverse[s] = InverseSeconds(image, size);
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }

    std::printf("ctxcodec, %d rounds, N = %d\n", kRounds, kN);
    std::printf("%-12s %12s %12s %8s\n", "", "1024x1024", "2048x2048", "ratio");
    std::printf("%-12s %12.3f %12.3f %8.2f\n", "run s", runs[0].seconds, runs[1].seconds,
                runs[1].seconds / runs[0].seconds);
    std::printf("%-12s %12.1f %12.1f %8.2f\n", "peak MiB", runs[0].peakKiB / 1024.0, runs[1].peakKiB / 1024.0,
                static_cast<double>(runs[1].peakKiB) / runs[0].peakKiB);
    std::printf("%-12s %12.3f %12.3f %8.2f\n", "inverse s", inverse[0], inverse[1], inverse[1] / inverse[0]);
    if (runs[0].status != 0 || runs[1].status != 0) std::printf("(a run failed)\n");
    bench::RemoveFolder(dir);
    return runs[0].status == 0 && runs[1].status == 0 ? 0 : 1;
}
