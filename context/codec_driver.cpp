#include "context/codec_driver.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "context/coded_stream.hpp"
#include "context/context_coder.hpp"
#include "context/context_decoder.hpp"
#include "lib/fatal.hpp"
#include "lib/image/buffer_ops.hpp"
#include "lib/image/pgm_file.hpp"
#include "lib/mojette/inverse.hpp"
#include "lib/mojette/projection.hpp"
#include "lib/stats/entropy.hpp"
#include "single/arguments.hpp"
#include "single/directions.hpp"
#include "single/driver.hpp"
#include "single/raster.hpp"

namespace ctxcodec {

namespace {

long LastDirection(int P, int N) { return single::LargestDirection(single::DirectionSet::Consecutive, P, N); }

long OwnMaxBins(RoundSize size, int N) {
    return single::LargestBins(single::DirectionSet::Consecutive, size.P, size.Q, N);
}

// The geometry of one round: directions recomputed from its P, records for
// N + 1 projections (the last stays zero), and its raster height.
struct Geometry {
    std::vector<ProjParam> params;
    int rows = 0;
    int pLast = 0;
    long stride = 0;
};

void SetGeometry(Geometry& g, RoundSize size, int N, long stride) {
    const std::vector<int> directions = single::MakeDirections(single::DirectionSet::Consecutive, size.P, N);
    g.params.assign(N + 1, ProjParam{});
    MojetteProjectionPARAM(g.params.data(), N, directions.data(), size.P, size.Q);
    g.rows = size.Q + N - 1;
    g.pLast = g.params[N - 1].p;
    g.stride = stride;
}

struct Arguments {
    int P = 0, Q = 0, N = 0, rounds = 0;
    const char* path = "";
    bool transposed = false;
};

Arguments ReadArguments(int argc, char** argv) {
    Arguments a;
    a.P = single::ReadIntArgument(argc, argv, 1, "ERROR: could not read in image width, P.\n");
    a.Q = single::ReadIntArgument(argc, argv, 2, "ERROR: could not read in image height, Q.\n");
    a.path = argc > 3 ? argv[3] : "";
    a.N = single::ReadIntArgument(argc, argv, 4, "ERROR: could not read in nunber of projections\n");
    a.rounds = single::ReadIntArgument(argc, argv, 5, "ERROR: could not read in nunber of loops\n");
    if (a.Q > a.P) {
        std::swap(a.P, a.Q);
        a.transposed = true;
    }
    // The limits hold for the image on its side: a portrait image is coded P wide.
    single::CheckImageAndProjections(a.P, a.Q, a.N, 2);
    if (a.rounds < 1 || a.rounds > kMaxRounds)
        Fatal("ERROR: number of rounds %d is outside the allowed range 1 to %d.\n", a.rounds, kMaxRounds);
    return a;
}

// Everything a run owns: the buffers of the first round, the coded stream and
// the geometry of the round in hand.
struct Codec {
    Arguments args;
    RoundPlan plan;
    RoundSize size;
    Geometry g;
    std::vector<int> image, projections, stream;
    long total = 0;  // ints of the stream in use
    double imageBits = 0;
    long pixels0 = 0;  // the input's pixel count
};

int* LastSlot(Codec& c) { return c.projections.data() + (c.args.N - 1L) * c.g.stride; }

void Project(Codec& c, const int* image) {
    given_stride::MojetteProject(c.projections.data(), c.args.N, c.g.stride, c.g.params.data(), image,
                                 c.size.P, c.size.Q);
}

void Rebuild(Codec& c, int* destination) {
    InvMojetteProjectConstQ(destination, c.projections.data(), c.args.N, c.g.stride, c.g.params.data(),
                            c.size.P, c.size.Q);
}

void PrintFileSize(const Codec& c) { std::printf("FILESIZE = %10ld bytes\n", c.total); }

// Room for `count` more ints after the data in use.
int* StreamRoom(Codec& c, long count) {
    if (static_cast<long>(c.stream.size()) < c.total + count)
        c.stream.resize(std::max<std::size_t>(c.total + count, 2 * c.stream.size()), 0);
    return c.stream.data() + c.total;
}

std::string RoundFile(const char* pattern, int r) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, r);
    return name;
}

void Start(Codec& c, int argc, char** argv) {
    c.args = ReadArguments(argc, argv);
    const int N = c.args.N;
    c.size = {c.args.P, c.args.Q};
    single::CheckBufferSizes(c.size.P, c.size.Q, N, OwnMaxBins(c.size, N));
    c.plan = PlanRounds(c.size.P, c.size.Q, N, c.args.rounds);
    single::CheckBufferSizes(c.size.P, c.size.Q, N, c.plan.largestStride);
    c.pixels0 = static_cast<long>(c.size.P) * c.size.Q;

    c.image = single::AllocateCells(c.pixels0, "ERROR: Image memory could not be allocated.\n");
    SetGeometry(c.g, c.size, N, c.plan.strides[0]);
    c.projections = single::AllocateCells((N + 1L) * c.plan.largestStride,
                                          "ERROR: Projection memory could not be allocated.\n");
    c.stream = single::AllocateCells((N + 1L) * c.plan.strides[0],
                                     "ERROR: Projection Encoded memory could not be allocated.\n");

    ReadPGM(c.args.path, c.image.data(), c.pixels0);
    // The coder's error mapping is one to one for bins of 8-bit pixels only.
    for (long k = 0; k < c.pixels0; ++k)
        if (c.image[k] > 255)
            Fatal("ERROR: %s holds grey level %d; ctxcodec codes images of grey levels 0 to 255.\n",
                  c.args.path, c.image[k]);
    if (c.args.transposed) ImageTranspose(c.image.data(), c.size.Q, c.size.P);
    WritePGM("./output/image.pgm", c.image.data(), c.size.P, c.size.Q);
    c.imageBits = static_cast<double>(c.pixels0) * Entropy(c.image.data(), c.pixels0);
    std::printf("Image compression ratio = %7.2f\n", 100.0 * c.imageBits / (8.0 * c.pixels0));

    Project(c, c.image.data());
    Rebuild(c, c.image.data());
    WritePGM("./output/pre-img.pgm", c.image.data(), c.size.P, c.size.Q);
    Project(c, c.image.data());
}

// One round of the coder: its data go to the stream after the data in use.
long CodeRound(Codec& c, int flag) {
    return ctxcodec::inter_CONTEXT_prediction(c.image.data(), static_cast<long>(c.image.size()), c.stream,
                                              c.total, c.projections.data(), c.g.params.data(), c.args.N,
                                              c.g.rows, c.g.stride, flag);
}

// The final round's last projection, read back from the stream's end: every
// 1000 in front of a value adds 256.
std::vector<int> ReadBackLastCodes(const Codec& c, long size) {
    const int N = c.args.N;
    const single::SlotBuffer buffer(const_cast<int*>(c.projections.data()), N, c.g.stride);
    const long cells = single::RasterOf(buffer, c.g.params.data(), N - 1, c.g.rows, c.g.pLast).cells;
    std::vector<int> codes(static_cast<std::size_t>(c.g.rows) * c.g.pLast, 0);
    long position = c.total + size - 1;
    for (long cell = cells - 1; cell >= 0; --cell)
        codes[cell] = ReadValueBackward(c.stream.data(), c.total, position);
    return codes;
}

void EncodeFinalRound(Codec& c, int r) {
    const long size = CodeRound(c, 0);
    std::printf("\n-------- added %12ld bytes in round %2d, P = %d, Q = %d\n", size, r, c.size.P, c.size.Q);
    const std::vector<int> codes = ReadBackLastCodes(c, size);
    WritePGM("./output/last-proj.pgm", codes.data(), c.g.pLast, c.g.params[c.args.N - 1].bins / c.g.pLast);
    c.total += size;
    PrintFileSize(c);
    const double bits = static_cast<double>(c.total) * Entropy(c.stream.data(), c.total);
    std::printf("Inter-enc. compression ratio =  %7.2f  or  %7.2f  (%7.2f bpp or %7.2f bpb)\n",
                100.0 * bits / c.imageBits, 100.0 * bits / (8.0 * c.pixels0), bits / c.pixels0,
                bits / c.total);
    std::printf("filesize is %ld bins increased from %ld pixels a ratio of %7.2f\n", c.total, c.pixels0,
                static_cast<double>(c.total) / c.pixels0);
}

void EncodeRound(Codec& c, int r) {
    const long size = CodeRound(c, 1);
    std::printf("\n-------- added %12ld bytes in round %2d, P = %d, Q = %d\n", size, r, c.size.P, c.size.Q);
    c.total += size;
    PrintFileSize(c);
    bool turned;
    c.size = NextRoundSize(c.size, c.args.N, &turned);
    std::printf("P = %d, Q = %d\n", c.size.P, c.size.Q);
    SetGeometry(c.g, c.size, c.args.N, c.plan.strides[r + 1]);
    if (turned) {
        ImageTranspose(c.image.data(), c.size.Q, c.size.P);
        WritePGM(RoundFile("./output/image-%d-T.pgm", r).c_str(), c.image.data(), c.size.P, c.size.Q);
    } else {
        WritePGM(RoundFile("./output/image-%d.pgm", r).c_str(), c.image.data(), c.size.P, c.size.Q);
    }
    Project(c, c.image.data());
}

void Encode(Codec& c) {
    const int L = c.args.rounds;
    for (int r = 0; r < L; ++r) {
        WritePGM(RoundFile("./output/last-proj-%d.pgm", r).c_str(), LastSlot(c), c.g.pLast, c.g.rows);
        if (r == L - 1) {
            EncodeFinalRound(c, r);
        } else {
            EncodeRound(c, r);
        }
    }
}

void PrintRemoved(const Codec& c, long before, int r) {
    std::printf("\n-------- removed %12ld bytes in round %2d, P = %d, Q = %d\n", before - c.total, r, c.size.P,
                c.size.Q);
    PrintFileSize(c);
}

// The image of round r + 1 lies just before the end of the data: turn it
// back to the raster layout of round r's last projection.
void TurnBackNextImage(Codec& c, int r) {
    int* next = c.stream.data() + c.total - static_cast<long>(c.size.P) * c.size.Q;
    bool turned;
    NextRoundSize(c.plan.sizes[r], c.args.N, &turned);
    if (turned) {
        ImageTranspose(next, c.size.P, c.size.Q);
        WritePGM(RoundFile("./output/image-%d-T-R.pgm", r).c_str(), next, c.size.Q, c.size.P);
    } else {
        WritePGM(RoundFile("./output/image-%d-R.pgm", r).c_str(), next, c.size.P, c.size.Q);
    }
}

void DecodeRound(Codec& c, int r) {
    const int N = c.args.N;
    const long before = c.total;
    if (r == c.args.rounds - 1) {
        c.total = inter_CONTEXT_reconstruction(c.projections.data(), c.stream.data(), c.total,
                                               c.g.params.data(), N, c.g.rows, c.g.stride, 0);
    } else {
        TurnBackNextImage(c, r);
        c.size = c.plan.sizes[r];
        std::printf("P = %d, Q = %d\n", c.size.P, c.size.Q);
        SetGeometry(c.g, c.size, N, c.plan.strides[r]);
        c.total = inter_CONTEXT_reconstruction(c.projections.data(), c.stream.data(), c.total,
                                               c.g.params.data(), N, c.g.rows, c.g.stride, 1);
    }
    PrintRemoved(c, before, r);
    WritePGM(RoundFile("./output/last-proj-%d-R.pgm", r).c_str(), LastSlot(c), c.g.pLast, c.g.rows);
    const long pixels = static_cast<long>(c.size.P) * c.size.Q;
    int* rebuilt = StreamRoom(c, pixels);
    Rebuild(c, rebuilt);
    WritePGM(RoundFile("./output/image-%d-R.pgm", r).c_str(), rebuilt, c.size.P, c.size.Q);
    c.total += pixels;
    PrintFileSize(c);
}

}  // namespace

RoundSize NextRoundSize(RoundSize size, int N, bool* turned) {
    const int rows = size.Q + N - 1;
    const int columns = static_cast<int>(LastDirection(size.P, N));
    *turned = rows >= columns;
    return *turned ? RoundSize{rows, columns} : RoundSize{columns, rows};
}

RoundPlan PlanRounds(int P, int Q, int N, int rounds) {
    RoundPlan plan;
    RoundSize size{P, Q};
    const long first = static_cast<long>(P) * Q;
    const long firstStride = OwnMaxBins(size, N);
    for (int r = 0; r < rounds; ++r) {
        if (r > 0) {
            bool turned;
            const RoundSize previous = size;
            size = NextRoundSize(size, N, &turned);
            if (static_cast<long>(size.P) * size.Q > first)
                Fatal("ERROR: round %d would code a %d by %d image made from round %d's %d by %d image, "
                      "more than the %ld pixels of the first round's image buffer; use fewer rounds.\n",
                      r, size.P, size.Q, r - 1, previous.P, previous.Q, first);
        }
        plan.sizes.push_back(size);
        plan.strides.push_back(std::max(firstStride, OwnMaxBins(size, N)));
        plan.largestStride = std::max(plan.largestStride, plan.strides.back());
    }
    return plan;
}

void RunCodec(int argc, char** argv, RoundTrip* trip) {
    Codec c;
    Start(c, argc, argv);
    if (trip) {
        trip->size = c.size;
        trip->pre = c.image;
    }
    Encode(c);
    for (int r = c.args.rounds - 1; r >= 0; --r) DecodeRound(c, r);
    if (trip) {
        // Round 0's image closes the buffer; anything before it is data left undecoded.
        trip->remaining = c.total - static_cast<long>(c.size.P) * c.size.Q;
        trip->rebuilt.assign(c.stream.begin() + trip->remaining, c.stream.begin() + c.total);
    }
}

int Main(int argc, char** argv) {
    return RunProgram([&] { RunCodec(argc, argv); });
}

}  // namespace ctxcodec
