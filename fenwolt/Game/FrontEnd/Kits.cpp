/*
 * Builds the sorted table of kit picture files and keeps each team's kit choice valid against it.
 * ListKits reads the kit directory into KitTable and falls back to SetDefaultKits when a stored
 * choice lies outside the new table. SetDefaultKits and StepKit both move through the table with
 * StepKitIndex, which wraps at either end. Where the table allows it, the away team is kept off
 * the home team's kit.
 */
#include "fenwolt/Game/FrontEnd/Kits.h"

#include "fenwolt/Game/FrontEnd/Competition.h"
#include "platform/win32/win32.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <strings.h>
#include <vector>

namespace {

bool EndsWithTga(const std::string& name)
{
    // The comparison ignores case, so ".TGA" also matches.
    return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".tga") == 0;
}

int32_t FindKit(const char* name)
{
    for (int32_t i = 0; i < KitTable.count; ++i)
        if (strcasecmp(KitTable.names[i], name) == 0) return i;
    return -1;
}

}  // namespace

void ListKits()
{
    std::vector<std::string> names;
    const std::string dir = PlatformMapPath("kit", false);
    std::error_code ec;
    // The error-code form ends the loop on a missing or unreadable directory instead of throwing,
    // leaving the list empty.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Seven characters is the shortest possible name, "kit" plus ".tga"; names longer than 259
        // characters are skipped.
        if (name.size() > 259 || name.size() < 7 || strncasecmp(name.c_str(), "kit", 3) != 0 || !EndsWithTga(name))
            continue;
        std::error_code fileError;
        if (!it->is_regular_file(fileError)) continue;
        names.push_back(name);
    }
    // Directory order differs between machines, while the indices travel in files and messages.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int c = strcasecmp(a.c_str(), b.c_str());
        // Names equal apart from case fall back to a byte-wise comparison, so the order is total.
        return c != 0 ? c < 0 : a < b;
    });
    // The table is cleared first; files beyond KIT_TABLE_SIZE are dropped.
    KitTable = KitList{};
    for (const std::string& name : names) {
        if (KitTable.count >= KIT_TABLE_SIZE) break;
        std::snprintf(KitTable.names[KitTable.count++], sizeof KitTable.names[0], "%s", name.c_str());
    }
    for (int32_t team = 0; team < 2; ++team) {
        const int32_t kit = MatchSetup.kitChoice[team];
        // A negative choice always triggers the reset. A choice that is too high triggers it only
        // when the table has kits.
        if (kit < 0 || (KitTable.count > 0 && kit >= KitTable.count)) {
            SetDefaultKits();
            break;
        }
    }
}

void SetDefaultKits()
{
    const int32_t home = FindKit("kitbbpb.tga");
    const int32_t away = FindKit("kitwwpw.tga");
    MatchSetup.kitChoice[0] = home >= 0 ? home : 0;
    // Away falls back to the kit after home's when kitwwpw.tga is missing or is already home's
    // kit.
    if (away >= 0 && away != MatchSetup.kitChoice[0])
        MatchSetup.kitChoice[1] = away;
    else
        MatchSetup.kitChoice[1] = StepKitIndex(MatchSetup.kitChoice[0], +1);
}

int32_t StepKitIndex(int32_t kit, int32_t direction)
{
    const int32_t count = KitTable.count;
    if (count <= 0) return 0;
    // Any negative direction steps -1 and anything else +1. With 5 kits, 4 + 1 gives 0, and 0 - 1
    // gives -1, which becomes 4.
    int32_t k = kit + (direction < 0 ? -1 : 1);
    k %= count;
    if (k < 0) k += count;
    return k;
}

void StepKit(int32_t team, int32_t direction)
{
    if (team < 0 || team > 1) return;
    int32_t& kit = MatchSetup.kitChoice[team];
    kit = StepKitIndex(kit, direction);
    // One more step is enough because only home's kit is to be avoided; with a single kit, both
    // teams share it.
    if (team == 1 && kit == MatchSetup.kitChoice[0] && KitTable.count > 1) kit = StepKitIndex(kit, direction);
}
