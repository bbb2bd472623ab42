// The drawing helpers shared by the picture generator's topics, and the topics that
// MakePictures runs in turn: each draws one part of the game's pictures into the data set.
#pragma once

#include "skerrow/data/GenCommon.h"
#include "skerrow/data/Sheet.h"

#include <string>
#include <vector>

namespace gen {

inline constexpr double kPi = 3.14159265358979;

// Two digits, zero-padded, as the data set's numbered file names have them.
std::string Num2(int v);
// A shaded sphere; texture u in 0..1 around, used for planets that turn.
void Sphere(Canvas& c, double cx, double cy, double r, Rgba base, double turn, int seed, bool dark);
Canvas SpaceBackground(int w, int h, int seed, double hue);
// Turns the rectangle (x0, y0)-(x1, y1) into one even colour inside a dark cloud whose edge
// fades back into the picture over about `feather` pixels.
void DarkCloud(Canvas& c, int x0, int y0, int x1, int y1, int feather, Rgba deep, int seed);
void Label(Canvas& c, int size, int x, int y, const std::string& text, Rgba col, bool bold = true, bool centre = false);
void FancyLabel(Canvas& c, int size, int x, int y, const std::string& text, Rgba top, Rgba bottom, bool centre = true);
// state 0 idle, 1 hover, 2 pressed
Canvas ButtonPicture(int w, int h, const std::string& text, Rgba face, int state);
// Writes a sheet's picture, and its frame list and animation script when asked for.
void AddSheet(DataSet& ds, const std::string& base, const Sheet& s, const std::vector<Anim>& anims, bool frm, bool anm);
Anim Loop(const std::string& name, const std::string& prefix, int n, int ticks);

// The play field (GenPlayField.cpp).
void MakeBlocks(DataSet& ds);
void MakeBall(DataSet& ds);
void MakeShip(DataSet& ds);
void MakeCursor(DataSet& ds);
void MakeMisc(DataSet& ds);
void MakeParticles(DataSet& ds);
void MakeContainer(DataSet& ds);
void MakeTPanel(DataSet& ds);
void MakeBoss(DataSet& ds);

// Items, credit coins and enemies (GenItems.cpp). MakeItems also leaves the strip of item
// pictures in `strip`, which the shop screen shows.
void MakeItems(DataSet& ds, Canvas& strip);
void MakeCredits(DataSet& ds);
void MakeEnemies(DataSet& ds);

// Background tiles and objects, planets and the map (GenBackdrops.cpp).
void MakeTiles(DataSet& ds);
void MakeBackObjects(DataSet& ds);
void MakePlanets(DataSet& ds);

// The screens (GenScreens.cpp).
void MakeScreens(DataSet& ds, const Canvas& itemStrip);

}  // namespace gen
