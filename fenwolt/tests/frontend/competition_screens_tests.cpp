// The set-up and result screens driven as a player would: the game-type menu, the exhibition's
// values and budgets, the league's season and its end, and the editor's presses.
#include "fenwolt/Game/FrontEnd/Competition.h"
#include "fenwolt/Game/FrontEnd/League.h"
#include "fenwolt/Game/FrontEnd/SquadEditor.h"
#include "fenwolt/Game/Match/MatchRecords.h"
#include "fenwolt/Game/Screens.h"
#include "fenwolt/tests/frontend/state_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

class CompetitionScreens : public FrontEndAppTest {};

// Sprite 134 is the two-computer entry. Whether dat/multi.dat exists is read each time the screen
// is set, so the screen is set again once the file has been made.
TEST_F(CompetitionScreens, TheTwoComputerEntryNeedsTheMultiSwitch)
{
    // The file is removed first, so the hidden and inactive checks do not depend on what the
    // fixture's folder already holds.
    std::filesystem::remove(dir.Path() / "dat" / "multi.dat");
    SetScreen(ScreenId::GameType);
    EXPECT_FALSE(SpriteVisible(134));
    EXPECT_FALSE(SpriteActive(134));
    // The temporary stream leaves an empty file. Only its presence is checked, not its contents.
    std::ofstream(dir.Path() / "dat" / "multi.dat");
    SetScreen(ScreenId::GameType);
    EXPECT_TRUE(SpriteActive(134));
    // Sprite 131 leads to the cup set-up with the cup mode chosen and its round counter at 0.
    ClickSprite(131);
    EXPECT_EQ(CurrentScreenId, (int)ScreenId::CupSetup);
    EXPECT_EQ(Competition.gameMode, MODE_CUP);
    EXPECT_EQ(Competition.cupRound, 0);
}

// The values wrap both ways. A left press on 45 minutes gives 3, and a right press on 3 gives 45
// again. The managers count goes 1, 2, 1.
TEST_F(CompetitionScreens, ExhibitionValuesWrapAndDifficultySplitsThePoints)
{
    SetScreen(ScreenId::ExhibitionSetup);
    EXPECT_EQ(SpriteText(30), "45");
    ClickSprite(30);
    EXPECT_EQ(MatchSetup.minutesPerHalf, 3);
    EXPECT_EQ(SpriteText(30), "3");
    ClickSprite(30, false);
    EXPECT_EQ(MatchSetup.minutesPerHalf, 45);
    ClickSprite(32, false);
    EXPECT_EQ(MatchSetup.difficulty, 10);
    ClickSprite(33);
    EXPECT_EQ(MatchSetup.managers, 2);
    ClickSprite(33);
    EXPECT_EQ(MatchSetup.managers, 1);
    ClickSprite(31);
    EXPECT_EQ(SpriteText(31), "Off");
    ClickSprite(31, false);
    EXPECT_EQ(SpriteText(31), "Off") << "a right press does not toggle";

    // START splits the 1000 points by difficulty. At 10, the value the right press left, home gets
    // 0 and the computer 1000. At 0 the split is the other way round.
    ClickSprite(199);
    EXPECT_EQ(CurrentScreenId, (int)ScreenId::TeamDetails);
    EXPECT_EQ(Competition.pointsToSpend[0], 0);
    EXPECT_EQ(Competition.pointsToSpend[1], 1000);
    // The difficulty is set directly, and the screen is set again so that START reads the new
    // value.
    MatchSetup.difficulty = 0;
    SetScreen(ScreenId::ExhibitionSetup);
    ClickSprite(199);
    EXPECT_EQ(Competition.pointsToSpend[0], 1000);
    EXPECT_EQ(Competition.pointsToSpend[1], 0);
}

TEST_F(CompetitionScreens, ExhibitionResultNamesTheWinnerOrADraw)
{
    MakeDefaultSquads();
    HomeGoals = AwayGoals = 0;
    SetScreen(ScreenId::ExhibitionResult);
    EXPECT_EQ(SpriteText(31), "A draw.");
    EXPECT_EQ(SpriteText(197), "Team Stats");
    // With one manager, sprite 198 is hidden. With two it is shown, and it opens the away
    // manager's statistics, so currentManager becomes 1.
    EXPECT_FALSE(SpriteVisible(198));
    AwayGoals = 3;
    MatchSetup.managers = 2;
    SetScreen(ScreenId::ExhibitionResult);
    EXPECT_EQ(SpriteText(31), "Victory for AwayTeam.");
    // Sprites 11 and 21 show the home and away goals.
    EXPECT_EQ(SpriteText(11), "0");
    EXPECT_EQ(SpriteText(21), "3");
    ClickSprite(198);
    EXPECT_EQ(CurrentScreenId, (int)ScreenId::TeamStats);
    EXPECT_EQ(Competition.currentManager, 1);
}

TEST_F(CompetitionScreens, TheSeasonRunsHomeAndAwayAndEndsAfterThirtyMatches)
{
    Competition.gameMode = MODE_LEAGUE;
    SetScreen(ScreenId::LeagueSetup);
    EXPECT_EQ(SpriteText(26), "Home Against:");
    EXPECT_EQ(SpriteText(21), "Match No: 1");
    EXPECT_TRUE(SpriteVisible(32));
    // The opponent named TeamNames[1] is in row 1 before the result and in row 2 after the 2-0
    // win.
    EXPECT_EQ(std::string(TeamNames[1]), std::string(League.rows[1].name));
    HomeGoals = 2;
    AwayGoals = 0;
    SetScreen(ScreenId::LeagueResult);
    EXPECT_EQ(SpriteText(31), "A win for HomeTeam.");
    ClickSprite(199);
    EXPECT_EQ(CurrentScreenId, (int)ScreenId::LeagueSetup);
    EXPECT_EQ(Competition.leagueMatch, 1);
    EXPECT_EQ(SpriteText(26), "Away Against:");
    EXPECT_FALSE(SpriteVisible(32)) << "the difficulty is chosen once a season";
    // Row 0 is the player's team, and the win gives it 3 points.
    EXPECT_EQ(League.rows[0].points, 3);
    EXPECT_EQ(std::string(TeamNames[1]), std::string(League.rows[2].name));

    // The counter is set straight to 30 to reach the end of the season without playing the
    // matches.
    Competition.leagueMatch = 30;
    SetScreen(ScreenId::LeagueSetup);
    EXPECT_EQ(SpriteText(21), "END OF SEASON");
    EXPECT_FALSE(SpriteVisible(199));
    EXPECT_TRUE(SpriteActive(200));
    // After this click the screen stays LeagueSetup.
    LeftClick(400, 196);
    EXPECT_EQ(CurrentScreenId, (int)ScreenId::LeagueSetup);
}

TEST_F(CompetitionScreens, EditorPressesBuyAndSellOnlyWhileSwappingIsAllowed)
{
    MakeDefaultSquads();
    Competition.pointsToSpend[0] = 0;
    SetScreen(ScreenId::TeamDetails);
    // Sprite 361 shows the goalkeeper's tackling value.
    const unsigned keeperTackling = 361;
    EXPECT_EQ(SpriteText(keeperTackling), "80");
    ClickSprite(keeperTackling);
    EXPECT_EQ(SpriteText(keeperTackling), "80") << "nothing to spend";
    // With swapping allowed, a right press lowers the value by 5 (80 to 75) and gives the 5 points
    // back.
    ClickSprite(keeperTackling, false);
    EXPECT_EQ(SpriteText(keeperTackling), "75");
    EXPECT_EQ(Competition.pointsToSpend[0], 5);
    // Once swapping is locked, the left press still buys (75 to 80, spending the 5), but the right
    // press no longer sells.
    MatchSetup.abilitySwapLocked = 1;
    ClickSprite(keeperTackling);
    EXPECT_EQ(SpriteText(keeperTackling), "80");
    ClickSprite(keeperTackling, false);
    EXPECT_EQ(SpriteText(keeperTackling), "80") << "with swapping off bought points stay bought";
    EXPECT_EQ(Competition.pointsToSpend[0], 0);

    // A marker picked, then the pitch: the player moves and takes the role of the place.
    ClickSprite(701 + 3);
    // Marker sprites start at 701, and SelectedMarker counts from 1, so sprite 704 selects marker
    // 4, which moves player 3.
    EXPECT_EQ(SelectedMarker, 4);
    LeftClick(200, 585);
    EXPECT_EQ(TeamSquads[0].players[3].role, ROLE_ATT);
    // Label sprite 261 + 3 belongs to player 3 and now shows the role of the place clicked.
    EXPECT_EQ(SpriteText(261 + 3), "AL");
    // Two managers: the home manager's START hands the screen to the away manager.
    MatchSetup.managers = 2;
    ClickSprite(199);
    EXPECT_EQ(CurrentScreenId, (int)ScreenId::TeamDetails);
    EXPECT_EQ(Competition.currentManager, 1);
    // Sprite 241 now shows the away squad's first player.
    EXPECT_EQ(SpriteText(241), std::string(TeamSquads[1].players[0].name));
}
