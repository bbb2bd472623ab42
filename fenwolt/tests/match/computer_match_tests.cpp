// Whole matches against the computer without a screen: the match step runs frame by frame with
// a fixed step, a simple stand-in manager plays the home side, and the computer plays the away
// side. Every match must reach full time, every restart must be taken within a bounded number of
// turns, and nothing in the match state may become a non-number.
#include "match_rules_support.h"

#include "fenwolt/Game/FrontEnd/Competition.h"
#include "fenwolt/Game/GameApp.h"
#include "fenwolt/Game/Match/Computer.h"
#include "fenwolt/Game/Match/MatchScreen.h"
#include "fenwolt/Game/Match/Rules.h"
#include "fenwolt/Game/Match/TurnEngine.h"
#include "fenwolt/common/SharedRandom.h"
#include "fenwolt/common/Utilities.h"

using namespace rulestest;

namespace {

constexpr float FRAME = 0.05f;

bool IsRestart(int32_t state)
{
    return state == STOP_THROW_IN || state == STOP_GOAL_KICK || state == STOP_CORNER || state == STOP_OFFSIDE ||
        state == STOP_FOUL;
}

// The home manager: the ball holder passes to a team-mate, the nearest player goes for a loose
// ball (or the home side's restart), the rest keep their formation.
void PlanHomeTurn()
{
    if (KickOffPending) return;
    const D3DVECTOR ball = BallAt();
    const int32_t holder = BallHolder - 1;
    if (holder >= 0 && holder < SIDE_SIZE) {
        int32_t mate = 1 + RandomBelow(10);
        if (mate == holder) mate = mate == 10 ? 1 : mate + 1;
        AIPass(holder, mate, 1);
        return;
    }
    const bool ours = !IsRestart(MatchStopState) || RestartSide == 0;
    const int32_t chaser = FindNearestInRange(ball, 0, SIDE_SIZE);
    for (int32_t p = 0; p < SIDE_SIZE; ++p) {
        MatchPlayer& m = MatchPlayers[p];
        if (m.turnsDown > 0) continue;
        if (p == chaser && ours && holder < 0)
            m.moveTarget = D3DVECTOR{ball.x, 0.f, ball.z};
        else
            m.moveTarget = D3DVECTOR{FormationX(p), 0.f, FormationZ(p)};
    }
}

struct MatchOutcome {
    bool finished = false;
    bool finite = true;
    int32_t frames = 0;
    int32_t turns = 0;
    int32_t longestRestart = 0;  // full turns a restart waited at most
    int32_t restarts = 0;
    int32_t kicksOffSecondHalf = -1;
    int32_t goals[2] = {0, 0};
};

MatchOutcome PlayMatch(uint32_t seed, int32_t minutesPerHalf, int32_t firstKickOff)
{
    ResetMatch(seed);
    MatchSetup.minutesPerHalf = minutesPerHalf;
    MatchScreenActive = 1;
    FirstKickOffSide = firstKickOff;
    KickOffPhase = firstKickOff == 0 ? PHASE_HOME_PLANS : PHASE_AWAY_PLANS;
    StartHalfKickOff();

    MatchOutcome out;
    int32_t waited = 0;
    int32_t lastPhase = TurnPhase;
    const int32_t frameLimit = minutesPerHalf * 2 * 12 * 80 + 20000;
    while (out.frames < frameLimit) {
        TheApp.ElapsedTime = FRAME;
        if (TurnPhase == PHASE_HOME_PLANS && !GoalInProgress && MatchStopState != STOP_KICK_OFF &&
            MatchStopState != STOP_FULL_TIME) {
            PlanHomeTurn();
            EndTurnIfAllowed();
        }
        const int32_t halfBefore = Half;
        UpdateMatch();
        ++out.frames;
        if (halfBefore == 1 && Half == 2) out.kicksOffSecondHalf = KickOffPhase;
        if (!MatchStateFinite()) {
            out.finite = false;
            break;
        }
        if (TurnPhase == PHASE_HOME_PLANS && lastPhase != PHASE_HOME_PLANS) {
            ++out.turns;
            if (IsRestart(MatchStopState)) {
                if (waited == 0) ++out.restarts;
                ++waited;
                if (waited > out.longestRestart) out.longestRestart = waited;
            } else {
                waited = 0;
            }
        }
        lastPhase = TurnPhase;
        if (Half == 3) {
            out.finished = MatchStopState == STOP_FULL_TIME;
            break;
        }
    }
    out.goals[0] = HomeGoals;
    out.goals[1] = AwayGoals;
    return out;
}

TEST_F(RulesTest, WholeMatchesAgainstTheComputerEnd)
{
    int32_t totalRestarts = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        // Seeds spread over the generator's range: small seeds start it with small draws.
        const uint32_t spread = seed * 2654435761u;
        SCOPED_TRACE(seed);
        const int32_t firstKickOff = (int32_t)(seed % 2);
        const MatchOutcome m = PlayMatch(spread, 5, firstKickOff);
        EXPECT_TRUE(m.finite);
        EXPECT_TRUE(m.finished) << "stuck at " << Minute << ":" << Second << " half " << Half << " stop state "
                                << MatchStopState << " after " << m.turns << " turns";
        EXPECT_EQ(Minute, 10);
        EXPECT_EQ(Second, 0);
        // The side that did not kick off the match kicks off the second half.
        EXPECT_EQ(m.kicksOffSecondHalf, firstKickOff == 0 ? PHASE_AWAY_PLANS : PHASE_HOME_PLANS);
        // The taker may have to walk the length of the pitch first (about five units a turn), then
        // waits his turns; a restart that is never taken would stand here for hundreds.
        EXPECT_LE(m.longestRestart, 40);
        EXPECT_GE(m.goals[0], 0);
        EXPECT_GE(m.goals[1], 0);
        totalRestarts += m.restarts;
    }
    EXPECT_GT(totalRestarts, 20);
}

}  // namespace
