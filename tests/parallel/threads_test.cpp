// The parallel loop: every index once, in blocks of the grain, on any count
// of threads; a block's exception reaches the caller; the thread count is
// the calling thread's own.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "parallel/threads.hpp"

namespace {

TEST(ForBlocks, CoversEveryIndexOnceInBlocksOfTheGrain) {
    struct Case {
        long count, grain;
    };
    const Case cases[] = {{0, 4}, {1, 4}, {7, 1}, {16, 4}, {17, 4}, {100, 7}, {1000, 16}, {5, 0}};
    for (const Case& c : cases) {
        for (int threads = 1; threads <= 8; ++threads) {
            const parallel::ScopedThreadCount count(threads);
            std::vector<std::atomic<int>> seen(static_cast<std::size_t>(c.count));
            std::mutex lock;
            std::set<std::pair<long, long>> blocks;
            parallel::ForBlocks(c.count, c.grain, [&](long begin, long end) {
                for (long i = begin; i < end; ++i) ++seen[static_cast<std::size_t>(i)];
                const std::lock_guard<std::mutex> hold(lock);
                blocks.insert({begin, end});
            });
            for (long i = 0; i < c.count; ++i)
                ASSERT_EQ(seen[static_cast<std::size_t>(i)], 1) << "count " << c.count << " threads " << threads;
            const long grain = c.grain < 1 ? 1 : c.grain;
            if (threads > 1 && c.count > grain) {
                for (const auto& [begin, end] : blocks) {
                    EXPECT_EQ(begin % grain, 0) << "count " << c.count << " threads " << threads;
                    EXPECT_EQ(end, std::min(c.count, begin + grain)) << "count " << c.count << " threads " << threads;
                }
            }
        }
    }
}

TEST(ForBlocks, ABlocksExceptionReachesTheCallerAfterAllBlocksStop) {
    for (int threads : {1, 2, 8}) {
        const parallel::ScopedThreadCount count(threads);
        std::atomic<int> running{0};
        EXPECT_THROW(parallel::ForBlocks(64, 1,
                                         [&](long begin, long end) {
                                             ++running;
                                             if (begin <= 5 && 5 < end) {
                                                 --running;
                                                 throw std::runtime_error("block 5");
                                             }
                                             --running;
                                         }),
                     std::runtime_error);
        EXPECT_EQ(running, 0);
        // The helpers serve the next loop as before.
        std::atomic<long> sum{0};
        parallel::ForBlocks(100, 3, [&](long begin, long end) {
            for (long i = begin; i < end; ++i) sum += i;
        });
        EXPECT_EQ(sum, 4950);
    }
}

TEST(ThreadCount, IsSetPerCallingThreadAndRestoredByTheScope) {
    const int standard = parallel::ThreadCount();
    EXPECT_EQ(standard, parallel::DefaultThreadCount());
    EXPECT_GE(standard, 1);
    {
        const parallel::ScopedThreadCount outer(3);
        EXPECT_EQ(parallel::ThreadCount(), 3);
        {
            const parallel::ScopedThreadCount inner(0);
            EXPECT_EQ(parallel::ThreadCount(), standard);
        }
        EXPECT_EQ(parallel::ThreadCount(), 3);
        int other = 0;
        std::thread([&] { other = parallel::ThreadCount(); }).join();
        EXPECT_EQ(other, standard) << "another thread keeps its own count";
    }
    EXPECT_EQ(parallel::ThreadCount(), standard);
    parallel::SetThreadCount(2);
    EXPECT_EQ(parallel::ThreadCount(), 2);
    parallel::SetThreadCount(0);
    EXPECT_EQ(parallel::ThreadCount(), standard);
}

// Coders run side by side, each calling loops of its own: every loop covers
// its range once, whether it had the helper threads or ran alone.
TEST(ForBlocks, LoopsFromSeveralThreadsAtOnceEachCoverTheirRange) {
    constexpr int kCallers = 6, kLoops = 50;
    std::vector<long> sums(kCallers, 0);
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c) {
        callers.emplace_back([&, c] {
            const parallel::ScopedThreadCount count(4);
            for (int loop = 0; loop < kLoops; ++loop) {
                std::atomic<long> sum{0};
                parallel::ForBlocks(200, 7, [&](long begin, long end) {
                    for (long i = begin; i < end; ++i) sum += i;
                });
                sums[c] += sum;
            }
        });
    }
    for (std::thread& t : callers) t.join();
    for (int c = 0; c < kCallers; ++c) EXPECT_EQ(sums[c], kLoops * 19900L) << "caller " << c;
}

TEST(ForBlocks, LoopsInsideABlockRunOnOneThread) {
    const parallel::ScopedThreadCount count(4);
    std::atomic<int> inner{0};
    parallel::ForBlocks(8, 1, [&](long, long) {
        if (parallel::ThreadCount() == 1) ++inner;
    });
    EXPECT_EQ(inner, 8);
}

// Children forked just as a loop ends, its helpers on their way back to
// wait for the next one (as when Python's multiprocessing forks a process
// that has run a coder), run their own loops to the end; they once hung on
// the parent's helpers, which a child does not have.
TEST(ForBlocks, AForkedChildRunsItsLoopsOnHelpersOfItsOwn) {
    const parallel::ScopedThreadCount count(4);
    for (int k = 0; k < 50; ++k) {
        std::atomic<long> sum{0};
        parallel::ForBlocks(4000, 10, [&](long begin, long end) { sum += end - begin; });
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(30);  // a hang fails the test instead of stalling it
            std::atomic<long> inChild{0};
            for (int loop = 0; loop < 3; ++loop)
                parallel::ForBlocks(1000, 10, [&](long begin, long end) { inChild += end - begin; });
            _exit(inChild.load() == 3000 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << k << ", status " << status;
    }
}

}  // namespace
