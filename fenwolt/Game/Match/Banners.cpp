/*
 * Builds the match screen's text: the turn banner and its detail line, the scoreboard, the referee
 * banner for each stop, and a ticker of match events that scrolls right to left. LogMatchEvent
 * admits each event code once until ClearEventFlags runs. It formats the code's text with player
 * labels and places it on a ticker line, queued behind the lines still crossing. ScrollEventTicker
 * moves every line left each step and frees a line once it has fully left the screen.
 * ScoreboardSwapped decides, for both the player labels and the scoreboard, which side is shown as
 * home.
 */
#include "fenwolt/Game/Match/Banners.h"

#include "fenwolt/Game/Engine/EngineTables.h"
#include "fenwolt/Game/FrontEnd/Competition.h"
#include "fenwolt/Game/FrontEnd/League.h"
#include "fenwolt/Game/GameApp.h"
#include "fenwolt/Game/Match/MatchHelpers.h"
#include "fenwolt/Game/Match/MatchRecords.h"
#include "fenwolt/Game/Match/MatchScreen.h"
#include "fenwolt/Game/Match/TurnEngine.h"
#include "fenwolt/Game/Network/NetState.h"
#include "fenwolt/Game/Engine/Sprites.h"

#include <cstdio>

// Parallel per-line ticker state: a line is in use from LogMatchEvent until its right edge scrolls
// past x 0; X is its left edge and Width comes from TickerTextWidth.
uint8_t TickerLineInUse[TICKER_LINE_COUNT];
float TickerLineX[TICKER_LINE_COUNT];
float TickerLineWidth[TICKER_LINE_COUNT];
// One flag per event code, set when the code is logged; while set, the same code is ignored.
uint8_t EventFlags[EVENT_FLAG_COUNT];

namespace {
constexpr float BANNER_CENTRE_X = 400.0f;
constexpr float END_TURN_RIGHT_X = 799.0f;
constexpr int TICKER_FONT = 1;
// Cell width of font 1: the screen rectangle of a text reaches to the end of its last cell.
constexpr float TICKER_CELL_WIDTH = 24.0f;

// Any nonzero side maps to the second team name.
const char* TeamName(int32_t side) { return TeamNames[side != 0 ? 1 : 0]; }

// The text of a ticker code with its player labels; false for codes that only set their flag.
bool EventText(int32_t code, const char* a, const char* b, char* out, int size)
{
    switch (code) {
    case EVENT_OFFSIDE: std::snprintf(out, (size_t)size, "%s Offside...", a); return true;
    case EVENT_FOULED: std::snprintf(out, (size_t)size, "%s Fouled by %s...", a, b); return true;
    case EVENT_NOT_READY: std::snprintf(out, (size_t)size, "Ref: Other Player Not Ready..."); return true;
    case EVENT_MINOR_KNOCK: std::snprintf(out, (size_t)size, "Ref: %s suffered minor knock...", a); return true;
    case EVENT_INJURED: std::snprintf(out, (size_t)size, "Ref: %s injured...", a); return true;
    case EVENT_NO_MORE_SUBS: std::snprintf(out, (size_t)size, "Ref: No more than 3 subs allowed..."); return true;
    case EVENT_NOW_ON: std::snprintf(out, (size_t)size, "Ref: %s is now on...", a); return true;
    case EVENT_KICK_OFF: std::snprintf(out, (size_t)size, "Ref: Kick off..."); return true;
    case EVENT_CLEAR_BOX: std::snprintf(out, (size_t)size, "Ref: Clear the Penalty box..."); return true;
    case EVENT_VOLLEY: std::snprintf(out, (size_t)size, "Volley by %s...", a); return true;
    case EVENT_CONTROLLED: std::snprintf(out, (size_t)size, "Ball Controlled by %s...", a); return true;
    case EVENT_HEADED: std::snprintf(out, (size_t)size, "Headed by %s...", a); return true;
    case EVENT_TACKLED: std::snprintf(out, (size_t)size, "%s Tackled by %s...", a, b); return true;
    case EVENT_SHOOTS: std::snprintf(out, (size_t)size, "%s Shoots...", a); return true;
    case EVENT_PASSES: std::snprintf(out, (size_t)size, "%s Passes...", a); return true;
    // Codes not listed, such as EVENT_KICK_OFF_PASS logged by ShowRefereeBanner, get no ticker
    // text; LogMatchEvent still sets their flag.
    default: return false;
    }
}
}  // namespace

// True only in league mode for a match that IsLeagueHomeMatch does not report as a home match.
bool ScoreboardSwapped() { return Competition.gameMode == MODE_LEAGUE && !IsLeagueHomeMatch(Competition.leagueMatch); }

void FormatPlayerLabel(char* out, int size, int32_t player)
{
    if (!out || size <= 0) return;
    // A non-player index, such as PLAYER_NONE for an event with one player, gives an empty label.
    if (!IsPlayerIndex(player)) {
        out[0] = 0;
        return;
    }
    // In a league match away from home the manager's side is shown as the away side.
    bool home = player < SIDE_SIZE;
    if (ScoreboardSwapped()) home = !home;
    const int32_t number = matchgeo::ShirtNumber(player);
    char name[sizeof(MatchPlayers[0].name)];
    // The precision of size - 1 reads at most one byte short of the name field, so the copy is
    // terminated even when a stored name fills the field.
    std::snprintf(name, sizeof name, "%.*s", (int)sizeof(name) - 1, MatchPlayers[player].name);
    // For example, a first-side player with shirt 7 reads "(H7) name", but "(A7) name" when the
    // scoreboard is swapped.
    std::snprintf(out, (size_t)size, home ? "(H%d) %s" : "(A%d) %s", (int)number, name);
}

void ShowTurnBanner()
{
    char text[128];
    // The End Turn caption names its button whenever the button is offered.
    SetSpriteText(SPRITE_CAPTION_END_TURN, "End Turn");
    RightAlignSpriteOn(SPRITE_CAPTION_END_TURN, END_TURN_RIGHT_X);
    // Once the match is over, or stands because the other computer has left, nobody is to move:
    // the referee banner or the departure message says so, the turn lines are blank.
    if (MatchStopState == STOP_FULL_TIME || OtherComputerLeft) {
        SetSpriteText(SPRITE_TURN_BANNER, " ");
        SetSpriteText(SPRITE_TURN_DETAIL, " ");
        return;
    }
    // With one manager the away side's planning phase reads "Thinking"; the default case covers
    // the away moving phase and any other value.
    switch (TurnPhase) {
    case PHASE_HOME_PLANS: std::snprintf(text, sizeof text, "%s to Move...", TeamName(0)); break;
    case PHASE_HOME_MOVES: std::snprintf(text, sizeof text, "%s Moving...", TeamName(0)); break;
    case PHASE_AWAY_PLANS:
        std::snprintf(text, sizeof text, MatchSetup.managers == 2 ? "%s to Move..." : "%s Thinking...", TeamName(1));
        break;
    default: std::snprintf(text, sizeof text, "%s Moving...", TeamName(1)); break;
    }
    SetSpriteText(SPRITE_TURN_BANNER, text);
    CentreSpriteOn(SPRITE_TURN_BANNER, BANNER_CENTRE_X);

    // With no valid selection the detail line describes player 0, so it always names someone.
    const int32_t p = IsPlayerIndex(SelectedPlayer) ? SelectedPlayer : 0;
    const char* doing;
    // BallHolder stores the holder's index plus one, hence the comparison with p + 1.
    if (KickAimMode)
        doing = ShotClass > 0 ? "to Shoot" : "to Pass";
    else if (BallHolder == p + 1)
        doing = "with Ball";
    else
        doing = "to Move";
    // %.14s caps the name at 14 characters so the line fits the banner.
    std::snprintf(text, sizeof text, "%d:%.14s %s", (int)matchgeo::ShirtNumber(p), MatchPlayers[p].name, doing);
    SetSpriteText(SPRITE_TURN_DETAIL, text);
    CentreSpriteOn(SPRITE_TURN_DETAIL, BANNER_CENTRE_X);
}

void ShowScoreboard()
{
    const bool swapped = ScoreboardSwapped();
    // When swapped, the left (home) sprites show side 1 and the right (away) sprites show side 0.
    const int32_t left = swapped ? 1 : 0, right = swapped ? 0 : 1;
    char text[32];
    std::snprintf(text, sizeof text, "%d", (int)TeamGoals[left]);
    SetSpriteText(SPRITE_HOME_GOALS, text);
    std::snprintf(text, sizeof text, "%d", (int)TeamGoals[right]);
    SetSpriteText(SPRITE_AWAY_GOALS, text);
    SetSpriteText(SPRITE_HOME_NAME, TeamName(left));
    // Only the home name is right-aligned, so that it ends at x 330; the away name keeps its
    // placement.
    RightAlignSpriteOn(SPRITE_HOME_NAME, 330.0f);
    SetSpriteText(SPRITE_AWAY_NAME, TeamName(right));
}

void ShowRefereeBanner()
{
    char text[96];
    // In play the banner is hidden, and it comes back only to announce a pending kick-off pass.
    if (MatchStopState == STOP_IN_PLAY) {
        HideSprite(SPRITE_REFEREE_BANNER);
        if (!KickOffPending) return;
        if (IsNetworkGame()) EndPhase(1);
        // The phase refresh may have played the kick-off pass already.
        if (!KickOffPending) return;
        std::snprintf(text, sizeof text, "AUTOMATIC KICK OFF PASS");
        LogMatchEvent(EVENT_KICK_OFF_PASS, PLAYER_NONE, PLAYER_NONE);
    } else {
        // Restarts name the side awarded them, while offside and foul name the other side, the one
        // at fault.
        const char* awarded = TeamName(RestartSide);
        const char* other = TeamName(RestartSide != 0 ? 0 : 1);
        switch (MatchStopState) {
        case STOP_GOAL: std::snprintf(text, sizeof text, "GOAL!"); break;
        case STOP_THROW_IN: std::snprintf(text, sizeof text, "THROW IN FOR %s", awarded); break;
        case STOP_GOAL_KICK: std::snprintf(text, sizeof text, "GOAL KICK FOR %s", awarded); break;
        case STOP_CORNER:
        // STOP_UNUSED_5 shows the same text as a corner.
        case STOP_UNUSED_5: std::snprintf(text, sizeof text, "CORNER FOR %s", awarded); break;
        case STOP_KICK_OFF: std::snprintf(text, sizeof text, "KICK OFF"); break;
        case STOP_FULL_TIME: std::snprintf(text, sizeof text, "FULL TIME"); break;
        case STOP_OFFSIDE: std::snprintf(text, sizeof text, "%s OFFSIDE", other); break;
        case STOP_FOUL:
            // A nonzero PenaltyEnd turns the foul into a penalty for the awarded side.
            if (PenaltyEnd != 0)
                std::snprintf(text, sizeof text, "PENALTY FOR %s", awarded);
            else
                std::snprintf(text, sizeof text, "FOUL BY %s", other);
            break;
        // Any other stop state hides the banner without changing its text.
        default: HideSprite(SPRITE_REFEREE_BANNER); return;
        }
    }
    SetSpriteText(SPRITE_REFEREE_BANNER, text);
    CentreSpriteOn(SPRITE_REFEREE_BANNER, BANNER_CENTRE_X);
    ShowSpriteInactive(SPRITE_REFEREE_BANNER);
}

// Returns the match to play: the stop state and the pending restart are both cleared along with
// the banner.
void HideRefereeBanner()
{
    HideSprite(SPRITE_REFEREE_BANNER);
    MatchStopState = STOP_IN_PLAY;
    RestartPending = 0;
}

float TickerTextWidth(const char* text)
{
    // The same rule as the sprite's screen rectangle: glyph advances, the last glyph a whole cell.
    float x = 0.f, right = 0.f;
    bool any = false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
        const int c = *p;
        // Control characters and code 255 are skipped and add no width. For example, "AB" with an
        // advance of 20 for A gives right = 24, then x = 20 and right = 44, so the width is 44. An
        // empty or null text has width 0.
        if (c < 32 || c == 255) continue;
        right = x + TICKER_CELL_WIDTH > right ? x + TICKER_CELL_WIDTH : right;
        x += (float)GetGlyphWidth(TICKER_FONT, c);
        any = true;
    }
    return any ? right : 0.f;
}

void LogMatchEvent(int32_t code, int32_t playerA, int32_t playerB)
{
    if (code < 0 || code >= EVENT_FLAG_COUNT) return;
    // Each code shows at most once until ClearEventFlags or ResetEventTicker.
    if (EventFlags[code]) return;
    // The flag is set before the text is made, so codes without text are still recorded.
    EventFlags[code] = 1;
    char a[48], b[48], text[160];
    FormatPlayerLabel(a, sizeof a, playerA);
    FormatPlayerLabel(b, sizeof b, playerB);
    if (!EventText(code, a, b, text, sizeof text)) return;

    int32_t line = 0;
    while (line < TICKER_LINE_COUNT && TickerLineInUse[line]) ++line;
    if (line == TICKER_LINE_COUNT) line = 0;
    // Queue behind whatever is still on its way across the screen.
    float x = TICKER_START_X;
    // The new text starts at TICKER_START_X or 10 units past the right end of any other line in
    // use, whichever is further right. For example, a line at x 500 that is 200 wide pushes the
    // new one to 710.
    for (int32_t i = 0; i < TICKER_LINE_COUNT; ++i) {
        if (i == line || !TickerLineInUse[i]) continue;
        const float after = TickerLineX[i] + TickerLineWidth[i] + 10.0f;
        if (after > x) x = after;
    }
    TickerLineInUse[line] = 1;
    TickerLineX[line] = x;
    TickerLineWidth[line] = TickerTextWidth(text);
    const unsigned sprite = SPRITE_TICKER_FIRST + (unsigned)line;
    SetSpriteText(sprite, text);
    PlaceSprite(sprite, x, TICKER_Y);
    ShowSpriteInactive(sprite);
}

void ScrollEventTicker()
{
    // Each line moves left by TICKER_SPEED times the step's seconds.
    const float step = MatchStepSeconds();
    for (int32_t i = 0; i < TICKER_LINE_COUNT; ++i) {
        if (!TickerLineInUse[i]) continue;
        TickerLineX[i] -= TICKER_SPEED * step;
        const unsigned sprite = SPRITE_TICKER_FIRST + (unsigned)i;
        // The line is freed only when its right edge has passed x 0, so it scrolls fully off
        // before its sprite is hidden.
        if (TickerLineX[i] + TickerLineWidth[i] < 0.f) {
            TickerLineInUse[i] = 0;
            HideSprite(sprite);
            continue;
        }
        PlaceSprite(sprite, TickerLineX[i], TICKER_Y);
    }
}

void ClearEventFlags()
{
    for (uint8_t& f : EventFlags) f = 0;
}

// Clears every event flag and returns each ticker line to free, at TICKER_START_X, with no width.
void ResetEventTicker()
{
    ClearEventFlags();
    for (int32_t i = 0; i < TICKER_LINE_COUNT; ++i) {
        TickerLineInUse[i] = 0;
        TickerLineX[i] = TICKER_START_X;
        TickerLineWidth[i] = 0.f;
    }
}
