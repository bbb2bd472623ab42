// Every picture of the data set, topic by topic, and the bitmap fonts.
#include "skerrow/data/GenPictureTools.h"

#include <cstdio>
#include <stdexcept>

namespace gen {

void MakePictures(DataSet& ds)
{
    Canvas itemStrip;
    MakeBlocks(ds);
    MakeBall(ds);
    MakeShip(ds);
    MakeCursor(ds);
    MakeMisc(ds);
    MakeParticles(ds);
    MakeContainer(ds);
    MakeTPanel(ds);
    MakeBoss(ds);
    MakeItems(ds, itemStrip);
    MakeCredits(ds);
    MakeEnemies(ds);
    MakeTiles(ds);
    MakeBackObjects(ds);
    MakePlanets(ds);
    MakeScreens(ds, itemStrip);
}

// Bitmap fonts: one frame per character, named by the character; upper case only, as the
// game upper-cases before it looks a character up.
void MakeFonts(DataSet& ds)
{
    const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789%.:/-+!?,()'#*";
    struct Spec {
        const char* name;
        int size;
        Rgba top, bottom;
    };
    const Spec specs[] = {{"litSmall", 13, RGB(255, 255, 200), RGB(255, 170, 40)},
                          {"litMedium", 20, RGB(200, 255, 255), RGB(60, 160, 255)},
                          {"litBig", 32, RGB(255, 240, 170), RGB(255, 90, 40)}};
    for (const Spec& sp : specs) {
        Font font(FontPath(true), sp.size);
        const int asc = font.Ascender();
        const int h = sp.size + 4;
        Sheet s(512);
        for (char ch : chars) {
            const int adv = font.Render(uint8_t(ch)).advance + 2;
            Canvas c(adv, h);
            font.DrawFancy(c, 1, asc + 1, std::string(1, ch), sp.top, sp.bottom, RGB(20, 10, 40));
            s.Add(std::string(1, ch), c);
        }
        AddSheet(ds, sp.name, s, {}, true, false);
    }
    // The TrueType font of the game's text: Debian's DejaVu Sans Condensed.
    std::FILE* f = std::fopen(FontPath(false).c_str(), "rb");
    if (!f) throw std::runtime_error("missing " + FontPath(false));
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    ds.Add("LCDN.ttf", std::move(bytes));
}

}  // namespace gen
