#include "report/file_sink.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/fatal.hpp"

FileSink::State::~State() {
    if (lock >= 0) close(lock);
}

void FileSink::requireFolder() const {
    if (!writes_ || state_->lock >= 0) return;
    struct stat status {};
    // Without it every file of the run would be lost, one line each.
    if (stat(folder_.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || access(folder_.c_str(), W_OK | X_OK) != 0)
        Fatal("ERROR: %s is not a writable folder: create it (mkdir %s) or run where it is; the run writes its "
              "images there.\n",
              folder_.c_str(), folder_ == "./output/" ? "output" : folder_.c_str());
    // Two runs in one folder would write their files over each other's.
    const int fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (fd >= 0) close(fd);
        Fatal("ERROR: another run is writing its files under %s; wait for it to end, or run in another folder.\n",
              folder_.c_str());
    }
    state_->lock = fd;
}
