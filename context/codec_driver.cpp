#include "context/codec_driver.hpp"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <utility>

#include "context/codec_stream.hpp"
#include "context/coded_stream.hpp"
#include "context/context_coder.hpp"
#include "context/context_decoder.hpp"
#include "context/round_help.hpp"
#include "context/round_setup.hpp"
#include "lib/fatal.hpp"
#include "lib/image/buffer_ops.hpp"
#include "lib/image/page_release.hpp"
#include "lib/mojette/inverse.hpp"
#include "lib/mojette/projection.hpp"
#include "report/program_main.hpp"
#include "single/arguments.hpp"
#include "single/raster.hpp"
#include "single/run_buffers.hpp"

namespace ctxcodec {

namespace {

using rounds::ImageSize;
using rounds::RoundRun;

// The run as the round drivers keep it, with ctxcodec's own: the plan, and
// the ints of the coded stream in use. run.geometry.P and run.geometry.Q are the current
// round's size, run.geometry.slotStride its planned slot stride, run.encoded the stream.
struct Codec {
    RoundRun run;
    RoundPlan plan;
    long total = 0;
    // Round 0's image as read, to check the rebuilt one against: grey levels
    // 0 to 255, so a byte each. Kept by a round trip only.
    std::vector<unsigned char> input;
    bool keepsInput = false;
    // EncodeStream's run: it prints and writes nothing, so the figures and
    // files only those need (the input rebuilt from its projections, the
    // entropies, the final codes read back) are not made.
    bool streamOnly = false;

    const Outputs& out() const { return *run.out; }
};

void CheckArguments(RoundRun& run) {
    // The limits hold for the image on its side: a portrait image is coded P wide.
    single::CheckImageAndProjections(run.geometry.P, run.geometry.Q, run.geometry.N, 2);
    if (run.rounds < 1 || run.rounds > rounds::kMaxRounds)
        Fatal("ERROR: number of rounds %d is outside the allowed range 1 to %d.\n", run.rounds,
              rounds::kMaxRounds);
    single::CheckBufferSizes(run.geometry.P, run.geometry.Q, run.geometry.N,
                             rounds::LargestBinsOf({run.geometry.P, run.geometry.Q}, run.geometry.N));
    run.inputPixels = static_cast<long>(run.geometry.P) * run.geometry.Q;
}

// The geometry of the current size, with round r's planned stride.
void SetGeometry(Codec& c, int r) {
    rounds::SetGeometry(c.run);
    c.run.geometry.slotStride = c.plan.strides[r];
}

int* LastSlot(Codec& c) { return c.run.projections.data() + (c.run.geometry.N - 1L) * c.run.geometry.slotStride; }

void Project(Codec& c) {
    RoundRun& run = c.run;
    given_stride::MojetteProject(run.projections.data(), run.geometry.N, run.geometry.slotStride,
                                 run.geometry.params.data(), run.image.data(), run.geometry.P, run.geometry.Q);
}

void Rebuild(Codec& c, int* destination) {
    RoundRun& run = c.run;
    InvMojetteProjectConstQ(destination, run.projections.data(), run.geometry.N, run.geometry.slotStride,
                            run.geometry.params.data(), run.geometry.P, run.geometry.Q, run.reporter());
}

void ReportFileSize(const Codec& c) { c.run.reporter().fileSize(c.total); }

// Room for `count` more ints after the data in use.
int* StreamRoom(Codec& c, long count) {
    GrowToHold(c.run.encoded, c.total + count);
    return c.run.encoded.data() + c.total;
}

std::string RoundFile(const char* pattern, int r) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, r);
    return name;
}

// The plan of a checked run, refused when a round would not fit.
void Plan(Codec& c) {
    RoundRun& run = c.run;
    c.plan = PlanRounds(run.geometry.P, run.geometry.Q, run.geometry.N, run.rounds);
    single::CheckBufferSizes(run.geometry.P, run.geometry.Q, run.geometry.N, c.plan.largestStride);
}

// The image and the projections; the decoder alone needs the projections
// only. The slots are sized for the round of the largest stride, with a
// spare one that the last raster only ends in: the pages no round writes
// (most of the spare slot, 1 in N + 1 of the buffer; slot tails past their
// bins) cost no memory.
void Allocate(Codec& c, long imageCells) {
    single::AllocateRunBuffers(c.run, imageCells, (c.run.geometry.N + 1L) * c.plan.largestStride, 0);
    ReleasePages(c.run.projections.data(), c.run.projections.size());
}

// Capacity for the stream of a planned run: `coded` ints of coded data, and
// the image of every round, which the decoder appends as it rebuilds them.
// Reserved once, so that the stream never doubles beside a copy of itself,
// and left untouched, so that the pages it never reaches cost no memory. A
// stream beyond it (escapes) or a reserve that cannot be had leaves the
// stream to grow as it needs.
void ReserveStream(Codec& c, long coded) {
    long ints = coded;
    for (const ImageSize& size : c.plan.sizes) ints += static_cast<long>(size.P) * size.Q;
    try {
        c.run.encoded.reserve(static_cast<std::size_t>(ints));
    } catch (const std::bad_alloc&) {
    }
}

// One int a bin of every round: the coded data of an image without escapes.
long CodedBins(const Codec& c) {
    long ints = 0;
    for (const long stride : c.plan.strides) ints += (c.run.geometry.N + 1L) * stride;
    return ints;
}

// The coder's own refusal of a grey level its error mapping cannot take.
void CheckLevels(const RoundRun& run, const mojette::ImageSource& source) {
    // The coder's error mapping is one to one for bins of 8-bit pixels only.
    for (long k = 0; k < run.inputPixels; ++k)
        if (run.image[k] > 255)
            Fatal("ERROR: %s holds grey level %d; ctxcodec codes images of grey levels 0 to 255.\n",
                  source.path()[0] ? source.path() : "the image", run.image[k]);
}

void Start(Codec& c, const mojette::ImageSource& source) {
    RoundRun& run = c.run;
    CheckArguments(run);
    Plan(c);
    c.out().files.requireFolder();
    source.checkSize(run.givenP, run.givenQ, run.reporter());
    SetGeometry(c, 0);
    Allocate(c, run.inputPixels);
    ReserveStream(c, CodedBins(c));

    source.read(run.image.data(), run.givenP, run.givenQ, run.reporter());
    CheckLevels(run, source);
    if (run.transposed) ImageTranspose(run.image.data(), run.geometry.Q, run.geometry.P);
    if (c.keepsInput) c.input.assign(run.image.begin(), run.image.begin() + run.inputPixels);
    c.out().pgm("image.pgm", run.image.data(), run.geometry.P, run.geometry.Q);
    run.imageBits = static_cast<double>(run.inputPixels) * run.entropy()(run.image.data(), run.inputPixels);
    run.reporter().imageRatio(100.0 * run.imageBits / (8.0 * run.inputPixels));

    Project(c);
    Rebuild(c, run.image.data());
    c.out().pgm("pre-img.pgm", run.image.data(), run.geometry.P, run.geometry.Q);
    Project(c);
}

// EncodeStream's start: the caller's pixels become round 0's image, and
// its projections are made once. (The program rebuilds the input from them
// and projects that again, to show it: the same image, the same bins.)
void StartStream(Codec& c, std::vector<int> pixels) {
    RoundRun& run = c.run;
    CheckArguments(run);
    Plan(c);
    if (static_cast<long>(pixels.size()) != run.inputPixels)
        Fatal("ERROR: %zu pixels given for a %d by %d image.\n", pixels.size(), run.givenP, run.givenQ);
    SetGeometry(c, 0);
    run.image = std::move(pixels);
    CheckLevels(run, mojette::ImageSource::Pixels({run.image.data(), run.givenP, run.givenQ}));
    Allocate(c, 0);
    ReserveStream(c, CodedBins(c));
    if (run.transposed) ImageTranspose(run.image.data(), run.geometry.Q, run.geometry.P);
    Project(c);
}

// One round of the coder: its data go to the stream after the data in use.
long CodeRound(Codec& c, int flag) {
    RoundRun& run = c.run;
    const context::StreamRound round{run.encoded, c.total, flag != 0, run.image.data(),
                                     static_cast<long>(run.image.size()), c.streamOnly};
    return context::CodecStreamRound(run.slots(), round, c.out(), &run.counts);
}

// The final round's last projection, read back from the stream's end: every
// 1000 in front of a value adds 256.
std::vector<int> ReadBackLastCodes(Codec& c, long size) {
    RoundRun& run = c.run;
    const int N = run.geometry.N;
    const single::ProjectionBuffer buffer(run.projections.data(), run.geometry.params.data(), N,
                                          run.geometry.rows(), run.geometry.slotStride);
    const long cells = single::RasterOf(buffer, N - 1, run.lastP()).cells;
    std::vector<int> codes(static_cast<std::size_t>(run.geometry.rows()) * run.lastP(), 0);
    ReadBackLastProjection<true>(run.encoded.data(), c.total, c.total + size - 1, cells, codes.data());
    return codes;
}

void ReportAdded(const Codec& c, long size, int r) {
    c.run.reporter().roundAdded(size, r, c.run.geometry.P, c.run.geometry.Q);
}

void EncodeFinalRound(Codec& c, int r) {
    RoundRun& run = c.run;
    const long size = CodeRound(c, 0);
    if (c.streamOnly) {
        c.total += size;
        return;
    }
    ReportAdded(c, size, r);
    // Read into a buffer of its own: with a large N the raster can hold
    // more cells than the image buffer.
    const std::vector<int> codes = ReadBackLastCodes(c, size);
    c.out().pgm("last-proj.pgm", codes.data(), run.lastP(),
                run.geometry.params[run.geometry.N - 1].bins / run.lastP());
    c.total += size;
    ReportFileSize(c);
    const double bits = static_cast<double>(c.total) * run.entropy()(run.encoded.data(), c.total);
    rounds::ReportFinalFigures(run, bits, c.total);
}

void EncodeRound(Codec& c, int r) {
    RoundRun& run = c.run;
    const long size = CodeRound(c, 1);
    ReportAdded(c, size, r);
    c.total += size;
    ReportFileSize(c);
    const bool turned = rounds::MoveToNextSize(run);
    run.geometry.slotStride = c.plan.strides[r + 1];
    if (turned) {
        ImageTranspose(run.image.data(), run.geometry.Q, run.geometry.P);
        c.out().pgm(RoundFile("image-%d-T.pgm", r), run.image.data(), run.geometry.P, run.geometry.Q);
    } else {
        c.out().pgm(RoundFile("image-%d.pgm", r), run.image.data(), run.geometry.P, run.geometry.Q);
    }
    Project(c);
}

// Once round 0's projections are made its image lives on in them alone: the
// image buffer shrinks to the largest later round's, that each continuing
// round writes its next image into, and goes when one round codes all.
void ShrinkImageBuffer(Codec& c) {
    long cells = 0;
    for (std::size_t r = 1; r < c.plan.sizes.size(); ++r)
        cells = std::max(cells, static_cast<long>(c.plan.sizes[r].P) * c.plan.sizes[r].Q);
    std::vector<int>().swap(c.run.image);
    if (cells > 0) c.run.image = single::AllocateCells(cells, "ERROR: Image memory could not be allocated.\n");
}

void Encode(Codec& c) {
    ShrinkImageBuffer(c);
    const int L = c.run.rounds;
    for (int r = 0; r < L; ++r) {
        c.out().pgm(RoundFile("last-proj-%d.pgm", r), LastSlot(c), c.run.lastP(), c.run.geometry.rows());
        if (r == L - 1) {
            EncodeFinalRound(c, r);
        } else {
            EncodeRound(c, r);
        }
    }
}

void ReportRemoved(const Codec& c, long before, int r) {
    c.run.reporter().roundRemoved(before - c.total, r, c.run.geometry.P, c.run.geometry.Q);
    ReportFileSize(c);
}

// The image of round r + 1 lies just before the end of the data: turn it
// back to the raster layout of round r's last projection, as the coder made
// it.
void TurnBackNextImage(Codec& c, int r) {
    RoundRun& run = c.run;
    // A damaged stream can leave less than the image it should end with.
    if (c.total < static_cast<long>(run.geometry.P) * run.geometry.Q)
        Fatal("ERROR: the coded stream ends %ld ints into round %d's %d by %d image.\n", c.total, r + 1,
              run.geometry.P, run.geometry.Q);
    int* next = run.encoded.data() + c.total - static_cast<long>(run.geometry.P) * run.geometry.Q;
    bool turned;
    rounds::NextImageSize(c.plan.sizes[r], run.geometry.N, &turned);
    if (turned) {
        ImageTranspose(next, run.geometry.P, run.geometry.Q);
        c.out().pgm(RoundFile("image-%d-T-R.pgm", r), next, run.geometry.Q, run.geometry.P);
    } else {
        c.out().pgm(RoundFile("image-%d-R.pgm", r), next, run.geometry.P, run.geometry.Q);
    }
}

void DecodeRound(Codec& c, int r) {
    RoundRun& run = c.run;
    const long before = c.total;
    int flag = 0;
    if (r < run.rounds - 1) {
        TurnBackNextImage(c, r);
        run.geometry.P = c.plan.sizes[r].P;
        run.geometry.Q = c.plan.sizes[r].Q;
        run.reporter().roundSize(run.geometry.P, run.geometry.Q);
        SetGeometry(c, r);
        flag = 1;
    }
    c.total = inter_CONTEXT_reconstruction(run.projections.data(), run.encoded.data(), c.total,
                                           run.geometry.params.data(), run.geometry.N, run.geometry.rows(),
                                           run.geometry.slotStride, flag, run.reporter());
    ReportRemoved(c, before, r);
    c.out().pgm(RoundFile("last-proj-%d-R.pgm", r), LastSlot(c), run.lastP(), run.geometry.rows());
    const long pixels = static_cast<long>(run.geometry.P) * run.geometry.Q;
    int* rebuilt = StreamRoom(c, pixels);
    Rebuild(c, rebuilt);
    c.out().pgm(RoundFile("image-%d-R.pgm", r), rebuilt, run.geometry.P, run.geometry.Q);
    c.total += pixels;
    ReportFileSize(c);
}

}  // namespace

RoundPlan PlanRounds(int P, int Q, int N, int rounds) {
    RoundPlan plan;
    const ImageSize first{P, Q};
    const long pixels = static_cast<long>(P) * Q;
    const long firstStride = rounds::LargestBinsOf(first, N);
    auto add = [&](ImageSize size) {
        plan.sizes.push_back(size);
        plan.strides.push_back(std::max(firstStride, rounds::LargestBinsOf(size, N)));
        plan.largestStride = std::max(plan.largestStride, plan.strides.back());
    };
    if (rounds > 0) add(first);
    // Every round is planned, repeated sizes too: each keeps its own entry.
    rounds::ForEachLaterRound(first, N, rounds, [&](const rounds::LaterRound& later) {
        if (later.pixels > pixels)
            Fatal("ERROR: round %d would code a %d by %d image made from round %d's %d by %d image, "
                  "more than the %ld pixels of the first round's image buffer; use fewer rounds.\n",
                  later.r, later.size.P, later.size.Q, later.r - 1, later.previous.P, later.previous.Q, pixels);
        add(later.size);
        return true;
    });
    return plan;
}

namespace {

const Outputs& Silent() {
    static const Outputs silent = Outputs::Silent();
    return silent;
}

void Decode(Codec& c) {
    for (int r = c.run.rounds - 1; r >= 0; --r) DecodeRound(c, r);
}

// Round 0's image closes the buffer; anything before it is data left undecoded.
long Remaining(const Codec& c) { return c.total - static_cast<long>(c.run.geometry.P) * c.run.geometry.Q; }

mojette::CoderResult RoundTripOf(Codec& c, const mojette::ImageSource& source, RoundTrip* trip) {
    c.keepsInput = true;
    Start(c, source);
    if (trip) {
        trip->size = {c.run.geometry.P, c.run.geometry.Q};
        trip->pre = c.run.image;
    }
    Encode(c);
    Decode(c);
    const long remaining = Remaining(c);
    const auto rebuilt = c.run.encoded.begin() + remaining;
    mojette::CoderResult& result = c.run.result;
    result.checksRebuild = true;
    result.rebuilt = remaining == 0 && std::equal(c.input.begin(), c.input.end(), rebuilt);
    if (trip) {
        trip->remaining = remaining;
        trip->rebuilt.assign(rebuilt, c.run.encoded.begin() + c.total);
    }
    return result;
}

// The run of the command line P Q image N rounds through `out`.
void RunCommandLine(int argc, char** argv, const Outputs& out, RoundTrip* trip) {
    Codec c;
    rounds::ReadRunArguments(c.run, argc, argv);
    c.run.out = &out;
    RoundTripOf(c, mojette::ImageSource::File(c.run.path), trip);
}

}  // namespace

mojette::CoderResult CodeRoundTrip(int P, int Q, int N, int rounds, const mojette::ImageSource& source,
                                   const Outputs& out, RoundTrip* trip) {
    Codec c;
    rounds::SetRunArguments(c.run, P, Q, N, rounds);
    c.run.out = &out;
    return RoundTripOf(c, source, trip);
}

void RunCodec(int argc, char** argv, RoundTrip* trip) { RunCommandLine(argc, argv, Outputs::Console(), trip); }

EncodedStream EncodeStream(std::vector<int> pixels, int P, int Q, int N, int rounds) {
    Codec c;
    rounds::SetRunArguments(c.run, P, Q, N, rounds);
    c.run.out = &Silent();
    c.streamOnly = true;
    StartStream(c, std::move(pixels));
    Encode(c);
    c.run.encoded.resize(static_cast<std::size_t>(c.total));
    return {std::move(c.run.encoded), Q > P};
}

std::vector<int> DecodeStream(std::vector<int> ints, int P, int Q, int N, int rounds) {
    Codec c;
    rounds::SetRunArguments(c.run, P, Q, N, rounds);
    c.run.out = &Silent();
    CheckArguments(c.run);
    Plan(c);
    // The stream moves to a buffer with room for the rebuilt images before
    // the projections are had, and its first copy goes.
    c.total = static_cast<long>(ints.size());
    ReserveStream(c, c.total);
    c.run.encoded.assign(ints.begin(), ints.end());
    std::vector<int>().swap(ints);
    Allocate(c, 0);
    const int last = rounds - 1;
    c.run.geometry.P = c.plan.sizes[last].P;
    c.run.geometry.Q = c.plan.sizes[last].Q;
    SetGeometry(c, last);
    Decode(c);
    const long remaining = Remaining(c);
    if (remaining != 0)
        Fatal("ERROR: the coded stream holds %ld ints that no round decodes.\n", remaining);
    // The rebuilt image fills the front of the stream's buffer: it is the result.
    std::vector<int> image = std::move(c.run.encoded);
    image.resize(static_cast<std::size_t>(c.total));
    // Back to the input's orientation: round 0 coded it on its side.
    if (Q > P) ImageTranspose(image.data(), c.run.geometry.P, c.run.geometry.Q);
    return image;
}

int Main(int argc, char** argv) {
    return RunProgram(argc, argv, rounds::kCtxcodecHelp,
                      [&](const Outputs& out) { RunCommandLine(argc, argv, out, nullptr); });
}

namespace {
mojette::CoderResult RunRequest(const mojette::CoderRequest& r, const mojette::ImageSource& source,
                                const Outputs& out) {
    return CodeRoundTrip(r.P, r.Q, r.N, r.modeOrRounds, source, out);
}
}  // namespace

mojette::CoderEntry Entry() { return {"ctxcodec", &rounds::kCtxcodecHelp, true, &RunRequest, &Main}; }

}  // namespace ctxcodec
