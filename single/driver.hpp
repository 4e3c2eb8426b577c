#pragma once
// The single-pass driver: project the image, code every projection once with
// the program's INTRA or INTER predictor, measure the entropy figures and
// write the residual projections.
#include <algorithm>
#include <vector>

#include "lib/mojette/projection.hpp"
#include "report/outputs.hpp"
#include "report/program_main.hpp"
#include "single/arguments.hpp"
#include "single/program.hpp"
#include "single/program_help.hpp"
#include "single/report.hpp"
#include "single/run_buffers.hpp"
#include "vocabulary/coder_entry.hpp"
#include "vocabulary/context_counts.hpp"
#include "vocabulary/entropy_meter.hpp"
#include "vocabulary/run_geometry.hpp"

namespace single {

struct Arguments {
    int P = 0, Q = 0, N = 0, type = 0;
    const char* path = "";
};

struct Run : RunBuffers {
    mojette::RunGeometry geometry;
    int type = 0;  // 0 INTRA, 1 INTER
    const Outputs& out;
    mojette::CoderResult& result;

    // The run's projection slots, or the coded ones, as a projection buffer.
    ProjectionBuffer slots(int* cells) const { return ProjectionBuffer(cells, geometry); }
    mojette::EntropyMeter entropy() { return {out.reporter, result.entropies}; }
};

// P Q IMAGE N TYPE, read in the programs' order; nothing checked yet.
Arguments ReadArguments(int argc, char** argv);

template <typename Program>
void CheckArguments(const Arguments& a) {
    CheckImageAndProjections(a.P, a.Q, a.N, Program::minimumN);
    CheckBufferSizes(a.P, a.Q, a.N, LargestBins(Program::directions, a.P, a.Q, a.N));
    Program::CheckArguments(a.P, a.Q, a.N, a.type);
}

// The directions of the program's set and their records for a P by Q image.
template <typename Program>
mojette::RunGeometry GeometryOf(const Arguments& a, const Reporter& reporter) {
    mojette::RunGeometry g;
    g.P = a.P;
    g.Q = a.Q;
    g.N = a.N;
    const std::vector<int> directions = MakeDirections(Program::directions, a.P, a.N);
    if constexpr (Program::printsDirections) {
        for (int i = 0; i < a.N; ++i) reporter.direction(i, directions[2 * i], directions[2 * i + 1]);
    }
    g.params.assign(a.N + 1, ProjParam{});
    MojetteProjectionPARAM(g.params.data(), a.N, directions.data(), a.P, a.Q);
    g.slotStride = MaxBins(g.params.data(), a.N);
    return g;
}

inline void Allocate(Run& run) {
    const long cells = run.geometry.slotCells();
    AllocateRunBuffers(run, run.geometry.pixels(), cells, cells);
}

template <typename Program>
void Project(Run& run, int* target) {
    mojette::RunGeometry& g = run.geometry;  // the projection sets each record's origin
    if constexpr (Program::tail == Tail::Marked) {
        marked_tail::MojetteProject(target, g.N, g.params.data(), run.image.data(), g.P, g.Q);
    } else {
        zero_tail::MojetteProject(target, g.N, g.params.data(), run.image.data(), g.P, g.Q);
    }
}

template <typename Program, typename Predictor>
void CallPredictor(Predictor predictor, Run& run, int rows) {
    PredictorTimer timer;
    if constexpr (Program::timed) timer.start();
    const mojette::RunGeometry& g = run.geometry;
    int* cells = run.projections.data();
    if constexpr (Program::passesWidth) {
        predictor(cells, g.params.data(), g.N, rows, g.slotStride, g.P);
    } else if constexpr (Program::countsOutliers) {
        ContextCounts counts;
        predictor(cells, g.params.data(), g.N, rows, g.slotStride, run.out, &counts);
        run.result.outliers = counts.outliers;
    } else {
        predictor(cells, g.params.data(), g.N, rows, g.slotStride);
    }
    if constexpr (Program::timed) timer.stop(run.out.reporter);
}

template <typename Program>
void Code(Run& run) {
    mojette::CoderResult& result = run.result;
    result.pixels = run.geometry.pixels();
    result.imageBits = static_cast<double>(result.pixels) * run.entropy()(run.image.data(), result.pixels);
    const bool intra = run.type == 0;
    if (!intra && run.type != 1) return;
    if (intra) {
        CallPredictor<Program>(Program::intra, run, run.geometry.rows() - Program::intraRowsLess);
        result.codedBits = IntraCodedBits(run.slots(run.projections.data()), run.encoded.data(), run.entropy());
    } else {
        CallPredictor<Program>(Program::inter, run, run.geometry.rows());
        result.codedBits = InterCodedBits(run.slots(run.projections.data()), run.entropy());
    }
    const ProjectionBuffer coded = run.slots(run.projections.data());
    result.bins = BinCount(coded);
    result.setRatios();
    if constexpr (Program::reportsBpp) {
        run.out.reporter.compressionRatioBpp(intra, result.ratioImage, result.ratioRaw, result.bpp);
    } else {
        run.out.reporter.compressionRatio(intra, result.ratioImage, result.ratioRaw);
    }
    if constexpr (Program::countsOutOfRange)
        ReportOutOfRangeCounts(coded, run.out.reporter);
    if constexpr (Program::rewritesInterOutput) {
        if (!intra) FoldInterResiduals(coded);
    }
    WriteProjectionImages(coded, intra, Program::offsetsOutput, run.out);
}

// The whole run of a program on `source`, after its arguments were read.
template <typename Program>
mojette::CoderResult CodeSinglePass(const Arguments& args, const mojette::ImageSource& source, const Outputs& out) {
    CheckArguments<Program>(args);
    out.files.requireFolder();
    mojette::CoderResult result;
    Run run{{}, GeometryOf<Program>(args, out.reporter), args.type, out, result};
    // A file of another size is refused before its buffers are had.
    source.checkSize(args.P, args.Q, out.reporter);
    Allocate(run);
    if constexpr (Program::measuresScale) {
        std::fill(run.image.begin(), run.image.end(), 1);
        Project<Program>(run, run.encoded.data());
        out.reporter.scale(LargestBinCount(run.slots(run.encoded.data())));
    }
    source.read(run.image.data(), args.P, args.Q, out.reporter);
    out.pgm("image.pgm", run.image.data(), args.P, args.Q);
    Project<Program>(run, run.projections.data());
    Code<Program>(run);
    return result;
}

// The program: exit status 0 after a finished run, 1 after an error.
template <typename Program>
int Main(int argc, char** argv) {
    return RunProgram(argc, argv, HelpOf<Program>(), [&](const Outputs& out) {
        const Arguments args = ReadArguments(argc, argv);
        CodeSinglePass<Program>(args, mojette::ImageSource::File(args.path), out);
    });
}

template <typename Program>
mojette::CoderResult RunRequest(const mojette::CoderRequest& request, const mojette::ImageSource& source,
                                const Outputs& outputs) {
    Arguments args;
    args.P = request.P;
    args.Q = request.Q;
    args.N = request.N;
    args.type = request.modeOrRounds;
    return CodeSinglePass<Program>(args, source, outputs);
}

// single/file_coder.hpp: the file's run of a program whose rules decode.
template <typename Program>
const mojette::FileCoder* FileCoderOf();

// The registry's entry of a single-pass program: its name, help, run, main
// and, when its program names its rules' inverse, its coded file's run.
template <typename Program>
mojette::CoderEntry SinglePassEntry() {
    return {Program::name, &HelpOf<Program>(), false, &RunRequest<Program>, &Main<Program>, FileCoderOf<Program>()};
}

}  // namespace single

#include "single/file_coder.hpp"  // FileCoderOf, which needs the driver above
