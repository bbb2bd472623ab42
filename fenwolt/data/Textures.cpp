/*
 * Paints, in code, every picture of the data set: player body textures for the default sides,
 * goalkeepers and each kit, the match textures (ball, markers, pitch, goal, stands, crowd, boards,
 * sky, intro blocks), the HUD pieces and the front-end screens. BuildPictures is the only public
 * builder; it calls the painters in this file in a fixed order and collects each result with its
 * file name, format and a flag. The front-end pictures and MenuPictureLines read the same layout
 * constants, so the rectangles MenuPictureLines reports match what is drawn. The pitch texture
 * reads the pitch constants from Scene.h, so its markings line up with the grass rectangle. Each
 * random or noisy painter gets a fixed seed.
 */
#include "fenwolt/data/Textures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "fenwolt/data/Fonts.h"
#include "fenwolt/data/Player.h"
#include "fenwolt/data/Scene.h"

namespace fwdata {

namespace {
constexpr float kPi = 3.14159265358979f;
// How much of the grass a shadow takes away where one layer of it lies.
constexpr float kShadowAlpha = 120.0f;
// Font files passed by name to PaintText, PaintTitle and MeasureText: plain bold for plates,
// titles and the logo, condensed bold for the advertising boards, serif bold for the secondary
// title lines.
const char* const kBold = "DejaVuSans-Bold.ttf";
const char* const kCondBold = "DejaVuSansCondensed-Bold.ttf";
const char* const kSerifBold = "DejaVuSerif-Bold.ttf";

// ---------------------------------------------------------------- body textures
struct KitColours {
    // shirt2 is the second colour of stripes, hoops and halves; when it equals shirt, BodyTexture
    // picks a dark or light trim from the shirt's brightness instead.
    uint32_t shirt, shirt2;
    char pattern;  // 'p' plain, 's' stripes, 'h' hoops, 'd' halves
    // Socks are not named in a kit file name; ParseKit derives them from the shorts letter.
    uint32_t shorts, socks;
};

// Maps one colour letter of a kit name to a colour. Any other letter throws std::runtime_error, so
// a bad entry in kKits stops BuildPictures. The letters 'p' and 's' are colours here even though
// they are also pattern letters in the pattern position.
uint32_t ColourLetter(char c)
{
    switch (c) {
    case 'b': return Rgb(30, 70, 200);
    case 'w': return Rgb(240, 240, 236);
    case 'r': return Rgb(205, 30, 35);
    case 'k': return Rgb(28, 28, 32);
    case 'g': return Rgb(20, 130, 60);
    case 'y': return Rgb(250, 215, 30);
    case 'o': return Rgb(245, 130, 20);
    case 'n': return Rgb(20, 30, 90);
    case 'p': return Rgb(110, 40, 150);
    case 's': return Rgb(120, 185, 235);
    case 'c': return Rgb(120, 20, 50);
    default: throw std::runtime_error(std::string("unknown kit colour letter ") + c);
    }
}

// kit<shirt><second colour><pattern><shorts>.tga
const char* const kKits[] = {"kitbbpb", "kitwwpw", "kitrrpw", "kitrwsw", "kitkwsk", "kitgwhw",
                             "kityypb", "kitoopk", "kitswds", "kitcspw", "kitnnpw", "kitppsw"};

// Needs exactly seven characters starting with "kit"; positions 3, 4 and 6 are colour letters and
// position 5 is stored as the pattern unchecked. Example: "kitrwsw" gives a red shirt, white
// second colour, stripes, white shorts and, because the shorts letter is 'w', red socks.
KitColours ParseKit(const std::string& name)
{
    if (name.size() != 7 || name.compare(0, 3, "kit") != 0) throw std::runtime_error("bad kit name " + name);
    KitColours k;
    k.shirt = ColourLetter(name[3]);
    k.shirt2 = ColourLetter(name[4]);
    k.pattern = name[5];
    k.shorts = ColourLetter(name[6]);
    // White shorts take socks in the shirt colour; any other shorts colour is repeated on the
    // socks.
    k.socks = name[6] == 'w' ? k.shirt : k.shorts;
    return k;
}

// Multiplies each pixel of the half-open rectangle [x0, x1) by [y0, y1) by 1 + (Unit − 0.5) ·
// amount; if Unit lies in 0..1, an amount of 0.35 spreads the factor over about 0.825 to 1.175.
void Noise(Image& img, int x0, int y0, int x1, int y1, float amount, uint32_t seed)
{
    Rng r(seed);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            float f = 1.0f + (r.Unit() - 0.5f) * amount;
            img.Set(x, y, Shade(img.At(x, y), f));
        }
}

// Paints a 128 by 128 body texture whose regions come from KitLayout fractions scaled by X. Order
// matters: the fold shading runs after the collar and so darkens it too, while sleeves, shorts,
// socks, boots, head and hair are painted after it and are left unshaded. The final light noise
// covers the whole top half over whatever ended up there.
Image BodyTexture(const KitColours& k, uint32_t skin, uint32_t hair, uint32_t seed)
{
    using L = KitLayout;
    const int S = 128;
    Image img(S, S, Rgb(128, 128, 128));
    // Turns a texture fraction into a pixel by rounding; the texture is square, so it serves for u
    // and v alike (0.5 gives 64).
    auto X = [S](float u) { return int(std::lround(u * S)); };
    // shirt body
    int sx0 = X(L::kShirtU0), sx1 = X(L::kShirtU1), sy0 = X(L::kShirtV0), sy1 = X(L::kShirtV1);
    for (int y = sy0; y < sy1; ++y)
        for (int x = sx0; x < sx1; ++x) {
            uint32_t c = k.shirt;
            // Stripes are 6 px wide and hoops 8 px tall, counted from the shirt region's corner,
            // so the first band is the main colour; halves give the right half of the region to
            // shirt2.
            if (k.pattern == 's' && ((x - sx0) / 6) % 2 == 1) c = k.shirt2;
            if (k.pattern == 'h' && ((y - sy0) / 8) % 2 == 1) c = k.shirt2;
            if (k.pattern == 'd' && x >= (sx0 + sx1) / 2) c = k.shirt2;
            img.Set(x, y, c);
        }
    // collar: a V at the front (the middle of the strip), a band round the back
    uint32_t trim =
        k.shirt2 == k.shirt ? (ChanR(k.shirt) + ChanG(k.shirt) > 300 ? Rgb(30, 30, 30) : Rgb(235, 235, 235)) : k.shirt2;
    // For a one-colour shirt, trim is dark when red plus green exceeds 300: yellow gives 250 + 215
    // = 465 and a dark trim, red gives 205 + 30 = 235 and a light one.
    img.FillRect(sx0, sy0, sx1, sy0 + 3, trim);
    int mid = (sx0 + sx1) / 2;
    // The V neck: two 2 px lines from 7 px either side of the strip's middle at the top edge,
    // meeting 8 rows lower at the middle.
    img.Line(float(mid - 7), float(sy0), float(mid), float(sy0 + 8), 2.0f, trim);
    img.Line(float(mid + 7), float(sy0), float(mid), float(sy0 + 8), 2.0f, trim);
    // folds: gentle shading down the shirt
    for (int y = sy0; y < sy1; ++y)
        for (int x = sx0; x < sx1; ++x) {
            // With sin in −1..1 the factor stays within 0.86..1.0, a darkening of up to 14 % that
            // varies mostly across x.
            float f = 0.93f + 0.07f * std::sin(float(x) * 0.7f + float(y) * 0.15f);
            img.Set(x, y, Shade(img.At(x, y), f));
        }
    // sleeves
    uint32_t sleeve = k.pattern == 'p' ? k.shirt2 : k.shirt;
    int vy0 = X(L::kSleeveV0), vy1 = X(L::kSleeveV1);
    img.FillRect(sx0, vy0, sx1, vy1, sleeve);
    // A 3-row cuff of trim along the bottom of the sleeve region.
    img.FillRect(sx0, vy1 - 3, sx1, vy1, trim);
    // shorts with a side stripe
    int hx0 = X(L::kShortsU0), hx1 = X(L::kShortsU1), hy0 = X(L::kShortsV0), hy1 = X(L::kShortsV1);
    // The shorts fill runs 4 rows past kShortsV1; rows hy1 + 1 to hy1 + 3 are then darkened to 75
    // % as a hem.
    img.FillRect(hx0, hy0, hx1, hy1 + 4, k.shorts);
    // The side stripes use the shirt colour unless the shorts already match it, when the trim is
    // used. Each stripe is 4 px wide, 14 px in from either side.
    uint32_t stripe = k.shorts == k.shirt ? trim : k.shirt;
    img.FillRect(hx0 + 14, hy0, hx0 + 18, hy1 + 4, stripe);
    img.FillRect(hx1 - 18, hy0, hx1 - 14, hy1 + 4, stripe);
    img.FillRect(hx0, hy1 + 1, hx1, hy1 + 4, Shade(k.shorts, 0.75f));
    // socks with a turned-down band
    int kx0 = X(L::kSockU0), kx1 = X(L::kSockU1), ky0 = X(L::kSockV0), ky1 = X(L::kSockV1);
    img.FillRect(kx0, ky0, kx1, ky1, k.socks);
    // The top 6 rows form a trim band and the bottom 6 rows are darkened to 80 %.
    img.FillRect(kx0, ky0, kx1, ky0 + 6, trim);
    img.FillRect(kx0, ky1 - 6, kx1, ky1, Shade(k.socks, 0.8f));
    // boots: black with a white flash
    int bx0 = X(L::kBootU0), bx1 = X(L::kBootU1), by0 = X(L::kBootV0), by1 = X(L::kBootV1);
    img.FillRect(bx0, by0, bx1, by1, Rgb(20, 20, 22));
    // A diagonal 3 px white flash across each boot, 4 px in from either side.
    img.Line(float(bx0 + 4), float(by0 + 10), float(bx1 - 4), float(by0 + 18), 3.0f, Rgb(235, 235, 235));
    // head: skin, with the face where the front of the head maps (three quarters along u)
    int fx0 = X(L::kSkinU0), fx1 = X(L::kSkinU1), fy0 = X(L::kSkinV0), fy1 = X(L::kSkinV1);
    img.FillRect(fx0, fy0, fx1, fy1, skin);
    // The face is centred three quarters across the skin region; eyes sit at 45 % of its height
    // and the mouth at 66 %.
    float faceX = float(fx0) + 0.75f * float(fx1 - fx0), span = float(fy1 - fy0);
    float eyeY = float(fy0) + 0.45f * span, mouthY = float(fy0) + 0.66f * span;
    // Draws both eyes mirrored by s at 3.6 px either side of faceX: a white disc, a dark pupil and
    // a brow line in the hair colour above.
    for (float s : {-1.0f, 1.0f}) {
        img.FillCircle(faceX + s * 3.6f, eyeY, 1.5f, Rgb(250, 250, 250));
        img.FillCircle(faceX + s * 3.6f, eyeY, 0.9f, Rgb(40, 30, 25));
        img.Line(faceX + s * 5.2f, eyeY - 2.6f, faceX + s * 2.0f, eyeY - 2.2f, 1.0f, hair);
    }
    // The nose runs in darker skin from just under the eyes to 2.5 px above the mouth.
    img.Line(faceX, eyeY + 0.5f, faceX, mouthY - 2.5f, 1.0f, Shade(skin, 0.8f));
    img.Line(faceX - 2.5f, mouthY, faceX + 2.5f, mouthY, 1.2f, Rgb(150, 60, 60));
    // Two darker skin spots for the ears, one a quarter of the way across the region and one 32 px
    // left of the face centre.
    for (float ex : {float(fx0) + 0.25f * float(fx1 - fx0), float(fx0) + 0.75f * float(fx1 - fx0) - 32.0f})
        img.FillCircle(ex, eyeY + 1.5f, 1.8f, Shade(skin, 0.85f));
    // arms and legs
    img.FillRect(X(L::kLimbU0), X(L::kLimbV0) - 2, X(L::kLimbU1), X(L::kLimbV1) + 2, skin);
    // hair
    int ax0 = X(L::kHairU0), ax1 = X(L::kHairU1), ay0 = X(L::kHairV0), ay1 = X(L::kHairV1);
    img.FillRect(ax0, ay0, ax1, ay1, hair);
    // Strong noise on the hair, then mild noise over rows 0 to 63 with seed + 1, so the two noise
    // passes use different seeds.
    Noise(img, ax0, ay0, ax1, ay1, 0.35f, seed);
    Noise(img, 0, 0, S, X(0.5f), 0.06f, seed + 1);
    return img;
}

// A one-colour shirt with the plain pattern, so trim comes from brightness and sleeves match the
// shirt.
KitColours Plain(uint32_t shirt, uint32_t shorts, uint32_t socks) { return {shirt, shirt, 'p', shorts, socks}; }

// ---------------------------------------------------------------- match textures
Image BallTexture()
{
    // Paints an equirectangular football: x goes once around the longitude, y runs from pole to
    // pole. Each pixel is coloured by the nearest of 12 pentagon centres (dark) or 20 hexagon
    // centres (light). Pixels almost equally near two centres become grey seams.
    const int W = 128, H = 128;
    Image img(W, H);
    // The golden ratio; (0, ±1, ±g) and its cyclic turns are the 12 icosahedron vertices, the
    // pentagon centres.
    const float g = 1.6180340f;
    std::vector<Vec3> pent = {{0, 1, g},  {0, 1, -g},  {0, -1, g}, {0, -1, -g}, {1, g, 0},  {1, -g, 0},
                              {-1, g, 0}, {-1, -g, 0}, {g, 0, 1},  {g, 0, -1},  {-g, 0, 1}, {-g, 0, -1}};
    std::vector<Vec3> hex;
    // The bits of i pick the signs, giving the 8 cube corners (±1, ±1, ±1), the first hexagon
    // centres.
    for (int i = 0; i < 8; ++i) hex.push_back({i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f});
    const float ig = 1.0f / g;
    // Adds the other 12 dodecahedron vertices, (0, ±1/g, ±g) and its cyclic turns, for 20 hexagon
    // centres in all.
    for (float a : {-1.f, 1.f})
        for (float b : {-1.f, 1.f}) {
            hex.push_back({0, a * ig, b * g});
            hex.push_back({a * ig, b * g, 0});
            hex.push_back({a * g, 0, b * ig});
        }
    // The two sets have different lengths (about 1.90 and 1.73), so both are normalised; only then
    // is a dot product the cosine of the angle and comparable between them.
    for (auto& p : pent) p = Normalize(p);
    for (auto& p : hex) p = Normalize(p);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Pixel centres are used; row 0 lies near the +y pole, where cos(ph) is close to 1.
            float th = 2 * kPi * (x + 0.5f) / W, ph = kPi * (y + 0.5f) / H;
            Vec3 d{std::sin(ph) * std::cos(th), std::cos(ph), std::sin(ph) * std::sin(th)};
            // −2 is below any cosine, so the first centre tested becomes best.
            float best = -2, second = -2;
            bool bestPent = false;
            // On a new best, the old best moves down to second; otherwise the value may only
            // replace second.
            auto test = [&](const Vec3& c, bool isPent) {
                float dd = Dot(d, c);
                if (dd > best) {
                    second = best;
                    best = dd;
                    bestPent = isPent;
                } else if (dd > second)
                    second = dd;
            };
            for (auto& p : pent) test(p, true);
            for (auto& p : hex) test(p, false);
            uint32_t c = bestPent ? Rgb(25, 25, 30) : Rgb(245, 245, 240);
            // A gap under 0.012 between the two largest cosines marks a boundary between any two
            // panels, hexagon–hexagon included, so every panel gets a grey outline.
            if (best - second < 0.012f) c = Rgb(120, 120, 125);
            img.Set(x, y, c);
        }
    return img;
}

// Paints a 64 by 64 marker picked by kind on a fully transparent start; an unknown letter throws
// std::runtime_error.
Image MarkerTexture(char kind)
{
    const int S = 64;
    Image img(S, S, 0x00000000u);
    const float c = S * 0.5f;
    switch (kind) {
    case 's':  // selection ring
        img.Ring(c, c, 25, 6, Argb(255, 255, 225, 40));
        img.Ring(c, c, 25, 1.5f, Argb(255, 255, 255, 190));
        break;
    case 'x':  // move target
        img.Ring(c, c, 22, 4, Argb(255, 80, 230, 255));
        img.Line(c - 14, c - 14, c + 14, c + 14, 4, Argb(255, 80, 230, 255));
        img.Line(c - 14, c + 14, c + 14, c - 14, 4, Argb(255, 80, 230, 255));
        break;
    case 'r':  // kick aim
        img.Ring(c, c, 24, 4, Argb(255, 240, 40, 40));
        img.Ring(c, c, 12, 3, Argb(255, 240, 40, 40));
        for (int i = 0; i < 4; ++i) {
            float a = kPi * 0.5f * i;
            img.Line(c + std::cos(a) * 6, c + std::sin(a) * 6, c + std::cos(a) * 30, c + std::sin(a) * 30, 3,
                     Argb(255, 255, 90, 90));
        }
        break;
    case 'm': img.FillCircle(c, c, 18, Argb(230, 120, 200, 255)); break;  // path dot
    // The three kick-arrow colours share one fill, then a white wash whose alpha rises with the
    // row, from 0 at the top to int(90 · 63 / 64) = 88 on the last row.
    case 'p':  // kick arrows: the arrow mesh wraps the whole picture, so it is opaque all over;
    case 'q':  // orange for a short kick, yellow beyond 10 units, red beyond 30
    case 'R': {
        const uint32_t colour = kind == 'p' ? Argb(255, 255, 150, 30)
            : kind == 'q'                   ? Argb(255, 250, 225, 40)
                                            : Argb(255, 230, 45, 35);
        img.FillRect(0, 0, S, S, colour);
        for (int y = 0; y < S; ++y) img.BlendRect(0, y, S, y + 1, Argb(int(90.0f * y / S), 255, 255, 255));
        break;
    }
    case 'u':  // arrows over the players and the ball
        for (int y = 0; y < S; ++y)
            img.FillRect(0, y, S, y + 1, Mix(Rgb(255, 240, 80), Rgb(230, 150, 0), float(y) / S));
        break;
    case 'h': {  // shadow: one even translucent black
        // Every shadow of the match is the flattened mesh drawn with this picture through the
        // mesh's own texture coordinates, which reach every corner of the picture: any pattern
        // here would show as holes in the silhouettes.
        img.FillRect(0, 0, S, S, Argb(int(kShadowAlpha), 0, 0, 0));
        break;
    }
    // A smoothstep fade: distance 11 or less gets the full kShadowAlpha, 20 or more gets none. At
    // a distance of 15.5, t = 0.5, smoothstep gives 0.5, and the alpha is int(60 + 0.5) = 60.
    case 'o': {  // path dot beyond reach: as large as the one within, as dark as a shadow, soft-edged
        const float solid = 11.0f, edge = 20.0f;
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x) {
                // The distance is measured from the pixel's centre to the picture's centre.
                const float d = std::hypot(x + 0.5f - c, y + 0.5f - c);
                const float t = std::clamp((edge - d) / (edge - solid), 0.0f, 1.0f);
                img.Set(x, y, Argb(int(kShadowAlpha * t * t * (3.0f - 2.0f * t) + 0.5f), 0, 0, 0));
            }
        break;
    }
    default: throw std::runtime_error("unknown marker");
    }
    return img;
}

// A 32 by 32 plate with a 2 px dark frame; two-digit numbers drop from size 22 to 18 and are
// squeezed to 0.8 width so they fit inside the frame. BuildPictures calls it for 1 to 16.
Image NumberPlate(int number)
{
    Image img(32, 32, Rgb(250, 250, 245));
    img.Frame(0, 0, 32, 32, 2, Rgb(30, 30, 30));
    PaintText(img, kBold, number >= 10 ? 18.0f : 22.0f, 16, 24, Rgb(15, 15, 20), std::to_string(number), Align::Centre,
              number >= 10 ? 0.8f : 1.0f);
    return img;
}

// Paints the 1024 by 1024 grass texture spanning the kGrass rectangle: striped, noise-shaded
// grass, then the markings drawn in pitch units. px maps pitch x to a column; pz flips z so the
// high-z side is row 0. The grass is 131 units long and 96 wide, so a unit is about 7.82 px across
// x and 10.67 px across z; kGoalLineLow lands at (4.5 + 5.975) / 131 · 1024 ≈ 81.9.
Image PitchTexture()
{
    using namespace pitch;
    const int S = 1024;
    Image img(S, S);
    auto px = [](float x) { return (x - kGrassX0) / (kGrassX1 - kGrassX0) * 1024.0f; };
    auto pz = [](float z) { return (kGrassZ1 - z) / (kGrassZ1 - kGrassZ0) * 1024.0f; };
    // 18 mowing stripes between the goal lines, each 110.05 / 18 ≈ 6.11 units wide.
    const float stripe = (kGoalLineHigh - kGoalLineLow) / 18.0f;
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            float wx = kGrassX0 + (x + 0.5f) / S * (kGrassX1 - kGrassX0);
            float wz = kGrassZ1 - (y + 0.5f) / S * (kGrassZ1 - kGrassZ0);
            // Stripe parity is counted from the low goal line. Just behind it the floor is −1, and
            // % gives −1, counted as dark, which keeps the light/dark alternation going across the
            // line.
            bool light = int(std::floor((wx - kGoalLineLow) / stripe)) % 2 == 0;
            // A 2-unit margin beyond the lines still gets stripes; outside it the grass is one
            // flatter, darker green.
            bool inside = wx > kGoalLineLow - 2 && wx < kGoalLineHigh + 2 && wz > kTouchLow - 2 && wz < kTouchHigh + 2;
            // The Fractal value n shades each pixel by 0.88 + 0.24 · n.
            float n = Fractal(x / 32.0f, y / 32.0f, 32, 4, 77);
            float f = 0.88f + 0.24f * n;
            uint32_t base = inside ? (light ? Rgb(70, 150, 60) : Rgb(58, 132, 50)) : Rgb(52, 118, 46);
            img.Set(x, y, Shade(base, f));
        }
    // Markings are slightly translucent and 2.2 px thick.
    const uint32_t line = Argb(235, 245, 245, 240);
    const float t = 2.2f;
    auto L = [&](float x0, float z0, float x1, float z1) { img.Line(px(x0), pz(z0), px(x1), pz(z1), t, line); };
    // Arcs are drawn as 96 chords computed in pitch units before mapping. Since a unit is about
    // 7.82 px across x and 10.67 px across z, a circle on the pitch is an ellipse in the texture.
    auto arc = [&](float cx, float cz, float r, float a0, float a1) {
        const int n = 96;
        for (int i = 0; i < n; ++i) {
            float a = a0 + (a1 - a0) * i / n, b = a0 + (a1 - a0) * (i + 1) / n;
            L(cx + r * std::cos(a), cz + r * std::sin(a), cx + r * std::cos(b), cz + r * std::sin(b));
        }
    };
    L(kGoalLineLow, kTouchLow, kGoalLineHigh, kTouchLow);
    L(kGoalLineLow, kTouchHigh, kGoalLineHigh, kTouchHigh);
    L(kGoalLineLow, kTouchLow, kGoalLineLow, kTouchHigh);
    L(kGoalLineHigh, kTouchLow, kGoalLineHigh, kTouchHigh);
    L(kCentreX, kTouchLow, kCentreX, kTouchHigh);
    // The centre circle has a radius of 9.15 units; the spot is a 3.5 px disc.
    arc(kCentreX, kCentreZ, 9.15f, 0, 2 * kPi);
    img.FillCircle(px(kCentreX), pz(kCentreZ), 3.5f, line);
    // mid is the centre of the goal mouth, from which the goal area reaches 9.16 units to either
    // side and 5.5 units into the pitch.
    const float mid = (kMouthLow + kMouthHigh) * 0.5f;
    // End 0 is the low-x end with dir +1 pointing into the pitch; end 1 mirrors it.
    for (int end = 0; end < 2; ++end) {
        float gl = end ? kGoalLineHigh : kGoalLineLow, dir = end ? -1.0f : 1.0f;
        float pa = end ? kPenaltyHigh : kPenaltyLow, spot = end ? kSpotHigh : kSpotLow;
        L(gl, kPenaltyZ0, pa, kPenaltyZ0);
        L(gl, kPenaltyZ1, pa, kPenaltyZ1);
        L(pa, kPenaltyZ0, pa, kPenaltyZ1);
        float ga = gl + dir * 5.5f;
        L(gl, mid - 9.16f, ga, mid - 9.16f);
        L(gl, mid + 9.16f, ga, mid + 9.16f);
        L(ga, mid - 9.16f, ga, mid + 9.16f);
        img.FillCircle(px(spot), pz(kCentreZ), 3.0f, line);
        // the arc of the penalty area: the part of the circle round the spot outside the area
        float half = std::acos(std::fabs(pa - spot) / 9.15f);
        if (end == 0)
            arc(spot, kCentreZ, 9.15f, -half, half);
        else
            arc(spot, kCentreZ, 9.15f, kPi - half, kPi + half);
        // corner arcs
        arc(gl, kTouchLow, 1.0f, end ? kPi * 0.5f : 0.0f, end ? kPi : kPi * 0.5f);
        arc(gl, kTouchHigh, 1.0f, end ? kPi : kPi * 1.5f, end ? kPi * 1.5f : 2 * kPi);
    }
    return img;
}

Image GoalTexture()
{
    // Starts transparent; columns 0..25 are opaque white, 26..31 stay clear, and from 32 a net
    // grid every 6 px is drawn at alpha 210.
    Image img(128, 128, 0x00FFFFFFu);
    img.FillRect(0, 0, 26, 128, Rgb(250, 250, 250));
    for (int y = 0; y < 128; ++y)
        for (int x = 32; x < 128; ++x)
            if ((x - 32) % 6 == 0 || y % 6 == 0) img.Set(x, y, Argb(210, 245, 245, 245));
    return img;
}

Image StandTexture()
{
    // Four 128 px quadrants: concrete noise top left, seating top right, ribbed cladding bottom
    // left and a grey gradient bottom right.
    Image img(256, 256, Rgb(150, 150, 150));
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float n = Fractal(x / 16.0f, y / 16.0f, 8, 3, 11);
            img.Set(x, y, Shade(Rgb(160, 158, 150), 0.8f + 0.3f * n));
        }
    img.FillRect(128, 0, 256, 128, Rgb(40, 50, 70));
    for (int y = 0; y < 128; y += 8)
        for (int x = 128; x < 256; x += 8) {
            // One seat in seven on each diagonal is white: at x 128, y 0, 16 % 7 = 2 gives blue,
            // while at x 168 the sum is 21 and the seat is white.
            uint32_t seat = ((x / 8 + y / 8) % 7 == 0) ? Rgb(230, 230, 230) : Rgb(30, 80, 170);
            img.FillRect(x + 1, y + 2, x + 7, y + 7, seat);
            // The last row of each seat is darkened to 60 % as its lower edge.
            img.FillRect(x + 1, y + 6, x + 7, y + 7, Shade(seat, 0.6f));
        }
    for (int y = 128; y < 256; ++y)
        for (int x = 0; x < 128; ++x) img.Set(x, y, Shade(Rgb(90, 95, 105), 0.85f + 0.15f * std::sin(x * 0.8f)));
    img.VerticalGradient(128, 128, 256, 256, Rgb(200, 205, 210), Rgb(150, 155, 165));
    return img;
}

Image CrowdTexture()
{
    // Two rows of 24 figures, spaced 10.67 px, about 256 / 24. The back row stands on y 40 and the
    // front row on y 64, shifted 5.3 px; the front row is drawn second and overlaps the back.
    // Every draw from the fixed-seed Rng shapes the layout, so adding or reordering calls moves
    // every later figure.
    Image img(256, 64, Rgb(35, 40, 55));
    Rng r(2024);
    const uint32_t shirts[] = {Rgb(205, 30, 35), Rgb(250, 215, 30), Rgb(30, 70, 200),  Rgb(240, 240, 236),
                               Rgb(40, 40, 45),  Rgb(20, 130, 60),  Rgb(245, 130, 20), Rgb(120, 120, 130)};
    const uint32_t skins[] = {Rgb(240, 200, 170), Rgb(210, 165, 130), Rgb(160, 110, 80), Rgb(110, 75, 50)};
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 24; ++i) {
            float x = i * 10.67f + 5 + (row ? 5.3f : 0) + r.Range(-1.5f, 1.5f);
            float base = row ? 64.0f : 40.0f;
            uint32_t shirt = shirts[r.Below(8)];
            img.FillPolygon({{x - 5, base}, {x - 4.5f, base - 18}, {x + 4.5f, base - 18}, {x + 5, base}}, shirt);
            // One figure in four raises both arms.
            bool cheering = r.Below(4) == 0;
            if (cheering) {
                img.Line(x - 4, base - 17, x - 7, base - 30, 2.2f, shirt);
                img.Line(x + 4, base - 17, x + 7, base - 30, 2.2f, shirt);
            }
            float hy = base - 22 + r.Range(-1, 1);
            img.FillCircle(x, hy, 4.0f, skins[r.Below(4)]);
            // One figure in three gets a cap in one of the first three shirt colours.
            if (r.Below(3) == 0) img.FillRect(int(x - 4), int(hy - 4), int(x + 4), int(hy - 1), shirts[r.Below(3)]);
        }
    return img;
}

Image BoardsTexture()
{
    // Six panels across 512 px by integer division: edges at 0, 85, 170, 256, 341, 426 and 512, so
    // panels are 85 or 86 wide.
    Image img(512, 64, Rgb(20, 20, 20));
    struct Ad {
        const char* text;
        uint32_t bg, fg;
    };
    const Ad ads[] = {
        {"VORDAX", Rgb(200, 20, 30), Rgb(255, 255, 255)}, {"QUELLO FIZZ", Rgb(240, 240, 230), Rgb(20, 110, 120)},
        {"MIRADEN", Rgb(20, 60, 160), Rgb(255, 220, 40)}, {"ZOLTRA", Rgb(250, 200, 20), Rgb(20, 20, 20)},
        {"PELKIN", Rgb(20, 120, 60), Rgb(255, 255, 255)}, {"ARVANTE", Rgb(30, 30, 35), Rgb(120, 220, 255)}};
    for (int i = 0; i < 6; ++i) {
        int x0 = i * 512 / 6, x1 = (i + 1) * 512 / 6;
        img.FillRect(x0 + 1, 2, x1 - 1, 62, ads[i].bg);
        // squeeze the name until it fits its panel
        float stretch = 1.0f;
        // room leaves 5 px each side. stretch only ever shrinks: a name measuring 100 px in a 75
        // px room is painted at 0.75 width.
        int room = x1 - x0 - 10;
        int width = MeasureText(kCondBold, 30.0f, ads[i].text, stretch);
        if (width > room) stretch = float(room) / float(width);
        PaintText(img, kCondBold, 30.0f, float(x0 + x1) * 0.5f, 43.0f, ads[i].fg, ads[i].text, Align::Centre, stretch);
    }
    return img;
}

Image SkyTexture()
{
    // Rows above the horizon fraction, 90 / 102 ≈ 0.882 of the height, get a blue gradient with
    // clouds; rows below fade from haze to a dark ground colour.
    const int W = 512, H = 256;
    Image img(W, H);
    const float horizon = 90.0f / 102.0f;  // where the dome's v meets the horizon
    for (int y = 0; y < H; ++y) {
        float v = (y + 0.5f) / H;
        // The 2.2 power keeps the upper sky deep blue longer before it lightens toward the
        // horizon.
        uint32_t base = v < horizon ? Mix(Rgb(40, 90, 180), Rgb(150, 195, 235), std::pow(v / horizon, 2.2f))
                                    : Mix(Rgb(175, 205, 230), Rgb(70, 80, 75), (v - horizon) / (1 - horizon));
        for (int x = 0; x < W; ++x) {
            uint32_t c = base;
            if (v < horizon) {
                float n = Fractal(x / 64.0f, y / 32.0f, 8, 4, 5);
                // Noise above 0.52 becomes cloud, reaching full at n ≈ 0.853; the cloud weight
                // rises from 0.4 at the top to 1.0 at the horizon.
                float cloud = std::clamp((n - 0.52f) * 3.0f, 0.0f, 1.0f) * (0.4f + 0.6f * v / horizon);
                c = Mix(c, Rgb(250, 250, 252), cloud * 0.85f);
            }
            img.Set(x, y, c);
        }
    }
    return img;
}

// ---------------------------------------------------------------- HUD
Image Panel(int w, int h, int part)
{  // part 0 top, 1 middle, 2 bottom
    // Paints one of three panel pieces. The side bars stand at columns 1..3 and w − 4..w − 2 in
    // all three, and the top and bottom pieces add a 3-row border 1 px in from their outer edge,
    // so top, middle and bottom join edge to edge.
    Image img(w, h, 0x00000000u);
    const uint32_t fill = Argb(200, 12, 28, 60), border = Argb(255, 220, 180, 60);
    int y0 = part == 0 ? 4 : 0, y1 = part == 2 ? h - 4 : h;
    img.BlendRect(4, y0, w - 4, y1, fill);
    img.FillRect(1, y0, 4, y1, border);
    img.FillRect(w - 4, y0, w - 1, y1, border);
    if (part == 0) {
        img.FillRect(1, 1, w - 1, 4, border);
        img.BlendRect(4, 4, w - 4, 16, Argb(90, 120, 160, 230));
    }
    if (part == 2) img.FillRect(1, h - 4, w - 1, h - 1, border);
    return img;
}

Image Button(int w, int h, int icon)
{
    Image img(w, h, 0x00000000u);
    const uint32_t top = Rgb(60, 150, 70), bottom = Rgb(20, 80, 30);
    // Gradient rows 1..h − 2, a gold frame, then a light sheen over the upper half; the icon is
    // centred at x 20.
    for (int y = 1; y < h - 1; ++y) {
        uint32_t c = Mix(top, bottom, float(y) / float(h));
        img.FillRect(2, y, w - 2, y + 1, c);
    }
    img.Frame(1, 1, w - 1, h - 1, 2, Rgb(230, 200, 80));
    img.BlendRect(4, 3, w - 4, h / 2, Argb(50, 255, 255, 255));
    const float cx = 20.0f, cy = float(h) * 0.5f;
    const uint32_t ic = Rgb(255, 255, 255);
    // Icon 0 is end turn, 1 pass, 2 system; any other value draws the substitute arrows.
    switch (icon) {
    case 0:  // end turn: play-to-end arrow
        img.FillPolygon({{cx - 8, cy - 9}, {cx + 6, cy}, {cx - 8, cy + 9}}, ic);
        img.FillRect(int(cx + 7), int(cy - 9), int(cx + 11), int(cy + 9), ic);
        break;
    case 1:  // pass: ball and arrow
        img.FillCircle(cx - 6, cy + 2, 6, ic);
        img.Line(cx, cy - 2, cx + 12, cy - 8, 2.5f, ic);
        img.FillPolygon({{cx + 14, cy - 12}, {cx + 15, cy - 3}, {cx + 8, cy - 10}}, ic);
        break;
    case 2:  // system: a cog
        for (int i = 0; i < 8; ++i) {
            float a = kPi * 0.25f * i;
            img.Line(cx, cy, cx + std::cos(a) * 11, cy + std::sin(a) * 11, 4.0f, ic);
        }
        img.FillCircle(cx, cy, 8, ic);
        img.FillCircle(cx, cy, 3.5f, Rgb(40, 110, 50));
        break;
    default:  // substitute: two arrows
        img.Line(cx - 10, cy - 5, cx + 8, cy - 5, 2.5f, Rgb(120, 255, 120));
        img.FillPolygon({{cx + 12, cy - 5}, {cx + 6, cy - 10}, {cx + 6, cy}}, Rgb(120, 255, 120));
        img.Line(cx + 10, cy + 5, cx - 8, cy + 5, 2.5f, Rgb(255, 120, 120));
        img.FillPolygon({{cx - 12, cy + 5}, {cx - 6, cy}, {cx - 6, cy + 10}}, Rgb(255, 120, 120));
        break;
    }
    return img;
}

Image Logo()
{
    // A translucent band over rows 6..49 with a ball badge at (26, 28) whose five spots sit 72°
    // apart, starting straight up (−π/2).
    Image img(160, 56, 0x00000000u);
    img.BlendRect(0, 6, 160, 50, Argb(170, 10, 20, 50));
    img.Frame(0, 6, 160, 50, 2, Argb(255, 220, 180, 60));
    img.FillCircle(26, 28, 15, Rgb(245, 245, 240));
    img.FillCircle(26, 28, 5, Rgb(30, 30, 30));
    for (int i = 0; i < 5; ++i) {
        float a = kPi * 2 * i / 5 - kPi / 2;
        img.FillCircle(26 + std::cos(a) * 11.5f, 28 + std::sin(a) * 11.5f, 3.2f, Rgb(30, 30, 30));
    }
    PaintText(img, kBold, 20.0f, 100, 35, Rgb(255, 215, 60), "QUILLANE", Align::Centre, 0.85f);
    return img;
}

Image Icon(int which)
{
    // Icon 0 is the ball, 1 the out-of-play cross, and any other value the battery.
    Image img(32, 32, 0x00000000u);
    if (which == 0) {  // has the ball
        img.FillCircle(16, 16, 12, Rgb(245, 245, 240));
        img.FillCircle(16, 16, 4.5f, Rgb(25, 25, 30));
        for (int i = 0; i < 5; ++i) {
            float a = kPi * 2 * i / 5 - kPi / 2;
            img.FillCircle(16 + std::cos(a) * 9.5f, 16 + std::sin(a) * 9.5f, 2.6f, Rgb(25, 25, 30));
        }
    } else if (which == 1) {  // out of play: red cross in a ring
        img.Ring(16, 16, 12, 3.5f, Rgb(230, 40, 40));
        img.Line(9, 9, 23, 23, 3.5f, Rgb(230, 40, 40));
    } else {  // tired: an emptying battery
        img.FillRect(4, 9, 26, 24, Rgb(240, 240, 240));
        img.FillRect(26, 13, 29, 20, Rgb(240, 240, 240));
        img.FillRect(6, 11, 24, 22, Rgb(30, 30, 30));
        img.FillRect(7, 12, 12, 21, Rgb(230, 60, 40));
    }
    return img;
}

// ---------------------------------------------------------------- front-end pictures
// A stadium seen from the stands: sky, roof line, floodlights, crowd and a striped pitch.
Image StadiumBackdrop(bool night, uint32_t seed)
{
    // Paints an 800 by 600 stadium back to front: sky, stars at night, the far stand and its roof
    // band, crowd speckles, floodlights, the pitch from row 330 down, then the stand's foot strip
    // and the lines. All randomness comes from one Rng seeded by seed, which also seeds the pitch
    // noise.
    const int W = 800, H = 600;
    Image img(W, H);
    uint32_t skyTop = night ? Rgb(5, 10, 35) : Rgb(50, 100, 190),
             skyBottom = night ? Rgb(30, 45, 95) : Rgb(160, 200, 235);
    img.VerticalGradient(0, 0, W, 260, skyTop, skyBottom);
    Rng r(seed);
    if (night)
        for (int i = 0; i < 120; ++i) img.Blend(r.Below(W), r.Below(200), Argb(120 + r.Below(135), 255, 255, 255));
    // far stand with its roof, lit crowd speckles
    img.FillPolygon({{0, 200}, {800, 180}, {800, 330}, {0, 330}}, night ? Rgb(25, 28, 40) : Rgb(70, 75, 90));
    img.FillPolygon({{0, 188}, {800, 166}, {800, 182}, {0, 204}}, night ? Rgb(60, 65, 80) : Rgb(180, 185, 195));
    for (int i = 0; i < 2600; ++i) {
        int x = r.Below(W), y = 205 + r.Below(120);
        // Skips speckles closer than 4 rows under the roof's lower edge, which falls from 204 at x
        // 0 to 182 at x 800. Because y starts at 205, this removes only a few top rows where x is
        // below about 109.
        if (y < 204 - x * 22 / 800 + 4) continue;
        const uint32_t cols[] = {Rgb(205, 30, 35), Rgb(250, 215, 30), Rgb(230, 230, 230), Rgb(40, 70, 180),
                                 Rgb(200, 160, 130)};
        // Each speckle covers two pixels, darker at night.
        img.Blend(x, y, Shade(cols[r.Below(5)], night ? 0.7f : 0.9f), 0.8f);
        img.Blend(x + 1, y, Shade(cols[r.Below(5)], night ? 0.6f : 0.8f), 0.6f);
    }
    // floodlight pylons with glowing banks
    for (float fx : {90.0f, 710.0f}) {
        // Each pylon leans 10 px outward toward its top, and its light bank of 4 by 2 lamps is
        // centred on the leaning end.
        img.Line(fx, 330, fx + (fx < 400 ? -10 : 10), 60, 5, Rgb(40, 40, 45));
        float lx = fx + (fx < 400 ? -10 : 10);
        img.FillRect(int(lx - 30), 40, int(lx + 30), 62, Rgb(60, 60, 65));
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 2; ++j) img.FillCircle(lx - 22 + i * 14.5f, 46 + j * 10, 4, Rgb(255, 250, 220));
        // At night, 18 discs of alpha 9 with growing radius stack their glow, so it is strongest
        // near the bank.
        if (night)
            for (int k = 0; k < 18; ++k) img.FillCircle(lx, 51, 20.0f + k * 6.0f, Argb(9, 255, 245, 200));
    }
    // the pitch in perspective, mowing stripes converging to a vanishing point
    const float vx = 400, vy = -300;
    // Perspective: t = (y + 300) / 900 is 0.7 at row 330 and nearly 1 at the bottom. Dividing the
    // offset from x 400 by t spreads each 70-unit ground stripe wider toward the viewer,
    // converging on (400, −300). The 4000 offset keeps floor() positive, so % parity does not
    // flip.
    for (int y = 330; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float t = (float(y) - vy) / (600.0f - vy);
            float gx = vx + (float(x) - vx) / t;
            bool light = int(std::floor((gx + 4000.0f) / 70.0f)) % 2 == 0;
            uint32_t c = light ? Rgb(72, 152, 62) : Rgb(58, 132, 50);
            float n = ValueNoise(x / 6.0f, y / 6.0f, 0, seed);
            img.Set(x, y, Shade(c, (night ? 0.75f : 0.95f) + 0.1f * n));
        }
    // A dark strip over rows 328..332 along the foot of the stand.
    img.FillRect(0, 328, W, 333, Rgb(30, 30, 30));
    // touchline and halfway line
    img.Line(0, 372, 800, 352, 3, Argb(220, 240, 240, 240));
    img.Line(400, 356, 400, 600, 3, Argb(200, 240, 240, 240));
    img.Ring(400, 470, 110, 3, Argb(200, 240, 240, 240));
    return img;
}

void Vignette(Image& img, float strength)
{
    // f = 1 − strength · min(r² / 2, 1), with r² measured in half-widths and half-heights: corners
    // lose the full strength and edge midpoints half. With 0.45, a corner pixel keeps 55 % and an
    // edge middle 77.5 %.
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            float dx = (x - img.w * 0.5f) / (img.w * 0.5f), dy = (y - img.h * 0.5f) / (img.h * 0.5f);
            float f = 1.0f - strength * std::clamp((dx * dx + dy * dy) * 0.5f, 0.0f, 1.0f);
            img.Set(x, y, Shade(img.At(x, y), f));
        }
}

// The lines of the front-end pictures. The menu screens write from 3 pixels in from the left
// (the squad editor's shirt numbers) and 8 pixels down (its title) to 596 pixels down (the
// in-match options' "Return" with its shadow) and 787 across ("End Cup Tournament"), so the
// menu border keeps to the outermost three pixels. The headed pictures' rule lies between the
// header rows (the titles at 30 and 50, "Team:" at 60 with its shadow reaching 86) and the
// first rows of the body at 90.
constexpr int kBorder = 3;
constexpr int kHeaderRuleTop = 86, kHeaderRuleBottom = 89;
// The start menu's band and the plates under its four entries, which it writes at y 297.
constexpr int kStartBandTop = 278, kStartBandBottom = 338;
constexpr int kStartPlateTop = 288, kStartPlateBottom = 328;
constexpr int kStartPlates[4][2] = {{105, 225}, {298, 398}, {426, 590}, {654, 754}};
// The loading rule is rows 468..470. The confirm box is 401 by 232 with its header rule on rows
// 44..45.
constexpr int kLoadingRuleTop = 468, kLoadingRuleBottom = 471;
constexpr int kConfirmW = 401, kConfirmH = 232, kConfirmRuleTop = 44, kConfirmRuleBottom = 46;

// Four rectangles as x0, y0, x1, y1 with exclusive ends, t thick, in the order top, bottom, left,
// right; the corners are covered twice.
std::vector<PictureLine> Border(int w, int h, int t)
{
    return {{0, 0, w, t}, {0, h - t, w, h}, {0, 0, t, h}, {w - t, 0, w, h}};
}

// An opaque fill for each rectangle; StartPicture blends its plate outlines instead.
void DrawLines(Image& img, const std::vector<PictureLine>& lines, uint32_t colour)
{
    for (const PictureLine& l : lines) img.FillRect(l.x0, l.y0, l.x1, l.y1, colour);
}

// 80 px vertical bands of two greens, noise-shaded and mixed 18 % toward tint, with faint chalk
// markings. The vignette comes before the border, so the border keeps its exact colour.
Image PlainBackground(uint32_t tint, uint32_t seed)
{
    Image img(800, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            bool light = (x / 80) % 2 == 0;
            float n = Fractal(x / 40.0f, y / 40.0f, 0, 3, seed);
            uint32_t c = light ? Rgb(30, 62, 34) : Rgb(24, 52, 28);
            img.Set(x, y, Mix(Shade(c, 0.85f + 0.3f * n), tint, 0.18f));
        }
    // chalk markings of a pitch drawn faintly across the picture
    img.Ring(400, 300, 120, 3, Argb(40, 255, 255, 255));
    img.Line(400, 0, 400, 600, 3, Argb(40, 255, 255, 255));
    Vignette(img, 0.45f);
    DrawLines(img, Border(800, 600, kBorder), Rgb(150, 172, 150));
    return img;
}

Image TitlePicture()
{
    // A night backdrop with seed 41; a dark band over rows 90..269 sits behind the titles, and the
    // final vignette darkens the titles' edges as well.
    Image img = StadiumBackdrop(true, 41);
    img.BlendRect(0, 90, 800, 270, Argb(110, 0, 0, 20));
    PaintTitle(img, kSerifBold, 34.0f, 400, 140, Rgb(235, 235, 240), "DORVANIX", Align::Centre, 1.3f);
    PaintTitle(img, kBold, 92.0f, 400, 236, Rgb(255, 205, 50), "QUILLANE", Align::Centre, 1.0f);
    PaintText(img, kBold, 18.0f, 400, 262, Rgb(200, 220, 255), "TURN-BASED FOOTBALL MANAGEMENT", Align::Centre);
    Vignette(img, 0.3f);
    return img;
}

// The start menu writes its four entries in a row at y 297 (x 119, 312, 440 and 668): a
// dark band with a plate under each keeps the green text readable over the stadium.
Image StartPicture()
{
    // A day backdrop with seed 42. The band and the plates are darkened before their lines are
    // drawn.
    Image img = StadiumBackdrop(false, 42);
    PaintTitle(img, kBold, 64.0f, 400, 110, Rgb(255, 210, 60), "QUILLANE", Align::Centre, 1.1f);
    PaintText(img, kSerifBold, 22.0f, 400, 150, Rgb(240, 240, 245), "DORVANIX", Align::Centre, 1.3f);
    // The band is filled 2 rows inside its edges, leaving rows 278..279 and 336..337 to the opaque
    // lines.
    img.BlendRect(0, kStartBandTop + 2, 800, kStartBandBottom - 2, Argb(170, 5, 12, 30));
    for (const auto& p : kStartPlates) img.BlendRect(p[0], kStartPlateTop, p[1], kStartPlateBottom, Argb(120, 0, 0, 0));
    Vignette(img, 0.25f);
    // The first two rectangles are the band's edges, drawn opaque; the plate outlines after them
    // are blended at alpha 160. This depends on the order MenuPictureLines returns, so changing
    // that order changes which lines are opaque.
    const std::vector<PictureLine> lines = MenuPictureLines("interface\\start.jpg");
    DrawLines(img, {lines[0], lines[1]}, Rgb(220, 180, 60));
    for (size_t i = 2; i < lines.size(); ++i) {
        const PictureLine& l = lines[i];
        for (int y = l.y0; y < l.y1; ++y)
            for (int x = l.x0; x < l.x1; ++x) img.Blend(x, y, Argb(160, 220, 180, 60));
    }
    return img;
}

Image LoadingPicture()
{
    // A night backdrop with seed 43; everything from row 470 down is darkened, then the rule over
    // rows 468..470 is drawn on top.
    Image img = StadiumBackdrop(true, 43);
    PaintTitle(img, kBold, 40.0f, 400, 120, Rgb(255, 255, 255), "MATCH DAY", Align::Centre, 1.2f);
    img.BlendRect(0, kLoadingRuleBottom - 1, 800, 600, Argb(170, 0, 0, 0));
    DrawLines(img, MenuPictureLines("interface\\loading.jpg"), Rgb(220, 180, 60));
    return img;
}

Image HeaderedPicture(uint32_t tint, uint32_t seed, const char* motif)
{
    // The header strip, from the border to the rule, is darkened with the tint at a third of its
    // strength and alpha 150; a large motif word at alpha 22 sits low in the body. The rule uses
    // the same constants MenuPictureLines reports for ldet, lres and stats.
    Image img = PlainBackground(tint, seed);
    img.BlendRect(kBorder, kBorder, 800 - kBorder, kHeaderRuleTop,
                  Argb(150, ChanR(tint) / 3, ChanG(tint) / 3, ChanB(tint) / 3));
    img.FillRect(kBorder, kHeaderRuleTop, 800 - kBorder, kHeaderRuleBottom, Shade(tint, 1.0f));
    PaintText(img, kBold, 120.0f, 400, 420, Argb(22, 255, 255, 255), motif, Align::Centre);
    return img;
}

Image ConfirmBox()
{
    // A dark gradient body with a lighter header gradient ending at kConfirmRuleTop, so the rule
    // from MenuPictureLines lies along the header's lower edge.
    Image img(kConfirmW, kConfirmH);
    img.VerticalGradient(0, 0, kConfirmW, kConfirmH, Rgb(20, 40, 80), Rgb(8, 16, 36));
    img.VerticalGradient(0, 0, kConfirmW, kConfirmRuleTop, Rgb(50, 90, 160), Rgb(25, 50, 100));
    DrawLines(img, MenuPictureLines("interface\\conf.tga"), Rgb(220, 180, 60));
    // the two answers sit on darker plates
    img.BlendRect(60, 110, 170, 148, Argb(120, 0, 0, 0));
    img.BlendRect(240, 110, 350, 148, Argb(120, 0, 0, 0));
    return img;
}

Image ControlsSheet()
{
    // A transparent 256 by 256 sheet holding only the slider bar and the knob at the coordinates
    // noted below; bar ticks every 16 px from x 10, knob grip lines every 4 rows.
    Image img(256, 256, 0x00000000u);
    // slider bar: (2, 134)..(170, 142)
    for (int y = 134; y < 142; ++y)
        img.FillRect(2, y, 170, y + 1, Mix(Rgb(30, 30, 40), Rgb(120, 130, 150), float(y - 134) / 7.0f));
    img.Frame(2, 134, 170, 142, 1, Rgb(220, 180, 60));
    for (int x = 10; x < 170; x += 16) img.FillRect(x, 137, x + 1, 139, Rgb(220, 180, 60));
    // knob: (122, 228)..(133, 254)
    for (int x = 122; x < 133; ++x)
        img.FillRect(x, 228, x + 1, 254, Mix(Rgb(250, 240, 200), Rgb(150, 120, 40), float(x - 122) / 10.0f));
    img.Frame(122, 228, 133, 254, 1, Rgb(60, 45, 10));
    for (int y = 236; y < 248; y += 4) img.FillRect(124, y, 131, y + 1, Rgb(90, 70, 20));
    return img;
}

Image Cursor(bool highlight)
{
    // A black arrow outline with an inset inner polygon on top, white or, when highlighted,
    // yellow.
    Image img(32, 32, 0x00000000u);
    std::vector<std::pair<float, float>> arrow = {{1, 1},      {1, 22},  {6.5f, 17}, {10.5f, 26},
                                                  {14, 24.5f}, {10, 16}, {17, 16}};
    img.FillPolygon(arrow, Rgb(0, 0, 0));
    std::vector<std::pair<float, float>> inner = {{2.6f, 4.6f},   {2.6f, 18.4f}, {6.9f, 14.5f}, {11.1f, 23.4f},
                                                  {12.2f, 22.9f}, {8.2f, 14.6f}, {13.2f, 14.6f}};
    img.FillPolygon(inner, highlight ? Rgb(255, 215, 40) : Rgb(255, 255, 255));
    return img;
}

Image BlockTexture()
{
    // A 4 by 4 atlas of 128 px wood tiles: tile t sits at column t % 4 and row t / 4 and carries
    // kBlockAtlas[t], which reads the 16 characters before the terminator. Noise is sampled at
    // atlas coordinates, so each tile gets its own grain.
    Image img(512, 512);
    for (int t = 0; t < 16; ++t) {
        int x0 = (t % 4) * 128, y0 = (t / 4) * 128;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                float n = Fractal((x0 + x) / 32.0f, (y0 + y) / 32.0f, 0, 4, 9);
                // The grain is a sine of the row bent by the noise, mixing light and dark wood.
                float grain = 0.5f + 0.5f * std::sin((y0 + y) * 0.35f + n * 6.0f);
                img.Set(x0 + x, y0 + y, Shade(Mix(Rgb(200, 150, 70), Rgb(150, 95, 40), grain), 0.85f + 0.25f * n));
            }
        img.Frame(x0, y0, x0 + 128, y0 + 128, 6, Rgb(110, 65, 25));
        img.Frame(x0 + 6, y0 + 6, x0 + 122, y0 + 122, 2, Rgb(240, 200, 120));
        char letter = kBlockAtlas[t];
        // '*' draws a ball in place of a letter; any other character is painted with a translucent
        // shadow 3 px down and right.
        if (letter == '*') {
            img.FillCircle(x0 + 64.0f, y0 + 64.0f, 40, Rgb(245, 245, 240));
            img.FillCircle(x0 + 64.0f, y0 + 64.0f, 13, Rgb(25, 25, 30));
            for (int i = 0; i < 5; ++i) {
                float a = kPi * 2 * i / 5 - kPi / 2;
                img.FillCircle(x0 + 64 + std::cos(a) * 31, y0 + 64 + std::sin(a) * 31, 8, Rgb(25, 25, 30));
            }
        } else {
            std::string s(1, letter);
            PaintText(img, kBold, 96.0f, x0 + 67.0f, y0 + 103.0f, Argb(160, 60, 30, 10), s, Align::Centre);
            PaintText(img, kBold, 96.0f, x0 + 64.0f, y0 + 100.0f, Rgb(30, 60, 160), s, Align::Centre);
        }
    }
    return img;
}

}  // namespace

// The kit names in kKits order with ".tga" added; BuildPictures writes these same names under
// "kit\\".
std::vector<std::string> KitNames()
{
    std::vector<std::string> v;
    for (const char* k : kKits) v.push_back(std::string(k) + ".tga");
    return v;
}

// The rectangles drawn as lines in each named front-end picture, built from the same constants the
// painters use; an unknown name gives an empty list. For start.jpg, the band's two edges come
// first, then four 1 px sides per plate (top, bottom, left, right): 18 rectangles in all.
std::vector<PictureLine> MenuPictureLines(const std::string& file)
{
    if (file == "interface\\plain.jpg") return Border(800, 600, kBorder);
    if (file == "interface\\ldet.jpg" || file == "interface\\lres.jpg" || file == "interface\\stats.jpg") {
        std::vector<PictureLine> lines = Border(800, 600, kBorder);
        lines.push_back({kBorder, kHeaderRuleTop, 800 - kBorder, kHeaderRuleBottom});
        return lines;
    }
    if (file == "interface\\start.jpg") {
        std::vector<PictureLine> lines = {{0, kStartBandTop, 800, kStartBandTop + 2},
                                          {0, kStartBandBottom - 2, 800, kStartBandBottom}};
        for (const auto& p : kStartPlates) {
            lines.push_back({p[0], kStartPlateTop, p[1], kStartPlateTop + 1});
            lines.push_back({p[0], kStartPlateBottom - 1, p[1], kStartPlateBottom});
            lines.push_back({p[0], kStartPlateTop + 1, p[0] + 1, kStartPlateBottom - 1});
            lines.push_back({p[1] - 1, kStartPlateTop + 1, p[1], kStartPlateBottom - 1});
        }
        return lines;
    }
    if (file == "interface\\loading.jpg") return {{0, kLoadingRuleTop, 800, kLoadingRuleBottom}};
    if (file == "interface\\conf.tga") {
        std::vector<PictureLine> lines = Border(kConfirmW, kConfirmH, kBorder);
        lines.push_back({kBorder, kConfirmRuleTop, kConfirmW - kBorder, kConfirmRuleBottom});
        return lines;
    }
    return {};
}

std::vector<Picture> BuildPictures()
{
    // Builds every picture in a fixed order. The last flag of each entry is true for the body and
    // match textures and the HUD pieces, and false for the kits and the front end.
    std::vector<Picture> out;
    auto add = [&out](const std::string& file, Image img, PicFormat f, bool twin) {
        out.push_back({file, std::move(img), f, twin});
    };
    // Three skin tones; the default sides and the goalkeeper each pick one directly, and the kits
    // cycle through them.
    const uint32_t skinLight = Rgb(235, 190, 155), skinMid = Rgb(200, 150, 110), skinDark = Rgb(130, 85, 55);
    // the default sides and the goalkeepers
    add("textures\\rplayer.tga",
        BodyTexture(Plain(Rgb(205, 30, 35), Rgb(245, 245, 245), Rgb(205, 30, 35)), skinLight, Rgb(70, 45, 25), 1),
        PicFormat::Tga24, true);
    add("textures\\yplayer.tga",
        BodyTexture(Plain(Rgb(250, 215, 30), Rgb(30, 70, 200), Rgb(250, 215, 30)), skinMid, Rgb(25, 20, 18), 2),
        PicFormat::Tga24, true);
    add("textures\\goaly.tga",
        BodyTexture({Rgb(40, 170, 70), Rgb(20, 20, 20), 'p', Rgb(25, 25, 25), Rgb(40, 170, 70)}, skinMid,
                    Rgb(120, 80, 40), 3),
        PicFormat::Tga24, true);
    // Kit seeds start at 10, clear of seeds 1..3 used above. Skin and hair go by seed % 3: seed 10
    // gives index 1, 11 gives 2, 12 gives 0.
    uint32_t seed = 10;
    const uint32_t skins[] = {skinLight, skinMid, skinDark};
    const uint32_t hairs[] = {Rgb(60, 40, 20), Rgb(20, 18, 16), Rgb(150, 110, 60)};
    for (const char* k : kKits) {
        add(std::string("kit\\") + k + ".tga", BodyTexture(ParseKit(k), skins[seed % 3], hairs[seed % 3], seed),
            PicFormat::Tga24, false);
        ++seed;
    }
    // 'a' + i names the plates: noa for 1 through nop for 16.
    for (int i = 0; i < 16; ++i)
        add(std::string("textures\\no") + char('a' + i) + ".tga", NumberPlate(i + 1), PicFormat::Tga24, true);
    add("textures\\ball.tga", BallTexture(), PicFormat::Tga24, true);
    add("textures\\marker.tga", MarkerTexture('s'), PicFormat::Tga32, true);
    add("textures\\markerx.tga", MarkerTexture('x'), PicFormat::Tga32, true);
    add("textures\\markerxr.tga", MarkerTexture('r'), PicFormat::Tga32, true);
    add("textures\\markerm.tga", MarkerTexture('m'), PicFormat::Tga32, true);
    add("textures\\markermq.tga", MarkerTexture('q'), PicFormat::Tga32, true);
    add("textures\\markermr.tga", MarkerTexture('R'), PicFormat::Tga32, true);
    add("textures\\markermp.tga", MarkerTexture('p'), PicFormat::Tga32, true);
    add("textures\\markeru.tga", MarkerTexture('u'), PicFormat::Tga32, true);
    // The soft dot 'o' is saved as shadow.tga and the even shade 'h' as shade.tga.
    add("textures\\shadow.tga", MarkerTexture('o'), PicFormat::Tga32, true);
    add("textures\\shade.tga", MarkerTexture('h'), PicFormat::Tga32, true);
    add("textures\\pitch.jpg", PitchTexture(), PicFormat::Jpeg, true);
    add("textures\\goal.tga", GoalTexture(), PicFormat::Tga32, true);
    add("textures\\stand.tga", StandTexture(), PicFormat::Tga24, true);
    add("textures\\crowd.tga", CrowdTexture(), PicFormat::Tga24, true);
    add("textures\\boards.tga", BoardsTexture(), PicFormat::Tga24, true);
    add("textures\\sky.jpg", SkyTexture(), PicFormat::Jpeg, true);
    add("textures\\blocktex.jpg", BlockTexture(), PicFormat::Jpeg, true);
    // HUD pieces at the sizes the match screen declares
    add("textures\\slogo.tga", Logo(), PicFormat::Tga32, true);
    // The end-turn button is 36 rows high and the other three are 37.
    add("textures\\endturn.tga", Button(128, 36, 0), PicFormat::Tga32, true);
    add("textures\\pass.tga", Button(128, 37, 1), PicFormat::Tga32, true);
    add("textures\\options.tga", Button(128, 37, 2), PicFormat::Tga32, true);
    add("textures\\sub.tga", Button(128, 37, 3), PicFormat::Tga32, true);
    // Nine panel files, such as 128top.tga, 256mid.tga and 512bot.tga: a top and bottom 32 high
    // and a middle 64 high at each width.
    for (int w : {128, 256, 512}) {
        std::string p = "textures\\" + std::to_string(w);
        add(p + "top.tga", Panel(w, 32, 0), PicFormat::Tga32, true);
        add(p + "mid.tga", Panel(w, 64, 1), PicFormat::Tga32, true);
        add(p + "bot.tga", Panel(w, 32, 2), PicFormat::Tga32, true);
    }
    add("textures\\infball.tga", Icon(0), PicFormat::Tga32, true);
    add("textures\\infstun.tga", Icon(1), PicFormat::Tga32, true);
    add("textures\\inftire.tga", Icon(2), PicFormat::Tga32, true);
    // front end
    add("interface\\title.jpg", TitlePicture(), PicFormat::Jpeg, false);
    add("interface\\start.jpg", StartPicture(), PicFormat::Jpeg, false);
    add("interface\\plain.jpg", PlainBackground(Rgb(20, 60, 30), 7), PicFormat::Jpeg, false);
    add("interface\\loading.jpg", LoadingPicture(), PicFormat::Jpeg, false);
    add("interface\\ldet.jpg", HeaderedPicture(Rgb(40, 90, 200), 8, "LEAGUE"), PicFormat::Jpeg, false);
    add("interface\\lres.jpg", HeaderedPicture(Rgb(200, 160, 40), 9, "RESULT"), PicFormat::Jpeg, false);
    add("interface\\stats.jpg", HeaderedPicture(Rgb(160, 60, 160), 10, "STATS"), PicFormat::Jpeg, false);
    add("interface\\conf.tga", ConfirmBox(), PicFormat::Tga24, false);
    add("interface\\controls.tga", ControlsSheet(), PicFormat::Tga32, false);
    add("interface\\cursor.tga", Cursor(false), PicFormat::Tga32, false);
    add("interface\\cursor2.tga", Cursor(true), PicFormat::Tga32, false);
    return out;
}

}  // namespace fwdata
