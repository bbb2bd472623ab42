#include "skerrow/Src/game/DataSetCheck.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "skerrow/Src/Bitmap.h"
#include "skerrow/Src/FileSystem.h"
#include "skerrow/Src/IniFile.h"
#include "skerrow/Src/Log.h"
#include "skerrow/Src/ResourceLocator.h"
#include "skerrow/Src/TrueTypeFont.h"
#include "skerrow/Src/game/Resources.h"

namespace {

struct Pack {
    const char* file;
    const char* prefix;
};
const Pack kDataPack = {"Ombrelit.dat", "DATA\\"};
const Pack kLanguagePack = {"Ombrelit.lng", "LANG\\"};

struct RequiredFile {
    const char* name;
    const Pack* pack;
};

// What the game cannot be seen or played without: the font of every text, the menu and its
// buttons, the pointer, the headers and quit buttons of every screen, the map and its buttons,
// the pieces of play and the interface texts. Sounds and music are not here: the game plays
// silent without them (their loaders log the loss).
const RequiredFile kRequiredFiles[] = {
    {"LCDN.ttf", &kDataPack},        {"Logo2.tga", &kDataPack},       {"menu.tga", &kDataPack},
    {"menu.frm", &kDataPack},        {"Cursor.tga", &kDataPack},      {"Cursor.anm", &kDataPack},
    {"headers.tga", &kDataPack},     {"headers.frm", &kDataPack},     {"Nodes\\Node.tga", &kDataPack},
    {"NodeButtons.tga", &kDataPack}, {"NodeButtons.frm", &kDataPack}, {"Coordinates", &kDataPack},
    {"Blocks.tga", &kDataPack},      {"Ball.tga", &kDataPack},        {"Ship.tga", &kDataPack},
    {"Strings.txt", &kLanguagePack},
};

bool EndsWith(const char* name, const char* ending)
{
    const size_t n = std::strlen(name), e = std::strlen(ending);
    return n >= e && strcasecmp(name + n - e, ending) == 0;
}

bool IsPicture(const char* name) { return EndsWith(name, ".tga") || EndsWith(name, ".bmp") || EndsWith(name, ".pcx"); }

// The interface texts as LoadStrings reads them: every one of the table's texts there. A
// damaged table would otherwise leave every label and message of the game blank.
bool StringTableWhole(std::string* missing)
{
    IniFile ini;
    if (!ini.Open("Strings.txt", 1) || !ini.HasSection("All strings")) {
        *missing = "[All strings]";
        return false;
    }
    for (const char* key : g_stringKeys) {
        char text[64];
        if (ini.GetString("All strings", key, nullptr, text, sizeof text) == 0) {
            *missing = key;
            return false;
        }
    }
    return true;
}

// What stopped a file from reading whole, as far as it tells.
struct ReadFault {
    ResourceFault fault = RESOURCE_FOUND;
    int32_t width = 0, height = 0;  // a picture refused as too large
};

// Read the way the game will read it: a picture must decode, the font must open as a face, the
// string table must hold its texts, and any other file must be there with something in it.
// Something read but unusable counts as damaged.
ReadFault ReadsWhole(const char* name)
{
    ReadFault result;
    auto unusable = [](ResourceFault fault) { return fault == RESOURCE_FOUND ? RESOURCE_DAMAGED : fault; };
    if (strcasecmp(name, "Strings.txt") == 0) {
        std::string missing;
        if (StringTableWhole(&missing)) return result;
        LogMessage("Data set: Strings.txt lacks %s\n", missing.c_str());
        result.fault = unusable(GetLastResourceFault());
    } else if (IsPicture(name)) {
        Bitmap picture;
        if (picture.Load(name)) return result;
        result.fault = unusable(picture.fault);
        result.width = picture.refusedWidth;
        result.height = picture.refusedHeight;
    } else if (EndsWith(name, ".ttf")) {
        TrueTypeFont font;
        if (font.Load(name)) return result;
        result.fault = unusable(font.fault);
    } else {
        char* data = LoadResourceFile(name, 1);
        const bool found = data && GetLastResourceSize() > 0;
        result.fault = data ? RESOURCE_DAMAGED : GetLastResourceFault();
        FreeResourceBuffer(data);
        if (found) result.fault = RESOURCE_FOUND;
    }
    return result;
}

// Why `name` could not be read, as far as the pack that should hold it tells; `memory` is set
// when it was for want of memory, not for the data set.
std::string Fault(const char* name, const Pack& pack, const ReadFault& read, bool* memory)
{
    *memory = read.fault == RESOURCE_NO_MEMORY;
    if (read.fault == RESOURCE_TOO_LARGE) {
        char why[200];
        if (read.width > 0)
            std::snprintf(why, sizeof why,
                          "a picture of %d x %d pixels, larger than the game takes (at most %d pixels a side and "
                          "%lld in all)",
                          read.width, read.height, kMaxBitmapSide, static_cast<long long>(kMaxBitmapPixels));
        else
            std::snprintf(why, sizeof why, "%s larger than the game takes (a file of more than %d bytes)",
                          IsPicture(name) ? "a picture" : "a file", kMaxResourceSize);
        return std::string(name) + " in " + pack.file + " is " + why + ".";
    }
    if (*memory) return std::string("There is not enough memory to read ") + name + " from " + pack.file + ".";
    for (const SearchEntry& e : g_resourceLocator.Entries()) {
        if (e.prefix != pack.prefix) continue;
        if (e.pack && !e.pack->Entries().empty())
            return std::string(name) + " is missing from " + pack.file + " or damaged.";
        if (e.pack) break;  // a pack with nothing in it is a damaged one
        if (e.packFault == RESOURCE_NO_MEMORY) {
            *memory = true;
            return std::string("There is not enough memory to open ") + pack.file + ".";
        }
        std::FILE* f = OpenGameFile(pack.file, "rb");
        if (!f) return std::string(pack.file) + " is missing.";
        std::fclose(f);
        break;
    }
    return std::string(pack.file) + " is damaged (cut short or overwritten).";
}

}  // namespace

int CheckDataSet(std::string* message)
{
    for (const RequiredFile& r : kRequiredFiles) {
        const ReadFault read = ReadsWhole(r.name);
        if (read.fault == RESOURCE_FOUND) continue;
        bool memory = false;
        const std::string fault = Fault(r.name, *r.pack, read, &memory);
        LogMessage("Data set: %s cannot be read: %s\n", r.name, fault.c_str());
        if (!message) return 0;
        if (memory)
            *message = "Ombrelit QRN cannot start: there is not enough memory.\n\n" + fault +
                "\n\nClose other programs, or give the game more memory, then start it again.";
        else
            *message = "Ombrelit QRN cannot start: its data set is incomplete or damaged.\n\n" + fault +
                "\n\nBuild the data set again with ./run.sh skerrow, then start the game again.";
        return 0;
    }
    return 1;
}
