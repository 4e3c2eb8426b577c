/*
 * Turns the coded rounds of both encoders into values and back, and rebuilds the image from them.
 * PlanRounds derives every round's geometry from the arguments alone, so a reader knows how many
 * codes to expect; ReadStream and WriteStream convert between ctxrounds' ints and per-round data
 * by that plan. Both DecodeRounds run from the final round to round 0, because the image rebuilt
 * for one round supplies the last projection's codes of the round before. KeepProjected and
 * KeepCodes collect ctxrounds2's values before and after coding. Counts and places that do not fit
 * the plan end the program.
 */
#include "context/rounds_stream.hpp"

#include <algorithm>
#include <climits>

#include "context/coded_stream.hpp"
#include "context/context_coder.hpp"
#include "context/context_decoder.hpp"
#include "context/context_rules.hpp"
#include "context/round_setup.hpp"
#include "lib/fatal.hpp"
#include "lib/image/buffer_ops.hpp"
#include "lib/mojette/inverse.hpp"
#include "lib/predict/residual_map.hpp"
#include "lib/line_sink.hpp"
#include "single/raster.hpp"

namespace ctxrounds {

namespace {

[[noreturn]] void FailStream(int r, const char* what) {
    Fatal("ERROR: ctxrounds' coded stream is damaged: round %d %s.\n", r, what);
}

// One value of a projection: at most one escape before it (ctxrounds' rule).
int ReadCode(const std::vector<int>& ints, long& at, long end, int r) {
    if (at >= end) FailStream(r, "ends inside its projections");
    int value = ints[at++];
    // The int after an escape is taken as it stands, even if it equals the escape itself: an
    // escape followed by 10 reads as 266.
    if (value == kEscapeValue) {
        if (at >= end) FailStream(r, "ends on an escape");
        value = ints[at++] + kEscapeStep;
    }
    return value;
}

// One number of a round's list: an escape for every 256 above 255.
long ReadListNumber(const std::vector<int>& ints, long& at, long end, int r) {
    long value = 0;
    // Here escapes may repeat, unlike in ReadCode: 600 is two escapes and then 88, since 2 * 256 +
    // 88 = 600. The bound is tested before each read.
    while (at < end && ints[at] == kEscapeValue) {
        value += kEscapeStep;
        ++at;
    }
    if (at >= end) FailStream(r, "ends inside its list");
    return value + ints[at++];
}

single::ProjectionBuffer BufferOf(int* cells, const mojette::RunGeometry& g) { return {cells, g}; }

// The last projection's codes of round r < final: the next round's image,
// turned back to the raster layout, folded back from grey levels into codes,
// with 256 given back to every reduced place.
std::vector<int> LastCodesFromNextImage(std::vector<int>& next, const RoundGeometry& round,
                                        const RoundGeometry& nextRound, const RoundData& data, int r) {
    const mojette::RunGeometry& g = round.geometry;
    bool turned;
    rounds::NextImageSize({g.P, g.Q}, g.N, &turned);
    // Works in place, so the caller's image is left in raster layout; it is replaced by the
    // round's own image afterwards.
    if (turned) ImageTranspose(next.data(), nextRound.geometry.P, nextRound.geometry.Q);
    const long cells = round.cells[g.N - 1];
    std::vector<int> codes(next.begin(), next.begin() + cells);
    redoCALICGreyLevels(codes.data(), cells);
    // Starting at -1 admits place 0 and refuses negative ones. Strictly rising places also keep
    // any cell from being raised twice.
    long previous = -1;
    for (const long place : data.reduced) {
        if (place <= previous || place >= cells)
            Fatal("ERROR: ctxrounds' coded stream is damaged: round %d lists raster place %ld, outside 0 to %ld or "
                  "out of order.\n",
                  r, place, cells - 1);
        // Only a damaged stream rebuilds a grey level whose code is this large.
        if (codes[place] > INT_MAX - kEscapeStep)
            Fatal("ERROR: ctxrounds' coded stream is damaged: round %d's next image holds code %d.\n", r,
                  codes[place]);
        codes[place] += kEscapeStep;
        previous = place;
    }
    return codes;
}

// The bins outside of a round, projection by projection, as the cells of
// each raster; a place listed twice, out of order or past the rasters is
// damage.
std::vector<std::vector<context::OutsideCell>> OutsideByProjection(const OutsideBins& outside,
                                                                   const RoundGeometry& round, int r) {
    const int N = round.geometry.N;
    std::vector<std::vector<context::OutsideCell>> cells(static_cast<std::size_t>(N));
    const long end = round.codesAt(N);
    std::size_t b = 0, a = 0;
    long previous = -1;
    while (b < outside.below.size() || a < outside.above.size()) {
        // Merges two rising lists: below {3, 9} and above {5} are visited as 3, 5, 9. On a tie the
        // one from `above` goes first, and the equal place from `below` is then refused, as a bin
        // cannot be on both sides of the range.
        const bool below = a >= outside.above.size() || (b < outside.below.size() && outside.below[b] < outside.above[a]);
        const long place = below ? outside.below[b++] : outside.above[a++];
        if (place <= previous || place >= end)
            Fatal("ERROR: ctxrounds' coded stream is damaged: round %d lists bin %ld outside the error mapping's "
                  "range, outside 0 to %ld or out of order.\n",
                  r, place, end - 1);
        previous = place;
        // The search ends at the latest at projection N - 1, because `place` is below codesAt(N).
        // With rasters of 10 and 12 cells, place 14 is cell 4 of projection 1.
        int i = 0;
        while (place >= round.codesAt(i + 1)) ++i;
        cells[i].push_back({place - round.codesAt(i), below});
    }
    return cells;
}

}  // namespace

// Lists bins below 0 or above the prediction bound; 0 and the bound itself are inside. It must run
// on projected bins, not on codes.
OutsideBins ListOutsideBins(const single::ProjectionBuffer& buffer) {
    OutsideBins outside;
    const int N = buffer.projections();
    const int s = context::PredictionBound(N);
    // Counts raster cells through all projections without a gap, the numbering of codesAt, and not
    // positions in the buffer. Both lists therefore come out rising, as the decoder demands.
    long place = 0;
    for (int i = 0; i < N; ++i) {
        const single::Raster r = single::RasterOf(buffer, i, buffer.param(i).p);
        for (long c = 0; c < r.cells; ++c, ++place) {
            const int bin = buffer.read(r.start + c);
            if (bin < 0) outside.below.push_back(place);
            if (bin > s) outside.above.push_back(place);
        }
    }
    return outside;
}

// The number of raster cells before projection i, so codesAt(0) is 0 and codesAt(N) is the round's
// total. Rasters of 10, 12 and 9 cells give codesAt(2) = 22.
long RoundGeometry::codesAt(int i) const {
    long at = 0;
    for (int k = 0; k < i; ++k) at += cells[k];
    return at;
}

void CheckStreamArguments(int P, int Q, int N, int rounds, const char* coder) {
    // Kept apart from the range test because the encoding programs do accept 0 rounds, while a
    // coded file needs at least one.
    if (rounds == 0)
        Fatal("ERROR: %s over 0 rounds codes nothing; a coded file takes 1 to %d rounds.\n", coder,
              rounds::kMaxRounds);
    if (rounds < 1 || rounds > rounds::kMaxRounds)
        Fatal("ERROR: number of rounds %d is outside the allowed range 1 to %d.\n", rounds, rounds::kMaxRounds);
    // A scratch run, used to apply the same turn and limits as the encoders and then dropped.
    rounds::RoundRun run;
    rounds::SetRunArguments(run, P, Q, N, rounds);
    rounds::CheckRoundArguments(run);
}

// Follows the encoder's own steps, SetRunArguments, NextImageSize and SetGeometry, without reading
// pixels or reporting. A change to the encoder's sizes must go through those functions, or the
// plan no longer matches the stream.
std::vector<RoundGeometry> PlanRounds(int P, int Q, int N, int rounds) {
    CheckStreamArguments(P, Q, N, rounds);
    rounds::RoundRun run;
    rounds::SetRunArguments(run, P, Q, N, rounds);
    std::vector<RoundGeometry> plan;
    for (int r = 0; r < rounds; ++r) {
        if (r > 0) {
            bool turned;
            const rounds::ImageSize next = rounds::NextImageSize({run.geometry.P, run.geometry.Q}, N, &turned);
            run.geometry.P = next.P;
            run.geometry.Q = next.Q;
        }
        rounds::SetGeometry(run);
        RoundGeometry round{run.geometry, {}};
        // Has no cells behind it: only the layout of the rasters is asked for.
        const single::ProjectionBuffer shape = BufferOf(nullptr, round.geometry);
        for (int i = 0; i < N; ++i) round.cells.push_back(single::RasterOf(shape, i, round.geometry.params[i].p).cells);
        plan.push_back(std::move(round));
    }
    return plan;
}

// Cuts the ints into rounds by roundInts. Within a round the plan tells how many codes come first,
// and whatever remains up to `end` is the list of reduced places, which has no count of its own.
std::vector<RoundData> ReadStream(const EncodedStream& stream, const std::vector<RoundGeometry>& plan) {
    const int L = static_cast<int>(plan.size());
    if (static_cast<int>(stream.roundInts.size()) != L || static_cast<int>(stream.outside.size()) != L) Fatal("ERROR: ctxrounds' coded stream holds %zu rounds, not %d.\n", stream.roundInts.size(), L);
    std::vector<RoundData> rounds(static_cast<std::size_t>(L));
    long at = 0;
    for (int r = 0; r < L; ++r) {
        const RoundGeometry& round = plan[r];
        const int N = round.geometry.N;
        const long end = at + stream.roundInts[r];
        if (end > static_cast<long>(stream.ints.size())) FailStream(r, "runs past the stream's end");
        // Only the final round stores its last projection; in earlier rounds those codes are the
        // next round's image.
        const int coded = r == L - 1 ? N : N - 1;
        RoundData& data = rounds[r];
        data.outside = stream.outside[r];
        data.codes.reserve(static_cast<std::size_t>(round.codesAt(coded)));
        // Counts codes, not ints, because an escaped code takes two.
        for (long c = round.codesAt(coded); c > 0; --c) data.codes.push_back(ReadCode(stream.ints, at, end, r));
        const int p = round.geometry.params[N - 1].p;
        // Columns are absolute but rows are steps from the entry before, so `row` runs on through
        // the list. With p = 10 the pairs (3, 2), (7, 0) and (1, 4) give rows 2, 2 and 6 and
        // places 23, 27 and 61.
        long row = 0;
        while (at < end) {
            const long column = ReadListNumber(stream.ints, at, end, r);
            row += ReadListNumber(stream.ints, at, end, r);
            data.reduced.push_back(row * p + column);
        }
    }
    return rounds;
}

// The reverse of ReadStream for the ints only. The rounds' lengths and the bins outside the range
// are not in the result and have to be carried beside it, as EncodedStream does.
std::vector<int> WriteStream(const std::vector<RoundData>& rounds, const std::vector<RoundGeometry>& plan) {
    std::vector<int> ints;
    StreamWriter out(ints, 0);
    for (std::size_t r = 0; r < rounds.size(); ++r) {
        // Writes with a single escape at most, the form ReadCode expects; the list below uses the
        // form of ReadListNumber.
        for (const int code : rounds[r].codes) PutValueOnce(out, code);
        const mojette::RunGeometry& g = plan[r].geometry;
        const int p = g.params[g.N - 1].p;
        std::vector<ListEntry> list;
        list.reserve(rounds[r].reduced.size());
        for (const long place : rounds[r].reduced)
            list.push_back({static_cast<int>(place % p), static_cast<int>(place / p)});
        PutListEntries(out, list);
    }
    // Cuts the vector at the writer's position, so that nothing beyond the last int written is
    // returned.
    ints.resize(static_cast<std::size_t>(out.position()));
    return ints;
}

// In each round the last projection is decoded first, the others follow from N - 2 down to 0, and
// the inverse projection then rebuilds the round's image. `image` carries the result from round r
// + 1 to round r.
std::vector<int> DecodeRounds(const std::vector<RoundData>& rounds, const std::vector<RoundGeometry>& plan, int P,
                              int Q) {
    const int L = static_cast<int>(plan.size());
    long largestSlots = 0;
    // One buffer serves all rounds, so it takes the size of the largest.
    for (const RoundGeometry& round : plan) largestSlots = std::max(largestSlots, round.geometry.slotCells());
    std::vector<int> projections(static_cast<std::size_t>(largestSlots));
    std::vector<int> image;
    for (int r = L - 1; r >= 0; --r) {
        const RoundGeometry& round = plan[r];
        mojette::RunGeometry g = round.geometry;
        const RoundData& data = rounds[r];
        const int N = g.N;
        const long coded = round.codesAt(r == L - 1 ? N : N - 1);
        // Checked before decoding, which walks the codes by pointer and has no length to stop at.
        if (static_cast<long>(data.codes.size()) != coded)
            Fatal("ERROR: ctxrounds' coded stream is damaged: round %d holds %zu codes, not %ld.\n", r,
                  data.codes.size(), coded);
        // Cells no projection rebuilds read 0 in every round, whatever the round before left.
        std::fill(projections.begin(), projections.end(), 0);
        const single::ProjectionBuffer buffer = BufferOf(projections.data(), g);
        const std::vector<std::vector<context::OutsideCell>> outside = OutsideByProjection(data.outside, round, r);
        if (r == L - 1) {
            context::DecodeRoundsLastProjection(buffer, data.codes.data() + round.codesAt(N - 1), outside[N - 1]);
        } else {
            // `image` still holds round r + 1's picture here. The codes are copied out of it, so
            // it can be refilled below.
            const std::vector<int> last = LastCodesFromNextImage(image, round, plan[r + 1], data, r);
            context::DecodeRoundsLastProjection(buffer, last.data(), outside[N - 1]);
        }
        for (int i = N - 2; i >= 0; --i)
            context::DecodeRoundsInterProjection(buffer, i, data.codes.data() + round.codesAt(i), outside[i]);
        image.assign(static_cast<std::size_t>(g.pixels()), 0);
        InvMojetteProjectConstQ(image.data(), projections.data(), N, g.slotStride, g.params.data(), g.P, g.Q,
                                LineSink::Silent());
    }
    // Back to the input's orientation: round 0 coded it on its side.
    if (Q > P) ImageTranspose(image.data(), plan[0].geometry.P, plan[0].geometry.Q);
    return image;
}

}  // namespace ctxrounds

namespace ctxrounds2 {

namespace {

// A round's places: in order, each a cell of its N + 1 slots.
void CheckPlaces(const std::vector<long>& places, long cells, int r) {
    // As -1 comes before place 0, an empty list passes and a negative place does not.
    long previous = -1;
    for (const long place : places) {
        if (place <= previous || place >= cells)
            Fatal("ERROR: ctxrounds2's values are damaged: round %d lists cell %ld, outside 0 to %ld or out of "
                  "order.\n",
                  r, place, cells - 1);
        previous = place;
    }
}

[[noreturn]] void FailCount(int r, const char* what, std::size_t got, long expected) {
    Fatal("ERROR: ctxrounds2's values are damaged: round %d holds %zu %s, not %ld.\n", r, got, what, expected);
}

}  // namespace

// Works out from the geometry alone how many values a round must hold, which DecodeRounds compares
// with what it was given. Codes are counted in bins here, not in raster cells as for ctxrounds.
RoundCounts CountsOf(const ctxrounds::RoundGeometry& round, bool final) {
    const mojette::RunGeometry& g = round.geometry;
    const single::ProjectionBuffer shape(nullptr, g);
    RoundCounts counts;
    for (int i = 0; i < (final ? g.N : g.N - 1); ++i) counts.codes += g.params[i].bins;
    counts.leftovers = ReadLeftoverCount(shape);
    const single::Raster last = single::RasterOf(shape, g.N - 1, g.params[g.N - 1].p);
    // The raster's cells past the last bin: 10 rows of 7 with 66 bins leave 4. The maximum keeps
    // the count at 0 when the bins fill the raster or more.
    counts.tail = std::max(0L, last.cells - last.bins);
    counts.slotCells = g.slotCells();
    return counts;
}

// Must run before the round is coded, since coding overwrites the bins it reads. The returned
// reference holds only until another round is added to `rounds`.
RoundValues& KeepProjected(const single::ProjectionBuffer& buffer, std::vector<RoundValues>& rounds) {
    RoundValues values;
    values.leftovers = ReadLeftovers(buffer);
    const int N = buffer.projections();
    const single::Raster last = single::RasterOf(buffer, N - 1, buffer.param(N - 1).p);
    // These cells lie outside the last projection's bins, so KeepCodes does not store them, and
    // the encoder clears part of that space after coding. They are kept apart for the decoder to
    // put back.
    for (long c = last.bins; c < last.cells; ++c) values.tail.push_back(buffer.read(last.start + c));
    const int s = context::PredictionBound(N);
    for (int i = 0; i < N; ++i) {
        const long start = buffer.slotStart(i);
        for (long b = 0; b < buffer.param(i).bins; ++b) {
            const int bin = buffer.read(start + b);
            // Places are cells of the whole slot buffer, slot start included, unlike the gapless
            // count of ListOutsideBins; the two kinds of list cannot be exchanged.
            if (bin < 0) values.outside.below.push_back(start + b);
            if (bin > s) values.outside.above.push_back(start + b);
        }
    }
    rounds.push_back(std::move(values));
    return rounds.back();
}

// Runs after coding and before the next projection, when the slots hold codes. It appends, so it
// is to be called once for each round's values.
void KeepCodes(const single::ProjectionBuffer& buffer, bool final, RoundValues& values) {
    const int N = buffer.projections();
    for (int i = 0; i < (final ? N : N - 1); ++i) {
        const long start = buffer.slotStart(i);
        for (long b = 0; b < buffer.param(i).bins; ++b) values.codes.push_back(buffer.read(start + b));
    }
}

// Rebuilds the encoder's slots as they stood after coding, then lets DecodeRound turn codes into
// bins in place. `rounds` needs an entry for each round of the plan.
std::vector<int> DecodeRounds(const std::vector<RoundValues>& rounds, const std::vector<ctxrounds::RoundGeometry>& plan,
                              int P, int Q) {
    const int L = static_cast<int>(plan.size());
    long largestSlots = 0;
    for (const ctxrounds::RoundGeometry& round : plan) largestSlots = std::max(largestSlots, round.geometry.slotCells());
    std::vector<int> projections(static_cast<std::size_t>(largestSlots));
    std::vector<int> image;
    for (int r = L - 1; r >= 0; --r) {
        const bool final = r == L - 1;
        mojette::RunGeometry g = plan[r].geometry;
        const RoundValues& v = rounds[r];
        const RoundCounts counts = CountsOf(plan[r], final);
        // The counts are compared before any copying, because the copies below trust them: `code`
        // advances by the plan's bins, and the tail is copied whole.
        if (static_cast<long>(v.codes.size()) != counts.codes) FailCount(r, "codes", v.codes.size(), counts.codes);
        if (static_cast<long>(v.leftovers.size()) != counts.leftovers)
            FailCount(r, "window cells", v.leftovers.size(), counts.leftovers);
        if (static_cast<long>(v.tail.size()) != counts.tail) FailCount(r, "tail cells", v.tail.size(), counts.tail);
        // Valid places run over all N + 1 slots, the spare one included.
        CheckPlaces(v.reduced, counts.slotCells, r);
        CheckPlaces(v.outside.below, counts.slotCells, r);
        CheckPlaces(v.outside.above, counts.slotCells, r);
        const int N = g.N;
        // The buffer is shared by all rounds, so without this a cell that nothing fills would keep
        // a value from the round decoded before.
        std::fill(projections.begin(), projections.end(), 0);
        const single::ProjectionBuffer buffer(projections.data(), g);
        const int* code = v.codes.data();
        for (int i = 0; i < (final ? N : N - 1); ++i)
            for (long b = 0; b < g.params[i].bins; ++b) projections[buffer.slotStart(i) + b] = *code++;
        if (!final) {
            // The last projection's codes are the next round's image, turned back and folded back.
            bool turned;
            rounds::NextImageSize({g.P, g.Q}, N, &turned);
            if (turned) ImageTranspose(image.data(), plan[r + 1].geometry.P, plan[r + 1].geometry.Q);
            // Only the bins are taken from the image. The raster's cells after them come from
            // v.tail, as the encoder may have cleared them before making the next image.
            const long bins = g.params[N - 1].bins;
            redoCALICGreyLevels(image.data(), bins);
            std::copy(image.begin(), image.begin() + bins, projections.begin() + buffer.slotStart(N - 1));
        }
        const single::Raster last = single::RasterOf(buffer, N - 1, g.params[N - 1].p);
        // Done in the final round as well, where the tail is likewise absent from the codes.
        std::copy(v.tail.begin(), v.tail.end(), projections.begin() + last.start + last.bins);
        // Needs the codes of all N projections and the tail in place, so it comes after every copy
        // above.
        DecodeRound(buffer, v.leftovers, v.reduced, v.outside.below, v.outside.above);
        // Safe to overwrite only now: in an earlier round the old image has just supplied the last
        // projection's codes.
        image.assign(static_cast<std::size_t>(g.pixels()), 0);
        InvMojetteProjectConstQ(image.data(), projections.data(), N, g.slotStride, g.params.data(), g.P, g.Q,
                                LineSink::Silent());
    }
    // Round 0 was coded on its side for a portrait input, so its image is plan[0]'s P wide until
    // this turn.
    if (Q > P) ImageTranspose(image.data(), plan[0].geometry.P, plan[0].geometry.Q);
    return image;
}

}  // namespace ctxrounds2
