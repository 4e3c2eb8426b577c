#pragma once
#include "lib/geometry/proj_vector.hpp"

// Sorts the N + 1 records of `set` in place, ascending by the field that
// `key` names: "m", "x", "y", "xy" (|x*y|), "d", "theta" or "n". Records with
// equal keys keep their relative order. Fatal for any other key.
void ReOrder(ProjVector* set, int N, const char* key);
