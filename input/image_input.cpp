#include "input/image_input.hpp"


#include <png.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "lib/fatal.hpp"
#include "lib/image/byte_reader.hpp"
#include "lib/image/pnm_header.hpp"
#include "lib/image/pnm_samples.hpp"

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// The coders index their buffers with int.
constexpr long kLargestPixelCount = 0x7fffffffL;

// The header, whose size is believed only once the file can hold its samples.
PnmHeader ReadPnmHeader(ByteReader& in, const InputFile& file, const char* path) {
    const PnmHeader header = ParsePnmHeader(in, path);
    const long fileBytes = file.bytes();
    if (fileBytes < header.LeastSampleBytes(header.Pixels() * header.SamplesPerPixel()))
        Fatal("ERROR: %s holds %ld bytes, too few for the samples of its %d x %d pixels.\n", path, fileBytes,
              header.width, header.height);
    return header;
}

InputImage ReadPnm(const InputFile& file, const char* path) {
    ByteReader in(file.get());
    const PnmHeader header = ReadPnmHeader(in, file, path);
    InputImage image;
    image.width = header.width;
    image.height = header.height;
    image.maxval = header.maxval;
    image.kind = header.Colour() ? "ppm-blue" : "pgm";
    image.pixels.resize(static_cast<std::size_t>(header.Pixels()));
    int* const grey[] = {image.pixels.data()};
    int* const blue[] = {nullptr, nullptr, image.pixels.data()};
    ReadPixels(in, header, path, header.Colour() ? blue : grey, header.Pixels(), IntTextSample{path, header.maxval});
    return image;
}

struct PngFailure {
    char message[200];
};

[[noreturn]] void PngError(png_structp png, png_const_charp text) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", text);
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// The header's fields as the reader hands them out, once its size is
// believed; false, with the reason in `failure`, when it is not.
bool PngHeaderOf(png_structp png, png_infop info, long fileLength, InputHeader& header, PngFailure& failure) {
    const int colourType = png_get_color_type(png, info);
    const int depth = colourType == PNG_COLOR_TYPE_PALETTE ? 8 : png_get_bit_depth(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    // Deflate codes at most about 1032 bytes in one, so a header's size is
    // believed only where the file's length could hold its rows.
    const double fileBytes = static_cast<double>(fileLength);
    if (static_cast<double>(width) * height > 1100.0 * 8.0 * fileBytes) {
        std::snprintf(failure.message, sizeof failure.message,
                      "its %u x %u pixels cannot be held in a file of %.0f bytes", width, height, fileBytes);
        return false;
    }
    if (static_cast<double>(width) * height > static_cast<double>(kLargestPixelCount)) {
        std::snprintf(failure.message, sizeof failure.message, "%u x %u pixels are more than the reader can take",
                      width, height);
        return false;
    }
    header.width = static_cast<int>(width);
    header.height = static_cast<int>(height);
    header.maxval = (1 << depth) - 1;
    header.kind = (colourType & PNG_COLOR_MASK_COLOR) != 0 ? "png-luma" : "png";
    return true;
}

// Reads the PNG file's header into `header`; false (with the message in
// `failure`) when libpng or PngHeaderOf refuses it. Free of C++ objects with
// destructors between setjmp and libpng's calls, as DecodePng is.
bool PeekPng(std::FILE* file, long fileLength, InputHeader& header, PngFailure& failure) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, PngError, PngWarning);
    if (!png) {
        std::snprintf(failure.message, sizeof failure.message, "libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const bool believed = PngHeaderOf(png, info, fileLength, header, failure);
    png_destroy_read_struct(&png, &info, nullptr);
    return believed;
}

// The decoded rows, owned by the caller of DecodePng.
struct PngBuffer {
    std::vector<unsigned char> bytes;
    std::vector<png_bytep> rows;
};

// Reads the PNG file into `image`; false (with the message in `failure`)
// when libpng refuses it. Kept free of C++ objects with destructors between
// setjmp and the calls that may jump back to it: what must be freed lives in
// the caller's `image` and `buffer`.
bool DecodePng(std::FILE* file, long fileLength, InputImage& image, InputHeader& header, PngBuffer& buffer,
               PngFailure& failure) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, PngError, PngWarning);
    if (!png) {
        std::snprintf(failure.message, sizeof failure.message, "libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    if (!PngHeaderOf(png, info, fileLength, header, failure)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const int depth = std::bit_width(static_cast<unsigned>(header.maxval));
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    // Grey levels below 8 bits keep their values, one byte each.
    if (depth < 8) png_set_packing(png);
    png_set_strip_alpha(png);
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    const int bytes = depth == 16 ? 2 : 1;
    image.width = header.width;
    image.height = header.height;
    image.maxval = header.maxval;
    image.kind = header.kind;
    image.pixels.resize(static_cast<std::size_t>(width) * height);
    // The whole image at once, so that interlaced files need no pass handling here.
    const std::size_t stride = png_get_rowbytes(png, info);
    buffer.bytes.resize(stride * height);
    buffer.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) buffer.rows[y] = buffer.bytes.data() + stride * y;
    png_read_image(png, buffer.rows.data());
    for (png_uint_32 y = 0; y < height; ++y) {
        const unsigned char* line = buffer.rows[y];
        int* out = image.pixels.data() + static_cast<std::size_t>(y) * width;
        for (png_uint_32 x = 0; x < width; ++x) {
            const unsigned char* s = line + static_cast<std::size_t>(x) * channels * bytes;
            int v[3] = {0, 0, 0};
            for (int k = 0; k < channels && k < 3; ++k) v[k] = bytes == 2 ? (s[2 * k] << 8) | s[2 * k + 1] : s[k];
            out[x] = channels >= 3 ? Luma601(v[0], v[1], v[2]) : v[0];
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

InputImage ReadPng(const InputFile& file, const char* path) {
    InputImage image;
    InputHeader header;
    PngBuffer buffer;
    PngFailure failure{};
    if (!DecodePng(file.get(), file.bytes(), image, header, buffer, failure)) Fatal("ERROR: %s is not a readable PNG file: %s.\n", path, failure.message);
    return image;
}

bool IsPng(const InputFile& file) {
    unsigned char start[8] = {};
    const std::size_t got = std::fread(start, 1, sizeof start, file.get());
    std::rewind(file.get());
    return got == sizeof start && std::memcmp(start, kPngSignature, sizeof start) == 0;
}

}  // namespace

InputImage ReadInputImage(const std::string& path) {
    InputFile file(path.c_str());
    if (!file) Fatal("ERROR: %s could not be opened: %s.\n", path.c_str(), file.reason());
    return IsPng(file) ? ReadPng(file, path.c_str()) : ReadPnm(file, path.c_str());
}

InputHeader PeekInputImage(const std::string& path) {
    InputFile file(path.c_str());
    if (!file) Fatal("ERROR: %s could not be opened: %s.\n", path.c_str(), file.reason());
    InputHeader header;
    if (IsPng(file)) {
        PngFailure failure{};
        if (!PeekPng(file.get(), file.bytes(), header, failure))
            Fatal("ERROR: %s is not a readable PNG file: %s.\n", path.c_str(), failure.message);
        return header;
    }
    ByteReader in(file.get());
    const PnmHeader pnm = ReadPnmHeader(in, file, path.c_str());
    header.width = pnm.width;
    header.height = pnm.height;
    header.maxval = pnm.maxval;
    header.kind = pnm.Colour() ? "ppm-blue" : "pgm";
    return header;
}

bool LooksLikeImage(const std::string& path) {
    InputFile file(path.c_str());
    if (!file) return false;
    unsigned char start[8] = {};
    const std::size_t got = std::fread(start, 1, sizeof start, file.get());
    if (got == sizeof start && std::memcmp(start, kPngSignature, sizeof start) == 0) return true;
    return got >= 2 && start[0] == 'P' && start[1] >= '1' && start[1] <= '7';
}
