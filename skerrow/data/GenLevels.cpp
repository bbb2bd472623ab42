// The campaign: 100 levels in two episodes, their grids, the map coordinates and the
// prerequisite graph.
#include "skerrow/data/Flood.h"
#include "skerrow/data/GenCommon.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>

namespace gen {
namespace {

// Every grid is 20 columns wide and stored row-major, with row 0 at the top of the level and the
// launch area at its last rows.
constexpr int kCols = 20;
// Cell codes are written as-is into the .map bytes. kColours and kHits in MakeLevels index by
// them, so the values must stay 0..5.
constexpr uint8_t kEmpty = 0, kSoft = 1, kMedium = 2, kHard = 3, kWall = 4, kArmour = 5;

// types is the highest block code the level may use; it is written as "Max blocks types". patterns
// records pattern names in painting order for Describe.
struct Level {
    int number = 0;
    int height = 0;
    int types = 0;
    int scroll = 1;
    std::vector<uint8_t> grid;  // height x 20
    std::vector<std::string> patterns;
    uint8_t& At(int r, int c) { return grid[size_t(r) * kCols + c]; }
};

// The strength of a block at a given place: later levels and places nearer the top (reached
// later in a level) draw harder blocks.
uint8_t Strength(Rng& rng, const Level& lv, int row, double bias = 0.0)
{
    // x mixes campaign progress (0 at level 1, 1 at level 100), height in the level (1 at row 0),
    // a bias and noise of up to ±0.25. For level 50 at mid-height with no noise, x = 0.272 + 0.175
    // = 0.447, which gives kMedium. Armour needs types >= 5 and x > 1.05, so even at level 100,
    // row 0 needs 0.15 from bias or noise.
    const double campaign = (lv.number - 1) / 99.0;
    const double depth = 1.0 - double(row) / lv.height;
    const double x = std::clamp(campaign * 0.55 + depth * 0.35 + bias + rng.Signed() * 0.25, 0.0, 1.4);
    if (lv.types >= 5 && x > 1.05) return kArmour;
    if (x > 0.72) return kHard;
    if (x > 0.38) return kMedium;
    return kSoft;
}

// Steel walls start at level 10, where BuildLevel raises types to 4; earlier levels use hard
// blocks in their place.
bool WallsAllowed(const Level& lv) { return lv.types >= 4; }

using Painter = void (*)(Level&, Rng&, int r0, int h);

// Writes column c and its mirror 19 - c, so painting columns 0..9 fills a symmetric row.
void Mirror(Level& lv, int r, int c, uint8_t v)
{
    lv.At(r, c) = v;
    lv.At(r, kCols - 1 - c) = v;
}

// Each row has one strength, with an empty cell every gapEvery columns and odd rows shifted by
// gapEvery/2. With gapEvery = 4, even rows leave columns 0, 4, 8, 12 and 16 open, and odd rows
// leave 2, 6, 10, 14 and 18 open.
void PaintBricks(Level& lv, Rng& rng, int r0, int h)
{
    const int gapEvery = rng.Range(4, 7);
    for (int r = r0; r < r0 + h; ++r) {
        const uint8_t v = Strength(rng, lv, r);
        for (int c = 0; c < kCols; ++c)
            if ((c + (r % 2) * (gapEvery / 2)) % gapEvery != 0) lv.At(r, c) = v;
    }
}

void PaintDiamonds(Level& lv, Rng& rng, int r0, int h)
{
    const int count = rng.Range(1, 2);
    const double cy = r0 + h / 2.0;
    for (int k = 0; k < count; ++k) {
        // One diamond is centred between columns 9 and 10, or two at 4.5 and 14.5. d is a
        // Manhattan distance with rows weighted 0.9. Cells within 1.6 of the edge get bias +0.3
        // and the core gets -0.2.
        const double cx = count == 1 ? 9.5 : (k == 0 ? 4.5 : 14.5);
        const double rad = count == 1 ? std::min(9.0, h / 2.0) : std::min(4.8, h / 2.0);
        for (int r = r0; r < r0 + h; ++r)
            for (int c = 0; c < kCols; ++c) {
                const double d = std::fabs(c - cx) + std::fabs(r + 0.5 - cy) * 0.9;
                if (d < rad) lv.At(r, c) = d > rad - 1.6 ? Strength(rng, lv, r, 0.3) : Strength(rng, lv, r, -0.2);
            }
    }
}

void PaintChecker(Level& lv, Rng& rng, int r0, int h)
{
    const int size = rng.Range(1, 2);
    // Squares of size 1 or 2 alternate. The even squares are all strength a; the odd ones get
    // strength b with a one-in-three chance and stay empty otherwise.
    const uint8_t a = Strength(rng, lv, r0), b = Strength(rng, lv, r0 + h, -0.3);
    for (int r = r0; r < r0 + h; ++r)
        for (int c = 0; c < kCols; ++c)
            if (((c / size) + ((r - r0) / size)) % 2 == 0)
                lv.At(r, c) = a;
            else if (rng.Below(3) == 0)
                lv.At(r, c) = b;
}

void PaintPyramid(Level& lv, Rng& rng, int r0, int h)
{
    const bool inverted = rng.Below(2) == 1;
    for (int i = 0; i < h; ++i) {
        const int r = r0 + i;
        const int step = inverted ? i : h - 1 - i;
        // Half-width shrinks by step*10/h from full width. With h = 10 and no inversion, row 0 has
        // half 1 (columns 9 and 10) and the last row spans all 20 columns. Inverted puts the wide
        // row on top.
        const int half = std::max(1, 10 - step * 10 / std::max(1, h));
        const uint8_t v = Strength(rng, lv, r);
        for (int c = 10 - half; c < 10 + half; ++c) lv.At(r, c) = v;
    }
}

void PaintStripes(Level& lv, Rng& rng, int r0, int h)
{
    for (int r = r0; r < r0 + h; ++r) {
        // Every third row stays empty, leaving two-row bands whose bias alternates +0.2 and -0.2
        // every six rows. Columns 0 and 19 are left open.
        if ((r - r0) % 3 == 2) continue;
        const uint8_t v = Strength(rng, lv, r, ((r - r0) % 6 < 3) ? 0.2 : -0.2);
        for (int c = 1; c < kCols - 1; ++c) lv.At(r, c) = v;
    }
}

void PaintWaves(Level& lv, Rng& rng, int r0, int h)
{
    const double phase = rng.Unit() * 6.28, freq = 0.3 + rng.Unit() * 0.3;
    for (int c = 0; c < kCols; ++c) {
        // The centre row of a three-row band follows a sine across the columns, with amplitude h/2
        // - 2. The bounds check trims rows that would leave the band.
        const int mid = r0 + int(h / 2.0 + std::sin(c * freq + phase) * (h / 2.0 - 2));
        for (int r = mid - 1; r <= mid + 1; ++r)
            if (r >= r0 && r < r0 + h) lv.At(r, c) = Strength(rng, lv, r, r == mid ? 0.25 : -0.1);
    }
}

void PaintRings(Level& lv, Rng& rng, int r0, int h)
{
    const double cy = r0 + h / 2.0, rad = std::min(h / 2.0 - 0.5, 8.5);
    const bool walls = WallsAllowed(lv) && rng.Below(2) == 0;
    for (int r = r0; r < r0 + h; ++r)
        for (int c = 0; c < kCols; ++c) {
            // Horizontal distance is divided by 1.6, making the ring an ellipse wider than tall.
            // The ring is a shell 1.6 rows thick. Cells more than 2 inside are filled, and
            // everything between the shell and the core stays empty.
            const double d = std::hypot((c - 9.5) / 1.6, r + 0.5 - cy);
            if (std::fabs(d - rad) < 0.8) {
                // A steel ring always leaves a way in at its foot.
                const bool gate = std::fabs(c - 9.5) < 1.0 && r > cy;
                // The gate is columns 9 and 10, the only ones within 1.0 of 9.5, below the centre,
                // so the opening is two cells wide.
                lv.At(r, c) = walls && !gate ? kWall : Strength(rng, lv, r, 0.4);
            } else if (d < rad - 2) {
                lv.At(r, c) = Strength(rng, lv, r, 0.3);
            }
        }
}

void PaintCorridor(Level& lv, Rng& rng, int r0, int h)
{
    // Zigzag steel walls with a passage; the pockets beside it are full of blocks.
    int gap = rng.Range(3, 15);
    for (int r = r0; r < r0 + h; ++r) {
        // Every fourth row is a wall with a two-cell opening at gap. The opening jumps 5 left or
        // right and is clamped to 2..16, so columns gap and gap+1 stay inside 2..17. Rows between
        // are filled at random, 6 cells in 10.
        if ((r - r0) % 4 == 0) {
            gap = std::clamp(gap + (rng.Below(2) ? 5 : -5), 2, 16);
            for (int c = 0; c < kCols; ++c)
                lv.At(r, c) = (c >= gap && c < gap + 2) ? kEmpty : (WallsAllowed(lv) ? kWall : kHard);
        } else {
            for (int c = 0; c < kCols; ++c)
                if (rng.Below(10) < 6) lv.At(r, c) = Strength(rng, lv, r);
        }
    }
}

void PaintPillars(Level& lv, Rng& rng, int r0, int h)
{
    const int spacing = rng.Range(4, 6);
    for (int r = r0; r < r0 + h; ++r)
        for (int c = 0; c < kCols; ++c) {
            // Pillars stand where c % spacing == spacing/2; spacing 4 gives columns 2, 6, 10, 14
            // and 18. Every sixth pillar row is breakable, and between pillars only even offset
            // rows are filled.
            const bool pillar = (c % spacing == spacing / 2);
            if (pillar)
                lv.At(r, c) = (WallsAllowed(lv) && (r - r0) % 6 != 5) ? kWall : Strength(rng, lv, r, 0.3);
            else if ((r - r0) % 2 == 0)
                lv.At(r, c) = Strength(rng, lv, r);
        }
}

void PaintBlobs(Level& lv, Rng& rng, int r0, int h)
{
    const int n = rng.Range(3, 6);
    for (int k = 0; k < n; ++k) {
        // Centres lie in columns 1..9 and are mirrored. Columns are scaled by 0.8, so blobs are a
        // little wider than tall, with radii 1.5 to 4.
        const double cx = rng.Range(1, 9), cy = r0 + rng.Range(1, std::max(1, h - 2));
        const double rad = 1.5 + rng.Unit() * 2.5;
        const uint8_t v = Strength(rng, lv, int(cy));
        for (int r = r0; r < r0 + h; ++r)
            for (int c = 0; c < 10; ++c)
                if (std::hypot((c - cx) * 0.8, r - cy) < rad) Mirror(lv, r, c, v);
    }
}

void PaintFortress(Level& lv, Rng& rng, int r0, int h)
{
    // The shell spans columns left..19-left and is steel from level 10 on. Its gates are columns 9
    // and 10 in the bottom row and single cells at left+1 and right-1 in the top row. Inside,
    // cells with (r + c) % 3 == 0 stay empty.
    const int left = rng.Range(2, 5), right = kCols - 1 - left;
    const uint8_t shell = WallsAllowed(lv) ? kWall : kHard;
    for (int r = r0; r < r0 + h; ++r)
        for (int c = left; c <= right; ++c) {
            const bool edge = r == r0 || r == r0 + h - 1 || c == left || c == right;
            const bool gate =
                (r == r0 + h - 1 && (c == 9 || c == 10)) || (r == r0 && (c == left + 1 || c == right - 1));
            if (edge)
                lv.At(r, c) = gate ? kEmpty : shell;
            else if ((r + c) % 3 != 0)
                lv.At(r, c) = Strength(rng, lv, r, 0.35);
        }
    // Loose blocks around the walls.
    for (int r = r0; r < r0 + h; ++r)
        for (int c = 0; c < left - 1; ++c)
            if (rng.Below(2)) Mirror(lv, r, c, Strength(rng, lv, r, -0.2));
}

void PaintInvaders(Level& lv, Rng& rng, int r0, int h)
{
    static const char* const kShapes[][8] = {
        {"..#...", "...#..", "..####", ".##.##", "######", "#.####", "#.#...", "...##."},
        {"...##.", "..####", ".##.##", ".#####", "...#.#", "..#.#.", ".#....", "......"},
        {"#.....", ".#..#.", ".####.", "##.###", "######", ".####.", ".#..#.", "#....#"},
    };
    const int s = rng.Below(3);
    // A band taller than 8 centres the sprite vertically. In a shorter band, the y loop stops at
    // the band's end.
    const int top = r0 + std::max(0, (h - 8) / 2);
    for (int side = 0; side < 2; ++side) {
        const int base = side == 0 ? 5 : 15;
        const uint8_t body = Strength(rng, lv, top, 0.1), eye = Strength(rng, lv, top, 0.5);
        for (int y = 0; y < 8 && top + y < r0 + h; ++y)
            for (int x = 0; x < 6; ++x) {
                // x runs 0..4 and reads characters 5 down to 1, which are drawn at base-1-x and
                // base+x. Each sprite is 10 cells wide: columns 0..9 for base 5 and 10..19 for
                // base 15.
                if (x > 4) continue;
                const char ch = kShapes[s][y][5 - x];  // one half of a symmetric sprite
                if (ch != '#') continue;
                // The one cell at y = 3, x = 2 on each side of the centre gets the harder eye
                // strength.
                const uint8_t v = (y == 3 && x == 2) ? eye : body;
                lv.At(top + y, base - 1 - x) = v;
                lv.At(top + y, base + x) = v;
            }
    }
}

void PaintFunnel(Level& lv, Rng& rng, int r0, int h)
{
    for (int i = 0; i < h; ++i) {
        const int r = r0 + i;
        // edge grows with i*9/h up to 8. Columns 0..edge are filled and mirrored, so at its
        // narrowest the opening is columns 9 and 10. The edge cell is steel except every third
        // row.
        const int edge = std::min(8, i * 9 / std::max(1, h));
        for (int c = 0; c <= edge; ++c) {
            const uint8_t v = (c == edge && WallsAllowed(lv) && i % 3 != 2) ? kWall : Strength(rng, lv, r);
            Mirror(lv, r, c, v);
        }
    }
}

// A band's height is drawn from minH..maxH, and the pattern may be chosen only from level
// fromLevel on.
struct Pattern {
    const char* name;
    Painter paint;
    int minH, maxH;
    int fromLevel;
};

const Pattern kPatterns[] = {
    {"bricks", PaintBricks, 6, 14, 1},    {"diamonds", PaintDiamonds, 9, 18, 1},
    {"checker", PaintChecker, 6, 12, 1},  {"pyramid", PaintPyramid, 8, 16, 1},
    {"stripes", PaintStripes, 6, 15, 2},  {"waves", PaintWaves, 8, 14, 3},
    {"blobs", PaintBlobs, 8, 16, 4},      {"invaders", PaintInvaders, 8, 10, 5},
    {"rings", PaintRings, 11, 18, 8},     {"corridor", PaintCorridor, 9, 21, 10},
    {"pillars", PaintPillars, 8, 16, 12}, {"fortress", PaintFortress, 8, 14, 15},
    {"funnel", PaintFunnel, 8, 14, 18},
};

// A ball finds its way through an opening two cells wide, as every gate the patterns leave is,
// but all but never through a one-cell slot, least of all one along a side wall. So the way
// up, and to every block, is traced for a ball two cells wide; where steel shuts part of the
// level off, the cheapest shaft two cells wide is dug down through it to the reached part
// (nearest the middle when several cost the same), its steel turned into hard blocks.
void OpenWideWays(Level& lv)
{
    // Window c counts steel in columns c and c+1, and a window is passable only with none. There
    // are 19 windows per row.
    const int windows = kCols - 1;  // window c covers columns c and c + 1
    auto steel = [&](int r, int c) { return int(lv.At(r, c) == kWall) + int(lv.At(r, c + 1) == kWall); };
    for (;;) {
        const std::vector<uint8_t> seen =
            FloodFromBottom(lv.height, windows, [&](int r, int c) { return steel(r, c) == 0; });
        // dig[r][c]: the steel cells between window (r, c) and the reached window below it.
        std::vector<int> dig(size_t(lv.height + 1) * windows, 0);
        for (int r = lv.height - 1; r >= 0; --r)
            for (int c = 0; c < windows; ++c) {
                const size_t i = size_t(r) * windows + c;
                dig[i] = seen[i] ? 0 : steel(r, c) + dig[i + windows];
            }
        int bestR = -1, bestC = 0, bestCost = 0;
        // Picks a steel-free unreached window above the last row whose shaft below costs least.
        // The tie-break |2c + 2 - 20| is twice the distance from the middle, which is 0 for window
        // 9 (columns 9 and 10).
        for (int r = 0; r + 1 < lv.height; ++r)
            for (int c = 0; c < windows; ++c) {
                const size_t i = size_t(r) * windows + c;
                if (seen[i] || steel(r, c)) continue;
                const int cost = dig[i + windows];
                if (bestR < 0 || cost < bestCost ||
                    (cost == bestCost && std::abs(2 * c + 2 - kCols) < std::abs(2 * bestC + 2 - kCols))) {
                    bestR = r;
                    bestC = c;
                    bestCost = cost;
                }
            }
        if (bestR < 0) return;
        // Turns steel into hard blocks in both columns from the row under the chosen window down
        // to the first reached one. The flood then runs again until every steel-free window is
        // reached.
        for (int r = bestR + 1; r < lv.height && !seen[size_t(r) * windows + bestC]; ++r)
            for (int c = bestC; c <= bestC + 1; ++c)
                if (lv.At(r, c) == kWall) lv.At(r, c) = kHard;
    }
}

// Blocks in nooks narrower than two cells (beside a pillar or a funnel's edge) must still be
// reachable: open the steel straight below the lowest one shut off until none is.
void OpenNooks(Level& lv)
{
    // The same tracing is done per cell, with any non-steel cell passable. It finds the lowest
    // shut-off cell, leftmost in its row, and turns the steel directly below it into hard blocks.
    for (;;) {
        const std::vector<uint8_t> seen =
            FloodFromBottom(lv.height, kCols, [&](int r, int c) { return lv.At(r, c) != kWall; });
        int fixR = -1, fixC = -1;
        for (int r = lv.height - 1; r >= 0 && fixR < 0; --r)
            for (int c = 0; c < kCols; ++c)
                if (!seen[size_t(r) * kCols + c] && lv.At(r, c) != kWall) {
                    fixR = r;
                    fixC = c;
                    break;
                }
        if (fixR < 0) return;
        for (int r = fixR + 1; r < lv.height && lv.At(r, fixC) == kWall; ++r) lv.At(r, fixC) = kHard;
    }
}

void MakeCompletable(Level& lv)
{
    // Wide ways come first, so nooks are opened only where shafts two cells wide left single cells
    // shut off.
    OpenWideWays(lv);
    OpenNooks(lv);
}

const char* const kAdjectives[] = {
    "Amber",    "Silent",   "Crimson",  "Frozen", "Hollow",  "Golden", "Shattered", "Azure",    "Burning",    "Velvet",
    "Iron",     "Drifting", "Emerald",  "Twin",   "Broken",  "Sunken", "Radiant",   "Obsidian", "Whispering", "Cobalt",
    "Restless", "Pale",     "Ancient",  "Violet", "Scarlet", "Glass",  "Lonely",    "Copper",   "Starlit",    "Howling",
    "Silver",   "Dusky",    "Electric", "Hidden", "Crystal", "Lost",   "Blazing",   "Quiet",    "Jagged"};
const char* const kNouns[] = {"Gate",  "Drift", "Reef",     "Spire",     "Nebula",   "Harbour", "Labyrinth",
                              "Orbit", "Forge", "Garden",   "Rift",      "Beacon",   "Citadel", "Cascade",
                              "Halo",  "Vault", "Frontier", "Maelstrom", "Crossing", "Bastion", "Ring",
                              "Hive",  "Comet", "Lagoon",   "Canyon",    "Mirror",   "Tide",    "Fortress",
                              "Crown", "Shoal", "Archive",  "Lantern"};

// Tries adjective (7n + k) mod 39 with noun (11n + 3k) mod 32, raising k until a name is not yet
// in used. Level 1 gets "Azure Beacon". Names depend on the order of calls, which is 1 to 100 in
// MakeLevels.
std::string LevelName(int n, std::set<std::string>& used)
{
    for (int k = 0;; ++k) {
        const std::string name = std::string(kAdjectives[(n * 7 + k) % std::size(kAdjectives)]) + " " +
            kNouns[(n * 11 + k * 3) % std::size(kNouns)];
        if (used.insert(name).second) return name;
    }
}

std::string Describe(const Level& lv)
{
    static const std::map<std::string, std::string> kWords = {
        {"bricks", "brick walls"},       {"diamonds", "diamonds"},      {"checker", "chequered fields"},
        {"pyramid", "pyramids"},         {"stripes", "coloured bands"}, {"waves", "waves of blocks"},
        {"blobs", "drifting clusters"},  {"invaders", "old invaders"},  {"rings", "rings"},
        {"corridor", "steel corridors"}, {"pillars", "steel pillars"},  {"fortress", "a fortress"},
        {"funnel", "a funnel"}};
    // Keeps the first four distinct patterns in painting order. For bricks, waves, bricks the text
    // reads "Expect brick walls and waves of blocks." kWords.at throws for a name it lacks, so
    // each kPatterns name needs an entry.
    std::vector<std::string> seen;
    for (const std::string& p : lv.patterns)
        if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
    std::string s = "Expect ";
    for (size_t i = 0; i < seen.size() && i < 4; ++i) {
        if (i) s += (i + 1 == std::min<size_t>(seen.size(), 4)) ? " and " : ", ";
        s += kWords.at(seen[i]);
    }
    s += ".";
    // Only the first matching remark is added.
    if (lv.number <= 5)
        s += " A gentle start: learn to aim.";
    else if (lv.number >= 90)
        s += " The last defences before the guardian.";
    else if (lv.scroll > 1)
        s += " The sky falls fast here.";
    else if (lv.types >= 5)
        s += " Armoured blocks need many hits.";
    return s;
}

Level BuildLevel(int n)
{
    // Each level has its own seed, so it comes out the same regardless of the other levels.
    Rng rng(uint32_t(n) * 7919u + 17u);
    Level lv;
    lv.number = n;
    const double d = (n - 1) / 99.0;
    // Level 1 draws 140..190 and is clamped to 150..190, while level 100 gets 440..490.
    lv.height = std::clamp(150 + int(d * 300) + rng.Range(-10, 40), 150, 500);
    // Types are 3 for levels 1..9, 4 for 10..39 and 5 from 40. Fast scroll applies to levels 65,
    // 70, ... 100.
    lv.types = n < 10 ? 3 : (n < 40 ? 4 : 5);
    lv.scroll = (n > 60 && n % 5 == 0) ? 2 : 1;
    lv.grid.assign(size_t(lv.height) * kCols, kEmpty);

    int last = -1;
    // Bands fill rows r-h..r-1, so the bottom 7 rows stay empty.
    int r = lv.height - 7;  // the launch area at the bottom stays clear
    while (r > 3) {
        int choice;
        // Level 1 already allows four patterns, so there is always one besides the last to pick.
        do {
            choice = rng.Below(int(std::size(kPatterns)));
        } while (choice == last || kPatterns[choice].fromLevel > n);
        const Pattern& p = kPatterns[choice];
        int h = rng.Range(p.minH, p.maxH);
        // The band is trimmed to keep rows 0..1 clear, and painting stops once fewer than 4 rows
        // fit.
        if (r - h < 2) h = r - 2;
        if (h < 4) break;
        p.paint(lv, rng, r - h, h);
        lv.patterns.push_back(p.name);
        last = choice;
        // Gaps between bands are 3..8 rows, shrinking by up to 3 late in the campaign, but never
        // below 2.
        const int gap = std::max(2, rng.Range(3, 8) - int(d * 3));
        r -= h + gap;
    }
    MakeCompletable(lv);
    return lv;
}

// Prerequisites by place within an episode (k = 1..50): every fifth step forks into two
// levels that are joined again by the next one.
std::vector<int> LocalRequires(int k)
{
    // k = 2 and k = 3 both require 1 (the fork), and k = 4 requires 2 and 3 (the join). The
    // pattern repeats every five, with joins at 9, 14, and so on.
    switch (k % 5) {
    case 3: return {k - 2};
    case 4: return {k - 2, k - 1};
    default: return {k - 1};
    }
}

}  // namespace

void MakeLevels(DataSet& ds, Canvas* contact, Canvas* preview)
{
    std::set<std::string> names;
    std::string coords = "[Coordinates]\n";
    std::vector<Level> levels;
    for (int n = 1; n <= 100; ++n) {
        Level lv = BuildLevel(n);
        const int episode = n <= 50 ? 1 : 2;
        const int k = n - (episode - 1) * 50;
        // Requires: the map adds 50 to the numbers of levels 52..100, not to those of 51.
        std::string req;
        // Level 51 is k = 1 of episode 2 and follows level 50. Level 1 requires nothing.
        if (n == 51) {
            req = "50";
        } else if (k > 1) {
            for (int b : LocalRequires(k)) {
                if (!req.empty()) req += ",";
                req += std::to_string(b);
            }
        }
        char head[1024];
        const std::string name = LevelName(n, names);
        std::snprintf(head, sizeof head,
                      "[Level data]\nName = %s\nText = %s\nHeight = %d\nBack tiles set = %d\n"
                      "Scroll speed = %d\nRequires = %s\nMax blocks types = %d\n\n",
                      name.c_str(), Describe(lv).c_str(), lv.height, (n - 1) % 20, lv.scroll, req.c_str(), lv.types);
        std::string text = head;
        // Indexed by block code; steel (4) is never listed unless types reaches 4, and has 0 hits
        // and 0 score.
        static const int kHits[] = {0, 1, 2, 3, 0, 5};
        static const int kScore[] = {0, 10, 25, 50, 0, 120};
        for (int t = 1; t <= lv.types; ++t)
            text += "[Block type " + std::to_string(t) + "]\nHit counter = " + std::to_string(kHits[t]) +
                "\nScore = " + std::to_string(kScore[t]) + "\n\n";
        char file[64];
        // Level 57, for example, becomes Episode2\Levels\Level07, with its grid bytes row-major in
        // Level07.map.
        std::snprintf(file, sizeof file, "Episode%d\\Levels\\Level%02d", episode, k);
        ds.AddText(file, text);
        ds.Add(std::string(file) + ".map", lv.grid);

        // y climbs 18.2 per level from 230, reaching 2031 at level 100. x swings ±200 around 329
        // over ten levels; level 3 lands at x = 519.
        const double y = 230 + (n - 1) * 18.2;
        const double x = 329 + 200 * std::sin(2 * 3.14159265358979 * (n - 1) / 10.0);
        coords += "Level " + std::to_string(n) + " = " + std::to_string(int(x)) + ", " + std::to_string(int(y)) + "\n";
        levels.push_back(std::move(lv));
    }
    ds.AddText("Coordinates", coords);

    if (contact) {
        static const Rgba kColours[] = {RGB(12, 12, 24),   RGB(90, 200, 255),  RGB(90, 240, 120),
                                        RGB(255, 200, 60), RGB(150, 150, 160), RGB(255, 80, 90)};
        *contact = Canvas(25 * 44 + 4, 4 * 508 + 4, RGB(40, 40, 40));
        for (const Level& lv : levels) {
            const int i = lv.number - 1;
            // Each level is 2 pixels per cell in a 44-pixel slot, 25 to a row. Rows are 508 high,
            // and the 500 - height offset lines every level up at its bottom.
            const int ox = 4 + (i % 25) * 44, oy = 4 + (i / 25) * 508 + (500 - lv.height);
            for (int r = 0; r < lv.height; ++r)
                for (int c = 0; c < kCols; ++c) {
                    const Rgba col = kColours[lv.grid[size_t(r) * kCols + c]];
                    contact->Set(ox + c * 2, oy + r, col);
                    contact->Set(ox + c * 2 + 1, oy + r, col);
                }
        }
    }
    // The opening two screens of a few levels as the game draws them (five images per level,
    // one per hits left), for a person to judge the look.
    auto blocks = ds.pictures.find("Blocks.tga");
    // Drawn only when a picture named Blocks.tga is already in ds.pictures.
    if (preview && blocks != ds.pictures.end()) {
        const int shown[] = {1, 12, 35, 51, 77, 100};
        const int rows = 50;
        *preview = Canvas(6 * 650, rows * 16 + 20, RGB(8, 8, 16));
        for (int k = 0; k < 6; ++k) {
            const Level& lv = levels[size_t(shown[k] - 1)];
            Rng rng{uint32_t(shown[k])};
            int images[6];
            // Picks one tile per hits-left count from 1..41. Steel (kHits 0) uses images[0].
            for (int& im : images) im = rng.Range(1, 41);
            static const int kHits[] = {0, 1, 2, 3, 0, 5};
            for (int i = 0; i < rows; ++i) {
                // Shows the last 50 rows, which include the empty launch area.
                const int r = lv.height - rows + i;
                for (int c = 0; c < kCols; ++c) {
                    const uint8_t v = lv.grid[size_t(r) * kCols + c];
                    if (!v) continue;
                    // Tiles are 32 x 16 in columns of 16. Frame 20 reads from x = 32, y = 64 of
                    // Blocks.tga.
                    const int frame = images[std::min(5, kHits[v])];
                    for (int y = 0; y < 16; ++y)
                        for (int x = 0; x < 32; ++x)
                            preview->Set(k * 650 + c * 32 + x, 10 + i * 16 + y,
                                         blocks->second.Get((frame / 16) * 32 + x, (frame % 16) * 16 + y));
                }
            }
        }
    }
}

}  // namespace gen
