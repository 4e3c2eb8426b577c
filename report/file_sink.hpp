#pragma once
// Where a run's output files go. The coders name their files ("image.pgm",
// "last-proj-0.pgm", ...) and hand the cells to a FileSink; the sink decides
// the folder, or drops them. A file that cannot be written is reported with
// the programs' line "<path> could not be opened." and counted, so that a
// program can end with status 1 once the run is over.
#include <memory>
#include <string>

class Reporter;

class FileSink {
public:
    // Files under `folder`, whose name ends in '/' ("./output/"); the path of
    // a file is the folder followed by its name, as written in PGM comments.
    static FileSink Under(std::string folder) { return FileSink(std::move(folder), true); }
    // Every file dropped.
    static FileSink None() { return FileSink(std::string(), false); }

    bool writes() const { return writes_; }
    const std::string& folder() const { return folder_; }
    std::string path(const std::string& name) const { return folder_ + name; }

    // Writes a PGM of `width` by `height` cells (values as they stand, the
    // largest one as maximum value), as the programs' image files.
    void pgm(const Reporter& reporter, const std::string& name, const int* cells, long width, long height) const;

    // Files that could not be written so far.
    int lost() const { return *lost_; }
    void countLost() const { ++*lost_; }

private:
    FileSink(std::string folder, bool writes)
        : folder_(std::move(folder)), writes_(writes), lost_(std::make_shared<int>(0)) {}

    std::string folder_;
    bool writes_;
    std::shared_ptr<int> lost_;  // shared by the copies handed down to a run's steps
};
