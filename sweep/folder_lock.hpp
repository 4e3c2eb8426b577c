#pragma once
// A results folder taken by one sweep or merge at a time: an exclusive lock
// (flock) on the folder itself, held while the object lives, as the coders
// hold their ./output/.
#include <string>

namespace sweep {

class FolderLock {
public:
    // Throws FatalError at once when another process (or object) holds `folder`.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

// The first of the files a sweep leaves (results.csv, baselines.csv,
// meta.json, summary.md) that `folder` (ending in '/') holds, or "".
std::string HeldResultsFile(const std::string& folder);

}  // namespace sweep
