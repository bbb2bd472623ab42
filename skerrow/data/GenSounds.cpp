// The nine sound effects, synthesised: 22050 Hz, 16-bit mono PCM with the "data" chunk right
// behind "fmt " (the game's loader accepts nothing else).
#include "skerrow/data/GenCommon.h"

#include <algorithm>

namespace gen {
namespace {

// Samples per second, used both in the WAV header and to turn seconds into sample counts.
constexpr int kRate = 22050;
constexpr double kTau = 6.283185307179586;

// Builds the whole file in memory, every field little-endian. First comes a 44-byte header: the
// RIFF size (36 plus the data), then a 16-byte fmt chunk giving PCM, one channel, kRate, kRate x 2
// bytes a second, 2-byte frames and 16 bits. The samples follow.
std::vector<uint8_t> EncodeWav(const std::vector<double>& s)
{
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(t[i]));
    };
    const uint32_t dataBytes = uint32_t(s.size() * 2);
    tag("RIFF");
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(kRate, 4);
    put(kRate * 2, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(dataBytes, 4);
    // Normalises the sound so the loudest sample lands at 0.85 of full scale: a peak of 2.0 gives
    // a gain of 0.425. The 1e-9 floor keeps an all-silent buffer from dividing by zero.
    double peak = 1e-9;
    for (double v : s) peak = std::max(peak, std::fabs(v));
    const double gain = 0.85 / peak;
    // Negative samples pass through int16 to uint16 as two's complement. For example, -0.5 of full
    // scale rounds to -16384 and is written as the bytes 00 C0.
    for (double v : s) put(uint32_t(uint16_t(int16_t(std::lround(std::clamp(v * gain, -1.0, 1.0) * 32767)))), 2);
    return out;
}

// Sweeping oscillator: frequency from f0 to f1 (exponentially), wave 0 sine, 1 square, 2 saw.
void Tone(std::vector<double>& s, double start, double len, double f0, double f1, int wave, double amp, double attack,
          double decay)
{
    // The tone is added into s rather than written over it, so calls with the same start mix. The
    // phase accumulates per sample, which keeps the sweep free of jumps. Halfway through a 1400 to
    // 900 sweep, the frequency is sqrt(1400 x 900), about 1122 Hz. f0 must not be zero.
    double phase = 0;
    const int a = int(start * kRate), n = int(len * kRate);
    if (int(s.size()) < a + n) s.resize(size_t(a + n), 0.0);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / n;
        const double f = f0 * std::pow(f1 / f0, t);
        phase += f / kRate;
        const double p = phase - std::floor(phase);
        double v = wave == 0 ? std::sin(kTau * p) : wave == 1 ? (p < 0.5 ? 0.6 : -0.6) : (2 * p - 1) * 0.6;
        // The envelope is a linear rise over attack seconds times an exponential fall of decay per
        // second. The +1 keeps an attack of 0 from dividing by zero, and an attack of 0.001 ramps
        // over about 23 samples.
        const double env = std::min(1.0, i / (attack * kRate + 1)) * std::exp(-decay * i / kRate);
        s[size_t(a + i)] += v * env * amp;
    }
}

// White noise passed through a one-pole low-pass: lowpass 1 lets it through raw, and smaller
// values smooth it. Like Tone, it adds into s and extends it as needed. A fixed seed makes each
// effect identical on every run.
void Noise(std::vector<double>& s, double start, double len, double amp, double decay, double lowpass, uint32_t seed)
{
    Rng rng(seed);
    const int a = int(start * kRate), n = int(len * kRate);
    if (int(s.size()) < a + n) s.resize(size_t(a + n), 0.0);
    double y = 0;
    for (int i = 0; i < n; ++i) {
        y += (rng.Signed() - y) * lowpass;
        s[size_t(a + i)] += y * amp * std::exp(-decay * i / kRate);
    }
}

// Ramps the last 200 samples (about 9 ms), or the whole buffer if it is shorter, linearly down, so
// the final sample is zero.
void FadeOut(std::vector<double>& s)
{
    const size_t n = std::min<size_t>(s.size(), 200);
    for (size_t i = 0; i < n; ++i) s[s.size() - 1 - i] *= double(i) / n;
}

}  // namespace

// Each effect is built in s, which is cleared between effects, and nine files are stored in all.
void MakeSounds(DataSet& ds)
{
    std::vector<double> s;

    Tone(s, 0, 0.09, 1400, 900, 1, 0.6, 0.001, 35);
    Tone(s, 0, 0.09, 2100, 1800, 0, 0.4, 0.001, 45);
    Noise(s, 0, 0.02, 0.4, 150, 0.8, 1);
    FadeOut(s);
    ds.Add("HitBlock.wav", EncodeWav(s));

    s.clear();
    for (double f : {620.0, 1010.0, 1730.0, 2650.0}) Tone(s, 0, 0.35, f, f * 0.98, 0, 0.4, 0.001, 14);
    Noise(s, 0, 0.03, 0.5, 120, 0.9, 2);
    FadeOut(s);
    ds.Add("HitSolid.wav", EncodeWav(s));

    s.clear();
    {
        // The pitch of Spring starts at 300 + 250 = 550 Hz, with a 14 Hz wobble of up to 180 Hz
        // riding on it; both extras die away.
        const int n = int(0.3 * kRate);
        s.assign(size_t(n), 0.0);
        double phase = 0;
        for (int i = 0; i < n; ++i) {
            const double t = double(i) / kRate;
            const double f = 300 + 180 * std::sin(kTau * 14 * t) * std::exp(-8 * t) + 250 * std::exp(-12 * t);
            phase += f / kRate;
            s[size_t(i)] = std::sin(kTau * phase) * std::exp(-9 * t);
        }
    }
    FadeOut(s);
    ds.Add("Spring.wav", EncodeWav(s));

    s.clear();
    Tone(s, 0, 0.18, 2400, 300, 1, 0.5, 0.001, 12);
    Tone(s, 0, 0.18, 1800, 250, 0, 0.5, 0.001, 12);
    FadeOut(s);
    ds.Add("Fire.wav", EncodeWav(s));

    s.clear();
    {
        const double notes[] = {523.25, 659.25, 783.99, 1046.5};
        // The four rising notes start 0.06 s apart but each lasts 0.2 s, so they overlap.
        for (int i = 0; i < 4; ++i) Tone(s, i * 0.06, 0.2, notes[i], notes[i], 1, 0.4, 0.002, 10);
    }
    FadeOut(s);
    ds.Add("Activate.wav", EncodeWav(s));

    s.clear();
    {
        const double notes[] = {659.25, 587.33, 523.25, 392.0, 261.63};
        // Five falling notes, one every 0.14 s. The last lasts 0.6 s, slides down to 70% of its
        // pitch and decays more slowly.
        for (int i = 0; i < 5; ++i)
            Tone(s, i * 0.14, i == 4 ? 0.6 : 0.16, notes[i], i == 4 ? notes[i] * 0.7 : notes[i], 1, 0.4, 0.004,
                 i == 4 ? 3 : 6);
    }
    FadeOut(s);
    ds.Add("LifeLoss.wav", EncodeWav(s));

    s.clear();
    Noise(s, 0, 0.35, 0.8, 10, 0.35, 3);
    Tone(s, 0, 0.25, 1200, 150, 2, 0.4, 0.001, 9);
    FadeOut(s);
    ds.Add("KillEnemy.wav", EncodeWav(s));

    s.clear();
    Noise(s, 0, 1.1, 1.0, 4, 0.12, 4);
    Noise(s, 0, 0.3, 0.5, 12, 0.6, 5);
    Tone(s, 0, 0.7, 90, 35, 0, 0.9, 0.002, 5);
    FadeOut(s);
    ds.Add("Explosion.wav", EncodeWav(s));

    s.clear();
    {
        const int n = int(0.3 * kRate);
        s.assign(size_t(n), 0.0);
        double phase = 0;
        for (int i = 0; i < n; ++i) {
            const double t = double(i) / kRate;
            // A saw around 180 Hz with a 30 Hz vibrato of 60 Hz, plus a sine at 3.01 times its
            // phase, which sits a little off the third harmonic.
            phase += (180 + 60 * std::sin(kTau * 30 * t)) / kRate;
            const double p = phase - std::floor(phase);
            s[size_t(i)] = ((2 * p - 1) * 0.6 + 0.3 * std::sin(kTau * phase * 3.01)) * std::exp(-7 * t);
        }
    }
    FadeOut(s);
    ds.Add("barrier.wav", EncodeWav(s));
}

}  // namespace gen
