// The play field's pictures: blocks, ball, ship, cursor, flags and other small sprites,
// particles, the capsule container, the panel and the boss, with their frame lists and
// animation scripts.
#include "skerrow/data/GenPictureTools.h"

#include <algorithm>
#include <cmath>

namespace gen {

void MakeBlocks(DataSet& ds)
{
    Canvas sheet(256, 256);
    for (int f = 0; f < 128; ++f) {
        const int img = f >= 1 && f <= 41 ? f : 1 + f % 41;
        const int x0 = (f / 16) * 32, y0 = (f % 16) * 16;
        Rng rng(uint32_t(img) * 31u);
        const Rgba base = Hsv(img * 360.0 / 41 * 7, 0.45 + 0.4 * rng.Unit(), 0.65 + 0.3 * rng.Unit());
        const int style = img % 6;
        Canvas b(32, 16);
        b.Bevel(0, 0, 32, 16, base, 2);
        switch (style) {
        case 0: b.FillCircle(16, 8, 3, Mix(base, RGB(255, 255, 255), 0.6)); break;
        case 1:
            for (int i = 4; i < 28; i += 6) b.Line(i, 4, i + 3, 11, Scale(base, 0.6));
            break;
        case 2:
            b.BlendRect(4, 4, 24, 8, Scale(base, 0.5), 0.6);
            b.Frame(4, 4, 24, 8, Mix(base, RGB(255, 255, 255), 0.5));
            break;
        case 3: b.Line(3, 8, 29, 8, Mix(base, RGB(255, 255, 255), 0.5)); break;
        case 4:
            for (int i = 0; i < 3; ++i) b.FillCircle(8 + i * 8, 8, 2, Scale(base, 0.55));
            break;
        default: b.Glow(16, 8, 10, RGB(255, 255, 255), 0.45); break;
        }
        b.Frame(0, 0, 32, 16, Scale(base, 0.3));
        sheet.Paste(b, x0, y0, false);
    }
    sheet.KeyTransparent(RGB(0, 0, 0));
    ds.AddTga("Blocks.tga", sheet);
}

void MakeBall(DataSet& ds)
{
    Sheet s(256);
    auto ball = [](Rgba core, Rgba rim, double glint) {
        Canvas c(14, 14);
        c.Glow(7, 7, 7, rim, 0.8);
        c.FillCircle(7, 7, 4.5, rim);
        c.FillCircle(7, 7, 3.2, core);
        c.FillCircle(5.5 + glint, 5.5, 1.2, RGB(255, 255, 255));
        return c;
    };
    for (int i = 0; i < 4; ++i) {
        s.Add("ball" + std::to_string(i), ball(RGB(220, 240, 255), RGB(80, 160, 255), i * 0.6));
        s.Add("fire" + std::to_string(i), ball(RGB(255, 240, 160), Hsv(10 + i * 8, 1, 1), i * 0.6));
        s.Add("dim" + std::to_string(i), ball(RGB(160, 190, 230), RGB(50, 100, 200), i * 0.6));
        Canvas shot(16, 16);
        shot.Glow(8, 8, 8, Hsv(300 + i * 15, 0.8, 1), 0.9);
        shot.FillCircle(8, 8, 3.5 + (i % 2), RGB(255, 200, 255));
        s.Add("boss" + std::to_string(i), shot);
    }
    std::vector<Anim> a = {Loop("Ball", "ball", 4, 3), Loop("BallFire", "fire", 4, 1), Loop("BallBoss", "boss", 4, 1)};
    a.push_back({"AssignedBall", {{"ball0", 12}, {"dim0", 12}}, true});
    a.push_back({"AssignedBallFire", {{"fire0", 8}, {"dim0", 8}}, true});
    AddSheet(ds, "Ball", s, a, false, true);
}

void MakeShip(DataSet& ds)
{
    Sheet s(256);
    // The hull spans the whole picture, 2 pixels wider than the ship's 80 (120) pixels of play:
    // drawn 1 pixel right of centre (the animations' offset), it covers x - 40 .. x + 41, so at
    // its limits (centre 40 and 598 on a 640-pixel screen) it meets both walls.
    for (int wide = 0; wide < 2; ++wide)
        for (int i = 0; i < 4; ++i) {
            const int w = wide ? 122 : 82, h = 18;
            Canvas c(w, h);
            c.Glow(5, 9, 8, Hsv(200, 0.8, 1), 0.5 + 0.15 * i);
            c.Glow(w - 6, 9, 8, Hsv(200, 0.8, 1), 0.5 + 0.15 * ((i + 2) % 4));
            c.Bevel(3, 3, w - 6, 11, RGB(150, 160, 190), 2);
            // Engine nozzles closing the hull at both ends, flickering as the ship flies.
            for (int end = 0; end < 2; ++end) {
                const int x = end ? w - 3 : 0;
                c.FillRect(x, 5, 3, 7, RGB(70, 170, 230));
                c.BlendRect(x, 6, 3, 5, RGB(200, 245, 255), 0.3 + 0.15 * ((i + 2 * end) % 4));
            }
            c.FillRect(w / 2 - 10, 5, 20, 5, RGB(60, 220, 255));
            c.BlendRect(w / 2 - 10, 5, 20, 2, RGB(255, 255, 255), 0.5);
            c.FillRect(10, 12, w - 20, 2, RGB(255, 170, 40));
            for (int k = 0; k < (wide ? 4 : 2); ++k)
                c.FillCircle(16 + k * (w - 32) / std::max(1, (wide ? 3 : 1)), 8, 2, Hsv(120 * ((i + k) % 3), 0.6, 1));
            s.Add(std::string(wide ? "wide" : "norm") + std::to_string(i), c);
        }
    // The ship is drawn top-aligned at the paddle's centre line (y 375) while balls bounce
    // off the 10 pixels above it: lift the picture so its deck is where the bounce happens.
    Anim normal = Loop("Normal", "norm", 4, 3), wide = Loop("Wide", "wide", 4, 3);
    normal.offY = wide.offY = -9;
    normal.offX = wide.offX = 1;
    AddSheet(ds, "Ship", s, {normal, wide}, false, true);
}

void MakeCursor(DataSet& ds)
{
    Sheet s(128);
    for (int i = 0; i < 4; ++i) {
        Canvas c(28, 28);
        const double px[] = {10, 10, 15, 18, 21, 18, 25}, py[] = {5, 24, 19, 26, 25, 18, 18};
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 28; ++x) {
                bool in = false;
                for (int a = 0, b = 6; a < 7; b = a++)
                    if (((py[a] > y) != (py[b] > y)) && (x < (px[b] - px[a]) * (y - py[a]) / (py[b] - py[a]) + px[a]))
                        in = !in;
                if (in) c.Set(x, y, Mix(RGB(120, 230, 255), RGB(255, 255, 255), (y - 5) / 22.0 * (i % 2 ? 0.8 : 0.4)));
            }
        c.Line(10, 5, 10, 24, RGB(20, 40, 90));
        c.Line(10, 5, 25, 18, RGB(20, 40, 90));
        s.Add("cur" + std::to_string(i), c);
    }
    AddSheet(ds, "Cursor", s, {Loop("Cursor", "cur", 4, 6)}, false, true);
}

void MakeMisc(DataSet& ds)
{
    Sheet s(256);
    Canvas bullet(6, 12);
    bullet.Glow(3, 6, 6, RGB(255, 220, 80), 0.8);
    bullet.FillRect(2, 1, 2, 10, RGB(255, 255, 200));
    s.Add("Bullet", bullet);
    Canvas star(9, 9);
    star.Glow(4.5, 4.5, 4.5, RGB(255, 255, 255), 1);
    s.Add("Star", star);
    for (int i = 0; i < 6; ++i) {
        Canvas flag(24, 24);
        flag.FillRect(3, 2, 2, 21, RGB(200, 200, 210));
        for (int x = 0; x < 16; ++x) {
            const int dy = int(2 * std::sin((x + i * 3) * 0.5));
            flag.FillRect(5 + x, 3 + dy, 1, 10, Hsv(350, 0.8, 0.9 - x * 0.02));
        }
        s.Add("flag" + std::to_string(i), flag);
    }
    ds.AddTga("Misc.tga", s.Build());
    ds.AddText("Misc.frm", s.Frm());
    const std::vector<Anim> flags = {Loop("Flag", "flag", 6, 3), Loop("Rotation", "flag", 6, 3)};
    ds.AddText("Flag.anm", s.Anm(flags));
}

void MakeParticles(DataSet& ds)
{
    // Rows by particle type, columns by size; a 5 x 5 cell each.
    const Rgba rows[7] = {RGB(255, 255, 255), RGB(255, 150, 40), RGB(255, 230, 60), RGB(90, 220, 255),
                          RGB(170, 190, 255), RGB(255, 70, 70),  RGB(120, 255, 140)};
    Canvas c(26, 35);  // 5 columns of 5 pixels, padded to an even width
    for (int r = 0; r < 7; ++r)
        for (int col = 0; col < 5; ++col) c.Glow(col * 5 + 2.5, r * 5 + 2.5, 1.2 + col * 0.35, rows[r], 1.6);
    c.KeyTransparent(RGB(0, 0, 0));
    ds.AddTga("Particles.tga", c);
}

void MakeContainer(DataSet& ds)
{
    Sheet s(512);
    for (int i = 0; i < 8; ++i) {
        Canvas c(40, 20);
        c.Bevel(2, 2, 36, 16, RGB(120, 200, 120), 1);
        c.FillCircle(4, 10, 7, RGB(80, 170, 90));
        c.FillCircle(36, 10, 7, RGB(80, 170, 90));
        c.Bevel(6, 3, 28, 14, RGB(130, 220, 140), 1);
        const int sx = 6 + (i * 4) % 28;
        c.BlendRect(sx, 3, 3, 14, RGB(255, 255, 255), 0.55);
        Label(c, 11, 20, 14, "?", RGB(30, 60, 30), true, true);
        s.Add("cap" + std::to_string(i), c);
    }
    AddSheet(ds, "Container", s, {Loop("Rotation", "cap", 8, 3)}, false, true);
}

void MakeTPanel(DataSet& ds)
{
    Sheet s(512);
    const int steps = 8;
    for (int i = 0; i < steps; ++i) {
        const int w = 40 + (280 * (i + 1)) / steps, h = 14 + (46 * (i + 1)) / steps;
        Canvas c(w, h);
        c.VGradient(0, 0, w, h, RGB(30, 50, 110), RGB(10, 20, 50));
        c.Frame(0, 0, w, h, RGB(120, 190, 255));
        c.Frame(2, 2, w - 4, h - 4, RGB(50, 90, 170));
        s.Add("panel" + std::to_string(i), c);
    }
    Anim appear{"Appear", {}, false};
    for (int i = 0; i < steps; ++i) appear.frames.push_back({"panel" + std::to_string(i), 1});
    AddSheet(ds, "TPanel", s, {appear, {"Stay", {{"panel7", 0}}, false}}, false, true);
}

void MakeBoss(DataSet& ds)
{
    Sheet s(512);
    auto draw = [](double arm, double eye, double flash, double frost) {
        Canvas c(96, 96);
        const double gx = 40 * arm;
        for (int side = -1; side <= 1; side += 2) {
            c.Line(48, 50, 48 + side * gx, 50 + 36 * arm, RGB(140, 140, 160), 6);
            c.FillCircle(48 + side * gx, 50 + 36 * arm, 6, RGB(180, 180, 200));
            if (flash > 0) c.Glow(48 + side * gx, 56 + 36 * arm, 12, RGB(255, 220, 120), flash);
        }
        Sphere(c, 48, 44, 32, RGB(150, 60, 90), 0.1, 77, false);
        c.Ring(48, 44, 26, 3, RGB(90, 30, 60));
        c.FillCircle(48, 44, 11, RGB(250, 240, 220));
        c.FillCircle(48, 44, 6, Mix(RGB(255, 40, 40), RGB(120, 220, 255), frost));
        c.Glow(48, 44, 16, Mix(RGB(255, 60, 60), RGB(150, 230, 255), frost), eye);
        return c;
    };
    for (int i = 0; i < 4; ++i) {
        s.Add("wait" + std::to_string(i), draw(0.3, 0.3 + 0.15 * i, 0, 0));
        s.Add("arm" + std::to_string(i), draw(0.3 + 0.23 * (i + 1), 0.5, 0, 0));
        s.Add("frz" + std::to_string(i), draw(1.0, 0.6, 0, 0.25 * (i + 1)));
        s.Add("fire" + std::to_string(i), draw(1.0, 0.9, i % 2 ? 0.4 : 1.0, 0.2));
        s.Add("rel" + std::to_string(i), draw(1.0 - 0.23 * (i + 1), 0.5, 0, 0));
    }
    // The boss moves on from Arm, Freeze, Fire and Reload when each has run out, so their
    // lengths are the rhythm of the fight (a frame given n extra ticks shows for n + 2).
    // Arming (0.5 s) and the icy charge (0.6 s) announce every volley. Fire is shorter than the
    // quickest flight of a shot off the screen (24 frames), so each gun fires once a volley: a
    // gun fires again whenever its shot is gone, and a longer Fire would keep a frozen paddle
    // frozen.
    // Reload draws the arms in and rests, its eye pulsing slower than in Wait, for 7 s: with
    // Wait's own random pause a volley comes about every 9 s, so a player who keeps moving is
    // seldom frozen and the long fight that 300 hits make stays within the lives a campaign
    // leaves. (An animation holds at most 64 frames.)
    static const char* const pulse[6] = {"wait0", "wait1", "wait2", "wait3", "wait2", "wait1"};
    Anim wait{"Wait", {}, true};
    Anim arm{"Arm", {}, false}, frz{"Freeze", {}, false}, fire{"Fire", {}, false}, rel{"Reload", {}, false};
    for (const char* f : pulse) wait.frames.push_back({f, 4});
    for (int i = 0; i < 4; ++i) {
        arm.frames.push_back({"arm" + std::to_string(i), 7});
        frz.frames.push_back({"frz" + std::to_string(i), 10});
        fire.frames.push_back({"fire" + std::to_string(i), 2});
        rel.frames.push_back({"rel" + std::to_string(i), 5});
    }
    for (int k = 0; k < 8; ++k)
        for (const char* f : pulse) rel.frames.push_back({f, 9});
    AddSheet(ds, "Boss", s, {wait, arm, frz, fire, rel}, false, true);
}

}  // namespace gen
