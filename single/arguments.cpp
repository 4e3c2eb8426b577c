/*
 * Turns command-line text into ints and refuses sizes a run cannot hold, each refusal ending the
 * run through a fatal message. CheckBufferSizes relies on N having passed CheckImageAndProjections
 * first, since it divides by N + 1.
 */
#include "single/arguments.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "lib/fatal.hpp"

namespace single {

int ReadIntArgument(int argc, char** argv, int position, const char* message) {
    if (position >= argc) FatalArgument("%s", message);
    const char* text = argv[position];
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an older ERANGE would refuse a good
    // number.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // For "12abc" end stops after the digits and 12 is accepted; for "abc" end stays at text. The
    // int limits matter where long is wider.
    if (end == text || errno == ERANGE || value < INT_MIN || value > INT_MAX) FatalArgument("%s", message);
    return static_cast<int>(value);
}

void CheckImageAndProjections(int P, int Q, int N, int minimumN) {
    if (P < 1 || Q < 1)
        Fatal("ERROR: image width P and height Q must be at least 1 (got P = %d, Q = %d).\n", P, Q);
    // Tested before N because no N could pass: Q = 3 with minimumN = 3 would give the empty range
    // 3 to 2.
    if (Q - 1 < minimumN)
        Fatal("ERROR: an image of height Q = %d is too low: N must lie between %d and Q - 1, so Q must be at least %d.\n",
              Q, minimumN, minimumN + 1);
    if (N < minimumN || N > Q - 1)
        Fatal("ERROR: number of projections N = %d is outside the allowed range %d to Q - 1 = %d.\n", N,
              minimumN, Q - 1);
}

void CheckBufferSizes(int P, int Q, int N, long maxBins) {
    const long imageCells = static_cast<long>(P) * Q;
    // Dividing avoids overflow in (N + 1) * maxBins: for N = 7 a slot may hold up to 2147483647 /
    // 8 = 268435455 cells.
    if (imageCells > INT_MAX || maxBins > INT_MAX / (N + 1L))
        Fatal("ERROR: a %d by %d image with N = %d needs buffers of more than %d elements; use a smaller image or N.\n",
              P, Q, N, INT_MAX);
}

}  // namespace single
