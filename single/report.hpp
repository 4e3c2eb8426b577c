#pragma once
// The measuring and writing steps of a single-pass run.
#include <sys/resource.h>

#include "lib/mojette/projection.hpp"
#include "report/outputs.hpp"
#include "single/raster.hpp"
#include "vocabulary/entropy_meter.hpp"

namespace single {

// Brackets the predictor call: wall clock in whole seconds and CPU time.
class PredictorTimer {
public:
    void start();
    void stop(const Reporter& reporter) const;

private:
    long wallStart_ = 0;
    double cpuStart_ = 0;
};

// Coded bits with one symbol distribution for all projections: the bins of
// every slot laid end to end in `encoded`.
double IntraCodedBits(const ProjectionBuffer& projections, int* encoded, const mojette::EntropyMeter& entropy);

// Coded bits with one symbol distribution per projection.
double InterCodedBits(const ProjectionBuffer& projections, const mojette::EntropyMeter& entropy);

// The bins of the N projections.
long BinCount(const ProjectionBuffer& projections);

// The largest number of pixels that meet in one bin (all-ones projection).
int LargestBinCount(const ProjectionBuffer& projections);

void ReportOutOfRangeCounts(const ProjectionBuffer& projections, const Reporter& reporter);

// Folds every INTER residual of the N slots to a grey level around 128:
// even v -> v / 2 + 128, odd v -> -(v + 257) / 2.
void FoldInterResiduals(const ProjectionBuffer& projections);

// Writes slot i as a |p_i| by rows image, "proj<mode>-<i>.pgm".
void WriteProjectionImages(const ProjectionBuffer& projections, bool intra, bool withOffset, const Outputs& out);

}  // namespace single
