#pragma once
// The files of a results folder beside the two tables: meta.json (what ran,
// where and when) and summary.md (per image, the best Mojette run beside the
// best standard coder).
#include <cstdio>
#include <string>
#include <vector>

#include "sweep/csv.hpp"
#include "sweep/plan.hpp"

namespace sweep {

struct Meta {
    std::string version;               // the suite's, as read back (written: this build's)
    std::vector<std::string> command;  // the runner's arguments, program name first
    std::string start, end;            // UTC, ISO 8601
    // One value for a sweep, one a shard in shard order for a merge (the
    // shards ran on machines of their own: side by side, not a sum).
    std::vector<int> cores{1};          // CPUs the process may use (affinity mask, cgroup quota)
    std::vector<int> jobs{1};           // runs at a time
    std::vector<int> threadsPerRun{1};  // threads of each run's own loops
    int shard = 1, shards = 1;
    Plan plan;
    long runs = 0, runsTotal = 0;  // of this folder's slice, of the whole sweep
    bool finished = false;         // false after an interruption
    std::vector<std::string> merged;  // the shard folders a merge joined
};

std::string MetaJson(const Meta& meta);
// False, with the reason in `why`, when `path` is no meta.json of the runner
// (meta_reader.cpp, with its checks).
bool ReadMeta(const std::string& path, Meta* meta, std::string* why);

// The key of an unreadable image's one row.
std::string ErrorKey(const std::string& image);
// Rows in the order of their runs (an image's error row at its first run);
// rows of runs outside the plan keep their order after them.
void SortResults(const Plan& plan, std::vector<Record>* rows);
// Rows by image, then in the order of kBaselineMethods.
void SortBaselines(const Plan& plan, std::vector<Record>* rows);

// The folder `out` (ending in '/') as a sweep or a merge leaves it: both
// tables sorted, meta.json with its end time, summary.md; the summary table
// also to `summary` unless it is nullptr.
void WriteResultsFolder(const std::string& out, const Plan& plan, Meta& meta, std::vector<Record> results,
                        std::vector<Record> baselines, std::FILE* summary);


std::string UtcNow();
const char* SweepVersion();
// Creates `path` and its parents; throws FatalError when it cannot.
void MakeFolders(const std::string& path);
bool ReadText(const std::string& path, std::string* text);
// Replaces `path` with `text` through a temporary file; FatalError on failure.
void WriteText(const std::string& path, const std::string& text);

}  // namespace sweep
