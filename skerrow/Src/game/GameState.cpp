/*
 * Defines the shared play state and small helpers over it. An effect counts as active from either
 * the inventory or `g_pickedEffects`. Score and money gains are clamped instead of wrapping. Cells
 * are reached only through bounds-checked lookups on the row-major grid that `ResizeGrid` sizes.
 */
#include "skerrow/Src/game/GameState.h"

#include <algorithm>
#include <cstring>

#include "skerrow/Src/game/App.h"

// Indexed by `ItemId`, so the order must match the enum.
const char* const g_itemNames[ITEM_COUNT] = {
    "ITEM_NONE",        "ITEM_CREDIT1",        "ITEM_CREDIT2",        "ITEM_BALL",
    "ITEM_WIDE_BUSTER", "ITEM_INCREASE_SPEED", "ITEM_DECREASE_SPEED", "ITEM_ADD_BALL",
    "ITEM_CANNON",      "ITEM_FREE_FLY",       "ITEM_PIERCING",       "ITEM_CREDITS_ATTRACTOR",
    "ITEM_SCREAMER",    "ITEM_SNIPER",         "ITEM_TIMEZIP",        "ITEM_BALL_ATTRACTOR",
    "ITEM_RUBBER",      "ITEM_SHADOW",         "ITEM_BOMB",           "ITEM_TIMEBOMB",
    "ITEM_INVISIBLE",   "ITEM_DETONATOR",      "ITEM_SHIELD"};

GameState g_game;
InventorySlot g_pickedEffects[kInventorySlots];
Ball g_balls[kMaxBalls];
Enemy g_enemies[kMaxEnemies];
Capsule g_capsules[kMaxCapsules];
Bullet g_bullets[kMaxBullets];
Particle g_particles[kMaxParticles];
BlockType g_blockTypes[kMaxBlockTypes];
LevelState g_level;

// Returns a reference, so a caller can also change the counter.
int32_t& FrameCounter() { return g_app.frameCounter; }

int IsEffectActive(int id)
{
    // Empty slots have id 0, so `ITEM_NONE` would otherwise match them.
    if (id == ITEM_NONE) return 0;
    for (int i = 0; i < kInventorySlots; ++i) {
        if (g_game.inventory[i].id == id && g_game.inventory[i].active) return 1;
        if (g_pickedEffects[i].id == id && g_pickedEffects[i].active) return 1;
    }
    return 0;
}

// Clears the active flag in every matching slot of both tables, leaving counts alone.
void DeactivateEffect(int id)
{
    for (int i = 0; i < kInventorySlots; ++i) {
        if (g_game.inventory[i].id == id) g_game.inventory[i].active = 0;
        if (g_pickedEffects[i].id == id) g_pickedEffects[i].active = 0;
    }
}

// Stacks onto an existing slot, with the count capped at `INT16_MAX`, or else takes the first slot
// with id 0 at count 1, inactive. Returns 0 for invalid ids or when all 10 slots hold other items.
int AddToInventory(int id)
{
    if (id <= ITEM_NONE || id >= ITEM_COUNT) return 0;
    for (InventorySlot& s : g_game.inventory)
        if (s.id == id) {
            if (s.count < INT16_MAX) ++s.count;
            return 1;
        }
    for (InventorySlot& s : g_game.inventory)
        if (s.id == 0) {
            s = InventorySlot{static_cast<int16_t>(id), 1, 0, 0, 0, 0};
            return 1;
        }
    return 0;
}

namespace {
// Adds in 64 bits so the sum cannot overflow. Score 99999990 + 50 gives 99999999, and money 20 −
// 50 gives 0.
int32_t AddWithin(int32_t value, int32_t amount, int32_t high)
{
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} + amount, 0, high));
}
}  // namespace

void AddScore(int32_t points) { g_game.score = AddWithin(g_game.score, points, kMaxScore); }

void AddMoney(int32_t credits) { g_game.money = AddWithin(g_game.money, credits, kMaxMoney); }

BlockCell* GetBlockCell(int column, int row)
{
    if (column < 0 || column >= kGridColumns || row < 0 || row >= g_level.height) return nullptr;
    // Row-major: row 3, column 5 is cell 65.
    size_t i = static_cast<size_t>(row) * kGridColumns + static_cast<size_t>(column);
    // Also guards a grid shorter than `height` claims.
    if (i >= g_level.grid.size()) return nullptr;
    return &g_level.grid[i];
}

void SetBlock(int column, int row, int type)
{
    BlockCell* cell = GetBlockCell(column, row);
    if (!cell) return;
    // Type 0 clears the cell; a type without a [Block type N] section is no block at all
    // (there is no hit counter to give it).
    if (type <= 0 || type > g_level.blockTypeCount || type > kMaxBlockTypes) {
        cell->type = 0;
        cell->hits = 0;
        return;
    }
    cell->type = static_cast<uint16_t>(type);
    // A cell starts with its type's hit counter, clamped to 0…65535.
    cell->hits = static_cast<uint16_t>(std::clamp(g_blockTypes[type - 1].hitCounter, 0, 65535));
}

int FramePingPong(int period)
{
    if (period <= 0) return 0;
    int32_t f = FrameCounter();
    if (f < 0) f = -f;
    // Counts period down to 1, then 0 up to period − 1. For period 10, frames 20 to 29 give 10…1
    // and frames 30 to 39 give 0…9. Negative counters are mirrored.
    return ((f / period) & 1) ? f % period : period - f % period;
}

void ResetCampaign()
{
    g_game.score = 0;
    g_game.lives = 8;
    g_game.money = 150;
    // `levelNumber` and `g_pickedEffects` are left as they are.
    std::memset(g_game.inventory, 0, sizeof g_game.inventory);
    std::memset(g_game.levels, 0, sizeof g_game.levels);
}

void ResizeGrid(int height)
{
    g_level.height = std::clamp(height, kMinLevelHeight, kMaxLevelHeight);
    // A height of 10 becomes 26 rows, or 520 cells.
    g_level.grid.assign(static_cast<size_t>(g_level.height) * kGridColumns, BlockCell{0, 0, 0});
}
