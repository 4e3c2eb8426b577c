#pragma once
// Where a run's console text goes. The coders compute and hand their events
// and figures to a Reporter; only the Reporter knows the text of a line (the
// library's own lines, those of its LineSink). The console reporter writes
// the programs' lines to standard output; a silent one drops them, so a
// caller gets the figures alone from the result record.
#include <cstdio>

#include "lib/line_sink.hpp"
#include "lib/stats/entropy.hpp"

class Reporter : public LineSink {
public:
    // Writes every line to `out`; nullptr writes nothing.
    explicit Reporter(std::FILE* out) : LineSink(out) {}
    static Reporter Console() { return Reporter(stdout); }
    static Reporter Silent() { return Reporter(nullptr); }

    // Output files.
    void filesLost(int count, const char* folder) const;

    // Figures.
    void entropy(const EntropyBlock& block) const;
    void predictorTime(double cpuSeconds, long wallSeconds) const;
    void compressionRatio(bool intra, double ofImage, double ofRaw) const;
    void compressionRatioBpp(bool intra, double ofImage, double ofRaw, double bpp) const;
    void direction(int i, int p, int q) const;
    void scale(int largest) const;
    void outOfRange(int i, int count) const;
    void imageRatio(double percent) const;

    // The context coders and their rounds.
    void outliers(int count) const;
    void extraAndLast(long extra, long last, long bytes) const;
    void listEntry(int column, int row) const;
    void roundExtra(long size, int round) const;
    void extraData(long size) const;
    void roundSize(int P, int Q) const;
    void roundFigures(double ofImage, double ofRaw, double bpp, double bpb) const;
    void codedCount(long count, long pixels, double ratio) const;
    void fileSize(long ints) const;
    void roundAdded(long size, int round, int P, int Q) const;
    void roundRemoved(long size, int round, int P, int Q) const;
    void listPosition(long fromEnd, int value) const;
    void lostDataPosition() const;
    void markerMoved(long distance, int value) const;
};
