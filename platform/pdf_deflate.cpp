// The process's own deflateInit_ comes before zlib's: the executable defines it, and the platform
// layer's link options make every program that links the layer take this file. Qt's PDF engine
// calls it through its import table; zlib's own calls inside the library are not affected.
#include "platform/pdf_deflate.h"

#include <zlib.h>

extern "C" int deflateInit_(z_streamp stream, int level, const char* version, int streamSize)
{
    // zlib's own defaults for the window (15 bits) and the memory level (8).
    constexpr int kWindowBits = 15;
    constexpr int kMemoryLevel = 8;
    return deflateInit2_(stream, level == Z_DEFAULT_COMPRESSION ? kPdfDeflateLevel : level, Z_DEFLATED, kWindowBits,
                         kMemoryLevel, Z_DEFAULT_STRATEGY, version, streamSize);
}
