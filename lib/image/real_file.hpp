#pragma once
// The image files of pgm_file.hpp read into and written from float and
// double image buffers. Text samples may carry a fraction or an exponent;
// values are written rounded to whole numbers (halves to even).
#include "lib/line_sink.hpp"

// Read as ReadPGM does, printing the same lines, but the file must hold
// exactly count pixels. Non-square images get the warning
// "Image is NOT of pxp form..." and are read all the same.
// Colour files (P3, P6) keep their blue sample.
void ReadFloatPGM(const char* path, float* image, long count, const LineSink& lines = LineSink::Console());
void ReadDoublePGM(const char* path, double* image, long count, const LineSink& lines = LineSink::Console());
// Read as ReadPPM does: a colour file of at least count pixels.
void ReadFloatPPM(const char* path, float* red, float* green, float* blue, long count,
                  const LineSink& lines = LineSink::Console());
void ReadDoublePPM(const char* path, double* red, double* green, double* blue, long count,
                   const LineSink& lines = LineSink::Console());

// Values as "%3.0f\t" under the header of WritePGM.
void WriteFloatPGM(const char* path, const float* image, int width, int height,
                   const LineSink& lines = LineSink::Console());
void WriteDoublePGM(const char* path, const double* image, int width, int height,
                    const LineSink& lines = LineSink::Console());
// Values stretched linearly onto 0..255 (in the buffer's own precision),
// as "%3.0f\t"; an all-equal buffer is written as 0s.
void WriteScaledFloatPGM(const char* path, const float* image, int width, int height,
                         const LineSink& lines = LineSink::Console());
void WriteScaledDoublePGM(const char* path, const double* image, int width, int height,
                          const LineSink& lines = LineSink::Console());
// Values as "%10.0f\t", with the largest value as the header's maximum value.
void WriteReconFloatPGM(const char* path, const float* image, int width, int height,
                        const LineSink& lines = LineSink::Console());
void WriteReconDoublePGM(const char* path, const double* image, int width, int height,
                         const LineSink& lines = LineSink::Console());
