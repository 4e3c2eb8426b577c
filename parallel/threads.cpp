#include "parallel/threads.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace parallel {

namespace {

thread_local int tThreads = 0;  // 0: the default

int ReadDefault() {
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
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

void ForBlocks(long count, long grain, const std::function<void(long, long)>& body) {
    if (count <= 0) return;
    grain = std::max(grain, 1L);
    const long blocks = (count + grain - 1) / grain;
    const int threads = static_cast<int>(std::min<long>(ThreadCount(), blocks));
    if (threads <= 1) {
        body(0, count);
        return;
    }
    std::atomic<long> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&] {
        const ScopedThreadCount inner(1);
        try {
            for (long b = next++; b < blocks; b = next++) body(b * grain, std::min(count, (b + 1) * grain));
        } catch (...) {
            next = blocks;  // no new blocks for anyone
            const std::lock_guard<std::mutex> hold(failureLock);
            if (!failure) failure = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(threads - 1));
    for (int t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& h : helpers) h.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace parallel
