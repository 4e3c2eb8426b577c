#include "report/file_sink.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "lib/fatal.hpp"

void FileSink::requireFolder() const {
    if (!writes_) return;
    struct stat status {};
    // Without it every file of the run would be lost, one line each.
    if (stat(folder_.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || access(folder_.c_str(), W_OK | X_OK) != 0)
        Fatal("ERROR: %s is not a writable folder: create it (mkdir %s) or run where it is; the run writes its "
              "images there.\n",
              folder_.c_str(), folder_ == "./output/" ? "output" : folder_.c_str());
}
