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

void PredictorTimer::stopAndPrint() const {
    const double cpu = CpuSeconds() - cpuStart_;
    const long wall = static_cast<long>(std::time(nullptr)) - wallStart_;
    std::printf("CPU time = %7.2f secs.\nUser Time = %d secs.\n\n", cpu, static_cast<int>(wall));
}

double IntraCodedBits(const int* projections, const ProjParam* params, int N, long maxBins, int* encoded) {
    long total = 0;
    for (int i = 0; i < N; ++i) {
        ImageCopy(encoded + total, projections + i * maxBins, params[i].bins);
        total += params[i].bins;
    }
    return static_cast<double>(total) * Entropy(encoded, total);
}

double InterCodedBits(const int* projections, const ProjParam* params, int N, long maxBins) {
    double bits = 0.0;
    for (int i = 0; i < N; ++i)
        bits += static_cast<double>(params[i].bins) * Entropy(projections + i * maxBins, params[i].bins);
    return bits;
}

void PrintCompressionRatio(bool intra, double codedBits, double imageBits, int P, int Q, bool withBpp) {
    const long rawBits = 8L * P * Q;
    const double ofImage = 100.0 * codedBits / imageBits;
    const double ofRaw = 100.0 * codedBits / static_cast<double>(rawBits);
    const char* label = intra ? "Intra" : "Inter";
    if (withBpp) {
        std::printf("%s-enc. compression ratio = %7.2f  or  %7.2f (%7.2f bpp)\n", label, ofImage, ofRaw,
                    codedBits / (static_cast<double>(P) * Q));
    } else {
        std::printf("%s-enc. compression ratio = %7.2f  or  %7.2f\n", label, ofImage, ofRaw);
    }
}

int LargestBinCount(const int* projections, const ProjParam* params, int N, long maxBins) {
    int largest = 0;
    for (int i = 0; i < N; ++i)
        for (long b = 0; b < params[i].bins; ++b)
            if (projections[i * maxBins + b] > largest) largest = projections[i * maxBins + b];
    return largest;
}

void PrintOutOfRangeCounts(const int* projections, int N, long maxBins) {
    for (int i = 0; i < N; ++i) {
        int outside = 0;
        for (long b = 0; b < maxBins; ++b) {
            const int v = projections[i * maxBins + b];
            if (v > 127 || v < -127) ++outside;
        }
        std::printf("proj-%d has %4d bin values outside -127 to 127.\n", i, outside);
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
                           int rows, bool intra, bool withOffset) {
    char path[64];
    for (int i = 0; i < N; ++i) {
        std::snprintf(path, sizeof path, "./output/proj%s-%d.pgm", intra ? "INTRA" : "INTER", i);
        const int width = AbsoluteRowLength(params[i]);
        if (withOffset) {
            WriteOffsetPGM(path, projections + i * maxBins, width, rows, 128);
        } else {
            WritePGM(path, projections + i * maxBins, width, rows);
        }
    }
}

}  // namespace single
