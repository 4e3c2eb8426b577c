#include "sweep/previews.hpp"

#include <dirent.h>
#include <png.h>

#include <algorithm>
#include <cstdio>

#include "lib/fatal.hpp"
#include "lib/image/byte_reader.hpp"
#include "lib/image/pnm_header.hpp"
#include "lib/image/pnm_samples.hpp"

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

void WriteRowsPng(std::FILE* file, const std::vector<unsigned char>& levels, int width, int height, char* message) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message,
                                              [](png_structp p, png_const_charp text) {
                                                  std::snprintf(static_cast<char*>(png_get_error_ptr(p)), 200, "%s", text);
                                                  png_longjmp(p, 1);
                                              },
                                              [](png_structp, png_const_charp) {});
    if (!png) return;
    png_infop info = png_create_info_struct(png);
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
    const bool closed = std::fclose(file) == 0;
    if (message[0] || !closed) Fatal("ERROR: %s could not be written: %s.\n", path.c_str(), message);
}

void WriteInputPreview(const InputImage& image, const std::string& path) {
    std::vector<unsigned char> levels(image.pixels.size());
    const long maxval = std::max(1, image.maxval);
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = static_cast<unsigned char>((image.pixels[i] * 255L + maxval / 2) / maxval);
    WriteGreyPng(path, levels, image.width, image.height);
}

void WriteRunPreview(const InputImage&, const std::string& folder, const std::string& path) {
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
    for (const std::string& name : names) {
        Tile tile;
        if (ReadTextPgm(folder + name, &tile)) tiles.push_back(std::move(tile));
    }
    if (tiles.empty()) return;
    // Shelves of tiles, left to right, no wider than the widest tile or 1024.
    constexpr int kGap = 4;
    int limit = 1024;
    for (const Tile& t : tiles) limit = std::max(limit, t.width);
    struct Place {
        int x, y;
    };
    std::vector<Place> places;
    int x = 0, y = 0, shelf = 0, width = 0;
    for (const Tile& t : tiles) {
        if (x > 0 && x + t.width > limit) {
            x = 0;
            y += shelf + kGap;
            shelf = 0;
        }
        places.push_back({x, y});
        width = std::max(width, x + t.width);
        x += t.width + kGap;
        shelf = std::max(shelf, t.height);
    }
    const int height = y + shelf;
    std::vector<unsigned char> sheet(static_cast<std::size_t>(width) * height, 128);
    for (std::size_t k = 0; k < tiles.size(); ++k)
        for (int r = 0; r < tiles[k].height; ++r)
            std::copy_n(tiles[k].levels.begin() + static_cast<std::ptrdiff_t>(r) * tiles[k].width, tiles[k].width,
                        sheet.begin() + static_cast<std::ptrdiff_t>(places[k].y + r) * width + places[k].x);
    WriteGreyPng(path, sheet, width, height);
}

}  // namespace sweep
