/*
 * Turns an image into a checksummed container and back, doing ctxcodec's work here and handing the
 * other coders to their own file functions. Encoding checks the arguments, then the pixels, and
 * takes the samples' CRC before the pixels are moved into the coder; the header is completed once
 * the stream is known. Decoding picks a branch by the header's coder, and the result must pass the
 * size, range and CRC checks at the end of Decode before it is returned. The overloads differ in
 * whether the caller keeps its buffer or gives it up, which decides how many large buffers stand
 * at once.
 */
#include "codec/codec.hpp"

#include <algorithm>
#include <utility>

#include "codec/container.hpp"
#include "codec/crc32.hpp"
#include "codec/peel_order_file.hpp"
#include "codec/signed_stream_coder.hpp"
#include "codec/rounds_file.hpp"
#include "codec/single_pass_file.hpp"
#include "codec/stream_coder.hpp"
#include "codec/stream_layout.hpp"
#include "codec/symbol_stream_coder.hpp"
#include "coders/coder_call.hpp"
#include "context/codec_driver.hpp"
#include "context/codec_stream.hpp"
#include "context/round_setup.hpp"
#include "lib/fatal.hpp"
#include "lib/stats/entropy.hpp"
#include "single/arguments.hpp"

namespace codec {

namespace {

// Each version's coder of the stream.
std::vector<int> DecodeStreamInts(const FileHeader& h, const std::uint8_t* coded, std::size_t size,
                                  const StreamLayout& layout) {
    // Two older versions are named; any other goes to DecodeSignedInts, the counterpart of what
    // CodeStream writes. A new version with another stream coding needs a branch of its own above
    // that last line.
    const long count = static_cast<long>(h.streamInts);
    if (h.version == kFirstFormatVersion) return DecodeInts(coded, size, count, layout);
    if (h.version == kSymbolFormatVersion) return DecodeSymbolInts(coded, size, count, layout);
    return DecodeSignedInts(coded, size, count, layout);
}

}  // namespace

// The index k runs row by row: in an image 100 pixels wide, pixel 205 is row 2, column 5, both
// counted from 0.
void CheckGreyLevels(const int* pixels, long count, int maxval) {
    for (long k = 0; k < count; ++k)
        if (pixels[k] < 0 || pixels[k] > maxval)
            Fatal("ERROR: pixel %ld holds grey level %d, outside 0 to the maximum value %d.\n", k, pixels[k], maxval);
}

void CheckEncodeArguments(int width, int height, int N, int rounds, int maxval) {
    if (width < 1 || height < 1) Fatal("ERROR: an image of %d by %d pixels cannot be coded.\n", width, height);
    if (maxval < 1 || maxval > 255)
        Fatal("ERROR: maximum value %d is outside 1 to 255; the coded file holds 8-bit images.\n", maxval);
    // ctxcodec's checks before it reads an image, in their order, with their
    // messages: it codes a portrait image on its side.
    const int P = std::max(width, height), Q = std::min(width, height);
    // A 300 by 500 image is checked as P = 500, Q = 300, the same figures as a 500 by 300 one, so
    // both orientations are accepted or refused alike.
    single::CheckImageAndProjections(P, Q, N, 2);
    if (rounds < 1 || rounds > ctxcodec::kMaxRounds)
        Fatal("ERROR: number of rounds %d is outside the allowed range 1 to %d.\n", rounds, ctxcodec::kMaxRounds);
    // These come after the test of rounds because PlanRounds is given that number. The same size
    // check runs twice, for the largest bins and for the largest stride of the planned rounds, and
    // either can refuse the image.
    single::CheckBufferSizes(P, Q, N, rounds::LargestBinsOf({P, Q}, N));
    single::CheckBufferSizes(P, Q, N, ctxcodec::PlanRounds(P, Q, N, rounds).largestStride);
}

namespace {

// ctxcodec's stream of an image, range coded: the coded bytes, its count of
// ints and, when asked, its estimate. The stream's ints go before it
// returns, so that they never stand beside the file.
struct CodedStream {
    // The counts and the flag outlive the stream because the header needs them: ints becomes its
    // streamInts and transposed its onSide. estimateBits stays 0 when no estimate was asked for.
    std::vector<std::uint8_t> coded;
    long ints = 0;
    double estimateBits = 0;
    bool transposed = false;
};

CodedStream CodeStream(std::vector<int> pixels, int width, int height, int N, int rounds, bool estimate) {
    const ctxcodec::EncodedStream stream = ctxcodec::EncodeStream(std::move(pixels), width, height, N, rounds);
    CodedStream c;
    c.ints = static_cast<long>(stream.ints.size());
    // The layout is not passed along with the bytes: Decode rebuilds it by calling LayoutOf with
    // the header's width, height, N and rounds. Both calls must get the same four figures, or the
    // ints are decoded with the wrong models.
    c.coded = EncodeSignedInts(stream.ints.data(), c.ints, LayoutOf(width, height, N, rounds));
    // Entropy is in bits per int, so 1000 ints at 2.5 bits each give an estimate of 2500 bits.
    if (estimate) c.estimateBits = static_cast<double>(c.ints) * Entropy(stream.ints.data(), c.ints);
    c.transposed = stream.transposed;
    return c;
}

}  // namespace

std::vector<std::uint8_t> EncodeImage(std::vector<int> pixels, int width, int height, int N, int rounds, int maxval,
                                      EncodeFigures* figures) {
    CheckEncodeArguments(width, height, N, rounds, maxval);
    // The width is widened before the product is formed: 50000 by 50000 is 2500000000, more than a
    // 32-bit int holds.
    const long count = static_cast<long>(width) * height;
    if (static_cast<long>(pixels.size()) != count)
        Fatal("ERROR: %zu pixels given for a %d by %d image.\n", pixels.size(), width, height);
    CheckGreyLevels(pixels.data(), count, maxval);

    // Its count of stream ints once they are had.
    FileHeader header = HeaderOf(kCtxcodecCoder, kInterMode, width, height, maxval, N, rounds, 0);
    // Taken before the coder takes the pixels over.
    header.samplesCrc = SamplesCrc(pixels.data(), count);
    const CodedStream stream = CodeStream(std::move(pixels), width, height, N, rounds, figures != nullptr);
    const std::vector<std::uint8_t>& coded = stream.coded;
    if (figures) {
        figures->streamInts = stream.ints;
        figures->estimateBits = stream.estimateBits;
    }
    // Both fields are known only after coding and must be set before ContainerFile turns the
    // header into bytes.
    header.onSide = stream.transposed;
    header.streamInts = static_cast<std::uint64_t>(stream.ints);
    std::vector<std::uint8_t> file = ContainerFile(header, coded);
    // The decoder's checks, so that no file is written that it would refuse.
    ReadHeader(file.data(), file.size());
    if (figures) {
        figures->codedBytes = coded.size();
        figures->fileBytes = file.size();
    }
    return file;
}

std::vector<std::uint8_t> EncodeImage(const int* pixels, int width, int height, int N, int rounds, int maxval,
                                      EncodeFigures* figures) {
    // Checked before the copy below, since width and height alone say how many pixels are read
    // through the pointer. The overload that takes the vector checks them again.
    CheckEncodeArguments(width, height, N, rounds, maxval);
    const long count = static_cast<long>(width) * height;
    return EncodeImage(std::vector<int>(pixels, pixels + count), width, height, N, rounds, maxval, figures);
}

void CheckEncodeArguments(const mojette::CoderRequest& r, int maxval) {
    // modeOrRounds is read by coder: as rounds for ctxcodec, ctxrounds and ctxrounds2, as a mode
    // for whatever falls to the last branch. EncodeImage for a request splits the coders the same
    // way, and a new coder must be added to both.
    if (r.coder == mojette::Coder::ctxcodec) {
        CheckEncodeArguments(r.P, r.Q, r.N, r.modeOrRounds, maxval);
    } else if (r.coder == mojette::Coder::ctxrounds || r.coder == mojette::Coder::ctxrounds2) {
        CheckCtxroundsArguments(r.P, r.Q, r.N, r.modeOrRounds, maxval, mojette::CoderName(r.coder));
    } else {
        CheckSinglePassArguments(r.coder, r.modeOrRounds, r.P, r.Q, r.N, maxval);
    }
}

std::vector<std::uint8_t> EncodeImage(const mojette::CoderRequest& r, const int* pixels, int maxval,
                                      EncodeFigures* figures) {
    if (r.coder == mojette::Coder::ctxcodec) return EncodeImage(pixels, r.P, r.Q, r.N, r.modeOrRounds, maxval, figures);
    if (r.coder == mojette::Coder::ctxrounds) return EncodeCtxrounds(pixels, r.P, r.Q, r.N, r.modeOrRounds, maxval, figures);
    if (r.coder == mojette::Coder::ctxrounds2) return EncodeCtxrounds2(pixels, r.P, r.Q, r.N, r.modeOrRounds, maxval, figures);
    return EncodeSinglePass(r.coder, r.modeOrRounds, pixels, r.P, r.Q, r.N, maxval, figures);
}

std::vector<std::uint8_t> EncodeImage(const mojette::CoderRequest& r, std::vector<int>&& pixels, int maxval,
                                      EncodeFigures* figures) {
    // ctxcodec is the one coder that consumes the vector. For the others the rvalue reference
    // moves nothing, and the pixels stay in the caller's vector.
    if (r.coder == mojette::Coder::ctxcodec)
        return EncodeImage(std::move(pixels), r.P, r.Q, r.N, r.modeOrRounds, maxval, figures);
    // The overload called below sees a bare pointer and cannot tell how many pixels stand behind
    // it, so the count is compared here, once the size itself has been accepted.
    CheckEncodeArguments(r, maxval);
    if (static_cast<long>(pixels.size()) != static_cast<long>(r.P) * r.Q)
        Fatal("ERROR: %zu pixels given for a %d by %d image.\n", pixels.size(), r.P, r.Q);
    // A single-pass or multi-round coder only reads the pixels.
    return EncodeImage(r, pixels.data(), maxval, figures);
}

double CodedBits(const mojette::CoderRequest& r, const int* pixels, int maxval) {
    if (r.coder != mojette::Coder::ctxcodec)
        return 8.0 * static_cast<double>(CodedSinglePassBytes(r.coder, r.modeOrRounds, pixels, r.P, r.Q, r.N, maxval));
    CheckEncodeArguments(r.P, r.Q, r.N, r.modeOrRounds, maxval);
    const long count = static_cast<long>(r.P) * r.Q;
    CheckGreyLevels(pixels, count, maxval);
    // The pixels are copied because CodeStream takes over what it is given, while this caller
    // keeps its image. No estimate is asked for, as the real size is at hand: 1500 coded bytes
    // give 12000 bits.
    const CodedStream stream =
        CodeStream(std::vector<int>(pixels, pixels + count), r.P, r.Q, r.N, r.modeOrRounds, false);
    return 8.0 * static_cast<double>(stream.coded.size());
}

namespace {

// The image of a file; `owned`, when given, holds the file's bytes, which go
// as soon as the stream's ints are decoded from them.
Image Decode(const std::uint8_t* bytes, std::size_t size, EncodeFigures* figures, std::vector<std::uint8_t>* owned) {
    // Must come before the subtraction below: size is unsigned, so a file shorter than its header
    // would wrap to a huge codedSize if ReadHeader did not refuse it.
    const FileHeader h = ReadHeader(bytes, size);
    const std::uint8_t* coded = bytes + kHeaderBytes;
    const std::size_t codedSize = size - kHeaderBytes;
    // The ctxcodec branch fills in only the pixels and relies on the sizes set here; the other
    // branches replace the whole Image.
    Image image;
    image.width = h.width;
    image.height = h.height;
    image.maxval = h.maxval;
    // A single-pass file's estimate is its coder's, which only the encoder measures.
    double estimateBits = 0.0;
    if (h.coder == kPeelOrderCoder) {
        image = DecodePeelOrder(h, coded, codedSize);
    } else if (h.coder == kCtxroundsCoder) {
        image = DecodeCtxrounds(h, coded, codedSize);
    } else if (h.coder == kCtxrounds2Coder) {
        image = DecodeCtxrounds2(h, coded, codedSize);
    } else if (h.coder != kCtxcodecCoder) {
        image = DecodeSinglePass(h, coded, codedSize);
    } else {
        const StreamLayout layout = LayoutOf(h.width, h.height, h.N, h.rounds);
        std::vector<int> ints = DecodeStreamInts(h, coded, codedSize, layout);
        // Swapping with an empty vector frees the storage, which clear() need not do. From here on
        // bytes and coded point at freed memory when the file is owned; the code below uses only
        // the sizes, which are copies.
        if (owned) std::vector<std::uint8_t>().swap(*owned);
        // Measured before the ints are moved into DecodeStream. An empty stream keeps the estimate
        // at 0.
        if (figures && !ints.empty())
            estimateBits = static_cast<double>(ints.size()) * Entropy(ints.data(), static_cast<long>(ints.size()));
        image.pixels = ctxcodec::DecodeStream(std::move(ints), h.width, h.height, h.N, h.rounds);
    }
    const long count = static_cast<long>(h.width) * h.height;
    // The size comes first, since the range loop and the CRC below both read count pixels from the
    // vector.
    if (static_cast<long>(image.pixels.size()) != count)
        Fatal("ERROR: the coded stream decoded to %zu pixels, not the %ld of the file's image.\n",
              image.pixels.size(), count);
    for (long k = 0; k < count; ++k)
        if (image.pixels[k] < 0 || image.pixels[k] > h.maxval)
            Fatal("ERROR: the file is damaged: pixel %ld decoded to %d, outside 0 to %d.\n", k, image.pixels[k],
                  h.maxval);
    if (SamplesCrc(image.pixels.data(), count) != h.samplesCrc)
        Fatal("ERROR: the file is damaged: the decoded image does not match its CRC-32.\n");
    // Filled in last, so a refused file leaves the caller's figures as they were.
    if (figures) {
        figures->streamInts = static_cast<long>(h.streamInts);
        figures->estimateBits = estimateBits;
        figures->codedBytes = codedSize;
        figures->fileBytes = size;
    }
    return image;
}

}  // namespace

Image DecodeImage(const std::uint8_t* bytes, std::size_t size, EncodeFigures* figures) {
    return Decode(bytes, size, figures, nullptr);
}

Image DecodeImage(std::vector<std::uint8_t>&& file, EncodeFigures* figures) {
    // The pointer and the owner are the same vector, which Decode may empty halfway, so the caller
    // must not expect its bytes afterwards.
    return Decode(file.data(), file.size(), figures, &file);
}

bool DecodesTo(const std::vector<std::uint8_t>& file, const int* pixels) {
    try {
        // A refused file answers false instead of throwing, but running out of memory still leaves
        // as an exception. The comparison reads as many values from pixels as the decoded image
        // holds, so the caller's buffer must be at least that long.
        const Image image = DecodeImage(file);
        return std::equal(image.pixels.begin(), image.pixels.end(), pixels);
    } catch (const FatalError&) {
        return false;
    }
}

}  // namespace codec
