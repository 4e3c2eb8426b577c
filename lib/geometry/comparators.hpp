#pragma once
// Sort comparators in the shape the C library sort expects: two pointers to
// records, 1 when the first is greater, -1 when it is smaller, 0 otherwise.
// A floating key that is not a number compares equal to everything.

// ProjVector keys: m, x, y, |x*y|, d, theta, n.
int Comparem(const void* a, const void* b);
int Comparex(const void* a, const void* b);
int Comparey(const void* a, const void* b);
int Comparexy(const void* a, const void* b);
int Compared(const void* a, const void* b);
int Comparetheta(const void* a, const void* b);
int Comparen(const void* a, const void* b);

// Vect keys, each compared after conversion to single precision: x, y, and
// the squared length x*x + y*y (from DotProd).
int CompareVectX(const void* a, const void* b);
int CompareVectY(const void* a, const void* b);
int CompareVectL(const void* a, const void* b);
