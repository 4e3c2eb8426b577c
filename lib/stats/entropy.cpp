#include "lib/stats/entropy.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "lib/fatal.hpp"
#include "lib/image/buffer_ops.hpp"

namespace {

// Below this many values a comparison sort beats the fixed cost of the
// radix passes' histograms.
constexpr long kRadixThreshold = 2048;

std::unique_ptr<int[]> AllocateCopy(long count) {
    std::unique_ptr<int[]> buffer(new (std::nothrow) int[count]);
    if (!buffer) [[unlikely]]
        Fatal("ERROR: Data copy memory could not be allocated.\n");
    return buffer;
}

// Least-significant-digit radix sort on bytes, with the sign bit flipped so
// that unsigned byte order is signed int order. A byte position on which all
// values agree (the high bytes of small residuals) costs only its histogram.
// The result is the same ascending order that any sort gives.
void RadixSort(int* values, long count) {
    std::unique_ptr<int[]> scratch = AllocateCopy(count);
    long histogram[4][256] = {};
    for (long i = 0; i < count; ++i) {
        const std::uint32_t key = static_cast<std::uint32_t>(values[i]) ^ 0x80000000u;
        ++histogram[0][key & 0xff];
        ++histogram[1][(key >> 8) & 0xff];
        ++histogram[2][(key >> 16) & 0xff];
        ++histogram[3][key >> 24];
    }
    int* from = values;
    int* to = scratch.get();
    for (int digit = 0; digit < 4; ++digit) {
        long* counts = histogram[digit];
        const int shift = 8 * digit;
        const std::uint32_t first = ((static_cast<std::uint32_t>(from[0]) ^ 0x80000000u) >> shift) & 0xff;
        if (counts[first] == count) continue;
        long offset = 0;
        for (int b = 0; b < 256; ++b) {
            const long n = counts[b];
            counts[b] = offset;
            offset += n;
        }
        for (long i = 0; i < count; ++i) {
            const std::uint32_t key = static_cast<std::uint32_t>(from[i]) ^ 0x80000000u;
            to[counts[(key >> shift) & 0xff]++] = from[i];
        }
        std::swap(from, to);
    }
    if (from != values) ImageCopy(values, from, count);
}

// Adds one histogram entry of n values out of total; entries must come in
// ascending order of value so the sums add up in the same order as over a
// stored histogram.
struct Accumulator {
    double total;
    long symbols = 0;
    double sum = 0.0;
    double h = 0.0;

    void Add(long n) {
        const double p = static_cast<double>(n) / total;
        sum += p;
        h += p * std::log2(1.0 / p);
        ++symbols;
    }
};

// Values whose range is at most this many times their count (or within
// kSmallRange) are counted in a table indexed by value instead of sorted:
// the same entries in the same order, in two linear passes.
constexpr long kTableRangePerValue = 1;
constexpr long kSmallRange = 1L << 16;

Accumulator CountByTable(const int* values, long count, int smallest, long range) {
    std::unique_ptr<long[]> table(new (std::nothrow) long[range]());
    if (!table) [[unlikely]]
        Fatal("ERROR: Histogram memory could not be allocated.\n");
    for (long i = 0; i < count; ++i) ++table[static_cast<long>(values[i]) - smallest];
    Accumulator a{static_cast<double>(count)};
    for (long v = 0; v < range; ++v)
        if (table[v] != 0) a.Add(table[v]);
    return a;
}

Accumulator CountBySorting(const int* values, long count) {
    std::unique_ptr<int[]> sorted = AllocateCopy(count);
    ImageCopy(sorted.get(), values, count);
    if (count < kRadixThreshold)
        std::sort(sorted.get(), sorted.get() + count);
    else
        RadixSort(sorted.get(), count);
    // Each run of equal values is one histogram entry.
    Accumulator a{static_cast<double>(count)};
    long start = 0;
    for (long k = 1; k <= count; ++k) {
        if (k < count && sorted[k] == sorted[k - 1]) continue;
        a.Add(k - start);
        start = k;
    }
    return a;
}

}  // namespace

EntropyBlock MeasureEntropy(const int* values, long count) {
    if (count <= 0) return {};
    int smallest = values[0];
    int largest = values[0];
    for (long i = 1; i < count; ++i) {
        smallest = std::min(smallest, values[i]);
        largest = std::max(largest, values[i]);
    }
    const long range = static_cast<long>(largest) - smallest + 1;
    const Accumulator a = range <= kSmallRange || range <= count * kTableRangePerValue
                              ? CountByTable(values, count, smallest, range)
                              : CountBySorting(values, count);
    return {count, smallest, largest, a.symbols, a.sum, a.h};
}

double Entropy(const int* values, long count) { return MeasureEntropy(values, count).entropy; }
