// The kits: the list of kit pictures found under "kit\", the defaults of a new match, and the
// steps of "<" and ">" that the squad editor and the competitions take through them. The list
// itself (KitTable) and the kit each team wears (MatchSettings) are in Competition.h.
#pragma once

#include <cstdint>

// Fills KitTable with the "kit\kit*.tga" files, sorted by name.
void ListKits();
// Home "kitbbpb.tga", away "kitwwpw.tga" when they are there; otherwise kits 0 and 1 (as far as
// there are any).
void SetDefaultKits();
// The kit after (direction +1) or before (-1) a kit, wrapping; 0 when there are no kits.
int32_t StepKitIndex(int32_t kit, int32_t direction);
// "<" / ">" for a team; the away team never lands on the home team's kit when there is another.
void StepKit(int32_t team, int32_t direction);
