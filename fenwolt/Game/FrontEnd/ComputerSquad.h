// The computer's squad before a match against it: one of six variants of the 4-4-2 as its
// formation, then its budget spent on its starters by fixed priorities.
#pragma once

#include <cstddef>
#include <cstdint>

// One step of the spending: the ability raised once for every starter of the role.
struct AutoSpendStep {
    int32_t role;
    int32_t attribute;
};
struct AutoSpendPhase {
    const AutoSpendStep* steps;
    size_t count;
};
// The three phases, in the order they are spent; each is repeated while it spends something.
constexpr int32_t AUTO_SPEND_PHASE_COUNT = 3;
extern const AutoSpendPhase AutoSpendPhases[AUTO_SPEND_PHASE_COUNT];

// The computer's formation: the 4-4-2 with one of six variants, kept on the pitch.
void SetComputerFormation(int32_t team);
// Spends the team's budget on its starters in three phases of fixed priorities.
void AutoSpend(int32_t team);
