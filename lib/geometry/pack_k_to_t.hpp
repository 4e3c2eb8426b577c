#pragma once
// Wraps a k-theta array into the finite Radon transform of the image: bin j
// of the direction (x, y) with slope m goes to translate (t0 + f j) mod N of
// finite-Radon row m, f the inverse of y modulo N. On return the first
// (N + 1) * N elements of `array` hold the N + 1 finite-Radon rows indexed by
// m; the array must hold the larger of (N + 1) * nMax and (N + 1) * N
// elements. The set is sorted by "theta" (the k-theta row order).
// Fatal unless N is prime and every record has 0 <= m <= N and a y >= 0 that
// is 0 or invertible modulo N.
#include "lib/geometry/proj_vector.hpp"

void PackKtoT(int* array, ProjVector* set, int N);
void PackKtoTFloat(float* array, ProjVector* set, int N);
void PackKtoTDouble(double* array, ProjVector* set, int N);
