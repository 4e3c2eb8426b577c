/*
 * Hands a run's images to the PGM writers at the path the sink gives; a write that reports failure
 * only raises the sink's lost count, so the run goes on.
 */
#include "report/outputs.hpp"

#include "lib/image/pgm_file.hpp"

const Outputs& Outputs::Standard() {
    // Built on the first call and shared afterwards, so files lost through it add up in one count.
    static const Outputs standard = Console();
    return standard;
}

void Outputs::pgm(const std::string& name, const int* cells, long width, long height) const {
    if (!files.writes()) return;
    if (!WritePGM(files.path(name).c_str(), cells, static_cast<int>(width), static_cast<int>(height), reporter))
        files.countLost();
}

void Outputs::offsetPgm(const std::string& name, const int* cells, long width, long height, int offset) const {
    if (!files.writes()) return;
    if (!WriteOffsetPGM(files.path(name).c_str(), cells, static_cast<int>(width), static_cast<int>(height), offset,
                        reporter))
        files.countLost();
}
