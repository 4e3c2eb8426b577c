// The decoder's fuzz target, built with g++ and run over its corpus and over
// mutations of it: every input ends, under the sanitizers, in an image or a
// refusal. The corpus files named for their image decode to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "codec/codec.hpp"
#include "codec/container.hpp"
#include "tests/support/support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

struct CorpusFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

std::vector<CorpusFile> Corpus() {
    std::vector<CorpusFile> files;
    for (const auto& entry : std::filesystem::directory_iterator(MOJETTE_FUZZ_CORPUS)) {
        const std::string text = testing_support::ReadFile(entry.path().string());
        files.push_back({entry.path().filename().string(), std::vector<std::uint8_t>(text.begin(), text.end())});
    }
    std::sort(files.begin(), files.end(), [](const CorpusFile& a, const CorpusFile& b) { return a.name < b.name; });
    return files;
}

// Whole files are named for their image: <image>_<width>x<height>_n<N>_r<rounds>.mjc.
bool NamedForItsImage(const std::string& name) {
    const std::size_t n = name.rfind("_n");
    if (n == std::string::npos || n == 0) return false;
    const std::size_t size = name.rfind('_', n - 1);
    if (size == std::string::npos) return false;
    int width, height, N, rounds, end = -1;
    return std::sscanf(name.c_str() + size, "_%dx%d_n%d_r%d.mjc%n", &width, &height, &N, &rounds, &end) == 4 &&
           end == static_cast<int>(name.size() - size);
}

TEST(FuzzDecode, CorpusHoldsWholeFilesAndDamagedOnes) {
    const std::vector<CorpusFile> corpus = Corpus();
    ASSERT_GE(corpus.size(), 5u);
    // The counts that only many coded bytes allow are reached from a file beyond 64 KB.
    EXPECT_TRUE(std::any_of(corpus.begin(), corpus.end(), [](const CorpusFile& f) { return f.bytes.size() > (1u << 16); }));
    for (const CorpusFile& f : corpus) {
        EXPECT_EQ(LLVMFuzzerTestOneInput(f.bytes.data(), f.bytes.size()), 0) << f.name;
        const bool whole = NamedForItsImage(f.name);
        const std::string error = testing_support::FatalMessage([&] { codec::DecodeImage(f.bytes); });
        EXPECT_EQ(error == "<no error>", whole) << f.name << ": " << error;
    }
}

TEST(FuzzDecode, MutatedCorpusFilesEndInAnImageOrARefusal) {
    std::mt19937 random(2024);
    for (const CorpusFile& f : Corpus()) {
        for (int trial = 0; trial < 300; ++trial) {
            std::vector<std::uint8_t> bytes = f.bytes;
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int c = 0; c < changes && !bytes.empty(); ++c) {
                const std::size_t at = random() % bytes.size();
                switch (random() % 3) {
                    case 0: bytes[at] = static_cast<std::uint8_t>(random()); break;
                    case 1: bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8)); break;
                    default: bytes.resize(at); break;
                }
            }
            // Sealed, the changes reach the range decoder and ctxcodec's decoder.
            if (bytes.size() >= codec::kHeaderBytes && trial % 2 == 0) codec::SealFile(bytes.data(), bytes.size());
            EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0) << f.name << ", trial " << trial;
        }
    }
}

}  // namespace
