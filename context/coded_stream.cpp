/*
 * Values go out through a writer that grows its vector on demand, and the readers rebuild them
 * from either end by adding 256 per escape to the int that follows. Coded values and list numbers
 * use different stopping points for their escapes, yet one reading rule restores both.
 */
#include "context/coded_stream.hpp"

#include <algorithm>

#include "lib/fatal.hpp"

template <typename Cell>
BasicStreamWriter<Cell>::BasicStreamWriter(std::vector<Cell>& cells, long position) : cells_(cells), position_(position) {
    if (position_ < 0) Fatal("ERROR: a coded stream cannot start at position %ld\n", position_);
}

template <typename Cell>
void GrowToHold(std::vector<Cell>& cells, long needed) {
    const long size = static_cast<long>(cells.size()), capacity = static_cast<long>(cells.capacity());
    if (needed <= size) return;
    if (needed <= capacity) {
        // Capping at the capacity keeps this resize from reallocating.
        cells.resize(static_cast<std::size_t>(std::min(capacity, std::max(needed, size + kGrowthStep))), 0);
        return;
    }
    const long doubled = 2 * static_cast<long>(cells.size());
    // An empty vector doubles to 0, so `needed` has to take part in the maximum.
    cells.resize(static_cast<std::size_t>(std::max(needed, doubled)), 0);
}

template <typename Cell>
int PutValue(BasicStreamWriter<Cell>& out, int value) {
    if (value <= kLargestPlainValue) {
        out.put(value);
        return 0;
    }
    int escapes = 1;
    out.put(kEscapeValue);
    long rest = static_cast<long>(value) - kEscapeStep;
    // For 1300, rest starts at 1044, which needs a second escape and leaves 788: the stream gets
    // 1000, 1000, 788.
    while (rest >= kListBracket) {
        out.put(kEscapeValue);
        rest -= kEscapeStep;
        ++escapes;
    }
    out.put(static_cast<int>(rest));
    return escapes;
}

int PutValueOnce(StreamWriter& out, int value) {
    if (value <= kLargestPlainValue) {
        out.put(value);
        return 0;
    }
    out.put(kEscapeValue);
    out.put(value - kEscapeStep);
    return 1;
}

template <typename Cell>
int PutListValue(BasicStreamWriter<Cell>& out, int value) {
    int written = 1;
    long rest = value;
    // Here 1300 takes five escapes and then 20, six ints in all. Zero and negative numbers go out
    // as one int.
    while (rest > kLargestPlainValue) {
        out.put(kEscapeValue);
        rest -= kEscapeStep;
        ++written;
    }
    out.put(static_cast<int>(rest));
    return written;
}

long IntsPerValue(int largest) {
    if (largest <= kLargestPlainValue) return 1;
    long ints = 2;
    // Must follow PutValue's loop: 1254 leaves 998 and takes 2 ints, 1255 leaves 999 and takes 3.
    for (long rest = static_cast<long>(largest) - kEscapeStep; rest >= kListBracket; rest -= kEscapeStep) ++ints;
    return ints;
}

template <typename Cell>
long PutListEntries(BasicStreamWriter<Cell>& out, const std::vector<ListEntry>& entries) {
    long written = 0;
    int previousRow = 0;
    for (const ListEntry& entry : entries) {
        written += PutListValue(out, entry.column);
        // Rows 3, 3, 5 are written as 3, 0, 2.
        written += PutListValue(out, entry.row - previousRow);
        previousRow = entry.row;
    }
    return written;
}

// The stream's ints, and ctxcodec's codes held aside in 16 bits.
template class BasicStreamWriter<int>;
template class BasicStreamWriter<std::uint16_t>;
// The template bodies live in this source file, so a further cell type needs its own
// instantiations here to link.
template void GrowToHold(std::vector<int>&, long);
template void GrowToHold(std::vector<std::uint16_t>&, long);
template int PutValue(StreamWriter&, int);
template int PutValue(ShortStreamWriter&, int);
template int PutListValue(StreamWriter&, int);
template int PutListValue(ShortStreamWriter&, int);
template long PutListEntries(StreamWriter&, const std::vector<ListEntry>&);
template long PutListEntries(ShortStreamWriter&, const std::vector<ListEntry>&);

int ReadValueForward(const int* stream, long end, long& position) {
    long value = 0;
    while (position < end && stream[position] == kEscapeValue) {
        value += kEscapeStep;
        ++position;
    }
    // Also reached when escapes run up to `end` with no int after them.
    if (position >= end) Fatal("ERROR: the coded stream ends inside a value at position %ld\n", position);
    value += stream[position++];
    return static_cast<int>(value);
}

int ReadValueBackward(const int* stream, long start, long& position) {
    if (position < start) Fatal("ERROR: the coded stream has no value before position %ld\n", start);
    // The final int is taken before any escape is looked for; afterwards `position` may be start -
    // 1, which the next call refuses.
    long value = stream[position--];
    while (position >= start && stream[position] == kEscapeValue) {
        value += kEscapeStep;
        --position;
    }
    return static_cast<int>(value);
}
