/*
 * Joins the results folders of all shards of one sweep into one folder. RunMerge reads and
 * compares every meta.json, rebuilds the list of runs from the first one's plan, and takes each
 * folder's rows, checking them against the slice that its shard should hold. It then looks for
 * runs that no folder has, and only after that makes the output folder. The rows are moved into
 * two lists that end up in WriteResultsFolder. A fault at any step goes to Fatal, which ends the
 * merge.
 */
#include <map>
#include <memory>
#include <set>

#include "lib/fatal.hpp"
#include "sweep/baselines.hpp"
#include "sweep/folder.hpp"
#include "sweep/folder_lock.hpp"
#include "sweep/meta_reader.hpp"
#include "sweep/rows.hpp"
#include "sweep/runner.hpp"

namespace sweep {

namespace {

// A run as the messages name it: "camera.pgm gapcode inter N = 8".
std::string RunText(const Record& row) {
    if (IsImageErrorRow(row)) return row[kImage] + " (its error row)";
    return row[kImage] + " " + row[kCoder] + " " + row[kMode] + (row[kRounds].empty() ? "" : row[kRounds] + " rounds") +
           " N = " + row[kN];
}

// One shard's folder, as given and as a path prefix, with its meta.json.
struct Shard {
    std::string given, folder;
    Meta meta;
};

// Where each run of the plan belongs: its index, the slice of an image's error
// row and baselines (the slice of the image's first run).
class PlanIndex {
public:
    explicit PlanIndex(const Plan& plan) : tasks_(BuildTasks(plan)) {
        for (long t = 0; t < static_cast<long>(tasks_.size()); ++t) {
            index_[RunKey(plan, tasks_[t])] = t;
            // emplace keeps the entry already there, and the runs are visited in rising order, so
            // each image stays with its lowest index.
            firstRun_.emplace(plan.images[tasks_[t].image], t);
        }
    }
    const std::vector<Task>& tasks() const { return tasks_; }
    // The index of the run `key` names (an error row: its image's first run), or -1.
    long find(const std::string& key, const Record& row) const {
        if (IsImageErrorRow(row)) return firstRun(row[kImage]);
        const auto it = index_.find(key);
        return it == index_.end() ? -1 : it->second;
    }
    long firstRun(const std::string& image) const {
        const auto it = firstRun_.find(image);
        return it == firstRun_.end() ? -1 : it->second;
    }

private:
    std::vector<Task> tasks_;
    std::map<std::string, long> index_;
    std::map<std::string, long> firstRun_;
};

// Reads every meta.json and proves that the folders make up one whole sweep. The result keeps the
// order of the command line, which need not be that of the shard numbers.
std::vector<Shard> ReadShards(const Options& o) {
    std::vector<Shard> shards(o.inputs.size());
    std::map<int, std::string> shardFolder;
    for (std::size_t k = 0; k < o.inputs.size(); ++k) {
        Shard& s = shards[k];
        s.given = o.inputs[k];
        s.folder = !s.given.empty() && s.given.back() == '/' ? s.given : s.given + '/';
        std::string why;
        if (!ReadMeta(s.folder + "meta.json", &s.meta, &why))
            Fatal("ERROR: %smeta.json cannot be merged: %s.\n", s.folder.c_str(), why.c_str());
        const Meta& m = s.meta;
        if (!m.finished)
            Fatal("ERROR: %s holds an unfinished sweep: finish it with --resume first.\n", s.given.c_str());
        // Every shard is compared with the first, which is also compared with itself. The shard
        // number may differ, hence false for the same slice.
        if (const char* part = PlanDifference(shards[0].meta, m, false))
            Fatal("ERROR: %s and %s hold shards of different sweeps: the %s differ.\n", shards[0].given.c_str(),
                  s.given.c_str(), part);
        // When the number is already taken, emplace changes nothing and `it` points to the earlier
        // folder, which the message names.
        const auto [it, fresh] = shardFolder.emplace(m.shard, s.given);
        if (!fresh)
            Fatal("ERROR: shard %d/%d is given twice: %s and %s.\n", m.shard, m.shards, it->second.c_str(),
                  s.given.c_str());
    }
    // The shard counts are equal by now and repeats are refused, so finding every number from 1 up
    // means that each shard is here exactly once.
    for (int K = 1; K <= shards[0].meta.shards; ++K)
        if (!shardFolder.count(K)) Fatal("ERROR: shard %d/%d is missing.\n", K, shards[0].meta.shards);
    return shards;
}

// The shard's results: every row one of its runs, none twice. Adds the keys to `seen`.
void TakeResults(const Shard& s, const PlanIndex& index, std::set<std::string>* seen, std::vector<Record>* results) {
    CsvTable r = ReadCsv(s.folder + "results.csv");
    if (r.header != ResultHeader())
        Fatal("ERROR: %sresults.csv is missing or not a table of this runner.\n", s.folder.c_str());
    const int K = s.meta.shard, M = s.meta.shards;
    for (Record& row : r.rows) {
        const std::string key = RowKey(row);
        // An error row has no run of its own, so it is checked against the slice of its image's
        // first run.
        const long t = index.find(key, row);
        if (t < 0 || !InShard(t, K, M))
            Fatal("ERROR: %sresults.csv holds a row outside the plan of shard %d/%d: %s.\n", s.folder.c_str(), K, M,
                  RunText(row).c_str());
        if (!seen->insert(key).second)
            Fatal("ERROR: %sresults.csv holds the run %s twice.\n", s.folder.c_str(), RunText(row).c_str());
        // The row is moved last, since the messages above still read it.
        results->push_back(std::move(row));
    }
}

// The shard's baselines: for each image whose first run it holds, its rows
// of every method or its one error row, and nothing else.
void TakeBaselines(const Shard& s, const Plan& plan, const PlanIndex& index, std::vector<Record>* baselines) {
    CsvTable b = ReadCsv(s.folder + "baselines.csv");
    if (b.header != BaselineHeader())
        Fatal("ERROR: %sbaselines.csv is missing or not a table of this runner.\n", s.folder.c_str());
    const int K = s.meta.shard, M = s.meta.shards;
    std::set<std::string> methods(std::begin(kBaselineMethods), std::end(kBaselineMethods));
    methods.insert("");  // an image's error row
    std::map<std::string, std::set<std::string>> found;  // image -> its methods
    for (Record& row : b.rows) {
        // These refer into `row`, so they must not be used once it has been moved into
        // `baselines`.
        const std::string& image = row[kBImage];
        const std::string& method = row[kBMethod];
        const long first = index.firstRun(image);
        if (first < 0 || !InShard(first, K, M) || !methods.count(method))
            Fatal("ERROR: %sbaselines.csv holds a row outside the plan of shard %d/%d: %s %s.\n", s.folder.c_str(), K,
                  M, image.c_str(), method.c_str());
        if (!found[image].insert(method).second)
            Fatal("ERROR: %sbaselines.csv holds the %s row of %s twice.\n", s.folder.c_str(),
                  method.empty() ? "error" : method.c_str(), image.c_str());
        baselines->push_back(std::move(row));
    }
    // The loop above judges only rows that exist; this one goes by the plan and so also finds an
    // image without any row. For such an image found[image] makes an empty set, and the first
    // method is reported as lacking.
    for (const std::string& image : plan.images) {
        const long first = index.firstRun(image);
        if (first < 0 || !InShard(first, K, M)) continue;
        const std::set<std::string>& got = found[image];
        // An error row is enough only when it stands alone.
        if (got.count("") && got.size() == 1) continue;
        for (const char* method : kBaselineMethods)
            if (!got.count(method))
                Fatal("ERROR: %sbaselines.csv lacks the %s row of %s.\n", s.folder.c_str(), method, image.c_str());
        // Reached only with every method present, so an error row here contradicts complete
        // results.
        if (got.count(""))
            Fatal("ERROR: %sbaselines.csv holds an error row of %s beside its other rows.\n", s.folder.c_str(),
                  image.c_str());
    }
}

}  // namespace

int RunMerge(const CommandLine& line, std::FILE* summary) {
    const Options& o = line.options;
    const std::vector<Shard> shards = ReadShards(o);
    const Meta& first = shards[0].meta;
    const Plan& plan = first.plan;
    const PlanIndex index(plan);
    std::vector<Record> results, baselines;
    std::set<std::string> seen;
    for (const Shard& s : shards) {
        TakeResults(s, index, &seen, &results);
        TakeBaselines(s, plan, index, &baselines);
    }
    // Leads from a shard number to its folder for the message below. The pointers hold because
    // `shards` does not change any more.
    std::map<int, const Shard*> byNumber;
    for (const Shard& s : shards) byNumber[s.meta.shard] = &s;
    const std::vector<Task>& tasks = index.tasks();
    for (long t = 0; t < static_cast<long>(tasks.size()); ++t) {
        const std::string& image = plan.images[tasks[t].image];
        // An image's error row stands for all of its runs, including those that fall into other
        // shards.
        if (seen.count(RunKey(plan, tasks[t])) || seen.count(ErrorKey(image))) continue;
        // Run t belongs to shard t mod M, counted from 1: with 3 shards, run 7 belongs to shard 7
        // % 3 + 1 = 2.
        const Shard& s = *byNumber.at(static_cast<int>(t % first.shards) + 1);
        Fatal("ERROR: %sresults.csv lacks the run %s %s %s%s N = %d of shard %d/%d.\n", s.folder.c_str(),
              image.c_str(), mojette::CoderName(tasks[t].coder), ModeField(tasks[t]).c_str(),
              RoundsField(tasks[t]).empty() ? "" : (RoundsField(tasks[t]) + " rounds").c_str(), tasks[t].N,
              s.meta.shard, s.meta.shards);
    }

    // All the inputs have been checked by now, so a refused set of shards leaves no new folder
    // behind. The cut removes the '/' that ParseCommandLine puts at the end.
    MakeFolders(o.out.substr(0, o.out.size() - 1));
    // Taken before the look for old results and held until the return, so that no other holder of
    // this lock can write between the check and the writing.
    const FolderLock lock(o.out);
    const std::string held = HeldResultsFile(o.out);
    if (!held.empty() && !o.force)
        Fatal("ERROR: %s already holds %s; give another --out (--force replaces it).\n", o.out.c_str(), held.c_str());
    Meta meta;
    meta.command.push_back("mojette-sweep");
    meta.command.insert(meta.command.end(), line.arguments.begin(), line.arguments.end());
    meta.start = first.start;
    // The start times are texts, and std::min picks the one that sorts first.
    for (const Shard& s : shards) meta.start = std::min(meta.start, s.meta.start);
    // The shards ran on machines of their own: their counts side by side.
    meta.cores = meta.jobs = meta.threadsPerRun = std::vector<int>(first.shards, 0);
    for (const Shard& s : shards) {
        const Meta& m = s.meta;
        // Shard numbers begin at 1 and the lists at 0, so shard 3 fills place 2.
        meta.cores[m.shard - 1] = m.cores.empty() ? 0 : m.cores[0];
        meta.jobs[m.shard - 1] = m.jobs.empty() ? 0 : m.jobs[0];
        meta.threadsPerRun[m.shard - 1] = m.threadsPerRun.empty() ? 0 : m.threadsPerRun[0];
    }
    meta.plan = plan;
    // No run is missing at this point, so the runs done equal the runs planned.
    meta.runs = meta.runsTotal = static_cast<long>(tasks.size());
    meta.finished = true;
    meta.merged = o.inputs;
    WriteResultsFolder(o.out, plan, meta, std::move(results), std::move(baselines), summary);
    return 0;
}

}  // namespace sweep
