#include "single/report.hpp"

#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "lib/image/buffer_ops.hpp"
#include "lib/image/pgm_file.hpp"
#include "lib/stats/entropy.hpp"
#include "single/raster.hpp"

namespace single {

namespace {
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}
}  // namespace

void PredictorTimer::start() {
    wallStart_ = static_cast<long>(std::time(nullptr));
    cpuStart_ = CpuSeconds();
}

void PredictorTimer::stop(const Reporter& reporter) const {
    const double cpu = CpuSeconds() - cpuStart_;
    const long wall = static_cast<long>(std::time(nullptr)) - wallStart_;
    reporter.predictorTime(cpu, wall);
}

double IntraCodedBits(const int* projections, const ProjParam* params, int N, long maxBins, int* encoded,
                      const mojette::EntropyMeter& entropy) {
    long total = 0;
    for (int i = 0; i < N; ++i) {
        ImageCopy(encoded + total, projections + i * maxBins, params[i].bins);
        total += params[i].bins;
    }
    return static_cast<double>(total) * entropy(encoded, total);
}

double InterCodedBits(const int* projections, const ProjParam* params, int N, long maxBins,
                      const mojette::EntropyMeter& entropy) {
    double bits = 0.0;
    for (int i = 0; i < N; ++i)
        bits += static_cast<double>(params[i].bins) * entropy(projections + i * maxBins, params[i].bins);
    return bits;
}

long BinCount(const ProjParam* params, int N) {
    long bins = 0;
    for (int i = 0; i < N; ++i) bins += params[i].bins;
    return bins;
}

int LargestBinCount(const int* projections, const ProjParam* params, int N, long maxBins) {
    int largest = 0;
    for (int i = 0; i < N; ++i)
        for (long b = 0; b < params[i].bins; ++b)
            if (projections[i * maxBins + b] > largest) largest = projections[i * maxBins + b];
    return largest;
}

void ReportOutOfRangeCounts(const int* projections, int N, long maxBins, const Reporter& reporter) {
    for (int i = 0; i < N; ++i) {
        int outside = 0;
        for (long b = 0; b < maxBins; ++b) {
            const int v = projections[i * maxBins + b];
            if (v > 127 || v < -127) ++outside;
        }
        reporter.outOfRange(i, outside);
    }
}

void FoldInterResiduals(int* projections, int N, long maxBins) {
    const long cells = N * maxBins;
    for (long c = 0; c < cells; ++c) {
        const long v = projections[c];  // wide: v + 257 must not overflow
        projections[c] = static_cast<int>((v % 2 == 0) ? v / 2 + 128 : -(v + 257) / 2);
    }
}

void WriteProjectionImages(const int* projections, const ProjParam* params, int N, long maxBins,
                           int rows, bool intra, bool withOffset, const Outputs& out) {
    char name[64];
    for (int i = 0; i < N; ++i) {
        std::snprintf(name, sizeof name, "proj%s-%d.pgm", intra ? "INTRA" : "INTER", i);
        const int width = AbsoluteRowLength(params[i]);
        if (withOffset) {
            out.offsetPgm(name, projections + i * maxBins, width, rows, 128);
        } else {
            out.pgm(name, projections + i * maxBins, width, rows);
        }
    }
}

}  // namespace single
