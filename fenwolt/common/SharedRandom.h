// The game's random draws, and the table of them shared with the other computer that keeps a
// network match the same on both. Every draw of the match goes through RandomBelow: in a
// network game with the table in use it takes the next entry of the table the host filled and
// sent, so both computers draw the same numbers in the same order; otherwise it draws from this
// computer's own generator (the platform's C runtime sequence).
#pragma once

#include <cstdint>

constexpr int SHARED_RANDOM_COUNT = 50;
extern int32_t SharedRandomTable[SHARED_RANDOM_COUNT];
// The next entry to draw; it wraps round to the start.
extern int32_t SharedRandomIndex;
// Draws come from the table (set by the match screen in a network game).
extern bool UseSharedRandom;
// Set while a two-computer game is running (owned by the network match).
extern bool NetworkGameActive;
// The last value RandomBelow gave (the developers' statistics line shows it).
extern int32_t LastRandom;

// 0..n-1 (0 for n below 2): from the shared table while UseSharedRandom is set in a network game,
// else from this computer's own generator.
int32_t RandomBelow(int32_t n);
int32_t LocalRandomBelow(int32_t n);
int32_t SharedRandomBelow(int32_t n);
// Sends the table to the other computer once that link exists (the network game installs it;
// the table goes as the random-table game message).
typedef void (*SharedRandomTableSender)(const int32_t* table, int count);
void SetSharedRandomTableSender(SharedRandomTableSender sender);
// A new table from this computer's generator, drawn from its start and sent through the sender.
void FillSharedRandomTable();
