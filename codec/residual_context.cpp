#include "codec/residual_context.hpp"

#include <cmath>
#include <cstdlib>

namespace codec {

namespace {

// Residuals this large are the predictor's misses at edges: they would pull
// the weights towards themselves at the cost of every ordinary bin.
constexpr long kLargestFitted = 1024;
// A little ridge, relative to the terms' energy, keeps a system solvable
// where a term is always 0 (no raster before) or two are the same.
constexpr double kRidge = 1e-3;
// Least squares weighed again by 1 / |error|, towards the least absolute
// errors, whose residuals cost fewer bits: 0.3 % smaller files over the
// corpus than the plain least squares; a second reweighting gained 0.05 %
// more for a third more of the fit's time.
constexpr int kReweightings = 1;
// A raster's weights from about this many of its bins at most, in whole
// rows spread evenly: 35 weights need no more (twice as many gained 0.04 %),
// and the fit then costs a small part of the coding however large the image.
constexpr long kFittedBins = 1L << 14;

using Terms = std::array<double, kResidualTerms>;
// The normal equations, the right-hand side in the last column.
using Matrix = std::array<std::array<double, kResidualTerms + 1>, kResidualTerms>;

// Solves by Gauss-Jordan elimination with partial pivoting; 0 for a term
// left undetermined. Plain IEEE steps (no fused multiply-add, see the build),
// so that every build fits the same weights.
Terms Solve(Matrix a) {
    constexpr int n = kResidualTerms;
    constexpr double kTiny = 1e-12;
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        std::swap(a[c], a[pivot]);
        if (std::fabs(a[c][c]) < kTiny) continue;
        for (int r = 0; r < n; ++r) {
            if (r == c) continue;
            const double f = a[r][c] / a[c][c];
            for (int m = c; m <= n; ++m) a[r][m] -= f * a[c][m];
        }
    }
    Terms x{};
    for (int c = 0; c < n; ++c) x[c] = std::fabs(a[c][c]) < kTiny ? 0.0 : a[c][n] / a[c][c];
    return x;
}

Terms SolveWithRidge(Matrix a) {
    double trace = 0;
    for (int p = 0; p < kResidualTerms; ++p) {
        for (int q = 0; q < p; ++q) a[p][q] = a[q][p];
        trace += a[p][p];
    }
    for (int p = 0; p < kResidualTerms; ++p) a[p][p] += kRidge * trace / kResidualTerms + 1e-9;
    return Solve(a);
}

// body(residual, terms, band) for every bin the fit takes: whole rows, one
// in `step` (a step through the bins would see some columns only, which
// the bins of a smooth image tell apart), and none with a term beyond
// kLargestFitted.
template <typename Body>
void ForFittedBins(const ResidualRaster& current, const ResidualRaster& before, Body&& body) {
    const long rows = (current.bins + current.n - 1) / current.n;
    const long step = std::max(1L, current.bins / kFittedBins);
    for (long j = 0; j < rows; j += step) {
        const long first = j * current.n, end = std::min(current.bins, first + current.n);
        for (long b = first; b < end; ++b) {
            const long r = current.cells[b];
            const ResidualTerms t = TermsOf(current, before, b, static_cast<int>(j), static_cast<int>(b - first));
            bool large = std::labs(r) > kLargestFitted;
            for (const long v : t) large = large || std::labs(v) > kLargestFitted;
            if (large) continue;
            Terms x;
            for (int m = 0; m < kResidualTerms; ++m) x[m] = static_cast<double>(t[m]);
            body(static_cast<double>(r), x, WeightBand(HalfOctave(EnergyOf(t))));
        }
    }
}

}  // namespace

RasterWeights FitResidualWeights(const ResidualRaster& current, const ResidualRaster& before) {
    std::array<Terms, kWeightBands> fitted{};
    for (int pass = 0; pass <= kReweightings; ++pass) {
        std::array<Matrix, kWeightBands> a{};
        ForFittedBins(current, before, [&](double r, const Terms& t, int band) {
            const Terms& x = fitted[static_cast<std::size_t>(band)];
            double weight = 1.0;
            if (pass > 0) {
                double p = 0;
                for (int m = 0; m < kResidualTerms; ++m) p += x[m] * t[m];
                weight = 1.0 / std::max(std::fabs(r - p), 1.0);
            }
            Matrix& m = a[static_cast<std::size_t>(band)];
            for (int p = 0; p < kResidualTerms; ++p) {
                const double wt = weight * t[p];
                for (int q = p; q < kResidualTerms; ++q) m[p][q] += wt * t[q];
                m[p][kResidualTerms] += wt * r;
            }
        });
        for (int band = 0; band < kWeightBands; ++band)
            fitted[static_cast<std::size_t>(band)] = SolveWithRidge(a[static_cast<std::size_t>(band)]);
    }
    RasterWeights weights{};
    for (int band = 0; band < kWeightBands; ++band) {
        for (int p = 0; p < kResidualTerms; ++p) {
            const double scaled = std::round(fitted[static_cast<std::size_t>(band)][p] * (1 << kWeightBits));
            weights[static_cast<std::size_t>(band)][p] =
                static_cast<int>(std::clamp(scaled, -static_cast<double>(kLargestWeight), static_cast<double>(kLargestWeight)));
        }
    }
    return weights;
}

}  // namespace codec
