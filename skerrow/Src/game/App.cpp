/*
 * Starts the process and keeps it running. A named mutex stops a second copy from starting. The
 * window class and main window are made, then DirectX graphics, input and sound are set up, and
 * the game loads its resources and shows its first screen. RunFrame paces frames on the
 * millisecond clock and runs one pass of input, screen logic and presentation. The window
 * procedure releases the display and sprites when the application is deactivated and rebuilds them
 * when it is activated again. The restored and released flags in g_app make each of these happen
 * once per change.
 */
#include "skerrow/Src/game/App.h"

#include "platform/winmm/mmsystem.h"
#include "skerrow/Src/Graphics/Graphics.h"
#include "skerrow/Src/Input.h"
#include "skerrow/Src/Log.h"
#include "skerrow/Src/Tables.h"
#include "skerrow/Src/game/Screen.h"
#include "skerrow/Src/Sound/SoundEngine.h"

AppState g_app;

namespace {
const char kClassName[] = "Ombrelit QRN DirectX class";
const char kTitle[] = "Ombrelit QRN";
}  // namespace

// Milliseconds on a 32-bit counter that wraps; InitDirectX asks for 1 ms timer resolution before
// the frame loop relies on this clock.
uint32_t GetTimeMs() { return timeGetTime(); }

int CheckSingleInstance(const char* mutexName)
{
    // The mutex is created already owned. If the name already exists, another copy of the game
    // holds it: the new handle is closed and 0 tells the caller to stop. On success the handle
    // stays in g_app, so the name stays taken while the process runs.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, mutexName);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (mutex) CloseHandle(mutex);
        return 0;
    }
    g_app.instanceMutex = mutex;
    return 1;
}

int RegisterWindowClass(HINSTANCE instance)
{
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(0));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = nullptr;
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = kClassName;
    return RegisterClassA(&wc) != 0;
}

int CreateMainWindow(HINSTANCE instance, int showCommand)
{
    DWORD style = g_app.fullscreen ? WS_POPUP : WS_OVERLAPPEDWINDOW;
    // The requested size adds frame borders on both sides, plus a menu height, to the game's
    // screen size.
    int width = g_app.screenWidth + 2 * GetSystemMetrics(SM_CXFRAME);
    int height = g_app.screenHeight + 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYMENU);
    HWND hwnd = CreateWindowExA(0, kClassName, kTitle, style, CW_USEDEFAULT, CW_USEDEFAULT, width, height, nullptr,
                                nullptr, instance, nullptr);
    if (!hwnd) return 0;
    g_app.mainWindow = hwnd;
    ShowWindow(hwnd, showCommand);
    UpdateWindow(hwnd);
    GetWindowRect(hwnd, &g_app.windowRect);
    return 1;
}

int InitDirectX(int fullscreen)
{
    int32_t version = 0, platform = 0;
    GetDirectXVersion(&version, &platform);
    // Versions below 0x700 get the warning the message gives, and start-up stops.
    if (version < 0x700) {
        MessageBoxA(g_app.mainWindow, "You must have DirectX 7.0 or higher", "Warning", MB_OK);
        return 0;
    }
    // Sets 1 ms timer resolution, so the 13 ms frame marks of FrameMark land on time.
    timeBeginPeriod(1);
    if (!Graphics::Init(640, 480, fullscreen)) return 0;
    if (!InitInput(1)) return 0;
    // The bit positions of red and green in a 16-bit pixel: red at 10 and green at 5 for 5-5-5,
    // red at 11 and green at 6 otherwise. They are set before ConvertColorTable is called.
    if (g_display.is555) {
        PixelFormatShifts.red = 10;
        PixelFormatShifts.green = 5;
    } else {
        PixelFormatShifts.red = 11;
        PixelFormatShifts.green = 6;
    }
    ConvertColorTable();
    g_app.graphicsReady = 1;
    return 1;
}

int InitSound()
{
    // An installed initSound hook replaces the built-in path entirely. With sound switched off,
    // start-up goes on as a success. An engine failure turns sound off and returns 0.
    if (g_app.initSound) return g_app.initSound();
    if (!g_app.soundEnabled) return 1;
    if (InitSoundEngine() == 0) return 1;
    LogMessage("Sound init failed\n");
    g_app.soundEnabled = 0;
    return 0;
}

int InitGame()
{
    g_app.frameCounter = 0;
    if (g_app.loadResources) g_app.loadResources();
    SwitchScreenIfOther(g_firstScreen, 0);
    return 1;
}

// Unsigned subtraction survives the counter's wrap: now = 5 with last = 0xFFFFFFF8 gives 13, which
// is more than 12, so the frame is due.
int FrameDue(uint32_t now, uint32_t last) { return now - last > 12u ? 1 : 0; }

// Worked through with last = 1000: due is 1013. Run at now = 1014, the difference is 1, so 1013 is
// kept and the next frame is due after 1025. Run at now = 1040, the difference is 27, so the marks
// restart from 1040. A due frame always has now at or after its mark, so the subtraction does not
// wrap.
uint32_t FrameMark(uint32_t now, uint32_t last)
{
    const uint32_t due = last + 13u;
    return now - due < 13u ? due : now;
}

// Input is polled before the screen runs, so the screen sees this frame's keys. The flip happens
// only once a DirectDraw object exists.
void RunFrame()
{
    uint32_t t = GetTimeMs();
    if (!FrameDue(t, g_app.lastFrameTime)) return;
    g_app.lastFrameTime = FrameMark(t, g_app.lastFrameTime);
    ++g_app.frameCounter;
    PollInput();
    ProcessCurrentScreen();
    if (g_display.ddraw) DXFlip(g_app.waitForVerticalBlank);
    if (WasKeyPressed(DIK_SYSRQ)) SaveScreenshot();
}

void QuitApplication()
{
    // Sends WM_DESTROY straight to the procedure, which sets quit and posts the quit message.
    if (g_app.mainWindow) SendMessageA(g_app.mainWindow, WM_DESTROY, 0, 0);
}

namespace {

// Before graphics are ready, or once quitting, only the active flag is recorded. Activation while
// not restored rebuilds the 640x480 display, then reloads the sprites and gives the screen its
// surfaces back; restored is set even if that rebuild fails. Deactivation while not released first
// gives back the display mode in full screen, then releases the sprites, the screen's surfaces and
// the display, in that order. The paired flags keep repeated messages of the same kind from doing
// either twice.
void OnActivateApp(WPARAM wParam)
{
    g_app.active = static_cast<int32_t>(wParam);
    if (g_app.quit || !g_app.graphicsReady) return;
    AcquireInput(g_app.active);
    if (g_app.active && !g_app.restored) {
        LogMessage("fAppActive = %d\n", g_app.active);
        LogMessage("bFullScreen = %d\n", g_app.fullscreen);
        LogMessage("Activate...\n\n");
        if (Graphics::Init(640, 480, g_app.fullscreen)) {
            if (g_app.loadGameSprites) g_app.loadGameSprites();
            SetScreenSurfaces(1);
        }
        g_app.restored = 1;
        g_app.released = 0;
    } else if (!g_app.active && !g_app.released) {
        LogMessage("fAppActive = %d\n", g_app.active);
        LogMessage("Release...\n\n");
        LogMessage("bFullScreen = %d\n", g_app.fullscreen);
        if (g_app.fullscreen) {
            LogMessage("FullScreen -> Restore display mode\n");
            if (g_display.ddraw) {
                g_display.ddraw->RestoreDisplayMode();
                g_display.ddraw->SetCooperativeLevel(g_app.mainWindow, DDSCL_NORMAL);
            }
        }
        if (g_app.releaseGameSprites) g_app.releaseGameSprites();
        // The screen's surfaces go before the display that made them.
        SetScreenSurfaces(0);
        Graphics::Shutdown();
        g_app.restored = 0;
        g_app.released = 1;
    }
}

}  // namespace

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // No cursor is set, so none shows over the window. Returning 0 keeps the default handling from
    // setting the arrow again.
    case WM_SETCURSOR: SetCursor(nullptr); return 0;
    case WM_DESTROY:
        g_app.quit = 1;
        PostQuitMessage(0);
        return 0;
    // Only in a window: records the outer rectangle and the client area in screen coordinates,
    // converting the client corners one at a time.
    case WM_MOVE:
        if (!g_app.fullscreen) {
            GetWindowRect(hwnd, &g_app.windowRect);
            RECT client;
            GetClientRect(hwnd, &client);
            POINT a = {client.left, client.top}, b = {client.right, client.bottom};
            ClientToScreen(hwnd, &a);
            ClientToScreen(hwnd, &b);
            g_app.clientRect = {a.x, a.y, b.x, b.y};
        }
        return 0;
    // Key presses are swallowed here. WM_CHAR is still passed on to the current screen as text
    // input.
    case WM_KEYDOWN: return 0;
    case WM_CHAR: SendKeyToScreen(wParam, lParam); return 0;
    case WM_ACTIVATEAPP: OnActivateApp(wParam); return 0;
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}
