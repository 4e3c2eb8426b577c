/*
 * Draws greyscale PNGs: the input image stretched to 0..255, and a contact sheet of the
 * projections one run left in its folder. For a sheet, WriteRunPreview lists and sorts the
 * folder's files, has ReadTextPgm turn them into tiles, lays out captioned cells to learn the
 * sheet's size, and only then allocates and paints it. Both kinds of picture end in WriteGreyPng,
 * which opens and closes the file and reports a failed write through Fatal. A projection that
 * cannot be read is left out instead.
 */
#include "sweep/previews.hpp"

#include <dirent.h>
#include <png.h>

#include <algorithm>
#include <cstdio>

#include "lib/fatal.hpp"
#include "lib/image/byte_reader.hpp"
#include "lib/image/pnm_header.hpp"
#include "lib/image/pnm_samples.hpp"
#include "sweep/bitmap_font.hpp"

namespace sweep {

namespace {

struct Tile {
    int width = 0, height = 0;
    std::vector<unsigned char> levels;
};

// The values of an ASCII PGM file as the suite's writers write it, whatever
// their range (the comment line holds the file's path, of any length); false
// when the file is not one.
bool ReadTextPgm(const std::string& path, Tile* tile) {
    // Values are clipped, not scaled: -3 becomes 0 and 300 becomes 255. The declared maximum is
    // read only to get past it. On false the tile may be partly filled, so the caller has to drop
    // it.
    InputFile file(path.c_str());
    if (!file) return false;
    ByteReader in(file.get());
    if (in.Get() != 'P' || in.Get() != '2') return false;
    long size[3] = {};
    for (long& field : size) {
        SkipSpaceAndComments(in);
        if (ReadIntegerText(in, &field) != NumberStatus::kOk) return false;
    }
    if (size[0] <= 0 || size[1] <= 0 || size[0] * size[1] > (1L << 26)) return false;
    tile->width = static_cast<int>(size[0]);
    tile->height = static_cast<int>(size[1]);
    tile->levels.assign(static_cast<std::size_t>(size[0] * size[1]), 128);
    for (unsigned char& level : tile->levels) {
        long v = 0;
        if (!StartTextSample(in) || ReadIntegerText(in, &v) != NumberStatus::kOk) return false;
        level = static_cast<unsigned char>(std::clamp(v, 0L, 255L));
    }
    return true;
}

// `message` must hold a text on entry and have room for 200 characters. It is emptied only after
// the last libpng call, so an early return leaves a reason in it: the caller's own text, or the
// one the error handler copied over it.
void WriteRowsPng(std::FILE* file, const std::vector<unsigned char>& levels, int width, int height, char* message) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message,
                                              [](png_structp p, png_const_charp text) {
                                                  std::snprintf(static_cast<char*>(png_get_error_ptr(p)), 200, "%s", text);
                                                  // libpng requires that an error handler does not
                                                  // return; the jump lands at the setjmp below.
                                                  png_longjmp(p, 1);
                                              },
                                              [](png_structp, png_const_charp) {});
    if (!png) return;
    png_infop info = png_create_info_struct(png);
    // png and info get their values before setjmp and keep them until they are destroyed, so both
    // can still be released after a jump.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(levels.data() + static_cast<std::size_t>(y) * width));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    message[0] = '\0';
}

}  // namespace

void WriteGreyPng(const std::string& path, const std::vector<unsigned char>& levels, int width, int height) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) Fatal("ERROR: %s could not be written.\n", path.c_str());
    char message[200] = "libpng could not start";
    WriteRowsPng(file, levels, width, height, message);
    // fclose writes out what is still buffered, so a full disk may show only here.
    const bool closed = std::fclose(file) == 0;
    if (message[0] || !closed) Fatal("ERROR: %s could not be written: %s.\n", path.c_str(), message);
}

void WriteInputPreview(const InputImage& image, const std::string& path) {
    std::vector<unsigned char> levels(image.pixels.size());
    // Half of maxval is added below so that the division rounds to nearest: with maxval 1023, a
    // pixel of 512 gives (130560 + 511) / 1023 = 128, where plain division gives 127. A maxval of
    // 0 counts as 1, to avoid dividing by zero.
    const long maxval = std::max(1, image.maxval);
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = static_cast<unsigned char>((image.pixels[i] * 255L + maxval / 2) / maxval);
    WriteGreyPng(path, levels, image.width, image.height);
}

std::string RunPreviewTitle(const std::string& image, const Task& task) {
    const std::string form = mojette::TakesRounds(task.coder)
                                 ? std::to_string(task.modeOrRounds) + (task.modeOrRounds == 1 ? " round" : " rounds")
                                 : ModeField(task);
    return image + "  " + mojette::CoderName(task.coder) + " " + form + " N=" + std::to_string(task.N);
}

namespace {

// A tile's caption: the projection its file holds, "INTER-3" for
// projINTER-3.pgm, "0-INTER-2" for round 0's proj-0-INTER-2.pgm.
std::string ProjectionLabel(const std::string& name) {
    // The name has to be at least four characters long, which WriteRunPreview checks.
    // "proj-0-INTER-2.pgm" loses its extension, then "proj", then the leading dash.
    std::string label = name.substr(0, name.size() - 4);
    const std::size_t proj = label.find("proj");
    if (proj != std::string::npos) label.erase(proj, 4);
    while (!label.empty() && label[0] == '-') label.erase(0, 1);
    return label;
}

constexpr int kGap = 4, kScale = 2, kPad = 3;
constexpr unsigned char kPaper = 255, kInk = 0, kGapLevel = 128;

// The grey-level scale under the sheet: a ramp of 0..255 with its ends and
// middle marked, since the tiles are clipped to 0..255 and offset ones put a
// residual of 0 on 128.
int ScaleHeight() { return kPad + 10 + 2 + 3 + TextHeight(kScale) + kPad; }
constexpr char kScaleName[] = "GREY LEVEL";
// The three pads stand left of the ramp, between ramp and name, and right of the name; DrawScale
// places them to match, so the two change together.
int ScaleWidth() { return 3 * kPad + 256 + TextWidth(kScaleName, kScale); }

void DrawScale(Raster& sheet, int top) {
    const int left = kPad, ramp = top + kPad;
    auto at = [&](int row, int column) -> unsigned char& {
        return sheet.levels[static_cast<std::size_t>(row) * sheet.width + column];
    };
    for (int v = 0; v < 256; ++v)
        for (int r = 0; r < 10; ++r) at(ramp + r, left + v) = static_cast<unsigned char>(v);
    for (int v : {0, 128, 255}) {
        // The marks fill the three rows under the ramp's ten, and the numbers start two rows
        // further down, at 15: the same sum that ScaleHeight reserves.
        for (int r = 10; r < 13; ++r) at(ramp + r, left + v) = kInk;
        const std::string text = std::to_string(v);
        const int w = TextWidth(text, kScale);
        // 0 starts at the ramp's left edge, 128 is centred on its mark and 255 ends on the last
        // column: a text 30 wide starts at left + 226 and ends at left + 255.
        const int x = v == 0 ? left : v == 255 ? left + v - w + 1 : left + v - w / 2;
        DrawText(sheet, x, ramp + 15, text, kScale, kInk);
    }
    DrawText(sheet, left + 256 + kPad, ramp, kScaleName, kScale, kInk);
}

}  // namespace

// `folder` has to end in a slash, since file names are appended to it directly. If it cannot be
// opened or holds no readable projection, no preview is written and no error raised.
void WriteRunPreview(const InputImage&, const std::string& folder, const std::string& path, const std::string& title) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name.find("proj") != std::string::npos && name.size() > 4 && name.substr(name.size() - 4) == ".pgm")
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    std::vector<Tile> tiles;
    std::vector<std::string> labels;
    for (const std::string& name : names) {
        Tile tile;
        if (!ReadTextPgm(folder + name, &tile)) continue;
        // Tiles and labels grow together, after a successful read only, so index k means the same
        // projection in both.
        tiles.push_back(std::move(tile));
        labels.push_back(ProjectionLabel(name));
    }
    if (tiles.empty()) return;
    // The title band, then shelves of captioned tiles, left to right, no
    // wider than the widest cell or 1024, then the grey-level scale.
    const int caption = TextHeight(kScale) + 2 * kPad;
    const int titleBand = caption;
    std::vector<int> cellWidth;
    // limit is where a shelf wraps, and it is at least the widest cell; width below is what the
    // sheet really uses and may be smaller.
    int limit = std::max({1024, TextWidth(title, kScale) + 2 * kPad, ScaleWidth()});
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        cellWidth.push_back(std::max(tiles[k].width, TextWidth(labels[k], kScale) + 2 * kPad));
        limit = std::max(limit, cellWidth.back());
    }
    struct Place {
        int x, y;
    };
    std::vector<Place> places;
    int x = 0, y = titleBand, shelf = 0, width = std::max(TextWidth(title, kScale) + 2 * kPad, ScaleWidth());
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        // With three cells 500 wide and a limit of 1024, x runs 0, 504, 1008; the third would end
        // at 1508, so it opens a new shelf.
        if (x > 0 && x + cellWidth[k] > limit) {
            x = 0;
            y += shelf + kGap;
            shelf = 0;
        }
        places.push_back({x, y});
        width = std::max(width, x + cellWidth[k]);
        x += cellWidth[k] + kGap;
        shelf = std::max(shelf, caption + tiles[k].height);
    }
    const int scaleTop = y + shelf + kGap;
    // The sheet starts out mid-grey, so whatever is not painted below forms the gaps.
    Raster sheet(width, scaleTop + ScaleHeight(), kGapLevel);
    auto fill = [&](int left, int top, int w, int h, unsigned char level) {
        for (int r = top; r < top + h; ++r)
            std::fill_n(sheet.levels.begin() + static_cast<std::ptrdiff_t>(r) * width + left, w, level);
    };
    fill(0, 0, width, titleBand, kPaper);
    DrawText(sheet, kPad, kPad, title, kScale, kInk);
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        fill(places[k].x, places[k].y, cellWidth[k], caption, kPaper);
        DrawText(sheet, places[k].x + kPad, places[k].y + kPad, labels[k], kScale, kInk);
        const int top = places[k].y + caption;
        for (int r = 0; r < tiles[k].height; ++r)
            std::copy_n(tiles[k].levels.begin() + static_cast<std::ptrdiff_t>(r) * tiles[k].width, tiles[k].width,
                        sheet.levels.begin() + static_cast<std::ptrdiff_t>(top + r) * width + places[k].x);
    }
    fill(0, scaleTop, width, ScaleHeight(), kPaper);
    DrawScale(sheet, scaleTop);
    WriteGreyPng(path, sheet.levels, width, sheet.height);
}

}  // namespace sweep
