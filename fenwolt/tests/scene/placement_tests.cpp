/*
 * These tests check the placement-list loader against a fake instance table that is reached
 * through the creation and free hooks. SetUp points the hooks at the fixture's 8-slot table, and
 * TearDown clears them. Record writes one 31-field line, and the tests feed the loader several of
 * them. The checks cover field mapping, separators, the reload of kind-11 instances, failures and
 * number parsing.
 */
#include "fenwolt/Game/Engine/PlacementLists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A stand-in instance table: creation takes the first free slot, as the game's does.
ModelInstance* g_table = nullptr;
int g_tableSize = 0;
std::vector<std::string> g_created;
std::vector<float> g_scales;

// The fake hook fails for "missing.x" and when no slot is free. Otherwise it resets the first free
// slot, keeps only the x position, and records the mesh name and scale in the order of creation.
int CreateIn(const char* mesh, const char*, float x, float, float, float, float, float, float scale)
{
    if (std::strcmp(mesh, "missing.x") == 0) return INSTANCE_NONE;
    for (int i = 0; i < g_tableSize; ++i) {
        if (g_table[i].InUse) continue;
        g_table[i] = ModelInstance{};
        g_table[i].InUse = 1;
        g_table[i].Position.x = x;
        std::snprintf(g_table[i].Name, sizeof g_table[i].Name, "%s", mesh);
        g_created.push_back(mesh);
        g_scales.push_back(scale);
        return i;
    }
    return INSTANCE_NONE;
}

// Clearing Kind as well as InUse matters because the reload test counts slots by kind.
int FreeIn(int index)
{
    g_table[index].InUse = 0;
    g_table[index].Kind = 0;
    return 1;
}

// The fields are numbered from 0: the mesh is 0, the texture 1, x 2, scale 8, the translucent flag
// 11, the kind 12 and the shadow flag 13. Fields 15 to 20 hold the non-numbers "x", and fields 21
// to 30 hold 210 to 300, which become UserValues[0] to UserValues[9].
std::string Record(const std::string& mesh, int kind, const std::string& sep = ",", int shadow = 0)
{
    std::string r = mesh + sep + "tex.tga" + sep + "1.5" + sep + "2" + sep + "-3e1" + sep + "0" + sep + "1.25" + sep +
        "0" + sep + "2.5" + sep + "9" + sep + "9" + sep + "1" + sep + std::to_string(kind) + sep +
        std::to_string(shadow) + sep + "0";
    for (int i = 15; i <= 20; ++i) r += sep + "x";
    for (int i = 21; i <= 30; ++i) r += sep + std::to_string(i * 10);
    return r + "\r\n";
}

class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_table = table;
        g_tableSize = 8;
        g_created.clear();
        g_scales.clear();
        PlacementInstanceHooks hooks;
        hooks.Create = CreateIn;
        hooks.Free = FreeIn;
        SetPlacementInstanceHooks(hooks);
    }
    // Empty hooks keep later tests from writing into a fixture table that no longer exists.
    void TearDown() override { SetPlacementInstanceHooks(PlacementInstanceHooks{}); }
    // The loader returns 1 on success and 0 on failure.
    int Load(const std::string& text) { return LoadModelListInto(table, 8, text.data(), text.size()); }
    int Used()
    {
        int n = 0;
        for (auto& m : table) n += m.InUse;
        return n;
    }
    ModelInstance table[8];
};

TEST_F(PlacementTest, RecordsBecomeInstancesWithTheirFlagsAndUserValues)
{
    ASSERT_EQ(Load(Record("stand.x", 11, ",", 1)), 1);
    ASSERT_EQ(Used(), 1);
    const ModelInstance& m = table[0];
    EXPECT_EQ(m.Kind, 11);
    EXPECT_TRUE(m.Translucent);
    EXPECT_TRUE(m.CastsShadow);
    EXPECT_TRUE(m.ShadowDirty);
    EXPECT_FALSE(m.Billboard);
    EXPECT_EQ(m.UserValues[0], 210);
    EXPECT_EQ(m.UserValues[9], 300);
    EXPECT_FLOAT_EQ(m.Position.x, 1.5f);
    EXPECT_FLOAT_EQ(g_scales[0], 2.5f);
}

TEST_F(PlacementTest, LineBreaksAndRunsOfSeparatorsCarryNoMeaning)
{
    const std::string a = Record("a.x", 3) + Record("b.x", 3);
    // The second list adds blank lines and uses ",\n" as the separator, yet it must create the
    // same instances.
    const std::string b = Record("a.x", 3) + "\r\n\r\n" + Record("b.x", 3, ",\n");
    ASSERT_EQ(Load(a), 1);
    std::vector<std::string> first = g_created;
    for (auto& m : table) m = ModelInstance{};
    g_created.clear();
    ASSERT_EQ(Load(b), 1);
    EXPECT_EQ(g_created, first);
    EXPECT_EQ(table[1].UserValues[9], 300);
    // ",," is one separator: an empty texture field does not exist, so every later field moves
    // up one place and the second record lends the first its last field.
    std::string shifted = Record("c.x", 3, ",", 1) + Record("d.x", 3);
    // Turning ",tex.tga," into ",," shifts every later field up by one. The shadow value 1 lands
    // in the kind, the kind 3 lands in the translucent flag, 300 lands in UserValues[8], and d.x
    // fills UserValues[9] as 0. This leaves too few fields for a second record.
    shifted.replace(shifted.find(",tex.tga"), 8, ",");
    for (auto& m : table) m = ModelInstance{};
    g_created.clear();
    ASSERT_EQ(Load(shifted), 1);
    EXPECT_EQ(g_created, std::vector<std::string>{"c.x"});
    EXPECT_EQ(table[0].Kind, 1) << "the shadow flag's value lands in the kind";
    EXPECT_TRUE(table[0].Translucent) << "the written kind 3 now reads as the translucent flag";
    EXPECT_EQ(table[0].UserValues[8], 300);
    EXPECT_EQ(table[0].UserValues[9], 0) << "the next record's mesh name, read as a number";
}

TEST_F(PlacementTest, ReloadingFreesOnlyTheEarlierKindElevenSet)
{
    const std::string list = Record("a.x", 11) + Record("b.x", 4);
    ASSERT_EQ(Load(list), 1);
    // The second load frees the first load's kind-11 instance but not its kind-4 one, which leaves
    // one kind-11 instance and two kind-4 instances. Unloading then frees only the kind-11 one, so
    // 2 slots stay in use.
    ASSERT_EQ(Load(list), 1);
    int eleven = 0, four = 0;
    for (auto& m : table) {
        if (!m.InUse) continue;
        eleven += m.Kind == 11;
        four += m.Kind == 4;
    }
    EXPECT_EQ(eleven, 1);
    EXPECT_EQ(four, 2);
    UnloadModelListFrom(table, 8);
    EXPECT_EQ(Used(), 2);
}

TEST_F(PlacementTest, IncompleteRecordsFailedMeshesAndAFullTable)
{
    std::string list = Record("a.x", 2) + Record("missing.x", 2) + Record("b.x", 2);
    list += "c.x,tex,1,2,3";  // incomplete: ignored
    ASSERT_EQ(Load(list), 1);
    EXPECT_EQ(Used(), 2);
    std::string many;
    // There are 12 records but only 6 free slots: the table fills to 8 and the load still reports
    // success.
    for (int i = 0; i < 12; ++i) many += Record("m.x", 2);
    ASSERT_EQ(Load(many), 1);
    EXPECT_EQ(Used(), 8);
    // No way to create instances: a clear failure, nothing freed.
    SetPlacementInstanceHooks(PlacementInstanceHooks{});
    table[0].Kind = 11;
    EXPECT_EQ(Load(Record("a.x", 11)), 0);
    EXPECT_TRUE(table[0].InUse);
}

TEST_F(PlacementTest, NumbersReadFromTheirLeadingCharacters)
{
    // Only the leading characters count. An incomplete exponent is dropped, while leading spaces,
    // "nan" and hex give 0. Integers stop at the first non-digit and saturate at INT32_MAX.
    EXPECT_FLOAT_EQ(ParsePlacementFloat("12.5abc"), 12.5f);
    EXPECT_FLOAT_EQ(ParsePlacementFloat("-.5"), -0.5f);
    EXPECT_FLOAT_EQ(ParsePlacementFloat("1e3"), 1000.f);
    EXPECT_FLOAT_EQ(ParsePlacementFloat("2e"), 2.f);
    EXPECT_FLOAT_EQ(ParsePlacementFloat("abc"), 0.f);
    EXPECT_FLOAT_EQ(ParsePlacementFloat("nan"), 0.f);
    EXPECT_FLOAT_EQ(ParsePlacementFloat("0x10"), 0.f);
    EXPECT_FLOAT_EQ(ParsePlacementFloat(" 5"), 0.f);
    EXPECT_EQ(ParsePlacementInt("42.9"), 42);
    EXPECT_EQ(ParsePlacementInt("-7x"), -7);
    EXPECT_EQ(ParsePlacementInt("+"), 0);
    EXPECT_EQ(ParsePlacementInt("99999999999999999999"), INT32_MAX);
}

TEST_F(PlacementTest, LongNamesAreCutToTheRecord)
{
    const std::string name(400, 'n');
    PlacementRecord got;
    const std::string text = Record(name, 1);
    EXPECT_EQ(ParsePlacementList(
                  text.data(), text.size(),
                  [](const PlacementRecord& r, void* out) { *static_cast<PlacementRecord*>(out) = r; }, &got),
              1);
    // The 400-character name is cut to 259 characters, and the texture field after it is still
    // read correctly.
    EXPECT_EQ(std::strlen(got.MeshFile), 259u);
    EXPECT_STREQ(got.TextureFile, "tex.tga");
}

}  // namespace
