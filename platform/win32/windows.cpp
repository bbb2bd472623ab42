// Window classes and top-level windows over SDL2: creation and destruction, showing, hiding and
// minimising, styles, rectangles, painting, and the handles other stand-ins look windows up by.
// Placement on the screen, activation and the message queue have files of their own.
#include "platform/win32/message_queue.h"
#include "platform/win32/window_table.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace platform_detail;

namespace platform_detail {
// Recursive so that code already holding the lock can call Find or Lower-based lookups, which take
// it again, without deadlocking.
std::recursive_mutex windowMutex;            // guards the tables below; never held while a procedure runs
std::map<std::string, WindowClass> classes;  // key: lower-case name
std::map<HWND, std::shared_ptr<Window>> windows;
}  // namespace platform_detail

namespace {
// Creation order of windows: PlatformMainWindow picks the live window with the smallest serial, so
// the earliest-created window still alive is the main one.
uint64_t nextSerial = 1;
// Handles are made up, not pointers: each CreateWindowExA takes this value and then advances it by
// 0x10, so handles are not reused within a run.
uintptr_t nextHandle = 0x10000;
// Set by PlatformSetOpenGLWindows; while true, CreateWindowExA first asks SDL for an
// OpenGL-capable window and falls back to a plain one if that fails.
bool openGLWindows = true;

// The desktop's handle is this object's address. It names no entry of the windows table, so
// GetWindowRect and GetClientRect test for it before calling Find.
struct DesktopTag {};
DesktopTag desktopTag;
}  // namespace

namespace platform_detail {

HWND DesktopHandle() { return reinterpret_cast<HWND>(&desktopTag); }

// Class names are matched without case: each lookup lowers the name byte by byte, and a null name
// gives an empty string. The cast to unsigned char keeps tolower defined for bytes above 127.
std::string Lower(const char* s)
{
    std::string out(s ? s : "");
    for (auto& c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return out;
}

// Returns a shared_ptr copy, so the Window stays alive for the caller even if DestroyWindow erases
// it from the table meanwhile. The lock is released on return, so fields read afterwards are not
// guarded by it.
std::shared_ptr<Window> Find(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> lock(windowMutex);
    auto it = windows.find(hwnd);
    if (it == windows.end()) return nullptr;
    return it->second;
}

}  // namespace platform_detail

// Rejects a missing name, an atom given as the name, or a missing procedure. The key is
// lower-cased, so "Main" and "MAIN" collide. The atom returned is 0xC000 plus the table's size
// after insertion; the third class registered gets 0xC003.
ATOM RegisterClassExA(const WNDCLASSEXA* wc)
{
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lock(windowMutex);
    std::string key = Lower(wc->lpszClassName);
    if (classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    WindowClass c;
    c.name = wc->lpszClassName;
    c.style = wc->style;
    c.proc = wc->lpfnWndProc;
    c.instance = wc->hInstance;
    c.icon = wc->hIcon;
    c.cursor = wc->hCursor;
    c.background = wc->hbrBackground;
    classes[key] = c;
    return static_cast<ATOM>(0xC000 + classes.size());
}

ATOM RegisterClassA(const WNDCLASSA* wc)
{
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The menu name and the extra-byte counts are copied over, but RegisterClassExA stores none of
    // them; the small icon is null.
    WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wc->style,        wc->lpfnWndProc,   wc->cbClsExtra,
                   wc->cbWndExtra,      wc->hInstance,    wc->hIcon,         wc->hCursor,
                   wc->hbrBackground,   wc->lpszMenuName, wc->lpszClassName, nullptr};
    return RegisterClassExA(&ex);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    std::lock_guard<std::recursive_mutex> lock(windowMutex);
    // erase returns the count removed, so an unknown name fails the same way as a null one.
    // Windows already made from the class keep their own copy of its procedure.
    if (!className || IS_INTRESOURCE(className) || !classes.erase(Lower(className))) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    // Only top-level windows are made here; a WS_CHILD request fails before the class is even
    // looked up.
    if (style & WS_CHILD) {
        PlatformTrace("CreateWindowExA: child windows are not provided (class \"%s\")",
                      className && !IS_INTRESOURCE(className) ? className : "?");
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // The class is copied out so the lock can be dropped before the procedure is called through
    // the sends below.
    WindowClass wc;
    {
        std::lock_guard<std::recursive_mutex> lock(windowMutex);
        auto it = className && !IS_INTRESOURCE(className) ? classes.find(Lower(className)) : classes.end();
        if (it == classes.end()) {
            PlatformTrace("CreateWindowExA: class \"%s\" is not registered",
                          className && !IS_INTRESOURCE(className) ? className : "?");
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        wc = it->second;
    }
    // Tried only after the class check, so an unregistered class fails without calling
    // PlatformInit.
    if (!PlatformInit()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto w = std::make_shared<Window>();
    w->className = wc.name;
    w->title = windowName ? windowName : "";
    w->proc = wc.proc;
    w->style = style;
    w->exStyle = exStyle;
    w->menu = menu;
    w->instance = instance;
    w->classCursor = wc.cursor;
    w->owner = std::this_thread::get_id();
    w->ownerWindow = parent;
    // CW_USEDEFAULT in width sets both width and height to 640 x 480, whatever height was passed;
    // likewise, CW_USEDEFAULT in x sets both x and y to 32.
    if (width == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    if (x == CW_USEDEFAULT) {
        x = 32;
        y = 32;
    }
    // The given size is the outer rectangle; the defaults give {32, 32, 672, 512}.
    w->rect = RECT{x, y, x + width, y + height};
    // TakePlace fills w->placed, where the SDL window is created. The client size is clamped to at
    // least 1, so the first WM_SIZE reports no zero dimension.
    TakePlace(*w);
    const SDL_Rect place = w->placed;
    RECT client = ClientRectOf(*w);
    int cw = std::max<int>(1, client.right - client.left);
    int ch = std::max<int>(1, client.bottom - client.top);
    // Created hidden, and shown later by ShowWindow. Only a full WS_CAPTION (both of its bits)
    // keeps SDL's border; any other style is borderless.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if ((style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
    if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    if (openGLWindows) {
        w->sdl = SDL_CreateWindow(w->title.c_str(), place.x, place.y, place.w, place.h, flags | SDL_WINDOW_OPENGL);
        if (!w->sdl) PlatformTrace("CreateWindowExA: no OpenGL window (%s); trying without", SDL_GetError());
    }
    if (!w->sdl) w->sdl = SDL_CreateWindow(w->title.c_str(), place.x, place.y, place.w, place.h, flags);
    if (!w->sdl) {
        PlatformTrace("CreateWindowExA: SDL_CreateWindow failed: %s", SDL_GetError());
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The window enters the table only after SDL succeeds, so a failed creation leaves no entry
    // and uses up no handle.
    HWND hwnd;
    {
        std::lock_guard<std::recursive_mutex> lock(windowMutex);
        hwnd = reinterpret_cast<HWND>(nextHandle);
        nextHandle += 0x10;
        w->serial = nextSerial++;
        windows[hwnd] = w;
    }
    // Stored so that PlatformWindowFromSdl can map SDL's windows back to this handle.
    SDL_SetWindowData(w->sdl, "hwnd", hwnd);
    OfferStyleControls(*w);
    // The limits start at the screen size, with a minimum track width of two frames plus 100
    // (4*2+100 = 108) and a height of one caption (19). The procedure may change them through
    // WM_GETMINMAXINFO before WM_NCCREATE.
    MINMAXINFO limits{};
    int screenW, screenH;
    ScreenSize(screenW, screenH);
    limits.ptMaxSize = POINT{screenW, screenH};
    limits.ptMaxTrackSize = POINT{screenW, screenH};
    limits.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXFRAME) * 2 + 100, GetSystemMetrics(SM_CYCAPTION)};
    SendNow(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    // SDL's minimum applies to the client area, so the frame's insets are subtracted from the
    // outer minimum, clamped to at least 1.
    if (style & WS_THICKFRAME) {
        RECT in;
        Insets(style, exStyle, menu != nullptr, in);
        SDL_SetWindowMinimumSize(w->sdl, std::max(1, static_cast<int>(limits.ptMinTrackSize.x - in.left - in.right)),
                                 std::max(1, static_cast<int>(limits.ptMinTrackSize.y - in.top - in.bottom)));
    }
    // The fields are in CREATESTRUCTA's order (cy, cx, y, x) and hold the values after the
    // CW_USEDEFAULT substitution.
    CREATESTRUCTA cs{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                     windowName, className, exStyle};
    // Returning FALSE from WM_NCCREATE or -1 from WM_CREATE aborts creation through DestroyWindow,
    // so the procedure still receives WM_DESTROY and WM_NCDESTROY.
    if (!SendNow(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        SendNow(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_FUNCTION);
        return nullptr;
    }
    // The procedure may have destroyed the window itself during creation; in that case no handle
    // is returned.
    if (!IsWindow(hwnd)) return nullptr;
    // After creation the procedure gets the client's size and then its position, the latter in
    // notional screen coordinates.
    SendNow(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cw, ch));
    SendNow(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
    // With WS_VISIBLE the window is shown and activated as by ShowWindow(SW_SHOW). The handle is
    // checked again because the show runs the procedure, which may destroy it.
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

// Looks the class up by name at each call, so it reads the class's current style; a window whose
// class has since been unregistered gets no double clicks.
bool platform_detail::WantsDoubleClicks(HWND hwnd)
{
    auto w = Find(hwnd);
    if (!w) return false;
    std::lock_guard<std::recursive_mutex> lock(windowMutex);
    auto c = classes.find(Lower(w->className.c_str()));
    return c != classes.end() && (c->second.style & CS_DBLCLKS) != 0;
}

// Handles not in the table are passed to the child-window service. A window counts as gone once
// destroying is set, which happens before it leaves the table.
BOOL IsWindow(HWND hwnd)
{
    auto w = Find(hwnd);
    if (!w) return IsChildWindow(hwnd) ? TRUE : FALSE;
    return !w->destroying ? TRUE : FALSE;
}

BOOL DestroyWindow(HWND hwnd)
{
    auto w = Find(hwnd);
    if (!w || w->destroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Only a visible window gives up activation. It goes to the window PassActivationOn finds;
    // failing that, activeWindow is cleared while another window of ours is shown, and otherwise
    // the program deactivates.
    if (w->visible) {
        w->visible = false;
        w->mapPending = false;
        if (activeWindow == hwnd && !PassActivationOn(hwnd, *w)) {
            if (IsOurTopLevelShown()) {
                activeWindow = nullptr;
            } else {
                Deactivate();
            }
        }
        // Hidden once the keyboard has gone on: hidden first, the window would take the display's
        // focus with it, and keys typed until the next window took it would reach no window.
        if (w->sdl) SDL_HideWindow(w->sdl);
    }
    // destroying is set between WM_DESTROY and WM_NCDESTROY. During WM_DESTROY, IsWindow still
    // reports the window alive; from WM_NCDESTROY on, a second DestroyWindow fails.
    SendNow(hwnd, WM_DESTROY, 0, 0);
    w->destroying = true;
    SendNow(hwnd, WM_NCDESTROY, 0, 0);
    // Cleared after both messages, so a focus or activation the procedure set to this handle while
    // handling them does not outlive the window.
    if (focusWindow == hwnd) focusWindow = nullptr;
    if (activeWindow == hwnd) activeWindow = nullptr;
    if (w->sdl) SDL_DestroyWindow(w->sdl);
    w->sdl = nullptr;
    // Timers, the table entry and queued messages are removed last, so messages posted to the
    // window during WM_DESTROY are dropped as well.
    KillWindowTimers(hwnd);
    {
        std::lock_guard<std::recursive_mutex> lock(windowMutex);
        windows.erase(hwnd);
    }
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        queue.erase(std::remove_if(queue.begin(), queue.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                    queue.end());
    }
    ApplyMouseCapture();
    return TRUE;
}

BOOL ShowWindow(HWND hwnd, int cmdShow)
{
    auto w = Find(hwnd);
    if (!w && IsChildWindow(hwnd)) return ChildWindows()->show(hwnd, cmdShow);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Returns whether the window was visible before the call, whichever command ran.
    BOOL wasVisible = w->visible ? TRUE : FALSE;
    switch (cmdShow) {
    // SW_HIDE on a window already hidden does nothing and sends no WM_SHOWWINDOW.
    case SW_HIDE:
        if (!w->visible) break;
        w->visible = false;
        w->mapPending = false;
        SendNow(hwnd, WM_SHOWWINDOW, FALSE, 0);
        // Unlike DestroyWindow, activeWindow keeps this handle when no other window takes
        // activation but another of ours is still shown.
        if (activeWindow == hwnd && !PassActivationOn(hwnd, *w) && !IsOurTopLevelShown()) Deactivate();
        // After the keyboard has gone on, as when the window is destroyed.
        SDL_HideWindow(w->sdl);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        // Minimised already (by the window manager, say): showing it to minimise it would ask
        // the manager to map it, which brings it back.
        if (w->visible && w->minimized) break;
        // Minimising marks the window visible too. A hidden window shown minimised gets no
        // WM_SHOWWINDOW, and its WM_SIZE reports 0 x 0.
        w->visible = true;
        w->minimized = true;
        w->style |= WS_VISIBLE;
        ShowSdlWindow(*w, false);
        SDL_MinimizeWindow(w->sdl);
        SendNow(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    default: {
        // Every other command, SW_SHOWNORMAL and SW_RESTORE included, shows and restores.
        // ShowSdlWindow is told to restore, and WM_SIZE with the client size is sent, only when
        // the window was minimised.
        bool wasMinimized = w->minimized;
        w->minimized = false;
        if (!w->visible) {
            w->visible = true;
            SendNow(hwnd, WM_SHOWWINDOW, TRUE, 0);
        }
        w->style |= WS_VISIBLE;
        ShowSdlWindow(*w, wasMinimized);
        if (wasMinimized) {
            RECT c = ClientRectOf(*w);
            SendNow(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right - c.left, c.bottom - c.top));
        }
        // SW_SHOWNA and SW_SHOWNOACTIVATE leave activation alone. IsWindow skips activating a
        // window that a handler destroyed during the show.
        if (cmdShow != SW_SHOWNA && cmdShow != SW_SHOWNOACTIVATE && IsWindow(hwnd)) Activate(hwnd);
        break;
    }
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND hwnd)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A pending paint is delivered now instead of waiting in the queue.
    bool pending = false;
    {
        // Only the first queued WM_PAINT for the window is taken; InvalidateRect keeps at most one
        // there per window.
        std::lock_guard<std::mutex> lock(queueMutex);
        for (auto it = queue.begin(); it != queue.end(); ++it)
            if (it->hwnd == hwnd && it->message == WM_PAINT) {
                queue.erase(it);
                pending = true;
                break;
            }
    }
    // Sent after queueMutex is released, because the procedure may call InvalidateRect or
    // ValidateRect, which take that lock.
    if (pending) SendNow(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL IsIconic(HWND hwnd)
{
    auto w = Find(hwnd);
    return w && w->minimized;
}

BOOL IsWindowVisible(HWND hwnd)
{
    auto w = Find(hwnd);
    if (!w && IsChildWindow(hwnd)) return ChildWindows()->isVisible(hwnd);
    return w && w->visible;
}

// The z-order handle is ignored. Without SWP_NOMOVE the top-left moves and the size is kept;
// without SWP_NOSIZE the size is set from the new top-left, with negatives clamped to 0. For
// example, {10,10,110,60} with x=50, y=40, cx=200, cy=-5 becomes {50,40,250,40}.
BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags)
{
    auto w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RECT r = w->rect;
    if (!(flags & SWP_NOMOVE)) {
        int width = r.right - r.left, height = r.bottom - r.top;
        r = RECT{x, y, x + width, y + height};
    }
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(0, cx);
        r.bottom = r.top + std::max(0, cy);
    }
    // Runs even when both flags are set, and before any show or hide; a call that carries both the
    // show and hide flags ends with the window hidden.
    SetRectAndNotify(hwnd, r);
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    if (!rect) return FALSE;
    // The desktop's rectangle is the whole screen from the origin, and its client rectangle is the
    // same.
    if (hwnd == DesktopHandle()) {
        int w, h;
        ScreenSize(w, h);
        *rect = RECT{0, 0, w, h};
        return TRUE;
    }
    auto w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = w->rect;
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    if (!rect) return FALSE;
    if (hwnd == DesktopHandle()) return GetWindowRect(hwnd, rect);
    auto w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Reported from 0,0 with the client's size, which is derived from the outer rectangle minus
    // the frame for the current style.
    RECT c = ClientRectOf(*w);
    *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

// Grows the rectangle by the frame's insets on each side, turning a client rectangle into the
// outer one for that style and menu.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect) return FALSE;
    RECT in;
    Insets(style, exStyle, menu != FALSE, in);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
    auto w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR old = 0;
    switch (index) {
    case GWL_STYLE: {
        old = static_cast<LONG>(w->style);
        // The outer rectangle stays; the client area follows the new frame, as on the desktop.
        w->style = static_cast<DWORD>(value);
        ApplyGeometry(*w);
        break;
    }
    case GWL_EXSTYLE:
        old = static_cast<LONG>(w->exStyle);
        w->exStyle = static_cast<DWORD>(value);
        break;
    // A null procedure is ignored: the old one stays, and its value is still returned.
    case GWL_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        if (value) w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWL_USERDATA:
        old = w->userData;
        w->userData = value;
        break;
    case GWL_ID:
        old = w->id;
        w->id = static_cast<LONG>(value);
        break;
    default:
        PlatformTrace("SetWindowLongA: index %d is not provided", index);
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Cleared on success so that a caller can tell a stored zero from a failure through
    // GetLastError.
    SetLastError(NO_ERROR);
    return old;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index)
{
    auto w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_USERDATA: return w->userData;
    case GWL_ID: return w->id;
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    default:
        PlatformTrace("GetWindowLongA: index %d is not provided", index);
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value)
{
    if (index == GWL_WNDPROC) {
        PlatformTrace("SetWindowLongA: a procedure does not fit 32 bits; use SetWindowLongPtrA");
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // For the other indexes the LONG is widened to LONG_PTR, and the old value is truncated back
    // to LONG.
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

LONG GetWindowLongA(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrA(hwnd, index)); }

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    auto w = Find(hwnd);
    // Child windows receive the text as WM_SETTEXT through the child service; top-level titles go
    // straight to SDL, with no message to the procedure.
    if (!w && IsChildWindow(hwnd))
        return ChildWindows()->send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
    if (!w) return FALSE;
    w->title = text ? text : "";
    if (w->sdl) SDL_SetWindowTitle(w->sdl, w->title.c_str());
    return TRUE;
}

HWND GetDesktopWindow() { return DesktopHandle(); }
// The frame metrics are fixed numbers that Insets-based layouts can rely on. Only the screen sizes
// come from ScreenSize, and the FULLSCREEN variants return the whole screen.
int GetSystemMetrics(int index)
{
    int w, h;
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: ScreenSize(w, h); return w;
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN: ScreenSize(w, h); return h;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CYCAPTION:
    case SM_CYMENU: return 19;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_MOUSEPRESENT: return 1;
    default: PlatformTrace("GetSystemMetrics: index %d is not provided", index); return 0;
    }
}

// The rectangle and erase flag are ignored, so the whole window is repainted. A second
// invalidation while one WM_PAINT is already waiting adds nothing.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL)
{
    if (!IsWindow(hwnd)) return FALSE;
    std::lock_guard<std::mutex> lock(queueMutex);
    for (auto& m : queue)
        if (m.hwnd == hwnd && m.message == WM_PAINT) return TRUE;
    MSG m{hwnd, WM_PAINT, 0, 0, timeGetTime(), {0, 0}, 0};
    queue.push_back(m);
    queueChanged.notify_all();
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT*)
{
    // Drops every queued WM_PAINT for the handle, without checking that the window exists.
    std::lock_guard<std::mutex> lock(queueMutex);
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [&](const MSG& m) { return m.hwnd == hwnd && m.message == WM_PAINT; }),
                queue.end());
    return TRUE;
}

HMENU GetMenu(HWND hwnd)
{
    auto w = Find(hwnd);
    return w ? w->menu : nullptr;
}

BOOL DestroyMenu(HMENU)
{
    // No menus are made here, so whatever is passed is no menu.
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

namespace {
struct BrushTag {
    int index;
};
// Six stock objects, indexes 0 to 5; each gets the distinct address of its entry as its handle.
BrushTag stockBrushes[6] = {{0}, {1}, {2}, {3}, {4}, {5}};
}  // namespace
HBRUSH GetStockObject(int object)
{
    if (object < 0 || object > 5) {
        PlatformTrace("GetStockObject: object %d is not provided", object);
        return nullptr;
    }
    return reinterpret_cast<HBRUSH>(&stockBrushes[object]);
}

HMODULE GetModuleHandleA(LPCSTR name)
{
    // Only the program's own module (a null name) is known, and it always gets the same address;
    // any named module fails.
    static int moduleTag;
    if (name) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(&moduleTag);
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (!rect) return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}
BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }
BOOL OffsetRect(LPRECT rect, int dx, int dy)
{
    if (!rect) return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}
BOOL PtInRect(const RECT* rect, POINT pt)
{
    // The right and bottom edges are exclusive: {0,0,10,10} holds (9,9) but not (10,0).
    return rect && pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom;
}
// A null rectangle counts as empty.
BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b)
{
    // An empty overlap is written out as all zeros and returns FALSE. For example, {0,0,10,10} and
    // {10,0,20,10} meet only at x=10, giving left 10 and right 10, which is empty.
    if (!out || !a || !b) return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(out);
        return FALSE;
    }
    *out = r;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Platform services for the other stand-ins
SDL_Window* PlatformSdlWindow(HWND hwnd)
{
    auto w = Find(hwnd);
    return w ? w->sdl : nullptr;
}

HWND PlatformWindowFromSdl(SDL_Window* window)
{
    if (!window) return nullptr;
    // The handle stored at creation is checked with IsWindow, so an SDL window whose Window is
    // being destroyed maps to null.
    HWND hwnd = static_cast<HWND>(SDL_GetWindowData(window, "hwnd"));
    return IsWindow(hwnd) ? hwnd : nullptr;
}

HWND PlatformMainWindow()
{
    std::lock_guard<std::recursive_mutex> lock(windowMutex);
    // Picks the earliest-created window that is not being destroyed; hidden windows count as well.
    HWND best = nullptr;
    uint64_t serial = UINT64_MAX;
    for (auto& [h, w] : windows)
        if (!w->destroying && w->serial < serial) {
            serial = w->serial;
            best = h;
        }
    return best;
}

// Affects only windows created after the call.
void PlatformSetOpenGLWindows(bool opengl) { openGLWindows = opengl; }

DWORD SetThreadExecutionState(DWORD flags)
{
    // Only calls carrying ES_CONTINUOUS change the remembered state, and the previous state is
    // returned. Before SDL's video is up the screen saver is left untouched. A continuous call
    // without ES_DISPLAY_REQUIRED turns the saver back on, while a one-off call without either
    // flag leaves it as it is.
    static DWORD state = ES_CONTINUOUS;
    DWORD old = state;
    if (flags & ES_CONTINUOUS) state = flags;
    if (videoReady) {
        if (flags & ES_DISPLAY_REQUIRED)
            SDL_DisableScreenSaver();
        else if (flags & ES_CONTINUOUS)
            SDL_EnableScreenSaver();
    }
    return old;
}
