/*
 * Turns options into a plan and the plan's tasks into result rows. RunTaskRow makes one coder call
 * and turns its exceptions into a row with a status, so one bad run does not end the others.
 * RunPlanRows does this for a whole plan in memory, reading each image once and sharing its runs
 * among threads, and returns the rows in task order.
 */
#include "sweep/sweep_call.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <optional>

#include "codec/single_pass_file.hpp"
#include "lib/fatal.hpp"
#include "parallel/threads.hpp"
#include "sweep/rows.hpp"

namespace sweep {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

Plan MakePlan(const Options& options) {
    Plan plan;
    plan.paths = ExpandInputs(options.inputs);
    if (plan.paths.empty()) Fatal("ERROR: no image found in the paths given.\n");
    // Parallel to `paths`: a task's image index picks the file to read from one and the name for
    // its rows from the other.
    plan.images = ImageNames(plan.paths);
    plan.coders = options.coders;
    plan.modes = options.modes;
    plan.ns = options.ns;
    plan.rounds = options.rounds;
    plan.baselines = options.baselines;
    return plan;
}

Record RunTaskRow(const Plan& plan, const Task& task, const InputImage& image, const CoderCall& call,
                  const Outputs& outputs, int threads) {
    const mojette::CoderRequest request{task.coder, image.width, image.height, task.N, task.modeOrRounds, threads};
    const mojette::ImageView view{image.pixels.data(), image.width, image.height};
    const Clock::time_point start = Clock::now();
    try {
        // The call first: the order in which arguments are evaluated is the compiler's.
        const mojette::CoderResult result = call(request, view, outputs);
        // The time is taken before AddCodedFile, so coding the extra file does not count in the
        // run's seconds.
        Record row = RunRow(plan, task, image, result, SecondsSince(start));
        if (codec::WritesFile(task.coder, task.modeOrRounds)) AddCodedFile(row, task, image);
        return row;
    } catch (const FatalError& e) {
        // The prefix matters to --resume, which keeps "refused: " rows and runs "failed: " ones
        // again.
        return StoppedRow(plan, task, image, "refused: " + Trimmed(e.what()), SecondsSince(start));
    } catch (const std::bad_alloc&) {
        return StoppedRow(plan, task, image, "failed: not enough memory for the buffers of this run",
                          SecondsSince(start));
    } catch (const std::exception& e) {
        return StoppedRow(plan, task, image, std::string("failed: ") + e.what(), SecondsSince(start));
    }
}

std::vector<Record> RunPlanRows(const Plan& plan, int jobs, const CoderCall& call) {
    const std::vector<Task> tasks = BuildTasks(plan);
    std::vector<Record> rows;
    // Image by image, so that one image at a time is held; its runs side by side.
    for (std::size_t first = 0; first < tasks.size();) {
        const int i = tasks[first].image;
        // Tasks of one image must be adjacent: images 0, 0, 0, 1, 1 give the ranges [0, 3) and [3,
        // 5).
        std::size_t end = first;
        while (end < tasks.size() && tasks[end].image == i) ++end;
        std::optional<InputImage> image;
        try {
            image = ReadInputImage(plan.paths[i]);
        } catch (const FatalError& e) {
            // One row stands for all runs of the unreadable image, and the loop goes on with the
            // next.
            rows.push_back(ImageErrorRow(plan.images[i], e.what()));
        } catch (const std::bad_alloc&) {
            rows.push_back(ImageErrorRow(plan.images[i], "ERROR: not enough memory for the image"));
        }
        if (image) {
            // Each worker writes only the slot of the task it drew, so the rows need no lock and
            // keep task order whichever run ends first.
            std::vector<Record> imageRows(end - first);
            std::atomic<std::size_t> next{first};
            auto worker = [&] {
                for (std::size_t t; (t = next++) < end;)
                    imageRows[t - first] = RunTaskRow(plan, tasks[t], *image, call, Outputs::Silent());
            };
            // No more threads than runs, and at least one: 8 jobs for 3 runs give 3 threads, 0
            // jobs give 1.
            const int threads = std::max(1, std::min<int>(jobs, static_cast<int>(end - first)));
            parallel::RunWorkers(threads, worker);
            for (Record& row : imageRows) rows.push_back(std::move(row));
        }
        first = end;
    }
    return rows;
}

}  // namespace sweep
