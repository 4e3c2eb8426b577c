/*
 * Turns label text into grey pixels using a table of 3 x 5 cell patterns. DrawText looks up each
 * character through Glyph and paints every inked cell as a square of scale x scale pixels.
 * TextWidth measures with the same advance of kGlyphWidth + 1 cells, so the two must change
 * together. No state is kept between calls; only the raster passed in is written.
 */
#include "sweep/bitmap_font.hpp"

#include <cctype>

namespace sweep {

namespace {

struct GlyphRow {
    // Letters appear here as capitals only, because Glyph searches for the upper-case form.
    char c;
    const char* cells;  // 5 rows of 3 cells
};

// Capitals, digits and the signs the labels use.
constexpr GlyphRow kGlyphs[] = {
    {'0', "111101101101111"}, {'1', "010110010010111"}, {'2', "111001111100111"}, {'3', "111001111001111"},
    {'4', "101101111001001"}, {'5', "111100111001111"}, {'6', "111100111101111"}, {'7', "111001001001001"},
    {'8', "111101111101111"}, {'9', "111101111001111"}, {'A', "010101111101101"}, {'B', "110101110101110"},
    {'C', "011100100100011"}, {'D', "110101101101110"}, {'E', "111100110100111"}, {'F', "111100110100100"},
    {'G', "011100101101011"}, {'H', "101101111101101"}, {'I', "111010010010111"}, {'J', "001001001101010"},
    {'K', "101101110101101"}, {'L', "100100100100111"}, {'M', "101111111101101"}, {'N', "110101101101101"},
    {'O', "010101101101010"}, {'P', "110101110100100"}, {'Q', "010101101110011"}, {'R', "110101110101101"},
    {'S', "011100010001110"}, {'T', "111010010010010"}, {'U', "101101101101111"}, {'V', "101101101101010"},
    {'W', "101101111111101"}, {'X', "101101010101101"}, {'Y', "101101010010010"}, {'Z', "111001010100111"},
    {' ', "000000000000000"}, {'-', "000000111000000"}, {'=', "000111000111000"}, {'.', "000000000000010"},
    {',', "000000000010100"}, {':', "000010000010000"}, {'/', "001001010100100"}, {'(', "010100100100010"},
    {')', "010001001001010"}, {'+', "000010111010000"}, {'_', "000000000000111"}, {'#', "101111101111101"},
};

// Needs all 15 cells, since DrawText indexes it like any other glyph.
constexpr char kMissing[] = "111111111111111";

}  // namespace

const char* Glyph(char c) {
    // The cast to unsigned char matters: std::toupper is undefined for negative values other than
    // EOF, which a signed char can hold.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const GlyphRow& g : kGlyphs)
        if (g.c == upper) return g.cells;
    // Distinct from the space, which has a glyph with no ink.
    return nullptr;
}

int TextWidth(const std::string& text, int scale) {
    if (text.empty()) return 0;
    // The gap after the last character is taken off: two characters at scale 2 give 2 * 4 * 2 - 2
    // = 14.
    return static_cast<int>(text.size()) * (kGlyphWidth + 1) * scale - scale;
}

void DrawText(Raster& raster, int x, int y, const std::string& text, int scale, unsigned char level) {
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char* cells = Glyph(text[k]);
        if (!cells) cells = kMissing;
        const int left = x + static_cast<int>(k) * (kGlyphWidth + 1) * scale;
        for (int row = 0; row < kGlyphHeight; ++row)
            for (int column = 0; column < kGlyphWidth; ++column) {
                if (cells[row * kGlyphWidth + column] != '1') continue;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        const int px = left + column * scale + dx, py = y + row * scale + dy;
                        // Clipping each pixel lets a label start at negative coordinates, and
                        // keeps one past the right edge from wrapping into the next row.
                        if (px >= 0 && py >= 0 && px < raster.width && py < raster.height)
                            raster.levels[static_cast<std::size_t>(py) * raster.width + px] = level;
                    }
            }
    }
}

}  // namespace sweep
