/*
 * Polls keyboard, mouse and up to two joysticks through DirectInput and turns the raw device
 * states into the shared state in g_input. InitInput must run first: it creates the DirectInput
 * object, enumerates joysticks, then creates the keyboard and mouse. PollInput is then called once
 * per frame and feeds ProcessInputStates. That step works out per-key presses, adds up mouse
 * movement and queues button events in a 20-slot ring. Callers drain the ring with PopMouseEvent,
 * take the summed movement with ReadMouseDelta, and end with ShutdownInput.
 */
#include "skerrow/Src/Input.h"

#include <cstring>

#include "skerrow/Src/Graphics/Graphics.h"
#include "skerrow/Src/Log.h"

InputState g_input;

namespace {

BOOL CALLBACK AddJoystick(LPCDIDEVICEINSTANCEA instance, LPVOID)
{
    // The table has two joystick slots; once both are filled the enumeration is told to stop.
    if (g_input.joystickCount >= 2) return DIENUM_STOP;
    LPDIRECTINPUTDEVICE2A device = nullptr;
    // A device that cannot be created is skipped, and enumeration goes on to the next instance.
    if (FAILED(g_input.input->CreateDeviceEx(instance->guidInstance, IID_IDirectInputDevice2A,
                                             reinterpret_cast<LPVOID*>(&device), nullptr)))
        return DIENUM_CONTINUE;
    LogMessage("    Joystick has been found: %s\n", instance->tszProductName);
    LogMessage("    Joystick's type: 0x%x\n", static_cast<unsigned>(instance->dwDevType));
    DIDEVCAPS caps{};
    caps.dwSize = sizeof caps;
    device->GetCapabilities(&caps);
    LogMessage("    %d buttons available\n", static_cast<int>(caps.dwButtons));
    LogMessage("\n");
    JoystickRecord& j = g_input.joysticks[g_input.joystickCount++];
    j.device = device;
    j.instance = instance->guidInstance;
    j.buttons = static_cast<int32_t>(caps.dwButtons);
    // Stopping as soon as the second slot is filled keeps joystickCount from ever passing 2.
    return g_input.joystickCount < 2 ? DIENUM_CONTINUE : DIENUM_STOP;
}

// Gives each joystick the standard joystick data format and scales its X and Y axes to -10..10.
// The device dead zone is set to 1000, which DirectInput reads in units of 1/10000 of the range,
// so the zone is 10%.
void PrepareJoystick(const JoystickRecord& j, HWND window, int exclusive)
{
    j.device->Unacquire();
    j.device->SetDataFormat(&c_dfDIJoystick);
    j.device->SetCooperativeLevel(window, DISCL_FOREGROUND | (exclusive ? DISCL_EXCLUSIVE : DISCL_NONEXCLUSIVE));
    j.device->Acquire();
    // The values are byte offsets into the standard joystick state: 0 is lX and 4 is lY.
    for (DWORD axis : {0u, 4u}) {  // X and Y
        DIPROPRANGE range{};
        range.diph.dwSize = sizeof range;
        range.diph.dwHeaderSize = sizeof range.diph;
        range.diph.dwObj = axis;
        range.diph.dwHow = DIPH_BYOFFSET;
        range.lMin = -10;
        range.lMax = 10;
        j.device->SetProperty(MAKEDIPROP(DIPROP_RANGE), &range.diph);
    }
    DIPROPDWORD dead{};
    dead.diph.dwSize = sizeof dead;
    dead.diph.dwHeaderSize = sizeof dead.diph;
    dead.diph.dwHow = DIPH_DEVICE;
    dead.dwData = 1000;
    j.device->SetProperty(MAKEDIPROP(DIPROP_DEADZONE), &dead.diph);
}

}  // namespace

int InitInput(int exclusive)
{
    LogMessage("\nInit input devices...\n");
    // Every device is bound to whichever window is in the foreground at this call, and that window
    // is kept for the pointer helpers below.
    HWND window = GetForegroundWindow();
    HRESULT hr = DirectInputCreateEx(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput7A,
                                     reinterpret_cast<LPVOID*>(&g_input.input), nullptr);
    if (FAILED(hr)) {
        LogMessage("Failed to Init DirectInput\n");
        return 0;
    }
    g_input.joystickCount = 0;
    g_input.exclusive = exclusive;
    g_input.window = window;
    g_input.input->EnumDevices(DIDEVTYPE_JOYSTICK, AddJoystick, nullptr, DIEDFL_ATTACHEDONLY);
    // Joysticks are set up only after enumeration has finished, so joystickCount is final here.
    for (int i = 0; i < g_input.joystickCount; ++i) PrepareJoystick(g_input.joysticks[i], window, exclusive);
    hr = g_input.input->CreateDeviceEx(GUID_SysKeyboard, IID_IDirectInputDevice7A,
                                       reinterpret_cast<LPVOID*>(&g_input.keyboard), nullptr);
    if (FAILED(hr)) {
        MessageBoxA(nullptr, "aKeyboard Initialize Error!", nullptr, MB_ICONERROR);
        return 0;
    }
    g_input.keyboard->SetDataFormat(&c_dfDIKeyboard);
    // The keyboard is always non-exclusive; only the mouse and joysticks follow `exclusive`.
    g_input.keyboard->SetCooperativeLevel(window, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE);
    g_input.keyboard->Acquire();
    hr = g_input.input->CreateDeviceEx(GUID_SysMouse, IID_IDirectInputDevice7A,
                                       reinterpret_cast<LPVOID*>(&g_input.mouse), nullptr);
    if (FAILED(hr)) {
        MessageBoxA(nullptr, "Mouse Initialize Error!", nullptr, MB_ICONERROR);
        return 0;
    }
    // An early return leaves the devices created so far in g_input, and ShutdownInput still
    // releases them.
    if (FAILED(g_input.mouse->SetDataFormat(&c_dfDIMouse))) return 0;
    hr = g_input.mouse->SetCooperativeLevel(window,
                                            DISCL_FOREGROUND | (exclusive ? DISCL_EXCLUSIVE : DISCL_NONEXCLUSIVE));
    // A failed cooperative level is only logged, and the mouse is still acquired.
    if (FAILED(hr)) LogMessage("Mouse Change Cooperative Level %s\n", GetDDErrorName(hr));
    g_input.mouse->Acquire();
    return 1;
}

void ShutdownInput()
{
    for (int i = 0; i < g_input.joystickCount; ++i) g_input.joysticks[i].device->Release();
    g_input.joystickCount = 0;
    if (g_input.mouse) g_input.mouse->Release();
    if (g_input.keyboard) g_input.keyboard->Release();
    if (g_input.input) g_input.input->Release();
    g_input.mouse = g_input.keyboard = nullptr;
    g_input.input = nullptr;
}

void AcquireInput(int acquire)
{
    // Slot 0 is the mouse and the joysticks follow it, so 1 + joystickCount covers exactly the
    // devices in use. The keyboard is not here because PollInput acquires it again on every poll.
    LPDIRECTINPUTDEVICE7A devices[3] = {g_input.mouse, g_input.joysticks[0].device, g_input.joysticks[1].device};
    for (int i = 0; i < 1 + g_input.joystickCount; ++i) {
        if (!devices[i]) continue;
        if (acquire)
            devices[i]->Acquire();
        else
            devices[i]->Unacquire();
    }
}

void PushMouseEvent(int32_t code)
{
    // Full when the slot after the write index is the read index, so the ring holds at most 19
    // events. A new event is dropped while the ring is full, and older ones are kept.
    int32_t next = (g_input.writeIndex + 1) % 20;
    if (next == g_input.readIndex) return;
    MouseEvent& e = g_input.ring[g_input.writeIndex];
    e.code = code;
    // Each event carries the movement summed since the last ReadMouseDelta, not a screen position,
    // cut to 16 bits.
    e.x = static_cast<int16_t>(g_input.mouseX);
    e.y = static_cast<int16_t>(g_input.mouseY);
    e.wheel = static_cast<int16_t>(g_input.mouseWheel);
    g_input.writeIndex = next;
}

void PopMouseEvent(MouseEvent* out)
{
    if (!out) return;
    // When the ring is empty the caller gets a zeroed event.
    if (g_input.readIndex == g_input.writeIndex) {
        *out = MouseEvent{};
        return;
    }
    *out = g_input.ring[g_input.readIndex];
    g_input.readIndex = (g_input.readIndex + 1) % 20;
}

void ReadMouseDelta(int32_t* x, int32_t* y, int32_t* wheel)
{
    if (x) *x = g_input.mouseX;
    if (y) *y = g_input.mouseY;
    if (wheel) *wheel = g_input.mouseWheel;
    // Reading also resets the sums, so each call gives the movement since the previous one.
    g_input.mouseX = g_input.mouseY = g_input.mouseWheel = 0;
}

int ReadPointerPosition(int32_t* x, int32_t* y)
{
    POINT p{};
    // Gives 0 before InitInput has stored a window, or when the cursor cannot be mapped into its
    // client area.
    if (!g_input.window || !GetCursorPos(&p) || !ScreenToClient(g_input.window, &p)) return 0;
    if (x) *x = p.x;
    if (y) *y = p.y;
    return 1;
}

void PlacePointer(int32_t x, int32_t y)
{
    POINT p{x, y};
    if (g_input.window && ClientToScreen(g_input.window, &p)) SetCursorPos(p.x, p.y);
}

void ProcessInputStates(const uint8_t* keys, const DIMOUSESTATE* mouse, uint32_t now)
{
    if (keys) {
        std::memcpy(g_input.keys, keys, 256);
        for (int k = 0; k < 256; ++k) {
            // A key counts as pressed only when its high bit is set and its byte differs from the
            // last poll. For example 0x00 then 0x80 gives 1, and 0x80 twice gives 0. This is why
            // PollInput's reuse of the old keys after a failed read yields no presses.
            g_input.pressed[k] = (g_input.keys[k] & 0x80) && g_input.keys[k] != g_input.previousKeys[k] ? 1 : 0;
            g_input.previousKeys[k] = g_input.keys[k];
        }
    }
    if (!mouse) return;
    g_input.mouseX += mouse->lX;
    g_input.mouseY += mouse->lY;
    g_input.mouseWheel += mouse->lZ;
    const bool left = mouse->rgbButtons[0] & 0x80, leftBefore = g_input.previousMouse.rgbButtons[0] & 0x80;
    if (left && !leftBefore) {
        // The unsigned subtraction stays correct when the tick count wraps. hasLeftPress stops the
        // very first press from being taken as a double click against a zero time.
        PushMouseEvent(g_input.hasLeftPress && now - g_input.lastLeftPress < kLeftDoubleMs ? MOUSE_LEFT_DOUBLE
                                                                                           : MOUSE_LEFT_DOWN);
        g_input.lastLeftPress = now;
        g_input.hasLeftPress = 1;
    } else if (!left && leftBefore) {
        PushMouseEvent(MOUSE_LEFT_UP);
    }
    g_input.leftHeld = left;
    const bool right = mouse->rgbButtons[1] & 0x80, rightBefore = g_input.previousMouse.rgbButtons[1] & 0x80;
    if (right && !rightBefore) {
        PushMouseEvent(g_input.hasRightPress && now - g_input.lastRightPress < kRightDoubleMs ? MOUSE_RIGHT_DOUBLE
                                                                                              : MOUSE_RIGHT_DOWN);
        g_input.lastRightPress = now;
        g_input.hasRightPress = 1;
    } else if (!right && rightBefore) {
        PushMouseEvent(MOUSE_RIGHT_UP);
    }
    g_input.rightHeld = right;
    g_input.previousMouse = *mouse;
}

void PollInput()
{
    // A single timestamp is used for the whole poll, so both buttons are timed against the same
    // moment.
    const uint32_t now = GetTickCount();
    uint8_t keys[256];
    bool haveKeys = false;
    if (g_input.keyboard) {
        g_input.keyboard->Acquire();
        // A failed read keeps the previous state.
        haveKeys = SUCCEEDED(g_input.keyboard->GetDeviceState(256, keys));
    }
    if (!haveKeys) std::memcpy(keys, g_input.keys, 256);
    DIMOUSESTATE mouse{};
    bool haveMouse = false;
    if (g_input.mouse) {
        HRESULT hr = g_input.mouse->GetDeviceState(sizeof mouse, &mouse);
        // After lost input the mouse is acquired again and read again until a read no longer
        // reports loss or acquiring fails.
        while (hr == DIERR_INPUTLOST) {
            if (FAILED(g_input.mouse->Acquire())) break;
            hr = g_input.mouse->GetDeviceState(sizeof mouse, &mouse);
        }
        if (SUCCEEDED(hr)) {
            haveMouse = true;
        } else if (hr != DIERR_INPUTLOST) {
            // Any other failure clears the summed movement. When input stays lost because
            // acquiring failed, the sums are kept.
            g_input.mouseX = g_input.mouseY = g_input.mouseWheel = 0;
        }
    }
    // When the mouse read failed, only the keyboard is processed and the previous mouse buttons
    // stay as the reference.
    ProcessInputStates(keys, haveMouse ? &mouse : nullptr, now);
}

// Gives the raw 0x80 bit rather than 1, so callers should test for nonzero.
int IsKeyHeld(int key) { return key >= 0 && key < 256 ? g_input.keys[key] & 0x80 : 0; }
int WasKeyPressed(int key) { return key >= 0 && key < 256 ? g_input.pressed[key] : 0; }

int FirstKeyDown()
{
    for (int k = 0; k < 255; ++k)
        if (g_input.pressed[k]) return k;
    return 0;
}
