// The deflate level of the PDF pages a print job writes. Qt's PDF engine deflates its pages and
// fonts at zlib's default level and offers no setting; the platform layer defines deflateInit_,
// which comes before zlib's for every library of the process that imports it, and gives a request
// for the default level this level only on a thread that holds a PdfDeflateScope.
#pragma once

// Level 3 prints a long paper in about a sixth less time than zlib's default (6), into a PDF about
// a fifth larger. A caller naming a level keeps it.
constexpr int kPdfDeflateLevel = 3;

// While one stands, a deflate on this thread that asks for zlib's default level gets
// kPdfDeflateLevel; other threads, and this one outside the scope, keep zlib's default. A print
// job holds one on the thread that draws and writes its pages.
class PdfDeflateScope {
public:
    PdfDeflateScope();
    ~PdfDeflateScope();
    PdfDeflateScope(const PdfDeflateScope&) = delete;
    PdfDeflateScope& operator=(const PdfDeflateScope&) = delete;
};
