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
    // The bytes buffered now, refilled when none are left: *count of them
    // at the pointer, 0 once the input has ended. A reader of many bytes
    // takes them a buffer at a time and then Skips those it used.
    const unsigned char* Buffered(long* count) {
        if (next_ == end_) Refill();
        *count = static_cast<long>(end_ - next_);
        return next_;
    }
    void Skip(long count) { next_ += count; }

private:
    bool Refill();

    std::FILE* file_ = nullptr;
    std::vector<unsigned char> buffer_;
    const unsigned char* next_ = nullptr;
    const unsigned char* end_ = nullptr;
};

// White space as the portable anymap formats (and isspace in the C locale) know it.
inline bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
