#include "codec/codec.hpp"

#include <algorithm>
#include <utility>

#include "codec/container.hpp"
#include "codec/crc32.hpp"
#include "codec/stream_coder.hpp"
#include "codec/stream_layout.hpp"
#include "codec/symbol_stream_coder.hpp"
#include "context/codec_driver.hpp"
#include "context/codec_stream.hpp"
#include "context/round_setup.hpp"
#include "lib/fatal.hpp"
#include "lib/stats/entropy.hpp"
#include "single/arguments.hpp"

namespace codec {

namespace {

// The checksum of the samples, one byte each (maxval <= 255), row by row.
std::uint32_t SamplesCrc(const int* pixels, long count) {
    std::uint8_t chunk[4096];
    std::uint32_t crc = 0;
    for (long start = 0; start < count; start += static_cast<long>(sizeof chunk)) {
        const long n = std::min(count - start, static_cast<long>(sizeof chunk));
        for (long k = 0; k < n; ++k) chunk[k] = static_cast<std::uint8_t>(pixels[start + k]);
        crc = Crc32Update(crc, chunk, static_cast<std::size_t>(n));
    }
    return crc;
}

// Each version's coder of the stream.
std::vector<int> DecodeStreamInts(const FileHeader& h, const std::uint8_t* coded, std::size_t size,
                                  const StreamLayout& layout) {
    const long count = static_cast<long>(h.streamInts);
    if (h.version == kFirstFormatVersion) return DecodeInts(coded, size, count, layout);
    return DecodeSymbolInts(coded, size, count, layout);
}

}  // namespace

void CheckEncodeArguments(int width, int height, int N, int rounds, int maxval) {
    if (width < 1 || height < 1) Fatal("ERROR: an image of %d by %d pixels cannot be coded.\n", width, height);
    if (maxval < 1 || maxval > 255)
        Fatal("ERROR: maximum value %d is outside 1 to 255; the coded file holds 8-bit images.\n", maxval);
    // ctxcodec's checks before it reads an image, in their order, with their
    // messages: it codes a portrait image on its side.
    const int P = std::max(width, height), Q = std::min(width, height);
    single::CheckImageAndProjections(P, Q, N, 2);
    if (rounds < 1 || rounds > ctxcodec::kMaxRounds)
        Fatal("ERROR: number of rounds %d is outside the allowed range 1 to %d.\n", rounds, ctxcodec::kMaxRounds);
    single::CheckBufferSizes(P, Q, N, rounds::LargestBinsOf({P, Q}, N));
    single::CheckBufferSizes(P, Q, N, ctxcodec::PlanRounds(P, Q, N, rounds).largestStride);
}

std::vector<std::uint8_t> EncodeImage(const int* pixels, int width, int height, int N, int rounds, int maxval,
                                      EncodeFigures* figures) {
    CheckEncodeArguments(width, height, N, rounds, maxval);
    const long count = static_cast<long>(width) * height;
    for (long k = 0; k < count; ++k)
        if (pixels[k] < 0 || pixels[k] > maxval)
            Fatal("ERROR: pixel %ld holds grey level %d, outside 0 to the maximum value %d.\n", k, pixels[k], maxval);

    const ctxcodec::EncodedStream stream = ctxcodec::EncodeStream(pixels, width, height, N, rounds);
    const long ints = static_cast<long>(stream.ints.size());
    const StreamLayout layout = LayoutOf(width, height, N, rounds);
    const std::vector<std::uint8_t> coded = EncodeSymbolInts(stream.ints.data(), ints, layout);

    FileHeader header;
    header.width = width;
    header.height = height;
    header.maxval = maxval;
    header.N = N;
    header.rounds = rounds;
    header.onSide = stream.transposed;
    header.streamInts = static_cast<std::uint64_t>(ints);
    header.codedBytes = coded.size();
    header.samplesCrc = SamplesCrc(pixels, count);
    header.codedCrc = Crc32(coded.data(), coded.size());

    std::vector<std::uint8_t> file(kHeaderBytes + coded.size());
    WriteHeader(header, file.data());
    std::copy(coded.begin(), coded.end(), file.begin() + kHeaderBytes);
    // The decoder's checks, so that no file is written that it would refuse.
    ReadHeader(file.data(), file.size());
    if (figures) {
        figures->streamInts = ints;
        figures->estimateBits = static_cast<double>(ints) * Entropy(stream.ints.data(), ints);
        figures->codedBytes = coded.size();
        figures->fileBytes = file.size();
    }
    return file;
}

Image DecodeImage(const std::uint8_t* bytes, std::size_t size, EncodeFigures* figures) {
    const FileHeader h = ReadHeader(bytes, size);
    const StreamLayout layout = LayoutOf(h.width, h.height, h.N, h.rounds);
    std::vector<int> ints = DecodeStreamInts(h, bytes + kHeaderBytes, size - kHeaderBytes, layout);
    if (figures) {
        figures->streamInts = static_cast<long>(ints.size());
        figures->estimateBits = static_cast<double>(ints.size()) * Entropy(ints.data(), static_cast<long>(ints.size()));
        figures->codedBytes = size - kHeaderBytes;
        figures->fileBytes = size;
    }
    Image image;
    image.width = h.width;
    image.height = h.height;
    image.maxval = h.maxval;
    image.pixels = ctxcodec::DecodeStream(std::move(ints), h.width, h.height, h.N, h.rounds);
    const long count = static_cast<long>(h.width) * h.height;
    if (static_cast<long>(image.pixels.size()) != count)
        Fatal("ERROR: the coded stream decoded to %zu pixels, not the %ld of the file's image.\n",
              image.pixels.size(), count);
    for (long k = 0; k < count; ++k)
        if (image.pixels[k] < 0 || image.pixels[k] > h.maxval)
            Fatal("ERROR: the file is damaged: pixel %ld decoded to %d, outside 0 to %d.\n", k, image.pixels[k],
                  h.maxval);
    if (SamplesCrc(image.pixels.data(), count) != h.samplesCrc)
        Fatal("ERROR: the file is damaged: the decoded image does not match its CRC-32.\n");
    return image;
}

}  // namespace codec
