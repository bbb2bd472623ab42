/*
 * Finds data files by name and gives each back as a new heap buffer with two zero bytes after its
 * contents. The global locator keeps an ordered list of search entries: a pack archive, opened
 * with its whole entry table read up front, or a plain directory prefix. A lookup tries the bare
 * name on disk first unless searchOnly is set, then each entry in the order it was added. Packs
 * inflate the stored data with zlib, and directory entries read the file straight from disk. The
 * size of the last file found and the reason for the last failure are kept for the caller; buffers
 * are freed with FreeResourceBuffer.
 */
#include "skerrow/Src/ResourceLocator.h"

#include <zlib.h>

#include <cstring>
#include <new>
#include <strings.h>

#include "skerrow/Src/FileSystem.h"
#include "platform/win32/byte_order.h"

ResourceLocator g_resourceLocator;

namespace {

const int kMaxName = 255;
// An entry header is 22 bytes, then at least the name's NUL.
const int64_t kMinEntryBytes = 23;

// Pack fields are stored little-endian, whatever the host byte order.
int32_t ReadInt32(const unsigned char* p) { return static_cast<int32_t>(LoadLe32(p)); }

// Gives false only when the seek fails; a short read is reported through *got, and callers compare
// it themselves.
bool ReadAt(std::FILE* f, int64_t offset, void* out, size_t size, size_t* got)
{
    if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) return false;
    *got = std::fread(out, 1, size, f);
    return true;
}

// The two extra zero bytes let any buffer be read as a C string. IniFile relies on this to look
// three bytes ahead for the byte order mark. A size of 0 still yields a buffer of two zero bytes.
char* NewBufferWithTwoZeros(int32_t size)
{
    char* buffer = new (std::nothrow) char[static_cast<size_t>(size) + 2];
    if (buffer) {
        buffer[size] = 0;
        buffer[size + 1] = 0;
    }
    return buffer;
}

}  // namespace

int PackArchive::Open(const char* fileName)
{
    Close();
    // The fault moves from MISSING while opening, to DAMAGED while the table is read, to FOUND on
    // success. An allocation failure in the table turns it into NO_MEMORY.
    lastFault_ = RESOURCE_MISSING;
    if (!fileName) return 0;
    file_ = OpenGameFile(fileName, "rb");
    if (!file_) return 0;
    lastFault_ = RESOURCE_DAMAGED;
    try {
        if (ReadTable(fileName)) {
            lastFault_ = RESOURCE_FOUND;
            return 1;
        }
    } catch (const std::bad_alloc&) {
        lastFault_ = RESOURCE_NO_MEMORY;
    }
    Close();
    return 0;
}

int PackArchive::ReadTable(const char* fileName)
{
    fileName_ = fileName;
    if (fileName_.size() > kMaxName) fileName_.resize(kMaxName);
    std::fseek(file_, 0, SEEK_END);
    fileSize_ = std::ftell(file_);
    size_t got = 0;
    if (fileSize_ < 256 || !ReadAt(file_, 0, header_, sizeof header_, &got) || got != sizeof header_) return 0;
    // Offset 34 of the header holds the offset of the first entry and offset 38 the entry count.
    // Entries form a chain: each header holds the offset of the next entry at +8.
    int64_t entry = static_cast<uint32_t>(ReadInt32(header_ + 34));
    int32_t count = ReadInt32(header_ + 38);
    // Every entry needs at least a header and a name's NUL inside the file.
    if (count < 0 || count > fileSize_ / kMinEntryBytes) return 0;
    entries_.reserve(static_cast<size_t>(count));
    // Because the loop runs exactly count times, a chain that loops back on itself still ends.
    for (int32_t i = 0; i < count; ++i) {
        unsigned char head[22];
        if (entry < 0 || entry + 22 > fileSize_ || !ReadAt(file_, entry, head, sizeof head, &got) || got != 22)
            return 0;
        int64_t nameOffset = static_cast<uint32_t>(ReadInt32(head));
        int64_t next = static_cast<uint32_t>(ReadInt32(head + 8));
        int32_t unpacked = ReadInt32(head + 12);
        int32_t packed = ReadInt32(head + 16);
        char name[kMaxName + 1];
        // A name near the end of the file may be read short; the NUL check below still requires it
        // to end within the bytes read.
        if (nameOffset >= fileSize_ || !ReadAt(file_, nameOffset, name, kMaxName + 1, &got) || got == 0) return 0;
        // The name must end inside what was read: a name without NUL is damage, not a name.
        const void* nul = std::memchr(name, 0, got);
        if (!nul) return 0;
        size_t nameLength = static_cast<const char*>(nul) - name;
        PackEntry e;
        e.name.assign(name, nameLength);
        // The data starts after the 22-byte header, the name and its NUL. For example, an entry at
        // 1000 named "a.ini" (5 characters) has its data at 1000 + 23 + 5 = 1028.
        e.dataOffset = entry + 23 + static_cast<int64_t>(nameLength);
        e.unpackedSize = unpacked;
        e.packedSize = packed;
        // A size beyond what the game takes is kept: that file alone is refused, as too large.
        if (unpacked < 0 || packed < 0 || e.dataOffset + packed > fileSize_) return 0;
        entries_.push_back(std::move(e));
        entry = next;
    }
    return 1;
}

char* PackArchive::FindEntry(const char* name, int* size)
{
    lastFault_ = RESOURCE_MISSING;
    if (!file_ || !name) return nullptr;
    const PackEntry* found = nullptr;
    for (const PackEntry& e : entries_) {
        // Names match without regard to case, and the first matching entry in table order is used.
        if (::strcasecmp(e.name.c_str(), name) == 0) {
            found = &e;
            break;
        }
    }
    if (!found) return nullptr;
    if (found->unpackedSize > kMaxResourceSize) {
        lastFault_ = RESOURCE_TOO_LARGE;
        return nullptr;
    }
    lastFault_ = RESOURCE_NO_MEMORY;
    char* out = NewBufferWithTwoZeros(found->unpackedSize);
    if (!out) return nullptr;
    if (found->unpackedSize > 0) {
        // An empty file may be stored without any zlib stream at all.
        unsigned char* packed = new (std::nothrow) unsigned char[static_cast<size_t>(found->packedSize) + 1];
        if (!packed) {
            delete[] out;
            return nullptr;
        }
        lastFault_ = RESOURCE_DAMAGED;
        size_t got = 0;
        const size_t packedSize = static_cast<size_t>(found->packedSize);
        uLongf length = static_cast<uLongf>(found->unpackedSize);
        // The read must be whole and the data must inflate to exactly the stored unpacked size; a
        // shorter result counts as damage.
        const bool whole = ReadAt(file_, found->dataOffset, packed, packedSize, &got) && got == packedSize &&
            ::uncompress(reinterpret_cast<Bytef*>(out), &length, packed, static_cast<uLong>(packedSize)) == Z_OK &&
            length == static_cast<uLongf>(found->unpackedSize);
        delete[] packed;
        // Damaged data would otherwise come back as a buffer of whatever uncompress left behind.
        if (!whole) {
            delete[] out;
            return nullptr;
        }
    }
    lastFault_ = RESOURCE_FOUND;
    if (size) *size = found->unpackedSize;
    return out;
}

void PackArchive::Close()
{
    if (file_) std::fclose(file_);
    file_ = nullptr;
    fileSize_ = 0;
    entries_.clear();
}

void* ResourceLocator::AddSearchPath(const char* file, const char* prefix, int32_t flags)
{
    if (!file) return nullptr;
    PackArchive* pack = nullptr;
    ResourceFault packFault = RESOURCE_FOUND;
    if (flags & 1) {
        pack = new (std::nothrow) PackArchive;
        // Bit 1 of flags asks for a pack. When it fails to open, bit 2 keeps the entry anyway as a
        // plain prefix, with the reason stored in packFault.
        if (!pack || !pack->Open(file)) {
            packFault = pack ? pack->LastFault() : RESOURCE_NO_MEMORY;
            delete pack;
            pack = nullptr;
            if (!(flags & 2)) return nullptr;
        }
    }
    SearchEntry entry;
    entry.pack = pack;
    entry.packFault = packFault;
    entry.flags = flags;
    // Numbers start at 1, so the number returned for a directory entry, cast to a pointer, is
    // never null.
    entry.number = count_ + 1;
    try {
        entry.prefix = prefix ? prefix : "";
        entries_.push_back(entry);
    } catch (const std::bad_alloc&) {
        // When the entry cannot be stored, a pack already opened for it is freed, so nothing is
        // added at all.
        delete pack;
        return nullptr;
    }
    ++count_;
    if (pack) return pack;
    return reinterpret_cast<void*>(static_cast<intptr_t>(count_));
}

char* ResourceLocator::LoadPlainFile(const char* name, ResourceFault* fault)
{
    *fault = RESOURCE_MISSING;
    std::FILE* f = OpenGameFile(name, "rb");
    if (!f) return nullptr;
    // A directory opens on Linux but is not a file.
    if (std::fseek(f, 0, SEEK_END) != 0) {
        std::fclose(f);
        return nullptr;
    }
    long size = std::ftell(f);
    if (size < 0 || size > kMaxResourceSize) {
        *fault = size < 0 ? RESOURCE_DAMAGED : RESOURCE_TOO_LARGE;
        std::fclose(f);
        return nullptr;
    }
    std::fseek(f, 0, SEEK_SET);
    char* buffer = NewBufferWithTwoZeros(static_cast<int32_t>(size));
    if (!buffer) {
        *fault = RESOURCE_NO_MEMORY;
        std::fclose(f);
        return nullptr;
    }
    size_t got = std::fread(buffer, 1, static_cast<size_t>(size), f);
    std::fclose(f);
    if (got != static_cast<size_t>(size)) {
        *fault = RESOURCE_DAMAGED;
        delete[] buffer;
        return nullptr;
    }
    *fault = RESOURCE_FOUND;
    // lastSize_ changes only on success, so a failed lookup leaves the size of the last file
    // found.
    lastSize_ = static_cast<int32_t>(size);
    return buffer;
}

char* ResourceLocator::LoadResourceFile(const char* name, int searchOnly)
{
    lastFault_ = RESOURCE_MISSING;
    if (!name) return nullptr;
    // The first reason a file that exists could not be given is the one told, whatever later
    // entries hold.
    auto note = [this](ResourceFault fault) {
        // Only the first fault other than MISSING is kept. For example, a pack holding a damaged
        // copy followed by a directory with no copy reports DAMAGED.
        if (lastFault_ == RESOURCE_MISSING) lastFault_ = fault;
    };
    ResourceFault fault = RESOURCE_MISSING;
    if (!searchOnly) {
        if (char* buffer = LoadPlainFile(name, &fault)) return Found(buffer);
        note(fault);
    }
    char full[kMaxName + 1];
    for (const SearchEntry& entry : entries_) {
        // Names longer than the buffer are cut to 255 characters by snprintf.
        std::snprintf(full, sizeof full, "%s%s", entry.prefix.c_str(), name);
        if (entry.pack) {
            int size = 0;
            if (char* buffer = entry.pack->FindEntry(full, &size)) {
                lastSize_ = size;
                return Found(buffer);
            }
            note(entry.pack->LastFault());
            continue;
        }
        if (char* buffer = LoadPlainFile(full, &fault)) return Found(buffer);
        note(fault);
        // A directory entry also tries the bare name again, so this runs even with searchOnly set.
        if (char* buffer = LoadPlainFile(name, &fault)) return Found(buffer);
        note(fault);
    }
    return nullptr;
}

int ResourceLocator::ReadResourceFile(const char* name, void* buffer, int bufferSize, int searchOnly)
{
    char* data = LoadResourceFile(name, searchOnly);
    if (!data) return 0;
    // The copy is cut to bufferSize, and the call still gives 1 when the file was larger than the
    // buffer.
    int n = lastSize_ < bufferSize ? lastSize_ : bufferSize;
    if (n > 0 && buffer) std::memcpy(buffer, data, static_cast<size_t>(n));
    delete[] data;
    return 1;
}

void ResourceLocator::Clear()
{
    for (SearchEntry& e : entries_) delete e.pack;
    entries_.clear();
    count_ = 0;
    lastSize_ = 0;
}

void* AddSearchPath(const char* file, const char* prefix, int32_t flags)
{
    return g_resourceLocator.AddSearchPath(file, prefix, flags);
}
char* LoadResourceFile(const char* name, int searchOnly)
{
    return g_resourceLocator.LoadResourceFile(name, searchOnly);
}
int ReadResourceFile(const char* name, void* buffer, int bufferSize, int searchOnly)
{
    return g_resourceLocator.ReadResourceFile(name, buffer, bufferSize, searchOnly);
}
int GetLastResourceSize() { return g_resourceLocator.GetLastResourceSize(); }
ResourceFault GetLastResourceFault() { return g_resourceLocator.GetLastResourceFault(); }
// Buffers come from new[], so they must come back here and not through free.
void FreeResourceBuffer(void* buffer) { delete[] static_cast<char*>(buffer); }
