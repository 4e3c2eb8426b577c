#pragma once
// Buffered byte input from a file or from memory, for the image readers.
#include <cstdio>
#include <vector>

class ByteReader {
public:
    static constexpr int kEnd = -1;

    // Reads `file` (left open; the caller closes it) through a buffer of its own.
    explicit ByteReader(std::FILE* file);
    // Reads `size` bytes at `data`, which must outlive the reader.
    ByteReader(const void* data, long size);

    int Get() {
        if (next_ == end_ && !Refill()) [[unlikely]]
            return kEnd;
        return *next_++;
    }
    int Peek() {
        if (next_ == end_ && !Refill()) [[unlikely]]
            return kEnd;
        return *next_;
    }

private:
    bool Refill();

    std::FILE* file_ = nullptr;
    std::vector<unsigned char> buffer_;
    const unsigned char* next_ = nullptr;
    const unsigned char* end_ = nullptr;
};

// White space as the portable anymap formats (and isspace in the C locale) know it.
inline bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
