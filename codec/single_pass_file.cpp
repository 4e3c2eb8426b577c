#include "codec/single_pass_file.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "codec/crc32.hpp"
#include "codec/residual_coder.hpp"
#include "coders/coder_call.hpp"
#include "lib/fatal.hpp"
#include "lib/mojette/inverse.hpp"
#include "lib/stats/entropy.hpp"
#include "single/coders.hpp"
#include "single/driver.hpp"

namespace codec {

namespace {

using mojette::Coder;

// The residual coder's contexts: the activity of the two residuals coded
// just before in the same projection (W and the cell a row up), by octave,
// and one of its own for the side information.
constexpr int kActivityContexts = 12;
constexpr int kSideContext = kActivityContexts;
constexpr int kContexts = kActivityContexts + 1;

int ActivityContext(const int* slot, long b, int n) {
    const unsigned long w = b >= 1 ? static_cast<unsigned long>(std::labs(static_cast<long>(slot[b - 1]))) : 0;
    const unsigned long up = b >= n ? static_cast<unsigned long>(std::labs(static_cast<long>(slot[b - n]))) : 0;
    return std::min(static_cast<int>(std::bit_width(w + up)), kActivityContexts - 1);
}

// The projections in the order the decoder rebuilds them: INTER from the last.
int ProjectionAt(int step, int N, int mode) { return mode == kIntraMode ? step : N - 1 - step; }

// A coder's run on a P by Q image, as its program makes it, with no output.
template <typename Program>
struct SinglePassRun {
    Outputs outputs = Outputs::Silent();
    mojette::CoderResult result;
    single::Run run;

    SinglePassRun(int P, int Q, int N, int mode) : run{{}, Geometry(P, Q, N, mode), mode, outputs, result} {}

    static mojette::RunGeometry Geometry(int P, int Q, int N, int mode) {
        single::Arguments a;
        a.P = P;
        a.Q = Q;
        a.N = N;
        a.type = mode;
        single::CheckArguments<Program>(a);
        return single::GeometryOf<Program>(a, Reporter::Silent());
    }
    const mojette::RunGeometry& geometry() const { return run.geometry; }
    int rows(int mode) const { return run.geometry.rows() - (mode == kIntraMode ? Program::intraRowsLess : 0); }
    single::ProjectionBuffer buffer(int* cells, int mode) const {
        const mojette::RunGeometry& g = run.geometry;
        return single::ProjectionBuffer(cells, g.params.data(), g.N, rows(mode), g.slotStride);
    }
    // What the decoder reads: every projection's bins, then INTER's side information.
    long streamInts(int mode) const {
        const single::ProjectionBuffer b = buffer(nullptr, mode);
        return single::BinCount(b) + (mode == kInterMode ? Program::inverse().interLeftoverCount(b, run.geometry.P)
                                                         : single::IntraLeftoverCount(b));
    }
    void project(const int* pixels) {
        std::copy(pixels, pixels + run.geometry.pixels(), run.image.begin());
        single::Project<Program>(run, run.projections.data());
    }
};

struct Side {
    long ints = 0;
    std::size_t bytes = 0;
};

template <typename Program>
std::vector<std::uint8_t> Encode(int mode, const int* pixels, int P, int Q, int N, long& ints, double& estimate,
                                 Side& side) {
    SinglePassRun<Program> s(P, Q, N, mode);
    single::Allocate(s.run);
    s.project(pixels);
    const single::ProjectionBuffer projected = s.buffer(s.run.projections.data(), mode);
    std::vector<int> leftovers;
    if (mode == kInterMode) {
        leftovers = Program::inverse().interLeftovers(projected, P);
        single::CallPredictor<Program>(Program::inter, s.run, s.rows(mode));
    } else {
        leftovers = single::IntraLeftovers(projected);
        single::CallPredictor<Program>(Program::intra, s.run, s.rows(mode));
    }
    const single::ProjectionBuffer coded = s.buffer(s.run.projections.data(), mode);
    std::vector<std::uint8_t> bytes;
    ResidualEncoder out(bytes, kContexts);
    estimate = 0;
    std::vector<int> all;
    for (int step = 0; step < N; ++step) {
        const int i = ProjectionAt(step, N, mode);
        const int* slot = coded.cells() + coded.slotStart(i);
        const long bins = coded.param(i).bins;
        const int n = single::AbsoluteRowLength(coded.param(i));
        for (long b = 0; b < bins; ++b) out.put(slot[b], ActivityContext(slot, b, n));
        if (mode == kInterMode) estimate += static_cast<double>(bins) * Entropy(slot, bins);
        else all.insert(all.end(), slot, slot + bins);
    }
    if (mode == kIntraMode) estimate = static_cast<double>(all.size()) * Entropy(all.data(), static_cast<long>(all.size()));
    // What the side information takes: the bytes the range coder has let out
    // while it was coded (a byte or two off the exact cost).
    const std::size_t residualBytes = bytes.size();
    int before = 0;
    for (const int cell : leftovers) {
        out.put(static_cast<int>(static_cast<unsigned>(cell) - static_cast<unsigned>(before)), kSideContext);
        before = cell;
    }
    out.finish();
    side.ints = static_cast<long>(leftovers.size());
    side.bytes = leftovers.empty() ? 0 : bytes.size() - residualBytes;
    ints = s.streamInts(mode);
    return bytes;
}

template <typename Program>
std::vector<int> Decode(const FileHeader& h, const std::uint8_t* coded, std::size_t size) {
    const int mode = h.mode, N = h.N, P = h.width, Q = h.height;
    SinglePassRun<Program> s(P, Q, N, mode);
    if (mode == kInterMode && !Program::inverse().inter)
        Fatal("ERROR: the file names %s in INTER mode, which writes no file.\n", Program::name);
    const long ints = s.streamInts(mode);
    if (static_cast<std::uint64_t>(ints) != h.streamInts)
        Fatal("ERROR: the file declares %llu stream ints; %s %s N = %d writes %ld for its %d by %d image.\n",
              static_cast<unsigned long long>(h.streamInts), Program::name, mode == kIntraMode ? "INTRA" : "INTER", N,
              ints, P, Q);
    single::Allocate(s.run);
    // A blank image's projection: the bins 0 and every cell past them as the
    // coder's projection left it.
    single::Project<Program>(s.run, s.run.projections.data());
    const single::ProjectionBuffer buffer = s.buffer(s.run.projections.data(), mode);
    ResidualDecoder in(coded, size, kContexts);
    for (int step = 0; step < N; ++step) {
        const int i = ProjectionAt(step, N, mode);
        int* slot = buffer.cells() + buffer.slotStart(i);
        const long bins = buffer.param(i).bins;
        const int n = single::AbsoluteRowLength(buffer.param(i));
        for (long b = 0; b < bins; ++b) slot[b] = in.get(ActivityContext(slot, b, n));
    }
    std::vector<int> leftovers(static_cast<std::size_t>(ints - single::BinCount(buffer)));
    int before = 0;
    const long largest = 255L * s.geometry().rows();  // a bin's largest sum; the tails hold -1 or 0
    for (int& cell : leftovers) {
        cell = static_cast<int>(static_cast<unsigned>(in.get(kSideContext)) + static_cast<unsigned>(before));
        if (cell < -1 || cell > largest)
            Fatal("ERROR: the file is damaged: a side cell decoded to %d, outside -1 to %ld.\n", cell, largest);
        before = cell;
    }
    if (!in.consumedExactly()) Fatal("ERROR: the file's coded residuals do not end where their bytes do.\n");
    if (mode == kInterMode) {
        Program::inverse().inter(buffer, P, leftovers);
    } else {
        Program::inverse().intra(buffer, P, leftovers);
    }
    std::vector<ProjParam> params = s.geometry().params;
    std::vector<int> image(static_cast<std::size_t>(s.geometry().pixels()), 0);
    InvMojetteProjectConstQ(image.data(), buffer.cells(), N, buffer.maxBins(), params.data(), P, Q,
                            LineSink::Silent());
    return image;
}

struct SinglePassCoder {
    Coder coder;
    int id;
    std::vector<std::uint8_t> (*encode)(int mode, const int* pixels, int P, int Q, int N, long& ints,
                                        double& estimate, Side& side);
    std::vector<int> (*decode)(const FileHeader& h, const std::uint8_t* coded, std::size_t size);
    void (*check)(int mode, int P, int Q, int N);
    bool inter;
};

template <typename Program>
void Check(int mode, int P, int Q, int N) {
    SinglePassRun<Program>::Geometry(P, Q, N, mode);
}

template <typename Program>
SinglePassCoder Of(Coder coder, int id) {
    return {coder, id, &Encode<Program>, &Decode<Program>, &Check<Program>, Program::inverse().inter != nullptr};
}

// The container's ids; 0 is ctxcodec's.
const std::vector<SinglePassCoder>& Coders() {
    static const std::vector<SinglePassCoder> coders = {
        Of<single::Gapcode>(Coder::gapcode, 1),     Of<single::Caliccode>(Coder::caliccode, 2),
        Of<single::Dpcm3code>(Coder::dpcm3code, 3), Of<single::Lococode>(Coder::lococode, 4),
        Of<single::Lococode2>(Coder::lococode2, 5), Of<single::Stcode>(Coder::stcode, 6),
        Of<single::Stdcode>(Coder::stdcode, 7),
    };
    return coders;
}

const SinglePassCoder* Find(Coder coder) {
    for (const SinglePassCoder& c : Coders())
        if (c.coder == coder) return &c;
    return nullptr;
}

}  // namespace

int CoderIdOf(Coder coder) {
    if (coder == Coder::ctxcodec) return kCtxcodecCoder;
    const SinglePassCoder* c = Find(coder);
    return c ? c->id : -1;
}

bool CoderOfId(int id, Coder& coder) {
    if (id == kCtxcodecCoder) {
        coder = Coder::ctxcodec;
        return true;
    }
    for (const SinglePassCoder& c : Coders()) {
        if (c.id == id) {
            coder = c.coder;
            return true;
        }
    }
    return false;
}

bool WritesFile(Coder coder, int mode) {
    if (coder == Coder::ctxcodec) return true;
    const SinglePassCoder* c = Find(coder);
    return c && (mode == kIntraMode || (mode == kInterMode && c->inter));
}

void CheckSinglePassArguments(Coder coder, int mode, int width, int height, int N, int maxval) {
    const SinglePassCoder* c = Find(coder);
    if (!c) Fatal("ERROR: %s writes no coded file.\n", mojette::CoderName(coder));
    if (mode != kIntraMode && mode != kInterMode) Fatal("ERROR: mode %d is neither 0 (intra) nor 1 (inter).\n", mode);
    if (!WritesFile(coder, mode))
        Fatal("ERROR: %s writes no file in INTER mode; use --mode intra.\n", mojette::CoderName(coder));
    if (maxval < 1 || maxval > 255)
        Fatal("ERROR: maximum value %d is outside 1 to 255; the coded file holds 8-bit images.\n", maxval);
    c->check(mode, width, height, N);
}

std::vector<std::uint8_t> EncodeSinglePass(Coder coder, int mode, const int* pixels, int width, int height, int N,
                                           int maxval, EncodeFigures* figures) {
    CheckSinglePassArguments(coder, mode, width, height, N, maxval);
    const SinglePassCoder* c = Find(coder);
    const long count = static_cast<long>(width) * height;
    for (long k = 0; k < count; ++k)
        if (pixels[k] < 0 || pixels[k] > maxval)
            Fatal("ERROR: pixel %ld holds grey level %d, outside 0 to the maximum value %d.\n", k, pixels[k], maxval);
    long ints = 0;
    double estimate = 0;
    Side side;
    const std::vector<std::uint8_t> coded = c->encode(mode, pixels, width, height, N, ints, estimate, side);

    FileHeader header;
    header.coder = c->id;
    header.mode = mode;
    header.width = width;
    header.height = height;
    header.maxval = maxval;
    header.N = N;
    header.rounds = 0;
    header.streamInts = static_cast<std::uint64_t>(ints);
    header.codedBytes = coded.size();
    header.samplesCrc = SamplesCrc(pixels, count);
    header.codedCrc = Crc32(coded.data(), coded.size());
    std::vector<std::uint8_t> file(kHeaderBytes + coded.size());
    WriteHeader(header, file.data());
    std::copy(coded.begin(), coded.end(), file.begin() + kHeaderBytes);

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
        figures->sideInts = side.ints;
        figures->sideBytes = side.bytes;
    }
    return file;
}

Image DecodeSinglePass(const FileHeader& h, const std::uint8_t* coded, std::size_t size) {
    Coder coder = Coder::ctxcodec;
    if (!CoderOfId(h.coder, coder) || coder == Coder::ctxcodec) Fatal("ERROR: the file names coder %d, which is not a single-pass coder.\n", h.coder);
    Image image;
    image.width = h.width;
    image.height = h.height;
    image.maxval = h.maxval;
    image.pixels = Find(coder)->decode(h, coded, size);
    return image;
}

}  // namespace codec
