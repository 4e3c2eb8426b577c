#pragma once
// Zeroth-order entropy of a run of ints, the figure behind every compression
// ratio the programs report.

// What the programs report of a run of values: its count, range, number of
// distinct values, the sum of their probabilities and the entropy in bits
// per value (the programs print it as the entropy block, with 2 ^ entropy).
struct EntropyBlock {
    long count = 0;
    int smallest = 0, largest = 0;
    long symbols = 0;
    double sum = 0.0;
    double entropy = 0.0;
};

// The block of `count` values, left untouched. A count of 0 or less gives
// 0 data points, range 0 to 0, 0 symbols and entropy 0.
// Cost: a histogram table when the range of the values is small, else one
// sort of a copy; linear passes otherwise, whatever the range.
EntropyBlock MeasureEntropy(const int* values, long count);

// The entropy in bits per value alone.
double Entropy(const int* values, long count);
