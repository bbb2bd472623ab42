/*
 * Support for the window tests: TestWindowProc records every message it receives into the list
 * that Seen returns before passing it on to the default procedure. MakeTestWindow registers that
 * procedure's class on first use and creates a window whose client area is 800 by 600.
 * DrainMessages empties the queue through the usual translate-and-dispatch steps, and SeenOf
 * filters the recorded list by message. PlatformTest's SetUp and TearDown clear the recorded list
 * and the platform's script, clock and hook state around each test, so that no test sees what
 * another left behind.
 */
#include "test_support.h"

std::vector<SeenMessage>& Seen()
{
    // A function-local static, so the list exists on first use, whatever order tests and windows
    // are created in.
    static std::vector<SeenMessage> seen;
    return seen;
}

LRESULT CALLBACK TestWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Seen().push_back({hwnd, message, wParam, lParam});
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND MakeTestWindow(DWORD style)
{
    // The class is registered once per process; if RegisterClassA fails, the flag stays false and
    // the next call tries again.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = TestWindowProc;
        wc.lpszClassName = "Platform Test Window";
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        registered = RegisterClassA(&wc) != 0;
    }
    // AdjustWindowRectEx grows the rectangle by the frame that `style` adds, so the window's
    // client area is 800 by 600.
    RECT r{0, 0, 800, 600};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    return CreateWindowExA(0, "Platform Test Window", "test", style, 100, 50, r.right - r.left, r.bottom - r.top,
                           nullptr, nullptr, nullptr, nullptr);
}

std::vector<MSG> DrainMessages(HWND hwnd, HACCEL accel)
{
    std::vector<MSG> out;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT is kept as the last entry and ends the drain without being dispatched.
        if (msg.message == WM_QUIT) {
            out.push_back(msg);
            break;
        }
        // A message that the accelerator table turns into a command is neither recorded nor
        // dispatched a second time.
        if (accel && hwnd && TranslateAcceleratorA(hwnd, accel, &msg)) continue;
        out.push_back(msg);
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return out;
}

std::vector<SeenMessage> SeenOf(UINT message)
{
    std::vector<SeenMessage> out;
    for (auto& s : Seen())
        if (s.message == message) out.push_back(s);
    return out;
}

void PlatformTest::SetUp()
{
    Seen().clear();
    PlatformClearScript();
    PlatformSetFixedStep(0);
    // An ASSERT inside SetUp stops the test before its body runs when the platform cannot start.
    ASSERT_TRUE(PlatformInit());
}

void PlatformTest::TearDown()
{
    // Shutdown comes first, and the hooks and recorders are cleared only after it.
    PlatformShutdown();
    PlatformClearScript();
    PlatformSetFixedStep(0);
    PlatformSetFrameReader(nullptr);
    PlatformSetKeyListener(nullptr);
    PlatformRecordMessageBoxes(false);
    PlatformClearRecordedMessageBoxes();
    Seen().clear();
}
