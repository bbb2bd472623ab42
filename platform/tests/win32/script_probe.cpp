// A minimal program on the platform's entry point for the script tests: one window, a frame
// loop that "presents" a picture whose colour is the frame number, and the events it receives
// written to stdout.
#include "platform/win32/platform_internal.h"

#include <cstdio>

namespace {
// Prints each key, character, command and left click together with the frame count at the moment
// it arrives, so the script tests can check which frame each event was delivered in. Destroying
// the window posts quit code 5.
LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        printf("frame %llu key %u\n", (unsigned long long)PlatformFrameCount(), (unsigned)wParam);
        break;
    case WM_CHAR: printf("frame %llu char %u\n", (unsigned long long)PlatformFrameCount(), (unsigned)wParam); break;
    case WM_COMMAND: printf("frame %llu command %u\n", (unsigned long long)PlatformFrameCount(), LOWORD(wParam)); break;
    case WM_LBUTTONDOWN:
        printf("frame %llu click %d %d\n", (unsigned long long)PlatformFrameCount(), GET_X_LPARAM(lParam),
               GET_Y_LPARAM(lParam));
        break;
    case WM_DESTROY: PostQuitMessage(5); return 0;
    default: break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.lpszClassName = "probe";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "probe", "probe", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, instance, nullptr);
    if (!hwnd) return 1;
    ShowWindow(hwnd, show);
    PlatformSetBackBufferSize(hwnd, 64, 48);
    // The reader reports a 4×2 picture in which every byte is the low eight bits of the frame
    // count, so a screenshot taken in frame 4 holds 4 in every channel.
    PlatformSetFrameReader([](int& w, int& h, std::vector<uint8_t>& rgb) {
        w = 4;
        h = 2;
        rgb.assign(w * h * 3, static_cast<uint8_t>(PlatformFrameCount()));
        return true;
    });
    HACCEL accel = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(113));
    MSG msg;
    for (;;) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) break;
            // Accelerators are tried first, and a message they turn into WM_COMMAND has already
            // been sent, so it must not also go through TranslateMessage and dispatch.
            if (TranslateAcceleratorA(hwnd, accel, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else {
            // A frame is presented only when the queue is empty, so all the events scripted for a
            // frame are dispatched before that frame counts as presented.
            PlatformFramePresented();
            if (PlatformFrameCount() > 1000) return 9;  // the script never ended the run
        }
    }
    printf("exit %llu\n", (unsigned long long)PlatformFrameCount());
    fflush(stdout);
    // Status 0 only for the quit posted by WM_DESTROY; any other quit code gives 8, the frame cap
    // gives 9 and a failed window gives 1.
    return static_cast<int>(msg.wParam) == 5 ? 0 : 8;
}
