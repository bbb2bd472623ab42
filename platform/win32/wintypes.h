// Basic Windows vocabulary: integer types, handles, HRESULTs, rectangles and the COM base.
// Every platform stand-in and both games build on these names, so they live in one place.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// BOOL is a 32-bit integer, not bool, so any nonzero value is true; TRUE and FALSE are just 1 and
// 0.
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t INT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef char CHAR;
typedef uint8_t UCHAR;
typedef float FLOAT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef ULONG_PTR SIZE_T;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
// HRESULT is signed, so setting the top (severity) bit makes a value negative. That is the sign
// the SUCCEEDED and FAILED tests check.
typedef int32_t HRESULT;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef DWORD* LPDWORD;
typedef BYTE* LPBYTE;
typedef WORD ATOM;
typedef DWORD COLORREF;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define WINAPI
#define CALLBACK
#define APIENTRY
#define STDMETHODCALLTYPE

// Opaque handles: distinct pointer types so that a window cannot be passed as an event.
#define DECLARE_PLATFORM_HANDLE(name)                                                                                  \
    struct name##__;                                                                                                   \
    typedef struct name##__* name
// Each handle is a pointer to its own incomplete struct. Mixing two kinds fails to compile, and no
// handle can be dereferenced.
DECLARE_PLATFORM_HANDLE(HWND);
DECLARE_PLATFORM_HANDLE(HINSTANCE);
DECLARE_PLATFORM_HANDLE(HICON);
DECLARE_PLATFORM_HANDLE(HCURSOR);
DECLARE_PLATFORM_HANDLE(HBRUSH);
DECLARE_PLATFORM_HANDLE(HMENU);
DECLARE_PLATFORM_HANDLE(HACCEL);
DECLARE_PLATFORM_HANDLE(HKEY);
DECLARE_PLATFORM_HANDLE(HDC);
DECLARE_PLATFORM_HANDLE(HMONITOR);
typedef HINSTANCE HMODULE;
// HANDLE is a plain void pointer, so any of the typed handles above converts to it implicitly.
typedef void* HANDLE;
typedef HANDLE HGLOBAL;
// All bits set, which is distinct from a null handle; it must be compared for explicitly.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

// The low byte comes from a and the high byte from b. For example, MAKEWORD(0x34, 0x12) gives
// 0x1234.
#define MAKEWORD(a, b) ((WORD)(((BYTE)((DWORD_PTR)(a)&0xff)) | ((WORD)((BYTE)((DWORD_PTR)(b)&0xff))) << 8))
#define MAKELONG(a, b) ((LONG)(((WORD)((DWORD_PTR)(a)&0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b)&0xffff))) << 16))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l)&0xffff))
#define HIWORD(l) ((WORD)((DWORD_PTR)(l) >> 16))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w)&0xff))
#define HIBYTE(w) ((BYTE)((DWORD_PTR)(w) >> 8))
// Passing through SHORT sign-extends the value. A low word of 0xFFFF gives -1 here but 65535 from
// LOWORD, which matters for points left of or above the origin.
#define GET_X_LPARAM(lp) ((int)(SHORT)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(SHORT)HIWORD(lp))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))

// HRESULTs
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
// For example, MAKE_HRESULT(1, 7, 5) is 0x80000000 | 0x70000 | 5 = 0x80070005, the same value as
// E_ACCESSDENIED.
#define MAKE_HRESULT(sev, fac, code) ((HRESULT)(((uint32_t)(sev) << 31) | ((uint32_t)(fac) << 16) | ((uint32_t)(code))))
#define S_OK ((HRESULT)0)
// S_FALSE is positive, so SUCCEEDED treats it as success.
#define S_FALSE ((HRESULT)1)
// These literals have the top bit set, so the cast to HRESULT makes them negative and FAILED
// reports them as failures.
#define E_FAIL ((HRESULT)0x80004005L)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_ABORT ((HRESULT)0x80004004L)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_ACCESSDENIED ((HRESULT)0x80070005L)

struct RECT {
    LONG left, top, right, bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
struct POINT {
    LONG x, y;
};
typedef POINT* LPPOINT;
struct SIZE {
    LONG cx, cy;
};

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
inline bool operator==(const GUID& a, const GUID& b)
{
    // Compares all sixteen bytes field by field.
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

// LowPart overlays the first four bytes of QuadPart, which are its low half on little-endian
// machines.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

// The COM base: every platform object that the games release is an IUnknown with a real
// reference count; Release returns the count left and destroys the object at 0.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // The destructor is virtual, so Release can delete through a base pointer and still run the
    // derived destructor.
    virtual ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

// Helper for platform objects: implements the reference count once.
template <class Base>
class RefCounted : public Base {
public:
    // Every IID, including IUnknown's own, gets E_NOINTERFACE with *out set to null, so no object
    // hands out another interface this way.
    HRESULT QueryInterface(REFIID, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Returns the count after the increment.
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        // The count is read once into a local, so the return after delete touches no member.
        // Objects must be created with new.
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    ULONG RefCount() const { return refs_; }

protected:
    // The count starts at 1: the creator holds the first reference without calling AddRef, and one
    // Release destroys the object.
    std::atomic<ULONG> refs_{1};
};
