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

    // Before a run reads its image: refuses a folder that is missing or
    // cannot take files, or that another run is writing in, and keeps the
    // folder for this run (an exclusive lock on the folder itself, so no
    // file is added to it) while any copy of the sink lives. Nothing for a
    // sink that writes no file.
    void requireFolder() const;

    int lost() const { return state_->lost; }
    void countLost() const { ++state_->lost; }

private:
    struct State {
        int lost = 0;
        int lock = -1;  // the folder, open and locked
        ~State();
    };

    FileSink(std::string folder, bool writes)
        : folder_(std::move(folder)), writes_(writes), state_(std::make_shared<State>()) {}

    std::string folder_;
    bool writes_;
    std::shared_ptr<State> state_;  // shared by the copies of one sink
};
