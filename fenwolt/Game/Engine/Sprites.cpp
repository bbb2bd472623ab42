/*
 * Creates, positions, recolours and draws sprites and bitmap fonts held in the application's
 * tables, addressed by integer handles. Each handle-taking function looks its sprite up through
 * SpriteAt and does nothing for an out-of-range handle, an empty entry, or a call made before the
 * application object exists. Text sprites take their colours from the global TextColours scheme,
 * which is written into the shared font just before each draw, so a font's colours are per-draw
 * state. Moving, aligning, highlighting and retexting a text sprite all redraw it at its place.
 * The table-wide operations are the two-pass hit test, the refresh, the single batched draw and
 * font creation.
 */
#include "fenwolt/Game/Engine/Sprites.h"

#include "fenwolt/Game/GameApp.h"

#include <cstdio>
#include <cstring>

// The scheme every text draw reads: Text and Shadow for normal drawing, the Highlight pair while
// hovered, and the Pushed pair holding one saved Text and Shadow for PopTextColours.
TextColourScheme TextColours{};
// Passed as the image size by each CreateImageSprite and kept between calls, so it must be set
// before creating a sprite from a file of another size.
int32_t SpriteImageWidth = 256, SpriteImageHeight = 256;

namespace {
// Backing store for the reference MakeRect returns. Each call overwrites it, so a caller must use
// or copy the rectangle before the next MakeRect.
RECT g_sourceRect{0, 0, 0, 0};

void SetRgb(uint8_t out[3], uint8_t r, uint8_t g, uint8_t b)
{
    out[0] = r;
    out[1] = g;
    out[2] = b;
}

// Null for an index outside 0 to FONT_COUNT - 1, or before the application object exists, matching
// SpriteAt's handle check.
BitmapFont* FontAt(int index)
{
    if (index < 0 || index >= FONT_COUNT || !TheAppConstructed()) return nullptr;
    return TheApp.FontTable[index];
}

// Draws a text sprite shadowed in the given colours (they become the font's colours).
void DrawShadowed(Sprite* s, float x, float y, const char* text, uint32_t textColour, uint32_t shadowColour)
{
    // A sprite with no font is skipped. Because the font is shared, the colours set here remain
    // for any later draw on it that does not set its own.
    if (!s->Font) return;
    s->Font->TextColour = textColour;
    s->Font->ShadowColour = shadowColour;
    s->SetText(x, y, text);
}

// Shifts an already drawn sprite left by its measured width. Alignment 1 centres it on x, 32 puts
// its right edge at x, and any other value leaves it where drawn. For example, width 120 at x 400
// with alignment 1 moves to 340. The move goes through PlaceSprite, so text is drawn again.
void ApplyAlignment(unsigned handle, float x, float y, int alignment)
{
    Sprite* s = SpriteAt(handle);
    if (!s) return;
    const float width = (float)(s->ScreenRect.right - s->ScreenRect.left);
    if (alignment == 1)
        PlaceSprite(handle, x - width / 2.f, y);
    else if (alignment == 32)
        PlaceSprite(handle, x - width, y);
}
}  // namespace

Sprite* SpriteAt(unsigned handle)
{
    // Handles index the application's SpriteTable directly. An entry can still be null, which
    // every caller checks.
    if (handle >= (unsigned)SPRITE_COUNT || !TheAppConstructed()) return nullptr;
    return TheApp.SpriteTable[handle];
}

uint32_t ColourWord(const uint8_t rgb[3])
{
    // Packs the colour with an opaque alpha in the top byte: {255, 255, 0} gives 0xFFFFFF00.
    return 0xFF000000u | (uint32_t)rgb[0] << 16 | (uint32_t)rgb[1] << 8 | rgb[2];
}

// A text sprite on `font`, which takes the current text colours; null for a bad handle or font.
static Sprite* NewTextSprite(unsigned handle, int font)
{
    Sprite* s = SpriteAt(handle);
    BitmapFont* f = FontAt(font);
    if (!s || !f) return nullptr;
    // The scheme goes into the font before CreateText, so the new sprite starts from the current
    // colours.
    f->TextColour = ColourWord(TextColours.Text);
    f->ShadowColour = ColourWord(TextColours.Shadow);
    s->CreateText(TheApp.Device, f, true, true);
    return s;
}

void CreateTextSprite(unsigned handle, float x, float y, int font, const char* text, int alignment)
{
    Sprite* s = NewTextSprite(handle, font);
    if (!s) return;
    // Drawn first at (x, y) so that its width is known; ApplyAlignment then shifts it by that
    // width.
    s->SetText(x, y, text);
    ApplyAlignment(handle, x, y, alignment);
}

void CreatePlainTextSprite(unsigned handle, float x, float y, int font, const char* text, int alignment)
{
    Sprite* s = NewTextSprite(handle, font);
    if (!s) return;
    // Drawn with only the scheme's text colour, through SetTextColoured rather than the shadowed
    // path.
    s->SetTextColoured(x, y, ColourWord(TextColours.Text), text);
    ApplyAlignment(handle, x, y, alignment);
}

void CreateTextSpriteFixedColours(unsigned handle, float x, float y, int font, const char* text, int alignment)
{
    Sprite* s = SpriteAt(handle);
    BitmapFont* f = FontAt(font);
    if (!s || !f) return;
    // The fixed colours hold for the aligned drawing too, and the shared font keeps its own.
    const uint32_t keepText = f->TextColour, keepShadow = f->ShadowColour;
    // The same words ColourWord gives for {255, 255, 0} and {0, 0, 0}, whatever TextColours holds.
    f->TextColour = 0xFFFFFF00;
    f->ShadowColour = 0xFF000000;
    s->CreateText(TheApp.Device, f, true, true);
    s->SetText(x, y, text);
    // The second draw reuses the sprite's stored Text at the x shifted by the width measured in
    // the first draw.
    const float width = (float)(s->ScreenRect.right - s->ScreenRect.left);
    if (alignment == 1)
        s->SetText(x - width / 2.f, y, s->Text);
    else if (alignment == 32)
        s->SetText(x - width, y, s->Text);
    f->TextColour = keepText;
    f->ShadowColour = keepShadow;
}

void SetSpriteText(unsigned handle, const char* text)
{
    Sprite* s = SpriteAt(handle);
    if (!s || !s->Font) return;
    // The text is truncated to what the sprite's Text buffer holds, and a null text becomes empty.
    char copy[sizeof(s->Text)];
    std::snprintf(copy, sizeof(copy), "%s", text ? text : "");
    // The sprite keeps its shadowed or plain style, but either way the scheme's normal colours
    // apply, so a highlighted sprite loses its highlight colours here.
    if (s->DrawnWithShadow)
        DrawShadowed(s, s->X, s->Y, copy, ColourWord(TextColours.Text), ColourWord(TextColours.Shadow));
    else
        s->SetTextColoured(s->X, s->Y, ColourWord(TextColours.Text), copy);
}

void CentreSpriteOn(unsigned handle, float x)
{
    Sprite* s = SpriteAt(handle);
    if (!s) return;
    // Uses the current ScreenRect width and keeps Y: a sprite 200 wide centred on 400 gets its
    // left edge at 300.
    PlaceSprite(handle, x - (float)(s->ScreenRect.right - s->ScreenRect.left) / 2.f, s->Y);
}

void RightAlignSpriteOn(unsigned handle, float x)
{
    Sprite* s = SpriteAt(handle);
    if (!s) return;
    PlaceSprite(handle, x - (float)(s->ScreenRect.right - s->ScreenRect.left), s->Y);
}

void HighlightTextSprite(unsigned handle)
{
    Sprite* s = SpriteAt(handle);
    if (!s) return;
    // The pointer switches even for a sprite without a font, whose colours are then left alone.
    SetHighlightCursor();
    if (!s->Font) return;
    if (s->DrawnWithShadow)
        DrawShadowed(s, s->X, s->Y, s->Text, ColourWord(TextColours.HighlightText),
                     ColourWord(TextColours.HighlightShadow));
    else
        s->SetTextColoured(s->X, s->Y, ColourWord(TextColours.HighlightText), s->Text);
}

void UnhighlightTextSprite(unsigned handle)
{
    Sprite* s = SpriteAt(handle);
    if (!s) return;
    SetNormalCursor();
    if (!s->Font) return;
    if (s->DrawnWithShadow)
        DrawShadowed(s, s->X, s->Y, s->Text, ColourWord(TextColours.Text), ColourWord(TextColours.Shadow));
    else
        s->SetTextColoured(s->X, s->Y, ColourWord(TextColours.Text), s->Text);
}

void DeactivateTextSprite(unsigned handle)
{
    Sprite* s = SpriteAt(handle);
    if (!s) return;
    // HitTestSprites skips inactive sprites. The redraw puts the text back in the scheme's normal
    // colours.
    s->SetActive(false);
    DrawShadowed(s, s->X, s->Y, s->Text, ColourWord(TextColours.Text), ColourWord(TextColours.Shadow));
}

void SetTextSpriteColour(unsigned handle, uint8_t r, uint8_t g, uint8_t b)
{
    Sprite* s = SpriteAt(handle);
    if (!s || !s->Font) return;
    const uint8_t rgb[3] = {r, g, b};
    // For shadowed text the colour reaches the draw only through the font, because SetText takes
    // none; the shadow keeps whatever the font already holds.
    s->Font->TextColour = ColourWord(rgb);
    if (s->DrawnWithShadow)
        s->SetText(s->X, s->Y, s->Text);
    else
        s->SetTextColoured(s->X, s->Y, ColourWord(rgb), s->Text);
}

const RECT& MakeRect(float left, float top, float right, float bottom)
{
    // The LONG casts truncate toward zero, so 10.7 becomes 10.
    g_sourceRect = RECT{(LONG)left, (LONG)top, (LONG)right, (LONG)bottom};
    return g_sourceRect;
}

void CreateImageSprite(unsigned handle, float x, float y, float width, float, const char* file, const RECT& source,
                       uint32_t flags)
{
    Sprite* s = SpriteAt(handle);
    if (!s) return;
    const RECT rect = source;
    s->CreationFlags = flags;
    // The flags are also stored on the sprite. Only a value of exactly 256 passes true as Create's
    // third argument, and SpriteImageWidth and SpriteImageHeight give the file's size.
    s->Create(TheApp.Device, file, flags == 256, rect, SpriteImageWidth, SpriteImageHeight, true, true);
    // Bit 1 treats x as a centre. For example, x 100 with width 300 gives -50, which is clamped to
    // 0 so the sprite never starts left of 0.
    if (flags & 1) {
        x -= width / 2.f;
        if (x < 0.f) x = 0.f;
    }
    s->SetPosition(x, y);
}

void CreateFullScreenSprite(unsigned handle, const char* file)
{
    Sprite* s = SpriteAt(handle);
    if (!s) return;
    // Fixed 800 x 600 source rectangle and image size, placed at the origin.
    s->Create(TheApp.Device, file, false, RECT{0, 0, 800, 600}, 800, 600, false, true);
    s->SetPosition(0.f, 0.f);
}

void RefreshSpriteImage(unsigned handle, const char* file)
{
    Sprite* s = SpriteAt(handle);
    if (!s) return;
    // Sprites bound to a mesh slot swap the mesh's texture. A mesh-slot sprite whose Mesh is null
    // gets no new picture but is still repositioned below.
    if (s->FromMeshSlot) {
        if (s->Mesh) s->Mesh->ReplaceTexture(TheApp.Device, file);
    } else {
        s->ReloadTexture(TheApp.Device, file);
    }
    s->SetPosition(s->X, s->Y);
}

void SetButtonBox(unsigned handle, int left, int top, int right, int bottom)
{
    if (Sprite* s = SpriteAt(handle)) s->ButtonBox = RECT{left, top, right, bottom};
}

void PlaceSprite(unsigned handle, float x, float y)
{
    Sprite* s = SpriteAt(handle);
    if (!s) return;
    // Pictures only move. Text is drawn again at the new place: shadowed text in the scheme's
    // current normal colours, plain text in its own OwnTextColour.
    if (!s->IsText) {
        s->SetPosition(x, y);
    } else if (s->DrawnWithShadow) {
        DrawShadowed(s, x, y, s->Text, ColourWord(TextColours.Text), ColourWord(TextColours.Shadow));
    } else {
        s->SetTextColoured(x, y, s->OwnTextColour, s->Text);
    }
}

void ShowSprite(unsigned handle)
{
    // Sets both bits directly, so a shown sprite is also clickable; ShowSpriteInactive shows one
    // without that.
    if (Sprite* s = SpriteAt(handle)) s->Flags |= SPRITE_VISIBLE | SPRITE_ACTIVE;
}
void ShowSpriteInactive(unsigned handle)
{
    if (Sprite* s = SpriteAt(handle)) {
        s->SetVisible(true);
        s->SetActive(false);
    }
}
void HideSprite(unsigned handle)
{
    // Clears both bits, so a hidden sprite is neither drawn nor hit.
    if (Sprite* s = SpriteAt(handle)) s->Flags &= ~(SPRITE_VISIBLE | SPRITE_ACTIVE);
}
void DeactivateSprite(unsigned handle)
{
    if (Sprite* s = SpriteAt(handle)) s->SetActive(false);
}
void SetSpriteActive(unsigned handle, uint8_t flag)
{
    if (Sprite* s = SpriteAt(handle)) s->SetActive(flag != 0);
}

void UseYellowTextColours()
{
    // The highlight must be set after SetTextColours, which resets it to black text on a white
    // shadow.
    SetTextColours(255, 255, 0, 0, 0, 0);
    SetHighlightColours(0, 0, 0, 255, 255, 0);
}
void UseWhiteTextColours()
{
    SetTextColours(255, 255, 255, 0, 0, 0);
    SetHighlightColours(0, 0, 0, 255, 255, 255);
}
void UseGreenTextColours()
{
    SetTextColours(0, 255, 0, 0, 0, 0);
    SetHighlightColours(0, 0, 0, 0, 255, 0);
}

void SetTextColours(uint8_t tr, uint8_t tg, uint8_t tb, uint8_t sr, uint8_t sg, uint8_t sb)
{
    SetRgb(TextColours.Text, tr, tg, tb);
    SetRgb(TextColours.Shadow, sr, sg, sb);
    // Every call resets the highlight pair to black text and a white shadow, so callers wanting
    // other highlight colours call SetHighlightColours afterwards.
    SetRgb(TextColours.HighlightText, 0, 0, 0);
    SetRgb(TextColours.HighlightShadow, 255, 255, 255);
}

void SetHighlightColours(uint8_t tr, uint8_t tg, uint8_t tb, uint8_t sr, uint8_t sg, uint8_t sb)
{
    SetRgb(TextColours.HighlightText, tr, tg, tb);
    SetRgb(TextColours.HighlightShadow, sr, sg, sb);
}

void PushRedTextColours()
{
    // Only one pair is saved. A second push before PopTextColours overwrites it, and the first
    // colours are lost.
    std::memcpy(TextColours.PushedText, TextColours.Text, 3);
    std::memcpy(TextColours.PushedShadow, TextColours.Shadow, 3);
    SetRgb(TextColours.Text, 255, 0, 0);
    SetRgb(TextColours.Shadow, 0, 0, 0);
}

void PopTextColours()
{
    // Restores only Text and Shadow; the highlight colours are not part of the push.
    std::memcpy(TextColours.Text, TextColours.PushedText, 3);
    std::memcpy(TextColours.Shadow, TextColours.PushedShadow, 3);
}

// The choice is kept in either mode, so that a switch between window and full screen shows the
// same pointer: a window the desktop's, full screen the game's own cursor sprite.
static void ShowPointer(bool hand)
{
    if (!TheAppConstructed()) return;
    // Index 1 is passed for the hand pointer and 0 otherwise.
    SelectCursorSprite(hand ? 1 : 0);
    ShowWindowedPointer();
}

void SetHighlightCursor() { ShowPointer(true); }
void SetNormalCursor() { ShowPointer(false); }

SpriteHandle HitTestSprites()
{
    // What a sprite shows (or the box drawn for it) takes the click first: a text's rectangle
    // reaches to the end of its last glyph's cell, and a rectangle's right and bottom edges lie
    // just past what it draws, over whatever stands right of or below it. Where only rectangles
    // reach, the lowest handle among them.
    const auto inside = [](const RECT& r) {
        return MouseX >= r.left && MouseX < r.right && MouseY >= r.top && MouseY < r.bottom;
    };
    // The first pass uses a half-open test, with x in [left, right), against DrawnRect or
    // ButtonBox. Sprites with no Device, or inactive ones, never match.
    for (unsigned h = 0; h < (unsigned)SPRITE_COUNT; ++h) {
        const Sprite* s = SpriteAt(h);
        if (s && s->Device && s->IsActive() && (inside(s->DrawnRect) || inside(s->ButtonBox))) return (SpriteHandle)h;
    }
    // The second pass runs only when nothing matched above. It tests ScreenRect with all four
    // edges inclusive, so a click exactly on its right or bottom edge still lands.
    for (unsigned h = 0; h < (unsigned)SPRITE_COUNT; ++h) {
        const Sprite* s = SpriteAt(h);
        if (!s || !s->Device || !s->IsActive()) continue;
        const RECT& r = s->ScreenRect;
        if (MouseX >= r.left && MouseX <= r.right && MouseY >= r.top && MouseY <= r.bottom) return (SpriteHandle)h;
    }
    return SPRITE_NONE;
}

void RefreshVisibleSprites()
{
    for (unsigned h = 0; h < (unsigned)SPRITE_COUNT; ++h) {
        const Sprite* s = SpriteAt(h);
        // PlaceSprite at the sprite's own X and Y redraws text in the current scheme and sets
        // pictures' positions again.
        if (s && s->IsVisible()) PlaceSprite(h, s->X, s->Y);
    }
}

void DrawVisibleSprites()
{
    Sprite* first = nullptr;
    for (unsigned h = 0; h < (unsigned)SPRITE_COUNT; ++h) {
        Sprite* s = SpriteAt(h);
        if (!s || !s->Device || !s->IsVisible()) continue;
        // The batch is begun and ended through whichever created, visible sprite comes first. With
        // none visible, no batch is begun or ended.
        if (!first) {
            first = s;
            first->BeginBatch();
        }
        s->DrawInBatch();
    }
    if (first) first->EndBatch();
}

void CreateFontTable()
{
    if (!TheAppConstructed()) return;
    for (int i = 0; i < FONT_COUNT; ++i) {
        BitmapFont* f = TheApp.FontTable[i];
        if (!f) continue;
        // Font i loads sheet FONT_SHEET_FILES[i] and receives i as its index. Empty table entries
        // are skipped.
        f->CreateDeviceObjects(TheApp.Device, FONT_SHEET_FILES[i], i);
        f->RestoreVideoResources();
    }
}
