/*
 * Loads an S3M module image into owned order, instrument and pattern tables, then plays it one
 * tick at a time into a caller's PCM buffer. The constructor runs Load and reserves the mixing
 * buffer. Render calls ProcessTick whenever the current tick's frames run out. Every speed ticks
 * ProcessTick starts a row through NewRow and RowCell, and on every tick it updates each channel
 * through TickChannel. MixChunk then resamples the channels' 8-bit data into 32-bit sums, which
 * Render clips to 8- or 16-bit output. Pitch is kept as periods in 1/16 classic units and turned
 * into a 22.10 step per output frame.
 */
#include "skerrow/Src/Sound/ModulePlayer.h"

#include "platform/win32/byte_order.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Periods of one octave, octave 0, in 1/16 of the classic units (C = 1712 x 16).
const int kNoteTable[12] = {27392, 25855, 24403, 23034, 21741, 20521, 19369, 18282, 17256, 16287, 15373, 14510};
// The period at which a sample plays at its C2Spd: middle C, 428 x 16.
constexpr int64_t kReferencePeriod = 6848;

// Fine-tune C2Spd values for S2y.
const int kFineTune[16] = {7895, 7941, 7985, 8046, 8107, 8169, 8232, 8280,
                           8363, 8413, 8463, 8529, 8581, 8651, 8723, 8757};

// 16.16 factors for 0..15 semitones up (arpeggio).
int SemitoneFactor(int n)
{
    // Built once, on the first call. Entry i is 2^(-i/12) in 16.16, so multiplying a period by it
    // raises the pitch i semitones. For example, i = 12 gives 32768, half the period, one octave
    // up.
    static int table[16];
    static bool ready = [] {
        for (int i = 0; i < 16; ++i) table[i] = int(std::lround(65536.0 * std::pow(2.0, -i / 12.0)));
        return true;
    }();
    (void)ready;
    return table[n & 15];
}

// The four modulation waveforms, -127..127: sine, ramp down, square, and a fixed noise.
int Wave(int which, int phase)
{
    // Each table is one 64-step cycle. The & 63 on phase and & 3 on which keep any argument inside
    // the tables.
    static int tables[4][64];
    static bool ready = [] {
        // A fixed seed gives the same noise table on every run, so a noise vibrato repeats exactly
        // from play to play.
        uint32_t seed = 0x1234567u;
        for (int i = 0; i < 64; ++i) {
            tables[0][i] = int(std::lround(127.0 * std::sin(2.0 * 3.14159265358979323846 * i / 64.0)));
            // Phase 0 gives 127 and phase 63 gives -127. For example, phase 32 gives 127 - 8128 /
            // 63 = 127 - 129 = -2.
            tables[1][i] = 127 - (i * 254) / 63;
            tables[2][i] = i < 32 ? 127 : -127;
            seed = seed * 1103515245u + 12345u;
            // (seed >> 16) % 255 spans 0..254, so the noise covers -127..127 like the other three
            // waves.
            tables[3][i] = int((seed >> 16) % 255) - 127;
        }
        return true;
    }();
    (void)ready;
    return tables[which & 3][phase & 63];
}

constexpr uint32_t kMaxSampleLength = 1u << 20;  // keeps 22.10 positions inside 31 bits
constexpr uint32_t kMaxC2Spd = 1u << 19;         // Hz
constexpr uint32_t kMaxStep = 1u << 28;          // 22.10: far beyond any audible pitch
// The largest internal period. Slides and TickChannel clamp periods to 1..this, so the step
// division never divides by zero.
constexpr int kMaxPeriod = 0x7fff * 16;
// Frames mixed at a time. The mixing buffer is made this size once, at load time: Render runs
// on the timer thread, where running out of memory could only end the program.
constexpr int kMixFrames = 1024;

// Effect commands numbered from A = 1, as PatternCell::command stores them. RowCell acts on some
// of them; the others fall through its default.
enum {
    CmdA = 1,
    CmdB,
    CmdC,
    CmdD,
    CmdE,
    CmdF,
    CmdG,
    CmdH,
    CmdI,
    CmdJ,
    CmdK,
    CmdL,
    CmdM,
    CmdN,
    CmdO,
    CmdP,
    CmdQ,
    CmdR,
    CmdS,
    CmdT,
    CmdU,
    CmdV
};

}  // namespace

// The rate is clamped before Load, so tick lengths and steps always work from a usable rate. On
// any failure, including bad_alloc while tables are built, Unload empties the tables and ends the
// song. state then stays StateCreated, which Render and ProcessTick treat as nothing to play.
ModulePlayer::ModulePlayer(const void* image, size_t size, int rate, int bits16, int stereo, int interpolation)
    : rate_(std::clamp(rate, 1000, 192000)), bits16_(bits16 != 0), stereo_(stereo != 0),
      interpolation_(interpolation != 0)
{
    bool loaded = false;
    try {
        loaded = image && Load(static_cast<const uint8_t*>(image), size);
        // Two ints per frame covers stereo; mono uses half. Render never mixes more than
        // kMixFrames at once.
        if (loaded) accum_.assign(size_t(kMixFrames) * 2, 0);
    } catch (const std::bad_alloc&) {
        // A module there is no memory for is one that does not load.
        loaded = false;
    }
    if (loaded)
        state = StateLoaded;
    else
        Unload();
}

bool ModulePlayer::Load(const uint8_t* p, size_t size)
{
    // 96 bytes covers the fixed header and the 32 channel settings read below. The tag at offset
    // 44 marks the format.
    if (size < 96 || std::memcmp(p + 44, "SCRM", 4) != 0) return false;
    std::memcpy(songName, p, 28);
    orderCount = LoadLe16(p + 32);
    instrumentCount = LoadLe16(p + 34);
    patternCount = LoadLe16(p + 36);
    flags = LoadLe16(p + 38);
    trackerVersion = LoadLe16(p + 40);
    fileFormat = LoadLe16(p + 42);
    // Capped at 64, the range TickChannel multiplies channel volumes by.
    initialGlobalVolume = std::min<int>(p[48], 64);
    initialSpeed = p[49];
    initialTempo = p[50];
    masterVolume = p[51];
    defaultPan = p[53];
    special = LoadLe16(p + 62);
    // The tables lie in the file at their full sizes, but an order or cell can only name 256
    // orders, 255 instruments and 254 patterns: what lies beyond is never played.
    const size_t fileOrders = size_t(orderCount), fileInstruments = size_t(instrumentCount),
                 filePatterns = size_t(patternCount);
    orderCount = std::min(orderCount, 256);
    instrumentCount = std::min(instrumentCount, 255);
    patternCount = std::min(patternCount, 254);

    // Enabled channel settings map onto consecutive mixer channels, whatever gaps lie between.
    int channelMap[kMaxChannels];
    channelCount = 0;
    // Settings below 16 are enabled: 0..7 pan left (3), 8..15 pan right (13). Any other setting
    // maps to -1, and its cells are parsed but dropped. For example, settings 0, 255, 9 give mixer
    // channels 0 and 1 with pans 3 and 13.
    for (int i = 0; i < kMaxChannels; ++i) {
        uint8_t setting = p[64 + i];
        channelMap[i] = -1;
        if (setting < 16) {
            channelMap[i] = channelCount;
            channelPan[channelCount] = setting < 8 ? 3 : 13;
            ++channelCount;
        }
    }
    size_t at = 96;
    // All three tables are checked and stepped over at their file sizes, because what follows
    // starts after every entry. For example, 300 orders still advance at by 300, though only 256
    // are kept.
    if (at + fileOrders + 2 * fileInstruments + 2 * filePatterns > size) return false;
    orders.assign(p + at, p + at + orderCount);
    at += fileOrders;
    const uint8_t* insPointers = p + at;
    at += 2 * fileInstruments;
    const uint8_t* patPointers = p + at;
    at += 2 * filePatterns;
    // Pan 252 means a 32-byte pan table follows the pointers. An entry counts only with its 0x20
    // bit set and only for an enabled channel. A table cut off by the file's end is ignored.
    if (defaultPan == 252 && at + 32 <= size) {
        for (int i = 0; i < kMaxChannels; ++i)
            if (channelMap[i] >= 0 && (p[at + i] & 0x20)) channelPan[channelMap[i]] = p[at + i] & 15;
    }

    instruments.assign(size_t(instrumentCount), ModuleInstrument{});
    for (int i = 0; i < instrumentCount; ++i) {
        ModuleInstrument& ins = instruments[size_t(i)];
        // Pointers count 16-byte units, so pointer 3 means offset 48. A pointer of 0, or a header
        // past the end, leaves a zeroed instrument.
        size_t off = size_t(LoadLe16(insPointers + 2 * i)) * 16;
        if (off == 0 || off + 80 > size) continue;  // missing or cut off: plays nothing
        const uint8_t* h = p + off;
        ins.type = h[0];
        std::memcpy(ins.name, h + 48, 28);
        ins.volume = std::min<int>(h[28], 64) * 4;
        ins.flags = h[31];
        // C2Spd is capped at 2^19 Hz before the shift, so the 22.10 value stays below 2^29.
        ins.c2spd = std::min(LoadLe32(h + 32), kMaxC2Spd) << 10;
        // Volume and C2Spd are kept for any type, but only type 1 with the sample tag gets data, a
        // length and a loop.
        if (std::memcmp(h + 76, "SCRS", 4) != 0 || ins.type != 1) continue;
        // The data pointer is 24 bits of 16-byte units: the high byte is at 13, the low word at
        // 14.
        size_t dataOff = ((size_t(h[13]) << 16) | LoadLe16(h + 14)) * 16;
        uint32_t length = LoadLe32(h + 16);
        const int width = (ins.flags & 4) ? 2 : 1;
        // The length is cut to the whole samples left in the file past dataOff and to
        // kMaxSampleLength. For example, a 16-bit sample claiming 1000 samples with 600 bytes left
        // keeps 300.
        size_t available = dataOff < size ? (size - dataOff) / size_t(width) : 0;
        length = uint32_t(std::min<size_t>({length, available, kMaxSampleLength}));
        if (length == 0) continue;
        ins.length = length;
        ins.data.resize(length + 1);
        // Format 1 stores signed samples, format 2 unsigned; 16-bit samples keep their high byte.
        const int bias = fileFormat == 1 ? 0 : 128;
        for (uint32_t k = 0; k < length; ++k) {
            // Only the high byte of a 16-bit sample is read, so all data becomes 8-bit. The bias
            // turns unsigned data signed: unsigned 0x80 becomes 0.
            int v = p[dataOff + size_t(k) * width + (width - 1)];
            ins.data[k] = int8_t(uint8_t(v - bias));
        }
        ins.data[length] = ins.data[length - 1];
        if (ins.flags & 1) {
            // The loop end is cut to the kept length. A begin not below the end leaves both at 0,
            // which MixChunk treats as no loop.
            uint32_t lb = LoadLe32(h + 20), le = std::min(LoadLe32(h + 24), length);
            if (lb < le) {
                ins.loopBegin = lb;
                ins.loopEnd = le;
            }
        }
    }

    patterns.assign(size_t(patternCount), std::vector<PatternCell>());
    for (int i = 0; i < patternCount; ++i) {
        auto& cells = patterns[size_t(i)];
        // 64 rows of channelCount cells, row-major, with at least one column even when no channel
        // is enabled. Unwritten cells keep the defaults: no note, no instrument, volume 255, no
        // command.
        cells.assign(size_t(kRowsPerPattern) * size_t(std::max(channelCount, 1)), PatternCell{});
        size_t off = size_t(LoadLe16(patPointers + 2 * i)) * 16;
        if (off == 0 || off + 2 > size) continue;  // an empty pattern
        // The packed data runs for the stored byte count after its two-byte length word, cut at
        // the file's end.
        size_t end = std::min(size, off + 2 + LoadLe16(p + off));
        size_t q = off + 2;
        // Last effect parameter per raw file channel, reset for each pattern. An info of 0 repeats
        // it, except for C, where 0 means row 0.
        uint8_t lastInfo[kMaxChannels] = {};
        int row = 0;
        while (row < kRowsPerPattern && q < end) {
            // Each entry's first byte names the file channel in its low 5 bits. Its 0x20, 0x40 and
            // 0x80 bits announce a note/instrument pair, a volume and a command/info pair. A 0
            // byte ends the row.
            uint8_t what = p[q++];
            if (what == 0) {
                ++row;
                continue;
            }
            int ch = what & 31;
            size_t need = ((what & 0x20) ? 2 : 0) + ((what & 0x40) ? 1 : 0) + ((what & 0x80) ? 2 : 0);
            // An entry cut off by the data's end stops this pattern; rows already decoded stay.
            if (q + need > end) break;
            PatternCell cell;
            if (what & 0x20) {
                uint8_t note = p[q], ins = p[q + 1];
                q += 2;
                // A note is kept only with semitone < 12 and octave < 10. Byte 0 stays "no note",
                // since a cell note of 0 means none.
                if (note == 254)
                    cell.note = 254;
                else if (note < 254 && (note & 15) < 12 && (note >> 4) < 10 && note != 0)
                    cell.note = note;
                // 255 or an impossible note: no note; the instrument alone still counts.
                cell.instrument = ins;
            }
            if (what & 0x40) cell.volume = std::min<uint8_t>(p[q++], 64);
            if (what & 0x80) {
                cell.command = p[q];
                cell.info = p[q + 1];
                q += 2;
                if (cell.info == 0 && cell.command != CmdC)
                    cell.info = lastInfo[ch];
                else
                    lastInfo[ch] = cell.info;
            }
            // Cells of disabled channels were still read, so the position stays right, and are
            // dropped here.
            if (channelMap[ch] >= 0) cells[size_t(row) * size_t(channelCount) + size_t(channelMap[ch])] = cell;
        }
    }

    channels_.assign(size_t(channelCount), Channel{});
    for (int i = 0; i < channelCount; ++i) channels_[size_t(i)].pan = channelPan[i];
    // A speed of 0 or 255 falls back to 6, and a tempo below 32 falls back to 125.
    speed_ = (initialSpeed >= 1 && initialSpeed < 255) ? initialSpeed : 6;
    tempo_ = initialTempo >= 32 ? initialTempo : 125;
    globalVolume_ = initialGlobalVolume;
    orderPos_ = -1;  // the first row wraps into order 0
    row_ = kRowsPerPattern - 1;
    tickCountdown_ = 0;
    tickFramesLeft_ = 0;
    ended_ = false;
    return true;
}

// Marking the song ended stops ProcessTick and Render's loop even for a player whose state is
// StateLoaded.
void ModulePlayer::Unload()
{
    patterns.clear();
    patterns.shrink_to_fit();
    instruments.clear();
    instruments.shrink_to_fit();
    channels_.clear();
    ended_ = true;
}

// Enters the first playable order at or after `order`; false ends the song.
bool ModulePlayer::EnterOrder(int order)
{
    while (order >= 0 && order < orderCount && orders[size_t(order)] == 254) ++order;
    // An order of patternCount or more, such as 255, ends the song, as does running past the list.
    // For example, orders 0, 254, 1 entered at 1 skip to order 2 and play pattern 1.
    if (order < 0 || order >= orderCount || orders[size_t(order)] >= patternCount) {
        ended_ = true;
        return false;
    }
    orderPos_ = order;
    pattern_ = orders[size_t(order)];
    return true;
}

void ModulePlayer::NewRow()
{
    // B or C from the previous row decides the move. B alone jumps to its order at row 0. C alone
    // goes to the next order at its row. Both give B's order at C's row. The two are cleared
    // before EnterOrder, so each acts once.
    if (jumpOrder_ >= 0 || breakRow_ >= 0) {
        int order = jumpOrder_ >= 0 ? jumpOrder_ : orderPos_ + 1;
        int row = breakRow_ >= 0 ? breakRow_ : 0;
        jumpOrder_ = breakRow_ = -1;
        if (!EnterOrder(order)) return;
        row_ = row;
    } else {
        // Row 63 wraps to 0, which moves on to the next order.
        row_ = (row_ + 1) & 63;
        if (row_ == 0 && !EnterOrder(orderPos_ + 1)) return;
    }
    const auto& cells = patterns[size_t(pattern_)];
    for (int i = 0; i < channelCount; ++i)
        RowCell(channels_[size_t(i)], cells[size_t(row_) * size_t(channelCount) + size_t(i)]);
}

// For example, 32 units on an 8363 Hz sample give 32 x 16 x (8363 x 1024) / (1024 x 8363) = 512
// internal periods. On a 4181 Hz sample they give 255, truncated.
int ModulePlayer::SlideAmount(const Channel& c, int units) const
{
    // units x C2Spd / 8363 in internal periods, multiplied before dividing so that slides on
    // samples below 8363 Hz do not vanish.
    return int(int64_t(units) * kPeriodScale * int64_t(c.c2spd) / (1024 * 8363));
}

// Applies a cell on a row's first tick, in a fixed order: clear one-row effects, then instrument
// and note, then the volume column, then the command. Later steps override earlier ones, so a
// volume column beats the instrument default, and a D fine slide acts on the result.
void ModulePlayer::RowCell(Channel& c, const PatternCell& cell)
{
    const int cmd = cell.command, info = cell.info, x = info >> 4, y = info & 15;
    c.volumeSlide = 0;
    c.periodSlide = 0;
    c.tonePorta = false;
    // The previous row's vibrato and tremolo flags are kept, so H, U and R restart the wave phase
    // only when the effect was not already running.
    c.vibPrev = c.vibOn;
    c.vibOn = false;
    c.tremPrev = c.tremOn;
    c.tremOn = false;
    c.arpeggio = -1;
    c.noteCut = -1;
    if (c.period) c.period = c.basePeriod;  // vibrato and arpeggio offsets last one row

    // Numbers above instrumentCount are ignored. A valid one waits in pendingInstrument until a
    // note takes it.
    if (cell.instrument && cell.instrument <= instrumentCount) {
        c.pendingInstrument = cell.instrument;
        // An instrument without a note resets the volume, as trackers do.
        c.volume = instruments[size_t(cell.instrument - 1)].volume;
    }
    if (cell.note == 254) {
        c.active = false;
    } else if (cell.note) {
        // For example, note 0x40 (octave 4, C) gives 27392 x 4 >> 4 = 6848, kReferencePeriod, so
        // the sample plays at its C2Spd. Each octave up halves the period.
        int period = (kNoteTable[cell.note & 15] * 4) >> (cell.note >> 4);
        // G or L slides toward the note only while a sample is already sounding at a period;
        // otherwise the note starts normally.
        bool porta = (cmd == CmdG || cmd == CmdL) && c.period > 0 && c.sample;
        if (c.pendingInstrument) {
            const ModuleInstrument& ins = instruments[size_t(c.pendingInstrument - 1)];
            c.volume = ins.volume;
            // The sample and loop are taken only on a change of instrument or when none is set.
            // Lengths move to 22.10 to compare with the position.
            if (c.pendingInstrument != c.instrument || !c.sample) {
                c.instrument = c.pendingInstrument;
                c.sample = &ins;
                c.length = ins.length << 10;
                c.loopBegin = ins.loopBegin << 10;
                c.loopEnd = ins.loopEnd << 10;
                c.c2spd = ins.c2spd;
                if (!porta) c.position = 0;
            }
        }
        if (porta) {
            c.targetPeriod = period;
        } else if (c.sample) {
            c.period = c.basePeriod = period;
            c.position = 0;
            // A note on an instrument without data sets the period but stays silent.
            c.active = c.sample->length > 0;
        }
    }
    if (cell.volume != 255) c.volume = std::min<int>(cell.volume, 64) * 4;

    switch (cmd) {
    case CmdA:
        // 1..31 sets the speed, 32 and up the tempo; 0 does nothing.
        if (info >= 1 && info <= 31)
            speed_ = info;
        else if (info >= 32)
            tempo_ = info;
        break;
    case CmdB:
        jumpOrder_ = info;
        // B alone starts the order at row 0. A C on the same row keeps its row whichever channel
        // holds it.
        if (breakRow_ < 0) breakRow_ = 0;
        break;
    case CmdC: {
        // The row is written as decimal digits in the nibbles: info 0x32 means row 32. Rows of 64
        // or more fall back to 0.
        int r = x * 10 + y;
        breakRow_ = r < kRowsPerPattern ? r : 0;
        break;
    }
    case CmdD:
    case CmdK:
    case CmdL:
        // x0 slides up 4x on each tick after the first, and 0y slides down 4y. xF and Fy change
        // the volume once, now. Because x0 and 0y are tested first, F0 and 0F are per-tick slides
        // of 60.
        if (y == 0 && x)
            c.volumeSlide = 4 * x;
        else if (x == 0 && y)
            c.volumeSlide = -4 * y;
        else if (y == 15 && x)
            c.volume = std::min(256, c.volume + 4 * x);
        else if (x == 15 && y)
            c.volume = std::max(0, c.volume - 4 * y);
        if (cmd == CmdK) {
            c.vibOn = true;
            c.vibFine = false;  // K continues a plain vibrato whatever came before
        }
        if (cmd == CmdL) c.tonePorta = true;
        break;
    case CmdE:
    case CmdF: {
        // An info of 0 reuses the channel's last E/F value. Fx is a fine slide of x units now, Ex
        // an extra fine one of x/4, and anything else a per-tick slide. E raises the period,
        // lowering the pitch, and F lowers it.
        int v = info ? info : c.lastSlide;
        c.lastSlide = v;
        int sign = cmd == CmdE ? 1 : -1;
        if (v >= 0xF0)
            c.basePeriod += sign * SlideAmount(c, v & 15);
        else if (v >= 0xE0)
            c.basePeriod += sign * SlideAmount(c, v & 15) / 4;
        else
            c.periodSlide = sign * SlideAmount(c, v);
        // Without a sounding period the slide sets nothing, so a silent channel gets no pitch from
        // it.
        if (c.period) {
            c.basePeriod = std::clamp(c.basePeriod, 1, kMaxPeriod);
            c.period = c.basePeriod;
        } else {
            c.basePeriod = 0;
        }
        break;
    }
    case CmdG:
        if (info) c.portaSpeed = info;
        c.tonePorta = true;
        break;
    case CmdH:
    case CmdU:
        if (x) c.vibSpeed = x;
        if (y) c.vibDepth = y;
        c.vibFine = cmd == CmdU;
        c.vibOn = true;
        if (!c.vibPrev) c.vibPhase = 0;
        break;
    case CmdJ: c.arpeggio = info; break;
    case CmdO:
        // The start moves to info x 256 samples, only with a new note and inside the sample. For
        // example, info 4 on a 2000-sample instrument starts at sample 1024.
        if (c.sample && uint32_t(info) * 256 < c.sample->length && cell.note && cell.note != 254)
            c.position = uint32_t(info) * 256 << 10;
        break;
    case CmdR:
        if (x) c.tremSpeed = x;
        if (y) c.tremDepth = y;
        c.tremOn = true;
        if (!c.tremPrev) c.tremPhase = 0;
        break;
    case CmdS:
        if (x == 2)
            c.c2spd = uint32_t(kFineTune[y]) << 10;
        else if (x == 3)
            c.vibWave = y & 3;
        else if (x == 4)
            c.tremWave = y & 3;
        else if (x == 0xC)
            c.noteCut = y + 1;
        break;
    case CmdT:
        if (info >= 32) tempo_ = info;
        break;
    case CmdV: globalVolume_ = std::min(info, 64); break;
    default: break;
    }
}

// Slides and porta move basePeriod, which carries to later ticks. Vibrato and arpeggio change only
// this tick's period. The period then gives the 22.10 step, and the volume gives the left and
// right mix levels.
void ModulePlayer::TickChannel(Channel& c)
{
    const bool first = tick_ == 0;
    if (!first && c.volumeSlide) c.volume = std::clamp(c.volume + c.volumeSlide, 0, 256);
    if (c.noteCut > 0 && --c.noteCut == 0) c.volume = 0;
    int volume = c.volume;
    if (c.period) {
        // Modulation uses the phase the tick starts with; the phase moves on after every tick
        // but a row's first. The depths are those trackers use: a tremolo of depth d swings
        // the volume by 2d of 64, a vibrato the period by 2d classic units (d / 2 when fine).
        if (c.tremOn) {
            // For example, depth 4 at the wave's peak adds 32 on the 0..256 scale, swinging a
            // volume of 128 between 96 and 160.
            volume = std::clamp(volume + c.tremDepth * 8 * Wave(c.tremWave, c.tremPhase) / 127, 0, 256);
            if (!first) c.tremPhase = (c.tremPhase + c.tremSpeed) & 63;
        }
        if (c.tonePorta && !first && c.targetPeriod) {
            // The porta stops exactly on the target from either side.
            int speed = SlideAmount(c, c.portaSpeed);
            if (c.basePeriod < c.targetPeriod)
                c.basePeriod = std::min(c.basePeriod + speed, c.targetPeriod);
            else
                c.basePeriod = std::max(c.basePeriod - speed, c.targetPeriod);
        }
        if (!first && c.periodSlide) c.basePeriod = std::clamp(c.basePeriod + c.periodSlide, 1, kMaxPeriod);
        int period = c.basePeriod;
        if (c.vibOn) {
            // For example, depth 3 at a sine peak moves the period by 3 x 127 x 16 x 2 / 127 = 96
            // internal units.
            int delta = c.vibDepth * Wave(c.vibWave, c.vibPhase) * kPeriodScale * 2 / 127;
            period += c.vibFine ? delta / 4 : delta;
            if (!first) c.vibPhase = (c.vibPhase + c.vibSpeed) & 63;
        }
        if (c.arpeggio >= 0) {
            // Ticks cycle base, +x, +y semitones: tick 0 plays the note, tick 1 is x up, tick 2 is
            // y up, tick 3 is the note again.
            int n = tick_ % 3 == 1 ? (c.arpeggio >> 4) : tick_ % 3 == 2 ? (c.arpeggio & 15) : 0;
            period = int(int64_t(period) * SemitoneFactor(n) >> 16);
        }
        c.period = std::clamp(period, 1, kMaxPeriod);
        // For example, at period 6848 and 44100 Hz, an 8363 Hz sample gives 8363 x 1024 / 44100 =
        // 194, about 0.19 source samples per frame.
        uint64_t step = uint64_t(c.c2spd) * kReferencePeriod / (uint64_t(c.period) * uint64_t(rate_));
        c.step = uint32_t(std::min<uint64_t>(step, kMaxStep));
    }
    // Channel volume (0..256) times global volume (0..64) over option. With option 42, full
    // volumes give 256 x 64 / 42 = 390. An option of 0 counts as 1.
    c.effectiveVolume = volume * globalVolume_ / std::max<int>(option, 1);
    // Pan 0..15 divides the volume between the sides; together they keep the volume's level.
    c.leftVolume = c.effectiveVolume * (15 - c.pan) * 8 / 15;
    c.rightVolume = c.effectiveVolume * c.pan * 8 / 15;
}

void ModulePlayer::ProcessTick()
{
    if (state < StateLoaded || ended_) return;
    // tickCountdown_ counts the row's remaining ticks. At 0 a new row starts and it is set to
    // speed_, then it is decremented for this tick, so speed 6 gives ticks 0..5 per row.
    if (tickCountdown_ <= 0) {
        tick_ = 0;
        NewRow();
        if (ended_) return;
        tickCountdown_ = speed_;
    } else {
        ++tick_;
    }
    --tickCountdown_;
    for (auto& c : channels_) TickChannel(c);
    // A tick lasts rate x 5 / (tempo x 2) frames, the fraction dropped as trackers do.
    tickFramesLeft_ = std::max(1, rate_ * 5 / (tempo_ * 2));
}

// Adds each channel's next frames into acc, which Render has zeroed, advancing the position by
// step per frame. It also writes one meter byte per frame at levelOffset + i, stopping at rate_
// bytes, the size of each level buffer. Silent or finished channels write 0.
void ModulePlayer::MixChunk(int32_t* acc, int frames, uint8_t** levels, int levelOffset)
{
    const int outChannels = stereo_ ? 2 : 1;
    for (int ci = 0; ci < channelCount; ++ci) {
        Channel& c = channels_[size_t(ci)];
        uint8_t* level = levels ? levels[ci] : nullptr;
        if (!c.active || !c.sample || !c.period || c.length == 0) {
            if (level)
                for (int i = 0; i < frames && levelOffset + i < rate_; ++i) level[levelOffset + i] = 0;
            continue;
        }
        const int8_t* data = c.sample->data.data();
        // Mono uses the mean of both sides, so the pan does not change its loudness.
        const int lv = c.leftVolume, rv = c.rightVolume, mv = (lv + rv) / 2;
        for (int i = 0; i < frames; ++i) {
            if (!c.active) {
                if (level && levelOffset + i < rate_) level[levelOffset + i] = 0;
                continue;
            }
            // Checked before reading: a porta onto a shorter sample may leave the position
            // beyond its end.
            if (c.loopEnd && c.position >= c.loopEnd) {
                // The overshoot carries into the loop. For example, begin 100, end 200 and
                // position 230 (in samples) go back to 130.
                c.position = c.loopBegin + (c.position - c.loopBegin) % (c.loopEnd - c.loopBegin);
            } else if (c.position >= c.length) {
                c.active = false;
                if (level && levelOffset + i < rate_) level[levelOffset + i] = 0;
                continue;
            }
            uint32_t idx = c.position >> 10;
            int s = data[idx];
            // Linear interpolation over the 10 fraction bits. idx + 1 is at most length, the extra
            // slot.
            if (interpolation_) {
                int b = data[idx + 1];
                s = s + ((int(c.position & 0x3FF) * (b - s)) >> 10);
            }
            int32_t* f = acc + size_t(i) * outChannels;
            int contribution;
            if (stereo_) {
                // For example, sample 100 at left volume 1664 adds 100 x 1664 >> 6 = 2600.
                int l = (s * lv) >> 6, r = (s * rv) >> 6;
                f[0] += l;
                f[1] += r;
                contribution = std::abs(l) + std::abs(r);
            } else {
                int m = (s * mv) >> 6;
                f[0] += m;
                // Doubled so a mono meter reads like the sum of both sides in stereo.
                contribution = 2 * std::abs(m);
            }
            // Meter byte: the contribution over 32, capped at 255.
            if (level && levelOffset + i < rate_) level[levelOffset + i] = uint8_t(std::min(255, contribution >> 5));
            c.position += c.step;
        }
    }
}

// Writes silence first, then mixes chunks limited by the tick's remaining frames, the frames still
// asked for and kMixFrames. Each chunk is clipped from 32-bit sums to the output width. It returns
// the frames written: fewer than asked at the song's end, and 0 for a player that did not load.
int ModulePlayer::Render(void* out, int bytes, uint8_t** levels)
{
    const int frameBytes = (stereo_ ? 2 : 1) * (bits16_ ? 2 : 1);
    if (!out || bytes <= 0) return 0;
    // A trailing partial frame in bytes is never mixed and stays silent.
    const int frames = bytes / frameBytes;
    std::memset(out, bits16_ ? 0 : 0x80, size_t(bytes));
    if (state < StateLoaded) return 0;
    const int outChannels = stereo_ ? 2 : 1;
    int done = 0;
    while (done < frames && !ended_) {
        // A new tick starts only when the last one's frames are used, so tick timing carries
        // across calls.
        if (tickFramesLeft_ <= 0) {
            ProcessTick();
            if (ended_) break;
        }
        int chunk = std::min({tickFramesLeft_, frames - done, kMixFrames});
        std::fill_n(accum_.begin(), size_t(chunk) * outChannels, 0);
        MixChunk(accum_.data(), chunk, levels, done);
        const size_t n = size_t(chunk) * outChannels;
        if (bits16_) {
            int16_t* o = static_cast<int16_t*>(out) + size_t(done) * outChannels;
            for (size_t i = 0; i < n; ++i) o[i] = int16_t(std::clamp(accum_[i], -32768, 32767));
        } else {
            uint8_t* o = static_cast<uint8_t*>(out) + size_t(done) * outChannels;
            // 8-bit output keeps the top byte and offsets it to unsigned: a sum of -32768 becomes
            // 0, and 0 becomes 128.
            for (size_t i = 0; i < n; ++i) o[i] = uint8_t(std::clamp(accum_[i] >> 8, -128, 127) + 128);
        }
        tickFramesLeft_ -= chunk;
        done += chunk;
    }
    return done;
}
