/*
 * Sets up the framework: construction with defaults; creation of Direct3D, the device table, the
 * main window and the device; the game's do-nothing virtual hooks; media file lookup; and the
 * error boxes. AppWindowProc routes every window message to the one instance registered in
 * AppInstancePointer, which the constructor sets and the destructor clears. Create runs its steps
 * in a fixed order: Direct3D, EnumerateDevices, the window, the game's InitApp, InitDevice, the
 * optional full-screen switch and the timer start. Each failure before the end releases Direct3D
 * and goes through ShowError as fatal, and ShowError builds its text with ErrorMessage and returns
 * the code it was given.
 */
#include "fenwolt/common/AppFramework.h"

#include "fenwolt/common/AppFrameworkInternal.h"
#include "fenwolt/common/AppTimer.h"
#include "fenwolt/common/Utilities.h"

#include <cstdio>
#include <cstring>

AppFramework* AppInstancePointer = nullptr;
bool DebugMode = false;
bool DevStatistics = false;

using namespace appframework;

namespace {
constexpr DWORD kWindowedStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_MINIMIZEBOX;  // 0x90C20000
constexpr DWORD kFullscreenStyle = WS_POPUP | WS_VISIBLE | WS_SYSMENU;                 // 0x90080000
}  // namespace

LRESULT CALLBACK AppWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive while no framework is registered get default handling.
    if (!AppInstancePointer) return DefWindowProcA(hwnd, msg, wParam, lParam);
    return AppInstancePointer->HandleMessage(hwnd, msg, wParam, lParam);
}

AppFramework::AppFramework()
{
    // Registering here lets the window procedure reach this object from its very first message;
    // constructing a second framework would take over messages from the first.
    AppInstancePointer = this;
    std::memset(Adapters, 0, sizeof(Adapters));
    AdapterCount = 0;
    CurrentAdapter = 0;
    Windowed = FALSE;
    Active = FALSE;
    Ready = FALSE;
    // Frames move from the start; pausing and single-stepping are switched on later.
    FrameMoving = TRUE;
    SingleStep = FALSE;
    std::memset(&PresentParams, 0, sizeof(PresentParams));
    MainWindow = nullptr;
    FocusWindow = nullptr;
    Direct3D = nullptr;
    Device = nullptr;
    std::memset(&DeviceCaps, 0, sizeof(DeviceCaps));
    std::memset(&BackBufferDesc, 0, sizeof(BackBufferDesc));
    BehaviorFlags = 0;
    WindowStyle = 0;
    WindowBounds = RECT{0, 0, 0, 0};
    ClientRect = RECT{0, 0, 0, 0};
    AppTime = 0.f;
    ElapsedTime = 0.f;
    FramesPerSecond = 0.f;
    DeviceStats[0] = 0;
    FrameStats[0] = 0;
    // Defaults the game can change before Create: CreationWidth and CreationHeight set the
    // window's client size, and MinDepthBits and MinStencilBits steer ChooseDepthStencilFormat.
    WindowTitle = "D3D8 Application";
    UseDepthBuffer = FALSE;
    MinDepthBits = 16;
    MinStencilBits = 0;
    CreationWidth = 800;
    CreationHeight = 600;
    ShowCursorWhenFullscreen = FALSE;
    Instance = nullptr;
    g_pauseCount = 0;
}

AppFramework::~AppFramework()
{
    // Clears the global only if it still names this object, so destroying an older framework does
    // not disconnect a newer one.
    if (AppInstancePointer == this) AppInstancePointer = nullptr;
}

HRESULT AppFramework::ApplyWindowStyle()
{
    if (!MainWindow) return S_OK;
    // In a window, the style saved by Create is restored; full screen always uses the fixed
    // full-screen style.
    SetWindowLongA(MainWindow, GWL_STYLE, (LONG)(Windowed ? WindowStyle : kFullscreenStyle));
    return S_OK;
}

// The base hooks do nothing and succeed, so the base CheckDeviceCaps accepts every behaviour and
// format during enumeration, and the base AcceptQueuedMessage lets every message through.
HRESULT AppFramework::CheckDeviceCaps(const D3DCAPS8*, DWORD, D3DFORMAT) { return S_OK; }
HRESULT AppFramework::InitApp() { return S_OK; }
HRESULT AppFramework::CreateDeviceResources() { return S_OK; }
HRESULT AppFramework::RestoreVideoResources() { return S_OK; }
HRESULT AppFramework::UpdateFrame() { return S_OK; }
HRESULT AppFramework::RenderFrame() { return S_OK; }
HRESULT AppFramework::ReleaseVideoResources() { return S_OK; }
HRESULT AppFramework::DestroyDeviceResources() { return S_OK; }
HRESULT AppFramework::ShutdownApp() { return S_OK; }
void AppFramework::StartRun() {}
void AppFramework::ReleaseGameOnClose() {}
void AppFramework::FormatFrameStats() {}
void AppFramework::PollEvents() {}
void AppFramework::FrameDrawn() {}
bool AppFramework::AcceptQueuedMessage(const MSG&) { return true; }

// ---------------------------------------------------------------------------------------------
HRESULT AppFramework::Create(HINSTANCE instance)
{
    // Nothing else can proceed without the Direct3D object, so its absence is fatal at once.
    Direct3D = Direct3DCreate8(120);
    if (!Direct3D) return ShowError(ErrDirect3DUnavailable, MSGERR_FATAL);

    // Enumeration comes before the window, so a machine with no usable device fails before any
    // window exists; the failure code from enumeration is shown unchanged.
    HRESULT hr = EnumerateDevices();
    if (FAILED(hr)) {
        Direct3D->Release();
        Direct3D = nullptr;
        return ShowError(hr, MSGERR_FATAL);
    }

    // A window the game set up beforehand is kept; only when there is none is the class registered
    // and the window made.
    if (!MainWindow) {
        WNDCLASSA wc{};
        // Double-clicks are told apart, so that the second press of one whose first click went
        // to another screen is not taken by the screen that came in its place.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = AppWindowProc;
        wc.hInstance = instance;
        wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(101));
        wc.hCursor = nullptr;
        wc.hbrBackground = GetStockObject(GRAY_BRUSH);
        wc.lpszMenuName = nullptr;
        wc.lpszClassName = "D3D Window";
        RegisterClassA(&wc);
        WindowStyle = kWindowedStyle;
        RECT rc{0, 0, (LONG)CreationWidth, (LONG)CreationHeight};
        // Grows the rectangle by the frame and caption so that the client area, not the outer
        // window, has the creation size (800 x 600 by default).
        AdjustWindowRectEx(&rc, WindowStyle, FALSE, 0);
        MainWindow = CreateWindowExA(0, "D3D Window", WindowTitle, WindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                     rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr, instance, nullptr);
        if (!MainWindow) {
            Direct3D->Release();
            Direct3D = nullptr;
            return ShowError(E_FAIL, MSGERR_FATAL);
        }
        CentreWindow(MainWindow, GetDesktopWindow());
        // Instance is recorded only when the framework made the window itself.
        Instance = instance;
    }

    if (!FocusWindow) FocusWindow = MainWindow;
    // Reads the style back from the window so ApplyWindowStyle restores exactly what the window
    // has, whether it was made here or by the game.
    WindowStyle = (uint32_t)GetWindowLongA(MainWindow, GWL_STYLE);
    GetWindowRect(MainWindow, &WindowBounds);
    GetClientRect(MainWindow, &ClientRect);
    CentreCursorInWindow(MainWindow);

    // The game initialises before the device exists, and InitDevice runs only if that succeeded;
    // either failure releases Direct3D and is fatal.
    hr = InitApp();
    if (SUCCEEDED(hr)) hr = InitDevice();
    if (FAILED(hr)) {
        if (Direct3D) {
            Direct3D->Release();
            Direct3D = nullptr;
        }
        return ShowError(hr, MSGERR_FATAL);
    }

    // The framework starts full screen unless either switch file exists.
    if (!FileExists("dat\\window.dat") && !FileExists("dat\\multi.dat")) ToggleFullscreen();
    DebugMode = FileExists("dat\\debug.dat");
    DevStatistics = FileExists("dat\\dev.dat");

    AppTimer(TIMER_START);

    // Ready is set last, so Run draws no frame before creation has finished.
    if (DeviceCaps.MaxTextureBlendStages > 1) MultiStageFlag = 1;
    Ready = TRUE;
    return S_OK;
}

HRESULT FindMediaFile(const char* name, char* path)
{
    if (!name || !path) return E_INVALIDARG;
    // The name is tried first exactly as given, relative to the current directory.
    if (FileExists(name)) {
        std::snprintf(path, MAX_PATH, "%s", name);
        return S_OK;
    }
    char media[MAX_PATH] = "";
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        // Eight bytes are held back from the read: one for a terminator and seven for the
        // "\Media\" appended after it.
        DWORD type = 0, size = sizeof(media) - 8;
        if (RegQueryValueExA(key, "DX8SDK Samples Path", nullptr, &type, reinterpret_cast<LPBYTE>(media), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ) {
            // Registry strings may come back without a terminator, so the end of the read area is
            // forced to zero before appending.
            media[sizeof(media) - 8] = 0;
            std::strncat(media, "\\Media\\", sizeof(media) - std::strlen(media) - 1);
        } else {
            // A missing or non-string value leaves the prefix empty, so the joined path equals the
            // name, which already failed above and fails again.
            media[0] = 0;
        }
        RegCloseKey(key);
    }
    // Twice MAX_PATH holds any prefix plus name without cutting, and the length test then rejects
    // a result that would not fit in path. For example, a 200-character prefix and a 70-character
    // name give 270 characters, which is too long, so the name is returned with E_FAIL.
    char joined[2 * MAX_PATH];
    std::snprintf(joined, sizeof(joined), "%s%s", media, name);
    if (std::strlen(joined) < MAX_PATH && FileExists(joined)) {
        std::snprintf(path, MAX_PATH, "%s", joined);
        return S_OK;
    }
    // Even on failure, path receives the name, so callers still have something to show or try.
    std::snprintf(path, MAX_PATH, "%s", name);
    return E_FAIL;
}

const char* AppFramework::ErrorMessage(HRESULT code)
{
    // Codes without a case, including any other Direct3D error, get the generic text.
    switch (code) {
    case ErrDirect3DUnavailable:
        return "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is correctly "
               "installed on your\nsystem.  Also make sure that this program\nwas compiled with header files that "
               "match\nthe installed DirectX DLLs.";
    case ErrNoUsableDevice: return "Could not find any compatible Direct3D\ndevices.";
    case ErrNoWindowedDevice:
        return "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease change your "
               "desktop settings to a\n16- or 32-bit display mode and re-run this\nsample.";
    case ErrNoHardwareDevice: return "No hardware-accelerated Direct3D devices\nwere found.";
    case ErrHardwareLacksFeatures:
        return "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator.";
    case ErrHardwareNotWindowed:
        return "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is running to "
               "see a\nlist of available devices and modes.";
    case ErrHardwareNotWindowedInDesktopFormat:
        return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
               "settings.\nPress F2 while the app is running to see a\nlist of available devices and modes.";
    case ErrHardwareLacksFeaturesInDesktopFormat:
        return "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator with "
               "the current desktop display\nsettings.\nPress F2 while the app is running to see a\nlist of available "
               "devices and modes.";
    case ErrObjectsStillReferenced:
        return "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up).";
    case ErrMediaMissing: return "Could not load required media.";
    case ErrResetFailed: return "Could not reset the Direct3D device.";
    case E_OUTOFMEMORY: return "Not enough memory.";
    case D3DERR_OUTOFVIDEOMEMORY: return "Not enough video memory.";
    default: return "Generic application error. Enable\ndebug output for detailed information.";
    }
}

void AppFramework::TellFatal(const char* title, HRESULT code)
{
    char text[512];
    // The exit notice is added to the mapped message; the box has no owner, so it appears even
    // when no window exists.
    std::snprintf(text, sizeof(text), "%s\n\nThis sample will now exit.", ErrorMessage(code));
    MessageBoxA(nullptr, text, title, MB_ICONERROR | MB_OK);
}

HRESULT AppFramework::ShowError(HRESULT code, uint32_t kind)
{
    char text[512];
    std::snprintf(text, sizeof(text), "%s", ErrorMessage(code));
    // The box may be answered by nobody (a scripted run): the debugger hears of it as well.
    DebugTrace("%s: %s\n", WindowTitle ? WindowTitle : "", text);
    if (kind == MSGERR_FATAL) {
        TellFatal(WindowTitle, code);
        // After the box, WM_CLOSE releases the game and the device and ends the loop; with no live
        // window, nothing is closed.
        if (MainWindow && IsWindow(MainWindow)) SendMessageA(MainWindow, WM_CLOSE, 0, 0);
    } else if (kind == MSGERR_REFERENCE) {
        // The reference notice is appended only within the buffer's remaining space, so an
        // over-long message is cut rather than overflowing.
        std::strncat(text,
                     "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
                     "Direct3D feature set, but runs very slowly.",
                     sizeof(text) - std::strlen(text) - 1);
        MessageBoxA(nullptr, text, WindowTitle, MB_ICONWARNING | MB_OK);
    } else {
        MessageBoxA(nullptr, text, WindowTitle, MB_ICONWARNING | MB_OK);
    }
    // Returning the code lets callers write return ShowError(hr, kind) and pass the failure on.
    return code;
}
