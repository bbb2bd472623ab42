// One whole frame of the game screen (a tick of play and the drawing into the back buffer,
// without presenting) on a busy level, beside a plain full-screen memcpy.
#include "bench/support/bench_main.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gameplay_harness_support.h"

namespace {

// KeepBusy refills the level before each frame. Every empty cell in the 25 rows from the scroll
// offset's row (stopping at the level height) gets a block: type 2 where r + c is a multiple of 7
// (r 3, c 4 gives 2), otherwise 1. AddBall is called once for each inactive ball, SpawnEnemy once
// for each enemy of type 0, and the particles are topped up to kMaxParticles in one call.
void KeepBusy()
{
    const int first = g_level.scrollOffset / kCellHeight;
    for (int r = first; r < first + 25 && r < g_level.height; ++r)
        for (int c = 0; c < kGridColumns; ++c) {
            BlockCell* cell = GetBlockCell(c, r);
            if (cell && !cell->type) SetBlock(c, r, (r + c) % 7 == 0 ? 2 : 1);
        }
    for (const Ball& b : g_balls)
        if (!b.active)
            AddBall(Vector2(static_cast<float>(rand() % 600 + 20), 380.0f - static_cast<float>(rand() % 100)),
                    60.0f + static_cast<float>(rand() % 60), 3.0f);
    for (const Enemy& e : g_enemies)
        if (!e.type) SpawnEnemy(rand() % 600 + 20, rand() % 200 + 50, 1 + rand() % 3);
    int used = 0;
    for (const Particle& p : g_particles) used += p.type != 0;
    if (used < kMaxParticles) SpawnParticles(320, 200, kMaxParticles - used, 1 + rand() % 5, 1.0f);
}

void BM_GameFrame(benchmark::State& state)
{
    if (!StartHarnessDisplay()) {
        state.SkipWithError("no display or data set");
        return;
    }
    PlayLevel(100, 99, 1, 0);
    Activate(ITEM_TIMEZIP);
    g_level.ballOnPaddle = 0;
    g_game.lives = 1000000;
    // Fifty untimed frames run on the same busy level before any timing starts.
    for (int i = 0; i < 50; ++i) {
        KeepBusy();
        ++FrameCounter();
        FeedInput({}, 0, 0);
        g_gameScreen.Process();
    }
    for (auto _ : state) {
        // Refilling and input are kept out of the timing, so only Process is measured. The
        // horizontal input cycles with the frame counter: 0 gives -20, 39 gives 19.
        state.PauseTiming();
        KeepBusy();
        ++FrameCounter();
        FeedInput({}, (FrameCounter() % 40) - 20, 0);
        state.ResumeTiming();
        g_gameScreen.Process();
    }
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);

void BM_FullScreenMemcpy(benchmark::State& state)
{
    // Each copy moves 640 × 480 16-bit pixels, 614400 bytes. DoNotOptimize and ClobberMemory keep
    // the copy from being dropped.
    std::vector<uint16_t> a(640 * 480, 0x1234), b(640 * 480);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 2);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullScreenMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return benchmain::Main(argc, argv); }
