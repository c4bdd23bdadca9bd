/*
 * Maps format codes to file extensions, loads pictures into the node and gives back the bytes
 * written when the paper is saved. A file that decodes becomes the node's DIB, with its format
 * code and depth written into the file-information block and its size converted through a display
 * map. A file that does not decode but has an extension in kKeptFormats keeps its bytes and is
 * drawn as a frame. FileBytes prefers those loaded bytes and otherwise encodes the DIB. Serialize
 * reads everything into locals and sets the node's own fields only after the node part has been
 * read.
 */
#include "nodes/picture_node.h"

#include "base/dib_helpers.h"
#include "nodes/display_map.h"
#include "nodes/missing_file_frame.h"
#include "nodes/node_archive.h"
#include "platform/image_files.h"
#include "platform/packed_dib.h"

#include <cstring>
#include <string_view>

namespace {

// An inclusive range of format codes that share one extension; code 86, for example, falls in {85,
// 88} and gets "tif".
struct EXTENSION_ROW {
    int first;
    int last;
    const char* extension;
};

// Format codes and their file extensions. A save's journal accepts side files of these extensions
// only (platform/safe_file.cpp): a new one goes there too.
constexpr EXTENSION_ROW kExtensions[] = {
    {2, 2, "gif"},     {3, 3, "tif"},     {17, 17, "tif"},   {85, 88, "tif"},   {93, 97, "tif"},
    {138, 138, "tif"}, {5, 5, "cmp"},     {30, 30, "cmp"},   {6, 6, "bmp"},     {14, 14, "bmp"},
    {74, 74, "bmp"},   {84, 84, "bmp"},   {10, 11, "jpg"},   {21, 24, "jpg"},   {98, 98, "jpg"},
    {101, 101, "jpg"}, {15, 15, "wmf"},   {56, 56, "pct"},   {57, 57, "pcd"},   {75, 75, "png"},
    {80, 83, "fpx"},   {91, 91, "ico"},   {92, 92, "cur"},   {116, 116, "emf"}, {119, 119, "ani"},
};

// Formats that are read but not decoded here, by extension: their files are kept as they are.
struct KEPT_FORMAT {
    const char* extension;
    int code;
};
// Looked up by KeptFormatOf through the path's extension, so it is the name that picks the format,
// not the content. Each code maps back to the same extension in ImageFormatExtension: 0 is in no
// row and gets "img", and 5 gets "cmp".
constexpr KEPT_FORMAT kKeptFormats[] = {
    {"cmp", 5}, {"wmf", 15}, {"pct", 56}, {"pcd", 57}, {"fpx", 80}, {"emf", 116}, {"ani", 119}, {"img", 0},
};

// The lower-case extension of a path; empty when it has none.
std::string ExtensionOf(std::string_view path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    // A dot before the last slash or backslash belongs to a folder, so "a.b/c" has no extension,
    // while "x\\pic.GIF" gives "gif".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::string();
    std::string extension(path.substr(dot + 1));
    // Only ASCII capitals are lowered; this is enough to match the lower-case tables
    // case-insensitively.
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

const KEPT_FORMAT* KeptFormatOf(std::string_view path)
{
    const std::string extension = ExtensionOf(path);
    for (const KEPT_FORMAT& format : kKeptFormats) {
        if (extension == format.extension)
            return &format;
    }
    return nullptr;
}

// Little-endian: byte 0 is the lowest, so the bytes 01 02 00 00 read as 513.
int32_t ReadInt32(const uint8_t* at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | at[i];
    return static_cast<int32_t>(value);
}

// The inverse of ReadInt32; the unsigned cast lets negative values come back unchanged.
void WriteInt32(uint8_t* at, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace

// Rows are scanned in table order and the first range holding the code wins; code 22, for example,
// lands in {21, 24} and gives "jpg".
void ImageFormatExtension(std::string& extension, int formatCode)
{
    for (const EXTENSION_ROW& row : kExtensions) {
        if (formatCode >= row.first && formatCode <= row.last) {
            extension = row.extension;
            return;
        }
    }
    extension = "img";
}

// Unlike LoadFromBytes, this has no kept-format fallback. fileInformation is written only when
// decoding succeeds, and it must reach at least kBitsPerPixelOffset + 4 bytes.
HGLOBAL LoadDibFromFile(const char* path, uint8_t* fileInformation)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes))
        return nullptr;
    IMAGE_FILE_FACTS facts;
    HGLOBAL dib = DecodeImageToDib(bytes, &facts);
    if (dib != nullptr && fileInformation != nullptr) {
        WriteInt32(fileInformation + CEditGraphic::kFormatCodeOffset, facts.formatCode);
        WriteInt32(fileInformation + CEditGraphic::kBitsPerPixelOffset, facts.bitsPerPixel);
    }
    return dib;
}

// ---------------------------------------------------------------------------------------------
// CEditGraphic

IMPLEMENT_SERIAL(CEditGraphic, CEditNode, 1)

CEditGraphic::CEditGraphic() : CEditNode(EditKind::Code(EditKind::kGraphic)) {}

CEditGraphic::~CEditGraphic()
{
    ReleasePicture();
}

int CEditGraphic::GetFormatCode() const
{
    // The block is serialized as raw bytes, so a code kept here in little-endian order survives
    // saving and reading unchanged.
    return ReadInt32(&m_fileInformation[kFormatCodeOffset]);
}

int CEditGraphic::GetBitsPerPixel() const
{
    return ReadInt32(&m_fileInformation[kBitsPerPixelOffset]);
}

void CEditGraphic::SetFormatCode(int code)
{
    WriteInt32(&m_fileInformation[kFormatCodeOffset], code);
}

void CEditGraphic::SetBitsPerPixel(int bits)
{
    WriteInt32(&m_fileInformation[kBitsPerPixelOffset], bits);
}

void CEditGraphic::ReleasePicture()
{
    if (m_dib != nullptr)
        GlobalFree(m_dib);
    // Zeroing the pixel size as well means a later TakePicture(nullptr, 0, 0) leaves no stale
    // size.
    m_dib = nullptr;
    m_pixelWidth = 0;
    m_pixelHeight = 0;
    if (m_palette)
        DeleteObject(m_palette);
    m_palette = HPALETTE();
}

void CEditGraphic::TakePicture(HGLOBAL dib, int pixelWidth, int pixelHeight)
{
    // The previous DIB and palette are freed first, so the dib passed in must not be the one
    // already held. A null dib gets no palette.
    ReleasePicture();
    m_dib = dib;
    m_pixelWidth = pixelWidth;
    m_pixelHeight = pixelHeight;
    if (dib != nullptr)
        m_palette = CreateDibPalette(dib);
}

bool CEditGraphic::LoadFile(const char* path, CDisplayMap* map)
{
    if (path == nullptr)
        return false;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes))
        return false;
    // The bytes are moved; if LoadFromBytes refuses them, they are dropped with this local.
    return LoadFromBytes(std::move(bytes), path, map);
}

bool CEditGraphic::LoadFromBytes(std::vector<uint8_t>&& bytes, const char* path, CDisplayMap* map)
{
    if (path == nullptr)
        return false;
    IMAGE_FILE_FACTS facts;
    HGLOBAL dib = DecodeImageToDib(bytes, &facts);
    if (dib == nullptr) {
        // A format read but not decoded here: the file is kept to be written back as it is, and
        // the node keeps the size it was given.
        const KEPT_FORMAT* kept = KeptFormatOf(path);
        // An empty file is refused. In this branch m_width and m_height keep their old values and
        // MarkDirty is not called. The block is cleared and only the format code is set.
        if (kept == nullptr || bytes.empty())
            return false;
        TakePicture(nullptr, 0, 0);
        m_fileInformation.fill(0);
        SetFormatCode(kept->code);
        m_path = path;
        m_fileBytes = std::move(bytes);
        m_reference.clear();
        return true;
    }
    const SIZE pixels = DibSize(dib);
    // A decoded DIB without a positive size is freed, and the node stays as it was.
    if (pixels.cx <= 0 || pixels.cy <= 0) {
        GlobalFree(dib);
        return false;
    }
    TakePicture(dib, pixels.cx, pixels.cy);
    m_fileInformation.fill(0);
    SetFormatCode(facts.formatCode);
    SetBitsPerPixel(facts.bitsPerPixel);
    // With no map given, a default CDisplayMap converts the pixels to document units.
    CDisplayMap defaultMap;
    SIZE size = pixels;
    (map != nullptr ? map : &defaultMap)->DeviceToDocSize(&size);
    m_width = size.cx;
    m_height = size.cy;
    MarkDirty();
    m_path = path;
    m_fileBytes = std::move(bytes);
    m_reference.clear();
    return true;
}

bool CEditGraphic::TakePastedDib(HGLOBAL dib, const CDisplayMap& map)
{
    const SIZE pixels = dib != nullptr ? DibSize(dib) : SIZE{};
    if (pixels.cx <= 0 || pixels.cy <= 0)
        return false;
    // 24 stays when the DIB cannot be locked or its header cannot be read.
    int bitsPerPixel = 24;
    if (const void* header = GlobalLock(dib)) {
        DibLayout layout;
        if (ReadDibLayout(header, GlobalSize(dib), &layout))
            bitsPerPixel = layout.bitCount;
        GlobalUnlock(dib);
    }
    TakePicture(dib, pixels.cx, pixels.cy);
    m_fileInformation.fill(0);
    // Every pasted picture is marked PNG. Clearing m_fileBytes makes FileBytes encode the DIB.
    SetFormatCode(ImageFormatCode::kPng);
    SetBitsPerPixel(bitsPerPixel);
    SIZE size = pixels;
    map.DeviceToDocSize(&size);
    m_width = size.cx;
    m_height = size.cy;
    MarkDirty();
    m_path.clear();
    m_fileBytes.clear();
    m_reference.clear();
    return true;
}

void CEditGraphic::MakePlaceholder(const std::string& reference, int width, int height)
{
    TakePicture(nullptr, 0, 0);
    m_fileInformation.fill(0);
    m_fileBytes.clear();
    m_reference = reference;
    m_path = reference;
    // A non-positive side becomes kPlaceholderSide, so 0 by 300 gives 1000 by 300; the area size
    // is set to the same values.
    m_areaWidth = m_width = width > 0 ? width : kPlaceholderSide;
    m_areaHeight = m_height = height > 0 ? height : kPlaceholderSide;
    MarkDirty();
}

void CEditGraphic::GetFileExtension(std::string& extension)
{
    // GIF and PNG pictures are written at their own depth: forcing 8 bits would lose the colours
    // of a true-colour picture. A picture that has only its DIB (it came through the clipboard)
    // in a format that cannot be encoded here is written as PNG, so that saving never drops it.
    if (m_fileBytes.empty() && m_dib != nullptr && !HasImageEncoder(GetFormatCode()))
        SetFormatCode(ImageFormatCode::kPng);
    ImageFormatExtension(extension, GetFormatCode());
}

bool CEditGraphic::SaveFile(const char* path)
{
    if (path == nullptr)
        return false;
    std::vector<uint8_t> encoded;
    // The span may point into encoded, so the write has to happen while that local is alive. Empty
    // bytes give false without touching the file.
    const std::span<const uint8_t> file = FileBytes(encoded);
    return !file.empty() && WriteWholeFileReplacing(path, file);
}

std::span<const uint8_t> CEditGraphic::FileBytes(std::vector<uint8_t>& encoded) const
{
    // Loaded bytes take precedence over the DIB, so a loaded file is written back byte for byte.
    if (!m_fileBytes.empty())
        return m_fileBytes;
    if (m_dib == nullptr || !EncodeDibToImage(m_dib, GetFormatCode(), GetBitsPerPixel(), &encoded))
        encoded.clear();
    return encoded;
}

void CEditGraphic::Measure(CDC*, CDisplayMap*, LAYOUT_CONTEXT* context)
{
    // A size that differs from the last fitted one was set from outside and becomes the own size.
    // Since m_fittedSize starts at -1, the first call always adopts it. For example, an own size
    // of 800x600 with 400 available fits to 400x300 (MulDiv(600, 400, 800)); a later call with
    // 1000 available restores 800x600.
    if (m_width != m_fittedSize.cx || m_height != m_fittedSize.cy)
        m_ownSize = SIZE{m_width, m_height};
    m_width = m_ownSize.cx;
    m_height = m_ownSize.cy;
    const int available = context != nullptr ? context->availableWidth : 0;
    if (available > 0 && m_width > available) {
        m_height = MulDiv(m_height, available, m_width);
        m_width = available;
    }
    m_fittedSize = SIZE{m_width, m_height};
    m_ascent = m_height / 2;
    m_axis = m_height / 2;
    m_dirty = 0;
}

void CEditGraphic::Layout(LAYOUT_CONTEXT* context, int)
{
    if (context == nullptr)
        return;
    const int x = context->originX;
    const int y = context->originY;
    // Uses the size from the last Measure, so Measure must run first. The vertical argument is not
    // used.
    m_rcLayout = RECT{x, y, x + m_width, y + m_height};
}

void CEditGraphic::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT*)
{
    if (dc == nullptr || map == nullptr)
        return;
    if (m_dib != nullptr) {
        // The conversion works on a copy of the map. The source rectangle is the whole bitmap,
        // stretched into the destination.
        CDisplayMap copy = *map;
        RECT destination = m_rcLayout;
        copy.DocToDeviceRect(&destination);
        const RECT source{0, 0, m_pixelWidth, m_pixelHeight};
        PaintDib(dc, &destination, m_dib, &source, m_palette);
        return;
    }
    // A picture kept but not decoded shows as a frame of its size; one whose file is missing
    // names that file in its frame.
    if (!m_fileBytes.empty() || IsPlaceholder())
        DrawMissingFileFrame(dc, *map, m_rcLayout, m_reference);
}

void CEditGraphic::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        WriteNarrowString(ar, m_path);
        ar << m_pixelWidth << m_pixelHeight;
        // The palette is made again from the DIB by the reader; its handle means nothing there.
        ar << int32_t(0);
        ar.Write(m_fileInformation.data(), m_fileInformation.size());
        // With no DIB the size written is 0, and the reader then takes its no-DIB branch.
        const size_t size = m_dib != nullptr ? GlobalSize(m_dib) : 0;
        ar << static_cast<DWORD>(size);
        if (size > 0) {
            const void* bytes = GlobalLock(m_dib);
            ar.Write(bytes, size);
            GlobalUnlock(m_dib);
        }
        // The node part comes after the own fields, and the reading side follows the same order.
        CEditNode::Serialize(ar);
        return;
    }
    std::string path = ReadNarrowString(ar);
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
    int32_t paletteField = 0;
    // paletteField is read only to keep the stream aligned; it is never used.
    ar >> pixelWidth >> pixelHeight >> paletteField;
    std::array<uint8_t, kFileInformationSize> information{};
    ar.ReadExact(information.data(), information.size());
    DWORD size = 0;
    ar >> size;
    std::vector<uint8_t> dibBytes;
    if (size > 0) {
        // The cap and CheckAvailable come before resize, so a large size field cannot force a
        // large allocation. IsValidPackedDib then checks the bytes against their header.
        if (size > kMaxPictureBytes)
            ar.ThrowException(CArchiveException::genericException);
        ar.CheckAvailable(size);
        dibBytes.resize(size);
        ar.ReadExact(dibBytes.data(), dibBytes.size());
        if (!IsValidPackedDib(dibBytes))
            ar.ThrowException(CArchiveException::genericException);
    }
    HGLOBAL dib = nullptr;
    if (!dibBytes.empty()) {
        // If allocation or locking fails, the block is freed and bad_alloc is thrown before any
        // field changes.
        dib = GlobalAlloc(GHND, dibBytes.size());
        void* target = dib != nullptr ? GlobalLock(dib) : nullptr;
        if (target == nullptr) {
            if (dib != nullptr)
                GlobalFree(dib);
            throw std::bad_alloc();
        }
        std::memcpy(target, dibBytes.data(), dibBytes.size());
        GlobalUnlock(dib);
    }
    // The DIB is not yet owned by the node, so it is freed here if the node part throws.
    try {
        CEditNode::Serialize(ar);
    } catch (...) {
        if (dib != nullptr)
            GlobalFree(dib);
        throw;
    }
    m_path = std::move(path);
    m_fileInformation = information;
    m_fileBytes.clear();
    m_reference.clear();
    if (dib != nullptr) {
        TakePicture(dib, pixelWidth, pixelHeight);
    } else {
        m_pixelWidth = pixelWidth;
        m_pixelHeight = pixelHeight;
        // A path with no slash or backslash marks a placeholder again: "pic1.gif" does,
        // "dir/pic1.gif" does not.
        if (!m_path.empty() && m_path.find_first_of("/\\") == std::string::npos)
            m_reference = m_path;
    }
}
