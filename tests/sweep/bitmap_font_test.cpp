// The previews' built-in font: every glyph 3 x 5 cells of ink or paper,
// letters as capitals, text drawn cell for cell at any scale and cut at the
// raster's edges, a missing glyph drawn as a box.
#include "sweep/bitmap_font.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(BitmapFont, GlyphsCoverTheLabelsAndDrawCellForCell) {
    for (const char* text : {"0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcxyz", " -=.,:/()+_#"})
        for (const char* c = text; *c; ++c) {
            const char* cells = sweep::Glyph(*c);
            ASSERT_NE(nullptr, cells) << *c;
            EXPECT_EQ(15u, std::strlen(cells)) << *c;
            EXPECT_EQ(std::strlen(cells), std::strspn(cells, "01")) << *c;
        }
    EXPECT_STREQ(sweep::Glyph('N'), sweep::Glyph('n'));
    EXPECT_EQ(nullptr, sweep::Glyph('~'));
    for (int scale : {1, 2, 3}) {
        sweep::Raster r(40, 20, 255);
        sweep::DrawText(r, 1, 2, "N4", scale, 0);
        EXPECT_EQ(sweep::TextWidth("N4", scale), 7 * scale);
        for (int k = 0; k < 2; ++k) {
            const char* cells = sweep::Glyph("N4"[k]);
            for (int y = 0; y < 5 * scale; ++y)
                for (int x = 0; x < 3 * scale; ++x) {
                    const bool ink = cells[(y / scale) * 3 + x / scale] == '1';
                    EXPECT_EQ(ink ? 0 : 255, r.levels[(2 + y) * 40 + 1 + k * 4 * scale + x]) << scale;
                }
        }
    }
    // Cut at the edges, drawn from outside the raster; an unknown sign a box.
    sweep::Raster small(4, 3, 255);
    sweep::DrawText(small, -2, -1, "~", 1, 7);
    EXPECT_EQ((std::vector<unsigned char>{7, 255, 255, 255, 7, 255, 255, 255, 7, 255, 255, 255}), small.levels);
}

}  // namespace
