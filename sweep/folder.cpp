/*
 * Writes the files of a results folder and puts their rows in a repeatable order.
 * WriteResultsFolder sorts both tables by the plan, writes them, builds the summary from the
 * sorted rows, and ends with the JSON description of the run. The two sorts rank rows by their
 * place in the plan, so the order in which runs happened to finish does not decide the layout. The
 * remaining functions are the time, folder and text helpers around this.
 */
#include "sweep/folder.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "lib/fatal.hpp"
#include "sweep/baselines.hpp"
#include "sweep/json.hpp"
#include "sweep/rows.hpp"
#include "sweep/safe_files.hpp"
#include "sweep/summary.hpp"

#ifndef MOJETTE_VERSION
#define MOJETTE_VERSION "unknown"
#endif
#ifndef MOJETTE_BUILD
#define MOJETTE_BUILD "unknown"
#endif

namespace sweep {

namespace {

// Joins the items into a JSON array. `text` must return finished JSON, quotes included, as nothing
// is escaped here; an empty vector gives "[]".
template <typename T, typename Text>
std::string Array(const std::vector<T>& items, Text&& text) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + text(items[i]);
    return out + "]";
}

std::string Strings(const std::vector<std::string>& items) {
    return Array(items, [](const std::string& s) { return JsonString(s); });
}
std::string Ints(const std::vector<int>& items) {
    return Array(items, [](int v) { return std::to_string(v); });
}

// A sweep's one count as a number, a merge's as a list.
std::string Counts(const std::vector<int>& counts, bool one) {
    // `one` is true when no shard folders were merged. A merge of a single shard therefore still
    // writes a list, [8] rather than 8.
    return one && counts.size() == 1 ? std::to_string(counts[0]) : Ints(counts);
}

}  // namespace

// Texts go through JsonString, while numbers and booleans are written bare. Mode 0 is written as
// "intra" and every other value as "inter".
std::string MetaJson(const Meta& m) {
    std::vector<std::string> coders, modes;
    for (mojette::Coder c : m.plan.coders) coders.push_back(mojette::CoderName(c));
    for (int mode : m.plan.modes) modes.push_back(mode == 0 ? "intra" : "inter");
    std::ostringstream out;
    out << "{\n"
        << "  \"program\": \"mojette-sweep\",\n"
        << "  \"version\": " << JsonString(MOJETTE_VERSION) << ",\n"
        << "  \"build\": " << JsonString(std::string(MOJETTE_BUILD) + ", g++ " + __VERSION__) << ",\n"
        << "  \"command\": " << Strings(m.command) << ",\n"
        << "  \"start\": " << JsonString(m.start) << ",\n"
        << "  \"end\": " << JsonString(m.end) << ",\n"
        << "  \"cores\": " << Counts(m.cores, m.merged.empty()) << ",\n"
        << "  \"jobs\": " << Counts(m.jobs, m.merged.empty()) << ",\n"
        << "  \"threads_per_run\": " << Counts(m.threadsPerRun, m.merged.empty()) << ",\n"
        << "  \"shard\": " << m.shard << ",\n"
        << "  \"shards\": " << m.shards << ",\n"
        << "  \"runs\": " << m.runs << ",\n"
        << "  \"runs_total\": " << m.runsTotal << ",\n"
        << "  \"finished\": " << (m.finished ? "true" : "false") << ",\n"
        << "  \"images\": " << Strings(m.plan.images) << ",\n"
        << "  \"image_paths\": " << Strings(m.plan.paths) << ",\n"
        << "  \"coders\": " << Strings(coders) << ",\n"
        << "  \"modes\": " << Strings(modes) << ",\n"
        << "  \"n\": " << Ints(m.plan.ns) << ",\n"
        << "  \"rounds\": " << Ints(m.plan.rounds) << ",\n"
        << "  \"jxl_effort\": " << m.plan.baselines.jxlEffort << ",\n"
        << "  \"png_effort\": " << (m.plan.baselines.pngSearch ? "\"search\"" : "\"default\"") << ",\n"
        << "  \"merged\": " << Strings(m.merged) << "\n"
        << "}\n";
    return out.str();
}

// The four fields after the image are empty, which keeps this key apart from those of real runs.
std::string ErrorKey(const std::string& image) { return RunKey(image, "", "", "", ""); }

// Each row gets a rank from a map keyed by RunKey, and the rows are sorted by it. Runs take the
// odd ranks 2t + 1, leaving an even one free in front of each for an error row. If an image's
// first task is t = 3, its error row ranks 6, after task 2 at 5 and before task 3 at 7.
void SortResults(const Plan& plan, std::vector<Record>* rows) {
    const std::vector<Task> tasks = BuildTasks(plan);
    std::map<std::string, long> order;
    std::vector<long> first(plan.images.size(), -1);
    for (long t = 0; t < static_cast<long>(tasks.size()); ++t) {
        order[RunKey(plan, tasks[t])] = 2 * t + 1;
        if (first[tasks[t].image] < 0) first[tasks[t].image] = t;
    }
    // An image without tasks still has -1 in `first`; it is raised to 0, so its error row sorts to
    // the front.
    for (std::size_t i = 0; i < plan.images.size(); ++i) order[ErrorKey(plan.images[i])] = 2 * std::max(first[i], 0L);
    // Keys missing from the plan all compare as LONG_MAX, and the stable sort is what keeps them
    // in their given order.
    std::stable_sort(rows->begin(), rows->end(), [&](const Record& a, const Record& b) {
        const auto ia = order.find(RowKey(a)), ib = order.find(RowKey(b));
        return (ia == order.end() ? LONG_MAX : ia->second) < (ib == order.end() ? LONG_MAX : ib->second);
    });
}

void SortBaselines(const Plan& plan, std::vector<Record>* rows) {
    std::map<std::string, int> image, method;
    // emplace keeps the first index when an image name occurs twice.
    for (std::size_t i = 0; i < plan.images.size(); ++i) image.emplace(plan.images[i], static_cast<int>(i));
    for (int m = 0; m < static_cast<int>(std::size(kBaselineMethods)); ++m) method[kBaselineMethods[m]] = m;
    auto rank = [&](const Record& r) {
        const auto i = image.find(r[kBImage]);
        const auto m = method.find(r[kBMethod]);
        // A row of an unknown image goes last, while an unknown method goes before the known
        // methods of its image.
        return std::make_pair(i == image.end() ? INT_MAX : i->second, m == method.end() ? -1 : m->second);
    };
    std::stable_sort(rows->begin(), rows->end(), [&](const Record& a, const Record& b) { return rank(a) < rank(b); });
}

// `results` and `baselines` are taken by value, so sorting leaves the caller's vectors alone,
// whereas `meta` is changed: its end time is set here. File names are appended directly to `out`,
// hence its closing '/'.
void WriteResultsFolder(const std::string& out, const Plan& plan, Meta& meta, std::vector<Record> results,
                        std::vector<Record> baselines, std::FILE* summary) {
    SortResults(plan, &results);
    SortBaselines(plan, &baselines);
    WriteCsv(out + "results.csv", {ResultHeader(), results});
    WriteCsv(out + "baselines.csv", {BaselineHeader(), baselines});
    // meta.json last: it says the sweep finished only once every other file is whole.
    const std::string table = SummaryTable(plan, results, baselines);
    WriteText(out + "summary.md", SummaryDocument(plan, table));
    // Taken after the tables and the summary are written, so the end time covers that work too.
    meta.end = UtcNow();
    WriteText(out + "meta.json", MetaJson(meta));
    if (summary) {
        std::fputs(table.c_str(), summary);
        std::fflush(summary);
    }
}

const char* SweepVersion() { return MOJETTE_VERSION; }

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The text takes 20 characters and a terminating null, as in 2000-01-01T00:00:00Z.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Makes one prefix of the path at a time, parents first: "a/b" tries "a", then "a/b". The empty
// prefix before a leading '/' is skipped, and a closing '/' only repeats the last folder, which
// then already exists.
void MakeFolders(const std::string& path) {
    std::string partial;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        partial = path.substr(0, slash == std::string::npos ? path.size() : slash);
        if (!partial.empty() && mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
            Fatal("ERROR: the folder %s could not be made: %s.\n", partial.c_str(), std::strerror(errno));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // EEXIST is also what mkdir reports when a plain file has that name, so the final path is
    // checked to be a folder. An empty path fails here as well.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        Fatal("ERROR: %s is not a folder.\n", path.c_str());
}

// On false, `text` is left as it was. Binary mode keeps the bytes as they are stored.
bool ReadText(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

void WriteText(const std::string& path, const std::string& text) { ReplaceFile(path, text); }

}  // namespace sweep
