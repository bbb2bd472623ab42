// The Skerrow process entry.
#include <cstdio>
#include <exception>
#include <new>

#include "platform/winmm/mmsystem.h"
#include "skerrow/Src/Graphics/Graphics.h"
#include "skerrow/Src/Input.h"
#include "skerrow/Src/Log.h"
#include "skerrow/Src/ResourceLocator.h"
#include "skerrow/Src/Tables.h"
#include "skerrow/Src/game/App.h"
#include "skerrow/Src/game/DataSetCheck.h"
#include "skerrow/Src/game/Resources.h"
#include "skerrow/Src/game/Screens.h"
#include "skerrow/Src/Sound/SoundEngine.h"

namespace {

int RunGame(HINSTANCE instance, int showCommand)
{
    g_app.screenWidth = 640;
    g_app.screenHeight = 480;
    g_clipScreenWidth = 640;
    g_clipScreenHeight = 480;
    AddSearchPath("Ombrelit.dat", "DATA\\", 3);
    AddSearchPath("Ombrelit.lng", "LANG\\", 3);
    // Before any window: a data set the game cannot run on is told in a box of its own, not
    // shown as a black or empty screen.
    std::string fault;
    if (!CheckDataSet(&fault)) {
        MessageBoxA(nullptr, fault.c_str(), "Ombrelit QRN", MB_OK | MB_ICONERROR);
        return -1;
    }
    ClearLeftTemporaries();
    LoadSettings();
    BuildStartupTables();
    LoadStrings();
    g_app.fullscreen = g_settings.fullscreen;
    g_app.soundEnabled = g_settings.soundEnable;
    g_app.loadResources = LoadResources;
    g_app.loadGameSprites = LoadGameSprites;
    g_app.releaseGameSprites = ReleaseGameSprites;
    g_app.initSound = InitGameSound;
    RegisterWindowClass(instance);
    CreateMainWindow(instance, showCommand);
    // Our own window: the foreground one may belong to another program.
    if (g_app.mainWindow) MoveWindow(g_app.mainWindow, 0, 0, 800, 600, TRUE);
    timeBeginPeriod(1);
    SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
    SetCursor(nullptr);
    if (!InitDirectX(g_app.fullscreen)) return -1;
    // Without a sound device the game is still a game: it plays silent (the failure is logged).
    InitSound();
    InstallScreens();
    g_firstScreen = &g_menuScreenInstance;
    InitGame();

    MSG msg{};
    while (!g_app.quit) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!GetMessageA(&msg, nullptr, 0, 0)) return static_cast<int>(msg.wParam);
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else if (g_app.active) {
            RunFrame();
        } else {
            WaitMessage();
        }
    }
    Graphics::Shutdown();
    SaveSettings();
    // After the settings, which read the volumes from the engine.
    ReleaseSoundEngine();
    ShutdownInput();
    // The ordinary way out ends with the code given to PostQuitMessage, not with the parameter
    // of whatever message happened to be dispatched last (a key code after Escape).
    return 0;
}

// A player told what happened, in the log as well, and the program ended with a failure.
int EndWith(const char* message)
{
    LogMessage("%s\n", message);
    // The music's timer must not go on filling a stream while the process ends.
    ReleaseSoundEngine();
    MessageBoxA(g_app.mainWindow, message, "Ombrelit QRN", MB_OK | MB_ICONERROR);
    return -1;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    if (!CheckSingleInstance("Ombrelit.exe running")) return 0;
    OpenLog();
    // The loaders refuse what they have no memory for where the game can go on without it (a
    // sound, the music); what is left (the tables, every picture and the font, a level's grid)
    // cannot be done without, and a refusal there ends the game plainly instead of aborting it.
    try {
        return RunGame(instance, showCommand);
    } catch (const std::bad_alloc&) {
        return EndWith("Ombrelit QRN has run out of memory and must end.\n\nClose other programs, or give the "
                       "game more memory, then start it again.");
    } catch (const std::exception& e) {
        char message[512];
        std::snprintf(message, sizeof message, "Ombrelit QRN cannot go on: %s.", e.what());
        return EndWith(message);
    }
}
