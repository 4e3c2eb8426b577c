#include "codec/single_pass_file.hpp"

#include <algorithm>

#include "codec/crc32.hpp"
#include "codec/residual_contexts.hpp"
#include "codec/residual_coder.hpp"
#include "coders/coder_call.hpp"
#include "lib/fatal.hpp"
#include "lib/stats/entropy.hpp"

namespace codec {

namespace {

using mojette::Coder;

// The activity contexts (codec/residual_contexts.hpp) and one of its own
// for the side information.
constexpr int kSideContext = kActivityContexts;
constexpr int kContexts = kActivityContexts + 1;

// The projections in the order the decoder rebuilds them: INTER from the last.
int ProjectionAt(int step, int N, int mode) { return mode == kIntraMode ? step : N - 1 - step; }

// The suite's single-pass coders by their container ids; a coder registered
// from outside the suite takes kFirstRegisteredId on, in the order of
// registration, ids that only the process that registered it reads.
struct ListedId {
    Coder coder;
    int id;
};
constexpr ListedId kListedIds[] = {{Coder::gapcode, 1},  {Coder::caliccode, 2}, {Coder::dpcm3code, 3},
                                   {Coder::lococode, 4}, {Coder::lococode2, 5}, {Coder::stcode, 6},
                                   {Coder::stdcode, 7},  {Coder::ctxcode, 8},
                                   {Coder::ctxrounds, kCtxroundsCoder},
                                   {Coder::ctxrounds2, kCtxrounds2Coder}};
constexpr int kFirstRegisteredId = 128;
constexpr int kListedCoders = static_cast<int>(Coder::stdcode) + 1;

const mojette::FileCoder* FileOf(Coder coder) {
    if (coder == Coder::ctxcodec) return nullptr;
    return mojette::CoderFile(coder);
}

long StreamInts(const mojette::FileLayout& layout) {
    long ints = layout.sideCells;
    for (const long bins : layout.bins) ints += bins;
    return ints;
}

struct Side {
    long ints = 0;
    std::size_t bytes = 0;
};

std::vector<std::uint8_t> EncodeResiduals(const mojette::FileLayout& layout, int mode, const std::vector<int>& slots,
                                          const std::vector<int>& side, double& estimate, Side& sideCost) {
    std::vector<std::uint8_t> bytes;
    ResidualEncoder out(bytes, kContexts);
    estimate = 0;
    std::vector<int> all;
    for (int step = 0; step < layout.N; ++step) {
        const int i = ProjectionAt(step, layout.N, mode);
        const int* slot = slots.data() + i * layout.stride;
        const long bins = layout.bins[i];
        for (long b = 0; b < bins; ++b) {
            const int context = ActivityContext(slot, b, layout.rowLengths[i]);
            out.put(layout.mapped ? Unfolded(slot[b]) : slot[b], context);
        }
        // The programs' figure: INTRA the entropy of every bin together, INTER each projection's.
        if (mode == kInterMode) {
            estimate += static_cast<double>(bins) * Entropy(slot, bins);
        } else {
            all.insert(all.end(), slot, slot + bins);
        }
    }
    if (mode == kIntraMode) estimate = static_cast<double>(all.size()) * Entropy(all.data(), static_cast<long>(all.size()));
    // What the side information takes: the bytes the range coder has let out
    // while it was coded (a byte or two off the exact cost).
    const std::size_t residualBytes = bytes.size();
    int before = 0;
    for (const int cell : side) {
        out.put(static_cast<int>(static_cast<unsigned>(cell) - static_cast<unsigned>(before)), kSideContext);
        before = cell;
    }
    out.finish();
    sideCost.ints = static_cast<long>(side.size());
    sideCost.bytes = side.empty() ? 0 : bytes.size() - residualBytes;
    return bytes;
}

}  // namespace

int CoderIdOf(Coder coder) {
    if (coder == Coder::ctxcodec) return kCtxcodecCoder;
    for (const ListedId& l : kListedIds)
        if (l.coder == coder) return l.id;
    const int index = static_cast<int>(coder);
    if (index >= kListedCoders && FileOf(coder)) return kFirstRegisteredId + index - kListedCoders;
    return -1;
}

bool CoderOfId(int id, Coder& coder) {
    if (id == kCtxcodecCoder) {
        coder = Coder::ctxcodec;
        return true;
    }
    for (const ListedId& l : kListedIds) {
        if (l.id == id) {
            coder = l.coder;
            return true;
        }
    }
    const int index = id - kFirstRegisteredId + kListedCoders;
    if (id < kFirstRegisteredId || index >= static_cast<int>(mojette::AllCoders().size())) return false;
    coder = static_cast<Coder>(index);
    return FileOf(coder) != nullptr;
}

bool WritesFile(Coder coder, int mode) {
    if (coder == Coder::ctxcodec) return true;
    if (coder == Coder::ctxrounds || coder == Coder::ctxrounds2) return mode >= 1;  // its rounds: none codes nothing
    const mojette::FileCoder* file = FileOf(coder);
    return file && (mode == kIntraMode || (mode == kInterMode && file->inter));
}

void CheckSinglePassArguments(Coder coder, int mode, int width, int height, int N, int maxval) {
    if (!FileOf(coder)) Fatal("ERROR: %s writes no coded file.\n", mojette::CoderName(coder));
    if (mode != kIntraMode && mode != kInterMode) Fatal("ERROR: mode %d is neither 0 (intra) nor 1 (inter).\n", mode);
    if (!WritesFile(coder, mode))
        Fatal("ERROR: %s writes no file in INTER mode; use --mode intra.\n", mojette::CoderName(coder));
    if (maxval < 1 || maxval > 255)
        Fatal("ERROR: maximum value %d is outside 1 to 255; the coded file holds 8-bit images.\n", maxval);
    FileOf(coder)->layout(mode, width, height, N);
}

std::vector<std::uint8_t> EncodeSinglePass(Coder coder, int mode, const int* pixels, int width, int height, int N,
                                           int maxval, EncodeFigures* figures) {
    CheckSinglePassArguments(coder, mode, width, height, N, maxval);
    const mojette::FileCoder& c = *FileOf(coder);
    const long count = static_cast<long>(width) * height;
    for (long k = 0; k < count; ++k)
        if (pixels[k] < 0 || pixels[k] > maxval)
            Fatal("ERROR: pixel %ld holds grey level %d, outside 0 to the maximum value %d.\n", k, pixels[k], maxval);
    const mojette::FileLayout layout = c.layout(mode, width, height, N);
    std::vector<int> slots, side;
    c.predict(mode, pixels, width, height, N, slots, side);
    double estimate = 0;
    Side sideCost;
    const std::vector<std::uint8_t> coded = EncodeResiduals(layout, mode, slots, side, estimate, sideCost);
    const long ints = StreamInts(layout);

    FileHeader header;
    header.coder = CoderIdOf(coder);
    header.mode = mode;
    header.width = width;
    header.height = height;
    header.maxval = maxval;
    header.N = N;
    header.rounds = 0;
    header.streamInts = static_cast<std::uint64_t>(ints);
    std::vector<std::uint8_t> file = ContainerFile(header, pixels, count, coded);

    // The decoder's own run, so that no file is written that it would not
    // rebuild: a prediction that reads cells a decoder has yet to rebuild
    // shows here.
    bool rebuilt = false;
    try {
        const Image image = DecodeImage(file);
        rebuilt = std::equal(image.pixels.begin(), image.pixels.end(), pixels);
    } catch (const FatalError&) {
        rebuilt = false;
    }
    if (!rebuilt)
        Fatal("ERROR: %s %s N = %d cannot code this %d by %d image into a file: its prediction reads cells that a "
              "decoder has not rebuilt yet.\n",
              mojette::CoderName(coder), mode == kIntraMode ? "INTRA" : "INTER", N, width, height);
    if (figures) {
        figures->streamInts = ints;
        figures->estimateBits = estimate;
        figures->codedBytes = coded.size();
        figures->fileBytes = file.size();
        figures->sideInts = sideCost.ints;
        figures->sideBytes = sideCost.bytes;
    }
    return file;
}

Image DecodeSinglePass(const FileHeader& h, const std::uint8_t* coded, std::size_t size) {
    Coder coder = Coder::ctxcodec;
    if (!CoderOfId(h.coder, coder) || coder == Coder::ctxcodec)
        Fatal("ERROR: the file names coder %d, which is not a single-pass coder.\n", h.coder);
    const mojette::FileCoder& c = *FileOf(coder);
    const int mode = h.mode, N = h.N, P = h.width, Q = h.height;
    if (!WritesFile(coder, mode))
        Fatal("ERROR: the file names %s in INTER mode, which writes no file.\n", mojette::CoderName(coder));
    const mojette::FileLayout layout = c.layout(mode, P, Q, N);
    const long ints = StreamInts(layout);
    if (static_cast<std::uint64_t>(ints) != h.streamInts)
        Fatal("ERROR: the file declares %llu stream ints; %s %s N = %d writes %ld for its %d by %d image.\n",
              static_cast<unsigned long long>(h.streamInts), mojette::CoderName(coder),
              mode == kIntraMode ? "INTRA" : "INTER", N, ints, P, Q);
    // A blank image's projection: the bins 0 and every cell past them as the
    // coder's projection left it.
    std::vector<int> slots;
    c.blank(mode, P, Q, N, slots);
    ResidualDecoder in(coded, size, kContexts);
    for (int step = 0; step < N; ++step) {
        const int i = ProjectionAt(step, N, mode);
        int* slot = slots.data() + i * layout.stride;
        for (long b = 0; b < layout.bins[i]; ++b) {
            const int residual = in.get(ActivityContext(slot, b, layout.rowLengths[i]));
            slot[b] = layout.mapped ? Folded(residual) : residual;
        }
    }
    std::vector<int> side(static_cast<std::size_t>(layout.sideCells));
    int before = 0;
    for (int& cell : side) {
        cell = static_cast<int>(static_cast<unsigned>(in.get(kSideContext)) + static_cast<unsigned>(before));
        // A bin's largest sum, or the -1 or 0 of a tail.
        if (cell < -1 || cell > layout.largestCell)
            Fatal("ERROR: the file is damaged: a side cell decoded to %d, outside -1 to %ld.\n", cell,
                  layout.largestCell);
        before = cell;
    }
    if (!in.consumedExactly()) Fatal("ERROR: the file's coded residuals do not end where their bytes do.\n");
    Image image;
    image.width = P;
    image.height = Q;
    image.maxval = h.maxval;
    image.pixels = c.rebuild(mode, P, Q, N, slots, side);
    return image;
}

}  // namespace codec
