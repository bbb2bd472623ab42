/*
 * Draws numbers below n from this computer's rand sequence or from the shared table, turning each
 * raw value into a range through Scale. Each result is recorded in LastRandom.
 */
#include "fenwolt/common/SharedRandom.h"

#include "platform/win32/crt_rand.h"

int32_t SharedRandomTable[SHARED_RANDOM_COUNT];
int32_t SharedRandomIndex = 0;
bool UseSharedRandom = false;
bool NetworkGameActive = false;
int32_t LastRandom = 0;

namespace {
SharedRandomTableSender g_tableSender = nullptr;

// value * n / 32768 in 64 bits, so that any n is safe; outside 0..n-1 gives 0.
int32_t Scale(int32_t value, int32_t n)
{
    // For example 16384 with n 6 gives 98304 / 32768 = 3.
    int64_t r = (int64_t)value * n / 32768;
    return (r < 0 || r >= n) ? 0 : (int32_t)r;
}
}  // namespace

int32_t LocalRandomBelow(int32_t n)
{
    if (n < 2) return 0;
    return Scale(rand(), n);
}

int32_t SharedRandomBelow(int32_t n)
{
    // Returning before the table is read means an n below 2 uses no entry. Both computers must
    // make the same calls to stay in step.
    if (n < 2) return 0;
    if (SharedRandomIndex < 0 || SharedRandomIndex >= SHARED_RANDOM_COUNT) SharedRandomIndex = 0;
    int32_t v = SharedRandomTable[SharedRandomIndex];
    SharedRandomIndex = (SharedRandomIndex + 1) % SHARED_RANDOM_COUNT;
    return Scale(v, n);
}

int32_t RandomBelow(int32_t n)
{
    LastRandom = (UseSharedRandom && NetworkGameActive) ? SharedRandomBelow(n) : LocalRandomBelow(n);
    return LastRandom;
}

void SetSharedRandomTableSender(SharedRandomTableSender sender) { g_tableSender = sender; }

void FillSharedRandomTable()
{
    for (int i = 0; i < SHARED_RANDOM_COUNT; ++i) SharedRandomTable[i] = rand();
    // Resetting the index before sending keeps this computer's next draw on the first entry sent.
    SharedRandomIndex = 0;
    if (g_tableSender) g_tableSender(SharedRandomTable, SHARED_RANDOM_COUNT);
}
