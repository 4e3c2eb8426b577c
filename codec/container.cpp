/*
 * Writes and checks the container of a Mojette coded image: a 48-byte little-endian header
 * followed directly by the coded bytes. On the way out, ContainerFile fills in the sizes and
 * checksums, WriteHeader lays the fields down, and SealFile redoes the two checksums on a finished
 * file. On the way in, ReadHeader checks the length, ReadHeaderFields decodes the fields and picks
 * the rules for the file's coder, and ReadHeader then weighs the result against the bytes held.
 * Each refusal goes through Fatal, and the code after it relies on Fatal not returning.
 */
#include "codec/container.hpp"

#include <algorithm>
#include <cstring>

#include "codec/codec.hpp"
#include "codec/crc32.hpp"
#include "codec/little_endian.hpp"
#include "codec/signed_stream_coder.hpp"
#include "codec/peel_order_file.hpp"
#include "codec/residual_coder.hpp"
#include "codec/single_pass_file.hpp"
#include "coders/coder_call.hpp"
#include "codec/stream_coder.hpp"
#include "codec/stream_layout.hpp"
#include "codec/symbol_stream_coder.hpp"
#include "context/codec_driver.hpp"
#include "lib/fatal.hpp"

namespace codec {

namespace {

// Field offsets.
constexpr std::size_t kVersionAt = 4, kProjectionsAt = 6, kRoundsAt = 7, kWidthAt = 8, kHeightAt = 12,
                      kMaxvalAt = 16, kIntsAt = 20, kBytesAt = 28, kSamplesCrcAt = 36, kCodedCrcAt = 40,
                      kHeaderCrcAt = 44;
// The header's checksum has to be its last four bytes, since it covers exactly the bytes before
// its own offset: 44 + 4 = 48.
static_assert(kHeaderCrcAt + 4 == kHeaderBytes);

// Bytes 16 to 19, the only ones whose layout differs between versions.
struct VersionFields {
    // Width in bytes of the maximum value, which starts at byte 16 in both layouts; the narrower
    // field of version 2 frees the byte that the mode needs.
    int maxvalBytes;
    std::size_t orientationAt;
    std::size_t coderAt, modeAt;  // from version 2 on; in version 1, coderAt is the reserved byte
};
// Version 1 spends bytes 16 and 17 on the maximum value, 18 on the orientation and 19 on the
// reserved byte. It has no mode, so its modeAt of 0 is a filler that must not be used as an
// offset: byte 0 belongs to the magic.
constexpr VersionFields kVersion1Fields{2, 18, 19, 0};
constexpr VersionFields kVersion2Fields{1, 17, 18, 19};  // and versions 3 and 4's
// Stops the build when a version number moves, because FieldsOf and MostCtxcodecBytesFor choose by
// comparing versions and would silently treat a new one like version 3 or 4.
static_assert(kFormatVersion == 4 && kSymbolFormatVersion == 2);

// Any version but the first gets the later layout, so a version read from a file must pass its
// range check before it comes here.
const VersionFields& FieldsOf(int version) { return version == kFirstFormatVersion ? kVersion1Fields : kVersion2Fields; }

// The most coded bytes each version's coder of ctxcodec's stream takes for `ints`.
std::uint64_t MostCtxcodecBytesFor(int version, std::uint64_t ints) {
    // Three bounds for four versions: version 1 has its own, version 2 the symbol coder's, and
    // versions 3 and 4 share the signed coder's.
    if (version == kFirstFormatVersion) return MostBytesFor(ints);
    return version == kSymbolFormatVersion ? MostSymbolBytesFor(ints) : MostSignedBytesFor(ints);
}

// The sizes a file of residuals declares (a single-pass or multi-round
// coder's): its image, its ints and the bytes those can take.
void CheckResidualSizes(const FileHeader& h, std::uint64_t pixels) {
    // The product is held in 64 bits, so it is compared before anything narrows it to an int:
    // 65536 by 32768 gives 2147483648, one too many, and is refused.
    if (pixels > 0x7FFFFFFFu)
        Fatal("ERROR: the file's %d by %d image has more than the 2147483647 pixels a coded image may hold.\n",
              h.width, h.height);
    // Comes before the byte bound below, which is computed from this count and so only ever sees a
    // count that fits an int.
    if (h.streamInts < 1 || h.streamInts > 0x7FFFFFFFu)
        Fatal("ERROR: the file declares %llu stream ints, outside 1 to 2147483647.\n",
              static_cast<unsigned long long>(h.streamInts));
    // The bound depends on the height as well as on the ints, so the height must already be
    // range-checked; ReadHeaderFields does that before it hands the header over.
    const std::uint64_t mostBytes = MostPeelOrderBytes(h.version, h.streamInts, static_cast<std::uint64_t>(h.height));
    if (h.codedBytes > mostBytes)
        Fatal("ERROR: the file declares %llu coded bytes, more than its %llu stream ints can take (%llu at most).\n",
              static_cast<unsigned long long>(h.codedBytes), static_cast<unsigned long long>(h.streamInts),
              static_cast<unsigned long long>(mostBytes));
}

// A single-pass coder's file: its mode, no rounds, the image as given; the
// stream's ints are checked against the coder's geometry by its decoder,
// before anything is allocated for them.
FileHeader SinglePassFields(FileHeader h, std::uint64_t orientation, std::uint64_t pixels) {
    mojette::Coder coder;
    // This is also where an unknown coder id ends up, as ReadHeaderFields sends here whatever is
    // not the peel order, a multi-round coder or ctxcodec. The variable coder is set only on
    // success and is needed by the WritesFile check below.
    if (!CoderOfId(h.coder, coder))
        Fatal("ERROR: the file names coder %d; this decoder reads coders %d (ctxcodec) to %d.\n", h.coder,
              kCtxcodecCoder, kLastCoderId);
    if (h.mode != kIntraMode && h.mode != kInterMode)
        Fatal("ERROR: the file's mode %d is neither %d (intra) nor %d (inter).\n", h.mode, kIntraMode, kInterMode);
    // A known coder and a known mode are not enough: the pair must be one that is written to files
    // at all.
    if (!WritesFile(coder, h.mode))
        Fatal("ERROR: the file names %s in a mode that writes no file (%d).\n", mojette::CoderName(coder), h.mode);
    if (h.rounds != 0) Fatal("ERROR: the file's rounds byte %d is not 0, as a single-pass coder's is.\n", h.rounds);
    if (orientation != 0) Fatal("ERROR: the file's orientation byte %llu is not 0, as a single-pass coder's is.\n",
                                static_cast<unsigned long long>(orientation));
    // N comes from a single byte and cannot be negative, so 0 is the one value this refuses.
    if (h.N < 1) Fatal("ERROR: the file's N = 0; a coded image has at least one projection.\n");
    CheckResidualSizes(h, pixels);
    return h;
}

// ctxrounds' and ctxrounds2's files: rounds, N and the orientation as ctxcodec's; its coded
// ints are checked against the rounds' geometry by its decoder, before
// anything is allocated for them.
FileHeader RoundsFields(FileHeader h, std::uint64_t orientation, std::uint64_t pixels) {
    if (h.mode != kInterMode) Fatal("ERROR: the file's mode %d is not %d (inter), as a multi-round coder's is.\n", h.mode, kInterMode);
    if (h.rounds < 1 || h.rounds > ctxcodec::kMaxRounds)
        Fatal("ERROR: the file's %d rounds are outside 1 to %d.\n", h.rounds, ctxcodec::kMaxRounds);
    const int smaller = std::min(h.width, h.height);
    // The upper limit follows the shorter side: a 3 by 3 image allows only N = 2, and a 2 by 2
    // image allows no N at all and is refused here.
    if (h.N < 2 || h.N > smaller - 1)
        Fatal("ERROR: the file's N = %d is outside 2 to %d for its %d by %d image.\n", h.N, smaller - 1, h.width,
              h.height);
    h.onSide = orientation == 1;
    // The byte must be 1 exactly when the image is taller than wide, so a square one needs 0. The
    // test for more than 1 is needed as well: a 2 on a 640 by 480 image leaves onSide false, which
    // would fit the shape.
    if (orientation > 1 || h.onSide != (h.height > h.width))
        Fatal("ERROR: the file's orientation byte %llu does not fit its %d by %d image.\n",
              static_cast<unsigned long long>(orientation), h.width, h.height);
    CheckResidualSizes(h, pixels);
    return h;
}

// The peel-order file: INTRA (its one mode), no rounds, the image as given,
// one int a pixel, N within what its encoder codes (its own size checks
// come before its decoder allocates anything).
FileHeader PeelOrderFields(FileHeader h, std::uint64_t orientation, std::uint64_t pixels) {
    if (h.mode != kIntraMode) Fatal("ERROR: the file's mode %d is not the peel order's, %d.\n", h.mode, kIntraMode);
    if (h.rounds != 0) Fatal("ERROR: the file's rounds byte %d is not 0, as the peel order's is.\n", h.rounds);
    if (orientation != 0)
        Fatal("ERROR: the file's orientation byte %llu is not 0, as the peel order's is.\n",
              static_cast<unsigned long long>(orientation));
    if (h.N < 1 || h.N > kMostPeelProjections)
        Fatal("ERROR: the file's N = %d is outside the peel order's 1 to %d.\n", h.N, kMostPeelProjections);
    if (pixels > 0x7FFFFFFFu)
        Fatal("ERROR: the file's %d by %d image has more than the 2147483647 pixels a coded image may hold.\n",
              h.width, h.height);
    // Equality replaces the range check of the other coders. As both sides are at least 1 and the
    // product was just bounded, the count then lies within 1 to 2147483647 too.
    if (h.streamInts != pixels)
        Fatal("ERROR: the file declares %llu stream ints where the peel order codes its %llu pixels.\n",
              static_cast<unsigned long long>(h.streamInts), static_cast<unsigned long long>(pixels));
    const std::uint64_t mostBytes = MostPeelOrderBytes(h.version, h.streamInts, static_cast<std::uint64_t>(h.height));
    if (h.codedBytes > mostBytes)
        Fatal("ERROR: the file declares %llu coded bytes, more than its %llu stream ints can take (%llu at most).\n",
              static_cast<unsigned long long>(h.codedBytes), static_cast<unsigned long long>(h.streamInts),
              static_cast<unsigned long long>(mostBytes));
    return h;
}

}  // namespace

// Fills the 48 bytes at out without checking any field, so the caller supplies the room and values
// that fit their widths, such as N and the rounds in one byte each.
void WriteHeader(const FileHeader& h, std::uint8_t* out) {
    std::memcpy(out, kMagic, sizeof kMagic);
    const VersionFields& v = FieldsOf(h.version);
    PutLittleEndian(out, kVersionAt, static_cast<std::uint64_t>(h.version), 2);
    PutLittleEndian(out, kProjectionsAt, static_cast<std::uint64_t>(h.N), 1);
    PutLittleEndian(out, kRoundsAt, static_cast<std::uint64_t>(h.rounds), 1);
    PutLittleEndian(out, kWidthAt, static_cast<std::uint64_t>(h.width), 4);
    PutLittleEndian(out, kHeightAt, static_cast<std::uint64_t>(h.height), 4);
    PutLittleEndian(out, kMaxvalAt, static_cast<std::uint64_t>(h.maxval), v.maxvalBytes);
    PutLittleEndian(out, v.orientationAt, h.onSide ? 1 : 0, 1);
    if (h.version == kFirstFormatVersion) {
        // ReadHeaderFields refuses a version 1 file whose reserved byte is not 0. The header's
        // coder and mode are not stored in this version.
        PutLittleEndian(out, v.coderAt, 0, 1);
    } else {
        PutLittleEndian(out, v.coderAt, static_cast<std::uint64_t>(h.coder), 1);
        PutLittleEndian(out, v.modeAt, static_cast<std::uint64_t>(h.mode), 1);
    }
    PutLittleEndian(out, kIntsAt, h.streamInts, 8);
    PutLittleEndian(out, kBytesAt, h.codedBytes, 8);
    PutLittleEndian(out, kSamplesCrcAt, h.samplesCrc, 4);
    PutLittleEndian(out, kCodedCrcAt, h.codedCrc, 4);
    // Must stay the last write: the checksum is taken over bytes 0 to 43 as they stand in the
    // buffer, so a field written later would make the header read as damaged.
    PutLittleEndian(out, kHeaderCrcAt, Crc32(out, kHeaderCrcAt), 4);
}

// Takes the header by value and overwrites its codedBytes and codedCrc from the coded bytes, so
// the caller need not set them; samplesCrc and the rest must already be right. With 1000 coded
// bytes the file is 1048 bytes long.
std::vector<std::uint8_t> ContainerFile(FileHeader header, const std::vector<std::uint8_t>& coded) {
    header.codedBytes = coded.size();
    header.codedCrc = Crc32(coded.data(), coded.size());
    std::vector<std::uint8_t> file(kHeaderBytes + coded.size());
    WriteHeader(header, file.data());
    std::copy(coded.begin(), coded.end(), file.begin() + kHeaderBytes);
    return file;
}

std::vector<std::uint8_t> ContainerFile(FileHeader header, const int* pixels, long count,
                                        const std::vector<std::uint8_t>& coded) {
    // Checksums the image's samples rather than the coded bytes, so that a decoded image can be
    // compared with what was encoded; the other overload does the rest.
    header.samplesCrc = SamplesCrc(pixels, count);
    return ContainerFile(header, coded);
}

// Makes the checksums match again after bytes of a finished file were changed in place. The size
// must be at least the header's, or the subtraction wraps around; the declared count of coded
// bytes is left alone, so the length must not have changed.
void SealFile(std::uint8_t* file, std::size_t size) {
    // The coded checksum sits at bytes 40 to 43, inside the range the header's checksum covers, so
    // it has to be stored first.
    PutLittleEndian(file, kCodedCrcAt, Crc32(file + kHeaderBytes, size - kHeaderBytes), 4);
    PutLittleEndian(file, kHeaderCrcAt, Crc32(file, kHeaderCrcAt), 4);
}

// Reads 48 bytes without knowing how many there are, so the caller must have made sure of them. It
// does not compare the declared coded bytes with what follows the header; ReadHeader does.
FileHeader ReadHeaderFields(const std::uint8_t* in) {
    if (std::memcmp(in, kMagic, sizeof kMagic) != 0) Fatal("ERROR: the file is not a Mojette coded image (no MJTC at its start).\n");
    // Magic and version are judged before the checksum, so a file of another kind or of a newer
    // format is reported as that and not as damaged.
    const int version = static_cast<int>(GetLittleEndian(in, kVersionAt, 2));
    if (version < kFirstFormatVersion || version > kFormatVersion)
        Fatal("ERROR: the file is in format version %d; this decoder reads versions %d to %d.\n", version,
              kFirstFormatVersion, kFormatVersion);
    const VersionFields& v = FieldsOf(version);
    const std::uint32_t headerCrc = static_cast<std::uint32_t>(GetLittleEndian(in, kHeaderCrcAt, 4));
    if (Crc32(in, kHeaderCrcAt) != headerCrc) Fatal("ERROR: the file's header is damaged (its CRC-32 does not match).\n");

    FileHeader h;
    h.version = version;
    h.N = static_cast<int>(GetLittleEndian(in, kProjectionsAt, 1));
    h.rounds = static_cast<int>(GetLittleEndian(in, kRoundsAt, 1));
    // Kept in 64 bits until the range check below, as a side of 2147483648 or more would not fit
    // the header's int.
    const std::uint64_t width = GetLittleEndian(in, kWidthAt, 4), height = GetLittleEndian(in, kHeightAt, 4);
    h.maxval = static_cast<int>(GetLittleEndian(in, kMaxvalAt, v.maxvalBytes));
    const std::uint64_t orientation = GetLittleEndian(in, v.orientationAt, 1);
    h.streamInts = GetLittleEndian(in, kIntsAt, 8);
    h.codedBytes = GetLittleEndian(in, kBytesAt, 8);
    h.samplesCrc = static_cast<std::uint32_t>(GetLittleEndian(in, kSamplesCrcAt, 4));
    h.codedCrc = static_cast<std::uint32_t>(GetLittleEndian(in, kCodedCrcAt, 4));

    // A header of a valid checksum holds what an encoder wrote; these checks
    // keep a hand-made one from reaching the decoder.
    // The peel order codes a single row or column too; the projection coders need two of each.
    const bool peel = version != kFirstFormatVersion && GetLittleEndian(in, v.coderAt, 1) == kPeelOrderCoder;
    const std::uint64_t least = peel ? 1 : 2;
    // The upper limit also keeps width * height within 64 bits, since two sides below 2 to the
    // 31st multiply to less than 2 to the 62nd.
    if (width < least || height < least || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        Fatal("ERROR: the file's image size %llu by %llu is outside %llu to 2147483647.\n",
              static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
              static_cast<unsigned long long>(least));
    h.width = static_cast<int>(width);
    h.height = static_cast<int>(height);
    // The upper limit matters for version 1, whose two bytes can hold up to 65535; with one byte
    // only 0 can fail.
    if (h.maxval < 1 || h.maxval > 255) Fatal("ERROR: the file's maximum value %d is outside 1 to 255.\n", h.maxval);
    if (version != kFirstFormatVersion) {
        h.coder = static_cast<int>(GetLittleEndian(in, v.coderAt, 1));
        h.mode = static_cast<int>(GetLittleEndian(in, v.modeAt, 1));
        // Each of these three functions finishes the checks for its own family and returns. Only
        // ctxcodec goes on below, together with version 1 files, which name no coder.
        if (h.coder == kPeelOrderCoder) return PeelOrderFields(h, orientation, width * height);
        if (IsRoundsCoder(h.coder)) return RoundsFields(h, orientation, width * height);
        if (h.coder != kCtxcodecCoder) return SinglePassFields(h, orientation, width * height);
    }
    const int smaller = std::min(h.width, h.height);
    if (h.N < 2 || h.N > smaller - 1)
        Fatal("ERROR: the file's N = %d is outside 2 to %d for its %d by %d image.\n", h.N, smaller - 1, h.width,
              h.height);
    if (h.rounds < 1 || h.rounds > ctxcodec::kMaxRounds)
        Fatal("ERROR: the file's %d rounds are outside 1 to %d.\n", h.rounds, ctxcodec::kMaxRounds);
    if (orientation > 1 || (version == kFirstFormatVersion && GetLittleEndian(in, v.coderAt, 1) != 0))
        Fatal("ERROR: the file's orientation byte %llu or reserved byte is not valid.\n",
              static_cast<unsigned long long>(orientation));
    if (version != kFirstFormatVersion) {
        if (h.mode != kInterMode)
            Fatal("ERROR: the file's mode %d is not ctxcodec's, %d (inter).\n", h.mode, kInterMode);
    }
    h.onSide = orientation == 1;
    if (h.onSide != (h.height > h.width))
        Fatal("ERROR: the file's orientation (%s) does not fit its %d by %d image.\n",
              h.onSide ? "on its side" : "as given", h.width, h.height);

    // No coder's buffer holds more than an int counts, nor does a valid file's
    // image; within that the rounds' layout can be planned without overflow.
    if (h.streamInts < 1) Fatal("ERROR: the file declares 0 stream ints; a coded image holds at least one.\n");
    const std::uint64_t pixels = width * height;
    if (pixels > 0x7FFFFFFFu)
        Fatal("ERROR: the file's %d by %d image has more than the 2147483647 pixels a coded image may hold.\n",
              h.width, h.height);
    // ctxcodec's stream takes at least one int a pixel, so this cheap test turns away a hopeless
    // count before the layout is planned.
    if (pixels > h.streamInts)
        Fatal("ERROR: the file's %d by %d image needs more than its %llu stream ints.\n", h.width, h.height,
              static_cast<unsigned long long>(h.streamInts));
    // N, the rounds and the pixel count have all been bounded by now, which the planning depends
    // on; moving this up would plan from unchecked numbers.
    const StreamLayout layout = LayoutOf(h.width, h.height, h.N, h.rounds);
    const std::uint64_t longest = static_cast<std::uint64_t>(MostIntsOf(layout));
    if (h.streamInts > longest)
        Fatal("ERROR: the file declares %llu stream ints, more than ctxcodec writes for its image (%llu at most).\n",
              static_cast<unsigned long long>(h.streamInts), static_cast<unsigned long long>(longest));
    const std::uint64_t shortest = static_cast<std::uint64_t>(LeastIntsOf(layout));
    if (h.streamInts < shortest)
        Fatal("ERROR: the file declares %llu stream ints, fewer than ctxcodec writes for its image (%llu at least).\n",
              static_cast<unsigned long long>(h.streamInts), static_cast<unsigned long long>(shortest));
    // Computed last because the count of ints it starts from has just been confined to what the
    // image's layout allows.
    const std::uint64_t mostBytes = MostCtxcodecBytesFor(version, h.streamInts);
    if (h.codedBytes > mostBytes)
        Fatal("ERROR: the file declares %llu coded bytes, more than its %llu stream ints can take (%llu at most).\n",
              static_cast<unsigned long long>(h.codedBytes), static_cast<unsigned long long>(h.streamInts),
              static_cast<unsigned long long>(mostBytes));
    return h;
}

FileHeader ReadHeader(const std::uint8_t* in, std::size_t size) {
    // Comes first because ReadHeaderFields reads the whole header unconditionally, and because the
    // subtraction below would wrap around for a shorter file.
    if (size < kHeaderBytes)
        Fatal("ERROR: the file holds %zu bytes, fewer than the %zu of a coded image's header.\n", size,
              kHeaderBytes);
    const FileHeader h = ReadHeaderFields(in);
    const std::uint64_t held = size - kHeaderBytes;
    // Bytes too many are refused just like bytes too few. A 1048-byte file holds 1000 coded bytes:
    // if its header declares 1200 the message adds that the file is cut short, if it declares 900
    // it does not.
    if (h.codedBytes != held)
        Fatal("ERROR: the file holds %llu coded bytes after its header, which declares %llu%s.\n",
              static_cast<unsigned long long>(held), static_cast<unsigned long long>(h.codedBytes),
              held < h.codedBytes ? " (the file is cut short)" : "");
    const std::size_t heldBytes = static_cast<std::size_t>(held);
    // A residual is one symbol of a model like the stream's: twice the
    // stream's bound leaves room for its larger alphabet.
    const std::uint64_t most = static_cast<std::uint64_t>(h.version == kFirstFormatVersion ? MostIntsIn(heldBytes)
                                                          : h.coder != kCtxcodecCoder ? 2 * MostSymbolIntsIn(heldBytes)
                                                                                      : MostSymbolIntsIn(heldBytes));
    // The reverse of the earlier bound: that one limits the bytes by the ints, this one the ints
    // by the bytes really held, so a tiny file cannot claim a huge stream and have a decoder make
    // room for it.
    if (h.streamInts > most)
        Fatal("ERROR: the file declares %llu stream ints, more than its %llu coded bytes can hold (%llu at most).\n",
              static_cast<unsigned long long>(h.streamInts), static_cast<unsigned long long>(held),
              static_cast<unsigned long long>(most));
    // Left to the end since it runs over the whole payload, while the checks before it need only
    // the header and the length. The samples' checksum is not tested here; it is returned in the
    // header, as it can only be compared once the image is decoded.
    if (Crc32(in + kHeaderBytes, static_cast<std::size_t>(held)) != h.codedCrc)
        Fatal("ERROR: the file's coded bytes are damaged (their CRC-32 does not match).\n");
    return h;
}

}  // namespace codec
