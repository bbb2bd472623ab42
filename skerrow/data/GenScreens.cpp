// The pictures of the game's screens: main menu and title, headers and buttons, the shop,
// options, high scores, help and the studio's logo.
#include "skerrow/data/GenPictureTools.h"

#include <algorithm>
#include <cmath>

namespace gen {

// Builds every screen picture and stores each one in ds, either as a single TGA or through
// AddSheet as a sheet of named frames. The order matters: panel.tga is added before the help
// picture reads it back from ds.pictures. itemStrip is read in 40 x 40 cells from column 4 to 15,
// so it must be at least 640 pixels wide and 40 high.
void MakeScreens(DataSet& ds, const Canvas& itemStrip)
{
    // Main menu: the background carries the idle buttons; "menu" holds the lit ones.
    const char* menuNames[] = {"newgame", "loadgame", "hiscores", "options", "instruction", "quit"};
    // The captions pair with menuNames by index, and the loop below assumes both hold six entries.
    const char* menuTexts[] = {"NEW GAME", "LOAD GAME", "HISCORES", "OPTIONS", "HELP", "QUIT"};
    // The 640 x 480 menu background: the planet and the idle buttons are painted straight into it.
    Canvas logo = SpaceBackground(640, 480, 777, 250);
    Sphere(logo, 150, 330, 120, RGB(200, 110, 60), 0.2, 5, false);
    logo.Glow(150, 330, 170, RGB(255, 150, 80), 0.15);
    Sheet menu(640);
    for (int i = 0; i < 6; ++i) {
        // The idle buttons go into the background at x 316, one every 48 pixels from y 179, so the
        // sixth ends at 419 + 40 = 459, inside the 480-pixel screen. The lit frames added to menu
        // carry only the row step (0, 48 i), not the 316, 179 origin.
        logo.Paste(ButtonPicture(280, 40, menuTexts[i], RGB(40, 70, 130), 0), 316, 179 + i * 48);
        menu.Add(std::string(menuNames[i]) + "_up", ButtonPicture(280, 40, menuTexts[i], RGB(60, 120, 210), 1), 0,
                 i * 48);
        menu.Add(std::string(menuNames[i]) + "_down", ButtonPicture(280, 40, menuTexts[i], RGB(60, 120, 210), 2), 0,
                 i * 48);
    }
    // This comes only after every button has been pasted, so the finished background has no
    // see-through pixels.
    logo.MakeOpaque();
    ds.AddTga("Logo2.tga", logo);
    // The menu sheet has frames but no animations.
    AddSheet(ds, "menu", menu, {}, true, false);

    Canvas title(300, 100);
    FancyLabel(title, 46, 150, 56, "OMBRELIT", RGB(255, 240, 150), RGB(255, 110, 40));
    FancyLabel(title, 22, 150, 88, "Q  R  N", RGB(150, 220, 255), RGB(60, 120, 255));
    // Black is the key, so any pure black pixel in the lettering also turns see-through.
    title.KeyTransparent(RGB(0, 0, 0));
    ds.AddTga("OmbrelitQRN.tga", title);

    // Headers shared by the screens, placed by their offsets.
    Sheet headers(640);
    // The text is centred horizontally, with its baseline a quarter of the height above the
    // bottom: h 44 gives y 33, and h 34 gives y 26.
    auto header = [](int w, int h, const std::string& text, int size, Rgba top, Rgba bottom) {
        Canvas c(w, h);
        FancyLabel(c, size, w / 2, h - h / 4, text, top, bottom);
        return c;
    };
    // The level map types a level's name on the line at y 35 across the top: the title keeps
    // below it, above the screens' own headers at y 75.
    headers.Add("Ombrelit", header(400, 34, "OMBRELIT QRN", 28, RGB(255, 240, 150), RGB(255, 110, 40)), 120, 41);
    // Each 300-wide header at x 170 is centred on the 640-pixel screen, as is the 400-wide title
    // at 120.
    headers.Add("Options", header(300, 44, "OPTIONS", 30, RGB(180, 230, 255), RGB(60, 130, 255)), 170, 75);
    headers.Add("hiscores", header(300, 44, "HISCORES", 30, RGB(180, 230, 255), RGB(60, 130, 255)), 170, 75);
    headers.Add("Load", header(300, 44, "SAVED GAMES", 30, RGB(180, 230, 255), RGB(60, 130, 255)), 170, 75);
    // The plain and pressed BACK share one spot, and the pressed one takes the name with a
    // trailing s, as prev/prevs and next/nexts do. At x 270 the 100-wide button is centred.
    headers.Add("quit", ButtonPicture(100, 30, "BACK", RGB(150, 60, 60), 0), 270, 430);
    headers.Add("quits", ButtonPicture(100, 30, "BACK", RGB(150, 60, 60), 2), 270, 430);
    headers.Add("prev", ButtonPicture(90, 30, "< PREV", RGB(50, 90, 160), 0), 40, 440);
    headers.Add("prevs", ButtonPicture(90, 30, "< PREV", RGB(50, 90, 160), 2), 40, 440);
    // NEXT ends at x 600, which mirrors the 40-pixel margin of PREV on the left.
    headers.Add("next", ButtonPicture(90, 30, "NEXT >", RGB(50, 90, 160), 0), 510, 440);
    headers.Add("nexts", ButtonPicture(90, 30, "NEXT >", RGB(50, 90, 160), 2), 510, 440);
    AddSheet(ds, "headers", headers, {}, true, false);

    // These are the same PREV and NEXT pictures and offsets as in headers, kept in a sheet of
    // their own.
    Sheet help(512);
    help.Add("prev", ButtonPicture(90, 30, "< PREV", RGB(50, 90, 160), 0), 40, 440);
    help.Add("prevs", ButtonPicture(90, 30, "< PREV", RGB(50, 90, 160), 2), 40, 440);
    help.Add("next", ButtonPicture(90, 30, "NEXT >", RGB(50, 90, 160), 0), 510, 440);
    help.Add("nexts", ButtonPicture(90, 30, "NEXT >", RGB(50, 90, 160), 2), 510, 440);
    AddSheet(ds, "HelpBtn", help, {}, true, false);

    // Generic buttons of the button class, by caption name.
    Sheet buttons(512);
    // Each pair is a name and a caption, and the last pair has an empty caption. Every pair yields
    // the frames name_b and name_p and two one-frame animations: name for the idle frame and name
    // plus s for the pressed one. For example, "ok" gives ok_b, ok_p, ok and oks.
    const char* caps[][2] = {{"quit", "BACK"},   {"prev", "PREV"}, {"next", "NEXT"}, {"ok", "OK"},
                             {"start", "START"}, {"shop", "SHOP"}, {"save", "SAVE"}, {"button", ""}};
    std::vector<Anim> capAnims;
    for (const auto& cap : caps) {
        buttons.Add(std::string(cap[0]) + "_b", ButtonPicture(100, 30, cap[1], RGB(60, 90, 150), 0));
        buttons.Add(std::string(cap[0]) + "_p", ButtonPicture(100, 30, cap[1], RGB(60, 90, 150), 2));
        capAnims.push_back({cap[0], {{std::string(cap[0]) + "_b", 0}}, false});
        capAnims.push_back({std::string(cap[0]) + "s", {{std::string(cap[0]) + "_p", 0}}, false});
    }
    AddSheet(ds, "Buttons", buttons, capAnims, false, true);

    // The in-game panel: magenta is the colour key.
    Canvas panel(640, 80, RGB(255, 0, 255));
    // The gradient starts at y 6, which leaves the top six rows in the key colour for the sloped
    // edge drawn next.
    panel.VGradient(0, 6, 640, 74, RGB(70, 80, 110), RGB(25, 30, 45));
    // The top six rows are filled inward from both ends at one row per four columns. At x 0
    // nothing is drawn, at x 8 rows 4 and 5, and from x 24 to 615 all six, so the corners slope
    // down and stay transparent.
    for (int x = 0; x < 640; ++x)
        for (int y = 0; y < 6; ++y)
            if (y >= 6 - std::min(6, std::min(x, 639 - x) / 4)) panel.Set(x, y, RGB(120, 140, 190));
    panel.FillRect(0, 6, 640, 2, RGB(150, 180, 240));
    // This left box holds the DONE, LIFE and SCORE labels and the coin marked C.
    panel.Bevel(8, 12, 160, 62, RGB(40, 50, 75), 2);
    Label(panel, 10, 14, 25, "DONE", RGB(160, 200, 255));
    Label(panel, 10, 14, 42, "LIFE", RGB(160, 200, 255));
    panel.FillCircle(90, 37, 5, RGB(255, 210, 60));
    Label(panel, 8, 87, 40, "C", RGB(120, 80, 0), true, false);
    Label(panel, 10, 14, 60, "SCORE", RGB(160, 200, 255));
    for (int i = 0; i < 10; ++i) {
        // The slot centres run from 197 to 575, each a 40-pixel box with 2 pixels between. The
        // numbers go 1 to 9 and then 0 for the tenth slot.
        const int cx = 197 + 42 * i;
        panel.Bevel(cx - 20, 27, 40, 40, RGB(45, 55, 85), 2);
        Label(panel, 9, cx - 17, 38, std::to_string((i + 1) % 10), RGB(140, 160, 200));
    }
    // This must stay before the help picture below, which reads panel.tga back from ds.
    ds.AddTga("panel.tga", panel);

    // Shop shelves, copied under the catalogue at (0, 20).
    Canvas shelves(640, 260, RGB(0, 0, 0));
    // The backdrop spans 20..620 by 50..240. The three shelf rows start at y 60, 120 and 180, each
    // with a plank under its 50-pixel slots. The seven slots at x 40 + 85 k end at 600, inside the
    // frame.
    shelves.BlendRect(20, 50, 600, 190, RGB(20, 30, 60), 0.85);
    shelves.Frame(20, 50, 600, 190, RGB(90, 130, 200));
    for (int row = 0; row < 3; ++row) {
        shelves.Bevel(28, 60 + row * 60 + 52, 584, 6, RGB(150, 110, 70), 1);
        for (int k = 0; k < 7; ++k) shelves.BlendRect(40 + k * 85, 60 + row * 60, 50, 50, RGB(60, 80, 140), 0.35);
    }
    shelves.KeyTransparent(RGB(0, 0, 0));
    ds.AddTga("shelves.tga", shelves);

    Sheet shop(512);
    const char* sb[] = {"buy", "sell", "back"};
    const char* st[] = {"BUY", "SELL", "BACK"};
    // BUY, SELL and BACK stack at x 490 every 40 pixels from y 250, which leaves 8 pixels between
    // the 32-high buttons.
    for (int i = 0; i < 3; ++i) {
        shop.Add(std::string(sb[i]) + "_rel", ButtonPicture(110, 32, st[i], RGB(60, 120, 80), 0), 490, 250 + i * 40);
        shop.Add(std::string(sb[i]) + "_push", ButtonPicture(110, 32, st[i], RGB(60, 120, 80), 2), 490, 250 + i * 40);
    }
    AddSheet(ds, "ShopButtons", shop, {}, true, false);

    // Options: the picture with the labels, the highlights placed on the screen.
    Canvas options(552, 240);
    options.BlendRect(0, 0, 552, 240, RGB(15, 25, 55), 0.9);
    options.Frame(0, 0, 552, 240, RGB(90, 130, 200));
    // The positions below are written in screen coordinates and shifted by ox and oy. They line up
    // with the OptionsHL offsets only when this picture is drawn at (44, 123).
    const int oy = 123, ox = 44;
    // This takes a screen baseline: Music volume at 150 lands at 43 in the picture.
    auto optLabel = [&](int y, const std::string& t) { Label(options, 16, 36, y - oy + 16, t, RGB(200, 220, 255)); };
    optLabel(150, "Music volume");
    optLabel(185, "Sound volume");
    optLabel(225, "Reverse stereo");
    optLabel(260, "Vanishing blocks");
    optLabel(300, "Scroll speed");
    for (int row = 0; row < 2; ++row) {
        const int y = (row == 0 ? 150 : 185) - oy;
        // The slider trough starts at screen x 320 and is 122 wide, the size of the track
        // highlight. The minus and plus signs sit under the 24-wide m0/s0 and m100/s100 highlights
        // at 280 and 446.
        options.Bevel(320 - ox, y + 6, 122, 8, RGB(40, 50, 80), 1);
        Label(options, 16, 292 - ox, y + 16, "-", RGB(255, 255, 255), true, true);
        Label(options, 16, 458 - ox, y + 16, "+", RGB(255, 255, 255), true, true);
    }
    for (int row = 0; row < 2; ++row) options.Bevel(320 - ox, (row == 0 ? 225 : 260) - oy, 20, 20, RGB(40, 50, 80), 1);
    // SLOW and FAST are centred at 389 and 469, the middles of the 70-wide speed highlights at 354
    // and 434.
    Label(options, 14, 389 - ox, 300 - oy + 16, "SLOW", RGB(160, 170, 200), true, true);
    Label(options, 14, 469 - ox, 300 - oy + 16, "FAST", RGB(160, 170, 200), true, true);
    options.KeyTransparent(RGB(0, 0, 0));
    ds.AddTga("options.tga", options);

    Sheet hl(512);
    Canvas track(122, 20);
    track.BlendRect(0, 0, 122, 20, RGB(80, 160, 255), 0.3);
    track.Frame(0, 0, 122, 20, RGB(120, 200, 255));
    // The track and the knob share one offset, so the knob's frame starts at the track's left end.
    hl.Add("mvol", track, 320, 150);
    hl.Add("svol", track, 320, 185);
    Canvas knob(12, 20);
    knob.Bevel(0, 0, 12, 20, RGB(120, 200, 255), 2);
    hl.Add("music", knob, 320, 150);
    hl.Add("sound", knob, 320, 185);
    Canvas pm(24, 20);
    pm.BlendRect(0, 0, 24, 20, RGB(120, 200, 255), 0.5);
    hl.Add("m0", pm, 280, 150);
    hl.Add("m100", pm, 446, 150);
    hl.Add("s0", pm, 280, 185);
    hl.Add("s100", pm, 446, 185);
    Canvas rowHl(420, 24);
    rowHl.BlendRect(0, 0, 420, 24, RGB(120, 200, 255), 0.25);
    // The 420-wide row bar spans x 74 to 494 and starts 2 pixels above its check box at 225 or
    // 260.
    hl.Add("reverse", rowHl, 74, 223);
    hl.Add("vanishing", rowHl, 74, 258);
    Canvas check(20, 20);
    check.Line(4, 10, 8, 15, RGB(120, 255, 140), 3);
    check.Line(8, 15, 16, 4, RGB(120, 255, 140), 3);
    hl.Add("r", check, 320, 225);
    hl.Add("v", check, 320, 260);
    Canvas speed(70, 24);
    speed.BlendRect(0, 0, 70, 24, RGB(120, 255, 140), 0.35);
    speed.Frame(0, 0, 70, 24, RGB(120, 255, 140));
    hl.Add("slow", speed, 354, 298);
    hl.Add("fast", speed, 434, 298);
    hl.Add("quit", ButtonPicture(100, 30, "BACK", RGB(150, 60, 60), 0), 270, 430);
    hl.Add("quits", ButtonPicture(100, 30, "BACK", RGB(150, 60, 60), 2), 270, 430);
    AddSheet(ds, "OptionsHL", hl, {}, true, false);

    Canvas hiscore(550, 230);
    hiscore.BlendRect(0, 0, 550, 230, RGB(15, 25, 55), 0.85);
    hiscore.Frame(0, 0, 550, 230, RGB(90, 130, 200));
    // Rows are printed from baseline 165 + 16 i on the screen: 43 + 16 i here.
    Label(hiscore, 13, 165, 24, "NAME", RGB(140, 170, 230));
    Label(hiscore, 13, 345, 24, "SCORE", RGB(140, 170, 230));
    // Ranks 1 to 10 end at baseline 187, inside the 230-high picture.
    for (int i = 0; i < 10; ++i) Label(hiscore, 14, 122, 43 + 16 * i, std::to_string(i + 1) + ".", RGB(140, 170, 230));
    hiscore.KeyTransparent(RGB(0, 0, 0));
    ds.AddTga("Hiscore.tga", hiscore);

    // Help pictures: the panel in miniature with its parts named, and the item row.
    Canvas mini(300, 120, RGB(10, 15, 35));
    // A size of 300 x 38 keeps the panel's 640 x 80 proportions (80 x 300 / 640 = 37.5). The loop
    // then paints every pixel with red above 200 and green below 80, which includes the magenta
    // key, in the backdrop colour, so the key does not show.
    Canvas small = ds.pictures["panel.tga"].Scaled(300, 38);
    for (int y = 0; y < small.Height(); ++y)
        for (int x = 0; x < small.Width(); ++x)
            if (small.Get(x, y).r > 200 && small.Get(x, y).g < 80) small.At(x, y) = RGB(10, 15, 35);
    mini.Paste(small, 0, 60, true);
    Label(mini, 11, 4, 14, "progress, lives, credits", RGB(200, 220, 255), false);
    Label(mini, 11, 4, 30, "and score", RGB(200, 220, 255), false);
    Label(mini, 11, 150, 14, "item slots: keys 1..0", RGB(200, 220, 255), false);
    // The pointer lines run from the captions down into the miniature: x 40 falls in the scaled
    // left box and x 200 among the scaled item slots.
    mini.Line(40, 34, 40, 70, RGB(255, 220, 120));
    mini.Line(200, 18, 200, 72, RGB(255, 220, 120));
    ds.AddTga("help\\MinPanel.tga", mini);
    Canvas items(256, 90, RGB(0, 0, 0));
    // This copies strip cells 4 to 15 into two rows of six, 42 apart across and 44 down. The last
    // cell ends at x 254 and y 87, inside the 256 x 90 picture.
    for (int i = 0; i < 12; ++i) {
        Canvas one(40, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) one.At(x, y) = itemStrip.Get((4 + i) * 40 + x, y);
        items.Paste(one, 4 + (i % 6) * 42, 3 + (i / 6) * 44);
    }
    items.KeyTransparent(RGB(0, 0, 0));
    ds.AddTga("help\\Items.tga", items);

    Canvas studio(200, 60, RGB(0, 0, 0));
    studio.Glow(30, 30, 26, RGB(120, 200, 255), 0.8);
    studio.Ring(30, 30, 18, 3, RGB(200, 240, 255));
    FancyLabel(studio, 26, 120, 40, "OSTREV", RGB(220, 240, 255), RGB(90, 150, 255));
    // The logo is drawn on black and then keyed, so only the glow, the ring and the lettering stay
    // visible.
    studio.KeyTransparent(RGB(0, 0, 0));
    ds.AddTga("OstrevLogo.tga", studio);
}

}  // namespace gen
