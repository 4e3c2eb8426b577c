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

// Where cell i of a record lies in the reversed rows (lane 0): its row and
// its column there.
constexpr int kCellRow[kCells + 1] = {0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2};
//                                       W  WW NEE NE N NW NWW NNEE ... NNWW
constexpr int kCellColumn[kCells + 1] = {0, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4};

constexpr long CellStart(int i, long rowStride) { return kCellRow[i] * rowStride + kCellColumn[i]; }

inline Lanes LoadCells(const int* cells) {
    IntLanes v;
    __builtin_memcpy(&v, cells, sizeof v);
    return __builtin_convertvector(v, Lanes);
}

inline Lanes LoadLanes(const double* values) {
    Lanes v;
    __builtin_memcpy(&v, values, sizeof v);
    return v;
}

inline void StoreLanes(double* values, Lanes v) { __builtin_memcpy(values, &v, sizeof v); }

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
        meanY[b] = LoadCells(rows + CellStart(1, kRowStride) + b * kLaneBlock);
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
            const Lanes dy = LoadCells(rows + CellStart(i, kRowStride) + b * kLaneBlock) - meanY[b];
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

// SearchRow's candidates: the candidate's lines of CrossCorrelation's loop
// (BlockKernel's meanY, syy and dys) and its spread sd_y, for `count`
// positions of the rows.
inline void CandidateSidesKernel(const int* rows, long rowStride, int count, double* sides, long stride) {
    constexpr int n = kCells;
    for (int q = 0; q < count; q += kLaneBlock) {
        Lanes meanY = LoadCells(rows + CellStart(1, rowStride) + q);
        Lanes syy = Broadcast(0.0);
#pragma GCC unroll 16
        for (int i = 2; i <= n; ++i) {
            const double w = (i - 1.0) / i;
            const Lanes dy = LoadCells(rows + CellStart(i, rowStride) + q) - meanY;
            syy += dy * dy * w;
            meanY += dy / static_cast<double>(i);
            StoreLanes(sides + (i - 1) * stride + q, dy);
        }
        StoreLanes(sides + q, SquareRoots(syy / static_cast<double>(n)));
    }
}

// Cell i of the records k ... k + 3, as lanes.
inline Lanes LoadRecordCells(const int* records, int i) {
    constexpr int r = shift_correlation::SearchRow::kRecord;
    return Lanes{static_cast<double>(records[i]), static_cast<double>(records[r + i]),
                 static_cast<double>(records[2 * r + i]), static_cast<double>(records[3 * r + i])};
}

// SearchRow's windows: the window's lines of the loop (BlockKernel's mean_x,
// sxx and dxs) and its spread sd_x, four windows side by side.
inline void WindowSidesKernel(const int* windows, int count, double* sides, long stride) {
    constexpr int n = kCells;
    for (int k = 0; k < count; k += kLaneBlock) {
        const int* records = windows + static_cast<long>(k) * shift_correlation::SearchRow::kRecord;
        Lanes meanX = LoadRecordCells(records, 1);
        Lanes sxx = Broadcast(0.0);
#pragma GCC unroll 16
        for (int i = 2; i <= n; ++i) {
            const double w = (i - 1.0) / i;
            const Lanes dx = LoadRecordCells(records, i) - meanX;
            sxx += dx * dx * w;
            meanX += dx / static_cast<double>(i);
            StoreLanes(sides + (i - 1) * stride + k, dx);
        }
        StoreLanes(sides + k, SquareRoots(sxx / static_cast<double>(n)));
    }
}

// The cross terms and closing lines of one window (its sides from `window`,
// one cell apart by windowStride) with `lanes` candidates (theirs from
// `candidates`), as BlockKernel has them.
inline void CrossCorrelationsKernel(const double* window, long windowStride, const double* candidates,
                                    long candidateStride, int lanes, double* out) {
    constexpr int n = kCells;
    const Lanes sdX = Broadcast(window[0]);
    for (int l = 0; l < lanes; l += kLaneBlock) {
        Lanes sxy = Broadcast(0.0);
#pragma GCC unroll 16
        for (int i = 2; i <= n; ++i) {
            const double w = (i - 1.0) / i;
            sxy += window[(i - 1) * windowStride] * LoadLanes(candidates + (i - 1) * candidateStride + l) * w;
        }
        const Lanes sdY = LoadLanes(candidates + l);
        const Lanes c = sxy / static_cast<double>(n);
        const Lanes correlation = c / (sdX * sdY);
        StoreLanes(out + l, Magnitudes(sdX * sdY) > 0.001 ? correlation : Broadcast(0.0));
    }
}

}  // namespace
