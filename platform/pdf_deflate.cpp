// The process's own deflateInit_ comes before zlib's: the executable defines it (this file comes
// with the print job, which holds the scope) and every library that imports the function calls it.
#include "platform/pdf_deflate.h"

#include <zlib.h>

namespace {

// The scopes that stand on this thread; counted, so that jobs may end in any order.
thread_local int t_scopes = 0;

}  // namespace

PdfDeflateScope::PdfDeflateScope() { ++t_scopes; }

PdfDeflateScope::~PdfDeflateScope() { --t_scopes; }

extern "C" int deflateInit_(z_streamp stream, int level, const char* version, int streamSize)
{
    // zlib's own defaults for the window (15 bits) and the memory level (8).
    constexpr int kWindowBits = 15;
    constexpr int kMemoryLevel = 8;
    const int chosen = level == Z_DEFAULT_COMPRESSION && t_scopes > 0 ? kPdfDeflateLevel : level;
    return deflateInit2_(stream, chosen, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY, version, streamSize);
}
