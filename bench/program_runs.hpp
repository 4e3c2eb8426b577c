#pragma once
// Whole-program runs for the benchmarks: synthetic images, and one run of a
// built program as a child process, so that its peak resident set is its own.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

struct Measure {
    double seconds = 0;
    long peakKiB = 0;
    int status = -1;
};

// A picture with smooth ramps, texture and edges, like a photograph more
// than noise.
inline std::vector<int> SyntheticImage(int size) {
    std::vector<int> pixels(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[static_cast<std::size_t>(y) * size + x] =
                (x * 255 / size + y * 127 / size + ((x ^ y) & 15) + ((x / 64 + y / 64) % 2) * 40) & 255;
    return pixels;
}

inline void WriteImage(const std::string& path, int size, const std::vector<int>& pixels) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P5\n# bench\n%d %d\n255\n", size, size);
    const std::vector<unsigned char> bytes(pixels.begin(), pixels.end());
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A fresh folder with an output/ subfolder for the programs to write into.
inline std::string MakeWorkFolder() {
    char pattern[] = "/tmp/mojette-bench-XXXXXX";
    if (!mkdtemp(pattern)) return "";
    const std::string dir = pattern;
    mkdir((dir + "/output").c_str(), 0755);
    return dir;
}

inline void RemoveFolder(const std::string& dir) {
    const std::string command = "rm -rf '" + dir + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
}

inline std::string ProgramPath(const std::string& name) { return std::string(MOJETTE_BIN_DIR) + "/" + name; }

// Runs `program args` in `dir` with its output discarded.
// Standard output is discarded, and standard error too when `quiet`.
inline Measure RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                          bool quiet = false) {
    Measure m;
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
        if (quiet && !std::freopen("/dev/null", "w", stderr)) _exit(127);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakKiB = usage.ru_maxrss;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
}

// The timed run after one warm-up run.
inline Measure TimedRun(const std::string& program, const std::vector<std::string>& args, const std::string& dir) {
    RunProgram(program, args, dir);
    return RunProgram(program, args, dir);
}

}  // namespace bench
