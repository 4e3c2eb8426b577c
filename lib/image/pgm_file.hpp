#pragma once
// Integer greyscale and colour image files: PGM (P2, P5) and PPM (P3, P6) in,
// ASCII PGM (P2) and PPM (P3) out. The console lines go to the LineSink
// given, the programs' console when none is.
#include "lib/line_sink.hpp"

// The size fields of an image file header.
struct PgmHeader {
    int width;
    int height;
    int maxval;
};

// Parses the header of an image file without printing anything, so that a
// program can size its buffers first. Fatal ("ERROR: ...") when the file
// cannot be opened or its header is malformed.
PgmHeader PeekPGMHeader(const char* path);

// Readers print "FILE <path> opened OK." and the header lines, then read
// count samples (pixels) into the caller's buffers. Fatal when the file
// cannot be opened, its header is malformed, it declares fewer than count
// pixels, or its sample data end before count pixels were read.
// ReadPGM keeps the blue sample of colour files.
void ReadPGM(const char* path, int* image, long count, const LineSink& lines = LineSink::Console());
void ReadPPM(const char* path, int* red, int* green, int* blue, long count,
             const LineSink& lines = LineSink::Console());

// ReadPGM for a coder of a `width` by `height` image: the file must be
// exactly `width` wide and at least `height` high (its top rows are read);
// anything else, or a file too short for those samples, is refused right
// after the header lines, naming the sizes.
// A null image checks the file and reads no sample.
void ReadPGMOfSize(const char* path, int* image, int width, int height,
                   const LineSink& lines = LineSink::Console());

// Writers: "P2" (or "P3"), "#<path>", the size, the maximum value, then one
// text line per row with every value followed by a tab. A file that cannot
// be opened is reported and skipped; the run goes on. Each returns false
// when its file could not be opened or written in full.
bool WritePGM(const char* path, const int* buffer, int width, int height,
              const LineSink& lines = LineSink::Console());
// Every value plus offset (residual 0 shows as mid-grey with offset 128).
bool WriteOffsetPGM(const char* path, const int* buffer, int width, int height, int offset,
                    const LineSink& lines = LineSink::Console());
// Values stretched linearly onto 0..255; an all-equal buffer is written as 0s.
bool WriteScaledPGM(const char* path, const int* buffer, int width, int height,
                    const LineSink& lines = LineSink::Console());
// Values as they are, with the largest value as the header's maximum value.
bool WriteReconPGM(const char* path, const int* buffer, int width, int height,
                   const LineSink& lines = LineSink::Console());
bool WritePPM(const char* path, const int* red, const int* green, const int* blue, int width, int height,
              const LineSink& lines = LineSink::Console());
