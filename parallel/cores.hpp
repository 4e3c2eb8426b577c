#pragma once
// The CPUs this process may use: those of its affinity mask (taskset, a
// Slurm or container cpuset), fewer where its cgroup sets a CPU quota
// (cgroup v2 cpu.max, v1 cpu.cfs_quota_us over cpu.cfs_period_us). The
// machine's core count overstates them under every scheduler, and threads
// beyond them only wait for each other.
#include <string>

namespace parallel {

// At least 1; read once, at the first call.
int UsableCores();

// The CPUs a quota of `quota` microseconds per `period` allows, rounded up
// (a 1.5-CPU quota keeps two threads busy part of the time); 0 when there is
// no quota (quota <= 0 or period <= 0).
int QuotaCores(long long quota, long long period);

// The quota of a cgroup v2 cpu.max text ("200000 100000", "max 100000"), as
// QuotaCores gives it; 0 for "max" or a text it cannot read.
int CpuMaxCores(const std::string& text);

}  // namespace parallel
