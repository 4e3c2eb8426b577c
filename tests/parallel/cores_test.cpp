// The CPUs a cgroup quota allows (rounded up, none for "max" or a text that
// is no quota), and the usable cores never more than the affinity mask.
#include <gtest/gtest.h>

#include <sched.h>

#include "parallel/cores.hpp"
#include "parallel/threads.hpp"

namespace {

TEST(Cores, QuotaOfCpuMax) {
    struct Case {
        const char* text;
        int cores;
    };
    const Case cases[] = {{"200000 100000\n", 2}, {"150000 100000", 2}, {"50000 100000", 1}, {"100000 100000", 1},
                          {"max 100000\n", 0},    {"", 0},              {"0 100000", 0},      {"100000 0", 0},
                          {"-1 100000", 0},       {"400000000000 1", 1 << 20}};
    for (const Case& c : cases) EXPECT_EQ(parallel::CpuMaxCores(c.text), c.cores) << c.text;
    EXPECT_EQ(parallel::QuotaCores(-1, 100000), 0);  // cgroup v1's "no quota"
    EXPECT_EQ(parallel::QuotaCores(250000, 100000), 3);
}

TEST(Cores, NeverMoreThanTheAffinityMask) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    EXPECT_GE(parallel::UsableCores(), 1);
    EXPECT_LE(parallel::UsableCores(), CPU_COUNT(&mask));
    EXPECT_LE(parallel::DefaultThreadCount(), parallel::UsableCores());
}

}  // namespace
