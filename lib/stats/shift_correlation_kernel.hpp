#pragma once
// The lane kernel of shift_correlation.hpp, included by two sources: one
// built for baseline x86-64 and one with AVX2 enabled. It uses GCC's vector
// extensions only (elementwise IEEE operations), so both builds do the same
// operations on every lane; neither may contract them into fused
// multiply-adds (the library is built with -ffp-contract=off, and the AVX2
// source does not enable FMA).
//
// Everything here has internal linkage: the two inclusions must not share
// one out-of-line copy.
#include <immintrin.h>

#include "lib/stats/shift_correlation.hpp"

// The lane vectors are passed between inline functions of this file only, so
// their ABI with and without AVX does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

using shift_correlation::kCells;
using shift_correlation::kLaneBlock;
using shift_correlation::kRowStride;

using Lanes = double __attribute__((vector_size(kLaneBlock * sizeof(double))));
using IntLanes = int __attribute__((vector_size(kLaneBlock * sizeof(int))));
using BitLanes = long long __attribute__((vector_size(kLaneBlock * sizeof(double))));
static_assert(kLaneBlock == 4, "the square roots below take four lanes");

constexpr int kMaxBlocks = shift_correlation::kLaneChunk / kLaneBlock;

// Where cell i of a record lies in the reversed rows (lane 0).
constexpr int kCellStart[kCells + 1] = {
    0,
    0 * kRowStride + 3,  // W
    0 * kRowStride + 4,  // WW
    1 * kRowStride + 0,  // NEE
    1 * kRowStride + 1,  // NE
    1 * kRowStride + 2,  // N
    1 * kRowStride + 3,  // NW
    1 * kRowStride + 4,  // NWW
    2 * kRowStride + 0,  // NNEE
    2 * kRowStride + 1,  // NNE
    2 * kRowStride + 2,  // NN
    2 * kRowStride + 3,  // NNW
    2 * kRowStride + 4,  // NNWW
};

inline Lanes LoadCells(const int* cells) {
    IntLanes v;
    __builtin_memcpy(&v, cells, sizeof v);
    return __builtin_convertvector(v, Lanes);
}

inline Lanes Broadcast(double x) { return Lanes{} + x; }

// The correctly rounded square root of each lane, as std::sqrt gives it.
inline Lanes SquareRoots(Lanes v) {
#ifdef __AVX__
    return _mm256_sqrt_pd(v);
#else
    const __m128d low = _mm_sqrt_pd(__m128d{v[0], v[1]});
    const __m128d high = _mm_sqrt_pd(__m128d{v[2], v[3]});
    return Lanes{low[0], low[1], high[0], high[1]};
#endif
}

// std::fabs of each lane: the sign bit cleared.
inline Lanes Magnitudes(Lanes v) {
    return reinterpret_cast<Lanes>(reinterpret_cast<BitLanes>(v) & 0x7fffffffffffffffLL);
}

// CrossCorrelation's loop and closing lines, its x the window and its y each
// candidate, for `blocks` vectors of lanes. The window's lines run once,
// beside the lanes' own in the same loop, and all the vectors step through
// the cells together, so that the chains of dependent divisions overlap. A
// fixed count (kBlocks > 0) keeps the running sums in registers. The sum of
// cross terms needs no running mean: its terms are added up after the loop,
// in the same order, from the deviations kept.
template <int kBlocks>
inline void BlockKernel(const int* x, const int* rows, int blocks, double* out) {
    constexpr int n = kCells;
    constexpr int kRoom = kBlocks > 0 ? kBlocks : kMaxBlocks;
    if constexpr (kBlocks > 0) blocks = kBlocks;
    Lanes meanY[kRoom], syy[kRoom];
    Lanes dys[n + 1][kRoom];
    double dxs[n + 1];
    for (int b = 0; b < blocks; ++b) {
        meanY[b] = LoadCells(rows + kCellStart[1] + b * kLaneBlock);
        syy[b] = Broadcast(0.0);
    }
    double sxx = 0.0;
    double mean_x = x[1];
#pragma GCC unroll 16
    for (int i = 2; i <= n; ++i) {
        const double w = (i - 1.0) / i;
        const double dx = x[i] - mean_x;
        sxx += dx * dx * w;
        mean_x += dx / i;
        dxs[i] = dx;
        for (int b = 0; b < blocks; ++b) {
            const Lanes dy = LoadCells(rows + kCellStart[i] + b * kLaneBlock) - meanY[b];
            syy[b] += dy * dy * w;
            meanY[b] += dy / static_cast<double>(i);
            dys[i][b] = dy;
        }
    }
    const double sd_x = __builtin_sqrt(sxx / n);
    const Lanes sdX = Broadcast(sd_x);
    for (int b = 0; b < blocks; ++b) {
        Lanes sxy = Broadcast(0.0);
#pragma GCC unroll 16
        for (int i = 2; i <= n; ++i) {
            const double w = (i - 1.0) / i;
            sxy += dxs[i] * dys[i][b] * w;
        }
        const Lanes sdY = SquareRoots(syy[b] / static_cast<double>(n));
        const Lanes c = sxy / static_cast<double>(n);
        const Lanes correlation = c / (sdX * sdY);
        const Lanes result = Magnitudes(sdX * sdY) > 0.001 ? correlation : Broadcast(0.0);
        __builtin_memcpy(out + b * kLaneBlock, &result, sizeof result);
    }
}

inline void CorrelationKernel(const int* x, const int* rows, int lanes, double* out) {
    const int blocks = (lanes + kLaneBlock - 1) / kLaneBlock;
    switch (blocks) {
        case 1: return BlockKernel<1>(x, rows, blocks, out);
        case 2: return BlockKernel<2>(x, rows, blocks, out);
        case 3: return BlockKernel<3>(x, rows, blocks, out);
        case 4: return BlockKernel<4>(x, rows, blocks, out);
        default: return BlockKernel<0>(x, rows, blocks, out);
    }
}

}  // namespace
