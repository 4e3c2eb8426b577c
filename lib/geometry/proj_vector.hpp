#pragma once
// One direction of a projection set. A projection set for an N x N image is
// an array of N + 1 records, positions 0 to N; as built, position i holds the
// record with m = i, and m identifies the record after any sorting.

struct ProjVector {
    int m;        // index of the direction within the set as built, 0 to N
    int x;        // first component of the direction vector
    int y;        // second component; never negative in a built set
    float d;      // length of the vector in the set's metric
    float theta;  // angle in degrees from the positive first axis, in [0, 180)
    int n;        // number of bins of the projection along (x, y) of an N x N image
};
