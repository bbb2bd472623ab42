// Segments and their states: what a loaded file becomes, its length in music time, its repeats
// and parameters, and the instruments it downloads into an audio path.
#include "platform/dmusic/dmusic_internal.h"

namespace dmusic_detail {

HRESULT SegmentImpl::QueryInterface(REFIID riid, void** out)
{
    if (!out) return E_POINTER;
    if (riid == kIidUnknown || riid == IID_IDirectMusicSegment || riid == IID_IDirectMusicSegment8) {
        AddRef();
        *out = static_cast<IDirectMusicSegment8*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT SegmentImpl::GetLength(MUSIC_TIME* length)
{
    if (!length) return E_POINTER;
    if (content_->midi) {
        *length = MUSIC_TIME(uint64_t(content_->song.lengthTicks) * kDmusPpq / uint64_t(content_->song.division));
    } else {
        // Music time of a wave at the default 120 beats per minute.
        *length = MUSIC_TIME(content_->wave.FrameCount() * 2 * kDmusPpq / kMixRate);
    }
    return S_OK;
}

HRESULT SegmentImpl::SetParam(REFGUID type, DWORD, DWORD, MUSIC_TIME, void*)
{
    if (type == GUID_StandardMIDIFile) {
        if (!content_->midi) {
            Trace("SetParam(GUID_StandardMIDIFile) on a wave segment", DMUS_E_SET_UNSUPPORTED, content_->name);
            return DMUS_E_SET_UNSUPPORTED;
        }
        standardMidi_ = true;
        return S_OK;
    }
    if (type == GUID_DisableTempo || type == GUID_EnableTempo) {
        tempoDisabled_ = type == GUID_DisableTempo;
        return S_OK;
    }
    Trace("SetParam", DMUS_E_SET_UNSUPPORTED, "unknown parameter type");
    return DMUS_E_SET_UNSUPPORTED;
}

HRESULT SegmentImpl::Download(IUnknown* audioPath)
{
    auto* path = dynamic_cast<PathImpl*>(audioPath);
    if (!path) {
        Trace("Download", E_INVALIDARG, "not an audio path");
        return E_INVALIDARG;
    }
    if (!content_->midi) return S_OK;  // a wave needs no instruments
    return path->EnsureSynth();
}

HRESULT SegmentStateImpl::QueryInterface(REFIID riid, void** out)
{
    if (!out) return E_POINTER;
    if (riid == kIidUnknown || riid == IID_IDirectMusicSegmentState || riid == IID_IDirectMusicSegmentState8) {
        AddRef();
        *out = static_cast<IDirectMusicSegmentState8*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

}  // namespace dmusic_detail
