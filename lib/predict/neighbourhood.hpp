#pragma once
// The neighbourhood record: thirteen ints filled by the caller before each
// prediction. Cell 0 is a constant 1 that no predictor reads; it keeps the
// sample cells at the indices the cross-correlation of two records expects.

inline constexpr int kW = 1;
inline constexpr int kWW = 2;
inline constexpr int kNEE = 3;
inline constexpr int kNE = 4;
inline constexpr int kN = 5;
inline constexpr int kNW = 6;
inline constexpr int kNWW = 7;
inline constexpr int kNNEE = 8;
inline constexpr int kNNE = 9;
inline constexpr int kNN = 10;
inline constexpr int kNNW = 11;
inline constexpr int kNNWW = 12;
inline constexpr int kNeighbourhoodSize = 13;
