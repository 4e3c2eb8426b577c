#pragma once
// Where a run's output files go: under a folder, or nowhere. The coders name
// their files ("image.pgm", "last-proj-0.pgm", ...); the sink gives the path,
// the folder followed by the name, as the PGM comment line shows it. Files
// that could not be written are counted, so that a program can end with
// status 1 once the run is over.
#include <memory>
#include <string>

class FileSink {
public:
    // Files under `folder`, a name ending in '/' ("./output/").
    static FileSink Under(std::string folder) { return FileSink(std::move(folder), true); }
    // Every file dropped.
    static FileSink None() { return FileSink(std::string(), false); }

    bool writes() const { return writes_; }
    const std::string& folder() const { return folder_; }
    std::string path(const std::string& name) const { return folder_ + name; }

    // Refuses, before a run reads its image, a folder that is missing or
    // cannot take files; nothing for a sink that writes no file.
    void requireFolder() const;

    int lost() const { return *lost_; }
    void countLost() const { ++*lost_; }

private:
    FileSink(std::string folder, bool writes)
        : folder_(std::move(folder)), writes_(writes), lost_(std::make_shared<int>(0)) {}

    std::string folder_;
    bool writes_;
    std::shared_ptr<int> lost_;  // shared by the copies of one sink
};
