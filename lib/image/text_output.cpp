#include "lib/image/text_output.hpp"

#include <cstdarg>

namespace {
constexpr long kBufferSize = 1L << 20;
}

TextOutput::TextOutput(const char* path) : file_(std::fopen(path, "w")) {
    if (!file_) {
        std::printf("%s could not be opened.\n", path);
        // A closed output still takes the writers' text, into a small buffer
        // that is thrown away.
        buffer_.reset(new char[kLongestFormatted + 1]);
        next_ = buffer_.get();
        end_ = next_ + kLongestFormatted + 1;
        return;
    }
    buffer_.reset(new char[kBufferSize]);
    next_ = buffer_.get();
    end_ = next_ + kBufferSize;
}

TextOutput::~TextOutput() {
    if (!file_) return;
    Flush();
    std::fclose(file_);
}

void TextOutput::Flush() {
    if (file_ && next_ > buffer_.get())
        std::fwrite(buffer_.get(), 1, static_cast<std::size_t>(next_ - buffer_.get()), file_);
    next_ = buffer_.get();
}

void TextOutput::Format(const char* format, ...) {
    Reserve(kLongestFormatted + 1);
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(next_, kLongestFormatted + 1, format, args);
    va_end(args);
    if (written > 0) next_ += written < kLongestFormatted ? written : kLongestFormatted;
}
