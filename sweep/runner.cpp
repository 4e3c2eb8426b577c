#include "sweep/runner.hpp"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "lib/fatal.hpp"
#include "sweep/baselines.hpp"
#include "sweep/folder.hpp"
#include "sweep/previews.hpp"
#include "sweep/rows.hpp"

namespace sweep {

namespace {

std::atomic<bool> stopRequested{false};

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string ClockText(double seconds) {
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// One live line on a terminal; otherwise a line at every tenth of the runs.
class Progress {
public:
    Progress(std::FILE* out, long total) : out_(out), total_(total), live_(out && isatty(fileno(out))) {}

    void tick() {
        if (!out_) return;
        std::lock_guard<std::mutex> lock(mutex_);
        ++done_;
        const double elapsed = SecondsSince(start_);
        if (live_) {
            if (done_ < total_ && elapsed - shown_ < 0.2) return;
            shown_ = elapsed;
            std::fprintf(out_, "\r%s\033[K", text(elapsed).c_str());
            if (done_ == total_) std::fputc('\n', out_);
        } else {
            const long tenth = total_ > 0 ? done_ * 10 / total_ : 10;
            if (tenth == tenth_) return;
            tenth_ = tenth;
            std::fprintf(out_, "%s\n", text(elapsed).c_str());
        }
        std::fflush(out_);
    }

    void stop() {
        if (out_ && live_ && done_ < total_) std::fputc('\n', out_);
    }

private:
    std::string text(double elapsed) const {
        const double rate = elapsed > 0 ? done_ / elapsed : 0;
        const double left = rate > 0 ? (total_ - done_) / rate : 0;
        char line[160];
        std::snprintf(line, sizeof line, "mojette-sweep: %ld of %ld runs done, %.1f runs/s, %s left", done_, total_,
                      rate, ClockText(left).c_str());
        return line;
    }

    std::FILE* out_;
    long total_;
    bool live_;
    long done_ = 0, tenth_ = 0;
    double shown_ = -1;
    Clock::time_point start_ = Clock::now();
    std::mutex mutex_;
};

// An image read when its first run needs it and let go after its last one.
struct ImageSlot {
    std::mutex mutex;
    bool tried = false;
    std::shared_ptr<const mojette::InputImage> image;
    std::string error;
    std::atomic<long> left{0};
};

// Appends whole lines to a table and flushes each, so that an interrupted
// sweep leaves every finished run in it.
class Appender {
public:
    Appender(const std::string& path, const CsvTable& kept) : path_(path) {
        WriteCsv(path, kept);
        file_ = std::fopen(path.c_str(), "ab");
        if (!file_) Fatal("ERROR: %s could not be opened for writing.\n", path.c_str());
    }
    ~Appender() {
        if (file_) std::fclose(file_);
    }
    void add(const Record& row) {
        const std::string line = CsvLine(row);
        std::lock_guard<std::mutex> lock(mutex_);
        rows_.push_back(row);
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fflush(file_);
    }
    std::vector<Record>& rows() { return rows_; }
    void close() {
        if (file_) std::fclose(file_);
        file_ = nullptr;
    }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    std::mutex mutex_;
    std::vector<Record> rows_;
};

std::string ErrorKey(const std::string& image) { return RunKey(image, "", "", "", ""); }

// Rows in the order of their runs; rows of runs outside the plan keep their
// order after them.
void SortResults(const Plan& plan, const std::vector<Task>& tasks, std::vector<Record>* rows) {
    std::map<std::string, long> order;
    std::vector<long> first(plan.images.size(), -1);
    for (long t = 0; t < static_cast<long>(tasks.size()); ++t) {
        order[RunKey(plan, tasks[t])] = 2 * t + 1;
        if (first[tasks[t].image] < 0) first[tasks[t].image] = t;
    }
    for (std::size_t i = 0; i < plan.images.size(); ++i) order[ErrorKey(plan.images[i])] = 2 * std::max(first[i], 0L);
    std::stable_sort(rows->begin(), rows->end(), [&](const Record& a, const Record& b) {
        const auto ia = order.find(RowKey(a)), ib = order.find(RowKey(b));
        return (ia == order.end() ? LONG_MAX : ia->second) < (ib == order.end() ? LONG_MAX : ib->second);
    });
}

void SortBaselines(const Plan& plan, std::vector<Record>* rows) {
    std::map<std::string, int> image, method;
    for (std::size_t i = 0; i < plan.images.size(); ++i) image.emplace(plan.images[i], static_cast<int>(i));
    for (int m = 0; m < 5; ++m) method[kBaselineMethods[m]] = m;
    auto rank = [&](const Record& r) {
        const auto i = image.find(r[kBImage]);
        const auto m = method.find(r[kBMethod]);
        return std::make_pair(i == image.end() ? INT_MAX : i->second, m == method.end() ? -1 : m->second);
    };
    std::stable_sort(rows->begin(), rows->end(), [&](const Record& a, const Record& b) { return rank(a) < rank(b); });
}

std::string Stem(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    return name;
}

// The folder name of one run's files and previews.
std::string RunName(const Plan& plan, const Task& task) {
    char index[16];
    std::snprintf(index, sizeof index, "%03d", task.image + 1);
    const std::string form = mojette::TakesRounds(task.coder) ? "r" + std::to_string(task.modeOrRounds)
                                                               : (task.modeOrRounds == 0 ? "intra" : "inter");
    return std::string(index) + "-" + Stem(plan.images[task.image]) + "-" + mojette::CoderName(task.coder) + "-" +
           form + "-N" + std::to_string(task.N);
}

void Finish(const Options& o, const Plan& plan, const std::vector<Task>& tasks, Meta& meta, std::vector<Record> results,
            std::vector<Record> baselines, std::FILE* summary) {
    SortResults(plan, tasks, &results);
    SortBaselines(plan, &baselines);
    WriteCsv(o.out + "results.csv", {ResultHeader(), results});
    WriteCsv(o.out + "baselines.csv", {BaselineHeader(), baselines});
    meta.end = UtcNow();
    WriteText(o.out + "meta.json", MetaJson(meta));
    const std::string table = SummaryTable(plan, results, baselines);
    WriteText(o.out + "summary.md", "# Sweep summary\n\n" + table);
    if (summary) {
        std::fputs(table.c_str(), summary);
        std::fflush(summary);
    }
}

void RemoveTree(const std::string& path) {
    // Only the preview runs' own temporary folders come here: plain files in one folder.
    if (DIR* dir = opendir(path.c_str())) {
        while (const dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") std::remove((path + "/" + name).c_str());
        }
        closedir(dir);
    }
    rmdir(path.c_str());
}

}  // namespace

void RequestStop() { stopRequested = true; }

int RunSweep(const CommandLine& line, const CoderCall& call, std::FILE* summary, std::FILE* progressOut) {
    const Options& o = line.options;
    Plan plan;
    plan.images = ExpandInputs(o.inputs);
    if (plan.images.empty()) Fatal("ERROR: no image found in the paths given.\n");
    plan.coders = o.coders;
    plan.modes = o.modes;
    plan.ns = o.ns;
    plan.rounds = o.rounds;
    const std::vector<Task> tasks = BuildTasks(plan);

    MakeFolders(o.out.substr(0, o.out.size() - 1));
    Meta meta;
    meta.command.push_back("mojette-sweep");
    meta.command.insert(meta.command.end(), line.arguments.begin(), line.arguments.end());
    meta.start = UtcNow();
    meta.cores = o.jobs;
    meta.shard = o.shard;
    meta.shards = o.shards;
    meta.plan = plan;
    meta.runsTotal = static_cast<long>(tasks.size());

    // What an earlier, interrupted sweep into this folder finished.
    CsvTable keptResults{ResultHeader(), {}}, keptBaselines{BaselineHeader(), {}};
    if (o.resume) {
        CsvTable r = ReadCsv(o.out + "results.csv"), b = ReadCsv(o.out + "baselines.csv");
        if (!r.header.empty() && r.header != ResultHeader())
            Fatal("ERROR: %sresults.csv is not a table of this runner.\n", o.out.c_str());
        if (!b.header.empty() && b.header != BaselineHeader())
            Fatal("ERROR: %sbaselines.csv is not a table of this runner.\n", o.out.c_str());
        keptResults.rows = std::move(r.rows);
        keptBaselines.rows = std::move(b.rows);
    }
    std::set<std::string> done, baselined;
    for (const Record& row : keptResults.rows) done.insert(RowKey(row));
    for (const Record& row : keptBaselines.rows) baselined.insert(row[kBImage]);

    // The work of this slice: each image's standard coders once (in the slice
    // holding the image's first run), then its runs.
    struct Work {
        long task;  // -1: the image's standard coders
        int image;
    };
    std::vector<Work> work;
    std::vector<long> firstTask(plan.images.size(), -1);
    for (long t = 0; t < static_cast<long>(tasks.size()); ++t)
        if (firstTask[tasks[t].image] < 0) firstTask[tasks[t].image] = t;
    std::vector<bool> owner(plan.images.size(), false);
    long runs = 0;
    for (int i = 0; i < static_cast<int>(plan.images.size()); ++i) {
        owner[i] = firstTask[i] >= 0 && InShard(firstTask[i], o.shard, o.shards);
        if (owner[i] && !baselined.count(plan.images[i])) work.push_back({-1, i});
        const bool failed = done.count(ErrorKey(plan.images[i])) > 0;
        for (long t = firstTask[i]; t >= 0 && t < static_cast<long>(tasks.size()) && tasks[t].image == i; ++t) {
            if (!InShard(t, o.shard, o.shards)) continue;
            ++meta.runs;
            if (failed || done.count(RunKey(plan, tasks[t]))) continue;
            work.push_back({t, i});
            ++runs;
        }
    }

    std::vector<ImageSlot> slots(plan.images.size());
    for (const Work& w : work) ++slots[w.image].left;
    Appender results(o.out + "results.csv", keptResults);
    Appender baselines(o.out + "baselines.csv", keptBaselines);
    Progress progress(progressOut, runs);
    if (o.files) MakeFolders(o.out + "files");
    if (o.previews) MakeFolders(o.out + "previews");

    auto image = [&](int i) -> std::shared_ptr<const mojette::InputImage> {
        ImageSlot& slot = slots[i];
        std::lock_guard<std::mutex> lock(slot.mutex);
        if (!slot.tried) {
            slot.tried = true;
            try {
                slot.image = std::make_shared<const mojette::InputImage>(mojette::ReadInputImage(plan.images[i]));
            } catch (const FatalError& e) {
                slot.error = Trimmed(e.what());
            } catch (const std::bad_alloc&) {
                slot.error = "ERROR: not enough memory for the image";
            }
            if (!slot.image && owner[i] && !done.count(ErrorKey(plan.images[i])))
                results.add(ImageErrorRow(plan.images[i], slot.error));
        }
        return slot.image;
    };
    auto release = [&](int i) {
        if (--slots[i].left == 0) {
            std::lock_guard<std::mutex> lock(slots[i].mutex);
            slots[i].image.reset();
        }
    };

    auto runOne = [&](const Work& w) {
        const std::shared_ptr<const mojette::InputImage> picture = image(w.image);
        if (w.task < 0) {
            if (picture) {
                for (const Record& row : BaselineRows(plan.images[w.image], *picture)) baselines.add(row);
            } else {
                Record row(kBaselineColumns);
                row[kBImage] = plan.images[w.image];
                row[kBStatus] = "error: " + slots[w.image].error;
                baselines.add(row);
            }
            return;
        }
        const Task& task = tasks[w.task];
        if (!picture) {
            progress.tick();
            return;
        }
        const std::string name = RunName(plan, task);
        std::string folder;
        if (o.files)
            folder = o.out + "files/" + name;
        else if (o.previews)
            folder = o.out + "previews/.run-" + name;
        if (!folder.empty()) MakeFolders(folder);
        const Outputs outputs = folder.empty() ? Outputs::Silent() : Outputs::FilesUnder(folder + "/");
        const mojette::CoderRequest request{task.coder, picture->width, picture->height, task.N, task.modeOrRounds, 1};
        const mojette::ImageView view{picture->pixels.data(), picture->width, picture->height};
        const Clock::time_point start = Clock::now();
        Record row;
        try {
            const mojette::CoderResult result = call(request, view, outputs);
            row = RunRow(plan, task, *picture, result, SecondsSince(start));
        } catch (const FatalError& e) {
            row = StoppedRow(plan, task, *picture, "refused: " + Trimmed(e.what()), SecondsSince(start));
        } catch (const std::bad_alloc&) {
            row = StoppedRow(plan, task, *picture, "failed: not enough memory for the buffers of this run",
                             SecondsSince(start));
        } catch (const std::exception& e) {
            row = StoppedRow(plan, task, *picture, std::string("failed: ") + e.what(), SecondsSince(start));
        }
        if (o.previews && row[kStatus] == "ok") {
            try {
                WriteRunPreview(*picture, folder + "/", o.out + "previews/" + name + ".png");
            } catch (const FatalError&) {
                // A preview that cannot be made leaves the run's row as it is.
            }
        }
        if (o.previews && !o.files) RemoveTree(folder);
        results.add(row);
        progress.tick();
    };

    if (o.previews) {
        for (int i = 0; i < static_cast<int>(plan.images.size()); ++i) {
            if (!owner[i]) continue;
            try {
                const mojette::InputImage input = mojette::ReadInputImage(plan.images[i]);
                char index[16];
                std::snprintf(index, sizeof index, "%03d", i + 1);
                WriteInputPreview(input, o.out + "previews/" + index + "-" + Stem(plan.images[i]) + ".png");
            } catch (const FatalError&) {
                // Its row says why.
            }
        }
    }

    std::atomic<long> next{0};
    auto worker = [&] {
        for (;;) {
            if (stopRequested) return;
            const long k = next++;
            if (k >= static_cast<long>(work.size())) return;
            runOne(work[k]);
            release(work[k].image);
        }
    };
    const int threads = std::max(1, std::min<int>(o.jobs, static_cast<int>(work.size())));
    std::vector<std::thread> pool;
    for (int k = 1; k < threads; ++k) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();
    progress.stop();
    results.close();
    baselines.close();

    const bool interrupted = stopRequested.exchange(false);
    meta.finished = !interrupted;
    std::vector<Record> allResults = std::move(keptResults.rows), allBaselines = std::move(keptBaselines.rows);
    allResults.insert(allResults.end(), results.rows().begin(), results.rows().end());
    allBaselines.insert(allBaselines.end(), baselines.rows().begin(), baselines.rows().end());
    Finish(o, plan, tasks, meta, std::move(allResults), std::move(allBaselines), interrupted ? nullptr : summary);
    if (interrupted) {
        if (progressOut)
            std::fprintf(progressOut,
                         "mojette-sweep: interrupted; %sresults.csv holds the finished runs, --resume finishes "
                         "them.\n",
                         o.out.c_str());
        return 130;
    }
    return 0;
}

int RunMerge(const CommandLine& line, std::FILE* summary) {
    const Options& o = line.options;
    std::vector<Meta> metas(o.inputs.size());
    std::map<int, std::string> shardFolder;
    for (std::size_t k = 0; k < o.inputs.size(); ++k) {
        std::string folder = o.inputs[k];
        if (folder.back() != '/') folder += '/';
        std::string why;
        if (!ReadMeta(folder + "meta.json", &metas[k], &why))
            Fatal("ERROR: %smeta.json cannot be merged: %s.\n", folder.c_str(), why.c_str());
        const Meta& m = metas[k];
        if (!m.finished)
            Fatal("ERROR: %s holds an unfinished sweep: finish it with --resume first.\n", o.inputs[k].c_str());
        const Meta& first = metas[0];
        if (m.shards != first.shards || m.plan.images != first.plan.images || m.plan.coders != first.plan.coders ||
            m.plan.modes != first.plan.modes || m.plan.ns != first.plan.ns || m.plan.rounds != first.plan.rounds)
            Fatal("ERROR: %s and %s hold shards of different sweeps.\n", o.inputs[0].c_str(), o.inputs[k].c_str());
        const auto [it, fresh] = shardFolder.emplace(m.shard, o.inputs[k]);
        if (!fresh)
            Fatal("ERROR: shard %d/%d is given twice: %s and %s.\n", m.shard, m.shards, it->second.c_str(),
                  o.inputs[k].c_str());
    }
    const Meta& first = metas[0];
    for (int K = 1; K <= first.shards; ++K)
        if (!shardFolder.count(K)) Fatal("ERROR: shard %d/%d is missing.\n", K, first.shards);

    const Plan& plan = first.plan;
    const std::vector<Task> tasks = BuildTasks(plan);
    std::vector<Record> results, baselines;
    std::map<std::string, std::string> seen;  // run key -> folder
    for (std::size_t k = 0; k < o.inputs.size(); ++k) {
        std::string folder = o.inputs[k];
        if (folder.back() != '/') folder += '/';
        CsvTable r = ReadCsv(folder + "results.csv"), b = ReadCsv(folder + "baselines.csv");
        if (r.header != ResultHeader()) Fatal("ERROR: %sresults.csv is missing or not a table of this runner.\n", folder.c_str());
        for (Record& row : r.rows) {
            const auto [it, fresh] = seen.emplace(RowKey(row), o.inputs[k]);
            if (!fresh)
                Fatal("ERROR: the run %s %s %s%s N = %s is in both %s and %s.\n", row[kImage].c_str(),
                      row[kCoder].c_str(), row[kMode].c_str(), row[kRounds].empty() ? "" : (row[kRounds] + " rounds").c_str(),
                      row[kN].c_str(), it->second.c_str(), o.inputs[k].c_str());
            results.push_back(std::move(row));
        }
        for (Record& row : b.rows) baselines.push_back(std::move(row));
    }
    for (const Task& t : tasks) {
        if (seen.count(RunKey(plan, t)) || seen.count(ErrorKey(plan.images[t.image]))) continue;
        Fatal("ERROR: the run %s %s %s%s N = %d is in none of the shards.\n", plan.images[t.image].c_str(),
              mojette::CoderName(t.coder), ModeField(t).c_str(),
              RoundsField(t).empty() ? "" : (RoundsField(t) + " rounds").c_str(), t.N);
    }
    Options out = o;
    MakeFolders(out.out.substr(0, out.out.size() - 1));
    Meta meta;
    meta.command.push_back("mojette-sweep");
    meta.command.insert(meta.command.end(), line.arguments.begin(), line.arguments.end());
    meta.start = first.start;
    for (const Meta& m : metas) meta.start = std::min(meta.start, m.start);
    meta.cores = 0;
    for (const Meta& m : metas) meta.cores += m.cores;
    meta.plan = plan;
    meta.runs = meta.runsTotal = static_cast<long>(tasks.size());
    meta.finished = true;
    meta.merged = o.inputs;
    Finish(out, plan, tasks, meta, std::move(results), std::move(baselines), summary);
    return 0;
}

namespace {
// The first signal lets the runs under way finish; a second one ends the
// process at once, as it would without the runner's handler.
extern "C" void OnSignal(int signal) {
    stopRequested = true;
    std::signal(signal, SIG_DFL);
}
}  // namespace

int SweepMain(int argc, const char* const* argv, const CoderCall& call) {
    try {
        const CommandLine line = ParseCommandLine(argc, argv);
        switch (line.command) {
            case Command::help:
                std::printf("%s\n%s", kUsage, kHelp);
                return 0;
            case Command::version:
                std::printf("mojette-sweep (mojette suite) %s\n", SweepVersion());
                return 0;
            case Command::merge:
                return RunMerge(line, stdout);
            case Command::run:
                break;
        }
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        return RunSweep(line, call, stdout, stderr);
    } catch (const FatalError& e) {
        std::fputs(e.what(), stderr);
    } catch (const std::bad_alloc&) {
        std::fputs("ERROR: not enough memory\n", stderr);
    }
    return 1;
}

}  // namespace sweep
