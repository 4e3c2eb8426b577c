#pragma once
#include "lib/line_sink.hpp"
// Projection data moved between integer buffers and files: a text file of
// projection values under a PGM-like header, and a binary greyscale PGM.

// Reads a projection data file: two type characters, optional white space, an
// info line (at most 49 characters before its end-of-line), the projection
// count, the values per projection and a maximum (ignored), then the values,
// all integers in "%i" form. Prints "FILE <path> opened OK.", the type, the
// info line and the projection count. Stores values into destination[0 ..]
// until `capacity` values were read or the file ends; elements not read keep
// their contents. Returns the projection count.
//
// Fatal when the file cannot be opened, when count * values per projection
// exceeds capacity, and when the header or a value is malformed: a header
// that ends before its info line, an info line longer than 49 characters, a
// header number that is missing, negative (count, values per projection) or
// outside int, a value that is not an integer or lies outside int.
int ReadPROJdataPGM(const char* path, int* destination, long capacity,
                    const LineSink& lines = LineSink::Console());

// Writes width * height ints of data as a binary PGM (P5, comment "#<path>",
// header maximum = largest value, from -100000000). Above 255 every sample
// takes two bytes, (value / 256) and (value % 256) each cut to 8 bits (big
// endian for 0 .. 65535); otherwise one byte, the value's low 8 bits. A file
// that cannot be created is reported and skipped.
void WriteProj16BinaryPGM(const char* path, const int* data, int width, int height,
                          const LineSink& lines = LineSink::Console());
