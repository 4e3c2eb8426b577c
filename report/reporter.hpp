#pragma once
// Where a run's console text goes. The coders compute and hand their events
// and figures to a Reporter; only the Reporter knows the text of a line. The
// console reporter writes the programs' lines to standard output; a silent
// one drops them, so a caller gets the figures alone from the result record.
#include <cstdio>

#include "lib/stats/entropy.hpp"

struct PnmHeader;

class Reporter {
public:
    // Writes every line to `out`; nullptr writes nothing.
    explicit Reporter(std::FILE* out) : out_(out) {}
    static Reporter Console() { return Reporter(stdout); }
    static Reporter Silent() { return Reporter(nullptr); }

    bool silent() const { return out_ == nullptr; }
    void flush() const;

    // Input files.
    void openingFile(const char* path) const;  // "FILE <path> " before the file is tried
    void fileOpened() const;
    void imageHeader(const PnmHeader& header) const;
    void notSquare() const;
    void projectionType(char first, char second, const char* info) const;
    void projectionCount(int count) const;
    // Output files.
    void fileNotOpened(const char* path) const;
    void fileNotWritten(const char* path, const char* reason) const;
    void filesLost(int count, const char* folder) const;

    // The geometry toolkit.
    void missingTheta(double theta) const;
    void zoomTime(double seconds, bool endsLine) const;
    void largestBinCount(int n) const;                 // "nm = %d"
    void pictureNotOpened(const char* path) const;     // "ERROR: <path> could not be opened."

    // Figures.
    void entropy(const EntropyBlock& block) const;
    void predictorTime(double cpuSeconds, long wallSeconds) const;
    void compressionRatio(bool intra, double ofImage, double ofRaw) const;
    void compressionRatioBpp(bool intra, double ofImage, double ofRaw, double bpp) const;
    void direction(int i, int p, int q) const;
    void scale(int largest) const;
    void outOfRange(int i, int count) const;
    void imageRatio(double percent) const;
    void katz(long sum, int P, int Q) const;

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

private:
    [[gnu::format(printf, 2, 3)]] void line(const char* format, ...) const;

    std::FILE* out_;
};
