#pragma once
// Zero-filled temporary arrays whose allocation failure ends the run with the
// routine's own message instead of an exception of the language.
#include <limits>
#include <new>
#include <vector>

#include "lib/fatal.hpp"

template <typename T>
std::vector<T> ZeroedScratch(long count, const char* failureMessage) {
    if (count < 0 || static_cast<unsigned long>(count) > std::vector<T>().max_size()) [[unlikely]]
        Fatal("%s", failureMessage);
    try {
        return std::vector<T>(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        Fatal("%s", failureMessage);
    }
}

// a * b, or -1 when the product of two non-negative counts leaves a long.
inline long CountProduct(long a, long b) {
    if (a < 0 || b < 0) return -1;
    if (a != 0 && b > std::numeric_limits<long>::max() / a) return -1;
    return a * b;
}
