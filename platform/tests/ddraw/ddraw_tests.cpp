/*
 * Tests the DirectDraw 7 and Direct3D 7 surface layer by computing each expected pixel in the test
 * and comparing it with what Lock reads back. DDraw holds one DirectDraw object at normal
 * cooperative level and makes 16-bit surfaces. Fill and Read move whole surfaces through Lock,
 * honouring the pitch. The two patterns supply the source pixels, the colour key and distinct
 * destination values. The present tests call PlatformInit first, then open a shown window with a
 * clipped primary surface, and read the platform's show, present and frame counters around each
 * blit to the primary.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/ddraw/d3d7.h"
#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/ddraw_testing.h"
#include "platform/tests/support/limited_child.h"
#include "platform/win32/platform_internal.h"

namespace {

// Owns one IDirectDraw7 for a test's scope and releases it on destruction; surfaces from Make are
// not released here, so each test releases its own.
struct DDraw {
    LPDIRECTDRAW7 dd = nullptr;
    DDraw()
    {
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning
        // void and a constructor is not one.
        EXPECT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
        EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    }
    ~DDraw() { dd->Release(); }
    // Always an RGB 16-bit format with explicit masks, 565 unless `is555`, so blits between two
    // Make surfaces never need a conversion.
    LPDIRECTDRAWSURFACE7 Make(int w, int h, bool is555 = false, DWORD caps = DDSCAPS_OFFSCREENPLAIN)
    {
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = static_cast<DWORD>(w);
        d.dwHeight = static_cast<DWORD>(h);
        d.ddsCaps.dwCaps = caps;
        d.ddpfPixelFormat.dwSize = sizeof d.ddpfPixelFormat;
        d.ddpfPixelFormat.dwFlags = DDPF_RGB;
        d.ddpfPixelFormat.dwRGBBitCount = 16;
        // 565 puts red in the top 5 bits and green in 6 bits; 555 leaves the top bit unused and
        // gives green 5 bits.
        d.ddpfPixelFormat.dwRBitMask = is555 ? 0x7C00 : 0xF800;
        d.ddpfPixelFormat.dwGBitMask = is555 ? 0x03E0 : 0x07E0;
        d.ddpfPixelFormat.dwBBitMask = 0x1F;
        LPDIRECTDRAWSURFACE7 s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
        return s;
    }
};

// The whole surface as rows of pixels, read through Lock and its pitch.
std::vector<uint16_t> Read(LPDIRECTDRAWSURFACE7 s, int w, int h)
{
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    // The result is packed at w pixels a row, while surface rows start every lPitch bytes; copying
    // only w * 2 bytes a row drops any padding (13 pixels are 26 bytes, whatever the pitch).
    std::vector<uint16_t> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(&out[static_cast<size_t>(y) * w], static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch,
                    static_cast<size_t>(w) * 2);
    s->Unlock(nullptr);
    return out;
}

// Writes f(x, y) into every pixel; ASSERT is allowed here because the function returns void, and a
// failed Lock returns before anything is written.
void Fill(LPDIRECTDRAWSURFACE7 s, int w, int h, uint16_t (*f)(int, int))
{
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint16_t v = f(x, y);
            std::memcpy(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + x * 2, &v, 2);
        }
    s->Unlock(nullptr);
}

// Every pixel where (x + y) is a multiple of 3 is 0xF81F, the colour key used below, e.g. (0,0)
// and (1,2); the others are x * 64 + y + 1, e.g. (1,1) = 0x42, distinct for the sizes used here.
uint16_t SourcePattern(int x, int y) { return (x + y) % 3 == 0 ? 0xF81F : static_cast<uint16_t>(x * 64 + y + 1); }
// Far from the key and different at each pixel, e.g. (0,0) = 0x1000 and (1,0) = 0x1007, so a pixel
// a blit wrongly touched or skipped shows.
uint16_t DestPattern(int x, int y) { return static_cast<uint16_t>(0x1000 + x * 7 + y * 131); }

TEST(DDrawSurface, LockGivesAPitchWiderThanTheRowForOddWidths)
{
    DDraw dd;
    LPDIRECTDRAWSURFACE7 s = dd.Make(13, 7);
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    // 13 pixels of two bytes need 26 bytes; a pitch above that is padding Read and Fill skip.
    EXPECT_GE(d.lPitch, 26);
    EXPECT_EQ(d.dwWidth, 13u);
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 16u);
    // A second lock and a blit while locked are refused.
    DDSURFACEDESC2 again{};
    again.dwSize = sizeof again;
    EXPECT_EQ(s->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    LPDIRECTDRAWSURFACE7 other = dd.Make(4, 4);
    EXPECT_EQ(other->BltFast(0, 0, s, nullptr, 0), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
    other->Release();
    s->Release();
}

TEST(DDrawSurface, KeyedBltFastMatchesAReferenceAtEveryPosition)
{
    DDraw dd;
    const int SW = 5, SH = 4, DW = 11, DH = 9;
    LPDIRECTDRAWSURFACE7 src = dd.Make(SW, SH);
    LPDIRECTDRAWSURFACE7 dst = dd.Make(DW, DH);
    Fill(src, SW, SH, SourcePattern);
    DDCOLORKEY key = {0xF81F, 0xF81F};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    // RECT right and bottom are exclusive: x 1 to 4 and y 1 to 3.
    RECT part = {1, 1, 5, 4};  // 4 x 3 of the source
    // Placements run from wholly above and left (-5,-4) to past the bottom right (DW+1, DH+1),
    // crossing every edge; a negative x becomes a large DWORD in the cast.
    for (int y = -4; y <= DH + 1; ++y)
        for (int x = -5; x <= DW + 1; ++x) {
            // Refilled each time so one placement's pixels cannot pass for the next one's.
            Fill(dst, DW, DH, DestPattern);
            HRESULT hr = dst->BltFast(static_cast<DWORD>(x), static_cast<DWORD>(y), src, &part, DDBLTFAST_SRCCOLORKEY);
            // Only placements where the whole 4 x 3 fits count as inside; a partly outside one
            // must leave the destination unchanged and return DDERR_INVALIDRECT.
            bool inside = x >= 0 && y >= 0 && x + 4 <= DW && y + 3 <= DH;
            std::vector<uint16_t> got = Read(dst, DW, DH);
            for (int ty = 0; ty < DH; ++ty)
                for (int tx = 0; tx < DW; ++tx) {
                    uint16_t want = DestPattern(tx, ty);
                    if (inside && tx >= x && tx < x + 4 && ty >= y && ty < y + 3) {
                        // The rectangle starts at source (1,1): a blit at (2,3) puts source (1,1)
                        // = 0x42 at destination (2,3), while keyed source pixels keep DestPattern.
                        uint16_t s = SourcePattern(tx - x + 1, ty - y + 1);
                        if (s != 0xF81F) want = s;
                    }
                    // ASSERT stops at the first wrong pixel instead of reporting the rest of the
                    // surface.
                    ASSERT_EQ(got[static_cast<size_t>(ty) * DW + tx], want) << "blit at " << x << "," << y;
                }
            EXPECT_EQ(hr, inside ? DD_OK : DDERR_INVALIDRECT) << x << "," << y;
        }
    src->Release();
    dst->Release();
}

TEST(DDrawSurface, RefusesEmptyInvertedAndOutsideRectangles)
{
    DDraw dd;
    LPDIRECTDRAWSURFACE7 src = dd.Make(8, 8), dst = dd.Make(8, 8);
    // Zero width (left equals right), right before left, right 9 past the width of 8, and a
    // negative left.
    RECT empty = {2, 2, 2, 5}, inverted = {5, 5, 2, 2}, outside = {4, 4, 9, 6}, negative = {-1, 0, 3, 3};
    for (RECT* r : {&empty, &inverted, &outside, &negative}) {
        EXPECT_EQ(dst->BltFast(0, 0, src, r, 0), DDERR_INVALIDRECT);
        // The same rectangle, first as the source rectangle and then as the destination one.
        EXPECT_EQ(dst->Blt(nullptr, src, r, 0, nullptr), DDERR_INVALIDRECT);
        EXPECT_EQ(dst->Blt(r, src, nullptr, 0, nullptr), DDERR_INVALIDRECT);
    }
    // Keyed blits of a source without a key, and different pixel formats, are refused.
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY), DDERR_NOCOLORKEY);
    LPDIRECTDRAWSURFACE7 s555 = dd.Make(8, 8, true);
    // A 555 source onto a 565 destination: the formats differ only in their masks.
    EXPECT_EQ(dst->BltFast(0, 0, s555, nullptr, 0), DDERR_INVALIDPIXELFORMAT);
    s555->Release();
    src->Release();
    dst->Release();
}

TEST(DDrawSurface, StretchBltAndColourFill)
{
    DDraw dd;
    LPDIRECTDRAWSURFACE7 src = dd.Make(3, 2), dst = dd.Make(10, 6);
    Fill(src, 3, 2, SourcePattern);
    DDCOLORKEY key = {0xF81F, 0xF81F};
    src->SetColorKey(DDCKEY_SRCBLT, &key);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x1234;
    // No destination rectangle, so the whole surface is filled.
    ASSERT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    // 3 x 2 to 6 x 4 doubles both axes: destination (5,4) reads source ((5-2)/2, (4-1)/2) = (1,1)
    // = 0x42, and keyed source pixels leave 0x1234.
    RECT to = {2, 1, 8, 5};  // 6 x 4: each source pixel becomes 2 x 2
    ASSERT_EQ(dst->Blt(&to, src, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
    std::vector<uint16_t> got = Read(dst, 10, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            uint16_t want = 0x1234;
            if (x >= 2 && x < 8 && y >= 1 && y < 5) {
                uint16_t s = SourcePattern((x - 2) / 2, (y - 1) / 2);
                if (s != 0xF81F) want = s;
            }
            EXPECT_EQ(got[static_cast<size_t>(y) * 10 + x], want) << x << "," << y;
        }
    src->Release();
    dst->Release();
}

TEST(DDrawSurface, SixteenBitModesIn565And555)
{
    for (bool use555 : {false, true}) {
        // Chooses which 16-bit layout the desktop reports once its depth is 16; reset to 565 after
        // the loop so later tests start from it.
        PlatformDDrawUse555(use555);
        LPDIRECTDRAW7 dd = nullptr;
        ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
        // Display modes belong to exclusive full-screen owners.
        EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        // A normal cooperative level may read the mode but not change it.
        EXPECT_EQ(dd->SetDisplayMode(640, 480, 16, 0, 0), DDERR_NOEXCLUSIVEMODE);
        DDSURFACEDESC2 mode{};
        mode.dwSize = sizeof mode;
        ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
        EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 32u);
        // A surface without an explicit format takes the display's.
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        // Without DDSD_PIXELFORMAT the surface gets the 32-bit format the display reports above.
        d.dwFlags = DDSD_WIDTH | DDSD_HEIGHT;
        d.dwWidth = d.dwHeight = 4;
        LPDIRECTDRAWSURFACE7 s = nullptr;
        ASSERT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
        DDPIXELFORMAT f{};
        s->GetPixelFormat(&f);
        EXPECT_EQ(f.dwRGBBitCount, 32u);
        s->Release();
        PlatformDDrawSetDesktopDepth(16);
        // After the desktop depth becomes 16, GetDisplayMode reports 16 bits with the chosen green
        // mask; the depth goes back to 32 before the next pass.
        dd->RestoreDisplayMode();
        ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
        EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);
        EXPECT_EQ(mode.ddpfPixelFormat.dwGBitMask, use555 ? 0x03E0u : 0x07E0u);
        PlatformDDrawSetDesktopDepth(32);
        dd->Release();
    }
    PlatformDDrawUse555(false);
}

TEST(DDrawSurface, Direct3DDeviceNeedsA3DSurfaceAndKeepsStates)
{
    DDraw dd;
    LPDIRECT3D7 d3d = nullptr;
    // Direct3D is reached through the DirectDraw object, not created on its own.
    ASSERT_EQ(dd.dd->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&d3d)), S_OK);
    LPDIRECTDRAWSURFACE7 plain = dd.Make(8, 8),
                         target = dd.Make(8, 8, false, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    LPDIRECT3DDEVICE7 dev = nullptr;
    // The surface needs DDSCAPS_3DDEVICE; without it the device is refused with DDERR_INVALIDCAPS.
    EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, plain, &dev), DDERR_INVALIDCAPS);
    ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, target, &dev), DD_OK);
    dev->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
    DWORD v = 0;
    dev->GetRenderState(D3DRENDERSTATE_SHADEMODE, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DSHADE_GOURAUD));
    // Makes the next CreateDevice return DDERR_GENERIC; the out pointer must then stay null.
    PlatformDDrawFailNext("CreateDevice", DDERR_GENERIC);
    LPDIRECT3DDEVICE7 failed = nullptr;
    EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, target, &failed), DDERR_GENERIC);
    EXPECT_EQ(failed, nullptr);
    dev->Release();
    d3d->Release();
    plain->Release();
    target->Release();
}

// Passes every message to DefWindowProcA.
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// A shown 128 x 96 window of its own class, and the primary surface clipped to it, as a windowed
// game makes them.
void OpenWindowedPrimary(const char* className, DDraw& d, HWND* hwnd, LPDIRECTDRAWSURFACE7* primary,
                         LPDIRECTDRAWCLIPPER* clipper)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    *hwnd = CreateWindowExA(0, className, "t", WS_POPUP, 0, 0, 128, 96, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(*hwnd, SW_SHOW);
    ASSERT_EQ(d.dd->SetCooperativeLevel(*hwnd, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    ASSERT_EQ(d.dd->CreateSurface(&desc, primary, nullptr), DD_OK);
    ASSERT_EQ(d.dd->CreateClipper(0, clipper, nullptr), DD_OK);
    ASSERT_EQ((*clipper)->SetHWnd(0, *hwnd), DD_OK);
    // With the clipper bound to the window, blits to the primary land in that window's area.
    ASSERT_EQ((*primary)->SetClipper(*clipper), DD_OK);
}

// A game that draws the same frame again (an idle menu) does not have it scaled and shown again;
// a changed frame is shown, and so is the same frame once the window lost its picture.
TEST(DDrawPresent, AnUnchangedFrameIsShownAgainOnlyAfterTheWindowLostIt)
{
    ASSERT_TRUE(PlatformInit());
    HWND hwnd = nullptr;
    DDraw d;
    LPDIRECTDRAWSURFACE7 primary = nullptr;
    LPDIRECTDRAWCLIPPER clipper = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWindowedPrimary("DDrawPresentTest", d, &hwnd, &primary, &clipper));
    LPDIRECTDRAWSURFACE7 back = d.Make(64, 48);
    RECT client;
    // Blits to the primary take screen coordinates, so the client rectangle is moved to where the
    // window stands on the screen.
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    OffsetRect(&client, origin.x, origin.y);
    // Stretches the whole 64 x 48 back surface over the 128 x 96 client area of the borderless
    // window.
    auto present = [&] { ASSERT_EQ(primary->Blt(&client, back, nullptr, DDBLT_WAIT, nullptr), DD_OK); };

    Fill(back, 64, 48, SourcePattern);
    // WindowShows counts frames actually scaled and shown in the window; PresentCount counts every
    // present, shown or not.
    const uint64_t before = PlatformDDrawWindowShows();
    const uint64_t presents = PlatformDDrawPresentCount();
    present();
    EXPECT_EQ(PlatformDDrawWindowShows(), before + 1);
    present();
    present();
    EXPECT_EQ(PlatformDDrawWindowShows(), before + 1);
    // Every present still counts as a frame, and the last one is what screenshots read.
    EXPECT_EQ(PlatformDDrawPresentCount(), presents + 3);

    Fill(back, 64, 48, DestPattern);
    present();
    EXPECT_EQ(PlatformDDrawWindowShows(), before + 2);
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;
    ASSERT_TRUE(PlatformDDrawLastPresented(w, h, rgb));
    // Red field 2 of 0x1000 becomes 0x10 in eight bits; green and blue are zero.
    EXPECT_EQ(rgb[0], 0x100000u);  // DestPattern(0, 0) = 0x1000 in 565

    // The window is uncovered: its picture must be drawn again, though the frame is the same.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    // Addressed to the SDL window behind hwnd, as if that window had been uncovered.
    e.window.windowID = SDL_GetWindowID(PlatformSdlWindow(hwnd));
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    present();
    EXPECT_EQ(PlatformDDrawWindowShows(), before + 3);
    present();
    // Once shown after the exposure, the same frame is idle again.
    EXPECT_EQ(PlatformDDrawWindowShows(), before + 3);

    back->Release();
    clipper->Release();
    primary->Release();
    DestroyWindow(hwnd);
}

// Memory the system refuses (a shell's `ulimit -v`): a surface that needs it is not made
// (DDERR_OUTOFMEMORY), and a frame that needs it to be shown is not shown, while the blit that
// presents it still succeeds and counts as a frame.
TEST(DDrawPresent, MemoryRefusedFailsTheSurfaceAndDropsTheFrame)
{
    ASSERT_TRUE(PlatformInit());
    HWND hwnd = nullptr;
    DDraw d;
    LPDIRECTDRAWSURFACE7 primary = nullptr;
    LPDIRECTDRAWCLIPPER clipper = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWindowedPrimary("DDrawRefusedTest", d, &hwnd, &primary, &clipper));
    // A picture of 4096 x 4096 needs 64 MiB to be shown.
    LPDIRECTDRAWSURFACE7 back = d.Make(4096, 4096, false, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    ASSERT_NE(back, nullptr);
    RECT client;
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    OffsetRect(&client, origin.x, origin.y);

    // The lambda returns 0 when every check holds, or the number of the first that failed, as the
    // message below explains.
    const int result = RunWithAddressSpaceHeadroom(kSmallHeadroom, [&] {
        DDSURFACEDESC2 large{};
        large.dwSize = sizeof large;
        large.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        // At two or four bytes a pixel this needs 128 or 256 MiB, beyond the headroom.
        large.dwWidth = large.dwHeight = 8192;
        large.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        LPDIRECTDRAWSURFACE7 s = nullptr;
        if (d.dd->CreateSurface(&large, &s, nullptr) != DDERR_OUTOFMEMORY || s) return 1;
        const uint64_t presents = PlatformDDrawPresentCount(), frames = PlatformFrameCount();
        if (primary->Blt(&client, back, nullptr, DDBLT_WAIT, nullptr) != DD_OK) return 2;
        // An unchanged present count means the frame was not shown, yet the frame counter must
        // still advance by one.
        if (PlatformDDrawPresentCount() != presents) return 3;
        return PlatformFrameCount() == frames + 1 ? 0 : 4;
    });
    EXPECT_EQ(result, 0) << "1: a surface made; 2: the blit failed; 3: the frame shown; 4: not counted as a frame; "
                            "-1: the refusal escaped as an exception";

    back->Release();
    clipper->Release();
    primary->Release();
    DestroyWindow(hwnd);
}

}  // namespace
