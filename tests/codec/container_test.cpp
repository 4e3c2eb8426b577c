// The header of the coded file: every field is read back as written, and a
// field out of its range is refused even under a valid checksum.
#include "codec/container.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/crc32.hpp"
#include "codec/stream_coder.hpp"
#include "codec/symbol_stream_coder.hpp"
#include "lib/fatal.hpp"
#include "tests/support/support.hpp"

namespace {

using codec::FileHeader;
using codec::kHeaderBytes;

// A header that ReadHeader accepts as it stands, so a case that changes one field is refused for
// that change alone. Version, coder and mode keep FileHeader's defaults, which the tests below
// rely on being ctxcodec in inter mode.
FileHeader Sample() {
    FileHeader h;
    h.width = 30;
    h.height = 50;
    h.maxval = 200;
    h.N = 9;
    h.rounds = 4;
    // A 30 by 50 image is taller than wide, and ctxcodec codes a portrait on its side; false here
    // would be refused.
    h.onSide = true;
    // Has to lie between the 5280 ints ctxcodec writes at least for this image and the most that
    // 100 coded bytes can hold, under the limits of version 1 as well as the later ones.
    h.streamInts = 20000;
    h.codedBytes = 100;
    h.samplesCrc = 0xDEADBEEFu;
    // Must match the body FileOf writes, 100 zero bytes, because ReadHeader checks the coded
    // bytes' checksum too. The temporary vector lives until the end of the statement, so its data
    // is still valid during the call.
    h.codedCrc = codec::Crc32(std::vector<std::uint8_t>(100, 0).data(), 100);
    return h;
}

// The header followed by its coded bytes (zeros).
std::vector<std::uint8_t> FileOf(const FileHeader& h) {
    std::vector<std::uint8_t> file(kHeaderBytes + h.codedBytes, 0);
    codec::WriteHeader(h, file.data());
    return file;
}

TEST(FileHeader, ReadsBackEveryFieldAsWrittenInLittleEndianOrder) {
    for (const int version : {1, 2, 3}) {
        FileHeader h = Sample();
        h.version = version;
        const std::vector<std::uint8_t> file = FileOf(h);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "MJTC");
        EXPECT_EQ(file[4] | file[5] << 8, version);
        EXPECT_EQ(file[8] | file[9] << 8 | file[10] << 16, 30);          // width
        EXPECT_EQ(file[16], 200);                                         // maxval
        // Version 1 keeps the maximum value in two bytes, 16 and 17, which puts the orientation at
        // 18; later versions use one byte and move the orientation up to 17.
        EXPECT_EQ(file[version == 1 ? 18 : 17], 1);                       // orientation
        // 0xDEADBEEF is stored low byte first as EF BE AD DE, so the first three bytes read back
        // as 0xADBEEF.
        EXPECT_EQ(file[36] | file[37] << 8 | file[38] << 16, 0xADBEEF);  // samples' CRC
        // The last byte is widened before its shift: as an int, a value of 128 or more would be
        // shifted into the sign bit.
        const std::uint32_t crc = file[44] | file[45] << 8 | file[46] << 16 | static_cast<std::uint32_t>(file[47]) << 24;
        EXPECT_EQ(crc, codec::Crc32(file.data(), 44));
        const FileHeader back = codec::ReadHeader(file.data(), file.size());
        EXPECT_EQ(back.version, version);
        EXPECT_EQ(back.coder, codec::kCtxcodecCoder);
        EXPECT_EQ(back.mode, codec::kInterMode);
        EXPECT_EQ(back.width, h.width);
        EXPECT_EQ(back.height, h.height);
        EXPECT_EQ(back.maxval, h.maxval);
        EXPECT_EQ(back.N, h.N);
        EXPECT_EQ(back.rounds, h.rounds);
        EXPECT_EQ(back.onSide, h.onSide);
        EXPECT_EQ(back.streamInts, h.streamInts);
        EXPECT_EQ(back.codedBytes, h.codedBytes);
        EXPECT_EQ(back.samplesCrc, h.samplesCrc);
        EXPECT_EQ(back.codedCrc, h.codedCrc);
    }
}

TEST(FileHeader, RefusesAFieldOutOfRangeUnderAValidChecksum) {
    struct Case {
        const char* name;
        void (*change)(FileHeader&);
        const char* message;
    };
    // Each message belongs to the check expected to refuse first, so these cases also fix the
    // order of ReadHeader's checks. Where an earlier check would step in, the case changes further
    // fields to get past it.
    const Case cases[] = {
        {"width 1", [](FileHeader& h) { h.width = 1; }, "image size 1 by 50"},
        {"N = 1", [](FileHeader& h) { h.N = 1; }, "N = 1 is outside 2 to 29"},
        {"N = the smaller side", [](FileHeader& h) { h.width = 9; }, "N = 9 is outside 2 to 8"},
        {"0 rounds", [](FileHeader& h) { h.rounds = 0; }, "0 rounds are outside 1 to 20"},
        {"21 rounds", [](FileHeader& h) { h.rounds = 21; }, "21 rounds are outside 1 to 20"},
        {"maximum value 0", [](FileHeader& h) { h.maxval = 0; }, "maximum value 0 is outside 1 to 255"},
        {"maximum value 256 (version 1, two bytes)",
         [](FileHeader& h) {
             // Only version 1's two-byte field can hold 256.
             h.version = 1;
             h.maxval = 256;
         },
         "maximum value 256 is outside"},
        {"a coder of no id", [](FileHeader& h) { h.coder = codec::kLastCoderId + 1; },
         "names coder 12; this decoder reads coders 0 (ctxcodec) to 11"},
        {"a single-pass coder with rounds", [](FileHeader& h) { h.coder = 1; }, "rounds byte 4 is not 0"},
        {"a single-pass coder on its side",
         [](FileHeader& h) {
             // Sample's 4 rounds would be refused before its orientation is looked at, so they are
             // cleared here.
             h.coder = 1;
             h.rounds = 0;
         },
         "orientation byte 1 is not 0"},
        {"a single-pass coder's mode 2",
         [](FileHeader& h) {
             // Rounds stay at 4 and the image on its side, both wrong for coder 1, yet the mode is
             // what gets named: it is checked before either.
             h.coder = 1;
             h.mode = 2;
         },
         "mode 2 is neither 0 (intra) nor 1 (inter)"},
        {"caliccode INTER with ctxcodec's rounds",
         [](FileHeader& h) {
             h.coder = 2;
             h.mode = 1;
         },
         "rounds byte 4 is not 0, as a single-pass coder's is"},
        {"intra mode for ctxcodec", [](FileHeader& h) { h.mode = codec::kIntraMode; }, "mode 0 is not ctxcodec's"},
        {"landscape on its side", [](FileHeader& h) { h.width = 60; }, "does not fit its 60 by 50 image"},
        {"portrait as given", [](FileHeader& h) { h.onSide = false; }, "(as given) does not fit"},
        {"no stream", [](FileHeader& h) { h.streamInts = 0; }, "declares 0 stream ints"},
        {"more ints than the bytes hold",
         [](FileHeader& h) {
             h.rounds = 20;  // so that ctxcodec could write that many ints for the image
             h.streamInts = static_cast<std::uint64_t>(codec::MostSymbolIntsIn(100)) + 1;
         },
         "more than its 100 coded bytes can hold"},
        {"more ints than the bytes hold in version 1",
         [](FileHeader& h) {
             // Version 1's ints are coded differently from the later versions', so its limit comes
             // from MostIntsIn instead of MostSymbolIntsIn.
             h.version = 1;
             h.streamInts = static_cast<std::uint64_t>(codec::MostIntsIn(100)) + 1;
         },
         "more than its 100 coded bytes can hold"},
        {"fewer ints than pixels", [](FileHeader& h) { h.streamInts = 1499; }, "needs more than its 1499"},
        {"more ints than ctxcodec writes for the image",
         [](FileHeader& h) {
             // Leaves Sample's 20000 ints declared for an image of 12 pixels. The size is still
             // portrait, and N = 2 is the one value a smaller side of 3 allows, so neither check
             // gets in the way.
             h.width = 3;
             h.height = 4;
             h.N = 2;
             h.rounds = 1;
         },
         "more than ctxcodec writes for its image"},
        {"more pixels than an int counts",
         [](FileHeader& h) {
             // Each side fits an int, but the product, 2,800,000,000, does not.
             h.width = 40000;
             h.height = 70000;
         },
         "40000 by 70000 image has more than the 2147483647 pixels"},
        // Round 0 codes 8 projections of its 50 x 30 image, (p, 1) for p = 6 .. 13:
        // 29 x 76 + 8 x 50 = 2604 bins; the three rounds after it 2676 more.
        {"fewer ints than ctxcodec writes for the image", [](FileHeader& h) { h.streamInts = 5279; },
         "declares 5279 stream ints, fewer than ctxcodec writes for its image (5280 at least)"},
        {"more coded bytes than the ints can take", [](FileHeader& h) { h.codedBytes = codec::MostBytesFor(20000) + 1; },
         "more than its 20000 stream ints can take"},
        {"coded bytes of another checksum", [](FileHeader& h) { h.codedCrc ^= 1; }, "coded bytes are damaged"},
    };
    for (const Case& c : cases) {
        FileHeader h = Sample();
        c.change(h);
        std::vector<std::uint8_t> file = FileOf(h);
        // A case that declares another count of coded bytes still gets a file of 48 + 100 bytes.
        // The refusal must then come from comparing the declared count with the stream ints,
        // before the file's real length is considered.
        if (h.codedBytes != Sample().codedBytes) file.resize(kHeaderBytes + Sample().codedBytes);
        const std::string message = testing_support::FatalMessage([&] { codec::ReadHeader(file.data(), file.size()); });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
    }
}

// Sets bytes in the finished file, since a FileHeader cannot express them all: onSide is a bool,
// and version 1's reserved byte is no field of it.
TEST(FileHeader, RefusesAReservedByteOrOrientationOtherThanWritten) {
    struct Case {
        int version;
        std::size_t at;
        const char* message;
    };
    // In versions 2 and 3 byte 18 is the coder's id and byte 19 the mode. A 2 at byte 18 therefore
    // names a single-pass coder, which is refused for Sample's 4 rounds, not for the id itself.
    const Case cases[] = {{1, 18, "orientation byte"}, {1, 19, "orientation byte 1 or reserved byte"},
                          {2, 17, "orientation byte"}, {2, 18, "rounds byte 4 is not 0"}, {2, 19, "mode 2"},
                          {3, 17, "orientation byte"}, {3, 18, "rounds byte 4 is not 0"}, {3, 19, "mode 2"}};
    for (const Case& c : cases) {
        FileHeader h = Sample();
        h.version = c.version;
        std::vector<std::uint8_t> file = FileOf(h);
        file[c.at] = 2;
        // The checksum over the first 44 bytes is made anew and stored low byte first; otherwise
        // each case would end at the damaged-header refusal and never reach the field's own check.
        const std::uint32_t crc = codec::Crc32(file.data(), 44);
        for (int k = 0; k < 4; ++k) file[44 + k] = static_cast<std::uint8_t>(crc >> (8 * k));
        EXPECT_NE(testing_support::FatalMessage([&] { codec::ReadHeader(file.data(), file.size()); }).find(c.message),
                  std::string::npos)
            << "version " << c.version << ", byte " << c.at;
    }
}

}  // namespace
