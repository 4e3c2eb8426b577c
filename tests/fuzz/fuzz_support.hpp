#pragma once
// What the fuzz targets share: standard output silenced (the readers and the
// decoder print their lines, which only slow a fuzzing run down), one scratch
// file per process for the readers that take a path, and the check that a
// refused input ends with the library's one "ERROR: ..." line.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/fatal.hpp"

namespace fuzzing {

inline void SilenceStandardOutput() {
    static const bool silenced = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)silenced;
}

// A file under the temporary folder that holds the input in hand; removed
// when the process ends.
class ScratchFile {
public:
    ScratchFile() {
        const char* folder = std::getenv("TMPDIR");
        path_ = std::string(folder && *folder ? folder : "/tmp") + "/mojette-fuzz-XXXXXX";
        const int fd = mkstemp(path_.data());
        if (fd < 0) std::abort();
        close(fd);
    }
    ~ScratchFile() { std::remove(path_.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Replaces the file's contents with `size` bytes at `data`; returns its path.
    const char* Hold(const std::uint8_t* data, std::size_t size) {
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        if (!file) std::abort();
        if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
        if (std::fclose(file) != 0) std::abort();
        return path_.c_str();
    }

private:
    std::string path_;
};

// A refusal is one line that says what went wrong; anything else is a fault
// of its own (`allowed` is a further message accepted as it stands).
inline void CheckRefusal(const FatalError& e, const char* allowed = nullptr) {
    const char* message = e.what();
    if (allowed && std::strcmp(message, allowed) == 0) return;
    const std::size_t length = std::strlen(message);
    const char* newline = std::strchr(message, '\n');
    if (std::strncmp(message, "ERROR: ", 7) != 0 || !newline || newline != message + length - 1) {
        std::fprintf(stderr, "refusal not one \"ERROR: ...\" line: [%s]\n", message);
        std::abort();
    }
}

}  // namespace fuzzing
