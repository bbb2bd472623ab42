// Frames while a dialog is open: dialogs drawn where something changed, presented frames counted
// for the script and the fixed-step clock while the program waits in a dialog's loop, and the
// program's picture put back where a dialog uncovered its window meanwhile.
#include "platform/dialogs/dialogs_internal.h"
#include "platform/win32/platform_internal.h"
#include "platform/win32/refusal.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace dialogs_detail;
using dialog_text::Canvas;

namespace dialogs_detail {
std::atomic<HWND> g_pumpTarget{nullptr};
}  // namespace dialogs_detail

namespace {
std::mutex g_pumpMutex;
auto& g_pumpWake = *new std::condition_variable;
std::thread* g_pumpThread = nullptr;
bool g_pumpStop = false;
std::atomic<bool> g_tickOutstanding{false};
// Frames every 16 ms while something counts them (a script, a test, the fixed-step clock);
// otherwise a tick now and then is enough, and the program stays idle.
std::atomic<int> g_tickMs{16};
constexpr int EagerTickMs = 16, IdleTickMs = 250;
uint64_t g_framesAfterMine = 0;
std::chrono::steady_clock::time_point g_othersPresented{};
// The frames presented when the last dialog went: until the program presents one of its own, its
// window still shows the picture it had under the dialogs.
std::atomic<uint64_t> g_framesWhenLastDialogWent{UINT64_MAX};
}  // namespace

// --- Presenting -------------------------------------------------------------------------------
namespace dialogs_detail {

void Present(Dialog* d)
{
    if (!Alive(d)) return;
    for (auto& c : d->controls)
        if (!c->redraw) return;  // drawn again when redrawing is switched back on
    d->dirty = false;
    SDL_Window* window = PlatformSdlWindow(d->hwnd);
    if (!window || !IsWindowVisible(d->hwnd)) return;
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target) return;
    Canvas cv;
    // A dialog that cannot be drawn for want of memory could never be answered: a modal one ends
    // as one that could not be made (-1, and a message box goes to the core's own), a modeless
    // one waits for a frame with the memory.
    const bool drawn = RunOrRefuse(
        [&] {
            RenderClient(d, cv);
            return true;
        },
        [&](const char* why) {
            PlatformTrace("dialogs: \"%s\" not drawn (%s)", d->title.c_str(), why);
            return false;
        });
    if (!drawn) {
        if (d->modal) EndDialog(d->hwnd, -1);
        return;
    }
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(cv.rgb.data(), cv.w, cv.h, 24, cv.w * 3, SDL_PIXELFORMAT_RGB24);
    if (!source) return;
    SDL_BlitSurface(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(window);
}

bool Headless()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

// The newest dialog alive gets the frame ticks.
void RetargetPump()
{
    HWND target = nullptr;
    uint64_t best = 0;
    for (auto& [h, d] : g_dialogs)
        if (Alive(d.get()) && d->order >= best) {
            best = d->order;
            target = h;
        }
    // A tick on its way to a dialog that goes dies with it, and one on its way to a dialog that
    // stays is taken late at worst: either way the new target is owed its own, or a dialog left
    // below a box that closed with a tick outstanding would get none again.
    if (g_pumpTarget.exchange(target) != target || !target) g_tickOutstanding = false;
}

}  // namespace dialogs_detail

namespace {

void PumpLoop()
{
    std::unique_lock<std::mutex> lock(g_pumpMutex);
    while (!g_pumpStop) {
        g_pumpWake.wait_for(lock, std::chrono::milliseconds(g_tickMs.load()));
        if (g_pumpStop) break;
        HWND target = g_pumpTarget.load();
        if (!target || g_tickOutstanding.exchange(true)) continue;
        lock.unlock();
        if (!PostMessageA(target, MsgFrameTick, 0, 0)) g_tickOutstanding = false;
        lock.lock();
    }
}

}  // namespace

namespace dialogs_detail {

void StopPump()
{
    std::thread* thread;
    {
        std::lock_guard<std::mutex> lock(g_pumpMutex);
        thread = g_pumpThread;
        g_pumpThread = nullptr;
        g_pumpStop = true;
    }
    g_pumpWake.notify_all();
    if (thread) {
        thread->join();
        delete thread;
    }
}

bool StartPump()
{
    std::lock_guard<std::mutex> lock(g_pumpMutex);
    if (g_pumpThread) return true;
    static bool atExit = false;
    if (!atExit) {
        atExit = true;
        std::atexit(StopPump);
    }
    g_pumpStop = false;
    return RunOrRefuse(
        [] {
            g_pumpThread = new std::thread(PumpLoop);
            return true;
        },
        [](const char* why) {
            PlatformTrace("dialogs: no frame thread (%s)", why);
            return false;
        });
}

// A dialog frame: drawn where something changed, and counted as a presented frame when the
// program itself has not presented one for a while (it is waiting in a dialog's loop).
void FrameTick()
{
    g_tickOutstanding = false;
    std::vector<HWND> handles;
    for (auto& [h, d] : g_dialogs) handles.push_back(h);
    for (HWND h : handles) {
        Dialog* d = FindDialog(h);
        if (d && d->dirty) Present(d);
    }
    auto now = std::chrono::steady_clock::now();
    if (PlatformFrameCount() != g_framesAfterMine) g_othersPresented = now;
    if (now - g_othersPresented >= std::chrono::milliseconds(100)) PlatformFramePresented();
    g_framesAfterMine = PlatformFrameCount();
    RunActions();
    const bool eager =
        PlatformFixedStepActive() || g_ticker || g_driver || !g_actions.empty() || PlatformPendingScriptEvents() > 0;
    g_tickMs = eager ? EagerTickMs : IdleTickMs;
    if (g_ticker) {
        auto ticker = g_ticker;
        ticker();
    }
}

}  // namespace dialogs_detail

// --- The program's picture under the dialogs ---------------------------------------------------
// A program waiting in a dialog's loop draws nothing, and a desktop without a compositor shows on
// its window whatever a dialog left there when it closed or moved away: the closed dialog's
// picture. The layer shows the program's last picture again where it was uncovered.
namespace {

bool ProgramWaitsInDialogs() { return !g_dialogs.empty() || PlatformFrameCount() == g_framesWhenLastDialogWent.load(); }

// The picture last presented, into the window's surface where the presenter puts it (letterboxed).
void ShowProgramPicture(SDL_Window* window, HWND hwnd)
{
    int w = 0, h = 0, bw = 0, bh = 0;
    std::vector<uint8_t> rgb;
    if (!PlatformReadPresentedFrame(w, h, rgb)) return;
    PlatformGetBackBufferSize(hwnd, bw, bh);
    if (w != bw || h != bh) return;  // not the picture of this window
    // Drawn without a GL context of SDL's own, which would take the presenter's away.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target) return;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), w, h, 24, w * 3, SDL_PIXELFORMAT_RGB24);
    if (!source) return;
    const RECT pr = PlatformPresentRect(hwnd);
    SDL_Rect to{pr.left, pr.top, pr.right - pr.left, pr.bottom - pr.top};
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    if (to.w == w && to.h == h)
        SDL_BlitSurface(source, nullptr, target, &to);
    else if (to.w > 0 && to.h > 0)
        SDL_BlitScaled(source, nullptr, target, &to);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(window);
}

bool ShowProgramPictureOnExpose(const void* raw)
{
    const auto& e = *static_cast<const SDL_Event*>(raw);
    if (e.type != SDL_WINDOWEVENT || e.window.event != SDL_WINDOWEVENT_EXPOSED) return false;
    if (Headless() || !ProgramWaitsInDialogs()) return false;
    SDL_Window* window = SDL_GetWindowFromID(e.window.windowID);
    HWND hwnd = window ? PlatformWindowFromSdl(window) : nullptr;
    // Dialogs draw themselves; the presented picture is the program's window's; a window with a
    // renderer of its own keeps its picture itself.
    if (!hwnd || FindDialog(hwnd) || hwnd != PlatformMainWindow() || SDL_GetRenderer(window)) return false;
    ShowProgramPicture(window, hwnd);
    return false;  // the window's own handling of the exposure goes on
}

}  // namespace

namespace dialogs_detail {

void KeepProgramPictureUnderDialogs()
{
    static const int handler = PlatformAddEventHandler(ShowProgramPictureOnExpose);
    (void)handler;
}

void NoteLastDialogGone() { g_framesWhenLastDialogWent = PlatformFrameCount(); }

}  // namespace dialogs_detail
