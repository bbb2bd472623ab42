/*
 * Creates, resets, switches and releases the Direct3D 8 device of AppFramework. InitDevice builds
 * the device from the current adapter, device and mode records and then builds the game's
 * resources, falling back to a reference device when a hardware device fails. ResetDevice keeps
 * the device and rebuilds only the video resources around Reset. ToggleFullscreen and
 * SwitchToWindowed flip the windowed flag and then call ResetDevice or RecreateDevice, and
 * RecreateDevice tears everything down before calling InitDevice. Ready is cleared during a switch
 * and restored from NobodyPaused.
 */
#include "fenwolt/common/AppFramework.h"

#include "fenwolt/common/AppFrameworkInternal.h"
#include "fenwolt/common/AppTimer.h"

using namespace appframework;

namespace {
// What the device made of the asked back buffer (a new device or a reset may round it).
void ReadBackBufferDesc(IDirect3DDevice8* device, D3DSURFACE_DESC& desc)
{
    IDirect3DSurface8* backBuffer = nullptr;
    // If the back buffer cannot be fetched, desc keeps its previous contents.
    if (SUCCEEDED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
        backBuffer->GetDesc(&desc);
        backBuffer->Release();
    }
}
}  // namespace

void AppFramework::ApplyFullscreenCursor()
{
    // The device cursor image needs the cursor's bitmaps, which this build's Win32 layer does not
    // expose; the game shows its own cursor sprite in full screen.
    if (ShowCursorWhenFullscreen && !Windowed && Device) Device->ShowCursor(TRUE);
}

HRESULT AppFramework::InitDevice()
{
    AdapterRecord& adapter = Adapters[CurrentAdapter];
    DeviceRecord& device = adapter.Devices[adapter.CurrentDevice];
    DisplayModeRecord& mode = device.Modes[device.CurrentMode];

    ApplyWindowStyle();
    FillPresentParams();
    // D3DCREATE_MULTITHREADED is always added to the mode's behavior flags.
    HRESULT hr = Direct3D->CreateDevice(CurrentAdapter, device.DeviceType, FocusWindow,
                                        mode.BehaviorFlags | D3DCREATE_MULTITHREADED, &PresentParams, &Device);
    if (SUCCEEDED(hr)) {
        if (Windowed)
            SetWindowPos(MainWindow, HWND_NOTOPMOST, WindowBounds.left, WindowBounds.top,
                         WindowBounds.right - WindowBounds.left, WindowBounds.bottom - WindowBounds.top,
                         SWP_SHOWWINDOW);
        Device->GetDeviceCaps(&DeviceCaps);
        BehaviorFlags = mode.BehaviorFlags;
        ComposeDeviceStats();
        ReadBackBufferDesc(Device, BackBufferDesc);
        ApplyFullscreenCursor();
        hr = CreateDeviceResources();
        if (SUCCEEDED(hr)) {
            hr = RestoreVideoResources();
            if (SUCCEEDED(hr)) {
                Active = TRUE;
                return S_OK;
            }
        }
        // After any failure past creation, teardown runs in reverse order, the device is dropped,
        // and hr keeps the failing result.
        ReleaseVideoResources();
        DestroyDeviceResources();
        Device->Release();
        Device = nullptr;
    }

    // Only a hardware failure falls back: it shows the error and retries on adapter 0's first
    // reference device. A failing reference device returns its own result, so the retry goes one
    // level deep.
    if (device.DeviceType == D3DDEVTYPE_HAL) {
        ShowError(hr, MSGERR_REFERENCE);
        CurrentAdapter = 0;
        AdapterRecord& first = Adapters[0];
        for (uint32_t d = 0; d < first.DeviceCount; ++d) {
            if (first.Devices[d].DeviceType == D3DDEVTYPE_REF) {
                first.CurrentDevice = d;
                Windowed = first.Devices[d].Windowed;
                return InitDevice();
            }
        }
    }
    return hr;
}

HRESULT AppFramework::ResetDevice()
{
    // The video resources go before Reset and come back after it, while the device resources
    // survive the reset.
    ReleaseVideoResources();
    HRESULT hr = Device->Reset(&PresentParams);
    if (FAILED(hr)) return hr;
    ReadBackBufferDesc(Device, BackBufferDesc);
    ApplyFullscreenCursor();
    hr = RestoreVideoResources();
    if (FAILED(hr)) return hr;
    if (!FrameMoving) {
        SingleStep = TRUE;
        AppTimer(TIMER_START);
        AppTimer(TIMER_STOP);
    }
    return S_OK;
}

HRESULT AppFramework::ToggleFullscreen()
{
    AdapterRecord& adapter = Adapters[CurrentAdapter];
    DeviceRecord& device = adapter.Devices[adapter.CurrentDevice];
    if (!Device) return E_FAIL;
    // A full-screen device that cannot draw into a window is left for SwitchToWindowed, which
    // moves to another device.
    if (!Windowed && !device.CanRenderWindowed) return SwitchToWindowed();

    Ready = FALSE;
    // The flag flips before FillPresentParams, so the present parameters describe the new mode.
    Windowed = !Windowed;
    device.Windowed = Windowed;
    ApplyWindowStyle();
    FillPresentParams();
    HRESULT hr = ResetDevice();
    if (FAILED(hr)) {
        // A failed reset into a window falls back to recreating the device on a device that can
        // render windowed.
        if (Windowed) return SwitchToWindowed();
        // The switch to full screen failed: go back to the window rather than leave the flag
        // flipped and the device without a back buffer.
        Windowed = TRUE;
        device.Windowed = TRUE;
        ApplyWindowStyle();
        FillPresentParams();
        // E_FAIL is returned even after the return to the window succeeds.
        if (FAILED(ResetDevice()) && FAILED(SwitchToWindowed())) return E_FAIL;
        SetWindowPos(MainWindow, HWND_NOTOPMOST, WindowBounds.left, WindowBounds.top,
                     WindowBounds.right - WindowBounds.left, WindowBounds.bottom - WindowBounds.top, SWP_SHOWWINDOW);
        Ready = NobodyPaused();
        return E_FAIL;
    }
    if (Windowed)
        SetWindowPos(MainWindow, HWND_NOTOPMOST, WindowBounds.left, WindowBounds.top,
                     WindowBounds.right - WindowBounds.left, WindowBounds.bottom - WindowBounds.top, SWP_SHOWWINDOW);
    Ready = NobodyPaused();
    return S_OK;
}

HRESULT AppFramework::SwitchToWindowed()
{
    AdapterRecord* adapter = &Adapters[CurrentAdapter];
    DeviceRecord* device = &adapter->Devices[adapter->CurrentDevice];
    if (!device->CanRenderWindowed) {
        bool found = false;
        // Takes the first device that renders windowed, in adapter order and then device order;
        // with none found, nothing changes.
        for (uint32_t a = 0; a < AdapterCount && !found; ++a)
            for (uint32_t d = 0; d < Adapters[a].DeviceCount && !found; ++d)
                if (Adapters[a].Devices[d].CanRenderWindowed) {
                    CurrentAdapter = a;
                    Adapters[a].CurrentDevice = d;
                    found = true;
                }
        if (!found) return E_FAIL;
        adapter = &Adapters[CurrentAdapter];
        device = &adapter->Devices[adapter->CurrentDevice];
    }
    device->Windowed = TRUE;
    Windowed = TRUE;
    Ready = FALSE;
    HRESULT hr = RecreateDevice();
    if (FAILED(hr)) return hr;
    Ready = NobodyPaused();
    return S_OK;
}

HRESULT AppFramework::RecreateDevice()
{
    ReleaseVideoResources();
    DestroyDeviceResources();
    if (Device) {
        ULONG left = Device->Release();
        Device = nullptr;
        // A count above zero after Release means something still holds the device, which is fatal.
        if (left > 0) return ShowError(ErrObjectsStillReferenced, MSGERR_FATAL);
    }
    HRESULT hr = InitDevice();
    if (FAILED(hr)) return ShowError(hr, MSGERR_FATAL);
    return S_OK;
}

void AppFramework::ReleaseDevice()
{
    // Active and Ready are cleared before anything else, and ShutdownApp runs whether or not a
    // device exists.
    Active = FALSE;
    Ready = FALSE;
    if (Device) {
        ReleaseVideoResources();
        DestroyDeviceResources();
        Device->Release();
        Device = nullptr;
        if (Direct3D) Direct3D->Release();
        Direct3D = nullptr;
    }
    ShutdownApp();
}
