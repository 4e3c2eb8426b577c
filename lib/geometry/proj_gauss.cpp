/*
 * Builds a projection set by reducing, for each m from 1 to N - 1, the lattice basis (N, 0), (m,
 * 1) to a shortest vector. BuildSet runs the loop and fills the records, while Reduce does the
 * lattice work. Both are templates over a metric type, which supplies the inner product, the
 * rounding rule, the two axis records, and the angle and bin count of a reduced vector.
 */
#include "lib/geometry/proj_gauss.hpp"

#include <cmath>
#include <cstdlib>

#include "lib/geometry/angle.hpp"
#include "lib/geometry/set_size.hpp"
#include "lib/geometry/vect.hpp"

namespace {

constexpr double kSqrt3 = 1.7320508075688772;

struct SquareMetric {
    static constexpr const char* kName = "ProjGauss";
    static double Dot(Vect u, Vect v) { return DotProdD(u, v); }
    // Halves to the even neighbour (the default rounding mode).
    static double Round(double q) { return std::nearbyint(q); }
    static ProjVector Horizontal(int N) { return ProjVector{0, 1, 0, 1.0f, 0.0f, N}; }
    static ProjVector Vertical(int N) { return ProjVector{N, 0, 1, 1.0f, 90.0f, N}; }
    static void Describe(ProjVector& r, int N) {
        r.theta = AngleDegrees(r.x, r.y);
        r.n = (std::abs(r.x) + r.y) * (N - 1) + 1;
    }
};

struct HexMetric {
    static constexpr const char* kName = "ProjGauss_Hex";
    static double Dot(Vect u, Vect v) { return DotProd_Hex(u, v); }
    // Halves upward.
    static double Round(double q) { return std::floor(0.5 + q); }
    static ProjVector Horizontal(int N) {
        return ProjVector{0, 1, 0, 1.0f, AngleDegrees(2.0, 0.0), N};
    }
    // The bin count is the general formula at (0, 1), where |x + y/2| + y = 1.5, cut to an
    // integer: N = 4 gives 5.5, stored as 5.
    static ProjVector Vertical(int N) {
        return ProjVector{N, 0, 1, 1.0f, AngleDegrees(1.0, kSqrt3),
                          static_cast<int>(1.0 + 1.5 * (N - 1))};
    }
    // x*e1 + y*e2 lies along (2x + y, sqrt(3) y) in the plane.
    static void Describe(ProjVector& r, int N) {
        r.theta = AngleDegrees(2.0 * r.x + r.y, kSqrt3 * r.y);
        const double x = static_cast<float>(r.x), y = static_cast<float>(r.y);
        const double size = static_cast<float>(N);
        // For (-1, 2) the plane vector is vertical and |x + y/2| + y = 2, so the general formula
        // would give 2N - 1 bins instead of 2N.
        r.n = r.theta == 90.0f ? 2 * N
                               : static_cast<int>(1.0 + (std::fabs(x + y / 2.0) + y) * (size - 1.0));
    }
};

// Gauss reduction of the basis (N, 0), (m, 1): repeatedly shorten u by the
// nearest multiple of v and swap, until u - mu*v is no shorter than v.
template <typename Metric>
Vect Reduce(int N, int m) {
    // Square metric, N = 5, m = 4: (5, 0) and (4, 1) give mu = 1 and w = (1, -1) with L = 2, below
    // 17, so they swap. Next D/V = 1.5 rounds to 2 and L = 13 is not below 2, so the loop stops
    // with (1, -1), turned to (-1, 1).
    Vect u{N, 0}, v{m, 1};
    double U = Metric::Dot(u, u), V = Metric::Dot(v, v);
    for (;;) {
        const double D = Metric::Dot(u, v);
        const double mu = Metric::Round(D / V);
        // Squared length of u - mu*v, expanded from U, V and D, so the vector itself is formed
        // after the test. Stopping on equality makes V fall strictly on every pass, which ends the
        // loop.
        const double L = mu * mu * V - 2.0 * mu * D + U;
        if (L >= V) break;
        const Vect w{static_cast<int>(u.x - mu * v.x), static_cast<int>(u.y - mu * v.y)};
        u = v;
        U = V;
        v = w;
        V = L;
    }
    // The negated vector is in the lattice too and has the same length.
    if (v.y < 0) v = Vect{-v.x, -v.y};
    return v;
}

template <typename Metric>
double BuildSet(ProjVector* set, int N) {
    CheckSetSize(Metric::kName, N, 1);
    set[0] = Metric::Horizontal(N);
    float largest = 0.0f;
    for (int m = 1; m < N; ++m) {
        const Vect v = Reduce<Metric>(N, m);
        ProjVector& r = set[m];
        r.m = m;
        r.x = v.x;
        r.y = v.y;
        r.d = std::sqrt(static_cast<float>(Metric::Dot(v, v)));
        Metric::Describe(r, N);
        if (r.d > largest) largest = r.d;
    }
    set[N] = Metric::Vertical(N);
    return largest;
}

}  // namespace

double ProjGauss(ProjVector* set, int N) { return BuildSet<SquareMetric>(set, N); }

double ProjGauss_Hex(ProjVector* set, int N) { return BuildSet<HexMetric>(set, N); }
