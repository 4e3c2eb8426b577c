// mojette.sweep: the experiment runner's plan run in process, its rows
// returned as results.csv's columns.
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "coders/coder_call.hpp"
#include "python/bindings.hpp"
#include "sweep/rows.hpp"
#include "sweep/sweep_call.hpp"

namespace mojette_python {

namespace {

// The header and the rows, each row its fields as results.csv writes them.
std::pair<sweep::Record, std::vector<sweep::Record>> Sweep(const std::vector<std::string>& options) {
    // The runner's own command line, so that a plan is read and refused as
    // mojette-sweep reads and refuses it.
    std::vector<const char*> argv{"mojette-sweep"};
    for (const std::string& option : options) argv.push_back(option.c_str());
    const sweep::CommandLine line = sweep::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    const sweep::Plan plan = sweep::MakePlan(line.options);
    const sweep::CoderCall call = [](const mojette::CoderRequest& request, const mojette::ImageView& image,
                                     const Outputs& outputs) {
        return mojette::RunCoder(request, image, outputs);
    };
    py::gil_scoped_release unlocked;
    return {sweep::ResultHeader(), sweep::RunPlanRows(plan, line.options.jobs, call)};
}

}  // namespace

void BindSweep(py::module_& m) { m.def("_sweep", &Sweep, py::arg("options")); }

}  // namespace mojette_python
