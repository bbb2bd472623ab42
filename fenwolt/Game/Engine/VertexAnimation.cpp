/*
 * Loads vertex-morph animations into a fixed store of slots and runs per-instance clocks over
 * them. A file gives a vertex count, per-frame durations and one position triple per vertex per
 * frame. Each frame is built from the mesh's vertices with its positions replaced, and is kept
 * both in heap memory and in a managed vertex buffer. The buffers can be released and rebuilt from
 * the memory copies when the device changes. Each step advances an instance's current and next
 * frame and its blend factor, and AnimationFrameBuffer and AnimationFrameVertices hand the frames
 * to drawing.
 */
#include "fenwolt/Game/Engine/VertexAnimation.h"

#include "fenwolt/Game/GameApp.h"
#include "fenwolt/common/Utilities.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// One slot per loaded animation, indexed by slot number from both loading and each instance's
// AnimationSlot.
AnimationSlotData AnimationStore[ANIMATION_SLOT_COUNT];

namespace {

// Four words: the version, the vertex count, a word kept as read in HeaderWord, and the frame
// count.
constexpr size_t kHeaderBytes = 16;

uint32_t ReadWord(const uint8_t* p)
{
    // Little-endian whatever the host's byte order.
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

float ReadFloat(const uint8_t* p)
{
    uint32_t bits = ReadWord(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

bool ValidSlot(int slot) { return slot >= 0 && slot < ANIMATION_SLOT_COUNT; }

// One managed vertex buffer for each frame in memory; false (with a trace) when one cannot be
// made or filled, the buffers made so far staying in the slot for its release.
bool CreateFrameBuffers(IDirect3DDevice8* device, AnimationSlotData& s, const char* name)
{
    const UINT bytes = s.VertexCount * (UINT)sizeof(ModelVertex);
    for (uint32_t f = 0; f < s.StoredFrames(); ++f) {
        IDirect3DVertexBuffer8* buffer = nullptr;
        if (FAILED(device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, MODEL_VERTEX_FVF, D3DPOOL_MANAGED, &buffer)) ||
            !buffer) {
            DebugOutPair("Could not create animation buffer", name);
            return false;
        }
        // The buffer is stored before it is filled, so a failed Lock still leaves it for
        // FreeAnimationSlot to release.
        s.Buffers[f] = buffer;
        BYTE* dst = nullptr;
        if (FAILED(buffer->Lock(0, bytes, &dst, 0)) || !dst) {
            DebugOutPair("Could not fill animation buffer", name);
            return false;
        }
        std::memcpy(dst, s.Frames[f], bytes);
        buffer->Unlock();
    }
    return true;
}

void FreeFrames(ModelVertex** frames, int count)
{
    for (int i = 0; i < count; ++i) {
        std::free(frames[i]);
        frames[i] = nullptr;
    }
}

}  // namespace

void ClearAnimationStore()
{
    // Only sets pointers to null and frees nothing, so it suits a store with nothing loaded. On
    // loaded slots, their memory and buffers would be forgotten rather than released.
    for (AnimationSlotData& s : AnimationStore) {
        for (int f = 0; f < MAX_ANIMATION_FRAMES; ++f) {
            s.Frames[f] = nullptr;
            s.Buffers[f] = nullptr;
        }
    }
}

void FreeAnimationSlot(int slot)
{
    if (!ValidSlot(slot)) return;
    AnimationSlotData& s = AnimationStore[slot];
    // Frees all MAX_ANIMATION_FRAMES entries, since freeing a null pointer does nothing.
    // HeaderWord and TrailerWord are left as they were.
    FreeFrames(s.Frames, MAX_ANIMATION_FRAMES);
    for (IDirect3DVertexBuffer8*& b : s.Buffers) {
        if (b) b->Release();
        b = nullptr;
    }
    s.VertexCount = 0;
    s.FrameCount = 0;
    std::memset(s.Durations, 0, sizeof s.Durations);
}

void FreeAllAnimations()
{
    for (int i = 0; i < ANIMATION_SLOT_COUNT; ++i) FreeAnimationSlot(i);
}

int LoadAnimationData(IDirect3DDevice8* device, const uint8_t* data, size_t size, const ModelVertex* meshVertices,
                      uint32_t meshVertexCount, int slot, const char* name)
{
    if (!name) name = "";
    if (!ValidSlot(slot)) {
        DebugOutPair("Bad animation slot", name);
        return 0;
    }
    if (!data || size < kHeaderBytes || ReadWord(data) != ANX_VERSION) {
        DebugOutPair("Bad animation file version", name);
        return 0;
    }
    const uint32_t vertexCount = ReadWord(data + 4);
    const uint32_t headerWord = ReadWord(data + 8);
    const uint32_t frameCount = ReadWord(data + 12);
    if (frameCount > (uint32_t)MAX_ANIMATION_FRAMES) {
        DebugOutPair("Too many animation frames", name);
        return 0;
    }
    if (vertexCount == 0 || vertexCount > meshVertexCount || !meshVertices) {
        DebugOutPair("Animation does not fit its mesh", name);
        return 0;
    }
    // After the header come frameCount 4-byte durations, one trailer word, then the frames of
    // vertexCount times 12 bytes each. For example, 100 vertices and 3 frames put the durations
    // end at 28 and the positions at 32, with 1200 bytes a frame, so at least 3632 bytes are
    // needed.
    const size_t durationsEnd = kHeaderBytes + 4 * (size_t)frameCount;
    // A file with zero frames still stores one pose.
    const uint32_t storedFrames = frameCount > 0 ? frameCount : 1;
    const size_t frameBytes = 12 * (size_t)vertexCount;
    // Written as a division so that a huge vertex count cannot overflow a product. frameBytes is
    // never zero, because vertexCount was checked above.
    if (size < durationsEnd + 4 || (size - durationsEnd - 4) / frameBytes < storedFrames) {
        DebugOutPair("Animation file too short", name);
        return 0;
    }
    int32_t durations[MAX_ANIMATION_FRAMES] = {};
    for (uint32_t f = 0; f < frameCount; ++f) {
        // Read as signed, so any word of 0x80000000 or more is rejected.
        durations[f] = (int32_t)ReadWord(data + kHeaderBytes + 4 * f);
        if (durations[f] < 0) {
            DebugOutPair("Negative animation frame duration", name);
            return 0;
        }
    }

    // The file is whole: only now does the slot give up what it held.
    FreeAnimationSlot(slot);
    AnimationSlotData& s = AnimationStore[slot];
    s.VertexCount = vertexCount;
    s.HeaderWord = headerWord;
    s.FrameCount = frameCount;
    std::memcpy(s.Durations, durations, sizeof durations);
    s.TrailerWord = ReadWord(data + durationsEnd);

    const uint8_t* positions = data + durationsEnd + 4;
    for (uint32_t f = 0; f < storedFrames; ++f) {
        auto* frame = static_cast<ModelVertex*>(std::calloc(vertexCount, sizeof(ModelVertex)));
        if (!frame) {
            DebugOutPair("Out of memory for animation", name);
            FreeAnimationSlot(slot);
            return 0;
        }
        for (uint32_t v = 0; v < vertexCount; ++v) {
            const uint8_t* p = positions + frameBytes * f + 12 * v;
            // Each vertex is copied whole from the mesh vertex of the same number, then its x, y
            // and z are replaced by three floats from the file.
            frame[v] = meshVertices[v];
            frame[v].x = ReadFloat(p);
            frame[v].y = ReadFloat(p + 4);
            frame[v].z = ReadFloat(p + 8);
        }
        s.Frames[f] = frame;
    }
    // With no device, only the memory copies exist. RestoreAnimationBuffers later builds buffers
    // for any slot whose first buffer is null.
    if (!device) return 1;
    if (!CreateFrameBuffers(device, s, name)) {
        FreeAnimationSlot(slot);
        return 0;
    }
    return 1;
}

void ReleaseAnimationBuffers()
{
    // The memory frames stay, so RestoreAnimationBuffers can rebuild every buffer on a new device.
    for (AnimationSlotData& s : AnimationStore)
        for (IDirect3DVertexBuffer8*& b : s.Buffers) {
            if (b) b->Release();
            b = nullptr;
        }
}

void RestoreAnimationBuffers(IDirect3DDevice8* device)
{
    if (!device) return;
    for (int slot = 0; slot < ANIMATION_SLOT_COUNT; ++slot) {
        AnimationSlotData& s = AnimationStore[slot];
        // Skips empty slots and slots that still have buffers.
        if (s.StoredFrames() == 0 || s.Buffers[0]) continue;
        // A slot whose buffers cannot be made is emptied, and is then loaded again when needed.
        if (!CreateFrameBuffers(device, s, "an animation on the new device")) FreeAnimationSlot(slot);
    }
}

int LoadAnimationFileForMesh(IDirect3DDevice8* device, const char* file, const XFileMesh& mesh, int slot)
{
    if (!file || !ValidSlot(slot)) return 0;
    DWORD size = 0;
    HGLOBAL block = ReadWholeFile(file, &size);
    if (!block) {
        DebugOutPair("Could not open animation", file);
        return 0;
    }
    int result = 0;
    if (const auto* data = static_cast<const uint8_t*>(GlobalLock(block))) {
        // A negative mesh vertex count becomes 0, which LoadAnimationData rejects.
        result = LoadAnimationData(device, data, size, mesh.Vertices,
                                   mesh.VertexCount > 0 ? (uint32_t)mesh.VertexCount : 0u, slot, file);
        GlobalUnlock(block);
    }
    GlobalFree(block);
    return result;
}

int LoadAnimationFile(const char* file, int meshIndex, int slot)
{
    if (!TheAppConstructed() || meshIndex < 0 || meshIndex >= MESH_COUNT || !TheApp.MeshTable[meshIndex]) {
        DebugOutPair("No mesh for animation", file ? file : "");
        return 0;
    }
    return LoadAnimationFileForMesh(TheApp.Device, file, *TheApp.MeshTable[meshIndex], slot);
}

void ResetInstanceAnimations(ModelInstance& m)
{
    // Each instance keeps one clock per slot number, set here to frame 0, blend 1 and no time
    // used. The next frame starts at 1 for slots 1, 2, 5, 7, 8 and 11, else 0. Seconds per tick
    // are 10 for slot 4, 0.01 for slot 11 and 0.02 otherwise.
    for (int s = 0; s < 12; ++s) {
        m.AnimCurrentFrame[s] = 0;
        m.AnimBlend[s] = 1.0f;
        m.AnimTimeInFrame[s] = 0.0f;
        m.AnimNextFrame[s] = (s == 1 || s == 2 || s == 5 || s == 7 || s == 8 || s == 11) ? 1 : 0;
        m.AnimSecondsPerTick[s] = s == 4 ? 10.0f : s == 11 ? 0.01f : 0.02f;
    }
    m.RenderKind = RENDER_KIND_MORPH;
    m.Animating = 1;
    m.ShadowHeightOffset = 0.0f;
}

void StepModelAnimation(ModelInstance& m, float elapsed)
{
    const int s = m.AnimationSlot;
    if (!ValidSlot(s)) return;
    const AnimationSlotData& slot = AnimationStore[s];
    const int frames = (int)slot.FrameCount;
    // Also returns on zero frames, so a slot loaded with frame count 0 holds its single pose and
    // never advances.
    if (frames <= 0 || !slot.Frames[0]) return;
    int32_t& current = m.AnimCurrentFrame[s];
    int32_t& next = m.AnimNextFrame[s];
    // Frame numbers come from saves and the other computer too: keep them inside the slot.
    if (current < 0 || current >= frames) current = 0;
    if (next < 0 || next >= frames) next = 0;
    const float secondsPerTick = m.AnimSecondsPerTick[s];
    // A clock without a positive tick length, or standing on an empty frame, does not run
    // (stepping it could never use the time up).
    if (!(secondsPerTick > 0.0f) || slot.Durations[current] <= 0 || !std::isfinite(elapsed)) return;

    float& time = m.AnimTimeInFrame[s];
    time += elapsed;
    if (!std::isfinite(time)) time = 0.0f;

    // Whole passes through the animation bring every frame back where it was: skip them at
    // once so that a long frame time cannot turn into a long loop.
    double cycle = 0.0;
    for (int f = 0; f < frames; ++f) cycle += (double)slot.Durations[f] * secondsPerTick;
    // For example, durations {5, 10} at 0.02 seconds a tick give lengths 0.1 and 0.2 and a cycle
    // of 0.3. A time of 0.75 skips 2 passes down to 0.15 and adds 2 loops.
    if (cycle > 0.0 && time > cycle) {
        const double passes = std::floor(time / cycle);
        time = (float)(time - passes * cycle);
        const double loops = (double)m.AnimationLoopsDone + passes;
        m.AnimationLoopsDone = loops > (double)INT32_MAX ? INT32_MAX : (int32_t)loops;
    }

    // After the skip, time is at most one cycle, so one pass over the frames uses it up; the guard
    // bounds the loop regardless. Zero-length frames are stepped over without using time.
    for (int guard = 0; guard < 4 * MAX_ANIMATION_FRAMES + 4; ++guard) {
        const float length = (float)slot.Durations[current] * secondsPerTick;
        if (!(length < time)) break;
        if (length > 0.0f) {
            const float left = time - length;
            // A frame too short to change the time any more would never let the loop end.
            time = left < time ? left : 0.0f;
        }
        if (++current >= frames) {
            current = 0;
            if (m.AnimationLoopsDone < INT32_MAX) ++m.AnimationLoopsDone;
        }
        // next advances with current, keeping the gap set at reset: a next of 1 at frame 0 stays
        // one ahead, wrapping at the end.
        if (++next >= frames) next = 0;
    }
    const float length = (float)slot.Durations[current] * secondsPerTick;
    // The blend falls from 1 at a frame's start toward 0 at its end. In the example above, frame 0
    // uses 0.1 of the 0.15, frame 1 stops with 0.05, and the blend is 1 - 0.05 / 0.2 = 0.75.
    if (length > 0.0f) m.AnimBlend[s] = 1.0f - time / length;
    // Once the loop count reaches a positive limit, both frames are held at 0 on every later step.
    if (m.AnimationLoopLimit > 0 && m.AnimationLoopsDone >= m.AnimationLoopLimit) {
        current = 0;
        next = 0;
    }
}

void StepInstanceAnimations(ModelInstance* instances, int count, float elapsed)
{
    for (int i = 0; i < count; ++i) {
        // Instances not in use or not animating keep their clocks unchanged.
        if (instances[i].InUse && instances[i].Animating) StepModelAnimation(instances[i], elapsed);
    }
}

void StepInstanceAnimations(float elapsed)
{
    if (!TheAppConstructed()) return;
    StepInstanceAnimations(TheApp.InstanceTable, INSTANCE_COUNT, elapsed);
}

IDirect3DVertexBuffer8* AnimationFrameBuffer(int slot, int frame)
{
    // Null for a released buffer or for a frame beyond those stored; a slot with zero frames still
    // answers frame 0.
    if (!ValidSlot(slot) || frame < 0 || (uint32_t)frame >= AnimationStore[slot].StoredFrames()) return nullptr;
    return AnimationStore[slot].Buffers[frame];
}

const ModelVertex* AnimationFrameVertices(int slot, int frame)
{
    if (!ValidSlot(slot) || frame < 0 || (uint32_t)frame >= AnimationStore[slot].StoredFrames()) return nullptr;
    return AnimationStore[slot].Frames[frame];
}
