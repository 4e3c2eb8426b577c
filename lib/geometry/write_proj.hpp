#pragma once
#include "lib/geometry/proj_vector.hpp"
#include "lib/line_sink.hpp"

// Writes positions 0 to N of `set` as a tab-separated table: a header line,
// then one line per position with i, m, x, y, d, theta and n. When the file
// cannot be created, prints "ERROR: <path> could not be opened." and returns.
void WriteProj(const char* path, const ProjVector* set, int N, const LineSink& lines = LineSink::Console());
