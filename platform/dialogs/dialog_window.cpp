// The dialog's window: its procedure, which turns the core's messages into what the dialog does, and
// the loop of a modal dialog.
#include "platform/dialogs/dialogs_internal.h"
#include "platform/win32/platform_internal.h"

#include <functional>
#include <vector>

using namespace dialogs_detail;

namespace {

// Input is accepted only by a live, enabled dialog or by a control whose dialog is live and
// enabled. Any other window, including the program's own windows, gets false, so the modal loop
// drops its keys and mouse while a dialog runs.
bool AcceptsInput(HWND hwnd)
{
    Dialog* d = FindDialog(hwnd);
    if (!d) {
        ControlEntry e;
        if (!LookUpControl(hwnd, e)) return false;
        d = e.d;
    }
    return Alive(d) && d->enabled;
}

bool IsInputMessage(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

}  // namespace

namespace dialogs_detail {

// Windows missing from the dialog table get default handling. This covers messages sent during
// CreateWindowExA, before MakeDialog records the window, and messages after ForgetDialog. WM_CLOSE
// is the exception: it is swallowed.
LRESULT CALLBACK DialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Dialog* d = FindDialog(hwnd);
    if (!d) {
        if (msg == WM_CLOSE) return 0;  // never destroyed behind the program's back
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    // The depth counter keeps Bury from freeing a record that an outer call still uses. The
    // destructor of Leave runs on every return. Only the outermost return empties the graveyard,
    // so `d` stays valid here even after WM_NCDESTROY moves it there.
    ++g_wndProcDepth;
    struct Leave {
        ~Leave()
        {
            --g_wndProcDepth;
            Bury();
        }
    } leave;
    switch (msg) {
    // lParam points at the std::function copy on OnDialogThread's stack. It stays valid because
    // SendMessageA blocks until this call returns.
    case MsgCall: return (*reinterpret_cast<std::function<LRESULT()>*>(lParam))();
    // EndDialog posts this message from other threads. It applies the same end that EndDialog
    // applies on the dialog's own thread.
    case MsgEndDialog:
        if (!d->destroyed) {
            d->ended = true;
            d->result = static_cast<INT_PTR>(wParam);
            if (!d->modal) ShowWindow(hwnd, SW_HIDE);
        }
        return 0;
    case MsgFrameTick: FrameTick(); return 0;
    case MsgRunActions: RunActions(); return 0;
    case WM_PAINT: Present(d); return 0;
    // Returning 1 reports the background as erased, because Present draws the whole client area.
    case WM_ERASEBKGND: return 1;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (!d->enabled || d->destroyed) return 0;
        if (msg == WM_SYSKEYDOWN) {
            // Alt+F4 acts as Cancel, and Alt with a letter or digit picks a mnemonic. Any other
            // system key, such as Alt alone, goes to default handling.
            if (wParam == VK_F4)
                SendCommand(d, IDCANCEL);
            else if ((wParam >= 'A' && wParam <= 'Z') || (wParam >= '0' && wParam <= '9'))
                MnemonicKey(d, static_cast<char>(wParam));
            else
                return DefWindowProcA(hwnd, msg, wParam, lParam);
        } else {
            // GetKeyState sets the high bit while Shift is down, so Shift+Tab arrives here with
            // the flag true.
            KeyDown(d, static_cast<int>(wParam), (GetKeyState(VK_SHIFT) & 0x8000) != 0);
        }
        // The handler may have destroyed the dialog, so it must still be alive before it is
        // repainted.
        if (Alive(d)) InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_CHAR:
        if (!d->enabled || d->destroyed) return 0;
        // Only the low byte is kept, so each character reaches CharTyped as a single byte.
        CharTyped(d, static_cast<unsigned>(wParam & 0xFF));
        if (Alive(d)) InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_SYSCHAR: return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!d->enabled || d->destroyed) return 0;
        MouseDown(d, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
        if (Alive(d)) InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP:
        // Unlike button-down, button-up is handled even while the dialog is disabled.
        if (d->destroyed) return 0;
        MouseUp(d, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
        if (Alive(d)) InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_MOUSEMOVE:
        // No enabled check applies here. A repaint happens only when the handler marked the dialog
        // dirty.
        MouseMove(d, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
        if (d->dirty) InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_MOUSEWHEEL: {
        if (!d->enabled) return 0;
        // Wheel coordinates are in screen space. The SHORT casts keep negative positions on
        // screens left of or above the primary one.
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        ScreenToClient(hwnd, &p);
        // The wheel delta counts 120 per notch, and the division truncates. For example, -240
        // gives -2 notches, which scrolls by +6 lines, while a delta of 60 gives 0.
        int notches = static_cast<SHORT>(HIWORD(wParam)) / 120;
        Control* target = nullptr;
        // The last visible list box under the pointer wins. Without one, a focused list takes the
        // scroll.
        for (auto& c : d->controls)
            if (c->visible && c->kind == DialogControlKind::ListBox && Inside(c.get(), p.x, p.y, c->h))
                target = c.get();
        if (!target && Focused(d) && IsList(Focused(d))) target = Focused(d);
        if (target) {
            ScrollList(d, target, -3 * notches);
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return 0;
    case WM_CLOSE: {
        // The close box: the procedure may take it, else it is Cancel.
        if (!d->enabled || d->destroyed) return 0;
        // A nonzero return from the procedure means it took the close. Otherwise, if the dialog
        // survived the call, the close becomes IDCANCEL.
        INT_PTR taken = d->proc ? d->proc(hwnd, msg, wParam, lParam) : FALSE;
        if (!taken && Alive(d)) SendCommand(d, IDCANCEL);
        return 0;
    }
    case WM_NEXTDLGCTL:
        // When lParam is nonzero, wParam is a control handle, and it takes focus only if it
        // belongs to this dialog. When lParam is zero, a nonzero wParam moves focus back and a
        // zero wParam moves it forward.
        if (lParam) {
            Dialog* owner;
            Control* c;
            if (ControlHere(reinterpret_cast<HWND>(wParam), owner, c) && owner == d) SetFocusTo(d, c);
        } else {
            MoveFocus(d, wParam ? -1 : 1);
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_TIMER:
        // RunModal arms this timer. It ends a modal dialog with IDCANCEL when nothing could ever
        // answer it, so a headless run does not wait forever. Other timers go on to the procedure.
        if (wParam == IdleTimerId) {
            if (d->modal && !d->ended && NobodyCanAnswer()) {
                PlatformTrace("dialogs: \"%s\" has no display or script to answer it; cancelled", d->title.c_str());
                d->ended = true;
                d->result = IDCANCEL;
            }
            return 0;
        }
        break;
    case WM_DESTROY:
        // The procedure sees WM_DESTROY before the dialog is marked destroyed. After that it is
        // never called again.
        if (d->proc) d->proc(hwnd, msg, wParam, lParam);
        d->destroyed = true;
        if (d->surface) d->surface = nullptr;
        return 0;
    case WM_NCDESTROY:
        d->destroyed = true;
        // The record moves to the graveyard, and Bury in Leave's destructor frees it once the
        // depth reaches zero.
        ForgetDialog(d);
        return 0;
    default: break;
    }
    if (d->destroyed || !d->proc) return DefWindowProcA(hwnd, msg, wParam, lParam);
    INT_PTR handled = d->proc(hwnd, msg, wParam, lParam);
    // For timers, commands and private messages, the procedure's result is returned as it is. For
    // any other message, a zero result falls through to default handling.
    if (msg == WM_TIMER || msg == WM_COMMAND || msg >= WM_USER) {
        if (Alive(d) && d->dirty) InvalidateRect(hwnd, nullptr, FALSE);
        return handled;
    }
    return handled ? handled : DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The owner is disabled only when it is a dialog. It is enabled again only if it was enabled
// before and the same record still owns the handle. An unknown window returns -1.
INT_PTR RunModal(HWND hwnd)
{
    Dialog* d = FindDialog(hwnd);
    if (!d) return -1;
    HWND owner = d->owner;
    Dialog* ownerDialog = FindDialog(owner);
    bool ownerWasEnabled = ownerDialog && ownerDialog->enabled;
    if (ownerDialog) EnableWindow(owner, FALSE);

    if (!d->ended) {
        if (g_driver) {
            // This copy keeps the driver alive even if g_driver is reassigned while it runs. Any
            // dialog the driver leaves open is cancelled.
            auto driver = g_driver;
            driver(hwnd);
            d = FindDialog(hwnd);
            if (d && !d->ended) {
                PlatformTrace("dialogs: \"%s\" was still open when its test driver returned; cancelled",
                              d->title.c_str());
                d->ended = true;
                d->result = IDCANCEL;
            }
        } else {
            SetTimer(hwnd, IdleTimerId, IdleCheckMs, nullptr);
            std::vector<MSG> laterQuits;  // quits addressed to other windows' loops
            bool programQuit = false;
            WPARAM quitCode = 0;
            // The dialog is looked up again each pass because a dispatched message may have
            // destroyed it.
            while ((d = FindDialog(hwnd)) && Alive(d) && !d->ended) {
                MSG msg{};
                BOOL got = GetMessageA(&msg, nullptr, 0, 0);
                if (got == -1) break;
                // A quit aimed at another live window is kept and posted again after the loop. A
                // quit with no window ends the dialog with IDCANCEL and is passed back with
                // PostQuitMessage.
                if (!got || msg.message == WM_QUIT) {
                    if (msg.hwnd && msg.hwnd != hwnd) {
                        if (IsWindow(msg.hwnd)) laterQuits.push_back(msg);
                        continue;
                    }
                    if (!msg.hwnd) {
                        programQuit = true;
                        quitCode = msg.wParam;
                    }
                    d->ended = true;
                    d->result = IDCANCEL;
                    break;
                }
                if (IsInputMessage(msg.message) && !AcceptsInput(msg.hwnd)) continue;
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            if (IsWindow(hwnd)) KillTimer(hwnd, IdleTimerId);
            for (const MSG& m : laterQuits)
                if (IsWindow(m.hwnd)) PostMessageA(m.hwnd, WM_QUIT, m.wParam, m.lParam);
            // The program is closing: its own loop gets the quit back.
            if (programQuit) PostQuitMessage(static_cast<int>(quitCode));
        }
    }
    // The lookup is repeated because the record may have been freed. A missing dialog counts as
    // IDCANCEL.
    d = FindDialog(hwnd);
    INT_PTR result = d ? d->result : IDCANCEL;
    // Enabled again first: the owner is where the keyboard goes back to when the dialog goes.
    if (ownerDialog && FindDialog(owner) == ownerDialog && ownerWasEnabled) EnableWindow(owner, TRUE);
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    // Bury runs here because the depth may be zero now, which frees any records the destruction
    // left in the graveyard.
    Bury();
    return result;
}

}  // namespace dialogs_detail
