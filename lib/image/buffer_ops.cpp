/*
 * Element-wise loops over flat arrays: copies, conversions, sums, differences, products, quotients
 * and transposition. The public functions are thin typed entries, and the helpers ahead of them
 * hold the rules for overlap, integer wrap, rounding and small divisors. Functions that combine
 * two arrays leave the result in the first. A count or dimension of zero or less leaves the arrays
 * untouched.
 */
#include "lib/image/buffer_ops.hpp"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "lib/fatal.hpp"

namespace {

// A forward element-by-element copy and memmove agree unless the destination
// starts inside the source run after its first element; only then is the
// element loop needed (it replicates the leading elements, as a forward visit does).
template <typename T>
void ForwardCopy(T* destination, const T* source, long count) {
    // Must come before the cast below, which would turn a negative count into a huge unsigned one.
    if (count <= 0) return;
    const auto d = reinterpret_cast<std::uintptr_t>(destination);
    const auto s = reinterpret_cast<std::uintptr_t>(source);
    const auto bytes = static_cast<std::uintptr_t>(count) * sizeof(T);
    // Addresses are compared as integers because ordering pointers into unrelated arrays is
    // unspecified. With {1, 2, 3, 4}, copying three elements from index 0 to index 1 takes the
    // loop and gives {1, 1, 1, 1}; memmove would give {1, 1, 2, 3}.
    if (d <= s || d >= s + bytes) {
        std::memmove(destination, source, bytes);
        return;
    }
    for (long i = 0; i < count; ++i) destination[i] = source[i];
}

// Integer updates in unsigned arithmetic: the same bits as 32-bit two's
// complement, without signed overflow.
inline int WrapAdd(int a, int b) {
    return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}
inline int WrapSubtract(int a, int b) {
    return static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b));
}

// rint, then saturated into int: values outside the int range (and NaN) are
// outside the contract, but must not become undefined conversions.
inline int RoundToInt(float value) {
    // In the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes
    // 4.
    const double r = std::rint(static_cast<double>(value));
    // NaN fails both range comparisons below, so it needs its own test before the cast.
    if (std::isnan(r)) return 0;
    if (r >= 2147483647.0) return INT_MAX;
    if (r <= -2147483648.0) return INT_MIN;
    return static_cast<int>(r);
}

// Widening before the multiplication keeps the product out of int: 50000 x 50000 is 2.5e9, above
// INT_MAX.
inline long ShapeCount(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    return static_cast<long>(width) * height;
}

template <typename T>
void Divide(T* first, const T* second, int width, int height) {
    const long count = ShapeCount(width, height);
    for (long i = 0; i < count; ++i) {
        const T divisor = second[i];
        // A divisor of magnitude 0.1 or less, or NaN, yields 0 instead of a quotient: 3 / 0.5
        // gives 6, but 3 / 0.05 gives 0. The float 0.1f widens to slightly more than 0.1 and so
        // still divides.
        first[i] = std::fabs(static_cast<double>(divisor)) > 0.1 ? first[i] / divisor : T(0);
    }
}

// The strided side is the one whose stride is the smaller dimension.
void Transpose(int* destination, const int* source, int width, int height) {
    // Element (r, c) moves from r*w + c to c*h + r, so the result has rows of length h. For w = 3,
    // h = 2, {1, 2, 3, 4, 5, 6} becomes {1, 4, 2, 5, 3, 6}. The two arrays must not overlap, or
    // elements would be overwritten before they are read.
    const long w = width;
    const long h = height;
    if (w < h) {
        for (long c = 0; c < w; ++c) {
            int* out = destination + c * h;
            for (long r = 0; r < h; ++r) out[r] = source[r * w + c];
        }
    } else {
        for (long r = 0; r < h; ++r) {
            const int* in = source + r * w;
            for (long c = 0; c < w; ++c) destination[c * h + r] = in[c];
        }
    }
}

}  // namespace

void ImageCopy(int* destination, const int* source, long count) {
    ForwardCopy(destination, source, count);
}

void ImageCopyFloat(float* destination, const float* source, long count) {
    ForwardCopy(destination, source, count);
}

void ImageCopyDouble(double* destination, const double* source, long count) {
    ForwardCopy(destination, source, count);
}

void ImageCopyComplex(Complex* destination, const Complex* source, long count) {
    ForwardCopy(destination, source, count);
}

void ImageCopyIntToFloat(float* destination, const int* source, long count) {
    // Every int is exact in double, so the value is rounded once, on the way to float.
    for (long i = 0; i < count; ++i)
        destination[i] = static_cast<float>(static_cast<double>(source[i]));
}

void ImageCopyFloatToInt(int* destination, const float* source, long count) {
    for (long i = 0; i < count; ++i) destination[i] = RoundToInt(source[i]);
}

void ImageXOR(int* first, const int* second, long count) {
    for (long i = 0; i < count; ++i) first[i] ^= second[i];
}

void ImageAdd(int* first, const int* second, long count) {
    for (long i = 0; i < count; ++i) first[i] = WrapAdd(first[i], second[i]);
}

void ImageAddFloat(float* first, const float* second, long count) {
    for (long i = 0; i < count; ++i) first[i] += second[i];
}

void ImageAddDouble(double* first, const double* second, long count) {
    for (long i = 0; i < count; ++i) first[i] += second[i];
}

void ImageSubtract(int* first, const int* second, long count) {
    for (long i = 0; i < count; ++i) first[i] = WrapSubtract(first[i], second[i]);
}

void ImageSubtractFloat(float* first, const float* second, long count) {
    for (long i = 0; i < count; ++i) first[i] -= second[i];
}

void ImageSubtractDouble(double* first, const double* second, long count) {
    for (long i = 0; i < count; ++i) first[i] -= second[i];
}

void ImageMultiplyFloat(float* first, const float* second, int width, int height) {
    const long count = ShapeCount(width, height);
    for (long i = 0; i < count; ++i) first[i] *= second[i];
}

void ImageMultiplyDouble(double* first, const double* second, int width, int height) {
    const long count = ShapeCount(width, height);
    for (long i = 0; i < count; ++i) first[i] *= second[i];
}

void ImageDivideFloat(float* first, const float* second, int width, int height) {
    Divide(first, second, width, height);
}

void ImageDivideDouble(double* first, const double* second, int width, int height) {
    Divide(first, second, width, height);
}

void ImageTranspose(int* image, int width, int height) {
    const long count = ShapeCount(width, height);
    if (count == 0) return;
    // The nothrow form returns null on failure, so the run ends with the message below rather than
    // an exception.
    std::unique_ptr<int[]> copy(new (std::nothrow) int[count]);
    if (!copy) [[unlikely]]
        Fatal("ERROR: Transpose memory could not be allocated for a %dx%d image.\n", width, height);
    // The transposition reads from this copy because its writes land on elements of the image not
    // yet moved.
    ImageCopy(copy.get(), image, count);
    Transpose(image, copy.get(), width, height);
}

// Takes no copy, so unlike ImageTranspose it needs a destination separate from the source, with
// room for width * height elements.
void ImageTransposeCopy(int* destination, const int* source, int width, int height) {
    if (ShapeCount(width, height) == 0) return;
    Transpose(destination, source, width, height);
}
