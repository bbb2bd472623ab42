/*
 * Runs the team-details screen for the manager whose turn it is: the squad's names and ability
 * values in a table, a half pitch with the starters' markers, the bench and the kit. Presses
 * change TeamSquads and Competition.pointsToSpend through the helpers here, and each change is
 * followed by ShowSquadValues, which redraws every text and marker from the squad. Abilities cost
 * ABILITY_STEP_COST a step, paid on raising and refunded on lowering. Saving and loading pass the
 * team through TeamStaging, and CopyStagingToTeam charges or refunds the price difference of a
 * loaded squad. Starting copies both squads to the pitch and goes to the loading screen.
 */
#include "fenwolt/Game/FrontEnd/SquadEditor.h"

#include "fenwolt/Game/FrontEnd/Competition.h"
#include "fenwolt/Game/FrontEnd/ComputerSquad.h"
#include "fenwolt/Game/FrontEnd/GameType.h"
#include "fenwolt/Game/FrontEnd/Kits.h"
#include "fenwolt/Game/FrontEnd/League.h"
#include "fenwolt/Game/FrontEnd/Saves.h"
#include "fenwolt/Game/FrontEnd/SquadEditorInternal.h"
#include "fenwolt/Game/FrontEnd/TextEntry.h"
#include "fenwolt/Game/GameApp.h"
#include "fenwolt/Game/Match/Squads.h"
#include "fenwolt/Game/Network/NetState.h"
#include "fenwolt/Game/Screens.h"
#include "fenwolt/Game/Engine/Sprites.h"
#include "fenwolt/Game/Engine/VertexAnimation.h"
#include "fenwolt/common/Utilities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// The table's columns from left to right: BuildSquadScreen places column c at TABLE_FIRST_COLUMN_X
// plus c column steps, and columns are found again by value sprite (ColumnOfValueSprite) or by
// attribute (AbilityColumnOf).
const AbilityColumn AbilityColumns[ABILITY_COLUMN_COUNT] = {
    {"Sp.", ATTR_SPEED, 281, 10.f, 0.5f, 5.f, 10.f, "Adjust Speed..."},
    {"Tr.", ATTR_TURN, 301, 100.f, 0.05f, 0.5f, 1.0f, "Adjust Turning Speed..."},
    {"Cn.", ATTR_CONTROL, 321, 1.f, 5.f, 10.f, 100.f, "Adjust Ball Control..."},
    {"St.", ATTR_STAMINA, 341, 1.f, 5.f, 50.f, 100.f, "Adjust Stamina..."},
    {"Tk.", ATTR_TACKLING, 361, 1.f, 5.f, 10.f, 100.f, "Adjust Tackling..."},
    {"Hd.", ATTR_HEADING, 381, 100.f, 0.05f, 0.1f, 1.0f, "Adjust Heading..."},
    {"Vl.", ATTR_VOLLEY, 401, 100.f, 0.05f, 0.1f, 1.0f, "Adjust Volley..."},
    {"Th", ATTR_THROW_IN, 421, 1.f, 5.f, 10.f, 100.f, "Adjust Throw-in..."},
    {"Dr.", ATTR_DRIBBLE, 441, 10.f, 0.5f, 5.f, 10.f, "Adjust Dribble..."},
    {"PS.", ATTR_PASS_SHORT, 461, 1.f, 5.f, 10.f, 100.f, "Adjust Passing, short range..."},
    {"PM.", ATTR_PASS_MEDIUM, 481, 1.f, 5.f, 10.f, 100.f, "Adjust Passing, medium range..."},
    {"PL.", ATTR_PASS_LONG, 501, 1.f, 5.f, 10.f, 100.f, "Adjust Passing, long range..."},
    {"Cl.", ATTR_CLOSE_CONTROL, 521, 100.f, 0.05f, 0.5f, 1.0f, "Adjust Close Control..."},
    {"SS.", ATTR_SHOOT_SHORT, 541, 1.f, 5.f, 10.f, 100.f, "Adjust Shooting, short range..."},
    {"SM.", ATTR_SHOOT_MEDIUM, 561, 1.f, 5.f, 10.f, 100.f, "Adjust Shooting, medium range..."},
    {"SL.", ATTR_SHOOT_LONG, 581, 1.f, 5.f, 10.f, 100.f, "Adjust Shooting, long range..."},
};

// 0 when no starter is picked; otherwise the picked starter's squad index plus one, so 1 is slot
// 0.
int32_t SelectedMarker = 0;

namespace {
enum : unsigned {
    EDITOR_TITLE = 20,
    EDITOR_TEAM_LABEL = 25,
    EDITOR_TEAM_NAME = 34,
    EDITOR_POINTS = 36,
    EDITOR_KIT_LABEL = 37,
    EDITOR_SAVE_TEAM = 193,
    EDITOR_LOAD_TEAM = 194,
    EDITOR_RATING = 195,
    EDITOR_KIT = 196,
    EDITOR_KIT_DOWN = 197,
    EDITOR_KIT_UP = 198,
    EDITOR_START = 199,
    EDITOR_RETURN = 200,
    EDITOR_ORDER = 201,  // "No.": orders the squad
    EDITOR_HEADS = 202,  // 202..217 the ability heads
    EDITOR_NUMBERS = 221,
    EDITOR_NAMES = 241,
    EDITOR_ROLES = 261,
    EDITOR_PITCH = 680,
    EDITOR_PITCH_LINES = 681,  // 681..688, drawn over the grass

    EDITOR_HELP = 700,
    EDITOR_MARKERS = 701,        // 701..711 starters, 712..716 the bench
    EDITOR_SELECTED_MARK = 721,  // 721..731
};

constexpr float kButtonX = 670.f;
constexpr float kRowTop = 108.f;
constexpr float kRowStep = 20.f;
// Tolerance for comparing a float ability with its column's limits, so a value a rounding error
// short of the highest buys no extra step.
constexpr float kPointsEpsilon = 0.0001f;
constexpr int32_t kBenchFirst = 11;
constexpr int32_t kStarters = 11;

// Pitch units of the editor's pitch: the own half, goal line at the top.
constexpr float kPitchZ0 = 4.58f, kPitchZSpan = 74.96f;
constexpr float kPitchX0 = 4.5f, kPitchXSpan = 55.025f;

int32_t Team() { return Competition.currentManager == 1 ? 1 : 0; }

// Removes float drift without forcing values onto the grid: a result within 1% of a step of a
// multiple is snapped to it. Step 0.05 and 0.39999 gives 0.4; step 0.5 and 7.3 stays 7.3, since
// 7.5 is 0.2 away, more than 0.005.
float RoundToStep(float value, float step)
{
    const float grid = std::round(value / step) * step;
    return std::fabs(grid - value) < step * 0.01f ? grid : value;
}

void SetImageSize(int32_t width, int32_t height)
{
    SpriteImageWidth = width;
    SpriteImageHeight = height;
}

void CreatePicture(unsigned handle, float x, float y, int32_t width, int32_t height, const char* file)
{
    // The image size is read when the sprite is created and then set back to 256 x 256, so the
    // next image sprite created sees that size again.
    SetImageSize(width, height);
    CreateImageSprite(handle, x, y, (float)width, (float)height, file, MakeRect(0.f, 0.f, (float)width, (float)height),
                      0);
    SetImageSize(256, 256);
}

// Draws part of a picture (u0, v0)..(u1, v1), in pixels of a picture `pictureSize` wide and high,
// stretched over width x height pixels at (x, y).
void CreatePicturePart(unsigned handle, float x, float y, float width, float height, const char* file,
                       float pictureSize, float u0, float v0, float u1, float v1)
{
    const float textureW = width * pictureSize / (u1 - u0);
    const float textureH = height * pictureSize / (v1 - v0);
    SetImageSize((int32_t)std::lround(textureW), (int32_t)std::lround(textureH));
    const float left = u0 / pictureSize * textureW, top = v0 / pictureSize * textureH;
    CreateImageSprite(handle, x, y, width, height, file, MakeRect(left, top, left + width, top + height), 0);
    SetImageSize(256, 256);
    // Parts are deactivated: the pitch and its lines take no press.
    DeactivateSprite(handle);
}

// The own half of the pitch with the goal at the top: grass from the pitch texture's margin and the
// lines from its chalk, laid out in the editor's pitch units.
void CreateEditorPitch()
{
    const char* file = "textures\\pitch.jpg";
    const float x0 = EDITOR_PITCH_LEFT, y0 = EDITOR_PITCH_TOP;
    const float w = EDITOR_PITCH_WIDTH, h = EDITOR_PITCH_HEIGHT;
    CreatePicturePart(EDITOR_PITCH, x0, y0, w, h, file, 1024.f, 120.f, 2.f, 900.f, 92.f);
    // Pitch z runs across the screen and pitch x runs down it: kPitchZ0 maps to x0 and kPitchZ0 +
    // kPitchZSpan maps to x0 + w, the same mapping MarkerScreenX uses for the markers.
    auto screenX = [&](float z) { return x0 + (z - kPitchZ0) / kPitchZSpan * w; };
    auto screenY = [&](float x) { return y0 + (x - kPitchX0) / kPitchXSpan * h; };
    // A horizontal chalk line from the texture's touchline, a vertical one from its halfway line.
    auto across = [&](unsigned handle, float z0, float z1, float x) {
        CreatePicturePart(handle, screenX(z0), screenY(x), screenX(z1) - screenX(z0), 2.f, file, 1024.f, 200.f, 111.f,
                          400.f, 114.f);
    };
    auto along = [&](unsigned handle, float z, float xa, float xb) {
        CreatePicturePart(handle, screenX(z), screenY(xa), 2.f, screenY(xb) - screenY(xa), file, 1024.f, 510.f, 150.f,
                          513.f, 400.f);
    };
    across(EDITOR_PITCH_LINES + 0, TOUCHLINE_LOW_Z, TOUCHLINE_HIGH_Z, GOAL_LINE_LOW_X);
    across(EDITOR_PITCH_LINES + 1, TOUCHLINE_LOW_Z, TOUCHLINE_HIGH_Z, CENTRE_X - 0.4f);
    along(EDITOR_PITCH_LINES + 2, TOUCHLINE_LOW_Z, GOAL_LINE_LOW_X, CENTRE_X);
    along(EDITOR_PITCH_LINES + 3, TOUCHLINE_HIGH_Z - 0.6f, GOAL_LINE_LOW_X, CENTRE_X);
    across(EDITOR_PITCH_LINES + 4, PENALTY_AREA_LOW_Z, PENALTY_AREA_HIGH_Z, PENALTY_AREA_LOW_X);
    along(EDITOR_PITCH_LINES + 5, PENALTY_AREA_LOW_Z, GOAL_LINE_LOW_X, PENALTY_AREA_LOW_X);
    along(EDITOR_PITCH_LINES + 6, PENALTY_AREA_HIGH_Z, GOAL_LINE_LOW_X, PENALTY_AREA_LOW_X);
    // The goal mouth is drawn one pitch unit before the goal line, which puts it above the goal
    // line on screen.
    across(EDITOR_PITCH_LINES + 7, GOAL_MOUTH_LOW_Z, GOAL_MOUTH_HIGH_Z, GOAL_LINE_LOW_X - 1.0f);
}

void ShowKitPicture()
{
    const int32_t kit = MatchSetup.kitChoice[Team()];
    // A kit index outside the table hides the picture instead of building a file name from it.
    if (kit < 0 || kit >= KitTable.count) {
        HideSprite(EDITOR_KIT);
        return;
    }
    char file[280];
    std::snprintf(file, sizeof file, "kit\\%s", KitTable.names[kit]);
    CreatePicture(EDITOR_KIT, 300, 462, 64, 64, file);
    DeactivateSprite(EDITOR_KIT);
}

void FormatAbility(char* out, size_t size, const SquadPlayer& p, const AbilityColumn& c)
{
    // The value is shown without decimals after scaling by the column's shownScale: with a scale
    // of 100, 0.35 shows as "35".
    std::snprintf(out, size, "%.0f", (double)(p.attributes[c.attribute] * c.shownScale));
}

void PlaceMarkers()
{
    const TeamSquad& squad = TeamSquads[Team()];
    // Only the eleven starters' markers move; the bench markers stay where BuildSquadScreen put
    // them. Of the selected marks, only the one for SelectedMarker is shown.
    for (int32_t i = 0; i < kStarters; ++i) {
        const SquadPlayer& p = squad.players[i];
        const float x = MarkerScreenX(p), y = MarkerScreenY(p);
        PlaceSprite(EDITOR_MARKERS + (unsigned)i, x, y);
        PlaceSprite(EDITOR_SELECTED_MARK + (unsigned)i, x, y);
        if (SelectedMarker == i + 1)
            ShowSpriteInactive(EDITOR_SELECTED_MARK + (unsigned)i);
        else
            HideSprite(EDITOR_SELECTED_MARK + (unsigned)i);
    }
}

// Every value of the screen drawn again from the squad.
void ShowSquadValues()
{
    const int32_t team = Team();
    const TeamSquad& squad = TeamSquads[team];
    char text[64];
    // The colour is set before each group of texts: points, rating and roles in white, the team
    // name and table in green.
    UseWhiteTextColours();
    std::snprintf(text, sizeof text, "Points to Spend: %d", Competition.pointsToSpend[team]);
    SetSpriteText(EDITOR_POINTS, text);
    std::snprintf(text, sizeof text, "Rating: %d%%", SquadRating(team));
    SetSpriteText(EDITOR_RATING, text);
    for (int32_t i = 0; i < SQUAD_SIZE; ++i) {
        char role[4];
        SetSpriteText(EDITOR_ROLES + (unsigned)i, RoleText(squad.players[i], role));
    }
    UseGreenTextColours();
    // On screen the team name is cut to 11 characters and each player name to 14, whatever the
    // arrays hold.
    std::snprintf(text, sizeof text, "%.11s", TeamNames[team]);
    SetSpriteText(EDITOR_TEAM_NAME, text);
    for (int32_t i = 0; i < SQUAD_SIZE; ++i) {
        const SquadPlayer& p = squad.players[i];
        std::snprintf(text, sizeof text, "%.14s", p.name);
        SetSpriteText(EDITOR_NAMES + (unsigned)i, text);
        for (const AbilityColumn& c : AbilityColumns) {
            FormatAbility(text, sizeof text, p, c);
            SetSpriteText(c.spriteBase + (unsigned)i, text);
        }
    }
    PlaceMarkers();
    RefreshHover();
}

// Finds the column whose SQUAD_SIZE value sprites hold `handle`; `slot` gets the row, 0 at the
// top. Any other sprite gives -1 and leaves `slot` untouched.
int32_t ColumnOfValueSprite(unsigned handle, int32_t* slot)
{
    for (int32_t c = 0; c < ABILITY_COLUMN_COUNT; ++c) {
        const unsigned base = AbilityColumns[c].spriteBase;
        if (handle >= base && handle < base + SQUAD_SIZE) {
            if (slot) *slot = (int32_t)(handle - base);
            return c;
        }
    }
    return -1;
}

bool InPitch(int32_t x, int32_t y)
{
    return x >= EDITOR_PITCH_LEFT && x <= EDITOR_PITCH_LEFT + EDITOR_PITCH_WIDTH && y >= EDITOR_PITCH_TOP &&
        y <= EDITOR_PITCH_TOP + EDITOR_PITCH_HEIGHT;
}

void PressStartMatch()
{
    // A network game hands the press to the network code; with two managers on one machine, the
    // first press passes the screen to manager 1, and only that manager's press starts the match.
    if (IsNetworkGame()) {
        squadeditor::PressNetworkStart();
        return;
    }
    if (MatchSetup.managers == 2 && Competition.currentManager == 0) {
        Competition.currentManager = 1;
        SetScreen(ScreenId::TeamDetails);
        return;
    }
    StartMatchFromEditor();
}

void EditPlayerName(int32_t slot)
{
    const Sprite* s = SpriteAt(EDITOR_NAMES + (unsigned)slot);
    // Only a name sprite that exists and has a device is edited. The name's last byte is forced to
    // zero, so the entry starts from a terminated text.
    if (!s || !s->Device) return;
    SquadPlayer& p = TeamSquads[Team()].players[slot];
    p.name[sizeof p.name - 1] = 0;
    TextEntry.editedSprite = (int32_t)(EDITOR_NAMES + (unsigned)slot);
    // Edited in place, in the name's own font: the longest name fits while it is typed too.
    BeginTextEntry(s->X, s->Y, TABLE_FONT, p.name, PLAYER_NAME_LENGTH, p.name);
}
}  // namespace

namespace squadeditor {

void ShowAwaiting()
{
    UseGreenTextColours();
    SetSpriteText(EDITOR_START, "AWAITING PLAYER");
    CentreSpriteOn(EDITOR_START, kButtonX);
    // Deactivated, so the waiting text takes no press.
    DeactivateSprite(EDITOR_START);
}

void ShowStartButton()
{
    UseGreenTextColours();
    SetSpriteText(EDITOR_START, "START MATCH");
    CentreSpriteOn(EDITOR_START, kButtonX);
    ShowSprite(EDITOR_START);
}

void GoToLoadingScreen()
{
    TheApp.DestroyMeshes();
    FreeAllAnimations();
    SetScreen(ScreenId::Loading);
}

void ShowOtherPlayerLeft()
{
    UseGreenTextColours();
    SetSpriteText(EDITOR_START, "OTHER PLAYER IS NO LONGER CONNECTED");
    CentreSpriteOn(EDITOR_START, 400);
    ShowSpriteInactive(EDITOR_START);
}

}  // namespace squadeditor

const char* RoleText(const SquadPlayer& p, char (&out)[4])
{
    // Any role other than defender, midfielder or attacker shows "G". Wing side 2 adds "L" and 3
    // adds "R"; any other value writes the terminator at out[1], so only one letter shows. A
    // midfielder with wing side 3 gives "MR".
    const char letter = p.role == ROLE_DEF ? 'D' : p.role == ROLE_MID ? 'M' : p.role == ROLE_ATT ? 'A' : 'G';
    const char wing = p.wingSide == 2 ? 'L' : p.wingSide == 3 ? 'R' : 0;
    out[0] = letter;
    out[1] = wing;
    out[2] = 0;
    return out;
}

int32_t AbilityColumnOf(int32_t attribute)
{
    for (int32_t c = 0; c < ABILITY_COLUMN_COUNT; ++c)
        if (AbilityColumns[c].attribute == attribute) return c;
    return -1;
}

bool AdjustAbility(int32_t team, int32_t column, int32_t slot, bool raise)
{
    if (team < 0 || team > 1 || column < 0 || column >= ABILITY_COLUMN_COUNT || slot < 0 || slot >= SQUAD_SIZE)
        return false;
    const AbilityColumn& c = AbilityColumns[column];
    float& value = TeamSquads[team].players[slot].attributes[c.attribute];
    int32_t& points = Competition.pointsToSpend[team];
    if (raise) {
        // A step costs its full price: the budget never goes below zero.
        if (points < ABILITY_STEP_COST) return false;
        // Raising is refused at the column's highest, and the new value is capped there yet still
        // costs a full step. Step 0.5, highest 10, value 9.8: 10.3 is not snapped and is capped to
        // 10 for the full price.
        if (!(value < c.highest - kPointsEpsilon)) return false;
        value = std::min(RoundToStep(value + c.step, c.step), c.highest);
        points -= ABILITY_STEP_COST;
        return true;
    }
    // Lowering has no budget check and refunds a full step; the value is held at the column's
    // lowest.
    if (!(value > c.lowest + kPointsEpsilon)) return false;
    value = std::max(RoundToStep(value - c.step, c.step), c.lowest);
    points += ABILITY_STEP_COST;
    return true;
}

int32_t SquadRating(int32_t team)
{
    // Each starter's attributes are summed with weights of 1, 10 or 100; the running total is
    // truncated to an integer after each player, and the integer total is divided by 176. A total
    // of 8800 gives 50.
    if (team < 0 || team > 1) return 0;
    int32_t total = 0;
    for (int32_t i = 0; i < kStarters; ++i) {
        const float* a = TeamSquads[team].players[i].attributes;
        const float sum = a[ATTR_SPEED] * 10.f + a[ATTR_DRIBBLE] * 10.f + a[ATTR_TURN] * 100.f +
            a[ATTR_CLOSE_CONTROL] * 100.f + a[ATTR_HEADING] * 100.f + a[ATTR_VOLLEY] * 100.f + a[ATTR_CONTROL] +
            a[ATTR_STAMINA] + a[ATTR_TACKLING] + a[ATTR_THROW_IN] + a[ATTR_PASS_SHORT] + a[ATTR_PASS_MEDIUM] +
            a[ATTR_PASS_LONG] + a[ATTR_SHOOT_SHORT] + a[ATTR_SHOOT_MEDIUM] + a[ATTR_SHOOT_LONG];
        total = (int32_t)((float)total + sum);
    }
    return total / 176;
}

float MarkerScreenX(const SquadPlayer& player)
{
    // The inverse of the mapping in MoveSelectedStarter, less half the 16 x 8 marker picture, so
    // the marker's centre sits on the formation point.
    return (player.formationZ - kPitchZ0) / kPitchZSpan * (float)EDITOR_PITCH_WIDTH + (float)EDITOR_PITCH_LEFT - 8.f;
}

float MarkerScreenY(const SquadPlayer& player)
{
    return (player.formationX - kPitchX0) / kPitchXSpan * (float)EDITOR_PITCH_HEIGHT + (float)EDITOR_PITCH_TOP - 4.f;
}

bool MoveSelectedStarter(int32_t team, int32_t mouseX, int32_t mouseY)
{
    if (team < 0 || team > 1) return false;
    // The keeper (marker 1) keeps his spot.
    if (SelectedMarker < 2 || SelectedMarker > kStarters) return false;
    if (!InPitch(mouseX, mouseY)) return false;
    SquadPlayer& p = TeamSquads[team].players[SelectedMarker - 1];
    // The formation point comes from the click: EDITOR_PITCH_LEFT gives kPitchZ0 and the right
    // edge gives kPitchZ0 + kPitchZSpan; the same holds down the screen for x.
    p.formationZ = (float)(mouseX - EDITOR_PITCH_LEFT) / (float)EDITOR_PITCH_WIDTH * kPitchZSpan + kPitchZ0;
    p.formationX = (float)(mouseY - EDITOR_PITCH_TOP) / (float)EDITOR_PITCH_HEIGHT * kPitchXSpan + kPitchX0;
    // The role follows the screen row alone: y below 497 gives defender, below 563 midfielder,
    // else attacker. Left of x 73 is wing side 3 ("R"), left of 174 none, else 2 ("L"), with
    // wingFlag set for both wings.
    p.role = mouseY < 497 ? ROLE_DEF : (mouseY < 563 ? ROLE_MID : ROLE_ATT);
    if (mouseX < 73) {
        p.wingSide = 3;
        p.wingFlag = 1;
    } else if (mouseX < 174) {
        p.wingSide = 0;
        p.wingFlag = 0;
    } else {
        p.wingSide = 2;
        p.wingFlag = 1;
    }
    return true;
}

bool SwapWithSubstitute(int32_t team, int32_t starter, int32_t benchSlot)
{
    if (team < 0 || team > 1 || starter < 0 || starter >= kStarters || benchSlot < kBenchFirst ||
        benchSlot >= SQUAD_SIZE)
        return false;
    SquadPlayer& a = TeamSquads[team].players[starter];
    SquadPlayer& b = TeamSquads[team].players[benchSlot];
    // A keeper swaps only with a keeper, and any other player only with a non-keeper.
    if ((a.role == ROLE_KEEPER) != (b.role == ROLE_KEEPER)) return false;
    // The copies taken before the swap supply each slot's own position fields afterwards.
    const SquadPlayer keepA = a, keepB = b;
    std::swap(a, b);
    // The players change places; each slot keeps its position on the pitch.
    a.formationX = keepA.formationX;
    a.formationZ = keepA.formationZ;
    a.role = keepA.role;
    a.wingSide = keepA.wingSide;
    a.wingFlag = keepA.wingFlag;
    b.formationX = keepB.formationX;
    b.formationZ = keepB.formationZ;
    b.role = keepB.role;
    b.wingSide = keepB.wingSide;
    b.wingFlag = keepB.wingFlag;
    return true;
}

void OrderSquad(int32_t team)
{
    if (team < 0 || team > 1) return;
    SquadPlayer* p = TeamSquads[team].players;
    // A bubble sort over slots 1..10, so slot 0 and the bench never move. Lower role values come
    // first and, within a role, higher wing sides; 11 passes settle any order of the ten. Roles 2
    // and 1 at slots 1 and 2 become 1 and 2.
    for (int pass = 0; pass < 11; ++pass) {
        for (int32_t i = 1; i < 10; ++i) {
            const SquadPlayer& a = p[i];
            const SquadPlayer& b = p[i + 1];
            if (b.role < a.role || (b.role == a.role && b.wingSide > a.wingSide)) std::swap(p[i], p[i + 1]);
        }
    }
}

void CopyTeamToStaging(int32_t team)
{
    if (team < 0 || team > 1) return;
    std::memcpy(TeamStaging.name, TeamNames[team], sizeof TeamStaging.name);
    TeamStaging.name[TEAM_NAME_SIZE - 1] = 0;
    TeamStaging.squad = TeamSquads[team];
    TeamStaging.kitChoice = MatchSetup.kitChoice[team];
}

int64_t SquadAbilityCost(const TeamSquad& squad)
{
    int64_t steps = 0;
    // Counts the whole squad, bench included: each ability's steps above its column's lowest,
    // capped at the column's range and rounded to whole steps. Step 0.5, lowest 5, value 7.3: 2.3
    // / 0.5 = 4.6, counted as 5 steps.
    for (const SquadPlayer& player : squad.players)
        for (const AbilityColumn& c : AbilityColumns) {
            const float above = player.attributes[c.attribute] - c.lowest;
            // A value the editor could not have reached (a damaged file is refused before this)
            // counts for nothing rather than for a huge or negative price.
            if (!(above > 0.f) || !(c.step > 0.f)) continue;
            steps += std::lround(std::min(above, c.highest - c.lowest) / c.step);
        }
    return steps * ABILITY_STEP_COST;
}

void CopyStagingToTeam(int32_t team)
{
    if (team < 0 || team > 1) return;
    std::memcpy(TeamNames[team], TeamStaging.name, sizeof TeamStaging.name);
    TeamNames[team][TEAM_NAME_SIZE - 1] = 0;
    // The team file holds no budget: what the loaded abilities cost beyond the present ones
    // comes out of the points, and what they cost less goes back, so that loading a team never
    // hands out points (and never takes the budget below zero).
    const int64_t points = int64_t{Competition.pointsToSpend[team]} + SquadAbilityCost(TeamSquads[team]) -
        SquadAbilityCost(TeamStaging.squad);
    Competition.pointsToSpend[team] = (int32_t)std::clamp<int64_t>(points, 0, INT32_MAX);
    TeamSquads[team] = TeamStaging.squad;
    const int32_t kit = TeamStaging.kitChoice;
    // A kit index outside the table keeps the team's present kit.
    if (kit >= 0 && kit < KitTable.count) MatchSetup.kitChoice[team] = kit;
}

void StartMatchFromEditor()
{
    // Cleared so that the match built next starts from the editor's squads, not from a saved
    // game's slot.
    LoadRequested = 0;
    CopySquadToPitch(0, 0);
    // Against the computer, its side gets a formation and spends its points, and a kit equal to
    // the home kit is stepped on by one.
    if (MatchSetup.managers == 1) {
        SetComputerFormation(1);
        AutoSpend(1);
        if (MatchSetup.kitChoice[1] == MatchSetup.kitChoice[0])
            MatchSetup.kitChoice[1] = StepKitIndex(MatchSetup.kitChoice[1], +1);
    }
    CopySquadToPitch(1, 1);
    // In a league, the home team's name, cut to 11 characters, goes into the first row of the
    // table.
    if (Competition.gameMode == MODE_LEAGUE)
        std::snprintf(League.rows[0].name, sizeof League.rows[0].name, "%.11s", TeamNames[0]);
    squadeditor::GoToLoadingScreen();
}

void BuildSquadScreen()
{
    const int32_t team = Team();
    const TeamSquad& squad = TeamSquads[team];
    SelectedMarker = 0;
    BeginMenuScreen(OnSquadMessage, "interface\\plain.jpg");
    CreateLabel(EDITOR_TITLE, 400, 8, "SET TEAM DETAILS", 1);
    CreateLabel(EDITOR_TEAM_LABEL, 10, 44, team == 0 ? "Home Team:" : "Away Team:", 0);
    // Texts created as " " here are filled by ShowSquadValues at the end of the build.
    CreateLabel(EDITOR_POINTS, 420, 50, 1, " ", 0);
    CreateLabel(EDITOR_RATING, 660, 50, 1, " ", 0);
    for (int32_t c = 0; c < ABILITY_COLUMN_COUNT; ++c)
        CreateLabel(EDITOR_HEADS + (unsigned)c, TABLE_FIRST_COLUMN_X + TABLE_COLUMN_STEP * (float)c, 90, 2,
                    AbilityColumns[c].head, 0);
    for (int32_t i = 0; i < SQUAD_SIZE; ++i) {
        const float y = kRowTop + kRowStep * (float)i;
        char number[8];
        std::snprintf(number, sizeof number, "%d", i + 1);
        CreateLabel(EDITOR_NUMBERS + (unsigned)i, 3, y + 2.f, TABLE_FONT, number, 0);
        CreateLabel(EDITOR_ROLES + (unsigned)i, RoleColumnX(ABILITY_COLUMN_COUNT), y, 1, " ", 0);
    }
    CreateLabel(EDITOR_HELP, 440, 436, 2, " ", 0);
    CreateLabel(EDITOR_KIT_LABEL, 332, 440, 2, "Kit", 1);

    UseGreenTextColours();
    CreateTextSprite(EDITOR_ORDER, 3, 90, 2, "No.", 0);
    CreateTextSprite(EDITOR_TEAM_NAME, 200, 44, 0, " ", 0);
    for (int32_t i = 0; i < SQUAD_SIZE; ++i) {
        const float y = kRowTop + kRowStep * (float)i;
        CreateTextSprite(EDITOR_NAMES + (unsigned)i, NAME_COLUMN_X, y + 2.f, TABLE_FONT, " ", 0);
        for (int32_t c = 0; c < ABILITY_COLUMN_COUNT; ++c)
            CreateTextSprite(AbilityColumns[c].spriteBase + (unsigned)i,
                             TABLE_FIRST_COLUMN_X + TABLE_COLUMN_STEP * (float)c, y + 2.f, 2, " ", 0);
    }
    CreateTextSprite(EDITOR_KIT_DOWN, 280, 482, 0, "<", 0);
    CreateTextSprite(EDITOR_KIT_UP, 372, 482, 0, ">", 0);
    CreateTextSprite(EDITOR_SAVE_TEAM, 440, 460, 0, "SAVE TEAM", 0);
    CreateTextSprite(EDITOR_LOAD_TEAM, 440, 492, 0, "LOAD TEAM", 0);
    CreateTextSprite(EDITOR_START, kButtonX, 537, 0, "START MATCH", 1);
    if (Competition.gameMode == MODE_EXHIBITION) CreateTextSprite(EDITOR_RETURN, kButtonX, 567, 0, "Return", 1);

    // The formation: the own half of the pitch, the starters' markers on it, the bench beside it.
    CreateEditorPitch();
    for (int32_t i = 0; i < kStarters; ++i) {
        CreatePicture(EDITOR_MARKERS + (unsigned)i, MarkerScreenX(squad.players[i]), MarkerScreenY(squad.players[i]),
                      16, 8, "textures\\marker.tga");
        CreatePicture(EDITOR_SELECTED_MARK + (unsigned)i, MarkerScreenX(squad.players[i]),
                      MarkerScreenY(squad.players[i]), 16, 8, "textures\\markerxr.tga");
        HideSprite(EDITOR_SELECTED_MARK + (unsigned)i);
    }
    // The bench markers stand in a column beside the pitch, 20 pixels apart, in a different
    // picture from the starters'.
    for (int32_t s = kBenchFirst; s < SQUAD_SIZE; ++s)
        CreatePicture(EDITOR_MARKERS + (unsigned)s, 251, 457.f + 20.f * (float)(s - kBenchFirst), 16, 8,
                      "textures\\markerx.tga");

    // The kit and the values are drawn only after every sprite they write to has been created.
    ShowKitPicture();
    ShowSquadValues();
    squadeditor::ResumeHandshake();
}

void OnSquadMessage(int32_t message)
{
    const int32_t team = Team();
    if (message == MSG_NET_NOTIFY) {
        squadeditor::OnNetworkNotification(LastMessageParam);
        return;
    }
    const SpriteHandle hit = TheApp.HitTestSprites();
    int32_t slot = 0;
    const int32_t column = ColumnOfValueSprite(hit, &slot);
    if (message == MSG_MOUSE_MOVE) {
        if (column >= 0) {
            SetSpriteText(EDITOR_HELP, AbilityColumns[column].help);
        } else if (hit == SPRITE_NONE) {
            SetSpriteText(EDITOR_HELP, " ");
        }
        // Sprites that take a press light up under the pointer; the rating and the kit picture,
        // though in the button range, do not.
        const bool button = hit == EDITOR_TEAM_NAME || hit == EDITOR_ORDER ||
            (hit >= EDITOR_SAVE_TEAM && hit <= EDITOR_RETURN && hit != EDITOR_RATING && hit != EDITOR_KIT) ||
            (hit >= EDITOR_NAMES && hit < EDITOR_NAMES + SQUAD_SIZE) || column >= 0 ||
            (hit >= EDITOR_MARKERS && hit < EDITOR_MARKERS + SQUAD_SIZE);
        HoverSprite(hit, button);
        return;
    }
    if (message == MSG_RIGHT_DOWN) {
        // Once the squad has gone to the host, no value can be lowered, and none can be lowered
        // while MatchSetup.abilitySwapLocked is set.
        if (squadeditor::SquadSentToHost()) return;
        if (column >= 0 && MatchSetup.abilitySwapLocked == 0 && AdjustAbility(team, column, slot, false))
            ShowSquadValues();
        return;
    }
    if (message != MSG_LEFT_DOWN) return;
    // After the squad is sent, only SAVE TEAM and Return still answer a left press.
    if (squadeditor::SquadSentToHost() && hit != EDITOR_SAVE_TEAM && hit != EDITOR_RETURN) return;
    if (column >= 0) {
        if (AdjustAbility(team, column, slot, true)) ShowSquadValues();
        return;
    }
    if (hit >= EDITOR_NAMES && hit < EDITOR_NAMES + SQUAD_SIZE) {
        EditPlayerName((int32_t)(hit - EDITOR_NAMES));
        return;
    }
    // A starter's marker selects that starter; a bench marker then swaps with the selected starter
    // and clears the selection.
    if (hit >= EDITOR_MARKERS && hit < EDITOR_MARKERS + kStarters) {
        SelectedMarker = (int32_t)(hit - EDITOR_MARKERS) + 1;
        PlaceMarkers();
        return;
    }
    if (hit >= EDITOR_MARKERS + kBenchFirst && hit < EDITOR_MARKERS + SQUAD_SIZE) {
        if (SelectedMarker > 0 && SwapWithSubstitute(team, SelectedMarker - 1, (int32_t)(hit - EDITOR_MARKERS))) {
            SelectedMarker = 0;
            ShowSquadValues();
        }
        return;
    }
    switch (hit) {
    case SPRITE_NONE:
        // A press on empty screen moves the selected starter there when the press is inside the
        // pitch.
        if (MoveSelectedStarter(team, MouseX, MouseY)) ShowSquadValues();
        return;
    case EDITOR_TEAM_NAME: EditTeamName(EDITOR_TEAM_NAME, team); return;
    case EDITOR_ORDER:
        OrderSquad(team);
        // Ordering clears the selection, since the selected slot may now hold another player.
        SelectedMarker = 0;
        ShowSquadValues();
        return;
    case EDITOR_KIT_DOWN:
    case EDITOR_KIT_UP:
        StepKit(team, hit == EDITOR_KIT_UP ? +1 : -1);
        ShowKitPicture();
        return;
    case EDITOR_SAVE_TEAM:
        // The team is staged before leaving, so the save-team screen writes the squad as it
        // stands.
        CopyTeamToStaging(team);
        squadeditor::LeaveForDetour(ScreenId::SaveTeam);
        return;
    case EDITOR_LOAD_TEAM: squadeditor::LeaveForDetour(ScreenId::LoadTeam); return;
    case EDITOR_RETURN: SetScreen(ScreenId::StartMenu); return;
    case EDITOR_START: PressStartMatch(); return;
    default: return;
    }
}
