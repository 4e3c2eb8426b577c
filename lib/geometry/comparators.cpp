/*
 * Three-way comparators over two record types, all reduced to one template: each casts its untyped
 * pointers, picks or computes a key, and hands both keys to Order. The cast is unchecked, so a
 * comparator must only be given arrays of its own record type.
 */
#include "lib/geometry/comparators.hpp"

#include "lib/geometry/proj_vector.hpp"
#include "lib/geometry/vect.hpp"

namespace {

// Both tests fail for a NaN, which therefore compares equal.
template <typename Key>
int Order(Key a, Key b) {
    // The difference of two truth values: 3 against 5 gives 0 - 1 = -1. Unlike a - b, it cannot
    // overflow.
    return (a > b) - (a < b);
}

const ProjVector& P(const void* p) { return *static_cast<const ProjVector*>(p); }
const Vect& V(const void* p) { return *static_cast<const Vect*>(p); }

// |x*y| in 64 bits: exact for every pair of ints, where a 32-bit product
// would overflow for large components.
long AbsXY(const ProjVector& r) {
    const long product = static_cast<long>(r.x) * r.y;
    return product < 0 ? -product : product;
}

}  // namespace

int Comparem(const void* a, const void* b) { return Order(P(a).m, P(b).m); }
int Comparex(const void* a, const void* b) { return Order(P(a).x, P(b).x); }
int Comparey(const void* a, const void* b) { return Order(P(a).y, P(b).y); }
// Signs are ignored, so (-3, 2) and (1, 6) tie at 6.
int Comparexy(const void* a, const void* b) { return Order(AbsXY(P(a)), AbsXY(P(b))); }
int Compared(const void* a, const void* b) { return Order(P(a).d, P(b).d); }
int Comparetheta(const void* a, const void* b) { return Order(P(a).theta, P(b).theta); }
int Comparen(const void* a, const void* b) { return Order(P(a).n, P(b).n); }

// Narrowing can make distinct keys tie: 16777217 becomes 16777216 in single precision.
int CompareVectX(const void* a, const void* b) {
    return Order(static_cast<float>(V(a).x), static_cast<float>(V(b).x));
}
int CompareVectY(const void* a, const void* b) {
    return Order(static_cast<float>(V(a).y), static_cast<float>(V(b).y));
}
int CompareVectL(const void* a, const void* b) {
    return Order(static_cast<float>(DotProd(V(a), V(a))), static_cast<float>(DotProd(V(b), V(b))));
}
