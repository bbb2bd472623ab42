// The PCX decoder on arbitrary bytes: the signature is forced so every input reaches it.
#include <cstdint>
#include <vector>

#include "decode_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24)) return 0;
    std::vector<unsigned char> bytes(data, data + size);
    if (size) bytes[0] = 0x0A;
    DecodeAndTouchEveryPixel(bytes);
    return 0;
}
