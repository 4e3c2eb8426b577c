#include "codec/crc32.hpp"

#include <algorithm>
#include <array>

namespace codec {

namespace {

constexpr std::array<std::uint32_t, 256> MakeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

std::uint32_t Crc32Update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t c = crc ^ 0xFFFFFFFFu;
    for (std::size_t k = 0; k < size; ++k) c = kTable[(c ^ bytes[k]) & 0xFFu] ^ (c >> 8);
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
