#include "codec/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "codec/container.hpp"
#include "lib/fatal.hpp"

namespace codec {

namespace {

// Closes the file it holds when it goes.
class OpenFile {
public:
    explicit OpenFile(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}
    ~OpenFile() {
        if (file_) std::fclose(file_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    std::FILE* get() const { return file_; }

private:
    std::FILE* file_;
};

// Appends up to `count` bytes of `f` to `bytes`, in chunks, so that what is
// held grows with what the input really gives.
void Append(std::FILE* f, std::uint64_t count, std::vector<std::uint8_t>& bytes, const std::string& path) {
    std::uint8_t chunk[1 << 16];
    while (count > 0) {
        const std::size_t want = count < sizeof chunk ? static_cast<std::size_t>(count) : sizeof chunk;
        const std::size_t n = std::fread(chunk, 1, want, f);
        bytes.insert(bytes.end(), chunk, chunk + n);
        count -= n;
        if (n < want) break;
    }
    if (std::ferror(f)) Fatal("ERROR: %s could not be read: %s.\n", path.c_str(), std::strerror(errno));
}

// Writes every byte to `fd`, through partial writes and interruptions;
// false, with errno set, on a failure.
bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// What exists and is no regular file is written as it is: nothing can be
// renamed over a device or a pipe without removing it.
void WriteInPlace(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) Fatal("ERROR: %s could not be opened for writing: %s.\n", path.c_str(), std::strerror(errno));
    const bool written = WriteAll(fd, bytes, size);
    const int error = errno;
    if (close(fd) != 0 || !written)
        Fatal("ERROR: %s could not be written in full: %s.\n", path.c_str(), std::strerror(written ? errno : error));
}

// The permissions the replaced file keeps, or those a new file gets.
mode_t ModeFor(const std::string& target) {
    struct stat status {};
    if (stat(target.c_str(), &status) == 0) return status.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The regular file that `path` names: itself, or the file its symbolic link
// leads to, so that the link is kept and its file replaced.
std::string FileToReplace(const std::string& path, bool exists) {
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    if (!exists) Fatal("ERROR: %s is a symbolic link to nothing; give the name of the file to write.\n", path.c_str());
    char* real = realpath(path.c_str(), nullptr);
    if (!real) Fatal("ERROR: %s could not be followed: %s.\n", path.c_str(), std::strerror(errno));
    const std::string target = real;
    std::free(real);
    return target;
}

}  // namespace

std::vector<std::uint8_t> ReadCodedFile(const std::string& path) {
    const OpenFile file(path);
    if (!file.get()) Fatal("ERROR: %s could not be opened: %s.\n", path.c_str(), std::strerror(errno));
    struct stat status {};
    if (fstat(fileno(file.get()), &status) != 0)
        Fatal("ERROR: %s could not be read: %s.\n", path.c_str(), std::strerror(errno));
    std::vector<std::uint8_t> bytes;
    if (S_ISREG(status.st_mode)) {
        bytes.reserve(static_cast<std::size_t>(status.st_size));
        Append(file.get(), UINT64_MAX, bytes, path);
        return bytes;
    }
    Append(file.get(), kHeaderBytes, bytes, path);
    // A header too short for the checks is the decoder's to refuse.
    if (bytes.size() < kHeaderBytes) return bytes;
    const std::uint64_t declared = ReadHeaderFields(bytes.data()).codedBytes;
    // One byte more than declared tells an input that goes on.
    Append(file.get(), declared < UINT64_MAX ? declared + 1 : declared, bytes, path);
    if (bytes.size() - kHeaderBytes > declared)
        Fatal("ERROR: %s holds more than the %llu coded bytes its header declares.\n", path.c_str(),
              static_cast<unsigned long long>(declared));
    return bytes;
}

void ReplaceFile(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    struct stat status {};
    const bool exists = stat(path.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) return WriteInPlace(path, bytes, size);
    const std::string target = FileToReplace(path, exists);
    // A file that could not be written to is not replaced either.
    if (exists && access(target.c_str(), W_OK) != 0)
        Fatal("ERROR: %s could not be created: %s.\n", path.c_str(), std::strerror(errno));

    // Beside the target, in its folder (none: slash + 1 wraps to 0).
    const std::size_t slash = target.rfind('/');
    std::string temporary = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) Fatal("ERROR: %s could not be created: %s.\n", path.c_str(), std::strerror(errno));
    // A file system that cannot sync (EINVAL) has still been given every byte.
    const bool written = fchmod(fd, ModeFor(target)) == 0 && WriteAll(fd, bytes, size) &&
                         (fsync(fd) == 0 || errno == EINVAL);
    int error = errno;
    const bool closed = close(fd) == 0;
    if (written && !closed) error = errno;
    const bool renamed = written && closed && rename(temporary.c_str(), target.c_str()) == 0;
    if (written && closed && !renamed) error = errno;
    if (!renamed) {
        unlink(temporary.c_str());
        Fatal("ERROR: %s could not be written in full: %s.\n", path.c_str(), std::strerror(error));
    }
}

}  // namespace codec
