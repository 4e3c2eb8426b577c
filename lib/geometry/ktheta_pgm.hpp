#pragma once
#include "lib/line_sink.hpp"
// ASCII PGM pictures of a k-theta array (N + 1 rows of nMax(set, N)
// elements), one picture row per k-theta row, grey levels 0 to 255 tab
// separated. Both print "nm = <n of position 0>" first. When the file cannot
// be created they print "ERROR: <path> could not be opened." and return.
// When every value that sets the grey scale is equal, every value is drawn 0.
// Fatal for a record with n < 0.
#include "lib/geometry/proj_vector.hpp"

// Each row stretched to the full width: column l shows element l*n_i/nm of
// row i, every value scaled by n_i/nm before the grey scale is set.
void WriteKThetaPGM(const char* path, const int* ktheta, const ProjVector* set, int N,
                    const LineSink& lines = LineSink::Console());

// Each row as it is: its n_i bins, then 255 for the rest of the width.
void WriteNMKThetaPGM(const char* path, const int* ktheta, const ProjVector* set, int N,
                      const LineSink& lines = LineSink::Console());
