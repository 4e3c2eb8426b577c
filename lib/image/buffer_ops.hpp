#pragma once
// Whole-buffer operations over caller-owned arrays. Sizes are element counts;
// the written buffer always comes first. A count (or a width or height) of
// zero or less changes nothing.

// One element of a complex image buffer: real part first, then imaginary.
struct Complex {
    double re;
    double im;
};

// Copies visit the elements strictly forward, so a copy whose destination lies
// before its source in the same buffer (rolling a window of lines up by one)
// gives the same result as a copy between separate buffers.
void ImageCopy(int* destination, const int* source, long count);
void ImageCopyFloat(float* destination, const float* source, long count);
void ImageCopyDouble(double* destination, const double* source, long count);
void ImageCopyComplex(Complex* destination, const Complex* source, long count);

// The copy for the element type at hand, for code written once over int,
// float and double buffers.
inline void ImageCopyOf(int* destination, const int* source, long count) { ImageCopy(destination, source, count); }
inline void ImageCopyOf(float* destination, const float* source, long count) {
    ImageCopyFloat(destination, source, count);
}
inline void ImageCopyOf(double* destination, const double* source, long count) {
    ImageCopyDouble(destination, source, count);
}
void ImageCopyIntToFloat(float* destination, const int* source, long count);
// Rounds as rint does (by default to nearest, halves to even).
void ImageCopyFloatToInt(int* destination, const float* source, long count);

// first = first OP second, element by element. Integer arithmetic wraps as
// 32-bit two's complement.
void ImageXOR(int* first, const int* second, long count);
void ImageAdd(int* first, const int* second, long count);
void ImageAddFloat(float* first, const float* second, long count);
void ImageAddDouble(double* first, const double* second, long count);
void ImageSubtract(int* first, const int* second, long count);
void ImageSubtractFloat(float* first, const float* second, long count);
void ImageSubtractDouble(double* first, const double* second, long count);

// width x height elements, row after row. The divisions give 0 wherever the
// divisor's magnitude (in double precision) is not above 0.1, or is NaN.
void ImageMultiplyFloat(float* first, const float* second, int width, int height);
void ImageMultiplyDouble(double* first, const double* second, int width, int height);
void ImageDivideFloat(float* first, const float* second, int width, int height);
void ImageDivideDouble(double* first, const double* second, int width, int height);

// `image` holds height rows of width values; afterwards the same memory holds
// width rows of height values. The caller swaps its width and height itself.
// Fatal when the temporary copy cannot be allocated.
void ImageTranspose(int* image, int width, int height);
// destination (width x height elements, distinct from source) receives the
// transpose of source: width rows of height values.
void ImageTransposeCopy(int* destination, const int* source, int width, int height);
