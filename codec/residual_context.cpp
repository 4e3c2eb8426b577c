#include "codec/residual_context.hpp"

#include <cmath>
#include <cstdlib>

namespace codec {

namespace {

// Residuals this large are the predictor's misses at edges: they would pull
// the weights towards themselves at the cost of every ordinary bin.
constexpr long kLargestFitted = 1024;
// A little ridge, relative to the terms' energy, keeps the system solvable
// when a term is always 0 (no raster before) or two are the same.
constexpr double kRidge = 1e-3;

using Matrix = std::array<std::array<double, kResidualTerms + 1>, kResidualTerms>;

// Solves the normal equations (the last column holds the right-hand side)
// by Gauss-Jordan elimination with partial pivoting; 0 for a term left
// undetermined.
std::array<double, kResidualTerms> Solve(Matrix a) {
    constexpr int n = kResidualTerms;
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        std::swap(a[c], a[pivot]);
        if (std::fabs(a[c][c]) < 1e-12) continue;
        for (int r = 0; r < n; ++r) {
            if (r == c) continue;
            const double f = a[r][c] / a[c][c];
            for (int m = c; m <= n; ++m) a[r][m] -= f * a[c][m];
        }
    }
    std::array<double, n> x{};
    for (int c = 0; c < n; ++c) x[c] = std::fabs(a[c][c]) < 1e-12 ? 0.0 : a[c][n] / a[c][c];
    return x;
}

}  // namespace

ResidualWeights FitResidualWeights(const ResidualRaster& current, const ResidualRaster& before) {
    Matrix a{};
    int j = 0, k = 0;
    for (long b = 0; b < current.bins; ++b) {
        const long r = current.cells[b];
        const ResidualTerms t = TermsOf(current, before, b, j, k);
        if (++k == current.n) {
            k = 0;
            ++j;
        }
        if (std::labs(r) > kLargestFitted) continue;
        bool large = false;
        for (const long v : t) large = large || std::labs(v) > kLargestFitted;
        if (large) continue;
        for (int p = 0; p < kResidualTerms; ++p) {
            for (int q = p; q < kResidualTerms; ++q) a[p][q] += static_cast<double>(t[p]) * static_cast<double>(t[q]);
            a[p][kResidualTerms] += static_cast<double>(t[p]) * static_cast<double>(r);
        }
    }
    double trace = 0;
    for (int p = 0; p < kResidualTerms; ++p) {
        for (int q = 0; q < p; ++q) a[p][q] = a[q][p];
        trace += a[p][p];
    }
    for (int p = 0; p < kResidualTerms; ++p) a[p][p] += kRidge * trace / kResidualTerms + 1e-9;
    const std::array<double, kResidualTerms> x = Solve(a);
    ResidualWeights weights{};
    for (int p = 0; p < kResidualTerms; ++p) {
        const double scaled = std::round(x[p] * (1 << kWeightBits));
        weights[p] = static_cast<int>(std::clamp(scaled, -static_cast<double>(kLargestWeight),
                                                 static_cast<double>(kLargestWeight)));
    }
    return weights;
}

}  // namespace codec
