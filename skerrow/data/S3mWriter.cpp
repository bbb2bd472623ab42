/*
 * Serialises an S3mSong into a Scream Tracker 3 byte image. WriteS3m first runs Check over the
 * whole song, so a song the format cannot hold yields an empty vector before any layout starts. It
 * then lays out the 96-byte header, the order list padded to even length, zeroed parapointer
 * tables, 32 channel pan bytes, all 80-byte instrument headers, the sample data and the packed
 * patterns. Parapointers are byte offsets divided by 16, so Align16 starts each pointed-at block
 * on a 16-byte boundary. The tables are reserved first and filled in once each block's position is
 * known.
 */
#include "skerrow/data/S3mWriter.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes the low 16 bits of v, low byte first. Put32 stores two such halves, low half first.
void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}
// Pads with zero bytes up to the next multiple of 16; for example, size 100 becomes 112, and 112
// is left alone.
void Align16(std::vector<uint8_t>& out)
{
    while (out.size() % 16) out.push_back(0);
}
bool Fail(std::string* error, const char* why)
{
    if (error) *error = why;
    return false;
}

// Limits: 1..16 channels, up to 99 instruments, 1..200 patterns, 1..255 orders, speed 1..31 and
// tempo 33..255. A cell's instrument runs 0..sample count because it is 1-based, and its volume is
// 0..64 or 255 for none.
bool Check(const S3mSong& song, std::string* error)
{
    if (song.pans.empty() || song.pans.size() > 16) return Fail(error, "1 to 16 channels");
    if (song.samples.size() > 99) return Fail(error, "at most 99 instruments");
    if (song.patterns.empty() || song.patterns.size() > 200) return Fail(error, "1 to 200 patterns");
    if (song.orders.empty() || song.orders.size() > 255) return Fail(error, "1 to 255 orders");
    if (song.speed < 1 || song.speed > 31 || song.tempo < 33 || song.tempo > 255)
        return Fail(error, "speed or tempo out of range");
    for (const S3mPattern& p : song.patterns) {
        if (p.channels != int(song.pans.size())) return Fail(error, "pattern width differs");
        for (const S3mCell& c : p.cells) {
            if (c.inst > song.samples.size()) return Fail(error, "cell names a missing instrument");
            if (c.vol != 255 && c.vol > 64) return Fail(error, "volume above 64");
            if (c.cmd > 26) return Fail(error, "unknown command");
            // An instrument without a note would replay the channel's last note in the player.
            if (c.inst && !c.note) return Fail(error, "instrument without a note");
            // Accepts 0, the note cut 254, or octave 0..9 with semitone 0..11. For example,
            // S3mNote(4, 0) = 0x40 passes, while 0x4C fails because its semitone is 12.
            if (c.note != 0 && c.note != 254 && ((c.note & 15) > 11 || (c.note >> 4) > 9))
                return Fail(error, "bad note");
        }
    }
    // Only looping samples are checked. The loop must end within the data and begin strictly
    // before its end.
    for (const S3mSample& s : song.samples)
        if (s.loop && (s.loopEnd > s.data.size() || s.loopBegin >= s.loopEnd))
            return Fail(error, "loop outside the sample");
    return true;
}

}  // namespace

std::vector<uint8_t> WriteS3m(const S3mSong& song, std::string* error)
{
    if (!Check(song, error)) return {};
    const size_t insCount = song.samples.size(), patCount = song.patterns.size();
    // The orders are copied so that padding them never changes the caller's song. Check allows 255
    // orders, so the padded list has at most 256.
    std::vector<uint8_t> orders = song.orders;
    if (orders.size() % 2) orders.push_back(255);  // the order count is kept even

    std::vector<uint8_t> out(96, 0);
    // At most 27 bytes of the name are copied, so byte 27 stays zero before the 0x1A at 28.
    std::memcpy(out.data(), song.name.data(), std::min<size_t>(song.name.size(), 27));
    out[28] = 0x1A;
    out[29] = 16;  // module type
    // The stored order count is the padded one, so it matches the bytes inserted at 96.
    Put16(out, 32, uint32_t(orders.size()));
    Put16(out, 34, uint32_t(insCount));
    Put16(out, 36, uint32_t(patCount));
    Put16(out, 38, 0);
    Put16(out, 40, 0x1320);
    Put16(out, 42, 2);  // samples stored unsigned
    std::memcpy(out.data() + 44, "SCRM", 4);
    out[48] = uint8_t(song.globalVolume);
    out[49] = uint8_t(song.speed);
    out[50] = uint8_t(song.tempo);
    // Only the low 7 bits of masterVolume are kept, under the stereo bit; for example, 48 becomes
    // 0xB0.
    out[51] = uint8_t(0x80 | (song.masterVolume & 0x7F));  // stereo
    out[52] = 16;
    out[53] = 252;                                       // channel pans follow the parapointers
    // All 32 channel settings start as unused, and the loop below overwrites only the song's
    // channels.
    for (int ch = 0; ch < 32; ++ch) out[64 + ch] = 255;  // unused
    // Distinct settings per channel: left ones 0..7, right ones 8..15, in channel order.
    int left = 0, right = 8;
    // A pan below 8 counts as left. For example, pans {3, 12, 0} give channel settings 0, 8 and 1.
    for (size_t ch = 0; ch < song.pans.size(); ++ch) out[64 + ch] = uint8_t(song.pans[ch] < 8 ? left++ : right++);
    // Check allows 16 channels but not 9 on one side. For example, 9 left pans end with left = 9,
    // so the song is refused here even though its bytes were already written.
    if (left > 8 || right > 16) {
        Fail(error, "too many channels on one side");
        return {};
    }
    // The order list sits directly after the 96-byte header, which is where readers find it.
    out.insert(out.end(), orders.begin(), orders.end());
    const size_t insPtrAt = out.size();
    // Two-byte slots are reserved, instrument pointers first and then pattern pointers, and filled
    // in as blocks are placed.
    out.resize(out.size() + 2 * insCount + 2 * patCount, 0);
    const size_t patPtrAt = insPtrAt + 2 * insCount;
    // Each present channel gets 0x20 plus the low four bits of its pan. Absent channels get 0, as
    // byte 53 says these 32 bytes follow the parapointers.
    for (int ch = 0; ch < 32; ++ch)
        out.push_back(ch < int(song.pans.size()) ? uint8_t(0x20 | (song.pans[ch] & 15)) : 0);

    // Instrument headers, then their sample data.
    std::vector<size_t> insAt(insCount);
    // All headers are reserved before any sample data, so the loop below knows each header's place
    // when writing into it.
    for (size_t i = 0; i < insCount; ++i) {
        Align16(out);
        insAt[i] = out.size();
        Put16(out, insPtrAt + 2 * i, uint32_t(out.size() / 16));
        out.resize(out.size() + 80, 0);
    }
    // The header fields are filled once the sample's aligned data position is known.
    for (size_t i = 0; i < insCount; ++i) {
        const S3mSample& s = song.samples[i];
        Align16(out);
        const size_t dataAt = out.size();
        // The data pointer is stored in 24 bits (a high byte at 13 and a low word at 14), so the
        // offset divided by 16 must fit 0xFFFFFF.
        if (dataAt / 16 > 0xFFFFFF) {
            Fail(error, "module too large");
            return {};
        }
        // Adding 128 makes the signed samples unsigned, as byte 42 declares: -128 becomes 0, 0
        // becomes 128 and 127 becomes 255.
        for (int8_t v : s.data) out.push_back(uint8_t(int(v) + 128));
        const size_t h = insAt[i];
        out[h] = 1;
        const std::string file = s.name.substr(0, 12);
        std::memcpy(out.data() + h + 1, file.data(), file.size());
        // Example: data at 0x123450 gives 0x12345 paragraphs, so byte 13 is 0x01 and the word at
        // 14 is 0x2345.
        out[h + 13] = uint8_t((dataAt / 16) >> 16);
        Put16(out, h + 14, uint32_t((dataAt / 16) & 0xFFFF));
        Put32(out, h + 16, uint32_t(s.data.size()));
        // Loop points are written only for looping samples and are zero otherwise. The flag at 31
        // agrees with them.
        Put32(out, h + 20, s.loop ? s.loopBegin : 0);
        Put32(out, h + 24, s.loop ? s.loopEnd : 0);
        // The sample volume is clamped to 64, since Check does not limit it.
        out[h + 28] = std::min<uint8_t>(s.volume, 64);
        out[h + 30] = 0;
        out[h + 31] = s.loop ? 1 : 0;
        Put32(out, h + 32, s.c2spd);
        // At most 27 bytes of the name are copied to offset 48, so byte 75 stays zero before the
        // signature at 76.
        std::memcpy(out.data() + h + 48, s.name.data(), std::min<size_t>(s.name.size(), 27));
        std::memcpy(out.data() + h + 76, "SCRS", 4);
    }

    // Each pattern is aligned and its pointer recorded. Two placeholder bytes then hold the packed
    // length, which is filled in at the end.
    for (size_t p = 0; p < patCount; ++p) {
        Align16(out);
        Put16(out, patPtrAt + 2 * p, uint32_t(out.size() / 16));
        const size_t start = out.size();
        out.push_back(0);
        out.push_back(0);
        // The pattern is copied because At is not const and the song is.
        S3mPattern pat = song.patterns[p];
        for (int row = 0; row < 64; ++row) {
            for (int ch = 0; ch < pat.channels; ++ch) {
                const S3mCell& c = pat.At(row, ch);
                // The low bits carry the channel, 0x20 adds note and instrument, 0x40 adds volume
                // and 0x80 adds command and info. If no flag is set, `what` equals ch and the
                // empty cell is skipped.
                uint8_t what = uint8_t(ch);
                if (c.note || c.inst) what |= 0x20;
                if (c.vol != 255) what |= 0x40;
                if (c.cmd) what |= 0x80;
                if (what == ch) continue;
                out.push_back(what);
                if (what & 0x20) {
                    out.push_back(c.note ? c.note : 255);
                    out.push_back(c.inst);
                }
                if (what & 0x40) out.push_back(c.vol);
                if (what & 0x80) {
                    out.push_back(c.cmd);
                    out.push_back(c.info);
                }
            }
            // A zero byte ends each of the 64 rows, even a row with no cells.
            out.push_back(0);
        }
        // The length counts its own two bytes; for example, an all-empty pattern is 2 + 64 = 66
        // bytes.
        Put16(out, start, uint32_t(out.size() - start));
    }
    return out;
}
