// The stream versions of the inter context coder (ctxcodec, ctxrounds): the
// projection buffer is only read and every code goes to the coded stream, or,
// for the last projection of a round that continues, to the next image.
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

#include "context/coded_stream.hpp"
#include "context/context_coder.hpp"
#include "context/context_rules.hpp"
#include "lib/fatal.hpp"
#include "lib/predict/residual_map.hpp"
#include "parallel/threads.hpp"

namespace {

using namespace context;
using single::Raster;
using single::ProjectionBuffer;

template <class Form, typename Cell>
int PutCoded(BasicStreamWriter<Cell>& out, int value) {
    if constexpr (Form::decodable) {
        return PutValue(out, value);
    } else {
        return PutValueOnce(out, value);
    }
}

// Room for a projection's values, each with its escapes, and its end marker,
// so that the puts of the per-bin loop never grow the stream in ordinary use.
template <class Form>
long StreamRoom(long cells, int N) {
    return cells * (Form::decodable ? IntsPerValue(PredictionBound(N)) : 2) + 1;
}

// Projections 0 .. N-2; returns the escapes written.
template <class Form>
int CodeInterProjections(const ProjectionBuffer& buffer, StreamWriter& out) {
    const int N = buffer.projections();
    const int s = PredictionBound(N);
    int escapes = 0;
    single::ShiftPlan plan;
    for (int i = 0; i < N - 1; ++i) {
        const Raster r = single::RasterOf(buffer, i, buffer.param(i).p);
        const single::ReferenceRaster ref = ReferenceOf<Form::decodable>(buffer, i, r.n);
        // The buffer is only read, so the raster's searches can all run first, on every core.
        PlanStreamShifts<Form>(plan, buffer, r, ref, N);
        CodedRaster<Form::decodable> raster{&buffer, r.start, r.n, r.start};
        out.reserve(StreamRoom<Form>(r.cells, N));
        for (int e = 0; e < r.rows; ++e) {
            const int cells = r.cellsInRow(e);
            for (int f = 0; f < cells; ++f) {
                raster.current = r.index(e, f);
                const int prediction = InterStreamPrediction<Form>(raster, ref, plan, e, f, N);
                const int residual = buffer.read(raster.current) - prediction;
                escapes += PutCoded<Form>(out, remap_bounded::remapError(residual, prediction, s));
            }
        }
        if constexpr (Form::decodable) out.put(kProjectionEnd);
    }
    return escapes;
}

// A code of the next image above 255 loses 256 and its place is listed: once
// in ctxrounds, as often as it takes to reach 0 .. 255 in ctxcodec.
template <class Form>
int ReduceForNextImage(int code, int f, int e, std::vector<ListEntry>& list, const Reporter& reporter) {
    auto record = [&] {
        code -= kEscapeStep;
        list.push_back(ListEntry{f, e});
        if constexpr (Form::decodable) reporter.listEntry(f, e);
    };
    if constexpr (Form::decodable) {
        while (code > kLargestPlainValue) record();
    } else {
        if (code > kLargestPlainValue) record();
    }
    return code;
}

struct LastCounts {
    int escapes = 0;       // flag = 0
    long entries = 0;      // flag != 0
    long entryInts = 0;    // flag != 0: ints written for the entries
};

template <class Form, typename Cell>
LastCounts CodeLastProjection(const ProjectionBuffer& buffer, int* image, int flag, BasicStreamWriter<Cell>& out,
                              const Outputs& outputs) {
    const int N = buffer.projections();
    const int s = PredictionBound(N);
    const Raster r = single::RasterOf(buffer, N - 1, buffer.param(N - 1).p);
    LastProjectionModel<Form> model(r.n);
    CodedRaster<Form::decodable> raster{&buffer, r.start, r.n, r.start};
    std::vector<ListEntry> list;
    LastCounts counts;
    if (flag == 0) {
        out.reserve(StreamRoom<Form>(r.cells, N));
    } else {
        list.reserve(static_cast<std::size_t>(buffer.maxBins()));
    }
    for (int e = 0; e < r.rows; ++e) {
        model.startRow();
        const int cells = r.cellsInRow(e);
        for (int f = 0; f < cells; ++f) {
            raster.current = r.index(e, f);
            const int bin = buffer.read(raster.current);
            int index;
            const int prediction = LastStreamPrediction<Form>(raster, model, e, f, N, bin, &index);
            const int residual = bin - prediction;
            model.learn(f, residual, index);
            const int code = remap_bounded::remapError(residual, prediction, s);
            if (flag == 0) {
                counts.escapes += PutCoded<Form>(out, code);
            } else {
                image[static_cast<long>(e) * r.n + f] = ReduceForNextImage<Form>(code, f, e, list, outputs.reporter);
            }
        }
    }
    if (flag == 0) return counts;

    const long imageCells = static_cast<long>(buffer.rows()) * r.n;
    for (long c = r.cells; c < imageCells; ++c) image[c] = 0;  // raster cut short: nothing coded there
    counts.entries = static_cast<long>(list.size());
    if constexpr (Form::decodable) {
        if (list.empty()) {
            out.put(kProjectionEnd);
        } else {
            out.put(kListBracket);
            counts.entryInts = PutListEntries(out, list);
            out.put(kListBracket);
        }
    } else {
        counts.entryInts = PutListEntries(out, list);
    }
    UndoCALICGreyLevels(image, imageCells);
    outputs.pgm("2nd-last-proj.pgm", image, r.n, buffer.rows());
    return counts;
}

// The last projection coded on a thread of its own while the others are
// coded (their searches on the threads left): both only read the buffer, so
// the last one's codes, put to a stream of their own and appended after the
// others', are the ints of the coding in turn, and its failure, like theirs,
// is the one the coding in turn would meet first. Held aside in 16 bits
// (ctxcodec writes no int above kProjectionEnd), they take a quarter of the
// stream at N = 2 while the others' are written, not a half.
template <class Form>
void CodeSideBySide(const ProjectionBuffer& buffer, const context::StreamRound& round, const Outputs& outputs,
                    StreamWriter& out, int& extra, LastCounts& last) {
    std::vector<std::uint16_t> lastCodes;
    ShortStreamWriter lastOut(lastCodes, 0);
    std::exception_ptr lastFailure;
    std::thread lastThread([&] {
        try {
            last = CodeLastProjection<Form>(buffer, round.image, round.nextImage ? 1 : 0, lastOut, outputs);
        } catch (...) {
            lastFailure = std::current_exception();
        }
    });
    try {
        const parallel::ScopedThreadCount rest(parallel::ThreadCount() - 1);
        extra = CodeInterProjections<Form>(buffer, out);
    } catch (...) {
        lastThread.join();
        throw;
    }
    lastThread.join();
    if (lastFailure) std::rethrow_exception(lastFailure);
    out.append(lastCodes.data(), lastOut.position());
}

// The round's lines and counts; the ints it added to the stream.
long Finish(const context::StreamRound& round, const Outputs& outputs, ContextCounts* counts, const StreamWriter& out,
            int extra, const LastCounts& last) {
    if (!round.nextImage) {
        outputs.reporter.extraAndLast(extra, last.escapes, last.escapes);
    } else {
        outputs.reporter.extraAndLast(extra, last.entries, last.entryInts);
    }
    if (counts) counts->extra += extra;
    return out.position() - round.position;
}

template <class Form>
long CodeToStream(const ProjectionBuffer& buffer, const context::StreamRound& round, const Outputs& outputs,
                  ContextCounts* counts) {
    const int N = buffer.projections();
    if (N < 2) Fatal("ERROR: the context coder needs at least 2 projections, got N = %d\n", N);
    const int lastP = buffer.param(N - 1).p;
    const long nextImageCells = static_cast<long>(buffer.rows()) * lastP;
    if (round.nextImage && (round.image == nullptr || nextImageCells > round.imageCells))
        Fatal("ERROR: the next image of %d by %d codes does not fit the image buffer of %ld values\n", lastP,
              buffer.rows(), round.imageCells);
    StreamWriter out(round.stream, round.position);
    int extra = 0;
    LastCounts last;
    if constexpr (Form::decodable) {
        if (round.silent && parallel::ThreadCount() > 1) {
            CodeSideBySide<Form>(buffer, round, outputs, out, extra, last);
            return Finish(round, outputs, counts, out, extra, last);
        }
    }
    extra = CodeInterProjections<Form>(buffer, out);
    last = CodeLastProjection<Form>(buffer, round.image, round.nextImage ? 1 : 0, out, outputs);
    return Finish(round, outputs, counts, out, extra, last);
}

// The positional entry points: the stream coders only read the projections.
template <class Form>
long CodeToStream(int* image, long imageCells, std::vector<int>& stream, long position, const int* projections,
                  const ProjParam* params, int N, int rows, long maxBins, int flag, const Outputs& outputs,
                  ContextCounts* counts) {
    const ProjectionBuffer buffer(const_cast<int*>(projections), params, N, rows, maxBins);
    return CodeToStream<Form>(buffer, {stream, position, flag != 0, image, imageCells}, outputs, counts);
}

}  // namespace

namespace context {
long CodecStreamRound(const ProjectionBuffer& projections, const StreamRound& round, const Outputs& out,
                      ContextCounts* counts) {
    return CodeToStream<CodecForm>(projections, round, out, counts);
}
long RoundsStreamRound(const ProjectionBuffer& projections, const StreamRound& round, const Outputs& out,
                       ContextCounts* counts) {
    return CodeToStream<RoundsForm>(projections, round, out, counts);
}
}  // namespace context

namespace ctxcodec {
long inter_CONTEXT_prediction(int* image, long imageCells, std::vector<int>& stream, long position,
                              const int* projections, const ProjParam* params, int N, int rows, long maxBins,
                              int flag, const Outputs& out, ContextCounts* counts) {
    return CodeToStream<CodecForm>(image, imageCells, stream, position, projections, params, N, rows, maxBins,
                                   flag, out, counts);
}
}  // namespace ctxcodec

namespace ctxrounds {
long inter_CONTEXT_prediction(int* image, long imageCells, std::vector<int>& stream, long position,
                              const int* projections, const ProjParam* params, int N, int rows, long maxBins,
                              int flag, const Outputs& out, ContextCounts* counts) {
    return CodeToStream<RoundsForm>(image, imageCells, stream, position, projections, params, N, rows, maxBins,
                                    flag, out, counts);
}
}  // namespace ctxrounds
