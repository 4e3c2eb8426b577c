#include "codec/auto_choice.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "codec/peel_order_file.hpp"
#include "codec/single_pass_file.hpp"
#include "coders/coder_call.hpp"
#include "lib/fatal.hpp"
#include "lib/image/page_release.hpp"
#include "parallel/threads.hpp"

namespace codec {

namespace {

// N = 2 gave the smallest files on every natural image measured, N = 3 now
// and then for ctxcodec; one round always beat two.
constexpr int kFewestProjections = 2;

// The pruning rule. Each setting is coded first on the image's centre
// (its coded bits only: no container, no decoding of it again), far
// cheaper than its file on a large image. The peel order's file is always
// coded where it is tried, else ctxcodec N = 2's. Another setting goes on
// only while its bits on a sample, within the sample's slack, are at most
// the smaller of those two's there. Zeroth-order estimates do not rank the
// coders' files: the single-pass files' residual model takes 5 to 25 % off
// their estimates, ctxcodec's stream coder about 12 %, so that a
// single-pass setting whose estimate was 1.5 times ctxcodec's made the
// smallest file of one image. On the corpus of 15 natural images this keeps
// the smallest file of all 17 settings on every image
// (bench/auto_choice_bench.cpp measures it; measure again when a coder's
// file changes).

// The samples: the image's centre, at most `side` pixels each way, smallest
// first. A setting goes on to the next only while its bits on the sample,
// within `slack`, say it may win (a small sample's bits are noisier); the
// settings left after the last are coded on the image itself. The smallest
// sample sorts out most settings for a few milliseconds, the next ones the
// few a small centre misleads. (Without the 256 by 256 step the corpus coded
// 85 files of 242 rather than 69; with a slack of 1.0 there, coffee's choice
// came out 1.2 % above the smallest file, against 0.95 %.) Since the peel
// order came in, the 64 by 64 step leaves no setting beside it on any
// natural image of the corpus, for half the trials' time on a 512 by 512
// image (what decides its time on two cores), and the same choices on
// synthetic ones (a ramp, where stcode wins, stripes, noise, a checkerboard).
struct SampleStep {
    int side;
    double slack;
};
constexpr SampleStep kSampleSteps[] = {{64, 1.04}, {128, 1.02}, {256, 1.01}, {512, 1.0}};

// A single-pass coder's file peaks at about 27 bytes a pixel (its
// projections, residual slots, the decoder's own run and the pixels), near
// twice ctxcodec's: past 48 MiB of it (about 1.8 million pixels) the choice
// leaves the single-pass coders out, which cost 0.6 % on the corpus's one
// image that large and 4 % on a 2048 by 2048 tiling of camera, but keeps a
// 2048 by 2048 choice at ctxcodec's 45 MiB and 0.4 s rather than 113 MiB and
// 4 s.
constexpr double kSinglePassBytesPerPixel = 27.0;
constexpr double kLargestSinglePassPeak = 48.0 * 1024 * 1024;

// A setting holds about 32 bytes a pixel at its peak (image, projection
// buffers, stream): the settings run at once are as many as this budget
// holds, so that a large image's files are coded one at a time (each on
// every thread) and small ones side by side.
constexpr double kBudgetBytes = 128.0 * 1024 * 1024;
constexpr double kBytesPerPixel = 32.0;
// The settings coded on a sample run beside the image's own pixels and
// before its files: a smaller budget keeps their peak below the file's (a 512 by
// 512 sample 3 at once, about 20 MiB beside a 2048 by 2048 image's 16 MiB).
constexpr double kSampleBudgetBytes = 24.0 * 1024 * 1024;

// Files that were far larger than the choice's on every natural image
// measured are not worth their trials: ctxcode INTRA's by 3 to 25 % (its
// INTER was the smallest on one image), caliccode INTER's 2.6 to 3 times
// (its second, reference-corrected CALIC prediction is far off). stcode
// INTER at N = 2 was the smallest on two of fifteen.
bool NeverSmallest(mojette::Coder coder, int mode) {
    return (coder == mojette::Coder::ctxcode && mode == kIntraMode) ||
           (coder == mojette::Coder::caliccode && mode == kInterMode);
}

struct Trial {
    std::optional<AutoChoice> kept;  // empty when the image allows the setting at no N tried
    std::exception_ptr refusal;
};

// A single-pass coder refused at the smallest N (caliccode pairs its
// directions from N = 3) is tried once more at the next.
int Attempts(const mojette::CoderRequest& r, const AutoLimits& limits) {
    return limits.N == 0 && r.coder != mojette::Coder::ctxcodec ? 2 : 1;
}

// A setting's file; `take` hands the pixels over to ctxcodec, for the last
// file coded.
Trial Code(mojette::CoderRequest request, std::vector<int>& pixels, int maxval, int attempts, bool take = false) {
    Trial t;
    for (int attempt = 0; attempt < attempts; ++attempt, ++request.N) {
        try {
            AutoChoice c;
            c.request = request;
            c.file = take && request.coder == mojette::Coder::ctxcodec
                         ? EncodeImage(request, std::move(pixels), maxval, &c.figures)
                         : EncodeImage(request, pixels.data(), maxval, &c.figures);
            t.kept = std::move(c);
            return t;
        } catch (const FatalError&) {
            if (!t.refusal) t.refusal = std::current_exception();
        }
    }
    return t;
}

// A setting's coded bits on a sample.
struct SampleBits {
    bool known = false;  // false: refused at every N tried on the sample
    double bits = 0;
};

// The pixels the settings are weighed on: the image, or its centre.
struct Sample {
    const int* pixels = nullptr;
    int width = 0, height = 0;
    std::vector<int> crop;
};

Sample SampleOf(const int* pixels, int width, int height, int side) {
    Sample s{pixels, std::min(width, side), std::min(height, side), {}};
    if (s.width == width && s.height == height) return s;
    s.crop.resize(static_cast<std::size_t>(s.width) * s.height);
    const int left = (width - s.width) / 2, top = (height - s.height) / 2;
    for (int y = 0; y < s.height; ++y) {
        const int* row = pixels + static_cast<long>(top + y) * width + left;
        std::copy(row, row + s.width, s.crop.begin() + static_cast<long>(y) * s.width);
    }
    s.pixels = s.crop.data();
    return s;
}

SampleBits BitsOn(const Sample& s, mojette::CoderRequest request, int maxval, int attempts) {
    request.P = s.width;
    request.Q = s.height;
    for (int attempt = 0; attempt < attempts; ++attempt, ++request.N) {
        try {
            return {true, CodedBits(request, s.pixels, maxval)};
        } catch (const FatalError&) {
        }
    }
    return {};
}

// task(k) for k < count, as many at once as `budget` holds for an image of
// `pixels` (each then on one thread), or one after another on every
// thread: a setting's file and bits are the same on any thread count.
void SideBySide(long count, double pixels, const std::function<void(long)>& task, double budget = kBudgetBytes) {
    const int atOnce = static_cast<int>(std::max(1.0, budget / (kBytesPerPixel * pixels)));
    if (atOnce <= 1 || count <= 1) {
        for (long k = 0; k < count; ++k) task(k);
        return;
    }
    const parallel::ScopedThreadCount bounded(std::min(parallel::ThreadCount(), atOnce));
    parallel::ForBlocks(count, 1, [&](long begin, long end) {
        for (long k = begin; k < end; ++k) task(k);
    });
}

// The peel order, which has no coder of the list to name; its N is the
// one given, or kDefaultPeelProjections.
int PeelProjections(const AutoLimits& limits) { return limits.N > 0 ? limits.N : kDefaultPeelProjections; }

Trial CodePeelOrder(const int* pixels, int width, int height, int maxval, const AutoLimits& limits) {
    Trial t;
    try {
        AutoChoice c;
        c.request = {mojette::Coder::ctxcodec, width, height, PeelProjections(limits), 0, 0};
        c.peelOrder = true;
        c.file = EncodePeelOrder(pixels, width, height, c.request.N, maxval, &c.figures, limits.bandRows);
        t.kept = std::move(c);
    } catch (const FatalError&) {
        t.refusal = std::current_exception();
    }
    return t;
}

SampleBits PeelBitsOn(const Sample& s, int maxval, const AutoLimits& limits) {
    try {
        EncodeFigures figures;
        EncodePeelOrder(s.pixels, s.width, s.height, PeelProjections(limits), maxval, &figures, limits.bandRows);
        return {true, 8.0 * static_cast<double>(figures.codedBytes)};
    } catch (const FatalError&) {
        return {};
    }
}

// The bits of settings `which` on `sample`, and the peel order's (`peel`)
// beside them.
struct StepBits {
    std::vector<SampleBits> settings;
    SampleBits peel;
};
StepBits SettingsBitsOn(const Sample& sample, const std::vector<mojette::CoderRequest>& candidates,
                        const std::vector<long>& which, int maxval, const AutoLimits& limits, bool peel) {
    StepBits bits;
    bits.settings.resize(which.size());
    const long count = static_cast<long>(which.size()) + (peel ? 1 : 0);
    SideBySide(count, static_cast<double>(sample.width) * sample.height, [&](long j) {
        if (j == static_cast<long>(which.size())) {
            bits.peel = PeelBitsOn(sample, maxval, limits);
            return;
        }
        const mojette::CoderRequest& r = candidates[which[j]];
        bits.settings[j] = BitsOn(sample, r, maxval, Attempts(r, limits));
    }, kSampleBudgetBytes);
    return bits;
}

// Which settings' files to code: every one, or those whose coded bits on
// the image's centre samples say they may win against the first's (always
// coded when the peel order is not tried) and the peel order's.
std::vector<bool> Pruned(const std::vector<mojette::CoderRequest>& candidates, const std::vector<int>& pixels,
                         int width, int height, int maxval, const AutoLimits& limits, bool peel) {
    const long n = static_cast<long>(candidates.size());
    std::vector<bool> toCode(candidates.size(), true);
    if (limits.everySetting || (n <= 1 && !peel)) return toCode;
    std::vector<long> left(candidates.size());
    for (long k = 0; k < n; ++k) left[k] = k;
    for (const SampleStep& step : kSampleSteps) {
        if (left.empty() || (step.side >= width && step.side >= height)) break;
        const Sample sample = SampleOf(pixels.data(), width, height, step.side);
        const StepBits stepBits = SettingsBitsOn(sample, candidates, left, maxval, limits, peel);
        const std::vector<SampleBits>& bits = stepBits.settings;
        // The bits to beat: the first's, while it is in the running, and the peel order's.
        const bool first = left[0] == 0;
        double reference = first && bits[0].known ? bits[0].bits : INFINITY;
        if (peel && stepBits.peel.known) reference = std::min(reference, stepBits.peel.bits);
        // A sample nothing to beat can be had on tells nothing.
        if (reference == INFINITY) continue;
        std::vector<long> kept;
        for (std::size_t j = 0; j < left.size(); ++j)
            if ((first && j == 0 && !peel) || !bits[j].known || MayWin(bits[j].bits, step.slack * reference))
                kept.push_back(left[j]);
        left = std::move(kept);
    }
    // What the samples' codings freed, on every thread, goes back before
    // the image's own buffers are had.
    ReturnFreedMemory();
    // The settings the samples left are coded on the image itself, side by side.
    std::fill(toCode.begin(), toCode.end(), false);
    for (const long k : left) toCode[static_cast<std::size_t>(k)] = true;
    return toCode;
}

}  // namespace

std::vector<mojette::CoderRequest> AutoCandidates(int width, int height, const AutoLimits& limits) {
    std::vector<mojette::CoderRequest> list;
    auto add = [&](mojette::Coder coder, int N, int modeOrRounds) {
        list.push_back({coder, width, height, N, modeOrRounds, 0});
    };
    if (limits.mode < 0) {
        const int rounds = limits.rounds > 0 ? limits.rounds : 1;
        if (limits.N > 0) {
            add(mojette::Coder::ctxcodec, limits.N, rounds);
        } else {
            add(mojette::Coder::ctxcodec, kFewestProjections, rounds);
            add(mojette::Coder::ctxcodec, kFewestProjections + 1, rounds);
        }
    }
    if (limits.rounds > 0) return list;
    // Unless a mode asks for them, a large image's choice stays within the
    // coded file's memory: ctxcodec's.
    if (limits.mode < 0 && static_cast<double>(width) * height * kSinglePassBytesPerPixel > kLargestSinglePassPeak)
        return list;
    for (mojette::Coder coder : mojette::AllCoders()) {
        if (mojette::TakesRounds(coder) || CoderIdOf(coder) < 0) continue;
        for (int mode : {kIntraMode, kInterMode})
            if ((limits.mode < 0 || limits.mode == mode) && WritesFile(coder, mode) && !NeverSmallest(coder, mode))
                add(coder, limits.N > 0 ? limits.N : kFewestProjections, mode);
    }
    return list;
}

bool MayWin(double bits, double firstBits) { return bits <= firstBits; }

AutoChoice EncodeAuto(std::vector<int> pixels, int width, int height, int maxval, const AutoLimits& limits) {
    const std::vector<mojette::CoderRequest> candidates = AutoCandidates(width, height, limits);
    if (static_cast<long>(pixels.size()) != static_cast<long>(width) * height)
        Fatal("ERROR: %zu pixels given for a %d by %d image.\n", pixels.size(), width, height);
    // The peel order is tried where neither a mode nor rounds are fixed (it has neither).
    const bool peel = limits.mode < 0 && limits.rounds == 0;
    // The peel order's trial first: it wins ties, and a file coded after it may take the pixels over.
    std::vector<Trial> files(candidates.size() + 1);
    Trial& peelTrial = files[0];
    const std::vector<bool> toCode = Pruned(candidates, pixels, width, height, maxval, limits, peel);
    if (peel) peelTrial = CodePeelOrder(pixels.data(), width, height, maxval, limits);
    std::vector<long> left;
    for (long k = 0; k < static_cast<long>(candidates.size()); ++k)
        if (toCode[k]) left.push_back(k + 1);
    const auto candidate = [&](long k) -> const mojette::CoderRequest& { return candidates[k - 1]; };
    // A file left alone is the last to read the pixels: it takes them over
    // (when ctxcodec's), so that no copy of them stays beside its buffers.
    if (left.size() == 1) {
        files[left[0]] = Code(candidate(left[0]), pixels, maxval, Attempts(candidate(left[0]), limits), true);
    } else {
        SideBySide(static_cast<long>(left.size()), static_cast<double>(width) * height, [&](long j) {
            const long k = left[j];
            files[k] = Code(candidate(k), pixels, maxval, Attempts(candidate(k), limits));
        });
    }
    // The first of equal files, in the list's order: the same choice on any thread count.
    Trial* best = nullptr;
    int tried = 0;
    for (Trial& t : files) {
        if (!t.kept) continue;
        ++tried;
        if (!best || t.kept->file.size() < best->kept->file.size()) best = &t;
    }
    if (!best) {
        for (const Trial& t : files)
            if (t.refusal) std::rethrow_exception(t.refusal);
        Fatal("ERROR: no coder codes a %d by %d image.\n", width, height);
    }
    AutoChoice result = std::move(*best->kept);
    result.considered = static_cast<int>(candidates.size()) + (peel ? 1 : 0);
    result.tried = tried;
    return result;
}

}  // namespace codec
