#include "fenwolt/Game/Match/MatchScreen.h"

#include "fenwolt/Game/Engine/Camera.h"
#include "fenwolt/Game/FrontEnd/Options.h"
#include "fenwolt/Game/GameApp.h"
#include "fenwolt/Game/Match/MatchScreenInternal.h"
#include "fenwolt/Game/Match/TurnEngine.h"
#include "fenwolt/Game/Network/NetState.h"

#include <cmath>

using namespace matchgeo;
using namespace matchscreen;

D3DVECTOR WantedCameraEye{0, 0, 0}, WantedCameraTarget{0, 0, 0};

// The match camera's one set of limits, which every camera key, preset and ease keeps to: the
// look-at point over the pitch and its margins (twice the centre spot), at most a lofted ball's
// height; the eye no lower than 2.0, under the lowest of the match's own views (2.7 over the
// pitch) so that the zoom and the eye-height keys still go down from there, and no higher than
// the whole pitch needs; a zoom from close up to the whole pitch; and a view no steeper than 70
// degrees, so that an eye close over a player does not swing round him as he moves.
void matchscreen::SetPitchCameraBounds()
{
    FieldCamera.FieldLength = 2.0f * CENTRE_X;
    FieldCamera.FieldWidth = 2.0f * CENTRE_Z;
    FieldCamera.MaxTargetHeight = 20.0f;
    FieldCamera.MinEyeHeight = 2.0f;
    FieldCamera.MaxEyeHeight = 60.0f;
    FieldCamera.MinDistance = 2.0f;
    FieldCamera.MaxDistance = 70.0f;
    FieldCamera.MaxViewPitch = 70.0f * PI / 180.0f;
    FieldCamera.Bounded = true;
}

namespace {
// The view as chosen: the wanted eye's offset from the wanted look-at point.
D3DVECTOR ChosenView()
{
    if (!IsFinite(WantedCameraEye) || !IsFinite(WantedCameraTarget)) KeepCameraWhereItIs();
    return D3DVECTOR{WantedCameraEye.x - WantedCameraTarget.x, WantedCameraEye.y - WantedCameraTarget.y,
                     WantedCameraEye.z - WantedCameraTarget.z};
}
}  // namespace

void matchscreen::SetWantedKickOffCamera()
{
    WantedCameraTarget = CENTRE_SPOT;
    WantedCameraEye = Add(CENTRE_SPOT, Options.BeginnersCamera ? BEGINNERS_EYE_OFFSET : EYE_OFFSET);
}

void FocusCamera(int32_t target)
{
    const ModelInstance* ball = BallModel();
    const ModelInstance* m = target == BALL_TARGET ? ball : PlayerModel(target);
    if (!m) return;
    // In a network game the camera does not follow the other computer's players while it plans.
    if (IsNetworkGame() && IsPlayerIndex(target) && IsMovingSidePlayer(target) && !IsLocalSideToPlan(TurnPhase)) return;
    const D3DVECTOR look = m->Position;
    // The view kept is the chosen one, not the camera's present offset: halfway through an ease,
    // or drawn in against the stands, that is shorter and steeper, and every focus taken from it
    // would close in further.
    const D3DVECTOR view = ChosenView();
    D3DVECTOR eye{look.x + view.x, look.y + view.y, look.z + view.z};
    if (eye.y < look.y) eye.y = look.y + 25.0f;
    if (!Options.BeginnersCamera && MatchStopState != STOP_KICK_OFF && IsPlayerIndex(target) && ball &&
        BallHolder != target + 1 && !(m->Position.x == ball->Position.x && m->Position.z == ball->Position.z)) {
        float ux = 0.f, uz = 0.f;
        const float distance = std::fmax(std::hypot(view.x, view.z), 2.3f);
        // The eye keeps its height over what it looks at, as the ball's offset does: measured
        // from the ground, every switch from a ball in the air to a player would add the ball's
        // height to the eye's, turn after turn.
        if (GroundDirection(ball->Position, m->Position, ux, uz))
            eye = D3DVECTOR{look.x + ux * distance, look.y + view.y, look.z + uz * distance};
    }
    if (!IsFinite(look) || !IsFinite(eye)) return;
    WantedCameraTarget = look;
    WantedCameraEye = eye;
}

// One step of the eye's offset from the look-at point toward the goal's offset, over a sphere
// about the point: its heading about the vertical and its angle over the horizontal each turn by
// at most `step` along their circles and never faster than the orbit keys turn it (half a turn a
// second), and its distance moves by at most `step`. A view drawn in at the stands along its line
// of sight keeps its angle all the way. Exactly the goal once all three are there.
static D3DVECTOR SwungOffset(const D3DVECTOR& from, const D3DVECTOR& toward, float step, float seconds)
{
    const float ground = std::hypot(from.x, from.z), distance = std::hypot(ground, from.y);
    const float goalGround = std::hypot(toward.x, toward.z), goalDistance = std::hypot(goalGround, toward.y);
    const float heading = std::atan2(from.z, from.x), pitch = std::atan2(from.y, ground);
    const float acrossHeading = WrapAngle(std::atan2(toward.z, toward.x) - heading);
    const float acrossPitch = std::atan2(toward.y, goalGround) - pitch;
    auto most = [step, seconds](float radius) { return std::fmin(radius > 1e-4f ? step / radius : PI, PI * seconds); };
    const float mostHeading = most(ground), mostPitch = most(distance);
    const float reach = distance + std::fmax(-step, std::fmin(step, goalDistance - distance));
    if (std::fabs(acrossHeading) <= mostHeading && std::fabs(acrossPitch) <= mostPitch && reach == goalDistance)
        return toward;
    const float h = heading + std::fmax(-mostHeading, std::fmin(mostHeading, acrossHeading));
    const float p = pitch + std::fmax(-mostPitch, std::fmin(mostPitch, acrossPitch));
    return D3DVECTOR{std::cos(h) * std::cos(p) * reach, std::sin(p) * reach, std::sin(h) * std::cos(p) * reach};
}

void UpdateCamera()
{
    if (!IsFinite(WantedCameraEye) || !IsFinite(WantedCameraTarget)) KeepCameraWhereItIs();
    // Whatever the ball or the player followed does, the camera eases to the chosen view kept
    // over the pitch with its eye in the stadium's bowl; the wanted camera itself stays as chosen.
    D3DVECTOR goalEye = WantedCameraEye, goalTarget = WantedCameraTarget;
    KeepCameraInBounds(goalEye, goalTarget);
    const float speed = (Options.FollowBallAtEndTurn && !Options.BeginnersCamera) ? 20.0f : 10.0f;
    const float seconds = MatchStepSeconds();
    const float step = speed * seconds;
    // The look-at point goes straight to its goal; the eye keeps to it, going round it and in or
    // out toward the goal's offset. A move between two places seen alike keeps the view all the
    // way, and the eye never passes over the point it looks at, where the view would spin.
    const D3DVECTOR offset{CameraEye.x - CameraTarget.x, CameraEye.y - CameraTarget.y, CameraEye.z - CameraTarget.z};
    const D3DVECTOR goalOffset{goalEye.x - goalTarget.x, goalEye.y - goalTarget.y, goalEye.z - goalTarget.z};
    const float d = SpaceDistance(goalTarget, CameraTarget);
    if (d <= step || d < 0.0001f) {
        CameraTarget = goalTarget;
    } else {
        const float k = step / d;
        CameraTarget = D3DVECTOR{CameraTarget.x + (goalTarget.x - CameraTarget.x) * k,
                                 CameraTarget.y + (goalTarget.y - CameraTarget.y) * k,
                                 CameraTarget.z + (goalTarget.z - CameraTarget.z) * k};
    }
    const D3DVECTOR swung = SwungOffset(offset, goalOffset, step, seconds);
    const bool arrived = CameraTarget.x == goalTarget.x && CameraTarget.y == goalTarget.y &&
        CameraTarget.z == goalTarget.z && swung.x == goalOffset.x && swung.y == goalOffset.y && swung.z == goalOffset.z;
    CameraEye =
        arrived ? goalEye : D3DVECTOR{CameraTarget.x + swung.x, CameraTarget.y + swung.y, CameraTarget.z + swung.z};
    KeepCameraInBounds(CameraEye, CameraTarget);
}

void KeepCameraWhereItIs()
{
    WantedCameraEye = CameraEye;
    WantedCameraTarget = CameraTarget;
}

void KeepCameraLookingWhereItIs()
{
    const D3DVECTOR view = ChosenView();
    WantedCameraTarget = CameraTarget;
    WantedCameraEye = D3DVECTOR{CameraTarget.x + view.x, CameraTarget.y + view.y, CameraTarget.z + view.z};
}

void CameraBehindPlayer(int32_t player)
{
    const ModelInstance* m = PlayerModel(player);
    if (!m) return;
    SelectedPlayer = player;
    const float h = m->Rotation.y;
    WantedCameraTarget = m->Position;
    WantedCameraEye =
        D3DVECTOR{m->Position.x + 10.f * std::sin(h), m->Position.y + 3.f, m->Position.z + 10.f * std::cos(h)};
}

void SetCameraHeading(int32_t player, uint32_t key)
{
    const ModelInstance* m = PlayerModel(player);
    if (!m) return;
    float heading;
    switch (key) {
    case VK_UP: heading = PI; break;
    case VK_RIGHT: heading = HALF_PI; break;
    case VK_DOWN: heading = 0.f; break;
    case VK_LEFT: heading = 3.f * HALF_PI; break;
    default: return;
    }
    const float away = Options.BeginnersCamera ? 17.f : 11.f;
    const float up = Options.BeginnersCamera ? 17.f : 2.7f;
    WantedCameraTarget = m->Position;
    WantedCameraEye = D3DVECTOR{m->Position.x + away * std::sin(heading), m->Position.y + up,
                                m->Position.z + away * std::cos(heading)};
}
