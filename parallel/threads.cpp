#include "parallel/threads.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

#include "parallel/cores.hpp"

namespace parallel {

namespace {

thread_local int tThreads = 0;  // 0: the default

int ReadDefault() {
    const int cores = UsableCores();
    const char* limit = std::getenv("MOJETTE_THREADS");
    if (limit == nullptr) return cores;
    char* end = nullptr;
    const long n = std::strtol(limit, &end, 10);
    if (end == limit || n <= 0) return cores;
    return static_cast<int>(std::min<long>(n, cores));
}

}  // namespace

int DefaultThreadCount() {
    static const int threads = ReadDefault();
    return threads;
}

int ThreadCount() { return tThreads > 0 ? tThreads : DefaultThreadCount(); }

void SetThreadCount(int threads) { tThreads = std::max(threads, 0); }

ScopedThreadCount::ScopedThreadCount(int threads) : previous_(tThreads) { SetThreadCount(threads); }

ScopedThreadCount::~ScopedThreadCount() { tThreads = previous_; }

namespace {

// Helper threads started once, on the first loop that wants them, and kept
// waiting for the next loop: starting threads for every projection would
// cost more than a small projection's searches. One loop has them at a time;
// a loop started meanwhile from another thread runs on that thread alone
// rather than wait. The calling thread always works on its own loop.
class Pool {
public:
    ~Pool() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    // False, with nothing done, when another thread's loop holds the helpers.
    bool run(long count, long grain, int threads, const std::function<void(long, long)>& body) {
        const std::unique_lock<std::mutex> oneLoop(loops_, std::try_to_lock);
        if (!oneLoop.owns_lock()) return false;
        while (static_cast<int>(threads_.size()) < threads - 1) threads_.emplace_back([this] { help(); });
        {
            const std::lock_guard<std::mutex> hold(lock_);
            body_ = &body;
            count_ = count;
            grain_ = grain;
            blocks_ = (count + grain - 1) / grain;
            next_ = 0;
            failure_ = nullptr;
            places_ = threads - 1;
            ++loop_;
        }
        wake_.notify_all();
        work();
        std::exception_ptr failure;
        {
            std::unique_lock<std::mutex> hold(lock_);
            places_ = 0;  // helpers waking late stay out
            finished_.wait(hold, [&] { return active_ == 0; });
            failure = failure_;
            body_ = nullptr;
        }
        if (failure) std::rethrow_exception(failure);
        return true;
    }

private:
    void work() {
        const ScopedThreadCount inner(1);
        try {
            for (long b = next_++; b < blocks_; b = next_++) (*body_)(b * grain_, std::min(count_, (b + 1) * grain_));
        } catch (...) {
            next_ = blocks_;  // no new blocks for anyone
            const std::lock_guard<std::mutex> hold(lock_);
            if (!failure_) failure_ = std::current_exception();
        }
    }

    void help() {
        unsigned long seen = 0;
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            wake_.wait(hold, [&] { return stopping_ || (loop_ != seen && places_ > 0); });
            if (stopping_) return;
            seen = loop_;
            --places_;
            ++active_;
            hold.unlock();
            work();
            hold.lock();
            if (--active_ == 0) finished_.notify_all();
        }
    }

    std::mutex loops_;  // one loop at a time
    std::mutex lock_;   // everything below
    std::condition_variable wake_, finished_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
    unsigned long loop_ = 0;  // loops started
    int places_ = 0;          // helpers still wanted by the current loop
    int active_ = 0;          // helpers inside the current loop
    const std::function<void(long, long)>* body_ = nullptr;
    long count_ = 0, grain_ = 1, blocks_ = 0;
    std::atomic<long> next_{0};
    std::exception_ptr failure_;
};

// A forked child runs on the forking thread alone: the helpers the pool
// would wait for are the parent's, and its locks may have been held by them
// at the fork. The child takes a pool of its own and leaves the parent's as
// it was (never destroyed: its threads are not the child's to join). Python's
// multiprocessing, for one, forks processes that then run the coders.
Pool* gPool = nullptr;
Pool* gParentsPool = nullptr;  // kept reachable, not leaked

void TakeFreshPoolAfterFork() {
    gParentsPool = gPool;
    gPool = new Pool;
}

Pool& ThePool() {
    static std::once_flag once;
    std::call_once(once, [] {
        gPool = new Pool;
        pthread_atfork(nullptr, nullptr, TakeFreshPoolAfterFork);
    });
    return *gPool;
}

}  // namespace

void ForBlocks(long count, long grain, const std::function<void(long, long)>& body) {
    if (count <= 0) return;
    grain = std::max(grain, 1L);
    const long blocks = (count + grain - 1) / grain;
    const int threads = static_cast<int>(std::min<long>(ThreadCount(), blocks));
    if (threads <= 1) {
        body(0, count);
        return;
    }
    if (!ThePool().run(count, grain, threads, body)) body(0, count);
}

void RunWorkers(int threads, const std::function<void()>& worker) {
    std::vector<std::thread> pool;
    for (int k = 1; k < threads; ++k) pool.emplace_back(worker);
    std::exception_ptr failure;
    try {
        worker();
    } catch (...) {
        failure = std::current_exception();
    }
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace parallel
