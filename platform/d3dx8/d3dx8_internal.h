// Helpers shared by the D3DX sources.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3dx8/d3dx8core.h"
#include "platform/win32/refusal.h"

namespace d3dx_detail {

// Reads a whole file through the platform's path mapping. False when it cannot be opened or
// read, or when it is larger than `maxBytes`; memory refused for it is left to the caller's
// OutOfMemoryUnless.
bool ReadWholeFile(const char* name, std::vector<unsigned char>& bytes, size_t maxBytes);

// One line on stderr: "d3dx: <function>: <message>".
void Trace(const char* function, const std::string& message);

// The call's work, or E_OUTOFMEMORY with a trace when the system refuses it the memory (then
// `undo` lets go of what the work had made so far).
template <class Body, class Undo>
HRESULT OutOfMemoryUnless(const char* function, Body&& body, Undo&& undo)
{
    return RunOrRefuse(std::forward<Body>(body), [&](const char* why) {
        std::fprintf(stderr, "d3dx: %s: %s\n", function, why);
        undo();
        return HRESULT(E_OUTOFMEMORY);
    });
}
template <class Body>
HRESULT OutOfMemoryUnless(const char* function, Body&& body)
{
    return OutOfMemoryUnless(function, std::forward<Body>(body), [] {});
}

}  // namespace d3dx_detail
