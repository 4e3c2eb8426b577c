// Time of the k-theta transforms on noise images, with sets from ProjGauss.
//  - KthTransform of an N x N image walks it once per direction: N^2 (N + 1)
//    pixel additions, so time / (N^2 (N + 1)) ("per_pixel_direction") should
//    stay flat as N grows.
//  - KthetaZoom from 251 to 257 reprojects only the border frame for the
//    directions both sets share; "zoom_over_full" is its time over that of a
//    full KthTransWindow of 257, measured in the same run.
// The zoom prints its timing line on every call; that output is discarded.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "lib/geometry/kcalc.hpp"
#include "lib/geometry/kth_transform.hpp"
#include "lib/geometry/ktheta_zoom.hpp"
#include "lib/geometry/proj_gauss.hpp"

namespace {

std::vector<int> Noise(long count) {
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> grey(0, 255);
    std::vector<int> image(count);
    for (int& v : image) v = grey(rng);
    return image;
}

std::vector<ProjVector> GaussSet(int N) {
    std::vector<ProjVector> set(N + 1);
    ProjGauss(set.data(), N);
    return set;
}

// Sends standard output to /dev/null while it lives.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        saved_ = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
    }

private:
    int saved_;
};

void BM_KthTransform(benchmark::State& state) {
    const int N = static_cast<int>(state.range(0));
    const std::vector<int> image = Noise(static_cast<long>(N) * N);
    std::vector<ProjVector> set = GaussSet(N);
    std::vector<int> ktheta((N + 1L) * nMax(set.data(), N));
    for (auto _ : state) {
        KthTransform(ktheta.data(), image.data(), set.data(), N);
        benchmark::DoNotOptimize(ktheta.data());
        benchmark::ClobberMemory();
    }
    const double work = static_cast<double>(N) * N * (N + 1);
    state.counters["per_pixel_direction"] =
        benchmark::Counter(work, benchmark::Counter::kIsIterationInvariantRate |
                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_KthTransform)->Arg(31)->Arg(61)->Arg(127)->Arg(251)->Arg(509)->Unit(benchmark::kMillisecond);

constexpr int kSmall = 251, kLarge = 257, kWidth = 300, kHeight = 280, kX0 = 30, kY0 = 20;

void BM_KthTransWindow(benchmark::State& state) {
    const std::vector<int> image = Noise(static_cast<long>(kWidth) * kHeight);
    std::vector<ProjVector> set = GaussSet(kLarge);
    std::vector<int> ktheta((kLarge + 1L) * nMax(set.data(), kLarge));
    for (auto _ : state) {
        KthTransWindow(ktheta.data(), kLarge, image.data(), kWidth, set.data(), kX0, kY0);
        benchmark::DoNotOptimize(ktheta.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KthTransWindow)->Unit(benchmark::kMillisecond);

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_KthetaZoom(benchmark::State& state) {
    const std::vector<int> image = Noise(static_cast<long>(kWidth) * kHeight);
    const int D = kLarge - kSmall;
    std::vector<ProjVector> small = GaussSet(kSmall), large = GaussSet(kLarge);
    const long cs = nMax(small.data(), kSmall), cl = nMax(large.data(), kLarge);
    std::vector<int> smallArray((kSmall + 1) * cs);
    KthTransWindow(smallArray.data(), kSmall, image.data(), kWidth, small.data(), kX0 + D, kY0 + D);
    std::vector<int> full((kLarge + 1) * cl);
    std::vector<int> work(std::max(smallArray.size(), full.size()));

    // The full transform of the same large window, as the yardstick.
    double fullSeconds = 1e30;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        KthTransWindow(full.data(), kLarge, image.data(), kWidth, large.data(), kX0, kY0);
        fullSeconds = std::min(fullSeconds, Seconds(std::chrono::steady_clock::now() - start));
    }

    double zoomSeconds = 1e30;
    {
        QuietStdout quiet;
        for (auto _ : state) {
            state.PauseTiming();
            std::copy(smallArray.begin(), smallArray.end(), work.begin());
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            KthetaZoom(work.data(), kLarge, large.data(), kSmall, small.data(), image.data(), kWidth,
                       kX0 + D, kY0 + D);
            zoomSeconds = std::min(zoomSeconds, Seconds(std::chrono::steady_clock::now() - start));
            benchmark::DoNotOptimize(work.data());
            benchmark::ClobberMemory();
        }
    }
    if (!std::equal(full.begin(), full.end(), work.begin()))
        state.SkipWithError("the zoom differs from the full window transform");
    // Best times of both, so that a stray slow run does not move the ratio.
    state.counters["zoom_over_full"] = zoomSeconds / fullSeconds;
    state.counters["full_ms"] = fullSeconds * 1e3;
}
BENCHMARK(BM_KthetaZoom)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
