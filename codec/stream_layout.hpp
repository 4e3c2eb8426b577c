#pragma once
// Where ctxcodec's coded stream puts its values, as far as the range coder's
// contexts use it: the row length of every projection's raster in every
// round. A stream that does not keep to it still codes and decodes exactly;
// its contexts are only less apt.
#include <vector>

namespace codec {

struct StreamLayout {
    int N = 0;
    int rounds = 0;
    std::vector<int> firstRow;  // firstRow[r]: p_0 of round r; projection i's rows are p_0 + i long
    std::vector<int> rows;      // rows[r]: the rows of round r's rasters, Q_r + N - 1
    std::vector<int> widths;    // widths[r]: P_r, the width of round r's image, landscape
    int longestRow = 1;         // the longest row of any round

    int rowLength(int round, int projection) const { return firstRow[round] + projection; }
};

// The layout of a P by Q image (as given, either orientation) coded with N
// projections over `rounds` rounds, N >= 2 and rounds >= 1.
StreamLayout LayoutOf(int P, int Q, int N, int rounds);

}  // namespace codec
