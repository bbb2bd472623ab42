// The mixer: plays every segment state a chunk at a time, MIDI through the path's synthesiser
// and waves sample by sample, ramps each path's gain, loops and ends states, and announces
// their ends. Runs on the SDL audio thread (or a test's Render) with the performance's mutex
// held, and never touches a COM object that could take the performance down with it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/dmusic/dmusic_internal.h"

namespace dmusic_detail {

namespace {

constexpr int kChunkFrames = 64;
// The almost-end notification comes this long before a segment's last repeat ends.
constexpr uint64_t kAlmostEndFrames = kMixRate / 4;
constexpr int kMaxLoopsPerChunk = 1000;

}  // namespace

void PerformanceImpl::Render(float* out, size_t frames)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::memset(out, 0, frames * 2 * sizeof(float));
        size_t done = 0;
        while (done < frames) {
            int n = int(std::min<size_t>(kChunkFrames, frames - done));
            RenderChunk(out + done * 2, n);
            done += size_t(n);
        }
        RemoveFinished();
    }
    for (size_t i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

double PerformanceImpl::CurrentTempo(const PlayState& s) const
{
    if (s.object->Segment()->TempoDisabled()) return tempo_;
    return s.content->song.TempoAt(uint32_t(std::min(s.position, double(0x7FFFFFFF))));
}

// A MIDI segment starts on a clean set of channels, whatever played there before.
void PerformanceImpl::ResetBlock(PlayState& s)
{
    fluid_synth_t* synth = Synth(s);
    if (!synth) return;
    for (int c = 0; c < 16; ++c) {
        int ch = s.block * 16 + c;
        fluid_synth_cc(synth, ch, 121, 0);        // reset all controllers
        fluid_synth_cc(synth, ch, 7, 100);        // channel volume at General MIDI's default
        fluid_synth_cc(synth, ch, 10, 64);        // pan to the centre
        fluid_synth_pitch_bend(synth, ch, 8192);  // no bend
        fluid_synth_program_change(synth, ch, 0);
    }
}

void PerformanceImpl::ReleaseNotes(PlayState& s)
{
    fluid_synth_t* synth = Synth(s);
    for (int c = 0; c < 16; ++c) {
        int ch = s.block * 16 + c;
        for (int k = 0; k < 128; ++k) {
            for (; s.held[c][k] > 0; --s.held[c][k])
                if (synth) fluid_synth_noteoff(synth, ch, k);
        }
        if (synth) fluid_synth_cc(synth, ch, 64, 0);  // sustain pedal up
    }
}

void PerformanceImpl::Dispatch(PlayState& s, const MidiEvent& e)
{
    fluid_synth_t* synth = Synth(s);
    int c = e.status & 0x0F;
    int ch = s.block * 16 + c;
    switch (e.status & 0xF0) {
    case 0x90:  // note on; a velocity of 0 is a note off
        if (e.data2 > 0) {
            if (s.held[c][e.data1] < 0xFFFF) s.held[c][e.data1]++;
            if (synth) fluid_synth_noteon(synth, ch, e.data1, e.data2);
            Record(dmusic_testing::EventKind::NoteOn, s, e.data2, ch, e.data1);
            break;
        }
        [[fallthrough]];
    case 0x80:  // note off
        if (s.held[c][e.data1] > 0) {
            s.held[c][e.data1]--;
            if (synth) fluid_synth_noteoff(synth, ch, e.data1);
        }
        break;
    case 0xA0:
        if (synth) fluid_synth_key_pressure(synth, ch, e.data1, e.data2);
        break;
    case 0xB0:
        if (synth) fluid_synth_cc(synth, ch, e.data1, e.data2);
        break;
    case 0xC0:
        if (synth) fluid_synth_program_change(synth, ch, e.data1);
        break;
    case 0xD0:
        if (synth) fluid_synth_channel_pressure(synth, ch, e.data1);
        break;
    case 0xE0:
        if (synth) fluid_synth_pitch_bend(synth, ch, e.data1 | (e.data2 << 7));
        break;
    default: break;
    }
}

// Ends a state: natural ends announce the almost-end first, as the real sequence does.
void PerformanceImpl::Finish(PlayState& s, DWORD option)
{
    if (s.finished) return;
    if (s.content->midi) ReleaseNotes(s);
    if (option == DMUS_NOTIFICATION_SEGEND && !s.almostEndSent) {
        s.almostEndSent = true;
        Notify(s, DMUS_NOTIFICATION_SEGALMOSTEND);
    }
    Record(option == DMUS_NOTIFICATION_SEGEND ? dmusic_testing::EventKind::SegmentEnd
                                              : dmusic_testing::EventKind::SegmentAbort,
           s);
    Notify(s, option);
    s.finished = true;
    if (s.block >= 0 && s.path->blockUse[s.block] > 0) s.path->blockUse[s.block]--;
    if (primary_ == &s) primary_ = nullptr;
}

void PerformanceImpl::Loop(PlayState& s)
{
    if (s.repeatsLeft != DMUS_SEG_REPEAT_INFINITE) s.repeatsLeft--;
    Record(dmusic_testing::EventKind::SegmentLoop, s);
    Notify(s, DMUS_NOTIFICATION_SEGLOOP);
}

void PerformanceImpl::CheckAlmostEnd(PlayState& s, double framesLeft)
{
    if (s.almostEndSent || s.repeatsLeft != 0 || s.finished) return;
    if (framesLeft <= double(kAlmostEndFrames)) {
        s.almostEndSent = true;
        Notify(s, DMUS_NOTIFICATION_SEGALMOSTEND);
    }
}

void PerformanceImpl::AdvanceMidi(PlayState& s, int frames)
{
    const MidiSong& song = s.content->song;
    double ticksPerFrame = CurrentTempo(s) * song.division / (60.0 * kMixRate);
    double target = s.position + ticksPerFrame * frames;
    double length = song.lengthTicks;
    for (int loops = 0;; ++loops) {
        if (length <= 0) {
            Finish(s, DMUS_NOTIFICATION_SEGEND);
            return;
        }
        double limit = std::min(target, length);
        while (s.nextEvent < song.events.size() &&
               (song.events[s.nextEvent].tick < limit || (target >= length && song.events[s.nextEvent].tick <= length)))
            Dispatch(s, song.events[s.nextEvent++]);
        if (target < length) {
            s.position = target;
            CheckAlmostEnd(s, (length - target) / ticksPerFrame);
            return;
        }
        if (s.repeatsLeft == 0) {
            Finish(s, DMUS_NOTIFICATION_SEGEND);
            return;
        }
        ReleaseNotes(s);
        Loop(s);
        target -= length;
        s.position = 0;
        s.nextEvent = 0;
        if (loops >= kMaxLoopsPerChunk) {
            s.position = std::fmod(target, length);
            return;
        }
    }
}

void PerformanceImpl::MixWave(PlayState& s, float* out, int frames, double gain, double gainStep, bool audible)
{
    const std::vector<float>& data = s.content->wave.frames;
    size_t total = data.size() / 2;
    int done = 0;
    for (int loops = 0; done < frames; ++loops) {
        if (total == 0) {
            Finish(s, DMUS_NOTIFICATION_SEGEND);
            return;
        }
        size_t pos = size_t(s.position);
        size_t take = std::min<size_t>(total - pos, size_t(frames - done));
        if (audible) {
            for (size_t i = 0; i < take; ++i) {
                float g = float(gain + gainStep * double(size_t(done) + i));
                out[(size_t(done) + i) * 2] += data[(pos + i) * 2] * g;
                out[(size_t(done) + i) * 2 + 1] += data[(pos + i) * 2 + 1] * g;
            }
        }
        done += int(take);
        s.position = double(pos + take);
        if (pos + take < total) break;
        if (s.repeatsLeft == 0) {
            Finish(s, DMUS_NOTIFICATION_SEGEND);
            return;
        }
        Loop(s);
        s.position = 0;
        if (loops >= kMaxLoopsPerChunk) break;
    }
    CheckAlmostEnd(s, double(total) - s.position);
}

void PerformanceImpl::RenderChunk(float* out, int frames)
{
    while (!pendingTempos_.empty() && pendingTempos_.front().first <= frame_) {
        SetTempo(pendingTempos_.front().second);
        pendingTempos_.erase(pendingTempos_.begin());
    }
    // Gains ramp per path across the chunk. Synthesisers keep sounding after their last
    // segment ends, so that released notes fade out instead of being cut.
    // A synthesiser whose path object is gone and on which nothing plays is dropped.
    synthPaths_.erase(std::remove_if(synthPaths_.begin(), synthPaths_.end(),
                                     [](const std::shared_ptr<PathMix>& p) { return p.use_count() == 1; }),
                      synthPaths_.end());
    std::vector<PathMix*>& paths = chunkPaths_;
    paths.clear();
    for (auto& p : synthPaths_) paths.push_back(p.get());
    for (auto& s : states_)
        if (std::find(paths.begin(), paths.end(), s->path.get()) == paths.end()) paths.push_back(s->path.get());
    for (size_t i = 0; i < states_.size(); ++i) {
        PlayState& s = *states_[i];
        if (s.finished) continue;
        PathMix& p = *s.path;
        if (s.content->midi)
            AdvanceMidi(s, frames);
        else
            MixWave(s, out, frames, p.gain, p.gainStep, p.active);
    }
    float left[kChunkFrames];
    float right[kChunkFrames];
    for (PathMix* p : paths) {
        if (p->synth) {
            fluid_synth_write_float(p->synth, frames, left, 0, 1, right, 0, 1);
            if (p->active) {
                for (int i = 0; i < frames; ++i) {
                    float g = float(p->gain + p->gainStep * i);
                    out[i * 2] += left[i] * g;
                    out[i * 2 + 1] += right[i] * g;
                }
            }
        }
    }
    for (PathMix* p : paths) AdvanceGain(*p, frames);
    frame_ += uint64_t(frames);
}

void PerformanceImpl::AdvanceGain(PathMix& p, int frames)
{
    if (p.gainStep == 0) return;
    p.gain += p.gainStep * frames;
    if ((p.gainStep > 0 && p.gain >= p.targetGain) || (p.gainStep < 0 && p.gain <= p.targetGain)) {
        p.gain = p.targetGain;
        p.gainStep = 0;
    }
}

void PerformanceImpl::RemoveFinished()
{
    for (size_t i = 0; i < states_.size();) {
        if (states_[i]->finished) {
            // The state object may still be held by a notification or the game; the last
            // reference is dropped here only after the notification took its own.
            finishedObjects_.push_back(states_[i]->object);
            states_.erase(states_.begin() + long(i));
        } else {
            ++i;
        }
    }
    for (SegmentStateImpl* o : finishedObjects_) o->Release();
    finishedObjects_.clear();
}

}  // namespace dmusic_detail
