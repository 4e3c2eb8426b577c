#pragma once
// Bin numbering of the k-theta transforms. For a direction (x, y), y >= 0,
// of an N x N image, pixel (r, c) (row r from the top, column c from the
// left) lies in bin
//   k = x (N - 1 - r) + y c                when x >= 0,
//   k = |x| (N - 1 - r) + y (N - 1 - c)    when x < 0,
// so that k runs from 0 to n - 1 with n = (|x| + y)(N - 1) + 1.
#include "lib/geometry/proj_vector.hpp"

// The bin of the pixel at `index` (= r*N + c); only x and y of the record count.
inline long Kcalc(long index, ProjVector direction, int N) {
    const long r = index / N, c = index % N;
    if (direction.x >= 0) return direction.x * (N - 1 - r) + direction.y * c;
    return -static_cast<long>(direction.x) * (N - 1 - r) + direction.y * (N - 1 - c);
}

// The largest n over positions 0 to N of `set`; 0 when none is positive.
int nMax(const ProjVector* set, int N);
