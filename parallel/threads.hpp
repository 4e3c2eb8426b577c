#pragma once
// The threads of the suite's parallel loops, and the loop itself.
//
// How many threads a loop uses is set per calling thread:
//
//   parallel::ScopedThreadCount one(1);   // loops started from this thread use 1 thread
//   parallel::SetThreadCount(0);          // all cores again (the default)
//
// 0 means every core the process may use (UsableCores: its affinity mask and
// cgroup quota, not the machine's), or MOJETTE_THREADS of them when that
// variable holds a smaller positive number (read once, at the first loop). Results never depend on the count: a loop's
// blocks only write their own cells.
#include <functional>

namespace parallel {

// The threads a loop started from this thread would use (at least 1).
int ThreadCount();

// The cores a count of 0 stands for: UsableCores(), limited by MOJETTE_THREADS.
int DefaultThreadCount();

// Sets the count for loops started from the calling thread; 0 restores the default.
void SetThreadCount(int threads);

// Sets the count for the calling thread while it lives, then restores the previous one.
class ScopedThreadCount {
public:
    explicit ScopedThreadCount(int threads);
    ~ScopedThreadCount();
    ScopedThreadCount(const ScopedThreadCount&) = delete;
    ScopedThreadCount& operator=(const ScopedThreadCount&) = delete;

private:
    int previous_;
};

// Calls body(begin, end) for consecutive blocks of `grain` indices (the last
// one shorter) covering 0 ... count - 1, on up to ThreadCount() threads, the
// caller's among them, and returns once every block is done. Blocks are
// handed out in order as threads become free; on one thread the whole range
// is one call. An exception thrown by a block is thrown again here once all
// threads have stopped. Loops started inside a block run on one thread; a
// loop started while another thread's loop has the helper threads runs on
// its own thread alone, as one call.
void ForBlocks(long count, long grain, const std::function<void(long, long)>& body);

// Runs `worker` on `threads` threads at once (at least 1), the caller's among
// them, and returns once every one has returned: for pools of whole jobs
// that take their work from a shared counter and set their own thread
// counts (the runner's runs), apart from ForBlocks' helpers. An exception
// from the caller's own worker is thrown again after the others end.
void RunWorkers(int threads, const std::function<void()>& worker);

}  // namespace parallel
