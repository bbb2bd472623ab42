// The bytes of a saved game, a team file and the ball-state message, pinned. Each is built from a
// game whose every field holds a value of its own, compared byte for byte with the image kept
// beside this file, and read back to the same values. A change of these bytes is a change of the
// file format (saves of older builds no longer load) or of the wire (two builds no longer play
// each other): an image changes only with such a change, never to make this test pass. When the
// bytes differ, the ones written are left under the build folder to compare.
#include "fenwolt/Game/FrontEnd/Competition.h"
#include "fenwolt/Game/FrontEnd/Saves.h"
#include "fenwolt/Game/GameApp.h"
#include "fenwolt/Game/Engine/Instances.h"
#include "fenwolt/Game/Match/MatchRecords.h"
#include "fenwolt/Game/Network/GameMessages.h"
#include "fenwolt/tests/frontend/state_support.h"
#include "fenwolt/tests/frontend/record_fields_support.h"
#include "platform/tests/support/file_contents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

std::filesystem::path Stamped(const std::string& name)
{
    return std::filesystem::path(SOURCE_ROOT) / "fenwolt/tests/frontend" / name;
}

// Empty when `written` is the stamped image; else where the two first part, and the written
// bytes are left in the build folder under the image's name.
std::string AgainstImage(const std::string& name, const Bytes& written)
{
    const Bytes image = FileBytes(Stamped(name));
    if (image == written) return "";
    const std::filesystem::path out = std::filesystem::path(BUILD_ROOT) / "stamped-bytes" / name;
    std::filesystem::create_directories(out.parent_path());
    if (FILE* f = std::fopen(out.string().c_str(), "wb")) {
        std::fwrite(written.data(), 1, written.size(), f);
        std::fclose(f);
    }
    const size_t common = std::min(image.size(), written.size());
    size_t at = 0;
    while (at < common && image[at] == written[at]) ++at;
    return name + ": " + std::to_string(written.size()) + " bytes written, " + std::to_string(image.size()) +
        " stamped, first apart at byte " + std::to_string(at) + " (written copy: " + out.string() + ")";
}

// Every field its own value from one running count, within the range its reader takes; `base`
// moves the whole count, so that two stamps differ in every field that has room to.
class CountStamp : public FieldVisitor {
public:
    explicit CountStamp(int32_t base) : base_(base) {}
    void Int(const std::string&, int32_t& v, int32_t low, int32_t high) override
    {
        v = low + (int32_t)((uint32_t)Next() % ((uint32_t)(high - low) + 1u));
    }
    void Choice(const std::string&, int32_t& v, std::initializer_list<int32_t> values) override
    {
        v = values.begin()[(uint32_t)Next() % values.size()];
    }
    // The two stamps' instances lie 100 apart and never meet.
    void Instance(const std::string&, int32_t& v, int32_t slot) override
    {
        Next();
        v = 100 * (1 + base_ % 2) + slot;
    }
    void Switch(const std::string&, int32_t& v) override { v = Next() % 2; }
    void Flag(const std::string&, uint8_t& v) override { v = (uint8_t)(Next() % 2); }
    // Fractions that fill the low bytes of the float, so that a byte dropped or swapped shows.
    void Float(const std::string&, float& v) override { v = (float)Next() * 0.731f + 0.0137f; }
    void FloatIn(const std::string&, float& v, float low, float high) override
    {
        v = low + (high - low) * (float)(Next() % 101) / 100.f;
    }
    void Text(const std::string&, char* v, size_t size, size_t keep) override
    {
        std::memset(v, 0, size);
        char text[32];
        std::snprintf(text, sizeof text, "T%d", Next());
        std::memcpy(v, text, std::min(std::strlen(text), std::min(keep, size - 1)));
    }
    void Bytes(const std::string&, uint8_t* v, size_t size) override
    {
        for (size_t i = 0; i < size; ++i) v[i] = (uint8_t)(Next() * 3);
    }

private:
    int32_t Next() { return base_ + count_++; }
    int32_t base_;
    int32_t count_ = 0;
};

template <class Walk>
RecordImage ImageOf(Walk walk)
{
    RecordImage image;
    walk(image);
    return image;
}

using StatePtr = std::unique_ptr<SavedGameState, void (*)(SavedGameState*)>;
StatePtr NewState() { return StatePtr(NewSavedGameState(), DeleteSavedGameState); }

constexpr char kTimeText[] = "Sat Jan 17 08:09:10 2026\n";

Bytes EncodeGame(const SavedGameState& state)
{
    auto file = std::make_unique<SavedGameFile>();
    EXPECT_TRUE(EncodeSavedGame(state, *file));
    return Bytes(file->bytes, file->bytes + SavedGameFile::kSize);
}

// The saved game's poses live in the application's instance table.
class StampedBytes : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TheAppConstructed()) {
            ConstructTheApp();
            constructedHere_ = true;
        }
        ResetFrontEndState(5);
        SetKitNames({"kita.tga", "kitb.tga", "kitc.tga", "kitd.tga"});
        MakeDefaultSquads();
    }
    void TearDown() override
    {
        if (constructedHere_) DestroyTheApp();
    }
    bool constructedHere_ = false;
};

// The fields of the ball-state message, as the globals hold them.
void WalkBallState(FieldVisitor& visit)
{
    ModelInstance* ball = InstanceAt(TheBall.model);
    ASSERT_NE(ball, nullptr);
    visit.Float("ball position x", ball->Position.x);
    visit.Float("ball position y", ball->Position.y);
    visit.Float("ball position z", ball->Position.z);
    visit.Float("ball rotation x", ball->Rotation.x);
    visit.Float("ball rotation y", ball->Rotation.y);
    visit.Float("ball rotation z", ball->Rotation.z);
    visit.Float("aimPoint.x", TheBall.aimPoint.x);
    visit.Float("aimPoint.y", TheBall.aimPoint.y);
    visit.Float("aimPoint.z", TheBall.aimPoint.z);
    visit.Float("rotation", TheBall.rotation);
    visit.Float("bendX", TheBall.bendX);
    visit.Float("loft", TheBall.loft);
    visit.Float("bendZ", TheBall.bendZ);
    for (D3DVECTOR* v : {&TheBall.destination, &TheBall.kickStart, &TheBall.groundPoint}) {
        visit.Float("point x", v->x);
        visit.Float("point y", v->y);
        visit.Float("point z", v->z);
    }
    visit.Int("bendRefMouseX", TheBall.bendRefMouseX, -100000, 100000);
    visit.Int("bendRefMouseY", TheBall.bendRefMouseY, -100000, 100000);
    visit.Int("bendMouseX", TheBall.bendMouseX, -100000, 100000);
    visit.Int("bendMouseY", TheBall.bendMouseY, -100000, 100000);
    visit.Int("ShotClass", ShotClass, 0, 2);
    visit.Flag("BallInFlight", BallInFlight);
}

}  // namespace

TEST_F(StampedBytes, ASavedGameIsWrittenAsTheStampedImageAndReadBackToItsValues)
{
    CountStamp saved(1);
    WalkSavedGame(saved);
    const RecordImage expected = ImageOf(WalkSavedGame);
    StatePtr state = NewState();
    CaptureSavedGame(*state, 7, kTimeText);
    const Bytes written = EncodeGame(*state);
    EXPECT_EQ(AgainstImage("stamped_game.sav", written), "");

    // Read back over a game whose every field holds another value, and poses no file gives.
    const Bytes image = FileBytes(Stamped("stamped_game.sav"));
    CountStamp other(2);
    WalkSavedGame(other);
    ScrubPoses();
    ASSERT_NE(ImageOf(WalkSavedGame).Differences(expected), "");
    StatePtr read = NewState();
    ASSERT_TRUE(ParseSavedGame(image.data(), image.size(), *read));
    ApplySavedGame(*read);
    EXPECT_EQ(ImageOf(WalkSavedGame).Differences(expected), "");
    SaveHeader header{};
    ASSERT_TRUE(ParseSaveHeader(image.data(), image.size(), header));
    EXPECT_STREQ(header.timeText, kTimeText);
    EXPECT_EQ(header.slot, 7);
    // What was read is written back as it was.
    EXPECT_EQ(EncodeGame(*read), image);
}

// The words a capture always gives the same value (the orders flag, the reserved word, the kick
// flag, the spare reserved words at the end) still travel from file to file as they stand.
TEST_F(StampedBytes, TheWordsACaptureFixesAreReadAndWrittenAsTheyStand)
{
    Bytes image = FileBytes(Stamped("stamped_game.sav"));
    ASSERT_EQ(image.size(), SavedGameFile::kSize);
    const auto put = [&](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) image[at + (size_t)i] = (uint8_t)((uint32_t)v >> (8 * i));
    };
    const SavedGameState& l = SavedGameLayout();
    image[SavedGameOffset(&l.ordersFlag)] = 1;
    put(SavedGameOffset(&l.reservedWord), 0x1234567);
    image[SavedGameOffset(&l.kickFlag)] = 0;
    for (int32_t word = RESERVED_MANAGER + 1; word < (int32_t)std::size(l.reserved); ++word)
        put(SavedGameOffset(&l.reserved[word]), -1000 * word - word);
    StatePtr read = NewState();
    ASSERT_TRUE(ParseSavedGame(image.data(), image.size(), *read));
    EXPECT_EQ(EncodeGame(*read), image);
}

TEST_F(StampedBytes, ATeamFileIsWrittenAsTheStampedImageAndReadBackToItsValues)
{
    TeamStagingCopy staged{};
    CountStamp saved(3);
    WalkTeam(saved, staged);
    TeamFile team{};
    std::snprintf(team.header.timeText, sizeof team.header.timeText, "%s", kTimeText);
    team.header.slot = 8;
    team.header.matchInProgress = 1;
    team.header.gameMode = MODE_LEAGUE;
    std::memcpy(team.teamName, staged.name, sizeof team.teamName);
    team.squad = staged.squad;
    team.kitChoice = staged.kitChoice;
    uint8_t bytes[TeamFile::kSize];
    ASSERT_TRUE(EncodeTeamFile(team, bytes));
    EXPECT_EQ(AgainstImage("stamped_team.tem", Bytes(bytes, bytes + sizeof bytes)), "");

    const Bytes image = FileBytes(Stamped("stamped_team.tem"));
    TeamFile read{};
    ASSERT_TRUE(ParseTeamFile(image.data(), image.size(), read));
    EXPECT_STREQ(read.header.timeText, kTimeText);
    EXPECT_EQ(read.header.slot, 8);
    EXPECT_EQ(read.header.matchInProgress, 1);
    EXPECT_EQ(read.header.gameMode, MODE_LEAGUE);
    TeamStagingCopy back{};
    std::memcpy(back.name, read.teamName, sizeof back.name);
    back.squad = read.squad;
    back.kitChoice = read.kitChoice;
    EXPECT_EQ(ImageOf([&](FieldVisitor& v) {
                  WalkTeam(v, back);
              }).Differences(ImageOf([&](FieldVisitor& v) { WalkTeam(v, staged); })),
              "");
    uint8_t again[TeamFile::kSize];
    ASSERT_TRUE(EncodeTeamFile(read, again));
    EXPECT_EQ(Bytes(again, again + sizeof again), image);
}

TEST_F(StampedBytes, TheBallStateMessageIsSentAsTheStampedImageAndReceivedToItsValues)
{
    TheBall.model = 42;
    CountStamp sent(4);
    WalkBallState(sent);
    const RecordImage expected = ImageOf(WalkBallState);
    const Bytes message = BuildGameMessage(GAME_MSGID_BALL_STATE);
    EXPECT_EQ(AgainstImage("stamped_ball_state.msg", message), "");

    const Bytes image = FileBytes(Stamped("stamped_ball_state.msg"));
    CountStamp other(5);
    WalkBallState(other);
    ASSERT_NE(ImageOf(WalkBallState).Differences(expected), "");
    const char* why = nullptr;
    ASSERT_TRUE(ValidateGameMessage(image.data(), image.size(), &why)) << why;
    ApplyGameMessage(image.data(), image.size());
    EXPECT_EQ(ImageOf(WalkBallState).Differences(expected), "");
    EXPECT_EQ(BuildGameMessage(GAME_MSGID_BALL_STATE), image);
}

// A received ball state is refused for its first unsound field, each with its own reason, and a
// refused one changes nothing.
TEST_F(StampedBytes, ABallStateWithAnUnsoundFieldIsRefusedForIt)
{
    const Bytes image = FileBytes(Stamped("stamped_ball_state.msg"));
    ASSERT_EQ(image.size(), GameMessageSize(GAME_MSGID_BALL_STATE));
    const auto refusal = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes bad = image;
        std::copy(bytes.begin(), bytes.end(), bad.begin() + (std::ptrdiff_t)at);
        const char* why = nullptr;
        if (ValidateGameMessage(bad.data(), bad.size(), &why)) return std::string("accepted");
        return std::string(why ? why : "no reason");
    };
    const std::initializer_list<uint8_t> notANumber = {0x00, 0x00, 0xc0, 0x7f};
    EXPECT_EQ(refusal(4, notANumber), "not a number") << "the first float";
    EXPECT_EQ(refusal(88, {0x00, 0x00, 0x80, 0x7f}), "not a number") << "the last float, infinite";
    EXPECT_EQ(refusal(92, notANumber), "accepted") << "a mouse word holds any value";
    EXPECT_EQ(refusal(108, {3, 0, 0, 0}), "shot class out of range");
    EXPECT_EQ(refusal(108, {0xff, 0xff, 0xff, 0xff}), "shot class out of range");
    EXPECT_EQ(refusal(112, {2}), "flight flag out of range");
    Bytes both = image;
    std::copy(notANumber.begin(), notANumber.end(), both.begin() + 40);
    both[112] = 2;
    const char* why = nullptr;
    EXPECT_FALSE(ValidateGameMessage(both.data(), both.size(), &why));
    EXPECT_STREQ(why, "not a number") << "the earlier field is named";

    TheBall.model = 42;
    CountStamp before(6);
    WalkBallState(before);
    const RecordImage kept = ImageOf(WalkBallState);
    EXPECT_EQ(ApplyGameMessage(both.data(), both.size()), 0u);
    EXPECT_EQ(ImageOf(WalkBallState).Differences(kept), "");
}
