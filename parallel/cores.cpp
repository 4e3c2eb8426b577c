/*
 * Works out how many processors this process may use: the smaller of its affinity count and the
 * CPU quota of its control group. The quota is found by reading the process's cgroup paths and
 * walking from there up to the hierarchy's root, in the unified layout first and in the v1 layout
 * if that gives nothing. Throughout, a quota of 0 stands for no limit, so a file that cannot be
 * read leaves the affinity count in force. The result is computed once and kept for the life of
 * the process.
 */
#include "parallel/cores.hpp"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace parallel {

namespace {

bool ReadFile(const std::string& path, std::string* text) {
    std::ifstream in(path);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

int AffinityCores() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        const int count = CPU_COUNT(&mask);
        if (count > 0) return count;
    }
    // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// The cgroup's path under each hierarchy of /proc/self/cgroup: the unified
// one (v2, "0::/path") and the v1 one that holds the cpu controller.
void CgroupPaths(std::string* unified, std::string* cpuV1) {
    std::string text;
    if (!ReadFile("/proc/self/cgroup", &text)) return;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Only the first two colons split the line, so a path may contain colons itself.
        // "4:cpu,cpuacct:/a" gives the controllers "cpu,cpuacct" and the path "/a".
        const std::size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1), path = line.substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers.empty()) *unified = path;
        std::istringstream names(controllers);
        // Whole names are compared, so that "cpuset" or "cpuacct" alone does not pass for "cpu".
        for (std::string name; std::getline(names, name, ',');)
            if (name == "cpu") *cpuV1 = path;
    }
}

// The smallest quota on the way from the cgroup up to the hierarchy's root
// (a parent's quota binds its children); 0 where none is set. A container
// may see its own cgroup as the root, so the root is looked at too.
int QuotaOnPath(const std::string& root, std::string path, bool v2) {
    int least = 0;
    for (;;) {
        std::string text;
        int cores = 0;
        if (v2) {
            if (ReadFile(root + path + "/cpu.max", &text)) cores = CpuMaxCores(text);
        } else {
            std::string period;
            // An unlimited v1 group holds -1 here, which QuotaCores turns into 0.
            if (ReadFile(root + path + "/cpu.cfs_quota_us", &text) &&
                ReadFile(root + path + "/cpu.cfs_period_us", &period))
                cores = QuotaCores(std::atoll(text.c_str()), std::atoll(period.c_str()));
        }
        // While least is 0 no quota has been seen, so the first one is taken as it is; a plain
        // minimum would stay at 0.
        if (cores > 0) least = least == 0 ? cores : std::min(least, cores);
        if (path.empty() || path == "/") return least;
        // Drops the last component: "/a/b" becomes "/a", then "", which is read as the root before
        // the loop ends.
        const std::size_t slash = path.rfind('/');
        path = slash == std::string::npos || slash == 0 ? "" : path.substr(0, slash);
    }
}

int CgroupCores() {
    std::string unified, cpuV1;
    CgroupPaths(&unified, &cpuV1);
    int cores = 0;
    if (!unified.empty()) cores = QuotaOnPath("/sys/fs/cgroup", unified, true);
    if (cores == 0 && !cpuV1.empty()) {
        // The v1 cpu controller may be mounted under either name; the first that yields a quota
        // wins.
        for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
            cores = QuotaOnPath(mount, cpuV1, false);
            if (cores > 0) break;
        }
    }
    return cores;
}

int ReadUsableCores() {
    const int affinity = AffinityCores(), quota = CgroupCores();
    return quota > 0 ? std::min(affinity, quota) : affinity;
}

}  // namespace

// Rounds a partial core up: 150000 over 100000 gives 1 + 1 = 2. The cap keeps the cast to int in
// range.
int QuotaCores(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return 0;
    const long long cores = quota / period + (quota % period != 0);
    return static_cast<int>(std::min<long long>(cores, 1 << 20));
}

int CpuMaxCores(const std::string& text) {
    long long quota = 0, period = 0;
    // An unlimited group reads "max 100000"; the first conversion then fails and the result is 0.
    if (std::sscanf(text.c_str(), "%lld %lld", &quota, &period) != 2) return 0;
    return QuotaCores(quota, period);
}

int UsableCores() {
    static const int cores = ReadUsableCores();
    return cores;
}

}  // namespace parallel
