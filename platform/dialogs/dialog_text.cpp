/*
 * Draws and measures dialog text on an RGB canvas. Text is drawn with FreeType from one TrueType
 * file at a fixed pixel size, or with the built-in 5 x 7 bitmap font at double size when that
 * cannot load. Every public text function takes fontMutex and then calls Ready, which tries the
 * load only once; FreeType glyphs are rendered on first use and kept per code point. Bytes are
 * read as Windows-1252. Canvas keeps a clip rectangle that Fill, Blend and Paste all respect, and
 * WrapText and CharacterAt build on the same advances that TextWidth adds up.
 */
#include "platform/dialogs/dialog_text.h"

#include "platform/dialogs/font5x7.h"
#include "platform/win32/platform_internal.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

namespace dialog_text {

namespace {

// About the size of the desktop's dialog font at 96 dots an inch.
constexpr int PixelSize = 12;
const char* const FontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The bitmap font's glyphs are doubled.
constexpr int BitmapScale = 2;
// Glyph columns plus one blank column, doubled.
constexpr int BitmapAdvance = (dialogs_font::GlyphColumns + 1) * BitmapScale;

// left and top place the bitmap from the pen and the baseline, coverage holds width x rows bytes
// of 0..255, and advance is in whole pixels.
struct Glyph {
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<uint8_t> coverage;
};

// tried limits loading to one attempt; glyphs caches rendered glyphs by Unicode code point.
struct Font {
    bool tried = false;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int ascent = 0, lineHeight = 0;
    std::map<uint32_t, Glyph> glyphs;
};

// Guards font and its cache. Ready, GlyphOf and AdvanceOf expect the caller to hold it.
std::mutex fontMutex;
Font font;

// Windows-1252 to Unicode for 0x80..0x9F; 0 where the code page has no character.
const uint16_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                 0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes below 0x80 and from 0xA0 up equal their Latin-1 code points; 0x80..0x9F come from the
// table, with '?' where the table holds 0.
uint32_t Unicode(unsigned char c)
{
    if (c >= 0x80 && c < 0xA0) {
        uint32_t u = Cp1252High[c - 0x80];
        return u ? u : '?';
    }
    return c;
}

// Loads the font on first use; false when the bitmap font has to stand in.
bool Ready()
{
    // The first result is fixed, and a failure is not retried.
    if (font.tried) return font.face != nullptr;
    font.tried = true;
    if (FT_Init_FreeType(&font.library) != 0) {
        PlatformTrace("dialogs: FreeType cannot start; dialogs use the built-in 5 x 7 font");
        font.library = nullptr;
        return false;
    }
    if (FT_New_Face(font.library, FontPath, 0, &font.face) != 0 || FT_Set_Pixel_Sizes(font.face, 0, PixelSize) != 0) {
        PlatformTrace("dialogs: cannot read %s (package fonts-dejavu-core); dialogs use the built-in 5 x 7 font",
                      FontPath);
        if (font.face) FT_Done_Face(font.face);
        font.face = nullptr;
        return false;
    }
    // Font metrics are 26.6 fixed point and rounded up, so an ascender of 700 gives (700 + 63) >>
    // 6 = 11.
    font.ascent = static_cast<int>((font.face->size->metrics.ascender + 63) >> 6);
    int descent = static_cast<int>((-font.face->size->metrics.descender + 63) >> 6);
    font.lineHeight = font.ascent + descent;
    return true;
}

const Glyph& GlyphOf(uint32_t code)
{
    auto it = font.glyphs.find(code);
    if (it != font.glyphs.end()) return it->second;
    Glyph g;
    // A load failure still caches an empty glyph with advance 0, so that character takes no space
    // and is never retried.
    if (FT_Load_Char(font.face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
        FT_GlyphSlot slot = font.face->glyph;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(slot->bitmap.width);
        g.rows = static_cast<int>(slot->bitmap.rows);
        // The advance is rounded to the nearest pixel: 448 gives (448 + 32) >> 6 = 7.
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        // Rows are copied by pitch into a packed width-wide buffer. Bitmaps that are not gray are
        // dropped but keep their advance.
        if (slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && g.width > 0 && g.rows > 0) {
            g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
            for (int r = 0; r < g.rows; ++r)
                std::copy_n(slot->bitmap.buffer + static_cast<ptrdiff_t>(r) * slot->bitmap.pitch, g.width,
                            g.coverage.begin() + static_cast<ptrdiff_t>(r) * g.width);
        } else {
            g.width = g.rows = 0;
        }
    }
    // Map references stay valid after later inserts, so callers can hold the returned glyph.
    return font.glyphs.emplace(code, std::move(g)).first->second;
}

// Calls `each(byte, underlined)` for every character drawn, handling '&' marks.
template <class F>
void ForEachShown(const std::string& text, bool mnemonics, F each)
{
    // The callback also gets the byte index. "&x" shows x underlined, "&&" shows one '&' without
    // an underline, and a trailing '&' shows as itself.
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        bool underline = false;
        if (mnemonics && c == '&' && i + 1 < text.size()) {
            ++i;
            c = static_cast<unsigned char>(text[i]);
            underline = c != '&';
        }
        each(i, c, underline);
    }
}

int AdvanceOf(unsigned char c)
{
    if (!font.face) return BitmapAdvance;
    return GlyphOf(Unicode(c)).advance;
}

}  // namespace

// Negative sizes become 0. The clip is reset to the whole canvas before the fill.
void Canvas::Reset(int width, int height, uint32_t color)
{
    w = std::max(0, width);
    h = std::max(0, height);
    rgb.assign(static_cast<size_t>(w) * h * 3, 0);
    NoClip();
    Fill(0, 0, w, h, color);
}

void Canvas::ClipTo(int x0, int y0, int x1, int y1)
{
    // Clamped to the canvas; an inverted rectangle makes every drawing call do nothing.
    clipX0 = std::max(0, x0);
    clipY0 = std::max(0, y0);
    clipX1 = std::min(w, x1);
    clipY1 = std::min(h, y1);
}

void Canvas::NoClip() { ClipTo(0, 0, w, h); }

// Colors are 0xRRGGBB, stored as R, G, B bytes.
void Canvas::Fill(int x, int y, int cw, int ch, uint32_t color)
{
    int x0 = std::max(clipX0, x), y0 = std::max(clipY0, y);
    int x1 = std::min(clipX1, x + cw), y1 = std::min(clipY1, y + ch);
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) {
            uint8_t* p = &rgb[(static_cast<size_t>(yy) * w + xx) * 3];
            p[0] = static_cast<uint8_t>(color >> 16);
            p[1] = static_cast<uint8_t>(color >> 8);
            p[2] = static_cast<uint8_t>(color);
        }
}

void Canvas::Frame(int x, int y, int cw, int ch, uint32_t color)
{
    Fill(x, y, cw, 1, color);
    Fill(x, y + ch - 1, cw, 1, color);
    Fill(x, y, 1, ch, color);
    Fill(x + cw - 1, y, 1, ch, color);
}

void Canvas::Blend(int x, int y, uint32_t color, int alpha)
{
    if (x < clipX0 || y < clipY0 || x >= clipX1 || y >= clipY1 || alpha <= 0) return;
    uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    const int c[3] = {static_cast<int>((color >> 16) & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                      static_cast<int>(color & 0xFF)};
    // Coverage blending with rounding: white at alpha 128 over black gives (32640 + 127) / 255 =
    // 128.
    for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((c[k] * alpha + p[k] * (255 - alpha) + 127) / 255);
}

// Copies the whole of the other canvas, ignoring its clip, and keeps only what falls inside this
// canvas's clip.
void Canvas::Paste(const Canvas& other, int x, int y)
{
    for (int r = 0; r < other.h; ++r) {
        int yy = y + r;
        if (yy < clipY0 || yy >= clipY1) continue;
        for (int c = 0; c < other.w; ++c) {
            int xx = x + c;
            if (xx < clipX0 || xx >= clipX1) continue;
            const uint8_t* s = &other.rgb[(static_cast<size_t>(r) * other.w + c) * 3];
            uint8_t* d = &rgb[(static_cast<size_t>(yy) * w + xx) * 3];
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
}

int LineHeight()
{
    std::lock_guard<std::mutex> lock(fontMutex);
    // The bitmap line is the doubled glyph height plus 2 pixels of spacing.
    return Ready() ? font.lineHeight : dialogs_font::GlyphRows * BitmapScale + 2;
}

int Ascent()
{
    std::lock_guard<std::mutex> lock(fontMutex);
    return Ready() ? font.ascent : dialogs_font::GlyphRows * BitmapScale;
}

bool UsingFreeType()
{
    std::lock_guard<std::mutex> lock(fontMutex);
    return Ready();
}

int TextWidth(const std::string& text, bool mnemonics)
{
    std::lock_guard<std::mutex> lock(fontMutex);
    // Called so that font.face is settled before AdvanceOf reads it.
    Ready();
    int width = 0;
    ForEachShown(text, mnemonics, [&](size_t, unsigned char c, bool) { width += AdvanceOf(c); });
    return width;
}

size_t CharacterAt(const std::string& text, int x)
{
    std::lock_guard<std::mutex> lock(fontMutex);
    Ready();
    int pen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        int advance = AdvanceOf(static_cast<unsigned char>(text[i]));
        // Returns the nearest boundary: with 7-pixel advances, x = 2 gives 0 and x = 3 gives 1.
        // Any x past the text gives its length.
        if (x < pen + advance / 2) return i;
        pen += advance;
    }
    return text.size();
}

void DrawText(Canvas& cv, int x, int y, const std::string& text, uint32_t color, bool mnemonics, bool underline)
{
    std::lock_guard<std::mutex> lock(fontMutex);
    const bool freeType = Ready();
    int pen = x;
    // FreeType glyphs hang from the baseline, while the bitmap font draws down from y.
    const int baseline = y + (freeType ? font.ascent : 0);
    ForEachShown(text, mnemonics, [&](size_t, unsigned char c, bool marked) {
        int advance;
        if (freeType) {
            const Glyph& g = GlyphOf(Unicode(c));
            for (int r = 0; r < g.rows; ++r)
                for (int col = 0; col < g.width; ++col)
                    cv.Blend(pen + g.left + col, baseline - g.top + r, color,
                             g.coverage[static_cast<size_t>(r) * g.width + col]);
            advance = g.advance;
            if (marked && underline) cv.Fill(pen, baseline + 2, std::max(1, advance - 1), 1, color);
        } else {
            // The bitmap font covers only printable ASCII. Each glyph byte is a column, with one
            // bit per row from the top.
            if (c < 0x20 || c > 0x7E) c = '?';
            const uint8_t* g = dialogs_font::Glyphs[c - 0x20];
            for (int col = 0; col < dialogs_font::GlyphColumns; ++col)
                for (int row = 0; row < dialogs_font::GlyphRows; ++row)
                    if (g[col] & (1u << row))
                        cv.Fill(pen + col * BitmapScale, y + row * BitmapScale, BitmapScale, BitmapScale, color);
            advance = BitmapAdvance;
            if (marked && underline)
                cv.Fill(pen, y + dialogs_font::GlyphRows * BitmapScale + 1, advance - BitmapScale, 1, color);
        }
        pen += advance;
    });
}

// Splits on '\n', dropping a trailing '\r', then adds space-separated words while the line still
// fits. A word wider than the width alone gets its own line unbroken, and each paragraph, even an
// empty one, yields a line.
std::vector<std::string> WrapText(const std::string& text, int width)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // Using <= makes text ending in '\n' give a final empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        std::string line;
        size_t i = 0;
        while (i <= paragraph.size()) {
            size_t blank = paragraph.find(' ', i);
            std::string word = paragraph.substr(i, blank == std::string::npos ? std::string::npos : blank - i);
            std::string tried = line.empty() ? word : line + " " + word;
            // Measured without mnemonic handling, so an '&' counts as a character.
            if (!line.empty() && TextWidth(tried, false) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = tried;
            }
            if (blank == std::string::npos) break;
            i = blank + 1;
        }
        lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace dialog_text
