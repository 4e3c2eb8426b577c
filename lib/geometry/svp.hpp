#pragma once
#include "lib/geometry/vect.hpp"

// Lagrange-Gauss reduction of the two-dimensional lattice spanned by
// basis[0] and basis[1], in place. Afterwards basis[1] is a shortest nonzero
// vector of the lattice (no sign is normalised) and basis[0] the other
// reduced vector. A dependent basis ends with a zero vector in basis[1].
// Fatal when a component lies outside -2^29 ... 2^29.
void SVP(Vect* basis);
