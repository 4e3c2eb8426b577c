// Time of the inverse projection on the drivers' direction set:
// N = 8 directions p_i = ceil(P/N) + i, q = 1, on square noise images.
// Each call prints its Katz line, as the library routine always does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "lib/mojette/inverse.hpp"
#include "lib/mojette/projection.hpp"

namespace {

void BM_InvMojetteProjectConstQ(benchmark::State& state) {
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
        InvMojetteProjectConstQ(rebuilt.data(), work.data(), N, maxBins, proj.data(), P, Q);
        benchmark::DoNotOptimize(rebuilt.data());
        benchmark::ClobberMemory();
    }
    std::fflush(stdout);
    if (rebuilt != image) state.SkipWithError("the image did not come back");
    state.SetItemsProcessed(state.iterations() * static_cast<long>(P) * Q);
}

BENCHMARK(BM_InvMojetteProjectConstQ)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
