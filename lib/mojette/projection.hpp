#pragma once
// Mojette projection geometry and the forward projections of an integer image.
//
// A projection along (p, q) sums the image along the lines on which
// row*p + column*q is constant; each line is one bin. Projection i of a set
// fills the first bins_i ints of slot i of a projection buffer (slot i starts
// at i*maxBins); the rest of the slot is its tail.

// One record per projection. Pixel (column x, row y) lands at origin + y*p + x*q.
struct ProjParam {
    int p;          // multiplies the row index
    int q;          // multiplies the column index
    int bins;       // maxOffset - minOffset + 1
    int maxOffset;  // largest raw offset over the image, >= 0
    int minOffset;  // smallest raw offset over the image, <= 0
    int* origin;    // bin of raw offset 0 in the buffer of the latest projection call
};

// Fills p, q, bins, maxOffset and minOffset of records 0 .. N-1 from the first
// N pairs (p, q) of `directions`, for an image of P columns by Q rows. Leaves
// origin untouched. The offsets are computed in 64 bits and stored as int:
// callers check ProjectionFitsInt first when the sizes come from outside.
void MojetteProjectionPARAM(ProjParam* proj, int N, const int* directions, int P, int Q);

// True when, for every one of the first N directions, maxOffset, minOffset and
// bins of a P by Q image all fit in an int, so that MojetteProjectionPARAM
// stores them exactly. P and Q must be >= 1 and N >= 0.
bool ProjectionFitsInt(int N, const int* directions, int P, int Q);

// The largest bins over records 0 .. N-1, starting from 0: the slot stride.
long MaxBins(const ProjParam* proj, int N);

// Forward projection by addition. Every form clears each slot (bins and
// tail), sets each record's origin into `projections` and accumulates the
// image into it. The buffer must hold N*maxBins ints.
namespace given_stride {
// Slots are `maxBins` ints apart; tails are cleared to 0. A stride smaller
// than some bins_i is refused with a fatal error, since slots would overlap.
void MojetteProject(int* projections, int N, long maxBins, ProjParam* proj, const int* image, int P,
                    int Q);
}  // namespace given_stride

namespace zero_tail {
// Stride is MaxBins(proj, N); tails are cleared to 0.
void MojetteProject(int* projections, int N, ProjParam* proj, const int* image, int P, int Q);
}  // namespace zero_tail

namespace marked_tail {
// Stride is MaxBins(proj, N); tails are set to -1.
void MojetteProject(int* projections, int N, ProjParam* proj, const int* image, int P, int Q);
}  // namespace marked_tail

// As zero_tail::MojetteProject, each bin the bitwise exclusive or of its pixels.
void MojetteProjectXOR(int* projections, int N, ProjParam* proj, const int* image, int P, int Q);

// As zero_tail::MojetteProject, each bin folded as bin <- (bin + pixel + 256) rem 256
// (truncating remainder), i.e. the sum of its pixels modulo 256 for pixels >= 0.
void MojetteProjectMOD(int* projections, int N, ProjParam* proj, const int* image, int P, int Q);
