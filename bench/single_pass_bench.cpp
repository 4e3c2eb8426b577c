// Wall time and peak memory of whole single-pass runs, INTRA and INTER, N = 8,
// on 512x512 and 2048x2048 synthetic images. Each run is a child process so
// that its peak resident set is its own.
//
//   build/bin/single_pass_bench [program ...]     (default: every single-pass program built)
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Measure {
    double seconds = 0;
    long peakKiB = 0;
    int status = -1;
};

void WriteImage(const std::string& path, int size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fprintf(f, "P5\n# bench\n%d %d\n255\n", size, size);
    std::vector<unsigned char> row(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            row[x] = static_cast<unsigned char>((x * 255 / size + y * 127 / size + ((x ^ y) & 15)) & 255);
        std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
}

Measure Run(const std::string& program, const std::vector<std::string>& args, const std::string& dir) {
    Measure m;
    const auto start = std::chrono::steady_clock::now();
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        std::freopen("/dev/null", "w", stdout);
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

// The ints the driver holds: the image and two projection-sized buffers.
double BufferMiB(int size, int N) {
    const long p = (size + N - 1) / N + N - 1;
    const long maxBins = (size - 1L) * p + size;
    return (static_cast<double>(size) * size + 2.0 * (N + 1) * maxBins) * 4 / (1 << 20);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> programs;
    for (int a = 1; a < argc; ++a) programs.push_back(argv[a]);
    if (programs.empty())
        programs = {"gapcode", "caliccode", "dpcm3code", "lococode", "lococode2", "stcode", "stdcode", "ctxcode"};
    char pattern[] = "/tmp/mojette-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    mkdir((dir + "/output").c_str(), 0755);
    const int sizes[] = {512, 2048};
    for (int size : sizes) WriteImage(dir + "/img" + std::to_string(size) + ".pgm", size);

    std::printf("%-10s %-5s %12s %12s %8s %12s %12s %8s\n", "program", "mode", "512 s", "2048 s", "ratio",
                "512 MiB", "2048 MiB", "mem/buf");
    for (const auto& name : programs) {
        const std::string path = std::string(MOJETTE_BIN_DIR) + "/" + name;
        if (access(path.c_str(), X_OK) != 0) continue;
        for (int type : {0, 1}) {
            Measure m[2];
            for (int s = 0; s < 2; ++s) {
                const std::string n = std::to_string(sizes[s]);
                Run(path, {n, n, "img" + n + ".pgm", "8", std::to_string(type)}, dir);  // warm-up
                m[s] = Run(path, {n, n, "img" + n + ".pgm", "8", std::to_string(type)}, dir);
            }
            std::printf("%-10s %-5s %12.3f %12.3f %8.2f %12.1f %12.1f %8.2f%s\n", name.c_str(),
                        type == 0 ? "INTRA" : "INTER", m[0].seconds, m[1].seconds, m[1].seconds / m[0].seconds,
                        m[0].peakKiB / 1024.0, m[1].peakKiB / 1024.0, m[1].peakKiB / 1024.0 / BufferMiB(2048, 8),
                        (m[0].status != 0 || m[1].status != 0) ? "  (run failed)" : "");
        }
    }
    std::string cleanup = "rm -rf '" + dir + "'";
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
