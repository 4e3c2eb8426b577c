/*
 * Runs one coder on an image held in memory or read from a file. Both RunCoder overloads set the
 * thread count, wrap their input as an ImageSource and pass it to Dispatch, which picks the
 * coder's function by the request's enum value. Single-pass coders share one template that repacks
 * the request, while those that work in rounds take its fields directly.
 */
#include "coders/coder_call.hpp"

#include "context/codec_driver.hpp"
#include "context/round_driver.hpp"
#include "parallel/threads.hpp"
#include "single/coders.hpp"
#include "single/driver.hpp"

namespace mojette {

namespace {

template <typename Program>
CoderResult SinglePass(const CoderRequest& request, const ImageSource& source, const Outputs& outputs) {
    single::Arguments args;
    args.P = request.P;
    args.Q = request.Q;
    args.N = request.N;
    // The same field means a compression type here but a number of rounds in the last three cases
    // of Dispatch: 1 is INTER for gapcode and one round for ctxcodec.
    args.type = request.modeOrRounds;
    return single::CodeSinglePass<Program>(args, source, outputs);
}

CoderResult Dispatch(const CoderRequest& r, const ImageSource& source, const Outputs& outputs) {
    switch (r.coder) {
        case Coder::caliccode: return SinglePass<single::Caliccode>(r, source, outputs);
        case Coder::ctxcode: return SinglePass<single::Ctxcode>(r, source, outputs);
        case Coder::dpcm3code: return SinglePass<single::Dpcm3code>(r, source, outputs);
        case Coder::gapcode: return SinglePass<single::Gapcode>(r, source, outputs);
        case Coder::lococode: return SinglePass<single::Lococode>(r, source, outputs);
        case Coder::lococode2: return SinglePass<single::Lococode2>(r, source, outputs);
        case Coder::stcode: return SinglePass<single::Stcode>(r, source, outputs);
        case Coder::stdcode: return SinglePass<single::Stdcode>(r, source, outputs);
        case Coder::ctxcodec: return ctxcodec::CodeRoundTrip(r.P, r.Q, r.N, r.modeOrRounds, source, outputs);
        case Coder::ctxrounds: return rounds::CodeCtxrounds(r.P, r.Q, r.N, r.modeOrRounds, source, outputs);
        case Coder::ctxrounds2: return rounds::CodeCtxrounds2(r.P, r.Q, r.N, r.modeOrRounds, source, outputs);
    }
    // Reached when the value matches no case; nothing is returned after it, so Fatal has to leave
    // by throwing.
    Fatal("ERROR: unknown coder %d.\n", static_cast<int>(r.coder));
}

}  // namespace

CoderResult RunCoder(const CoderRequest& request, const ImageView& image, const Outputs& outputs) {
    // Needs its name: an unnamed temporary would be destroyed at the semicolon, before Dispatch
    // runs.
    const parallel::ScopedThreadCount threads(request.threads);
    return Dispatch(request, ImageSource::Pixels(image), outputs);
}

CoderResult RunCoder(const CoderRequest& request, const char* path, const Outputs& outputs) {
    const parallel::ScopedThreadCount threads(request.threads);
    return Dispatch(request, ImageSource::File(path), outputs);
}

}  // namespace mojette
