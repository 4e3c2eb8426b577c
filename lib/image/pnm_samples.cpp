/*
 * Opens image files and words the fatal messages of sample decoding. InputFile records the
 * system's error or the file's length, which AnnounceInputFile and the readers then consult.
 */
#include "lib/image/pnm_samples.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

InputFile::InputFile(const char* path) : file_(std::fopen(path, "rb")) {
    if (!file_) {
        // Saved at once, since later library calls may change errno.
        error_ = errno;
        return;
    }
    struct stat status {};
    // The file stays usable here, with its length left at 0.
    if (fstat(fileno(file_), &status) != 0) return;
    // On Linux fopen can open a folder for reading, and only the later reads fail.
    if (S_ISDIR(status.st_mode)) {
        std::fclose(file_);
        file_ = nullptr;
        error_ = EISDIR;
        return;
    }
    bytes_ = static_cast<long>(status.st_size);
}

const char* InputFile::reason() const { return std::strerror(error_); }

void AnnounceInputFile(const char* path, const InputFile& file, const LineSink& lines) {
    lines.openingFile(path);
    // Completes the console line that openingFile began.
    if (!file) Fatal("could not be opened.\nERROR: %s: %s\n", path, file.reason());
    lines.fileOpened();
}

void FailTooFewSamples(const char* path, long samples_read, long samples_needed) {
    Fatal("ERROR: %s has too few elements: its data end after %ld of %ld samples.\n", path,
          samples_read, samples_needed);
}

void FailSampleText(const char* path, long sample) {
    // Samples are indexed from 0 but reported from 1.
    Fatal("ERROR: %s: sample %ld is not a number.\n", path, sample + 1);
}

void FailSampleRange(const char* path, long sample, double value, int maxval) {
    Fatal("ERROR: %s: sample %ld is %.15g, outside 0 to the maximum value %d.\n", path, sample + 1,
          value, maxval);
}

void FailSampleTooLarge(const char* path, long sample, int maxval) {
    Fatal("ERROR: %s: sample %ld is far above the maximum value %d.\n", path, sample + 1, maxval);
}
