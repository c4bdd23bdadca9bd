#include "platform/codepage.h"
#include "platform/fonts.h"
#include "platform/gdi.h"
#include "platform/gdi_qt.h"

#include "tests/platform/dib_fixture.h"
#include "tests/platform/pdf_streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <iostream>
#include <string>
#include <vector>

namespace {

const COLORREF kWhite = 0xFFFFFF;

LOGFONTA Font(std::u16string_view face, LONG height, LONG escapement = 0, BYTE charSet = SHIFTJIS_CHARSET)
{
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfEscapement = escapement;
    lf.lfOrientation = escapement;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = charSet;
    const std::string narrow = WideToCp932(face);
    std::memcpy(lf.lfFaceName, narrow.data(), std::min<size_t>(narrow.size(), LF_FACESIZE - 1));
    return lf;
}

// Ink of a region: the bounding box and centre of the pixels that are not white.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    double cx = 0, cy = 0;
    int count = 0;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

Ink InkIn(const QImage& image, QRect region)
{
    Ink ink;
    region &= image.rect();
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (qGray(image.pixel(x, y)) < 160) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ink.cx += x;
                ink.cy += y;
                ++ink.count;
            }
    if (ink.count > 0) {
        ink.cx /= ink.count;
        ink.cy /= ink.count;
    }
    return ink;
}

QString OutputPath(const char* name) { return QDir::current().absoluteFilePath(QString::fromLatin1(name)); }

} // namespace

TEST(QtDC, LinesAndRectanglesLeaveOutTheirLastPixels)
{
    auto dc = CQtDC::WithImage(40, 40);
    CPen pen(PS_SOLID, 0, 0x000000);
    dc->SelectObject(&pen);
    dc->SelectStockObject(NULL_BRUSH);
    dc->MoveTo(2, 2);
    dc->LineTo(10, 2);
    EXPECT_EQ(dc->GetPixel(2, 2), 0u);
    EXPECT_EQ(dc->GetPixel(9, 2), 0u);
    EXPECT_EQ(dc->GetPixel(10, 2), kWhite);
    dc->Rectangle(10, 10, 20, 15);
    EXPECT_EQ(dc->GetPixel(10, 10), 0u);
    EXPECT_EQ(dc->GetPixel(19, 14), 0u);
    EXPECT_EQ(dc->GetPixel(20, 14), kWhite);
    EXPECT_EQ(dc->GetPixel(19, 15), kWhite);
    EXPECT_EQ(dc->GetPixel(15, 12), kWhite);  // hollow
    EXPECT_EQ(dc->GetPixel(100, 100), 0xFFFFFFFFu);
}

// A hollow rectangle of a one-pixel pen on an image sets the very pixels the painter's own
// stroke of that frame sets, however it meets the clip and the image's edges.
TEST(QtDC, HollowRectanglesMatchThePaintersStrokePixelForPixel)
{
    constexpr int kSize = 64;
    struct FRAME {
        RECT rect;
        RECT clip;
    };
    const RECT noClip{0, 0, 0, 0};
    // Inside the image, with and without clips; one pixel wide or high; empty; reaching off the
    // image on each side (from the left, the stroker leaves out the far corner).
    const FRAME frames[] = {
        {{10, 10, 30, 25}, noClip},
        {{10, 10, 12, 12}, noClip},
        {{0, 0, 64, 64}, noClip},
        {{8, 8, 56, 56}, {20, 0, 40, 64}},
        {{8, 8, 56, 56}, {0, 8, 64, 9}},
        {{8, 8, 56, 56}, {9, 9, 55, 55}},
        {{5, 5, 6, 40}, noClip},
        {{5, 5, 40, 6}, noClip},
        {{30, 30, 30, 40}, noClip},
        {{-12, -10, 49, 44}, noClip},
        {{-27, 10, 1, 20}, noClip},
        {{-26, 17, 8, 23}, {27, 39, 81, 61}},
        {{40, 50, 200, 90}, noClip},
        {{-(1 << 29), 3, 1 << 29, 60}, noClip},
    };
    for (const FRAME& frame : frames) {
        SCOPED_TRACE(testing::Message() << frame.rect.left << "," << frame.rect.top << "," << frame.rect.right << ","
                                        << frame.rect.bottom);
        auto dc = CQtDC::WithImage(kSize, kSize);
        CPen pen(PS_SOLID, 0, 0x3366CC);
        dc->SelectObject(&pen);
        dc->SelectStockObject(NULL_BRUSH);
        if (frame.clip.right > frame.clip.left)
            dc->IntersectClipRect(&frame.clip);
        dc->Rectangle(&frame.rect);

        QImage expected(kSize, kSize, QImage::Format_RGB32);
        expected.fill(Qt::white);
        QPainter painter(&expected);
        if (frame.clip.right > frame.clip.left)
            painter.setClipRect(QRect(QPoint(frame.clip.left, frame.clip.top),
                                      QPoint(frame.clip.right - 1, frame.clip.bottom - 1)));
        painter.setPen(QPen(QColor(0xCC, 0x66, 0x33), 1));
        const RECT& r = frame.rect;
        const int clamp = 1 << 28;
        const int left = std::clamp<int>(r.left, -clamp, clamp), right = std::clamp<int>(r.right, -clamp, clamp);
        if (right - left >= 1 && r.bottom - r.top >= 1)
            painter.drawRect(QRect(left, r.top, right - left - 1, r.bottom - r.top - 1));
        painter.end();
        EXPECT_EQ(*dc->Image(), expected);
    }
}

TEST(QtDC, ArcsCurvesPolygonsAndPens)
{
    auto dc = CQtDC::WithImage(120, 120);
    auto dark = [&](int x0, int y0, int x1, int y1) {
        return InkIn(*dc->Image(), QRect(QPoint(x0, y0), QPoint(x1, y1))).count > 0;
    };
    // Counter-clockwise from the ray through the right end to the ray through the left end:
    // the upper half of the circle.
    dc->Arc(0, 0, 41, 41, 40, 20, 0, 20);
    EXPECT_TRUE(dark(18, 0, 22, 1));
    EXPECT_FALSE(dark(18, 30, 22, 41));
    const RECT clear{0, 0, 120, 120};
    dc->FillSolidRect(&clear, 0xFFFFFF);

    const POINT curve[4] = {{0, 0}, {25, 0}, {25, 50}, {50, 50}};
    dc->PolyBezier(curve, 4);
    EXPECT_TRUE(dark(23, 23, 27, 27));
    EXPECT_FALSE(dark(35, 5, 45, 15));
    dc->FillSolidRect(&clear, 0xFFFFFF);

    // A five-pointed star: its centre is inside only by the winding rule.
    POINT star[5];
    for (int i = 0; i < 5; ++i) {
        const double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
        star[i] = POINT{60 + int(std::lround(50 * std::cos(a))), 60 + int(std::lround(50 * std::sin(a)))};
    }
    dc->SelectStockObject(BLACK_BRUSH);
    dc->SelectStockObject(NULL_PEN);
    dc->Polygon(star, 5);
    EXPECT_EQ(dc->GetPixel(60, 62), kWhite);
    EXPECT_EQ(dc->GetPixel(60, 20), 0u);  // an arm
    dc->SetPolyFillMode(WINDING);
    dc->Polygon(star, 5);
    EXPECT_EQ(dc->GetPixel(60, 62), 0u);
    dc->FillSolidRect(&clear, 0xFFFFFF);

    CPen wide(PS_SOLID, 5, 0);
    CPen dotted(PS_DOT, 1, 0);
    dc->SelectObject(&wide);
    dc->MoveTo(10, 10);
    dc->LineTo(100, 10);
    EXPECT_EQ(dc->GetPixel(50, 12), 0u);
    dc->SelectObject(&dotted);
    dc->MoveTo(10, 50);
    dc->LineTo(100, 50);
    int inked = 0;
    for (int x = 10; x < 100; ++x)
        inked += dc->GetPixel(x, 50) == 0 ? 1 : 0;
    EXPECT_GT(inked, 30);
    EXPECT_LT(inked, 60);
}

TEST(QtDC, ShapesReachingTheEndsOfTheCoordinateRangeStillDraw)
{
    constexpr int kMin = -2147483647 - 1;
    constexpr int kMax = 2147483647;
    auto dc = CQtDC::WithImage(20, 20);
    CBrush red(0x0000FF);
    dc->SelectObject(&red);
    dc->SelectStockObject(NULL_PEN);
    EXPECT_TRUE(dc->Rectangle(kMin, kMin, kMax, kMax));
    EXPECT_EQ(dc->GetPixel(10, 10), 0x0000FFu);
    EXPECT_TRUE(dc->Ellipse(kMin, kMin, kMax, kMax));
    dc->IntersectClipRect(kMin, kMin, kMax, 10);
    const RECT all{kMin, kMin, kMax, kMax};
    CBrush blue(0xFF0000);
    EXPECT_EQ(dc->FillRect(&all, &blue), 1);
    EXPECT_EQ(dc->GetPixel(10, 5), 0xFF0000u);
    EXPECT_EQ(dc->GetPixel(10, 15), 0x0000FFu);
}

TEST(QtDC, InvertingOperationsUndoThemselves)
{
    auto dc = CQtDC::WithImage(30, 30);
    const RECT all{0, 0, 30, 30};
    dc->FillSolidRect(&all, 0x204080);
    const RECT r{5, 5, 15, 15};
    // R2_NOT with the black brush inverts the rectangle; twice restores it.
    dc->SelectStockObject(BLACK_BRUSH);
    dc->SetROP2(R2_NOT);
    dc->Rectangle(&r);
    EXPECT_EQ(dc->GetPixel(8, 8), 0xFFFFFF - 0x204080);
    dc->Rectangle(&r);
    EXPECT_EQ(dc->GetPixel(8, 8), 0x204080u);
    // An exclusive-or frame with the halftone pattern disappears when drawn again.
    const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    CBitmap bitmap;
    bitmap.CreateBitmap(8, 8, 1, 1, rows);
    CBrush halftone;
    halftone.CreatePatternBrush(&bitmap);
    dc->SetROP2(R2_XORPEN);
    dc->FrameRect(&r, &halftone);
    EXPECT_NE(dc->GetPixel(5, 5) == 0x204080u && dc->GetPixel(6, 5) == 0x204080u, true);
    dc->FrameRect(&r, &halftone);
    for (int x = 5; x < 15; ++x)
        EXPECT_EQ(dc->GetPixel(x, 5), 0x204080u) << x;
    dc->SetROP2(R2_COPYPEN);
    EXPECT_TRUE(dc->PatBlt(0, 0, 3, 3, DSTINVERT));
    EXPECT_EQ(dc->GetPixel(1, 1), 0xFFFFFF - 0x204080);
    dc->InvertRect(&all);
    EXPECT_EQ(dc->GetPixel(1, 1), 0x204080u);
    EXPECT_EQ(dc->GetPixel(20, 20), 0xFFFFFF - 0x204080);
}

TEST(QtDC, PatternBrushesUseTextAndBackgroundColours)
{
    auto dc = CQtDC::WithImage(16, 16);
    const WORD rows[8] = {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00};  // a line every 4 rows
    CBitmap bitmap;
    bitmap.CreateBitmap(8, 8, 1, 1, rows);
    CBrush brush;
    brush.CreatePatternBrush(&bitmap);
    dc->SetTextColor(0x0000FF);
    dc->SetBkColor(0x00FF00);
    const RECT r{0, 0, 16, 16};
    dc->FillRect(&r, &brush);
    EXPECT_EQ(dc->GetPixel(5, 3), 0x0000FFu);
    EXPECT_EQ(dc->GetPixel(5, 11), 0x0000FFu);
    EXPECT_EQ(dc->GetPixel(5, 4), 0x00FF00u);
}

TEST(QtDC, AnisotropicMappingDrawsDocumentUnitsInPixels)
{
    auto dc = CQtDC::WithImage(200, 200);
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(2540, 2540);
    dc->SetViewportExt(96, 96);
    const RECT r{2540, 2540, 5080, 3810};  // 1 × 0.5 inch at 1 inch
    dc->FillSolidRect(&r, 0x000000);
    EXPECT_EQ(dc->GetPixel(2540, 2540), 0u);
    dc->SetMapMode(MM_TEXT);
    EXPECT_EQ(dc->GetPixel(96, 96), 0u);
    EXPECT_EQ(dc->GetPixel(191, 143), 0u);
    EXPECT_EQ(dc->GetPixel(192, 143), kWhite);
    EXPECT_EQ(dc->GetPixel(191, 144), kWhite);
}

TEST(QtDC, MemoryContextsDrawIntoTheirBitmapForBlitting)
{
    auto screen = CQtDC::WithImage(20, 20);
    std::unique_ptr<CDC> memory = screen->CreateCompatibleDC();
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(screen.get(), 10, 10));
    const HBITMAP previous = memory->SelectObject(&bitmap);
    memory->FillSolidRect(0, 0, 10, 10, 0x0000FF);
    memory->SetPixel(9, 9, 0x00FF00);
    EXPECT_TRUE(screen->BitBlt(5, 5, 10, 10, memory.get(), 0, 0, SRCCOPY));
    EXPECT_EQ(screen->GetPixel(5, 5), 0x0000FFu);
    EXPECT_EQ(screen->GetPixel(14, 14), 0x00FF00u);
    EXPECT_EQ(screen->GetPixel(15, 15), kWhite);
    memory->SelectObject(previous);
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(GetBitmapPixels(bitmap, &pixels));
    EXPECT_EQ(pixels[0], 0xFF0000u);  // 0x00RRGGBB: red
}

TEST(QtDC, DibRowsArePaintedTheRightWayUp)
{
    // 2 × 2, 24 bits, bottom-up: the bottom row blue then green, the top row red then white.
    unsigned char dib[40 + 16] = {};
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 2;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 24;
    std::memcpy(dib, &h, 40);
    const unsigned char rows[16] = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    std::memcpy(dib + 40, rows, 16);
    auto dc = CQtDC::WithImage(10, 10);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib);
    EXPECT_EQ(dc->SetDIBitsToDevice(1, 1, 2, 2, 0, 0, 0, 2, dib + 40, info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(dc->GetPixel(1, 1), 0x0000FFu);  // red as COLORREF
    EXPECT_EQ(dc->GetPixel(2, 1), 0xFFFFFFu);
    EXPECT_EQ(dc->GetPixel(1, 2), 0xFF0000u);  // blue
    EXPECT_EQ(dc->GetPixel(2, 2), 0x00FF00u);
    EXPECT_EQ(dc->StretchDIBits(4, 4, 4, 4, 0, 0, 2, 2, dib + 40, info, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(dc->GetPixel(5, 5), 0x0000FFu);
    EXPECT_EQ(dc->GetPixel(7, 7), 0x00FF00u);
}

TEST(QtDC, StretchedDibsTakeThePixelAtEachDevicePixelsCentre)
{
    // 3 × 1, 8 bits: palette entries 0, 1, 2 give pixels of blue 0x10, 0x20, 0x30.
    auto dib = InfoHeader(3, 1, 8, 3);
    Append(dib, {0x10, 0, 0, 0, 0x20, 0, 0, 0, 0x30, 0, 0, 0});
    Append(dib, {0, 1, 2, 0});
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    const uint8_t* bits = dib.data() + 52;
    struct Case {
        const char* name;
        int width;      // the target's width from x = 0; 3 pixels grow or shrink to it
        int clipLeft;   // the clip's left edge
        int sourceWidth;
    };
    const Case cases[] = {
        {"grown to 10", 10, 0, 3}, {"grown to 10, clipped", 10, 4, 3}, {"grown to 7", 7, 0, 3},
        {"shrunk to 2", 2, 0, 3},  {"same size", 3, 0, 3},            {"grown to 11, clipped", 11, 5, 3},
    };
    for (const Case& c : cases) {
        auto dc = CQtDC::WithImage(12, 2);
        dc->IntersectClipRect(c.clipLeft, 0, 12, 2);
        EXPECT_NE(dc->StretchDIBits(0, 0, c.width, 1, 0, 0, c.sourceWidth, 1, bits, info, DIB_RGB_COLORS, SRCCOPY), 0);
        for (int x = 0; x < 12; ++x) {
            COLORREF expected = 0xFFFFFF;
            if (x >= c.clipLeft && x < c.width)
                expected = RGB(0, 0, 0x10 * (1 + (2 * x + 1) * c.sourceWidth / (2 * c.width)));
            EXPECT_EQ(dc->GetPixel(x, 0), expected) << c.name << " at " << x;
        }
    }
    // A target reaching far beyond the device keeps its proportions: over [-2^30, 2^29) each
    // pixel is 2^29 wide, and the third begins at 0.
    auto far = CQtDC::WithImage(12, 2);
    EXPECT_NE(far->StretchDIBits(-(1 << 30), 0, (1 << 30) + (1 << 29), 2, 0, 0, 3, 1, bits, info, DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(far->GetPixel(0, 0), RGB(0, 0, 0x30));
    EXPECT_EQ(far->GetPixel(11, 1), RGB(0, 0, 0x30));
}

TEST(QtDC, DocumentFacesDrawWithTheirSubstitutes)
{
    struct Case { std::u16string face; const char* family; bool vertical; bool gaiji; };
    const Case cases[] = {
        {u"ＭＳ 明朝", "IPAMincho", false, false},
        {u"@ＭＳ 明朝", "IPAMincho", true, false},
        {u"ＭＳ Ｐ明朝", "IPAPMincho", false, false},
        {u"ＭＳ ゴシック", "IPAGothic", false, false},
        {u"ＭＳ Ｐゴシック", "IPAPGothic", false, false},
        {u"Times New Roman", "Liberation Serif", false, false},
        {u"Orvellan Gaiji", "IPAMincho", false, true},
        {u"@Orvellan Gaiji", "IPAMincho", true, true},
    };
    for (const Case& c : cases) {
        ResolvedFont r;
        ASSERT_TRUE(ResolveFont(Font(c.face, -100), &r));
        EXPECT_EQ(r.family, c.family);
        EXPECT_EQ(r.vertical, c.vertical);
        EXPECT_EQ(r.gaiji, c.gaiji);
    }
}

TEST(QtDC, MetricsAreLogicalUnitsAtFractionalSizes)
{
    auto dc = CQtDC::WithImage(10, 10);
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(2540, 2540);
    dc->SetViewportExt(96, 96);
    CFont font;
    const LOGFONTA lf = Font(u"ＭＳ 明朝", -371);
    font.CreateFontIndirect(&lf);
    dc->SelectObject(&font);
    TEXTMETRICA tm{};
    ASSERT_TRUE(dc->GetTextMetricsA(&tm));
    // IPAMincho: ascent 1802/2048 and descent 455/2048 of the em, at 3.71 mm (14.02 pixels).
    EXPECT_EQ(tm.tmAscent, 326);
    EXPECT_EQ(tm.tmDescent, 82);
    EXPECT_EQ(tm.tmHeight, 408);
    EXPECT_EQ(tm.tmInternalLeading, 37);
    EXPECT_EQ(tm.tmAveCharWidth, 186);  // "x": half an em
    SIZE size{};
    ASSERT_TRUE(dc->GetTextExtentPoint32W(u"日本語", 3, &size));
    EXPECT_EQ(size.cx, 3 * 371);
    EXPECT_EQ(size.cy, 408);
    ASSERT_TRUE(dc->GetTextExtentPoint32W(u"Abc", 3, &size));
    EXPECT_EQ(size.cx, 557);  // 1.5 em
    ASSERT_TRUE(dc->GetTextExtentPoint32A("\x93\xfa" "A", 3, &size));
    EXPECT_EQ(size.cx, 371 + 186);
    // A set width stretches the characters: lfWidth is the width of a half-width character.
    CFont wide;
    LOGFONTA wlf = lf;
    wlf.lfWidth = 371;
    wide.CreateFontIndirect(&wlf);
    dc->SelectObject(&wide);
    dc->GetTextExtentPoint32W(u"日", 1, &size);
    EXPECT_EQ(size.cx, 742);
}

TEST(QtDC, AbsurdFontSizesFromADocumentStayInRange)
{
    // A description read from a file may ask for any size: metrics stay consistent ints and the
    // text still draws (at the largest size drawn) in both writing directions.
    auto dc = CQtDC::WithImage(64, 64);
    for (LONG height : {LONG(-2147483647 - 1), LONG(-2000000000), LONG(2000000000)})
        for (LONG width : {LONG(0), LONG(2000000000)})
            for (LONG escapement : {LONG(0), LONG(2700)}) {
                LOGFONTA lf = Font(escapement ? u"@ＭＳ 明朝" : u"ＭＳ 明朝", height, escapement);
                lf.lfWidth = width;
                CFont font;
                font.CreateFontIndirect(&lf);
                dc->SelectObject(&font);
                TEXTMETRICA tm{};
                ASSERT_TRUE(dc->GetTextMetricsA(&tm));
                EXPECT_GT(tm.tmAscent, 0);
                EXPECT_GT(tm.tmDescent, 0);
                EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
                SIZE size{};
                ASSERT_TRUE(dc->GetTextExtentPoint32W(u"日本a", 3, &size));
                EXPECT_GT(size.cx, 0);
                EXPECT_EQ(size.cy, tm.tmHeight);
                ABC abc{};
                ASSERT_TRUE(dc->GetCharABCWidthsW(u'a', u'a', &abc));
                EXPECT_TRUE(dc->TextOutW(2, 2, u"日本a"));
                dc->SelectStockObject(SYSTEM_FONT);
            }
}

TEST(QtDC, GaijiFaceShowsTheShapesItHolds)
{
    // 0x8146 of the gaiji font holds ∶ (U+2236): text U+FF1A in that face looks like ∶ in Mincho.
    auto gaiji = CQtDC::WithImage(60, 60);
    auto direct = CQtDC::WithImage(60, 60);
    CFont gaijiFont;
    CFont minchoFont;
    const LOGFONTA g = Font(u"Orvellan Gaiji", -48);
    const LOGFONTA m = Font(u"ＭＳ 明朝", -48);
    gaijiFont.CreateFontIndirect(&g);
    minchoFont.CreateFontIndirect(&m);
    gaiji->SelectObject(&gaijiFont);
    direct->SelectObject(&minchoFont);
    gaiji->SetBkMode(TRANSPARENT);
    direct->SetBkMode(TRANSPARENT);
    gaiji->TextOutW(4, 4, u"\uFF1A");
    direct->TextOutW(4, 4, u"\u2236");
    EXPECT_EQ(*gaiji->Image(), *direct->Image());
    direct->TextOutW(4, 4, u"\uFF1A");
    EXPECT_NE(*gaiji->Image(), *direct->Image());
}

TEST(QtDC, JapaneseAndLatinInBothWritingDirections)
{
    const int em = 48;
    auto dc = CQtDC::WithImage(1300, 700);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextAlign(TA_BASELINE);
    CFont horizontal;
    CFont vertical;
    CFont latinVertical;
    const LOGFONTA h = Font(u"ＭＳ 明朝", -em);
    const LOGFONTA v = Font(u"@ＭＳ 明朝", -em, 2700);
    const LOGFONTA lv = Font(u"Times New Roman", -em, 2700, ANSI_CHARSET);
    horizontal.CreateFontIndirect(&h);
    vertical.CreateFontIndirect(&v);
    latinVertical.CreateFontIndirect(&lv);
    TEXTMETRICA tm{};
    dc->SelectObject(&vertical);
    dc->GetTextMetricsA(&tm);

    // The whole picture to look at: a horizontal line, then columns right to left.
    const std::u16string line = u"問1　「日本語」とEnglish、2024年。ー～（例）ぁ一m";
    dc->SelectObject(&horizontal);
    dc->TextOutW(10, 60, line);
    dc->SelectObject(&vertical);
    dc->TextOutW(1250, 100, u"縦書きの日本語、");
    dc->TextOutW(1180, 100, u"「かぎ」と（例）ー～。");
    dc->TextOutW(1110, 100, u"ぁ一。");
    dc->SelectObject(&latinVertical);
    dc->TextOutW(1040, 100, u"English 2024");
    const QString picture = OutputPath("gdi_text_directions.png");
    dc->Image()->save(picture);
    std::cout << "[ picture  ] " << picture.toStdString() << std::endl;

    // Probes, each in a cell of its own: the column's baseline is x = 500, the cell starts at y.
    const int ox = 500;
    auto probe = [&](CFont* font, const char16_t* text, int y) {
        dc->SelectObject(font);
        dc->TextOutW(ox, y, text);
        return InkIn(*dc->Image(), QRect(ox - 2 * em, y - 4, 4 * em, 3 * em + 8));
    };
    // Horizontal: 一 is wide and flat.
    dc->SelectObject(&horizontal);
    dc->TextOutW(10, 600, u"一");
    const Ink flat = InkIn(*dc->Image(), QRect(0, 600 - em, 2 * em, 2 * em));
    ASSERT_GT(flat.count, 0);
    EXPECT_GT(flat.Width(), 4 * flat.Height());

    // Vertical kanji stand upright: 一 stays wide and flat.
    const Ink one = probe(&vertical, u"一", 150);
    ASSERT_GT(one.count, 0);
    EXPECT_GT(one.Width(), 4 * one.Height());
    // Latin letters turn with the line: "mm" is tall and narrow, its tops to the right.
    const Ink mm = probe(&vertical, u"mm", 300);
    ASSERT_GT(mm.count, 0);
    EXPECT_GT(mm.Height(), mm.Width());
    const Ink mmTurned = probe(&latinVertical, u"mm", 450);
    ASSERT_GT(mmTurned.count, 0);
    EXPECT_GT(mmTurned.Height(), mmTurned.Width());
    // The column's cells: across from ox − descent to ox + ascent, along one em from y.
    const double centreX = ox + (tm.tmAscent - tm.tmDescent) / 2.0;
    EXPECT_NEAR(one.cx, centreX, em / 8.0);
    for (const char16_t* mark : {u"、", u"。"}) {
        const int y = 520;
        const Ink ink = probe(&vertical, mark, y);
        ASSERT_GT(ink.count, 0);
        EXPECT_GT(ink.cx, centreX) << "right half";
        EXPECT_LT(ink.cy, y + em / 2.0) << "upper half";
        // Cleared for the next probe.
        const RECT clear{ox - 2 * em, y - 4, ox + 2 * em, y + 3 * em};
        dc->FillSolidRect(&clear, 0xFFFFFF);
    }
    // In horizontal writing the same marks sit low and left in their cell.
    for (const char16_t* mark : {u"、", u"。"}) {
        const RECT clear{0, 620, 3 * em, 620 + 2 * em};
        dc->FillSolidRect(&clear, 0xFFFFFF);
        dc->SelectObject(&horizontal);
        dc->TextOutW(10, 620 + em, mark);
        const Ink ink = InkIn(*dc->Image(), QRect(0, 620, 3 * em, 2 * em));
        ASSERT_GT(ink.count, 0);
        EXPECT_LT(ink.cx, 10 + em / 2.0);
        EXPECT_GT(ink.cy, 620 + em / 2.0);
    }
}

// Vertical text printed to a PDF keeps every character in the PDF's text, in reading order: the
// marks and small kana the font draws in their vertical forms as well.
// A text drawn again is drawn from its font's laid-out texts: elsewhere it gives the pixels of
// its first drawing moved there, and the same characters with other advances or another
// alignment are laid out apart, in either direction.
TEST(QtDC, TextDrawnAgainMatchesItsFirstDrawing)
{
    const std::u16string text = u"再び描く「文字」とEnglish、ー。";
    const std::vector<int> wide(text.size(), 40);
    const std::vector<int> wider(text.size(), 44);
    for (const LOGFONTA& lf : {Font(u"ＭＳ 明朝", -28), Font(u"@ＭＳ 明朝", -28, 2700)}) {
        SCOPED_TRACE(lf.lfEscapement);
        CFont font;
        font.CreateFontIndirect(&lf);
        auto draw = [&](POINT at, UINT align, const int* dx) {
            auto dc = CQtDC::WithImage(700, 700);
            dc->SelectObject(&font);
            dc->SetBkMode(TRANSPARENT);
            dc->SetTextAlign(align);
            dc->ExtTextOutW(at.x, at.y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), dx);
            return dc->Image()->copy();
        };
        const QImage spaced = draw({350, 350}, TA_BASELINE, wide.data());
        const QImage spacedMore = draw({350, 350}, TA_BASELINE, wider.data());
        const QImage first = draw({350, 350}, TA_BASELINE, nullptr);
        const QImage centred = draw({350, 350}, TA_TOP | TA_CENTER, nullptr);
        const QImage moved = draw({250, 300}, TA_BASELINE, nullptr);
        EXPECT_NE(first, spaced);
        EXPECT_NE(spacedMore, spaced);
        EXPECT_NE(first, centred);
        EXPECT_EQ(moved.copy(0, 0, 600, 650), first.copy(100, 50, 600, 650));
    }
}

namespace {

// The text pdftotext reads from a PDF, without line ends, page breaks and spaces; empty when it
// does not finish.
QString PdfText(const QString& file)
{
    QProcess tool;
    tool.start("pdftotext", {"-raw", "-enc", "UTF-8", file, "-"});
    if (!tool.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput()).remove('\n').remove('\f').remove(' ');
}

// A PDF of one page at 300 dots per inch, holding the text drawn at the point in the font.
void PrintText(const QString& file, const LOGFONTA& lf, POINT at, std::u16string_view text)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setResolution(300);
    auto dc = CQtDC::ForPrinter(&printer);
    CFont font;
    font.CreateFontIndirect(&lf);
    dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    EXPECT_TRUE(dc->TextOutW(at.x, at.y, text));
}

} // namespace

TEST(QtDC, VerticalTextInAPdfReadsBackWhole)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed: the PDF's text cannot be read back";
    QTemporaryDir dir;
    const QString file = dir.filePath("vertical.pdf");
    const std::u16string column = u"ちょっと、ノートー。きゃっ（例）ぁぃ";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setResolution(300);
    {
        auto dc = CQtDC::ForPrinter(&printer);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextAlign(TA_BASELINE);
        // A character its face lacks comes from the fallback fonts, which a PDF gets as text too.
        CFont latin;
        const LOGFONTA latinFont = Font(u"Times New Roman", -60, 0);
        latin.CreateFontIndirect(&latinFont);
        dc->SelectObject(&latin);
        EXPECT_TRUE(dc->TextOutW(200, 200, u"\u6f22"));
        CFont vertical;
        const LOGFONTA lf = Font(u"@ＭＳ 明朝", -60, 2700);
        vertical.CreateFontIndirect(&lf);
        dc->SelectObject(&vertical);
        EXPECT_TRUE(dc->TextOutW(1200, 200, column));
        // The same column drawn as its characters one by one, as the editing nodes draw them.
        for (size_t i = 0; i < column.size(); ++i)
            EXPECT_TRUE(dc->TextOutW(1000, 200 + 60 * static_cast<int>(i), column.substr(i, 1)));
    }
    const QString expected = QString::fromStdU16String(u"\u6f22" + column + column);
    EXPECT_EQ(PdfText(file).toStdString(), expected.toStdString());
}

// Each member of a family goes into a PDF as text, in its own font: a bold, an italic or a bold
// italic file as well as the regular one, in lines along and across the page.
TEST(QtDC, EveryMemberOfAFamilyIsTextInAPdf)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed: the PDF's text cannot be read back";
    const struct {
        LONG weight;
        BYTE italic;
        const char* postScriptName;
    } members[] = {
        {FW_NORMAL, 0, "LiberationSerif"},
        {FW_BOLD, 0, "LiberationSerif-Bold"},
        {FW_NORMAL, 1, "LiberationSerif-Italic"},
        {FW_BOLD, 1, "LiberationSerif-BoldItalic"},
    };
    for (const auto& member : members) {
        SCOPED_TRACE(member.postScriptName);
        for (const std::u16string_view face : {u"Times New Roman", u"@Times New Roman"}) {
            LOGFONTA lf = Font(face, -60, face.front() == u'@' ? 2700 : 0, ANSI_CHARSET);
            lf.lfWeight = member.weight;
            lf.lfItalic = member.italic;
            ResolvedFont resolved;
            if (!ResolveFont(lf, &resolved) || resolved.family != "Liberation Serif" || resolved.syntheticBold ||
                resolved.syntheticItalic)
                GTEST_SKIP() << "Liberation Serif is not installed with its four members";
            QTemporaryDir dir;
            const QString file = dir.filePath("member.pdf");
            PrintText(file, lf, {600, 600}, u"AWxy");
            EXPECT_EQ(PdfText(file).toStdString(), "AWxy");
            QFile pdf(file);
            ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
            EXPECT_TRUE(pdf.readAll().contains(QByteArray("/BaseFont /") + member.postScriptName));
        }
    }
}

namespace {

// The deflated streams of a PDF, inflated.
std::vector<QByteArray> PdfStreams(const QByteArray& pdf)
{
    std::vector<QByteArray> streams;
    for (const QByteArray& stream : PdfDeflatedStreams(pdf)) {
        // qUncompress wants the inflated size first, as a hint that it grows from.
        QByteArray deflated("\x00\x10\x00\x00", 4);
        deflated += stream;
        streams.push_back(qUncompress(deflated));
    }
    return streams;
}

// The page contents of a PDF: the inflated streams that hold text objects.
QByteArray PdfPageContents(const QByteArray& pdf)
{
    QByteArray content;
    for (const QByteArray& stream : PdfStreams(pdf))
        if (stream.contains("BT\n"))
            content += stream;
    return content;
}

} // namespace

// In a PDF a vertical line with vertical forms goes out as one run of the face's vertical face,
// whose character map gives each form its character: one text object showing each glyph once,
// which reads back as the line. A form that two characters share belongs in that face to the one
// the system code page holds (～ U+FF5E, not 〜 U+301C): a line with the other keeps the
// character's own glyph drawn unseen after the form, in more text objects, and reads back as well.
TEST(QtDC, VerticalFormsGoIntoAPdfAsOneRunOfTheVerticalFace)
{
    const LOGFONTA lf = Font(u"@ＭＳ 明朝", -60, 2700);
    ResolvedFont resolved;
    if (!ResolveFont(lf, &resolved) || resolved.family != "IPAMincho")
        GTEST_SKIP() << "IPAMincho is not installed";
    const struct {
        std::u16string column;
        bool oneRun;
    } cases[] = {
        {u"ちょっと、ノートー。きゃっ（例）ぁぃ", true},
        {u"一\uFF5E三。", true},
        {u"一\u301C三。", false},
        {u"一\u301C二\uFF5E三。", false},
    };
    for (const auto& c : cases) {
        const QString expected = QString::fromStdU16String(c.column);
        SCOPED_TRACE(expected.toStdString());
        QTemporaryDir dir;
        const QString file = dir.filePath("forms.pdf");
        PrintText(file, lf, {1200, 200}, c.column);
        QFile pdf(file);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        const QByteArray content = PdfPageContents(bytes);
        if (c.oneRun) {
            EXPECT_EQ(content.count("BT\n"), 1);
            EXPECT_EQ(content.count(" Tj\n"), qsizetype(c.column.size()));
            EXPECT_TRUE(bytes.contains("IPAMincho-Vertical"));
        } else {
            EXPECT_GT(content.count("BT\n"), 1);
        }
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            continue;
        EXPECT_EQ(PdfText(file).toStdString(), expected.toStdString());
    }
}

// Where a font maps two characters to one glyph, a PDF gives the glyph the character drawn, the
// later one as well as the earlier: along the line, and upright or turned in vertical lines.
TEST(QtDC, AGlyphTwoCharactersShareCarriesTheOneDrawnInAPdf)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed: the PDF's text cannot be read back";
    const LOGFONTA horizontal = Font(u"ＭＳ 明朝", -60);
    ResolvedFont resolved;
    if (!ResolveFont(horizontal, &resolved) || resolved.family != "IPAMincho")
        GTEST_SKIP() << "IPAMincho is not installed";
    // IPAMincho gives each pair one glyph: 〜 U+301C and ～ U+FF5E, — U+2014 and ― U+2015, ¥ U+00A5
    // and ￥ U+FFE5, ¢ U+00A2 and ￠ U+FFE0.
    const std::u16string text = u"1\uFF5E3\u301C5\u2015\u2014\uFFE5\u00A5\uFFE0\u00A2";
    for (const LOGFONTA& lf : {horizontal, Font(u"@ＭＳ 明朝", -60, 2700)}) {
        SCOPED_TRACE(lf.lfEscapement);
        QTemporaryDir dir;
        const QString file = dir.filePath("shared.pdf");
        PrintText(file, lf, {1200, 200}, text);
        EXPECT_EQ(PdfText(file).toStdString(), QString::fromStdU16String(text).toStdString());
    }
}

TEST(QtDC, PrinterAndPictureContexts)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("page.pdf"));
    {
        auto dc = CQtDC::ForPrinter(&printer);
        EXPECT_TRUE(dc->IsPrinting());
        EXPECT_EQ(dc->GetDeviceCaps(LOGPIXELSX), printer.resolution());
        CFont font;
        const LOGFONTA lf = Font(u"ＭＳ 明朝", -200);
        font.CreateFontIndirect(&lf);
        dc->SelectObject(&font);
        EXPECT_TRUE(dc->TextOutW(300, 300, u"印刷"));
        EXPECT_TRUE(dc->NewPage());
        EXPECT_TRUE(dc->Rectangle(100, 100, 400, 400));
    }
    EXPECT_GT(QFileInfo(dir.filePath("page.pdf")).size(), 1000);

    QPicture picture;
    {
        auto dc = CQtDC::ForPicture(&picture);
        EXPECT_EQ(dc->GetObjectType(), OBJ_ENHMETADC);
        EXPECT_EQ(dc->GetAttributeDC(), nullptr);
        dc->SelectStockObject(BLACK_BRUSH);
        dc->Rectangle(0, 0, 10, 10);
    }
    QImage replay(20, 20, QImage::Format_RGB32);
    replay.fill(Qt::white);
    QPainter painter(&replay);
    painter.drawPicture(0, 0, picture);
    painter.end();
    EXPECT_EQ(qGray(replay.pixel(5, 5)), 0);
}

// The Japanese faces have no bold or italic member: bold text is drawn emboldened in both writing
// directions and italic text slanted, on screen and on paper (a PDF read back as pixels).
TEST(QtDC, BoldAndItalicOfFacesWithoutThoseMembersAreSynthesised)
{
    const bool pdfReadable = !QStandardPaths::findExecutable("pdftoppm").isEmpty();
    QTemporaryDir dir;
    const int em = 48;
    const std::u16string text = u"日本語の太字";
    struct Style { const char* name; LONG weight; BYTE italic; };
    const Style styles[] = {{"regular", FW_NORMAL, 0}, {"bold", FW_BOLD, 0}, {"italic", FW_NORMAL, 1}};
    struct Direction { const char* name; std::u16string face; LONG escapement; int x; int y; QRect region; };
    const Direction directions[] = {
        {"horizontal", u"ＭＳ 明朝", 0, 20, 70, QRect(0, 0, 400, 100)},
        {"vertical", u"@ＭＳ 明朝", 2700, 60, 20, QRect(0, 0, 120, 340)},
    };
    // One picture per direction and device: the three styles side by side, each in a cell of its own.
    auto draw = [&](CDC* dc, const Direction& d) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextAlign(TA_BASELINE);
        for (size_t s = 0; s < std::size(styles); ++s) {
            LOGFONTA lf = Font(d.face, -em, d.escapement);
            lf.lfWeight = styles[s].weight;
            lf.lfItalic = styles[s].italic;
            CFont font;
            font.CreateFontIndirect(&lf);
            dc->SelectObject(&font);
            const QPoint cell = d.escapement == 0 ? QPoint(0, 110 * int(s)) : QPoint(130 * int(s), 0);
            EXPECT_TRUE(dc->TextOutW(d.x + cell.x(), d.y + cell.y(), text));
            dc->SelectStockObject(SYSTEM_FONT);
        }
    };
    auto cellOf = [&](const Direction& d, size_t s) {
        return d.region.translated(d.escapement == 0 ? QPoint(0, 110 * int(s)) : QPoint(130 * int(s), 0));
    };
    for (const Direction& d : directions) {
        std::vector<std::pair<std::string, QImage>> pictures;
        auto screen = CQtDC::WithImage(420, 360);
        draw(screen.get(), d);
        pictures.emplace_back("screen", *screen->Image());
        if (pdfReadable) {
            const QString pdf = dir.filePath(QString::fromLatin1(d.name) + ".pdf");
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setResolution(96);
            {
                auto paper = CQtDC::ForPrinter(&printer);
                draw(paper.get(), d);
            }
            QProcess tool;
            tool.start("pdftoppm", {"-r", "96", "-png", "-singlefile", pdf, dir.filePath(d.name)});
            ASSERT_TRUE(tool.waitForFinished(30000));
            QImage printed(dir.filePath(QString::fromLatin1(d.name) + ".png"));
            ASSERT_FALSE(printed.isNull());
            pictures.emplace_back("pdf", printed);
        }
        for (const auto& [device, image] : pictures) {
            const QString name = QString("gdi_synthetic_styles_%1_%2.png").arg(d.name, device.c_str());
            image.copy(0, 0, 420, 360).save(OutputPath(name.toLatin1().constData()));
            const Ink regular = InkIn(image, cellOf(d, 0));
            const Ink bold = InkIn(image, cellOf(d, 1));
            const Ink italic = InkIn(image, cellOf(d, 2));
            SCOPED_TRACE(std::string(d.name) + " on " + device);
            ASSERT_GT(regular.count, 0);
            // Emboldened strokes: clearly more ink over the same place.
            EXPECT_GT(bold.count, regular.count * 115 / 100);
            EXPECT_NEAR(bold.Height(), regular.Height(), 3);
            // Slanted horizontal text: its ink is wider across the characters' height.
            if (d.escapement == 0) {
                EXPECT_GT(italic.Width(), regular.Width() + em / 8);
            }
        }
    }
}

namespace {

// Each character pdftotext places on the PDF's first page, with the left and top of its box in
// points, in the order it reads them.
std::vector<std::pair<QString, QPointF>> PdfCharacterBoxes(const QString& file)
{
    QProcess tool;
    tool.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", file, "-"});
    std::vector<std::pair<QString, QPointF>> boxes;
    if (!tool.waitForFinished(30000))
        return boxes;
    static const QRegularExpression word(
        R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="[-\d.]+" yMax="[-\d.]+">([^<]*)</word>)re");
    const QString xml = QString::fromUtf8(tool.readAllStandardOutput());
    for (auto it = word.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        boxes.emplace_back(m.captured(3), QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    return boxes;
}

} // namespace

// A run drawn alone in a vertical line, as an in-text answer in its own colour is, lands where its
// characters land inside a longer run drawn from the same reference point: upright in the vertical
// face and turned in a Latin face, on screen, and in a PDF before and after the face's vertical
// face is made.
TEST(QtDC, AVerticalRunDrawnAloneLandsWhereItsCharactersDoInALongerRun)
{
    const int em = 42;
    const struct {
        LOGFONTA font;
        std::u16string line;
        size_t from;
        size_t count;
        int advance;
    } cases[] = {
        {Font(u"@ＭＳ 明朝", -em, 2700), u"細胞、あいうの", 3, 3, em},
        {Font(u"Times New Roman", -em, 2700, ANSI_CHARSET), u"xy abc de", 3, 3, em / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.line).toStdString());
        CFont font;
        font.CreateFontIndirect(&c.font);
        const std::vector<int> dx(c.line.size(), c.advance);
        const int top = 10;
        auto draw = [&](size_t from, size_t count, COLORREF color) {
            auto dc = CQtDC::WithImage(400, 12 * em);
            dc->SelectObject(&font);
            dc->SetBkMode(TRANSPARENT);
            dc->SetTextAlign(TA_BASELINE);
            dc->SetTextColor(color);
            dc->ExtTextOutW(200, top + int(from) * c.advance, 0, nullptr, c.line.data() + from, UINT(count), dx.data());
            return dc->Image()->copy();
        };
        const QImage whole = draw(0, c.line.size(), 0);
        const QImage alone = draw(c.from, c.count, 0);
        for (size_t k = c.from; k < c.from + c.count; ++k) {
            const QRect cell(0, top + int(k) * c.advance, 400, c.advance);
            const Ink inLine = InkIn(whole, cell);
            const Ink own = InkIn(alone, cell);
            ASSERT_GT(inLine.count, 0) << k;
            EXPECT_EQ(own.left, inLine.left) << k;
            EXPECT_EQ(own.right, inLine.right) << k;
            EXPECT_EQ(own.top, inLine.top) << k;
            EXPECT_EQ(own.bottom, inLine.bottom) << k;
        }
    }

    // In a PDF the run alone goes first (the vertical face not made yet), then the whole line,
    // whose vertical form makes it, 300 dots to the right.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed: the PDF's text cannot be read back";
    QTemporaryDir dir;
    const QString file = dir.filePath("alone.pdf");
    const auto& c = cases[0];
    const std::vector<int> dx(c.line.size(), c.advance);
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setResolution(300);
        auto dc = CQtDC::ForPrinter(&printer);
        CFont font;
        font.CreateFontIndirect(&c.font);
        dc->SelectObject(&font);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextAlign(TA_BASELINE);
        dc->SetTextColor(0x0000FF);
        EXPECT_TRUE(dc->ExtTextOutW(900, 200 + int(c.from) * em, 0, nullptr, c.line.data() + c.from, UINT(c.count), dx.data()));
        dc->SetTextColor(0);
        EXPECT_TRUE(dc->ExtTextOutW(1200, 200, 0, nullptr, c.line.data(), UINT(c.line.size()), dx.data()));
    }
    const auto boxes = PdfCharacterBoxes(file);
    for (size_t k = c.from; k < c.from + c.count; ++k) {
        const QString character = QString(QChar(c.line[k]));
        SCOPED_TRACE(character.toStdString());
        std::vector<QPointF> places;
        for (const auto& [text, place] : boxes)
            if (text == character)
                places.push_back(place);
        ASSERT_EQ(places.size(), 2u);
        std::sort(places.begin(), places.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
        EXPECT_NEAR(places[1].x() - places[0].x(), 300 * 72.0 / 300, 0.01);
        EXPECT_NEAR(places[1].y(), places[0].y(), 0.01);
    }
}
