// Process entry: the application object is built here, at start-up, rather than by static
// construction, so that file, COM and sound set-up run after the platform is ready.
#include "fenwolt/Game/DataSetCheck.h"
#include "fenwolt/Game/GameApp.h"

#include <new>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    try {
        // Without the files it cannot be played with, the game says which and goes no further.
        if (!DataSetUsable()) return 1;
        ConstructTheApp();
        // A start that failed has told the player why in its message box; the exit says it failed.
        const int exitCode = SUCCEEDED(TheApp.Create(instance)) ? TheApp.Run() : 1;
        DestroyTheApp();
        return exitCode;
    } catch (const std::bad_alloc&) {
        // Memory refused where the game has no way on without it (a picture being decoded, a
        // table growing; a shell's `ulimit -v`): said as the framework says its own lack of
        // memory, and a failure status, instead of an abort. The application is left as the
        // refusal found it, half way through something: the process ends next.
        AppFramework::TellFatal(GAME_TITLE, E_OUTOFMEMORY);
        return 1;
    }
}
