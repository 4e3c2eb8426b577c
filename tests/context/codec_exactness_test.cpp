// The round trip of ctxcodec as a property: for every input it accepts, the
// image rebuilt by the decoder equals the input (on its side when portrait)
// and the image rebuilt from the input's own projections, and no coded data
// is left; every input it does not accept is refused before the run starts.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "context/codec_driver.hpp"
#include "lib/fatal.hpp"
#include "tests/context/projected.hpp"
#include "tests/support/support.hpp"

namespace {

using namespace testing_support;

// Runs with the console sent to /dev/null and the working folder moved to a
// fresh work folder, both restored afterwards.
class QuietRun {
public:
    // The flush comes first so that text already buffered still reaches the real console; after
    // dup2 it would follow descriptor 1 into /dev/null.
    explicit QuietRun(const std::string& dir) {
        std::fflush(stdout);
        saved_ = dup(1);
        const int sink = open("/dev/null", O_WRONLY);
        dup2(sink, 1);
        // Descriptor 1 keeps /dev/null open after the dup2, so this extra handle can go.
        close(sink);
        char here[4096];
        // When getcwd fails, cwd_ stays empty and the destructor leaves the working folder alone.
        if (getcwd(here, sizeof here)) cwd_ = here;
        if (chdir(dir.c_str()) != 0) ADD_FAILURE() << "cannot enter " << dir;
    }
    ~QuietRun() {
        // Output still buffered from the run has to drain while descriptor 1 points to /dev/null,
        // or it would show up on the restored console.
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
        if (!cwd_.empty() && chdir(cwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << cwd_;
    }

private:
    int saved_ = -1;
    std::string cwd_;
};

// The numeric value is part of MakeImage's random seed, so reordering the kinds changes the pixels
// of the textured and noise images.
enum class Kind { Smooth, Textured, Noise, Black, White, VerticalStripes, HorizontalStripes };

const char* KindName(Kind k) {
    switch (k) {
        case Kind::Smooth: return "smooth";
        case Kind::Textured: return "textured";
        case Kind::Noise: return "noise";
        case Kind::Black: return "black";
        case Kind::White: return "white";
        case Kind::VerticalStripes: return "vstripes";
        case Kind::HorizontalStripes: return "hstripes";
    }
    return "?";
}

// Pixels are stored row by row. The generator is seeded from the size and the kind alone, so a
// failing case gets the same image again on the next run.
std::vector<int> MakeImage(Kind kind, int width, int height) {
    std::vector<int> pixels(static_cast<std::size_t>(width) * height);
    std::mt19937 rng(static_cast<unsigned>(width * 7919 + height * 31 + static_cast<int>(kind)));
    std::uniform_int_distribution<int> grey(0, 255), jitter(-12, 12);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int v = 0;
            switch (kind) {
                case Kind::Smooth:
                    // The wave spans about 27 to 228, and the added y brightens lower rows; in
                    // tall images the sum can pass 255, which the clamp below cuts off.
                    v = static_cast<int>(127.5 + 100 * std::sin(x * 0.15) * std::cos(y * 0.11) + y);
                    break;
                case Kind::Textured:
                    // Blocks 3 wide and 2 high alternate between 60 and 190. With jitter of at
                    // most 12 either way and a remainder of at most 22, values stay within 48 to
                    // 224 and are never clamped.
                    v = ((x / 3 + y / 2) % 2 ? 190 : 60) + jitter(rng) + (x * y) % 23;
                    break;
                case Kind::Noise: v = grey(rng); break;
                case Kind::Black: v = 0; break;
                case Kind::White: v = 255; break;
                case Kind::VerticalStripes: v = (x / 2) % 2 ? 255 : 0; break;
                case Kind::HorizontalStripes: v = y % 2 ? 255 : 0; break;
            }
            pixels[static_cast<std::size_t>(y) * width + x] = std::clamp(v, 0, 255);
        }
    }
    return pixels;
}

// Whether the image of every round r >= 1 fits the first round's buffer.
bool RoundsFit(int P, int Q, int N, int rounds) {
    // The buffer is sized by the first round alone, so each later round is held against this
    // product and not against the round before it. For 3 by 3 with N = 2 the second round is a 4
    // by 3 image, 12 pixels against 9, so two rounds do not fit while one does.
    const long first = static_cast<long>(P) * Q;
    for (int r = 1; r < rounds; ++r) {
        const context_testing::RoundImage next = context_testing::NextRoundImage(P, Q, N);
        P = next.P;
        Q = next.Q;
        if (static_cast<long>(P) * Q > first) return false;
    }
    return true;
}

// The trip is meaningful only when refused is false; after a refusal, message holds the error text
// instead.
struct Outcome {
    bool refused = false;
    std::string message;
    ctxcodec::RoundTrip trip;
};

// Calls the codec the way a command line would. The bare name in.pgm resolves because QuietRun has
// moved into dir. QuietRun ends with this function, so the caller's assertions already print to
// the real console.
Outcome Run(const std::string& dir, int width, int height, int N, int rounds) {
    std::vector<std::string> args = {"ctxcodec", std::to_string(width), std::to_string(height), "in.pgm",
                                     std::to_string(N), std::to_string(rounds)};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must not be resized or reassigned until
    // RunCodec returns.
    for (auto& a : args) argv.push_back(a.data());
    Outcome outcome;
    QuietRun quiet(dir);
    try {
        ctxcodec::RunCodec(static_cast<int>(argv.size()), argv.data(), &outcome.trip);
    } catch (const FatalError& e) {
        outcome.refused = true;
        outcome.message = e.what();
    }
    return outcome;
}

struct Shape {
    int width, height;
    int largestN;     // N runs from 2 to this
    int largestRounds;
};

// Works out independently whether each N and round count should be accepted, then compares that
// with what the codec did. N deliberately runs past the accepted range so that refusals are
// exercised too.
void CheckShape(const Shape& s, Kind kind) {
    WorkDir dir;
    const std::vector<int> pixels = MakeImage(kind, s.width, s.height);
    WritePgm(dir / "in.pgm", s.width, s.height, pixels);
    // A square image does not count as portrait and is compared unturned.
    const bool portrait = s.height > s.width;
    const int P = std::max(s.width, s.height), Q = std::min(s.width, s.height);
    const std::vector<int> expected = portrait ? Transposed(pixels, s.width, s.height) : pixels;
    for (int N = 2; N <= s.largestN; ++N) {
        for (int rounds = 1; rounds <= s.largestRounds; ++rounds) {
            SCOPED_TRACE(std::string(KindName(kind)) + " " + std::to_string(s.width) + "x" +
                         std::to_string(s.height) + " N=" + std::to_string(N) + " rounds=" +
                         std::to_string(rounds));
            const Outcome out = Run(dir.path(), s.width, s.height, N, rounds);
            // Q - 1 is the largest N accepted: a 6 by 5 image can pass with N from 2 to 4 and is
            // refused from 5 on, and with Q = 1 no N passes.
            const bool accepted = N <= Q - 1 && RoundsFit(P, Q, N, rounds);
            // A failed ASSERT leaves CheckShape, skipping the remaining N and rounds of this kind;
            // the test then goes on with the next kind.
            ASSERT_EQ(out.refused, !accepted) << out.message;
            if (out.refused) {
                EXPECT_EQ(out.message.rfind("ERROR: ", 0), 0u) << out.message;
                // Exactly one newline means the refusal is a single line.
                EXPECT_EQ(std::count(out.message.begin(), out.message.end(), '\n'), 1) << out.message;
                continue;
            }
            EXPECT_EQ(out.trip.size.P, P);
            EXPECT_EQ(out.trip.size.Q, Q);
            EXPECT_EQ(out.trip.remaining, 0);
            // Checking pre before rebuilt separates the causes: if pre already differs, the fault
            // lies in projecting and rebuilding, not in the coded data.
            ASSERT_EQ(out.trip.pre, expected);
            ASSERT_EQ(out.trip.rebuilt, expected);
        }
    }
}

struct Case {
    Shape shape;
    std::vector<Kind> kinds;
};

const std::vector<Kind> kAllKinds = {Kind::Smooth,          Kind::Textured,         Kind::Noise, Kind::Black,
                                     Kind::White,           Kind::VerticalStripes, Kind::HorizontalStripes};

class CodecExactness : public ::testing::TestWithParam<Case> {};

TEST_P(CodecExactness, DecodesEveryAcceptedInputExactly) {
    for (Kind kind : GetParam().kinds) CheckShape(GetParam().shape, kind);
}

// Test names must be unique within the suite, and 40x29 appears three times, so the kinds are part
// of the name, as in 40x29_noise. A case with as many kinds as kAllKinds is shortened to its size,
// as in 24x24_all; only the count is compared.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    const Shape& s = info.param.shape;
    std::string name = std::to_string(s.width) + "x" + std::to_string(s.height);
    for (Kind kind : info.param.kinds) name += std::string("_") + KindName(kind);
    return info.param.kinds.size() == kAllKinds.size() ? name.substr(0, name.find('_')) + "_all" : name;
}

// In each shape the last two numbers are the largest N and the largest round count. They shrink as
// the images grow, which limits the number of runs per case.
INSTANTIATE_TEST_SUITE_P(
    Corpus, CodecExactness,
    ::testing::Values(
        // One row or one column: refused for every N.
        Case{{24, 1, 12, 2}, kAllKinds}, Case{{1, 24, 12, 2}, kAllKinds},
        // Small images, where thin rasters meet every boundary of the buffers.
        Case{{3, 3, 12, 5}, kAllKinds}, Case{{6, 5, 12, 5}, kAllKinds}, Case{{5, 9, 12, 5}, kAllKinds},
        Case{{13, 13, 12, 5}, kAllKinds}, Case{{17, 11, 12, 5}, kAllKinds},
        Case{{11, 26, 12, 5}, kAllKinds}, Case{{24, 24, 12, 5}, kAllKinds},
        Case{{40, 29, 12, 5}, {Kind::Noise}}, Case{{40, 29, 12, 5}, {Kind::Smooth, Kind::Textured}},
        Case{{40, 29, 12, 5}, {Kind::Black, Kind::White, Kind::VerticalStripes, Kind::HorizontalStripes}},
        Case{{31, 40, 12, 5}, {Kind::Noise, Kind::Smooth}}, Case{{40, 40, 12, 5}, {Kind::Noise}},
        Case{{40, 40, 12, 5}, {Kind::Textured, Kind::White}},
        // A few larger ones, where real escapes and list entries pile up.
        Case{{64, 64, 12, 4}, {Kind::Noise}}, Case{{64, 64, 8, 4}, {Kind::Smooth, Kind::Textured}},
        Case{{96, 50, 6, 3}, {Kind::Noise, Kind::Smooth}}, Case{{45, 120, 5, 3}, {Kind::Textured}}),
    CaseName);

}  // namespace
