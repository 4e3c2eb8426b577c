/*
 * Hands out bytes between next_ and end_; file input reloads that window through Refill, while
 * memory input is a single window over the caller's own array.
 */
#include "lib/image/byte_reader.hpp"

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
}

ByteReader::ByteReader(std::FILE* file) : file_(file), buffer_(kBufferSize) {
    // An empty window makes the first read call Refill.
    next_ = end_ = buffer_.data();
}

ByteReader::ByteReader(const void* data, long size) {
    next_ = static_cast<const unsigned char*>(data);
    end_ = next_ + (size > 0 ? size : 0);
}

bool ByteReader::Refill() {
    if (!file_) return false;
    const std::size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    next_ = buffer_.data();
    end_ = next_ + got;
    return got > 0;
}
