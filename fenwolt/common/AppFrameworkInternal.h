// What the application framework's own files share and nothing else includes: the count of
// pauses behind Ready. The framework is in files by topic: AppFramework.cpp (construction,
// creation of the window, error boxes, media files), AppDevices.cpp (the table of adapters,
// devices and modes, the depth buffer choice), AppDeviceLifetime.cpp (device creation, reset,
// loss and the window/full-screen switch), AppDeviceDialog.cpp (the device dialog of Ctrl+F2)
// and AppMessageLoop.cpp (the message loop, frame pacing, pausing and the window's messages).
#pragma once

#include "platform/win32/win32.h"

namespace appframework {

// Shared by every caller of Pause: Ready holds exactly while nobody has paused.
extern int g_pauseCount;

// Where a switch of mode or size ends: frames start again unless somebody paused them (the device
// dialog switches to the window inside its pause, and the window is then painted on exposure
// until the dialog closes).
inline BOOL NobodyPaused() { return g_pauseCount == 0; }

}  // namespace appframework
