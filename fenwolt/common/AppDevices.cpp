/*
 * Builds the table of adapters, devices and 800 x 600 display modes that the rest of the framework
 * chooses from. It also picks the starting adapter and device, and turns the current choice into
 * present parameters and a status line. EnumerateDevices fills Adapters through the Direct3D
 * object, calling ChooseDepthStencilFormat per format and the virtual CheckDeviceCaps per
 * behaviour. It needs Direct3D to exist, and it leaves CurrentAdapter and the chosen adapter's
 * CurrentDevice set. FillPresentParams and ComposeDeviceStats only read that selection, so they
 * must come after enumeration and a device choice.
 */
#include "fenwolt/common/AppFramework.h"

#include "fenwolt/common/Utilities.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

HRESULT AppFramework::EnumerateDevices()
{
    // Starting from zero means a second call rebuilds the table rather than appending to it. The
    // four hal flags gather, across all adapters, why a hardware device might be passed over; they
    // only feed the warning chosen when a reference device is selected.
    AdapterCount = 0;
    bool halExists = false, halWindowedCompatible = false, halDesktopCompatible = false, halSampleCompatible = false;
    const D3DDEVTYPE types[2] = {D3DDEVTYPE_HAL, D3DDEVTYPE_REF};
    const char* typeNames[2] = {"HAL", "REF"};

    UINT reported = Direct3D->GetAdapterCount();
    // Adapters beyond MAX_ADAPTERS are not looked at. An adapter is written into the next free
    // slot and counted only when it yields a device, so a rejected adapter's slot is cleared and
    // reused by the next one.
    for (UINT a = 0; a < reported && AdapterCount < (uint32_t)MAX_ADAPTERS; ++a) {
        AdapterRecord& adapter = Adapters[AdapterCount];
        std::memset(&adapter, 0, sizeof(adapter));
        Direct3D->GetAdapterIdentifier(a, D3DENUM_NO_WHQL_LEVEL, &adapter.Identifier);
        Direct3D->GetAdapterDisplayMode(a, &adapter.DesktopMode);

        // The 800 x 600 modes, once per format, and the formats to try (desktop first).
        D3DDISPLAYMODE modes[MAX_DISPLAY_MODES];
        uint32_t modeCount = 0;
        D3DFORMAT formats[20];
        uint32_t formatCount = 0;
        // The desktop format always sits at index 0; later code relies on that slot to decide
        // whether a device can render in a window and whether the HAL works in the desktop format.
        formats[formatCount++] = adapter.DesktopMode.Format;
        UINT total = Direct3D->GetAdapterModeCount(a);
        for (UINT m = 0; m < total; ++m) {
            D3DDISPLAYMODE mode;
            if (FAILED(Direct3D->EnumAdapterModes(a, m, &mode))) continue;
            // Only 800 x 600 modes are kept, whatever their refresh rate; with the rate zeroed
            // below, modes that differ only in rate collapse into one entry per format.
            if (mode.Width != 800 || mode.Height != 600) continue;
            bool seen = false;
            for (uint32_t k = 0; k < modeCount; ++k)
                if (modes[k].Width == mode.Width && modes[k].Height == mode.Height && modes[k].Format == mode.Format)
                    seen = true;
            if (seen || modeCount >= (uint32_t)MAX_DISPLAY_MODES) continue;
            mode.RefreshRate = 0;
            modes[modeCount++] = mode;
            bool formatSeen = false;
            for (uint32_t k = 0; k < formatCount; ++k)
                if (formats[k] == mode.Format) formatSeen = true;
            // Each new mode format is added to the formats to test, up to 20; the desktop format,
            // already at index 0, is not added twice.
            if (!formatSeen && formatCount < 20) formats[formatCount++] = mode.Format;
        }
        // Higher D3DFORMAT values come first. Since every kept mode is 800 x 600, the width and
        // height keys never decide anything, so the order is by format alone and mode 0 of each
        // device is its usable mode with the highest format value.
        std::sort(modes, modes + modeCount, [](const D3DDISPLAYMODE& x, const D3DDISPLAYMODE& y) {
            if (x.Format != y.Format) return (uint32_t)x.Format > (uint32_t)y.Format;
            if (x.Width != y.Width) return x.Width < y.Width;
            return x.Height < y.Height;
        });

        // HAL is tried before REF, so within one adapter a HAL device always gets the lower index.
        // A device record is built in place and kept only when it ends up with at least one mode.
        for (int t = 0; t < 2 && adapter.DeviceCount < (uint32_t)MAX_DEVICES; ++t) {
            DeviceRecord& device = adapter.Devices[adapter.DeviceCount];
            std::memset(&device, 0, sizeof(device));
            device.DeviceType = types[t];
            // A device type whose caps cannot be read is skipped without using up its slot.
            if (FAILED(Direct3D->GetDeviceCaps(a, types[t], &device.Caps))) continue;
            device.Description = typeNames[t];
            device.MultiSampleType = D3DMULTISAMPLE_NONE;

            // usable, behaviour and depth are indexed like formats: for each format, whether the
            // device can run with it as display and back buffer, with which creation flags, and
            // with which depth-stencil format.
            bool usable[20] = {};
            DWORD behaviour[20] = {};
            D3DFORMAT depth[20] = {};
            for (uint32_t f = 0; f < formatCount; ++f) {
                // Checks the format as both display and back buffer for full-screen use (the FALSE
                // argument).
                if (FAILED(Direct3D->CheckDeviceType(a, types[t], formats[f], formats[f], FALSE))) continue;
                if (types[t] == D3DDEVTYPE_HAL) {
                    halExists = true;
                    // halWindowedCompatible needs only some working format on a windowed-capable
                    // HAL; halDesktopCompatible needs the desktop format (index 0) itself.
                    if (device.Caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED) {
                        halWindowedCompatible = true;
                        if (f == 0) halDesktopCompatible = true;
                    }
                }
                DWORD chosen = 0;
                bool accepted = false;
                // Vertex processing is tried from most to least hardware: pure hardware, hardware,
                // mixed, then software, and the first behaviour CheckDeviceCaps accepts wins. With
                // the base CheckDeviceCaps, which accepts everything, a HAL reporting hardware
                // transform and lighting plus a pure device gets hardware with pure.
                if (device.Caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
                    if (device.Caps.DevCaps & D3DDEVCAPS_PUREDEVICE) {
                        chosen = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
                        accepted = SUCCEEDED(CheckDeviceCaps(&device.Caps, chosen, formats[f]));
                    }
                    if (!accepted) {
                        chosen = D3DCREATE_HARDWARE_VERTEXPROCESSING;
                        accepted = SUCCEEDED(CheckDeviceCaps(&device.Caps, chosen, formats[f]));
                    }
                    if (!accepted) {
                        chosen = D3DCREATE_MIXED_VERTEXPROCESSING;
                        accepted = SUCCEEDED(CheckDeviceCaps(&device.Caps, chosen, formats[f]));
                    }
                }
                // Devices without hardware transform and lighting come straight here and are tried
                // with software processing only.
                if (!accepted) {
                    chosen = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
                    accepted = SUCCEEDED(CheckDeviceCaps(&device.Caps, chosen, formats[f]));
                }
                if (!accepted) continue;
                // When a depth buffer is requested, a format with no matching depth-stencil format
                // stays unusable; without a request, depth[f] stays zero.
                if (UseDepthBuffer && !ChooseDepthStencilFormat(a, types[t], formats[f], &depth[f])) continue;
                usable[f] = true;
                behaviour[f] = chosen;
            }

            // Each sorted mode is paired with the usable format it uses, copying that format's
            // behaviour and depth choice, so Modes keeps the sorted order. For example, modes in
            // two formats of which only the desktop one is usable give ModeCount 1.
            for (uint32_t m = 0; m < modeCount; ++m) {
                for (uint32_t f = 0; f < formatCount; ++f) {
                    if (formats[f] != modes[m].Format || !usable[f]) continue;
                    // The break ends only the inner loop; with the table full, every later mode
                    // hits it again and adds nothing.
                    if (device.ModeCount >= (uint32_t)MAX_DISPLAY_MODES) break;
                    DisplayModeRecord& rec = device.Modes[device.ModeCount++];
                    rec.Width = modes[m].Width;
                    rec.Height = modes[m].Height;
                    rec.Format = modes[m].Format;
                    rec.BehaviorFlags = behaviour[f];
                    rec.DepthStencilFormat = depth[f];
                    // Any HAL mode counts here, whatever its format.
                    if (types[t] == D3DDEVTYPE_HAL) halSampleCompatible = true;
                }
            }
            device.CurrentMode = 0;
            // Windowed rendering needs the desktop format to be usable, since a window shares the
            // desktop's format, and it needs the caps bit; a device that has both starts windowed.
            if (usable[0] && (device.Caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED)) {
                device.CanRenderWindowed = TRUE;
                device.Windowed = TRUE;
            }
            if (device.ModeCount > 0) ++adapter.DeviceCount;
        }
        if (adapter.DeviceCount > 0) ++AdapterCount;
    }

    if (AdapterCount == 0) return ErrNoUsableDevice;

    // The first device that starts windowed becomes current and the framework starts windowed,
    // searching in adapter order with HAL before REF within an adapter. If no device can run
    // windowed, enumeration fails even when full-screen devices exist.
    for (uint32_t a = 0; a < AdapterCount; ++a) {
        for (uint32_t d = 0; d < Adapters[a].DeviceCount; ++d) {
            if (!Adapters[a].Devices[d].Windowed) continue;
            Adapters[a].CurrentDevice = d;
            CurrentAdapter = a;
            Windowed = TRUE;
            // Landing on the reference device means no earlier device could run windowed. The
            // flags pick the message, from the broadest reason (no HAL at all) to the narrowest,
            // and the box only warns without failing.
            if (Adapters[a].Devices[d].DeviceType == D3DDEVTYPE_REF) {
                if (!halExists)
                    ShowError(ErrNoHardwareDevice, MSGERR_REFERENCE);
                else if (!halSampleCompatible)
                    ShowError(ErrHardwareLacksFeatures, MSGERR_REFERENCE);
                else if (!halWindowedCompatible)
                    ShowError(ErrHardwareNotWindowed, MSGERR_REFERENCE);
                else if (!halDesktopCompatible)
                    ShowError(ErrHardwareNotWindowedInDesktopFormat, MSGERR_REFERENCE);
                else
                    ShowError(ErrHardwareLacksFeaturesInDesktopFormat, MSGERR_REFERENCE);
            }
            return S_OK;
        }
    }
    return ErrNoWindowedDevice;
}

// Picks a depth-stencil format that the device accepts as a depth-stencil surface and that matches
// the back buffer format, writing it to out; false means every tried format failed. Some paths
// also record the choice in DepthStencilFormat, D24S8Flag and MinStencilBits, which the game
// reads.
bool AppFramework::ChooseDepthStencilFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT backBuffer, D3DFORMAT* out)
{
    auto tryFormat = [&](D3DFORMAT f) {
        return SUCCEEDED(Direct3D->CheckDeviceFormat(adapter, type, backBuffer, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                                     f)) &&
            SUCCEEDED(Direct3D->CheckDepthStencilMatch(adapter, type, backBuffer, backBuffer, f));
    };
    // A fast path for requests of at most 16 depth bits; if it finds nothing, it falls through to
    // the general list below.
    if (MinDepthBits <= 16) {
        if (MinStencilBits == 0) {
            const D3DFORMAT normal[3] = {D3DFMT_D32, D3DFMT_D24S8, D3DFMT_D16};
            const D3DFORMAT low[1] = {D3DFMT_D16};
            // While this file exists only D16 is tried; otherwise the first of D32, D24S8 and D16
            // that passes is taken.
            bool lowOnly = FileExists("dat\\low.dat");
            const D3DFORMAT* list = lowOnly ? low : normal;
            int count = lowOnly ? 1 : 3;
            for (int i = 0; i < count; ++i) {
                if (tryFormat(list[i])) {
                    *out = list[i];
                    DepthStencilFormat = list[i];
                    return true;
                }
            }
        } else {
            // When stencil is wanted, D24S8 is used if offered. If it is not offered at all, D16
            // is accepted instead and the stencil request is dropped by zeroing MinStencilBits, so
            // later depth choices on this framework ask for no stencil.
            bool d24s8Offered = SUCCEEDED(Direct3D->CheckDeviceFormat(adapter, type, backBuffer, D3DUSAGE_DEPTHSTENCIL,
                                                                      D3DRTYPE_SURFACE, D3DFMT_D24S8));
            if (!d24s8Offered) {
                if (tryFormat(D3DFMT_D16)) {
                    *out = D3DFMT_D16;
                    D24S8Flag = 0;
                    MinStencilBits = 0;
                    return true;
                }
            } else if (tryFormat(D3DFMT_D24S8)) {
                *out = D3DFMT_D24S8;
                D24S8Flag = 1;
                DepthStencilFormat = D3DFMT_D24S8;
                return true;
            }
        }
    }
    // A general list for any request: each candidate is wanted only when its depth and stencil
    // bits can meet the minimums, and candidates are tried in this order. For example,
    // MinDepthBits 16 with MinStencilBits 1 rules out D15S1 (which needs depth under 16), D24X8
    // and D32 (no stencil), leaving D24S8 and then D24X4S4.
    struct Candidate {
        D3DFORMAT format;
        bool wanted;
    };
    const Candidate candidates[5] = {
        {D3DFMT_D15S1, MinDepthBits < 16 && MinStencilBits < 2},
        {D3DFMT_D24X8, MinDepthBits < 25 && MinStencilBits == 0},
        {D3DFMT_D24S8, MinDepthBits < 25 && MinStencilBits < 9},
        {D3DFMT_D24X4S4, MinDepthBits < 25 && MinStencilBits < 5},
        {D3DFMT_D32, MinDepthBits < 33 && MinStencilBits == 0},
    };
    for (const Candidate& c : candidates) {
        if (c.wanted && tryFormat(c.format)) {
            *out = c.format;
            // This path returns the format without writing DepthStencilFormat.
            return true;
        }
    }
    return false;
}

// Rebuilds PresentParams from scratch out of the current adapter, device and mode, so it must
// follow any change to those indices or to the device's Windowed flag.
void AppFramework::FillPresentParams()
{
    AdapterRecord& adapter = Adapters[CurrentAdapter];
    DeviceRecord& device = adapter.Devices[adapter.CurrentDevice];
    DisplayModeRecord& mode = device.Modes[device.CurrentMode];
    std::memset(&PresentParams, 0, sizeof(PresentParams));
    PresentParams.Windowed = device.Windowed;
    PresentParams.MultiSampleType = device.MultiSampleType;
    PresentParams.EnableAutoDepthStencil = UseDepthBuffer;
    // The depth format comes from the current mode, both windowed and full screen.
    PresentParams.AutoDepthStencilFormat = mode.DepthStencilFormat;
    PresentParams.hDeviceWindow = MainWindow;
    // In a window there are two back buffers, sized to the client area in the desktop format and
    // discarded on present. Full screen uses a single back buffer in the mode's size and format,
    // flipped and synchronised to one interval per present.
    if (device.Windowed) {
        PresentParams.BackBufferWidth = (UINT)(ClientRect.right - ClientRect.left);
        PresentParams.BackBufferHeight = (UINT)(ClientRect.bottom - ClientRect.top);
        PresentParams.BackBufferFormat = adapter.DesktopMode.Format;
        PresentParams.BackBufferCount = 2;
        PresentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    } else {
        PresentParams.BackBufferWidth = mode.Width;
        PresentParams.BackBufferHeight = mode.Height;
        PresentParams.BackBufferFormat = mode.Format;
        PresentParams.BackBufferCount = 1;
        PresentParams.SwapEffect = D3DSWAPEFFECT_FLIP;
        PresentParams.FullScreen_RefreshRateInHz = D3DPRESENT_RATE_DEFAULT;
        PresentParams.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    }
}

// Writes into DeviceStats a label such as "HAL (hw vp): " followed by the adapter description, or
// "REF (simulated mixed vp)", based on the current device type and the BehaviorFlags member.
void AppFramework::ComposeDeviceStats()
{
    AdapterRecord& adapter = Adapters[CurrentAdapter];
    D3DDEVTYPE type = adapter.Devices[adapter.CurrentDevice].DeviceType;
    // Any type other than REF or HAL is labelled SW.
    const char* name = type == D3DDEVTYPE_REF ? "REF" : type == D3DDEVTYPE_HAL ? "HAL" : "SW";
    const char* vp = "";
    bool pure = (BehaviorFlags & D3DCREATE_PUREDEVICE) != 0;
    if (type == D3DDEVTYPE_HAL) {
        if ((BehaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING) && pure)
            vp = " (pure hw vp)";
        else if (BehaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING)
            vp = " (hw vp)";
        else if (BehaviorFlags & D3DCREATE_MIXED_VERTEXPROCESSING)
            vp = " (mixed vp)";
        else
            vp = " (sw vp)";
    } else if (type == D3DDEVTYPE_REF) {
        // A reference device with software vertex processing matches none of these and gets no
        // suffix, just REF.
        if ((BehaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING) && pure)
            vp = " (simulated pure hw vp)";
        else if (BehaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING)
            vp = " (simulated hw vp)";
        else if (BehaviorFlags & D3DCREATE_MIXED_VERTEXPROCESSING)
            vp = " (simulated mixed vp)";
    }
    // The adapter's description can be far longer than the 90 characters kept: cut it to fit.
    if (type == D3DDEVTYPE_HAL)
        std::snprintf(DeviceStats, sizeof(DeviceStats), "%s%s: %s", name, vp, adapter.Identifier.Description);
    else
        std::snprintf(DeviceStats, sizeof(DeviceStats), "%s%s", name, vp);
}
