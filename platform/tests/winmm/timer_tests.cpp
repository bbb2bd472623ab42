/*
 * Tests of the multimedia timer calls: device caps, periods, and events created with timeSetEvent
 * and ended with timeKillEvent. A Probe is shared between the test thread and the timer's callback
 * through its atomic fields. Count marks when a callback is inside, can hold it there for a set
 * time, and counts its calls. KillSelf ends its own event from inside its second call. Most waits
 * poll with a deadline or a fixed grace period, so that a slow machine delays the result instead
 * of failing it.
 */
#include "platform/winmm/mmsystem.h"

#include "platform/tests/support/limited_child.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct Probe {
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false};
    std::atomic<bool> finished{false};
    std::atomic<UINT> selfKill{0};
    // Not atomic: it is set before timeSetEvent starts the timer and only read by the callback
    // after that.
    std::chrono::milliseconds hold{0};
};

void CALLBACK Count(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* p = reinterpret_cast<Probe*>(user);
    p->inside = true;
    // Holding here keeps `inside` true long enough for the test thread to see a callback while it
    // is running.
    std::this_thread::sleep_for(p->hold);
    ++p->calls;
    p->inside = false;
    p->finished = true;
}

void CALLBACK KillSelf(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* p = reinterpret_cast<Probe*>(user);
    ++p->calls;
    // selfKill stays 0 until the second call; after that it is 1 when the kill from inside the
    // callback was accepted and 2 when it was refused.
    if (p->calls == 2) p->selfKill = timeKillEvent(id) == TIMERR_NOERROR ? 1 : 2;
}

}  // namespace

TEST(MultimediaTimer, CapsAndPeriodsPairUp)
{
    TIMECAPS caps{};
    ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), UINT(TIMERR_NOERROR));
    EXPECT_GE(caps.wPeriodMin, 1u);
    EXPECT_GE(caps.wPeriodMax, 1000u);
    // A size of 2 is smaller than TIMECAPS, so the call is refused.
    EXPECT_NE(timeGetDevCaps(&caps, 2), UINT(TIMERR_NOERROR));
    EXPECT_EQ(timeBeginPeriod(10), UINT(TIMERR_NOERROR));
    EXPECT_EQ(timeEndPeriod(10), UINT(TIMERR_NOERROR));
    EXPECT_EQ(timeEndPeriod(10), UINT(TIMERR_NOCANDO));  // unmatched
    // A period of 0 is refused in the same way as an unmatched end.
    EXPECT_EQ(timeBeginPeriod(0), UINT(TIMERR_NOCANDO));
}

TEST(MultimediaTimer, PeriodicEventFiresUntilKilled)
{
    Probe p;
    UINT id = timeSetEvent(10, 10, Count, reinterpret_cast<DWORD_PTR>(&p), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (p.calls < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_GE(p.calls, 3);
    EXPECT_EQ(timeKillEvent(id), UINT(TIMERR_NOERROR));
    int after = p.calls;
    // A call still arriving within 50 ms after the kill would change the count.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(p.calls, after);
    EXPECT_NE(timeKillEvent(id), UINT(TIMERR_NOERROR));  // already gone
}

TEST(MultimediaTimer, KillWaitsForARunningCallback)
{
    Probe p;
    p.hold = 80ms;
    // With a 1 ms period and an 80 ms hold, a callback is nearly always running, so the kill below
    // meets one in progress.
    UINT id = timeSetEvent(1, 1, Count, reinterpret_cast<DWORD_PTR>(&p), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    while (!p.inside) std::this_thread::sleep_for(1ms);
    // The kill returns only after the running callback has returned, which the two checks below
    // depend on.
    EXPECT_EQ(timeKillEvent(id), UINT(TIMERR_NOERROR));
    // What the callback uses may be freed now: it has returned and will not run again.
    EXPECT_FALSE(p.inside);
    EXPECT_TRUE(p.finished);
}

TEST(MultimediaTimer, OneShotFiresOnceAndCallbackMayKillItsOwnEvent)
{
    Probe once;
    UINT id = timeSetEvent(5, 1, Count, reinterpret_cast<DWORD_PTR>(&once), TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    // A loaded machine may start the timer's thread late: wait for the call, then give a second
    // one the time it would need to show.
    while (once.calls == 0) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(once.calls, 1);
    EXPECT_NE(timeKillEvent(id), UINT(TIMERR_NOERROR));  // a one-shot event ends by itself

    Probe self;
    UINT sid = timeSetEvent(5, 1, KillSelf, reinterpret_cast<DWORD_PTR>(&self), TIME_PERIODIC);
    ASSERT_NE(sid, 0u);
    while (self.selfKill == 0) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(self.selfKill, 1u);
    // Exactly two calls: the kill made from the second one stopped any third call in the 100 ms
    // that followed.
    EXPECT_EQ(self.calls, 2);
}

TEST(MultimediaTimer, RefusesBadRequests)
{
    Probe p;
    // A delay of 0 is refused.
    EXPECT_EQ(timeSetEvent(0, 1, Count, 0, TIME_PERIODIC), 0u);
    // A null callback is refused.
    EXPECT_EQ(timeSetEvent(10, 1, nullptr, 0, TIME_PERIODIC), 0u);
    // A flags value that the timer does not recognise is refused.
    EXPECT_EQ(timeSetEvent(10, 1, Count, reinterpret_cast<DWORD_PTR>(&p), 0x100), 0u);
    EXPECT_NE(timeKillEvent(0xdeadbeef), UINT(TIMERR_NOERROR));
}

// A timer whose thread the system refuses (a shell's `ulimit -v`) is no timer: timeSetEvent
// returns 0, as when no timer is left.
TEST(MultimediaTimer, AThreadRefusedIsNoTimer)
{
    Probe p;
    const int result = RunWithAddressSpaceHeadroom(kSmallHeadroom, [&] {
        // The lambda reports 0 when timeSetEvent refuses with 0 and 1 when it hands out an event
        // anyway.
        return timeSetEvent(10, 1, Count, reinterpret_cast<DWORD_PTR>(&p), TIME_PERIODIC) == 0 ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << "1: an event without a thread; -1: the refusal escaped as an exception";
}
