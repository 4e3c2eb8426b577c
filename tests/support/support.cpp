/*
 * Gives a test its own temporary folder, fills it with synthetic PGM images, runs a built program
 * there through the shell and reads back what came out. A WorkDir has to outlive the runs and
 * paths that use it, because its destructor deletes the folder. The images depend only on their
 * arguments, so a failing case can be repeated.
 */
#include "tests/support/support.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testing_support {

WorkDir::WorkDir() {
    // mkdtemp replaces the six X in place, so the pattern has to be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "mojette-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::create_directory(path_ + "/output");
}

WorkDir::~WorkDir() {
    // The error_code form does not throw on a file system error, which would end the program if it
    // left a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WritePgm(const std::string& path, int width, int height, const std::vector<int>& pixels,
              bool binary, int maxval) {
    std::ofstream out(path, std::ios::binary);
    // The comment line is written for both formats; ReadPgmText counts on one as the second line.
    out << (binary ? "P5\n" : "P2\n") << "#" << path << "\n" << width << " " << height << "\n"
        << maxval << "\n";
    for (int v : pixels) {
        if (!binary) {
            out << v << "\t";
        } else if (maxval > 255) {
            // A sample of 300 (0x012c) goes out as the bytes 0x01 and 0x2c.
            out.put(static_cast<char>((v >> 8) & 0xff));
            out.put(static_cast<char>(v & 0xff));
        } else {
            out.put(static_cast<char>(v & 0xff));
        }
    }
}

std::vector<int> SmoothImage(int width, int height) {
    std::vector<int> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] = (x * 3 + y * 5 + (x * y) % 17) % 256;
    return pixels;
}

std::vector<int> NoiseImage(int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> grey(0, 255);
    std::vector<int> pixels(static_cast<std::size_t>(width) * height);
    for (int& v : pixels) v = grey(rng);
    return pixels;
}

std::vector<int> FlatImage(int width, int height, int value) {
    return std::vector<int>(static_cast<std::size_t>(width) * height, value);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

PgmContents ReadPgmText(const std::string& path) {
    std::istringstream in(ReadFile(path));
    PgmContents pgm;
    std::getline(in, pgm.magic);
    std::getline(in, pgm.comment);
    in >> pgm.width >> pgm.height >> pgm.maxval;
    long v;
    while (in >> v) pgm.samples.push_back(v);
    return pgm;
}

static std::string Quote(const std::string& s) {
    std::string quoted = "'";
    // A quote inside closes the string, adds an escaped quote and opens it again: it's becomes
    // 'it'\''s'.
    for (char c : s) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

RunResult RunProgram(const std::string& name, const std::vector<std::string>& args,
                     const std::string& dir) {
    std::string command = "cd " + Quote(dir) + " && " + Quote(std::string(MOJETTE_BIN_DIR) + "/" + name);
    for (const auto& a : args) command += " " + Quote(a);
    // A program that reads standard input meets its end at once instead of waiting.
    command += " </dev/null";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[65536];
    std::size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
    const int status = pclose(pipe);
    // This is the shell's status, so a failed cd also shows as nonzero. -1 stands for a shell that
    // did not exit normally, or for a pipe that never opened.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace testing_support
