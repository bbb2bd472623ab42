// Presenting: a surface's picture converted to 0xRRGGBB, uploaded to a texture kept with the
// SDL window and shown letterboxed, unless the window already shows that very frame; shown again
// when something uncovers the window; kept for the script's screenshots and for the tests.
#include <SDL.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/ddraw/ddraw_internal.h"
#include "platform/ddraw/ddraw_testing.h"

namespace ddraw_detail {

namespace {

struct Presented {
    std::mutex lock;
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint64_t count = 0;
    bool readerSet = false;
} g_presented;

// 16-bit pixels to 0xRRGGBB by table: a present converts every pixel of the frame, 77 times a
// second for a game's whole session.
const uint32_t* RgbTable(const DDPIXELFORMAT& f)
{
    static std::vector<uint32_t> t565, t555;
    std::vector<uint32_t>& t = f.dwGBitMask == 0x07E0 ? t565 : t555;
    if (t.empty()) {
        t.resize(65536);
        for (uint32_t p = 0; p < 65536; ++p) t[p] = ToRgb(f, p);
    }
    return t.data();
}

// The texture a window's picture is uploaded to, kept with the SDL window (it goes with the
// window and its renderer) and made again when the picture's size changes.
const char kPictureTexture[] = "ddraw picture";

// The last picture shown in each SDL window (by window id), with where it went: a game that
// draws the same frame again (an idle menu, 77 times a second) is not scaled and shown again
// unless the window lost or moved its picture meanwhile.
struct Shown {
    std::vector<uint32_t> rgb;
    SDL_Rect dst{};
    int drawableW = 0, drawableH = 0;
    uint64_t damage = 0;
};
std::map<Uint32, Shown> g_shown;
std::atomic<uint64_t> g_windowShows{0};

// True when the frame in g_presented must be shown again in `window` at `dst`; remembers it.
bool PictureChanged(SDL_Window* window, SDL_Renderer* renderer, const SDL_Rect& dst)
{
    const Uint32 id = SDL_GetWindowID(window);
    if (!g_shown.count(id)) {
        for (auto it = g_shown.begin(); it != g_shown.end();)
            it = SDL_GetWindowFromID(it->first) ? std::next(it) : g_shown.erase(it);
    }
    Shown& last = g_shown[id];
    int dw = 0, dh = 0;
    SDL_GetRendererOutputSize(renderer, &dw, &dh);
    const uint64_t damage = PlatformPictureDamage();
    std::lock_guard<std::mutex> guard(g_presented.lock);
    const bool same = last.damage == damage && last.drawableW == dw && last.drawableH == dh && last.dst.x == dst.x &&
        last.dst.y == dst.y && last.dst.w == dst.w && last.dst.h == dst.h && last.rgb == g_presented.rgb;
    if (same) return false;
    last.rgb = g_presented.rgb;
    last.dst = dst;
    last.drawableW = dw;
    last.drawableH = dh;
    last.damage = damage;
    ++g_windowShows;
    return true;
}

// Where a window's picture goes in it: the letterbox of PlatformPresentRect.
SDL_Rect PictureRect(HWND hwnd)
{
    const RECT r = PlatformPresentRect(hwnd);
    return SDL_Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The window's picture texture shown at `dst`, the rest of the window black.
void ShowTexture(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& dst)
{
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, dst.w > 0 && dst.h > 0 ? &dst : nullptr);
    SDL_RenderPresent(renderer);
}

// Puts a window's last picture back where something uncovered it: a program draws nothing while
// it is in the background, and a window dragged across it must not leave copies of itself behind
// (the desktop keeps each window's picture, as a compositing one does).
bool ShowLastPictureOnExpose(const void* raw)
{
    const auto& e = *static_cast<const SDL_Event*>(raw);
    if (e.type != SDL_WINDOWEVENT || e.window.event != SDL_WINDOWEVENT_EXPOSED) return false;
    SDL_Window* window = SDL_GetWindowFromID(e.window.windowID);
    SDL_Renderer* renderer = window ? SDL_GetRenderer(window) : nullptr;
    auto* texture = window ? static_cast<SDL_Texture*>(SDL_GetWindowData(window, kPictureTexture)) : nullptr;
    HWND hwnd = PlatformWindowFromSdl(window);
    if (renderer && texture && hwnd) ShowTexture(renderer, texture, PictureRect(hwnd));
    return false;  // the window's own handling of the event goes on
}

SDL_Texture* PictureTexture(SDL_Window* window, SDL_Renderer* renderer, int w, int h)
{
    static const int exposures = PlatformAddEventHandler(ShowLastPictureOnExpose);
    (void)exposures;
    auto* texture = static_cast<SDL_Texture*>(SDL_GetWindowData(window, kPictureTexture));
    int tw = 0, th = 0;
    if (texture && SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) == 0 && tw == w && th == h) return texture;
    if (texture) SDL_DestroyTexture(texture);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    SDL_SetWindowData(window, kPictureTexture, texture);
    return texture;
}

}  // namespace

void Surface::Present()
{
    if (!owner_->window_) return;
    PresentRegion(owner_->window_, this, RECT{0, 0, width_, height_});
}

void Surface::PresentRegion(HWND hwnd, Surface* from, const RECT& region)
{
    const int w = region.right - region.left, h = region.bottom - region.top;
    if (w <= 0 || h <= 0) return;
    // A frame that cannot be had for want of memory is not shown: the game goes on with the next,
    // and the frame still counts for the script and the fixed-step clock.
    RunOrRefuse(
        [&] {
            {
                std::lock_guard<std::mutex> guard(g_presented.lock);
                g_presented.width = w;
                g_presented.height = h;
                g_presented.rgb.resize(static_cast<size_t>(w) * h);
                if (from->BytesPerPixel() == 2) {
                    const uint32_t* table = RgbTable(from->format_);
                    for (int y = 0; y < h; ++y) {
                        const uint8_t* row = from->Row(region.top + y) + region.left * 2;
                        uint32_t* out = &g_presented.rgb[static_cast<size_t>(y) * w];
                        for (int x = 0; x < w; ++x) {
                            uint16_t v;
                            std::memcpy(&v, row + x * 2, 2);
                            out[x] = table[v];
                        }
                    }
                } else {
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x)
                            g_presented.rgb[static_cast<size_t>(y) * w + x] =
                                ToRgb(from->format_, from->Get(region.left + x, region.top + y));
                }
                ++g_presented.count;
                if (!g_presented.readerSet) {
                    g_presented.readerSet = true;
                    PlatformSetFrameReader([](int& rw, int& rh, std::vector<uint8_t>& rgb) {
                        std::lock_guard<std::mutex> g(g_presented.lock);
                        if (g_presented.rgb.empty()) return false;
                        rw = g_presented.width;
                        rh = g_presented.height;
                        // Without the memory for the copy, no screenshot rather than an exception.
                        if (!RunOrRefuse(
                                [&] {
                                    rgb.resize(g_presented.rgb.size() * 3);
                                    return true;
                                },
                                [](const char*) { return false; }))
                            return false;
                        for (size_t i = 0; i < g_presented.rgb.size(); ++i) {
                            rgb[i * 3] = static_cast<uint8_t>(g_presented.rgb[i] >> 16);
                            rgb[i * 3 + 1] = static_cast<uint8_t>(g_presented.rgb[i] >> 8);
                            rgb[i * 3 + 2] = static_cast<uint8_t>(g_presented.rgb[i]);
                        }
                        return true;
                    });
                }
            }
            SDL_Window* window = PlatformSdlWindow(hwnd);
            if (window) {
                PlatformSetBackBufferSize(hwnd, w, h);
                SDL_Renderer* renderer = SDL_GetRenderer(window);
                if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
                if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
                if (!renderer) {
                    PlatformTrace("ddraw: no SDL renderer for the window: %s\n", SDL_GetError());
                } else {
                    SDL_Texture* texture = PictureTexture(window, renderer, w, h);
                    const SDL_Rect dst = PictureRect(hwnd);
                    if (!texture) {
                        PlatformTrace("ddraw: cannot create the presentation texture: %s\n", SDL_GetError());
                    } else if (PictureChanged(window, renderer, dst)) {
                        {
                            std::lock_guard<std::mutex> guard(g_presented.lock);
                            SDL_UpdateTexture(texture, nullptr, g_presented.rgb.data(), w * 4);
                        }
                        ShowTexture(renderer, texture, dst);
                    }
                }
            }
            return true;
        },
        [](const char* why) {
            static std::atomic<bool> traced{false};
            if (!traced.exchange(true)) PlatformTrace("ddraw: a frame was not shown (%s)", why);
            return false;
        });
    PlatformFramePresented();
}

}  // namespace ddraw_detail

using namespace ddraw_detail;

bool PlatformDDrawLastPresented(int& width, int& height, std::vector<uint32_t>& rgb)
{
    std::lock_guard<std::mutex> guard(g_presented.lock);
    if (g_presented.rgb.empty()) return false;
    width = g_presented.width;
    height = g_presented.height;
    rgb = g_presented.rgb;
    return true;
}
uint64_t PlatformDDrawWindowShows() { return g_windowShows.load(); }

uint64_t PlatformDDrawPresentCount()
{
    std::lock_guard<std::mutex> guard(g_presented.lock);
    return g_presented.count;
}
