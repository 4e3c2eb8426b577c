#pragma once
// Mojette projections of an N x N image along the N + 1 directions of a
// projection set, laid out as a k-theta array: N + 1 rows of nMax(set, N)
// elements, row i holding bins 0 to n_i - 1 of the direction at position i,
// the rest 0. The set is first sorted by "theta", so the rows run in order of
// increasing angle. Every record must carry n = (|x| + y)(N - 1) + 1 with
// y >= 0, as the set builders give; anything else is refused (Fatal).
#include "lib/geometry/proj_vector.hpp"

void KthTransform(int* ktheta, const int* image, ProjVector* set, int N);
void KthTransformFloat(float* ktheta, const float* image, ProjVector* set, int N);
void KthTransformDouble(double* ktheta, const double* image, ProjVector* set, int N);

// The same over the N x N window whose top-left pixel is (x0, y0) of an image
// whose rows are W elements long. Fatal when the window leaves the rows.
void KthTransWindow(int* ktheta, int N, const int* image, long W, ProjVector* set, int x0, int y0);
