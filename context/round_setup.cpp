#include "context/round_setup.hpp"

#include <algorithm>
#include <cstdio>

#include "context/codec_driver.hpp"
#include "lib/fatal.hpp"
#include "lib/image/buffer_ops.hpp"
#include "lib/image/pgm_file.hpp"
#include "lib/stats/entropy.hpp"
#include "single/arguments.hpp"
#include "single/directions.hpp"
#include "single/driver.hpp"

namespace rounds {

namespace {

long LastDirection(int P, int N) { return single::LargestDirection(single::DirectionSet::Consecutive, P, N); }

}  // namespace

long LargestBinsOf(ImageSize size, int N) {
    return single::LargestBins(single::DirectionSet::Consecutive, size.P, size.Q, N);
}

ImageSize NextImageSize(ImageSize size, int N, bool* turned) {
    const int rows = size.Q + N - 1;
    const int columns = static_cast<int>(LastDirection(size.P, N));
    *turned = rows >= columns;
    return *turned ? ImageSize{rows, columns} : ImageSize{columns, rows};
}

void CheckLaterRoundsFit(ImageSize first, int N, int rounds) {
    const long pixels = static_cast<long>(first.P) * first.Q;
    const long maxBins = LargestBinsOf(first, N);
    ForEachLaterRound(first, N, rounds, [&](const LaterRound& later) {
        const long nextBins = LargestBinsOf(later.size, N);
        if (later.pixels > pixels || nextBins > maxBins)
            Fatal("ERROR: round %d would code a %d by %d image (%ld pixels, slots of %ld bins), more than the "
                  "first round's buffers hold (%ld pixels, slots of %ld bins); use fewer rounds or a smaller N.\n",
                  later.r, later.size.P, later.size.Q, later.pixels, nextBins, pixels, maxBins);
        return !later.repeats();
    });
}

long FinalRasterCells(ImageSize first, int N, int rounds) {
    ImageSize size = first;
    ForEachLaterRound(first, N, rounds, [&](const LaterRound& later) {
        if (later.repeats()) return false;
        size = later.size;
        return true;
    });
    return (size.Q + N - 1L) * LastDirection(size.P, N);
}

void ReadRunArguments(RoundRun& run, int argc, char** argv) {
    run.P = single::ReadIntArgument(argc, argv, 1, "ERROR: could not read in image width, P.\n");
    run.Q = single::ReadIntArgument(argc, argv, 2, "ERROR: could not read in image height, Q.\n");
    run.path = argc > 3 ? argv[3] : "";
    run.N = single::ReadIntArgument(argc, argv, 4, "ERROR: could not read in nunber of projections\n");
    run.rounds = single::ReadIntArgument(argc, argv, 5, "ERROR: could not read in nunber of loops\n");
    if (run.Q > run.P) {
        std::swap(run.P, run.Q);
        run.transposed = true;
    }
}

void ReadRoundArguments(RoundRun& run, int argc, char** argv) {
    ReadRunArguments(run, argc, argv);
    if (run.rounds < 0) Fatal("ERROR: number of rounds %d is negative; give 0 or more rounds.\n", run.rounds);
    // As for ctxcodec: after a few rounds the image stops shrinking, and every
    // further round codes the same size again and writes more files.
    if (run.rounds > ctxcodec::kMaxRounds)
        Fatal("ERROR: number of rounds %d is outside the allowed range 0 to %d.\n", run.rounds,
              ctxcodec::kMaxRounds);
    if (run.N < 2)
        Fatal("ERROR: number of projections N = %d is below 2: with one projection there is nothing to code "
              "between projections.\n",
              run.N);
    // The limits hold for the image on its side: a portrait image is coded P wide.
    single::CheckImageAndProjections(run.P, run.Q, run.N, 2);
    single::CheckBufferSizes(run.P, run.Q, run.N, LargestBinsOf({run.P, run.Q}, run.N));
    CheckLaterRoundsFit({run.P, run.Q}, run.N, run.rounds);
    run.inputPixels = static_cast<long>(run.P) * run.Q;
}

void SetGeometry(RoundRun& run) {
    const std::vector<int> directions = single::MakeDirections(single::DirectionSet::Consecutive, run.P, run.N);
    run.params.assign(run.N + 1, ProjParam{});
    MojetteProjectionPARAM(run.params.data(), run.N, directions.data(), run.P, run.Q);
    run.maxBins = MaxBins(run.params.data(), run.N);
}

void AllocateFirstRound(RoundRun& run, long imageCells) {
    run.image = single::AllocateCells(std::max(imageCells, run.inputPixels),
                                      "ERROR: Image memory could not be allocated.\n");
    SetGeometry(run);
    const long cells = (run.N + 1L) * run.maxBins;
    run.projections = single::AllocateCells(cells, "ERROR: Projection memory could not be allocated.\n");
    run.encoded = single::AllocateCells(cells, "ERROR: Projection Encoded memory could not be allocated.\n");
}

void Project(RoundRun& run) {
    zero_tail::MojetteProject(run.projections.data(), run.N, run.params.data(), run.image.data(), run.P, run.Q);
}

void ReadAndProject(RoundRun& run) {
    const long pixels = run.inputPixels;
    ReadPGM(run.path, run.image.data(), pixels);
    if (run.transposed) ImageTranspose(run.image.data(), run.Q, run.P);
    WritePGM("./output/image.pgm", run.image.data(), run.P, run.Q);
    run.imageBits = static_cast<double>(pixels) * Entropy(run.image.data(), pixels);
    std::printf("Image compression ratio = %7.2f\n", 100.0 * run.imageBits / (8.0 * pixels));
    Project(run);
}

bool MoveToNextSize(RoundRun& run) {
    bool turned;
    const ImageSize next = NextImageSize({run.P, run.Q}, run.N, &turned);
    run.P = next.P;
    run.Q = next.Q;
    run.transposed = turned;
    std::printf("P = %d, Q = %d\n", run.P, run.Q);
    SetGeometry(run);
    return turned;
}

void PrintFinalFigures(const RoundRun& run, double bits, long codedCount) {
    const double pixels = static_cast<double>(run.inputPixels);
    std::printf("Inter-enc. compression ratio =  %7.2f  or  %7.2f  (%7.2f bpp or %7.2f bpb)\n",
                100.0 * bits / run.imageBits, 100.0 * bits / (8.0 * pixels), bits / pixels,
                bits / static_cast<double>(codedCount));
    std::printf("filesize is %ld bins increased from %ld pixels a ratio of %7.2f\n", codedCount, run.inputPixels,
                static_cast<double>(codedCount) / pixels);
}

}  // namespace rounds
