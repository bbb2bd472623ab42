/*
 * Implements the front-end bench: SetUp copies the language texts into the scratch folder and
 * resets input and front-end globals, so each test starts on screen 0 with no popup, text entry or
 * confirm box open. Input helpers set the platform's key and mouse state, then Pump sends the
 * queued window messages through the window procedure. Sprite queries look up a handle. RunFor
 * steps the update handler, and RecordScreenMessages installs a handler that logs each message and
 * the sprite under the mouse.
 */
#include "input_support.h"

#include "fenwolt/Game/Engine/Fade.h"
#include "fenwolt/Game/FrontEnd/ConfirmBox.h"
#include "fenwolt/Game/FrontEnd/Intro.h"
#include "fenwolt/Game/FrontEnd/Loading.h"
#include "fenwolt/Game/FrontEnd/Options.h"
#include "fenwolt/Game/FrontEnd/TextEntry.h"
#include "fenwolt/Game/GameApp.h"
#include "fenwolt/Game/Engine/Sprites.h"
#include "platform/win32/detail.h"

#include <filesystem>

std::vector<int32_t> FrontEndInputTest::messages;
std::vector<SpriteHandle> FrontEndInputTest::hits;

namespace {
void Recorder(int32_t message)
{
    FrontEndInputTest::messages.push_back(message);
    FrontEndInputTest::hits.push_back(HitTestSprites());
}
}  // namespace

void FrontEndInputTest::SetUp()
{
    const std::filesystem::path data = DataSetDir();
    std::error_code ec;
    // The error_code overload reports a failed copy in ec, which is not checked, so SetUp goes on
    // either way.
    for (const char* file : {"english.txt", "lang.txt"}) std::filesystem::copy_file(data / file, dir.Path() / file, ec);
    std::filesystem::create_directories(dir.Path() / "saves");
    platform_detail::ResetInputState();
    EngineAppTest::SetUp();
    // A fatal failure in the base set-up ends here, before any front-end global is touched.
    if (HasFatalFailure()) return;
    // Messages left from start-up are taken first, so none of them reach the state reset below.
    DrainMessages();
    CurrentScreenId = 0;
    PopupOpen = false;
    TextEntryRunning = false;
    TextEntry.editedSprite = SPRITE_NONE;
    ConfirmBox.kind = 0;
    Loading = LoadingState{0.f, 0, 0, 0, 10.f};
    Intro.titleCountdown = INTRO_TITLE_SECONDS;
    messages.clear();
    hits.clear();
}

void FrontEndInputTest::TearDown()
{
    SetScreenBuilder(ScreenId::Match, nullptr);
    platform_detail::ResetInputState();
    TextEntryRunning = false;
    ConfirmBox.kind = 0;
    FadeTimer = 0.f;
    EngineAppTest::TearDown();
}

void FrontEndInputTest::Pump()
{
    MSG msg;
    // Returns once the queue is empty, so each input helper comes back only after its messages
    // have been handled.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void FrontEndInputTest::KeyDown(int vk)
{
    platform_detail::InjectKey(vk, true);
    Pump();
}

void FrontEndInputTest::KeyUp(int vk)
{
    platform_detail::InjectKey(vk, false);
    Pump();
}

void FrontEndInputTest::Key(int vk)
{
    KeyDown(vk);
    KeyUp(vk);
}

void FrontEndInputTest::MoveTo(int x, int y)
{
    platform_detail::InjectMouseMove(x, y);
    Pump();
}

void FrontEndInputTest::LeftDown(int x, int y)
{
    // The move comes first, so the button message finds the pointer already over the target.
    MoveTo(x, y);
    platform_detail::InjectMouseButton(0, true);
    Pump();
}

void FrontEndInputTest::LeftUp(int x, int y)
{
    MoveTo(x, y);
    platform_detail::InjectMouseButton(0, false);
    Pump();
}

void FrontEndInputTest::Click(int x, int y)
{
    LeftDown(x, y);
    LeftUp(x, y);
}

int FrontEndInputTest::CentreX(unsigned handle)
{
    const Sprite* s = SpriteAt(handle);
    // A rectangle from 100 to 201 gives (301)/2 = 150. A missing sprite gives -1, so ClickSprite
    // then clicks at (-1, -1).
    return s ? (int)(s->ScreenRect.left + s->ScreenRect.right) / 2 : -1;
}

int FrontEndInputTest::CentreY(unsigned handle)
{
    const Sprite* s = SpriteAt(handle);
    return s ? (int)(s->ScreenRect.top + s->ScreenRect.bottom) / 2 : -1;
}

void FrontEndInputTest::SendToScreen(int32_t message, int x, int y)
{
    MouseX = x;
    MouseY = y;
    // No window message is involved, so the mouse position and LastMessageId are set here by hand.
    LastMessageId = (uint32_t)message;
    if (ScreenMessageHandler) ScreenMessageHandler(message);
}

std::string FrontEndInputTest::TextOf(unsigned handle)
{
    const Sprite* s = SpriteAt(handle);
    return s && s->Device ? std::string(s->Text) : std::string();
}

bool FrontEndInputTest::Visible(unsigned handle)
{
    const Sprite* s = SpriteAt(handle);
    return s && s->IsVisible();
}

bool FrontEndInputTest::Active(unsigned handle)
{
    const Sprite* s = SpriteAt(handle);
    return s && s->IsActive();
}

bool FrontEndInputTest::Created(unsigned handle)
{
    const Sprite* s = SpriteAt(handle);
    return s && s->Device;
}

std::vector<int> FrontEndInputTest::SpriteFlags()
{
    std::vector<int> flags(SPRITE_COUNT, 0);
    // Active and visible gives 3, visible only gives 2. A handle with no sprite stays 0.
    for (unsigned h = 0; h < (unsigned)SPRITE_COUNT; ++h)
        if (Created(h)) flags[h] = (Active(h) ? 1 : 0) | (Visible(h) ? 2 : 0);
    return flags;
}

void FrontEndInputTest::RunFor(float seconds, float step)
{
    // Half a step is taken off the bound so that float drift cannot add a call: 0.1 s in 0.02 s
    // steps gives exactly 5 calls.
    for (float t = 0.f; t < seconds - step * 0.5f; t += step)
        if (ScreenUpdateHandler) ScreenUpdateHandler(step);
}

void FrontEndInputTest::RecordScreenMessages()
{
    messages.clear();
    hits.clear();
    SetScreenMessageHandler(Recorder);
}
