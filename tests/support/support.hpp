#pragma once
// Helpers for tests: a fresh work folder holding ./output/, test images made
// on the fly, and running a built program in that folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/fatal.hpp"

namespace testing_support {

// A new empty folder under the system's temporary folder, with an output/
// subfolder, removed again when the object goes.
class WorkDir {
public:
    WorkDir();
    ~WorkDir();
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Writes a greyscale image: P2 with one comment line, or P5 with 8-bit
// samples (16-bit, most significant byte first, when maxval > 255).
void WritePgm(const std::string& path, int width, int height, const std::vector<int>& pixels,
              bool binary = false, int maxval = 255);

// Synthetic pictures of the given size.
std::vector<int> SmoothImage(int width, int height);
std::vector<int> NoiseImage(int width, int height, unsigned seed);
std::vector<int> FlatImage(int width, int height, int value);

std::string ReadFile(const std::string& path);
// Writes `bytes` to `path` exactly as they are.
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// The values of an ASCII PGM file as written by the library's writers.
struct PgmContents {
    std::string magic, comment;
    int width = 0, height = 0, maxval = 0;
    std::vector<long> samples;
};
PgmContents ReadPgmText(const std::string& path);

struct RunResult {
    int status = -1;     // exit status of the program
    std::string output;  // everything it printed on standard output
};

// Runs the built program `name` with `args` in folder `dir`.
RunResult RunProgram(const std::string& name, const std::vector<std::string>& args,
                     const std::string& dir);

// `pixels` (width by height) turned on its side: height by width.
template <typename T>
std::vector<T> Transposed(const std::vector<T>& pixels, int width, int height) {
    std::vector<T> turned(pixels.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            turned[static_cast<std::size_t>(x) * height + y] = pixels[static_cast<std::size_t>(y) * width + x];
    return turned;
}

// What a library call printed on standard output, and the message of the
// fatal condition it ended with (empty when it finished).
struct CallResult {
    std::string printed;
    std::string error;
};

template <typename Body>
CallResult CaptureCall(Body&& body) {
    CallResult result;
    ::testing::internal::CaptureStdout();
    try {
        body();
    } catch (const FatalError& e) {
        result.error = e.what();
    }
    result.printed = ::testing::internal::GetCapturedStdout();
    return result;
}

// The message of the fatal condition a call ends with, or "<no error>".
template <typename Body>
std::string FatalMessage(Body&& body) {
    try {
        body();
    } catch (const FatalError& e) {
        return e.what();
    }
    return "<no error>";
}

}  // namespace testing_support
