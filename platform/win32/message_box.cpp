// Message boxes: recorded for tests, shown by the dialogs when they are linked, else by SDL, and
// written to stderr where there is no display.
#include "platform/win32/detail.h"
#include "platform/win32/win32_testing.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

using namespace platform_detail;

namespace {
// boxMutex guards recordBoxes and recordedBoxes; MessageBoxA holds it only for the recording
// check, so the provider and SDL paths run without it.
std::mutex boxMutex;
bool recordBoxes = false;
std::vector<PlatformMessageBox> recordedBoxes;
}  // namespace

void PlatformRecordMessageBoxes(bool record)
{
    std::lock_guard<std::mutex> lock(boxMutex);
    recordBoxes = record;
}

std::vector<PlatformMessageBox> PlatformRecordedMessageBoxes()
{
    std::lock_guard<std::mutex> lock(boxMutex);
    // Returns a copy taken under the lock, so the caller may read it while other threads keep
    // recording.
    return recordedBoxes;
}

void PlatformClearRecordedMessageBoxes()
{
    std::lock_guard<std::mutex> lock(boxMutex);
    recordedBoxes.clear();
}

namespace {
bool HasDisplay()
{
    const char* driver = getenv("SDL_VIDEODRIVER");
    // These drivers count as having no display even when DISPLAY is set.
    if (driver && (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy") || !strcmp(driver, "evdev"))) return false;
    const char* x = getenv("DISPLAY");
    const char* wl = getenv("WAYLAND_DISPLAY");
    // An empty variable counts the same as an unset one.
    return (x && *x) || (wl && *wl);
}

int FirstButton(UINT type)
{
    // The low four bits pick the button set, and the first button of that set is the answer when
    // nobody can press one; MB_YESNOCANCEL gives IDYES.
    switch (type & 0xF) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
    }
}
}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (!caption) caption = "Error";
    if (!text) text = "";
    {
        std::lock_guard<std::mutex> lock(boxMutex);
        if (recordBoxes) {
            PlatformMessageBox box{};
            box.owner = owner;
            // Text longer than the fixed buffers is cut short, and the buffers always end with a
            // terminator.
            snprintf(box.text, sizeof box.text, "%s", text);
            snprintf(box.caption, sizeof box.caption, "%s", caption);
            box.type = type;
            recordedBoxes.push_back(box);
            // A recorded box is never shown anywhere.
            return FirstButton(type);
        }
    }
    {
        int answer = 0;
        // The provider is asked only on the main thread; when it declines, the box goes on to
        // stderr or SDL.
        if (IsMainThread() && MessageBoxFromProvider(owner, text, caption, type, answer)) return answer;
    }
    if (!HasDisplay()) {
        fprintf(stderr, "[message box] %s: %s\n", caption, text);
        return FirstButton(type);
    }
    struct Button {
        int id;
        const char* label;
    };
    std::vector<Button> buttons;
    switch (type & 0xF) {
    case MB_OKCANCEL: buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}; break;
    case MB_ABORTRETRYIGNORE: buttons = {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}}; break;
    case MB_YESNOCANCEL: buttons = {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}}; break;
    case MB_YESNO: buttons = {{IDYES, "Yes"}, {IDNO, "No"}}; break;
    case MB_RETRYCANCEL: buttons = {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}}; break;
    default: buttons = {{IDOK, "OK"}}; break;
    }
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i) {
        Uint32 flags = 0;
        if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        // Escape goes to Cancel, or to the only button of an OK box; MB_ABORTRETRYIGNORE leaves
        // Escape without a button.
        if (buttons[i].id == IDCANCEL || buttons.size() == 1) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(SDL_MessageBoxButtonData{flags, buttons[i].id, buttons[i].label});
    }
    Uint32 icon = SDL_MESSAGEBOX_INFORMATION;
    // Bits 4 to 7 pick the icon; any value other than error or warning shows as information.
    if ((type & 0xF0) == MB_ICONERROR)
        icon = SDL_MESSAGEBOX_ERROR;
    else if ((type & 0xF0) == MB_ICONWARNING)
        icon = SDL_MESSAGEBOX_WARNING;
    SDL_MessageBoxData box{
        icon,   owner ? PlatformSdlWindow(owner) : nullptr, caption, text, static_cast<int>(data.size()), data.data(),
        nullptr};
    int pressed = 0;
    // The box needs the pointer that a program's exclusive mouse may hold.
    SuspendMouseCapture(true);
    const int shown = SDL_ShowMessageBox(&box, &pressed);
    SuspendMouseCapture(false);
    // A box SDL could not show falls back to stderr and the first button, the same as having no
    // display.
    if (shown != 0) {
        fprintf(stderr, "[message box] %s: %s\n", caption, text);
        return FirstButton(type);
    }
    // A negative id means the box closed without a button: sets with more than one button then
    // answer IDCANCEL (even MB_YESNO), and single-button sets answer IDOK.
    return pressed < 0 ? (buttons.size() > 1 ? IDCANCEL : IDOK) : pressed;
}
