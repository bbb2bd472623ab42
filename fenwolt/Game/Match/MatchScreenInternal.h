// What the match screen's own files share and nothing else includes: the kick-off view, the
// helpers the scene load, the input, the camera and the step each use, and the chat entry's
// last key. MatchScreen.cpp builds the screen and runs its step and kick-offs, MatchScene.cpp
// loads the pitch and its instances, MatchInput.cpp answers clicks and keys, MatchCamera.cpp
// eases the camera to the chosen view.
#pragma once

#include "fenwolt/Game/Engine/EngineTables.h"
#include "fenwolt/Game/Match/MatchHelpers.h"

#include <cstdint>

namespace matchscreen {

// Where the camera looks at a kick-off, and the eye's offset from there in the normal and the
// beginner's view.
inline const D3DVECTOR CENTRE_SPOT{CENTRE_X, 0.f, CENTRE_Z};
inline const D3DVECTOR EYE_OFFSET{-13.0f, 2.7f, 0.f};
inline const D3DVECTOR BEGINNERS_EYE_OFFSET{0.f, 31.0f, -31.0f};

inline D3DVECTOR Add(const D3DVECTOR& a, const D3DVECTOR& b) { return D3DVECTOR{a.x + b.x, a.y + b.y, a.z + b.z}; }

// The chat entry has just ended: the key that ended it (Return sends, Esc throws the line away)
// comes to the match next and is the entry's, not a key of the match.
extern bool ChatJustEnded;

// A model instance out of the picture (it keeps its place).
void Hide(int32_t model);
// Ball at rest where it lies: aim, destination and track on it, no loft or bend.
void SettleBallOnItself();
// The field camera's bounds over this pitch (MatchCamera.cpp).
void SetPitchCameraBounds();
// The wanted camera of a kick-off: the chosen view over the centre spot.
void SetWantedKickOffCamera();

}  // namespace matchscreen
