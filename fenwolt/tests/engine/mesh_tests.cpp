/*
 * Tests the text X-file mesh parser and the mesh and instance tables built on it. The parser tests
 * feed one triangle, in three dialects and in broken forms, straight to ParseText. The table tests
 * load files through the running app into the next MeshTable slot, then create instances from the
 * loaded meshes and check their bounds, lookups and the 2500-slot limit. The geometry tests call
 * the matrix and bounding-sphere helpers directly.
 */
#include "fenwolt/Game/Engine/Instances.h"
#include "engine_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {
// One triangle in the plain dialect: three vertices, one face, two normals shared through the
// normal face 0, 1, 1, and one texture coordinate pair per vertex; the other two texts differ only
// in headers, comments and spacing.
const char* kPlain = "xof 0302txt 0032\n"
                     "Mesh tri {\n"
                     " 3;\n"
                     " 0.0;0.0;0.0;,\n"
                     " 1.5;0.0;0.0;,\n"
                     " 0.0;-2.0;0.25;;\n"
                     " 1;\n"
                     " 3;0,1,2;;\n"
                     " MeshNormals {\n"
                     "  2;\n"
                     "  0.0;0.0;-1.0;,\n"
                     "  0.0;1.0;0.0;;\n"
                     "  1;\n"
                     "  3;0,1,1;;\n"
                     " }\n"
                     " MeshTextureCoords {\n"
                     "  3;\n"
                     "  0.0;0.0;,\n"
                     "  1.0;0.0;,\n"
                     "  0.0;1.0;;\n"
                     " }\n"
                     "}\n";

// The same triangle with a template and a Header, and comments after the counts.
const char* kPolyTrans = "xof 0302txt 0032\n"
                         "template Header { <3D82AB43-62DA-11cf-AB39-0020AF71E433> WORD major; }\n"
                         "// exported by PolyTrans\n"
                         "Header { 1; 0; 1; }\n"
                         "Mesh tri {\n"
                         " 3; // vertices\n"
                         " 0.0;0.0;0.0;,\n"
                         " 1.5;0.0;0.0;,\n"
                         " 0.0;-2.0;0.25;;\n"
                         " 1; // faces\n"
                         " 3;0,1,2;;\n"
                         " MeshNormals {\n"
                         "  2; // normals\n"
                         "  0.0;0.0;-1.0;,\n"
                         "  0.0;1.0;0.0;;\n"
                         "  1; // faces\n"
                         "  3;0,1,1;;\n"
                         " }\n"
                         " MeshTextureCoords {\n"
                         "  3; // texture coords\n"
                         "  0.0;0.0;,\n"
                         "  1.0;0.0;,\n"
                         "  0.0;1.0;;\n"
                         " }\n"
                         "}\n";

// Marked by LWS2X near the start, with a shorter template and uneven indentation that the parser
// must skip.
const char* kLws2x = "xof 0302txt 0032\n"
                     "// LWS2X\n"
                     "template Header { <3D82AB43-62DA-11cf-AB39-0020AF71E433> }\n"
                     "Header { 1; 0; 1; }\n"
                     "Mesh tri {\n"
                     " 3;\n"
                     "    0.0;0.0;0.0;,\n"
                     " 1.5;0.0;0.0;,\n"
                     " 0.0;-2.0;0.25;;\n"
                     " 1;\n"
                     "    3;0,1,2;;\n"
                     " MeshNormals {\n"
                     "  2;\n"
                     "  0.0;0.0;-1.0;,\n"
                     "  0.0;1.0;0.0;;\n"
                     "  1;\n"
                     "  3;0,1,1;;\n"
                     " }\n"
                     " MeshTextureCoords {\n"
                     " 3;\n"
                     "          0.0;0.0;,\n"
                     "  1.0;0.0;,\n"
                     "  0.0;1.0;;\n"
                     " }\n"
                     "}\n";

// The values every dialect must agree on; a failed ASSERT returns from this helper only, and the
// caller goes on with the next text.
void ExpectTriangle(const XFileMesh& m)
{
    ASSERT_EQ(m.VertexCount, 3);
    ASSERT_EQ(m.IndexCount, 3);
    EXPECT_FLOAT_EQ(m.Vertices[1].x, 1.5f);
    EXPECT_FLOAT_EQ(m.Vertices[2].y, -2.0f);
    EXPECT_FLOAT_EQ(m.Vertices[2].z, 0.25f);
    EXPECT_FLOAT_EQ(m.Vertices[1].tu, 1.0f);
    EXPECT_FLOAT_EQ(m.Vertices[2].tv, 1.0f);
    EXPECT_EQ(m.Indices[0], 0);
    EXPECT_EQ(m.Indices[2], 2);
    // Vertex 0 takes normal 0; vertices 1 and 2 normal 1.
    EXPECT_FLOAT_EQ(m.Vertices[0].nz, -1.0f);
    EXPECT_FLOAT_EQ(m.Vertices[1].ny, 1.0f);
    EXPECT_FLOAT_EQ(m.Vertices[2].ny, 1.0f);
}

// Returns 1 when the text parses and 0 when it fails, as every call below expects.
int Parse(XFileMesh& m, const std::string& text) { return m.ParseText(text.data(), text.size(), "test.x"); }
}  // namespace

TEST(XFileParse, ThreeDialectsReadTheSameTriangle)
{
    // Each text gets a fresh mesh, so no state carries over between dialects.
    for (const char* text : {kPlain, kPolyTrans, kLws2x}) {
        XFileMesh m;
        ASSERT_EQ(Parse(m, text), 1) << text;
        ExpectTriangle(m);
    }
}

TEST(XFileParse, HeaderRulesOfTheMarkedDialects)
{
    XFileMesh m;
    // A marked file without its second Header fails; the plain dialect needs none.
    std::string oneHeader = kPolyTrans;
    // Removing the template's name leaves a single Header word, the one before { 1; 0; 1; }.
    oneHeader.erase(oneHeader.find("template Header"), std::string("template Header").size());
    EXPECT_EQ(Parse(m, oneHeader), 0);
    EXPECT_EQ(m.VertexCount, 0);
    // The marker counts only within the first 51 bytes: further on, the file is plain.
    std::string late = std::string("xof 0302txt 0032\n") + std::string(40, ' ') + "LWS2X\n" + (kPlain + 17);
    ASSERT_GE(late.find("LWS2X"), 51u);
    ASSERT_EQ(Parse(m, late), 1);
    ExpectTriangle(m);
}

TEST(XFileParse, PolygonsUseTheirFirstThreeCornersAndTheNextFaceStaysInStep)
{
    std::string text = kPlain;
    // Two faces: a quad 0, 1, 2, 0 whose fourth corner must be skipped, then a triangle 2, 1, 0;
    // the normal faces take the same shape.
    text.replace(text.find(" 1;\n 3;0,1,2;;"), std::string(" 1;\n 3;0,1,2;;").size(), " 2;\n 4;0,1,2,0;,\n 3;2,1,0;;");
    text.replace(text.find("  1;\n  3;0,1,1;;"), std::string("  1;\n  3;0,1,1;;").size(),
                 "  2;\n  4;0,1,1,1;,\n  3;1,1,0;;");
    XFileMesh m;
    ASSERT_EQ(Parse(m, text), 1);
    // Each face yields three indices, giving 6; indices 3..5 are the second face 2, 1, 0, which
    // would shift if the quad's extra corner were read as the next count.
    ASSERT_EQ(m.IndexCount, 6);
    EXPECT_EQ(m.Indices[3], 2);
    EXPECT_EQ(m.Indices[5], 0);
    // The last corner naming vertex 0 gave it normal 0.
    EXPECT_FLOAT_EQ(m.Vertices[0].nz, -1.0f);
}

TEST(XFileParse, HostileCountsAndIndicesFailWithoutTouchingMemory)
{
    // One mesh serves every case, and each failure must leave it without vertices, as the checks
    // at the end show.
    XFileMesh m;
    std::string badIndex = kPlain;
    // Index 7 against 3 vertices, normal 9 against 2 normals, and -1 are all out of range.
    badIndex.replace(badIndex.find("3;0,1,2;;"), 9, "3;0,1,7;;");
    EXPECT_EQ(Parse(m, badIndex), 0);
    std::string badNormal = kPlain;
    badNormal.replace(badNormal.find("3;0,1,1;;"), 9, "3;0,1,9;;");
    EXPECT_EQ(Parse(m, badNormal), 0);
    std::string negative = kPlain;
    negative.replace(negative.find("3;0,1,2;;"), 9, "3;0,-1,2;;");
    EXPECT_EQ(Parse(m, negative), 0);
    // More vertices announced than written: the parser stops at the end of the text.
    std::string manyVertices = kPlain;
    // Replaces the three characters " 3;" of the vertex count.
    manyVertices.replace(manyVertices.find(" 3;\n 0.0"), 3, " 60000;");
    EXPECT_EQ(Parse(m, manyVertices), 0);
    std::string hugeCount = kPlain;
    hugeCount.replace(hugeCount.find(" 3;\n 0.0"), 3, " 99999999;");
    EXPECT_EQ(Parse(m, hugeCount), 0);
    // Cut anywhere, the text never parses past its end.
    for (size_t cut = 0; cut < std::string(kPlain).size() - 20; cut += 7)
        EXPECT_EQ(Parse(m, std::string(kPlain, cut)), 0) << cut;
    // After all these failures the mesh holds no vertex array.
    EXPECT_EQ(m.Vertices, nullptr);
    EXPECT_EQ(m.VertexCount, 0);
}

// ---------------------------------------------------------------------------------------------
using MeshTableTest = EngineAppTest;

TEST_F(MeshTableTest, EveryMeshOfTheDataSetLoadsWithItsOwnBuffers)
{
    // Each .x file of the data set goes into the next slot, since LoadMesh raises MeshCount only
    // on success.
    int loaded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(DataSetDir() / "xdata")) {
        if (entry.path().extension() != ".x") continue;
        std::string name = "xdata\\" + entry.path().filename().string();
        int slot = LoadMesh(name.c_str());
        ASSERT_LT(slot, MESH_NONE) << name;
        const XFileMesh& m = *TheApp.MeshTable[slot];
        // Buffers are built exactly once per load, and at most one material is kept.
        EXPECT_EQ(m.BuffersBuilt, 1u);
        EXPECT_NE(m.VertexBuffer, nullptr);
        EXPECT_NE(m.DeviceMesh, nullptr);
        EXPECT_LE(m.MaterialCount, 1u);
        // The slot keeps the name as passed, backslash included, and FindMeshByName matches that
        // form below.
        EXPECT_EQ(std::string(m.Name), name);
        ++loaded;
    }
    EXPECT_GT(loaded, 15);
    EXPECT_EQ(TheApp.FindMeshByName("xdata\\ball.x") < MESH_NONE, true);
    EXPECT_EQ(TheApp.FindMeshByName("xdata\\nothing.x"), MESH_NONE);
}

TEST_F(MeshTableTest, FailuresReportFailureAndLeaveTheSlotEmpty)
{
    // Index 5 in a file with 3 vertices makes the parse fail.
    dir.Write("own/bad.x", std::string(kPlain).replace(std::string(kPlain).find("3;0,1,2;;"), 9, "3;0,1,5;;"));
    // The next free slot is used directly without raising MeshCount, so every step below reuses
    // it.
    XFileMesh* slot = TheApp.MeshTable[TheApp.MeshCount];
    EXPECT_TRUE(FAILED(slot->CreateWithTextParse(TheApp.Device, "own\\bad.x")));
    EXPECT_FALSE(slot->Loaded);
    EXPECT_EQ(slot->VertexBuffer, nullptr);
    // A missing file fails as well.
    EXPECT_TRUE(FAILED(slot->CreateWithTextParse(TheApp.Device, "xdata\\missing.x")));
    // A texture holder whose picture neither loader can read is not a success.
    EXPECT_NE(slot->CreatePlaceholder(TheApp.Device, "textures\\missing.tga"), 0);
    EXPECT_FALSE(slot->Loaded);
    ASSERT_EQ(slot->CreatePlaceholder(TheApp.Device, "textures\\ball.tga"), 0);
    EXPECT_NE(slot->Texture0(), nullptr);
    // A failed ReplaceTexture leaves the slot with no texture rather than the old one; the next
    // successful call sets one again.
    EXPECT_TRUE(FAILED(slot->ReplaceTexture(TheApp.Device, "textures\\missing.tga")));
    EXPECT_EQ(slot->Texture0(), nullptr);
    EXPECT_EQ(slot->ReplaceTexture(TheApp.Device, "textures\\ball.tga"), S_OK);
    EXPECT_NE(slot->Texture0(), nullptr);
    // Without its device mesh the slot refuses to draw.
    slot->ReleaseDeviceMesh();
    EXPECT_EQ(slot->DrawSubset0(), E_FAIL);
    EXPECT_EQ(slot->SetMaterial0(TheApp.Device), E_FAIL);
}

TEST_F(MeshTableTest, AFileWithSeveralMaterialsKeepsOne)
{
    std::string text = kPlain;
    // Inserts a material list before MeshNormals: three materials, one face using material 0; each
    // Material is face colour RGBA, power, specular RGB and emissive RGB, as in the X-file format.
    text.replace(text.find(" MeshNormals"), 0,
                 " MeshMaterialList {\n  3;\n  1;\n  0;;\n"
                 "  Material { 1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
                 "  Material { 0.0;1.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
                 "  Material { 0.0;0.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n }\n");
    dir.Write("own/three.x", text);
    int slot = LoadMesh("own\\three.x");
    ASSERT_LT(slot, MESH_NONE);
    const XFileMesh& m = *TheApp.MeshTable[slot];
    // Only the first material, the red one, survives; its ambient red of 1 equals its diffuse,
    // since an X Material has no ambient field of its own.
    EXPECT_EQ(m.MaterialCount, 1u);
    EXPECT_EQ(m.TextureSlots, 1u);
    EXPECT_FLOAT_EQ(m.Materials[0].Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(m.Materials[0].Ambient.r, 1.0f);
}

TEST_F(MeshTableTest, InstancesTakeBoundsFromTheirMesh)
{
    int mesh = LoadMesh("xdata\\bvorne.x");
    ASSERT_LT(mesh, MESH_NONE);
    // Position 10, 0, 0, three rotations of 0, and scale 2, as WorldMatrix._41 = 10 and _11 = 2
    // below confirm.
    int a = CreateModelInstance("xdata\\bvorne.x", "", 10.f, 0.f, 0.f, 0.f, 0.f, 0.f, 2.f);
    // The first instance of the test lands in slot 0.
    ASSERT_EQ(a, 0);
    ModelInstance& m = TheApp.InstanceTable[a];
    EXPECT_EQ(m.RenderKind, 1);
    EXPECT_EQ(m.Id, 0);
    EXPECT_EQ(m.TextureMeshIndex, MESH_NONE);
    // The intro's letter block has edge 10 centred on its origin: x spans -5..5, and only the
    // vertices at or above the ground count in y, here the top face at 5.
    EXPECT_FLOAT_EQ(m.UnscaledBoxMin.x, -5.f);
    EXPECT_FLOAT_EQ(m.UnscaledBoxMax.x, 5.f);
    EXPECT_FLOAT_EQ(m.UnscaledBoxMin.y, 5.f);
    // BoxMax.x is the unscaled 5 times the scale of 2, without the position of 10 added.
    EXPECT_FLOAT_EQ(m.BoxMax.x, 10.f);
    EXPECT_GT(m.BoundingRadius, 0.f);
    EXPECT_FALSE(std::isnan(m.BoundingRadius));
    EXPECT_FLOAT_EQ(m.WorldMatrix._41, 10.f);
    EXPECT_FLOAT_EQ(m.WorldMatrix._11, 2.f);
    // World box points never lie below the ground.
    for (const D3DVECTOR& p : m.BoxPoints[1]) EXPECT_GE(p.y, 0.f);
    EXPECT_EQ(FindInstanceByName("xdata\\bvorne.x"), a);
    int b = CreateModelInstance("xdata\\bvorne.x", "", 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f);
    // By occurrence, 0 finds a, 2 finds b and 3 finds none.
    EXPECT_EQ(FindNthInstanceByName("xdata\\bvorne.x", 2), b);
    EXPECT_EQ(FindNthInstanceByName("xdata\\bvorne.x", 0), a);
    EXPECT_EQ(FindNthInstanceByName("xdata\\bvorne.x", 3), INSTANCE_NONE);
    // An instance of a mesh that was never loaded is refused.
    EXPECT_EQ(CreateModelInstance("xdata\\unknown.x", "", 0, 0, 0, 0, 0, 0, 1), INSTANCE_NONE);
    // Out-of-range indices are refused.
    EXPECT_EQ(FreeModelInstance(-1), 0);
    // 2500 is one past the last slot, as TheTableHoldsTwentyFiveHundredInstances shows.
    EXPECT_EQ(FreeModelInstance(2500), 0);
    EXPECT_FALSE(SetInstanceSkinByIndex(-3, "textures\\ball.tga"));
    // These setters return nothing; on bad indices they need only return without effect.
    SetInstanceVisible(5000, true);
    ScaleInstanceBoundsByIndex(-1, 2.f);
    EXPECT_EQ(FreeModelInstance(a), 1);
    // Once a is freed, the name lookup passes over its slot and finds b.
    EXPECT_EQ(FindInstanceByName("xdata\\bvorne.x"), b);
}

TEST_F(MeshTableTest, TheTableHoldsTwentyFiveHundredInstances)
{
    ASSERT_LT(LoadMesh("xdata\\squarecf.x"), MESH_NONE);
    // Each new instance takes the next slot, so slot i holds x = i.
    for (int i = 0; i < INSTANCE_COUNT; ++i)
        ASSERT_EQ(CreateModelInstance("xdata\\squarecf.x", "", (float)i, 0, 0, 0, 0, 0, 1), i);
    // With all INSTANCE_COUNT slots used, one more is refused.
    EXPECT_EQ(CreateModelInstance("xdata\\squarecf.x", "", 0, 0, 0, 0, 0, 0, 1), INSTANCE_NONE);
    EXPECT_FLOAT_EQ(TheApp.InstanceTable[2499].Position.x, 2499.f);
}

TEST(InstanceGeometry, WorldMatrixComposesRotationsScaleAndTranslation)
{
    D3DMATRIX m;
    // A rotation of pi/2 about y, scale 2, then translation (5, 6, 7).
    ComposeWorldMatrix(m, D3DVECTOR{0, 1.5707964f, 0}, D3DVECTOR{2, 2, 2}, D3DVECTOR{5, 6, 7});
    // A point on +x turned a quarter about y (left-handed: towards -z), doubled, moved.
    D3DVECTOR out{};
    ASSERT_EQ(VectorMatrixMultiply(out, D3DVECTOR{1, 0, 0}, m), S_OK);
    // (1, 0, 0) turns to (0, 0, -1), doubles to (0, 0, -2) and moves to (5, 6, 5).
    EXPECT_NEAR(out.x, 5.f, 1e-5);
    EXPECT_NEAR(out.y, 6.f, 1e-5);
    EXPECT_NEAR(out.z, 5.f, 1e-5);
}

TEST(InstanceGeometry, SphereOfAMeshWithoutIndicesIsFinite)
{
    XFileMesh mesh;
    ModelInstance instance;
    instance.BoxMin = D3DVECTOR{-1, 0, -1};
    instance.BoxMax = D3DVECTOR{1, 2, 1};
    // The mesh has no indices, so the sphere comes from the box alone.
    ComputeInstanceBoundingSphere(instance, mesh);
    EXPECT_FALSE(std::isnan(instance.BoundingRadius));
    // The box diagonal is sqrt(2^2 + 2^2 + 2^2) = sqrt(12), about 3.46, and the radius is half of
    // it, about 1.73.
    EXPECT_FLOAT_EQ(instance.BoundingRadius, std::sqrt(12.f) / 2.f);
}
