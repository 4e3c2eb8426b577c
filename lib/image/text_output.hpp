#pragma once
// Buffered text output for the image writers: whole lines are formatted into
// one large buffer and written with fwrite, since a 2048 x 2048 image is four
// million values and printf per value dominates a run.
#include <cstdio>
#include <memory>

#include "lib/line_sink.hpp"

class TextOutput {
public:
    // Opens path for writing; on failure reports "<path> could not be opened."
    // and leaves the output closed (every call then does nothing).
    explicit TextOutput(const char* path, const LineSink& lines = LineSink::Console());
    ~TextOutput();
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    explicit operator bool() const { return file_ != nullptr; }

    // Writes what is buffered and closes the file; false, after reporting the
    // path and the system's reason, when any write or the close failed (a
    // full disk). A closed output gives false.
    bool Finish();

    // The same text as "%ld" would give.
    void Integer(long value) {
        Reserve(kLongestInteger);
        char digits[kLongestInteger];
        int n = 0;
        unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                            : static_cast<unsigned long>(value);
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) *next_++ = '-';
        while (n > 0) *next_++ = digits[--n];
    }
    void Char(char c) {
        Reserve(1);
        *next_++ = c;
    }
    void Text(const char* text) {
        while (*text) {
            Reserve(1);
            while (*text && next_ != end_) *next_++ = *text++;
        }
    }
    // printf-formatted text of at most kLongestFormatted characters.
    [[gnu::format(printf, 2, 3)]] void Format(const char* format, ...);

    static constexpr int kLongestInteger = 24;
    static constexpr int kLongestFormatted = 512;

private:
    void Reserve(long bytes) {
        if (end_ - next_ < bytes) [[unlikely]]
            Flush();
    }
    void Flush();

    LineSink lines_;  // a copy: the one given may be a temporary
    const char* path_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    std::unique_ptr<char[]> buffer_;
    char* next_ = nullptr;
    char* end_ = nullptr;
};
