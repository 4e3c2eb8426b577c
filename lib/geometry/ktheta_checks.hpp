#pragma once
// Argument checks of the k-theta routines. Each places every read and write
// inside the buffers that the caller sized as documented, or ends the run
// with a message naming the routine and the offending value.
#include "lib/geometry/proj_vector.hpp"

// 1 <= N <= 46340; every record has y >= 0 and n = (|x| + y)(N - 1) + 1, the
// bin count that the transforms rely on; and n <= binLimit.
void CheckKthetaSet(const char* routine, const ProjVector* set, int N, long binLimit);

// The N x N window with top-left pixel (x0, y0) lies in rows of width W.
void CheckWindow(const char* routine, int N, long W, long x0, long y0);

// a mod N in 0 ... N - 1, for a negative a too.
inline long PositiveMod(long a, long N) {
    const long r = a % N;
    return r < 0 ? r + N : r;
}
