#include "lib/geometry/pack_k_to_t.hpp"

#include <vector>

#include "lib/fatal.hpp"
#include "lib/geometry/kcalc.hpp"
#include "lib/geometry/ktheta_checks.hpp"
#include "lib/geometry/ktheta_projection.hpp"
#include "lib/geometry/reorder.hpp"
#include "lib/geometry/scratch.hpp"
#include "lib/geometry/set_size.hpp"
#include "lib/image/buffer_ops.hpp"

namespace {

bool IsPrime(int N) {
    if (N < 2) return false;
    for (long d = 2; d * d <= N; ++d)
        if (N % d == 0) return false;
    return true;
}

// The inverse of y modulo a prime N, in 1 ... N - 1 (y not a multiple of N):
// the same f as the search over 1, 1 + N, 1 + 2N, ... for a multiple of y.
long InverseModulo(long y, long N) {
    long r0 = N, r1 = y % N, s0 = 0, s1 = 1;
    while (r1 != 0) {
        const long q = r0 / r1;
        const long r2 = r0 - q * r1, s2 = s0 - q * s1;
        r0 = r1;
        r1 = r2;
        s0 = s1;
        s1 = s2;
    }
    return PositiveMod(s0, N);
}

// A y without an inverse would make the search for f endless, and an m
// outside 0 ... N would name a finite-Radon row that does not exist.
void CheckPackable(const char* routine, const ProjVector* set, int N) {
    CheckSetSize(routine, N, 1);
    if (!IsPrime(N)) [[unlikely]]
        Fatal("ERROR: %s: N = %d is not prime, so the set cannot be packed into finite Radon "
              "rows.\n",
              routine, N);
    for (int i = 0; i <= N; ++i) {
        const ProjVector& r = set[i];
        if (r.y < 0 || (r.y > 0 && r.y % N == 0)) [[unlikely]]
            Fatal("ERROR: %s: the direction (%d, %d) at position %d has y = %d, which has no "
                  "inverse modulo %d.\n",
                  routine, r.x, r.y, i, r.y, N);
        if (r.m < 0 || r.m > N) [[unlikely]]
            Fatal("ERROR: %s: the direction (%d, %d) at position %d has m = %d, outside 0 ... "
                  "%d.\n",
                  routine, r.x, r.y, i, r.m, N);
    }
}

template <typename T>
void Pack(const char* routine, T* array, ProjVector* set, int N) {
    CheckPackable(routine, set, N);
    const long nm = nMax(set, N);
    ReOrder(set, N, "theta");
    const long size = N;
    std::vector<T> radon =
        ZeroedScratch<T>((size + 1) * size, "ERROR: Buffer Memory could not be allocated.\n");
    for (long i = 0; i <= size; ++i) {
        const ProjVector& d = set[i];
        long f = d.y == 0 ? 1 : InverseModulo(d.y, size);
        long t = PositiveMod(d.m, size);
        // Bins of x < 0 (and of the horizontal direction) run the other way.
        if (d.x < 0 || d.y == 0) {
            f = size - f;
            t = PositiveMod(d.m - 1L, size);
        }
        const T* bins = array + i * nm;
        T* line = radon.data() + d.m * size;
        for (long j = 0; j < d.n; ++j) {
            Accumulate(line[t], bins[j]);
            t += f;
            if (t >= size) t -= size;
        }
    }
    ImageCopyOf(array, radon.data(), (size + 1) * size);
}

}  // namespace

void PackKtoT(int* array, ProjVector* set, int N) { Pack("PackKtoT", array, set, N); }

void PackKtoTFloat(float* array, ProjVector* set, int N) { Pack("PackKtoTFloat", array, set, N); }

void PackKtoTDouble(double* array, ProjVector* set, int N) {
    Pack("PackKtoTDouble", array, set, N);
}
