/*
 * Draws the play screen each frame and runs the built-in level editor over the shared `g_level`,
 * `g_game` and `g_sprites` state. `Process` handles the F10 and F5 keys and advances the game
 * through `UpdateGame`. If the game is still on this screen, it applies editor input, picks each
 * sprite's animation and calls `DrawFrame`. `DrawFrame` paints back to front: background tiles,
 * blocks, the bottom panel, then either the editor help or the paddle, balls, enemies, capsules,
 * HUD and messages. Lines are written into the locked back buffer, while sprites, tiles and fills
 * go through blits. `InitSurfaces` must load the panel before it can appear.
 */
#include "skerrow/Src/game/GameScreen.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/win32/crt_rand.h"
#include "skerrow/Src/Graphics/Graphics.h"
#include "skerrow/Src/Input.h"
#include "skerrow/Src/Log.h"
#include "skerrow/Src/game/Gameplay.h"
#include "skerrow/Src/game/Resources.h"

GameScreen g_gameScreen;
Screen* g_optionsScreen = nullptr;

namespace {
// Which message is up, so that each one starts its panel anew when it appears.
int g_lastMessage = 0;
// Frames counted since `g_statsTime`, and the rate last worked out from them, refreshed about once
// every 1000 ticks.
int g_statsFrames = 0;
uint32_t g_statsTime = 0;
float g_fps = 0.0f;

// Runs `f` on the back buffer's pixels only while the surface is locked, and unlocks it
// afterwards. With no back buffer, or if the lock fails, `f` is never called.
template <typename F>
void WithBackBuffer(F f)
{
    uint16_t* pixels = nullptr;
    int pitch = 0;
    if (!g_display.backBuffer || !LockSurface(g_display.backBuffer, &pixels, &pitch)) return;
    f(pixels, pitch);
    UnlockSurface(g_display.backBuffer);
}

// Takes n = max(|dx|, |dy|) steps and plots n + 1 points at `pixels[y * pitch + x]`. For (0,0) to
// (10,4), n is 10 and step 5 lands on (5,2). A zero-length line has n = 0 and plots only (x0,y0),
// so nothing divides by zero. Points outside 640×480 are dropped one by one.
void ClippedLine(uint16_t* pixels, int pitch, int x0, int y0, int x1, int y1, uint16_t colour)
{
    // A plain DDA, every point checked against the screen.
    const int dx = x1 - x0, dy = y1 - y0;
    const int n = std::max(std::abs(dx), std::abs(dy));
    for (int i = 0; i <= n; ++i) {
        const int x = n ? x0 + dx * i / n : x0, y = n ? y0 + dy * i / n : y0;
        if (x >= 0 && x < 640 && y >= 0 && y < 480) pixels[static_cast<long>(y) * pitch + x] = colour;
    }
}
}  // namespace

// Colour-fills the w×h rectangle at (x,y), with the right and bottom edges exclusive. Does nothing
// without a back buffer and only logs a failed blit.
void FillScreenRect(int x, int y, int w, int h, uint16_t colour)
{
    if (!g_display.backBuffer) return;
    RECT r = {x, y, x + w, y + h};
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = colour;
    HRESULT hr = g_display.backBuffer->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    if (FAILED(hr)) LogMessage("D3DStrip error %s\n", GetDDErrorName(hr));
}

void DrawLine(int x0, int y0, int x1, int y1, uint16_t colour)
{
    WithBackBuffer([&](uint16_t* p, int pitch) { ClippedLine(p, pitch, x0, y0, x1, y1, colour); });
}

// Formats into 256 bytes, so longer text is cut off. Each character is upper-cased and drawn as
// the `litSmall` frame of that name, always at scale 1.0. `scale` only sets the step for
// characters without a frame: 0.3 × 16 gives 4 pixels.
void DrawBitmapText(int x, int y, uint16_t colour, float scale, const char* format, ...)
{
    if (!g_sprites || !g_sprites->litSmall.IsLoaded()) return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    for (const char* p = text; *p; ++p) {
        char name[2] = {static_cast<char>(std::toupper(static_cast<unsigned char>(*p))), 0};
        SpriteFrame f;
        if (g_sprites->litSmall.GetFrame(name, &f)) {
            g_sprites->litSmall.DrawFrameEx(name, x, y, colour, ALIGN_LEFT | ALIGN_TOP, 1.0f, 0.0f);
            x += f.right - f.left;
        } else {
            x += static_cast<int>(scale * 16.0f);
        }
    }
}

// Once more than 1000 ticks have passed, the rate is frames × 1000 / elapsed. For example, 62
// frames over 1033 ticks gives about 60.02. The first window starts from `g_statsTime` 0 and
// reports 0. Unsigned subtraction keeps working when `tickTime` wraps.
void DrawFrameStats()
{
    ++g_statsFrames;
    const uint32_t now = g_level.tickTime;
    if (now - g_statsTime > 1000) {
        g_fps =
            g_statsTime ? static_cast<float>(g_statsFrames) * 1000.0f / static_cast<float>(now - g_statsTime) : 0.0f;
        g_statsFrames = 0;
        g_statsTime = now;
    }
    DrawBitmapText(0, 0, 0xFFFF, 0.3f, "Frame: %d", FrameCounter());
    DrawBitmapText(0, 20, 0xFFFF, 0.3f, "FPS: %2.3f", static_cast<double>(g_fps));
}

// Chooses each sprite's animation from the current effects, and runs every frame before drawing.
// The ball shows a fire variant under piercing and an "Assigned" variant while on the paddle. A
// set lacking the chosen fire name falls back to "BallFire".
void RestartAnimations()
{
    if (!g_sprites) return;
    GameSprites& g = *g_sprites;
    g.shipAnim.Animate(IsEffectActive(ITEM_WIDE_BUSTER) ? "Wide" : "Normal", 0);
    const int piercing = IsEffectActive(ITEM_PIERCING);
    const char* ball = piercing ? (g_level.ballOnPaddle ? "AssignedBallFire" : "BallFire")
                                : (g_level.ballOnPaddle ? "AssignedBall" : "Ball");
    if (g.ballAnim.FindAnimation(ball) < 0 && piercing) ball = "BallFire";
    g.ballAnim.Animate(ball, 0);
    for (AnimationSet& a : g.creditAnims) a.Animate("Rotation", 0);
    for (AnimationSet& a : g.enemyAnims) a.Animate("Rotation", 0);
    // Ids 0 to 22 cover every `ItemId` before `ITEM_COUNT`. An item spins only if some inventory
    // slot holds it active. `g_pickedEffects` is not consulted here, unlike `IsEffectActive`.
    for (int id = 0; id < 23; ++id) {
        int active = 0;
        for (const InventorySlot& s : g_game.inventory) active |= (s.id == id && s.active);
        g.itemAnims[id].Animate(active ? "Rotation" : "Stop", 0);
    }
    for (int s = 0; s < kMaxTileSets; ++s)
        for (int o = 0; o < g.backObjectCount[s]; ++o) g.backObjectAnims[s][o].Animate("Rotation", 0);
    g.containerAnim.Animate("Rotation", 0);
}

// The background moves at half the block scroll. For `scrollOffset` 500 the half is 250, so `top`
// is −10 and `firstRow` is 3. Rows are then drawn at y = −10, 70, … 390 until y reaches 400. Rows
// outside the map and empty tile rects are skipped. Tiles are blitted opaque.
void DrawTileBackground()
{
    if (!g_sprites || g_level.backTileSet < 0 || g_level.backTileSet >= g_sprites->tileSetCount) return;
    TileSet& set = g_sprites->tileSets[g_level.backTileSet];
    LPDIRECTDRAWSURFACE7 surface = set.image.Surface();
    if (!surface || !g_display.backBuffer) return;
    const int top = -((g_level.scrollOffset / 2) % kBackTileSize);
    const int firstRow = g_level.scrollOffset / (2 * kBackTileSize);
    for (int i = 0; top + i * kBackTileSize < kViewHeight; ++i) {
        const int row = firstRow + i;
        if (row < 0 || row >= g_level.backMapRows) continue;
        for (int c = 0; c < kBackTilesPerRow; ++c) {
            const int tile = g_level.backMap[static_cast<size_t>(row) * kBackTilesPerRow + c];
            RECT src = set.rects[tile & 31];
            if (src.right <= src.left || src.bottom <= src.top) continue;
            int x = c * kBackTileSize, y = top + i * kBackTileSize;
            // Tiles stop at the panel.
            if (y + (src.bottom - src.top) > kViewHeight) src.bottom = src.top + (kViewHeight - y);
            ClipToScreen(&x, &y, &src);
            if (src.right <= src.left || src.bottom <= src.top) continue;
            g_display.backBuffer->BltFast(static_cast<DWORD>(x), static_cast<DWORD>(y), surface, &src,
                                          DDBLTFAST_NOCOLORKEY);
        }
    }
}

// Nothing is drawn while `ITEM_INVISIBLE` is active. Up to 27 rows of 16 pixels are drawn, which
// covers the 400-pixel view plus a partly scrolled row. Empty cells and types above 32 are
// skipped.
void DrawBlocks()
{
    if (!g_sprites || IsEffectActive(ITEM_INVISIBLE)) return;
    const int first = g_level.scrollOffset / kCellHeight;
    for (int i = 0; i < 27 && first + i < g_level.height; ++i) {
        const int row = first + i;
        if (row < 0) continue;
        for (int c = 0; c < kGridColumns; ++c) {
            const BlockCell* cell = GetBlockCell(c, row);
            if (!cell || !cell->type || cell->type > kMaxBlockTypes) continue;
            const BlockType& bt = g_blockTypes[cell->type - 1];
            // The image follows the hits left, with index 4 used for 4 or more.
            const int image = bt.images[cell->hits < 5 ? cell->hits : 4];
            // Each column bobs at most ±2.5 pixels, truncated to −2…2. Its phase is set by `32 *
            // c`, and one cycle lasts about 100 frames, since 2π / (3.14 / 50) ≈ 100.
            const double wobble = 2.5 * std::sin(32.0 * c + FrameCounter() * 3.14 / 50.0);
            // With offset 500, row i = 0 starts at y = −4, because 500 % 16 = 4. Rows reaching y ≥
            // 400 lie under the panel and are skipped.
            const int y = kCellHeight * i - g_level.scrollOffset % kCellHeight + static_cast<int>(wobble);
            if (y >= kViewHeight) continue;
            g_sprites->blocks.DrawFrameByIndex(image, kCellWidth * c, y, -1);
        }
    }
}

namespace {
// Draws four lines at y = 390 to 396, each made of thirteen 64-pixel segments in alternating
// colours, with the phase swapped per line. Even lines move right half a pixel per frame and odd
// lines move left one pixel per frame. The 832-pixel span starting at `shift - 64` always covers x
// = 0 to 639.
void DrawShield()
{
    const uint16_t a = g_colors[4], b = g_colors[10];
    const int f = FrameCounter();
    WithBackBuffer([&](uint16_t* p, int pitch) {
        for (int line = 0; line < 4; ++line) {
            const int y = 390 + 2 * line;
            const int shift = (line & 1) ? -(f % 64) : (f / 2) % 64;
            for (int s = 0; s < 13; ++s) {
                const int x0 = s * 64 + shift - 64;
                ClippedLine(p, pitch, x0, y, x0 + 63, y, ((s + line) & 1) ? a : b);
            }
        }
    });
}
}  // namespace

void PlaceShipPointer() { PlacePointer(g_level.paddleX, g_level.paddleY); }

// A frozen paddle jitters vertically by −4 to +3 pixels each frame. The shadow effect mirrors the
// paddle at 640 − x.
void DrawPaddleAndBalls()
{
    if (!g_sprites) return;
    GameSprites& g = *g_sprites;
    int py = g_level.paddleY;
    if (g_level.paddleFreeze) py += rand() % 8 - 4;
    const int shadow = IsEffectActive(ITEM_SHADOW);
    if (shadow) g.ship.DrawAnimation(g.shipAnim, 640 - g_level.paddleX, py, -1);
    g.ship.DrawAnimation(g.shipAnim, g_level.paddleX, py, -1);
    // Exhaust appears only on frames where the paddle moved. Moving right, it sits at `paddleX` +
    // 40 for a normal ship or + 60 for a wide one, at half the frame's height. The shadow gets the
    // mirrored position and the flipped direction flag.
    if (g_level.paddleX != g_level.previousPaddleX) {
        RECT r;
        g.shipAnim.GetFrameRect(&r);
        const int rear = IsEffectActive(ITEM_WIDE_BUSTER) ? 0 : 20;
        const int right = g_level.paddleX > g_level.previousPaddleX;
        const int dx = right ? 60 - rear : -60 + rear;
        const float ey = static_cast<float>(py + (r.bottom - r.top) / 2);
        SpawnEngineParticles(static_cast<float>(g_level.paddleX + dx), ey, 1, 0, right ? 0 : 1);
        if (shadow) SpawnEngineParticles(static_cast<float>(640 - g_level.paddleX - dx), ey, 1, 0, right ? 1 : 0);
    }
    if (IsEffectActive(ITEM_SHIELD)) DrawShield();
    // A ball waiting on the paddle is drawn 5 pixels above it. The aim lines are 400 pixels long
    // under sniper and 200 under time bomb plus rubber.
    if (g_level.ballOnPaddle) {
        g.ball.DrawAnimation(g.ballAnim, g_level.paddleX, g_level.paddleY - 5, -1);
        const Vector2 d = Direction(g_level.aimAngle);
        if (IsEffectActive(ITEM_SNIPER))
            DrawLine(g_level.paddleX, g_level.paddleY, g_level.paddleX + static_cast<int>(d.x * 400.0f),
                     g_level.paddleY + static_cast<int>(d.y * 400.0f), g_colors[2]);
        if (IsEffectActive(ITEM_TIMEBOMB) && IsEffectActive(ITEM_RUBBER))
            DrawLine(g_level.paddleX, g_level.paddleY, g_level.paddleX + static_cast<int>(d.x * 200.0f),
                     g_level.paddleY + static_cast<int>(d.y * 200.0f), g_colors[8]);
    }
    // Under rubber, each active ball is tied to the paddle by a line.
    const int rubber = IsEffectActive(ITEM_RUBBER);
    for (const Ball& b : g_balls) {
        if (!b.active) continue;
        g.ball.DrawAnimation(g.ballAnim, static_cast<int>(b.position.x), static_cast<int>(b.position.y), -1);
        if (rubber)
            DrawLine(g_level.paddleX, g_level.paddleY, static_cast<int>(b.position.x), static_cast<int>(b.position.y),
                     g_colors[12]);
    }
}

// Only enemy types 1 to 3 have sprites, at index type − 1. Dying enemies are not drawn.
void DrawEnemies()
{
    if (!g_sprites) return;
    for (const Enemy& e : g_enemies) {
        if (e.type < 1 || e.type > 3 || e.state == ENEMY_DYING) continue;
        g_sprites->enemies[e.type - 1].DrawAnimation(g_sprites->enemyAnims[e.type - 1], static_cast<int>(e.position.x),
                                                     static_cast<int>(e.position.y), -1);
    }
}

// A capsule id of 0 marks a free slot. Credits use their own sprites and an armed time bomb (timer
// > 0) its item sprite. Every other capsule is drawn as the generic container. Bullets show only
// once y > 0.
void DrawCapsulesAndBullets()
{
    if (!g_sprites) return;
    GameSprites& g = *g_sprites;
    const int32_t topLeft = ALIGN_LEFT | ALIGN_TOP;
    for (const Capsule& c : g_capsules) {
        if (!c.id) continue;
        if (c.id == ITEM_CREDIT1)
            g.credits[0].DrawAnimation(g.creditAnims[0], c.x, c.y, topLeft);
        else if (c.id == ITEM_CREDIT2)
            g.credits[1].DrawAnimation(g.creditAnims[1], c.x, c.y, topLeft);
        else if (c.id == ITEM_TIMEBOMB && c.timer > 0)
            g.items[ITEM_TIMEBOMB].DrawAnimation(g.itemAnims[ITEM_TIMEBOMB], c.x, c.y, topLeft);
        else
            g.container.DrawAnimation(g.containerAnim, c.x, c.y, topLeft);
    }
    for (const Bullet& b : g_bullets)
        if (b.active && b.y > 0) g.misc.DrawFrame("Bullet", b.x, b.y, -1);
}

// Works from the rows still scrolled, out of height − 25. For height 200 and `scrollOffset` 1600
// (100 rows), the span is 175 and the result is (175 − 100) × 100 / 175 = 42. Progress rises as
// the offset falls. It is clamped to 0…99, so offset 0 also shows 99, and a span of zero or less
// shows 99.
int LevelProgress()
{
    const int span = g_level.height - 25;
    if (span <= 0) return 99;
    int p = (span - g_level.scrollOffset / kCellHeight) * 100 / span;
    if (p < 0) p = 0;
    if (p > 99) p = 99;
    return p;
}

void DrawHud() { DrawHudWith(LevelProgress()); }

// A negative `progress` hides the percentage. Inventory slots sit 42 pixels apart from x = 197.
// Ids outside 1 to 22 are skipped, and each count is printed below and left of its icon.
void DrawHudWith(int progress)
{
    const int y0 = 400;
    if (progress >= 0) DrawBitmapText(115, y0 + 20, 0xFFFF, 0.3f, "%d%%", progress);
    DrawBitmapText(50, y0 + 37, 0xFFFF, 0.3f, "%d", g_game.lives);
    DrawBitmapText(100, y0 + 37, 0xFFFF, 0.3f, "%d", g_game.money);
    DrawBitmapText(85, y0 + 55, 0xFFFF, 0.3f, "%d", g_game.score);
    if (!g_sprites) return;
    for (int i = 0; i < kInventorySlots; ++i) {
        const InventorySlot& s = g_game.inventory[i];
        if (s.id <= 0 || s.id >= 23) continue;
        const int x = 197 + 42 * i, y = y0 + 47;
        g_sprites->items[s.id].DrawAnimationEx(g_sprites->itemAnims[s.id], x, y, 0x8000FFFF, -1, 1.0f, 0.0f);
        DrawBitmapText(x - 18, y + 12, 0xFFFF, 0.5f, "%d", s.count);
    }
}

// Priority: level over (failed is 2, completed is 1), then the exit prompt, then pause.
void DrawMessages()
{
    int message = 0;
    if (g_level.levelOver)
        message = g_level.levelFailed ? 2 : 1;
    else if (g_level.exitPrompt)
        message = 3;
    else if (g_level.paused)
        message = 4;
    if (!g_sprites) return;
    GameSprites& g = *g_sprites;
    // A newly shown message calls `Animate` with 1 and a message already up calls it with 0.
    // Returning to 0 clears the record, so the same message shown later starts again.
    if (message != g_lastMessage) {
        g_lastMessage = message;
        if (message) g.tpanelAnim.Animate("Appear", 1);
    } else if (message) {
        g.tpanelAnim.Animate("Appear", 0);
    }
    if (!message) return;
    g.tpanel.DrawAnimation(g.tpanelAnim, 320, 240, 0);
    // Text waits until the panel's appear animation has finished.
    if (!g.tpanelAnim.IsFinished() || !g.fonts[0].IsLoaded()) return;
    TrueTypeFont& font = g.fonts[0];
    const int sizes[5] = {0, 16, 16, 18, 20};
    const char* texts[5] = {"", "Mission Completed", "Mission Failed", "Exit To Menu Y/N", "Pause"};
    BeginText(&font, sizes[message]);
    const int w = font.TextWidth8(texts[message]);
    uint16_t colour = 0xFFFF;
    // Completed and failed switch between two colours every 8 frames.
    if (message <= 2) colour = (FrameCounter() & 8) ? g_colors[8] : g_colors[11];
    // Centred horizontally, with y at 240 plus half the size.
    font.Print((640 - w) / 2, 240 + sizes[message] / 2, colour, texts[message]);
    EndText();
}

// Showing the screen always clears pause and the new-item flag.
void GameScreen::OnDisplay(Screen*, int32_t)
{
    g_level.paused = 0;
    g_level.newItem = 0;
}

// Releases any earlier panel first, so calling this again replaces the surface. If loading fails,
// `panel_` stays null and `DrawFrame` simply skips the panel.
void GameScreen::InitSurfaces()
{
    LogMessage("Call GameScreen::InitSurfaces()\n");
    PlaceShipPointer();
    ReleaseSurfaces();
    if (!LoadSurfaceFromFile("panel.tga", &panel_, 0)) {
        LogMessage("Can't load panel.tga\n");
        panel_ = nullptr;
        return;
    }
    // Magenta pixels become transparent under the source-colour-key blit in `DrawFrame`.
    SetColorKey(panel_, MakePixelColor(255, 0, 255));
    LogMessage("Return GameScreen::InitSurfaces()\n");
}

void GameScreen::ReleaseSurfaces()
{
    if (panel_) panel_->Release();
    panel_ = nullptr;
}

// The order sets what covers what. The 640×80 panel at y = 400 goes over tiles and blocks and
// under the HUD text.
void GameScreen::DrawFrame()
{
    DrawTileBackground();
    if (!g_level.editorOn) UpdateBackdrop();
    DrawBlocks();
    if (panel_ && g_display.backBuffer) {
        RECT src = {0, 0, 640, 80};
        g_display.backBuffer->BltFast(0, 400, panel_, &src, DDBLTFAST_SRCCOLORKEY);
    }
    // In the editor only the HUD and key help appear, and no play objects or messages are drawn.
    if (g_level.editorOn) {
        DrawHud();
        DrawBitmapText(10, 10, 0xFFFF, 0.3f, "F5 - toggle edit mode");
        DrawBitmapText(10, 26, 0xFFFF, 0.3f, "F3 - reload level");
        DrawBitmapText(10, 42, 0xFFFF, 0.3f, "F8 - clear level");
        DrawBitmapText(10, 58, 0xFFFF, 0.3f, "F2 - save level");
        return;
    }
    DrawPaddleAndBalls();
    DrawEnemies();
    DrawCapsulesAndBullets();
    // Particles are advanced here, during drawing, so they move only on drawn frames.
    UpdateParticles(1);
    DrawHud();
    DrawMessages();
    if (IsKeyHeld(DIK_TAB)) DrawFrameStats();
}

namespace {
// Block type painted by the left button, kept within 1 to 4.
int g_brush = 1;
// The editor's own cursor: play reads the mouse as motion only.
int g_cursorX = 320, g_cursorY = 200;
}

// Arrows and the wheel step the brush within 1 to 4. Up and down scroll 5 pixels per frame,
// between 0 and `StartScrollOffset(height)`.
void GameScreen::ProcessEditor()
{
    int32_t dx = 0, dy = 0, wheel = 0;
    ReadMouseDelta(&dx, &dy, &wheel);
    g_cursorX = std::clamp(g_cursorX + dx, 0, 639);
    g_cursorY = std::clamp(g_cursorY + dy, 0, 479);
    if (WasKeyPressed(DIK_LEFT) && g_brush > 1) --g_brush;
    if (WasKeyPressed(DIK_RIGHT) && g_brush < 4) ++g_brush;
    if (wheel > 0 && g_brush < 4) ++g_brush;
    if (wheel < 0 && g_brush > 1) --g_brush;
    if (IsKeyHeld(DIK_UP)) g_level.scrollOffset = std::max(0, g_level.scrollOffset - 5);
    if (IsKeyHeld(DIK_DOWN))
        g_level.scrollOffset = std::min(StartScrollOffset(g_level.height), g_level.scrollOffset + 5);
    // Wipes every cell, capsules included.
    if (WasKeyPressed(DIK_F8))
        for (BlockCell& c : g_level.grid) c = BlockCell{0, 0, 0};
    if (WasKeyPressed(DIK_F3)) {
        LoadLevel(g_game.levelNumber);
        // Set again after the reload so the editor stays open.
        g_level.editorOn = 1;
    }
    if (WasKeyPressed(DIK_F2)) SaveLevel(0);
    const int mx = g_cursorX, my = g_cursorY;
    // The left button paints the brush and the right button erases (type 0). Only the area above
    // the panel counts. The row is taken from the scrolled position: offset 500 with the cursor at
    // y 100 gives row 37.
    if ((g_input.leftHeld || g_input.rightHeld) && my >= 0 && my < kViewHeight) {
        const int type = g_input.leftHeld ? g_brush : 0;
        const int row = (g_level.scrollOffset + my) / kCellHeight, column = mx / kCellWidth;
        const int ctrl = IsKeyHeld(DIK_LCONTROL) || IsKeyHeld(DIK_RCONTROL);
        const int shift = IsKeyHeld(DIK_LSHIFT) || IsKeyHeld(DIK_RSHIFT);
        for (int c = 0; c < kGridColumns; ++c) {
            // Ctrl fills the whole row. Shift also paints the mirror column 19 − column, so column
            // 3 paints 3 and 16. `SetBlock` empties the cell for types the level doesn't define.
            if (!ctrl && c != column && !(shift && c == kGridColumns - 1 - column)) continue;
            SetBlock(c, row, type);
        }
    }
}

// Returns 0, and draws nothing, when `UpdateGame` returns 0 or the screen has changed, as after
// F10. Otherwise it returns 1.
int32_t GameScreen::Process()
{
    if (WasKeyPressed(DIK_F10)) SwitchScreenIfOther(g_optionsScreen, 0);
    if (editorAllowed && WasKeyPressed(DIK_F5)) g_level.editorOn = !g_level.editorOn;
    const int result = UpdateGame();
    if (result == 0 || GetCurrentScreen() != this) return 0;
    if (g_level.editorOn) ProcessEditor();
    RestartAnimations();
    DrawFrame();
    if (g_level.editorOn && g_sprites) {
        // Previews the brush's first image and hit counter beside the editor cursor.
        const BlockType& bt = g_blockTypes[(g_brush - 1) % kMaxBlockTypes];
        if (g_sprites->cursor.IsLoaded())
            g_sprites->cursor.DrawAnimation(g_sprites->cursorAnim, g_cursorX, g_cursorY, -1);
        g_sprites->blocks.DrawFrameByIndex(bt.images[0], g_cursorX + 12, g_cursorY + 12, -1);
        DrawBitmapText(g_cursorX + 48, g_cursorY + 12, 0xFFFF, 0.3f, "%d", bt.hitCounter);
    }
    return 1;
}
