#pragma once
// Where the library's own lines go: the image readers' and writers', and
// the geometry toolkit's. Only this sink knows their text. The console sink
// writes them to standard output; a silent one drops them. The suite's
// Reporter (report/) is such a sink with the coders' lines added.
#include <cstdio>

struct PnmHeader;

class LineSink {
public:
    // Writes every line to `out`; nullptr writes nothing.
    explicit LineSink(std::FILE* out) : out_(out) {}
    static LineSink Console() { return LineSink(stdout); }
    static LineSink Silent() { return LineSink(nullptr); }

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

    // The geometry toolkit.
    void missingTheta(double theta) const;
    void zoomTime(double seconds, bool endsLine) const;
    void largestBinCount(int n) const;              // "nm = %d"
    void pictureNotOpened(const char* path) const;  // "ERROR: <path> could not be opened."
    void katz(long sum, int P, int Q) const;

protected:
    [[gnu::format(printf, 2, 3)]] void line(const char* format, ...) const;

private:
    std::FILE* out_;
};
