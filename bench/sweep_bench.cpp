// The runner's speed-up: one fixed list of runs (every coder, N = 4 and 8,
// both modes or 2 rounds, on two 512x512 synthetic images) swept with 1, 2,
// 4 and 8 jobs, each sweep a child process of its own, after one warm-up
// sweep; and its peak memory against that of one run alone.
//
//   build/bin/sweep_bench [images_size]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/program_runs.hpp"

namespace {

// Runs the sweep with standard output and error discarded, as a child process.
bench::Measure Sweep(const std::vector<std::string>& args, const std::string& dir) {
    return bench::RunProgram(bench::ProgramPath("mojette-sweep"), args, dir, true);
}

}  // namespace

int main(int argc, char** argv) {
    const int size = argc > 1 ? std::atoi(argv[1]) : 512;
    const std::string dir = bench::MakeWorkFolder();
    if (dir.empty()) return 1;
    std::vector<int> second = bench::SyntheticImage(size);
    for (std::size_t i = 0; i < second.size(); ++i) second[i] = (second[i] * 7 + static_cast<int>(i % 31)) & 255;
    const std::vector<std::string> plan = {"--n", "4,8", "--rounds", "2", dir + "/images"};
    std::system(("mkdir -p '" + dir + "/images'").c_str());
    bench::WriteImage(dir + "/images/a.pgm", size, bench::SyntheticImage(size));
    bench::WriteImage(dir + "/images/b.pgm", size, second);

    auto withJobs = [&](int jobs) {
        std::vector<std::string> args = {"--jobs", std::to_string(jobs), "--out", dir + "/out-" + std::to_string(jobs)};
        args.insert(args.end(), plan.begin(), plan.end());
        return args;
    };
    Sweep(withJobs(8), dir);  // warm-up: page cache, first-touch of the binary
    // One run alone: the largest of the list, ctxcodec over 2 rounds with N = 8.
    const bench::Measure one = Sweep({"--coders", "ctxcodec", "--n", "8", "--rounds", "2", "--jobs", "1", "--out",
                                      dir + "/out-one", dir + "/images/a.pgm"},
                                     dir);
    std::printf("sweep of 2 images %dx%d, 11 coders, N = 4 and 8 (76 runs + 2 x 5 baselines)\n", size, size);
    std::printf("%6s %10s %9s %11s %10s\n", "jobs", "seconds", "speed-up", "efficiency", "peak MiB");
    double base = 0;
    for (int jobs : {1, 2, 4, 8}) {
        const bench::Measure m = Sweep(withJobs(jobs), dir);
        if (m.status != 0) {
            std::printf("%6d   failed with status %d\n", jobs, m.status);
            continue;
        }
        if (jobs == 1) base = m.seconds;
        std::printf("%6d %10.2f %9.2f %10.0f%% %10.1f\n", jobs, m.seconds, base / m.seconds,
                    100.0 * base / m.seconds / jobs, m.peakKiB / 1024.0);
    }
    std::printf("one run alone (ctxcodec, N = 8, 2 rounds, with the image's baselines): peak %.1f MiB\n",
                one.peakKiB / 1024.0);
    bench::RemoveFolder(dir);
    return 0;
}
