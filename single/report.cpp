/*
 * Times a predictor call, then turns the projection buffer into figures and images. The measuring
 * functions walk the N slots and leave the spare one out; those that need bin counts or row
 * lengths require a buffer built with projection records. FoldInterResiduals overwrites the slots
 * in place, so whatever needs the raw residuals must run before it.
 */
#include "single/report.hpp"

#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "lib/image/buffer_ops.hpp"
#include "lib/image/pgm_file.hpp"
#include "lib/stats/entropy.hpp"
#include "single/raster.hpp"

namespace single {

namespace {
// User plus system time of the whole process, all threads together, so a parallel predictor can
// show more CPU time than wall time.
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
    // Both readings are whole seconds, so the difference counts second boundaries: a run from 10.9
    // to 11.1 shows 1.
    const long wall = static_cast<long>(std::time(nullptr)) - wallStart_;
    reporter.predictorTime(cpu, wall);
}

// Needs room in `encoded` for BinCount cells and leaves the bins there, without the unused cells
// at the slot ends.
double IntraCodedBits(const ProjectionBuffer& projections, int* encoded, const mojette::EntropyMeter& entropy) {
    long total = 0;
    for (int i = 0; i < projections.projections(); ++i) {
        const long bins = projections.param(i).bins;
        ImageCopy(encoded + total, projections.cells() + projections.slotStart(i), bins);
        total += bins;
    }
    return static_cast<double>(total) * entropy(encoded, total);
}

double InterCodedBits(const ProjectionBuffer& projections, const mojette::EntropyMeter& entropy) {
    double bits = 0.0;
    for (int i = 0; i < projections.projections(); ++i) {
        const long bins = projections.param(i).bins;
        // Weighted by its own bin count, since each slot has its own entropy and length.
        bits += static_cast<double>(bins) * entropy(projections.cells() + projections.slotStart(i), bins);
    }
    return bits;
}

long BinCount(const ProjectionBuffer& projections) {
    long bins = 0;
    for (int i = 0; i < projections.projections(); ++i) bins += projections.param(i).bins;
    return bins;
}

int LargestBinCount(const ProjectionBuffer& projections) {
    // Starting at 0 means an empty or wholly negative buffer gives 0.
    int largest = 0;
    for (int i = 0; i < projections.projections(); ++i) {
        const int* slot = projections.cells() + projections.slotStart(i);
        for (long b = 0; b < projections.param(i).bins; ++b) largest = std::max(largest, slot[b]);
    }
    return largest;
}

void ReportOutOfRangeCounts(const ProjectionBuffer& projections, const Reporter& reporter) {
    for (int i = 0; i < projections.projections(); ++i) {
        const int* slot = projections.cells() + projections.slotStart(i);
        int outside = 0;
        // Runs over the full slot, so cells past the projection's bins count too.
        for (long b = 0; b < projections.maxBins(); ++b)
            if (slot[b] > 127 || slot[b] < -127) ++outside;
        reporter.outOfRange(i, outside);
    }
}

void FoldInterResiduals(const ProjectionBuffer& projections) {
    int* cells = projections.cells();
    const long count = projections.projections() * projections.maxBins();
    for (long c = 0; c < count; ++c) {
        const long v = cells[c];  // wide: v + 257 must not overflow
        // An odd v makes v + 257 even, so that halving is exact: -3 gives -254 / 2 = -127, while 4
        // gives 130.
        cells[c] = static_cast<int>((v % 2 == 0) ? v / 2 + 128 : -(v + 257) / 2);
    }
}

void WriteProjectionImages(const ProjectionBuffer& projections, bool intra, bool withOffset, const Outputs& out) {
    char name[64];
    for (int i = 0; i < projections.projections(); ++i) {
        std::snprintf(name, sizeof name, "proj%s-%d.pgm", intra ? "INTRA" : "INTER", i);
        // Mirror directions have negative p, hence the absolute value as image width.
        const int width = AbsoluteRowLength(projections.param(i));
        const int* slot = projections.cells() + projections.slotStart(i);
        if (withOffset) {
            out.offsetPgm(name, slot, width, projections.rows(), 128);
        } else {
            out.pgm(name, slot, width, projections.rows());
        }
    }
}

}  // namespace single
