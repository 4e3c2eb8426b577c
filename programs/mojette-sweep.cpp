// mojette-sweep: every chosen coder over images or folders, in process and on
// every core, beside the standard coders; a results folder of tables.
#include "sweep/runner.hpp"

int main(int argc, char** argv) {
    return sweep::SweepMain(argc, argv, [](const auto& request, const auto& image, const auto& outputs) {
        return mojette::RunCoder(request, image, outputs);
    });
}
