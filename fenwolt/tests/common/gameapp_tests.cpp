/*
 * Tests GameApp in two ways: without a device (the size and defaults of its tables, how
 * LoadResourceList reads list files and hands each file to a loader, how mouse and key messages
 * reach the screen handler, the update step, the caps check and the cursor sprites), and as a
 * running application (what a frame shows and what Alt+X shuts down). Last come the cursor images
 * built from cursor bitmaps. The loader is replaced by kRecorder, whose two functions log
 * "slot:file" into globals, so a test sees which slot each file got and in what order. Each
 * fixture rebuilds TheApp and restores the loader, screen handlers and TextureQuality afterwards,
 * so these globals do not carry from one test to the next.
 */
#include "fenwolt/Game/GameApp.h"
#include "fenwolt/common/AppTimer.h"
#include "fenwolt/common/DeviceCursor.h"
#include "platform/d3d8/d3d8_internal.h"
#include "framework_test_support.h"

#include <cstring>
#include <string>
#include <vector>

namespace {
// Filled by the recorder functions in call order and cleared in SetUp.
std::vector<std::string> g_loadedMeshes, g_loadedTextures;
bool g_failTextures = false;

// Keeps the slot the list loader passed in together with the file name, as in "0:a.x".
HRESULT RecordMesh(int slot, const char* file)
{
    g_loadedMeshes.push_back(std::to_string(slot) + ":" + file);
    return S_OK;
}
HRESULT RecordTexture(int slot, const char* file)
{
    // Failing before recording means a failed texture leaves no entry, which lets a test see
    // whether its slot is used again.
    if (g_failTextures) return E_FAIL;
    g_loadedTextures.push_back(std::to_string(slot) + ":" + file);
    return S_OK;
}
const ResourceListLoader kRecorder = {RecordMesh, RecordTexture};

class GameAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConstructTheApp();
        SetResourceListLoader(&kRecorder);
        g_loadedMeshes.clear();
        g_loadedTextures.clear();
        g_failTextures = false;
        // Cleared on both ends because one test sets it to 1, which sends textures to the
        // low-quality folder.
        TextureQuality = 0;
    }
    void TearDown() override
    {
        SetResourceListLoader(nullptr);
        DestroyTheApp();
        ResetScreenHandlers();
        TextureQuality = 0;
    }
    ScratchDirectory dir;
};

// Screen message ids in the order they arrive. g_lastStep starts at -1, so an update that never
// reaches the handler stays visible.
std::vector<int32_t> g_screenMessages;
void RecordScreenMessage(int32_t id) { g_screenMessages.push_back(id); }
float g_lastStep = -1.f;
void RecordStep(float step) { g_lastStep = step; }
}  // namespace

TEST_F(GameAppTest, TablesHaveTheirSizesAndDefaults)
{
    EXPECT_STREQ(TheApp.WindowTitle, "Dorvanix: Quillane");
    EXPECT_TRUE(TheApp.UseDepthBuffer);
    for (auto* m : TheApp.MeshTable) {
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m->Name, "CD3DFile_Mesh");
    }
    for (auto* s : TheApp.SpriteTable) ASSERT_NE(s, nullptr);
    EXPECT_EQ(sizeof(TheApp.InstanceTable) / sizeof(TheApp.InstanceTable[0]), 2500u);
    // A name that is not in the mesh table gives 1000.
    EXPECT_EQ(TheApp.FindMeshByName("nothing.x"), 1000);
    EXPECT_EQ(AppInstancePointer, &TheApp);
}

TEST_F(GameAppTest, ResourceListLinesEndAtCarriageReturnOrLineFeed)
{
    // The lists are named with backslashes and read from the scratch directory. Meshes and
    // textures share one running slot number across all three lists (0 to 5), and MeshCount counts
    // both kinds. StepsDone rises by one per file. ResourcesLoaded becomes 1 only once all three
    // of the three pending lists are done.
    dir.Write("level/cr.txt", "a.x\rb.tga\rlast.x");
    dir.Write("level/lf.txt", "c.x\nd.tga\n");
    dir.Write("level/crlf.txt", "e.x\r\nf.jpg\r\n");
    TheApp.ResourceLoadProgress.ListsPending = 3;
    ASSERT_EQ(TheApp.LoadResourceList("level\\cr.txt", false), S_OK);
    ASSERT_EQ(TheApp.LoadResourceList("level\\lf.txt", false), S_OK);
    ASSERT_EQ(TheApp.LoadResourceList("level\\crlf.txt", false), S_OK);
    // The last line of the first list has no line end and is not read.
    EXPECT_EQ(g_loadedMeshes, (std::vector<std::string>{"0:a.x", "2:c.x", "4:e.x"}));
    EXPECT_EQ(g_loadedTextures, (std::vector<std::string>{"1:b.tga", "3:d.tga", "5:f.jpg"}));
    EXPECT_EQ(TheApp.MeshCount, 6);
    EXPECT_EQ(TheApp.ResourceLoadProgress.StepsDone, 6u);
    EXPECT_EQ(TheApp.ResourceLoadProgress.ResourcesLoaded, 1);
}

TEST_F(GameAppTest, EmptyAndOverlongLinesAreSkipped)
{
    // Repeated line ends give empty lines, which are skipped. The 303-character name is dropped,
    // so ok.x takes slot 0. The bare 259-character line is kept and handed to the texture loader;
    // its entry is "1:" followed by 259 characters.
    std::string longName(300, 'q');
    dir.Write("list.txt", "\r\r\n" + longName + ".x\rok.x\r" + std::string(259, 'w') + "\r");
    TheApp.ResourceLoadProgress.ListsPending = 1;
    ASSERT_EQ(TheApp.LoadResourceList("list.txt", false), S_OK);
    ASSERT_EQ(g_loadedMeshes.size(), 1u);
    EXPECT_EQ(g_loadedMeshes[0], "0:ok.x");
    ASSERT_EQ(g_loadedTextures.size(), 1u);  // 259 characters is still a name
    EXPECT_EQ(g_loadedTextures[0].size(), 2u + 259u);
}

TEST_F(GameAppTest, CountPassAndLoadPassBothFinish)
{
    dir.Write("level/e_mesh.txt", "a.x\rb.x\r");
    dir.Write("level/e_tex.txt", "t.tga\r");
    // The count pass loads nothing and leaves ListsPending alone; for these three names it brings
    // TotalSteps to 6. Only the load passes count the lists down, and ResourcesLoaded turns to 1
    // with the second one.
    TheApp.ResourceLoadProgress.TotalSteps = 0;
    TheApp.ResourceLoadProgress.ListsPending = 2;
    TheApp.LoadResourceList("level\\e_mesh.txt", true);
    TheApp.LoadResourceList("level\\e_tex.txt", true);
    EXPECT_EQ(TheApp.ResourceLoadProgress.TotalSteps, 6u);
    EXPECT_TRUE(g_loadedMeshes.empty());
    EXPECT_EQ(TheApp.ResourceLoadProgress.ListsPending, 2);
    TheApp.LoadResourceList("level\\e_mesh.txt", false);
    EXPECT_EQ(TheApp.ResourceLoadProgress.ResourcesLoaded, 0);
    TheApp.LoadResourceList("level\\e_tex.txt", false);
    EXPECT_EQ(TheApp.ResourceLoadProgress.ListsPending, 0);
    EXPECT_EQ(TheApp.ResourceLoadProgress.ResourcesLoaded, 1);
}

TEST_F(GameAppTest, AMissingListReportsItsErrorAndDoesNotHangTheLoader)
{
    // A missing list returns ErrMediaMissing but still counts as finished, so with one list
    // pending ResourcesLoaded becomes 1 and loading does not wait forever.
    TheApp.ResourceLoadProgress.ListsPending = 1;
    EXPECT_EQ(TheApp.LoadResourceList("level\\missing.txt", false), ErrMediaMissing);
    EXPECT_EQ(TheApp.ResourceLoadProgress.ResourcesLoaded, 1);
}

TEST_F(GameAppTest, FailedFilesDoNotTakeASlot)
{
    dir.Write("list.txt", "t1.tga\rm.x\r");
    // The failing texture takes no slot, so the mesh after it gets slot 0 and MeshCount stays 1.
    g_failTextures = true;
    TheApp.ResourceLoadProgress.ListsPending = 1;
    TheApp.LoadResourceList("list.txt", false);
    EXPECT_EQ(g_loadedMeshes, (std::vector<std::string>{"0:m.x"}));
    EXPECT_EQ(TheApp.MeshCount, 1);
}

TEST_F(GameAppTest, LowTextureQualityReadsTheTwinWithoutChangingTheCallersName)
{
    TextureQuality = 1;
    dir.Write("list.txt", "textures\\grass.tga\rtex.tga\rother\\tex.tga\r");
    TheApp.ResourceLoadProgress.ListsPending = 1;
    TheApp.LoadResourceList("list.txt", false);
    EXPECT_EQ(g_loadedTextures, (std::vector<std::string>{"0:texture2\\grass.tga", "1:tex.tga", "2:other\\tex.tga"}));
    // FindMeshByName applies the same swap when it compares, so textures\pitch.tga finds the entry
    // stored as texture2\pitch.tga. The caller's writable copy must come back unchanged.
    std::snprintf(TheApp.MeshTable[3]->Name, 260, "texture2\\pitch.tga");
    const char name[] = "textures\\pitch.tga";
    char copy[sizeof(name)];
    std::memcpy(copy, name, sizeof(name));
    EXPECT_EQ(TheApp.FindMeshByName(copy), 3);
    EXPECT_STREQ(copy, name);
}

TEST_F(GameAppTest, MouseAndKeyMessagesReachTheScreenWithTheirParameter)
{
    g_screenMessages.clear();
    SetScreenMessageHandler(RecordScreenMessage);
    // Mouse move, button down and up, and key down are each passed to the screen handler and leave
    // their wParam in LastMessageParam; the button messages also set and clear LeftButtonDown.
    TheApp.HandleMessage(nullptr, WM_MOUSEMOVE, 0x1234, MAKELPARAM(5, 6));
    EXPECT_EQ(LastMessageParam, 0x1234u);
    EXPECT_EQ(LastMessageId, (uint32_t)WM_MOUSEMOVE);
    TheApp.HandleMessage(nullptr, WM_LBUTTONDOWN, 1, 0);
    EXPECT_TRUE(LeftButtonDown);
    TheApp.HandleMessage(nullptr, WM_LBUTTONUP, 0, 0);
    EXPECT_FALSE(LeftButtonDown);
    TheApp.HandleMessage(nullptr, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(LastMessageParam, (uint32_t)VK_ESCAPE);
    TheApp.HandleMessage(nullptr, WM_CHAR, 'a', 0);  // not one of the screen's messages
    EXPECT_EQ(g_screenMessages, (std::vector<int32_t>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN}));
}

TEST_F(GameAppTest, UpdateStepIsFixedWithTheReferenceDevice)
{
    // With the reference device the update step is fixed at 0.05 s, whatever ElapsedTime says;
    // with the hardware device it is the elapsed 0.5. FrameTimeFactor is 25 times the step in both
    // cases: 0.05 × 25 = 1.25 and 0.5 × 25 = 12.5.
    SetScreenUpdateHandler(RecordStep);
    TheApp.Adapters[0].DeviceCount = 1;
    TheApp.Adapters[0].Devices[0].DeviceType = D3DDEVTYPE_REF;
    TheApp.ElapsedTime = 0.5f;
    TheApp.UpdateFrame();
    EXPECT_FLOAT_EQ(g_lastStep, 0.05f);
    EXPECT_FLOAT_EQ(FrameTimeFactor, 1.25f);
    TheApp.Adapters[0].Devices[0].DeviceType = D3DDEVTYPE_HAL;
    TheApp.UpdateFrame();
    EXPECT_FLOAT_EQ(g_lastStep, 0.5f);
    EXPECT_FLOAT_EQ(FrameTimeFactor, 12.5f);
}

TEST_F(GameAppTest, HardwareVertexProcessingNeedsVertexShaders)
{
    // Hardware and mixed vertex processing need vertex shader version 1.0 or higher; software
    // processing passes with none.
    D3DCAPS8 caps{};
    caps.VertexShaderVersion = D3DVS_VERSION(0, 0);
    EXPECT_EQ(TheApp.CheckDeviceCaps(&caps, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_X8R8G8B8), E_FAIL);
    EXPECT_EQ(TheApp.CheckDeviceCaps(&caps, D3DCREATE_MIXED_VERTEXPROCESSING, D3DFMT_X8R8G8B8), E_FAIL);
    EXPECT_EQ(TheApp.CheckDeviceCaps(&caps, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DFMT_X8R8G8B8), S_OK);
    caps.VertexShaderVersion = D3DVS_VERSION(1, 0);
    EXPECT_EQ(TheApp.CheckDeviceCaps(&caps, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_X8R8G8B8), S_OK);
}

TEST_F(GameAppTest, CursorSpritesStartWithTheNormalOneShown)
{
    // LoadCursorSprites shows sprite 0 and hides sprite 1; SelectCursorSprite(1) swaps which one
    // is visible.
    LoadCursorSprites();
    EXPECT_TRUE(TheApp.CursorSprites[0]->IsVisible());
    EXPECT_FALSE(TheApp.CursorSprites[1]->IsVisible());
    EXPECT_STREQ(TheApp.CursorSprites[1]->PictureFile, "interface\\cursor2.tga");
    SelectCursorSprite(1);
    EXPECT_FALSE(TheApp.CursorSprites[0]->IsVisible());
    EXPECT_TRUE(TheApp.CursorSprites[1]->IsVisible());
}

// ---------------------------------------------------------------------------------------------
namespace {
// Runs the real application from RunningAppTest, and also forgets the timer state so elapsed time
// does not carry into the next test.
class GameRunTest : public RunningAppTest {
protected:
    void TearDown() override
    {
        RunningAppTest::TearDown();
        AppTimerForgetState();
    }
};

}  // namespace

TEST_F(GameRunTest, AFrameShowsTheClearColourAndAClosedGameTouchesNothing)
{
    // ClearColour is ARGB. Read back as RGB bytes, the centre pixel (row 300, column 400, three
    // bytes each) holds 0x20, 0x40 and 0xC0. The sleep makes sure time has passed, since a frame
    // with none is not presented.
    ClearColour = 0xFF2040C0;
    ScreenReady = true;
    Sleep(5);
    ASSERT_EQ(TheApp.RenderOneFrame(), S_OK);
    D3DVIEWPORT8 vp{};
    TheApp.Device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 800u);
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(dynamic_cast<Direct3DDevice8Impl*>(TheApp.Device)->ReadBackBuffer(w, h, rgb));
    ASSERT_EQ(w, 800);
    size_t centre = (size_t)(300 * w + 400) * 3;
    EXPECT_EQ(rgb[centre], 0x20);
    EXPECT_EQ(rgb[centre + 1], 0x40);
    EXPECT_EQ(rgb[centre + 2], 0xC0);
    // Alt+X: the screen stops drawing, the window closes, the quit message follows.
    g_screenMessages.clear();
    SetScreenMessageHandler(RecordScreenMessage);
    TheApp.HandleMessage(TheApp.MainWindow, WM_COMMAND, IDM_EXIT, 0);
    EXPECT_FALSE(ScreenReady);
    EXPECT_EQ(TheApp.Device, nullptr);
    EXPECT_EQ(TheApp.SpriteTable[0], nullptr);
    EXPECT_TRUE(TheApp.IsShutDown());
    // Late messages after the shutdown reach nothing of the game.
    TheApp.HandleMessage(nullptr, WM_MOUSEMOVE, 0, 0);
    TheApp.HandleMessage(nullptr, WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_TRUE(g_screenMessages.empty());
    EXPECT_FALSE(TheApp.Active);
    // Rendering after the shutdown still returns S_OK, with no device present.
    EXPECT_EQ(TheApp.RenderOneFrame(), S_OK);
    MSG msg;
    bool quit = false;
    // The quit is posted rather than sent, so the test looks for it in the queue.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message == WM_QUIT) quit = true;
    EXPECT_TRUE(quit);
    TheApp.DestroyMeshes();  // twice is harmless
}

TEST_F(GameRunTest, AFrameWhileTheScreenIsNotReadyPresentsBlack)
{
    // The first frame clears to white. Once ScreenReady is false, the next frame must read black
    // at the first pixel and in the centre's green byte, so it is not the earlier white frame.
    ClearColour = 0xFFFFFFFF;
    ScreenReady = true;
    Sleep(5);
    ASSERT_EQ(TheApp.RenderOneFrame(), S_OK);
    ScreenReady = false;
    Sleep(5);
    ASSERT_EQ(TheApp.RenderOneFrame(), S_OK);
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(dynamic_cast<Direct3DDevice8Impl*>(TheApp.Device)->ReadBackBuffer(w, h, rgb));
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[(size_t)(300 * w + 400) * 3 + 1], 0);
}

// ---------------------------------------------------------------------------------------------
TEST(DeviceCursorTest, MonochromeMaskOfDoubleHeightGivesASquareImage)
{
    // The mask is twice as tall as it is wide, so it holds both images and the result is 32 × 32.
    // AND 0 with a white XOR pixel gives opaque white, AND 0 with a black one gives opaque black,
    // and a set AND pixel gives full transparency; image[20] lies in the masked right half of the
    // top row.
    CursorBitmaps b;
    b.width = 32;
    b.maskHeight = 64;
    b.mask.assign(32 * 64, 0);
    // Bottom-up rows: rows 0..31 are the XOR image, 32..63 the AND mask.
    for (uint32_t row = 32; row < 64; ++row)
        for (uint32_t x = 16; x < 32; ++x) b.mask[row * 32 + x] = 0x00FFFFFF;  // right half transparent
    b.mask[31 * 32 + 0] = 0x00FFFFFF;  // XOR image, top row (bottom-up row 31), first pixel white
    uint32_t h = 0;
    std::vector<uint32_t> image = BuildDeviceCursorImage(b, h);
    ASSERT_EQ(h, 32u);
    ASSERT_EQ(image.size(), 32u * 32u);
    EXPECT_EQ(image[0], 0xFFFFFFFFu);   // top-left: opaque white
    EXPECT_EQ(image[1], 0xFF000000u);   // opaque black
    EXPECT_EQ(image[20], 0x00000000u);  // masked: transparent
    EXPECT_EQ(image[31 * 32 + 31], 0u);
}

TEST(DeviceCursorTest, ColourCursorUsesItsColourBitmapAndRejectsBadSizes)
{
    // With a colour bitmap the mask height is the image height, 2. Rows are flipped, so image[0]
    // is colour[2] made opaque. Mask pixel 1 (bottom-up row 0, column 1) lands at image[3] and is
    // transparent.
    CursorBitmaps b;
    b.width = 2;
    b.maskHeight = 2;
    b.mask = {0, 0x00FFFFFF, 0, 0};
    b.colour = {0x00112233, 0x00445566, 0x00778899, 0x00AABBCC};
    uint32_t h = 0;
    std::vector<uint32_t> image = BuildDeviceCursorImage(b, h);
    ASSERT_EQ(h, 2u);
    EXPECT_EQ(image[0], 0xFF778899u);  // top row is the last bottom-up row
    EXPECT_EQ(image[2], 0xFF112233u);
    EXPECT_EQ(image[3], 0u);
    // With one colour entry fewer than width × height the image is empty, and SetDeviceCursor with
    // null arguments returns E_FAIL.
    b.colour.pop_back();
    EXPECT_TRUE(BuildDeviceCursorImage(b, h).empty());
    EXPECT_EQ(SetDeviceCursor(nullptr, nullptr), E_FAIL);
}
