/*
 * Locks a results folder through a descriptor on the directory itself, so no lock file appears in
 * it, and looks for results already there.
 */
#include "sweep/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lib/fatal.hpp"

namespace sweep {

FolderLock::FolderLock(const std::string& folder) {
    fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) Fatal("ERROR: the folder %s could not be opened: %s.\n", folder.c_str(), std::strerror(errno));
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // A destructor does not run for an object whose constructor throws, so the descriptor is
        // closed here.
        close(fd_);
        Fatal("ERROR: another sweep is writing into %s; wait for it to end, or give another --out.\n", folder.c_str());
    }
}

FolderLock::~FolderLock() { close(fd_); }

std::string HeldResultsFile(const std::string& folder) {
    for (const char* name : {"results.csv", "baselines.csv", "meta.json", "summary.md"}) {
        struct stat status {};
        // lstat does not follow links, so even a dangling symbolic link counts.
        if (lstat((folder + name).c_str(), &status) == 0) return name;
    }
    return "";
}

}  // namespace sweep
