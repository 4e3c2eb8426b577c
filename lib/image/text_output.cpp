/*
 * Collects text in a buffer that goes to the file when the next piece would not fit and when the
 * output is finished, at the latest by the destructor. The first failure sets failed_, so a full
 * disk is reported once however many writes follow.
 */
#include "lib/image/text_output.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace {
constexpr long kBufferSize = 1L << 20;
}

TextOutput::TextOutput(const char* path, const LineSink& lines)
    : lines_(lines), path_(path), file_(std::fopen(path, "w")) {
    if (!file_) {
        lines.fileNotOpened(path);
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

TextOutput::~TextOutput() { Finish(); }

bool TextOutput::Finish() {
    if (!file_) return false;
    Flush();
    // fclose stands first in the test so that the file is closed even after a failed write.
    if (std::fclose(file_) != 0 && !failed_) {
        failed_ = true;
        lines_.fileNotWritten(path_, std::strerror(errno));
    }
    file_ = nullptr;
    return !failed_;
}

void TextOutput::Flush() {
    const std::size_t bytes = static_cast<std::size_t>(next_ - buffer_.get());
    if (file_ && bytes > 0 && std::fwrite(buffer_.get(), 1, bytes, file_) != bytes && !failed_) {
        failed_ = true;
        lines_.fileNotWritten(path_, std::strerror(errno));
    }
    next_ = buffer_.get();
}

void TextOutput::Format(const char* format, ...) {
    Reserve(kLongestFormatted + 1);
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(next_, kLongestFormatted + 1, format, args);
    va_end(args);
    // vsnprintf returns the untruncated length: for 600 characters only 512 were stored, so next_
    // moves by 512, onto the terminating zero.
    if (written > 0) next_ += written < kLongestFormatted ? written : kLongestFormatted;
}
