#include "sweep/runner.hpp"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>

#include "lib/fatal.hpp"
#include "parallel/cores.hpp"
#include "parallel/threads.hpp"
#include "sweep/baselines.hpp"
#include "sweep/folder.hpp"
#include "sweep/folder_lock.hpp"
#include "sweep/meta_reader.hpp"
#include "sweep/previews.hpp"
#include "sweep/progress.hpp"
#include "sweep/rows.hpp"
#include "sweep/safe_files.hpp"
#include "sweep/sweep_call.hpp"

namespace sweep {

namespace {

std::atomic<bool> stopRequested{false};

// Appends whole rows to a table, each written at once, so that an
// interrupted sweep leaves every finished run in it. A row that cannot be
// written (a full disk) is cut off again and the sweep told to stop: the
// table always ends on a whole row.
class Appender {
public:
    // The table starts with the rows `kept`; a failed write sets `*stop`.
    Appender(const std::string& path, const CsvTable& kept, std::atomic<bool>* stop)
        : path_(path), stop_(stop), file_(Started(path, kept)) {}

    void add(const Record& row) {
        const std::string line = CsvLine(row);
        std::lock_guard<std::mutex> lock(mutex_);
        std::string why;
        if (!file_.append(line, &why)) {
            if (failure_.empty()) failure_ = path_ + " could not be written: " + why;
            *stop_ = true;
            return;
        }
        rows_.push_back(row);
    }
    const std::vector<Record>& rows() const { return rows_; }
    // What the first failed write was, or "".
    const std::string& failure() const { return failure_; }

private:
    static const std::string& Started(const std::string& path, const CsvTable& kept) {
        WriteCsv(path, kept);
        return path;
    }

    std::string path_;
    std::atomic<bool>* stop_;
    AppendFile file_;
    std::mutex mutex_;
    std::vector<Record> rows_;
    std::string failure_;
};

// An image read when its first piece of work needs it and let go after its last.
struct ImageSlot {
    std::mutex mutex;
    bool tried = false;
    std::shared_ptr<const InputImage> image;
    std::string error;
    std::atomic<long> left{0};
};

// One piece of a slice's work: a run, or an image's standard coders.
struct Work {
    long task;  // index into the plan's tasks; -1 for the standard coders
    int image;
};

std::string Stem(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    return name;
}

std::string ImageName(const Plan& plan, int image) {
    char index[16];
    std::snprintf(index, sizeof index, "%03d", image + 1);
    return std::string(index) + "-" + Stem(plan.images[image]);
}

// The folder name of one run's files and preview: 001-camera-gapcode-inter-N8.
std::string RunName(const Plan& plan, const Task& task) {
    std::string name = ImageName(plan, task.image);
    name += '-';
    name += mojette::CoderName(task.coder);
    if (mojette::TakesRounds(task.coder)) {
        name += "-r";
        name += std::to_string(task.modeOrRounds);
    } else {
        name += task.modeOrRounds == 0 ? "-intra" : "-inter";
    }
    name += "-N";
    name += std::to_string(task.N);
    return name;
}

// The threads of each run's own loops: the usable cores shared among the
// runs at a time (MOJETTE_THREADS caps them), so that by default the runs and
// their loops never ask for more CPUs than the process may use.
int ThreadsPerRun(int jobs) {
    return std::max(1, std::min(parallel::DefaultThreadCount(), parallel::UsableCores() / jobs));
}

// Only a preview run's own temporary folder comes here: plain files in one folder.
void RemoveRunFolder(const std::string& path) {
    if (DIR* dir = opendir(path.c_str())) {
        while (const dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") std::remove((path + "/" + name).c_str());
        }
        closedir(dir);
    }
    rmdir(path.c_str());
}

class Sweep {
public:
    Sweep(const CommandLine& line, const CoderCall& call) : o_(line.options), call_(call) {
        plan_ = MakePlan(o_);
        tasks_ = BuildTasks(plan_);
        meta_.command.push_back("mojette-sweep");
        meta_.command.insert(meta_.command.end(), line.arguments.begin(), line.arguments.end());
        meta_.start = UtcNow();
        meta_.shard = o_.shard;
        meta_.shards = o_.shards;
        meta_.plan = plan_;
        meta_.runsTotal = static_cast<long>(tasks_.size());
        meta_.version = SweepVersion();
        MakeFolders(o_.out.substr(0, o_.out.size() - 1));
        lock_ = std::make_unique<FolderLock>(o_.out);
        const std::string held = HeldResultsFile(o_.out);
        if (!held.empty() && o_.resume) {
            checkSameSweep();
            readFinished();
        } else if (!held.empty() && !o_.force) {
            Fatal("ERROR: %s already holds %s; finish that sweep with --resume, or give another --out (--force "
                  "replaces it).\n",
                  o_.out.c_str(), held.c_str());
        } else if (!held.empty()) {
            // The tables and meta.json are replaced as the sweep starts; an old summary would outlive a cut one.
            std::remove((o_.out + "summary.md").c_str());
        }
        listWork();
    }

    int run(std::FILE* summary, std::FILE* progressOut) {
        // The tables first, then meta.json: a folder whose meta.json names this
        // sweep never holds another sweep's rows.
        Appender results(o_.out + "results.csv", keptResults_, &writeFailed_),
            baselines(o_.out + "baselines.csv", keptBaselines_, &writeFailed_);
        meta_.finished = false;
        const int threads = std::max(1, std::min<int>(o_.jobs, static_cast<int>(work_.size())));
        threadsPerRun_ = ThreadsPerRun(threads);
        meta_.cores = {parallel::UsableCores()};
        meta_.jobs = {threads};
        meta_.threadsPerRun = {threadsPerRun_};
        WriteText(o_.out + "meta.json", MetaJson(meta_));
        results_ = &results;
        baselines_ = &baselines;
        Progress progress(progressOut, runs_);
        progress_ = &progress;
        if (o_.files) MakeFolders(o_.out + "files");
        if (o_.previews) {
            MakeFolders(o_.out + "previews");
            writeInputPreviews();
        }
        std::atomic<long> next{0};
        auto worker = [&] {
            while (!stopRequested && !writeFailed_) {
                const long k = next++;
                if (k >= static_cast<long>(work_.size())) return;
                try {
                    doWork(work_[k]);
                } catch (const std::exception& e) {
                    // Past the coder's own refusals: a folder that cannot be made, memory.
                    failed(work_[k], Trimmed(e.what()));
                }
                release(work_[k].image);
            }
        };
        parallel::RunWorkers(threads, worker);
        progress.stop();
        const bool interrupted = stopRequested.exchange(false);
        // The tables end on whole rows and meta.json says the sweep is unfinished:
        // --resume finishes it once the files can be written.
        const std::string failure = !results.failure().empty() ? results.failure() : baselines.failure();
        if (!failure.empty())
            Fatal("ERROR: %s; the runs under way finished and no more started: --resume finishes the sweep.\n",
                  failure.c_str());

        meta_.finished = !interrupted;
        std::vector<Record> allResults = std::move(keptResults_.rows), allBaselines = std::move(keptBaselines_.rows);
        allResults.insert(allResults.end(), results.rows().begin(), results.rows().end());
        allBaselines.insert(allBaselines.end(), baselines.rows().begin(), baselines.rows().end());
        const int unreadable = unreadableImages(allResults);
        WriteResultsFolder(o_.out, plan_, meta_, std::move(allResults), std::move(allBaselines),
                           interrupted ? nullptr : summary);
        // The rows stay; the status tells a script that some images were not swept.
        if (!interrupted && unreadable > 0)
            Fatal("ERROR: %d of the %zu images could not be read; their rows in %sresults.csv say why.\n",
                  unreadable, plan_.images.size(), o_.out.c_str());
        if (!interrupted) return 0;
        if (progressOut)
            std::fprintf(progressOut,
                         "mojette-sweep: interrupted; %sresults.csv holds the finished runs, --resume finishes them.\n",
                         o_.out.c_str());
        return 130;
    }

private:
    // --resume goes on only with the sweep that the folder's meta.json describes.
    void checkSameSweep() const {
        Meta earlier;
        std::string why;
        if (!ReadMeta(o_.out + "meta.json", &earlier, &why))
            Fatal("ERROR: %smeta.json cannot be resumed: %s.\n", o_.out.c_str(), why.c_str());
        if (const char* part = PlanDifference(earlier, meta_, true))
            Fatal("ERROR: %s holds another sweep: the %s differ; resume it with the command line that started it, "
                  "or give another --out.\n",
                  o_.out.c_str(), part);
    }

    // The images that could not be read: their rows in the table, and in a
    // slice that does not own their row, the reads that failed here.
    int unreadableImages(const std::vector<Record>& rows) const {
        std::set<std::string> images;
        for (const Record& row : rows)
            if (IsImageErrorRow(row)) images.insert(row[kImage]);
        for (std::size_t i = 0; i < plan_.images.size(); ++i)
            if (!slots_[i].error.empty()) images.insert(plan_.images[i]);
        return static_cast<int>(images.size());
    }

    // What an earlier, interrupted sweep into this folder finished.
    void readFinished() {
        CsvTable r = ReadCsv(o_.out + "results.csv"), b = ReadCsv(o_.out + "baselines.csv");
        if (!r.header.empty() && r.header != ResultHeader())
            Fatal("ERROR: %sresults.csv is not a table of this runner.\n", o_.out.c_str());
        if (!b.header.empty() && b.header != BaselineHeader())
            Fatal("ERROR: %sbaselines.csv is not a table of this runner.\n", o_.out.c_str());
        // A run that failed (memory, a folder) is tried again; a refusal stays.
        for (Record& row : r.rows)
            if (row[kStatus].rfind("failed: ", 0) != 0) keptResults_.rows.push_back(std::move(row));
        keptBaselines_.rows = std::move(b.rows);
        for (const Record& row : keptResults_.rows) done_.insert(RowKey(row));
        for (const Record& row : keptBaselines_.rows) baselined_.insert(row[kBImage]);
    }

    // The work of this slice, image by image: the image's standard coders (in
    // the slice holding its first run), then its runs not done yet.
    void listWork() {
        const int images = static_cast<int>(plan_.images.size());
        std::vector<long> first(images, -1);
        for (long t = static_cast<long>(tasks_.size()) - 1; t >= 0; --t) first[tasks_[t].image] = t;
        owner_.assign(images, false);
        for (int i = 0; i < images; ++i) {
            owner_[i] = first[i] >= 0 && InShard(first[i], o_.shard, o_.shards);
            if (owner_[i] && !baselined_.count(plan_.images[i])) work_.push_back({-1, i});
            const bool unreadable = done_.count(ErrorKey(plan_.images[i])) > 0;
            for (long t = first[i]; t >= 0 && t < static_cast<long>(tasks_.size()) && tasks_[t].image == i; ++t) {
                if (!InShard(t, o_.shard, o_.shards)) continue;
                ++meta_.runs;
                if (unreadable || done_.count(RunKey(plan_, tasks_[t]))) continue;
                work_.push_back({t, i});
                ++runs_;
            }
        }
        slots_ = std::vector<ImageSlot>(plan_.images.size());
        for (const Work& w : work_) ++slots_[w.image].left;
    }

    // The image, read by the first piece of work that needs it; nullptr when
    // it cannot be read (its one row written by the slice that owns it).
    std::shared_ptr<const InputImage> image(int i) {
        ImageSlot& slot = slots_[i];
        std::lock_guard<std::mutex> lock(slot.mutex);
        if (slot.tried) return slot.image;
        slot.tried = true;
        try {
            slot.image = std::make_shared<const InputImage>(ReadInputImage(plan_.paths[i]));
        } catch (const FatalError& e) {
            slot.error = Trimmed(e.what());
        } catch (const std::bad_alloc&) {
            slot.error = "ERROR: not enough memory for the image";
        }
        if (!slot.image && owner_[i] && !done_.count(ErrorKey(plan_.images[i])))
            results_->add(ImageErrorRow(plan_.images[i], slot.error));
        return slot.image;
    }

    void release(int i) {
        if (--slots_[i].left > 0) return;
        std::lock_guard<std::mutex> lock(slots_[i].mutex);
        slots_[i].image.reset();
    }

    void doWork(const Work& w) {
        const std::shared_ptr<const InputImage> picture = image(w.image);
        if (w.task < 0) {
            if (picture) {
                for (const Record& row : BaselineRows(plan_.images[w.image], *picture, plan_.baselines)) baselines_->add(row);
            } else {
                baselines_->add(BaselineErrorRow(plan_.images[w.image], slots_[w.image].error));
            }
            return;
        }
        if (picture) results_->add(runOne(tasks_[w.task], *picture));
        progress_->tick();
    }

    void failed(const Work& w, const std::string& message) {
        if (w.task < 0) {
            baselines_->add(BaselineErrorRow(plan_.images[w.image], message));
            return;
        }
        results_->add(FailedRunRow(plan_, tasks_[w.task], message));
        progress_->tick();
    }

    Record runOne(const Task& task, const InputImage& picture) const {
        const std::string name = RunName(plan_, task);
        std::string folder;
        if (o_.files)
            folder = o_.out + "files/" + name;
        else if (o_.previews)
            folder = o_.out + "previews/.run-" + name;
        if (!folder.empty()) MakeFolders(folder);
        const Outputs outputs = folder.empty() ? Outputs::Silent() : Outputs::FilesUnder(folder + "/");
        Record row = RunTaskRow(plan_, task, picture, call_, outputs, threadsPerRun_);
        // A run whose files are missing is not done: --resume makes it again.
        if (o_.files && row[kStatus] == "ok" && outputs.files.lost() > 0)
            row[kStatus] = "failed: ERROR: " + std::to_string(outputs.files.lost()) + " output file" +
                           (outputs.files.lost() == 1 ? "" : "s") + " could not be written under " + folder + "/";
        if (o_.previews && row[kStatus] == "ok") {
            try {
                WriteRunPreview(picture, folder + "/", o_.out + "previews/" + name + ".png",
                                RunPreviewTitle(plan_.images[task.image], task));
            } catch (const FatalError&) {
                // A preview that cannot be made leaves the run's row as it is.
            }
        }
        if (o_.previews && !o_.files) RemoveRunFolder(folder);
        return row;
    }

    void writeInputPreviews() const {
        for (int i = 0; i < static_cast<int>(plan_.images.size()); ++i) {
            if (!owner_[i]) continue;
            try {
                WriteInputPreview(ReadInputImage(plan_.paths[i]),
                                  o_.out + "previews/" + ImageName(plan_, i) + ".png");
            } catch (const FatalError&) {
                // The image's row says why.
            }
        }
    }

    const Options& o_;
    const CoderCall& call_;
    Plan plan_;
    std::vector<Task> tasks_;
    Meta meta_;
    CsvTable keptResults_{ResultHeader(), {}}, keptBaselines_{BaselineHeader(), {}};
    std::set<std::string> done_, baselined_;
    std::vector<bool> owner_;  // the slice holds the image's first run
    std::vector<Work> work_;
    long runs_ = 0;
    int threadsPerRun_ = 1;
    std::vector<ImageSlot> slots_;
    std::unique_ptr<FolderLock> lock_;  // held from the first look at the folder to the end
    std::atomic<bool> writeFailed_{false};
    Appender* results_ = nullptr;
    Appender* baselines_ = nullptr;
    Progress* progress_ = nullptr;
};

}  // namespace

void RequestStop() { stopRequested = true; }

int RunSweep(const CommandLine& line, const CoderCall& call, std::FILE* summary, std::FILE* progress) {
    return Sweep(line, call).run(summary, progress);
}

}  // namespace sweep
