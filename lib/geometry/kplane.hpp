#pragma once
// The k-plane layout: N planes of (N + 1) rows x N values. Row 0 of plane 0
// holds the image row sums. For position i >= 1 of the set (slope m, direction
// (x, y)), each pixel (r, (t + m r) mod N) of the finite-Radon line of
// translate t lies in a bin k of (x, y); it belongs to cell (plane k div N,
// row i, column t). For sets whose directions are the shortest vectors of
// their lattices (ProjGauss), the k-plane array is the Mojette projections
// re-indexed in finite-Radon order, and its planes add up to the
// finite-Radon array (rows in position order).
//
// Kform and KInfo need N*N*(N + 1) ints and every record must carry
// n = (|x| + y)(N - 1) + 1 <= N*N with y >= 0 (Fatal otherwise).
#include "lib/geometry/proj_vector.hpp"

// Clears the array, then sums each pixel into its cell. Returns the largest
// plane index used, at least 1.
int Kform(const ProjVector* set, int* kplanes, const int* image, int N);

// Writes into each cell that a pixel reaches the bin k of that pixel (a later
// pixel of the same cell overwrites an earlier one); row 0 of plane 0 gets
// N - 1 - t. Cells that no pixel reaches keep their contents. Returns the
// largest plane index, at least 1.
int KInfo(const ProjVector* set, int* kindex, int N);

// Inverse finite Radon transform from planes 0 to K: each pixel is the sum of
// its row sum and of the cells of the N lines through it, less the image
// total, divided by N (truncating). Exact for N prime, positions 1 to N
// carrying the slopes 1 to N, and K at least what Kform returned.
// Fatal unless 0 <= K < N.
void Kconstruct(const ProjVector* set, const int* kplanes, int* image, int N, int K);
