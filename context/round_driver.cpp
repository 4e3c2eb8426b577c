/*
 * Runs two encoders that code an image over several rounds, each later round working on the
 * picture made from the last projection before it. Both bodies share a RoundRun and one order:
 * check, allocate, read and project, then code, move to the next size, turn the image and project
 * again. RunCtxrounds joins all rounds into one stream and takes its entropy once, while
 * RunCtxrounds2 codes inside the slots, refills run.encoded each round and adds up the rounds'
 * bits. The command-line mains, the registry entries and the in-memory encoders all lead into
 * these two bodies.
 */
#include "context/round_driver.hpp"

#include <algorithm>
#include <cstdio>

#include "context/coded_stream.hpp"
#include "context/context_coder.hpp"
#include "context/round_help.hpp"
#include "context/round_setup.hpp"
#include "context/rounds_stream.hpp"
#include "lib/fatal.hpp"
#include "lib/image/buffer_ops.hpp"
#include "lib/predict/residual_map.hpp"
#include "report/program_main.hpp"

namespace rounds {

namespace {

void WriteRoundImage(const RoundRun& run, int r, bool turned) {
    char name[64];
    std::snprintf(name, sizeof name, turned ? "image-%d-T.pgm" : "image-%d.pgm", r);
    run.out->pgm(name, run.image.data(), run.geometry.P, run.geometry.Q);
}

// The checks of a run before its image is read: arguments, output folder, image size.
void StartRun(RoundRun& run, const mojette::ImageSource& source, const Outputs& out) {
    // Set before the size check, which reports through run.out; until here the pointer leads to
    // the standard outputs.
    run.out = &out;
    // Also fills run.inputPixels, from which AllocateFirstRound sizes the image buffer.
    CheckRoundArguments(run);
    out.files.requireFolder();
    CheckImageSize(run, source);
}

// With 0 rounds the image is still read, written and measured, but the loop is skipped and
// run.result keeps its initial figures.
void RunCtxrounds(RoundRun& run, const mojette::ImageSource& source, const Outputs& out) {
    StartRun(run, source, out);
    // The final round reads its last projection's codes back into the image
    // buffer; a small image with a large N makes them more than its pixels.
    AllocateFirstRound(
        run, run.rounds > 0 ? FinalRasterCells({run.geometry.P, run.geometry.Q}, run.geometry.N, run.rounds) : 0);
    ReadAndProject(run, source);
    long pos = 0;
    const long imageCells = static_cast<long>(run.image.size());
    for (int r = 0; r < run.rounds; ++r) {
        const int rows = run.geometry.rows(), p = run.lastP();
        const bool final = r == run.rounds - 1;
        // Taken while the slots still hold the bins that Project wrote, before the coder is handed
        // them.
        if (run.outside) run.outside->push_back(ctxrounds::ListOutsideBins(run.slots()));
        // Writes this round's ints from `pos` on. Before the final round it also leaves the next
        // image in run.image, which the code below turns and projects without filling it again.
        const long size = context::RoundsStreamRound(
            run.slots(), {run.encoded, pos, !final, run.image.data(), imageCells}, out, &run.counts);
        out.reporter.roundExtra(size, r);
        run.roundInts.push_back(size);
        if (final) {
            ReadBackLastProjection<false>(run.encoded.data(), 0, pos + size - 1, static_cast<long>(rows) * p,
                                          run.image.data());
            // The height is a whole-number division, so a last row that the bins fill only in part
            // is left out: 66 bins at p = 7 give 9 rows.
            out.pgm("last-proj.pgm", run.image.data(), p, run.geometry.params[run.geometry.N - 1].bins / p);
            pos += size;
            const double bits = static_cast<double>(pos) * run.entropy()(run.encoded.data(), pos);
            ReportFinalFigures(run, bits, pos);
        } else {
            pos += size;
            const bool turned = MoveToNextSize(run);
            // P and Q are already the turned size, so the raster is still Q wide and P high: 7
            // columns by 10 rows became P = 10, Q = 7.
            if (turned) ImageTranspose(run.image.data(), run.geometry.Q, run.geometry.P);
            WriteRoundImage(run, r, turned);
            Project(run);
        }
    }
}

// Appends `count` ints to the gathered codes of a round, growing the buffer
// as needed.
void Gather(std::vector<int>& encoded, long& total, const int* from, long count) {
    // Growing may move the vector's storage, so data() is taken only afterwards.
    GrowToHold(encoded, total + count);
    ImageCopy(encoded.data() + total, from, count);
    total += count;
}

void WriteCodedSlots(const RoundRun& run, int r) {
    char name[64];
    for (int s = 0; s < run.geometry.N; ++s) {
        std::snprintf(name, sizeof name, "proj-%d-INTER-%d.pgm", r, s);
        run.out->pgm(name, run.projections.data() + s * run.geometry.slotStride, run.geometry.params[s].p,
                     run.geometry.rows());
    }
}

void RunCtxrounds2(RoundRun& run, const mojette::ImageSource& source, const Outputs& out) {
    StartRun(run, source, out);
    AllocateFirstRound(run, 0);
    ReadAndProject(run, source);
    long sum = 0, total = 0;
    double bits = 0;
    std::vector<int> extraData;
    for (int r = 0; r < run.rounds; ++r) {
        const int N = run.geometry.N, rows = run.geometry.rows(), p = run.lastP();
        // Kept from before MoveToNextSize changes the geometry: the last projection is still read
        // at this round's stride after it.
        const long stride = run.geometry.slotStride;
        int* const slots = run.projections.data();
        ctxrounds2::RoundValues* values = nullptr;
        // KeepProjected must see the bins before they are coded in place. The pointer leads into
        // the rounds2 vector and holds until the next round adds its entry.
        if (run.rounds2) values = &ctxrounds2::KeepProjected(run.slots(), *run.rounds2);
        const long size = ctxrounds2::inter_CONTEXT_prediction(slots, run.geometry.params.data(), N, rows, stride,
                                                               extraData, out, &run.counts,
                                                               values ? &values->reduced : nullptr);
        if (values) ctxrounds2::KeepCodes(run.slots(), r == run.rounds - 1, *values);
        out.reporter.extraData(size);
        // Adds the round before, whose total is still here; the final round adds its own below.
        // Totals of 100, 60 and 40 make sum 0, 100, 160 and then 200.
        sum += total;
        total = 0;
        for (int s = 0; s < N - 1; ++s)
            Gather(run.encoded, total, slots + s * stride, run.geometry.params[s].bins);
        Gather(run.encoded, total, extraData.data(), size);
        // The extra data stands in the spare slot, where the last raster's
        // tail lies, and is cleared there once gathered: the next image holds
        // 0 in its place.
        std::fill(slots + N * stride, slots + N * stride + std::min(size, stride), 0);
        WriteCodedSlots(run, r);
        if (r == run.rounds - 1) {
            Gather(run.encoded, total, slots + (N - 1) * stride, run.geometry.params[N - 1].bins);
            sum += total;
            bits += static_cast<double>(total) * run.entropy()(run.encoded.data(), total);
            ReportFinalFigures(run, bits, sum);
        } else {
            // Each round is weighed by the entropy of its own ints, so `bits` does not measure one
            // joined stream.
            bits += static_cast<double>(total) * run.entropy()(run.encoded.data(), total);
            const bool turned = MoveToNextSize(run);
            // Turning swaps the sides but not their product, so this is p * rows of the raster
            // just coded, which can pass the last slot's bins into the spare slot.
            const long pixels = static_cast<long>(run.geometry.P) * run.geometry.Q;
            ImageCopy(run.image.data(), slots + (N - 1) * stride, pixels);
            UndoCALICGreyLevels(run.image.data(), pixels);
            char name[64];
            std::snprintf(name, sizeof name, "image-%d.pgm", r);
            out.pgm(name, run.image.data(), p, rows);
            if (turned) {
                ImageTranspose(run.image.data(), run.geometry.Q, run.geometry.P);
                WriteRoundImage(run, r, true);
            }
            Project(run);
        }
    }
}

using RunBody = void (*)(RoundRun&, const mojette::ImageSource&, const Outputs&);

mojette::CoderResult Code(RunBody body, int P, int Q, int N, int rounds, const mojette::ImageSource& source,
                          const Outputs& out) {
    RoundRun run;
    SetRunArguments(run, P, Q, N, rounds);
    body(run, source, out);
    return run.result;
}

int Main(RunBody body, const ProgramHelp& help, int argc, char** argv) {
    return RunProgram(argc, argv, help, [&](const Outputs& out) {
        RoundRun run;
        ReadRunArguments(run, argc, argv);
        body(run, mojette::ImageSource::File(run.path), out);
    });
}

// The body is a template argument so that each instance is a plain function whose address a
// CoderEntry can hold; modeOrRounds is taken as the number of rounds.
template <RunBody body>
mojette::CoderResult RunRequest(const mojette::CoderRequest& r, const mojette::ImageSource& source,
                                const Outputs& out) {
    return Code(body, r.P, r.Q, r.N, r.modeOrRounds, source, out);
}

int CtxroundsMain(int argc, char** argv) { return Main(RunCtxrounds, kCtxroundsHelp, argc, argv); }

int Ctxrounds2Main(int argc, char** argv) { return Main(RunCtxrounds2, kCtxrounds2Help, argc, argv); }

}  // namespace

mojette::CoderResult CodeCtxrounds(int P, int Q, int N, int rounds, const mojette::ImageSource& source,
                                   const Outputs& out) {
    return Code(RunCtxrounds, P, Q, N, rounds, source, out);
}

mojette::CoderResult CodeCtxrounds2(int P, int Q, int N, int rounds, const mojette::ImageSource& source,
                                    const Outputs& out) {
    return Code(RunCtxrounds2, P, Q, N, rounds, source, out);
}

mojette::CoderEntry CtxroundsEntry() {
    return {"ctxrounds", &kCtxroundsHelp, true, &RunRequest<RunCtxrounds>, &CtxroundsMain};
}

mojette::CoderEntry Ctxrounds2Entry() {
    return {"ctxrounds2", &kCtxrounds2Help, true, &RunRequest<RunCtxrounds2>, &Ctxrounds2Main};
}

}  // namespace rounds

namespace ctxrounds {

EncodedStream EncodeStream(const int* pixels, int P, int Q, int N, int rounds) {
    CheckStreamArguments(P, Q, N, rounds);
    static const Outputs silent = Outputs::Silent();
    rounds::RoundRun run;
    rounds::SetRunArguments(run, P, Q, N, rounds);
    EncodedStream stream;
    // The run adds one entry each round straight to the result, so `stream` must stay in place
    // until the run ends.
    run.outside = &stream.outside;
    rounds::RunCtxrounds(run, mojette::ImageSource::Pixels({pixels, P, Q}), silent);
    long ints = 0;
    for (const long size : run.roundInts) ints += size;
    // The buffer can be longer than what was written, so it is cut to the sum of the rounds: 300,
    // 120 and 80 ints leave 500.
    run.encoded.resize(static_cast<std::size_t>(ints));
    stream.ints = std::move(run.encoded);
    stream.roundInts = std::move(run.roundInts);
    stream.transposed = Q > P;
    return stream;
}

}  // namespace ctxrounds

namespace ctxrounds2 {

// Returns what each round keeps for decoding and sets *estimateBits, which must not be null, to
// the sum of the rounds' entropy estimates.
std::vector<RoundValues> EncodeRounds(const int* pixels, int P, int Q, int N, int rounds, double* estimateBits) {
    ctxrounds::CheckStreamArguments(P, Q, N, rounds, "ctxrounds2");
    static const Outputs silent = Outputs::Silent();
    rounds::RoundRun run;
    rounds::SetRunArguments(run, P, Q, N, rounds);
    std::vector<RoundValues> values;
    run.rounds2 = &values;
    rounds::RunCtxrounds2(run, mojette::ImageSource::Pixels({pixels, P, Q}), silent);
    *estimateBits = run.result.codedBits;
    return values;
}

}  // namespace ctxrounds2
