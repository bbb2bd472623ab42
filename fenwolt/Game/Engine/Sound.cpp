/*
 * Plays the game's sound effects and music through DirectMusic, one segment per SoundId.
 * InitSoundPlayer creates the loader, the performance, an auto-reset notification event and one
 * dynamic stereo audio path. LoadSounds then turns each SoundTable file into a segment. The play
 * functions check the bound options, apply the volume (and the tempo for music) and set a
 * per-sound playing flag; StopSound and the end and abort notifications clear it. PollSoundEvents
 * checks the event without waiting and drains the queued notifications, forwarding each option to
 * the bound poster. ShutdownSoundPlayer releases everything and undoes CoInitialize only if it
 * succeeded.
 */
#include "fenwolt/Game/Engine/Sound.h"

#include <cstdio>
#include <cstring>

#include "platform/dmusic/dmusic.h"
#include "platform/win32/win32.h"

// Indexed by SoundId; LoadSounds skips an empty name and treats a name containing ".mid" or ".rmi"
// as a MIDI file.
const char SoundTable[SOUND_COUNT][260] = {
    "wav\\gasp.wav",  "wav\\whistle.wav",  "wav\\shoot.wav", "wav\\kick.wav",     "wav\\head.wav",
    "wav\\crowd.wav", "wav\\boo.wav",      "wav\\cheer.wav", "wav\\whistlel.wav", "wav\\post.wav",
    "wav\\foul.wav",  "wav\\dvxtitle.mid", "wav\\qn002.mid", "wav\\qn003.mid",
};

SoundId LastNotifiedSound = SOUND_NONE;
uint32_t MusicTempo = 100;

namespace {

// segments[id] stays null for a sound that failed to load, and every play and stop function checks
// that before touching the slot.
struct SoundPlayer {
    IDirectMusicLoader8* loader = nullptr;
    IDirectMusicPerformance8* performance = nullptr;
    IDirectMusicAudioPath8* audioPath = nullptr;
    IDirectMusicSegment8* segments[SOUND_COUNT] = {};
    uint8_t playing[SOUND_COUNT] = {};
    HANDLE notifyEvent = nullptr;
    bool comStarted = false;
};

SoundPlayer Player;
SoundOptionFields Options;
SoundCommandPoster Poster = nullptr;

// SOUND_NONE equals SOUND_COUNT, so it is rejected here too.
bool ValidSound(SoundId id) { return id >= 0 && id < SOUND_COUNT; }
// The three music ids are 11 to 13; every other valid id counts as an effect.
bool IsMusic(SoundId id) { return id >= SOUND_TITLE_MUSIC && id <= SOUND_MATCH_MUSIC_2; }
// A null field pointer means the option is unbound, which counts as on.
bool MusicOn() { return Options.musicOn ? *Options.musicOn != 0 : true; }
bool EffectsOn() { return Options.effectsOn ? *Options.effectsOn != 0 : true; }
int32_t OptionVolume() { return Options.volume ? *Options.volume : 100; }

// The loaders' trace format: a fixed message, a blank and the file name.
void TraceLoadFailure(const char* message, const char* name)
{
    char line[600];
    // The precision caps keep the line within the buffer: 64 + 1 + 500 + newline + terminator is
    // at most 567 bytes.
    std::snprintf(line, sizeof line, "%.64s %.500s\n", message, name);
    OutputDebugStringA(line);
}

void PlaySegment(SoundId id, DWORD flags)
{
    // Without a performance nothing plays, and the playing flag stays clear.
    if (!Player.performance) return;
    // The volume option is read again on every play, so a changed setting takes effect on the next
    // sound.
    ApplySoundVolume();
    if (IsMusic(id)) ForceMidiTempo(id);
    // Every sound goes to the shared dynamic audio path made in InitSoundPlayer rather than to the
    // performance's default path.
    Player.performance->PlaySegmentEx(Player.segments[id], nullptr, nullptr, flags, 0, nullptr, nullptr,
                                      Player.audioPath);
    // The flag is set whatever PlaySegmentEx returns.
    Player.playing[id] = 1;
}

}  // namespace

void BindSoundOptions(const SoundOptionFields& fields) { Options = fields; }
void BindSoundCommandPoster(SoundCommandPoster poster) { Poster = poster; }

void InitSoundPlayer()
{
    for (int i = 0; i < SOUND_COUNT; ++i) {
        Player.segments[i] = nullptr;
        Player.playing[i] = 0;
    }
    // SUCCEEDED also covers S_FALSE, where COM was already started; that call still needs a
    // matching CoUninitialize at shutdown.
    Player.comStarted = SUCCEEDED(CoInitialize(nullptr));
    CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                     reinterpret_cast<void**>(&Player.loader));
    CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC, IID_IDirectMusicPerformance8,
                     reinterpret_cast<void**>(&Player.performance));
    // Auto-reset (FALSE for manual reset), so one successful wait clears it;
    // HandleSoundNotifications depends on this.
    Player.notifyEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // A set-up that fails leaves the players silent; the game goes on without sound.
    if (Player.performance) {
        Player.performance->AddNotificationType(GUID_NOTIFICATION_SEGMENT);
        Player.performance->SetNotificationHandle(Player.notifyEvent, 0);
        Player.performance->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_SHARED_STEREOPLUSREVERB, 64,
                                      DMUS_AUDIOF_ALL, nullptr);
        // The four sets of play functions use this path; Download in LoadSounds and SetSoundVolume
        // also target it.
        Player.performance->CreateStandardAudioPath(DMUS_APATH_DYNAMIC_STEREO, 64, TRUE, &Player.audioPath);
    }
    // Relative names in SoundTable resolve against the current directory.
    if (Player.loader) Player.loader->SetSearchDirectory(GUID_DirectMusicAllTypes, L".", FALSE);
}

void LoadSounds()
{
    for (SoundId id = 0; id < SOUND_COUNT; ++id) {
        const char* name = SoundTable[id];
        if (!name[0]) continue;
        // The names are plain ASCII, so widening is a copy.
        wchar_t wide[260];
        size_t n = 0;
        // Copies at most 259 characters, which leaves room for the terminator.
        for (; name[n] && n < 259; ++n) wide[n] = wchar_t(static_cast<unsigned char>(name[n]));
        wide[n] = 0;
        bool midi = std::strstr(name, ".mid") || std::strstr(name, ".rmi");

        IDirectMusicSegment8* segment = nullptr;
        HRESULT hr = Player.loader
            ? Player.loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, wide,
                                                reinterpret_cast<void**>(&segment))
            : E_FAIL;
        // A failed load leaves the slot null, so that sound is silently skipped by every play
        // call.
        if (FAILED(hr) || !segment) {
            TraceLoadFailure("Unable to load", name);
            Player.segments[id] = nullptr;
            continue;
        }
        Player.segments[id] = segment;
        // For MIDI, the Download below happens only if marking the segment as a standard MIDI file
        // succeeded; for wave files, hr is still the load result.
        if (midi) hr = segment->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, nullptr);
        if (SUCCEEDED(hr) && Player.audioPath) segment->Download(Player.audioPath);
    }
}

void PlayPrimarySound(SoundId id, bool loop)
{
    // Gated by the music option alone, whatever the id. A sound already flagged as playing is not
    // restarted.
    if (!MusicOn() || !ValidSound(id) || !Player.segments[id] || Player.playing[id]) return;
    // A non-zero loop repeats the segment until it is stopped.
    Player.segments[id]->SetRepeats(loop ? DMUS_SEG_REPEAT_INFINITE : 0);
    PlaySegment(id, DMUS_SEGF_DEFAULT);
}

void PlaySecondarySound(SoundId id, bool restart)
{
    if (!ValidSound(id)) return;
    // Music ids follow the music option and all other ids follow the effects option.
    if (IsMusic(id) ? !MusicOn() : !EffectsOn()) return;
    if (!Player.segments[id]) return;
    // With restart set, a sound already playing is started again as another secondary instance.
    if (Player.playing[id] && !restart) return;
    PlaySegment(id, DMUS_SEGF_DEFAULT | DMUS_SEGF_SECONDARY);
}

int StopSound(SoundId id)
{
    // Returns 0 for an invalid or unloaded id, and 1 once the flag is cleared, even when there is
    // no performance.
    if (!ValidSound(id) || !Player.segments[id]) return 0;
    if (Player.performance) Player.performance->StopEx(Player.segments[id], 0, 0);
    Player.playing[id] = 0;
    return 1;
}

void StopAllSounds()
{
    for (SoundId id = 0; id < SOUND_COUNT; ++id) StopSound(id);
}

SoundId FindSoundBySegment(const void* segment)
{
    // Compares addresses only; SOUND_NONE is returned for null or for a segment this player did
    // not load.
    if (!segment) return SOUND_NONE;
    for (SoundId id = 0; id < SOUND_COUNT; ++id) {
        IDirectMusicSegment* own = Player.segments[id];
        if (own && static_cast<const void*>(own) == segment) return id;
    }
    return SOUND_NONE;
}

void SetSoundVolume(int32_t volume)
{
    // Clamped to 0..100 before conversion.
    if (volume > 100) volume = 100;
    if (volume < 0) volume = 0;
    // Attenuation in hundredths of a decibel: volume 60 gives (100 - 60) * -25 = -1000, volume 100
    // gives 0 and volume 0 gives -2500.
    if (Player.audioPath) Player.audioPath->SetVolume((100 - volume) * -25, 0);
}

void ApplySoundVolume() { SetSoundVolume(OptionVolume()); }

void ForceMidiTempo(SoundId id)
{
    if (!ValidSound(id) || !Player.segments[id] || !Player.performance) return;
    Player.segments[id]->SetParam(GUID_DisableTempo, 0xFFFF, 0, 0, nullptr);
    // The message is as large as the structure on this platform, not a fixed byte count.
    DMUS_PMSG* message = nullptr;
    // The message is allocated by the performance; after a successful SendPMsg the performance
    // owns it, and on failure it is freed here.
    if (FAILED(Player.performance->AllocPMsg(sizeof(DMUS_TEMPO_PMSG), &message)) || !message) return;
    auto* tempo = reinterpret_cast<DMUS_TEMPO_PMSG*>(message);
    // Zeroing first leaves every field not set below at zero.
    std::memset(tempo, 0, sizeof(DMUS_TEMPO_PMSG));
    tempo->dwSize = sizeof(DMUS_TEMPO_PMSG);
    tempo->dblTempo = double(MusicTempo);
    tempo->dwFlags = DMUS_PMSGF_REFTIME;
    tempo->dwType = DMUS_PMSGT_TEMPO;
    if (FAILED(Player.performance->SendPMsg(message))) Player.performance->FreePMsg(message);
}

bool PollSoundEvents()
{
    // A zero timeout never blocks; false means no notification was signalled.
    if (!Player.notifyEvent || WaitForSingleObject(Player.notifyEvent, 0) != WAIT_OBJECT_0) return false;
    HandleSoundNotifications();
    return true;
}

int HandleSoundNotifications()
{
    if (!Player.performance) return 0;
    // The event resets when it is taken, so every message waiting is handled now: one that
    // cannot be traced to its segment is freed and skipped, never left behind.
    int result = 0;
    DMUS_NOTIFICATION_PMSG* message = nullptr;
    // Runs until the queue reports no more messages.
    while (Player.performance->GetNotificationPMsg(&message) == S_OK && message) {
        DWORD option = message->dwNotificationOption;
        bool resolved = true;
        SoundId sound = SOUND_NONE;
        // A message with no punkUser still counts as resolved, with sound SOUND_NONE.
        if (message->punkUser) {
            IDirectMusicSegmentState8* state = nullptr;
            if (SUCCEEDED(message->punkUser->QueryInterface(IID_IDirectMusicSegmentState8,
                                                            reinterpret_cast<void**>(&state))) &&
                state) {
                IDirectMusicSegment* segment = nullptr;
                if (SUCCEEDED(state->GetSegment(&segment)) && segment) {
                    sound = FindSoundBySegment(segment);
                    segment->Release();
                } else {
                    resolved = false;
                }
                state->Release();
            } else {
                // Only a failed QueryInterface makes the function return 1; a failed GetSegment
                // drops the message without changing the result.
                resolved = false;
                result = 1;
            }
        }
        if (resolved) {
            LastNotifiedSound = sound;
            if (Poster) Poster(SOUND_NOTIFY_COMMAND, option);
            // The flag is cleared only on end or abort; ValidSound guards against SOUND_NONE from
            // an unmatched segment.
            if ((option == DMUS_NOTIFICATION_SEGEND || option == DMUS_NOTIFICATION_SEGABORT) && ValidSound(sound))
                Player.playing[sound] = 0;
        }
        // Every message is freed, whether resolved or not.
        Player.performance->FreePMsg(reinterpret_cast<DMUS_PMSG*>(message));
        message = nullptr;
    }
    return result;
}

void ShutdownSoundPlayer()
{
    // Sounds are stopped while the performance still exists, before CloseDown.
    StopAllSounds();
    if (Player.performance) {
        // A null segment stops everything on the performance.
        Player.performance->StopEx(nullptr, 0, 0);
        Player.performance->CloseDown();
    }
    if (Player.loader) Player.loader->Release();
    if (Player.performance) Player.performance->Release();
    if (Player.audioPath) Player.audioPath->Release();
    Player.loader = nullptr;
    Player.performance = nullptr;
    Player.audioPath = nullptr;
    // The segments are released after the performance and loader, and the flags are reset so a
    // later Init starts clean.
    for (SoundId id = 0; id < SOUND_COUNT; ++id) {
        if (Player.segments[id]) Player.segments[id]->Release();
        Player.segments[id] = nullptr;
        Player.playing[id] = 0;
    }
    if (Player.notifyEvent) CloseHandle(Player.notifyEvent);
    Player.notifyEvent = nullptr;
    if (Player.comStarted) CoUninitialize();
    Player.comStarted = false;
}

bool IsSoundPlaying(SoundId id) { return ValidSound(id) && Player.playing[id] != 0; }

IDirectMusicSegment8* GetSoundSegment(SoundId id) { return ValidSound(id) ? Player.segments[id] : nullptr; }

IDirectMusicPerformance8* GetSoundPerformance() { return Player.performance; }
