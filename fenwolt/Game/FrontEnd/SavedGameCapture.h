// The game's state into a saved game's record and back: Capture copies the match, the
// competition and the settings out of the game's globals (the poses out of the instances the
// records name); Apply puts a checked record back, over the scene that is loaded.
#pragma once

#include "fenwolt/Game/FrontEnd/SaveFormat.h"

#include <cstdint>

void CaptureSavedGame(SavedGameState& state, int32_t slot, const char* timeText);
void ApplySavedGame(const SavedGameState& state);
