// The squad editor ("SET TEAM DETAILS"): one TeamSquad before a match. Abilities are bought from
// the team's budget of points, the formation is set by dragging markers on a small pitch, starters
// are swapped with the bench, and the team goes to and comes from the team slots. The computer's
// squad is set up in ComputerSquad.h, the kits are in Kits.h, and the two-computer start is in
// SquadHandshake.h.
#pragma once

#include "fenwolt/Game/Match/MatchRecords.h"

#include <cstdint>

// An editable ability: its column head, the attribute it changes, the first value sprite (one per
// squad slot after it), how it is shown, its step and its limits.
struct AbilityColumn {
    const char* head;
    int32_t attribute;
    unsigned spriteBase;
    float shownScale;
    float step;
    float lowest;
    float highest;
    const char* help;
};
constexpr int32_t ABILITY_COLUMN_COUNT = 16;
extern const AbilityColumn AbilityColumns[ABILITY_COLUMN_COUNT];
// What one step of an ability costs, and gives back when lowered.
constexpr int32_t ABILITY_STEP_COST = 5;

// A player's role letter (G, D, M, A) and his wing (L, R) if he has one, into `out`.
const char* RoleText(const SquadPlayer& player, char (&out)[4]);
// The rows of the squad editor and the team statistics: the shirt number at x 3 under "No.", the
// name, the columns of values from x 203, 30 pixels apart, and the role after the last column.
// Number, name and values are in the small font: so the longest name a player can enter (12 of
// the widest letter, "W") ends a space before the first value, as "10" ends a space before the
// name. In the larger font the name would run over the first values.
constexpr int TABLE_FONT = 2;
constexpr float NAME_COLUMN_X = 24.f;
// The most characters a player's name takes in the editor.
constexpr int32_t PLAYER_NAME_LENGTH = 12;
constexpr float TABLE_FIRST_COLUMN_X = 203.f;
constexpr float TABLE_COLUMN_STEP = 30.f;
// The role ("G", "D", "MR", ...) a space after the last of `columns` columns' widest values.
constexpr float RoleColumnX(int32_t columns) { return TABLE_FIRST_COLUMN_X + TABLE_COLUMN_STEP * (float)columns + 8.f; }
// The column that edits an attribute, or -1.
int32_t AbilityColumnOf(int32_t attribute);
// Raises (or lowers) one ability of one player of a team by its column's step; a raise costs
// ABILITY_STEP_COST points of the team's budget and needs them, a lowering gives them back. True
// when the value changed.
bool AdjustAbility(int32_t team, int32_t column, int32_t slot, bool raise);
// "Rating: %d%%": the average of the 16 scaled abilities of the 11 starters.
int32_t SquadRating(int32_t team);

// The small pitch of the formation: 240 x 160 pixels at (5, 437).
constexpr int32_t EDITOR_PITCH_LEFT = 5;
constexpr int32_t EDITOR_PITCH_TOP = 437;
constexpr int32_t EDITOR_PITCH_WIDTH = 240;
constexpr int32_t EDITOR_PITCH_HEIGHT = 160;
// Top-left corner of a starter's marker for his formation spot.
float MarkerScreenX(const SquadPlayer& player);
float MarkerScreenY(const SquadPlayer& player);

// 0 none, else 1 + the starter whose marker was picked.
extern int32_t SelectedMarker;
// Moves the selected starter (never the keeper) to the pitch point under the mouse, with the
// role and wing that the point gives. True when he moved.
bool MoveSelectedStarter(int32_t team, int32_t mouseX, int32_t mouseY);
// The starter and the bench player change places; each slot keeps its spot, role and wing. Only
// two keepers or two outfield players swap. True when they swapped.
bool SwapWithSubstitute(int32_t team, int32_t starter, int32_t benchSlot);
// Slots 1..10 sorted by role, then by wing side (keeper and bench stay).
void OrderSquad(int32_t team);

// The points a squad's abilities stand for in the editor: ABILITY_STEP_COST for every step of
// every column above its lowest value, over the whole squad.
int64_t SquadAbilityCost(const TeamSquad& squad);

// The team being edited when "SAVE TEAM" goes to the slots and "LOAD TEAM" comes back.
// Loading keeps the points plus the squad's ability cost as they were (the points never below 0).
void CopyTeamToStaging(int32_t team);
void CopyStagingToTeam(int32_t team);

// START MATCH on one computer: the squads to the pitch (the computer's set up first), the meshes
// released and the loading screen next.
void StartMatchFromEditor();

void BuildSquadScreen();
void OnSquadMessage(int32_t message);
