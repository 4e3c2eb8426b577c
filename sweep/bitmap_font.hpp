#pragma once
// Text drawn into 8-bit grey rasters with a built-in 3 x 5 pixel font, for
// the labels of the previews: a results folder carries its own captions
// without a font library. Letters are drawn as capitals; a character the
// font lacks is drawn as a filled box, so that a missing glyph shows.
#include <string>
#include <vector>

namespace sweep {

// A raster of grey levels, row by row.
struct Raster {
    int width = 0, height = 0;
    std::vector<unsigned char> levels;
    Raster(int w, int h, unsigned char fill) : width(w), height(h), levels(static_cast<std::size_t>(w) * h, fill) {}
};

// Glyphs are 3 x 5 cells of `scale` x `scale` pixels, one cell apart.
inline constexpr int kGlyphWidth = 3, kGlyphHeight = 5;
int TextWidth(const std::string& text, int scale);
inline int TextHeight(int scale) { return kGlyphHeight * scale; }

// Draws `text` with its top left corner at (x, y) in `level`; whatever falls
// outside the raster is left out.
void DrawText(Raster& raster, int x, int y, const std::string& text, int scale, unsigned char level);

// The 15 cells of a character's glyph, row by row from the top, '1' for ink;
// nullptr when the font lacks it.
const char* Glyph(char c);

}  // namespace sweep
