#pragma once
#include "lib/line_sink.hpp"
#include "lib/geometry/proj_vector.hpp"

// Writes positions 0 to N of `set` as a tab-separated table: a header line,
// then one line per position with i, m, x, y, d, theta and n. When the file
// cannot be created, prints "ERROR: <path> could not be opened." and returns.
void WriteProj(const char* path, const ProjVector* set, int N, const LineSink& lines = LineSink::Console());
