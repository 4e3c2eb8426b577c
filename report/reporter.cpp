/*
 * Turns each event or figure of a run into its console text. The methods format their arguments
 * and pass them to the line function inherited from LineSink, so a silent reporter drops them all
 * at that one point. None of them keeps state: the text appears in the order in which the coders
 * make their calls.
 */
#include "report/reporter.hpp"

#include <cmath>
#include <cstdarg>

// The plural depends on the count: 1 gives "1 output file", 3 gives "3 output files".
void Reporter::filesLost(int count, const char* folder) const {
    line("ERROR: %d output file%s could not be written under %s\n", count, count == 1 ? "" : "s", folder);
}

void Reporter::entropy(const EntropyBlock& b) const {
    // The last figure is derived here from the entropy: 3 bits per point print as 8.000000, the
    // number of equally likely symbols that would have the same entropy.
    line("\n Number of data points: %ld \n Data range: %d to %d \n Number of symbols: %ld \n"
         " Sum of probabilities: %f \n Entropy (in b.p.p.): %f \n 2 ^ ent: %f \n",
         b.count, b.smallest, b.largest, b.symbols, b.sum, b.entropy, std::pow(2.0, b.entropy));
}

void Reporter::predictorTime(double cpuSeconds, long wallSeconds) const {
    // The cast makes the argument match %d; a long passed through the variable arguments for an
    // int would be undefined behaviour.
    line("CPU time = %7.2f secs.\nUser Time = %d secs.\n\n", cpuSeconds, static_cast<int>(wallSeconds));
}

void Reporter::compressionRatio(bool intra, double ofImage, double ofRaw) const {
    line("%s-enc. compression ratio = %7.2f  or  %7.2f\n", intra ? "Intra" : "Inter", ofImage, ofRaw);
}

void Reporter::compressionRatioBpp(bool intra, double ofImage, double ofRaw, double bpp) const {
    line("%s-enc. compression ratio = %7.2f  or  %7.2f (%7.2f bpp)\n", intra ? "Intra" : "Inter", ofImage, ofRaw,
         bpp);
}

// The widths are minimums that line up the columns: p = -3 is padded to five characters, while a
// longer number widens the line and is not cut.
void Reporter::direction(int i, int p, int q) const { line("proj %2d is (%5d,%5d).\n", i, p, q); }
void Reporter::scale(int largest) const { line("scale = %d\n", largest); }
void Reporter::outOfRange(int i, int count) const {
    line("proj-%d has %4d bin values outside -127 to 127.\n", i, count);
}
void Reporter::imageRatio(double percent) const { line("Image compression ratio = %7.2f\n", percent); }

void Reporter::outliers(int count) const { line("there are %d outliers > 255\n", count); }
void Reporter::extraAndLast(long extra, long last, long bytes) const {
    line("extra = %4ld, last = %4ld (%4ld bytes)\n", extra, last, bytes);
}
void Reporter::listEntry(int column, int row) const { line("x = %4d, y = %4d\n", column, row); }
void Reporter::roundExtra(long size, int round) const {
    line("\n-------- extra %12ld bytes in round %2d\n", size, round);
}
void Reporter::extraData(long size) const { line("\n-------- extra data is %ld bytes\n", size); }
void Reporter::roundSize(int P, int Q) const { line("P = %d, Q = %d\n", P, Q); }

// The prefix is fixed to Inter here, whereas compressionRatio picks it from its intra flag.
void Reporter::roundFigures(double ofImage, double ofRaw, double bpp, double bpb) const {
    line("Inter-enc. compression ratio =  %7.2f  or  %7.2f  (%7.2f bpp or %7.2f bpb)\n", ofImage, ofRaw, bpp, bpb);
}
void Reporter::codedCount(long count, long pixels, double ratio) const {
    line("filesize is %ld bins increased from %ld pixels a ratio of %7.2f\n", count, pixels, ratio);
}
void Reporter::fileSize(long ints) const { line("FILESIZE = %10ld bytes\n", ints); }
// The text opens with a newline, which leaves a blank line before each round's entry, as
// roundExtra does.
void Reporter::roundAdded(long size, int round, int P, int Q) const {
    line("\n-------- added %12ld bytes in round %2d, P = %d, Q = %d\n", size, round, P, Q);
}
void Reporter::roundRemoved(long size, int round, int P, int Q) const {
    line("\n-------- removed %12ld bytes in round %2d, P = %d, Q = %d\n", size, round, P, Q);
}
void Reporter::listPosition(long fromEnd, int value) const { line("position %ld, value = %d\n", fromEnd, value); }
void Reporter::lostDataPosition() const { line("error lost data position\n"); }
void Reporter::markerMoved(long distance, int value) const { line("moved %ld, value %d\n", distance, value); }
