#pragma once
#include "lib/geometry/proj_vector.hpp"

// The Mojette projections of an N x N image in the set's own order (the set
// is not sorted), walked along finite-Radon lines: row 0 holds the image row
// sums in row order, and row i >= 1 (stride nMax) the projection along the
// direction at position i, each pixel's bin from Kcalc. `array` must hold
// N*N*(N + 1) ints, all of which are cleared. Returns nMax. Every record must
// carry n = (|x| + y)(N - 1) + 1 <= N*N with y >= 0 (Fatal otherwise).
int KTheta(ProjVector* set, int* array, const int* image, int N);
