#pragma once
// The files of a results folder beside the two tables: meta.json (what ran,
// where and when) and summary.md (per image, the best Mojette run beside the
// best standard coder).
#include <string>
#include <vector>

#include "sweep/csv.hpp"
#include "sweep/plan.hpp"

namespace sweep {

struct Meta {
    std::vector<std::string> command;  // the runner's arguments, program name first
    std::string start, end;            // UTC, ISO 8601
    int cores = 1;                     // runs at a time
    int shard = 1, shards = 1;
    Plan plan;
    long runs = 0, runsTotal = 0;  // of this folder's slice, of the whole sweep
    bool finished = false;         // false after an interruption
    std::vector<std::string> merged;  // the shard folders a merge joined
};

std::string MetaJson(const Meta& meta);
// False, with the reason in `why`, when `path` is no meta.json of the runner.
bool ReadMeta(const std::string& path, Meta* meta, std::string* why);

// The Markdown table of summary.md.
std::string SummaryTable(const Plan& plan, const std::vector<Record>& results, const std::vector<Record>& baselines);

std::string UtcNow();
const char* SweepVersion();
// Creates `path` and its parents; throws FatalError when it cannot.
void MakeFolders(const std::string& path);
bool ReadText(const std::string& path, std::string* text);
void WriteText(const std::string& path, const std::string& text);

}  // namespace sweep
