/*
 * Checks the squad table and the per-player arithmetic built on it: default squads drawn after a C
 * rand seed, club and surname lookups with out-of-range numbers, copying a squad onto the pitch,
 * derived attributes, energy gain and drain, and season totals. The Squads tests work on the
 * shared TeamSquads and TeamNames, mostly rebuilt by CreateDefaultSquads first. The MatchCoreTest
 * ones work on MatchPlayers, where squad slot s of side 1 lands at pitch index SIDE_SIZE + s (slot
 * 4 at 15, slot 9 at 20).
 */
#include "match_core_support.h"

#include "fenwolt/Game/Match/Squads.h"
#include "fenwolt/data/ClubNames.h"
#include "platform/win32/crt_rand.h"

#include <cstring>

namespace {

// Read-only shorthand for one player of the shared squad table, team 0 home and 1 away.
const SquadPlayer& Slot(int team, int slot) { return TeamSquads[team].players[slot]; }

TEST(Squads, DefaultSquadsKeepSlot11KeeperAndSlot15AttackerWhateverTheDraws)
{
    for (uint32_t seed : {1u, 2u, 7u, 99u, 12345u}) {
        // Each seed changes the random draws, so the checks below hold only if slots 11 and 15 are
        // set after the draws or without them.
        srand(seed);
        CreateDefaultSquads();
        for (int team = 0; team < 2; ++team) {
            const SquadPlayer& keeper = Slot(team, 11);
            EXPECT_EQ(keeper.role, ROLE_KEEPER);
            EXPECT_FLOAT_EQ(keeper.attributes[ATTR_TACKLING], 80.f);
            EXPECT_FLOAT_EQ(keeper.attributes[ATTR_STAMINA], 50.f);
            EXPECT_FLOAT_EQ(keeper.attributes[ATTR_HEADING], 0.1f);
            EXPECT_FLOAT_EQ(keeper.formationX, 6.f);
            const SquadPlayer& striker = Slot(team, 15);
            EXPECT_EQ(striker.role, ROLE_ATT);
            EXPECT_FLOAT_EQ(striker.attributes[ATTR_SHOOT_SHORT], 80.f);
            EXPECT_FLOAT_EQ(striker.attributes[ATTR_CONTROL], 70.f);
            for (int slot = 12; slot <= 14; ++slot) {
                // Bench slots 12 to 14 are drawn, but never as keeper.
                EXPECT_NE(Slot(team, slot).role, ROLE_KEEPER) << "bench slots draw positions 1..9";
            }
        }
    }
}

TEST(Squads, DefaultSquadsFollowTheFormationAndRoleAdjustments)
{
    // A fixed seed; the values checked are the formation and role adjustments, which come out the
    // same for any draw.
    srand(3);
    CreateDefaultSquads();
    EXPECT_STREQ(TeamNames[0], "HomeTeam");
    EXPECT_STREQ(TeamNames[1], "AwayTeam");
    // Slot 1 is a wide defender, 5 a wide midfielder, 7 a central one, 9 a striker.
    const SquadPlayer& wideDef = Slot(0, 1);
    EXPECT_EQ(wideDef.role, ROLE_DEF);
    EXPECT_FLOAT_EQ(wideDef.attributes[ATTR_SPEED], 6.0f);
    EXPECT_FLOAT_EQ(wideDef.attributes[ATTR_DRIBBLE], 3.5f);
    EXPECT_FLOAT_EQ(wideDef.attributes[ATTR_THROW_IN], 70.f);
    const SquadPlayer& centralDef = Slot(0, 3);
    EXPECT_FLOAT_EQ(centralDef.attributes[ATTR_SPEED], 5.0f);
    const SquadPlayer& wideMid = Slot(1, 5);
    EXPECT_FLOAT_EQ(wideMid.attributes[ATTR_SPEED], 7.0f);
    EXPECT_FLOAT_EQ(wideMid.attributes[ATTR_STAMINA], 90.f);
    EXPECT_FLOAT_EQ(Slot(1, 7).attributes[ATTR_DRIBBLE], 3.0f);
    EXPECT_FLOAT_EQ(Slot(0, 9).attributes[ATTR_VOLLEY], 0.5f);
    EXPECT_FLOAT_EQ(Slot(0, 9).formationX, 50.f);
    EXPECT_FLOAT_EQ(Slot(0, 10).formationZ, 50.f);
    // Surnames are picked by team row and slot column of the club surname table.
    EXPECT_STREQ(Slot(0, 0).name, fwdata::kClubSurnames[0][0]);
    EXPECT_STREQ(Slot(1, 15).name, fwdata::kClubSurnames[1][15]);
    EXPECT_EQ(Slot(1, 4).career.goalsScored, 0);
}

TEST(Squads, ResetKeepsNamesAndStatistics)
{
    CreateDefaultSquads();
    // Sets a club name, a career counter and an attribute, then resets; only the attribute goes
    // back to its default (6.0 for this defender).
    SetClubName(0, 5);
    TeamSquads[0].players[2].career.tacklesWon = 7;
    TeamSquads[0].players[2].attributes[ATTR_SPEED] = 9.9f;
    ResetSquadAttributes(0);
    EXPECT_STREQ(TeamNames[0], fwdata::kClubNames[5]);
    EXPECT_EQ(TeamSquads[0].players[2].career.tacklesWon, 7);
    EXPECT_FLOAT_EQ(TeamSquads[0].players[2].attributes[ATTR_SPEED], 6.0f);
}

TEST(Squads, ClubNumbersOutOfRangeFallBack)
{
    // Club 18 and club -4 fall back to the default surnames of that team's row.
    SetClubSquadNames(1, 18);
    EXPECT_STREQ(TeamSquads[1].players[3].name, fwdata::kClubSurnames[1][3]);
    SetClubSquadNames(1, -4);
    EXPECT_STREQ(TeamSquads[1].players[0].name, fwdata::kClubSurnames[1][0]);
    SetClubName(0, 16);
    EXPECT_STREQ(TeamNames[0], fwdata::kClubNames[16]);
    SetClubName(0, 17);
    EXPECT_STREQ(TeamNames[0], fwdata::kClubNames[17]);
    // Numbers above 17 come out as entry 17, as if clamped to the last club.
    SetClubName(0, 250);
    EXPECT_STREQ(TeamNames[0], fwdata::kClubNames[17]);
}

TEST_F(MatchCoreTest, CopyToPitchCutsLongSurnamesAndDerives)
{
    // A 27-character name without room for anything after it, and one filling all 28 bytes.
    std::strcpy(TeamSquads[1].players[4].name, "Abcdefghijklmnopqrstuvwxyz0");
    // Fills the whole name buffer with no terminator, so the copy must stop on its own length
    // limit and not read past the buffer.
    std::memset(TeamSquads[1].players[5].name, 'Q', sizeof(TeamSquads[1].players[5].name));
    std::strcpy(TeamSquads[1].players[6].name, "Fourteen Chars");
    MatchPlayers[15].energy = 3.f;
    CopySquadToPitch(1, 1);
    // Pitch names are cut to 14 characters; the 14-character name in slot 6 fits exactly.
    EXPECT_STREQ(MatchPlayers[15].name, "Abcdefghijklmn");
    EXPECT_EQ(std::strlen(MatchPlayers[16].name), 14u);
    EXPECT_STREQ(MatchPlayers[17].name, "Fourteen Chars");
    // The copy starts the player at full energy whatever he had before.
    EXPECT_FLOAT_EQ(MatchPlayers[15].energy, 100.f);
    EXPECT_EQ(MatchPlayers[20].role, ROLE_ATT);
    // Derived on the way: a default striker's Shielding is (40 + 25 + 70) / 3.
    EXPECT_FLOAT_EQ(MatchPlayers[20].attributes[ATTR_SHIELDING], 45.f);
}

TEST_F(MatchCoreTest, DeriveAttributesBendEdges)
{
    float* a = MatchPlayers[3].attributes;
    auto setPassing = [&](float v) {
        // Sets every passing and shooting attribute from ATTR_PASS_SHORT to ATTR_SHOOT_LONG, the
        // inputs of the bend rating.
        for (int k = ATTR_PASS_SHORT; k <= ATTR_SHOOT_LONG; ++k) a[k] = v;
    };
    setPassing(49.9f);
    DeriveAttributes(3);
    EXPECT_FLOAT_EQ(a[ATTR_BEND], 0.1f);
    setPassing(50.f);  // b = 0 after (b - 50) x 2, limited up to 1
    DeriveAttributes(3);
    EXPECT_FLOAT_EQ(a[ATTR_BEND], 0.1f);
    setPassing(75.f);
    DeriveAttributes(3);
    // Bend grows with passing above 50: 75 gives 5.0 and 100 gives 10.0, while 180 still gives
    // 10.0, so the value is capped at 10 and floored at 0.1.
    EXPECT_FLOAT_EQ(a[ATTR_BEND], 5.0f);
    setPassing(100.f);
    DeriveAttributes(3);
    EXPECT_FLOAT_EQ(a[ATTR_BEND], 10.0f);
    setPassing(180.f);
    DeriveAttributes(3);
    EXPECT_FLOAT_EQ(a[ATTR_BEND], 10.0f);
    a[ATTR_VOLLEY] = 0.7f;
    setPassing(70.f);
    DeriveAttributes(3);
    EXPECT_FLOAT_EQ(a[ATTR_DEAD_BALL], 70.f);
}

TEST_F(MatchCoreTest, EnergyRecoveryByMinuteAndCeiling)
{
    // Standing players (at their targets) recover by the minute of the match.
    struct Case {
        int minute;
        float recovered;
    } cases[] = {{70, 0.75f}, {71, 0.5f}, {77, 0.5f}, {78, 0.25f}};
    for (const Case& c : cases) {
        Minute = c.minute;
        MatchPlayers[2].energy = 60.f;
        // UseEnergy takes a begin and end pitch index; 0 to SIDE_SIZE is the home side.
        UseEnergy(0, SIDE_SIZE);
        EXPECT_FLOAT_EQ(MatchPlayers[2].energy, 60.f + c.recovered) << "minute " << c.minute;
    }
    // A player with a run ordered loses 1, never below 0.
    MatchPlayers[3].moveTarget.x += 5.f;
    MatchPlayers[3].energy = 0.5f;
    UseEnergy(0, SIDE_SIZE);
    // 0.5 minus the run's cost of 1 would be negative, so energy stops at 0.
    EXPECT_FLOAT_EQ(MatchPlayers[3].energy, 0.f);
    // An injured player never shows more than his ceiling.
    MatchPlayers[4].energyCeiling = 10.f;
    MatchPlayers[4].energy = 9.9f;
    for (int turn = 0; turn < 50; ++turn) UseEnergy(0, SIDE_SIZE);
    EXPECT_FLOAT_EQ(MatchPlayers[4].energy, 10.f);
    // Player 5 also recovers each turn yet stays at 100, the ceiling of a fit player.
    EXPECT_FLOAT_EQ(MatchPlayers[5].energy, 100.f);
}

TEST_F(MatchCoreTest, EnergyInStoppagesAndMinuteDrain)
{
    MatchStopState = STOP_THROW_IN;
    Minute = 10;
    StoppageTurns = 4;
    MatchPlayers[12].energy = 50.f;
    MatchPlayers[12].moveTarget.x += 3.f;  // moving or not, everyone recovers in a stoppage
    UseEnergy(SIDE_SIZE, PLAYER_COUNT);
    // In a stoppage at minute 10 everyone gains 1.5; at minute 80 only 0.5 (51.5 to 52).
    EXPECT_FLOAT_EQ(MatchPlayers[12].energy, 51.5f);
    Minute = 80;
    UseEnergy(SIDE_SIZE, PLAYER_COUNT);
    EXPECT_FLOAT_EQ(MatchPlayers[12].energy, 52.f);
    StoppageTurns = 5;
    UseEnergy(SIDE_SIZE, PLAYER_COUNT);
    // With StoppageTurns at 5 the stoppage gives nothing more, so 52 stays 52.
    EXPECT_FLOAT_EQ(MatchPlayers[12].energy, 52.f);

    MatchPlayers[0].energy = 0.4f;
    EnergyMinuteDrain(0, PLAYER_COUNT);
    // The minute drain takes 1 (52 to 51) and stops the low player at 0, not -0.6.
    EXPECT_FLOAT_EQ(MatchPlayers[0].energy, 0.f);
    EXPECT_FLOAT_EQ(MatchPlayers[12].energy, 51.f);
    EnergyMinuteDrain(-5, 99);  // a hostile range stays inside the table
}

TEST(Squads, SeasonTotalsAddLastMatchAndCountStarters)
{
    CreateDefaultSquads();
    SquadPlayer& starter = TeamSquads[0].players[4];
    SquadPlayer& sub = TeamSquads[1].players[13];
    starter.lastMatch.goalsScored = 2;
    starter.lastMatch.passAttempts[1] = 5;
    starter.lastMatch.timeOnBall = 12.5f;
    starter.career.goalsScored = 3;
    sub.lastMatch.tacklesWon = 1;
    // The sub's game is already counted, so accumulation must not add another; the starter, in
    // slot 4, goes from 0 to 1.
    sub.gamesPlayed = 1;  // counted by the substitution
    AccumulateSeasonStats();
    EXPECT_EQ(starter.career.goalsScored, 5);
    EXPECT_EQ(starter.career.passAttempts[1], 5);
    EXPECT_FLOAT_EQ(starter.career.timeOnBall, 12.5f);
    EXPECT_EQ(starter.gamesPlayed, 1);
    EXPECT_EQ(starter.lastMatch.goalsScored, 2) << "the last match stays for the statistics screen";
    EXPECT_EQ(sub.gamesPlayed, 1);
    EXPECT_EQ(sub.career.tacklesWon, 1);

    // Each of the fifteen counters, given a value of its own, lands in its own career column.
    CreateDefaultSquads();
    SquadPlayer& p = TeamSquads[1].players[7];
    SquadStats& m = p.lastMatch;
    // Powers of two, so any counter added to the wrong column, or twice, shows as a wrong value
    // below.
    m.tacklesWon = 1, m.tackleAttemptsLost = 2, m.haveBeenTackled = 4, m.preventedBeingTackled = 8;
    m.foulsDone = 16, m.haveBeenFouled = 32;
    m.passAttempts[0] = 64, m.passAttempts[1] = 128, m.passAttempts[2] = 256;
    m.goodPasses[0] = 512, m.goodPasses[1] = 1024, m.goodPasses[2] = 2048;
    m.attemptsOnGoal = 4096, m.goalsScored = 8192, m.timeOnBall = 0.5f;
    AccumulateSeasonStats();
    const SquadStats& c = p.career;
    EXPECT_EQ(c.tacklesWon, 1);
    EXPECT_EQ(c.tackleAttemptsLost, 2);
    EXPECT_EQ(c.haveBeenTackled, 4);
    EXPECT_EQ(c.preventedBeingTackled, 8);
    EXPECT_EQ(c.foulsDone, 16);
    EXPECT_EQ(c.haveBeenFouled, 32);
    EXPECT_EQ(c.passAttempts[0], 64);
    EXPECT_EQ(c.passAttempts[1], 128);
    EXPECT_EQ(c.passAttempts[2], 256);
    EXPECT_EQ(c.goodPasses[0], 512);
    EXPECT_EQ(c.goodPasses[1], 1024);
    EXPECT_EQ(c.goodPasses[2], 2048);
    EXPECT_EQ(c.attemptsOnGoal, 4096);
    EXPECT_EQ(c.goalsScored, 8192);
    EXPECT_FLOAT_EQ(c.timeOnBall, 0.5f);
}

}  // namespace
