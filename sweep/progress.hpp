#pragma once
// The runner's progress on standard error: on a terminal one live line (runs
// done of total, rate, time left), otherwise a line at every tenth of the runs.
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

namespace sweep {

class Progress {
public:
    // `out` nullptr shows nothing.
    Progress(std::FILE* out, long total);
    // One more run done; called from any thread.
    void tick();
    // Ends the live line of an unfinished sweep.
    void stop();

private:
    std::string text(double elapsed) const;

    std::FILE* out_;
    long total_;
    bool live_;
    long done_ = 0, tenth_ = 0;
    double shown_ = -1;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
};

// Seconds as m:ss, or h:mm:ss from an hour.
std::string ClockText(double seconds);

}  // namespace sweep
