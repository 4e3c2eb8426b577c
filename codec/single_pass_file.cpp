#include "codec/single_pass_file.hpp"

#include <algorithm>

#include "codec/crc32.hpp"
#include "codec/residual_activity.hpp"
#include "codec/residual_coder.hpp"
#include "codec/residual_context.hpp"
#include "coders/coder_call.hpp"
#include "lib/fatal.hpp"
#include "lib/stats/entropy.hpp"

namespace codec {

namespace {

using mojette::Coder;

// Version 2's contexts of the residual coder: the activity contexts
// (codec/residual_activity.hpp), one of its own for the side cells and one
// for the choices of a coder whose residuals may leave a value open.
constexpr int kSideContext = kActivityContexts;
constexpr int kChoiceContext = kActivityContexts + 1;
constexpr int kContexts = kActivityContexts + 2;

// Every projection's bins through `change`, in place.
template <typename Change>
void ChangeBins(const mojette::FileLayout& layout, std::vector<int>& slots, Change change) {
    for (int i = 0; i < layout.N; ++i) {
        int* slot = slots.data() + i * layout.stride;
        for (long b = 0; b < layout.bins[i]; ++b) slot[b] = change(slot[b]);
    }
}

// The projections in the order the decoder rebuilds them, INTER from the
// last: the order of the programs' figure and of version 2's residuals.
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

// Every bin's residual and the side cells; from version 3 on, each raster's
// weights too.
long StreamInts(const mojette::FileLayout& layout, int version) {
    long ints = layout.sideCells;
    if (version != kSecondFormatVersion) ints += static_cast<long>(kRasterWeights) * layout.N;
    for (const long bins : layout.bins) ints += bins;
    return ints;
}

// Choices come one a cell at most, after their count.
long MostStreamInts(const mojette::FileLayout& layout, int version) {
    if (!layout.choices) return StreamInts(layout, version);
    long bins = 0;
    for (const long b : layout.bins) bins += b;
    return StreamInts(layout, version) + 1 + bins;
}

struct Side {
    long ints = 0;
    std::size_t bytes = 0;
};

// Version 3: each raster's weights, then its bins, each under the model,
// prediction and sign of codec/residual_context.hpp; then the side cells.
// The weights, the side cells and the choices have a model each of their own.
constexpr int kWeightModel = ResidualContexts::kModels;
constexpr int kSideModel = kWeightModel + 1;
constexpr int kChoiceModel = kSideModel + 1;
constexpr int kModels = kChoiceModel + 1;

// Projection i's raster of residuals; none for i = -1. Version 3 codes the
// projections in their order in either mode, each after the one before it,
// whose residuals it reads: the residuals are all decoded before any cell
// is rebuilt, so their order is free, and INTER's last projection (predicted
// within itself, the costliest) then has a raster before it too.
ResidualRaster RasterOf(const mojette::FileLayout& layout, const int* slots, int i) {
    if (i < 0) return {};
    return {slots + i * layout.stride, layout.bins[i], std::max(layout.rowLengths[i], 1)};
}

// The programs' figure: INTRA the entropy of every bin together, INTER each
// projection's, summed in the order the programs sum them.
double ResidualEstimate(const mojette::FileLayout& layout, int mode, const std::vector<int>& slots) {
    double estimate = 0;
    std::vector<int> all;
    for (int step = 0; step < layout.N; ++step) {
        const int i = ProjectionAt(step, layout.N, mode);
        const int* slot = slots.data() + i * layout.stride;
        const long bins = layout.bins[i];
        if (mode == kInterMode) {
            estimate += static_cast<double>(bins) * Entropy(slot, bins);
        } else {
            all.insert(all.end(), slot, slot + bins);
        }
    }
    if (mode == kIntraMode) estimate = static_cast<double>(all.size()) * Entropy(all.data(), static_cast<long>(all.size()));
    return estimate;
}

std::vector<std::uint8_t> EncodeResiduals(const mojette::FileLayout& layout, const std::vector<int>& slots,
                                          const std::vector<int>& side, Side& sideCost) {
    std::vector<std::uint8_t> bytes;
    ResidualEncoder out(bytes, kModels);
    ResidualContexts contexts;
    for (int i = 0; i < layout.N; ++i) {
        const ResidualRaster raster = RasterOf(layout, slots.data(), i);
        const ResidualRaster before = RasterOf(layout, slots.data(), i - 1);
        const RasterWeights weights = FitResidualWeights(raster, before);
        for (const ResidualWeights& band : weights)
            for (const int w : band) out.put(w, kWeightModel);
        contexts.start(raster, before, weights);
        const int* slot = raster.cells;
        const long bins = raster.bins;
        for (long b = 0; b < bins; ++b) {
            const ResidualContexts::Choice c = contexts.next(b);
            out.put(ResidualContexts::Coded(c, slot[b]), c.model);
        }
    }
    // What the side information takes: the bytes the range coder has let out
    // while it was coded (a byte or two off the exact cost).
    const std::size_t residualBytes = bytes.size();
    int before = 0;
    for (long k = 0; k < layout.sideCells; ++k) {
        const int cell = side[static_cast<std::size_t>(k)];
        out.put(static_cast<int>(static_cast<unsigned>(cell) - static_cast<unsigned>(before)), kSideModel);
        before = cell;
    }
    if (layout.choices) {
        out.put(static_cast<int>(side.size() - static_cast<std::size_t>(layout.sideCells)), kChoiceModel);
        for (std::size_t k = static_cast<std::size_t>(layout.sideCells); k < side.size(); ++k)
            out.put(side[k], kChoiceModel);
    }
    out.finish();
    sideCost.ints = static_cast<long>(side.size()) + (layout.choices ? 1 : 0);
    sideCost.bytes = side.empty() ? 0 : bytes.size() - residualBytes;
    return bytes;
}

// Each version's residuals into the slots' bins (version 3's weights
// first, raster by raster); the side cells follow.
void DecodeResidualsV2(ResidualDecoder& in, const mojette::FileLayout& layout, int mode, std::vector<int>& slots) {
    for (int step = 0; step < layout.N; ++step) {
        const int i = ProjectionAt(step, layout.N, mode);
        int* slot = slots.data() + i * layout.stride;
        for (long b = 0; b < layout.bins[i]; ++b) slot[b] = in.get(ActivityContext(slot, b, layout.rowLengths[i]));
    }
}

void DecodeResidualsV3(ResidualDecoder& in, const mojette::FileLayout& layout, std::vector<int>& slots) {
    ResidualContexts contexts;
    for (int i = 0; i < layout.N; ++i) {
        const ResidualRaster raster = RasterOf(layout, slots.data(), i);
        RasterWeights weights;
        for (ResidualWeights& band : weights) {
            for (int& w : band) {
                w = in.get(kWeightModel);
                if (w < -kLargestWeight || w > kLargestWeight)
                    Fatal("ERROR: the file is damaged: a residual weight decoded to %d, outside -%d to %d.\n", w,
                          kLargestWeight, kLargestWeight);
            }
        }
        contexts.start(raster, RasterOf(layout, slots.data(), i - 1), weights);
        int* slot = slots.data() + i * layout.stride;
        for (long b = 0; b < raster.bins; ++b) {
            const ResidualContexts::Choice c = contexts.next(b);
            slot[b] = ResidualContexts::Residual(c, in.get(c.model));
        }
    }
}

// The side cells after the residuals, each from the one before, then the
// choices, their count first (`choices` ints with it, as the header counts
// them); the coded bytes end with them.
std::vector<int> DecodeSide(ResidualDecoder& in, const mojette::FileLayout& layout, int sideContext,
                            int choiceContext, long choices) {
    std::vector<int> side(static_cast<std::size_t>(layout.sideCells));
    int before = 0;
    for (int& cell : side) {
        cell = static_cast<int>(static_cast<unsigned>(in.get(sideContext)) + static_cast<unsigned>(before));
        // A bin's largest sum, or the -1 or 0 of a tail (a transformed cell's range for a transforming coder).
        if (cell < layout.smallestCell || cell > layout.largestCell)
            Fatal("ERROR: the file is damaged: a side cell decoded to %d, outside %ld to %ld.\n", cell,
                  layout.smallestCell, layout.largestCell);
        before = cell;
    }
    if (layout.choices) {
        // Each choice is checked by the decoder that asks for it.
        const long count = in.get(choiceContext);
        if (count != choices - 1)
            Fatal("ERROR: the file is damaged: it names %ld choices where its header counts %ld.\n", count,
                  choices - 1);
        for (long k = 0; k < count; ++k) side.push_back(in.get(choiceContext));
    }
    if (!in.consumedExactly()) Fatal("ERROR: the file's coded residuals do not end where their bytes do.\n");
    return side;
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

namespace {

// A coder's residuals and side cells of an image, range coded: the coded
// bytes, the ints they hold, what the side cells took and, when asked, the
// programs' estimate.
struct CodedResiduals {
    std::vector<std::uint8_t> coded;
    long ints = 0;
    Side side;
    double estimateBits = 0;
};

CodedResiduals CodeResiduals(Coder coder, int mode, const int* pixels, int width, int height, int N, int maxval,
                             bool estimate) {
    CheckSinglePassArguments(coder, mode, width, height, N, maxval);
    const mojette::FileCoder& c = *FileOf(coder);
    CheckGreyLevels(pixels, static_cast<long>(width) * height, maxval);
    const mojette::FileLayout layout = c.layout(mode, width, height, N);
    std::vector<int> slots, side;
    c.predict(mode, pixels, width, height, N, slots, side);
    CodedResiduals r;
    if (estimate) r.estimateBits = ResidualEstimate(layout, mode, slots);
    if (layout.mapped) ChangeBins(layout, slots, Unfolded);
    r.coded = EncodeResiduals(layout, slots, side, r.side);
    r.ints = StreamInts(layout, kFormatVersion) + (static_cast<long>(side.size()) - layout.sideCells) +
             (layout.choices ? 1 : 0);
    return r;
}

}  // namespace

std::vector<std::uint8_t> EncodeSinglePass(Coder coder, int mode, const int* pixels, int width, int height, int N,
                                           int maxval, EncodeFigures* figures) {
    const CodedResiduals r = CodeResiduals(coder, mode, pixels, width, height, N, maxval, figures != nullptr);
    const std::vector<std::uint8_t>& coded = r.coded;
    const long ints = r.ints;
    const FileHeader header =
        HeaderOf(CoderIdOf(coder), mode, width, height, maxval, N, 0, static_cast<std::uint64_t>(ints));
    std::vector<std::uint8_t> file = ContainerFile(header, pixels, static_cast<long>(width) * height, coded);

    // The decoder's own run, so that no file is written that it would not
    // rebuild: a prediction that reads cells a decoder has yet to rebuild
    // shows here.
    if (!DecodesTo(file, pixels))
        Fatal("ERROR: %s %s N = %d cannot code this %d by %d image into a file: its prediction reads cells that a "
              "decoder has not rebuilt yet.\n",
              mojette::CoderName(coder), mode == kIntraMode ? "INTRA" : "INTER", N, width, height);
    if (figures) {
        figures->streamInts = ints;
        figures->estimateBits = r.estimateBits;
        figures->codedBytes = coded.size();
        figures->fileBytes = file.size();
        figures->sideInts = r.side.ints;
        figures->sideBytes = r.side.bytes;
    }
    return file;
}

std::size_t CodedSinglePassBytes(Coder coder, int mode, const int* pixels, int width, int height, int N,
                                 int maxval) {
    return CodeResiduals(coder, mode, pixels, width, height, N, maxval, false).coded.size();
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
    const long ints = StreamInts(layout, h.version), most = MostStreamInts(layout, h.version);
    if (layout.choices && (h.streamInts <= static_cast<std::uint64_t>(ints) ||
                           h.streamInts > static_cast<std::uint64_t>(most)))
        Fatal("ERROR: the file declares %llu stream ints; %s %s N = %d writes %ld to %ld for its %d by %d image.\n",
              static_cast<unsigned long long>(h.streamInts), mojette::CoderName(coder),
              mode == kIntraMode ? "INTRA" : "INTER", N, ints + 1, most, P, Q);
    if (!layout.choices && static_cast<std::uint64_t>(ints) != h.streamInts)
        Fatal("ERROR: the file declares %llu stream ints; %s %s N = %d writes %ld for its %d by %d image.\n",
              static_cast<unsigned long long>(h.streamInts), mojette::CoderName(coder),
              mode == kIntraMode ? "INTRA" : "INTER", N, ints, P, Q);
    // A blank image's projection: the bins 0 and every cell past them as the
    // coder's projection left it.
    std::vector<int> slots;
    c.blank(mode, P, Q, N, slots);
    const bool second = h.version == kSecondFormatVersion;
    ResidualDecoder in(coded, size, second ? kContexts : kModels);
    if (second) {
        DecodeResidualsV2(in, layout, mode, slots);
    } else {
        DecodeResidualsV3(in, layout, slots);
    }
    if (layout.mapped) ChangeBins(layout, slots, Folded);
    const std::vector<int> side = DecodeSide(in, layout, second ? kSideContext : kSideModel,
                                             second ? kChoiceContext : kChoiceModel,
                                             static_cast<long>(h.streamInts) - ints);
    Image image;
    image.width = P;
    image.height = Q;
    image.maxval = h.maxval;
    image.pixels = c.rebuild(mode, P, Q, N, slots, side);
    return image;
}

}  // namespace codec
