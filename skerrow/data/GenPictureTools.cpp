// The drawing helpers that the picture generator's topics share.
#include "skerrow/data/GenPictureTools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gen {

// Because "%02d" sets only a minimum width, 7 gives "07" but 123 gives "123"; the 8-byte buffer
// holds at most seven characters plus the terminator.
std::string Num2(int v)
{
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// A shaded sphere; texture u in 0..1 around, used for planets that turn.
void Sphere(Canvas& c, double cx, double cy, double r, Rgba base, double turn, int seed, bool dark)
{
    // Everything random comes from the seed, so the same seed and turn always give the same
    // pixels, and frames that differ only in turn show one planet rotating.
    Rng rng{uint32_t(seed)};
    double bands[6];
    for (double& b : bands) b = rng.Unit();
    const double hueShift = rng.Unit();
    // The box reaches one pixel past the radius on each side so the partly covered rim pixels are
    // visited too.
    for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
        for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x) {
            const double dx = (x + 0.5 - cx) / r, dy = (y + 0.5 - cy) / r;
            const double d2 = dx * dx + dy * dy;
            if (d2 > 1.0) continue;
            const double dz = std::sqrt(1 - d2);
            // atan2 puts the front half in about -0.25..0.25 of a turn; adding turn slides the
            // bands sideways across the face.
            const double lon = std::atan2(dx, dz) / (2 * kPi) + turn;
            const double lat = dy;
            double v = 0.5 + 0.25 * std::sin((lat * 5 + bands[0]) * kPi) +
                0.2 * std::sin((lon * 6 + lat * 3 + bands[1] * 6) * 2 * kPi) * std::sin((lat * 4 + bands[2]) * kPi);
            v = std::clamp(v, 0.0, 1.0);
            Rgba col = Mix(Scale(base, 0.55), Mix(base, Hsv(hueShift * 360, 0.3, 1), 0.3), v);
            // The light comes from the front and the upper left, and the upper bound of 1.2 lets
            // the lit side come out brighter than the base colour.
            const double light = std::clamp(0.25 + 0.85 * (dz * 0.7 - dx * 0.35 - dy * 0.35), 0.08, 1.2);
            col = Scale(col, light * (dark ? 0.35 : 1.0));
            // Coverage fades over the outermost pixel: with r = 10, a pixel at 0.95 of the radius
            // gets 0.5.
            const double edge = std::clamp((1 - std::sqrt(d2)) * r, 0.0, 1.0);
            c.Blend(x, y, col, edge);
        }
    if (!dark) c.Ring(cx, cy, r, 1.5, Mix(base, RGB(255, 255, 255), 0.5));
}

Canvas SpaceBackground(int w, int h, int seed, double hue)
{
    Canvas c(w, h, RGB(4, 4, 12));
    Rng rng{uint32_t(seed)};
    c.VGradient(0, 0, w, h, Hsv(hue, 0.7, 0.10), Hsv(hue + 40, 0.8, 0.18));
    for (int k = 0; k < 14; ++k)
        c.Glow(rng.Below(w), rng.Below(h), 60 + rng.Below(160), Hsv(hue + rng.Range(-40, 60), 0.7, 0.7), 0.18);
    // One star per 250 pixels, e.g. 640 x 480 gives 1228.
    c.Stars(rng, w * h / 250, 0, 0, w, h);
    return c;
}

// Turns the rectangle (x0, y0)-(x1, y1) into one even colour inside a dark cloud: a rounded
// shape through the rectangle's corners whose edge fades back into the picture over about
// `feather` pixels, its reach wavering around the cloud so that it reads as dust in the sky.
void DarkCloud(Canvas& c, int x0, int y0, int x1, int y1, int feather, Rgba deep, int seed)
{
    Rng rng{uint32_t(seed)};
    double phase[3];
    for (double& p : phase) p = rng.Unit() * 2 * kPi;
    const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
    // A superellipse of power 4 whose outline passes through the rectangle's corners.
    const double grow = std::pow(2.0, 0.25), ax = (x1 - x0) / 2.0 * grow, ay = (y1 - y0) / 2.0 * grow;
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) {
            const double nx = (x + 0.5 - cx) / ax, ny = (y + 0.5 - cy) / ay;
            const double rho = std::pow(std::pow(nx, 4) + std::pow(ny, 4), 0.25);
            const double angle = std::atan2(ny, nx);
            const double waver = 1 + 0.45 * std::sin(3 * angle + phase[0]) * std::sin(2 * angle + phase[1]) +
                0.25 * std::sin(7 * angle + phase[2]);
            // Dividing by the shorter semi-axis turns the pixel feather into units of rho; waver
            // stays between 0.3 and 1.7, so the fade width changes around the cloud but never
            // flips sign.
            const double reach = feather * waver / std::min(ax, ay);
            const double d = std::clamp((rho - 1) / reach, 0.0, 1.0);
            // Smoothstep: every point inside the outline has d = 0 and takes the full deep colour,
            // and the fade eases out to nothing at d = 1.
            const double cover = 1 - d * d * (3 - 2 * d);
            if (cover > 0) c.At(x, y) = Mix(c.Get(x, y), deep, cover);
        }
}

void Label(Canvas& c, int size, int x, int y, const std::string& text, Rgba col, bool bold, bool centre)
{
    Font f(FontPath(bold), size);
    if (centre) x -= f.Measure(text) / 2;
    f.Draw(c, x, y, text, col);
}

void FancyLabel(Canvas& c, int size, int x, int y, const std::string& text, Rgba top, Rgba bottom, bool centre)
{
    Font f(FontPath(true), size);
    if (centre) x -= f.Measure(text) / 2;
    f.DrawFancy(c, x, y, text, top, bottom, RGB(10, 10, 30));
}

Canvas ButtonPicture(int w, int h, const std::string& text, Rgba face, int state)
{
    // state 0 idle, 1 hover, 2 pressed
    Canvas c(w, h);
    // Hover moves the face a quarter of the way to white, and pressed darkens it to 70%.
    const Rgba f = state == 1 ? Mix(face, RGB(255, 255, 255), 0.25) : state == 2 ? Scale(face, 0.7) : face;
    c.Bevel(0, 0, w, h, f, 2);
    if (!text.empty()) {
        // The text height follows the button height up to 22: h = 30 gives 22, and h = 20 gives
        // 12.
        const int size = std::min(h - 8, 22);
        Font font(FontPath(true), size);
        const int tw = font.Measure(text);
        // A pressed button moves both the shadow and the text one pixel down and to the right, so
        // the label looks pushed in.
        const int sh = state == 2 ? 1 : 0;
        font.Draw(c, (w - tw) / 2 + 1 + sh, h / 2 + size / 3 + 1 + sh, text, RGB(0, 0, 0, 160));
        font.Draw(c, (w - tw) / 2 + sh, h / 2 + size / 3 + sh, text,
                  state == 1 ? RGB(255, 255, 200) : RGB(235, 240, 255));
    }
    return c;
}

void AddSheet(DataSet& ds, const std::string& base, const Sheet& s, const std::vector<Anim>& anims, bool frm, bool anm)
{
    ds.AddTga(base + ".tga", s.Build());
    if (frm) ds.AddText(base + ".frm", s.Frm());
    if (anm) ds.AddText(base + ".anm", s.Anm(anims));
}

Anim Loop(const std::string& name, const std::string& prefix, int n, int ticks)
{
    // The loop flag is set, and frame names carry unpadded indices: prefix "f" with n = 3 gives
    // f0, f1 and f2, each shown for `ticks`.
    Anim a{name, {}, true};
    for (int i = 0; i < n; ++i) a.frames.push_back({prefix + std::to_string(i), ticks});
    return a;
}

}  // namespace gen
