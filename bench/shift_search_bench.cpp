// The shift search on the camera image's projections, on one thread, for
// N = 8, 16, 40 and 64, in three forms: its plain reading (kept in the
// tests), the search of one cell at a time (SearchShift, which recomputes
// each candidate's side for every cell that looks at it) and the search of
// a row at a time (RowSearch, each candidate's side once, as the plans
// search); a whole raster's searches planned on 1, 2, 4 and 8 threads
// (N = 8, wall time); then the ratios plain / cell, cell / row of each N and
// 1 thread / t threads, from the same run.
//
//   build/bin/shift_search_bench [--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "lib/image/pgm_file.hpp"
#include "parallel/threads.hpp"
#include "lib/mojette/projection.hpp"
#include "single/directions.hpp"
#include "single/raster.hpp"
#include "tests/single/plain_shift_search.hpp"

namespace {

constexpr int kP = 512, kQ = 512;

// Projection 0 of the camera image with N directions, its reference the next.
struct Searched {
    std::vector<int> cells;
    std::vector<ProjParam> params;
    long maxBins = 0;
    int N = 0;
};

Searched Project(int N) {
    std::vector<int> image(static_cast<std::size_t>(kP) * kQ);
    ReadPGM(MOJETTE_SOURCE_DIR "/data/camera.pgm", image.data(), static_cast<long>(image.size()));
    Searched s;
    s.N = N;
    const std::vector<int> directions = single::MakeDirections(single::DirectionSet::Consecutive, kP, N);
    s.params.resize(N + 1);
    MojetteProjectionPARAM(s.params.data(), N, directions.data(), kP, kQ);
    s.maxBins = MaxBins(s.params.data(), N);
    s.cells.resize((N + 1) * s.maxBins);
    given_stride::MojetteProject(s.cells.data(), N, s.maxBins, s.params.data(), image.data(), kP, kQ);
    return s;
}

enum class Form { kPlain, kCell, kRow };

template <Form kForm>
void SearchRaster(benchmark::State& state) {
    const int N = static_cast<int>(state.range(0));
    Searched s = Project(N);
    const single::ProjectionBuffer buffer(s.cells.data(), N, s.maxBins);
    const single::Raster r = single::RasterOf(buffer, s.params.data(), 0, kQ + N - 1);
    const single::ReferenceRaster ref = single::ReferenceOf(buffer, 0, r.n);
    const single::ReferenceRaster own{&buffer, r.start, r.n, 0};
    long bins = 0;
    single::RowSearch search;
    for (auto _ : state) {
        long sum = 0;
        int window[kNeighbourhoodSize];
        for (int j = 1; j < r.rows; ++j) {
            if constexpr (kForm == Form::kRow) {
                search.searchRow(
                    ref, j, r.cellsInRow(j), N, [&](int k, int* nb) { own.neighbourhood(j, k, nb); },
                    [&](int, const single::ShiftMatch& m) { sum += m.shift; });
                continue;
            }
            for (int k = 0; k < r.cellsInRow(j); ++k) {
                own.neighbourhood(j, k, window);
                const single::ShiftMatch m = kForm == Form::kPlain ? plain::SearchShift(ref, window, j, k, N)
                                                                   : single::SearchShift(ref, window, j, k, N);
                sum += m.shift;
            }
        }
        benchmark::DoNotOptimize(sum);
        bins = r.cells - r.n;
    }
    state.SetItemsProcessed(state.iterations() * bins);
}

// Every search of projection 0's raster, as an in-place coder plans them.
void Planned(benchmark::State& state) {
    const int N = 8;
    const parallel::ScopedThreadCount threads(static_cast<int>(state.range(0)));
    Searched s = Project(N);
    const single::ProjectionBuffer buffer(s.cells.data(), N, s.maxBins);
    const single::Raster r = single::RasterOf(buffer, s.params.data(), 0, kQ + N - 1);
    const single::ReferenceRaster ref = single::ReferenceOf(buffer, 0, r.n);
    const single::RowWindow window(single::LargestRowLength(s.params.data(), N));
    single::ShiftPlan plan;
    for (auto _ : state) {
        plan.plan(buffer, window, r, ref, N, 0.5);
        benchmark::DoNotOptimize(plan);
    }
    state.SetItemsProcessed(state.iterations() * (r.cells - r.n));
}

void Plain(benchmark::State& state) { SearchRaster<Form::kPlain>(state); }
void Cell(benchmark::State& state) { SearchRaster<Form::kCell>(state); }
void Row(benchmark::State& state) { SearchRaster<Form::kRow>(state); }

BENCHMARK(Plain)->Arg(8)->Arg(16)->Arg(40)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(Cell)->Arg(8)->Arg(16)->Arg(40)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(Row)->Arg(8)->Arg(16)->Arg(40)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(Planned)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// Keeps each benchmark's best time per iteration over its repetitions
// beside the console's lines: on a shared machine the best is the least
// disturbed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate) continue;
            const std::string name = run.benchmark_name();
            const double time = name.rfind("Planned/", 0) == 0 ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            const auto [at, added] = times_.emplace(name, time);
            if (!added) at->second = std::min(at->second, time);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        std::printf("\n%-6s %12s %12s\n", "N", "plain/cell", "cell/row");
        for (const int N : {8, 16, 40, 64}) {
            const std::string arg = std::to_string(N);
            const auto plain = times_.find("Plain/" + arg);
            const auto cell = times_.find("Cell/" + arg);
            const auto row = times_.find("Row/" + arg);
            if (plain == times_.end() || cell == times_.end() || row == times_.end()) continue;
            std::printf("%-6s %12.2f %12.2f\n", arg.c_str(), plain->second / cell->second,
                        cell->second / row->second);
        }
        const auto one = times_.find("Planned/1/real_time");
        if (one == times_.end()) return;
        std::printf("\n%-8s %12s\n", "threads", "1t/threads");
        for (const char* t : {"2", "4", "8"}) {
            const auto many = times_.find(std::string("Planned/") + t + "/real_time");
            if (many != times_.end()) std::printf("%-8s %12.2f\n", t, one->second / many->second);
        }
    }

private:
    std::map<std::string, double> times_;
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
