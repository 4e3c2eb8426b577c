#pragma once
#include "lib/geometry/proj_vector.hpp"

// Fill positions 0 to N of `set` by Gauss reduction of the lattice
// {(x, y) : x = m*y mod N} for each m from 1 to N - 1; position 0 is (1, 0)
// and position N is (0, 1). Each reduced vector is turned so that y >= 0.
// Return the largest d over positions 1 to N - 1 (0 when there are none).
// Fatal unless 1 <= N <= 46340.

// Square metric: the usual Euclidean lengths and angles.
double ProjGauss(ProjVector* set, int N);

// Hexagonal metric: (x, y) means x*e1 + y*e2 for unit vectors e1, e2 at 60
// degrees; d is the hexagonal length and theta the Cartesian angle of that
// plane vector. n = 1 + (|x + y/2| + y)(N - 1), except 2N where theta is 90.
double ProjGauss_Hex(ProjVector* set, int N);
