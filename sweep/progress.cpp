/*
 * Counts finished runs and prints the count with a rate and an estimate of the time left. Worker
 * threads call tick, which changes the counters and writes under one mutex, so lines do not mix.
 */
#include "sweep/progress.hpp"

#include <unistd.h>

namespace sweep {

std::string ClockText(double seconds) {
    // Rounds to whole seconds first, so 59.6 shows as 1:00 and not 0:60.
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

Progress::Progress(std::FILE* out, long total) : out_(out), total_(total), live_(out && isatty(fileno(out))) {}

void Progress::tick() {
    if (!out_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    if (live_) {
        // A terminal is redrawn at most five times a second.
        if (done_ < total_ && elapsed - shown_ < 0.2) return;
        // shown_ starts at -1, so the first tick draws at once; the last run is drawn however soon
        // it comes.
        shown_ = elapsed;
        std::fprintf(out_, "\r%s\033[K", text(elapsed).c_str());
        if (done_ == total_) std::fputc('\n', out_);
    } else {
        // With 25 runs, the third gives 30 / 25 = 1 and prints the first line; runs 1 and 2 give
        // 0, which tenth_ already holds.
        const long tenth = total_ > 0 ? done_ * 10 / total_ : 10;
        if (tenth == tenth_) return;
        tenth_ = tenth;
        std::fprintf(out_, "%s\n", text(elapsed).c_str());
    }
    std::fflush(out_);
}

void Progress::stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (out_ && live_ && done_ < total_) std::fputc('\n', out_);
}

std::string Progress::text(double elapsed) const {
    const double rate = elapsed > 0 ? static_cast<double>(done_) / elapsed : 0;
    const double left = rate > 0 ? static_cast<double>(total_ - done_) / rate : 0;
    char line[160];
    std::snprintf(line, sizeof line, "mojette-sweep: %ld of %ld runs done, %.1f runs/s, %s left", done_, total_, rate,
                  ClockText(left).c_str());
    return line;
}

}  // namespace sweep
