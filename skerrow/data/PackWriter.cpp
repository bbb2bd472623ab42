/*
 * Builds a pack archive in memory. The archive is a 256-byte header holding a signature, the first
 * entry's offset, the entry count and a shortened prefix, followed by one record per entry: a
 * 22-byte entry header, the NUL-terminated name with backslashes, then the zlib-compressed bytes.
 * BuildPackArchive checks each entry as it reaches it and returns at the first bad one, so a
 * failed call leaves `out` holding only the records before it. WritePackArchive creates the file
 * only after a successful build. Every little-endian field is written by offset into a buffer that
 * has already been resized, so each PutLe32 must come after the resize that covers its bytes.
 */
#include "skerrow/data/PackWriter.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <set>

namespace {

constexpr size_t kHeaderSize = 256;
// Five 32-bit fields fill bytes 0..19 of each entry header. Bytes 20 and 21 stay zero from the
// resize.
constexpr size_t kEntryHeaderSize = 22;
// The reader reads up to 256 bytes at each name offset and refuses fewer than 14; keep a full
// read's worth of bytes behind the last name so any reader of the chain is satisfied.
constexpr size_t kTailReserve = 256;

// Writes v low byte first at at..at+3; for example, 0x00000100 becomes 00 01 00 00. The caller
// must already have sized `out` to at least at + 4, because operator[] checks no bounds.
void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
    out[at + 2] = uint8_t(v >> 16);
    out[at + 3] = uint8_t(v >> 24);
}

// Folds only 'A'..'Z', so any other byte is kept as it is. The result is the duplicate key, so
// "DATA\a.TGA" and "data\A.tga" collide.
std::string LowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Writes the message only when the caller passed a place for it, and always returns false so
// callers can write `return Fail(...)`.
bool Fail(std::string* error, const std::string& message)
{
    if (error) *error = message;
    return false;
}

}  // namespace

bool BuildPackArchive(const std::vector<PackWriterEntry>& entries, const std::string& prefix, std::vector<uint8_t>& out,
                      std::string* error)
{
    // 2147483647. Every count, size and offset stored in the 32-bit fields is held at or below
    // this.
    constexpr size_t kLimit = size_t(std::numeric_limits<int32_t>::max());
    // assign discards anything `out` held before and zero-fills the header, so every header byte
    // not written below reads as zero.
    out.assign(kHeaderSize, 0);
    // Bytes 0..33 and the name field are not read by the game; a recognisable signature helps
    // a person who opens the file.
    static const char kSignature[] = "Skerrow pack archive\r\n\x1a";
    // The minus one leaves out the literal's own terminating NUL.
    std::memcpy(out.data(), kSignature, sizeof kSignature - 1);
    // This is checked before the count is stored, so a failure here leaves only the signed header
    // in `out`.
    if (entries.size() > kLimit) return Fail(error, "too many entries");
    // Offset 34 holds where the first entry begins, which is directly after the fixed header.
    PutLe32(out, 34, uint32_t(kHeaderSize));
    PutLe32(out, 38, uint32_t(entries.size()));
    // At most 127 bytes are copied to offset 42, ending by offset 168. The zero byte at 169, left
    // from the assign, always ends the field.
    const std::string field = prefix.substr(0, 127);
    std::memcpy(out.data() + 42, field.data(), field.size());

    std::set<std::string> seen;
    // Tracks the name offset of the most recent entry for the tail padding after the loop.
    size_t lastNameOffset = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const PackWriterEntry& e = entries[i];
        // The stored name is built before the checks, but the emptiness check below looks at
        // e.name alone, so a prefix on its own never counts as a name. For example, prefix "DATA/"
        // and name "x/y.tga" give "DATA\x\y.tga".
        std::string name = prefix + e.name;
        for (char& c : name)
            if (c == '/') c = '\\';
        if (e.name.empty()) return Fail(error, "entry " + std::to_string(i) + " has no name");
        // The length is checked on the full name, prefix included. The slash swap above leaves the
        // length unchanged.
        if (name.size() > kPackMaxNameLength) return Fail(error, "name longer than 255 characters: " + name);
        if (name.find('\0') != std::string::npos)
            return Fail(error, "name holds a NUL character: entry " + std::to_string(i));
        // insert reports false when the lower-cased name is already in the set, which catches
        // names differing only in letter case.
        if (!seen.insert(LowerAscii(name)).second)
            return Fail(error, "name stored twice (letter case ignored): " + name);
        if (e.data.size() > kLimit) return Fail(error, "file too large: " + name);

        // compressBound gives the worst-case output size for this input. compress2 then overwrites
        // packedSize with the size it actually produced, which the resize below keeps.
        uLongf packedSize = compressBound(uLong(e.data.size()));
        std::vector<uint8_t> packed(packedSize);
        // An empty source still needs a valid pointer for zlib.
        static const Bytef kEmpty = 0;
        int rc = compress2(packed.data(), &packedSize, e.data.empty() ? &kEmpty : e.data.data(), uLong(e.data.size()),
                           Z_BEST_COMPRESSION);
        if (rc != Z_OK) return Fail(error, "zlib could not compress " + name);
        packed.resize(packedSize);

        // Example: an entry at 256 named "DATA\a" (6 bytes) with 10 packed bytes gives nameAt 278
        // and next 278 + 6 + 1 + 10 = 295.
        const size_t entryAt = out.size();
        const size_t nameAt = entryAt + kEntryHeaderSize;
        const size_t next = nameAt + name.size() + 1 + packed.size();
        // The check includes the tail reserve, so the padding added after the loop also stays
        // within the int32 limit.
        if (next + kTailReserve > kLimit) return Fail(error, "archive larger than 2 GiB");
        // The zero-filled growth covers the whole record, so every write below lands inside the
        // buffer.
        out.resize(next, 0);
        // The header fields are, in order: name offset, entry index, next entry, uncompressed
        // size, compressed size.
        PutLe32(out, entryAt + 0, uint32_t(nameAt));
        PutLe32(out, entryAt + 4, uint32_t(i));
        // The last entry points past the end; the reader stops by the count, never by the link.
        PutLe32(out, entryAt + 8, i + 1 < entries.size() ? uint32_t(next) : 0u);
        PutLe32(out, entryAt + 12, uint32_t(e.data.size()));
        PutLe32(out, entryAt + 16, uint32_t(packed.size()));
        std::memcpy(out.data() + nameAt, name.data(), name.size());
        out[nameAt + name.size()] = 0;
        std::memcpy(out.data() + nameAt + name.size() + 1, packed.data(), packed.size());
        lastNameOffset = nameAt;
    }
    // The archive is padded so that a full read from the last name stays inside it. For example, a
    // last name at 300 in a 320-byte archive grows it to 556. With no entries the archive is the
    // bare 256-byte header.
    if (!entries.empty() && out.size() < lastNameOffset + kTailReserve) out.resize(lastNameOffset + kTailReserve, 0);
    return true;
}

bool WritePackArchive(const std::string& path, const std::vector<PackWriterEntry>& entries, const std::string& prefix,
                      std::string* error)
{
    std::vector<uint8_t> bytes;
    // Nothing touches `path` until the build has succeeded, so a rejected entry list leaves any
    // existing file as it was.
    if (!BuildPackArchive(entries, prefix, bytes, error)) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return Fail(error, "cannot create " + path);
    // fclose runs even after a short write, so the handle is always released. A failed close
    // counts as a failed write, since buffered bytes may be lost there.
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    if (!wrote || !closed) {
        // The partial file is deleted. The result of remove is not checked, since the call already
        // reports failure.
        std::remove(path.c_str());
        return Fail(error, "cannot write " + path);
    }
    return true;
}
