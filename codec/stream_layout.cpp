#include "codec/stream_layout.hpp"

#include <algorithm>

#include "context/round_driver.hpp"
#include "single/directions.hpp"

namespace codec {

StreamLayout LayoutOf(int P, int Q, int N, int rounds) {
    StreamLayout layout;
    layout.N = N;
    layout.rounds = rounds;
    // ctxcodec codes a portrait image on its side; each round's image is the
    // last projection's raster of the round before.
    rounds::ImageSize size = Q > P ? rounds::ImageSize{Q, P} : rounds::ImageSize{P, Q};
    for (int r = 0; r < rounds; ++r) {
        const long largest = single::LargestDirection(single::DirectionSet::Consecutive, size.P, N);
        const int first = static_cast<int>(largest) - (N - 1);
        layout.firstRow.push_back(first);
        layout.rows.push_back(size.Q + N - 1);
        layout.widths.push_back(size.P);
        layout.longestRow = std::max(layout.longestRow, static_cast<int>(largest));
        bool turned;
        size = rounds::NextImageSize(size, N, &turned);
    }
    return layout;
}

}  // namespace codec
