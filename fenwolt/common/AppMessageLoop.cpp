/*
 * Runs the message loop, draws frames, pauses the game and answers the main window's messages.
 * While the window is Active, Run takes messages without waiting and calls RenderOneFrame whenever
 * the queue is empty and Ready holds; when inactive, it blocks on the queue. Pause keeps the
 * shared count g_pauseCount, stopping the timer on the first pause and restarting it on the last
 * resume, and Ready follows that count. WM_CLOSE releases everything and sets shutDown_, which
 * stops further calls to PollEvents.
 */
#include "fenwolt/common/AppFramework.h"

#include "fenwolt/common/AppFrameworkInternal.h"
#include "fenwolt/common/AppTimer.h"

using namespace appframework;

int appframework::g_pauseCount = 0;

int AppFramework::Run()
{
    StartRun();
    // If the table cannot be loaded, accel stays null and messages skip accelerator translation.
    HACCEL accel = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(IDR_MAIN_ACCEL));
    MSG msg{};
    bool gotQuit = false;
    while (!gotQuit) {
        // After WM_CLOSE has released everything, nothing of the game is polled any more.
        if (!shutDown_) PollEvents();
        bool gotMessage;
        // When Active, the loop peeks without waiting so frames keep coming; when inactive, it
        // blocks on the queue, since nothing is drawn anyway.
        if (Active) {
            gotMessage = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != 0;
        } else {
            BOOL r = GetMessageA(&msg, nullptr, 0, 0);
            gotMessage = true;
            // GetMessage returns zero for WM_QUIT and a negative value on error, and an error ends
            // the loop at once.
            if (r == 0) msg.message = WM_QUIT;
            if (r < 0) break;
        }
        if (gotMessage) {
            if (msg.message == WM_QUIT) {
                gotQuit = true;
                break;
            }
            // An accelerator key is consumed by the translation and arrives as WM_COMMAND; any
            // other message is dispatched only if the game's AcceptQueuedMessage agrees.
            if ((!accel || !MainWindow || !TranslateAcceleratorA(MainWindow, accel, &msg)) &&
                AcceptQueuedMessage(msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        } else if (Active && Ready) {
            // A failed frame closes the window, which posts WM_QUIT and ends the loop.
            if (FAILED(RenderOneFrame())) SendMessageA(MainWindow, WM_CLOSE, 0, 0);
        }
    }
    if (accel) DestroyAcceleratorTable(accel);
    // In the usual path this is the exit code of the WM_QUIT posted by WM_CLOSE's
    // PostQuitMessage(0).
    return (int)msg.wParam;
}

HRESULT AppFramework::RenderOneFrame()
{
    if (!Device) return S_OK;
    // A lost device draws nothing yet still reports success, so the loop keeps waiting. Once the
    // device can be reset, a windowed back buffer first takes the desktop's current format, which
    // may have changed while the device was lost.
    HRESULT hr = Device->TestCooperativeLevel();
    if (FAILED(hr)) {
        if (hr == D3DERR_DEVICELOST) return S_OK;
        if (hr == D3DERR_DEVICENOTRESET) {
            if (Windowed) {
                AdapterRecord& adapter = Adapters[CurrentAdapter];
                Direct3D->GetAdapterDisplayMode(CurrentAdapter, &adapter.DesktopMode);
                PresentParams.BackBufferFormat = adapter.DesktopMode.Format;
            }
            return ResetDevice();
        }
        return hr;
    }
    float appTime = (float)AppTimer(TIMER_GETAPPTIME);
    float elapsed = (float)AppTimer(TIMER_GETELAPSEDTIME);
    // When no time has passed, nothing is updated or drawn on this pass.
    if (elapsed == 0.f && FrameMoving) return S_OK;
    // While frames are stopped, SingleStep lets one update through and is then cleared; drawing
    // still happens on every pass.
    if (FrameMoving || SingleStep) {
        AppTime = appTime;
        ElapsedTime = elapsed;
        hr = UpdateFrame();
        if (FAILED(hr)) return hr;
        SingleStep = FALSE;
    }
    hr = RenderFrame();
    if (FAILED(hr)) return hr;

    double now = AppTimer(TIMER_GETABSOLUTETIME);
    ++framesCounted_;
    // Frames per second are measured over the period since the last update, once more than a
    // second has passed; for example, 61 frames in 1.02 s give about 59.8.
    if (now - lastFpsTime_ > 1.0) {
        FramesPerSecond = (float)(framesCounted_ / (now - lastFpsTime_));
        framesCounted_ = 0;
        lastFpsTime_ = now;
        if (DevStatistics) FormatFrameStats();
    }
    // The game's hook runs after drawing and before Present.
    FrameDrawn();
    Device->Present(nullptr, nullptr, nullptr, nullptr);
    return S_OK;
}

void AppFramework::Pause(bool pause)
{
    // Nested pauses count up: only the first stops the timer, only the last resume restarts it,
    // and a resume without a matching pause is ignored. For example, with both the menu and the
    // device dialog paused the count is 2, and Ready stays false until both resume.
    if (pause) {
        if (g_pauseCount++ == 0 && FrameMoving) AppTimer(TIMER_STOP);
    } else if (g_pauseCount > 0) {
        if (--g_pauseCount == 0 && FrameMoving) AppTimer(TIMER_START);
    }
    Ready = NobodyPaused();
}

LRESULT AppFramework::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT:
        // While frames are stopped in a window, an exposed area is repainted by presenting the
        // last back buffer again.
        if (Device && !Ready && Windowed) Device->Present(nullptr, nullptr, nullptr, nullptr);
        break;
    case WM_SIZE:
        // Active also needs a device: a late resize must not start frames without one.
        if (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE)
            Active = FALSE;
        else
            Active = Device != nullptr;
        break;
    case WM_SETCURSOR:
        // Full screen, the system cursor is hidden, and the device's own cursor is shown only when
        // asked for.
        if (Active && Ready && !Windowed) {
            SetCursor(nullptr);
            if (ShowCursorWhenFullscreen && Device) Device->ShowCursor(TRUE);
            return TRUE;
        }
        break;
    case WM_CLOSE:
        // The order matters: the game's objects go before the device they were made on, and
        // shutDown_ is set before the window goes, so Run stops polling.
        ReleaseGameOnClose();
        ReleaseDevice();
        shutDown_ = true;
        if (HMENU menu = GetMenu(hwnd)) DestroyMenu(menu);
        DestroyWindow(hwnd);
        // Cleared so that later code does not use the destroyed window.
        if (hwnd == MainWindow) MainWindow = nullptr;
        PostQuitMessage(0);
        return 0;
    case WM_GETMINMAXINFO:
        if (lParam) {
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize.x = 100;
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize.y = 100;
        }
        break;
    case WM_NCHITTEST:
        // Full screen, the whole window answers as client area, so there is no frame or caption to
        // drag.
        if (!Windowed) return HTCLIENT;
        break;
    case WM_SYSCOMMAND:
        // Full screen, moving, sizing, maximising, the keyboard menu and monitor power-down are
        // swallowed.
        if (!Windowed) {
            switch (wParam & 0xFFF0) {
            case SC_MOVE:
            case SC_SIZE:
            case SC_MAXIMIZE:
            case SC_KEYMENU:
            case SC_MONITORPOWER: return 1;
            default: break;
            }
        }
        break;
    case WM_ENTERMENULOOP: Pause(true); break;
    case WM_EXITMENULOOP: Pause(false); break;
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMRESUMESUSPEND) return TRUE;
        break;
    case WM_ENTERSIZEMOVE:
        // The timer is stopped during the drag and restarted when it ends.
        if (FrameMoving) AppTimer(TIMER_STOP);
        break;
    case WM_EXITSIZEMOVE:
        if (FrameMoving) AppTimer(TIMER_START);
        // Only a change of client size needs a reset; a plain move keeps the device as it is.
        // Frames are held while the back buffer is resized to the new client area.
        if (Active && Windowed && Device) {
            RECT oldClient = ClientRect;
            GetWindowRect(MainWindow, &WindowBounds);
            GetClientRect(MainWindow, &ClientRect);
            if (oldClient.right - oldClient.left != ClientRect.right - ClientRect.left ||
                oldClient.bottom - oldClient.top != ClientRect.bottom - ClientRect.top) {
                Ready = FALSE;
                PresentParams.BackBufferWidth = (UINT)(ClientRect.right - ClientRect.left);
                PresentParams.BackBufferHeight = (UINT)(ClientRect.bottom - ClientRect.top);
                if (FAILED(ResetDevice())) {
                    ShowError(ErrResetFailed, MSGERR_FATAL);
                    return 0;
                }
                // Frames restart only if nobody else has paused them.
                Ready = NobodyPaused();
            }
        }
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDM_CHANGEDEVICE:
            // The dialog runs inside its own pause.
            if (Active && Ready) {
                Pause(true);
                HRESULT hr = ChooseDeviceDialog();
                // Unpause on failure too, or the game would stay frozen.
                Pause(false);
                if (FAILED(hr)) return 0;
            }
            return 0;
        case IDM_TOGGLEFULLSCREEN:
            if (Active && Ready) {
                if (FAILED(ToggleFullscreen())) {
                    // A switch that fell back to the window leaves a working device: warn only.
                    bool usable = Device != nullptr && Ready && Windowed;
                    ShowError(ErrResetFailed, usable ? MSGERR_WARNING : MSGERR_FATAL);
                }
            }
            return 0;
        case IDM_TOGGLESTART:
            FrameMoving = !FrameMoving;
            AppTimer(FrameMoving ? TIMER_START : TIMER_STOP);
            break;
        case IDM_SINGLESTEP:
            // When frames are already stopped the timer is advanced; when they are running it is
            // stopped first. Either way, SingleStep then lets exactly one update through.
            if (!FrameMoving)
                AppTimer(TIMER_ADVANCE);
            else
                AppTimer(TIMER_STOP);
            FrameMoving = FALSE;
            SingleStep = TRUE;
            break;
        case IDM_EXIT:
            // WM_CLOSE clears ScreenReady before anything else goes.
            SendMessageA(hwnd, WM_CLOSE, 0, 0);
            return 0;
        default: break;
        }
        break;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
