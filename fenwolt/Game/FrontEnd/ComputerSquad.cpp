/*
 * Prepares the computer's side before a match against it, first its formation and then its ability
 * budget. SetComputerFormation copies the base formation tables into starters 1 to 10, applies one
 * of six variants chosen by RandomBelow(6), and pulls any position at or past a pitch edge back
 * inside. AutoSpend then runs the three phases of AutoSpendPhases in order, and each step raises
 * one ability of every starter whose role matches. Spending reads the roles that the formation
 * left, so calling SetComputerFormation first decides which starters each step reaches.
 */
#include "fenwolt/Game/FrontEnd/ComputerSquad.h"

#include "fenwolt/Game/FrontEnd/Competition.h"
#include "fenwolt/Game/FrontEnd/SquadEditor.h"
#include "fenwolt/Game/Match/MatchRecords.h"
#include "fenwolt/Game/Match/Squads.h"
#include "fenwolt/common/SharedRandom.h"

namespace {

// Only slots 0 to 10 are starters; neither the formation nor the spending touches later slots.
constexpr int32_t kStarters = 11;

// Steps may repeat, as ROLE_MID with ATTR_SPEED does, so one pass can raise the same ability of
// the same starters twice.
const AutoSpendStep kPhase1[] = {
    {ROLE_KEEPER, ATTR_SPEED},    {ROLE_KEEPER, ATTR_TURN},      {ROLE_MID, ATTR_SPEED},
    {ROLE_DEF, ATTR_SPEED},       {ROLE_ATT, ATTR_SPEED},        {ROLE_MID, ATTR_SPEED},
    {ROLE_DEF, ATTR_SPEED},       {ROLE_ATT, ATTR_SPEED},        {ROLE_MID, ATTR_STAMINA},
    {ROLE_DEF, ATTR_STAMINA},     {ROLE_ATT, ATTR_STAMINA},      {ROLE_DEF, ATTR_TACKLING},
    {ROLE_DEF, ATTR_TACKLING},    {ROLE_MID, ATTR_TACKLING},     {ROLE_MID, ATTR_PASS_MEDIUM},
    {ROLE_ATT, ATTR_PASS_MEDIUM}, {ROLE_DEF, ATTR_PASS_MEDIUM},  {ROLE_DEF, ATTR_PASS_MEDIUM},
    {ROLE_MID, ATTR_PASS_MEDIUM}, {ROLE_DEF, ATTR_PASS_LONG},    {ROLE_MID, ATTR_PASS_LONG},
    {ROLE_ATT, ATTR_CONTROL},     {ROLE_ATT, ATTR_SHOOT_MEDIUM}, {ROLE_MID, ATTR_PASS_SHORT},
    {ROLE_ATT, ATTR_PASS_SHORT},  {ROLE_DEF, ATTR_PASS_SHORT},   {ROLE_MID, ATTR_SHOOT_MEDIUM},
    {ROLE_MID, ATTR_DRIBBLE},     {ROLE_ATT, ATTR_DRIBBLE},
};
const AutoSpendStep kPhase2[] = {
    {ROLE_ATT, ATTR_TACKLING},      {ROLE_KEEPER, ATTR_TACKLING},   {ROLE_MID, ATTR_PASS_SHORT},
    {ROLE_ATT, ATTR_PASS_SHORT},    {ROLE_DEF, ATTR_PASS_SHORT},    {ROLE_DEF, ATTR_DRIBBLE},
    {ROLE_MID, ATTR_TURN},          {ROLE_ATT, ATTR_TURN},          {ROLE_DEF, ATTR_TURN},
    {ROLE_MID, ATTR_CONTROL},       {ROLE_MID, ATTR_SHOOT_LONG},    {ROLE_MID, ATTR_PASS_SHORT},
    {ROLE_ATT, ATTR_PASS_SHORT},    {ROLE_DEF, ATTR_PASS_SHORT},    {ROLE_DEF, ATTR_HEADING},
    {ROLE_ATT, ATTR_HEADING},       {ROLE_ATT, ATTR_VOLLEY},        {ROLE_MID, ATTR_VOLLEY},
    {ROLE_MID, ATTR_CLOSE_CONTROL}, {ROLE_ATT, ATTR_CLOSE_CONTROL},
};
const AutoSpendStep kPhase3[] = {
    {ROLE_KEEPER, ATTR_SPEED},   {ROLE_ATT, ATTR_SHOOT_SHORT}, {ROLE_DEF, ATTR_CLOSE_CONTROL},
    {ROLE_DEF, ATTR_SHOOT_LONG}, {ROLE_ATT, ATTR_PASS_LONG},   {ROLE_MID, ATTR_PASS_LONG},
    {ROLE_DEF, ATTR_PASS_LONG},
};

// The loop reads the team's budget by reference, so each successful AdjustAbility call is seen at
// once. `spent` starts true so the first pass always runs. The phase ends when the budget falls
// below ABILITY_STEP_COST or when a whole pass raises nothing, so abilities that no longer rise
// cannot keep it looping.
void RunAutoSpendPhase(int32_t team, const AutoSpendPhase& phase)
{
    int32_t& points = Competition.pointsToSpend[team];
    bool spent = true;
    while (points >= ABILITY_STEP_COST && spent) {
        spent = false;
        for (size_t i = 0; i < phase.count; ++i) {
            const AutoSpendStep& step = phase.steps[i];
            const int32_t column = AbilityColumnOf(step.attribute);
            // The budget is checked before each starter, so a step can stop partway through its
            // role, leaving later slots of that role unraised.
            for (int32_t slot = 0; slot < kStarters && points >= ABILITY_STEP_COST; ++slot) {
                if (TeamSquads[team].players[slot].role != step.role) continue;
                if (AdjustAbility(team, column, slot, true)) spent = true;
            }
            // Leaves the pass once the budget is too low for any step, instead of walking the
            // remaining steps for nothing.
            if (points < ABILITY_STEP_COST) break;
        }
    }
}

}  // namespace

// The counts are taken with sizeof, so adding or removing a step in a kPhase array needs no other
// change.
const AutoSpendPhase AutoSpendPhases[AUTO_SPEND_PHASE_COUNT] = {
    {kPhase1, sizeof kPhase1 / sizeof kPhase1[0]},
    {kPhase2, sizeof kPhase2 / sizeof kPhase2[0]},
    {kPhase3, sizeof kPhase3 / sizeof kPhase3[0]},
};

// A team other than 0 or 1 changes nothing.
void SetComputerFormation(int32_t team)
{
    if (team < 0 || team > 1) return;
    // A result of 0 falls to `default` and keeps the base 4-4-2.
    const int32_t v = RandomBelow(6);
    SquadPlayer* p = TeamSquads[team].players;
    // Slot 0 is not copied or moved, and keeps whatever it already had.
    for (int32_t s = 1; s < kStarters; ++s) {
        p[s].role = FormationTables.role[s];
        p[s].wingFlag = FormationTables.wingFlag[s];
        p[s].wingSide = FormationTables.wingSide[s];
        p[s].formationX = FormationTables.x[s];
        p[s].formationZ = FormationTables.z[s];
    }
    // Some variants change roles as well as positions. In case 3, slot 7 moves X back by 18.7 and
    // becomes a defender. Case 4 does the same and also turns slots 1 and 2 into midfielders and
    // clears the wing settings of slots 5 and 6. Case 5 moves slot 7 forward by 17.7 and makes it
    // an attacker.
    switch (v) {
    case 1:
        p[1].formationX += 7.7f;
        p[2].formationX += 7.7f;
        p[3].formationX += 1.7f;
        p[4].formationX += 1.7f;
        for (int32_t s = 5; s <= 8; ++s) p[s].formationX += 3.7f;
        p[5].formationZ += 3.1f;
        p[6].formationZ -= 3.1f;
        p[7].formationZ += 3.1f;
        p[8].formationZ -= 3.1f;
        break;
    case 2:
        p[1].formationX += 1.7f;
        p[2].formationX += 1.7f;
        p[5].formationZ += 13.1f;
        p[6].formationZ -= 13.1f;
        p[7].formationX -= 10.7f;
        p[7].formationZ += 7.1f;
        p[8].formationZ -= 7.1f;
        p[10].formationX -= 3.1f;
        break;
    case 3:
        p[1].formationX += 11.7f;
        p[2].formationX += 11.7f;
        p[5].formationZ += 13.1f;
        p[6].formationZ -= 13.1f;
        p[7].formationX -= 18.7f;
        p[7].formationZ += 7.1f;
        p[7].role = ROLE_DEF;
        p[8].formationZ -= 7.1f;
        break;
    case 4:
        p[1].formationX += 17.7f;
        p[2].formationX += 17.7f;
        p[1].role = ROLE_MID;
        p[2].role = ROLE_MID;
        p[5].formationZ += 13.1f;
        p[6].formationZ -= 13.1f;
        p[5].wingFlag = p[6].wingFlag = 0;
        p[5].wingSide = p[6].wingSide = 0;
        p[7].formationX -= 18.7f;
        p[7].formationZ += 7.1f;
        p[7].role = ROLE_DEF;
        p[8].formationZ -= 7.1f;
        break;
    case 5:
        p[1].formationX += 7.7f;
        p[2].formationX += 7.7f;
        p[3].formationX += 1.7f;
        p[4].formationX += 1.7f;
        p[5].formationZ += 13.1f;
        p[6].formationZ -= 13.1f;
        p[8].formationZ -= 7.1f;
        p[7].formationX += 17.7f;
        p[7].formationZ -= 7.1f;
        p[7].role = ROLE_ATT;
        break;
    default: break;
    }
    // Shifts can push a player past a bound; for example, an X at or beyond GOAL_LINE_HIGH_X is
    // set to 109.55, just inside it.
    for (int32_t s = 1; s < kStarters; ++s) {
        if (p[s].formationX >= GOAL_LINE_HIGH_X) p[s].formationX = 109.55f;
        if (p[s].formationX <= GOAL_LINE_LOW_X) p[s].formationX = 9.5f;
        if (p[s].formationZ >= TOUCHLINE_HIGH_Z) p[s].formationZ = 76.54f;
        if (p[s].formationZ <= TOUCHLINE_LOW_Z) p[s].formationZ = 7.58f;
    }
}

// A team other than 0 or 1 spends nothing; the phases run in table order, and each phase spends
// what the one before it left.
void AutoSpend(int32_t team)
{
    if (team < 0 || team > 1) return;
    for (const AutoSpendPhase& phase : AutoSpendPhases) RunAutoSpendPhase(team, phase);
}
