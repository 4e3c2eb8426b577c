#pragma once
// CRC-32 of the coded file's checksums: the IEEE 802.3 polynomial, reflected
// (0xEDB88320), initial value and final xor 0xFFFFFFFF, the checksum of zip
// and PNG. Crc32("123456789") is 0xCBF43926.
#include <cstddef>
#include <cstdint>

namespace codec {

// Continues a running checksum: Crc32Update(Crc32Update(0, a), b) is the
// checksum of a followed by b; a checksum starts from 0.
std::uint32_t Crc32Update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size);

inline std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size) { return Crc32Update(0, bytes, size); }

// The checksum of an image's samples, one byte each (maxval <= 255), row by row.
std::uint32_t SamplesCrc(const int* pixels, long count);

}  // namespace codec
