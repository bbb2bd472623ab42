// The loader: reads a WAV, standard MIDI or RIFF MIDI file (named the Windows way, found as
// PlatformFopen finds every file) and makes a segment of it. Only segments are loaded.
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/dmusic/dmusic_internal.h"

namespace dmusic_detail {

namespace {

// A larger file is refused as soon as the reading passes this size.
constexpr size_t kMaxFileBytes = 64u << 20;

// Keeps ASCII characters and turns every other one into '?', so L"Ça.wav" becomes "?a.wav"; a null
// string gives an empty one.
std::string Narrow(const wchar_t* text)
{
    std::string out;
    if (!text) return out;
    for (; *text; ++text) out.push_back(*text < 0x80 ? char(*text) : '?');
    return out;
}

class LoaderImpl final : public RefCounted<IDirectMusicLoader8> {
public:
    HRESULT QueryInterface(REFIID riid, void** out) override
    {
        if (!out) return E_POINTER;
        if (riid == kIidUnknown || riid == IID_IDirectMusicLoader8) {
            AddRef();
            *out = static_cast<IDirectMusicLoader8*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }

    // The class and the clear flag are ignored: each call replaces the one directory.
    HRESULT SetSearchDirectory(REFGUID, const wchar_t* path, BOOL) override
    {
        if (!path) return E_POINTER;
        directory_ = Narrow(path);
        return S_OK;
    }

    HRESULT LoadObjectFromFile(REFGUID classId, REFIID iid, const wchar_t* file, void** out) override
    {
        // Cleared before any other check, so every failure below leaves *out null.
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!file) return E_POINTER;
        if (classId != CLSID_DirectMusicSegment) {
            Trace("LoadObjectFromFile", DMUS_E_LOADER_FORMATNOTSUPPORTED, "only segments are loaded");
            return DMUS_E_LOADER_FORMATNOTSUPPORTED;
        }
        std::string name = Narrow(file);
        std::string full = name;
        // A name starting with a slash or backslash is used as it is; otherwise, with directory
        // "Music", "theme.mid" becomes "Music\theme.mid", while an empty directory or "." leaves
        // the name alone.
        bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\');
        if (!absolute && !directory_.empty() && directory_ != ".") full = directory_ + "\\" + name;

        FILE* f = PlatformFopen(full.c_str(), "rb");
        if (!f) {
            Trace("LoadObjectFromFile", DMUS_E_LOADER_FAILEDOPEN, full);
            return DMUS_E_LOADER_FAILEDOPEN;
        }
        // The file, what it decodes to and the segment are the memory a load needs; refused,
        // the load fails and nothing of it stays.
        std::unique_ptr<FILE, int (*)(FILE*)> closing(f, std::fclose);
        // A refused allocation in reading, decoding or making the segment ends the call with
        // E_OUTOFMEMORY; the closing pointer still shuts the file on every way out.
        return OutOfMemoryUnless("LoadObjectFromFile", [&]() -> HRESULT {
            std::vector<uint8_t> bytes;
            uint8_t buffer[65536];
            size_t got;
            while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
                // Checked before appending, so the buffer never grows past the limit; a file of
                // exactly the limit is accepted.
                if (bytes.size() + got > kMaxFileBytes) {
                    Trace("LoadObjectFromFile", DMUS_E_INVALIDFILE, full + ": file too large");
                    return DMUS_E_INVALIDFILE;
                }
                bytes.insert(bytes.end(), buffer, buffer + got);
            }
            // Closed before decoding, since all the bytes are in memory now.
            closing.reset();
            std::shared_ptr<SegmentContent> content;
            HRESULT hr = MakeContent(bytes, full, content);
            if (FAILED(hr)) return hr;
            auto* segment = new SegmentImpl(std::move(content));
            // The caller's reference comes from QueryInterface; Release drops the one the segment
            // was made with, so a refused interface frees it.
            hr = segment->QueryInterface(iid, out);
            segment->Release();
            if (FAILED(hr)) Trace("LoadObjectFromFile", hr, "interface not offered by a segment");
            return hr;
        });
    }

    HRESULT GetObject(DMUS_OBJECTDESC* desc, REFIID iid, void** out) override
    {
        if (!desc) return E_POINTER;
        // Forces a terminator at the array's end so Narrow stops inside it; only guidClass and the
        // file name are used.
        desc->wszFileName[259] = 0;
        return LoadObjectFromFile(desc->guidClass, iid, desc->wszFileName, out);
    }

    static HRESULT MakeContent(const std::vector<uint8_t>& bytes, const std::string& name,
                               std::shared_ptr<SegmentContent>& out)
    {
        auto content = std::make_shared<SegmentContent>();
        content->name = name;
        std::string error;
        const uint8_t* data = bytes.data();
        size_t size = bytes.size();
        bool ok;
        // The signature picks the reader: RIFF with WAVE at offset 8, MThd at the start, or RIFF
        // with RMID; anything else is refused unparsed.
        if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0) {
            ok = ParseWave(data, size, content->wave, error);
        } else if (size >= 4 && std::memcmp(data, "MThd", 4) == 0) {
            content->midi = true;
            ok = ParseMidi(data, size, content->song, error);
        } else if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "RMID", 4) == 0) {
            // A RIFF MIDI file wraps a standard MIDI file in its "data" chunk.
            content->midi = true;
            ok = false;
            error = "no data chunk";
            // Walks the chunks after the 12-byte RIFF header; each has a 4-byte id and a
            // little-endian 4-byte length before its data.
            for (size_t pos = 12; pos + 8 <= size;) {
                uint32_t len =
                    data[pos + 4] | (data[pos + 5] << 8) | (data[pos + 6] << 16) | (uint32_t(data[pos + 7]) << 24);
                // A subtraction that cannot overflow, since pos + 8 <= size.
                if (len > size - pos - 8) {
                    error = "chunk runs past the end of the file";
                    break;
                }
                if (std::memcmp(data + pos, "data", 4) == 0) {
                    ok = ParseMidi(data + pos + 8, len, content->song, error);
                    break;
                }
                // Odd-length chunks carry a pad byte: a length of 5 moves pos by 8 + 5 + 1 = 14.
                pos += 8 + size_t(len) + (len & 1);
            }
        } else {
            Trace("LoadObjectFromFile", DMUS_E_LOADER_FORMATNOTSUPPORTED, name + ": neither WAVE nor MIDI");
            return DMUS_E_LOADER_FORMATNOTSUPPORTED;
        }
        if (!ok) {
            Trace("LoadObjectFromFile", DMUS_E_INVALIDFILE, name + ": " + error);
            return DMUS_E_INVALIDFILE;
        }
        // out is set only on success; failed content is discarded.
        out = std::move(content);
        return S_OK;
    }

private:
    std::string directory_;
};

}  // namespace

// The loader comes back with the one reference it was made with.
IDirectMusicLoader8* NewLoader() { return new LoaderImpl; }

}  // namespace dmusic_detail
