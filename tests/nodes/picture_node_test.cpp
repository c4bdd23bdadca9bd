/*
 * Checks the picture node and the floating frame node against real image files written into a
 * per-test temporary directory. Pictures are built in memory, saved with Qt in a chosen format and
 * loaded into a node through a display map. They are then compared by the raw bytes of their DIBs,
 * by what a recording device context captured while drawing, or by the pixels a Qt-backed context
 * painted. Streams go through an in-memory archive both ways, and the stored bytes are edited
 * directly so that truncated or contradictory records must be refused with the node left
 * untouched. Floating frame tests cover their two-int record, style copied to and from a float
 * element, and caret movement past hidden nodes.
 */
#include "tests/nodes/node_fixture.h"

#include "base/element_classes.h"
#include "nodes/caret.h"
#include "nodes/floating_frame.h"
#include "nodes/node_archive.h"
#include "nodes/picture_node.h"
#include "platform/gdi_qt.h"
#include "platform/memory_file.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <array>
#include <cstring>
#include <fstream>

using namespace nodetest;

namespace {

// Left half solid red; the right half has blue 60 + y, so every row differs and an offset or flip
// shows in a pixel check. With the default 48 rows, blue runs from 60 to 107, inside a byte.
QImage Picture(int width = 96, int height = 48)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x < width / 2 ? qRgb(200, 30, 30) : qRgb(20, 40, 60 + y));
    return image;
}

// Copies the whole global block, header and pixels, so two DIBs compare equal only when every byte
// matches; the lock is released before returning.
std::vector<uint8_t> DibBytes(HGLOBAL dib)
{
    const auto* data = static_cast<const uint8_t*>(GlobalLock(dib));
    std::vector<uint8_t> bytes(data, data + GlobalSize(dib));
    GlobalUnlock(dib);
    return bytes;
}

// Reads the whole file as bytes; a missing file gives an empty vector.
std::vector<uint8_t> ReadBack(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Each test gets its own QTemporaryDir, removed with the fixture, so file names can repeat across
// tests.
class PictureNodeTest : public ::testing::Test {
protected:
    // Writes the picture in the format and answers its path.
    std::string Save(const QImage& image, const char* name, const char* format)
    {
        const QString path = dir.filePath(name);
        // EXPECT rather than ASSERT: a failed save is reported but the path is still returned, and
        // the load that follows then fails as well.
        EXPECT_TRUE(image.save(path, format));
        return path.toStdString();
    }
    std::string WriteBytes(const char* name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = dir.filePath(name).toStdString();
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path reaches a loader.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    QTemporaryDir dir;
};

}  // namespace

TEST(ImageFormatExtensionTest, CodesGiveTheirExtensions)
{
    const struct {
        int code;
        const char* extension;
    } rows[] = {
        {2, "gif"},   {3, "tif"},   {17, "tif"},  {85, "tif"},  {88, "tif"},  {93, "tif"},  {97, "tif"},
        {138, "tif"}, {5, "cmp"},   {30, "cmp"},  {6, "bmp"},   {14, "bmp"},  {74, "bmp"},  {84, "bmp"},
        {10, "jpg"},  {11, "jpg"},  {21, "jpg"},  {24, "jpg"},  {98, "jpg"},  {101, "jpg"}, {15, "wmf"},
        {56, "pct"},  {57, "pcd"},  {75, "png"},  {80, "fpx"},  {83, "fpx"},  {91, "ico"},  {92, "cur"},
        {116, "emf"}, {119, "ani"}, {0, "img"},   {1, "img"},   {25, "img"},  {89, "img"},  {139, "img"},
        {-1, "img"},
    };
    for (const auto& row : rows) {
        // Every row starts from "x", so a row passes only if ImageFormatExtension overwrites the
        // string; codes absent from its mapping, and -1, come out as "img".
        std::string extension = "x";
        ImageFormatExtension(extension, row.code);
        EXPECT_EQ(extension, row.extension) << row.code;
    }
}

TEST_F(PictureNodeTest, LoadingSizesTheNodeFromThePixelsOnTheMap)
{
    CEditGraphic node;
    EXPECT_EQ(node.GetKind(), EditKind::Code(EditKind::kGraphic));
    const std::string path = Save(Picture(), "p.png", "PNG");
    CDisplayMap map;  // 96 dots per inch, 100 %
    ASSERT_TRUE(node.LoadFile(path.c_str(), &map));
    EXPECT_EQ(node.GetPixelWidth(), 96);
    EXPECT_EQ(node.GetPixelHeight(), 48);
    // 96 pixels at the map's 96 dots per inch are one inch, stored as 2540 units; the 48 rows give
    // half of that, 1270.
    EXPECT_EQ(node.m_width, 2540);
    EXPECT_EQ(node.m_height, 1270);
    // 75 is the code the extension table above maps to "png".
    EXPECT_EQ(node.GetFormatCode(), 75);
    EXPECT_EQ(node.GetBitsPerPixel(), 24);
    EXPECT_EQ(node.GetPath(), path);
    LAYOUT_CONTEXT context;
    node.Measure(nullptr, &map, &context);
    // Ascent and axis are both half the height: 1270 / 2 = 635.
    EXPECT_EQ(node.m_ascent, 635);
    EXPECT_EQ(node.m_axis, 635);
    LAYOUT_CONTEXT layout = LayoutContext(100, 200);
    node.Layout(&layout, 0);
    // The layout rectangle starts at the context's origin and spans the stored size: 100 + 2540 =
    // 2640 and 200 + 1270 = 1470.
    EXPECT_TRUE(SameRect(node.m_rcLayout, Rect(100, 200, 2640, 1470)));

    std::array<uint8_t, CEditGraphic::kFileInformationSize> information{};
    // The free function fills the same information block the node keeps: byte 0 is the format code
    // and byte 28 the bit depth. Its DIB must match the node's byte for byte, and a missing file
    // gives no handle.
    HGLOBAL dib = LoadDibFromFile(path.c_str(), information.data());
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(DibBytes(dib), DibBytes(node.GetDib()));
    // The handle from LoadDibFromFile belongs to the caller.
    GlobalFree(dib);
    EXPECT_EQ(information[0], 75);
    EXPECT_EQ(information[28], 24);
    EXPECT_EQ(LoadDibFromFile(dir.filePath("none.png").toStdString().c_str(), information.data()), nullptr);

    // The extension keeps the picture's own depth: a true-colour PNG is not cut to 8 bits.
    std::string extension;
    node.GetFileExtension(extension);
    EXPECT_EQ(extension, "png");
    EXPECT_EQ(node.GetBitsPerPixel(), 24);
}

TEST_F(PictureNodeTest, AFailedLoadLeavesTheNodeAsItWas)
{
    CEditGraphic node;
    CDisplayMap map;
    // Code 6 is "bmp" in the extension table; each failure below must leave this format, DIB and
    // width in place.
    ASSERT_TRUE(node.LoadFile(Save(Picture(), "p.bmp", "BMP").c_str(), &map));
    const std::vector<uint8_t> before = DibBytes(node.GetDib());
    // A PNG signature cut short, a text file and a path that does not exist each make LoadFile
    // return false.
    for (const std::string& path :
         {WriteBytes("broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3}), WriteBytes("notes.txt", {'h', 'i'}),
          dir.filePath("missing.png").toStdString()}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(node.LoadFile(path.c_str(), &map));
        ASSERT_NE(node.GetDib(), nullptr);
        EXPECT_EQ(DibBytes(node.GetDib()), before);
        EXPECT_EQ(node.GetPixelWidth(), 96);
        EXPECT_EQ(node.GetFormatCode(), 6);
        // The node's path is not switched to the file that failed.
        EXPECT_NE(node.GetPath(), path);
    }
    CEditGraphic fresh;
    // A node that never loaded stays without a DIB after a failure, and drawing it records no
    // drawing calls at all.
    EXPECT_FALSE(fresh.LoadFile(WriteBytes("b.jpg", {1, 2, 3}).c_str(), &map));
    EXPECT_EQ(fresh.GetDib(), nullptr);
    CRecordingDC dc;
    LAYOUT_CONTEXT draw;
    fresh.Draw(&dc, &map, &draw);
    EXPECT_TRUE(dc.Drawings().empty());
}

TEST_F(PictureNodeTest, PngJpegAndBmpSaveAndLoadAgainWithTheSamePixels)
{
    const struct {
        const char* name;
        const char* format;
    } rows[] = {{"a.png", "PNG"}, {"a.jpg", "JPEG"}, {"a.bmp", "BMP"}};
    CDisplayMap map;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format);
        CEditGraphic first;
        ASSERT_TRUE(first.LoadFile(Save(Picture(), row.name, row.format).c_str(), &map));
        std::string extension;
        first.GetFileExtension(extension);
        // The saved name takes the extension the node reports, so the reload sees the format it
        // was written in.
        const std::string saved = dir.filePath(QString("saved-") + row.name).toStdString() + "." + extension;
        ASSERT_TRUE(first.SaveFile(saved.c_str()));
        // SaveFile writes the kept file bytes unchanged, which is why even the lossy JPEG reloads
        // to the same DIB as the first load.
        EXPECT_EQ(ReadBack(saved), first.GetFileBytes());
        CEditGraphic second;
        ASSERT_TRUE(second.LoadFile(saved.c_str(), &map));
        EXPECT_EQ(DibBytes(second.GetDib()), DibBytes(first.GetDib()));
        EXPECT_EQ(second.GetFormatCode(), first.GetFormatCode());
    }
}

TEST_F(PictureNodeTest, APictureWithoutItsFileIsEncodedFromItsDib)
{
    CDisplayMap map;
    CEditGraphic loaded;
    ASSERT_TRUE(loaded.LoadFile(Save(Picture(), "a.png", "PNG").c_str(), &map));
    // Through the node archive the picture keeps its DIB but not its file.
    CEditNode* nodes[] = {&loaded};
    CRuntimeClassRegistry classes;
    RegisterNodeClasses(classes, NODE_PROGRAM::ProblemEditor);
    auto copies = NodeListFromBytes(NodeListToBytes(nodes), &classes);
    ASSERT_EQ(copies.size(), 1u);
    auto* copy = dynamic_cast<CEditGraphic*>(copies[0].get());
    ASSERT_NE(copy, nullptr);
    // The archived copy arrives with no file bytes, so SaveFile below has to encode the DIB
    // itself.
    EXPECT_TRUE(copy->GetFileBytes().empty());
    const std::string saved = dir.filePath("encoded.png").toStdString();
    ASSERT_TRUE(copy->SaveFile(saved.c_str()));
    CEditGraphic again;
    ASSERT_TRUE(again.LoadFile(saved.c_str(), &map));
    EXPECT_EQ(DibBytes(again.GetDib()), DibBytes(loaded.GetDib()));
    // The encoded PNG keeps 24 bits per pixel, the depth of the source.
    EXPECT_EQ(again.GetBitsPerPixel(), 24);

    CEditGraphic empty;
    // A node with neither file bytes nor a DIB has nothing to write, so SaveFile fails.
    EXPECT_FALSE(empty.SaveFile(saved.c_str()));

    // A GIF picture without its file is written as PNG rather than lost.
    // The smallest GIF: one white pixel.
    const std::vector<uint8_t> gifFile{0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                       0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00,
                                       0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    CEditGraphic gif;
    ASSERT_TRUE(gif.LoadFile(WriteBytes("a.gif", gifFile).c_str(), &map));
    // 2 is the code the extension table maps to "gif".
    EXPECT_EQ(gif.GetFormatCode(), 2);
    CEditNode* gifNodes[] = {&gif};
    auto gifCopies = NodeListFromBytes(NodeListToBytes(gifNodes), &classes);
    auto* gifCopy = static_cast<CEditGraphic*>(gifCopies[0].get());
    std::string extension;
    gifCopy->GetFileExtension(extension);
    EXPECT_EQ(extension, "png");
    const std::string gifSaved = dir.filePath("from-gif.png").toStdString();
    ASSERT_TRUE(gifCopy->SaveFile(gifSaved.c_str()));
    CEditGraphic gifAgain;
    ASSERT_TRUE(gifAgain.LoadFile(gifSaved.c_str(), &map));
    EXPECT_EQ(gifAgain.GetPixelWidth(), 1);
    // For the GIF round trip only the DIB sizes are compared, along with the one-pixel width.
    EXPECT_EQ(DibBytes(gifAgain.GetDib()).size(), DibBytes(gif.GetDib()).size());
    // With its file, a GIF keeps its format and is written back as it came.
    std::string ownExtension;
    gif.GetFileExtension(ownExtension);
    EXPECT_EQ(ownExtension, "gif");
}

TEST_F(PictureNodeTest, AFormatReadButNotDecodedIsKeptAndWrittenBackUnchanged)
{
    const std::vector<uint8_t> metafile{0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 1, 2, 3, 4, 5};
    CEditGraphic node;
    // Preset sizes: a format that is kept but gives no pixels must leave m_width and m_height as
    // they were.
    node.m_width = 3000;
    node.m_height = 2000;
    CDisplayMap map;
    ASSERT_TRUE(node.LoadFile(WriteBytes("figure.wmf", metafile).c_str(), &map));
    // The bytes are kept, not decoded: there is no DIB, yet LoadFile succeeds and the format code
    // is 15, which the table maps to "wmf".
    EXPECT_EQ(node.GetDib(), nullptr);
    EXPECT_EQ(node.GetFormatCode(), 15);
    EXPECT_EQ(node.m_width, 3000);
    std::string extension;
    node.GetFileExtension(extension);
    EXPECT_EQ(extension, "wmf");
    const std::string saved = dir.filePath("out.wmf").toStdString();
    ASSERT_TRUE(node.SaveFile(saved.c_str()));
    // The kept bytes are written back byte for byte.
    EXPECT_EQ(ReadBack(saved), metafile);

    // Drawn as a frame of its size.
    LAYOUT_CONTEXT layout = LayoutContext(0, 0);
    node.Layout(&layout, 0);
    CRecordingDC dc;
    // The identity map makes layout units device units, so the frame rectangle is the 3000 by 2000
    // size unchanged.
    CDisplayMap identity = IdentityMap();
    LAYOUT_CONTEXT draw;
    node.Draw(&dc, &identity, &draw);
    const std::vector<GdiCall> frames = dc.CallsOf(GdiOp::Rectangle);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(SameRect(frames[0].rect, Rect(0, 0, 3000, 2000)));
    EXPECT_TRUE(dc.CallsOf(GdiOp::ExtTextOutW).empty()) << "its file is there: no name";
}

// A picture whose file is missing keeps its name and size, draws as a frame with that name, and
// stays a placeholder through a stream; a size not given takes the placeholder side.
TEST_F(PictureNodeTest, APlaceholderDrawsAFrameAndKeepsItsNameThroughStreams)
{
    CEditGraphic node;
    // A height of 0 is replaced by kPlaceholderSide; under the identity map below, that side shows
    // as 1000 in the frame.
    node.MakePlaceholder("paper-03.png", 2500, 0);
    EXPECT_TRUE(node.IsPlaceholder());
    EXPECT_EQ(node.m_width, 2500);
    EXPECT_EQ(node.m_height, CEditGraphic::kPlaceholderSide);
    LAYOUT_CONTEXT layout = LayoutContext(0, 0);
    node.Layout(&layout, 0);
    CRecordingDC dc;
    CDisplayMap identity = IdentityMap();
    LAYOUT_CONTEXT draw;
    node.Draw(&dc, &identity, &draw);
    const std::vector<GdiCall> frames = dc.CallsOf(GdiOp::Rectangle);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(SameRect(frames[0].rect, Rect(0, 0, 2500, 1000)));
    const std::vector<GdiCall> names = dc.CallsOf(GdiOp::ExtTextOutW);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].text, u"paper-03.png");

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        node.Serialize(ar);
        ar.Close();
    }
    // The stored bytes are detached into a fresh memory file, so the load reads exactly what was
    // written.
    CMemFile in(file.Detach());
    CArchive ar(&in, CArchive::load);
    CEditGraphic loaded;
    loaded.Serialize(ar);
    EXPECT_EQ(loaded.GetReference(), "paper-03.png");
    EXPECT_EQ(loaded.m_width, 2500);

    // Loading a picture makes it a picture again.
    CDisplayMap map;
    ASSERT_TRUE(loaded.LoadFile(Save(Picture(), "a.png", "PNG").c_str(), &map));
    EXPECT_FALSE(loaded.IsPlaceholder());
}

TEST_F(PictureNodeTest, DrawingPaintsThePictureAtItsLayoutRectangle)
{
    CDisplayMap map;
    CEditGraphic node;
    ASSERT_TRUE(node.LoadFile(Save(Picture(), "a.png", "PNG").c_str(), &map));
    // 254 units are 254 / 2540 × 96 = 9.6 pixels and 508 units are 19.2; the drawn rectangle below
    // starts at 10, 19.
    LAYOUT_CONTEXT layout = LayoutContext(254, 508);  // 9.6 and 19.2 pixels
    node.Layout(&layout, 0);

    CRecordingDC recording;
    LAYOUT_CONTEXT draw;
    node.Draw(&recording, &map, &draw);
    const std::vector<GdiCall> calls = recording.Drawings();
    ASSERT_EQ(calls.size(), 1u);
    // Right and bottom are origin plus pixel size: 10 + 96 = 106 and 19 + 48 = 67. One drawing
    // call carries the whole picture, with source width 96.
    EXPECT_TRUE(SameRect(calls[0].rect, Rect(10, 19, 106, 67))) << RectText(calls[0].rect);
    EXPECT_EQ(calls[0].sourceWidth, 96);

    // A Qt-backed context over a 120 by 80 image, white at start, checks the pixels actually
    // painted.
    auto qt = CQtDC::WithImage(120, 80);
    node.Draw(qt.get(), &map, &draw);
    EXPECT_EQ(qt->GetPixel(5, 5), 0xFFFFFFu);      // outside: white
    // Device point (12, 22) is picture column 2, row 3, in the red half.
    EXPECT_EQ(qt->GetPixel(12, 22), 0x1E1EC8u);    // left half: red (COLORREF is 0x00BBGGRR)
    // Right half, picture row 41: blue 60 + 41, green 40, red 20.
    EXPECT_EQ(qt->GetPixel(100, 60), 0x652814u);
    // Setting QN_PICTURE_PNG saves the painted image to that path; the test passes either way.
    if (const char* out = std::getenv("QN_PICTURE_PNG"))
        qt->Image()->save(out);
}

TEST_F(PictureNodeTest, StreamsCarryTheDibCheckedAndNeverThePaletteHandle)
{
    CDisplayMap map;
    CEditGraphic node;
    // An 8 by 4 picture keeps the stream small enough to be cut at every header byte below.
    ASSERT_TRUE(node.LoadFile(Save(Picture(8, 4), "a.bmp", "BMP").c_str(), &map));
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        node.Serialize(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes = file.Detach();
    // Path (one length byte), pixel size, palette field, file information, DIB size and DIB.
    const size_t pathLength = node.GetPath().size();
    // In this layout the path length is a single byte, so the test needs it below 255.
    ASSERT_LT(pathLength, 0xFFu);
    EXPECT_EQ(bytes[0], pathLength);
    size_t at = 1 + pathLength;
    int32_t values[4];
    // The four ints after the path: width, height, the palette field, and the first int of the
    // file information.
    std::memcpy(values, &bytes[at], 16);
    EXPECT_EQ(values[0], 8);
    EXPECT_EQ(values[1], 4);
    EXPECT_EQ(values[3], 6);  // the file information starts with the format code
    // Skips width, height and palette field (12 bytes) and the file information, 1132 bytes here,
    // to land on the DIB size.
    at += 12 + 1132;
    uint32_t dibSize = 0;
    std::memcpy(&dibSize, &bytes[at], 4);
    EXPECT_EQ(dibSize, DibBytes(node.GetDib()).size());

    // A palette field of any value is not taken as a handle.
    std::memset(&bytes[1 + pathLength + 8], 0x5A, 4);
    {
        CMemFile in(bytes);
        CArchive ar(&in, CArchive::load);
        CEditGraphic loaded;
        loaded.Serialize(ar);
        // Whatever the palette field holds, the loaded DIB and width match the original.
        EXPECT_EQ(DibBytes(loaded.GetDib()), DibBytes(node.GetDib()));
        EXPECT_EQ(loaded.GetPixelWidth(), 8);
    }
    // Every truncation is refused with the node untouched.
    for (size_t length = 0; length < bytes.size(); length += length < at + 8 ? 1 : 7) {
        // Lengths step by one through the header and the DIB size field (up to at + 8), then by
        // seven through the DIB bytes. Every prefix must throw and leave the node without a DIB.
        CMemFile in(std::span<const BYTE>(bytes.data(), length));
        CArchive ar(&in, CArchive::load);
        CEditGraphic loaded;
        EXPECT_THROW(loaded.Serialize(ar), CArchiveException) << length;
        EXPECT_EQ(loaded.GetDib(), nullptr);
    }
    // A DIB size beyond the bytes, and DIB bytes that contradict their header.
    std::vector<BYTE> tooLong = bytes;
    const uint32_t huge = 0xFFFFFFF0;
    // A DIB size near 4 GiB, far past the bytes that remain.
    std::memcpy(&tooLong[at], &huge, 4);
    std::vector<BYTE> badHeader = bytes;
    // at + 4 skips the size field; offset 14 in a BITMAPINFOHEADER is biBitCount, and 7 is not a
    // depth that header allows.
    badHeader[at + 4 + 14] = 7;  // bit count
    for (const std::vector<BYTE>* bad : {&tooLong, &badHeader}) {
        CMemFile in(*bad);
        CArchive ar(&in, CArchive::load);
        CEditGraphic loaded;
        EXPECT_THROW(loaded.Serialize(ar), CArchiveException);
        EXPECT_EQ(loaded.GetDib(), nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Floating frames

TEST(FloatingFrameTest, RecordStreamsAsItsSizeAndTwoInts)
{
    CEditFloat frame;
    EXPECT_EQ(frame.GetKind(), EditKind::Code(EditKind::kFloat));
    EXPECT_EQ(frame.GetFloatSide(), 0);
    frame.m_frame.m_areaWidth = 0x01020304;
    frame.SetFloatSide(2);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        frame.Serialize(ar);
        ar.Close();
    }
    const std::vector<BYTE> bytes = file.Detach();
    // The record length 8, then m_areaWidth little-endian, then side 2.
    const std::vector<BYTE> head{0x08, 0, 0, 0, 0x04, 0x03, 0x02, 0x01, 0x02, 0, 0, 0};
    ASSERT_GT(bytes.size(), head.size());
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 12), head);

    CMemFile in(bytes);
    CArchive ar(&in, CArchive::load);
    CEditFloat loaded;
    loaded.Serialize(ar);
    EXPECT_EQ(loaded.GetFloatSide(), 2);
    EXPECT_EQ(loaded.m_frame.m_areaWidth, 0x01020304);

    // A longer record is read no further than its two ints; a shorter one is refused.
    std::vector<BYTE> longer = bytes;
    // The length now says 12 and four extra bytes follow the two ints; the loader must skip them
    // and still read side 2.
    longer[0] = 12;
    longer.insert(longer.begin() + 12, {9, 9, 9, 9});
    CMemFile inLonger(longer);
    CArchive arLonger(&inLonger, CArchive::load);
    CEditFloat fromLonger;
    fromLonger.Serialize(arLonger);
    EXPECT_EQ(fromLonger.GetFloatSide(), 2);
    std::vector<BYTE> shorter = bytes;
    // Length 4 cannot hold both ints: the load throws and the side stays at its default 0.
    shorter[0] = 4;
    CMemFile inShorter(shorter);
    CArchive arShorter(&inShorter, CArchive::load);
    CEditFloat fromShorter;
    EXPECT_THROW(fromShorter.Serialize(arShorter), CArchiveException);
    EXPECT_EQ(fromShorter.GetFloatSide(), 0);
}

TEST(FloatingFrameTest, SideComesFromAFloatElementOnly)
{
    CFoFloat element;
    // m_floatReserved travels into m_frame.m_areaWidth and back out through CopyStyleToElement.
    element.m_floatReserved = 7;
    element.m_floatSide = 1;
    CEditFloat frame;
    frame.CopyStyleFromElement(&element);
    EXPECT_EQ(frame.GetFloatSide(), 1);
    EXPECT_EQ(frame.m_frame.m_areaWidth, 7);
    // An element with another class code leaves the side as it was.
    CQNXMLNode other(XEC_FO_FLOAT + 1);
    frame.CopyStyleFromElement(&other);
    EXPECT_EQ(frame.GetFloatSide(), 1);
    CFoFloat out;
    frame.SetFloatSide(2);
    frame.CopyStyleToElement(&out);
    EXPECT_EQ(out.m_floatSide, 2);
    EXPECT_EQ(out.m_floatReserved, 7);
}

TEST(FloatingFrameTest, HitTestAsksOnlyTheChildrenAndMovePrevLeavesForTheVisibleNodeBefore)
{
    CEditContainer root(EditKind::Code(EditKind::kSentence));
    auto* paragraph = new CEditContainer(EditKind::Code(EditKind::kSentence));
    root.AppendChild(paragraph);
    AddChar(paragraph, u'p');
    CEditCR* paragraphEnd = AddCR(paragraph);
    // A hidden character sits between the paragraph and the frame, so MovePrev must step over it.
    CEditChar* hidden = AddChar(&root, u'h');
    hidden->m_hidden = 1;
    auto* frame = new CEditFloat();
    root.AppendChild(frame);
    frame->m_rcLayout = Rect(0, 0, 1000, 1000);
    int after = 0;
    // The point lies inside the frame's rectangle, but the frame has no children to ask, so
    // nothing is hit.
    EXPECT_EQ(frame->HitTest(10, 10, &after), nullptr);

    CCaret caret;
    caret.SetCaretNode(frame);
    // The caret lands on the paragraph's line end, not on the hidden character.
    EXPECT_EQ(frame->MovePrev(&caret, 0), paragraphEnd);
    EXPECT_EQ(caret.CaretNode(), paragraphEnd);
    CCaret none;
    // A caret with no node set gives no result.
    EXPECT_EQ(frame->MovePrev(&none, 0), nullptr);
}
