#include "codec/crc32.hpp"

#include <algorithm>
#include <array>

namespace codec {

namespace {

// Eight tables, for eight bytes a step ("slicing by 8"): table[t][n] is the
// CRC register after byte n followed by t zero bytes, so that eight bytes
// cost eight independent lookups instead of a chain of eight. The same CRC
// as one table, byte by byte: a file's checksums and image checks cost a
// few milliseconds at 2048 x 2048 instead of some twenty.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
    Tables table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[0][n] = c;
    }
    for (std::size_t t = 1; t < 8; ++t)
        for (std::uint32_t n = 0; n < 256; ++n)
            table[t][n] = table[0][table[t - 1][n] & 0xFFu] ^ (table[t - 1][n] >> 8);
    return table;
}

constexpr Tables kTables = MakeTables();

}  // namespace

std::uint32_t Crc32Update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) {
    const auto& T = kTables;
    std::uint32_t c = crc ^ 0xFFFFFFFFu;
    std::size_t k = 0;
    for (; k + 8 <= size; k += 8) {
        const std::uint32_t low = c ^ (static_cast<std::uint32_t>(bytes[k]) | static_cast<std::uint32_t>(bytes[k + 1]) << 8 |
                                       static_cast<std::uint32_t>(bytes[k + 2]) << 16 |
                                       static_cast<std::uint32_t>(bytes[k + 3]) << 24);
        c = T[7][low & 0xFFu] ^ T[6][(low >> 8) & 0xFFu] ^ T[5][(low >> 16) & 0xFFu] ^ T[4][low >> 24] ^
            T[3][bytes[k + 4]] ^ T[2][bytes[k + 5]] ^ T[1][bytes[k + 6]] ^ T[0][bytes[k + 7]];
    }
    for (; k < size; ++k) c = T[0][(c ^ bytes[k]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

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

}  // namespace codec
