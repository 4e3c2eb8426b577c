/*
 * Turns the library's events into fixed text on one stream, nearly all of it through line(), where
 * a null stream drops it. Some calls print only part of a line, so their order shapes the output:
 * openingFile followed by fileOpened gives "FILE a.pgm opened OK.".
 */
#include "lib/line_sink.hpp"

#include <cstdarg>

#include "lib/image/pnm_header.hpp"

void LineSink::line(const char* format, ...) const {
    if (!out_) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(out_, format, args);
    va_end(args);
}

void LineSink::flush() const {
    // The test matters: fflush on a null pointer would flush every open output stream of the
    // program.
    if (out_) std::fflush(out_);
}

void LineSink::openingFile(const char* path) const { line("FILE %s ", path); }
void LineSink::fileOpened() const { line("opened OK.\n"); }

void LineSink::imageHeader(const PnmHeader& header) const {
    // Nothing is added after info, so it must bring its own newline; the substitute for a missing
    // one is just that newline.
    line("TYPE: %c%c\nINFO: %s", header.magic[0], header.magic[1], header.has_info ? header.info : "\n");
    line("SIZE:...%dx%d\nGEYMAX:...%d\n", header.width, header.height, header.maxval);
}

void LineSink::notSquare() const { line("Image is NOT of pxp form...\n"); }

void LineSink::projectionType(char first, char second, const char* info) const {
    line("TYPE: %c%c\nINFO: %s", first, second, info);
}
void LineSink::projectionCount(int count) const { line("# OF PROJECTIONS:...%d\n", count); }

void LineSink::fileNotOpened(const char* path) const { line("%s could not be opened.\n", path); }

void LineSink::fileNotWritten(const char* path, const char* reason) const {
    line("ERROR: %s could not be written: %s\n", path, reason);
}

void LineSink::missingTheta(double theta) const { line("missing theta = %0.4f\n", theta); }
// With endsLine false a tab follows the time, so the next output continues the same line.
void LineSink::zoomTime(double seconds, bool endsLine) const {
    line(endsLine ? "time: %0.3f\n" : "time: %0.3f\t", seconds);
}
void LineSink::largestBinCount(int n) const { line("nm = %d\n", n); }
void LineSink::pictureNotOpened(const char* path) const { line("ERROR: %s could not be opened.\n", path); }

void LineSink::katz(long sum, int P, int Q) const {
    if (sum < P)
        line("ERROR: Insufficient Projection Data For Reconstruction.n=%ld P=%d, Q=%d\n", sum, P, Q);
    else
        line("Sum of p = %ld is greater than P = %d: Katz Criterion is Satisfied\n", sum, P);
}
