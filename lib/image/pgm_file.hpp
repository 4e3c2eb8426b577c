#pragma once
// Integer greyscale and colour image files: PGM (P2, P5) and PPM (P3, P6) in,
// ASCII PGM (P2) and PPM (P3) out.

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
void ReadPGM(const char* path, int* image, long count);
void ReadPPM(const char* path, int* red, int* green, int* blue, long count);

// Writers: "P2" (or "P3"), "#<path>", the size, the maximum value, then one
// text line per row with every value followed by a tab. A file that cannot
// be opened is reported and skipped; the run goes on.
void WritePGM(const char* path, const int* buffer, int width, int height);
// Every value plus offset (residual 0 shows as mid-grey with offset 128).
void WriteOffsetPGM(const char* path, const int* buffer, int width, int height, int offset);
// Values stretched linearly onto 0..255; an all-equal buffer is written as 0s.
void WriteScaledPGM(const char* path, const int* buffer, int width, int height);
// Values as they are, with the largest value as the header's maximum value.
void WriteReconPGM(const char* path, const int* buffer, int width, int height);
void WritePPM(const char* path, const int* red, const int* green, const int* blue, int width,
              int height);
