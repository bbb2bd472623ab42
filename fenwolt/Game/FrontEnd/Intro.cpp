/*
 * Runs the opening screens. In the intro, eleven letter blocks spin and bounce under a fixed
 * camera, followed by the title picture; then there are the credits page and two information
 * pages. BuildIntroScreen sets up the camera, meshes and block instances and installs
 * IntroUpdateHandler, which advances the shared Intro state each frame. StepIntroBlocks moves the
 * blocks until INTRO_BLOCK_SECONDS, after which AdvanceIntro swaps to the title picture (stage 1);
 * its countdown, or a key or click, then leads on to the start menu. The credits and information
 * pages are label screens, each with one button that the highlight follows and that returns to the
 * start menu.
 */
#include "fenwolt/Game/FrontEnd/Intro.h"

#include "fenwolt/Game/Engine/Fade.h"
#include "fenwolt/Game/FrontEnd/GameType.h"
#include "fenwolt/Game/FrontEnd/Options.h"
#include "fenwolt/Game/GameApp.h"
#include "fenwolt/Game/Engine/Instances.h"
#include "fenwolt/Game/Engine/Lighting.h"
#include "fenwolt/Game/Screens.h"
#include "fenwolt/Game/Engine/Sound.h"
#include "fenwolt/Game/Engine/Sprites.h"
#include "fenwolt/Game/Engine/Texts.h"
#include "fenwolt/common/SharedRandom.h"
#include "fenwolt/common/Utilities.h"
#include "platform/d3dx8/d3dx8math.h"

// titleCountdown gets its full value only in this initializer; BuildIntroScreen resets the stage,
// the clocks and the block arrays itself.
IntroState Intro{0, 0.f, 0.f, {}, {}, {}, 0, INTRO_TITLE_SECONDS};

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr TextId TEXT_CLICK_TO_CONTINUE = 411;
constexpr unsigned SPRITE_INTRO_LABEL = 3;
constexpr unsigned SPRITE_BACK = 70;
constexpr unsigned SPRITE_CREDITS_RETURN = 220;

const char* const kFrontBlock = "xdata\\bvorne.x";
const char* const kBackBlock = "xdata\\btulst.x";
const char* const kBlockTexture = "textures\\blocktex.jpg";

// Each block's start turn in quarter turns about x and y. The spin adds whole turns, so the
// blocks come to rest as they started, spelling the game's own name between balls: the ball,
// Q, U, I, L on the front blocks, L, A, N, E on the back blocks, and the ball twice more.
struct BlockTurn {
    int quartersX, quartersY;
};
const BlockTurn kStartTurns[INTRO_BLOCK_COUNT] = {
    {1, 0}, {0, 0}, {0, 2}, {0, 3}, {0, 1},  // ball Q U I L (front block faces)
    {0, 0}, {0, 2}, {0, 3}, {0, 1},          // L A N E (back block faces)
    {1, 0}, {1, 0},                          // the ball on the underside
};

// Converts quarter turns to radians; for example, {0, 3} gives 0 about x and 3π/2 about y.
D3DVECTOR StartRotation(int block)
{
    return D3DVECTOR{kStartTurns[block].quartersX * kPi / 2.f, kStartTurns[block].quartersY * kPi / 2.f, 0.f};
}

float BlockX(int block, float targetX)
{
    // Blocks 0 to 4 are spaced 11 apart starting from targetX - 59, and blocks 5 and 6 each sit 2
    // further right. With targetX -7, block 0 is at -66, block 4 at -22, block 5 at -9 and block 6
    // at 4.
    const float offset = block < 5 ? -59.f : block == 5 ? -57.f : -55.f;
    return targetX + 11.f * (float)block + offset;
}

// Blocks 0 to 4 and block 9 use the front mesh; all the others use the back mesh.
const char* BlockMesh(int block) { return (block <= 4 || block == 9) ? kFrontBlock : kBackBlock; }

void SetIntroCamera()
{
    // The camera globals are set even without a device, so the block positions that
    // BuildIntroScreen derives from CameraTarget are defined either way.
    FieldOfView = kPi / 4.f;
    FarPlane = 5000.f;
    CameraTarget = D3DVECTOR{-7.f, 0.f, 120.f};
    CameraEye = D3DVECTOR{0.f, 10.f, 0.f};
    if (!TheAppConstructed() || !TheApp.Device) return;
    D3DXVECTOR3 eye(CameraEye.x, CameraEye.y, CameraEye.z);
    D3DXVECTOR3 at(CameraTarget.x, CameraTarget.y, CameraTarget.z);
    D3DXVECTOR3 up(CameraUp.x, CameraUp.y, CameraUp.z);
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // The projection uses a fixed aspect of 0.75 and a near plane of 1. View and projection are
    // stored in SceneMatrices 1 and 2 and then handed to the device from there.
    D3DXMatrixPerspectiveFovLH(&projection, FieldOfView, 0.75f, 1.f, FarPlane);
    TheApp.SceneMatrices[1] = view;
    TheApp.SceneMatrices[2] = projection;
    TheApp.Device->SetTransform(D3DTS_VIEW, &TheApp.SceneMatrices[1]);
    TheApp.Device->SetTransform(D3DTS_PROJECTION, &TheApp.SceneMatrices[2]);
}

void LoadIntroMeshes()
{
    // The previous screen's meshes are destroyed first; the intro then occupies table slots 0 to
    // 2, which MeshCount records.
    TheApp.DestroyMeshes();
    IDirect3DDevice8* device = TheApp.Device;
    // A failed load only logs the file name with text 74 (text 75 for the texture), and the intro
    // carries on.
    if (FAILED(TheApp.MeshTable[0]->CreateWithTextParse(device, kFrontBlock))) DebugOutPair(GetText(74), kFrontBlock);
    if (FAILED(TheApp.MeshTable[1]->CreateWithTextParse(device, kBackBlock))) DebugOutPair(GetText(74), kBackBlock);
    if (TheApp.MeshTable[2]->CreatePlaceholder(device, kBlockTexture) != 0) DebugOutPair(GetText(75), kBlockTexture);
    TheApp.MeshCount = 3;
    // Without a device nothing is restored; otherwise every loaded mesh in the table gets its
    // video resources back.
    if (!device) return;
    for (XFileMesh* mesh : TheApp.MeshTable)
        if (mesh && mesh->Loaded) mesh->RestoreVideoResources(device);
}

void ShowTitlePicture()
{
    // The block meshes and the 3D scene are dropped before the full-screen picture goes up. Stage
    // 1 makes the update handler run the title countdown and makes the next advance go to the
    // start menu.
    TheApp.DestroyMeshes();
    HideSprite(SPRITE_INTRO_LABEL);
    SceneVisible = false;
    CreateFullScreenSprite(0, "interface\\title.jpg");
    StopSound(SOUND_TITLE_MUSIC);
    MusicTempo = 170;
    PlayPrimarySound(SOUND_MATCH_MUSIC_2, true);
    PlaySecondarySound(SOUND_WHISTLE_LONG, false);
    Intro.stage = 1;
    SetFadeRectFullScreen();
    StartFadeIn(0.0001f, 5.0f);
}

// What a key release or a click does, and what the timeline does when its time is up.
void AdvanceIntro()
{
    if (Intro.stage == 0)
        ShowTitlePicture();
    else
        SetScreen(ScreenId::StartMenu);
}

// The highlight that follows the mouse over the one button of a page.
void HoverSingleButton(unsigned button)
{
    const SpriteHandle hit = TheApp.HitTestSprites();
    HoverSprite(hit, hit == button);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
void BuildIntroScreen()
{
    // Every visit restarts the block scene from stage 0; the title countdown is left as it was.
    Intro.stage = 0;
    Intro.elapsed = 0.f;
    Intro.spin = 0.f;
    UseYellowTextColours();
    SetScreenMessageHandler(IntroMessageHandler);
    SetScreenUpdateHandler(IntroUpdateHandler);
    TheApp.SetSceneViewport(0);
    if (TheApp.Device) InitLights(TheApp.Device);
    SetTextureQualityOption(0);
    ClearColour = 0xFF000000;
    SetIntroCamera();
    LoadIntroMeshes();

    for (int i = 0; i < INTRO_BLOCK_COUNT; ++i) {
        const D3DVECTOR r = StartRotation(i);
        // Each block starts 50 above the target height plus a random offset from RandomBelow(10),
        // so the blocks land at different moments.
        const float y = CameraTarget.y + 50.f + (float)RandomBelow(10);
        Intro.blocks[i] = CreateModelInstance(BlockMesh(i), kBlockTexture, BlockX(i, CameraTarget.x), y, CameraTarget.z,
                                              r.x, r.y, r.z, 1.f);
        // Each fall starts at speed 0.1 with no acceleration.
        Intro.fallAcceleration[i] = 0.f;
        Intro.fallSpeed[i] = 0.1f;
    }
    Intro.labelShown = 0;

    CreateTextSprite(SPRITE_INTRO_LABEL, 320.f, 470.f, 0, GetText(TEXT_CLICK_TO_CONTINUE), 0);
    // Created hidden; StepIntroBlocks reveals it when the spin ends.
    HideSprite(SPRITE_INTRO_LABEL);
    SceneVisible = true;
    PlayPrimarySound(SOUND_TITLE_MUSIC, false);
}

void StepIntroBlocks(float step)
{
    Intro.elapsed += step;
    // The spin is step × π radians, half a turn per second, and zero once the label is shown.
    Intro.spin = Intro.labelShown ? 0.f : step * kPi;
    bool settleTurn = false;
    // Runs only on the first frame past INTRO_SPIN_SECONDS, because it sets labelShown.
    if (Intro.elapsed > INTRO_SPIN_SECONDS && !Intro.labelShown) {
        Intro.spin = 0.f;
        // The spin ends on whole turns however the frames fell, so the letters face the camera.
        settleTurn = true;
        ShowSpriteInactive(SPRITE_INTRO_LABEL);
        SetFadeRect(300.f, 400.f, 500.f, 500.f);
        StartFadeIn(0.0001f, 3.0f);
        Intro.labelShown = 1;
    }
    // Past INTRO_BLOCK_SECONDS the blocks stop moving, and the update handler switches to the
    // title picture.
    if (Intro.elapsed > INTRO_BLOCK_SECONDS) return;
    for (int i = 0; i < INTRO_BLOCK_COUNT; ++i) {
        ModelInstance* block = InstanceAt(Intro.blocks[i]);
        // Slots whose instance was not created, or is no longer in use, are skipped.
        if (!block || !block->InUse) continue;
        block->MatrixValid = 0;
        float& y = block->Position.y;
        if (Intro.labelShown) {
            // After the spin the blocks only sink, 0.1 a frame, faster only where a block high
            // in a bounce would otherwise not reach the ground before the title comes.
            const float left = INTRO_BLOCK_SECONDS - Intro.elapsed;
            float sink = 0.1f;
            // For example, with y = 100, step 0.1 and 2 seconds left, the sink is 100 × 0.1 / 2 =
            // 5 per frame instead of 0.1. With y = 20, step 0.02 and 5 seconds left, the result is
            // 0.08, so 0.1 stays.
            if (left > 0.f && y * step / left > sink) sink = y * step / left;
            // With no time left, the block drops straight to the ground.
            if (left <= 0.f) sink = y;
            if (y > 0.f) y -= sink;
            if (y <= 0.f) {
                y = 0.f;
                Intro.fallSpeed[i] = 0.f;
                Intro.fallAcceleration[i] = 0.f;
            }
        } else {
            // Acceleration grows by 0.01 each frame and feeds the speed, so the fall quickens:
            // after three frames the speed is 0.1 + 0.01 + 0.02 + 0.03 = 0.16.
            Intro.fallAcceleration[i] += 0.01f;
            Intro.fallSpeed[i] += Intro.fallAcceleration[i];
            y -= Intro.fallSpeed[i] * step;
            if (y < 0.f) {
                y = 0.f;
                // A landing reverses and halves the speed, so the block rises at half the speed it
                // hit with, and the acceleration restarts at 0.01.
                Intro.fallSpeed[i] *= -0.5f;
                Intro.fallAcceleration[i] = 0.01f;
            }
        }
        if (settleTurn) {
            // On the settle frame the rotation is set back to the start turn instead of adding
            // spin, which discards all the spin accumulated so far.
            block->Rotation = StartRotation(i);
        } else {
            block->Rotation.x += Intro.spin;
            block->Rotation.y += Intro.spin;
        }
        block->Moved = 1;
    }
}

void IntroUpdateHandler(float step)
{
    if (Intro.stage == 0) {
        StepIntroBlocks(step);
        if (Intro.elapsed > INTRO_BLOCK_SECONDS) AdvanceIntro();
        return;
    }
    // On the title picture only this countdown runs; when it reaches 0, AdvanceIntro opens the
    // start menu.
    Intro.titleCountdown -= step;
    if (Intro.titleCountdown <= 0.f) AdvanceIntro();
}

void IntroMessageHandler(int32_t message)
{
    // A key release or left-button release skips ahead one step: from the blocks to the title, and
    // from the title to the start menu.
    if (message == WM_KEYUP || message == WM_LBUTTONUP) AdvanceIntro();
}

// ---------------------------------------------------------------------------------------------
void BuildCreditsScreen()
{
    ResetHover();
    SetScreenMessageHandler(CreditsMessageHandler);
    CreateFullScreenSprite(0, "interface\\plain.jpg");
    UseWhiteTextColours();
    CreateLabel(10, 40.f, 120.f, 0, "CREDITS", 0);
    CreateLabel(11, 40.f, 150.f, 0, "Design:", 0);
    CreateLabel(12, 260.f, 150.f, 0, "Orla Brennick", 0);
    CreateLabel(13, 40.f, 180.f, 0, "Art:", 0);
    CreateLabel(14, 260.f, 180.f, 0, "Tamsin Vell", 0);
    CreateLabel(15, 260.f, 200.f, 0, "Ivo Marchetti", 0);
    CreateLabel(16, 40.f, 230.f, 0, "With thanks to:", 0);
    CreateLabel(17, 260.f, 230.f, 0, "Every manager who tested a turn", 0);
    CreateLabel(18, 400.f, 260.f, 1, "Eleven players, five seconds a turn,", 1);
    CreateLabel(19, 400.f, 280.f, 1, "and every order is yours.", 1);
    CreateLabel(20, 400.f, 300.f, 1, "Thank you for playing.", 1);
    UseGreenTextColours();
    CreateTextSprite(SPRITE_CREDITS_RETURN, 650.f, 550.f, 0, "Return", 0);
    // Gives this one sprite its own colour, 255, 255, 0, over the green it was created in.
    SetTextSpriteColour(SPRITE_CREDITS_RETURN, 255, 255, 0);
}

void CreditsMessageHandler(int32_t message)
{
    if (message == WM_MOUSEMOVE) {
        HoverSingleButton(SPRITE_CREDITS_RETURN);
    } else if (message == WM_LBUTTONDOWN && TheApp.HitTestSprites() == SPRITE_CREDITS_RETURN) {
        SetScreen(ScreenId::StartMenu);
    }
}

void BuildInfoPage1Screen()
{
    ResetHover();
    SetScreenMessageHandler(InfoPageMessageHandler);
    CreateFullScreenSprite(0, "interface\\plain.jpg");
    UseGreenTextColours();
    const float ys[6] = {90.f, 120.f, 140.f, 160.f, 180.f, 210.f};
    for (int i = 0; i < 6; ++i) {
        const TextId id = 393 + (TextId)i;
        // Texts 393 to 398 fill sprites 10 to 15; 393 and 398 use font 0 and the others font 1.
        CreateLabel(10 + (unsigned)i, 110.f, ys[i], (id == 393 || id == 398) ? 0 : 1, GetText(id), 0);
    }
    CreateLabel(16, 110.f, 240.f, 1, "Give every order you want, then end your turn.", 0);
    CreateLabel(17, 110.f, 270.f, 0, GetText(401), 0);
    CreateLabel(18, 110.f, 300.f, 1, GetText(402), 0);
    CreateTextSprite(SPRITE_BACK, 620.f, 542.f, 0, GetText(289), 0);
}

void BuildInfoPage2Screen()
{
    ResetHover();
    SetScreenMessageHandler(InfoPageMessageHandler);
    CreateFullScreenSprite(0, "interface\\plain.jpg");
    UseGreenTextColours();
    const float ys[6] = {90.f, 120.f, 150.f, 200.f, 230.f, 260.f};
    for (int i = 0; i < 6; ++i) {
        const TextId id = 405 + (TextId)i;
        // Texts 405 to 410 fill sprites 10 to 15 at alignment 1 on x 400; only text 405 uses font
        // 0.
        CreateLabel(10 + (unsigned)i, 400.f, ys[i], id == 405 ? 0 : 1, GetText(id), 1);
    }
    CreateTextSprite(SPRITE_BACK, 620.f, 542.f, 0, GetText(289), 0);
}

void InfoPageMessageHandler(int32_t message)
{
    if (message == WM_MOUSEMOVE) {
        HoverSingleButton(SPRITE_BACK);
    } else if (message == WM_LBUTTONUP && TheApp.HitTestSprites() == SPRITE_BACK) {
        SetScreen(ScreenId::StartMenu);
    }
}
