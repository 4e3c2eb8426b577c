#pragma once
// The loops that every version's coder of ctxcodec's stream runs around its
// per-int steps: the ints block by block, the tracker moved by each int
// once it is coded, the alphabet checked on the way in and the range
// decoder's reading checked on the way out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/range_coder.hpp"
#include "codec/stream_coder.hpp"
#include "codec/stream_layout.hpp"
#include "codec/stream_tracker.hpp"
#include "lib/fatal.hpp"

namespace codec {

inline constexpr long kIntsPerBlock = 1 << 16;

// Codes `count` ints with code(coder, tracker, x), the tracker standing
// before x; an int outside the alphabet is refused. `mostBytesPerInt`, the
// dearest int, makes room for a block before its loop, which then never
// grows the bytes.
template <typename CodeInt>
std::vector<std::uint8_t> EncodeByBlocks(const int* ints, long count, const StreamLayout& layout,
                                         std::size_t mostBytesPerInt, CodeInt&& code) {
    std::vector<std::uint8_t> bytes;
    RangeEncoder coder(bytes);
    Tracker tracker(layout);
    for (long start = 0; start < count; start += kIntsPerBlock) {
        const long end = std::min(count, start + kIntsPerBlock);
        tracker.makeRoom(end - start);
        const std::size_t needed = bytes.size() + static_cast<std::size_t>(end - start) * mostBytesPerInt + 8;
        if (bytes.capacity() < needed) bytes.reserve(std::max(needed, 2 * bytes.capacity()));
        for (long n = start; n < end; ++n) {
            const int x = ints[n];
            if (x < 0 || x > kLargestStreamInt) [[unlikely]]
                Fatal("ERROR: the coded stream holds %d at position %ld, outside its alphabet 0 to %d.\n", x, n,
                      kLargestStreamInt);
            code(coder, tracker, x);
            tracker.take(x);
        }
    }
    bytes.reserve(bytes.size() + 8);
    coder.finish();
    return bytes;
}

// Decodes `count` ints with decode(coder, tracker, n) for int n (from 0).
// The ints are had block by block as they are decoded, not as the header
// declares them: bytes that end early cost only what they held.
template <typename DecodeInt>
std::vector<int> DecodeByBlocks(const std::uint8_t* bytes, std::size_t size, long count,
                                const StreamLayout& layout, DecodeInt&& decode) {
    std::vector<int> ints;
    RangeDecoder coder(bytes, size);
    Tracker tracker(layout);
    for (long start = 0; start < count; start += kIntsPerBlock) {
        const long end = std::min(count, start + kIntsPerBlock);
        tracker.makeRoom(end - start);
        ints.resize(static_cast<std::size_t>(end));
        for (long n = start; n < end; ++n) {
            const int x = decode(coder, static_cast<const Tracker&>(tracker), n);
            ints[n] = x;
            tracker.take(x);
            CheckNotOverrun(coder, n + 1, count);
        }
    }
    CheckConsumedExactly(coder, size, count);
    return ints;
}

// A decoded value above the largest a value may be is damage.
inline int CheckedValueInt(int x, long n) {
    if (x > kLargestValueInt) [[unlikely]]
        Fatal("ERROR: the coded data are damaged: int %ld decodes to the value %d, beyond %d.\n", n + 1, x,
              kLargestValueInt);
    return x;
}

}  // namespace codec
