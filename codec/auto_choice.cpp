#include "codec/auto_choice.hpp"

#include <algorithm>
#include <exception>
#include <optional>

#include "codec/peel_order_file.hpp"
#include "codec/single_pass_file.hpp"
#include "coders/coder_call.hpp"
#include "lib/fatal.hpp"
#include "parallel/threads.hpp"

namespace codec {

namespace {

// N = 2 gave the smallest files on every natural image measured, N = 3 now
// and then for ctxcodec; one round always beat two.
constexpr int kFewestProjections = 2;
// A trial holds about 32 bytes a pixel at its peak (image, projection
// buffers, stream): the trials at once are as many as this budget holds, so
// that a large image is tried one setting at a time (each on every thread)
// and a small one all side by side.
constexpr double kTrialBudgetBytes = 128.0 * 1024 * 1024;
constexpr double kTrialBytesPerPixel = 32.0;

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

// One setting coded; a single-pass coder refused at the smallest N (caliccode
// pairs its directions from N = 3) is tried once more at the next.
Trial Code(mojette::CoderRequest request, const int* pixels, int maxval, bool nextN) {
    Trial t;
    for (int attempt = 0; attempt < (nextN ? 2 : 1); ++attempt, ++request.N) {
        try {
            AutoChoice c;
            c.request = request;
            c.file = EncodeImage(request, pixels, maxval, &c.figures);
            t.kept = std::move(c);
            return t;
        } catch (const FatalError&) {
            if (!t.refusal) t.refusal = std::current_exception();
        }
    }
    return t;
}

// The peel order, after the list: it has no coder of the list to name.
Trial CodePeelOrder(const int* pixels, int width, int height, int maxval, int N) {
    Trial t;
    try {
        AutoChoice c;
        c.request = {mojette::Coder::ctxcodec, width, height, N > 0 ? N : kAutoPeelProjections, 0, 0};
        c.peelOrder = true;
        c.file = EncodePeelOrder(pixels, width, height, c.request.N, maxval, &c.figures);
        t.kept = std::move(c);
    } catch (const FatalError&) {
        t.refusal = std::current_exception();
    }
    return t;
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
    for (mojette::Coder coder : mojette::AllCoders()) {
        if (coder == mojette::Coder::ctxcodec || CoderIdOf(coder) < 0) continue;
        for (int mode : {kIntraMode, kInterMode})
            if ((limits.mode < 0 || limits.mode == mode) && WritesFile(coder, mode) && !NeverSmallest(coder, mode))
                add(coder, limits.N > 0 ? limits.N : kFewestProjections, mode);
    }
    return list;
}

AutoChoice EncodeAuto(const int* pixels, int width, int height, int maxval, const AutoLimits& limits) {
    const std::vector<mojette::CoderRequest> candidates = AutoCandidates(width, height, limits);
    std::vector<Trial> trials(candidates.size());
    const double area = static_cast<double>(width) * height;
    const int atOnce = static_cast<int>(std::max(1.0, kTrialBudgetBytes / (kTrialBytesPerPixel * area)));
    // Settings side by side, each on one thread, or one at a time on every
    // thread: a setting's file is the same on any thread count.
    auto code = [&](long k) {
        const mojette::CoderRequest& r = candidates[k];
        trials[k] = Code(r, pixels, maxval, limits.N == 0 && r.coder != mojette::Coder::ctxcodec);
    };
    if (atOnce <= 1) {
        for (long k = 0; k < static_cast<long>(candidates.size()); ++k) code(k);
    } else {
        const parallel::ScopedThreadCount bounded(std::min(parallel::ThreadCount(), atOnce));
        parallel::ForBlocks(static_cast<long>(candidates.size()), 1, [&](long begin, long end) {
            for (long k = begin; k < end; ++k) code(k);
        });
    }
    if (limits.mode < 0 && limits.rounds == 0) trials.push_back(CodePeelOrder(pixels, width, height, maxval, limits.N));
    // The first of equal files, in the list's order: the same choice on any thread count.
    Trial* best = nullptr;
    int tried = 0;
    for (Trial& t : trials) {
        if (!t.kept) continue;
        ++tried;
        if (!best || t.kept->file.size() < best->kept->file.size()) best = &t;
    }
    if (!best) {
        for (const Trial& t : trials)
            if (t.refusal) std::rethrow_exception(t.refusal);
        Fatal("ERROR: no coder codes a %d by %d image.\n", width, height);
    }
    AutoChoice chosen = std::move(*best->kept);
    chosen.tried = tried;
    return chosen;
}

}  // namespace codec
