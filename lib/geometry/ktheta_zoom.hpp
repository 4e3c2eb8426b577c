#pragma once
#include "lib/line_sink.hpp"
// Growing a window's k-theta array to a larger window, reprojecting only the
// added border for the directions that both sets share (equal angles within
// 1e-5 degree). On entry `array` holds the k-theta array, with `smallSet`
// (size n), of the n x n window whose top-left pixel is (x0, y0) of an image
// with rows W elements long; on return it holds the k-theta array, with
// `largeSet` (size N >= n), of an N x N window around it. The array must hold
// the larger of both k-theta arrays. Both sets are sorted by "theta".
//
// A direction is shared when both sets hold the same vector (angles equal
// within 1e-5 degree); a large direction that is not shared is projected in
// full. A small direction whose angle the large set lacks is reported with
// "missing theta = ..." and contributes nothing. The processor time spent is
// printed as "time: ...". Fatal when a set is not one that the k-theta
// transforms accept, n > N, or the large window leaves the image rows.
#include "lib/geometry/proj_vector.hpp"

// The small window is the bottom-right block: the large window's top-left
// pixel is (x0 - D, y0 - D), D = N - n.
void KthetaZoom(int* array, int N, ProjVector* largeSet, int n, ProjVector* smallSet, const int* image, long W,
                int x0, int y0, const LineSink& lines = LineSink::Console());

// The small window sits D/2 rows and columns in from the large window's
// top-left pixel (x0 - D/2, y0 - D/2).
void KthetaZoomCentered(int* array, int N, ProjVector* largeSet, int n, ProjVector* smallSet, const int* image,
                        long W, int x0, int y0, const LineSink& lines = LineSink::Console());
