// Time of the inverse projection on the drivers' direction set:
// N = 8 directions p_i = ceil(P/N) + i, q = 1, on square noise images of
// 512x512, 1024x1024 and 2048x2048: the library's peel beside its previous
// form (which divided each bin's index by maxBins for every pixel), then
// nanoseconds a pixel of each and their ratio, from the same run. Each
// library call prints its Katz line, as the routine always does.
//
//   build/bin/inverse_bench [--benchmark_repetitions=9 --benchmark_enable_random_interleaving=true]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "lib/mojette/inverse.hpp"
#include "lib/mojette/projection.hpp"
#include "tests/lib/mojette/dividing_peel.hpp"

namespace {

template <bool kPrevious>
void Inverse(benchmark::State& state) {
    const int P = static_cast<int>(state.range(0));
    const int Q = P;
    const int N = 8;
    std::vector<int> directions;
    for (int i = 0; i < N; ++i) directions.insert(directions.end(), {(P + N - 1) / N + i, 1});
    std::vector<ProjParam> proj(N + 1);
    MojetteProjectionPARAM(proj.data(), N, directions.data(), P, Q);
    const long maxBins = MaxBins(proj.data(), N);

    std::mt19937 rng(1);
    std::uniform_int_distribution<int> grey(0, 255);
    std::vector<int> image(static_cast<long>(P) * Q);
    for (int& v : image) v = grey(rng);
    std::vector<int> projected((N + 1) * maxBins, 0);
    marked_tail::MojetteProject(projected.data(), N, proj.data(), image.data(), P, Q);

    std::vector<int> work(projected.size());
    std::vector<int> rebuilt(image.size(), 0);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(projected.begin(), projected.end(), work.begin());
        state.ResumeTiming();
        if constexpr (kPrevious) {
            dividing::Rebuild(rebuilt.data(), work.data(), N, maxBins, proj.data(), P, Q);
        } else {
            InvMojetteProjectConstQ(rebuilt.data(), work.data(), N, maxBins, proj.data(), P, Q);
        }
        benchmark::DoNotOptimize(rebuilt.data());
        benchmark::ClobberMemory();
    }
    std::fflush(stdout);
    if (rebuilt != image) state.SkipWithError("the image did not come back");
    state.SetItemsProcessed(state.iterations() * static_cast<long>(P) * Q);
}

void Previous(benchmark::State& state) { Inverse<true>(state); }
void Peel(benchmark::State& state) { Inverse<false>(state); }

BENCHMARK(Previous)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(Peel)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's best time a pixel over its repetitions beside the
// console's lines: on a shared machine the best is the least disturbed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate) continue;
            const std::string name = run.benchmark_name();
            const long side = std::stol(name.substr(name.find('/') + 1));
            const double ns = run.GetAdjustedCPUTime() * 1e6 / (static_cast<double>(side) * side);
            const auto [at, added] = nsPerPixel_.emplace(name, ns);
            if (!added) at->second = std::min(at->second, ns);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        std::printf("\n%-6s %14s %14s %16s\n", "side", "previous ns/px", "peel ns/px", "previous/peel");
        for (const char* side : {"512", "1024", "2048"}) {
            const auto previous = nsPerPixel_.find(std::string("Previous/") + side);
            const auto peel = nsPerPixel_.find(std::string("Peel/") + side);
            if (previous == nsPerPixel_.end() || peel == nsPerPixel_.end()) continue;
            std::printf("%-6s %14.2f %14.2f %16.2f\n", side, previous->second, peel->second,
                        previous->second / peel->second);
        }
    }

private:
    std::map<std::string, double> nsPerPixel_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
