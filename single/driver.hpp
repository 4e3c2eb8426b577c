#pragma once
// The single-pass driver: parse the command line, project the image, code
// every projection once with the program's INTRA or INTER predictor, report
// the entropy figures and write the residual projections.
#include <cstdio>
#include <vector>

#include "lib/fatal.hpp"
#include "lib/image/pgm_file.hpp"
#include "lib/mojette/projection.hpp"
#include "lib/stats/entropy.hpp"
#include "single/arguments.hpp"
#include "single/program.hpp"
#include "single/report.hpp"

namespace single {

struct Run {
    int P = 0, Q = 0, N = 0, type = 0;
    const char* path = nullptr;
    std::vector<ProjParam> params;
    long maxBins = 0;
    std::vector<int> image, projections, encoded;
};

// Zero-filled buffer of `count` ints; `message` when it cannot be had.
std::vector<int> AllocateCells(long count, const char* message);

template <typename Program>
void ParseAndAllocate(Run& run, int argc, char** argv) {
    run.P = ReadIntArgument(argc, argv, 1, "ERROR: could not read in image width, P.\n");
    run.Q = ReadIntArgument(argc, argv, 2, "ERROR: could not read in image height, Q.\n");
    run.N = ReadIntArgument(argc, argv, 4, "ERROR: could not read in nunber of projections\n");
    run.type = ReadIntArgument(argc, argv, 5,
                               "ERROR: could not read in compression type. INTER = 1, INTRA = 0\n");
    run.path = argc > 3 ? argv[3] : "";
    CheckImageAndProjections(run.P, run.Q, run.N, Program::minimumN);
    CheckBufferSizes(run.P, run.Q, run.N, LargestBins(Program::directions, run.P, run.Q, run.N));
    Program::CheckArguments(run.P, run.Q, run.N, run.type);

    run.image = AllocateCells(static_cast<long>(run.P) * run.Q, "ERROR: Image memory could not be allocated.\n");
    const std::vector<int> directions = MakeDirections(Program::directions, run.P, run.N);
    if constexpr (Program::printsDirections) {
        for (int i = 0; i < run.N; ++i)
            std::printf("proj %2d is (%5d,%5d).\n", i, directions[2 * i], directions[2 * i + 1]);
    }
    run.params.assign(run.N + 1, ProjParam{});
    MojetteProjectionPARAM(run.params.data(), run.N, directions.data(), run.P, run.Q);
    run.maxBins = MaxBins(run.params.data(), run.N);
    const long cells = (run.N + 1L) * run.maxBins;
    run.projections = AllocateCells(cells, "ERROR: Projection memory could not be allocated.\n");
    run.encoded = AllocateCells(cells, "ERROR: Projection Encoded memory could not be allocated.\n");
}

template <typename Program>
void Project(Run& run, int* target) {
    if constexpr (Program::tail == Tail::Marked) {
        marked_tail::MojetteProject(target, run.N, run.params.data(), run.image.data(), run.P, run.Q);
    } else {
        zero_tail::MojetteProject(target, run.N, run.params.data(), run.image.data(), run.P, run.Q);
    }
}

template <typename Program, typename Predictor>
void CallPredictor(Predictor predictor, Run& run, int rows) {
    PredictorTimer timer;
    if constexpr (Program::timed) timer.start();
    if constexpr (Program::passesWidth) {
        predictor(run.projections.data(), run.params.data(), run.N, rows, run.maxBins, run.P);
    } else {
        predictor(run.projections.data(), run.params.data(), run.N, rows, run.maxBins);
    }
    if constexpr (Program::timed) timer.stopAndPrint();
}

template <typename Program>
void Code(Run& run) {
    const int rows = run.Q + run.N - 1;
    const double imageBits = static_cast<double>(run.P) * run.Q *
                             Entropy(run.image.data(), static_cast<long>(run.P) * run.Q);
    const bool intra = run.type == 0;
    if (!intra && run.type != 1) return;
    double codedBits;
    if (intra) {
        CallPredictor<Program>(Program::intra, run, rows - Program::intraRowsLess);
        codedBits = IntraCodedBits(run.projections.data(), run.params.data(), run.N, run.maxBins,
                                   run.encoded.data());
    } else {
        CallPredictor<Program>(Program::inter, run, rows);
        codedBits = InterCodedBits(run.projections.data(), run.params.data(), run.N, run.maxBins);
    }
    PrintCompressionRatio(intra, codedBits, imageBits, run.P, run.Q, Program::reportsBpp);
    if constexpr (Program::countsOutOfRange) PrintOutOfRangeCounts(run.projections.data(), run.N, run.maxBins);
    if constexpr (Program::rewritesInterOutput) {
        if (!intra) FoldInterResiduals(run.projections.data(), run.N, run.maxBins);
    }
    WriteProjectionImages(run.projections.data(), run.params.data(), run.N, run.maxBins, rows, intra,
                          Program::offsetsOutput);
}

template <typename Program>
void RunSinglePass(int argc, char** argv) {
    Run run;
    ParseAndAllocate<Program>(run, argc, argv);
    if constexpr (Program::measuresScale) {
        std::fill(run.image.begin(), run.image.end(), 1);
        Project<Program>(run, run.encoded.data());
        std::printf("scale = %d\n", LargestBinCount(run.encoded.data(), run.params.data(), run.N, run.maxBins));
    }
    ReadPGM(run.path, run.image.data(), static_cast<long>(run.P) * run.Q);
    WritePGM("./output/image.pgm", run.image.data(), run.P, run.Q);
    Project<Program>(run, run.projections.data());
    Code<Program>(run);
}

// The whole program: exit status 0 after a finished run, 1 after an error.
template <typename Program>
int Main(int argc, char** argv) {
    return RunProgram([&] { RunSinglePass<Program>(argc, argv); });
}

}  // namespace single
