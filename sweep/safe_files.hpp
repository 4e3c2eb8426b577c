#pragma once
// Writing the files of a results folder so that a failure loses nothing: a
// whole file goes through a temporary file of this process's own and is
// renamed over the old one only once every byte is written; a table grows by
// whole rows, and a row whose write fails is cut off again.
#include <string>
#include <string_view>

#include <sys/types.h>

namespace sweep {

// Replaces `path` with `text`; throws FatalError, the old file untouched and
// the temporary file removed, when it cannot.
void ReplaceFile(const std::string& path, const std::string& text);

// A file grown at its end, written by one thread at a time.
class AppendFile {
public:
    // Throws FatalError when `path` cannot be opened for writing.
    explicit AppendFile(const std::string& path);
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Adds `bytes` at the end. False, with the reason in `why` and the file cut
    // back to its length before the call, when they could not all be written.
    bool append(std::string_view bytes, std::string* why);

private:
    int fd_ = -1;
    off_t length_ = 0;  // the file's length after its last whole append
};

}  // namespace sweep
