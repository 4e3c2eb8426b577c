// The JPEG-LS decode baseline of the whole-run benchmark: decodes a file of
// jpegls_encode with CharLS and writes the image as a binary PGM, as a
// whole process to be timed beside mojette-decode.
//
//   jpegls_decode in.jls out.pgm
#include <charls/charls.h>

#include <cstdio>
#include <vector>

namespace {

constexpr charls_jpegls_errc kSuccess{};  // 0: success

// Appends the whole file to `bytes`. An empty file still returns true, and is left for the decoder
// to judge.
bool ReadFile(const char* path, std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    unsigned char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    // fread returns 0 at the end of the file and on an error alike, so only ferror tells a
    // complete read from a broken one.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: jpegls_decode in.jls out.pgm\n");
        return 2;
    }
    std::vector<unsigned char> coded;
    if (!ReadFile(argv[1], coded)) {
        std::fprintf(stderr, "ERROR: %s could not be read\n", argv[1]);
        return 1;
    }
    charls_jpegls_decoder* decoder = charls_jpegls_decoder_create();
    charls_frame_info frame{};
    size_t size = 0;
    std::vector<unsigned char> pixels;
    // Each step needs the one before it: the source, then the header, then the frame it describes.
    // The chain stops at the first failure. One component of 8 bits is required because the P5
    // output below holds one byte a sample with maximum 255.
    bool ok = decoder && charls_jpegls_decoder_set_source_buffer(decoder, coded.data(), coded.size()) == kSuccess &&
              charls_jpegls_decoder_read_header(decoder) == kSuccess &&
              charls_jpegls_decoder_get_frame_info(decoder, &frame) == kSuccess && frame.component_count == 1 &&
              frame.bits_per_sample == 8 &&
              charls_jpegls_decoder_get_destination_size(decoder, 0, &size) == kSuccess;
    if (ok) {
        pixels.resize(size);
        ok = charls_jpegls_decoder_decode_to_buffer(decoder, pixels.data(), pixels.size(), 0) == kSuccess;
    }
    charls_jpegls_decoder_destroy(decoder);
    // Opened only after a successful decode, so a bad input doesn't truncate an existing output
    // file.
    std::FILE* out = ok ? std::fopen(argv[2], "wb") : nullptr;
    ok = out && std::fprintf(out, "P5\n%u %u\n255\n", frame.width, frame.height) > 0 &&
         std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
    // Closing flushes the buffered bytes, so a write error may first show here. fclose stands
    // before `ok` so that the file is closed even after a failed write.
    if (out) ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "ERROR: JPEG-LS decoding of %s failed\n", argv[1]);
        return 1;
    }
    return 0;
}
