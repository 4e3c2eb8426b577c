// ctxcodec's decoder on several threads decodes projections N - 1 ... 0 side
// by side; on one thread it decodes them one after the other. Both must give
// the same bins, the same ints left, the same lines in the same order and,
// for a damaged stream, the same refusal, whatever the thread count.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "context/codec_driver.hpp"
#include "context/coded_stream.hpp"
#include "context/context_coder.hpp"
#include "context/context_decoder.hpp"
#include "lib/fatal.hpp"
#include "lib/image/pgm_file.hpp"
#include "parallel/threads.hpp"
#include "tests/context/projected.hpp"
#include "tests/support/support.hpp"
#include "vocabulary/image_source.hpp"

namespace {

using namespace context_testing;

// A P by Q crop of data/camera.pgm from (x, y).
std::vector<int> CameraCrop(int x, int y, int P, int Q) {
    static const std::vector<int> camera = [] {
        std::vector<int> pixels(512 * 512);
        ReadPGM(MOJETTE_SOURCE_DIR "/data/camera.pgm", pixels.data(), 512L * 512, Reporter::Silent());
        return pixels;
    }();
    std::vector<int> crop;
    for (int row = y; row < y + Q; ++row)
        crop.insert(crop.end(), camera.begin() + row * 512 + x, camera.begin() + row * 512 + x + P);
    return crop;
}

// What a reporter writes, read back once it is done with.
class CapturedText {
public:
    CapturedText() : file_(open_memstream(&text_, &size_)) {}
    ~CapturedText() {
        if (file_) std::fclose(file_);
        std::free(text_);
    }
    CapturedText(const CapturedText&) = delete;
    CapturedText& operator=(const CapturedText&) = delete;

    Reporter reporter() const { return Reporter(file_); }
    std::string text() {
        std::fflush(file_);
        return std::string(text_, size_);
    }

private:
    char* text_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

// One round coded by ctxcodec's coder; a continuing round (flag 1) has the
// next image placed after its data, as the codec's decoder places it.
std::vector<int> CodeRound(const Projected& pr, int flag) {
    std::vector<int> next(static_cast<std::size_t>(pr.params[pr.N - 1].p) * pr.rows, 0);
    std::vector<int> stream;
    const long length = ctxcodec::inter_CONTEXT_prediction(next.data(), static_cast<long>(next.size()), stream, 0,
                                                           pr.cells.data(), pr.params.data(), pr.N, pr.rows,
                                                           pr.maxBins, flag, Outputs::Silent());
    stream.resize(static_cast<std::size_t>(length));
    if (flag != 0) stream.insert(stream.end(), next.begin(), next.end());
    return stream;
}

// Everything a decoding leaves: the projection buffer, the stream (changed in
// place), the ints left, the lines and the refusal.
struct Outcome {
    std::vector<int> cells;
    std::vector<int> stream;
    long left = -1;
    std::string lines;
    std::string error = "<no error>";
};

Outcome DecodeOn(int threads, const Projected& pr, std::vector<int> stream, int flag) {
    const parallel::ScopedThreadCount count(threads);
    Outcome o;
    o.cells.assign(pr.cells.size(), 7777);
    CapturedText text;
    try {
        o.left = inter_CONTEXT_reconstruction(o.cells.data(), stream.data(), static_cast<long>(stream.size()),
                                              pr.params.data(), pr.N, pr.rows, pr.maxBins, flag, text.reporter());
    } catch (const FatalError& e) {
        o.error = e.what();
    }
    o.lines = text.text();
    o.stream = std::move(stream);
    return o;
}

void ExpectSameOutcome(const Outcome& serial, const Outcome& o) {
    EXPECT_EQ(o.error, serial.error);
    EXPECT_EQ(o.lines, serial.lines);
    EXPECT_EQ(o.left, serial.left);
    EXPECT_TRUE(o.stream == serial.stream);
    if (serial.error == "<no error>") {
        ASSERT_EQ(o.cells.size(), serial.cells.size());
        for (std::size_t c = 0; c < o.cells.size(); ++c) ASSERT_EQ(o.cells[c], serial.cells[c]) << "buffer cell " << c;
    }
}

struct ImageCase {
    const char* name;
    int P, Q;
    std::vector<int> pixels;
};

std::vector<ImageCase> Images() {
    return {
        {"noise", 41, 27, testing_support::NoiseImage(41, 27, 11)},
        {"smooth", 36, 30, testing_support::SmoothImage(36, 30)},
        {"camera_texture", 48, 32, CameraCrop(200, 180, 48, 32)},
        {"camera_edges", 40, 40, CameraCrop(100, 60, 40, 40)},
        // Rows of 2 and 3 cells: a row reaches past its reference slot.
        {"narrow", 7, 6, testing_support::NoiseImage(7, 6, 3)},
    };
}

// Every N from 2 to 12, a final and a continuing round, 1 to 8 threads: the
// bins, the lines and the stream are those of the serial decoder, and the
// bins are the projected ones.
TEST(SideBySideDecoder, EqualsTheSerialDecoderOnEveryThreadCount) {
    for (const ImageCase& image : Images()) {
        for (int N = 2; N <= 12; ++N) {
            for (int flag : {0, 1}) {
                SCOPED_TRACE(std::string(image.name) + " N=" + std::to_string(N) + " flag=" + std::to_string(flag));
                const Projected pr = Project(image.pixels, image.P, image.Q, N);
                const std::vector<int> stream = CodeRound(pr, flag);
                const Outcome serial = DecodeOn(1, pr, stream, flag);
                ASSERT_EQ(serial.error, "<no error>");
                ExpectRastersRebuilt(pr, serial.cells);
                for (int threads = 2; threads <= 8; ++threads) {
                    SCOPED_TRACE(threads);
                    ExpectSameOutcome(serial, DecodeOn(threads, pr, stream, flag));
                }
            }
        }
    }
}

// The whole codec over 1 to 3 rounds: each round's decoding, on any thread
// count, rebuilds the same image and prints the same decoder lines.
TEST(SideBySideDecoder, WholeRunsOverRoundsAreTheSameOnEveryThreadCount) {
    const std::vector<ImageCase> images = {
        {"noise", 52, 40, testing_support::NoiseImage(52, 40, 5)},
        {"camera", 64, 48, CameraCrop(150, 200, 64, 48)},
    };
    const auto decoderLines = [](const std::string& text) {
        std::string kept;
        std::size_t from = 0, to;
        while ((to = text.find('\n', from)) != std::string::npos) {
            const std::string line = text.substr(from, to - from + 1);
            if (line.rfind("moved ", 0) == 0 || line.rfind("position ", 0) == 0 || line.rfind("x = ", 0) == 0)
                kept += line;
            from = to + 1;
        }
        return kept;
    };
    for (const ImageCase& image : images) {
        for (int N : {2, 3, 5, 8, 12}) {
            for (int rounds = 1; rounds <= 3; ++rounds) {
                SCOPED_TRACE(std::string(image.name) + " N=" + std::to_string(N) + " rounds=" +
                             std::to_string(rounds));
                const mojette::ImageSource source = mojette::ImageSource::Pixels({image.pixels.data(), image.P, image.Q});
                ctxcodec::RoundTrip serialTrip;
                std::string serialLines;
                for (int threads = 1; threads <= 8; ++threads) {
                    SCOPED_TRACE(threads);
                    const parallel::ScopedThreadCount count(threads);
                    CapturedText text;
                    ctxcodec::RoundTrip trip;
                    ctxcodec::CodeRoundTrip(image.P, image.Q, N, rounds, source,
                                            Outputs{text.reporter(), FileSink::None()}, &trip);
                    const std::string lines = decoderLines(text.text());
                    if (threads == 1) {
                        ASSERT_EQ(trip.rebuilt, image.pixels);
                        EXPECT_NE(lines.find("moved "), std::string::npos);
                        serialTrip = trip;
                        serialLines = lines;
                        continue;
                    }
                    EXPECT_EQ(trip.rebuilt, serialTrip.rebuilt);
                    EXPECT_EQ(trip.remaining, serialTrip.remaining);
                    EXPECT_EQ(lines, serialLines);
                }
            }
        }
    }
}

// Where a projection's codes begin in a final round's stream: after the
// 1001 that closes projection i - 1, or at 0.
long CodesStart(const std::vector<int>& stream, int i) {
    long position = 0;
    for (int seen = 0; seen < i; ++position)
        if (stream[position] == kProjectionEnd) ++seen;
    return position;
}

// Damaged final rounds of N = 6 (codes 0 to 1530): refusals in one
// projection or in several (the serial decoder meets the highest projection
// first), a marker lost, codes that run into the next projection's. On every
// thread count the refusal, the lines before it and what is left are those of
// the serial decoder.
TEST(SideBySideDecoder, DamagedStreamsGiveTheSameRefusalOnEveryThreadCount) {
    struct Damage {
        const char* name;
        std::vector<std::pair<int, long>> places;  // (projection, value index in it)
        int value;
        const char* expected;  // the start of the refusal, or "<no error>"
    };
    const Damage cases[] = {
        {"code above the bound in projection 0", {{0, 40}}, 1531, "ERROR: the coded stream is damaged: projection 0"},
        {"negative code in projection 4", {{4, 3}}, -5, "ERROR: the coded stream is damaged: projection 4"},
        {"refusals in projections 1 and 3", {{1, 2}, {3, 150}}, 4000,
         "ERROR: the coded stream is damaged: projection 3"},
        {"refusal late in projection 2, early in 1", {{2, 300}, {1, 0}}, 1999,
         "ERROR: the coded stream is damaged: projection 2"},
        {"refusals in every inter projection", {{0, 9}, {1, 9}, {2, 9}, {3, 9}, {4, 9}}, 1600,
         "ERROR: the coded stream is damaged: projection 4"},
        {"a marker turned into a code", {{3, -1}}, 7, ""},
        {"a code turned into a marker", {{2, 20}}, kProjectionEnd, ""},
        {"an escape before the marker", {{1, -2}}, kEscapeValue, ""},
    };
    const int N = 6;
    const std::vector<int> image = CameraCrop(220, 100, 44, 36);
    const Projected pr = Project(image, 44, 36, N);
    const std::vector<int> clean = CodeRound(pr, 0);
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        std::vector<int> stream = clean;
        for (const auto& [projection, index] : d.places) {
            // A negative index counts back from the projection's closing 1001.
            const long at = index >= 0 ? CodesStart(clean, projection) + index : CodesStart(clean, projection + 1) + index;
            ASSERT_GE(at, 0);
            ASSERT_LT(at, static_cast<long>(stream.size()));
            stream[at] = d.value;
        }
        const Outcome serial = DecodeOn(1, pr, stream, 0);
        EXPECT_EQ(serial.error.rfind(d.expected, 0), 0u) << serial.error;
        for (int threads = 2; threads <= 8; ++threads) {
            SCOPED_TRACE(threads);
            ExpectSameOutcome(serial, DecodeOn(threads, pr, stream, 0));
        }
    }
}

// Random damage: ints of the stream replaced by codes, reserved values and
// values far out of range, in final and continuing rounds.
TEST(SideBySideDecoder, RandomDamageGivesTheSameOutcomeOnEveryThreadCount) {
    std::mt19937 random(20261222);
    const int values[] = {0, 1, 255, 1530, 1531, 5000, -1, kListBracket, kEscapeValue, kProjectionEnd, 2147483647};
    for (int N : {3, 6, 9}) {
        const Projected pr = Project(testing_support::NoiseImage(38, 26, N), 38, 26, N);
        for (int flag : {0, 1}) {
            const std::vector<int> clean = CodeRound(pr, flag);
            for (int trial = 0; trial < 12; ++trial) {
                SCOPED_TRACE("N=" + std::to_string(N) + " flag=" + std::to_string(flag) + " trial=" +
                             std::to_string(trial));
                std::vector<int> stream = clean;
                const int changes = 1 + static_cast<int>(random() % 4);
                for (int k = 0; k < changes; ++k)
                    stream[random() % stream.size()] = values[random() % (sizeof values / sizeof values[0])];
                const Outcome serial = DecodeOn(1, pr, stream, flag);
                for (int threads : {2, 3, 8}) {
                    SCOPED_TRACE(threads);
                    ExpectSameOutcome(serial, DecodeOn(threads, pr, stream, flag));
                }
            }
        }
    }
}

}  // namespace
