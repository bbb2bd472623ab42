/*
 * Runs the boss fight. The boss is an 80-pixel square that bounces inside a rectangle and steps
 * through wait, arm, freeze, fire and reload states; each state after wait ends when its animation
 * finishes. In the fire state it sends two shots aimed at the paddle, and a shot entering the
 * paddle's zone freezes the paddle. Balls and cannon bullets take the boss's health. On defeat the
 * boss turns money and lives into score, then switches to the happy screen. OnDisplay resets the
 * level and builds a random scrolling background. Process runs the shared game update, then
 * movement, the state machine and collisions, then draws back to front.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/win32/crt_rand.h"
#include "skerrow/Src/Graphics/Graphics.h"
#include "skerrow/Src/Input.h"
#include "skerrow/Src/Log.h"
#include "skerrow/Src/game/GameScreen.h"
#include "skerrow/Src/game/Gameplay.h"
#include "skerrow/Src/game/Resources.h"
#include "skerrow/Src/game/ScreenCommon.h"
#include "skerrow/Src/game/Screens.h"

BossScreen g_bossScreenInstance;

// Points the three global screen pointers at their static instances.
void InstallScreens()
{
    g_nodeScreen = &g_nodeScreenInstance;
    g_bossScreen = &g_bossScreenInstance;
    g_optionsScreen = &g_optionsScreenInstance;
}

void BossScreen::OnDisplay(Screen*, int32_t)
{
    PlayMusic("arc_z.s3m");
    state = BOSS_WAIT;
    health = 300;
    bossX = 320;
    bossY = 240;
    velocity = Vector2(2.0f, 1.0f);
    movedX = movedY = 0;
    g_level.paddleX = g_level.previousPaddleX = 320;
    g_level.paddleY = g_level.previousPaddleY = 380;
    g_level.paddleHeight = 10;
    g_level.freeFly = g_level.levelOver = g_level.exitPrompt = g_level.levelFailed = 0;
    g_level.paddleFreeze = 0;
    g_level.paused = 0;
    // A large start value keeps the per-frame decrement positive through any fight; DrawBackground
    // clamps it at 0 in any case.
    backgroundCounter = 10000000;
    countdown = 0;
    for (Ball& b : g_balls) b = Ball{};
    for (Enemy& e : g_enemies) e = Enemy{};
    std::memset(g_bullets, 0, sizeof g_bullets);
    std::memset(g_capsules, 0, sizeof g_capsules);
    // A campaign loaded from a save reaches the fight without ever loading a level: the arena
    // gets an empty grid of its own rather than whatever (or nothing) the last level left.
    ResizeGrid(kMinLevelHeight);
    g_level.scrollOffset = 0;
    for (BossBullet& s : shots) s = BossBullet{};
    std::memset(shotOnPaddle, 0, sizeof shotOnPaddle);
    for (InventorySlot& s : g_game.inventory) s.active = 0;
    g_level.backMapRows = 100;
    // A 100-row background map whose tiles are drawn by weight from the first 32 weights of the
    // tile set; negative weights count as 0. With weights 3 and 1 and the rest 0, total is 4 and r
    // runs 0 to 3: r from 0 to 2 gives tile 0 and r = 3 gives tile 1.
    g_level.backMap.assign(100 * kBackTilesPerRow, 0);
    if (g_sprites && g_level.backTileSet >= 0 && g_level.backTileSet < g_sprites->tileSetCount) {
        const TileSet& set = g_sprites->tileSets[g_level.backTileSet];
        long total = 0;
        for (int w : set.weights) total += std::max(0, w);
        for (uint8_t& t : g_level.backMap) {
            // With no positive weight, every tile stays 0.
            if (total <= 0) break;
            long r = rand() % total;
            for (int k = 0; k < 32; ++k) {
                r -= std::max(0, set.weights[k]);
                if (r < 0) {
                    t = static_cast<uint8_t>(k);
                    break;
                }
            }
        }
    }
    g_level.ballOnPaddle = 1;
}

void BossScreen::InitSurfaces()
{
    // Old surfaces are released first, so a rebuild after reactivation does not keep the previous
    // panel. Magenta in the panel becomes transparent. If the panel cannot load, the shot
    // animation is not loaded either.
    PlaceShipPointer();
    ReleaseSurfaces();
    if (!LoadPicture("panel.tga", &panel_)) {
        LogMessage("Can't load panel.tga\n");
        return;
    }
    SetColorKey(panel_, MakePixelColor(255, 0, 255));
    shotAnim_.Load("ball.anm");
    shotAnim_.Animate("BallBoss", 1);
}

void BossScreen::ReleaseSurfaces() { ReleasePicture(&panel_); }

// Velocity is truncated to whole pixels each frame. On leaving x 100..540 or y 100..280 the boss
// is clamped back and that component reverses. movedX/movedY keep the real displacement for
// BossCollisions: from x = 539 at speed 2 the boss ends at 540, movedX is 1 and velocity.x becomes
// -2.
void BossScreen::MoveBoss()
{
    const int32_t x = bossX, y = bossY;
    bossX += static_cast<int>(velocity.x);
    bossY += static_cast<int>(velocity.y);
    if (bossX < 100 || bossX > 540) {
        bossX = std::clamp(bossX, 100, 540);
        velocity.x = -velocity.x;
    }
    if (bossY < 100 || bossY > 280) {
        bossY = std::clamp(bossY, 100, 280);
        velocity.y = -velocity.y;
    }
    movedX = bossX - x;
    movedY = bossY - y;
}

namespace {
bool AnimationDone() { return g_sprites && g_sprites->bossAnim.IsFinished(); }
void AnimateBoss(const char* name)
{
    if (g_sprites) g_sprites->bossAnim.Animate(name, 0);
}
}  // namespace

// Defeat starts once health is below zero, not at zero. The D key forces health to -1, so defeat
// begins on the next call. Returns 1 only after switching to the happy screen, which tells Process
// to stop the frame.
int BossScreen::RunBossState()
{
    if (health < 0) {
        state = BOSS_DEFEATED;
        countdown = 100;
        health = 0;
    }
    if (WasKeyPressed(DIK_D) && state != BOSS_DEFEATED) health = -1;
    switch (state) {
    case BOSS_WAIT:
        AnimateBoss("Wait");
        // A 1-in-20 chance each frame to leave the wait. Each state is entered with Animate(name,
        // 1) and is named with 0 on later frames.
        if (rand() % 20 == 0) {
            state = BOSS_ARM;
            if (g_sprites) g_sprites->bossAnim.Animate("Arm", 1);
        }
        break;
    case BOSS_ARM:
        AnimateBoss("Arm");
        if (AnimationDone()) {
            state = BOSS_FREEZE;
            if (g_sprites) g_sprites->bossAnim.Animate("Freeze", 1);
        }
        break;
    case BOSS_FREEZE:
        AnimateBoss("Freeze");
        if (AnimationDone()) {
            state = BOSS_FIRE;
            if (g_sprites) g_sprites->bossAnim.Animate("Fire", 1);
        }
        break;
    // Each gun whose shot slot is free gets a shot 40 pixels either side of the boss and 40 below
    // it, aimed at the paddle at 80 units. UpdateShots adds a twelfth of that each frame, about
    // 6.7 pixels. Only slots 0 and 1 are ever fired.
    case BOSS_FIRE:
        AnimateBoss("Fire");
        for (int gun = 0; gun < 2; ++gun) {
            BossBullet& s = shots[gun];
            if (s.active) continue;
            s.active = 1;
            s.position = Vector2(static_cast<float>(bossX + (gun ? -40 : 40)), static_cast<float>(bossY + 40));
            Vector2 aim(static_cast<float>(g_level.paddleX) - s.position.x,
                        static_cast<float>(g_level.paddleY) - s.position.y);
            aim.Normalize();
            s.velocity = aim * 80.0f;
            shotOnPaddle[gun] = 0;
        }
        if (AnimationDone()) {
            state = BOSS_RELOAD;
            if (g_sprites) g_sprites->bossAnim.Animate("Reload", 1);
        }
        break;
    case BOSS_RELOAD:
        AnimateBoss("Reload");
        if (AnimationDone()) state = BOSS_WAIT;
        break;
    // Each frame adds bursts of particles. Money then drains by 10 every other frame for 750
    // points a step: 35 gives steps to 25, 15, 5 and 0, which is 3000 points. After that, lives go
    // one every fourth frame for 10 points each. Finally 100 frames are counted down before the
    // switch.
    case BOSS_DEFEATED:
        for (int k = 0; k < 5; ++k) {
            static const int types[5] = {5, 0, 1, 2, 4};
            static const float divisors[5] = {2, 1, 2, 1, 1};
            SpawnParticles(335, 200, 100, types[k], divisors[k]);
        }
        if (g_game.money > 0) {
            if (frameCounter % 2 == 0) {
                g_game.money = std::max(0, g_game.money - 10);
                AddScore(750);
            }
        } else if (g_game.lives > 0) {
            if (frameCounter % 4 == 0) {
                --g_game.lives;
                AddScore(10);
            }
        } else if (--countdown <= 0) {
            SwitchScreenIfOther(&g_happyScreen, 0);
            return 1;
        }
        break;
    default: state = BOSS_WAIT;
    }
    return 0;
}

namespace {
enum BoxSide { SIDE_LEFT, SIDE_RIGHT, SIDE_TOP, SIDE_BOTTOM };

// The boss's hit area: 40 pixels each way from its centre, with the edges inside.
struct BossBox {
    explicit BossBox(const BossScreen& boss)
        : left(static_cast<float>(boss.bossX - 40)), right(static_cast<float>(boss.bossX + 40)),
          top(static_cast<float>(boss.bossY - 40)), bottom(static_cast<float>(boss.bossY + 40))
    {}
    bool Contains(Vector2 p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
    float left, right, top, bottom;
};

// The side a point inside the box came in through: followed back along its motion relative to
// the box, the first side it leaves by. Without motion, the nearest side.
BoxSide EntrySide(const BossBox& box, Vector2 p, Vector2 motion)
{
    // tx and ty are how far back along the motion the point crossed the box's x and y entry edges.
    // With left 280, top 200, p = (285, 300) and motion (5, 1): tx = 1 and ty = 100, so the ball
    // entered through the left. A tie goes to the top or bottom side.
    const float never = std::numeric_limits<float>::infinity();
    const float tx = motion.x > 0.0f ? (p.x - box.left) / motion.x
        : motion.x < 0.0f            ? (box.right - p.x) / -motion.x
                                     : never;
    const float ty = motion.y > 0.0f ? (p.y - box.top) / motion.y
        : motion.y < 0.0f            ? (box.bottom - p.y) / -motion.y
                                     : never;
    if (tx == never && ty == never) {
        // Without motion, the nearest side wins; ties go to the earlier side in the order left,
        // right, top, bottom.
        const float sides[4] = {p.x - box.left, box.right - p.x, p.y - box.top, box.bottom - p.y};
        return static_cast<BoxSide>(std::min_element(sides, sides + 4) - sides);
    }
    if (tx < ty) return motion.x > 0.0f ? SIDE_LEFT : SIDE_RIGHT;
    return motion.y > 0.0f ? SIDE_TOP : SIDE_BOTTOM;
}
}  // namespace

// The point is put one pixel outside its entry side. The ball bounces only if its heading points
// into the box from that side: left and right sides reflect on axis 0, top and bottom on axis 1.
// Each bounce costs one health and plays a sound panned by x.
void BossScreen::StrikeBoss(Ball& ball, Vector2& p, Vector2 motion)
{
    const BossBox box(*this);
    if (!box.Contains(p)) return;
    const BoxSide side = EntrySide(box, p, motion);
    const Vector2 d = Direction(ball.angle);
    bool towards = false;
    switch (side) {
    case SIDE_LEFT:
        p.x = box.left - 1.0f;
        towards = d.x > 0.0f;
        break;
    case SIDE_RIGHT:
        p.x = box.right + 1.0f;
        towards = d.x < 0.0f;
        break;
    case SIDE_TOP:
        p.y = box.top - 1.0f;
        towards = d.y > 0.0f;
        break;
    case SIDE_BOTTOM:
        p.y = box.bottom + 1.0f;
        towards = d.y < 0.0f;
        break;
    }
    // A ball the boss ran into from behind is only pushed aside: it is already on its way out.
    if (!towards) return;
    Reflect(ball, side == SIDE_LEFT || side == SIDE_RIGHT ? 0 : 1, 30);
    --health;
    PlayGameSound(SND_HIT_BLOCK, PanFromX(p.x));
}

// The first check uses the ball's frame motion minus the boss's, so a boss moving into a ball is
// met by the side it advanced with. The ball then walks a whole number of further unit steps along
// its heading, one per unit of speed. Each step re-reads the angle, because a bounce changes it,
// and checks the boss again.
void BossScreen::BossCollisions()
{
    for (Ball& ball : g_balls) {
        if (!ball.active) continue;
        // The frame's first pass knows nothing of the boss, and the boss has moved since: either
        // may have carried the ball into the box, which it must not cross.
        const Vector2 moved(static_cast<float>(movedX), static_cast<float>(movedY));
        StrikeBoss(ball, ball.position, Direction(ball.angle) * ball.speed - moved);
        const int steps = static_cast<int>(ball.speed);
        for (int k = 0; k < steps; ++k) {
            ball.previous = ball.position;
            const Vector2 step = Direction(ball.angle);
            Vector2 next = ball.position + step;
            StrikeBoss(ball, next, step);
            ball.position = next;
        }
    }
    // Any active bullet inside the box is removed and costs one health.
    const BossBox box(*this);
    for (Bullet& b : g_bullets) {
        if (!b.active) continue;
        if (box.Contains(Vector2(static_cast<float>(b.x), static_cast<float>(b.y)))) {
            b.active = 0;
            --health;
        }
    }
}

// All 16 shot slots are moved. The paddle zone is paddle x - half width up to, but not including,
// x + half width, and less than 20 pixels above or below its y. The paddle-contact flag is updated
// before a shot that leaves 0..639 x 0..479 is freed. Passing draw = 0 moves the shots without
// drawing them.
void BossScreen::UpdateShots(int draw)
{
    for (int i = 0; i < 16; ++i) {
        BossBullet& s = shots[i];
        if (!s.active) continue;
        s.position += s.velocity / 12.0f;
        const int half = g_level.paddleWidth / 2;
        const bool onPaddle = s.position.x >= g_level.paddleX - half && s.position.x < g_level.paddleX + half &&
            std::fabs(s.position.y - static_cast<float>(g_level.paddleY)) < 20.0f;
        // A shot freezes the paddle as it enters the paddle's zone, not on every frame inside.
        if (onPaddle && !shotOnPaddle[i]) g_level.paddleFreeze = 100;
        shotOnPaddle[i] = onPaddle ? 1 : 0;
        if (s.position.x < 0 || s.position.x > 639 || s.position.y < 0 || s.position.y > 479) {
            s.active = 0;
            continue;
        }
        if (draw && g_sprites) {
            shotAnim_.Animate("BallBoss", 0);
            g_sprites->ball.DrawAnimation(shotAnim_, static_cast<int>(s.position.x), static_cast<int>(s.position.y), 0);
        }
    }
}

// As the counter falls, the view scrolls through the map. With tile size S and counter = 5S + 3,
// drawing starts 3 pixels above the screen at map row 5. Rows wrap modulo 100, so the map repeats.
// Tile indices are masked to the 32 rectangles. Each source rectangle is clipped to the screen,
// and empty ones are skipped.
void BossScreen::DrawBackground()
{
    if (!g_sprites || g_level.backTileSet < 0 || g_level.backTileSet >= g_sprites->tileSetCount) return;
    TileSet& set = g_sprites->tileSets[g_level.backTileSet];
    LPDIRECTDRAWSURFACE7 surface = set.image.Surface();
    if (!surface || !g_display.backBuffer || g_level.backMapRows <= 0) return;
    const int counter = std::max(0, backgroundCounter);
    const int top = -(counter % kBackTileSize);
    int row = (counter / kBackTileSize) % 100;
    for (int y = top; y < 480; y += kBackTileSize, row = (row + 1) % 100) {
        for (int c = 0; c < kBackTilesPerRow; ++c) {
            const size_t index = static_cast<size_t>(row) * kBackTilesPerRow + static_cast<size_t>(c);
            if (index >= g_level.backMap.size()) continue;
            RECT src = set.rects[g_level.backMap[index] & 31];
            if (src.right <= src.left || src.bottom <= src.top) continue;
            int x = c * kBackTileSize, yy = y;
            ClipToScreen(&x, &yy, &src);
            if (src.right <= src.left || src.bottom <= src.top) continue;
            g_display.backBuffer->BltFast(static_cast<DWORD>(x), static_cast<DWORD>(yy), surface, &src,
                                          DDBLTFAST_NOCOLORKEY);
        }
    }
}

// F10 opens the options screen and ends the frame. The rest stops if the shared update fails or
// switched screens. Animations restart before the boss moves. Drawing runs back to front:
// background, backdrop objects, the panel at y 400, paddle and balls, enemies, then the boss and
// its bar, shots, capsules and bullets, particles, HUD and messages.
int32_t BossScreen::Process()
{
    --backgroundCounter;
    if (WasKeyPressed(DIK_F10)) {
        SwitchScreenIfOther(g_optionsScreen, 0);
        return 1;
    }
    if (!UpdateGame()) return 0;
    if (g_currentScreen != this) return 0;
    RestartAnimations();
    MoveBoss();
    if (RunBossState()) return 0;
    BossCollisions();
    DrawBackground();
    UpdateBackdrop();
    if (panel_) BlitToBackBuffer(0, 400, panel_, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
    DrawPaddleAndBalls();
    DrawEnemies();
    if (state != BOSS_DEFEATED) {
        // The health bar: a white 202x12 frame, a black 200x10 inside, and red in proportion to
        // health out of 300. Health 150 fills 100 pixels.
        FillScreenRect(229, 69, 202, 12, MakePixelColorRgb(0xFFFFFFFF));
        FillScreenRect(230, 70, 200, 10, 0);
        FillScreenRect(230, 70, std::max(0, health) * 200 / 300, 10, MakePixelColorRgb(0xFF0000FF));
        if (g_sprites) g_sprites->boss.DrawAnimation(g_sprites->bossAnim, bossX, bossY, 0);
    }
    UpdateShots(1);
    DrawCapsulesAndBullets();
    UpdateParticles(1);
    DrawHud();
    DrawMessages();
    return 1;
}
