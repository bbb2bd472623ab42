/*
 * Advances one frame of level play. UpdateGame handles pause, the exit prompt and the end of a
 * level, moves the paddle, launches balls, then moves balls, scrolls, and updates enemies,
 * capsules, effect timers and bullets. Balls move in one-pixel steps through MoveBalls and
 * StepBall, colliding with walls, the block grid, the paddle and enemies, with HitBlock and
 * Reflect choosing the new angle. Angles are degrees in [0, 360), with 90 pointing up because
 * Direction negates the sine for screen y. EndLevel records the music volume, and LeaveLevel fades
 * it one step per frame after a key or click before returning to the previous screen.
 */
#include <cmath>
#include <cstdlib>

#include "platform/win32/crt_rand.h"
#include "platform/winmm/mmsystem.h"
#include "skerrow/Src/Input.h"
#include "skerrow/Src/Log.h"
#include "skerrow/Src/game/Gameplay.h"
#include "skerrow/Src/game/Resources.h"
#include "skerrow/Src/game/Screen.h"
#include "skerrow/Src/Sound/SoundEngine.h"

Screen* g_bossScreen = nullptr;

// 1 only when a boss screen is registered and it is the current screen.
int IsBossScreenCurrent() { return g_bossScreen && GetCurrentScreen() == g_bossScreen ? 1 : 0; }

namespace {
const int kScreenWidth = 640;

float WrapAngle(float a)
{
    while (a < 0.0f) a += 360.0f;
    while (a >= 360.0f) a -= 360.0f;
    return a;
}

// A missing cell, such as one outside the grid, counts as empty.
int HasBlock(int column, int row)
{
    const BlockCell* c = GetBlockCell(column, row);
    return c && c->type != 0;
}

// Ends a level's music fade-out: the module stops, the remembered volume comes back, and the
// music name is forgotten so that the next screen's music starts again.
void FinishMusicFade()
{
    // A saved volume of -1 means no fade is pending, so a second call does nothing.
    if (g_level.savedMusicVolume < 0) return;
    if (g_sounds.soundReady) StopModule();
    SetGameMusicVolume(g_level.savedMusicVolume);
    g_level.savedMusicVolume = -1;
    g_sounds.musicName[0] = 0;
}
}  // namespace

Vector2 Direction(float angle)
{
    return Vector2(static_cast<float>(CosDeg(angle)), static_cast<float>(-SinDeg(angle)));
}

float AngleOf(Vector2 v)
{
    // A zero vector has no angle and is treated as straight up.
    if (v.x == 0.0f && v.y == 0.0f) return 90.0f;
    v.Normalize();
    // Guards acos against rounding just past ±1; acos gives 0..180, and downward vectors are
    // mirrored, so (0, 1) gives 270.
    float x = v.x < -1.0f ? -1.0f : v.x > 1.0f ? 1.0f : v.x;
    float a = static_cast<float>(std::acos(static_cast<double>(x)) * 180.0 / 3.14159265358979);
    if (v.y > 0.0f) a = 360.0f - a;
    return WrapAngle(a);
}

// Takes the first inactive ball; when all are active, no ball is added.
void AddBall(Vector2 position, float angle, float speed)
{
    for (Ball& b : g_balls) {
        if (b.active) continue;
        b = Ball{};
        b.active = 1;
        b.position = position;
        b.previous = position;
        b.angle = WrapAngle(angle);
        b.speed = speed;
        // The starting cell becomes lastColumn and lastRow, so the first step's cell difference is
        // measured from it.
        b.lastColumn = static_cast<int32_t>(position.x) / kCellWidth;
        b.lastRow = (g_level.scrollOffset + static_cast<int32_t>(position.y)) / kCellHeight;
        LogMessage("Ball added\n");
        return;
    }
}

// Kind 0 mirrors the horizontal motion (30 becomes 150, 300 becomes 240), kind 1 mirrors the
// vertical (30 becomes 330), kind 2 reverses with up to 10 degrees of jitter, and any other kind
// picks a random angle.
void Reflect(Ball& ball, int kind, int chance)
{
    float a = WrapAngle(ball.angle);
    switch (kind) {
    case 0:
        a = a < 180.0f ? 180.0f - a : 540.0f - a;
        a = WrapAngle(a);
        // With probability chance percent, a one-unit push is added to the speed-scaled direction:
        // along y for kind 0, along x for kind 1, with its sign set by whether the angle is in the
        // lower half.
        if (rand() % 100 < chance) {
            const float s = a >= 180.0f ? 1.0f : -1.0f;
            a = AngleOf(Direction(a) * ball.speed + Vector2(0.0f, s));
        }
        break;
    case 1:
        a = WrapAngle(360.0f - a);
        if (rand() % 100 < chance) {
            const float s = a >= 180.0f ? 1.0f : -1.0f;
            a = AngleOf(Direction(a) * ball.speed + Vector2(s, 0.0f));
        }
        break;
    // rand() % 20 - 10 gives jitter from -10 to 9 degrees.
    case 2: a = static_cast<float>(std::fmod(a + 180.0f + static_cast<float>(rand() % 20 - 10), 360.0f)); break;
    default: a = static_cast<float>(rand() % 360); break;
    }
    ball.angle = WrapAngle(a);
}

void DestroyBlock(BlockCell& cell, int particleType, int column, int row)
{
    // Screen y of the row's top: level y minus the scroll offset.
    const float vy = static_cast<float>(kCellHeight * row - g_level.scrollOffset);
    SpawnParticles(static_cast<float>(kCellWidth * column + 16), vy + 8.0f, 6, particleType, 4.0f);
    // Types outside 1..kMaxBlockTypes are removed without scoring.
    if (cell.type >= 1 && cell.type <= kMaxBlockTypes) AddScore(g_blockTypes[cell.type - 1].score);
    cell.type = 0;
    cell.hits = 0;
    if (cell.capsule) {
        const int id = cell.capsule;
        cell.capsule = 0;
        // A time bomb carried by a block counts down like one dropped by the item.
        SpawnCapsule(kCellWidth * column, static_cast<int>(vy), id, id == ITEM_TIMEBOMB ? 40 : 0);
    }
}

void HitBlock(BlockCell& cell, Ball& ball, int column, int row, int stepColumn, int stepRow)
{
    const int piercing = IsEffectActive(ITEM_PIERCING);
    const int bomb = IsEffectActive(ITEM_BOMB);
    // An active time bomb effect is used up by the first block hit and drops a counting capsule
    // there.
    if (IsEffectActive(ITEM_TIMEBOMB)) {
        SpawnCapsule(kCellWidth * column, kCellHeight * row - g_level.scrollOffset, ITEM_TIMEBOMB, 40);
        DeactivateEffect(ITEM_TIMEBOMB);
    }
    int destroyed = 0;
    // An indestructible block has no hits to take, bomb or not: its end comes from the
    // explosion itself.
    if (cell.hits != 0) {
        const int old = cell.hits;
        cell.hits = static_cast<uint16_t>(old - 1);
        // A piercing ball destroys a block on any hit, whatever count it has left.
        if (old == 1 || piercing) {
            PlayGameSound(bomb ? SND_KILL_ENEMY : SND_HIT_BLOCK, PanFromX(ball.position.x));
            DestroyBlock(cell, rand() % 5, column, row);
            if (!piercing)
                SpawnParticles(static_cast<float>(kCellWidth * column + 16),
                               static_cast<float>(kCellHeight * row - g_level.scrollOffset + 8), 10, 3, 1.0f);
            destroyed = 1;
        } else {
            PlayGameSound(SND_HIT_BLOCK, PanFromX(ball.position.x));
        }
    } else {
        PlayGameSound(SND_HIT_SOLID, PanFromX(ball.position.x));
    }
    // A piercing ball that destroyed its block keeps flying without turning.
    if (destroyed && piercing) return;
    int kind;
    // On a diagonal step, filled neighbours show the side the ball came through. A filled cell in
    // the same column but the previous row means it entered from the side (kind 0), a filled
    // previous column means it entered from above or below (kind 1), and both or neither send it
    // back (kind 2).
    if (stepColumn != 0 && stepRow != 0) {
        const int vertical = HasBlock(column, row - stepRow);
        const int beside = HasBlock(column - stepColumn, row);
        if (vertical && beside)
            kind = 2;
        else if (vertical)
            kind = 0;
        else if (beside)
            kind = 1;
        else
            kind = 2;
    } else {
        // A purely vertical step flips the vertical motion; a horizontal step or no step flips the
        // horizontal.
        kind = stepRow != 0 ? 1 : 0;
    }
    Reflect(ball, kind, 30);
}

// Destroys every block whose centre lies within 150 pixels (22500 = 150²) of screen point x, y,
// scanning 50 rows around the scroll position.
void ExplodeAt(int x, int y)
{
    const int base = g_level.scrollOffset / kCellHeight;
    for (int j = -25; j <= 24; ++j) {
        const int row = base + j;
        if (row < 0 || row >= g_level.height) continue;
        for (int c = 0; c < kGridColumns; ++c) {
            BlockCell* cell = GetBlockCell(c, row);
            if (!cell || !cell->type) continue;
            const int dx = kCellWidth * c + 16 - x, dy = kCellHeight * j + 8 - y;
            if (dx * dx + dy * dy < 22500) DestroyBlock(*cell, rand() % 5, c, row);
        }
    }
}

namespace {
// Like ExplodeAt but with a 50-pixel radius around the ball, and it ends the bomb effect after one
// blast.
void BombAround(const Ball& ball)
{
    PlayGameSound(SND_EXPLOSION, PanFromX(ball.position.x));
    const int base = g_level.scrollOffset / kCellHeight;
    for (int j = -25; j <= 24; ++j) {
        const int row = base + j;
        // Near the top of the level the scan reaches rows that do not exist.
        if (row < 0 || row >= g_level.height) continue;
        for (int c = 0; c < kGridColumns; ++c) {
            BlockCell* cell = GetBlockCell(c, row);
            if (!cell || !cell->type) continue;
            const float dx = static_cast<float>(kCellWidth * c + 16) - ball.position.x;
            const float dy = static_cast<float>(kCellHeight * j + 8) - ball.position.y;
            if (dx * dx + dy * dy < 2500.0f) DestroyBlock(*cell, rand() % 5, c, row);
        }
    }
    DeactivateEffect(ITEM_BOMB);
}

// One pixel step of one ball; false when the ball was lost.
bool StepBall(Ball& b)
{
    // Unit vector from the ball towards the paddle's centre, used by the attractor and rubber
    // effects.
    const Vector2 toPaddle = [&] {
        Vector2 t(static_cast<float>(g_level.paddleX) - b.position.x,
                  static_cast<float>(g_level.paddleY) - b.position.y);
        t.Normalize();
        return t;
    }();
    Vector2 np = b.position + Direction(b.angle);
    if (IsEffectActive(ITEM_BALL_ATTRACTOR)) {
        // With the attractor, the ball ignores its angle and heads straight for the paddle.
        np = b.position + toPaddle;
        b.angle = AngleOf(toPaddle);
    }
    // Rubber bends a downward-moving ball 2% towards the paddle each step.
    if (IsEffectActive(ITEM_RUBBER) && b.angle >= 180.0f && b.angle <= 359.0f && b.angle != 0.0f) {
        Vector2 v = toPaddle * 0.02f + Direction(b.angle);
        v.Normalize();
        np = b.position + v;
        b.angle = AngleOf(v);
    }
    // A trail particle every fourth frame drifts opposite to the ball's direction.
    if ((FrameCounter() & 3) == 0) {
        const float ox = static_cast<float>(rand() % 6 - 3), oy = static_cast<float>(rand() % 6 - 3);
        Particle* p =
            AddParticle(b.position.x + ox, b.position.y + oy, IsEffectActive(ITEM_PIERCING) ? 3 : 4, 2 + rand() % 3);
        if (p) {
            const Vector2 d = Direction(b.angle);
            p->dx = -d.x;
            p->dy = -d.y;
            p->life = 20;
        }
    }
    // Side walls are at x 10 and 630; the ball is put back one pixel inside and its horizontal
    // motion is mirrored.
    if (np.x > 630.0f) {
        np.x = 629.0f;
        Reflect(b, 0, 30);
        PlayGameSound(SND_SPRING, 100);
    } else if (np.x < 10.0f) {
        np.x = 11.0f;
        Reflect(b, 0, 30);
        PlayGameSound(SND_SPRING, 0);
    }
    // The shield bounces a downward ball below y 390; without it, passing y 400 loses the ball.
    if (IsEffectActive(ITEM_SHIELD)) {
        if (np.y > 390.0f && b.angle >= 180.0f && b.angle <= 360.0f) {
            Reflect(b, 1, 30);
            PlayGameSound(SND_BARRIER, PanFromX(np.x));
        }
    } else if (np.y > 400.0f) {
        b.position.y = 400.0f;
        b.active = 0;
        PlayGameSound(SND_LIFE_LOSS, 50);
        return false;
    }
    if (np.y < 5.0f) {
        np.y = 5.0f;
        Reflect(b, 1, 30);
        PlayGameSound(SND_SPRING, PanFromX(np.x));
    }
    b.previous = b.position;
    const int column = static_cast<int>(b.position.x) / kCellWidth;
    int row = (g_level.scrollOffset + static_cast<int>(b.position.y)) / kCellHeight;
    // A ball that starts the step inside a block is pushed down 8 pixels so it does not stay
    // trapped there.
    if (row >= 0 && row < g_level.height - 1 && HasBlock(column, row)) {
        b.position.y += 8.0f;
        np.y += 8.0f;
        b.previous = b.position;
        row = (g_level.scrollOffset + static_cast<int>(b.position.y)) / kCellHeight;
    }
    const int nc = static_cast<int>(np.x) / kCellWidth;
    const int nr = (g_level.scrollOffset + static_cast<int>(np.y)) / kCellHeight;
    // The last grid row is never tested for blocks.
    BlockCell* cell = (nr >= 0 && nr < g_level.height - 1) ? GetBlockCell(nc, nr) : nullptr;
    if (cell && cell->type) {
        // The step difference between the target cell and the last cell tells HitBlock how the
        // ball entered.
        HitBlock(*cell, b, nc, nr, nc - b.lastColumn, nr - b.lastRow);
        if (IsEffectActive(ITEM_BOMB)) BombAround(b);
    } else {
        // The ball moves only into an empty cell; on a hit it stays put and only its angle
        // changes.
        b.position = np;
    }
    b.lastColumn = column;
    b.lastRow = row;
    for (Enemy& e : g_enemies) {
        if (!e.type || e.state != ENEMY_MOVING) continue;
        // An enemy within 15 pixels on both axes dies, and the ball gains 0.1 speed up to 5 and
        // leaves at a random angle.
        if (std::fabs(e.position.x - b.position.x) < 15.0f && std::fabs(e.position.y - b.position.y) < 15.0f) {
            KillEnemy(e);
            b.speed += 0.1f;
            if (b.speed > 5.0f) b.speed = 5.0f;
            Reflect(b, 3, 30);
        }
    }
    return true;
}
}  // namespace

int MoveBalls()
{
    int above = 0;
    for (Ball& b : g_balls) {
        if (!b.active) continue;
        // Speed is truncated to whole steps: 3.7 gives 3 one-pixel steps this frame.
        const int steps = static_cast<int>(b.speed);
        for (int i = 0; i < steps; ++i)
            if (!StepBall(b)) break;
        // Counts active balls in the upper part of the screen; UpdateGame scrolls only while this
        // is nonzero.
        if (b.active && b.position.y < 200.0f) ++above;
    }
    return above;
}

void BounceOffPaddle(Ball& ball)
{
    const Vector2 seg = ball.position - ball.previous;
    const float halfWidth = static_cast<float>(g_level.paddleWidth / 2);
    // Samples the start, one third and two thirds of the last movement so that a fast ball cannot
    // skip the paddle.
    for (int k = 0; k < 3; ++k) {
        const Vector2 s = ball.previous + seg * (static_cast<float>(k) / 3.0f);
        const float dy = static_cast<float>(g_level.paddleY) - s.y;
        // The sample must lie within paddleHeight pixels above paddleY.
        const bool rowHit = dy >= 0.0f && dy < static_cast<float>(g_level.paddleHeight);
        if (!rowHit) continue;
        int px = g_level.paddleX;
        bool main = std::abs(static_cast<int>(static_cast<float>(g_level.paddleX) - s.x)) < g_level.paddleWidth / 2;
        bool mirror = false;
        // The shadow effect adds a mirrored paddle at 640 - paddleX that is tested only when the
        // real paddle missed.
        if (!main && IsEffectActive(ITEM_SHADOW)) {
            px = kScreenWidth - g_level.paddleX;
            mirror = std::abs(static_cast<int>(static_cast<float>(px) - s.x)) < g_level.paddleWidth / 2;
        }
        if (!main && !mirror) continue;
        if (ball.angle >= 180.0f && ball.angle <= 360.0f) {
            // The attractor catches the ball back onto the paddle and ends its effect.
            if (main && IsEffectActive(ITEM_BALL_ATTRACTOR)) {
                ball.active = 0;
                g_level.ballOnPaddle = 1;
                DeactivateEffect(ITEM_BALL_ATTRACTOR);
                return;
            }
            // Where the ball lands on the paddle sets the angle: the centre gives 90, and 20
            // pixels right of centre on an 80-wide paddle gives 90 - 20 * 60 / 40 = 60.
            ball.angle = WrapAngle(90.0f - (s.x - static_cast<float>(px)) * 60.0f / halfWidth);
            PlayGameSound(SND_SPRING, PanFromX(s.x));
        }
        // A paddle moving up or standing still adds a sixteenth of its motion to the ball's
        // velocity.
        if (g_level.paddleMotion.y <= 0.0f)
            ball.angle = AngleOf(Direction(ball.angle) * ball.speed + g_level.paddleMotion / 16.0f);
        // At most one bounce is applied per call.
        return;
    }
}

void LoseBall()
{
    // With no lives left the level fails; otherwise one life is spent and a new ball waits on the
    // paddle.
    if (g_game.lives <= 0) {
        EndLevel(0);
        return;
    }
    --g_game.lives;
    g_level.ballOnPaddle = 1;
}

void EndLevel(int completed)
{
    // Only the first call counts, so a level cannot end twice.
    if (g_level.levelOver) return;
    // Storing the volume starts the fade that LeaveLevel performs and FinishMusicFade ends.
    g_level.savedMusicVolume = GetGameMusicVolume();
    g_level.leaveRequested = 0;
    g_level.levelOver = 1;
    if (completed) {
        if (g_game.levelNumber >= 1 && g_game.levelNumber <= kLevelCount)
            g_game.levels[g_game.levelNumber - 1].completed = 1;
    } else {
        g_level.levelFailed = 1;
    }
}

void LeaveLevel()
{
    int32_t mx = 0, my = 0, wheel = 0;
    // Input is read and drained every frame of the fade, and any key or left click asks to leave.
    ReadMouseDelta(&mx, &my, &wheel);
    MouseEvent ev{};
    PopMouseEvent(&ev);
    if (FirstKeyDown() != 0 || ev.code == MOUSE_LEFT_DOWN) g_level.leaveRequested = 1;
    if (!g_level.leaveRequested) return;
    const int volume = GetGameMusicVolume();
    // Volume drops by one per frame, and the screen is left only once it reaches 0.
    if (volume > 0) {
        SetGameMusicVolume(volume - 1);
        return;
    }
    const int completed = g_level.levelFailed ? 0 : 1;
    FinishMusicFade();
    if (Screen* s = GetCurrentScreen()) s->ReturnToPreviousScreen(completed);
}

int UpdateGame()
{
    g_level.tickTime = timeGetTime();
    // Editor, pause and exit prompt each step the frame counter back and return before any play.
    if (g_level.editorOn) {
        --FrameCounter();
        return 1;
    }
    // Pause cannot toggle while the exit prompt is open.
    if (WasKeyPressed(DIK_PAUSE) && !g_level.exitPrompt) g_level.paused = !g_level.paused;
    if (g_level.paused) {
        --FrameCounter();
        if (WasKeyPressed(DIK_ESCAPE)) g_level.paused = 0;
        return 1;
    }
    if (g_level.exitPrompt) {
        --FrameCounter();
        const int key = FirstKeyDown();
        // Escape or N closes the prompt; Y leaves the level with a result of 0.
        if (key == DIK_ESCAPE || key == DIK_N) {
            g_level.exitPrompt = 0;
        } else if (key == DIK_Y) {
            g_level.exitPrompt = 0;
            // Leaving in the middle of the fade-out must not keep the lowered volume.
            FinishMusicFade();
            if (Screen* s = GetCurrentScreen()) s->ReturnToPreviousScreen(0);
            return 0;
        }
        return 1;
    }
    if (WasKeyPressed(DIK_ESCAPE)) g_level.exitPrompt = 1;
    // At the top of the level, any ball within 15 pixels of the top edge completes the level,
    // except on the boss screen.
    if (g_level.scrollOffset <= 0) {
        g_level.scrollOffset = 0;
        if (!g_level.levelOver && !IsBossScreenCurrent())
            for (const Ball& b : g_balls)
                if (b.active && b.position.y < 15.0f) {
                    EndLevel(1);
                    break;
                }
    }
    if (g_settings.vanishing) {
        // The vanishing setting clears the row 20 rows below the top of the view every frame.
        const int row = g_level.scrollOffset / kCellHeight + 20;
        for (int c = 0; c < kGridColumns; ++c) SetBlock(c, row, 0);
    }
    // Once the level is over, only the fade and exit run.
    if (g_level.levelOver) {
        LeaveLevel();
        return 1;
    }
    g_level.paddleWidth = IsEffectActive(ITEM_WIDE_BUSTER) ? 120 : 80;
    int32_t mx = 0, my = 0, wheel = 0;
    ReadMouseDelta(&mx, &my, &wheel);
    MouseEvent ev{};
    PopMouseEvent(&ev);
    g_level.previousPaddleX = g_level.paddleX;
    g_level.previousPaddleY = g_level.paddleY;
    // Arrow keys add 7 pixels per frame to the mouse movement.
    if (IsKeyHeld(DIK_RIGHT)) mx += 7;
    if (IsKeyHeld(DIK_LEFT)) mx -= 7;
    if (IsKeyHeld(DIK_UP)) my -= 7;
    if (IsKeyHeld(DIK_DOWN)) my += 7;
    // While frozen, movement is dropped and the freeze counts down one frame.
    if (g_level.paddleFreeze) {
        mx = my = 0;
        --g_level.paddleFreeze;
    }
    const int half = g_level.paddleWidth / 2;
    g_level.paddleX += mx;
    if (g_level.paddleX - half < 0) g_level.paddleX = half;
    // The paddle centre stays within [half, 638 - half]: [40, 598] for a width of 80.
    if (g_level.paddleX + half + 2 > kScreenWidth) g_level.paddleX = kScreenWidth - 2 - half;
    // With free fly the paddle may rise to y 240. Otherwise both clamps apply and the second wins,
    // leaving the centre at 380 - halfH.
    const int top = IsEffectActive(ITEM_FREE_FLY) ? 480 * 2 / 4 : 380;
    const int halfH = g_level.paddleHeight / 2;
    g_level.paddleY += my;
    if (g_level.paddleY - halfH < top) g_level.paddleY = top + halfH;
    if (g_level.paddleY + halfH > 380) g_level.paddleY = 380 - halfH;
    if (g_level.ballOnPaddle && (ev.code == MOUSE_LEFT_DOWN || WasKeyPressed(DIK_SPACE))) {
        float angle = 45.0f;
        // Sniper, rubber and time bomb launch at the swinging aim angle; otherwise a new ball
        // starts at 45 degrees with speed 3.
        if (IsEffectActive(ITEM_SNIPER) || IsEffectActive(ITEM_RUBBER) || IsEffectActive(ITEM_TIMEBOMB))
            angle = static_cast<float>(static_cast<int>(g_level.aimAngle));
        g_level.ballOnPaddle = 0;
        AddBall(Vector2(static_cast<float>(g_level.paddleX), static_cast<float>(g_level.paddleY)), angle, 3.0f);
    }
    // The cannon fires every tenth frame while a mouse button or space is held.
    if (FrameCounter() % 10 == 0 && (g_input.leftHeld || g_input.rightHeld || IsKeyHeld(DIK_SPACE)) &&
        IsEffectActive(ITEM_CANNON))
        FireCannon();
    // DirectInput codes run from DIK_1 to DIK_0 in order, so key 1 uses slot 0 and key 0 uses slot
    // 9.
    for (int key = DIK_1; key <= DIK_0; ++key)
        if (WasKeyPressed(key)) UseInventorySlot(key - DIK_1);
    // Half the ping-pong value plus 45: a value of 90 aims straight up.
    if (g_level.ballOnPaddle) g_level.aimAngle = static_cast<float>(FramePingPong(180) / 2 + 45);
    int inPlay = 0;
    for (const Ball& b : g_balls) inPlay += b.active ? 1 : 0;
    g_level.ballsInPlay = inPlay;
    // A life is lost only when no ball is active and none is waiting on the paddle.
    if (!inPlay && !g_level.ballOnPaddle) LoseBall();
    // Paddle motion this frame, used by BounceOffPaddle to add spin.
    g_level.paddleMotion = Vector2(static_cast<float>(g_level.paddleX - g_level.previousPaddleX),
                                   static_cast<float>(g_level.paddleY - g_level.previousPaddleY));
    for (Ball& b : g_balls)
        if (b.active) {
            BounceOffPaddle(b);
            if (b.active) BounceOffPaddle(b);
        }
    int above = MoveBalls();
    // The time zip effect stops scrolling.
    if (IsEffectActive(ITEM_TIMEZIP)) above = 0;
    // Scrolls every other frame, or every frame when the scroll speed setting is 1, and moves the
    // balls down by the same amount so they keep their place in the level.
    if (above && g_level.scrollOffset != 0 && ((FrameCounter() & 1) == 0 || g_settings.scrollSpeed == 1)) {
        g_level.scrollOffset -= g_level.scrollSpeed;
        for (Ball& b : g_balls)
            if (b.active) b.position.y += static_cast<float>(g_level.scrollSpeed);
    }
    UpdateEnemies(1);
    UpdateCapsules();
    UpdateEffectTimers();
    UpdateBullets();
    return 1;
}
