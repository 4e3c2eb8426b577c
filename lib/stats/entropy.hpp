#pragma once
// Zeroth-order entropy of a run of ints, the figure behind every compression
// ratio the programs report.

// Returns the entropy in bits per value and prints the entropy block
// (count, range, symbols, sum of probabilities, entropy, 2 ^ entropy).
// The values are left untouched. A count of 0 or less prints a block with
// 0 data points, range 0 to 0 and 0 symbols and returns 0.
// Cost: a histogram table when the range of the values is small, else one
// sort of a copy; linear passes otherwise, whatever the range.
double Entropy(const int* values, long count);
