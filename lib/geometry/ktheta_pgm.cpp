/*
 * Draws a k-theta array as a grey-scale text picture in two passes: the first finds the range of
 * the values, the second maps them onto 0 to 255 and writes them. Both writers check the bin
 * counts first and create the file only after the range is known. They differ in how a row with
 * fewer than nm bins fills the width: one stretches and rescales it, the other pads it.
 */
#include "lib/geometry/ktheta_pgm.hpp"

#include <cstdio>

#include "lib/fatal.hpp"
#include "lib/geometry/kcalc.hpp"

namespace {

// Lowest and highest value of the grey scale, each from its starting bound.
struct Extremes {
    long A, B;
};

// The integer part of (value - A) * 255 / (B - A), the division in single
// precision. With B == A there is no scale to stretch: 0.
int GreyLevel(long value, Extremes e) {
    if (e.B == e.A) return 0;
    // With A = 0 and B = 200, a value of 50 gives 12750 / 200 = 63.75, drawn as 63.
    return static_cast<int>(static_cast<float>((value - e.A) * 255) / static_cast<float>(e.B - e.A));
}

// Bins scaled by n_i / nm, truncating toward zero.
long Stretched(long value, long n, long nm) { return value * n / nm; }

void CheckBinCounts(const char* routine, const ProjVector* set, int N) {
    if (N < 0) [[unlikely]]
        Fatal("ERROR: %s needs an image size N of at least 0, not %d.\n", routine, N);
    for (int i = 0; i <= N; ++i)
        if (set[i].n < 0) [[unlikely]]
            Fatal("ERROR: %s: the direction at position %d has n = %d.\n", routine, i, set[i].n);
}

FILE* CreatePicture(const char* path, long width, int N, const LineSink& lines) {
    FILE* file = std::fopen(path, "w");
    if (!file) {
        // A file that cannot be created does not end the run: the sink is told, and the null
        // result makes the writer return.
        lines.pictureNotOpened(path);
        return nullptr;
    }
    // The path becomes a comment line of the PGM header, and the height is N + 1, one row per
    // direction.
    std::fprintf(file, "P2\n#%s\n%ld %d\n255\n", path, width, N + 1);
    return file;
}

}  // namespace

void WriteKThetaPGM(const char* path, const int* ktheta, const ProjVector* set, int N, const LineSink& lines) {
    CheckBinCounts("WriteKThetaPGM", set, N);
    const long nm = nMax(set, N);
    lines.largestBinCount(set[0].n);
    // B starts at 0, so the scale reaches up to at least 0: values of -5 and -2 give A = -5 and B
    // = 0.
    Extremes e{100000000, 0};
    for (long i = 0; i <= N; ++i)
        for (long l = 0; l < nm; ++l) {
            // The range is taken from scaled values because the second pass draws scaled values.
            const long v = Stretched(ktheta[i * nm + l], set[i].n, nm);
            if (v > e.B) e.B = v;
            if (v < e.A) e.A = v;
        }
    FILE* file = CreatePicture(path, nm, N, lines);
    if (!file) return;
    for (long i = 0; i <= N; ++i) {
        const long n = set[i].n;
        // With n = 4 and nm = 8, columns 0 and 1 both show element 0 at half its value, so
        // stretching roughly keeps the row's sum.
        for (long l = 0; l < nm; ++l)
            std::fprintf(file, "%d\t", GreyLevel(Stretched(ktheta[i * nm + l * n / nm], n, nm), e));
        std::fprintf(file, "\n");
    }
    std::fclose(file);
}

void WriteNMKThetaPGM(const char* path, const int* ktheta, const ProjVector* set, int N, const LineSink& lines) {
    CheckBinCounts("WriteNMKThetaPGM", set, N);
    const long nm = nMax(set, N);
    lines.largestBinCount(set[0].n);
    Extremes e{1000000, 0};
    // The range covers whole rows, so the elements after a row's n bins count too, although they
    // are not drawn.
    for (long k = 0; k < (N + 1L) * nm; ++k) {
        if (ktheta[k] > e.B) e.B = ktheta[k];
        if (ktheta[k] < e.A) e.A = ktheta[k];
    }
    FILE* file = CreatePicture(path, nm, N, lines);
    if (!file) return;
    for (long i = 0; i <= N; ++i) {
        const long n = set[i].n;
        for (long l = 0; l < n; ++l) std::fprintf(file, "%d\t", GreyLevel(ktheta[i * nm + l], e));
        // 255 is also the level of the largest value, so padding and peak look alike.
        for (long l = n; l < nm; ++l) std::fprintf(file, "255\t");
        std::fprintf(file, "\n");
    }
    std::fclose(file);
}
