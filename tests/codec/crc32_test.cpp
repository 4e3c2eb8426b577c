/*
 * Checks the checksum two ways: against fixed values for known inputs, and against itself, where a
 * run cut in two, the first result handed on as the start of the second, must equal the one-call
 * result.
 */
#include "codec/crc32.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

std::uint32_t CrcOf(const std::string& text) {
    return codec::Crc32(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(Crc32, KnownChecksumsOfZipAndPng) {
    struct Case {
        std::string text;
        std::uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string(32, '\0'), 0x190A55ADu},
        {std::string(32, '\xFF'), 0xFF6CAB0Bu},
    };
    for (const Case& c : cases) EXPECT_EQ(CrcOf(c.text), c.crc) << '"' << c.text << '"';
}

TEST(Crc32, UpdateInPiecesEqualsTheWholeRun) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // The cut runs from 0 to the length itself, so the 43-byte text gives 44 cuts, two of them
    // with an empty piece.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        const std::uint32_t first = codec::Crc32Update(0, bytes, cut);
        EXPECT_EQ(codec::Crc32Update(first, bytes + cut, text.size() - cut), CrcOf(text)) << "cut at " << cut;
    }
}

}  // namespace
