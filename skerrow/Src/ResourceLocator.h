// Every data file is read through one global locator: pack archives (many zlib-compressed
// files in one) and plain directory prefixes, searched in the order they were added.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Why a lookup gave no file: not there, there but damaged (cut short, bad compressed data),
// larger than the game takes, or no memory to hold it. RESOURCE_FOUND when it gave one.
enum ResourceFault { RESOURCE_FOUND, RESOURCE_MISSING, RESOURCE_DAMAGED, RESOURCE_TOO_LARGE, RESOURCE_NO_MEMORY };

// The largest file the game reads: far beyond any of its data, and small enough that a hostile
// size cannot ask for gigabytes.
const int32_t kMaxResourceSize = 256 * 1024 * 1024;

struct PackEntry {
    std::string name;
    int64_t dataOffset = 0;
    int32_t unpackedSize = 0;
    int32_t packedSize = 0;
};

class PackArchive {
public:
    PackArchive() = default;
    ~PackArchive() { Close(); }
    PackArchive(const PackArchive&) = delete;
    PackArchive& operator=(const PackArchive&) = delete;

    // Reads the header and the whole entry table; 0 when the file is missing or damaged, or
    // there is no memory for the table (LastFault says which). An entry larger than the game
    // takes does not make the pack damaged: only that file is refused when it is looked up.
    int Open(const char* fileName);
    // A new buffer of the unpacked size plus two zero bytes, or null when the name is not in
    // the pack or its data do not inflate to exactly the stored size (LastFault says why).
    char* FindEntry(const char* name, int* size);
    void Close();
    ResourceFault LastFault() const { return lastFault_; }

    const std::vector<PackEntry>& Entries() const { return entries_; }
    const std::string& FileName() const { return fileName_; }

private:
    int ReadTable(const char* fileName);

    std::string fileName_;
    std::FILE* file_ = nullptr;
    int64_t fileSize_ = 0;
    unsigned char header_[256] = {};
    std::vector<PackEntry> entries_;
    ResourceFault lastFault_ = RESOURCE_MISSING;
};

struct SearchEntry {
    PackArchive* pack = nullptr;
    // Why the pack of an entry kept as a directory could not be opened.
    ResourceFault packFault = RESOURCE_FOUND;
    std::string prefix;
    int32_t flags = 0;
    int32_t number = 0;
};

class ResourceLocator {
public:
    ResourceLocator() = default;
    ~ResourceLocator() { Clear(); }
    ResourceLocator(const ResourceLocator&) = delete;
    ResourceLocator& operator=(const ResourceLocator&) = delete;

    // Returns the opened pack, or for a directory entry its number cast to a pointer, or
    // null when nothing was added.
    void* AddSearchPath(const char* file, const char* prefix, int32_t flags);
    char* LoadResourceFile(const char* name, int searchOnly);
    int ReadResourceFile(const char* name, void* buffer, int bufferSize, int searchOnly);
    int GetLastResourceSize() const { return lastSize_; }
    // Why the last lookup gave nothing; RESOURCE_FOUND when it gave a file.
    ResourceFault GetLastResourceFault() const { return lastFault_; }
    // Removes every entry; only tests need this, the game mounts once per run.
    void Clear();
    const std::vector<SearchEntry>& Entries() const { return entries_; }

private:
    char* Found(char* buffer)
    {
        lastFault_ = RESOURCE_FOUND;
        return buffer;
    }
    // The plain file `name`, or null with `fault` saying why.
    char* LoadPlainFile(const char* name, ResourceFault* fault);

    std::vector<SearchEntry> entries_;
    int32_t count_ = 0;
    int32_t lastSize_ = 0;
    ResourceFault lastFault_ = RESOURCE_MISSING;
};

extern ResourceLocator g_resourceLocator;

// The locator's operations on the global instance.
void* AddSearchPath(const char* file, const char* prefix, int32_t flags);
char* LoadResourceFile(const char* name, int searchOnly);
int ReadResourceFile(const char* name, void* buffer, int bufferSize, int searchOnly);
int GetLastResourceSize();
ResourceFault GetLastResourceFault();
void FreeResourceBuffer(void* buffer);
