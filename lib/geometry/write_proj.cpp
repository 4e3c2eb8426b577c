/*
 * Dumps a set as text in its current order, replacing an existing file; the first column is the
 * position, while m still identifies the record after sorting.
 */
#include "lib/geometry/write_proj.hpp"

#include <cstdio>

void WriteProj(const char* path, const ProjVector* set, int N, const LineSink& lines) {
    FILE* file = std::fopen(path, "w");
    if (!file) {
        lines.pictureNotOpened(path);
        return;
    }
    std::fprintf(file, "no.\tm\tx\ty\td\ttheta\tn\n");
    for (int i = 0; i <= N; ++i) {
        const ProjVector& r = set[i];
        std::fprintf(file, "%d\t%d\t%d\t%d\t%f\t%f\t%d\n", i, r.m, r.x, r.y,
                     static_cast<double>(r.d), static_cast<double>(r.theta), r.n);
    }
    std::fclose(file);
}
