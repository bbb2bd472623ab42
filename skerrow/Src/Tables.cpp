/*
 * Builds lookup tables at startup and provides small numeric helpers. BuildStartupTables fills
 * trig tables at 8 entries per degree and a table of scaled 5-bit intensities, and it seeds rand.
 * ConvertColorTable repacks a fixed list of 5-5-5 colours into the layout given by
 * PixelFormatShifts, so it must run after those shifts are set. SinDeg and CosDeg read the tables
 * through AngleIndex.
 */
#include "skerrow/Src/Tables.h"

#include <cmath>
#include <ctime>

#include "platform/win32/crt_rand.h"

double g_sinTable[kTrigEntries];
double g_cosTable[kTrigEntries];
double g_tanTable[kTrigEntries];
uint8_t g_intensityTable[100][32];
const uint16_t g_storedColors[26] = {0x7FFF, 0x0000, 0x7C00, 0x3C00, 0x03E0, 0x01E0, 0x001F, 0x000F, 0x7FE0,
                                     0x7C1F, 0x03FF, 0x7DE0, 0x3DEF, 0x0000, 0x01E0, 0x0280, 0x0301, 0x0F07,
                                     0x3F1F, 0xFF7F, 0x2E31, 0x2E31, 0x0033, 0x0000, 0x1FD4, 0x0046};
uint16_t g_colors[26];
double g_pi = 3.14159265359;
PixelShifts PixelFormatShifts = {10, 5};

void BuildStartupTables()
{
    // g_intensityTable[p][v] is v scaled to p percent, rounded down. For example, p = 50 and v =
    // 31 give 15.
    for (int p = 0; p < 100; ++p)
        for (int v = 0; v < 32; ++v) g_intensityTable[p][v] = static_cast<uint8_t>(v * p / 100);
    for (int i = 0; i < kTrigEntries; ++i) {
        // i*pi/1440 gives 8 entries per degree, so index 720 is 90 degrees and index 2160 is 270
        // degrees.
        double a = i * 3.14159265359 / 1440;
        g_sinTable[i] = std::sin(a);
        g_cosTable[i] = std::cos(a);
        g_tanTable[i] = (i == 720 || i == 2160) ? 0.0 : std::tan(a);
    }
    // cos(pi/2) in floating point is a tiny nonzero value, so the entry at 90 degrees is forced to
    // exactly 0.
    g_cosTable[720] = 0.0;
    SeedRandomFromClock();
}

void ConvertColorTable()
{
    for (int i = 0; i < 26; ++i) {
        uint16_t c = g_storedColors[i];
        // Blue stays in bits 0 to 4, and red and green move to the current shifts. With the
        // default {10, 5} each value comes out unchanged. Bit 15 of a stored value is dropped by
        // the masks.
        g_colors[i] = static_cast<uint16_t>((c & 0x1F) | ((c >> 10) & 0x1F) << PixelFormatShifts.red |
                                            ((c >> 5) & 0x1F) << PixelFormatShifts.green);
    }
}

int AngleIndex(float degrees)
{
    // The fractional part of degrees*8 is cut off. A negative angle is wrapped: -1 degree gives
    // -8, which becomes kTrigEntries - 8.
    int i = static_cast<int>(degrees * 8.0f) % kTrigEntries;
    if (i < 0) i += kTrigEntries;
    return i;
}

double SinDeg(float degrees) { return g_sinTable[AngleIndex(degrees)]; }
double CosDeg(float degrees) { return g_cosTable[AngleIndex(degrees)]; }

// A range of zero or less has only one answer; dividing by it would crash.
int RandomInt(int n) { return n != 0 ? rand() % n : 0; }
int RandomRange(int lo, int hi) { return hi != lo ? lo + rand() % (hi - lo) : lo; }
// The result lies in [-a, a-1]. For example, a = 3 gives rand()%6 - 3, which is -3 to 2.
int RandomSpread(int a) { return a != 0 ? rand() % (2 * a) - a : 0; }
void SeedRandomFromClock() { srand(static_cast<unsigned>(std::time(nullptr))); }

float Square(float x) { return x * x; }

void TranslateRect(RECT* rect, int dx, int dy)
{
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
}

void MoveRectTo(RECT* rect, int x, int y) { TranslateRect(rect, x - rect->left, y - rect->top); }

float Vector2::Length() const { return std::sqrt(x * x + y * y); }

void Vector2::Normalize()
{
    float len = Length();
    // A zero vector is left as it is.
    if (len != 0.0f) {
        x /= len;
        y /= len;
    }
}
