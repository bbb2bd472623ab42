/*
 * Drives the real game screen headless through PlayLevel, which resets the shared globals, loads a
 * level with a seed and runs ticks with scripted or bot input. The tests check that runs are
 * repeatable by hashing the play state, that the bot finishes chosen levels, and that the play
 * view and the bottom panel are drawn. They also check the ship's wall limits, text batching, the
 * level editor, invisible blocks and every level file. Most checks read pixels from the back
 * buffer after a run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "gameplay_harness_support.h"

namespace {

class Harness : public ::testing::Test {
protected:
    // The failure message names the folder where the data set is expected.
    void SetUp() override { ASSERT_TRUE(StartHarnessDisplay()) << "needs the data set in " BUILD_ROOT "/data/skerrow"; }
};

TEST_F(Harness, SameSeedSameScriptSameGame)
{
    // Hashes are taken every 50 ticks for up to 1500 ticks. Equal seeds with the same bot must
    // give the same sequence, and the seed 4243 must change the final hash.
    const RunResult a = PlayLevel(3, 4242, 1500, 50);
    const RunResult b = PlayLevel(3, 4242, 1500, 50);
    ASSERT_EQ(a.hashes.size(), b.hashes.size());
    EXPECT_EQ(a.hashes, b.hashes);
    EXPECT_EQ(a.finalHash, b.finalHash);
    const RunResult c = PlayLevel(3, 4243, 1500, 50);
    EXPECT_NE(a.finalHash, c.finalHash);
}

TEST_F(Harness, BotPlaysFirstAndLastLevelsOfBothEpisodes)
{
    const std::string dir = std::string(BUILD_ROOT) + "/skerrow-game-shots";
    std::filesystem::create_directories(dir);
    // Seeds are 1000 plus the level number. hashEvery 0 turns off the periodic hashes.
    for (int level : {1, 50, 51, 100}) {
        char name[64];
        std::snprintf(name, sizeof name, "%s/level%03d", dir.c_str(), level);
        const std::string base = name;
        int overAt = -1;
        const RunResult r = PlayLevel(level, 1000u + static_cast<unsigned>(level), 200000, 0, [&](int tick) {
            // Saves pictures at ticks 300 and 3000, and records in overAt the first tick at which
            // levelOver is set.
            if (tick == 300 || tick == 3000) SaveBackBufferPng(base + "_" + std::to_string(tick) + ".png");
            if (g_level.levelOver && overAt < 0) overAt = tick;
            // The end picture is taken 30 ticks after the level is over.
            if (overAt >= 0 && tick == overAt + 30) {
                SaveBackBufferPng(base + "_end.png");
                if (getenv("HARNESS_TRACE"))
                    std::fprintf(stderr, "end: font %d finished %d anim %d frame %d\n", g_sprites->fonts[0].IsLoaded(),
                                 g_sprites->tpanelAnim.IsFinished(), g_sprites->tpanelAnim.CurrentIndex(),
                                 g_sprites->tpanelAnim.CurrentFrame());
            }
            // Setting HARNESS_TRACE prints ball and level state every 2000 ticks.
            if (getenv("HARNESS_TRACE") && tick % 2000 == 0) {
                std::fprintf(stderr, "level %d tick %d scroll %d lives %d balls:", level, tick, g_level.scrollOffset,
                             g_game.lives);
                for (const Ball& b : g_balls)
                    if (b.active)
                        std::fprintf(stderr, " (%.0f,%.0f a%.0f s%.1f)", b.position.x, b.position.y, b.angle, b.speed);
                std::fprintf(stderr, "\n");
            }
        });
        // 1 is the argument the level handed to ReturnScreen's OnDisplay when it was left.
        EXPECT_EQ(r.completed, 1) << "level " << level << " after " << r.ticks << " ticks, lives " << g_game.lives
                                  << ", scroll " << g_level.scrollOffset;
        EXPECT_EQ(g_game.levels[level - 1].completed, 1);
        EXPECT_GT(g_game.score, 0);
    }
}

TEST_F(Harness, ScreenDrawsPlayViewPanelAndMessages)
{
    PlayLevel(2, 7, 120, 0);
    {
        // Background tiles fill the play view; blocks, paddle and ball add their colours.
        uint16_t* p = nullptr;
        int pitch = 0;
        // The pitch is counted in uint16_t pixels, since rows are indexed as p[y * pitch + x].
        ASSERT_EQ(LockSurface(g_display.backBuffer, &p, &pitch), 1);
        std::vector<int> seen(65536, 0);
        int distinct = 0, black = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint16_t v = p[y * pitch + x];
                black += v == 0;
                if (!seen[v]++) ++distinct;
            }
        UnlockSurface(g_display.backBuffer);
        // The play view covers rows 0 to 399. Fewer than a tenth of its pixels may be black, and
        // more than 200 colours must appear.
        EXPECT_LT(black, 640 * 400 / 10);
        EXPECT_GT(distinct, 200);
    }
    // The exit prompt stops play and shows its panel.
    PlayLevel(2, 7, 60, 0, nullptr, [](int tick) {
        // Escape at tick 5 opens the exit prompt, and the game screen stays current.
        FeedInput(tick == 5 ? std::initializer_list<int>{DIK_ESCAPE} : std::initializer_list<int>{}, 0, 0);
    });
    EXPECT_EQ(g_level.exitPrompt, 1);
    EXPECT_EQ(GetCurrentScreen(), &g_gameScreen);
    SaveBackBufferPng(std::string(BUILD_ROOT) + "/skerrow-game-shots/exit_prompt.png");
    // Y leaves the level as abandoned.
    const RunResult r = PlayLevel(2, 7, 60, 0, nullptr, [](int tick) {
        // Escape and then Y leaves the level with the argument 0 before 60 ticks have passed.
        const int key = tick == 5 ? DIK_ESCAPE : tick == 10 ? DIK_Y : 0;
        FeedInput(key ? std::initializer_list<int>{key} : std::initializer_list<int>{}, 0, 0);
    });
    EXPECT_EQ(r.completed, 0);
    EXPECT_LT(r.ticks, 60);
    // The panel lies at the bottom; the progress shows 0 at the start.
    EXPECT_EQ(LevelProgress(), 0);
    uint16_t* p = nullptr;
    int pitch = 0;
    ASSERT_EQ(LockSurface(g_display.backBuffer, &p, &pitch), 1);
    int lit = 0;
    // The panel covers rows 400 to 479. More than half of its 640 * 80 pixels must be lit.
    for (int y = 400; y < 480; ++y)
        for (int x = 0; x < 640; ++x) lit += p[y * pitch + x] != 0;
    UnlockSurface(g_display.backBuffer);
    EXPECT_GT(lit, 640 * 40);
}

namespace {
// The columns the ship's picture reaches as the game draws it, alone on a black screen.
void ShipColumns(int* first, int* last)
{
    uint16_t* p = nullptr;
    int pitch = 0;
    ASSERT_EQ(LockSurface(g_display.backBuffer, &p, &pitch), 1);
    // Blanks all 480 rows so that only the paddle drawing leaves lit pixels.
    for (int y = 0; y < 480; ++y) std::memset(p + y * pitch, 0, 640 * sizeof(uint16_t));
    UnlockSurface(g_display.backBuffer);
    g_level.previousPaddleX = g_level.paddleX;  // no exhaust
    g_level.ballOnPaddle = 0;
    DrawPaddleAndBalls();
    ASSERT_EQ(LockSurface(g_display.backBuffer, &p, &pitch), 1);
    *first = 640;
    *last = -1;
    // Scans rows 340 to 399. If nothing is lit, first stays 640 and last stays -1.
    for (int y = 340; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
            if (p[y * pitch + x]) {
                *first = std::min(*first, x);
                *last = std::max(*last, x);
            }
    UnlockSurface(g_display.backBuffer);
}
}  // namespace

// Pushed to either side as far as it goes, the ship as drawn meets the wall, narrow or wide.
TEST_F(Harness, TheShipMeetsEachWallAtItsLimit)
{
    // Runs four times: the narrow and wide ship, each pushed left and right.
    for (int wide = 0; wide < 2; ++wide)
        for (int push : {-2000, 2000}) {
            PlayLevel(1, 11, 12, 0, nullptr, [&](int tick) {
                // The wide item is added at tick 1 and used with key 1 at tick 2. From tick 5 on,
                // a motion of plus or minus 2000 pins the paddle to a wall.
                if (tick == 1 && wide) AddToInventory(ITEM_WIDE_BUSTER);
                const int key = tick == 2 && wide ? DIK_1 : 0;
                FeedInput(key ? std::initializer_list<int>{key} : std::initializer_list<int>{}, tick > 4 ? push : 0, 0);
            });
            ASSERT_EQ(IsEffectActive(ITEM_WIDE_BUSTER), wide);
            const int half = wide ? 60 : 40;
            // The paddle stops at half its width from the left, or at 638 minus half from the
            // right. For example, a narrow ship pushed right stops at 598 and a wide ship pushed
            // left stops at 60.
            ASSERT_EQ(g_level.paddleX, push < 0 ? half : 640 - 2 - half) << "wide " << wide;
            int first = 0, last = 0;
            ShipColumns(&first, &last);
            if (push < 0)
                EXPECT_EQ(first, 0) << "wide " << wide;
            else
                EXPECT_EQ(last, 639) << "wide " << wide;
            SaveBackBufferPng(std::string(BUILD_ROOT) + "/skerrow-game-shots/ship_" + (wide ? "wide_" : "") +
                              (push < 0 ? "left" : "right") + ".png");
            // The picture is no more than a pixel wider on each side than the ship that plays.
            EXPECT_GE(first, g_level.paddleX - half - 1);
            EXPECT_LE(last, g_level.paddleX + half + 1);
        }
}

TEST_F(Harness, TextBatchKeepsItsFirstFont)
{
    TrueTypeFont& a = g_sprites->fonts[0];
    TrueTypeFont& b = g_sprites->fonts[1];
    // A second BeginText while a batch is open changes neither the font nor its size.
    BeginText(&a, 16);
    BeginText(&b, 30);
    EXPECT_EQ(g_currentFont, &a);
    EXPECT_EQ(a.Size(), 16);
    EndText();
    EXPECT_EQ(IsTextBatchOpen(), 0);
    // A second EndText on a closed batch leaves it closed.
    EndText();
    EXPECT_EQ(IsTextBatchOpen(), 0);
}

}  // namespace

namespace {

TEST_F(Harness, EditorPaintsMirrorsFillsAndSaves)
{
    // Gives the editor's save a folder of its own.
    ScratchDir scratch;
    PlayLevel(4, 11, 1, 0);
    g_gameScreen.editorAllowed = 1;
    auto tick = [](std::initializer_list<int> keys, int dx = 0, int dy = 0, bool left = false) {
        ++FrameCounter();
        FeedInput(keys, dx, dy, left);
        g_gameScreen.Process();
    };
    // F5 turns the editor on.
    tick({DIK_F5});
    ASSERT_EQ(g_level.editorOn, 1);
    const int frame = FrameCounter();
    const int scroll = g_level.scrollOffset;
    for (BlockCell& c : g_level.grid) c = BlockCell{0, 0, 0};
    // The cursor starts at (320, 200): move it to column 2 and paint with a mirror.
    tick({DIK_LSHIFT}, -250, 0, true);
    const int row = (g_level.scrollOffset + 200) / kCellHeight;
    EXPECT_EQ(GetBlockCell(2, row)->type, 1);
    EXPECT_EQ(GetBlockCell(17, row)->type, 1);
    EXPECT_EQ(GetBlockCell(3, row)->type, 0);
    // Control with the button held fills the whole row below, all 20 columns.
    tick({DIK_LCONTROL}, 0, 16, true);
    for (int c = 0; c < 20; ++c) EXPECT_EQ(GetBlockCell(c, row + 1)->type, 1);
    tick({}, 0, 0, false);
    tick({}, 0, 0, false);
    tick({DIK_LCONTROL}, 0, 0, false);
    EXPECT_EQ(FrameCounter(), frame) << "play stands still while editing";
    EXPECT_EQ(scroll, g_level.scrollOffset);
    // F2 saves the grid as one byte per cell, with rows of 20 cells, so the mirrored cell sits at
    // row * 20 + 17.
    tick({DIK_F2});
    const std::vector<uint8_t> saved = ReadFileBytes("Episode1/Levels/Level04.map");
    ASSERT_EQ(saved.size(), g_level.grid.size());
    EXPECT_EQ(saved[static_cast<size_t>(row) * 20 + 17], 1);
    // F8 clears every cell.
    tick({DIK_F8});
    for (const BlockCell& c : g_level.grid) ASSERT_EQ(c.type, 0);
    tick({DIK_F5});
    EXPECT_EQ(g_level.editorOn, 0);
    g_gameScreen.editorAllowed = 0;
}

}  // namespace

namespace {

// Counts the non-zero pixels in rows y0 up to y1. Gives -1 if the surface cannot be locked.
int LitPixels(int y0, int y1)
{
    uint16_t* p = nullptr;
    int pitch = 0;
    if (!LockSurface(g_display.backBuffer, &p, &pitch)) return -1;
    int lit = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < 640; ++x) lit += p[y * pitch + x] != 0;
    UnlockSurface(g_display.backBuffer);
    return lit;
}

TEST_F(Harness, InvisibleBlocksAreNotDrawnButStillHit)
{
    PlayLevel(2, 7, 2, 0);
    const int first = g_level.scrollOffset / kCellHeight;
    for (BlockCell& c : g_level.grid) c = BlockCell{0, 0, 0};
    for (Enemy& e : g_enemies) e = Enemy{};
    // A full row of type-1 blocks ten rows below the first visible row.
    for (int c = 0; c < 20; ++c) SetBlock(c, first + 10, 1);
    FillScreenRect(0, 0, 640, 480, 0);
    DrawBlocks();
    // Drawn, the row lights more than 6400 pixels, which is 20 * 32 * 10.
    EXPECT_GT(LitPixels(0, 400), 20 * 32 * 10);
    Activate(ITEM_INVISIBLE);
    FillScreenRect(0, 0, 640, 480, 0);
    DrawBlocks();
    // With the effect active, the blocks draw nothing.
    EXPECT_EQ(LitPixels(0, 400), 0);
    // x 100 lies in column 3 of the 20 columns across 640 pixels. After 20 moves, that block must
    // be gone even though it was never drawn.
    Ball& b = PlaceBall(100, 10 * 16 + 40, 90, 3);
    for (int i = 0; i < 20; ++i) MoveBalls();
    EXPECT_EQ(GetBlockCell(3, first + 10)->type, 0);
    (void)b;
}

}  // namespace

// The check the map makes before a level starts passes every level of the data set.
TEST_F(Harness, EveryLevelOfTheDataSetPassesTheMapsCheck)
{
    for (int n = 1; n <= kLevelCount; ++n) {
        std::string why;
        // When a level fails, `why` holds the reason, which is printed with the level number.
        EXPECT_EQ(CheckLevelFiles(n, &why), 1) << "level " << n << ": " << why;
    }
}
