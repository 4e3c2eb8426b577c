// ctxcodec's decoder against the coder: a round coded after an earlier
// round's data decodes back to every projected bin, from a projection buffer
// that starts out holding garbage, and hands back exactly the earlier data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "context/coded_stream.hpp"
#include "context/context_coder.hpp"
#include "context/context_decoder.hpp"
#include "lib/fatal.hpp"
#include "tests/context/projected.hpp"
#include "tests/support/support.hpp"

namespace {

using namespace context_testing;
using testing_support::WorkDir;

std::vector<int> MakeImage(const Case& c) { return KindImage(c.kind, c.P, c.Q, 5, 2); }

// What precedes the round in the stream: nothing, or an earlier round that
// continued, closed by its list or by 1001 alone.
enum class Before { Nothing, RoundWithList, RoundWithoutList };

struct Stream {
    std::vector<int> ints;
    long earlier = 0;  // ints of the earlier round
    long length = 0;   // ints in use
    std::vector<int> nextImage;
};

// A round that continues and whose list is empty: with N = 2 the corner bin
// is predicted 255, close to 160, and the other bins of an image of 100
// differ from their neighbours by 100 at most.
Projected EarlierRound(Before before) {
    if (before == Before::RoundWithList) return Project(testing_support::NoiseImage(20, 12, 9), 20, 12, 3);
    std::vector<int> image = testing_support::FlatImage(12, 8, 100);
    image[0] = 160;
    return Project(image, 12, 8, 2);
}

std::vector<int> NextImageBuffer(const Projected& pr) {
    return std::vector<int>(static_cast<std::size_t>(pr.params[pr.N - 1].p) * pr.rows, 0);
}

long CodeQuietly(Projected& pr, std::vector<int>& image, std::vector<int>& stream, long position, int flag) {
    ::testing::internal::CaptureStdout();
    const long size = ctxcodec::inter_CONTEXT_prediction(image.data(), static_cast<long>(image.size()), stream,
                                                         position, pr.cells.data(), pr.params.data(), pr.N,
                                                         pr.rows, pr.maxBins, flag);
    ::testing::internal::GetCapturedStdout();
    return size;
}

Stream CodeAfter(Before before, Projected& pr, int flag) {
    Stream s;
    if (before != Before::Nothing) {
        Projected earlier = EarlierRound(before);
        std::vector<int> image = NextImageBuffer(earlier);
        s.earlier = CodeQuietly(earlier, image, s.ints, 0, 1);
        const bool closedByList = s.ints[s.earlier - 1] == kListBracket;
        EXPECT_EQ(closedByList, before == Before::RoundWithList);
    }
    s.nextImage = NextImageBuffer(pr);
    s.length = s.earlier + CodeQuietly(pr, s.nextImage, s.ints, s.earlier, flag);
    if (flag != 0) {
        // The caller places the next image, as rebuilt, after the data.
        s.ints.resize(static_cast<std::size_t>(s.length));
        s.ints.insert(s.ints.end(), s.nextImage.begin(), s.nextImage.end());
        s.length = static_cast<long>(s.ints.size());
    }
    return s;
}

// What the decoder leaves of the earlier round. An earlier round without a
// list ends with projection N - 2's 1001 and its own lone 1001; the decoder
// takes the lone one away with this round, and the earlier round's decoder
// finds the other in its place.
long EarlierLeft(Before before, const Stream& s) {
    return before == Before::RoundWithoutList ? s.earlier - 1 : s.earlier;
}

struct Decoded {
    std::vector<int> cells;
    long left = -1;
    std::string output;
};

Decoded Decode(const Projected& pr, Stream& s, int flag) {
    Decoded d;
    d.cells.assign(pr.cells.size(), 7777);
    ::testing::internal::CaptureStdout();
    d.left = inter_CONTEXT_reconstruction(d.cells.data(), s.ints.data(), s.length, pr.params.data(), pr.N, pr.rows,
                                          pr.maxBins, flag);
    std::fflush(stdout);
    d.output = ::testing::internal::GetCapturedStdout();
    return d;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0, to;
    while ((to = text.find('\n', from)) != std::string::npos) {
        lines.push_back(text.substr(from, to - from));
        from = to + 1;
    }
    return lines;
}

long CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

class Reconstruction : public ::testing::TestWithParam<Case> {};

TEST_P(Reconstruction, FinalRoundGivesBackEveryBinAndTheEarlierData) {
    const Case c = GetParam();
    for (Before before : {Before::Nothing, Before::RoundWithList, Before::RoundWithoutList}) {
        SCOPED_TRACE(static_cast<int>(before));
        Projected pr = Project(MakeImage(c), c.P, c.Q, c.N);
        Stream s = CodeAfter(before, pr, 0);
        const Decoded d = Decode(pr, s, 0);
        EXPECT_EQ(d.left, EarlierLeft(before, s));
        ExpectRastersRebuilt(pr, d.cells);
        const std::vector<std::string> lines = Lines(d.output);
        EXPECT_EQ(CountPrefix(lines, "moved "), c.N - 1);
        EXPECT_EQ(static_cast<long>(lines.size()), c.N - 1) << d.output;
    }
}

TEST_P(Reconstruction, ContinuedRoundTakesItsLastProjectionFromTheNextImage) {
    const Case c = GetParam();
    WorkDir dir;
    InFolder inside(dir.path());
    for (Before before : {Before::Nothing, Before::RoundWithList, Before::RoundWithoutList}) {
        SCOPED_TRACE(static_cast<int>(before));
        Projected pr = Project(MakeImage(c), c.P, c.Q, c.N);
        Stream s = CodeAfter(before, pr, 1);
        const long data = s.length - static_cast<long>(s.nextImage.size());
        const bool listed = s.ints[data - 1] == kListBracket;
        const Decoded d = Decode(pr, s, 1);
        EXPECT_EQ(d.left, EarlierLeft(before, s));
        ExpectRastersRebuilt(pr, d.cells);

        const std::vector<std::string> lines = Lines(d.output);
        ASSERT_FALSE(lines.empty());
        char position[64];
        std::snprintf(position, sizeof position, "position %zu, value = %d", s.nextImage.size(),
                      listed ? kListBracket : kProjectionEnd);
        EXPECT_EQ(lines[0], position);
        EXPECT_EQ(CountPrefix(lines, "moved "), c.N - 1);
        EXPECT_EQ(CountPrefix(lines, "x = ") % 2, 0);
        EXPECT_EQ(CountPrefix(lines, "x = ") > 0, listed);
        EXPECT_EQ(CountPrefix(lines, "error lost data position"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, Reconstruction,
    ::testing::Values(Case{"smooth_n2", Kind::Smooth, 40, 24, 2}, Case{"smooth_n6", Kind::Smooth, 64, 48, 6},
                      Case{"noise_n3", Kind::Noise, 33, 20, 3}, Case{"noise_n8", Kind::Noise, 48, 32, 8},
                      Case{"noise_n12", Kind::Noise, 30, 16, 12}, Case{"flat0_n4", Kind::Flat0, 32, 20, 4},
                      Case{"flat255_n6", Kind::Flat255, 32, 20, 6}, Case{"stripes_n5", Kind::Stripes, 45, 30, 5},
                      // Row lengths of 2: the cells right of the bin are not decoded yet.
                      Case{"short_rows", Kind::Noise, 10, 8, 5}, Case{"tiny", Kind::Noise, 3, 3, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The first bin of the last projection is predicted s / 2 = 382 with N = 3;
// a bin of 0 gives the code 764, written 1000, 508 right after the 1001 that
// closes projection 1.
TEST(ReconstructionStream, EscapeBeforeTheFirstValueIsHonoured) {
    Projected pr = Project(testing_support::FlatImage(16, 12, 0), 16, 12, 3);
    Stream s = CodeAfter(Before::Nothing, pr, 0);
    long lastStart = s.length - 1;
    while (s.ints[lastStart - 1] != kProjectionEnd) --lastStart;
    ASSERT_EQ(s.ints[lastStart], kEscapeValue);
    EXPECT_EQ(s.ints[lastStart + 1], 764 - 256);
    const Decoded d = Decode(pr, s, 0);
    EXPECT_EQ(d.left, 0);
    ExpectRastersRebuilt(pr, d.cells);
}

// A list written by hand: a column of 300 arrives as 1000, 44 and a row
// difference of 0 repeats the row before; each entry adds 256 to its code.
TEST(ReconstructionStream, ReadsTheListAndAddsItsEntriesBack) {
    const int P = 600, Q = 3, N = 2;  // p = 300 and 301, rows = 4
    Projected pr = Project(testing_support::FlatImage(P, Q, 0), P, Q, N);
    ASSERT_EQ(pr.params[1].p, 301);
    std::vector<int> stream(4 * 300, 0);
    stream.push_back(kProjectionEnd);
    for (int v : {kListBracket, kEscapeValue, 44, 1, 5, 0, kListBracket}) stream.push_back(v);
    const long codes = static_cast<long>(stream.size());
    stream.resize(codes + 4 * 301, 127);  // grey 127 is code 0
    ::testing::internal::CaptureStdout();
    const long left = inter_CONTEXT_reconstruction(pr.cells.data(), stream.data(), static_cast<long>(stream.size()),
                                                   pr.params.data(), N, pr.rows, pr.maxBins, 1);
    const std::vector<std::string> lines = Lines(::testing::internal::GetCapturedStdout());
    EXPECT_EQ(left, 0);
    const std::vector<std::string> expected = {"position 1204, value = 999",
                                               "x =  300, y =    1",
                                               "x =    5, y =    0",
                                               "x =  300, y =    1",
                                               "x =    5, y =    1",
                                               "moved -1200, value 0"};
    EXPECT_EQ(lines, expected);
    for (long k = 0; k < 4 * 301; ++k) {
        const bool listed = k == 301 + 300 || k == 301 + 5;
        ASSERT_EQ(stream[codes + k], listed ? 256 : 0) << k;
    }
}

// Damaged streams that once made the decoder compute beyond the int range
// (kept as inputs under tests/fuzz/fuzz_context_decoder/): each is refused
// with one line. The round is the hand-made one above, p = 300 and 301, four
// rows, N = 2, so codes lie in 0 to 510.
TEST(ReconstructionStream, DamagedStreamsAreRefusedWithOneLine) {
    struct Damage {
        const char* name;
        int flag;
        std::vector<int> list;  // after projection 0's 1001; a continuing round only
        long at;                // where to put `value`, from the start of the last projection's codes
        int value;
        std::string message;
    };
    const Damage cases[] = {
        {"code above the bound", 0, {}, 0, 511,
         "ERROR: the coded stream is damaged: projection 1 has code 511, outside the codes 0 to 510\n"},
        {"code far above the bound", 0, {}, 0, 2147483392,
         "ERROR: the coded stream is damaged: projection 1 has code 2147483392, outside the codes 0 to 510\n"},
        {"negative code", 0, {}, 7, -1,
         "ERROR: the coded stream is damaged: projection 1 has code -1, outside the codes 0 to 510\n"},
        {"list rows summed beyond int", 1, {kListBracket, 0, 2147483647, 0, 1, kListBracket}, 0, 127,
         "ERROR: the coded stream is damaged: its list of escaped codes leaves the int range at position 1206\n"},
        {"list number escaped beyond int", 1, {kListBracket, kEscapeValue, 2147483647, 0, kListBracket}, 0, 127,
         "ERROR: the coded stream is damaged: its list of escaped codes leaves the int range at position 1203\n"},
        // Grey level 1073741901 folds to the code 2147483547, too near the
        // int limit for the entry's 256.
        {"escaped code beyond int", 1, {kListBracket, 5, 0, kListBracket}, 5, 1073741901,
         "ERROR: the coded stream is damaged: its list of escaped codes leaves the int range at position 1204\n"},
    };
    const int P = 600, Q = 3, N = 2;
    Projected pr = Project(testing_support::FlatImage(P, Q, 0), P, Q, N);
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        std::vector<int> stream(4 * 300, 0);
        stream.push_back(kProjectionEnd);
        stream.insert(stream.end(), d.list.begin(), d.list.end());
        const long codes = static_cast<long>(stream.size());
        // A final round's codes of 0, or a continuing round's next image of grey 127 (code 0).
        stream.resize(codes + 4 * 301, d.flag == 0 ? 0 : 127);
        stream[codes + d.at] = d.value;
        ::testing::internal::CaptureStdout();
        const std::string error = testing_support::FatalMessage([&] {
            inter_CONTEXT_reconstruction(pr.cells.data(), stream.data(), static_cast<long>(stream.size()),
                                         pr.params.data(), N, pr.rows, pr.maxBins, d.flag);
        });
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(error, d.message);
    }
}

// Without a marker before the appended image the stream cannot be placed.
TEST(ReconstructionStream, ReportsALostDataPosition) {
    Projected pr = Project(testing_support::FlatImage(12, 8, 100), 12, 8, 2);
    std::vector<int> stream(static_cast<std::size_t>(pr.rows) * pr.params[1].p + 1, 127);
    ::testing::internal::CaptureStdout();
    inter_CONTEXT_reconstruction(pr.cells.data(), stream.data(), static_cast<long>(stream.size()), pr.params.data(),
                                 pr.N, pr.rows, pr.maxBins, 1);
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("error lost data position\n"), std::string::npos) << output;
}

}  // namespace
