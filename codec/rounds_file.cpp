#include "codec/rounds_file.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "codec/residual_coder.hpp"
#include "codec/residual_activity.hpp"
#include "context/rounds_stream.hpp"
#include "lib/fatal.hpp"
#include "lib/stats/entropy.hpp"

namespace codec {

namespace {

using ctxrounds::RoundData;
using ctxrounds::RoundGeometry;

[[noreturn]] void FailPlaces(int r) {
    Fatal("ERROR: the file is damaged: a list of places of round %d runs outside its rasters.\n", r);
}

// The activity contexts of the codes, then one for the count of a round's
// list of places (its reduced codes, its bins outside the error mapping's
// range) and one for the gaps between the places.
constexpr int kCountContext = kActivityContexts;
constexpr int kPlaceContext = kActivityContexts + 1;
constexpr int kContexts = kActivityContexts + 2;

// A round's projections in the order the decoder rebuilds them: the final
// round's last projection first, then N - 2 down to 0.
template <typename Visit>
void ForEachProjection(const RoundGeometry& round, bool final, Visit&& visit) {
    const int N = round.geometry.N;
    if (final) visit(N - 1);
    for (int i = N - 2; i >= 0; --i) visit(i);
}

// The symbols a file of the plan codes: every round's codes; the counts of
// its lists, two a round and one more in every round but the final one; and
// at most one place for each of their cells.
struct SymbolRange {
    long least = 0, most = 0;
};

SymbolRange SymbolsOf(const std::vector<RoundGeometry>& plan) {
    SymbolRange range;
    const int L = static_cast<int>(plan.size());
    for (int r = 0; r < L; ++r) {
        const int N = plan[r].geometry.N;
        range.least += plan[r].codesAt(r == L - 1 ? N : N - 1) + 2;
        range.most += plan[r].codesAt(N);
        if (r < L - 1) {
            range.least += 1;
            range.most += plan[r].cells[N - 1];
        }
    }
    range.most += range.least;
    return range;
}

// A raster's codes (row length n), each coded as itself under the activity
// of the two before it; and back.
void PutCodes(ResidualEncoder& out, const int* codes, long count, int n) {
    for (long b = 0; b < count; ++b) out.put(Unfolded(codes[b]), ActivityContext(codes, b, n));
}
void GetCodes(ResidualDecoder& in, int* codes, long count, int n) {
    for (long b = 0; b < count; ++b) codes[b] = Folded(in.get(ActivityContext(codes, b, n)));
}

// A list of increasing places: its count, then each place's gap from the one before.
long PutPlaces(ResidualEncoder& out, const std::vector<long>& places) {
    out.put(static_cast<int>(places.size()), kCountContext);
    long previous = -1;
    for (const long place : places) {
        out.put(static_cast<int>(place - previous - 1), kPlaceContext);
        previous = place;
    }
    return 1 + static_cast<long>(places.size());
}

// The same read back, each place below `end`.
long GetPlaces(ResidualDecoder& in, long end, std::vector<long>& places, int r) {
    const int count = in.get(kCountContext);
    if (count < 0 || count > end) FailPlaces(r);
    long previous = -1;
    for (int k = 0; k < count; ++k) {
        const int gap = in.get(kPlaceContext);
        if (gap < 0 || gap >= end - previous - 1) FailPlaces(r);
        previous += 1L + gap;
        places.push_back(previous);
    }
    return 1L + count;
}

// What the file sends beyond the program's stream: the bins outside the
// error mapping's range (ctxrounds2's: also its reduced codes' places, its
// window cells and its last raster's tail), and about the bytes they take (those the range
// coder lets out while they are coded, a byte or two off the exact cost).
struct Side {
    long ints = 0;
    std::size_t bytes = 0;
};

std::vector<std::uint8_t> EncodeRounds(const std::vector<RoundData>& rounds, const std::vector<RoundGeometry>& plan,
                                       long* symbols, Side* side) {
    std::vector<std::uint8_t> bytes;
    ResidualEncoder out(bytes, kContexts);
    *symbols = 0;
    for (int r = static_cast<int>(plan.size()) - 1; r >= 0; --r) {
        const RoundGeometry& round = plan[r];
        const RoundData& data = rounds[r];
        const bool final = r == static_cast<int>(plan.size()) - 1;
        if (!final) *symbols += PutPlaces(out, data.reduced);
        const std::size_t before = bytes.size();
        *symbols += PutPlaces(out, data.outside.below);
        *symbols += PutPlaces(out, data.outside.above);
        side->bytes += bytes.size() - before;
        side->ints += static_cast<long>(data.outside.below.size() + data.outside.above.size());
        ForEachProjection(round, final, [&](int i) {
            const int* codes = data.codes.data() + round.codesAt(i);
            const int n = round.geometry.params[i].p;
            PutCodes(out, codes, round.cells[i], n);
            *symbols += round.cells[i];
        });
    }
    out.finish();
    return bytes;
}


std::vector<RoundData> DecodeValues(const std::uint8_t* coded, std::size_t size, const std::vector<RoundGeometry>& plan,
                                    long symbols) {
    ResidualDecoder in(coded, size, kContexts);
    const int L = static_cast<int>(plan.size());
    std::vector<RoundData> rounds(static_cast<std::size_t>(L));
    long decoded = 0;
    for (int r = L - 1; r >= 0; --r) {
        const RoundGeometry& round = plan[r];
        RoundData& data = rounds[r];
        const bool final = r == L - 1;
        const int N = round.geometry.N;
        if (!final) decoded += GetPlaces(in, round.cells[N - 1], data.reduced, r);
        decoded += GetPlaces(in, round.codesAt(N), data.outside.below, r);
        decoded += GetPlaces(in, round.codesAt(N), data.outside.above, r);
        data.codes.assign(static_cast<std::size_t>(round.codesAt(final ? N : N - 1)), 0);
        ForEachProjection(round, final, [&](int i) {
            int* codes = data.codes.data() + round.codesAt(i);
            const int n = round.geometry.params[i].p;
            GetCodes(in, codes, round.cells[i], n);
            decoded += round.cells[i];
        });
    }
    if (decoded != symbols)
        Fatal("ERROR: the file is damaged: it declares %ld coded ints, its rounds hold %ld.\n", symbols, decoded);
    if (!in.consumedExactly()) Fatal("ERROR: the file's coded rounds do not end where their bytes do.\n");
    return rounds;
}

// ctxrounds2's: a round's cells sent as they are (its window cells, its
// last raster's tail), each as its difference from the one before.
constexpr int kCellContext = kActivityContexts + 2;
constexpr int kRounds2Contexts = kActivityContexts + 3;

void PutCells(ResidualEncoder& out, const std::vector<int>& cells) {
    int before = 0;
    for (const int cell : cells) {
        out.put(static_cast<int>(static_cast<unsigned>(cell) - static_cast<unsigned>(before)), kCellContext);
        before = cell;
    }
}

void GetCells(ResidualDecoder& in, std::vector<int>& cells, long count) {
    int before = 0;
    for (long k = 0; k < count; ++k) {
        before = static_cast<int>(static_cast<unsigned>(in.get(kCellContext)) + static_cast<unsigned>(before));
        cells.push_back(before);
    }
}

// A round's bins in the order ctxrounds2's decoder rebuilds them, each
// visited with its slot's first code and the row length of its raster.
template <typename Visit>
void ForEachCodedProjection(const RoundGeometry& round, bool final, Visit&& visit) {
    const mojette::RunGeometry& g = round.geometry;
    std::vector<long> at(static_cast<std::size_t>(g.N) + 1, 0);
    for (int i = 0; i < g.N; ++i) at[i + 1] = at[i] + g.params[i].bins;
    ForEachProjection(round, final, [&](int i) { visit(at[i], g.params[i].bins, g.params[i].p); });
}

SymbolRange Rounds2SymbolsOf(const std::vector<RoundGeometry>& plan) {
    SymbolRange range;
    const int L = static_cast<int>(plan.size());
    for (int r = 0; r < L; ++r) {
        const ctxrounds2::RoundCounts c = ctxrounds2::CountsOf(plan[r], r == L - 1);
        range.least += c.codes + c.leftovers + c.tail + 3;
        range.most += 3 * c.slotCells;
    }
    range.most += range.least;
    return range;
}

std::vector<std::uint8_t> EncodeRounds2(const std::vector<ctxrounds2::RoundValues>& rounds,
                                        const std::vector<RoundGeometry>& plan, long* symbols, Side* side) {
    std::vector<std::uint8_t> bytes;
    ResidualEncoder out(bytes, kRounds2Contexts);
    *symbols = 0;
    const int L = static_cast<int>(plan.size());
    for (int r = L - 1; r >= 0; --r) {
        const ctxrounds2::RoundValues& v = rounds[r];
        const std::size_t before = bytes.size();
        *symbols += PutPlaces(out, v.reduced);
        *symbols += PutPlaces(out, v.outside.below);
        *symbols += PutPlaces(out, v.outside.above);
        PutCells(out, v.leftovers);
        PutCells(out, v.tail);
        *symbols += static_cast<long>(v.leftovers.size() + v.tail.size());
        side->bytes += bytes.size() - before;
        side->ints += static_cast<long>(v.reduced.size() + v.leftovers.size() + v.tail.size() +
                                        v.outside.below.size() + v.outside.above.size());
        ForEachCodedProjection(plan[r], r == L - 1, [&](long at, long bins, int n) {
            const int* codes = v.codes.data() + at;
            PutCodes(out, codes, bins, n);
            *symbols += bins;
        });
    }
    out.finish();
    return bytes;
}

std::vector<ctxrounds2::RoundValues> DecodeRounds2Values(const std::uint8_t* coded, std::size_t size,
                                                         const std::vector<RoundGeometry>& plan, long symbols) {
    ResidualDecoder in(coded, size, kRounds2Contexts);
    const int L = static_cast<int>(plan.size());
    std::vector<ctxrounds2::RoundValues> rounds(static_cast<std::size_t>(L));
    long decoded = 0;
    for (int r = L - 1; r >= 0; --r) {
        ctxrounds2::RoundValues& v = rounds[r];
        const ctxrounds2::RoundCounts c = ctxrounds2::CountsOf(plan[r], r == L - 1);
        decoded += GetPlaces(in, c.slotCells, v.reduced, r);
        decoded += GetPlaces(in, c.slotCells, v.outside.below, r);
        decoded += GetPlaces(in, c.slotCells, v.outside.above, r);
        GetCells(in, v.leftovers, c.leftovers);
        GetCells(in, v.tail, c.tail);
        decoded += c.leftovers + c.tail;
        v.codes.assign(static_cast<std::size_t>(c.codes), 0);
        ForEachCodedProjection(plan[r], r == L - 1, [&](long at, long bins, int n) {
            int* codes = v.codes.data() + at;
            GetCodes(in, codes, bins, n);
            decoded += bins;
        });
    }
    if (decoded != symbols)
        Fatal("ERROR: the file is damaged: it declares %ld coded ints, its rounds hold %ld.\n", symbols, decoded);
    if (!in.consumedExactly()) Fatal("ERROR: the file's coded rounds do not end where their bytes do.\n");
    return rounds;
}

// What both encoders do once their rounds are coded: the container, the
// decoder's own run (so that no file is written that it would not
// rebuild), and the figures.
struct Coded {
    std::vector<std::uint8_t> bytes;
    long symbols = 0;
    Side side;
    double estimateBits = 0;
};

std::vector<std::uint8_t> RoundsFile(int coder, const int* pixels, int width, int height, int N, int rounds,
                                     int maxval, const Coded& coded, EncodeFigures* figures) {
    FileHeader header =
        HeaderOf(coder, kInterMode, width, height, maxval, N, rounds, static_cast<std::uint64_t>(coded.symbols));
    header.onSide = height > width;
    std::vector<std::uint8_t> file = ContainerFile(header, pixels, static_cast<long>(width) * height, coded.bytes);
    if (!DecodesTo(file, pixels))
        Fatal("ERROR: %s N = %d over %d rounds cannot code this %d by %d image into a file: its prediction "
              "reads cells that a decoder has not rebuilt yet.\n",
              coder == kCtxroundsCoder ? "ctxrounds" : "ctxrounds2", N, rounds, width, height);
    if (figures) {
        figures->streamInts = coded.symbols;
        figures->estimateBits = coded.estimateBits;
        figures->codedBytes = coded.bytes.size();
        figures->fileBytes = file.size();
        figures->sideInts = coded.side.ints;
        figures->sideBytes = coded.side.bytes;
    }
    return file;
}

// The plan of a file's rounds, and its count of coded ints checked against
// it before anything is allocated for them.
std::vector<RoundGeometry> PlanOfFile(const FileHeader& h, SymbolRange (*symbolsOf)(const std::vector<RoundGeometry>&),
                                      const char* coder) {
    std::vector<RoundGeometry> plan = ctxrounds::PlanRounds(h.width, h.height, h.N, h.rounds);
    const SymbolRange range = symbolsOf(plan);
    const long symbols = static_cast<long>(h.streamInts);
    if (symbols < range.least || symbols > range.most)
        Fatal("ERROR: the file declares %ld coded ints; %s N = %d over %d rounds codes %ld to %ld for its %d "
              "by %d image.\n",
              symbols, coder, h.N, h.rounds, range.least, range.most, h.width, h.height);
    return plan;
}

Image ImageOf(const FileHeader& h, std::vector<int> pixels) {
    Image image;
    image.width = h.width;
    image.height = h.height;
    image.maxval = h.maxval;
    image.pixels = std::move(pixels);
    return image;
}

}  // namespace

void CheckCtxroundsArguments(int width, int height, int N, int rounds, int maxval, const char* coder) {
    if (maxval < 1 || maxval > 255)
        Fatal("ERROR: maximum value %d is outside 1 to 255; the coded file holds 8-bit images.\n", maxval);
    ctxrounds::CheckStreamArguments(width, height, N, rounds, coder);
}

std::vector<std::uint8_t> EncodeCtxrounds(const int* pixels, int width, int height, int N, int rounds, int maxval,
                                          EncodeFigures* figures) {
    CheckCtxroundsArguments(width, height, N, rounds, maxval);
    CheckGreyLevels(pixels, static_cast<long>(width) * height, maxval);
    const ctxrounds::EncodedStream stream = ctxrounds::EncodeStream(pixels, width, height, N, rounds);
    const std::vector<RoundGeometry> plan = ctxrounds::PlanRounds(width, height, N, rounds);
    Coded coded;
    coded.bytes = EncodeRounds(ctxrounds::ReadStream(stream, plan), plan, &coded.symbols, &coded.side);
    const long ints = static_cast<long>(stream.ints.size());
    coded.estimateBits = static_cast<double>(ints) * Entropy(stream.ints.data(), ints);
    return RoundsFile(kCtxroundsCoder, pixels, width, height, N, rounds, maxval, coded, figures);
}

Image DecodeCtxrounds(const FileHeader& h, const std::uint8_t* coded, std::size_t size) {
    const std::vector<RoundGeometry> plan = PlanOfFile(h, SymbolsOf, "ctxrounds");
    const std::vector<RoundData> values = DecodeValues(coded, size, plan, static_cast<long>(h.streamInts));
    return ImageOf(h, ctxrounds::DecodeRounds(values, plan, h.width, h.height));
}

std::vector<std::uint8_t> EncodeCtxrounds2(const int* pixels, int width, int height, int N, int rounds, int maxval,
                                           EncodeFigures* figures) {
    CheckCtxroundsArguments(width, height, N, rounds, maxval, "ctxrounds2");
    CheckGreyLevels(pixels, static_cast<long>(width) * height, maxval);
    Coded coded;
    const std::vector<ctxrounds2::RoundValues> values =
        ctxrounds2::EncodeRounds(pixels, width, height, N, rounds, &coded.estimateBits);
    const std::vector<RoundGeometry> plan = ctxrounds::PlanRounds(width, height, N, rounds);
    coded.bytes = EncodeRounds2(values, plan, &coded.symbols, &coded.side);
    return RoundsFile(kCtxrounds2Coder, pixels, width, height, N, rounds, maxval, coded, figures);
}

Image DecodeCtxrounds2(const FileHeader& h, const std::uint8_t* coded, std::size_t size) {
    const std::vector<RoundGeometry> plan = PlanOfFile(h, Rounds2SymbolsOf, "ctxrounds2");
    const auto values = DecodeRounds2Values(coded, size, plan, static_cast<long>(h.streamInts));
    return ImageOf(h, ctxrounds2::DecodeRounds(values, plan, h.width, h.height));
}

}  // namespace codec
