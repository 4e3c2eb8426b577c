#include "sweep/safe_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "lib/fatal.hpp"

namespace sweep {

namespace {

// Writes all of `bytes` to `fd`; false with errno set when it cannot.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A name beside `path` that no other process and no other call of this one
// uses: two sweeps, or a sweep and a merge, never write into one temporary file.
std::string TemporaryName(const std::string& path) {
    static std::atomic<unsigned long> count{0};
    return path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(count++);
}

}  // namespace

void ReplaceFile(const std::string& path, const std::string& text) {
    const std::string temporary = TemporaryName(path);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) Fatal("ERROR: %s could not be written: %s.\n", path.c_str(), std::strerror(errno));
    bool done = WriteAll(fd, text);
    int error = errno;
    if (close(fd) != 0 && done) {
        done = false;
        error = errno;
    }
    if (done && std::rename(temporary.c_str(), path.c_str()) != 0) {
        done = false;
        error = errno;
    }
    if (done) return;
    unlink(temporary.c_str());
    Fatal("ERROR: %s could not be written: %s.\n", path.c_str(), std::strerror(error));
}

AppendFile::AppendFile(const std::string& path) {
    fd_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    struct stat status {};
    if (fd_ < 0 || fstat(fd_, &status) != 0)
        Fatal("ERROR: %s could not be opened for writing: %s.\n", path.c_str(), std::strerror(errno));
    length_ = status.st_size;
}

AppendFile::~AppendFile() {
    if (fd_ >= 0) close(fd_);
}

bool AppendFile::append(std::string_view bytes, std::string* why) {
    if (WriteAll(fd_, bytes)) {
        length_ += static_cast<off_t>(bytes.size());
        return true;
    }
    *why = std::strerror(errno);
    // The part that was written would leave a torn row for the next one to follow.
    if (ftruncate(fd_, length_) != 0) *why += std::string(", and its torn end could not be cut off: ") + std::strerror(errno);
    return false;
}

}  // namespace sweep
