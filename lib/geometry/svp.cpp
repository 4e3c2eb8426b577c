#include "lib/geometry/svp.hpp"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "lib/fatal.hpp"

namespace {

// Within this bound every squared length, inner product and mu*v below fits
// in 64 bits exactly, and every reduced component fits in an int again.
constexpr long kComponentLimit = 1L << 29;

struct Wide {
    long x, y;
};

long Dot(Wide u, Wide v) { return u.x * v.x + u.y * v.y; }

void CheckComponents(Vect v) {
    if (std::labs(v.x) > kComponentLimit || std::labs(v.y) > kComponentLimit) [[unlikely]]
        Fatal("ERROR: SVP needs basis components within -%ld ... %ld, not (%d, %d).\n",
              kComponentLimit, kComponentLimit, v.x, v.y);
}

}  // namespace

void SVP(Vect* basis) {
    CheckComponents(basis[0]);
    CheckComponents(basis[1]);
    Wide u{basis[0].x, basis[0].y}, v{basis[1].x, basis[1].y};
    long U = Dot(u, u), V = Dot(v, v);
    if (U < V) {
        std::swap(u, v);
        std::swap(U, V);
    }
    // A zero second vector (a dependent basis) has nothing left to reduce by.
    while (V > 0) {
        const long D = Dot(u, v);
        // The quotient is formed in single precision; halves go to the even neighbour.
        const long mu = std::lrint(static_cast<float>(D) / static_cast<float>(V));
        const long L = mu * mu * V + U - 2 * mu * D;
        const Wide w{u.x - mu * v.x, u.y - mu * v.y};
        if (L < V) {
            u = v;
            U = V;
            v = w;
            V = L;
        } else if (L < U) {
            u = w;
            U = Dot(u, u);
        } else {
            break;
        }
    }
    basis[0] = Vect{static_cast<int>(u.x), static_cast<int>(u.y)};
    basis[1] = Vect{static_cast<int>(v.x), static_cast<int>(v.y)};
}
