#pragma once
// The fixed header of the coded file (codec/FORMAT.md): 48 bytes, every
// field little-endian, closed by the CRC-32 of the 44 bytes before it. Every
// format version shares it but for bytes 16 to 19: versions 2 to 4 give
// maxval one byte and name the coder and its mode where version 1 had
// maxval's high byte and a reserved one.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace codec {

inline constexpr std::size_t kHeaderBytes = 48;
inline constexpr std::uint8_t kMagic[4] = {'M', 'J', 'T', 'C'};
inline constexpr int kFirstFormatVersion = 1;   // ctxcodec's stream, binary range coded
inline constexpr int kSymbolFormatVersion = 2;  // ctxcodec's stream, multi-symbol models
// The first version to name a coder and its mode; versions 3 and 4 have its header.
inline constexpr int kSecondFormatVersion = 2;

// The coder a version 2, 3 or 4 file names, and its mode: ctxcodec (INTER) is 0,
// the single-pass coders 1 to 8 (codec/single_pass_file.cpp), ctxrounds and
// ctxrounds2 (INTER, codec/rounds_file.hpp) 9 and 10, and from 128 on those
// registered from outside the suite.
inline constexpr int kCtxcodecCoder = 0;
inline constexpr int kCtxroundsCoder = 9;
inline constexpr int kCtxrounds2Coder = 10;
// The peel-order file (codec/peel_order_file.hpp), no coder of the suite's list.
inline constexpr int kPeelOrderCoder = 11;
inline constexpr int kLastCoderId = 11;
inline bool IsRoundsCoder(int id) { return id == kCtxroundsCoder || id == kCtxrounds2Coder; }
inline constexpr int kIntraMode = 0;
inline constexpr int kInterMode = 1;

struct FileHeader {
    int version = 4;  // kFirstFormatVersion, kSymbolFormatVersion, 3 or kFormatVersion
    int coder = kCtxcodecCoder;  // from version 2 on
    int mode = kInterMode;       // from version 2 on
    int width = 0;
    int height = 0;
    int maxval = 255;
    int N = 0;
    int rounds = 0;
    bool onSide = false;  // coded on its side: height > width
    std::uint64_t streamInts = 0;
    std::uint64_t codedBytes = 0;
    std::uint32_t samplesCrc = 0;
    std::uint32_t codedCrc = 0;  // of the coded bytes after the header
};

// The header of a coder's file of a width by height image; the sizes and
// checksums of its coded bytes are the container's to fill.
inline FileHeader HeaderOf(int coder, int mode, int width, int height, int maxval, int N, int rounds,
                           std::uint64_t streamInts) {
    FileHeader h;
    h.coder = coder;
    h.mode = mode;
    h.width = width;
    h.height = height;
    h.maxval = maxval;
    h.N = N;
    h.rounds = rounds;
    h.streamInts = streamInts;
    return h;
}

// Writes the 48 header bytes in the header's version, its own checksum last.
void WriteHeader(const FileHeader& header, std::uint8_t* out);
// The whole file: `header` (its samplesCrc the caller's, SamplesCrc of the
// image), its coded-byte count and checksum taken from `coded`, then the
// coded bytes.
std::vector<std::uint8_t> ContainerFile(FileHeader header, const std::vector<std::uint8_t>& coded);
// The same with the samples' checksum taken from the image's `count` samples.
std::vector<std::uint8_t> ContainerFile(FileHeader header, const int* pixels, long count,
                                        const std::vector<std::uint8_t>& coded);

// Rewrites the two checksums that a file's bytes determine, that of the
// coded bytes and that of the header, for the `size` bytes of a file of at
// least kHeaderBytes: what a test or a fuzzer uses to reach the checks
// behind them with a header or coded bytes of its own.
void SealFile(std::uint8_t* file, std::size_t size);

// Reads and checks the kHeaderBytes at `bytes` alone: magic, version,
// checksum, each field's range, and the counts against one another: the
// image's pixels no more than the stream's ints, nor than an int can count;
// the ints no more than ctxcodec writes for the image; the coded bytes no
// more than those ints can take. What a reader of an input of unknown
// length trusts before it reads the coded bytes. Throws FatalError naming
// the first field that fails.
FileHeader ReadHeaderFields(const std::uint8_t* bytes);

// Reads and checks the header of a file of `size` bytes: magic, version,
// checksum, each field's range, the sizes against the file's length (the
// coded bytes fill the file exactly; the stream's ints are no more than
// those bytes can code, the image's pixels no more than the stream's ints),
// and the checksum of the coded bytes, which also catches a change in the
// last bytes of the range coder that no decoded int depends on.
// Throws FatalError naming the first field that fails.
FileHeader ReadHeader(const std::uint8_t* bytes, std::size_t size);

}  // namespace codec
