// Image input: PNM through the suite's reader and PNG through libpng, every
// greyscale depth as its own levels, colour as rounded BT.601 luma.
#include "input/image_input.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>

#include "tests/support/support.hpp"

namespace {

using testing_support::WorkDir;

// Writes a PNG of `width` x `height` pixels of `channels` samples each
// (row after row) with libpng.
void WritePng(const std::string& path, int width, int height, int colourType, int depth,
              const std::vector<int>& samples, bool interlaced = false, const std::vector<png_color>& palette = {}) {
    // Binary mode keeps the bytes as libpng hands them over, where a text stream may translate
    // line ends on some platforms.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // ASSERT_NE leaves this helper only, which is why it returns void. The calling test goes on to
    // its read and reports there as well.
    ASSERT_NE(nullptr, file);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, depth, colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette has to be set before png_write_info, which writes the chunks that stand ahead of
    // the pixel data.
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    // Below 8 bits the rows still hold one sample per byte, and png_set_packing has libpng squeeze
    // them to the file's depth. Without it the bytes would be taken as already packed pixels.
    if (depth < 8) png_set_packing(png);
    // The channel count follows from the samples: 12 samples for 3 x 2 pixels give 2 (grey and
    // alpha), 18 give 3, and palette indices give 1. The division needs a sample count that is a
    // multiple of width * height.
    const int channels = static_cast<int>(samples.size()) / (width * height);
    const int bytes = depth == 16 ? 2 : 1;
    std::vector<unsigned char> rows(static_cast<std::size_t>(width) * height * channels * bytes);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (bytes == 2) {
            // PNG stores 16-bit samples with the high byte first, so 40000 = 0x9C40 is laid down
            // as 0x9C, 0x40 whatever the byte order of the machine.
            rows[2 * i] = static_cast<unsigned char>(samples[i] >> 8);
            rows[2 * i + 1] = static_cast<unsigned char>(samples[i]);
        } else {
            rows[i] = static_cast<unsigned char>(samples[i]);
        }
    }
    std::vector<png_bytep> pointers(height);
    // libpng takes one pointer per row into the single block. png_write_image makes the Adam7
    // passes over these full rows itself, so an interlaced file needs no other layout.
    for (int y = 0; y < height; ++y) pointers[y] = rows.data() + static_cast<std::size_t>(y) * width * channels * bytes;
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// The header alone says what the whole read hands out.
void ExpectHeaderOf(const std::string& path, const InputImage& image) {
    // Call this after a read of the same path has succeeded: the image is the reference, and the
    // peek must agree with it on the four fields that need no pixels.
    const InputHeader header = PeekInputImage(path);
    EXPECT_EQ(image.width, header.width) << path;
    EXPECT_EQ(image.height, header.height) << path;
    EXPECT_EQ(image.maxval, header.maxval) << path;
    EXPECT_EQ(image.kind, header.kind) << path;
}

// Each case is written as a 3 x 2 file, read back whole, and then compared once more through the
// header. Grey samples must come back unscaled with the maximum of their depth, so 15 in a 4-bit
// file stays 15 with maxval 15 and is not stretched to 255.
TEST(ReadInputImage, Png_EveryGreyDepthAndColourForm_LevelsMaxvalAndKind) {
    // Entries 0 to 3 have the lumas 0, 76, 150 and 18. The palette case's samples index this
    // table, so {0, 1, 2, 3, 3, 0} must read as {0, 76, 150, 18, 18, 0}.
    const std::vector<png_color> palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {10, 20, 30}};
    struct Case {
        const char* name;
        int colourType, depth;
        // These are samples, not pixels: grey with alpha lists 2 per pixel and RGB lists 3. In the
        // grey_alpha case the second of each pair is dropped without blending, so grey 5 with
        // alpha 0 still reads 5.
        std::vector<int> samples;  // 3 x 2 pixels
        std::vector<int> pixels;
        int maxval;
        const char* kind;
        // Rows that leave this out are written without interlacing. It stays last so that they
        // can.
        bool interlaced = false;
    } cases[] = {
        {"grey8", PNG_COLOR_TYPE_GRAY, 8, {0, 1, 127, 128, 254, 255}, {0, 1, 127, 128, 254, 255}, 255, "png"},
        {"grey8_interlaced", PNG_COLOR_TYPE_GRAY, 8, {9, 8, 7, 6, 5, 4}, {9, 8, 7, 6, 5, 4}, 255, "png", true},
        {"grey16", PNG_COLOR_TYPE_GRAY, 16, {0, 256, 4095, 65535, 1, 40000}, {0, 256, 4095, 65535, 1, 40000}, 65535, "png"},
        {"grey4", PNG_COLOR_TYPE_GRAY, 4, {0, 1, 7, 8, 14, 15}, {0, 1, 7, 8, 14, 15}, 15, "png"},
        {"grey1", PNG_COLOR_TYPE_GRAY, 1, {0, 1, 1, 0, 0, 1}, {0, 1, 1, 0, 0, 1}, 1, "png"},
        {"grey_alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {5, 0, 6, 255, 7, 9, 8, 1, 9, 2, 10, 3}, {5, 6, 7, 8, 9, 10}, 255, "png"},
        // 0.299 R + 0.587 G + 0.114 B, rounded: 76.245, 149.685, 29.07, 18.15, 255, and 127.5 up to 128.
        {"rgb8", PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 255, 255, 255, 0, 0, 0},
         {76, 150, 29, 18, 255, 0}, 255, "png-luma"},
        {"rgb16", PNG_COLOR_TYPE_RGB, 16, {65535, 0, 0, 0, 65535, 0, 0, 0, 65535, 1000, 1000, 1000, 0, 0, 0, 2, 2, 2},
         {19595, 38469, 7471, 1000, 0, 2}, 65535, "png-luma"},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 3, 3, 0}, {0, 76, 150, 18, 18, 0}, 255, "png-luma"},
    };
    WorkDir dir;
    for (const Case& c : cases) {
        const std::string path = dir / (std::string(c.name) + ".png");
        // A palette goes along for the indexed type alone; an empty one makes WritePng skip the
        // palette chunk.
        WritePng(path, 3, 2, c.colourType, c.depth, c.samples, c.interlaced,
                 c.colourType == PNG_COLOR_TYPE_PALETTE ? palette : std::vector<png_color>{});
        const InputImage image = ReadInputImage(path);
        EXPECT_EQ(3, image.width) << c.name;
        EXPECT_EQ(2, image.height) << c.name;
        EXPECT_EQ(c.pixels, image.pixels) << c.name;
        EXPECT_EQ(c.maxval, image.maxval) << c.name;
        EXPECT_EQ(c.kind, image.kind) << c.name;
        ExpectHeaderOf(path, image);
    }
    // Exact in integers: 28.5 goes up, 1.495 down, 0.57 up.
    EXPECT_EQ(29, Luma601(0, 0, 250));
    // The products are 5 * 0.299 = 1.495 and, on the next line, 5 * 0.114 = 0.57. Cutting off the
    // fraction would give 0 for the second, and rounding up would give 2 for the first.
    EXPECT_EQ(1, Luma601(5, 0, 0));
    EXPECT_EQ(1, Luma601(0, 0, 5));
}

// The text and binary files hold the same pixels and must read alike. Colour here yields the blue
// sample, unlike colour PNG, which yields luma, and the kind string tells the two apart.
TEST(ReadInputImage, Pnm_TheSuitesReader_GreyAsItIsColourKeepsBlue) {
    WorkDir dir;
    const std::vector<int> pixels = {0, 9, 200, 255, 3, 4};
    testing_support::WritePgm(dir / "text.pgm", 3, 2, pixels);
    testing_support::WritePgm(dir / "binary.pgm", 3, 2, pixels, true);
    // A maximum above 255 makes binary PGM use two bytes per sample, high byte first. 300 and 1024
    // would come back wrong if the bytes were swapped or read singly.
    testing_support::WritePgm(dir / "wide.pgm", 3, 2, {0, 300, 65535, 1, 2, 1024}, true, 65535);
    // The two pixels are (1, 2, 3) and (4, 5, 6), so the blues are 3 and 6. No byte is zero, since
    // a plain string literal would be cut at the first NUL.
    testing_support::WriteFile(dir / "colour.ppm", "P6\n2 1\n255\n\x01\x02\x03\x04\x05\x06");
    struct Case {
        const char* name;
        std::vector<int> pixels;
        int maxval;
        const char* kind;
    } cases[] = {
        {"text.pgm", pixels, 255, "pgm"},
        {"binary.pgm", pixels, 255, "pgm"},
        {"wide.pgm", {0, 300, 65535, 1, 2, 1024}, 65535, "pgm"},
        {"colour.ppm", {3, 6}, 255, "ppm-blue"},
    };
    for (const Case& c : cases) {
        const InputImage image = ReadInputImage(dir / c.name);
        EXPECT_EQ(c.pixels, image.pixels) << c.name;
        EXPECT_EQ(c.maxval, image.maxval) << c.name;
        EXPECT_EQ(c.kind, image.kind) << c.name;
        ExpectHeaderOf(dir / c.name, image);
    }
}

TEST(ReadInputImage, UnreadableFile_ErrorNamesFileAndReason) {
    WorkDir dir;
    // The explicit length 16 keeps the zero bytes, at which a plain literal would end. The file
    // stops right after the chunk name IHDR, before the width and height.
    testing_support::WriteFile(dir / "cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
    // The header promises 2 x 2 samples and two bytes follow. As the header itself is whole, this
    // file and bright.pgm are left out of the header comparison at the end.
    testing_support::WriteFile(dir / "short.pgm", "P5\n2 2\n255\nab");
    testing_support::WriteFile(dir / "words.txt", "hello\n");
    // The samples are 100 and 101 against a maximum of 100: the first is just allowed, the second
    // is refused. The message counts samples from 1.
    testing_support::WriteFile(dir / "bright.pgm", "P5\n2 1\n100\n\x64\x65");
    struct Case {
        std::string path, message;
    } cases[] = {
        {dir / "none.pgm", "ERROR: " + (dir / "none.pgm") + " could not be opened: No such file or directory.\n"},
        {dir / "short.pgm",
         "ERROR: " + (dir / "short.pgm") + " has too few elements: its data end after 2 of 4 samples.\n"},
        {dir / "bright.pgm",
         "ERROR: " + (dir / "bright.pgm") + ": sample 2 is 101, outside 0 to the maximum value 100.\n"},
        {dir / "words.txt",
         "ERROR: " + (dir / "words.txt") + " does not start with a PGM or PPM magic number (P2, P3, P5, P6).\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.message, testing_support::FatalMessage([&] { ReadInputImage(c.path); })) << c.path;
    // Only the start of this message is fixed. The reason after the colon is left open, so it is
    // tested by position: find must return 0, not merely find the text somewhere.
    const std::string cut = testing_support::FatalMessage([&] { ReadInputImage(dir / "cut.png"); });
    EXPECT_EQ(0u, cut.find("ERROR: " + (dir / "cut.png") + " is not a readable PNG file: ")) << cut;
    // A header the whole read refuses is refused by its look at the header alone.
    for (const char* name : {"none.pgm", "words.txt", "cut.png"})
        EXPECT_EQ(testing_support::FatalMessage([&] { ReadInputImage(dir / name); }),
                  testing_support::FatalMessage([&] { PeekInputImage(dir / name); }))
            << name;
}

}  // namespace
