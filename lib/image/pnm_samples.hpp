#pragma once
// Decoding of the samples that follow a parsed header, for every element type
// of the readers. Text samples are read by the caller's TextSample functor
// (inlined: the loop makes no indirect calls); binary samples are one byte, or
// two bytes most significant first above maxval 255. In both forms a sample
// must lie within 0 ... maxval.
#include <algorithm>

#include "lib/fatal.hpp"
#include "lib/image/byte_reader.hpp"
#include "lib/image/pnm_header.hpp"
#include "lib/line_sink.hpp"

[[noreturn]] void FailTooFewSamples(const char* path, long samples_read, long samples_needed);
[[noreturn]] void FailSampleText(const char* path, long sample);
[[noreturn]] void FailSampleRange(const char* path, long sample, double value, int maxval);
[[noreturn]] void FailSampleTooLarge(const char* path, long sample, int maxval);

// In the text forms a comment, from '#' to the end of its line, stands
// wherever white space may, as the Netpbm tools read them: between samples,
// and right after a sample's last digit.
inline bool EndsTextSample(int c) { return IsSpace(c) || c == '#' || c == ByteReader::kEnd; }

// Skips the white space and comments before a text sample; false at the end
// of the data.
inline bool StartTextSample(ByteReader& in) {
    SkipSpaceAndComments(in);
    return in.Peek() != ByteReader::kEnd;
}

// One text sample in "%i" form, which must lie within 0 ... maxval.
struct IntTextSample {
    const char* path;
    int maxval;

    int operator()(ByteReader& in, long index) const {
        long value = 0;
        const NumberStatus status = ReadIntegerText(in, &value);
        const int next = in.Peek();
        if (status == NumberStatus::kNotNumber || !EndsTextSample(next)) [[unlikely]]
            FailSampleText(path, index);
        if (status == NumberStatus::kTooLarge) [[unlikely]]
            FailSampleTooLarge(path, index, maxval);
        if (value < 0 || value > maxval) [[unlikely]]
            FailSampleRange(path, index, static_cast<double>(value), maxval);
        return static_cast<int>(value);
    }
};

// Reads count pixels of header.SamplesPerPixel() samples each. planes[k]
// receives sample k of every pixel; a null plane drops that sample.
// TextSample(in, sample_index) reads one text sample after its white space.
template <typename T, typename TextSample>
void ReadPixels(ByteReader& in, const PnmHeader& header, const char* path, T* const* planes,
                long count, TextSample&& text_sample) {
    const int per_pixel = header.SamplesPerPixel();
    const long needed = count * per_pixel;
    if (header.Binary() && header.SampleBytes() == 1 && per_pixel == 1) {
        // Greyscale bytes, a buffer at a time: the same checks in the same
        // order as below, without a call per byte.
        T* const plane = planes[0];
        long i = 0;
        while (i < count) {
            long available = 0;
            const unsigned char* bytes = in.Buffered(&available);
            if (available == 0) [[unlikely]]
                FailTooFewSamples(path, i, needed);
            const long take = std::min(available, count - i);
            for (long j = 0; j < take; ++j)
                if (bytes[j] > header.maxval) [[unlikely]]
                    FailSampleRange(path, i + j, bytes[j], header.maxval);
            if (plane)
                for (long j = 0; j < take; ++j) plane[i + j] = static_cast<T>(bytes[j]);
            in.Skip(take);
            i += take;
        }
        return;
    }
    if (header.Binary()) {
        const bool wide = header.SampleBytes() == 2;
        for (long i = 0; i < count; ++i) {
            for (int k = 0; k < per_pixel; ++k) {
                int value = in.Get();
                if (wide && value != ByteReader::kEnd) {
                    const int low = in.Get();
                    value = low == ByteReader::kEnd ? ByteReader::kEnd : (value << 8) | low;
                }
                if (value == ByteReader::kEnd) [[unlikely]]
                    FailTooFewSamples(path, i * per_pixel + k, needed);
                // As in the text forms, a sample above the header's maximum is refused,
                // even in a plane that is dropped.
                if (value > header.maxval) [[unlikely]]
                    FailSampleRange(path, i * per_pixel + k, value, header.maxval);
                if (planes[k]) planes[k][i] = static_cast<T>(value);
            }
        }
        return;
    }
    for (long i = 0; i < count; ++i) {
        for (int k = 0; k < per_pixel; ++k) {
            const long index = i * per_pixel + k;
            if (!StartTextSample(in)) [[unlikely]]
                FailTooFewSamples(path, index, needed);
            const T value = text_sample(in, index);
            if (planes[k]) planes[k][i] = value;
        }
    }
}

// Opens the file for reading in binary mode; false when it cannot be opened.
// An image file open for reading; a folder counts as a file that cannot be
// opened, with the system's reason kept.
class InputFile {
public:
    explicit InputFile(const char* path);
    ~InputFile() {
        if (file_) std::fclose(file_);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    std::FILE* get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }
    // Why it could not be opened, as the system says it.
    const char* reason() const;
    // Its length in bytes, header included; 0 when the system cannot tell.
    // A header's size is believed only where the file could hold its samples.
    long bytes() const { return bytes_; }

private:
    std::FILE* file_;
    int error_ = 0;
    long bytes_ = 0;
};

// Prints "FILE <path> " and then "opened OK." or, through Fatal, "could not be
// opened." and a line "ERROR: <path>: <reason>".
void AnnounceInputFile(const char* path, const InputFile& file, const LineSink& lines);
