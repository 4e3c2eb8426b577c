#pragma once
// Prediction errors to non-negative symbols and back, and the grey-level
// folds that turn a raster of codes into an image about mid-grey and back.
//
// Arithmetic is done in 64 bits; a symbol or value that no longer fits an int
// (only for errors near the int limits) wraps modulo 2^32 instead of
// overflowing.

// Bounded form (ctxcodec, ctxrounds, ctxrounds2): for a true value in 0..M the
// errors -xhat..M - xhat map one to one onto 0..M. UnmapError is its inverse.
namespace remap_bounded {
int remapError(int e, int xhat, int M);
}

// Unbounded form (ctxcode): only the lower end 0 of the value range is known,
// so errors beyond the prediction simply continue the count.
namespace remap_unbounded {
int remapError(int e, int xhat);
// Its inverse for a prediction xhat >= 0 (a clamped one): the error of
// symbol m, for a true value of 0 or more.
int unmapError(int m, int xhat);
}

int UnmapError(int m, int xhat, int M);
// The error of symbol m for a true value outside 0..M, below 0 or above M,
// which the bounded form maps beyond theta whatever its sign, so that
// UnmapError gives the sign of the half xhat lies in.
int UnmapErrorOutside(int m, int xhat, int M, bool below);

// 127 -> 0, 128 -> 1, 126 -> 2, ..., 255 -> 255, 0 -> 254, in place.
void redoCALICGreyLevels(int* values, long count);
void UndoCALICGreyLevels(int* values, long count);

// Dark levels to even symbols, bright ones to odd symbols (128 -> 255,
// 255 -> 1), in place.
void PhaseGreyLevels(int* values, long count);
void RealGreyLevels(int* values, long count);
