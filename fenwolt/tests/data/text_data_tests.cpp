// Language files, resource lists, the placement list, the shaders, and every file name the
// game's code asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>

#include "data_readers_support.h"
#include "fenwolt/data/Fonts.h"

using namespace fwcheck;

namespace {
// Language files in index order; the ChooseLanguage results below are indices into this list, 0
// for english.txt and 3 for german.txt.
const char* const kLanguages[4] = {"english.txt", "usa.txt", "french.txt", "german.txt"};
// Ids the screens fetch; each needs real wording in every language.
const int kUsedIds[] = {74,  75,  280, 281, 283, 284, 289, 292, 293, 294, 295, 296, 297, 303,
                        304, 305, 306, 307, 384, 385, 386, 387, 388, 389, 390, 393, 394, 395,
                        396, 397, 398, 401, 402, 404, 405, 406, 407, 408, 409, 410, 411};
}  // namespace

// Each language file is checked on its own, then the parsed texts are kept in the order of
// kLanguages to compare translations at the end.
TEST(FenwoltTextData, EveryLanguageHasEveryTextAtItsPosition)
{
    std::vector<std::vector<std::string>> all;
    for (const char* f : kLanguages) {
        SCOPED_TRACE(f);
        std::string raw = ReadText(Resolve(DataRoot(), f));
        // An empty result means the file was missing or unreadable, and nothing after it for that
        // language can be checked.
        ASSERT_FALSE(raw.empty());
        auto texts = ParseLanguageFile(raw);
        // 412 entries means ids 0 to 411, so the highest used id, 411, is the last text.
        ASSERT_EQ(texts.size(), 412u);
        // the number in front of each line is not read, but a reader of the file expects it
        size_t line = 0;
        for (size_t p = 0; p < raw.size(); ++line) {
            EXPECT_EQ(std::atoi(raw.c_str() + p), int(line));
            p = raw.find('\n', p);
            if (p == std::string::npos) break;
            ++p;
        }
        // Every id in kUsedIds must have non-empty wording in this language.
        for (int id : kUsedIds) EXPECT_FALSE(texts[size_t(id)].empty()) << "id " << id;
        // Ids 384 to 390 must fit in 31 characters.
        for (int id = 384; id <= 390; ++id) EXPECT_LE(texts[size_t(id)].size(), 31u) << "id " << id;
        // No text may reach 1000 characters. Each byte is read unsigned as an index into the width
        // tables of fonts 0 to 2, and a zero width there means no glyph.
        for (const auto& t : texts) {
            EXPECT_LT(t.size(), 1000u);
            // every character has a glyph in all three fonts
            for (unsigned char c : t)
                for (int k = 0; k < 3; ++k)
                    ASSERT_GT(fwdata::GameWidthTable(k)[c], 0) << "char " << int(c) << " in " << t;
        }
        // the loading text is a format with exactly one number and nothing else for printf
        const std::string& loading = texts[293];
        // Exactly one '%' overall, and it must start "%d", so a printf with a single int argument
        // fills it.
        EXPECT_EQ(std::count(loading.begin(), loading.end(), '%'), 1);
        EXPECT_NE(loading.find("%d"), std::string::npos);
        // all[0] is English, all[2] French and all[3] German, as laid out in kLanguages.
        all.push_back(texts);
    }
    // the translations differ from English where the words do
    EXPECT_NE(all[2][283], all[0][283]);
    // German text 283 must also differ from the English one.
    EXPECT_NE(all[3][283], all[0][283]);
}

TEST(FenwoltTextData, LangFileChoosesEnglishAndNamesAnExistingFile)
{
    // lang.txt holds the name that picks the language file.
    std::string lang = ReadText(Resolve(DataRoot(), "lang.txt"));
    ASSERT_FALSE(lang.empty());
    EXPECT_EQ(lang.find('\r'), std::string::npos);  // a CR would become part of the name
    std::vector<std::string> existing;
    for (const char* f : kLanguages)
        if (!Resolve(DataRoot(), f).empty()) existing.push_back(f);
    EXPECT_EQ(existing.size(), 4u);
    // The shipped lang.txt must pick index 0; a plain "german" picks 3, while the same word
    // followed by CR LF no longer matches and falls back to 0.
    EXPECT_EQ(ChooseLanguage(lang, existing), 0);
    EXPECT_EQ(ChooseLanguage("german", existing), 3);
    EXPECT_EQ(ChooseLanguage("german\r\n", existing), 0);
}

TEST(FenwoltTextData, ResourceListsNameWhatTheMatchLoads)
{
    // Mesh and texture lists the match loads.
    std::string meshText = ReadText(Resolve(DataRoot(), "level\\e_mesh.txt"));
    std::string texText = ReadText(Resolve(DataRoot(), "level\\e_tex.txt"));
    ASSERT_FALSE(meshText.empty());
    ASSERT_FALSE(texText.empty());
    // the reader ignores what follows the last CR
    EXPECT_EQ(meshText.back(), '\n');
    // The mesh list must end in CR LF; for the texture list only the CR second from last is
    // checked.
    EXPECT_EQ(meshText[meshText.size() - 2], '\r');
    EXPECT_EQ(texText[texText.size() - 2], '\r');
    // ReadResourceList turns each text into a list of names, compared below against literal paths.
    auto meshes = ReadResourceList(meshText), textures = ReadResourceList(texText);
    for (const auto& m : meshes) {
        EXPECT_EQ(m.back(), 'x') << m;  // loaded as a mesh because it ends in x
        // Each mesh name may be at most 259 characters.
        EXPECT_LE(m.size(), 259u);
        EXPECT_FALSE(Resolve(DataRoot(), m).empty()) << m;
    }
    for (const auto& t : textures) {
        EXPECT_NE(t.back(), 'x') << t;
        EXPECT_FALSE(Resolve(DataRoot(), t).empty()) << t;
        // Each name starting with "tex" needs a twin with the character at index 7 (the 's' of
        // "textures") set to '2'. For example, "textures\\ball.tga" requires "texture2\\ball.tga".
        if (t.rfind("tex", 0) == 0) {
            std::string twin = t;
            twin[7] = '2';
            EXPECT_FALSE(Resolve(DataRoot(), twin).empty()) << twin;
        }
    }
    // the match creates instances of these by name (the mesh must be in the table)
    for (const char* m : {"xdata\\player.x", "xdata\\ball.x", "xdata\\arrowd.x", "xdata\\arrowup.x", "xdata\\arrow.x",
                          "xdata\\arrowh.x", "xdata\\number.x", "xdata\\squarecf.x", "xdata\\skydome.x",
                          "xdata\\goalbox.x", "xdata\\postl.x", "xdata\\postr.x", "xdata\\crossbar.x"})
        EXPECT_NE(std::find(meshes.begin(), meshes.end(), m), meshes.end()) << m;
    // Each texture the match asks for by name must appear in the list.
    for (const char* t :
         {"textures\\goaly.tga", "textures\\rplayer.tga", "textures\\yplayer.tga", "textures\\ball.tga",
          "textures\\markeru.tga", "textures\\marker.tga", "textures\\markerx.tga", "textures\\markerxr.tga",
          "textures\\markerm.tga", "textures\\markermp.tga", "textures\\shadow.tga", "textures\\markermq.tga",
          "textures\\markermr.tga", "textures\\shade.tga", "textures\\noa.tga", "textures\\nop.tga"})
        EXPECT_NE(std::find(textures.begin(), textures.end(), t), textures.end()) << t;
}

TEST(FenwoltTextData, PlacementListBuildsTheStadium)
{
    // The placement list is read as one flat run of fields, 31 to a record.
    std::string text = ReadText(Resolve(DataRoot(), "level\\football.obj"));
    auto fields = SplitPlacementFields(text);
    ASSERT_FALSE(fields.empty());
    // A field count that is not a multiple of 31 would leave a partial record.
    ASSERT_EQ(fields.size() % 31, 0u);
    // no empty field between two commas: it would shift every later field
    EXPECT_EQ(text.find(",,"), std::string::npos);
    // Mesh and texture names in the placement list are looked up in the two resource lists.
    auto meshes = ReadResourceList(ReadText(Resolve(DataRoot(), "level\\e_mesh.txt")));
    auto textures = ReadResourceList(ReadText(Resolve(DataRoot(), "level\\e_tex.txt")));
    int crowd = 0, pitch = 0;
    // Each record holds the mesh name in field 0 and the texture name in field 1, numbers in
    // fields 2 to 8 with field 8 positive, the kind in field 12, and "-1" in fields 21 to 30.
    for (size_t r = 0; r < fields.size(); r += 31) {
        const std::string &mesh = fields[r], &tex = fields[r + 1];
        SCOPED_TRACE(mesh);
        EXPECT_NE(std::find(meshes.begin(), meshes.end(), mesh), meshes.end());
        EXPECT_NE(std::find(textures.begin(), textures.end(), tex), textures.end());
        for (int k = 2; k <= 8; ++k) {
            char* end = nullptr;
            // strtod must consume the whole field, leaving end at the terminator. "1.5" passes;
            // "1.5x" stops at 'x' and fails.
            std::strtod(fields[r + size_t(k)].c_str(), &end);
            EXPECT_EQ(*end, '\0') << "field " << k;
        }
        EXPECT_GT(std::atof(fields[r + 8].c_str()), 0.0);
        int kind = std::atoi(fields[r + 12].c_str());
        // Any mesh name containing "crowd" counts as a crowd piece.
        if (mesh.find("crowd") != std::string::npos) {
            EXPECT_EQ(kind, 31);  // the Show Crowd option hides kind 31
            ++crowd;
        } else {
            EXPECT_EQ(kind, 11);  // unloading the list frees kind 11
        }
        if (mesh == "xdata\\pitch.x") ++pitch;
        for (int k = 21; k <= 30; ++k) EXPECT_EQ(fields[r + size_t(k)], "-1");
    }
    // Exactly one record places the pitch mesh, and at least four place crowd meshes.
    EXPECT_EQ(pitch, 1);
    EXPECT_GE(crowd, 4);
}

// The names the game's code asks for, from every part of the program.
TEST(FenwoltTextData, EveryNameTheGameAsksForResolves)
{
    // Fixed names from the interface, language files, lists, shaders, sounds, meshes, textures and
    // kits; animations and number textures are added below.
    std::vector<std::string> names = {"interface\\Font1E.tga",
                                      "interface\\Font1F.tga",
                                      "interface\\Font1G.tga",
                                      "interface\\cursor.tga",
                                      "interface\\cursor2.tga",
                                      "interface\\title.jpg",
                                      "interface\\start.jpg",
                                      "interface\\plain.jpg",
                                      "interface\\loading.jpg",
                                      "interface\\ldet.jpg",
                                      "interface\\lres.jpg",
                                      "interface\\stats.jpg",
                                      "interface\\conf.tga",
                                      "interface\\controls.tga",
                                      "lang.txt",
                                      "english.txt",
                                      "usa.txt",
                                      "french.txt",
                                      "german.txt",
                                      "level\\e_mesh.txt",
                                      "level\\e_tex.txt",
                                      "level\\football.obj",
                                      "shader\\membrane.nvv",
                                      "shader\\stand.nvv",
                                      "shader\\halo1.nvv",
                                      "shader\\morph.nvv",
                                      "shader\\fishm.nvv",
                                      "wav\\gasp.wav",
                                      "wav\\whistle.wav",
                                      "wav\\shoot.wav",
                                      "wav\\kick.wav",
                                      "wav\\head.wav",
                                      "wav\\crowd.wav",
                                      "wav\\boo.wav",
                                      "wav\\cheer.wav",
                                      "wav\\whistlel.wav",
                                      "wav\\post.wav",
                                      "wav\\foul.wav",
                                      "wav\\dvxtitle.mid",
                                      "wav\\qn002.mid",
                                      "wav\\qn003.mid",
                                      "xdata\\dummy.x",
                                      "xdata\\bvorne.x",
                                      "xdata\\btulst.x",
                                      "textures\\blocktex.jpg",
                                      "xdata\\player.x",
                                      "xdata\\ball.x",
                                      "xdata\\arrowd.x",
                                      "xdata\\arrowup.x",
                                      "xdata\\arrow.x",
                                      "xdata\\arrowh.x",
                                      "xdata\\number.x",
                                      "xdata\\squarecf.x",
                                      "xdata\\skydome.x",
                                      "xdata\\goalbox.x",
                                      "xdata\\postl.x",
                                      "xdata\\postr.x",
                                      "xdata\\crossbar.x",
                                      "textures\\slogo.tga",
                                      "textures\\endturn.tga",
                                      "textures\\pass.tga",
                                      "textures\\options.tga",
                                      "textures\\sub.tga",
                                      "textures\\128top.tga",
                                      "textures\\128mid.tga",
                                      "textures\\128bot.tga",
                                      "textures\\256top.tga",
                                      "textures\\256mid.tga",
                                      "textures\\256bot.tga",
                                      "textures\\512top.tga",
                                      "textures\\512mid.tga",
                                      "textures\\512bot.tga",
                                      "textures\\infball.tga",
                                      "textures\\infstun.tga",
                                      "textures\\inftire.tga",
                                      "kit\\kitbbpb.tga",
                                      "kit\\kitwwpw.tga"};
    // Each animation becomes a path under xdata with the .anx extension, for example
    // "xdata\\prun.anx".
    for (const char* a : {"stand", "prun", "pass", "jump", "tackle", "shoot", "volley", "celeb", "throwin", "gjumpr",
                          "gjumpl", "pturn"})
        names.push_back(std::string("xdata\\") + a + ".anx");
    // Adds the 16 names textures\\noa.tga to textures\\nop.tga.
    for (char c = 'a'; c <= 'p'; ++c) names.push_back(std::string("textures\\no") + c + ".tga");
    // A name fails when Resolve finds no file for it and returns an empty path.
    for (const auto& n : names) EXPECT_FALSE(Resolve(DataRoot(), n).empty()) << n;
    // the game starts as a player gets it: no developer switch files
    for (const char* n :
         {"dat\\debug.dat", "dat\\dev.dat", "dat\\low.dat", "dat\\multi.dat", "dat\\wincurs.dat", "dat\\window.dat"})
        EXPECT_TRUE(Resolve(DataRoot(), n).empty()) << n;
}

// vs.1.1 programs: known instructions, registers within the limits, outputs written.
TEST(FenwoltTextData, ShadersAreVertexShaderSource)
{
    // Opcodes accepted as the first word of each line.
    const std::set<std::string> ops = {"mov", "add", "mul",  "mad",  "dp3", "dp4", "min",  "max",  "rsq",  "rcp",
                                       "sge", "slt", "expp", "logp", "lit", "dst", "m4x4", "m3x3", "m3x4", "sub"};
    // An operand is an optional minus, then v0-v15, c0-c95, r0-r11, oPos, oD0-oD1, oT0-oT7, oFog
    // or oPts, with an optional mask of one to four letters from x, y, z and w.
    const std::regex reg(
        R"(^-?(v([0-9]|1[0-5])|c([0-9]|[1-8][0-9]|9[0-5])|r([0-9]|1[01])|oPos|oD[01]|oT[0-7]|oFog|oPts)(\.[xyzw]{1,4})?$)");
    for (const char* n :
         {"shader\\membrane.nvv", "shader\\stand.nvv", "shader\\halo1.nvv", "shader\\morph.nvv", "shader\\fishm.nvv"}) {
        SCOPED_TRACE(n);
        std::string text = ReadText(Resolve(DataRoot(), n));
        ASSERT_FALSE(text.empty());
        // the game assembles the file without its last byte
        EXPECT_EQ(text.back(), '\n');
        // The text must start with the seven-byte header "vs.1.1\n", so scanning begins at offset
        // 7.
        ASSERT_EQ(text.rfind("vs.1.1\n", 0), 0u);
        bool pos = false;
        size_t p = 7;
        while (p < text.size()) {
            // Each line runs up to the next newline; the opcode is the text before the first space
            // and the rest is the operand list. For example, "dp4 oPos.x, v0, c0" gives "dp4" and
            // operands "oPos.x", "v0" and "c0".
            size_t e = text.find('\n', p);
            std::string line = text.substr(p, e - p);
            p = e + 1;
            std::string op = line.substr(0, line.find(' '));
            EXPECT_TRUE(ops.count(op)) << line;
            std::string args = line.substr(op.size());
            std::vector<std::string> regs;
            size_t q = 0;
            // Splits the operands on commas and trims the spaces around each. An instruction with
            // no operands leaves regs empty, and an operand of only spaces trims to an empty
            // string, which the pattern rejects.
            while (q < args.size()) {
                size_t c = args.find(',', q);
                std::string a = args.substr(q, c == std::string::npos ? std::string::npos : c - q);
                a.erase(0, a.find_first_not_of(' '));
                a.erase(a.find_last_not_of(' ') + 1);
                regs.push_back(a);
                if (c == std::string::npos) break;
                q = c + 1;
            }
            for (const auto& r : regs) EXPECT_TRUE(std::regex_match(r, reg)) << line;
            // Only an unmasked first operand "oPos" counts as writing the position, as in "m4x4
            // oPos, v0, c0"; "dp4 oPos.x, ..." does not.
            if (!regs.empty() && regs[0] == "oPos") pos = true;
        }
        EXPECT_TRUE(pos);
    }
    // the morph effect blends the two streams with the weights in c8
    std::string morph = ReadText(Resolve(DataRoot(), "shader\\morph.nvv"));
    // Each fragment only has to appear somewhere in the text of morph.nvv.
    for (const char* r : {"v3", "v4", "c8.x", "c8.y", "c4", "m4x4 oPos"})
        EXPECT_NE(morph.find(r), std::string::npos) << r;
}
