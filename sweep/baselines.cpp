/*
 * Sizes one image under several lossless coders and sets the results beside two entropy figures,
 * one table row for each method. BaselineRows drives it: it takes the entropies of the pixels and
 * of the median-edge residuals, then runs the JPEG-LS, PNG, JPEG XL and Mojette coders. Each coder
 * decodes its own stream and compares the pixels before it returns, so a reported size belongs to
 * a stream that gave the image back. Failures travel as exceptions to BaselineRows, which writes
 * them into the row's status and goes on with the next coder.
 */
#include "sweep/baselines.hpp"

#include <charls/charls.h>
#include <jxl/decode_cxx.h>
#include <jxl/encode_cxx.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "codec/auto_choice.hpp"
#include "codec/codec.hpp"
#include "lib/fatal.hpp"
#include "lib/predict/loco_gap.hpp"
#include "lib/stats/entropy.hpp"
#include "sweep/rows.hpp"

namespace sweep {



double PixelEntropy(const InputImage& image) {
    return MeasureEntropy(image.pixels.data(), static_cast<long>(image.pixels.size())).entropy;
}

// Border neighbours are filled in so that the predictor works on the whole raster: outside the
// first row, column 0 uses the pixel above for W and NW too; in the first row N and NW are 0. The
// very first pixel thus has three zero neighbours.
std::vector<int> MedResiduals(const InputImage& image) {
    const int w = image.width, h = image.height;
    std::vector<int> residuals(image.pixels.size());
    const int* p = image.pixels.data();
    for (int y = 0; y < h; ++y) {
        const int* row = p + static_cast<std::size_t>(y) * w;
        // Null in the first row, so that no pointer before the buffer is formed; the tests on
        // `above` below rely on it.
        const int* above = y > 0 ? row - w : nullptr;
        for (int x = 0; x < w; ++x) {
            const int N = above ? above[x] : 0;
            const int W = x > 0 ? row[x - 1] : N;
            const int NW = x > 0 && above ? above[x - 1] : N;
            // The difference is kept signed and is not wrapped to the pixel range: for 8-bit
            // samples it can run from -255 to 255 when the prediction lies within 0 to 255.
            residuals[static_cast<std::size_t>(y) * w + x] = row[x] - predict_LOCO(W, N, NW);
        }
    }
    return residuals;
}

// In bits a pixel, counting nothing for headers or model tables, so it is an estimate and not the
// size of a real file.
double MedResidualEntropy(const InputImage& image) {
    const std::vector<int> r = MedResiduals(image);
    return MeasureEntropy(r.data(), static_cast<long>(r.size())).entropy;
}

namespace {

// The fewest bits, at least 1, that hold maxval: 0 and 1 give 1, 255 gives 8, 256 gives 9.
int BitsFor(int maxval) {
    int bits = 1;
    while ((1L << bits) - 1 < maxval) ++bits;
    return bits;
}

// Decides between one and two bytes a sample. BigEndianSamples, the PNG stride and the JPEG XL
// pixel format must agree on this limit, and DecodeJpegXl repeats it on its own maxval.
bool Wide(const InputImage& image) { return image.maxval > 255; }

// The samples as bytes: one each, or two most significant first when wide.
std::vector<unsigned char> BigEndianSamples(const InputImage& image) {
    const bool wide = Wide(image);
    std::vector<unsigned char> bytes(image.pixels.size() * (wide ? 2 : 1));
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const int v = image.pixels[i];
        if (wide) {
            // The sample 4660 (0x1234) becomes the bytes 0x12, 0x34. This is PNG's order for
            // 16-bit samples and the one named to libjxl as JXL_BIG_ENDIAN. Bits above the lowest
            // 16 are dropped, which the comparison after decoding would reveal.
            bytes[2 * i] = static_cast<unsigned char>(v >> 8);
            bytes[2 * i + 1] = static_cast<unsigned char>(v);
        } else {
            bytes[i] = static_cast<unsigned char>(v);
        }
    }
    return bytes;
}

void CheckSame(const char* coder, const InputImage& image, const std::vector<int>& decoded) {
    if (decoded != image.pixels) Fatal("ERROR: %s decoded an image other than the one it coded.\n", coder);
}

// libpng reports through longjmp; the message is kept here.
struct PngState {
    // Lives in the caller's frame, so the text is still there after the jump; longer messages are
    // cut to 199 characters.
    char message[200] = {};
    // Borrowed, as is `out`: a reader sets `in` and a writer sets `out`, and the vector must
    // outlive the libpng call.
    const std::vector<unsigned char>* in = nullptr;
    std::size_t position = 0;
    std::vector<unsigned char>* out = nullptr;
};

// libpng requires that its error handler does not return. The text is copied first, then the jump
// lands at the setjmp in EncodePng or ReadPngStream, which frees the structs and returns false.
[[noreturn]] void PngFail(png_structp png, png_const_charp text) {
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", text);
    png_longjmp(png, 1);
}
void PngQuiet(png_structp, png_const_charp) {}

// libpng calls this many times for one stream, and each piece is appended, so `out` has to be
// empty when coding starts.
void PngWrite(png_structp png, png_bytep data, png_size_t size) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    state->out->insert(state->out->end(), data, data + size);
}
// Given although there is nothing to flush: with a null pointer libpng would fall back on its own
// flush, which takes the io pointer for a FILE*.
void PngFlush(png_structp) {}

void PngRead(png_structp png, png_bytep data, png_size_t size) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    // png_error does not return, so the copy below runs only when the full `size` bytes are there.
    if (state->position + size > state->in->size()) png_error(png, "stream ends early");
    std::memcpy(data, state->in->data() + state->position, size);
    state->position += size;
}

// The smallest depth PNG has for the image's levels: 1, 2, 4, 8 or 16 bits.
int PngDepth(int maxval) {
    // For example maxval 1 gives 1 bit, 3 gives 2, 15 gives 4 and 100 gives 8. Samples are not
    // rescaled to the depth: 100 is stored as 100.
    for (int depth : {1, 2, 4, 8})
        if (maxval < (1 << depth)) return depth;
    return 16;
}

// One trial of the search: a row filter choice and a zlib strategy.
struct PngTrial {
    int filters, strategy;
};
// libpng's own choice: every filter tried row by row, zlib's default strategy.
constexpr PngTrial kPngDefault{PNG_ALL_FILTERS, Z_DEFAULT_STRATEGY};
constexpr int kPngFilters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB,   PNG_FILTER_UP,
                               PNG_FILTER_AVG,  PNG_FILTER_PAETH, PNG_ALL_FILTERS};
// With the six filter choices these make 24 trials. The default pair is among them again, which
// cannot change the result, since a later stream must be strictly smaller to win.
constexpr int kZlibStrategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE, Z_HUFFMAN_ONLY};

bool EncodePng(const InputImage& image, const std::vector<png_bytep>& rows, PngTrial trial, PngState& state) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, PngFail, PngQuiet);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // Later libpng errors come back here as a second return of setjmp. `png` and `info` are set
    // before it and not changed until the cleanup, so their values are still valid. Keep objects
    // with destructors out of the code below: longjmp would skip them, which is undefined
    // behaviour in C++.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &state, PngWrite, PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                 PngDepth(image.maxval), PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The highest compression: zlib level 9 with its largest window and
    // memory, and the trial's row filters and strategy.
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, 9);
    png_set_compression_strategy(png, trial.strategy);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, trial.filters);
    png_write_info(png, info);
    // Below 8 bits the rows are given one byte a pixel and packed by libpng.
    if (PngDepth(image.maxval) < 8) png_set_packing(png);
    // The cast only satisfies libpng's signature: it works on its own copy of each row, so the
    // same samples serve one trial after another.
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Holds the decoded buffers outside ReadPngStream, whose frame a libpng error re-enters by
// longjmp; vectors local to that function would be at risk of skipped destructors.
struct PngPicture {
    std::vector<unsigned char> bytes;
    std::vector<png_bytep> rows;
    int width = 0, height = 0, depth = 0;
};

bool ReadPngStream(PngPicture& picture, PngState& state) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, PngFail, PngQuiet);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &state, PngRead);
    png_read_info(png, info);
    // Jumps to the cleanup above with this message. Past this test there is one sample a pixel,
    // which DecodePng's indexing needs.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_GRAY) png_error(png, "not a greyscale stream");
    picture.width = static_cast<int>(png_get_image_width(png, info));
    picture.height = static_cast<int>(png_get_image_height(png, info));
    // The depth in the stream, not that of the unpacked rows: DecodePng takes 16 to mean two bytes
    // a sample and anything else one.
    picture.depth = png_get_bit_depth(png, info);
    if (picture.depth < 8) png_set_packing(png);
    // Must come after png_set_packing and before the row size is asked for, so that the size
    // counts unpacked samples: a row of 10 pixels at depth 1 is 2 bytes packed but 10 here.
    png_read_update_info(png, info);
    const std::size_t stride = png_get_rowbytes(png, info);
    picture.bytes.resize(stride * picture.height);
    picture.rows.resize(picture.height);
    // The pointers reach into `bytes`, which must not be resized from here on.
    for (int y = 0; y < picture.height; ++y) picture.rows[y] = picture.bytes.data() + stride * y;
    png_read_image(png, picture.rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

// Without `search` there is one trial, libpng's default; with it 25 are coded and the smallest
// stream is kept.
std::vector<unsigned char> CodePng(const InputImage& image, bool search) {
    std::vector<unsigned char> samples = BigEndianSamples(image);
    const std::size_t stride = static_cast<std::size_t>(image.width) * (Wide(image) ? 2 : 1);
    std::vector<png_bytep> rows(image.height);
    for (int y = 0; y < image.height; ++y) rows[y] = samples.data() + stride * y;
    std::vector<PngTrial> trials{kPngDefault};
    if (search)
        for (int filters : kPngFilters)
            for (int strategy : kZlibStrategies) trials.push_back({filters, strategy});
    std::vector<unsigned char> best, stream;
    for (const PngTrial& trial : trials) {
        stream.clear();
        PngState state;
        state.out = &stream;
        if (!EncodePng(image, rows, trial, state))
            Fatal("ERROR: libpng could not code the image: %s.\n", state.message);
        // An empty `best` means that no trial has finished yet. On a tie the earlier trial stays.
        // After the swap `stream` holds the former best, which the next trial clears while reusing
        // its memory.
        if (best.empty() || stream.size() < best.size()) best.swap(stream);
    }
    CheckSame("libpng", image, DecodePng(best));
    return best;
}

std::vector<int> DecodePng(const std::vector<unsigned char>& stream) {
    PngPicture picture;
    PngState state;
    state.in = &stream;
    if (!ReadPngStream(picture, state)) Fatal("ERROR: libpng could not decode its stream: %s.\n", state.message);
    std::vector<int> pixels(static_cast<std::size_t>(picture.width) * picture.height);
    const bool wide = picture.depth == 16;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = wide ? (picture.bytes[2 * i] << 8) | picture.bytes[2 * i + 1] : picture.bytes[i];
    return pixels;
}

std::vector<unsigned char> CodeJpegLs(const InputImage& image) {
    if (image.width > 65535 || image.height > 65535)
        Fatal("ERROR: JPEG-LS takes at most 65535 columns and rows, not %d x %d.\n", image.width, image.height);
    // JPEG-LS starts at 2 bits a sample, so a two-level image (maxval 1) is coded as 2-bit
    // samples.
    const int bits = std::max(2, BitsFor(image.maxval));
    std::vector<unsigned char> stream;
    try {
        const charls::frame_info frame{static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height), bits, 1};
        charls::jpegls_encoder encoder;
        encoder.frame_info(frame);
        // Room for the estimate, cut to the bytes really written further down. The encoder writes
        // into this memory, so the vector must keep its size until encode returns.
        stream.resize(encoder.estimated_destination_size());
        encoder.destination(stream);
        std::size_t written = 0;
        // CharLS reads samples of up to 8 bits as bytes and deeper ones as 16-bit integers in the
        // machine's own order, so BigEndianSamples is not used here.
        if (bits <= 8) {
            std::vector<uint8_t> samples(image.pixels.begin(), image.pixels.end());
            written = encoder.encode(samples);
        } else {
            std::vector<uint16_t> samples(image.pixels.begin(), image.pixels.end());
            written = encoder.encode(samples);
        }
        stream.resize(written);
    } catch (const charls::jpegls_error& e) {
        Fatal("ERROR: CharLS could not code the image: %s.\n", e.what());
    }
    CheckSame("CharLS", image, DecodeJpegLs(stream));
    return stream;
}

std::vector<int> DecodeJpegLs(const std::vector<unsigned char>& stream) {
    try {
        // The second argument has the header read at once, which makes frame_info available on the
        // next line.
        charls::jpegls_decoder decoder(stream, true);
        const charls::frame_info frame = decoder.frame_info();
        const std::size_t count = static_cast<std::size_t>(frame.width) * frame.height;
        if (frame.bits_per_sample <= 8) {
            std::vector<uint8_t> samples(count);
            decoder.decode(samples);
            return std::vector<int>(samples.begin(), samples.end());
        }
        std::vector<uint16_t> samples(count);
        decoder.decode(samples);
        return std::vector<int>(samples.begin(), samples.end());
    } catch (const charls::jpegls_error& e) {
        Fatal("ERROR: CharLS could not decode its stream: %s.\n", e.what());
    }
}

std::vector<unsigned char> CodeJpegXl(const InputImage& image, int effort) {
    const bool wide = Wide(image);
    JxlEncoderPtr encoder = JxlEncoderMake(nullptr);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<uint32_t>(image.width);
    info.ysize = static_cast<uint32_t>(image.height);
    // The container's width, not the image's exact depth: a maxval of 1023 is declared as 16 bits
    // with its samples unscaled.
    info.bits_per_sample = wide ? 16 : 8;
    info.num_color_channels = 1;
    // Lossless coding needs this; otherwise libjxl converts the pixels to its internal XYB colour
    // space.
    info.uses_original_profile = JXL_TRUE;
    if (JxlEncoderSetBasicInfo(encoder.get(), &info) != JXL_ENC_SUCCESS)
        Fatal("ERROR: libjxl refused the image's size or depth.\n");
    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, JXL_TRUE);
    if (JxlEncoderSetColorEncoding(encoder.get(), &colour) != JXL_ENC_SUCCESS)
        Fatal("ERROR: libjxl refused the grey colour encoding.\n");
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    if (JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, effort) != JXL_ENC_SUCCESS)
        Fatal("ERROR: libjxl refused the effort %d (1 to 9).\n", effort);
    const JxlPixelFormat format{1, wide ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_BIG_ENDIAN, 0};
    const std::vector<unsigned char> samples = BigEndianSamples(image);
    if (JxlEncoderAddImageFrame(settings, &format, samples.data(), samples.size()) != JXL_ENC_SUCCESS)
        Fatal("ERROR: libjxl refused the image frame.\n");
    // Tells libjxl that no frame follows, which it needs to know to finish the stream.
    JxlEncoderCloseInput(encoder.get());
    std::vector<unsigned char> stream(64 * 1024);
    std::size_t used = 0;
    for (;;) {
        // Taken afresh on each pass, because the resize below may move the buffer. `used` carries
        // the progress across it, and the size doubles from 64 KiB to 128 KiB and so on until the
        // stream fits.
        uint8_t* next = stream.data() + used;
        std::size_t left = stream.size() - used;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder.get(), &next, &left);
        used = stream.size() - left;
        if (status == JXL_ENC_SUCCESS) break;
        if (status != JXL_ENC_NEED_MORE_OUTPUT) Fatal("ERROR: libjxl could not code the image.\n");
        stream.resize(stream.size() * 2);
    }
    stream.resize(used);
    CheckSame("libjxl", image, DecodeJpegXl(stream, image.maxval));
    return stream;
}

// `maxval` must be the one the image was coded with, since it selects one or two bytes a sample
// for the output.
std::vector<int> DecodeJpegXl(const std::vector<unsigned char>& stream, int maxval) {
    JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
    if (JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS)
        Fatal("ERROR: libjxl's decoder could not start.\n");
    JxlDecoderSetInput(decoder.get(), stream.data(), stream.size());
    JxlDecoderCloseInput(decoder.get());
    const bool wide = maxval > 255;
    const JxlPixelFormat format{1, wide ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_BIG_ENDIAN, 0};
    JxlBasicInfo info{};
    std::vector<unsigned char> bytes;
    // libjxl leads the loop: the basic info comes first, then the request for an output buffer,
    // then the full image, then success. Input was closed above, so a stream that ends early falls
    // into the last branch instead of waiting for more.
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        if (status == JXL_DEC_BASIC_INFO) {
            JxlDecoderGetBasicInfo(decoder.get(), &info);
        } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            std::size_t size = 0;
            JxlDecoderImageOutBufferSize(decoder.get(), &format, &size);
            bytes.resize(size);
            JxlDecoderSetImageOutBuffer(decoder.get(), &format, bytes.data(), bytes.size());
        } else if (status == JXL_DEC_FULL_IMAGE) {
            continue;
        } else if (status == JXL_DEC_SUCCESS) {
            break;
        } else {
            Fatal("ERROR: libjxl could not decode its stream.\n");
        }
    }
    std::vector<int> pixels(static_cast<std::size_t>(info.xsize) * info.ysize);
    // Keeps the loop below inside `bytes`.
    if (bytes.size() < pixels.size() * (wide ? 2 : 1)) Fatal("ERROR: libjxl decoded fewer pixels than it coded.\n");
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = wide ? (bytes[2 * i] << 8) | bytes[2 * i + 1] : bytes[i];
    return pixels;
}

std::string BaselineSettingsText(const BaselineSettings& settings) {
    return std::string("JPEG-LS: CharLS, lossless. PNG: libpng, zlib level 9, ") +
           (settings.pngSearch ? "the smallest of every row filter with every zlib strategy (--png-effort)"
                               : "libpng's adaptive row filter") +
           ". JPEG XL: libjxl, lossless, effort " + std::to_string(settings.jxlEffort) +
           (settings.jxlEffort == 7 ? " (libjxl's default)." : ".");
}

std::vector<unsigned char> CodeMojetteFile(const InputImage& image) {
    const std::vector<std::uint8_t> file =
        codec::EncodeAuto(image.pixels, image.width, image.height, image.maxval, {}).file;
    CheckSame("mojette-encode", image, codec::DecodeImage(file).pixels);
    return {file.begin(), file.end()};
}

std::vector<Record> BaselineRows(const std::string& path, const InputImage& image, const BaselineSettings& settings) {
    std::vector<Record> rows;
    const double pixels = static_cast<double>(image.pixels.size());
    auto start = [&](const char* method) {
        Record row(kBaselineColumns);
        row[kBImage] = path;
        row[kBWidth] = std::to_string(image.width);
        row[kBHeight] = std::to_string(image.height);
        row[kBMaxval] = std::to_string(image.maxval);
        row[kBInput] = image.kind;
        row[kBMethod] = method;
        return row;
    };
    auto entropyRow = [&](const char* method, double bpp) {
        Record row = start(method);
        // Rounded up to whole bytes: 1.5 bits a pixel over 5 pixels is 7.5 bits, so 1 byte.
        row[kBBytes] = std::to_string(static_cast<long>(std::ceil(bpp * pixels / 8.0)));
        row[kBBpp] = Number(bpp);
        row[kBStatus] = "ok";
        rows.push_back(std::move(row));
    };
    entropyRow("entropy", PixelEntropy(image));
    entropyRow("med-entropy", MedResidualEntropy(image));
    using Code = std::function<std::vector<unsigned char>(const InputImage&)>;
    const Code coders[] = {CodeJpegLs, [&](const InputImage& i) { return CodePng(i, settings.pngSearch); },
                           [&](const InputImage& i) { return CodeJpegXl(i, settings.jxlEffort); },
                           CodeMojetteFile};
    for (int k = 0; k < 4; ++k) {
        // The coders must stand in the order of kBaselineMethods from index 2 on, or sizes would
        // appear under the wrong method.
        Record row = start(kBaselineMethods[2 + k]);
        try {
            const std::size_t bytes = coders[k](image).size();
            row[kBBytes] = std::to_string(bytes);
            // Bits of the whole stream, headers included, over the pixels: 1000 bytes for 2000
            // pixels give 4.
            row[kBBpp] = Number(8.0 * static_cast<double>(bytes) / pixels);
            row[kBStatus] = "ok";
        } catch (const FatalError& e) {
            // Bytes and bits a pixel stay unset in a failed row, which is still added below.
            // Trimmed is applied because the messages given to Fatal end in a newline.
            row[kBStatus] = "error: " + Trimmed(e.what());
        } catch (const std::exception& e) {
            row[kBStatus] = std::string("error: ") + e.what();
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace sweep
