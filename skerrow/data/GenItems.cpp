// The pictures of the items (each drawn once as an icon, then turned), the credit coins and
// the enemies, with their animation scripts.
#include "skerrow/data/GenPictureTools.h"

#include <algorithm>
#include <cmath>

namespace gen {
namespace {

// Paints the emblem of item id centred on (cx, cy) over what the canvas already holds. Id 0 adds
// nothing and ids 1..21 each have their own drawing. Any other id, which is 22 in MakeItems, falls
// to the default bar with a glow. The hue col steps 47 degrees per id, so id 3 gets 141 degrees.
void ItemIcon(Canvas& c, int id, double cx, double cy)
{
    const Rgba col = Hsv(id * 47.0, 0.75, 1.0);
    // Text glyphs put their baseline 5 pixels below the centre, so a 13-pixel character sits about
    // in the middle of the disc.
    auto glyph = [&](const std::string& t) { Label(c, 13, int(cx), int(cy + 5), t, RGB(255, 255, 255), true, true); };
    switch (id) {
    case 0: break;
    case 1:
    // Ids 1 and 2 share the gold disc and differ only in the digit: "5" for id 1 and "1" for id 2.
    case 2:
        c.FillCircle(cx, cy, 9, RGB(255, 210, 60));
        glyph(id == 1 ? "5" : "1");
        break;
    case 3:
        c.FillCircle(cx, cy, 8, RGB(120, 200, 255));
        glyph("+");
        break;
    case 4:
        c.FillRect(int(cx) - 13, int(cy) - 3, 26, 7, col);
        c.Line(cx - 16, cy, cx - 12, cy, col, 2);
        c.Line(cx + 12, cy, cx + 16, cy, col, 2);
        break;
    case 5: glyph(">>"); break;
    case 6: glyph("<<"); break;
    case 7:
        c.FillCircle(cx - 5, cy, 5, col);
        c.FillCircle(cx + 5, cy, 5, Mix(col, RGB(255, 255, 255), 0.4));
        break;
    case 8:
        c.FillRect(int(cx) - 7, int(cy) - 2, 14, 9, col);
        c.FillRect(int(cx) - 2, int(cy) - 11, 4, 10, RGB(230, 230, 230));
        break;
    case 9:
        c.Line(cx - 9, cy + 6, cx, cy - 9, col, 3);
        c.Line(cx, cy - 9, cx + 9, cy + 6, col, 3);
        break;
    case 10:
        c.Glow(cx, cy, 11, RGB(255, 120, 30), 1.2);
        c.FillCircle(cx, cy, 4, RGB(255, 240, 150));
        break;
    case 11:
        c.Ring(cx, cy + 2, 7, 4, col);
        // The fully transparent rectangle covers rows cy-6 to cy-1 and columns cx-9 to cx+8, which
        // is the upper part of the ring drawn 2 pixels below the centre.
        c.FillRect(int(cx) - 9, int(cy) - 6, 18, 6, RGB(0, 0, 0, 0));
        break;
    case 12: glyph("!!"); break;
    case 13:
        c.Ring(cx, cy, 8, 2, col);
        c.Line(cx - 11, cy, cx + 11, cy, col);
        c.Line(cx, cy - 11, cx, cy + 11, col);
        break;
    case 14:
        c.Ring(cx, cy, 9, 2, col);
        c.Line(cx, cy, cx, cy - 7, col, 2);
        c.Line(cx, cy, cx + 5, cy, col, 2);
        break;
    case 15:
        c.Ring(cx, cy, 9, 3, col);
        c.FillCircle(cx, cy, 4, RGB(220, 240, 255));
        break;
    case 16:
        // Three concentric rings with radii 3, 6 and 9.
        for (int k = 0; k < 3; ++k) c.Ring(cx, cy, 3 + k * 3, 1.5, col);
        break;
    case 17:
        c.FillCircle(cx - 4, cy, 6, RGB(90, 90, 140));
        c.FillCircle(cx + 4, cy, 6, col);
        break;
    case 18:
        c.FillCircle(cx, cy + 2, 8, RGB(70, 70, 80));
        c.Line(cx + 4, cy - 5, cx + 8, cy - 10, RGB(255, 200, 60), 2);
        break;
    case 19:
        c.FillCircle(cx, cy + 2, 8, RGB(200, 60, 60));
        glyph("T");
        break;
    case 20:
        c.Ring(cx, cy, 9, 2, RGB(200, 200, 255, 150));
        glyph("?");
        break;
    case 21:
        c.FillRect(int(cx) - 8, int(cy) - 4, 16, 12, RGB(200, 60, 40));
        c.FillRect(int(cx) - 2, int(cy) - 10, 4, 6, RGB(200, 200, 200));
        break;
    default:
        c.FillRect(int(cx) - 11, int(cy) - 1, 22, 3, RGB(120, 255, 255));
        c.Glow(cx, cy, 12, RGB(120, 255, 255), 0.5);
        break;
    }
}

// The side of an item picture: the shop shows it in the middle of a 50 x 50 shelf place,
// between the item's name above and its price below, and the HUD in a slot 42 pixels wide.
constexpr int kItemPictureSide = 30;

}  // namespace

void MakeItems(DataSet& ds, Canvas& strip)
{
    // Holds the unturned frame of each of the 23 items side by side, so item n starts at x = 40n.
    strip = Canvas(23 * 40, 40);
    for (int id = 0; id <= 22; ++id) {
        Sheet s(512);
        // Eight frames cover half a turn. |cos(i*pi/8)| falls from 1 at i = 0 to 0 at i = 4, then
        // climbs back to about 0.92 at i = 7, so the loop returns to full width.
        for (int i = 0; i < 8; ++i) {
            Canvas c(40, 40);
            const double sq = std::fabs(std::cos(i * kPi / 8));
            Canvas icon(40, 40);
            icon.FillCircle(20, 20, 17, Hsv(id * 47.0, 0.55, 0.35));
            icon.Ring(20, 20, 17, 2, Hsv(id * 47.0, 0.6, 0.95));
            ItemIcon(icon, id, 20, 20);
            // Spin: squeeze horizontally around the centre.
            const double k = 0.25 + 0.75 * sq;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x) {
                    // Inverse mapping: each target column x samples source column sx, pushed away
                    // from centre 20 by 1/k. With k = 0.25, x = 15 reads column 2 and x = 14 would
                    // read -2, which is outside. Only columns 15..24 get pixels, and the rest stay
                    // transparent.
                    const double sx = 20 + (x + 0.5 - 20) / k;
                    if (sx >= 0 && sx < 40) c.Set(x, y, icon.Get(int(sx), y));
                }
            // Frames are built at 40 x 40 and scaled down to the 30-pixel side. The strip instead
            // receives the full-size frame 0.
            s.Add("rot" + std::to_string(i), c.Scaled(kItemPictureSide, kItemPictureSide));
            if (i == 0) strip.Paste(c, id * 40, 0);
        }
        // "Rotation" loops the eight rot frames. "Stop" holds rot0, the unsqueezed picture.
        const std::vector<Anim> anims = {Loop("Rotation", "rot", 8, 3), {"Stop", {{"rot0", 0}}, false}};
        AddSheet(ds, "Items\\Item" + Num2(id), s, anims, false, true);
    }
}

void MakeCredits(DataSet& ds)
{
    // Pass k = 0 makes a gold coin marked "5" and k = 1 a grey one marked "1", the same digits as
    // item ids 1 and 2.
    for (int k = 0; k < 2; ++k) {
        Sheet s(512);
        for (int i = 0; i < 8; ++i) {
            Canvas c(40, 20);
            // w is the ellipse's horizontal half-width. It is 10.5 at i = 0 and 1.5 at i = 4, so
            // the edge-on coin stays visible.
            const double w = 9 * std::fabs(std::cos(i * kPi / 8)) + 1.5;
            const Rgba gold = k == 0 ? RGB(255, 200, 50) : RGB(200, 210, 230);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 40; ++x) {
                    // d is the normalised ellipse distance with half-height 9, and d < 1 is
                    // inside. Brightness falls from 1.0 at the centre to 0.82 just inside d = 0.6,
                    // then drops by a further 0.2 for a darker rim that ends near 0.5.
                    const double dx = (x + 0.5 - 20) / w, dy = (y + 0.5 - 10) / 9;
                    const double d = dx * dx + dy * dy;
                    if (d < 1) c.Set(x, y, Scale(gold, 0.7 + 0.3 * (1 - d) - (d > 0.6 ? 0.2 : 0)));
                }
            // The digit needs w > 5, that is |cos| above about 0.39. Only frames 0, 1, 2, 6 and 7
            // get it; frames 3, 4 and 5 are too thin.
            if (w > 5) Label(c, 11, 20, 14, k == 0 ? "5" : "1", Scale(gold, 0.4), true, true);
            s.Add("coin" + std::to_string(i), c);
        }
        // Standing still (the shop's shelf), a coin shows its face.
        AddSheet(ds, "Credits\\Credit" + Num2(k), s, {Loop("Rotation", "coin", 8, 3), {"Stop", {{"coin0", 0}}, false}},
                 false, true);
    }
}

void MakeEnemies(DataSet& ds)
{
    for (int t = 0; t < 3; ++t) {
        Sheet s(512);
        for (int i = 0; i < 8; ++i) {
            Canvas c(32, 32);
            // a steps a full turn over the eight frames of the loop.
            const double a = i * kPi / 4;
            const Rgba col = t == 0 ? RGB(255, 90, 90) : t == 1 ? RGB(160, 255, 90) : RGB(190, 120, 255);
            if (t == 0) {
                // Type 0 gets four spokes at a + k*pi/2, turning with a.
                for (int k = 0; k < 4; ++k) {
                    const double b = a + k * kPi / 2;
                    c.Line(16, 16, 16 + 13 * std::cos(b), 16 + 13 * std::sin(b), Scale(col, 0.8), 3);
                }
                c.FillCircle(16, 16, 7, col);
                c.FillCircle(16, 16, 3, RGB(255, 255, 200));
            } else if (t == 1) {
                c.FillCircle(16, 16, 10, Scale(col, 0.6));
                for (int k = 0; k < 6; ++k) {
                    // The six bumps of type 1 turn at half speed and are spaced pi/3 apart. The
                    // next step after i = 7 would be a*0.5 = pi, three spacings on, which matches
                    // frame 0, so the loop closes without a jump.
                    const double b = a * 0.5 + k * kPi / 3;
                    c.FillCircle(16 + 10 * std::cos(b), 16 + 10 * std::sin(b), 3, col);
                }
                c.FillCircle(16, 16, 4, RGB(20, 40, 10));
            } else {
                // Type 2 pulses with sin(a): glow strength runs 0.3 to 0.9 and body radius 6 to 10
                // over the loop.
                c.Glow(16, 16, 16, col, 0.6 + 0.3 * std::sin(a));
                c.FillCircle(16, 16, 8 + std::sin(a) * 2, Mix(col, RGB(255, 255, 255), 0.3));
                c.FillCircle(13, 14, 2, RGB(30, 0, 40));
                c.FillCircle(19, 14, 2, RGB(30, 0, 40));
            }
            s.Add("en" + std::to_string(i), c);
        }
        AddSheet(ds, "Enemies\\Enemy" + Num2(t), s, {Loop("Rotation", "en", 8, 2)}, false, true);
    }
}

}  // namespace gen
