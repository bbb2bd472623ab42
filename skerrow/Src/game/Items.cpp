/*
 * Runs a level's items: capsules that fall from blocks, their collection by the paddle, and the
 * inventory items the player uses. Capsules live in g_capsules, where id 0 marks a free slot.
 * UpdateCapsules moves them each frame and hands caught ones to CollectCapsule, which pays money
 * or adds to the inventory. UseInventorySlot applies an item's immediate effect and starts its
 * timer from ItemActiveTime, and UpdateEffectTimers counts down both the inventory slots and
 * g_pickedEffects. Item durations are read from Items.txt on first use.
 */
#include <cstdlib>
#include <cstring>

#include "platform/win32/crt_rand.h"
#include "skerrow/Src/IniFile.h"
#include "skerrow/Src/game/Gameplay.h"
#include "skerrow/Src/game/Resources.h"

namespace {
int32_t g_itemTimes[ITEM_COUNT] = {};
int g_itemTimesLoaded = 0;
}  // namespace

void SetItemActiveTime(int id, int ticks)
{
    if (id < 0 || id >= ITEM_COUNT) return;
    // The other items keep what the file (or its absence) gives them.
    if (!g_itemTimesLoaded) LoadItemTimes();
    g_itemTimes[id] = ticks;
}

void LoadItemTimes()
{
    IniFile ini("Items.txt", 1);
    // Each item's section is named by g_itemNames, and a missing file or key gives 1000 ticks.
    for (int id = 0; id < ITEM_COUNT; ++id) g_itemTimes[id] = ini.GetInt(g_itemNames[id], "Active time", 1000);
    g_itemTimesLoaded = 1;
}

int ItemActiveTime(int id)
{
    if (!g_itemTimesLoaded) LoadItemTimes();
    if (id < 0 || id >= ITEM_COUNT) return 1000;
    // The timers are 16-bit and count down to 0: a time of 0 or less would never end.
    int t = g_itemTimes[id];
    if (t < 1) t = 1;
    if (t > INT16_MAX) t = INT16_MAX;
    return t;
}

void SpawnCapsule(int x, int y, int id, int timer)
{
    for (Capsule& c : g_capsules) {
        // The capsule takes the first free slot; when none is free it is dropped without notice.
        if (c.id) continue;
        c.id = static_cast<uint16_t>(id);
        c.timer = timer;
        c.x = x;
        c.y = y;
        // Each capsule starts with dx from -2 to 1 and dy from -2 to -4, so it rises first and
        // then falls.
        c.dx = rand() % 4 - 2;
        c.dy = -(2 + rand() % 3);
        return;
    }
}

void CollectCapsule(int id)
{
    // Money is doubled while ITEM_INVISIBLE is active: ITEM_CREDIT1 gives 5 or 10, and
    // ITEM_CREDIT2 gives 1 or 2.
    const int doubled = IsEffectActive(ITEM_INVISIBLE) ? 2 : 1;
    if (id == ITEM_CREDIT1) {
        AddMoney(5 * doubled);
    } else if (id == ITEM_CREDIT2) {
        AddMoney(1 * doubled);
    } else {
        AddToInventory(id);
        g_level.newItem = 1;
    }
}

void UpdateCapsules()
{
    for (Capsule& c : g_capsules) {
        if (!c.id) continue;
        // Every capsule's timer runs down, but only a time bomb acts on reaching 0, exploding
        // where it is.
        --c.timer;
        if (c.id == ITEM_TIMEBOMB && c.timer == 0) {
            ExplodeAt(c.x, c.y);
            c.id = 0;
            continue;
        }
        // Gravity adds one to dy on every sixteenth frame.
        if ((FrameCounter() & 15) == 0) ++c.dy;
        c.y += c.dy;
        // While the attractor is active, falling capsules steer one step per frame toward the
        // paddle's x, with dx kept within -4 to 4.
        if (IsEffectActive(ITEM_CREDITS_ATTRACTOR) && c.dy > 0) {
            if (c.x < g_level.paddleX) ++c.dx;
            if (c.x > g_level.paddleX) --c.dx;
            if (c.dx < -4) c.dx = -4;
            if (c.dx > 4) c.dx = 4;
        }
        c.x += c.dx;
        // A capsule is caught when the point 20 right and 10 below its position lies within half
        // the paddle's width and height of the paddle position. The slot is freed before
        // CollectCapsule runs.
        if (std::abs(g_level.paddleX - c.x - 20) < g_level.paddleWidth / 2 &&
            std::abs(g_level.paddleY - c.y - 10) < g_level.paddleHeight / 2) {
            const int id = c.id;
            c.id = 0;
            CollectCapsule(id);
        } else if (c.y > 480) {
            c.id = 0;
        }
    }
}

void ChangeBallSpeed(int delta)
{
    for (Ball& b : g_balls) {
        if (!b.active) continue;
        b.speed += static_cast<float>(delta);
        // Speed stays within 2 to 5, so repeated use has no further effect at either end.
        if (b.speed < 2.0f) b.speed = 2.0f;
        if (b.speed > 5.0f) b.speed = 5.0f;
    }
}

namespace {
Ball* FirstBallInPlay()
{
    for (Ball& b : g_balls)
        if (b.active) return &b;
    return nullptr;
}
}  // namespace

void AddBallBeside()
{
    Ball* b = FirstBallInPlay();
    if (!b) return;
    // The new ball gets a random offset of -45 to 44 degrees, wrapped into 0 to 359: an angle of
    // 10 with an offset of -30 gives 340.
    const int angle = (static_cast<int>(b->angle) + rand() % 90 - 45 + 360) % 360;
    AddBall(b->position, static_cast<float>(angle), 3.0f);
}

void AddShadowBall()
{
    Ball* b = FirstBallInPlay();
    if (!b) return;
    const Vector2 v = Direction(b->angle) * b->speed;
    // The new ball mirrors the first across x = 320 with its horizontal motion reversed, so the
    // two move as reflections.
    AddBall(Vector2(640.0f - b->position.x, b->position.y), AngleOf(Vector2(-v.x, v.y)), 3.0f);
}

void DetonateView()
{
    PlayGameSound(SND_EXPLOSION, 50);
    const int base = g_level.scrollOffset / kCellHeight;
    // Destruction works from the middle columns outward: n = 10 takes columns 10 and 9, and n = 0
    // takes columns 0 and 19. It covers the 25 rows starting at the top of the view and skips rows
    // outside the level.
    for (int n = 10; n >= 0; --n)
        for (int j = 0; j < 25; ++j) {
            const int row = base + j;
            if (row < 0 || row >= g_level.height) continue;
            const int columns[2] = {n, 19 - n};
            for (int c : columns) {
                BlockCell* cell = GetBlockCell(c, row);
                if (cell && cell->type) DestroyBlock(*cell, rand() % 5, c, row);
            }
        }
}

void UseInventorySlot(int slot)
{
    if (slot < 0 || slot >= kInventorySlots) return;
    InventorySlot& s = g_game.inventory[slot];
    if (s.count <= 0 || s.id <= 0) return;
    PlayGameSound(SND_ACTIVATE, 50);
    // Only these ids act at once; every item, these included, then runs as a timed effect.
    switch (s.id) {
    case ITEM_INCREASE_SPEED: ChangeBallSpeed(1); break;
    case ITEM_DECREASE_SPEED: ChangeBallSpeed(-1); break;
    case ITEM_ADD_BALL: AddBallBeside(); break;
    case ITEM_SHADOW: AddShadowBall(); break;
    case ITEM_DETONATOR: DetonateView(); break;
    default: break;
    }
    s.active = 1;
    s.ticksLeft = s.duration = static_cast<int16_t>(ItemActiveTime(s.id));
    s.elapsed = 0;
    --s.count;
}

namespace {
void TickSlot(InventorySlot& s)
{
    // A slot with no items left is emptied only after its effect has ended.
    if (s.id && s.count <= 0 && !IsEffectActive(s.id)) s.id = 0;
    if (!s.active) return;
    // elapsed stops at INT16_MAX instead of wrapping.
    if (s.elapsed < INT16_MAX) ++s.elapsed;
    --s.ticksLeft;
    if (s.ticksLeft <= 0) {
        s.ticksLeft = 0;
        s.active = 0;
    }
}
}  // namespace

void UpdateEffectTimers()
{
    for (InventorySlot& s : g_game.inventory) TickSlot(s);
    for (InventorySlot& s : g_pickedEffects) TickSlot(s);
}
