/*
 * Prepares and closes a multi-round run around the coding itself. Arguments are stored and turned
 * so that P >= Q, checked against all later rounds, and only then used to allocate buffers once,
 * at the first round's size. After each round but the final one MoveToNextSize derives the new
 * size and geometry, and Project fills the same slots from the new image. NextImageSize is the one
 * place where the chain of sizes is defined, so the checks, the encoders and the decoders agree on
 * it.
 */
#include "context/round_setup.hpp"

#include <algorithm>

#include "lib/fatal.hpp"
#include "lib/image/buffer_ops.hpp"
#include "single/arguments.hpp"
#include "single/directions.hpp"
#include "single/run_buffers.hpp"

namespace rounds {

namespace {

long LastDirection(int P, int N) { return single::LargestDirection(single::DirectionSet::Consecutive, P, N); }

}  // namespace

long LargestBinsOf(ImageSize size, int N) {
    return single::LargestBins(single::DirectionSet::Consecutive, size.P, size.Q, N);
}

// Equal sides count as turned, so Q = 8 and N = 3 with a last direction of 10 give a turned 10 by
// 10 image. With a last direction of 7 the 10 rows become P and the 7 columns Q.
ImageSize NextImageSize(ImageSize size, int N, bool* turned) {
    const int rows = size.Q + N - 1;
    const int columns = static_cast<int>(LastDirection(size.P, N));
    *turned = rows >= columns;
    return *turned ? ImageSize{rows, columns} : ImageSize{columns, rows};
}

void CheckLaterRoundsFit(ImageSize first, int N, int rounds) {
    const long pixels = static_cast<long>(first.P) * first.Q;
    const long maxBins = LargestBinsOf(first, N);
    // Pixels and bins are compared separately because they size different buffers, the image and
    // the slots, and one can grow while the other shrinks.
    ForEachLaterRound(first, N, rounds, [&](const LaterRound& later) {
        const long nextBins = LargestBinsOf(later.size, N);
        if (later.pixels > pixels || nextBins > maxBins)
            Fatal("ERROR: round %d would code a %d by %d image (%ld pixels, slots of %ld bins), more than the "
                  "first round's buffers hold (%ld pixels, slots of %ld bins); use fewer rounds or a smaller N.\n",
                  later.r, later.size.P, later.size.Q, later.pixels, nextBins, pixels, maxBins);
        return !later.repeats();
    });
}

// Walks the sizes up to the final round's image and takes the raster that image's last projection
// fills. One round visits nothing and uses `first`; a repeated size ends the walk early with the
// same answer.
long FinalRasterCells(ImageSize first, int N, int rounds) {
    ImageSize size = first;
    ForEachLaterRound(first, N, rounds, [&](const LaterRound& later) {
        if (later.repeats()) return false;
        size = later.size;
        return true;
    });
    return (size.Q + N - 1L) * LastDirection(size.P, N);
}

// The given size is kept beside the turned one because the source is checked and read in its own
// orientation: 300 by 500 is coded as P = 500, Q = 300.
void SetRunArguments(RoundRun& run, int P, int Q, int N, int rounds) {
    run.geometry.P = run.givenP = P;
    run.geometry.Q = run.givenQ = Q;
    run.geometry.N = N;
    run.rounds = rounds;
    run.transposed = false;
    if (run.geometry.Q > run.geometry.P) {
        std::swap(run.geometry.P, run.geometry.Q);
        run.transposed = true;
    }
}

void ReadRunArguments(RoundRun& run, int argc, char** argv) {
    const int P = single::ReadIntArgument(argc, argv, 1, "ERROR: could not read in image width, P.\n");
    const int Q = single::ReadIntArgument(argc, argv, 2, "ERROR: could not read in image height, Q.\n");
    // A missing path becomes an empty string, not a null pointer.
    run.path = argc > 3 ? argv[3] : "";
    const int N = single::ReadIntArgument(argc, argv, 4, "ERROR: could not read in nunber of projections\n");
    const int rounds = single::ReadIntArgument(argc, argv, 5, "ERROR: could not read in nunber of loops\n");
    SetRunArguments(run, P, Q, N, rounds);
}

void CheckRoundArguments(RoundRun& run) {
    if (run.rounds < 0) Fatal("ERROR: number of rounds %d is negative; give 0 or more rounds.\n", run.rounds);
    // As for ctxcodec: after a few rounds the image stops shrinking, and every
    // further round codes the same size again and writes more files.
    if (run.rounds > kMaxRounds)
        Fatal("ERROR: number of rounds %d is outside the allowed range 0 to %d.\n", run.rounds,
              kMaxRounds);
    if (run.geometry.N < 2)
        Fatal(
            "ERROR: number of projections N = %d is below 2: with one projection there is nothing to code "
            "between projections.\n",
            run.geometry.N);
    // The limits hold for the image on its side: a portrait image is coded P wide.
    single::CheckImageAndProjections(run.geometry.P, run.geometry.Q, run.geometry.N, 2);
    single::CheckBufferSizes(run.geometry.P, run.geometry.Q, run.geometry.N,
                             LargestBinsOf({run.geometry.P, run.geometry.Q}, run.geometry.N));
    CheckLaterRoundsFit({run.geometry.P, run.geometry.Q}, run.geometry.N, run.rounds);
    // The reason `run` is not const here: the allocation and the image ratio rely on this count
    // later.
    run.inputPixels = static_cast<long>(run.geometry.P) * run.geometry.Q;
}

// Rebuilds the records for the current P and Q, with one zeroed record beyond the N projections.
// The stride changes with them, so slot positions from an earlier round no longer apply.
void SetGeometry(RoundRun& run) {
    const std::vector<int> directions =
        single::MakeDirections(single::DirectionSet::Consecutive, run.geometry.P, run.geometry.N);
    run.geometry.params.assign(run.geometry.N + 1, ProjParam{});
    MojetteProjectionPARAM(run.geometry.params.data(), run.geometry.N, directions.data(), run.geometry.P,
                           run.geometry.Q);
    run.geometry.slotStride = MaxBins(run.geometry.params.data(), run.geometry.N);
}

void AllocateFirstRound(RoundRun& run, long imageCells) {
    SetGeometry(run);
    // One slot more than the projections: N = 4 with a stride of 1000 takes 5000 cells. Later
    // rounds reuse them, which CheckLaterRoundsFit has made sure of.
    const long cells = (run.geometry.N + 1L) * run.geometry.slotStride;
    single::AllocateRunBuffers(run, std::max(imageCells, run.inputPixels), cells, cells);
}

void Project(RoundRun& run) {
    zero_tail::MojetteProject(run.projections.data(), run.geometry.N, run.geometry.params.data(), run.image.data(),
                              run.geometry.P, run.geometry.Q);
}

void CheckImageSize(const RoundRun& run, const mojette::ImageSource& source) {
    source.checkSize(run.givenP, run.givenQ, run.reporter());
}

void ReadAndProject(RoundRun& run, const mojette::ImageSource& source) {
    const long pixels = run.inputPixels;
    source.read(run.image.data(), run.givenP, run.givenQ, run.reporter());
    // The pixels arrive in the given orientation, which is geometry.Q wide and geometry.P high.
    if (run.transposed) ImageTranspose(run.image.data(), run.geometry.Q, run.geometry.P);
    run.out->pgm("image.pgm", run.image.data(), run.geometry.P, run.geometry.Q);
    run.imageBits = static_cast<double>(pixels) * run.entropy()(run.image.data(), pixels);
    // A percentage of 8 bits per pixel: an entropy of 6 bits gives 75.
    run.reporter().imageRatio(100.0 * run.imageBits / (8.0 * pixels));
    Project(run);
}

// Changes the geometry only. The caller must transpose the pixels when this returns true, and do
// so before Project reads them at the new size.
bool MoveToNextSize(RoundRun& run) {
    bool turned;
    const ImageSize next = NextImageSize({run.geometry.P, run.geometry.Q}, run.geometry.N, &turned);
    run.geometry.P = next.P;
    run.geometry.Q = next.Q;
    run.transposed = turned;
    run.reporter().roundSize(run.geometry.P, run.geometry.Q);
    SetGeometry(run);
    return turned;
}

void ReportFinalFigures(RoundRun& run, double bits, long codedCount) {
    mojette::CoderResult& r = run.result;
    // The first image's pixels, not the final round's, so the ratios describe the whole run.
    r.pixels = run.inputPixels;
    r.bins = codedCount;
    r.imageBits = run.imageBits;
    r.codedBits = bits;
    r.outliers = run.counts.outliers;
    r.extra = run.counts.extra;
    r.setRatios();
    run.reporter().roundFigures(r.ratioImage, r.ratioRaw, r.bpp, r.bpb);
    run.reporter().codedCount(codedCount, run.inputPixels, r.binsPerPixel);
}

}  // namespace rounds
