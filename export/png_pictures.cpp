/*
 * Turns the HTML export's pictures into PNG bytes and reads an embedded object's side file before
 * it is drawn. ReadObjectSideFile raises its state step by step, from unopenable to unreadable to
 * readable, and deserializes the object only after a size cap and a leading magic check pass.
 * ObjectPicturePng draws a drawable object into a white GDI bitmap and passes it to BitmapPng; an
 * object without a drawable picture gets ObjectFramePng's plain frame instead. Each picture goes
 * through IndexedPng last, and every PNG function gives an empty string when a side is outside 1
 * to 8192 pixels or a step fails.
 */
#include "export/png_pictures.h"

#include "platform/gdi.h"
#include "platform/memory_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstring>
#include <fstream>
#include <vector>

namespace {

// Compared without its terminating zero, so a side file must begin with these five bytes.
constexpr char kObjectMagic[] = "QNOBJ";
// Larger side files are not taken for objects: no object picture needs more.
constexpr std::uintmax_t kMaxObjectSideFile = std::uintmax_t(64) << 20;
// Sides of pictures beyond this many pixels are refused.
constexpr int kMaxPictureSide = 8192;
// Sizes come in 1/100 mm, and 2540 of them make one inch at this many pixels.
constexpr int kPictureDpi = 96;

// The picture with a palette of at most 256 colours. A palette of greys alone would be written
// as a grey-scale PNG, so its last colour is tinted by one step of blue, which no eye sees.
std::string IndexedPng(const QImage& picture)
{
    // Quantizes the colours to an 8-bit palette; a null result, meaning the conversion failed,
    // gives no PNG.
    QImage indexed = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    if (indexed.isNull())
        return std::string();
    if (indexed.isGrayscale()) {
        // A palette with room gets one more entry that no pixel uses, so no pixel's index changes;
        // a full palette alters its last entry instead.
        if (indexed.colorCount() < 256) {
            indexed.setColorCount(indexed.colorCount() + 1);
            indexed.setColor(indexed.colorCount() - 1, qRgb(255, 0, 0));
        } else {
            const QRgb last = indexed.color(255);
            indexed.setColor(255, qRgb(qRed(last), qGreen(last), qBlue(last) ^ 1));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The PNG is written into an in-memory buffer and returned as raw bytes, not written to a
    // file.
    if (!buffer.open(QIODevice::WriteOnly) || !indexed.save(&buffer, "PNG"))
        return std::string();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool IsPictureSide(int pixels) { return pixels > 0 && pixels <= kMaxPictureSide; }

}  // namespace

// A file that cannot be opened keeps the default Unopenable state.
OBJECT_SIDE_FILE ReadObjectSideFile(const std::string& path)
{
    OBJECT_SIDE_FILE result;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return result;
    // From here on the file opened, so any early return reports Unreadable.
    result.state = OBJECT_SIDE_FILE_STATE::Unreadable;
    const std::streamoff size = in.tellg();
    // The stream was opened at its end, so tellg gives the file's length; a negative length or one
    // above 64 MiB is refused before any buffer is allocated.
    if (size < 0 || static_cast<std::uintmax_t>(size) > kMaxObjectSideFile)
        return result;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    // A failed read, a file shorter than the magic, or a different start all leave the state
    // Unreadable.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size) || bytes.size() < sizeof kObjectMagic - 1 ||
        std::memcmp(bytes.data(), kObjectMagic, sizeof kObjectMagic - 1) != 0)
        return result;
    // Readable only says the header matched: a record that fails to deserialize still leaves item
    // null.
    result.state = OBJECT_SIDE_FILE_STATE::Readable;
    // The record is untrusted: one that fails its checks leaves no object.
    auto item = std::make_unique<COleClientItem>();
    try {
        CMemFile file(bytes);
        CArchive ar(&file, CArchive::load);
        item->Serialize(ar);
        // The item is handed over only after Serialize returns; if an archive or file exception is
        // thrown, item stays null.
        result.item = std::move(item);
    } catch (const CArchiveException&) {
    } catch (const CFileException&) {
    }
    return result;
}

std::string BitmapPng(HBITMAP bitmap)
{
    BITMAP facts{};
    std::vector<uint32_t> pixels;
    if (!GetObject(bitmap, &facts) || !GetBitmapPixels(bitmap, &pixels))
        return std::string();
    const int width = facts.bmWidth;
    const int height = facts.bmHeight;
    // Rejects a negative height and pixel data too short for width times height, so the row copies
    // below stay inside pixels.
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
        pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return std::string();
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(y), pixels.data() + static_cast<size_t>(y) * width, sizeof(uint32_t) * width);
    return IndexedPng(picture);
}

std::string ObjectFramePng(SIZE size)
{
    // MulDiv rounds, so 5080 (50.8 mm) gives 192 pixels and a size of 0 gives 0, which
    // IsPictureSide refuses.
    const int width = MulDiv(size.cx, kPictureDpi, 2540);
    const int height = MulDiv(size.cy, kPictureDpi, 2540);
    if (!IsPictureSide(width) || !IsPictureSide(height))
        return std::string();
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(QColor(Qt::black));
    // Drawn to width minus 1 and height minus 1 so that the right and bottom lines fall inside the
    // picture.
    painter.drawRect(0, 0, width - 1, height - 1);
    // Ends painting before the picture is converted and saved.
    painter.end();
    return IndexedPng(picture);
}

std::string ObjectPicturePng(SIZE size, const COleClientItem* item)
{
    // A missing item, or a picture kind that cannot be drawn, still yields a frame rather than no
    // picture.
    if (item == nullptr || !Embedding::IsDrawablePicture(item->GetPictureKind(), item->GetPicture()))
        return ObjectFramePng(size);
    const int width = MulDiv(size.cx, kPictureDpi, 2540);
    const int height = MulDiv(size.cy, kPictureDpi, 2540);
    if (!IsPictureSide(width) || !IsPictureSide(height))
        return std::string();
    std::unique_ptr<CDC> screen = CreateScreenDC();
    std::unique_ptr<CDC> memory = screen ? screen->CreateCompatibleDC() : nullptr;
    CBitmap bitmap;
    if (!memory || !bitmap.CreateCompatibleBitmap(memory.get(), width, height))
        return std::string();
    const HBITMAP previous = memory->SelectObject(HBITMAP(bitmap));
    // Fills the bitmap with white first, so any area the object does not draw stays white.
    memory->PatBlt(0, 0, width, height, WHITENESS);
    item->Draw(memory.get(), RECT{0, 0, width, height}, item->GetDrawAspect());
    // Puts the device context's former bitmap back before the drawn bitmap is read.
    memory->SelectObject(previous);
    return BitmapPng(HBITMAP(bitmap));
}
