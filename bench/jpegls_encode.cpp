// The JPEG-LS baseline of the whole-run benchmark: encodes an 8-bit binary
// PGM with CharLS (lossless) and writes the coded file, as a whole process
// to be timed beside the suite's programs.
//
//   jpegls_encode image.pgm out.jls
#include <charls/charls.h>

#include <cstdio>
#include <vector>

namespace {

constexpr charls_jpegls_errc kSuccess{};  // 0: success

// Reads "P5 width height 255" (comment lines allowed) and the samples.
bool ReadBinaryPgm(const char* path, std::vector<unsigned char>& pixels, int& width, int& height) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    // Width, height and maximum value, in header order.
    int values[3];
    bool ok = std::fgetc(f) == 'P' && std::fgetc(f) == '5';
    for (int v = 0; ok && v < 3; ++v) {
        int c = std::fgetc(f);
        // Skips blanks and comments before each number. In "P5\n# bench\n512 512\n255\n" the inner
        // loop stops at the newline ending the comment, and the next fgetc yields the '5' of 512.
        while (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#') {
            if (c == '#')
                while (c != '\n' && c != EOF) c = std::fgetc(f);
            c = std::fgetc(f);
        }
        // The first character of the number is already read, so it goes back for fscanf. At the
        // end of the file ungetc returns EOF, which rejects a cut-off header.
        ok = std::ungetc(c, f) != EOF && std::fscanf(f, "%d", &values[v]) == 1;
    }
    // Consumes exactly one separator after the maximum: a sample may itself have the value of a
    // blank, so skipping more could eat pixels.
    ok = ok && values[2] == 255 && std::fgetc(f) != EOF;
    if (ok) {
        width = values[0];
        height = values[1];
        // The cast makes the product a size_t one, not an int one that could overflow.
        pixels.resize(static_cast<std::size_t>(width) * height);
        ok = std::fread(pixels.data(), 1, pixels.size(), f) == pixels.size();
    }
    std::fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: jpegls_encode image.pgm out.jls\n");
        return 2;
    }
    std::vector<unsigned char> pixels;
    int width = 0, height = 0;
    if (!ReadBinaryPgm(argv[1], pixels, width, height)) {
        std::fprintf(stderr, "ERROR: %s is no 8-bit binary PGM\n", argv[1]);
        return 1;
    }
    charls_jpegls_encoder* encoder = charls_jpegls_encoder_create();
    // 8 bits a sample and one component, matching the bytes the reader accepts.
    const charls_frame_info frame{static_cast<uint32_t>(width), static_cast<uint32_t>(height), 8, 1};
    size_t room = 0;
    std::vector<unsigned char> coded;
    // The size estimate is derived from the frame info, so that must be set first.
    bool ok = encoder && charls_jpegls_encoder_set_frame_info(encoder, &frame) == kSuccess &&
              charls_jpegls_encoder_get_estimated_destination_size(encoder, &room) == kSuccess;
    size_t written = 0;
    if (ok) {
        // `room` is only an estimate for allocating. `written` is the real length, and just that
        // many bytes go to the file.
        coded.resize(room);
        ok = charls_jpegls_encoder_set_destination_buffer(encoder, coded.data(), coded.size()) ==
                 kSuccess &&
             charls_jpegls_encoder_encode_from_buffer(encoder, pixels.data(), pixels.size(), 0) ==
                 kSuccess &&
             charls_jpegls_encoder_get_bytes_written(encoder, &written) == kSuccess;
    }
    charls_jpegls_encoder_destroy(encoder);
    std::FILE* out = ok ? std::fopen(argv[2], "wb") : nullptr;
    ok = out && std::fwrite(coded.data(), 1, written, out) == written;
    if (out) std::fclose(out);
    if (!ok) {
        std::fprintf(stderr, "ERROR: JPEG-LS encoding of %s failed\n", argv[1]);
        return 1;
    }
    // Bits per pixel: a 512x512 image has 262144 samples, so 131072 coded bytes print as 4.0000
    // bpp.
    std::printf("%s: %zu bytes, %.4f bpp\n", argv[1], written, 8.0 * written / pixels.size());
    return 0;
}
