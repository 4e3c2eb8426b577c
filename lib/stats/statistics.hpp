#pragma once
// Small numeric helpers shared by the predictors and the coders.

// Three-way comparison of the ints that a and b point to (qsort ordering).
int CompareData(const void* a, const void* b);

// Correlation coefficient of x[1..n] and y[1..n] (element 0 is never read);
// stores the least-squares slope of y on x through slope. A series with
// (almost) no spread gives 0 and slope 0. n < 1 gives 0 and slope 0.
double CrossCorrelation(const int* x, const int* y, double* slope, int n);

// The larger (smaller) of two ints; a when they are equal.
inline int MaxInt(int a, int b) { return b > a ? b : a; }
inline int MinInt(int a, int b) { return b < a ? b : a; }

// In-place 3x3 smoothing with the centre weighted twice; border rows and
// columns stay as they are. Already smoothed neighbours (above, left) feed
// the later pixels.
void Mean(int* image, int width, int height);
void MeanFloat(float* image, int width, int height);
