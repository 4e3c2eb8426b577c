#include "context/context_decoder.hpp"

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "context/coded_stream.hpp"
#include "context/context_rules.hpp"
#include "lib/fatal.hpp"
#include "lib/predict/residual_map.hpp"
#include "parallel/threads.hpp"

// The decoder calls the coder's own prediction rules (context_rules.hpp, in
// ctxcodec's causal form) on the bins it has rebuilt: the coder reads, for
// the bin in hand, only what the decoder has at that moment, so every
// prediction comes out as the coder made it, and UnmapError undoes the
// bounded mapping exactly.

namespace {

using context::CodecForm;
using single::Raster;
using single::ProjectionBuffer;

bool IsMarker(int value) { return value == kProjectionEnd || value == kListBracket; }

// The coded stream; an int outside it reads 0.
struct Stream {
    int* data;
    long length;

    int at(long index) const { return index >= 0 && index < length ? data[index] : 0; }
};

// The bounded mapping turns every true bin of 0 ... s into a code of 0 ... s
// and back, so a code outside that range comes from a damaged stream. Inside
// it every rebuilt bin lies in 0 ... s again, as the coded ones did, and the
// prediction rules see only values they were written for.
int CheckedCode(int code, int s, int i) {
    if (code < 0 || code > s) [[unlikely]]
        Fatal("ERROR: the coded stream is damaged: projection %d has code %d, outside the codes 0 to %d\n", i,
              code, s);
    return code;
}

// Every bin of a ctxcodec round lies in 0 ... s.
struct Inside {
    int operator()() const { return 0; }
};

// The bin of `code`: `side` 0 for a bin inside 0 ... s, -1 below 0 and 1
// above s (ctxrounds' later rounds), as the coder said.
int BinOf(int code, int prediction, int s, int side, int i) {
    if (side != 0) [[unlikely]] {
        int bin;
        if (!context::OutsideBinOf(code, prediction, s, side < 0, &bin))
            Fatal("ERROR: the coded stream is damaged: projection %d has code %d, which gives no bin %s\n", i, code,
                  side < 0 ? "below 0" : "above 255 N");
        return bin;
    }
    return prediction + UnmapError(CheckedCode(code, s, i), prediction, s);
}

// Decodes projection i < N - 1 over the raster the coder coded, from the
// values that `read` hands out. `beforeRow(e)` is called before raster row e
// is decoded, `afterRow(e, done)` after it, with `done` the raster cells
// decoded so far (rows 0 ... e).
// Form is the coder's (ctxcodec's by default; ctxrounds' reads the cells it
// codes from as its coder does, which its encoder checks a decoder has).
// `side()` is called once per bin, in raster order, and gives its side.
template <class Form = CodecForm, typename Read, typename BeforeRow, typename AfterRow, typename Side = Inside>
void DecodeInterProjection(const ProjectionBuffer& buffer, int i, Read&& read, BeforeRow&& beforeRow,
                           AfterRow&& afterRow, Side&& side = Side{}) {
    const int N = buffer.projections();
    const int s = context::PredictionBound(N);
    const Raster r = single::RasterOf(buffer, i, buffer.param(i).p);
    const single::ReferenceRaster ref = context::ReferenceOf<Form::decodable>(buffer, i, r.n);
    context::CodedRaster<Form::decodable> raster{&buffer, r.start, r.n, r.start};
    for (int e = 0; e < r.rows; ++e) {
        beforeRow(e);
        const int cells = r.cellsInRow(e);
        for (int f = 0; f < cells; ++f) {
            raster.current = r.index(e, f);
            const int prediction = context::InterStreamPrediction<Form>(raster, ref, e, f, N);
            const int code = read();
            buffer.at(raster.current) = BinOf(code, prediction, s, side(), i);
        }
        afterRow(e, static_cast<long>(e) * r.n + cells);
    }
}

template <class Form = CodecForm, typename Read>
void DecodeInterProjection(const ProjectionBuffer& buffer, int i, Read&& read) {
    DecodeInterProjection<Form>(buffer, i, read, [](int) {}, [](int, long) {});
}

// Decodes the last projection, coded by itself with CALIC; its raster runs
// into the spare slot. The contexts learn from each decoded residual as the
// coder's learnt from the bin (ctxrounds' by-value CALIC from the bin itself,
// once it is rebuilt). `beforeRow` and `afterRow` as above.
template <class Form = CodecForm, typename Read, typename BeforeRow, typename AfterRow, typename Side = Inside>
void DecodeLastProjection(const ProjectionBuffer& buffer, Read&& read, BeforeRow&& beforeRow, AfterRow&& afterRow,
                          Side&& side = Side{}) {
    const int N = buffer.projections();
    const int s = context::PredictionBound(N);
    const Raster r = single::RasterOf(buffer, N - 1, buffer.param(N - 1).p);
    context::LastProjectionModel<Form> model(r.n);
    context::CodedRaster<Form::decodable> raster{&buffer, r.start, r.n, r.start};
    constexpr bool kByValue = Form::calic == context::CalicForm::ByValue;
    calic_in_place::CalicUpdate owed{};
    for (int e = 0; e < r.rows; ++e) {
        beforeRow(e);
        model.startRow();
        const int cells = r.cellsInRow(e);
        for (int f = 0; f < cells; ++f) {
            raster.current = r.index(e, f);
            int index;
            const int prediction = context::LastStreamPrediction<Form>(raster, model, e, f, N, 0, &index,
                                                                       kByValue ? &owed : nullptr);
            const int code = read();
            const int residual = BinOf(code, prediction, s, side(), N - 1) - prediction;
            model.learn(f, residual, index);
            buffer.at(raster.current) = prediction + residual;
            if constexpr (kByValue) {
                if (index >= 0) calic_in_place::update_CALIC(model.table.data(), owed, prediction + residual);
            }
        }
        afterRow(e, static_cast<long>(e) * r.n + cells);
    }
}

template <class Form = CodecForm, typename Read, typename Side = Inside>
void DecodeLastProjection(const ProjectionBuffer& buffer, Read&& read, Side&& side = Side{}) {
    DecodeLastProjection<Form>(buffer, read, [](int) {}, [](int, long) {}, side);
}

// Where the final round's last projection begins: after projection N - 2's
// end marker, the last 1001 of the stream (its values hold no marker).
long LastCodesOfFinalRound(const Stream& in, long* dataEnd) {
    long position = in.length - 1;
    while (position > 0 && in.at(position) != kProjectionEnd) --position;
    if (in.at(position) != kProjectionEnd) {
        *dataEnd = -1;
        return 0;
    }
    *dataEnd = position - 1;
    return position + 1;
}

[[noreturn]] void FailList(long position) {
    Fatal("ERROR: the coded stream is damaged: its list of escaped codes leaves the int range at position %ld\n",
          position);
}

// One number of the position list, forward from `position`.
int ReadListNumber(const Stream& in, long& position, long end) {
    long value = 0;
    while (position < end && in.at(position) == kEscapeValue) {
        value += kEscapeStep;
        ++position;
    }
    value += in.at(position++);
    if (value > INT_MAX) [[unlikely]]
        FailList(position - 1);
    return static_cast<int>(value);
}

// The last projection's codes of a round but the final one: the next round's
// image after the data, folded back into codes, with 256 added back for every
// list entry. Returns where the codes begin; *dataEnd receives the last int
// of the data before the list.
long RestoreAppendedCodes(const Stream& in, int p, int rows, long* dataEnd, const Reporter& reporter) {
    long position = in.length - 1;
    while (position > 0 && !IsMarker(in.at(position))) --position;
    const int found = in.at(position);
    reporter.listPosition(in.length - 1 - position, found);
    const long codes = position + 1;
    const long cells = static_cast<long>(p) * rows;
    if (codes + cells > in.length)
        Fatal("ERROR: the coded stream holds %ld codes after its data, %ld expected\n", in.length - codes, cells);
    redoCALICGreyLevels(in.data + codes, cells);

    if (found == kProjectionEnd) {
        *dataEnd = position - 1;
        return codes;
    }
    if (found != kListBracket) {
        reporter.lostDataPosition();
        *dataEnd = position;
        return codes;
    }
    long open = position - 1;
    while (open > 0 && in.at(open) != kListBracket) --open;
    std::vector<ListEntry> entries;
    for (long r = open + 1; r < position;) {
        const int column = ReadListNumber(in, r, position);
        const int difference = ReadListNumber(in, r, position);
        reporter.listEntry(column, difference);
        entries.push_back({column, difference});
    }
    int row = 0;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const long next = k == 0 ? entries[k].row : static_cast<long>(row) + entries[k].row;
        if (next < INT_MIN || next > INT_MAX) [[unlikely]]
            FailList(position);
        row = static_cast<int>(next);
        const int column = entries[k].column;
        if (column >= 0 && column < p && row >= 0 && row < rows) {
            int& code = in.data[codes + static_cast<long>(row) * p + column];
            if (code > INT_MAX - kEscapeStep) [[unlikely]]
                FailList(position);
            code += kEscapeStep;
        }
        reporter.listEntry(column, row);
    }
    *dataEnd = open - 1;
    return codes;
}

// What the decoder reports of a projection's marker ("moved ...").
struct MarkerMove {
    long distance = 0;
    int value = 0;
};

// Finds projection i's values before the data end: they follow the marker
// before them (1001 of projection i - 1, or the previous round's closing 999)
// or start the stream. Returns where they begin, moves *dataEnd before them
// and fills *move with the marker found. It only reads the stream, and no
// decoding changes the stream, so the starts of all projections can be found
// before any of them is decoded.
long CodesOfProjection(const Stream& in, long* dataEnd, MarkerMove* move) {
    long position = *dataEnd;
    if (in.at(position) == kProjectionEnd) --position;
    while (position > 0 && !IsMarker(in.at(position))) --position;
    const int found = in.at(position);
    *move = {position - *dataEnd, found};
    if (found == kProjectionEnd) {
        *dataEnd = position - 1;
        return position + 1;
    }
    if (found == kListBracket) {
        // The previous round's list stays with the previous round's data.
        *dataEnd = position;
        return position + 1;
    }
    *dataEnd = -1;
    return 0;
}

// The last projection's codes: where they begin, and how they are read.
struct LastCodes {
    long start = 0;
    bool restored = false;  // a round but the final one's: taken as they stand
};

void DecodeLastProjectionInOrder(const ProjectionBuffer& buffer, const Stream& in, const LastCodes& codes) {
    long read = codes.start;
    if (codes.restored) {
        DecodeLastProjection(buffer, [&] { return in.data[read++]; });
    } else {
        DecodeLastProjection(buffer, [&] { return ReadValueForward(in.data, in.length, read); });
    }
}

// Projections N - 2 ... 0 one after the other, each from the next one.
void DecodeInterProjectionsInOrder(const ProjectionBuffer& buffer, const Stream& in, long* dataEnd,
                                   const Reporter& reporter) {
    for (int i = buffer.projections() - 2; i >= 0; --i) {
        MarkerMove move;
        long read = CodesOfProjection(in, dataEnd, &move);
        reporter.markerMoved(move.distance, move.value);
        DecodeInterProjection(buffer, i, [&] { return ReadValueForward(in.data, in.length, read); });
    }
}

// Thrown inside a worker whose projection no longer matters: a projection
// above it failed, and the serial decoder would have stopped there.
struct Cancelled {};

// Every projection side by side, the last one (N - 1) and N - 2 ... 0.
// Projection i < N - 1 reads, besides its own slot before the bin in hand
// (CodedRaster), only its reference cells at buffer indices from slot
// i + 1's start on (ReferenceOf, causal): for raster row e and column
// f <= n - 1 of row length n, reference rows up to e, read with row length
// n + 1, at columns up to f + 2. So row e needs every cell below slot
// i + 1's start + e (n + 1) + n + 2, which may run past slot i + 1 into the
// slots above it, the last projection's raster running on into the spare
// slot. Each projection publishes how many of its raster cells are final
// (release) after each row, and a row first waits (acquire) until every slot
// it reaches is final that far; the cells of a slot past its raster are
// never written while decoding. The last projection reads its own slot
// alone. So every projection reads exactly what it reads in order, and its
// bins and refusals are the same.
//
// Projections are handed out in order, N - 1 first: a worker only ever waits
// on projections already handed out, hence running or done. A projection that
// fails stops every projection below it (they would not have run in order);
// those above it go on, since the error to throw is the highest projection's,
// the one the serial decoder meets first. The reporter's lines come from the
// sequential pass over the stream, printed once the decoding is over and only
// as far as the serial decoder would have printed them.
void DecodeProjectionsSideBySide(const ProjectionBuffer& buffer, const Stream& in, const LastCodes& last,
                                 long* dataEnd, const Reporter& reporter) {
    const int N = buffer.projections();
    std::vector<long> starts(N, 0);
    std::vector<MarkerMove> moves(N);
    for (int i = N - 2; i >= 0; --i) starts[i] = CodesOfProjection(in, dataEnd, &moves[i]);

    std::vector<long> rasterCells(N, 0);
    for (int k = 0; k < N; ++k)
        rasterCells[k] = std::max(0L, single::RasterOf(buffer, k, buffer.param(k).p).cells);
    const std::unique_ptr<std::atomic<long>[]> progress(new std::atomic<long>[N]);
    for (int k = 0; k < N; ++k) progress[k].store(0, std::memory_order_relaxed);
    std::vector<std::exception_ptr> errors(N);
    std::atomic<int> highestFailure{-1};

    const auto decode = [&](int i) {
        const long n = single::RasterOf(buffer, i, buffer.param(i).p).n;
        const long referenceStart = buffer.slotStart(i + 1);
        long read = starts[i];
        const auto beforeRow = [&](int e) {
            if (highestFailure.load(std::memory_order_relaxed) > i) throw Cancelled{};
            const long end = referenceStart + e * (n + 1) + n + 2;  // first cell row e does not read
            for (int k = i + 1; k < N && end > buffer.slotStart(k); ++k) {
                const long needed = std::min(end - buffer.slotStart(k), rasterCells[k]);
                while (progress[k].load(std::memory_order_acquire) < needed) {
                    if (highestFailure.load(std::memory_order_acquire) > i) throw Cancelled{};
                    std::this_thread::yield();
                }
            }
        };
        const auto afterRow = [&](int, long done) { progress[i].store(done, std::memory_order_release); };
        try {
            if (i == N - 1) {
                long lastRead = last.start;
                if (last.restored) {
                    DecodeLastProjection(buffer, [&] { return in.data[lastRead++]; }, [](int) {}, afterRow);
                } else {
                    DecodeLastProjection(
                        buffer, [&] { return ReadValueForward(in.data, in.length, lastRead); }, [](int) {}, afterRow);
                }
            } else {
                DecodeInterProjection(
                    buffer, i, [&] { return ReadValueForward(in.data, in.length, read); }, beforeRow, afterRow);
            }
        } catch (const Cancelled&) {
        } catch (...) {
            errors[i] = std::current_exception();
            int seen = highestFailure.load(std::memory_order_relaxed);
            while (seen < i && !highestFailure.compare_exchange_weak(seen, i, std::memory_order_release)) {
            }
        }
    };
    parallel::ForBlocks(N, 1, [&](long begin, long end) {
        for (long b = begin; b < end; ++b) decode(N - 1 - static_cast<int>(b));
    });

    const int failed = highestFailure.load(std::memory_order_acquire);
    for (int i = N - 2; i >= std::max(failed, 0); --i) reporter.markerMoved(moves[i].distance, moves[i].value);
    if (failed >= 0) std::rethrow_exception(errors[failed]);
}

}  // namespace

long inter_CONTEXT_reconstruction(int* projections, int* stream, long length, const ProjParam* params,
                                  int N, int rows, long maxBins, int flag, const Reporter& reporter) {
    if (N < 2) Fatal("ERROR: the context decoder needs at least 2 projections, got N = %d\n", N);
    const Stream in{stream, length};
    const ProjectionBuffer buffer(projections, params, N, rows, maxBins);

    long dataEnd;
    LastCodes last;
    if (flag == 0) {
        last.start = LastCodesOfFinalRound(in, &dataEnd);
    } else {
        // Restored codes are taken as they stand: with 256 added back a code
        // can equal a reserved value.
        last.start = RestoreAppendedCodes(in, params[N - 1].p, rows, &dataEnd, reporter);
        last.restored = true;
    }
    bool rowsOfOneCellOrMore = true;
    for (int i = 0; i + 1 < N; ++i) rowsOfOneCellOrMore = rowsOfOneCellOrMore && params[i].p >= 1;
    if (parallel::ThreadCount() > 1 && rowsOfOneCellOrMore) {
        DecodeProjectionsSideBySide(buffer, in, last, &dataEnd, reporter);
    } else {
        DecodeLastProjectionInOrder(buffer, in, last);
        DecodeInterProjectionsInOrder(buffer, in, &dataEnd, reporter);
    }
    return dataEnd + 1;
}

namespace context {

namespace {

// The sides of a projection's bins, in raster order, from its sorted list of bins outside.
struct SideOf {
    const std::vector<OutsideCell>& outside;
    std::size_t next = 0;
    long cell = 0;

    int operator()() {
        int side = 0;
        if (next < outside.size() && outside[next].cell == cell) side = outside[next++].below ? -1 : 1;
        ++cell;
        return side;
    }
};

}  // namespace

void DecodeRoundsInterProjection(const ProjectionBuffer& buffer, int i, const int* codes,
                                 const std::vector<OutsideCell>& outside) {
    DecodeInterProjection<RoundsForm>(
        buffer, i, [&] { return *codes++; }, [](int) {}, [](int, long) {}, SideOf{outside});
}

void DecodeRoundsLastProjection(const ProjectionBuffer& buffer, const int* codes,
                                const std::vector<OutsideCell>& outside) {
    DecodeLastProjection<RoundsForm>(buffer, [&] { return *codes++; }, SideOf{outside});
}

}  // namespace context
