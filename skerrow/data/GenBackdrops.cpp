// What lies behind the play: background tiles and objects, the planets and the level map's
// buttons.
#include "skerrow/data/GenPictureTools.h"

#include <algorithm>
#include <cmath>

namespace gen {
namespace {

// The level map draws set 0's sixth object, a comet, centred on each of its round buttons'
// names, the letters' baseline 4 pixels below the centre. This comet flies beneath the name,
// head to the right, so that it never crosses the rows the letters and the ground right around
// them take (the upper 36 rows of the 48); its sparks run down the tail from frame to frame.
Canvas UnderlineComet(int frame, Rgba tailColour)
{
    Canvas c(48, 48);
    const double headX = 37, headY = 41.5, length = 32, width = 3.8;
    const double dirX = -0.995, dirY = -0.0998;  // trailing left, barely rising
    const Rgba head = RGB(230, 245, 255);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const double px = x + 0.5 - headX, py = y + 0.5 - headY;
            const double along = px * dirX + py * dirY, across = std::fabs(px * dirY - py * dirX);
            if (along < 0 || along > length) continue;
            const double t = along / length;
            const double half = width * std::pow(1 - t, 0.6);
            if (across > half) continue;
            const Rgba body = Mix(Mix(head, tailColour, std::sqrt(t)), Scale(tailColour, 0.6), across / width);
            c.Set(x, y, body);
        }
    for (int k = 0; k < 3; ++k) {
        const double t = std::fmod(frame / 8.0 + k / 3.0, 1.0);
        const double along = 6 + t * 26, side = (k - 1) * 1.6;
        c.FillCircle(headX + dirX * along - dirY * side, headY + dirY * along + dirX * side, 0.9,
                     Mix(RGB(255, 255, 255), tailColour, t));
    }
    c.FillCircle(headX, headY, 4.0 + (frame % 2) * 0.4, Mix(head, RGB(140, 200, 255), 0.3));
    c.FillCircle(headX, headY, 2.6, head);
    return c;
}

}  // namespace

void MakeTiles(DataSet& ds)
{
    std::string ini;
    for (int set = 0; set < 20; ++set) {
        const double hue = set * 360.0 / 20 * 7;
        Rng rng(uint32_t(set) * 97u + 5u);
        Canvas img(640, 320);
        const Rgba base = Hsv(hue, 0.6, 0.09);
        ini += "[Tileset " + Num2(set) + "]\nTGA File = BackTiles\\Tiles" + Num2(set) + ".tga\n";
        std::string freq, rect;
        for (int t = 0; t < 32; ++t) {
            const int tx = (t % 8) * 80, ty = (t / 8) * 80;
            Canvas tile(80, 80, base);
            // Features fade out before the edges, so any two tiles sit side by side.
            const int kind = t < 16 ? 0 : t < 24 ? 1 : t < 29 ? 2 : 3;
            tile.Stars(rng, 10 + rng.Below(12), 2, 2, 76, 76);
            if (kind == 1)
                for (int k = 0; k < 5; ++k)
                    tile.Glow(40 + rng.Range(-14, 14), 40 + rng.Range(-14, 14), 14 + rng.Below(12),
                              Hsv(hue + rng.Range(-30, 30), 0.7, 0.7), 0.22);
            if (kind == 2) {
                tile.Glow(40, 40, 38, Hsv(hue + 180, 0.5, 0.5), 0.25);
                tile.Stars(rng, 25, 10, 10, 60, 60);
            }
            if (kind == 3)
                Sphere(tile, 40, 40, 12 + rng.Below(14), Hsv(hue + rng.Range(0, 120), 0.5, 0.8), rng.Unit(),
                       set * 40 + t, false);
            img.Paste(tile, tx, ty, false);
            const int weight = kind == 0 ? 10 : kind == 1 ? 4 : kind == 2 ? 3 : 1;
            freq += "TileFreq " + Num2(t) + " = " + std::to_string(weight) + "\n";
            rect += "TileRect " + Num2(t) + " = " + std::to_string(tx) + ", " + std::to_string(ty) + ", 80, 80\n";
        }
        ini += freq + rect + "\n";
        img.MakeOpaque();
        ds.AddTga("BackTiles\\Tiles" + Num2(set) + ".tga", img);
    }
    ds.AddText("BackTiles\\Tiles.ini", ini);
}

void MakeBackObjects(DataSet& ds)
{
    for (int set = 0; set < 20; ++set) {
        const int count = set == 0 ? 6 : 4;
        for (int obj = 0; obj < count; ++obj) {
            Rng rng(uint32_t(set * 13 + obj * 7 + 1));
            Sheet s(1024);
            const int kind = (set + obj) % 3;
            const Rgba col = Hsv(set * 25 + obj * 60, 0.3, 0.75);
            const Rgba cometTail = Mix(col, RGB(120, 200, 255), 0.5);
            double bumps[8];
            for (double& b : bumps) b = 0.7 + 0.3 * rng.Unit();
            for (int i = 0; i < 8; ++i) {
                Canvas c(48, 48);
                const double a = i * kPi / 4;
                if (kind == 0) {  // a tumbling rock
                    for (int y = 0; y < 48; ++y)
                        for (int x = 0; x < 48; ++x) {
                            const double dx = x + 0.5 - 24, dy = y + 0.5 - 24;
                            const double ang = std::atan2(dy, dx) - a;
                            const int seg = int(std::floor((ang / (2 * kPi) + 2) * 8)) % 8;
                            const double r = 18 * bumps[seg];
                            const double d = std::hypot(dx, dy);
                            if (d < r) c.Set(x, y, Scale(col, 0.5 + 0.5 * (1 - d / r) - 0.2 * (dx + dy) / 48));
                        }
                    c.FillCircle(24 + 6 * std::cos(a), 24 + 6 * std::sin(a), 3, Scale(col, 0.35));
                } else if (kind == 1) {  // a satellite
                    c.FillRect(20, 20, 8, 8, RGB(200, 200, 210));
                    const double ca = std::cos(a), sa = std::sin(a);
                    for (int side = -1; side <= 1; side += 2)
                        for (double t = 6; t < 22; t += 0.5)
                            for (double w = -4; w <= 4; w += 0.5)
                                c.Set(int(24 + side * t * ca - w * sa), int(24 + side * t * sa + w * ca),
                                      Hsv(220, 0.6, 0.7));
                    c.Glow(24, 24, 6, RGB(255, 80, 80), 0.4 + 0.4 * (i % 2));
                } else if (set == 0 && obj == 5) {
                    c = UnderlineComet(i, cometTail);
                } else {  // a comet
                    for (int k = 0; k < 20; ++k)
                        c.Glow(30 - k * 1.1, 30 - k * 0.8, 7 - k * 0.25, cometTail, 0.9 - k * 0.035);
                    c.Glow(30, 30, 9, RGB(200, 230, 255), 0.8);
                    c.FillCircle(30, 30, 4 + (i % 2) * 0.5, RGB(230, 245, 255));
                }
                s.Add("ob" + std::to_string(i), c);
            }
            Canvas img = s.Build();
            const std::string base = "BackObjects\\ts" + std::to_string(set) + "back" + std::to_string(obj);
            ds.AddBmp(base + ".bmp", img);
            ds.AddText(base + ".anm", s.Anm({Loop("Rotation", "ob", 8, 4)}));
        }
    }
}

// ---------------------------------------------------------------- planets and the map

void MakePlanets(DataSet& ds)
{
    Sheet dark(512);
    for (int p = 0; p < 8; ++p) {
        const Rgba base = Hsv(p * 45 + 10, 0.6, 0.9);
        Sheet s(512);
        for (int i = 0; i < 8; ++i) {
            Canvas c(44, 44);
            c.Glow(22, 22, 22, base, 0.3);
            Sphere(c, 22, 22, 17, base, i / 8.0, p * 11 + 3, false);
            s.Add("pl" + std::to_string(i), c);
        }
        ds.AddTga("planet" + std::to_string(p) + ".tga", s.Build());
        if (p == 0) ds.AddText("planet.anm", s.Anm({Loop("Rotation", "pl", 8, 5), Loop("Planet", "pl", 8, 5)}));
        Canvas d(44, 44);
        Sphere(d, 22, 22, 17, base, 0.0, p * 11 + 3, true);
        d.Ring(22, 22, 17, 1, RGB(70, 70, 80));
        dark.Add("dark" + std::to_string(p), d);
    }
    AddSheet(ds, "DarkPlanets", dark, {}, true, false);

    Sheet sel(256);
    Canvas ring(56, 56);
    ring.Ring(28, 28, 24, 3, RGB(120, 255, 160));
    for (int k = 0; k < 4; ++k) {
        const double a = k * kPi / 2 + kPi / 4;
        ring.Line(28 + 20 * std::cos(a), 28 + 20 * std::sin(a), 28 + 27 * std::cos(a), 28 + 27 * std::sin(a),
                  RGB(200, 255, 220), 2);
    }
    sel.Add("Select", ring);
    AddSheet(ds, "Select", sel, {}, true, false);

    Canvas node = SpaceBackground(640, 480, 4242, 220);
    Sphere(node, 560, 90, 60, RGB(90, 110, 200), 0.3, 99, false);
    node.Glow(100, 380, 160, RGB(160, 60, 200), 0.15);
    // The saved-games lists print their rows over this picture from (240, 170) on, in a blue
    // that reaches at best about 2.6 : 1 on black: behind them lies a cloud of deep, even
    // black-blue with no star or glow, the deepest the display keeps clear of the colour key.
    DarkCloud(node, 226, 160, 478, 342, 40, RGB(2, 3, 12), 4243);
    node.MakeOpaque();
    ds.AddTga("Nodes\\Node.tga", node);

    Sheet nb(512);
    const char* names[] = {"start", "shop", "save", "quit"};
    // Each face spans its button's 80 x 80 square, where a click works, with the bright rim
    // clear of the grey name the map prints on it. The names sit in their squares' middles but
    // QUIT's, 20 pixels left of it: QUIT's face leans 8 pixels toward its name so that the
    // name stays inside the rim, while the face still covers nearly all of its square.
    const int pos[4][2] = {{68, 364}, {191, 401}, {357, 401}, {507, 364}};
    for (int i = 0; i < 4; ++i) {
        Canvas c(80, 80);
        c.Glow(40, 40, 40, RGB(80, 160, 255), 0.4);
        c.FillCircle(40, 40, 36, RGB(40, 60, 110));
        c.Ring(40, 40, 36, 3, RGB(140, 200, 255));
        nb.Add(names[i], c, pos[i][0], pos[i][1]);
    }
    for (int dir = 0; dir < 2; ++dir) {
        Canvas c(28, 23);
        c.Bevel(0, 0, 28, 23, RGB(70, 110, 180), 2);
        for (int y = 0; y < 11; ++y) {
            const int half = dir == 0 ? 10 - y : y;
            c.FillRect(14 - half / 2, 6 + y, std::max(1, half), 1, RGB(230, 240, 255));
        }
        nb.Add(dir == 0 ? "down" : "up", c, dir == 0 ? 269 : 319, 359);
    }
    AddSheet(ds, "NodeButtons", nb, {}, true, false);
}

}  // namespace gen
