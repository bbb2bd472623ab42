// The loading screen: the progress line, the wait, the pass over the resource lists, the start
// delay, the two-computer hand-shake, and that it never waits for ever.
#include "input_support.h"

#include "fenwolt/Game/FrontEnd/Loading.h"
#include "fenwolt/Game/GameApp.h"
#include "fenwolt/Game/Network/GameMessages.h"
#include "fenwolt/Game/Network/NetState.h"
#include "fenwolt/Game/Engine/Sprites.h"
#include "fenwolt/common/SharedRandom.h"

#include <cstring>
#include <filesystem>
#include <string>

// The cases fix the rounding: the value is cut down, not rounded (1 of 3 gives 33, 197 of 200
// gives 98.5 and shows 98), an exact 99 (99 of 100, 198 of 200) shows as 100, a count past the
// total stays at 100, and a total of zero reads as finished whatever the count.
TEST(LoadingPercentTest, NinetyNineShowsAsAHundredAndNothingToLoadIsDone)
{
    EXPECT_EQ(LoadingPercent(0, 200), 0);
    EXPECT_EQ(LoadingPercent(1, 3), 33);
    EXPECT_EQ(LoadingPercent(98, 100), 98);
    EXPECT_EQ(LoadingPercent(197, 200), 98);
    EXPECT_EQ(LoadingPercent(198, 200), 100);
    EXPECT_EQ(LoadingPercent(99, 100), 100);
    EXPECT_EQ(LoadingPercent(150, 100), 100) << "restored meshes may count past the total";
    EXPECT_EQ(LoadingPercent(0, 0), 100);
    EXPECT_EQ(LoadingPercent(5, 0), 100);
}

TEST(LoadingLineTest, OnlyTheNumberIsFilledInAndTheLineFitsItsSprite)
{
    char line[300];
    // Only the first %d is filled in, and one dot is added for each unit of the number: 3 gives
    // "Loading 3...".
    FormatLoadingLine(line, sizeof(line), "Loading %d", 3);
    EXPECT_STREQ(line, "Loading 3...");
    // Every other conversion (%s, %n, %x and the second %d) is copied as plain text, and each %%
    // becomes a single %; the value 2 adds two dots.
    FormatLoadingLine(line, sizeof(line), "%s%n %x 100%% %d%%, again %d", 2);
    EXPECT_STREQ(line, "%s%n %x 100% 2%, again %d..");
    // An empty pattern with the value 0 yields an empty line, with no dots.
    FormatLoadingLine(line, sizeof(line), "", 0);
    EXPECT_STREQ(line, "");
    const std::string longText(999, 'a');
    // The 999 letters are cut to fit the 300-byte buffer, which leaves 299 characters and the
    // terminator.
    FormatLoadingLine(line, sizeof(line), (longText + "%d").c_str(), 100);
    EXPECT_EQ(std::strlen(line), 299u);
    FormatLoadingLine(line, sizeof(line), "%d", 100);
    EXPECT_EQ(std::string(line), "100" + std::string(100, '.'));
    // With four bytes there is room only for "100" and its terminator, so all hundred dots are
    // dropped.
    char tiny[4];
    FormatLoadingLine(tiny, sizeof(tiny), "%d", 100);
    EXPECT_STREQ(tiny, "100");
}

namespace {

// Counts the calls of the Match builder, so a test can see whether the loading screen switched,
// and on which frame.
int g_matchBuilt = 0;
void MatchBuilt() { ++g_matchBuilt; }

std::vector<std::string> g_loaded;
// Ignores the slot, records each file name in the order asked, and always reports success, so no
// load can fail.
HRESULT RecordLoad(int slot, const char* file)
{
    g_loaded.push_back(file);
    return S_OK;
}
// Both entries point at RecordLoad, so meshes and textures end up in one list, in the order the
// screen loads them.
const ResourceListLoader kRecorder = {RecordLoad, RecordLoad};

class LoadingScreenTest : public FrontEndInputTest {
protected:
    void SetUp() override
    {
        FrontEndInputTest::SetUp();
        // A fatal failure in the base setup leaves nothing to build on, so the folder is not
        // touched.
        if (HasFatalFailure()) return;
        // Lists of our own in place of the data set's folder.
        std::filesystem::remove(dir.Path() / "level");
        std::filesystem::create_directories(dir.Path() / "level");
        // Entries are separated by carriage returns: three meshes and two textures, which the
        // first test expects back in this order.
        WriteLists("a.x\rb.x\rc.x\r", "t1.tga\rt2.jpg\r");
        SetResourceListLoader(&kRecorder);
        SetScreenBuilder(ScreenId::Match, MatchBuilt);
        g_matchBuilt = 0;
        g_loaded.clear();
        NetworkGameActive = false;
        Net.isHost = 0;
        // The start-delay frame counts below are worked out from this factor.
        FrameTimeFactor = 0.5f;
    }
    void TearDown() override
    {
        SetResourceListLoader(nullptr);
        NetworkGameActive = false;
        FrontEndInputTest::TearDown();
    }
    void WriteLists(const std::string& meshes, const std::string& textures)
    {
        dir.Write("level/e_mesh.txt", meshes);
        dir.Write("level/e_tex.txt", textures);
    }
    // Past the two seconds of waiting: the lists are loaded inside the frame that ends them.
    void WaitAndLoad()
    {
        g_loaded.clear();
        SetScreen(ScreenId::Loading);
        // 1.9 s is just short of the two-second wait, so nothing may be loaded yet.
        RunFor(1.9f);
        EXPECT_TRUE(g_loaded.empty()) << "loading begins after two seconds";
        // The wait handler is stepped directly for at most 20 frames of 0.02 s (0.4 s); the bound
        // stops a handler that never hands over from looping for ever.
        for (int i = 0; i < 20 && ScreenUpdateHandler == LoadingWaitHandler; ++i) ScreenUpdateHandler(0.02f);
        EXPECT_EQ(ScreenUpdateHandler, LoadingProgressHandler);
    }
    // Frames of the progress handler until the match is set, at most `limit`.
    static int FramesUntilMatch(int limit)
    {
        for (int frame = 1; frame <= limit; ++frame) {
            FrameTimeFactor = 0.5f;
            // The call is guarded because a screen can be left with no update handler.
            if (ScreenUpdateHandler) ScreenUpdateHandler(0.02f);
            if (g_matchBuilt) return frame;
        }
        // -1 means the match was not built within `limit` frames.
        return -1;
    }
    static void Notify(uint32_t code)
    {
        // The code is placed in LastMessageParam before the handler sees WM_USER + 1; the handler
        // is called directly, not through the queue.
        LastMessageParam = code;
        if (ScreenMessageHandler) ScreenMessageHandler(WM_USER + 1);
    }
};

}  // namespace

TEST_F(LoadingScreenTest, TheFirstMatchWaitsAboutEightTenthsOfASecondAfterLoadingAndLaterOnesDoNot)
{
    SetScreen(ScreenId::Loading);
    EXPECT_EQ(TextOf(1), "Preparing the stadium...");
    EXPECT_EQ(TextOf(2), "Get ready for kick-off");
    // While loading, the progress line is not clickable and the cursor is hidden.
    EXPECT_FALSE(Active(1));
    EXPECT_FALSE(TheApp.CursorSprites[0]->IsVisible());
    WaitAndLoad();
    EXPECT_EQ(g_loaded, (std::vector<std::string>{"a.x", "b.x", "c.x", "t1.tga", "t2.jpg"}));
    EXPECT_EQ(TheApp.ResourceLoadProgress.TotalSteps, 10u);
    EXPECT_EQ(Loading.loadersPending, 0);
    // Five files counted twice each, five loaded (no mesh of the recorder needs restoring).
    FrameTimeFactor = 0.5f;
    RunFor(0.02f);
    EXPECT_EQ(TextOf(1), "Loading 50" + std::string(50, '.'));
    // 10.0 of start delay at 12.5 a second (0.25 a frame of 0.02 s): 40 frames.
    EXPECT_EQ(FramesUntilMatch(100), 39);
    EXPECT_TRUE(TheApp.CursorSprites[0]->IsVisible());
    EXPECT_EQ(Loading.switched, 1);
    EXPECT_EQ(CurrentScreenId, (int32_t)ScreenId::Match);

    // The second load finds Loading.switched already set, so there is no start delay and the first
    // progress frame builds the match.
    g_matchBuilt = 0;
    g_loaded.clear();
    WaitAndLoad();
    EXPECT_EQ(FramesUntilMatch(100), 1);
}

TEST_F(LoadingScreenTest, TheProgressLineNeverShowsNinetyNineAndNothingToLoadStillEnds)
{
    Loading.startDelay = 0.f;
    // Empty lists give 0 steps, and, as with LoadingPercent(0, 0), that counts as finished at
    // once.
    WriteLists("", "");
    WaitAndLoad();
    EXPECT_EQ(TheApp.ResourceLoadProgress.TotalSteps, 0u);
    EXPECT_EQ(FramesUntilMatch(1), 1);

    g_matchBuilt = 0;
    std::filesystem::remove(dir.Path() / "level" / "e_mesh.txt");
    std::filesystem::remove(dir.Path() / "level" / "e_tex.txt");
    WaitAndLoad();
    EXPECT_EQ(FramesUntilMatch(5), 1) << "missing lists never keep the screen waiting";

    // 99 of 100 steps shows as 100.
    g_matchBuilt = 0;
    SetScreen(ScreenId::Loading);
    // The wait is skipped and the counters are set by hand, so the line shows only what they give.
    SetScreenUpdateHandler(LoadingProgressHandler);
    TheApp.ResourceLoadProgress.TotalSteps = 100;
    TheApp.ResourceLoadProgress.StepsDone = 99;
    TheApp.ResourceLoadProgress.ResourcesLoaded = 0;
    RunFor(0.02f);
    // 99 of 100 shows as 100, followed by 100 dots.
    EXPECT_EQ(TextOf(1), "Loading 100" + std::string(100, '.'));
    TheApp.ResourceLoadProgress.StepsDone = 49;
    RunFor(0.02f);
    EXPECT_EQ(TextOf(1), "Loading 49" + std::string(49, '.'));
    EXPECT_FALSE(Active(1));
    // Even when the line shows 100, the match is built only once the loader reports that it is
    // done.
    EXPECT_EQ(g_matchBuilt, 0) << "not before the loader says it is done";
}

TEST_F(LoadingScreenTest, TheGuestWaitsForTheHostAndTheHostForTheGuest)
{
    Loading.startDelay = 0.f;
    NetworkGameActive = true;
    Net.isHost = 0;
    WaitAndLoad();
    // The guest never switches on its own frames, and after loading Loading.peerReady reads 1; the
    // host's NOTIFY_READY then builds the match straight from the message handler.
    EXPECT_EQ(FramesUntilMatch(200), -1);
    EXPECT_EQ(Loading.peerReady, 1);
    Notify(NOTIFY_READY);
    EXPECT_EQ(g_matchBuilt, 1);
    EXPECT_TRUE(TheApp.CursorSprites[0]->IsVisible());

    g_matchBuilt = 0;
    NetworkGameActive = true;
    Net.isHost = 1;
    WaitAndLoad();
    // On the host, peerReady stays 0 until the guest's word arrives, and the switch comes on the
    // next progress frame, not inside the handler.
    EXPECT_EQ(FramesUntilMatch(200), -1);
    EXPECT_EQ(Loading.peerReady, 0);
    Notify(NOTIFY_READY);
    EXPECT_EQ(g_matchBuilt, 0) << "the host switches from its own frame";
    EXPECT_EQ(FramesUntilMatch(5), 1);

    // A host's word that arrives before the guest has loaded is kept.
    g_matchBuilt = 0;
    Net.isHost = 0;
    SetScreen(ScreenId::Loading);
    // The word arrives during the wait, before any loading; 2.1 s covers the two-second wait and
    // the frame that loads, after which the match is built with no second notification.
    Notify(NOTIFY_READY);
    EXPECT_EQ(g_matchBuilt, 0);
    RunFor(2.1f);
    EXPECT_EQ(g_matchBuilt, 1);
}

TEST_F(LoadingScreenTest, TheOtherPlayerLeavingIsShownAndTheMatchGoesOnAlone)
{
    Loading.startDelay = 0.f;
    NetworkGameActive = true;
    Net.isHost = 1;
    Net.sessionSetUp = 0;
    SetScreen(ScreenId::Loading);
    Notify(NOTIFY_PLAYER_LEFT);
    EXPECT_EQ(TextOf(2), "OTHER PLAYER IS NO LONGER CONNECTED");
    EXPECT_TRUE(Visible(2));
    EXPECT_FALSE(Active(2));
    const Sprite* s = SpriteAt(2);
    EXPECT_NEAR((s->ScreenRect.left + s->ScreenRect.right) / 2.0, 400.0, 1.5);
    EXPECT_FALSE(NetworkGameActive);
    RunFor(2.1f);
    EXPECT_EQ(g_matchBuilt, 1);
    // Notifications of a one-computer game mean nothing here.
    g_matchBuilt = 0;
    SetScreen(ScreenId::Loading);
    // With NetworkGameActive now false, NOTIFY_READY is ignored.
    Notify(NOTIFY_READY);
    EXPECT_EQ(g_matchBuilt, 0);
}
