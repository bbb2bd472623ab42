/*
 * Supplies the reference-counted byte buffer that D3DXCreateBuffer hands out, and the file-reading
 * and stderr trace helpers shared by the D3DX sources. Buffer owns a zero-filled vector sized once
 * at construction and exposes it through the ID3DXBuffer interface. D3DXCreateBuffer nulls
 * `*buffer` first, then constructs under OutOfMemoryUnless, so a refused allocation returns
 * E_OUTOFMEMORY and leaves `*buffer` null.
 */
#include "platform/d3dx8/d3dx8core.h"

#include <cstdio>

#include "platform/d3dx8/d3dx8_internal.h"
#include "platform/win32/win32.h"

namespace {

class Buffer final : public RefCounted<ID3DXBuffer> {
public:
    explicit Buffer(DWORD size) : bytes_(size, 0) {}
    // A zero-byte buffer reports a null pointer rather than whatever data() gives for an empty
    // vector.
    void* GetBufferPointer() override { return bytes_.empty() ? nullptr : bytes_.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }

private:
    std::vector<unsigned char> bytes_;
};

}  // namespace

HRESULT D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* buffer)
{
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // The buffer's bytes are allocated by its constructor: a nothrow new would not catch that.
    return d3dx_detail::OutOfMemoryUnless("D3DXCreateBuffer", [&] {
        *buffer = new Buffer(numBytes);
        return S_OK;
    });
}

namespace d3dx_detail {

bool ReadWholeFile(const char* name, std::vector<unsigned char>& bytes, size_t maxBytes)
{
    bytes.clear();
    if (!name || !name[0]) return false;
    FILE* f = PlatformFopen(name, "rb");
    if (!f) return false;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    // The size is checked against `maxBytes` before any allocation, so an oversized file costs no
    // memory.
    if (size < 0 || static_cast<unsigned long>(size) > maxBytes || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    // An empty file skips fread; 0 equals the size, so it counts as read.
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return got == bytes.size();
}

void Trace(const char* function, const std::string& message)
{
    std::fprintf(stderr, "d3dx: %s: %s\n", function, message.c_str());
}

}  // namespace d3dx_detail
