#pragma once
// The coded stream of the context coder: an int sequence of coded values and
// three reserved values, shared by the coder, the read-back of the last
// projection and the decoder.
//
// Layout of one round (ctxcodec):
//   projection 0 .. N-2: its values, then kProjectionEnd;
//   final round:  the last projection's values, no closing marker;
//   other rounds: kProjectionEnd alone when the position list is empty, else
//                 kListBracket, (column, row difference) pairs, kListBracket.
// A value v above 255 is written as kEscapeValue followed by v - 256, and more
// kEscapeValues while what is left is still kListBracket or more, so no
// written value is ever one of the reserved ones. List values are written
// with an escape for every 256 above 255. Either way a reader restores a value
// as 256 per kEscapeValue before it plus the int that follows them.
#include <algorithm>
#include <cstdint>
#include <vector>

inline constexpr int kListBracket = 999;
inline constexpr int kEscapeValue = 1000;
inline constexpr int kProjectionEnd = 1001;
inline constexpr int kEscapeStep = 256;
inline constexpr int kLargestPlainValue = 255;

// Grows `cells` (zero-filled) to hold at least `needed` ints. Within its
// capacity it grows by steps of kGrowthStep ints, so that the pages of a
// capacity reserved ahead are touched only as the data reach them; beyond
// it, doubling keeps the cost of growth linear in the final length.
template <typename Cell>
void GrowToHold(std::vector<Cell>& cells, long needed);
inline constexpr long kGrowthStep = 16384;

// Writes forward into a caller's vector from a given position, growing it
// (zero-filled) whenever the next int would not fit. `reserve` makes room
// once ahead of a run of puts, so that they never move the data: within the
// vector's capacity the room is already there and the puts grow its size.
// The stream is of ints; ctxcodec's coder, whose every int is at most
// kProjectionEnd, may hold codes aside in 16 bits (ShortStreamWriter).
template <typename Cell>
class BasicStreamWriter {
public:
    BasicStreamWriter(std::vector<Cell>& cells, long position);

    void reserve(long ints) {
        if (position_ + ints > static_cast<long>(cells_.capacity())) GrowToHold(cells_, position_ + ints);
    }
    void put(int value) {
        if (position_ >= static_cast<long>(cells_.size())) [[unlikely]] GrowToHold(cells_, position_ + 1);
        cells_[position_++] = static_cast<Cell>(value);
    }
    // `count` ints written by another writer, as their puts wrote them.
    template <typename From>
    void append(const From* values, long count) {
        reserve(count);
        if (position_ + count > static_cast<long>(cells_.size())) cells_.resize(static_cast<std::size_t>(position_ + count));
        std::copy(values, values + count, cells_.begin() + position_);
        position_ += count;
    }
    long position() const { return position_; }

private:
    std::vector<Cell>& cells_;
    long position_;
};
using StreamWriter = BasicStreamWriter<int>;
using ShortStreamWriter = BasicStreamWriter<std::uint16_t>;

// The value rule of ctxcodec: escapes repeated until the value written is
// below kListBracket. Returns the number of kEscapeValues written.
template <typename Cell>
int PutValue(BasicStreamWriter<Cell>& out, int value);

// The value rule of ctxrounds: at most one escape, so from N = 5 on a
// written value can collide with a reserved one (ctxrounds never decodes).
int PutValueOnce(StreamWriter& out, int value);

// The list rule: one escape per 256 while the value is above 255. Returns
// the number of ints written, escapes included.
template <typename Cell>
int PutListValue(BasicStreamWriter<Cell>& out, int value);

// The most ints PutValue writes for one value from 0 to `largest`.
long IntsPerValue(int largest);

// A bin of the last projection whose code exceeded 255: its raster column and
// row (absolute; written to the stream as differences from the entry before).
struct ListEntry {
    int column;
    int row;
};

// Writes every entry's column and row difference (the first entry's row as
// it is) by the list rule, without brackets. Returns the ints written.
template <typename Cell>
long PutListEntries(BasicStreamWriter<Cell>& out, const std::vector<ListEntry>& entries);

// Readers. Forward: the value starting at `position` (its escapes, then the
// int after them); `position` moves past it. Backward: the value whose last
// int is at `position`, with the escapes before it; `position` moves to the
// int before them. Both stay inside [start, end) and end the run with an
// "ERROR: ..." line when a value would run past either end.
int ReadValueForward(const int* stream, long end, long& position);
int ReadValueBackward(const int* stream, long start, long& position);

// The final round's last projection read back from its last int, `last`,
// into codes[0 .. cells), one raster position at a time from the end. The
// decodable stream (ctxcodec) by the value rule, within [start, last]; the
// other (ctxrounds) stepping over the escape before a value, so an escaped
// value shows less 256, and reading what lies before `start` as 0.
template <bool decodable>
void ReadBackLastProjection(const int* stream, long start, long last, long cells, int* codes) {
    long at = last;
    for (long c = cells - 1; c >= 0; --c) {
        if constexpr (decodable) {
            codes[c] = ReadValueBackward(stream, start, at);
        } else {
            if (at >= start && stream[at] == kEscapeValue) --at;
            codes[c] = at >= start ? stream[at] : 0;
            --at;
        }
    }
}
