/*
 * Implements the CDC drawing interface on a QPainter. The painter draws onto an image, onto a
 * memory DC's selected bitmap, or onto a printer, picture or other paint device. The factory
 * functions choose the device kind and begin painting. Every drawing call goes through Begin,
 * which resets transform, antialiasing and brush origin, applies the DC's clip only when it
 * changed, and turns the raster operation into a composition mode. BeginShape adds the pen and
 * brush from the DC's current selections. Logical coordinates are mapped with LPtoDP and clamped
 * to ±2^28. Text calls pass the current LOGFONT and scale to qttext and convert its pixel results
 * back to logical units. Raster operations take effect only on image devices.
 */
#include "platform/gdi_qt.h"

#include "platform/gdi_internal.h"
#include "platform/gdi_qt_text.h"
#include "platform/packed_dib.h"

#include <QBrush>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPicture>
#include <QPolygon>
#include <QPagedPaintDevice>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>

namespace {

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Registers qttext::ReleaseFonts to run when the application shuts down, but only once a
// QCoreApplication exists. A DC made before that leaves the registration to a later DC.
void RegisterFontRelease()
{
    static bool registered = false;
    if (!registered && QCoreApplication::instance() != nullptr) {
        registered = true;
        qAddPostRoutine(qttext::ReleaseFonts);
    }
}

// Device coordinates stay within ±2^28, so that widths and heights of shapes are ints; the
// painter draws nothing of use farther out.
int OnDevice(LONG v) { return std::clamp<LONG>(v, -(1 << 28), 1 << 28); }

RECT OnDevice(RECT r) { return RECT{OnDevice(r.left), OnDevice(r.top), OnDevice(r.right), OnDevice(r.bottom)}; }

// Reversed edges are swapped, and right and bottom stay exclusive. Example: RECT{10, 5, 2, 8}
// becomes x 2, y 5, width 8, height 3.
QRect DeviceRect(RECT r)
{
    r = OnDevice(r);
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return QRect(QPoint(r.left, r.top), QSize(r.right - r.left, r.bottom - r.top));
}

// The composition that carries out a binary raster operation; false for one that draws nothing.
bool CompositionOfRop2(int rop, QPainter::CompositionMode* mode)
{
    // R2_NOP draws nothing. Operations not listed here, such as R2_COPYPEN, R2_BLACK and R2_WHITE,
    // draw normally; BeginShape recolours the pen and brush for the last two.
    switch (rop) {
    case R2_NOP: return false;
    case R2_NOT: *mode = QPainter::RasterOp_NotDestination; break;
    case R2_XORPEN: *mode = QPainter::RasterOp_SourceXorDestination; break;
    case R2_NOTXORPEN: *mode = QPainter::RasterOp_NotSourceXorDestination; break;
    case R2_NOTCOPYPEN: *mode = QPainter::RasterOp_NotSource; break;
    case R2_MASKPEN: *mode = QPainter::RasterOp_SourceAndDestination; break;
    case R2_MERGEPEN: *mode = QPainter::RasterOp_SourceOrDestination; break;
    case R2_NOTMASKPEN: *mode = QPainter::RasterOp_NotSourceOrNotDestination; break;
    case R2_NOTMERGEPEN: *mode = QPainter::RasterOp_NotSourceAndNotDestination; break;
    case R2_MASKNOTPEN: *mode = QPainter::RasterOp_NotSourceAndDestination; break;
    case R2_MASKPENNOT: *mode = QPainter::RasterOp_SourceAndNotDestination; break;
    case R2_MERGENOTPEN: *mode = QPainter::RasterOp_NotSourceOrDestination; break;
    case R2_MERGEPENNOT: *mode = QPainter::RasterOp_SourceOrNotDestination; break;
    default: *mode = QPainter::CompositionMode_SourceOver; break;
    }
    return true;
}

// The composition of a raster operation with a source bitmap; false for the ones without one.
bool CompositionOfSourceRop(DWORD rop, QPainter::CompositionMode* mode)
{
    // Returns false for operations without a source, such as PATCOPY or BLACKNESS. DoBitBlt passes
    // those to DoPatBlt.
    switch (rop) {
    case SRCCOPY: *mode = QPainter::CompositionMode_Source; return true;
    case SRCINVERT: *mode = QPainter::RasterOp_SourceXorDestination; return true;
    case SRCAND: *mode = QPainter::RasterOp_SourceAndDestination; return true;
    case SRCPAINT: *mode = QPainter::RasterOp_SourceOrDestination; return true;
    case NOTSRCCOPY: *mode = QPainter::RasterOp_NotSource; return true;
    default: return false;
    }
}

// Relies on Qt listing all its raster operations after the Porter-Duff modes, starting with
// RasterOp_SourceOrDestination.
bool IsRasterOp(QPainter::CompositionMode mode)
{
    return mode >= QPainter::RasterOp_SourceOrDestination;
}

// Dash patterns of the thin styled pens, in pixels.
QList<qreal> DashPattern(int style)
{
    // Used only for one-pixel pens, where Qt's dash units, measured in pen widths, equal pixels.
    switch (style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    default: return {};
    }
}

double Degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// A length in device pixels as logical units, bounded so that the sum of a few stays an int
// whatever the font size and the mapping.
LONG ToLogical(double pixels, double scale)
{
    // Example: an ascent of 20 pixels at scale 0.5 gives 40 logical units. The clamp keeps even a
    // huge result within ±2^28.
    constexpr double kLimit = double(1 << 28);
    return static_cast<LONG>(std::lround(std::clamp(pixels / scale, -kLimit, kLimit)));
}

} // namespace

// The painter draws on at most one device at a time. `image` is set only for raster targets, and
// `printer` only for paged devices. `ownedImage` keeps alive the image made by WithImage.
// `storageImage` wraps the selected bitmap's pixels without copying, and `storage` keeps those
// pixels alive while they are painted.
struct CQtDC::Impl {
    QPainter painter;
    QPaintDevice* device = nullptr;
    QImage* image = nullptr;
    std::unique_ptr<QImage> ownedImage;
    std::shared_ptr<BitmapStorage> storage;
    std::unique_ptr<QImage> storageImage;
    QPagedPaintDevice* printer = nullptr;
    QSize reportedSize;  // the screen's size, for the screen's measuring context
    // The clip rectangle Begin last gave the painter, while nothing has narrowed it since.
    std::optional<QRect> appliedClip;

    // True only when the painter draws on an image; printers and recording devices give false.
    bool Raster() const { return image != nullptr; }
};

CQtDC::CQtDC(DeviceKind kind, int dpiX, int dpiY)
    : CDC(kind), m_impl(std::make_unique<Impl>()), m_dpiX(dpiX), m_dpiY(dpiY)
{
    RegisterFontRelease();
}

// The painter is ended before the Impl goes, so no device is painted after the DC is destroyed.
CQtDC::~CQtDC() { End(); }

// The image is not owned and must outlive the DC. If painting cannot begin, the DC has no device,
// and Begin returns nullptr for every drawing call.
std::unique_ptr<CQtDC> CQtDC::ForImage(QImage* image, int dpiX, int dpiY)
{
    std::unique_ptr<CQtDC> dc(new CQtDC(DeviceKind::Screen, dpiX, dpiY));
    if (image != nullptr && !image->isNull() && dc->m_impl->painter.begin(image)) {
        dc->m_impl->device = image;
        dc->m_impl->image = image;
    }
    return dc;
}

// Reports itself as a printer but draws on an image, so raster operations still take effect on
// preview pages.
std::unique_ptr<CQtDC> CQtDC::ForPreviewPage(QImage* image, int dpiX, int dpiY)
{
    std::unique_ptr<CQtDC> dc(new CQtDC(DeviceKind::Printer, dpiX, dpiY));
    if (image != nullptr && !image->isNull() && dc->m_impl->painter.begin(image)) {
        dc->m_impl->device = image;
        dc->m_impl->image = image;
    }
    return dc;
}

// Sizes below 1 are raised to 1. The image starts white, and the DC owns it.
std::unique_ptr<CQtDC> CQtDC::WithImage(int width, int height, int dpiX, int dpiY)
{
    auto image = std::make_unique<QImage>(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image->fill(Qt::white);
    std::unique_ptr<CQtDC> dc = ForImage(image.get(), dpiX, dpiY);
    dc->m_impl->ownedImage = std::move(image);
    return dc;
}

std::unique_ptr<CQtDC> CQtDC::ForPrinter(QPagedPaintDevice* printer)
{
    // The printer's logical X resolution is used for both axes; without a printer, both are 96.
    const int dpi = printer != nullptr ? printer->logicalDpiX() : 96;
    std::unique_ptr<CQtDC> dc(new CQtDC(DeviceKind::Printer, dpi, dpi));
    if (printer != nullptr && dc->m_impl->painter.begin(printer)) {
        dc->m_impl->device = printer;
        dc->m_impl->printer = printer;
    }
    return dc;
}

std::unique_ptr<CQtDC> CQtDC::ForPicture(QPicture* picture, int dpi)
{
    std::unique_ptr<CQtDC> dc(new CQtDC(DeviceKind::Metafile, dpi, dpi));
    if (picture != nullptr && dc->m_impl->painter.begin(picture))
        dc->m_impl->device = picture;
    return dc;
}

std::unique_ptr<CQtDC> CQtDC::ForPaintDevice(QPaintDevice* device, int dpi)
{
    std::unique_ptr<CQtDC> dc(new CQtDC(DeviceKind::Metafile, dpi, dpi));
    if (device != nullptr && dc->m_impl->painter.begin(device))
        dc->m_impl->device = device;
    return dc;
}

// The 1 × 1 image is only for measuring. The reported size is the primary screen's, or 1024 × 768
// when no GUI application is running.
std::unique_ptr<CDC> CreateQtScreenDC()
{
    std::unique_ptr<CQtDC> dc = CQtDC::WithImage(1, 1);
    QSize size(1024, 768);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            size = screen->size();
    dc->m_impl->reportedSize = size;
    return dc;
}

QImage* CQtDC::Image() const { return m_impl->image; }

bool CQtDC::IsActive() const { return m_impl->painter.isActive(); }

// Succeeds only on paged devices.
bool CQtDC::NewPage() { return m_impl->printer != nullptr && m_impl->printer->newPage(); }

// Clearing the device makes Begin return nullptr until a new device is set.
void CQtDC::End()
{
    if (m_impl->painter.isActive())
        m_impl->painter.end();
    m_impl->device = nullptr;
    m_impl->image = nullptr;
}

// The new memory DC starts without a device. Nothing is drawn on it until a bitmap is selected and
// BitmapSelected wraps its pixels.
std::unique_ptr<CDC> CQtDC::CreateCompatibleDC()
{
    return std::unique_ptr<CDC>(new CQtDC(DeviceKind::Memory, m_dpiX, m_dpiY));
}

// Painting on the previous bitmap is ended first, then its wrapper image is freed, then its
// storage. The image points into the storage's memory, so this order matters.
void CQtDC::BitmapSelected(HBITMAP)
{
    if (GetDeviceKind() != DeviceKind::Memory)
        return;
    End();
    m_impl->storageImage.reset();
    m_impl->storage.reset();
    const HBITMAP bitmap = GetCurrentBitmap();
    // The stock bitmap of a fresh memory context takes no drawing.
    if (bitmap == GetDefaultBitmap())
        return;
    m_impl->storage = GetBitmapStorage(bitmap);
    if (!m_impl->storage)
        return;
    BitmapStorage& s = *m_impl->storage;
    // Wraps the bitmap's own pixel vector, which holds 32 bits per pixel at every depth, so
    // drawing writes straight into the bitmap. The vector must not be resized while it is wrapped.
    m_impl->storageImage = std::make_unique<QImage>(reinterpret_cast<uchar*>(s.pixels.data()), s.width, s.height,
                                                    s.width * 4, QImage::Format_RGB32);
    if (m_impl->painter.begin(m_impl->storageImage.get())) {
        m_impl->device = m_impl->storageImage.get();
        m_impl->image = m_impl->storageImage.get();
    }
}

SIZE CQtDC::DeviceSize() const
{
    // The screen's measuring context reports the screen's size, not that of its 1 × 1 image.
    if (m_impl->reportedSize.isValid())
        return SIZE{m_impl->reportedSize.width(), m_impl->reportedSize.height()};
    if (m_impl->device == nullptr)
        return SIZE{0, 0};
    return SIZE{m_impl->device->width(), m_impl->device->height()};
}

// Returns nullptr when there is no active device. With `shape` false, the raster operation is
// ignored and drawing starts in source-over mode.
QPainter* CQtDC::Begin(bool shape)
{
    QPainter& painter = m_impl->painter;
    if (m_impl->device == nullptr || !painter.isActive())
        return nullptr;
    // Only what differs is set: a PDF or a picture writes each change of state it is given.
    if (painter.worldTransform().type() != QTransform::TxNone)
        painter.resetTransform();
    if (painter.testRenderHint(QPainter::Antialiasing))
        painter.setRenderHint(QPainter::Antialiasing, false);
    if (painter.brushOrigin() != QPoint(0, 0))
        painter.setBrushOrigin(0, 0);
    // The clip is set again when it differs from the one last applied, or when the painter has
    // lost clipping. DrawTextRun clears appliedClip after narrowing the clip, so the next call
    // restores the DC's clip.
    if (HasClip()) {
        const QRect clip = DeviceRect(ClipRect());
        if (m_impl->appliedClip != clip || !painter.hasClipping()) {
            painter.setClipRect(clip);
            m_impl->appliedClip = clip;
        }
    } else {
        painter.setClipping(false);
        m_impl->appliedClip.reset();
    }
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    if (shape && !CompositionOfRop2(GetROP2(), &mode))
        return nullptr;
    // Raster modes are replaced by plain drawing on devices that are not images.
    if (IsRasterOp(mode) && !m_impl->Raster()) {
        // Printers and metafiles have no raster operations: inversion draws nothing there.
        if (GetROP2() == R2_NOT)
            return nullptr;
        mode = QPainter::CompositionMode_SourceOver;
    }
    painter.setCompositionMode(mode);
    return &painter;
}

namespace {

struct ShapeTools {
    QPen pen;
    QBrush brush;
};

// In a monochrome pattern, a set bit draws the background colour and a clear bit the text colour.
// A colour pattern uses its stored colours when all 64 are present. BS_NULL and any other style
// give no brush.
QBrush MakeBrush(const CDC& dc, UINT style, COLORREF color, const BYTE pattern[8], bool monochrome,
                 const std::vector<uint32_t>& colours)
{
    switch (style) {
    case BS_SOLID: return QBrush(ToQColor(color));
    case BS_PATTERN: {
        QImage tile(8, 8, QImage::Format_RGB32);
        const QRgb fore = ToQColor(dc.GetTextColor()).rgb();
        const QRgb back = ToQColor(dc.GetBkColor()).rgb();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                if (monochrome || colours.size() < 64)
                    tile.setPixel(x, y, (pattern[y] & (0x80 >> x)) ? back : fore);
                else
                    tile.setPixel(x, y, 0xFF000000 | colours[size_t(y * 8 + x)]);
            }
        return QBrush(tile);
    }
    default: return QBrush(Qt::NoBrush);
    }
}

} // namespace

// --- shapes

namespace {

QPoint ToDevice(const CDC& dc, POINT p)
{
    dc.LPtoDP(&p);
    return QPoint(OnDevice(p.x), OnDevice(p.y));
}

QPolygon ToDevice(const CDC& dc, const std::vector<POINT>& points)
{
    QPolygon polygon;
    for (POINT p : points)
        polygon << ToDevice(dc, p);
    return polygon;
}

// Returns the device rectangle clamped and normalised, so left ≤ right and top ≤ bottom.
RECT ToDeviceRect(const CDC& dc, RECT r)
{
    dc.LPtoDP(&r);
    r = OnDevice(r);
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// The box of a shape drawn as the system draws it: right and bottom edges excluded.
QRect ShapeBox(const RECT& r) { return QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1); }

} // namespace

// Sets the pen and brush from the DC's current selections, after Begin has applied the raster
// operation. Returns nullptr when Begin does.
QPainter* CQtDC::BeginShape()
{
    QPainter* p = Begin(true);
    if (p == nullptr)
        return nullptr;
    const PenInfo penInfo = CurrentPenInfo();
    const BrushInfo brushInfo = CurrentBrushInfo();
    QPen pen(Qt::NoPen);
    QBrush brush = MakeBrush(*this, brushInfo.style, brushInfo.color, brushInfo.pattern, brushInfo.monochrome,
                             brushInfo.colours);
    if (penInfo.style != PS_NULL) {
        // Width 0 is one pixel whatever the mapping; wider pens are in logical units.
        const int w = penInfo.width == 0 ? 1 : std::max(1, int(std::lround(penInfo.width * std::abs(ScaleX()))));
        pen = QPen(ToQColor(penInfo.color), w);
        // Wide pens get round caps and joins. One-pixel pens get flat caps and mitre joins.
        pen.setCapStyle(w > 1 ? Qt::RoundCap : Qt::FlatCap);
        pen.setJoinStyle(w > 1 ? Qt::RoundJoin : Qt::MiterJoin);
        if (w == 1 && !DashPattern(penInfo.style).isEmpty())
            pen.setDashPattern(DashPattern(penInfo.style));
    }
    // R2_BLACK and R2_WHITE replace the colours only of a pen or brush that draws; NoPen and
    // NoBrush stay as they are.
    if (GetROP2() == R2_BLACK || GetROP2() == R2_WHITE) {
        const QColor forced = GetROP2() == R2_BLACK ? Qt::black : Qt::white;
        if (pen.style() != Qt::NoPen)
            pen.setColor(forced);
        if (brush.style() != Qt::NoBrush)
            brush = QBrush(forced);
    }
    p->setPen(pen);
    p->setBrush(brush);
    return p;
}

bool CQtDC::DrawLine(POINT from, POINT to)
{
    QPainter* p = BeginShape();
    if (p == nullptr)
        return false;
    p->drawLine(ToDevice(*this, from), ToDevice(*this, to));
    return true;
}

bool CQtDC::DrawPolyline(const std::vector<POINT>& points)
{
    QPainter* p = BeginShape();
    if (p == nullptr)
        return false;
    p->drawPolyline(ToDevice(*this, points));
    return true;
}

// The first point starts the path, and each later group of three points adds one cubic curve.
// Example: 7 points give 2 curves, and extra points that do not complete a group are ignored. The
// path is never filled.
bool CQtDC::DrawBeziers(const std::vector<POINT>& points)
{
    QPainter* p = BeginShape();
    if (p == nullptr)
        return false;
    const QPolygon d = ToDevice(*this, points);
    QPainterPath path(d[0]);
    for (int i = 1; i + 2 < d.size(); i += 3)
        path.cubicTo(d[i], d[i + 1], d[i + 2]);
    p->setBrush(Qt::NoBrush);
    p->drawPath(path);
    return true;
}

bool CQtDC::DrawPolygon(const std::vector<POINT>& points)
{
    QPainter* p = BeginShape();
    if (p == nullptr)
        return false;
    // The DC's fill mode picks Qt's winding or odd-even rule.
    p->drawPolygon(ToDevice(*this, points), GetPolyFillMode() == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    return true;
}

namespace {

// A shape drawn in its box (logical coordinates) by `draw`; an empty box draws nothing.
template <typename Draw>
bool DrawInBox(QPainter* p, const CDC& dc, const RECT& r, Draw draw)
{
    // A null painter returns false. An empty box returns true without drawing anything.
    if (p == nullptr)
        return false;
    const RECT d = ToDeviceRect(dc, r);
    if (d.right - d.left >= 1 && d.bottom - d.top >= 1)
        draw(*p, ShapeBox(d));
    return true;
}

// A hollow frame of a solid one-pixel opaque pen wholly on an image, drawn as its four edges'
// fills: the very pixels the painter's line stroker sets, at a fraction of its cost. False when
// the frame needs the stroker: another pen or brush, a blend, a device that records its drawing,
// or a frame reaching off the image, where the stroker leaves out a corner of its own choosing.
bool FillOutline(QPainter& p, const QRect& box)
{
    // Example: box (2, 3, 4, 5) fills row y 3 and row y 8 from x 2 to 6, then columns x 2 and x 6
    // from y 4 to 7.
    const QPen& pen = p.pen();
    if (p.brush().style() != Qt::NoBrush || pen.style() != Qt::SolidLine || pen.width() != 1 ||
        pen.color().alpha() != 255 || p.compositionMode() != QPainter::CompositionMode_SourceOver ||
        p.paintEngine() == nullptr || p.paintEngine()->type() != QPaintEngine::Raster || box.width() < 1 ||
        box.height() < 1)
        return false;
    const QPaintDevice* device = p.device();
    // The whole frame, including its right and bottom edges at x + width and y + height, must lie
    // inside the device.
    if (box.x() < 0 || box.y() < 0 || box.x() + box.width() >= device->width() ||
        box.y() + box.height() >= device->height())
        return false;
    const QColor color = pen.color();
    const int right = box.x() + box.width();
    const int bottom = box.y() + box.height();
    p.fillRect(QRect(box.x(), box.y(), box.width() + 1, 1), color);
    p.fillRect(QRect(box.x(), bottom, box.width() + 1, 1), color);
    p.fillRect(QRect(box.x(), box.y() + 1, 1, box.height() - 1), color);
    p.fillRect(QRect(right, box.y() + 1, 1, box.height() - 1), color);
    return true;
}

} // namespace

bool CQtDC::DrawRectangle(const RECT& r)
{
    return DrawInBox(BeginShape(), *this, r, [](QPainter& p, const QRect& box) {
        if (!FillOutline(p, box))
            p.drawRect(box);
    });
}

bool CQtDC::DrawEllipse(const RECT& r)
{
    return DrawInBox(BeginShape(), *this, r, [](QPainter& p, const QRect& box) { p.drawEllipse(box); });
}

// Draws the counter-clockwise arc of the box's ellipse from the ray through `start` to the ray
// through `end`. It is never filled.
bool CQtDC::DrawArc(const RECT& box, POINT start, POINT end)
{
    QPainter* p = BeginShape();
    if (p == nullptr)
        return false;
    const RECT d = ToDeviceRect(*this, box);
    const QRectF rect = ShapeBox(d);
    if (rect.width() <= 0 || rect.height() <= 0)
        return true;
    const QPointF centre = rect.center();
    const double a = rect.width() / 2;
    const double b = rect.height() / 2;
    // The angle of the point where the ray through a point meets the ellipse, as Qt counts it.
    auto angleOf = [&](POINT point) {
        const QPoint q = ToDevice(*this, point);
        const double dx = q.x() - centre.x();
        const double dy = q.y() - centre.y();
        // Scaling dy by a and dx by b turns the ray's angle into the ellipse's parametric angle.
        // Example: a 20 × 10 box (a 10, b 5) with a point at dx 10, dy −5 gives atan2(50, 50) =
        // 45°, and the arc point at 45° lies on that ray.
        return Degrees(std::atan2(-dy * a, dx * b));
    };
    const double from = angleOf(start);
    const double to = angleOf(end);
    // The counter-clockwise span, in [0, 360). Example: from 350 to 10 gives fmod(380, 360) = 20.
    // Equal angles give a full ellipse.
    double span = std::fmod(to - from + 720.0, 360.0);
    if (span <= 1e-9)
        span = 360.0;
    // A mapping that mirrors one axis turns counter-clockwise into clockwise on the device.
    if (ScaleX() * ScaleY() < 0)
        span = span - 360.0;
    QPainterPath path;
    path.arcMoveTo(rect, from);
    path.arcTo(rect, from, span);
    p->setBrush(Qt::NoBrush);
    p->drawPath(path);
    return true;
}

// Fills ignore the binary raster operation, because Begin(false) skips it.
bool CQtDC::DoFillRect(const RECT& r, const BrushInfo& brush)
{
    QPainter* p = Begin(false);
    if (p == nullptr)
        return false;
    p->fillRect(DeviceRect(ToDeviceRect(*this, r)),
                MakeBrush(*this, brush.style, brush.color, brush.pattern, brush.monochrome, brush.colours));
    return true;
}

bool CQtDC::DoFrameRect(const RECT& r, const BrushInfo& brush)
{
    // The frame is one logical unit wide and takes the raster operation, so that an exclusive-or
    // frame drawn twice disappears.
    QPainter* p = Begin(true);
    if (p == nullptr)
        return false;
    const QBrush fill = MakeBrush(*this, brush.style, brush.color, brush.pattern, brush.monochrome, brush.colours);
    const QRect d = DeviceRect(ToDeviceRect(*this, r));
    if (d.isEmpty())
        return true;
    // The frame is one logical unit thick in device pixels, at least 1 and at most the rectangle's
    // size. Example: ScaleX 2.4 gives 2 pixels. The top band is filled first, then the bottom band
    // if the rectangle is taller, then the sides between the two bands.
    const int wx = std::min(d.width(), std::max(1, int(std::lround(std::abs(ScaleX())))));
    const int wy = std::min(d.height(), std::max(1, int(std::lround(std::abs(ScaleY())))));
    p->fillRect(QRect(d.left(), d.top(), d.width(), wy), fill);
    if (d.height() > wy)
        p->fillRect(QRect(d.left(), d.bottom() - wy + 1, d.width(), wy), fill);
    if (d.height() > 2 * wy) {
        p->fillRect(QRect(d.left(), d.top() + wy, wx, d.height() - 2 * wy), fill);
        if (d.width() > wx)
            p->fillRect(QRect(d.right() - wx + 1, d.top() + wy, wx, d.height() - 2 * wy), fill);
    }
    return true;
}

// Returns false on devices that are not images, because inversion needs a raster operation.
bool CQtDC::DoInvertRect(const RECT& r)
{
    QPainter* p = Begin(false);
    if (p == nullptr || !m_impl->Raster())
        return false;
    p->setCompositionMode(QPainter::RasterOp_NotDestination);
    p->fillRect(DeviceRect(ToDeviceRect(*this, r)), Qt::black);
    return true;
}

bool CQtDC::DoFillSolidRect(const RECT& r, COLORREF color)
{
    QPainter* p = Begin(false);
    if (p == nullptr)
        return false;
    p->fillRect(DeviceRect(ToDeviceRect(*this, r)), ToQColor(color));
    return true;
}

bool CQtDC::DoPatBlt(const RECT& r, DWORD rop)
{
    QPainter* p = Begin(false);
    if (p == nullptr)
        return false;
    const QRect d = DeviceRect(ToDeviceRect(*this, r));
    const BrushInfo info = CurrentBrushInfo();
    const QBrush brush = MakeBrush(*this, info.style, info.color, info.pattern, info.monochrome, info.colours);
    // BLACKNESS and WHITENESS ignore the brush. DSTINVERT works only on images. PATINVERT uses
    // exclusive-or on images and plain fills elsewhere. Every other operation fills with the
    // current brush.
    switch (rop) {
    case BLACKNESS: p->fillRect(d, Qt::black); return true;
    case WHITENESS: p->fillRect(d, Qt::white); return true;
    case DSTINVERT:
        if (!m_impl->Raster())
            return false;
        p->setCompositionMode(QPainter::RasterOp_NotDestination);
        p->fillRect(d, Qt::black);
        return true;
    case PATINVERT:
        if (m_impl->Raster())
            p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p->fillRect(d, brush);
        return true;
    default: p->fillRect(d, brush); return true;
    }
}

// Operations without a source go to DoPatBlt. The source must be a CQtDC with an image. The source
// rectangle is mapped with the source DC's own mapping, and without `stretch` it takes the
// destination's device size.
bool CQtDC::DoBitBlt(const RECT& destination, CDC* source, const RECT& sourceRect, DWORD rop, bool stretch)
{
    QPainter::CompositionMode mode;
    if (!CompositionOfSourceRop(rop, &mode))
        return DoPatBlt(destination, rop);
    auto* qtSource = dynamic_cast<CQtDC*>(source);
    if (qtSource == nullptr || qtSource->Image() == nullptr)
        return false;
    QPainter* p = Begin(false);
    if (p == nullptr)
        return false;
    if (IsRasterOp(mode) && !m_impl->Raster())
        mode = QPainter::CompositionMode_SourceOver;
    p->setCompositionMode(mode);
    const QRect d = DeviceRect(ToDeviceRect(*this, destination));
    QRect s = DeviceRect(ToDeviceRect(*source, sourceRect));
    if (!stretch)
        s.setSize(d.size());
    p->drawImage(d, *qtSource->Image(), s);
    return true;
}

bool CQtDC::DoSetPixel(int x, int y, COLORREF color)
{
    QPainter* p = Begin(false);
    if (p == nullptr)
        return false;
    const QPoint d = ToDevice(*this, POINT{x, y});
    p->fillRect(QRect(d, QSize(1, 1)), ToQColor(color));
    return true;
}

COLORREF CQtDC::GetPixel(int x, int y) const
{
    // Returns 0xFFFFFFFF without an image or for a point outside it.
    const QImage* image = m_impl->image;
    if (image == nullptr)
        return 0xFFFFFFFF;
    const QPoint d = ToDevice(*this, POINT{x, y});
    if (!image->rect().contains(d))
        return 0xFFFFFFFF;
    const QRgb c = image->pixel(d);
    return RGB(BYTE(qRed(c)), BYTE(qGreen(c)), BYTE(qBlue(c)));
}

namespace {

// Where a sample's axis is drawn: the device interval and the matching interval of the sample's
// own pixels. The whole sample, unless it reaches beyond the device coordinates the painter
// takes; then only the part in [visible0, visible1), fractional where a grown pixel is cut.
struct SampleSpan {
    // `target0` and `target1` are device coordinates. `sample0` and `sample1` count pixels of the
    // sample and may be fractional.
    double target0, target1, sample0, sample1;
};

// Example: 4 samples spanning −2^29 to 2^29 give 2^28 device pixels per sample. With visible [0,
// 800), the target becomes 0 to 800 and the samples run from 2 to 2 + 800/2^28.
SampleSpan SeenPart(const DibAxis& axis, int64_t visible0, int64_t visible1)
{
    constexpr double kReach = double(1 << 28);
    const double count = double(axis.sources.size());
    if (axis.targetStart >= -kReach && axis.targetEnd <= kReach)
        return SampleSpan{axis.targetStart, axis.targetEnd, 0, count};
    const double perPixel = (axis.targetEnd - axis.targetStart) / count;
    const double t0 = std::max(axis.targetStart, double(visible0));
    const double t1 = std::min(axis.targetEnd, double(visible1));
    return SampleSpan{t0, t1, (t0 - axis.targetStart) / perPixel, (t1 - axis.targetStart) / perPixel};
}

} // namespace

// Only the visible part of the DIB is decoded and drawn. Returns false without a reader, or for an
// operation that has no source.
bool CQtDC::DrawDib(const RECT& destination, const DibImage& dib, const RECT& source, DWORD rop, bool stretch)
{
    QPainter::CompositionMode mode;
    if (dib.reader == nullptr || !CompositionOfSourceRop(rop, &mode))
        return false;
    QPainter* p = Begin(false);
    if (p == nullptr)
        return false;
    // Device coordinates as they are, not bounded like those of shapes: only the part seen is
    // handed to the painter, so a target reaching far beyond the device keeps its proportions.
    RECT d = destination;
    LPtoDP(&d);
    d = NormalizedRect(d);
    RECT s = NormalizedRect(source);
    if (!stretch) {
        // A plain copy takes as many source pixels as the target has device pixels.
        constexpr int64_t kLast = std::numeric_limits<LONG>::max();
        // The arithmetic is done in 64 bits and capped at LONG's maximum. Example: s.left 10 with
        // a target from 100 to 400 gives s.right 310.
        s.right = static_cast<LONG>(std::min(int64_t(s.left) + (int64_t(d.right) - d.left), kLast));
        s.bottom = static_cast<LONG>(std::min(int64_t(s.top) + (int64_t(d.bottom) - d.top), kLast));
    }
    // Only the pixels the target shows are decoded, at the target's scale when it shrinks them:
    // a large picture in a small frame costs the frame, not the picture.
    QRect visible(QPoint(-(1 << 28), -(1 << 28)), QPoint(1 << 28, 1 << 28));
    // Images and printers limit the visible area to their size. Pictures and other recording
    // devices keep the ±2^28 bounds.
    if (m_impl->image != nullptr || m_impl->printer != nullptr)
        visible &= QRect(0, 0, m_impl->device->width(), m_impl->device->height());
    if (HasClip())
        visible &= DeviceRect(ClipRect());
    if (visible.isEmpty())
        return true;
    const int64_t visibleRight = int64_t(visible.left()) + visible.width();
    const int64_t visibleBottom = int64_t(visible.top()) + visible.height();
    const DibAxis columns = MapDibAxis(s.left, s.right, dib.width, d.left, d.right, visible.left(), visibleRight);
    const DibAxis rows = MapDibAxis(s.top, s.bottom, dib.height, d.top, d.bottom, visible.top(), visibleBottom);
    if (columns.sources.empty() || rows.sources.empty())
        return true;
    const std::vector<uint32_t> pixels = SampleDib(*dib.reader, columns.sources, rows.sources);
    const int width = static_cast<int>(columns.sources.size());
    const int height = static_cast<int>(rows.sources.size());
    // Wraps `pixels` without copying. The vector outlives drawImage because both are in this
    // scope.
    const QImage image(reinterpret_cast<const uchar*>(pixels.data()), width, height, width * 4, QImage::Format_RGB32);
    if (IsRasterOp(mode) && !m_impl->Raster())
        mode = QPainter::CompositionMode_SourceOver;
    p->setCompositionMode(mode);
    const SampleSpan x = SeenPart(columns, visible.left(), visibleRight);
    const SampleSpan y = SeenPart(rows, visible.top(), visibleBottom);
    p->drawImage(QRectF(QPointF(x.target0, y.target0), QPointF(x.target1, y.target1)), image,
                 QRectF(QPointF(x.sample0, y.sample0), QPointF(x.sample1, y.sample1)));
    return true;
}

// --- text

bool CQtDC::DrawTextRun(const TextRun& run)
{
    // The opaque background and the clip of the run's rectangle apply even when the text is empty.
    QPainter* p = Begin(false);
    if (p == nullptr)
        return false;
    const auto held = qttext::SetUpFont(CurrentLogFont(), ScaleX(), ScaleY());
    const qttext::FontSetup& setup = *held;
    if (run.hasRect && (run.options & (ETO_OPAQUE | ETO_CLIPPED))) {
        const QRect d = DeviceRect(ToDeviceRect(*this, run.rect));
        if (run.options & ETO_OPAQUE)
            p->fillRect(d, ToQColor(GetBkColor()));
        if (run.options & ETO_CLIPPED) {
            // Narrows the painter's own clip. Clearing appliedClip makes the next Begin set the
            // DC's clip again instead of keeping this one.
            p->setClipRect(d, Qt::IntersectClip);
            m_impl->appliedClip.reset();
        }
    }
    if (run.text.empty())
        return true;
    qttext::DrawRequest request;
    request.origin = ToDevice(*this, POINT{run.x, run.y});
    request.align = GetTextAlign();
    request.color = ToQColor(GetTextColor());
    request.opaque = GetBkMode() == OPAQUE;
    request.background = ToQColor(GetBkColor());
    request.advances.reserve(run.dx.size());
    // The run's logical advances become device pixels through |ScaleX|.
    for (int d : run.dx)
        request.advances.push_back(d * std::abs(ScaleX()));
    return qttext::DrawText(*p, setup, run.text, request);
}

// Returns false when no face is found. The height adds ascent and descent after rounding each
// separately, the same way MeasureMetrics computes tmHeight.
bool CQtDC::MeasureText(std::u16string_view text, SIZE* size) const
{
    const auto held = qttext::SetUpFont(CurrentLogFont(), ScaleX(), ScaleY());
    const qttext::FontSetup& setup = *held;
    if (!setup.face)
        return false;
    const double width = qttext::Width(setup, text);
    const double sy = std::abs(ScaleY());
    *size = SIZE{ToLogical(width, std::abs(ScaleX())), ToLogical(setup.ascent, sy) + ToLogical(setup.descent, sy)};
    return true;
}

bool CQtDC::MeasureMetrics(TEXTMETRICA* tm) const
{
    const LOGFONTA font = CurrentLogFont();
    const auto held = qttext::SetUpFont(font, ScaleX(), ScaleY());
    const qttext::FontSetup& setup = *held;
    if (!setup.face)
        return false;
    const double sx = std::abs(ScaleX());
    const double sy = std::abs(ScaleY());
    *tm = TEXTMETRICA{};
    tm->tmAscent = ToLogical(setup.ascent, sy);
    tm->tmDescent = ToLogical(setup.descent, sy);
    tm->tmHeight = tm->tmAscent + tm->tmDescent;
    // Internal leading is the height minus the em size, never below 0.
    tm->tmInternalLeading = std::max<LONG>(0, tm->tmHeight - ToLogical(setup.em, sy));
    tm->tmExternalLeading = ToLogical(setup.leading, sy);
    tm->tmAveCharWidth = ToLogical(setup.averageWidth, sx);
    tm->tmMaxCharWidth = ToLogical(setup.maxWidth, sx);
    tm->tmWeight = font.lfWeight == 0 ? FW_NORMAL : font.lfWeight;
    tm->tmDigitizedAspectX = m_dpiX;
    tm->tmDigitizedAspectY = m_dpiY;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = font.lfItalic ? 1 : 0;
    tm->tmUnderlined = font.lfUnderline ? 1 : 0;
    tm->tmStruckOut = font.lfStrikeOut ? 1 : 0;
    const bool fixed = (font.lfPitchAndFamily & 0x03) == FIXED_PITCH;
    // TMPF_FIXED_PITCH is set for variable-pitch fonts, following the system's inverted meaning of
    // that flag.
    tm->tmPitchAndFamily = static_cast<BYTE>((font.lfPitchAndFamily & 0xF0) | TMPF_TRUETYPE | TMPF_VECTOR |
                                             (fixed ? 0 : TMPF_FIXED_PITCH));
    tm->tmCharSet = font.lfCharSet;
    return true;
}

bool CQtDC::MeasureAbc(char16_t unit, ABC* abc) const
{
    const auto held = qttext::SetUpFont(CurrentLogFont(), ScaleX(), ScaleY());
    const qttext::FontSetup& setup = *held;
    if (!setup.face)
        return false;
    double a, b, c;
    qttext::CharAbc(setup, unit, &a, &b, &c);
    const double sx = std::abs(ScaleX());
    const LONG advance = ToLogical(a + b + c, sx);
    abc->abcA = ToLogical(a, sx);
    abc->abcB = static_cast<UINT>(std::max<LONG>(0, ToLogical(b, sx)));
    // C is whatever remains, so A + B + C equals the rounded advance exactly. Example: a 1.4, b
    // 5.4, c 1.4 at scale 1 gives an advance of 8, with A 1, B 5 and C 2.
    abc->abcC = advance - abc->abcA - static_cast<int>(abc->abcB);
    return true;
}
