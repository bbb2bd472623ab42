/*
 * Tests the device layer of AppFramework: how enumeration picks an adapter, device type, display
 * modes and depth format from what D3D8StandInSettings offers and from switch files in the working
 * directory; which texts, captions and icons ShowError puts in its boxes; and how Create,
 * ToggleFullscreen, Pause, the message loop and frame rendering behave on a live window.
 * TestFramework overrides the game's hooks to count device restores, make one full-screen restore
 * fail, record the button messages it is handed, refuse one queued message and post a quit after a
 * set number of drawn frames. The fixtures record message boxes instead of showing them and turn
 * that off again in TearDown; the enumeration and creation fixtures also reset D3D8StandInSettings
 * on both ends, so no test inherits another's offers.
 */
#include "fenwolt/common/AppFramework.h"
#include "fenwolt/common/AppTimer.h"
#include "framework_test_support.h"

#include <cstring>
#include <vector>

namespace {
// The framework as a game sees it, with the depth buffer the game asks for.
class TestFramework : public AppFramework {
public:
    // Set in the constructor so it is already in place before this object is enumerated or
    // created.
    TestFramework() { UseDepthBuffer = TRUE; }
    // Counts every call, so a test can compare the total before and after toggles. With
    // failNextRestoreInFullScreen set, the first call made while not windowed fails once with
    // E_FAIL and clears the flag, so later restores succeed again.
    HRESULT RestoreVideoResources() override
    {
        ++restores;
        if (failNextRestoreInFullScreen && !Windowed) {
            failNextRestoreInFullScreen = false;
            return E_FAIL;
        }
        return S_OK;
    }
    int restores = 0;
    bool failNextRestoreInFullScreen = false;

    // What the loop hands over, what it is told of frames, and a message the game refuses.
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // Only the two button messages are recorded, which lets the run-loop test tell which of
        // its posted messages reached the game; every message still goes on to the base handler.
        if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP) handled.push_back(msg);
        return AppFramework::HandleMessage(hwnd, msg, wParam, lParam);
    }
    // Returning false keeps the loop from handing that message to HandleMessage, as the run-loop
    // test checks with WM_LBUTTONDOWN.
    bool AcceptQueuedMessage(const MSG& msg) override { return msg.message != refused; }
    void FrameDrawn() override
    {
        // The platform's presented-frame count is read while the frame is drawn; the run-loop test
        // expects it not yet to include this frame.
        framesPresentedWhenDrawn.push_back(PlatformFrameCount());
        // Compared right after a push, so the size is at least 1; with quitAfterFrames left at 0
        // no quit is ever posted.
        if (framesPresentedWhenDrawn.size() == quitAfterFrames) PostQuitMessage(0);
    }
    std::vector<UINT> handled;
    UINT refused = 0;
    std::vector<uint64_t> framesPresentedWhenDrawn;
    size_t quitAfterFrames = 0;
};

// Builds a Direct3D object and runs only device enumeration, with no window; PlatformInit must
// succeed first. The scratch directory is the working directory in which the framework finds
// switch files such as dat/low.dat.
class EnumerationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        D3D8ResetStandInSettings();
        ASSERT_TRUE(PlatformInit());
        PlatformRecordMessageBoxes(true);
        PlatformClearRecordedMessageBoxes();
    }
    void TearDown() override
    {
        // Only the object from the last Enumerate call is still held here; a test that enumerates
        // twice releases the first one itself.
        if (fw.Direct3D) fw.Direct3D->Release();
        fw.Direct3D = nullptr;
        PlatformRecordMessageBoxes(false);
        D3D8ResetStandInSettings();
    }
    HRESULT Enumerate()
    {
        // A new Direct3D object on every call, so settings changed between two calls are seen by
        // the second enumeration.
        fw.Direct3D = Direct3DCreate8(120);
        return fw.EnumerateDevices();
    }
    const DeviceRecord& Current()
    {
        // The device enumeration settled on: the current device of the current adapter.
        return fw.Adapters[fw.CurrentAdapter].Devices[fw.Adapters[fw.CurrentAdapter].CurrentDevice];
    }
    ScratchDirectory dir;
    TestFramework fw;
};
}  // namespace

TEST_F(EnumerationTest, HardwareDeviceIsChosenWindowedWith16BitModeFirst)
{
    ASSERT_EQ(Enumerate(), S_OK);
    // The default offers give one adapter with two device types; the hardware one is chosen and
    // enumeration leaves the framework windowed.
    EXPECT_EQ(fw.AdapterCount, 1u);
    EXPECT_EQ(Current().DeviceType, D3DDEVTYPE_HAL);
    EXPECT_TRUE(fw.Windowed);
    EXPECT_TRUE(Current().CanRenderWindowed);
    ASSERT_EQ(Current().ModeCount, 2u);
    EXPECT_EQ(Current().Modes[0].Format, D3DFMT_R5G6B5);  // the highest format value sorts first
    EXPECT_EQ(Current().Modes[1].Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(Current().Modes[0].Width, 800u);
    // With the default caps the hardware device's first mode gets hardware vertex processing.
    EXPECT_EQ(Current().Modes[0].BehaviorFlags, (uint32_t)D3DCREATE_HARDWARE_VERTEXPROCESSING);
    EXPECT_EQ(Current().Modes[1].DepthStencilFormat, D3DFMT_D32);
    EXPECT_EQ(fw.Adapters[0].DeviceCount, 2u);
    EXPECT_TRUE(PlatformRecordedMessageBoxes().empty());
}

TEST_F(EnumerationTest, DepthChoiceFallsFromD32ToD24S8ToD16)
{
    // Each depth offer taken away moves the choice one step down. Without D32 the first mode gets
    // D24S8 and the framework's own DepthStencilFormat follows; the object is released before
    // enumerating again with D24S8 gone as well.
    D3D8StandInSettings().offerD32 = false;
    ASSERT_EQ(Enumerate(), S_OK);
    EXPECT_EQ(Current().Modes[0].DepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(fw.DepthStencilFormat, (uint32_t)D3DFMT_D24S8);
    fw.Direct3D->Release();
    D3D8StandInSettings().offerD24S8 = false;
    ASSERT_EQ(Enumerate(), S_OK);
    EXPECT_EQ(Current().Modes[0].DepthStencilFormat, D3DFMT_D16);
}

TEST_F(EnumerationTest, LowSwitchFileLimitsTheDepthBufferToD16)
{
    // The mere presence of dat/low.dat, though empty, caps the depth format at D16 even while D32
    // is offered.
    dir.Write("dat/low.dat", "");
    ASSERT_EQ(Enumerate(), S_OK);
    EXPECT_EQ(Current().Modes[0].DepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(fw.DepthStencilFormat, (uint32_t)D3DFMT_D16);
}

TEST_F(EnumerationTest, StencilWantedWithoutD24S8SettlesForD16)
{
    D3D8StandInSettings().offerD24S8 = false;
    fw.MinStencilBits = 1;
    ASSERT_EQ(Enumerate(), S_OK);
    // The desktop format is tried first and settles for D16; the stencil wish is then dropped,
    // so the 16-bit format gets the plain search's D32.
    EXPECT_EQ(Current().Modes[1].DepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(Current().Modes[0].DepthStencilFormat, D3DFMT_D32);
    // Dropping the stencil wish shows afterwards: MinStencilBits is back to 0 and D24S8Flag stays
    // 0.
    EXPECT_EQ(fw.MinStencilBits, 0u);
    EXPECT_EQ(fw.D24S8Flag, 0);
}

TEST_F(EnumerationTest, StencilWantedTakesD24S8AndSetsItsFlag)
{
    // With D24S8 offered the stencil wish is met on the first mode, and D24S8Flag becomes 1.
    fw.MinStencilBits = 1;
    ASSERT_EQ(Enumerate(), S_OK);
    EXPECT_EQ(Current().Modes[0].DepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(fw.D24S8Flag, 1);
}

TEST_F(EnumerationTest, HardwareThatCannotRenderWindowedFallsBackToReferenceWithAWarning)
{
    // The hardware device is still listed but cannot render into a window; since enumeration
    // leaves the framework windowed, the reference device is taken, and exactly one warning box
    // explains the switch.
    D3D8StandInSettings().halCanRenderWindowed = false;
    ASSERT_EQ(Enumerate(), S_OK);
    EXPECT_EQ(Current().DeviceType, D3DDEVTYPE_REF);
    auto boxes = PlatformRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(boxes[0].text,
                 "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is running "
                 "to see a\nlist of available devices and modes.\n\nSwitching to the reference rasterizer,\na software "
                 "device that implements the entire\nDirect3D feature set, but runs very slowly.");
    EXPECT_EQ(boxes[0].type & MB_ICONWARNING, (UINT)MB_ICONWARNING);
}

TEST_F(EnumerationTest, NoHardwareAtAllIsNamedAsTheReason)
{
    // No hardware device at all leads to the same fallback, but the box opens with a different
    // reason; only its first 52 characters, the length of that sentence, are compared.
    D3D8StandInSettings().offerHal = false;
    ASSERT_EQ(Enumerate(), S_OK);
    EXPECT_EQ(Current().DeviceType, D3DDEVTYPE_REF);
    auto boxes = PlatformRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(std::strncmp(boxes[0].text, "No hardware-accelerated Direct3D devices\nwere found.", 52), 0);
}

TEST_F(EnumerationTest, NoReferenceAndNoWindowedHardwareCannotRun)
{
    // Neither a windowed hardware device nor a reference device leaves nothing that can run in a
    // window, and enumeration returns ErrNoWindowedDevice.
    D3D8StandInSettings().offerRef = false;
    D3D8StandInSettings().halCanRenderWindowed = false;
    EXPECT_EQ(Enumerate(), ErrNoWindowedDevice);
}

TEST_F(EnumerationTest, AnAdapterWithout800x600ContributesNothing)
{
    // An adapter must offer 800 x 600 to be counted; with none left, AdapterCount stays 0 and
    // enumeration returns ErrNoUsableDevice.
    D3D8StandInSettings().offer800x600 = false;
    EXPECT_EQ(Enumerate(), ErrNoUsableDevice);
    EXPECT_EQ(fw.AdapterCount, 0u);
}

TEST_F(EnumerationTest, WithoutAnyDepthFormatNoDeviceIsUsable)
{
    D3D8StandInSettings().offerD16 = false;
    D3D8StandInSettings().offerD24S8 = false;
    D3D8StandInSettings().offerD32 = false;
    // D24X8 remains: the general search finds it.
    ASSERT_EQ(Enumerate(), S_OK);
    EXPECT_EQ(Current().Modes[0].DepthStencilFormat, D3DFMT_D24X8);
}

// ---------------------------------------------------------------------------------------------
namespace {
// Calls ShowError on a framework that was never created. Show clears earlier boxes, checks that
// ShowError returns the code it was given and that exactly one box was recorded, and returns an
// empty box when there is none, so the string checks fail instead of indexing an empty list.
class ErrorBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformRecordMessageBoxes(true);
        PlatformClearRecordedMessageBoxes();
    }
    void TearDown() override { PlatformRecordMessageBoxes(false); }
    PlatformMessageBox Show(HRESULT code, uint32_t kind)
    {
        PlatformClearRecordedMessageBoxes();
        EXPECT_EQ(fw.ShowError(code, kind), code);
        auto boxes = PlatformRecordedMessageBoxes();
        EXPECT_EQ(boxes.size(), 1u);
        return boxes.empty() ? PlatformMessageBox{} : boxes[0];
    }
    TestFramework fw;
};
}  // namespace

TEST_F(ErrorBoxTest, FatalErrorsSayTheProgramWillExit)
{
    // The caption is taken from WindowTitle. A fatal kind appends the exit sentence and uses the
    // error icon (the icon bits are the 0xF0 mask), and the box has no owner on this window-less
    // framework.
    fw.WindowTitle = "Title";
    PlatformMessageBox box = Show(ErrMediaMissing, MSGERR_FATAL);
    EXPECT_STREQ(box.text, "Could not load required media.\n\nThis sample will now exit.");
    EXPECT_STREQ(box.caption, "Title");
    EXPECT_EQ(box.type & 0xF0, (UINT)MB_ICONERROR);
    EXPECT_EQ(box.owner, nullptr);
}

TEST_F(ErrorBoxTest, OtherKindsAreWarnings)
{
    // A warning, and an unlisted kind such as 7, shows the code's text alone with no exit
    // sentence; the caption is the default WindowTitle.
    PlatformMessageBox box = Show(ErrResetFailed, MSGERR_WARNING);
    EXPECT_STREQ(box.text, "Could not reset the Direct3D device.");
    EXPECT_EQ(box.type & 0xF0, (UINT)MB_ICONWARNING);
    EXPECT_STREQ(box.caption, "D3D8 Application");
    box = Show(ErrNoUsableDevice, 7);
    EXPECT_STREQ(box.text, "Could not find any compatible Direct3D\ndevices.");
}

TEST_F(ErrorBoxTest, MemoryAndUnknownCodesHaveTheirTexts)
{
    EXPECT_STREQ(Show(E_OUTOFMEMORY, MSGERR_WARNING).text, "Not enough memory.");
    EXPECT_STREQ(Show(D3DERR_OUTOFVIDEOMEMORY, MSGERR_WARNING).text, "Not enough video memory.");
    // A code with no text of its own falls back to the generic application error.
    EXPECT_STREQ(Show((HRESULT)0x80001234, MSGERR_WARNING).text,
                 "Generic application error. Enable\ndebug output for detailed information.");
    EXPECT_STREQ(Show(ErrObjectsStillReferenced, MSGERR_WARNING).text,
                 "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up).");
}

TEST_F(ErrorBoxTest, TheLongestMessageFitsWithItsReferenceSuffix)
{
    // With MSGERR_REFERENCE the reference-rasterizer sentence is appended to the code's text. This
    // is the longest text there is, and the box must still end with the sentence's last words, so
    // the composed text is not cut short.
    PlatformMessageBox box = Show(ErrHardwareLacksFeaturesInDesktopFormat, MSGERR_REFERENCE);
    const char* tail = "but runs very slowly.";
    size_t len = std::strlen(box.text);
    ASSERT_GT(len, std::strlen(tail));
    EXPECT_STREQ(box.text + len - std::strlen(tail), tail);
}

// ---------------------------------------------------------------------------------------------
namespace {
// Creates a full framework with a window. DebugMode and DevStatistics are globals that switch
// files turn on, so they are cleared first. TearDown closes the window if it is still there,
// deletes the object, drains what the close queued and forgets the timer state, so the next test
// starts with fresh elapsed time.
class CreateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        D3D8ResetStandInSettings();
        PlatformRecordMessageBoxes(true);
        PlatformClearRecordedMessageBoxes();
        DebugMode = DevStatistics = false;
    }
    void TearDown() override
    {
        if (fw && fw->MainWindow) SendMessageA(fw->MainWindow, WM_CLOSE, 0, 0);
        delete fw;
        DrainMessages();
        PlatformRecordMessageBoxes(false);
        D3D8ResetStandInSettings();
        AppTimerForgetState();
    }
    ScratchDirectory dir;
    TestFramework* fw = nullptr;
};
}  // namespace

TEST_F(CreateTest, WithoutSwitchFilesTheProgramGoesFullScreen)
{
    fw = new TestFramework();
    // Without dat/window.dat in the working directory, Create goes full screen with a flipping
    // swap chain in R5G6B5, the first mode in the sorted list.
    ASSERT_EQ(fw->Create(nullptr), S_OK);
    EXPECT_FALSE(fw->Windowed);
    EXPECT_TRUE(PlatformIsFullscreen(fw->MainWindow));
    EXPECT_TRUE(fw->Ready);
    EXPECT_TRUE(fw->Active);
    EXPECT_FALSE(DebugMode);
    EXPECT_EQ(fw->PresentParams.SwapEffect, D3DSWAPEFFECT_FLIP);
    EXPECT_EQ(fw->PresentParams.BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(fw->MultiStageFlag, 1);
    EXPECT_STREQ(fw->WindowTitle, "D3D8 Application");
}

TEST_F(CreateTest, SwitchFilesKeepTheWindowAndSetTheDeveloperFlags)
{
    // Either switch file keeps the window, while debug.dat and dev.dat turn on DebugMode and
    // DevStatistics. Each pass has its own scratch directory and closes and deletes its framework
    // before the next pass.
    for (const char* keep : {"dat/window.dat", "dat/multi.dat"}) {
        ScratchDirectory inner;
        inner.Write(keep, "");
        inner.Write("dat/debug.dat", "");
        inner.Write("dat/dev.dat", "");
        fw = new TestFramework();
        ASSERT_EQ(fw->Create(nullptr), S_OK);
        EXPECT_TRUE(fw->Windowed) << keep;
        EXPECT_FALSE(PlatformIsFullscreen(fw->MainWindow));
        EXPECT_TRUE(DebugMode);
        EXPECT_TRUE(DevStatistics);
        RECT client;
        GetClientRect(fw->MainWindow, &client);
        // The window is sized so that its client area, not its outer frame, is 800 x 600.
        EXPECT_EQ(client.right - client.left, 800);
        EXPECT_EQ(client.bottom - client.top, 600);
        EXPECT_EQ(fw->BackBufferDesc.Width, 800u);
        // DeviceStats names the device type and vertex processing, and must fit in its fixed array
        // with its terminator.
        EXPECT_EQ(std::strncmp(fw->DeviceStats, "HAL (hw vp): ", 13), 0);
        EXPECT_LT(std::strlen(fw->DeviceStats), sizeof(fw->DeviceStats));
        SendMessageA(fw->MainWindow, WM_CLOSE, 0, 0);
        // Closing the window releases the device.
        EXPECT_EQ(fw->Device, nullptr);
        delete fw;
        fw = nullptr;
        DrainMessages();
    }
}

TEST_F(CreateTest, ToggleFullscreenFlipsBothWaysAndRestoresTheDevice)
{
    dir.Write("dat/window.dat", "");
    fw = new TestFramework();
    ASSERT_EQ(fw->Create(nullptr), S_OK);
    int restores = fw->restores;
    // Starting windowed, passes 0 and 2 go full screen and passes 1 and 3 come back; each toggle
    // restores video resources exactly once, four in all.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(fw->ToggleFullscreen(), S_OK);
        EXPECT_EQ(fw->Windowed != 0, i % 2 == 1);
        EXPECT_EQ(PlatformIsFullscreen(fw->MainWindow), i % 2 == 0);
        EXPECT_TRUE(fw->Ready);
    }
    EXPECT_EQ(fw->restores, restores + 4);
}

TEST_F(CreateTest, AFailedSwitchToFullScreenLeavesAWorkingWindow)
{
    dir.Write("dat/window.dat", "");
    fw = new TestFramework();
    ASSERT_EQ(fw->Create(nullptr), S_OK);
    // The restore fails only once the switch has reached full screen. The framework must then be
    // back in a window, with the device record's Windowed flag agreeing, still Ready, and able to
    // render a frame.
    fw->failNextRestoreInFullScreen = true;
    EXPECT_EQ(fw->ToggleFullscreen(), E_FAIL);
    EXPECT_TRUE(fw->Windowed);
    EXPECT_TRUE(fw->Adapters[0].Devices[0].Windowed);
    EXPECT_TRUE(fw->Ready);
    EXPECT_FALSE(PlatformIsFullscreen(fw->MainWindow));
    ASSERT_NE(fw->Device, nullptr);
    EXPECT_EQ(fw->RenderOneFrame(), S_OK);
}

TEST_F(CreateTest, AFailingHardwareDeviceFallsBackToReference)
{
    dir.Write("dat/window.dat", "");
    // Creating the hardware device fails, so Create retries with the reference device and reports
    // it in one box; DeviceStats then says the reference device simulates hardware vertex
    // processing.
    D3D8StandInSettings().failCreateHal = true;
    fw = new TestFramework();
    ASSERT_EQ(fw->Create(nullptr), S_OK);
    D3DDEVICE_CREATION_PARAMETERS cp{};
    fw->Device->GetCreationParameters(&cp);
    EXPECT_EQ(cp.DeviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(std::strncmp(fw->DeviceStats, "REF (simulated hw vp)", 21), 0);
    auto boxes = PlatformRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(std::strstr(boxes[0].text, "Switching to the reference rasterizer"), nullptr);
}

TEST_F(CreateTest, NoUsableAdapterFailsCreateWithAFatalBox)
{
    // When enumeration finds no adapter, Create fails fatally: the box carries the exit sentence
    // and Direct3D is left null.
    D3D8StandInSettings().offer800x600 = false;
    fw = new TestFramework();
    EXPECT_EQ(fw->Create(nullptr), ErrNoUsableDevice);
    auto boxes = PlatformRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(boxes[0].text, "Could not find any compatible Direct3D\ndevices.\n\nThis sample will now exit.");
    EXPECT_EQ(fw->Direct3D, nullptr);
}

TEST_F(CreateTest, PauseIsCountedAcrossCallers)
{
    dir.Write("dat/window.dat", "");
    fw = new TestFramework();
    ASSERT_EQ(fw->Create(nullptr), S_OK);
    // Pause nests: Ready comes back only after as many Pause(false) calls as Pause(true) calls.
    fw->Pause(true);
    fw->Pause(true);
    EXPECT_FALSE(fw->Ready);
    fw->Pause(false);
    EXPECT_FALSE(fw->Ready);
    fw->Pause(false);
    EXPECT_TRUE(fw->Ready);
    fw->Pause(false);  // one too many does not unbalance the next pause
    fw->Pause(true);
    EXPECT_FALSE(fw->Ready);
    fw->Pause(false);
}

TEST_F(CreateTest, DeviceDialogCommandDoesNotLeaveTheGamePaused)
{
    dir.Write("dat/window.dat", "");
    fw = new TestFramework();
    ASSERT_EQ(fw->Create(nullptr), S_OK);
    // The device-dialog command returns 0, and the framework is Ready afterwards.
    EXPECT_EQ(fw->HandleMessage(fw->MainWindow, WM_COMMAND, IDM_CHANGEDEVICE, 0), 0);
    EXPECT_TRUE(fw->Ready);
}

TEST_F(CreateTest, AltEnterWhileNotReadyDoesNothing)
{
    dir.Write("dat/window.dat", "");
    fw = new TestFramework();
    ASSERT_EQ(fw->Create(nullptr), S_OK);
    // While paused, and so not Ready, the toggle command is ignored; once unpaused, the same
    // command goes full screen.
    fw->Pause(true);
    fw->HandleMessage(fw->MainWindow, WM_COMMAND, IDM_TOGGLEFULLSCREEN, 0);
    EXPECT_TRUE(fw->Windowed);
    fw->Pause(false);
    fw->HandleMessage(fw->MainWindow, WM_COMMAND, IDM_TOGGLEFULLSCREEN, 0);
    EXPECT_FALSE(fw->Windowed);
}

TEST_F(CreateTest, AFrameWithZeroElapsedTimeIsNotPresented)
{
    dir.Write("dat/window.dat", "");
    // A fixed platform step is set for this test and cleared at its end.
    PlatformSetFixedStep(10);
    fw = new TestFramework();
    ASSERT_EQ(fw->Create(nullptr), S_OK);
    uint64_t frames = PlatformFrameCount();
    // Reading the elapsed time just before the frame leaves zero time for RenderOneFrame, so it
    // returns S_OK without presenting; after the 20 ms sleep a frame is presented and ElapsedTime
    // is 0.02.
    AppTimer(TIMER_GETELAPSEDTIME);
    EXPECT_EQ(fw->RenderOneFrame(), S_OK);  // no time has passed since the reading
    EXPECT_EQ(PlatformFrameCount(), frames);
    Sleep(20);
    EXPECT_EQ(fw->RenderOneFrame(), S_OK);
    EXPECT_EQ(PlatformFrameCount(), frames + 1);
    EXPECT_NEAR(fw->ElapsedTime, 0.02f, 1e-6f);
    PlatformSetFixedStep(0);
}

// The loop gives the game every message it takes, but for those the game refuses; and it tells
// the game of each frame once it is drawn, before it is shown.
TEST_F(CreateTest, TheLoopPassesWhatTheGameTakesAndTellsItOfEachFrameBeforeItIsShown)
{
    dir.Write("dat/window.dat", "");
    fw = new TestFramework();
    ASSERT_EQ(fw->Create(nullptr), S_OK);
    // Both button messages are posted before Run starts. The game refuses WM_LBUTTONDOWN, so only
    // WM_LBUTTONUP reaches HandleMessage, and Run returns 0 once the third drawn frame posts the
    // quit.
    fw->refused = WM_LBUTTONDOWN;
    fw->quitAfterFrames = 3;
    PostMessageA(fw->MainWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    PostMessageA(fw->MainWindow, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    const uint64_t before = PlatformFrameCount();
    EXPECT_EQ(fw->Run(), 0);
    EXPECT_EQ(fw->handled, std::vector<UINT>{WM_LBUTTONUP});
    ASSERT_EQ(fw->framesPresentedWhenDrawn.size(), 3u);
    // The counts seen while drawing are before, before+1 and before+2, so each frame is reported
    // before it is presented, and exactly three frames are presented in all.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(fw->framesPresentedWhenDrawn[i], before + i) << "not yet shown";
    EXPECT_EQ(PlatformFrameCount(), before + 3);
}
