#pragma once
// The coded file's fields: unsigned integers of `bytes` bytes (1 to 8),
// little-endian, at byte `at` of a buffer that holds them.
#include <cstddef>
#include <cstdint>

namespace codec {

inline void PutLittleEndian(std::uint8_t* out, std::size_t at, std::uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

inline std::uint64_t GetLittleEndian(const std::uint8_t* in, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int k = bytes - 1; k >= 0; --k) value = (value << 8) | in[at + k];
    return value;
}

}  // namespace codec
