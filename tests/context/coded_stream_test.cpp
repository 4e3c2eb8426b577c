// The coded stream's value rules, list rule and readers.
#include <gtest/gtest.h>

#include <vector>

#include "context/coded_stream.hpp"
#include "lib/fatal.hpp"

namespace {

// Runs one of the put functions from position 0 and returns just the ints it wrote. The resize is
// needed because the writer may grow the vector beyond its position.
std::vector<int> Written(int (*put)(StreamWriter&, int), int value) {
    std::vector<int> cells;
    StreamWriter out(cells, 0);
    put(out, value);
    cells.resize(static_cast<std::size_t>(out.position()));
    return cells;
}

struct ValueCase {
    int value;
    std::vector<int> codec;  // PutValue
    std::vector<int> once;   // PutValueOnce
    std::vector<int> list;   // PutListValue
};

// All three rules write values up to 255 as they are and let an escape stand for 256. PutValue
// adds escapes until the rest is below 999, PutValueOnce stops after one, and PutListValue goes on
// until the rest is below 256. So 2040 becomes five escapes and 760, one escape and 1784, or seven
// escapes and 248.
TEST(CodedStream, WritesEachRuleAsLaidOut) {
    const ValueCase cases[] = {
        {0, {0}, {0}, {0}},
        {255, {255}, {255}, {255}},
        {256, {1000, 0}, {1000, 0}, {1000, 0}},
        {300, {1000, 44}, {1000, 44}, {1000, 44}},
        {511, {1000, 255}, {1000, 255}, {1000, 255}},
        {512, {1000, 256}, {1000, 256}, {1000, 1000, 0}},
        {1254, {1000, 998}, {1000, 998}, {1000, 1000, 1000, 1000, 230}},
        // 1255 - 256 = 999 would read as the list bracket: one more escape.
        {1255, {1000, 1000, 743}, {1000, 999}, {1000, 1000, 1000, 1000, 231}},
        {1256, {1000, 1000, 744}, {1000, 1000}, {1000, 1000, 1000, 1000, 232}},
        {2040, {1000, 1000, 1000, 1000, 1000, 760}, {1000, 1784}, {1000, 1000, 1000, 1000, 1000, 1000, 1000, 248}},
    };
    for (const ValueCase& c : cases) {
        EXPECT_EQ(Written(PutValue, c.value), c.codec) << c.value;
        EXPECT_EQ(Written(PutValueOnce, c.value), c.once) << c.value;
        EXPECT_EQ(Written(PutListValue, c.value), c.list) << c.value;
    }
}

// Over the whole range of N = 12, every value comes back through both
// readers, no written value is a reserved one, and IntsPerValue bounds the
// length.
TEST(CodedStream, EveryValueReadsBackAndAvoidsTheReservedValues) {
    // The largest value is 3060. It needs nine escapes, since eight would leave 1012, and the rest
    // is 756: ten ints, the longest in the range.
    const int s = 255 * 12;
    std::vector<int> cells;
    StreamWriter out(cells, 0);
    long longest = 0;
    for (int v = 0; v <= s; ++v) {
        const long before = out.position();
        const int escapes = PutValue(out, v);
        const long length = out.position() - before;
        EXPECT_EQ(length, escapes + 1L);
        longest = std::max(longest, length);
        // The last int of a value is its rest after the escapes; staying below 999 keeps it apart
        // from the list bracket and the markers above it.
        const int written = cells[out.position() - 1];
        EXPECT_GE(written, 0);
        EXPECT_LT(written, kListBracket) << v;
    }
    EXPECT_EQ(longest, IntsPerValue(s));
    const long end = out.position();
    long forward = 0;
    // The reader moves the position past each value, so one misread would shift all that follow;
    // ASSERT stops at the first.
    for (int v = 0; v <= s; ++v) ASSERT_EQ(ReadValueForward(cells.data(), end, forward), v);
    EXPECT_EQ(forward, end);
    // Reading backward starts on a value's last int and then takes in the escapes before it, so
    // the values return in falling order and the position ends one before the start.
    long backward = end - 1;
    for (int v = s; v >= 0; --v) ASSERT_EQ(ReadValueBackward(cells.data(), 0, backward), v);
    EXPECT_EQ(backward, -1);
}

TEST(CodedStream, IntsPerValueOfSmallRanges) {
    EXPECT_EQ(IntsPerValue(255), 1);
    EXPECT_EQ(IntsPerValue(1020), 2);  // N = 4: one escape is always enough
    // 1254 leaves 998 after one escape, the largest rest allowed; 1255 would leave 999 and needs a
    // second.
    EXPECT_EQ(IntsPerValue(1254), 2);
    EXPECT_EQ(IntsPerValue(1255), 3);
}

TEST(CodedStream, ListEntriesCarryRowDifferences) {
    std::vector<int> cells;
    StreamWriter out(cells, 0);
    // Each entry is a column and a row, and the row is written as its difference from the previous
    // entry's, starting from 0. The last entry gives column 0 and 290 - 2 = 288, written 1000, 32.
    // The brackets are not part of what PutListEntries writes.
    const std::vector<ListEntry> entries = {{3, 2}, {300, 2}, {300, 2}, {0, 290}};
    const long written = PutListEntries(out, entries);
    cells.resize(static_cast<std::size_t>(out.position()));
    const std::vector<int> expected = {3, 2, 1000, 44, 0, 1000, 44, 0, 0, 1000, 32};
    EXPECT_EQ(cells, expected);
    EXPECT_EQ(written, static_cast<long>(expected.size()));
}

TEST(CodedStream, WriterGrowsFromAnyPositionAndKeepsWhatWasThere) {
    std::vector<int> cells = {7, 8, 9};
    // Writing starts on the third cell, so the 9 is overwritten while 7 and 8 stay.
    StreamWriter out(cells, 2);
    for (int v = 0; v < 1000; ++v) out.put(v % 200);
    EXPECT_EQ(out.position(), 1002);
    ASSERT_GE(cells.size(), 1002u);
    EXPECT_EQ(cells[0], 7);
    EXPECT_EQ(cells[1], 8);
    EXPECT_EQ(cells[2], 0);
    EXPECT_EQ(cells[1001], 999 % 200);
    // Room is counted from the current position: 1002 + 5000 = 6002 cells.
    out.reserve(5000);
    EXPECT_GE(cells.size(), 6002u);
}

TEST(CodedStream, ReadersStopAtTheEnds) {
    const std::vector<int> escapesOnly = {kEscapeValue, kEscapeValue};
    long position = 0;
    EXPECT_THROW(ReadValueForward(escapesOnly.data(), 2, position), FatalError);
    position = -1;
    EXPECT_THROW(ReadValueBackward(escapesOnly.data(), 0, position), FatalError);
    // An escape before the start of the reader's range is not its business.
    const std::vector<int> cells = {kEscapeValue, 40};
    // With the range starting at 1 the result is 40; had it started at 0, the escape would have
    // made it 296.
    position = 1;
    EXPECT_EQ(ReadValueBackward(cells.data(), 1, position), 40);
    EXPECT_EQ(position, 0);
}

}  // namespace
