#include "context/round_driver.hpp"

#include <algorithm>
#include <cstdio>

#include "context/coded_stream.hpp"
#include "context/context_coder.hpp"
#include "context/round_setup.hpp"
#include "lib/fatal.hpp"
#include "lib/image/buffer_ops.hpp"
#include "lib/image/pgm_file.hpp"
#include "lib/predict/residual_map.hpp"
#include "lib/stats/entropy.hpp"

namespace rounds {

namespace {

// Walks back over the last projection's values from the stream's last int,
// one raster position at a time from the end, stepping over the escape that
// precedes a value: an escaped value is shown less 256.
void ReadBackLastProjection(const std::vector<int>& stream, long last, int* image, int p, int rows) {
    long at = last;
    for (long c = static_cast<long>(rows) * p - 1; c >= 0; --c) {
        if (at >= 0 && stream[at] == kEscapeValue) --at;
        image[c] = at >= 0 ? stream[at] : 0;
        --at;
    }
}

void WriteRoundImage(const RoundRun& run, int r, bool turned) {
    char path[64];
    std::snprintf(path, sizeof path, turned ? "./output/image-%d-T.pgm" : "./output/image-%d.pgm", r);
    WritePGM(path, run.image.data(), run.P, run.Q);
}

void RunCtxrounds(int argc, char** argv) {
    RoundRun run;
    ReadRoundArguments(run, argc, argv);
    // The final round reads its last projection's codes back into the image
    // buffer; a small image with a large N makes them more than its pixels.
    AllocateFirstRound(run, run.rounds > 0 ? FinalRasterCells({run.P, run.Q}, run.N, run.rounds) : 0);
    ReadAndProject(run);
    long pos = 0;
    const long imageCells = static_cast<long>(run.image.size());
    for (int r = 0; r < run.rounds; ++r) {
        const int rows = run.rows(), p = run.lastP();
        const bool final = r == run.rounds - 1;
        const long size = ctxrounds::inter_CONTEXT_prediction(run.image.data(), imageCells, run.encoded, pos,
                                                              run.projections.data(), run.params.data(), run.N,
                                                              rows, run.maxBins, final ? 0 : 1);
        std::printf("\n-------- extra %12ld bytes in round %2d\n", size, r);
        if (final) {
            ReadBackLastProjection(run.encoded, pos + size - 1, run.image.data(), p, rows);
            WritePGM("./output/last-proj.pgm", run.image.data(), p, run.params[run.N - 1].bins / p);
            pos += size;
            const double bits = static_cast<double>(pos) * Entropy(run.encoded.data(), pos);
            PrintFinalFigures(run, bits, pos);
        } else {
            pos += size;
            const bool turned = MoveToNextSize(run);
            if (turned) ImageTranspose(run.image.data(), run.Q, run.P);
            WriteRoundImage(run, r, turned);
            Project(run);
        }
    }
}

// Appends `count` ints to the gathered codes of a round, growing the buffer
// as needed.
void Gather(std::vector<int>& encoded, long& total, const int* from, long count) {
    if (total + count > static_cast<long>(encoded.size()))
        encoded.resize(static_cast<std::size_t>(std::max(total + count, 2 * static_cast<long>(encoded.size()))), 0);
    ImageCopy(encoded.data() + total, from, count);
    total += count;
}

void WriteCodedSlots(const RoundRun& run, int r) {
    char path[64];
    for (int s = 0; s < run.N; ++s) {
        std::snprintf(path, sizeof path, "./output/proj-%d-INTER-%d.pgm", r, s);
        WritePGM(path, run.projections.data() + s * run.maxBins, run.params[s].p, run.rows());
    }
}

void RunCtxrounds2(int argc, char** argv) {
    RoundRun run;
    ReadRoundArguments(run, argc, argv);
    AllocateFirstRound(run, 0);
    ReadAndProject(run);
    long sum = 0, total = 0;
    double bits = 0;
    std::vector<int> extraData;
    for (int r = 0; r < run.rounds; ++r) {
        const int N = run.N, rows = run.rows(), p = run.lastP();
        const long stride = run.maxBins;
        int* const slots = run.projections.data();
        const long size =
            ctxrounds2::inter_CONTEXT_prediction(slots, run.params.data(), N, rows, stride, extraData);
        std::printf("\n-------- extra data is %ld bytes\n", size);
        sum += total;
        total = 0;
        for (int s = 0; s < N - 1; ++s) Gather(run.encoded, total, slots + s * stride, run.params[s].bins);
        Gather(run.encoded, total, extraData.data(), size);
        // The extra data stands in the spare slot, where the last raster's
        // tail lies, and is cleared there once gathered: the next image holds
        // 0 in its place.
        std::fill(slots + N * stride, slots + N * stride + std::min(size, stride), 0);
        WriteCodedSlots(run, r);
        if (r == run.rounds - 1) {
            Gather(run.encoded, total, slots + (N - 1) * stride, run.params[N - 1].bins);
            sum += total;
            bits += static_cast<double>(total) * Entropy(run.encoded.data(), total);
            PrintFinalFigures(run, bits, sum);
        } else {
            bits += static_cast<double>(total) * Entropy(run.encoded.data(), total);
            const bool turned = MoveToNextSize(run);
            const long pixels = static_cast<long>(run.P) * run.Q;
            ImageCopy(run.image.data(), slots + (N - 1) * stride, pixels);
            UndoCALICGreyLevels(run.image.data(), pixels);
            char path[64];
            std::snprintf(path, sizeof path, "./output/image-%d.pgm", r);
            WritePGM(path, run.image.data(), p, rows);
            if (turned) {
                ImageTranspose(run.image.data(), run.Q, run.P);
                WriteRoundImage(run, r, true);
            }
            Project(run);
        }
    }
}

}  // namespace

int CtxroundsMain(int argc, char** argv) {
    return RunProgram([&] { RunCtxrounds(argc, argv); });
}

int Ctxrounds2Main(int argc, char** argv) {
    return RunProgram([&] { RunCtxrounds2(argc, argv); });
}

}  // namespace rounds
