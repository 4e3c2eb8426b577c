#pragma once
// A sweep as one call that returns its rows, for a caller that wants the
// figures and not a results folder (the Python module): the runs of a plan on
// a pool of threads, each run on one thread, each row made by the runner's
// own row makers. Nothing is printed and no file is written.
#include <vector>

#include "input/image_input.hpp"
#include "sweep/csv.hpp"
#include "sweep/options.hpp"
#include "sweep/plan.hpp"
#include "sweep/runner.hpp"

namespace sweep {

// The plan of a command line's options: its images (folders expanded),
// coders, modes, N and rounds. FatalError when no image is found.
Plan MakePlan(const Options& options);

// One run's row of results.csv: the coder call with `outputs` on `threads`
// threads of its own, timed;
// "refused: ERROR: ..." when the coder refuses the run, "failed: ..." when
// memory runs out; ctxcodec's run coded as a file of its own as well.
Record RunTaskRow(const Plan& plan, const Task& task, const InputImage& image, const CoderCall& call,
                  const Outputs& outputs, int threads = 1);

// Every row of results.csv for the plan, in its order, `jobs` runs at a time
// (at least one). An image that cannot be read gives its one error row in
// place of its runs.
std::vector<Record> RunPlanRows(const Plan& plan, int jobs, const CoderCall& call);

}  // namespace sweep
