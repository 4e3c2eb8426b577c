#pragma once
#include "lib/geometry/proj_vector.hpp"

// Fills positions 0 to N of `set` by exhaustive search: for each index i from
// 1 to N the shortest (x, y), 1 <= y <= 2*sqrt(N), with x = i*y modulo N taken
// in [-N/2, N - 1 - N/2]; among vectors of equal length the smallest y wins.
// Returns the largest d over positions 1 to N. Fatal unless 2 <= N <= 46340.
float ProjInfo(ProjVector* set, int N);
