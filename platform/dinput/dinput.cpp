/*
 * Emulates a DirectInput 7 keyboard and mouse on top of the platform's SDL-backed input state.
 * DirectInputCreateEx hands out a DirectInput object, and its CreateDeviceEx builds a Device for
 * the system keyboard or mouse. A device needs a data format, and usually a cooperative level,
 * before Acquire; only then does GetDeviceState answer. Each read maps SDL scancodes to DIK codes
 * through kScancodeTable and passes every key or button through a ShownControl. That ShownControl
 * replays the platform's counted press and release changes one per read, so a quick tap is not
 * lost between frames. Mouse reads also take the motion and wheel gathered since the last take.
 */
#include "platform/dinput/dinput.h"

#include <SDL.h>

#include <cstring>

#include "platform/win32/platform_internal.h"

// Only the size fields are filled in; SetDataFormat compares nothing but dwDataSize against the
// device's own size (256 for the keyboard, DIMOUSESTATE for the mouse).
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 256};
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), sizeof(DIMOUSESTATE)};
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT), sizeof(DIJOYSTATE)};

// CreateDeviceEx and EnumDevices compare device GUIDs against these two; the interface ids below
// are the only ones DirectInputCreateEx and CreateDeviceEx accept.
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IDirectInput7A = {0x9A4CB684, 0x236D, 0x11D3, {0x8E, 0x9D, 0x00, 0xC0, 0x4F, 0x68, 0x44, 0xAE}};
const IID IID_IDirectInputDevice2A = {0x5944E682, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IDirectInputDevice7A = {0x57D7C6BC, 0x2356, 0x11D3, {0x8E, 0x9D, 0x00, 0xC0, 0x4F, 0x68, 0x44, 0xAE}};

namespace {

// The mapping is not one to one in reverse: BACKSLASH and NONUSHASH share DIK_BACKSLASH, and
// PRINTSCREEN and SYSREQ share DIK_SYSRQ. A keyboard read sets that DIK byte when either scancode
// shows pressed.
struct ScancodeDik {
    int scancode;
    int dik;
};

// Every SDL scancode that has a key on a PC keyboard, with its DirectInput code.
const ScancodeDik kScancodeTable[] = {
    {SDL_SCANCODE_ESCAPE, DIK_ESCAPE},
    {SDL_SCANCODE_1, DIK_1},
    {SDL_SCANCODE_2, DIK_2},
    {SDL_SCANCODE_3, DIK_3},
    {SDL_SCANCODE_4, DIK_4},
    {SDL_SCANCODE_5, DIK_5},
    {SDL_SCANCODE_6, DIK_6},
    {SDL_SCANCODE_7, DIK_7},
    {SDL_SCANCODE_8, DIK_8},
    {SDL_SCANCODE_9, DIK_9},
    {SDL_SCANCODE_0, DIK_0},
    {SDL_SCANCODE_MINUS, DIK_MINUS},
    {SDL_SCANCODE_EQUALS, DIK_EQUALS},
    {SDL_SCANCODE_BACKSPACE, DIK_BACK},
    {SDL_SCANCODE_TAB, DIK_TAB},
    {SDL_SCANCODE_Q, DIK_Q},
    {SDL_SCANCODE_W, DIK_W},
    {SDL_SCANCODE_E, DIK_E},
    {SDL_SCANCODE_R, DIK_R},
    {SDL_SCANCODE_T, DIK_T},
    {SDL_SCANCODE_Y, DIK_Y},
    {SDL_SCANCODE_U, DIK_U},
    {SDL_SCANCODE_I, DIK_I},
    {SDL_SCANCODE_O, DIK_O},
    {SDL_SCANCODE_P, DIK_P},
    {SDL_SCANCODE_LEFTBRACKET, DIK_LBRACKET},
    {SDL_SCANCODE_RIGHTBRACKET, DIK_RBRACKET},
    {SDL_SCANCODE_RETURN, DIK_RETURN},
    {SDL_SCANCODE_LCTRL, DIK_LCONTROL},
    {SDL_SCANCODE_A, DIK_A},
    {SDL_SCANCODE_S, DIK_S},
    {SDL_SCANCODE_D, DIK_D},
    {SDL_SCANCODE_F, DIK_F},
    {SDL_SCANCODE_G, DIK_G},
    {SDL_SCANCODE_H, DIK_H},
    {SDL_SCANCODE_J, DIK_J},
    {SDL_SCANCODE_K, DIK_K},
    {SDL_SCANCODE_L, DIK_L},
    {SDL_SCANCODE_SEMICOLON, DIK_SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, DIK_APOSTROPHE},
    {SDL_SCANCODE_GRAVE, DIK_GRAVE},
    {SDL_SCANCODE_LSHIFT, DIK_LSHIFT},
    {SDL_SCANCODE_BACKSLASH, DIK_BACKSLASH},
    {SDL_SCANCODE_NONUSHASH, DIK_BACKSLASH},
    {SDL_SCANCODE_Z, DIK_Z},
    {SDL_SCANCODE_X, DIK_X},
    {SDL_SCANCODE_C, DIK_C},
    {SDL_SCANCODE_V, DIK_V},
    {SDL_SCANCODE_B, DIK_B},
    {SDL_SCANCODE_N, DIK_N},
    {SDL_SCANCODE_M, DIK_M},
    {SDL_SCANCODE_COMMA, DIK_COMMA},
    {SDL_SCANCODE_PERIOD, DIK_PERIOD},
    {SDL_SCANCODE_SLASH, DIK_SLASH},
    {SDL_SCANCODE_RSHIFT, DIK_RSHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, DIK_MULTIPLY},
    {SDL_SCANCODE_LALT, DIK_LMENU},
    {SDL_SCANCODE_SPACE, DIK_SPACE},
    {SDL_SCANCODE_CAPSLOCK, DIK_CAPITAL},
    {SDL_SCANCODE_F1, DIK_F1},
    {SDL_SCANCODE_F2, DIK_F2},
    {SDL_SCANCODE_F3, DIK_F3},
    {SDL_SCANCODE_F4, DIK_F4},
    {SDL_SCANCODE_F5, DIK_F5},
    {SDL_SCANCODE_F6, DIK_F6},
    {SDL_SCANCODE_F7, DIK_F7},
    {SDL_SCANCODE_F8, DIK_F8},
    {SDL_SCANCODE_F9, DIK_F9},
    {SDL_SCANCODE_F10, DIK_F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, DIK_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, DIK_SCROLL},
    {SDL_SCANCODE_KP_7, DIK_NUMPAD7},
    {SDL_SCANCODE_KP_8, DIK_NUMPAD8},
    {SDL_SCANCODE_KP_9, DIK_NUMPAD9},
    {SDL_SCANCODE_KP_MINUS, DIK_SUBTRACT},
    {SDL_SCANCODE_KP_4, DIK_NUMPAD4},
    {SDL_SCANCODE_KP_5, DIK_NUMPAD5},
    {SDL_SCANCODE_KP_6, DIK_NUMPAD6},
    {SDL_SCANCODE_KP_PLUS, DIK_ADD},
    {SDL_SCANCODE_KP_1, DIK_NUMPAD1},
    {SDL_SCANCODE_KP_2, DIK_NUMPAD2},
    {SDL_SCANCODE_KP_3, DIK_NUMPAD3},
    {SDL_SCANCODE_KP_0, DIK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, DIK_DECIMAL},
    {SDL_SCANCODE_NONUSBACKSLASH, DIK_OEM_102},
    {SDL_SCANCODE_F11, DIK_F11},
    {SDL_SCANCODE_F12, DIK_F12},
    {SDL_SCANCODE_F13, DIK_F13},
    {SDL_SCANCODE_F14, DIK_F14},
    {SDL_SCANCODE_F15, DIK_F15},
    {SDL_SCANCODE_INTERNATIONAL2, DIK_KANA},
    {SDL_SCANCODE_INTERNATIONAL1, DIK_ABNT_C1},
    {SDL_SCANCODE_INTERNATIONAL4, DIK_CONVERT},
    {SDL_SCANCODE_INTERNATIONAL5, DIK_NOCONVERT},
    {SDL_SCANCODE_INTERNATIONAL3, DIK_YEN},
    {SDL_SCANCODE_KP_EQUALS, DIK_NUMPADEQUALS},
    {SDL_SCANCODE_AUDIOPREV, DIK_PREVTRACK},
    {SDL_SCANCODE_STOP, DIK_STOP},
    {SDL_SCANCODE_AUDIONEXT, DIK_NEXTTRACK},
    {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
    {SDL_SCANCODE_RCTRL, DIK_RCONTROL},
    {SDL_SCANCODE_MUTE, DIK_MUTE},
    {SDL_SCANCODE_CALCULATOR, DIK_CALCULATOR},
    {SDL_SCANCODE_AUDIOPLAY, DIK_PLAYPAUSE},
    {SDL_SCANCODE_AUDIOSTOP, DIK_MEDIASTOP},
    {SDL_SCANCODE_VOLUMEDOWN, DIK_VOLUMEDOWN},
    {SDL_SCANCODE_VOLUMEUP, DIK_VOLUMEUP},
    {SDL_SCANCODE_AC_HOME, DIK_WEBHOME},
    {SDL_SCANCODE_KP_COMMA, DIK_NUMPADCOMMA},
    {SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE},
    {SDL_SCANCODE_PRINTSCREEN, DIK_SYSRQ},
    {SDL_SCANCODE_SYSREQ, DIK_SYSRQ},
    {SDL_SCANCODE_RALT, DIK_RMENU},
    {SDL_SCANCODE_PAUSE, DIK_PAUSE},
    {SDL_SCANCODE_HOME, DIK_HOME},
    {SDL_SCANCODE_UP, DIK_UP},
    {SDL_SCANCODE_PAGEUP, DIK_PRIOR},
    {SDL_SCANCODE_LEFT, DIK_LEFT},
    {SDL_SCANCODE_RIGHT, DIK_RIGHT},
    {SDL_SCANCODE_END, DIK_END},
    {SDL_SCANCODE_DOWN, DIK_DOWN},
    {SDL_SCANCODE_PAGEDOWN, DIK_NEXT},
    {SDL_SCANCODE_INSERT, DIK_INSERT},
    {SDL_SCANCODE_DELETE, DIK_DELETE},
    {SDL_SCANCODE_LGUI, DIK_LWIN},
    {SDL_SCANCODE_RGUI, DIK_RWIN},
    {SDL_SCANCODE_APPLICATION, DIK_APPS},
    {SDL_SCANCODE_POWER, DIK_POWER},
    {SDL_SCANCODE_SLEEP, DIK_SLEEP},
    {SDL_SCANCODE_AC_SEARCH, DIK_WEBSEARCH},
    {SDL_SCANCODE_AC_BOOKMARKS, DIK_WEBFAVORITES},
    {SDL_SCANCODE_AC_REFRESH, DIK_WEBREFRESH},
    {SDL_SCANCODE_AC_STOP, DIK_WEBSTOP},
    {SDL_SCANCODE_AC_FORWARD, DIK_WEBFORWARD},
    {SDL_SCANCODE_AC_BACK, DIK_WEBBACK},
    {SDL_SCANCODE_COMPUTER, DIK_MYCOMPUTER},
    {SDL_SCANCODE_MAIL, DIK_MAIL},
    {SDL_SCANCODE_MEDIASELECT, DIK_MEDIASELECT},
};

// keys_ and the change arrays are indexed by SDL scancode and sized PLATFORM_SCANCODE_COUNT, so
// every table entry indexes inside them.
static_assert(SDL_NUM_SCANCODES <= PLATFORM_SCANCODE_COUNT, "every scancode has its place in the key state");

// Chooses the expected data size, the capabilities reported and which branch of Acquire and
// GetDeviceState runs.
enum class Kind { Keyboard, Mouse };

// A key or button of a device that is read by state, once a frame: the changes made since the
// last read are shown one read at a time, so that a press and release in between (a tap, a
// touchpad's click) read as pressed now and released next time instead of not at all.
class ShownControl {
public:
    // Changes made so far are nobody's: the next read shows the control as it stands.
    void Take(uint64_t changes) { changesShown_ = changes; }
    // Every change flips the control, so the state it had `waiting` changes ago is the present
    // one when `waiting` is even and the other one when it is odd. The state shown is worked out
    // that way from the present one, never remembered from the reads before: whatever is dropped,
    // a read shows a state the control really had, and once nothing waits, the state it has.
    bool Read(uint64_t changes, bool held)
    {
        // A count not above the last shown one leaves nothing waiting, so the read shows the
        // present state.
        uint64_t waiting = changes > changesShown_ ? changes - changesShown_ : 0;
        // Too many waiting: the oldest go in pairs, a whole tap (or a held key's let-go and press
        // again) at a time, so that no press is shown without the release that followed it.
        if (waiting > kChangesKept) waiting -= (waiting - kChangesKept + 1) / 2 * 2;
        // One waiting change is shown by this read. Example of a tap between reads, with the key
        // now up (held false): waiting 2 becomes 1, which is odd, so the read returns true
        // (pressed). The next read has waiting 1, which becomes 0, and returns false. Trimming,
        // from 11 waiting: (11-8+1)/2*2 = 4 dropped, leaving 7, then 6 after this line, which is
        // even, so the read shows the present state.
        if (waiting > 0) --waiting;
        // Every change except the `waiting` still to come counts as shown from now on.
        changesShown_ = changes - waiting;
        return (waiting % 2 == 0) == held;
    }

private:
    // After trimming, at most this many changes wait. Trimming drops an even number, so the parity
    // and thus the present state stay right.
    static constexpr uint64_t kChangesKept = 8;
    uint64_t changesShown_ = 0;
};

// One class serves both the keyboard and the mouse; kind_ picks the size, the capabilities and the
// read path.
class Device : public RefCounted<IDirectInputDevice7A> {
public:
    explicit Device(Kind kind) : kind_(kind) {}
    // A mouse destroyed while still holding the pointer hands it back to the window.
    ~Device() override { LetPointerGo(); }

    // The format must be set before Acquire, and cannot change while the device is acquired.
    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override
    {
        if (!format) return DIERR_INVALIDPARAM;
        if (acquired_) return DIERR_ACQUIRED;
        DWORD want = kind_ == Kind::Keyboard ? 256 : sizeof(DIMOUSESTATE);
        if (format->dwDataSize != want) {
            PlatformTrace("dinput: unsupported data format for this device\n");
            return DIERR_INVALIDPARAM;
        }
        formatSet_ = true;
        return DI_OK;
    }
    // The window must be one the platform knows as an SDL window. Exactly one of
    // exclusive/non-exclusive and exactly one of foreground/background must be given.
    HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) override
    {
        if (!hwnd || !PlatformSdlWindow(hwnd)) return DIERR_INVALIDPARAM;
        bool excl = flags & DISCL_EXCLUSIVE, nonExcl = flags & DISCL_NONEXCLUSIVE;
        bool fore = flags & DISCL_FOREGROUND, back = flags & DISCL_BACKGROUND;
        if (excl == nonExcl || fore == back) return DIERR_INVALIDPARAM;
        // An exclusive background keyboard is refused by DirectInput as well.
        if (kind_ == Kind::Keyboard && excl && back) return DIERR_INVALIDPARAM;
        hwnd_ = hwnd;
        foreground_ = fore;
        exclusive_ = excl;
        return DI_OK;
    }
    // Acquire works without SetCooperativeLevel: hwnd_ stays null and foreground_ false, so no
    // foreground check applies and the pointer is never captured.
    HRESULT Acquire() override
    {
        if (!formatSet_) return DIERR_INVALIDPARAM;
        if (foreground_ && hwnd_ && GetForegroundWindow() != hwnd_) return DIERR_OTHERAPPHASPRIO;
        // A second Acquire returns S_FALSE and does not take the counts again, so changes since
        // the first acquire still show.
        if (acquired_) return S_FALSE;
        acquired_ = true;
        // Keys, motion and clicks changed before the acquire belong to nobody.
        if (kind_ == Kind::Keyboard) {
            // Marking the present counts as taken keeps a key pressed before the acquire from
            // replaying as a fresh press; only scancodes listed in the table are tracked.
            uint64_t changes[PLATFORM_SCANCODE_COUNT];
            PlatformKeyboardScancodeChanges(changes);
            for (const ScancodeDik& e : kScancodeTable) keys_[e.scancode].Take(changes[e.scancode]);
        } else {
            int dx, dy, wheel;
            // The motion and wheel gathered so far are thrown away so the first read starts from
            // zero.
            PlatformTakeMouseMotion(dx, dy, wheel);
            uint64_t changes[3];
            PlatformMouseButtonChanges(changes);
            for (int i = 0; i < 3; ++i) buttons_[i].Take(changes[i]);
            // An exclusive mouse owns the pointer: hidden, held in the window, moving past its
            // edges, until it is unacquired or the window loses the foreground.
            if (exclusive_ && foreground_) {
                PlatformSetMouseCapture(hwnd_, true);
                holdsPointer_ = true;
            }
        }
        return DI_OK;
    }
    // The pointer is released here too, so Acquire and Unacquire pair up the capture.
    HRESULT Unacquire() override
    {
        if (!acquired_) return DI_NOEFFECT;
        acquired_ = false;
        LetPointerGo();
        return DI_OK;
    }
    // Losing the foreground unacquires the device and returns DIERR_INPUTLOST. The caller must
    // Acquire again, which takes the counts afresh, so changes made while the window was in the
    // background are dropped.
    HRESULT GetDeviceState(DWORD size, LPVOID data) override
    {
        if (!data) return DIERR_INVALIDPARAM;
        if (!acquired_) return DIERR_NOTACQUIRED;
        if (foreground_ && hwnd_ && GetForegroundWindow() != hwnd_) {
            acquired_ = false;
            LetPointerGo();
            return DIERR_INPUTLOST;
        }
        if (kind_ == Kind::Keyboard) {
            if (size != 256) return DIERR_INVALIDPARAM;
            uint8_t* out = static_cast<uint8_t*>(data);
            // Every byte starts released; only DIK codes reached from the table can be set, and
            // 0x80 is the pressed bit.
            std::memset(out, 0, 256);
            uint64_t changes[PLATFORM_SCANCODE_COUNT];
            PlatformKeyboardScancodeChanges(changes);
            const uint8_t* keys = PlatformKeyboardScancodes();
            for (const ScancodeDik& e : kScancodeTable)
                if (keys_[e.scancode].Read(changes[e.scancode], keys[e.scancode] != 0)) out[e.dik] = 0x80;
            return DI_OK;
        }
        if (size != sizeof(DIMOUSESTATE)) return DIERR_INVALIDPARAM;
        DIMOUSESTATE state{};
        int dx = 0, dy = 0, wheel = 0;
        // Taking the motion consumes it, so each read reports the movement since the previous read
        // or acquire.
        PlatformTakeMouseMotion(dx, dy, wheel);
        state.lX = dx;
        state.lY = dy;
        state.lZ = wheel;
        const uint32_t held = PlatformMouseButtons();
        uint64_t changes[3];
        PlatformMouseButtonChanges(changes);
        // Bit i of the held mask is button i: a mask of 0b101 shows buttons 0 and 2 held, before
        // the change replay in Read may show an older state.
        for (int i = 0; i < 3; ++i) state.rgbButtons[i] = buttons_[i].Read(changes[i], (held >> i & 1) != 0) ? 0x80 : 0;
        std::memcpy(data, &state, sizeof state);
        return DI_OK;
    }
    // The reported values are fixed per kind and do not depend on acquisition or format.
    HRESULT GetCapabilities(DIDEVCAPS* caps) override
    {
        if (!caps) return DIERR_INVALIDPARAM;
        caps->dwDevType = kind_ == Kind::Keyboard ? DIDEVTYPE_KEYBOARD : DIDEVTYPE_MOUSE;
        caps->dwAxes = kind_ == Kind::Keyboard ? 0 : 3;
        caps->dwButtons = kind_ == Kind::Keyboard ? 128 : 3;
        caps->dwPOVs = 0;
        caps->dwFlags = 1;
        return DI_OK;
    }
    // Every property call fails, whatever GUID it names.
    HRESULT SetProperty(const GUID*, const DIPROPHEADER* header) override
    {
        if (!header) return DIERR_INVALIDPARAM;
        PlatformTrace("dinput: properties are only for joysticks, and none is attached\n");
        return DIERR_INVALIDPARAM;
    }
    // Reads come from platform state kept up to date elsewhere, so polling has nothing to do.
    HRESULT Poll() override { return acquired_ ? DI_NOEFFECT : DIERR_NOTACQUIRED; }

private:
    // holdsPointer_ makes this a no-op once released, so the destructor, Unacquire and a lost
    // foreground can each call it.
    void LetPointerGo()
    {
        if (!holdsPointer_) return;
        holdsPointer_ = false;
        PlatformSetMouseCapture(hwnd_, false);
    }

    Kind kind_;
    ShownControl keys_[PLATFORM_SCANCODE_COUNT];
    ShownControl buttons_[3];
    bool holdsPointer_ = false;
    HWND hwnd_ = nullptr;
    bool foreground_ = false;
    bool exclusive_ = false;
    bool formatSet_ = false;
    bool acquired_ = false;
};

// The root object: it hands out keyboard and mouse devices and lists them.
class DirectInput : public RefCounted<IDirectInput7A> {
public:
    // *out is cleared first, so every failure leaves it null. Both accepted interface ids get the
    // same object, cast to the version 7 interface.
    HRESULT CreateDeviceEx(REFGUID guid, REFIID iid, LPVOID* out, IUnknown* outer) override
    {
        if (!out) return DIERR_INVALIDPARAM;
        *out = nullptr;
        if (outer) return DIERR_INVALIDPARAM;
        if (iid != IID_IDirectInputDevice7A && iid != IID_IDirectInputDevice2A) return DIERR_NOINTERFACE;
        if (guid == GUID_SysKeyboard)
            *out = static_cast<IDirectInputDevice7A*>(new Device(Kind::Keyboard));
        else if (guid == GUID_SysMouse)
            *out = static_cast<IDirectInputDevice7A*>(new Device(Kind::Mouse));
        else
            return DIERR_DEVICENOTREG;
        return DI_OK;
    }
    // A devType of 0 lists the keyboard and then the mouse; any other type lists nothing but still
    // returns DI_OK. The one instance record is reused, so the second entry overwrites the first's
    // fields.
    HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID context, DWORD) override
    {
        if (!callback) return DIERR_INVALIDPARAM;
        DIDEVICEINSTANCEA instance{};
        instance.dwSize = sizeof instance;
        if (devType == 0 || devType == DIDEVTYPE_KEYBOARD) {
            instance.guidInstance = instance.guidProduct = GUID_SysKeyboard;
            instance.dwDevType = DIDEVTYPE_KEYBOARD;
            std::strcpy(instance.tszInstanceName, "Keyboard");
            std::strcpy(instance.tszProductName, "Keyboard");
            if (callback(&instance, context) == DIENUM_STOP) return DI_OK;
        }
        if (devType == 0 || devType == DIDEVTYPE_MOUSE) {
            instance.guidInstance = instance.guidProduct = GUID_SysMouse;
            instance.dwDevType = DIDEVTYPE_MOUSE;
            std::strcpy(instance.tszInstanceName, "Mouse");
            std::strcpy(instance.tszProductName, "Mouse");
            if (callback(&instance, context) == DIENUM_STOP) return DI_OK;
        }
        return DI_OK;
    }
};

}  // namespace

// A linear search of the table: for a scancode it returns the first DIK listed, or 0 when the
// scancode is not in the table.
int PlatformDikFromScancode(int scancode)
{
    for (const ScancodeDik& e : kScancodeTable)
        if (e.scancode == scancode) return e.dik;
    return 0;
}

// Any version up to DIRECTINPUT_VERSION is accepted; only the version 7 root interface can be
// created.
HRESULT DirectInputCreateEx(HINSTANCE, DWORD version, REFIID iid, LPVOID* out, IUnknown* outer)
{
    if (!out) return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (outer) return DIERR_INVALIDPARAM;
    if (version > DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
    if (iid != IID_IDirectInput7A) return DIERR_NOINTERFACE;
    *out = static_cast<IDirectInput7A*>(new DirectInput);
    return DI_OK;
}
