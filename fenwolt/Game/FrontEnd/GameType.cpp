/*
 * Builds and runs the game-type menu, the exhibition set-up screen and its result screen, and
 * supplies the pieces the cup and league set-up screens share. Each Build function starts with
 * BeginMenuScreen, which clears the hover state and installs the screen's message handler, and
 * then creates sprites by handle. The matching handler hit-tests on every message, moves the
 * highlight on mouse moves and acts on presses. Settings live in the shared MatchSetup and
 * Competition records: presses change them through StepSetupValue, and ShowSetupValues writes them
 * back into the value sprites. g_hovered, the sprite currently highlighted, is the one piece of
 * state kept in this file.
 */
#include "fenwolt/Game/FrontEnd/GameType.h"

#include "fenwolt/Game/FrontEnd/Competition.h"
#include "fenwolt/Game/FrontEnd/ConfirmBox.h"
#include "fenwolt/Game/FrontEnd/Kits.h"
#include "fenwolt/Game/FrontEnd/TextEntry.h"
#include "fenwolt/Game/GameApp.h"
#include "fenwolt/Game/Match/MatchRecords.h"
#include "fenwolt/Game/Match/Squads.h"
#include "fenwolt/Game/Network/GameMessages.h"
#include "fenwolt/Game/Network/NetState.h"
#include "fenwolt/Game/Screens.h"
#include "fenwolt/Game/Engine/Sound.h"
#include "fenwolt/Game/Engine/Sprites.h"
#include "fenwolt/common/SharedRandom.h"
#include "fenwolt/common/Utilities.h"

#include <cstdio>

namespace {
// Handle numbers repeat between screens: TYPE_TITLE and EXH_TITLE are both 20, and RESULT_VERDICT
// has the same value as SETUP_SWAPPING, 31.
enum : unsigned {
    TYPE_TITLE = 20,
    TYPE_EXHIBITION = 130,
    TYPE_CUP = 131,
    TYPE_LEAGUE = 132,
    TYPE_NETWORK = 134,
    EXH_TITLE = 20,
    EXH_SWAPPING_LABEL = 22,
    EXH_DIFFICULTY_LABEL = 23,
    EXH_MANAGERS_LABEL = 24,
    EXH_HOME_LABEL = 25,
    EXH_AWAY_LABEL = 26,
    EXH_MINUTES_LABEL = 27,
    RESULT_TITLE = 7,
    RESULT_VERDICT = 31,
    RESULT_HOME_STATS = 197,
    RESULT_AWAY_STATS = 198,
    RESULT_CONTINUE = 199,
    SCORE_HOME_NAME = 10,
    SCORE_HOME_GOALS = 11,
    SCORE_AWAY_NAME = 20,
    SCORE_AWAY_GOALS = 21,
};

// Remembered by HoverSprite so that the previous highlight can be removed when the mouse moves on;
// SPRITE_NONE when nothing is lit.
unsigned g_hovered = SPRITE_NONE;

// Sends a value that has gone one past either end to the other end. For example, managers 2 + 1 =
// 3 gives 1, and 1 - 1 = 0 gives 2. A value further out also lands on an end, which is why callers
// step by one.
int32_t Wrap(int32_t value, int32_t lowest, int32_t highest)
{
    if (value > highest) return lowest;
    if (value < lowest) return highest;
    return value;
}

void StartExhibition()
{
    // Manager 0 is made current before the starting points are set and the team-details screen
    // opens.
    Competition.currentManager = 0;
    SetStartingPoints();
    SetScreen(ScreenId::TeamDetails);
}
}  // namespace

void BeginMenuScreen(void (*handler)(int32_t), const char* background)
{
    ResetHover();
    SetScreenMessageHandler(handler);
    // The background is set only once the application object exists; the handler and colours are
    // switched either way.
    if (TheAppConstructed()) TheApp.SetBackground(background);
    UseWhiteTextColours();
}

void CreateLabel(unsigned handle, float x, float y, int font, const char* text, int alignment)
{
    CreateTextSprite(handle, x, y, font, text, alignment);
    // Deactivated right after creation so that hit tests pass over the label.
    DeactivateSprite(handle);
}

void CreateLabel(unsigned handle, float x, float y, const char* text, int alignment)
{
    CreateLabel(handle, x, y, 0, text, alignment);
}

void SetValueText(unsigned handle, const char* text)
{
    // A null sprite, or one without a device, is how a screen lacking this value sprite is
    // skipped.
    if (Sprite* s = SpriteAt(handle); s && s->Device) SetSpriteText(handle, text);
}

void ResetHover() { g_hovered = SPRITE_NONE; }

void HoverSprite(unsigned hit, bool eligible)
{
    // A move that stays on the same eligible sprite changes nothing, so the highlight is not
    // redrawn on every mouse move.
    if (eligible && hit == g_hovered) return;
    // Every other case first removes the old highlight, so moving onto an ineligible sprite or
    // empty space leaves nothing lit.
    if (g_hovered != SPRITE_NONE) UnhighlightTextSprite(g_hovered);
    g_hovered = SPRITE_NONE;
    if (eligible && hit != SPRITE_NONE) {
        HighlightTextSprite(hit);
        g_hovered = hit;
    }
}

void RefreshHover()
{
    if (g_hovered != SPRITE_NONE) HighlightTextSprite(g_hovered);
}

void FormatVerdict(char* out, size_t size, const char* winFormat, int32_t homeGoals, int32_t awayGoals,
                   const char* homeName, const char* awayName)
{
    // A null or zero-sized buffer is left untouched. winFormat receives exactly one string, the
    // winner's name; equal scores, 0-0 included, print the fixed draw text.
    if (!out || size == 0) return;
    if (homeGoals > awayGoals)
        std::snprintf(out, size, winFormat, homeName);
    else if (awayGoals > homeGoals)
        std::snprintf(out, size, winFormat, awayName);
    else
        std::snprintf(out, size, "A draw.");
}

void CreateScoreLine(float y, const char* leftName, int32_t leftGoals, int32_t rightGoals, const char* rightName)
{
    char goals[16];
    UseWhiteTextColours();
    // Per the header, the home name uses alignment 32 so that it ends at 330; the goals and the
    // away name use alignment 0.
    CreateLabel(SCORE_HOME_NAME, 330, y, leftName, 32);
    // Sixteen bytes hold any int32_t in decimal, sign included.
    std::snprintf(goals, sizeof goals, "%d", leftGoals);
    CreateLabel(SCORE_HOME_GOALS, 340, y, goals, 0);
    std::snprintf(goals, sizeof goals, "%d", rightGoals);
    CreateLabel(SCORE_AWAY_GOALS, 400, y, goals, 0);
    CreateLabel(SCORE_AWAY_NAME, 450, y, rightName, 0);
}

void CreateMatchResult(float y)
{
    char home[13], away[13], verdict[64];
    // %.11s keeps at most 11 characters of each name, so a 15-letter name shows its first 11. The
    // 13-byte buffers hold those characters and the terminator.
    std::snprintf(home, sizeof home, "%.11s", TeamNames[0]);
    std::snprintf(away, sizeof away, "%.11s", TeamNames[1]);
    CreateScoreLine(y, home, HomeGoals, AwayGoals, away);
    // The verdict reuses the same shortened names as the score line above it.
    FormatVerdict(verdict, sizeof verdict, "Victory for %s.", HomeGoals, AwayGoals, home, away);
    CreateLabel(RESULT_VERDICT, 400, 110, verdict, 1);
}

void ShowSetupValues(bool opponentFixed)
{
    char text[32];
    UseGreenTextColours();
    std::snprintf(text, sizeof text, "%d", MatchSetup.minutesPerHalf);
    SetValueText(SETUP_MINUTES, text);
    // Shows "On" while abilitySwapLocked is 0, so the text reads as the inverse of the field.
    SetValueText(SETUP_SWAPPING, MatchSetup.abilitySwapLocked == 0 ? "On" : "Off");
    std::snprintf(text, sizeof text, "%d", MatchSetup.difficulty);
    SetValueText(SETUP_DIFFICULTY, text);
    std::snprintf(text, sizeof text, "%d", MatchSetup.managers);
    SetValueText(SETUP_MANAGERS, text);
    std::snprintf(text, sizeof text, "%.11s", TeamNames[0]);
    SetValueText(SETUP_HOME_NAME, text);
    std::snprintf(text, sizeof text, "%.11s", TeamNames[1]);
    // Only the away name turns white when it is fixed; green is restored afterwards for whatever
    // the screen creates next.
    if (opponentFixed) UseWhiteTextColours();
    SetValueText(SETUP_AWAY_NAME, text);
    UseGreenTextColours();
}

void CreateSettingRows(const SettingRowPlace& difficulty, const SettingRowPlace& minutes,
                       const SettingRowPlace& swapping, const char* blank)
{
    // Each row holds a reference to the caller's place. This stays valid for the call, because
    // temporaries passed in live until the caller's full expression ends.
    const struct {
        const SettingRowPlace& at;
        const char* label;
    } rows[] = {
        {difficulty, "Difficulty Level:"}, {minutes, "Minutes per Half:"}, {swapping, "Allow Ability Swapping:"}};
    UseWhiteTextColours();
    for (const auto& row : rows) CreateLabel(row.at.label, row.at.x, row.at.y, row.label, 32);
    UseGreenTextColours();
    for (const auto& row : rows) CreateTextSprite(row.at.value, row.at.x + 20.f, row.at.y, 0, blank, 0);
}

bool StepSetupValue(unsigned handle, bool up)
{
    // Up gives +1 and down gives -1. Wrap keeps each range; for example, difficulty at
    // DIFFICULTY_MAX plus one becomes 0.
    const int32_t step = up ? 1 : -1;
    switch (handle) {
    case SETUP_MINUTES:
        MatchSetup.minutesPerHalf = Wrap(MatchSetup.minutesPerHalf + step, MINUTES_PER_HALF_MIN, MINUTES_PER_HALF_MAX);
        return true;
    case SETUP_SWAPPING:
        // Swapping is a toggle. Only the up press flips it; a down press reports no change, so the
        // caller skips the redraw.
        if (!up) return false;
        MatchSetup.abilitySwapLocked = MatchSetup.abilitySwapLocked ? 0 : 1;
        return true;
    case SETUP_DIFFICULTY: MatchSetup.difficulty = Wrap(MatchSetup.difficulty + step, 0, DIFFICULTY_MAX); return true;
    // With a range of 1 to 2, managers alternates in either direction.
    case SETUP_MANAGERS: MatchSetup.managers = Wrap(MatchSetup.managers + step, 1, 2); return true;
    default: return false;
    }
}

void EditTeamName(unsigned handle, int32_t team)
{
    // Only team 0 (home) and team 1 (away) have names. Other indices, and sprites that are missing
    // or lack a device, do nothing.
    if (team < 0 || team > 1) return;
    const Sprite* s = SpriteAt(handle);
    if (!s || !s->Device) return;
    // Recorded in TextEntry before BeginTextEntry runs. The entry starts at the sprite's own
    // position, and TeamNames[team] is passed both as the starting text and as the target.
    TextEntry.editedSprite = (int32_t)handle;
    BeginTextEntry(s->X, s->Y, 0, TeamNames[team], TEAM_NAME_SIZE - 1, TeamNames[team]);
}

void AskToAbandon() { ShowConfirmBox(CONFIRM_ABANDON_GAME); }

void BuildGameTypeScreen()
{
    BeginMenuScreen(OnGameTypeMessage, "interface\\plain.jpg");
    CreateLabel(TYPE_TITLE, 400, 30, "SELECT TYPE OF GAME", 1);
    UseGreenTextColours();
    CreateTextSprite(TYPE_EXHIBITION, 400, 100, 0, "Single Exhibition Match", 1);
    CreateTextSprite(TYPE_CUP, 400, 130, 0, "Knockout Cup", 1);
    CreateTextSprite(TYPE_LEAGUE, 400, 160, 0, "League", 1);
    CreateTextSprite(TYPE_NETWORK, 400, 190, 0, "Single Exhibition Match - Two Computers", 1);
    CreateTextSprite(SETUP_RETURN, 707, 567, 0, "Return", 1);
    // The two-computer option stays hidden unless dat\multi.dat exists.
    if (!FileExists("dat\\multi.dat")) HideSprite(TYPE_NETWORK);
    // Entering this menu clears matchInProgress, as the exhibition set-up also does.
    Competition.matchInProgress = 0;
}

void OnGameTypeMessage(int32_t message)
{
    // Hit-tested once per message. A mouse move only updates the highlight over the five buttons;
    // only a left press makes a choice.
    const SpriteHandle hit = TheApp.HitTestSprites();
    if (message == MSG_MOUSE_MOVE) {
        HoverSprite(hit,
                    hit == TYPE_EXHIBITION || hit == TYPE_CUP || hit == TYPE_LEAGUE || hit == TYPE_NETWORK ||
                        hit == SETUP_RETURN);
        return;
    }
    if (message != MSG_LEFT_DOWN) return;
    switch (hit) {
    case TYPE_EXHIBITION:
        // Each choice sets the mode, clears cupReplay, sets or clears the network flag and resets
        // its own counter (cup round, league match) before opening its set-up screen.
        Competition.gameMode = MODE_EXHIBITION;
        Competition.cupReplay = 0;
        NetworkGameActive = false;
        SetScreen(ScreenId::ExhibitionSetup);
        return;
    case TYPE_CUP:
        Competition.gameMode = MODE_CUP;
        Competition.cupReplay = 0;
        Competition.cupRound = 0;
        NetworkGameActive = false;
        SetScreen(ScreenId::CupSetup);
        return;
    case TYPE_LEAGUE:
        Competition.gameMode = MODE_LEAGUE;
        Competition.cupReplay = 0;
        Competition.leagueMatch = 0;
        NetworkGameActive = false;
        SetScreen(ScreenId::LeagueSetup);
        return;
    case TYPE_NETWORK:
        Competition.gameMode = MODE_EXHIBITION;
        Competition.cupReplay = 0;
        NetworkGameActive = true;
        // Nothing of an earlier session's hand-shake is taken into the new one.
        Net.sessionEndedResult = 0;
        OutgoingEndTurnCode = OutgoingEndTurnValue = 0;
        IncomingEndTurnCode = IncomingEndTurnValue = 0;
        SetScreen(ScreenId::NetExhibitionSetup);
        return;
    case SETUP_RETURN: SetScreen(ScreenId::StartMenu); return;
    default: return;
    }
}

void BuildExhibitionScreen()
{
    // The squads are recreated and the minutes reset to the maximum on every visit, so an
    // exhibition does not keep the previous length.
    CreateDefaultSquads();
    MatchSetup.minutesPerHalf = MINUTES_PER_HALF_MAX;
    BeginMenuScreen(OnExhibitionMessage, "interface\\plain.jpg");
    CreateLabel(EXH_TITLE, 400, 30, "SET EXHIBITION MATCH DETAILS", 1);
    CreateLabel(EXH_MANAGERS_LABEL, 400, 70, "Number of Managers:", 32);
    CreateLabel(EXH_HOME_LABEL, 400, 100, "Home Team:", 32);
    CreateLabel(EXH_AWAY_LABEL, 400, 130, "Away Team:", 32);
    CreateSettingRows({EXH_DIFFICULTY_LABEL, SETUP_DIFFICULTY, 400, 160}, {EXH_MINUTES_LABEL, SETUP_MINUTES, 400, 190},
                      {EXH_SWAPPING_LABEL, SETUP_SWAPPING, 400, 220});
    CreateTextSprite(SETUP_MANAGERS, 420, 70, 0, " ", 0);
    CreateTextSprite(SETUP_HOME_NAME, 420, 100, 0, " ", 0);
    CreateTextSprite(SETUP_AWAY_NAME, 420, 130, 0, " ", 0);
    CreateTextSprite(SETUP_START, 400, 260, 0, "START MATCH", 1);
    CreateTextSprite(SETUP_RETURN, 707, 567, 0, "Return", 1);
    // The kit list is reread first, because SetDefaultKits looks kit names up in it.
    ListKits();
    SetDefaultKits();
    // Values are written only after their sprites exist; SetValueText would skip sprites not yet
    // created.
    ShowSetupValues();
    Competition.matchInProgress = 0;
}

void OnExhibitionMessage(int32_t message)
{
    const SpriteHandle hit = TheApp.HitTestSprites();
    if (message == MSG_MOUSE_MOVE) {
        HoverSprite(hit, (hit >= SETUP_MINUTES && hit <= SETUP_AWAY_NAME) || hit == SETUP_START || hit == SETUP_RETURN);
        return;
    }
    // Both mouse buttons act on values: left steps up, right steps down. Start, Return and the two
    // names react only to the left button.
    if (message != MSG_LEFT_DOWN && message != MSG_RIGHT_DOWN) return;
    if (hit == SPRITE_NONE) return;
    const bool left = message == MSG_LEFT_DOWN;
    if (left) {
        if (hit == SETUP_START) {
            StartExhibition();
            return;
        }
        if (hit == SETUP_RETURN) {
            SetScreen(ScreenId::StartMenu);
            return;
        }
        if (hit == SETUP_HOME_NAME || hit == SETUP_AWAY_NAME) {
            EditTeamName(hit, hit == SETUP_HOME_NAME ? 0 : 1);
            return;
        }
    }
    // A right press on swapping stops here, in line with StepSetupValue refusing to step it down.
    if (hit == SETUP_SWAPPING && !left) return;
    // Values are redrawn only when one changed. A right press on a name gets false from
    // StepSetupValue and does nothing.
    if (StepSetupValue(hit, left)) ShowSetupValues();
}

void BuildExhibitionResultScreen()
{
    PlayPrimarySound(SOUND_MATCH_MUSIC_2, true);
    BeginMenuScreen(OnExhibitionResultMessage, "interface\\plain.jpg");
    CreateLabel(RESULT_TITLE, 400, 30, "EXHIBITION MATCH RESULT", 1);
    CreateMatchResult(70);
    UseGreenTextColours();
    // With two managers, each side gets its own stats button. With one manager there is a single
    // button, which opens manager 0's stats.
    if (MatchSetup.managers == 2) {
        CreateTextSprite(RESULT_HOME_STATS, 677, 507, 0, "Home Team Stats", 1);
        CreateTextSprite(RESULT_AWAY_STATS, 677, 537, 0, "Away Team Stats", 1);
    } else {
        CreateTextSprite(RESULT_HOME_STATS, 707, 537, 0, "Team Stats", 1);
    }
    CreateTextSprite(RESULT_CONTINUE, 707, 567, 0, "Continue", 1);
}

void OnExhibitionResultMessage(int32_t message)
{
    const SpriteHandle hit = TheApp.HitTestSprites();
    if (message == MSG_MOUSE_MOVE) {
        // Handles 197, 198 and 199 are consecutive, so this range covers both stats buttons and
        // Continue.
        HoverSprite(hit, hit >= RESULT_HOME_STATS && hit <= RESULT_CONTINUE);
        return;
    }
    if (message != MSG_LEFT_DOWN) return;
    if (hit == RESULT_HOME_STATS || hit == RESULT_AWAY_STATS) {
        // The button pressed decides which manager's stats the stats screen opens with.
        Competition.currentManager = hit == RESULT_HOME_STATS ? 0 : 1;
        SetScreen(ScreenId::TeamStats);
    } else if (hit == RESULT_CONTINUE) {
        SetScreen(ScreenId::StartMenu);
    }
}
