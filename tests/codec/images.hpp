#pragma once
// The images of the coded file's tests: crops of the sample photograph and
// synthetic pictures, each small enough for a whole sweep of N and rounds.
#include <string>
#include <vector>

#include "lib/image/pgm_file.hpp"
#include "tests/support/support.hpp"

namespace codec_testing {

struct TestImage {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<int> pixels;
    int maxval = 255;
};

// A width by height crop of data/camera.pgm from (x, y).
inline TestImage CameraCrop(int x, int y, int width, int height) {
    static const std::vector<int> camera = [] {
        std::vector<int> pixels(512 * 512);
        ReadPGM(MOJETTE_SOURCE_DIR "/data/camera.pgm", pixels.data(), 512L * 512, LineSink::Silent());
        return pixels;
    }();
    TestImage image{"camera " + std::to_string(width) + "x" + std::to_string(height), width, height, {}};
    for (int row = y; row < y + height; ++row)
        image.pixels.insert(image.pixels.end(), camera.begin() + row * 512 + x, camera.begin() + row * 512 + x + width);
    return image;
}

// Landscape, portrait and square images of every kind, the smaller side at
// least 13 so that N may run up to 12.
inline std::vector<TestImage> SweepImages() {
    using namespace testing_support;
    std::vector<int> levels(static_cast<std::size_t>(21 * 14));
    for (std::size_t k = 0; k < levels.size(); ++k) levels[k] = static_cast<int>((k * 37) % 101);
    return {
        CameraCrop(200, 180, 24, 16),
        CameraCrop(300, 40, 15, 26),
        {"smooth 20x20", 20, 20, SmoothImage(20, 20)},
        {"noise 17x14", 17, 14, NoiseImage(17, 14, 3)},
        {"flat 13x19", 13, 19, FlatImage(13, 19, 77)},
        {"maximum value 100, 21x14", 21, 14, levels, 100},
    };
}

}  // namespace codec_testing
