#pragma once
#include "lib/geometry/proj_vector.hpp"

// `rows` holds N + 1 rows of rowLength elements, one per record of `set`,
// laid out in the set's order by fromKey (ties by theta). Afterwards the rows
// are in the set's order by toKey, and `set` itself is sorted by toKey.
// Well defined when fromKey and toKey each separate all records; Fatal for a
// key that ReOrder refuses, a negative rowLength, or when the scratch copies
// cannot be allocated.
void ReArrangeRows(int* rows, ProjVector* set, long rowLength, int N, const char* fromKey,
                   const char* toKey);
void ReArrangeRowsFloat(float* rows, ProjVector* set, long rowLength, int N, const char* fromKey,
                        const char* toKey);
void ReArrangeRowsDouble(double* rows, ProjVector* set, long rowLength, int N,
                         const char* fromKey, const char* toKey);
