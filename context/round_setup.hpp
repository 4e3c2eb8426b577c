#pragma once
// What ctxrounds and ctxrounds2 share: the command line, the buffers of the
// first round, the input image and its projection, the next round's geometry
// and the final figures.
#include <vector>

#include "context/context_coder.hpp"
#include "context/round_driver.hpp"
#include "context/rounds_stream.hpp"
#include "lib/mojette/projection.hpp"
#include "report/outputs.hpp"
#include "single/raster.hpp"
#include "single/run_buffers.hpp"
#include "vocabulary/coder_result.hpp"
#include "vocabulary/entropy_meter.hpp"
#include "vocabulary/image_source.hpp"
#include "vocabulary/run_geometry.hpp"

namespace rounds {

struct RoundRun : single::RunBuffers {
    // The current round's geometry: its image's size, N, the directions'
    // records and the slot stride (the round's largest bins).
    mojette::RunGeometry geometry;
    int rounds = 0;
    int givenP = 0, givenQ = 0;  // the size on the command line, before any turn
    const char* path = "";
    bool transposed = false;  // the current image must be turned on its side to be P wide
    long inputPixels = 0;     // P0 * Q0
    double imageBits = 0;

    const Outputs* out = &Outputs::Standard();
    mojette::CoderResult result;  // the figures, as the run reports them
    ContextCounts counts;
    std::vector<long> roundInts;  // ctxrounds: the ints of the coded stream each round wrote
    // ctxrounds, when given: each round's bins outside the error mapping's range.
    std::vector<ctxrounds::OutsideBins>* outside = nullptr;
    // ctxrounds2, when given: each round's values for its file.
    std::vector<ctxrounds2::RoundValues>* rounds2 = nullptr;

    const Reporter& reporter() const { return out->reporter; }
    mojette::EntropyMeter entropy() { return {out->reporter, result.entropies}; }

    int lastP() const { return geometry.params[geometry.N - 1].p; }
    // The current round's projection slots.
    single::ProjectionBuffer slots() { return single::ProjectionBuffer(projections.data(), geometry); }
};

// Reads P, Q, the path, N and the number of rounds and turns a portrait size
// on its side; checks nothing more.
void ReadRunArguments(RoundRun& run, int argc, char** argv);

// Refuses what cannot run, before anything is allocated.
void CheckRoundArguments(RoundRun& run);

// The run's arguments, turned as ReadRunArguments turns them.
void SetRunArguments(RoundRun& run, int P, int Q, int N, int rounds);

// The largest bins of the projections of a P by Q image: its slot stride.
long LargestBinsOf(ImageSize size, int N);

// Round r >= 1 of a run: its image, made from round r - 1's `previous`.
struct LaterRound {
    int r = 0;
    ImageSize previous, size;
    long pixels = 0;  // size.P * size.Q

    // From a size that repeats itself every later round is the same.
    bool repeats() const { return size.P == previous.P && size.Q == previous.Q; }
};

// Visits rounds 1 .. rounds - 1 of a run from `first` in order, while
// visit(round) returns true.
template <typename Visit>
void ForEachLaterRound(ImageSize first, int N, int rounds, Visit visit) {
    ImageSize size = first;
    for (int r = 1; r < rounds; ++r) {
        bool turned;
        const ImageSize next = NextImageSize(size, N, &turned);
        if (!visit(LaterRound{r, size, next, static_cast<long>(next.P) * next.Q})) return;
        size = next;
    }
}

// The first round's buffers; the image buffer holds at least imageCells.
void AllocateFirstRound(RoundRun& run, long imageCells);

// Directions, geometry and slot stride for the current P, Q.
void SetGeometry(RoundRun& run);

// Refuses an image of another size than the command line's, before any
// buffer is had.
void CheckImageSize(const RoundRun& run, const mojette::ImageSource& source);

// Reads the image, turns it if needed, writes image.pgm, reports the image
// ratio and projects the image.
void ReadAndProject(RoundRun& run, const mojette::ImageSource& source);

// Projects the current image with the current geometry.
void Project(RoundRun& run);

// The next round's size from the round just coded; reports "P = %d, Q = %d"
// and sets the geometry. Returns whether the image must be turned.
bool MoveToNextSize(RoundRun& run);

// The figures of the final round: the ratio and file-size lines, and the
// result record when the run has one.
void ReportFinalFigures(RoundRun& run, double bits, long codedCount);

// The final round's last-projection raster, p_{N-1} by rows, in cells.
long FinalRasterCells(ImageSize first, int N, int rounds);

}  // namespace rounds
