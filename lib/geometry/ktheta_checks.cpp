/*
 * Validates a projection set or a window position before a transform uses it to index its buffers,
 * and ends the run through Fatal at the first rule broken. For a set, the size is checked before
 * any record is read, then each record in turn for the sign of y, its bin count and the limit.
 */
#include "lib/geometry/ktheta_checks.hpp"

#include <cstdlib>

#include "lib/fatal.hpp"
#include "lib/geometry/set_size.hpp"

void CheckKthetaSet(const char* routine, const ProjVector* set, int N, long binLimit) {
    CheckSetSize(routine, N, 1);
    for (int i = 0; i <= N; ++i) {
        const ProjVector& r = set[i];
        if (r.y < 0) [[unlikely]]
            Fatal("ERROR: %s: the direction (%d, %d) at position %d has y < 0.\n", routine, r.x,
                  r.y, i);
        // labs makes the sum and the product long rather than int. For (-2, 3) and N = 5 the
        // result is 5 * 4 + 1 = 21.
        const long bins = (std::labs(r.x) + r.y) * static_cast<long>(N - 1) + 1;
        if (r.n != bins) [[unlikely]]
            Fatal("ERROR: %s: the direction (%d, %d) at position %d has n = %d, but an image of "
                  "size %d gives it %ld bins.\n",
                  routine, r.x, r.y, i, r.n, N, bins);
        if (r.n > binLimit) [[unlikely]]
            Fatal("ERROR: %s: the direction (%d, %d) at position %d has %d bins, more than the "
                  "%ld that a k-plane array of size %d holds.\n",
                  routine, r.x, r.y, i, r.n, binLimit, N);
    }
}

void CheckWindow(const char* routine, int N, long W, long x0, long y0) {
    // The image height is not a parameter, so the caller must ensure that rows y0 to y0 + N - 1
    // exist.
    if (x0 < 0 || y0 < 0 || x0 + N > W) [[unlikely]]
        Fatal("ERROR: %s: the %d x %d window at (%ld, %ld) does not fit in an image of width "
              "%ld.\n",
              routine, N, N, x0, y0, W);
}
