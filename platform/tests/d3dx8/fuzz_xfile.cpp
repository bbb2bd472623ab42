// Text .x files, as D3DXLoadMeshFromX reads them, loaded into an in-memory device.
#include <cstddef>
#include <cstdint>

#include "fake_device_support.h"
#include "platform/d3dx8/d3dx8mesh.h"

// Loads arbitrary bytes as an .x file into a new fake device, draws subsets 0 through count
// inclusive, clones to a fixed position, normal and texture layout, and releases whatever the load
// produced; results after a successful load are ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FakeDevice* device = new FakeDevice;
    LPD3DXMESH mesh = nullptr;
    LPD3DXBUFFER materials = nullptr, adjacency = nullptr;
    DWORD count = 0;
    if (SUCCEEDED(D3DXLoadMeshFromXInMemory(data, static_cast<DWORD>(size), D3DXMESH_SYSTEMMEM, device, &adjacency,
                                            &materials, &count, &mesh))) {
        for (DWORD i = 0; i <= count; ++i) mesh->DrawSubset(i);
        LPD3DXMESH clone = nullptr;
        if (SUCCEEDED(mesh->CloneMeshFVF(D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, device, &clone)))
            clone->Release();
        mesh->Release();
        if (materials) materials->Release();
        if (adjacency) adjacency->Release();
    }
    device->Release();
    return 0;
}
