/*
 * Serializes editing nodes. Layout, line and LOGFONT records are written as fixed little-endian
 * byte images, other property records as archive blocks, and each node class's Serialize chains to
 * its base. Reading gathers every field into locals before any is assigned. It checks face names
 * for a terminating zero, flags for byte range and sizes against bounds, and throws a
 * CArchiveException on bad input; layout measures past their bounds are zeroed instead, since
 * nodes read dirty and are measured again. Node lists go through memory files and the clipboard
 * and are refused unless every node is an editing node holding only text the print file can carry.
 * The code also registers the classes each program reads and keeps the framework's narrow-string
 * form.
 */
#include "nodes/node_archive.h"

#include "nodes/edit_char.h"
#include "nodes/edit_container.h"
#include "nodes/edit_print.h"
#include "nodes/edit_object.h"
#include "nodes/edit_sentence.h"
#include "nodes/inline_node_classes.h"
#include "nodes/page_furniture.h"
#include "nodes/picture_node.h"
#include "nodes/question_numbers.h"
#include "platform/clipboard.h"
#include "platform/codepage.h"
#include "platform/memory_file.h"
#include "platform/utf8.h"
#include "platform/xml.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace {

// Little-endian fields into a fixed image, in order.
class ImageWriter {
public:
    // The whole image is zeroed first, so skipped padding and any tail never written hold zeros.
    explicit ImageWriter(std::span<BYTE> image) : m_image(image) { std::memset(m_image.data(), 0, m_image.size()); }

    // Bytes go low first: 0x01020304 is written as 04 03 02 01. A negative value keeps its
    // two's-complement bits through the unsigned cast.
    void Int(int32_t value)
    {
        const auto u = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            m_image[m_at++] = static_cast<BYTE>(u >> shift);
    }
    void Byte(BYTE value) { m_image[m_at++] = value; }
    void Bytes(const void* data, size_t count)
    {
        std::memcpy(m_image.data() + m_at, data, count);
        m_at += count;
    }
    // The skipped bytes stay zero from the constructor.
    void Skip(size_t count) { m_at += count; }
    void Rect(const RECT& r)
    {
        // A rectangle is four ints in the order left, top, right, bottom.
        Int(r.left);
        Int(r.top);
        Int(r.right);
        Int(r.bottom);
    }

private:
    std::span<BYTE> m_image;
    size_t m_at = 0;
};

class ImageReader {
public:
    explicit ImageReader(std::span<const BYTE> image) : m_image(image) {}

    int32_t Int()
    {
        // The inverse of ImageWriter::Int: bytes are taken low first and shifted into place.
        uint32_t u = 0;
        for (int shift = 0; shift < 32; shift += 8)
            u |= static_cast<uint32_t>(m_image[m_at++]) << shift;
        // Values with the high bit set come back negative, so -1 round-trips.
        return static_cast<int32_t>(u);
    }
    BYTE Byte() { return m_image[m_at++]; }
    void Bytes(void* data, size_t count)
    {
        std::memcpy(data, m_image.data() + m_at, count);
        m_at += count;
    }
    void Skip(size_t count) { m_at += count; }
    RECT Rect()
    {
        RECT r;
        // One statement per field keeps the read order fixed and matching the writer.
        r.left = Int();
        r.top = Int();
        r.right = Int();
        r.bottom = Int();
        return r;
    }

private:
    std::span<const BYTE> m_image;
    size_t m_at = 0;
};

bool FaceIsTerminated(const char (&face)[LF_FACESIZE])
{
    // True when a zero lies within the face's bytes, so the face can be read as a C string.
    return std::memchr(face, 0, LF_FACESIZE) != nullptr;
}

void WriteLogFont(ImageWriter& w, const LOGFONTA& f)
{
    // Five ints, eight bytes and the face bytes: 60 bytes with the 32-byte LF_FACESIZE.
    w.Int(f.lfHeight);
    w.Int(f.lfWidth);
    w.Int(f.lfEscapement);
    w.Int(f.lfOrientation);
    w.Int(f.lfWeight);
    for (BYTE b : {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision,
                   f.lfQuality, f.lfPitchAndFamily})
        w.Byte(b);
    w.Bytes(f.lfFaceName, LF_FACESIZE);
}

bool ReadLogFont(ImageReader& r, LOGFONTA& f)
{
    f.lfHeight = r.Int();
    f.lfWidth = r.Int();
    f.lfEscapement = r.Int();
    f.lfOrientation = r.Int();
    f.lfWeight = r.Int();
    for (BYTE* b : {&f.lfItalic, &f.lfUnderline, &f.lfStrikeOut, &f.lfCharSet, &f.lfOutPrecision, &f.lfClipPrecision,
                    &f.lfQuality, &f.lfPitchAndFamily})
        *b = r.Byte();
    r.Bytes(f.lfFaceName, LF_FACESIZE);
    // The fields are filled even when this returns false; the caller decides whether to throw.
    return FaceIsTerminated(f.lfFaceName);
}

// TEXTMETRICA: eleven ints, nine bytes, three bytes of padding.
void WriteTextMetrics(ImageWriter& w, const TEXTMETRICA& t)
{
    for (LONG v : {t.tmHeight, t.tmAscent, t.tmDescent, t.tmInternalLeading, t.tmExternalLeading, t.tmAveCharWidth,
                   t.tmMaxCharWidth, t.tmWeight, t.tmOverhang, t.tmDigitizedAspectX, t.tmDigitizedAspectY})
        w.Int(v);
    for (BYTE b : {t.tmFirstChar, t.tmLastChar, t.tmDefaultChar, t.tmBreakChar, t.tmItalic, t.tmUnderlined,
                   t.tmStruckOut, t.tmPitchAndFamily, t.tmCharSet})
        w.Byte(b);
    // The padding rounds the record to 56 bytes: 44 bytes of ints plus 9 single bytes plus 3.
    w.Skip(3);
}

void ReadTextMetrics(ImageReader& r, TEXTMETRICA& t)
{
    for (LONG* v : {&t.tmHeight, &t.tmAscent, &t.tmDescent, &t.tmInternalLeading, &t.tmExternalLeading,
                    &t.tmAveCharWidth, &t.tmMaxCharWidth, &t.tmWeight, &t.tmOverhang, &t.tmDigitizedAspectX,
                    &t.tmDigitizedAspectY})
        *v = r.Int();
    for (BYTE* b : {&t.tmFirstChar, &t.tmLastChar, &t.tmDefaultChar, &t.tmBreakChar, &t.tmItalic, &t.tmUnderlined,
                    &t.tmStruckOut, &t.tmPitchAndFamily, &t.tmCharSet})
        *b = r.Byte();
    r.Skip(3);
}

void WriteProperties(ImageWriter& w, const CEditProperties& p, const LAYOUT_SPARE_FIELDS& spare)
{
    // The five flags are stored as full ints; ReadProperties refuses any that do not fit a signed
    // byte.
    for (int32_t v : {int32_t(p.m_vertical), int32_t(p.m_hidden), int32_t(p.m_dirty), int32_t(p.m_caretStop),
                      int32_t(p.m_modified), p.m_width, p.m_height, p.m_ascent, p.m_axis})
        w.Int(v);
    w.Rect(p.m_rcLayout);
    w.Int(p.m_ptText.x);
    w.Int(p.m_ptText.y);
    // The two spare ints sit between the text point and the hit rectangle.
    w.Int(spare.extra[0]);
    w.Int(spare.extra[1]);
    w.Rect(p.m_rcHit);
    WriteLogFont(w, p.m_lf);
    WriteTextMetrics(w, p.m_tm.Get());
    // The second metrics record comes from the spare fields; both are read past on load.
    WriteTextMetrics(w, spare.tm2.Get());
    for (int32_t v : {p.m_lineIndex, p.m_indexInLine, p.m_boxIndex, p.m_page})
        w.Int(v);
}

// False when a face name has no terminating zero or a flag does not fit the byte the record
// keeps it in.
bool ReadProperties(ImageReader& r, CEditProperties& p, LAYOUT_SPARE_FIELDS& spare)
{
    int32_t flags[5];
    for (int32_t& flag : flags)
        flag = r.Int();
    // A flag fits when it survives a round trip through int8_t: -128 to 127 pass, while 200 fails.
    // Reading goes on regardless, so the whole image is consumed.
    bool ok = std::all_of(std::begin(flags), std::end(flags), [](int32_t flag) { return flag == int8_t(flag); });
    p.m_vertical = flags[0];
    p.m_hidden = flags[1];
    p.m_dirty = flags[2];
    p.m_caretStop = flags[3];
    p.m_modified = flags[4];
    for (int32_t* v : {&p.m_width, &p.m_height, &p.m_ascent, &p.m_axis})
        *v = r.Int();
    p.m_rcLayout = r.Rect();
    p.m_ptText.x = r.Int();
    p.m_ptText.y = r.Int();
    spare.extra[0] = r.Int();
    spare.extra[1] = r.Int();
    p.m_rcHit = r.Rect();
    // ReadLogFont comes first in the expression, so it always runs even when a flag has already
    // failed.
    ok = ReadLogFont(r, *p.m_lf.Edit()) && ok;
    // Both metrics are read past and never kept: a read node is measured with its fonts before it
    // is laid out, and the bytes, from any program, could hold as many records as they have nodes.
    TEXTMETRICA metrics{};
    ReadTextMetrics(r, metrics);
    ReadTextMetrics(r, metrics);
    // The metrics are reset to empty shared records rather than left as they were.
    p.m_tm = CSharedMetrics();
    spare.tm2 = CSharedMetrics();
    for (int32_t* v : {&p.m_lineIndex, &p.m_indexInLine, &p.m_boxIndex, &p.m_page})
        *v = r.Int();
    return ok;
}

// The line record's own fields after its layout head, in stored order.
std::array<int32_t*, 14> LineFields(EDIT_LINE& l)
{
    // Writing and reading both go through this one list, which keeps the field order identical in
    // both directions.
    return {&l.m_first, &l.m_last, &l.m_count, &l.m_textCount, &l.m_aboveAxis, &l.m_belowAxis, &l.m_descent,
            &l.m_indent, &l.m_spaces, &l.m_slack, &l.m_wrapped, &l.m_movedWord, &l.m_reserved, &l.m_maxFontSize};
}

// --- records as blocks of the node stream

template <size_t N>
void WriteImageBlock(CArchive& ar, const std::array<BYTE, N>& image)
{
    ar.WriteBlock(image.data(), static_cast<uint32_t>(N));
}

template <size_t N>
std::array<BYTE, N> ReadImageBlock(CArchive& ar)
{
    std::array<BYTE, N> image{};
    ar.ReadBlock(image.data(), static_cast<uint32_t>(N));
    return image;
}

// Blocks of int32 fields.
template <size_t N>
void WriteIntBlock(CArchive& ar, const std::array<int32_t, N>& values)
{
    // N ints take 4·N bytes, written in order.
    std::array<BYTE, N * 4> image{};
    ImageWriter w(image);
    for (int32_t v : values)
        w.Int(v);
    WriteImageBlock(ar, image);
}

template <size_t N>
std::array<int32_t, N> ReadIntBlock(CArchive& ar)
{
    const std::array<BYTE, N * 4> image = ReadImageBlock<N * 4>(ar);
    ImageReader r(image);
    std::array<int32_t, N> values{};
    for (int32_t& v : values)
        v = r.Int();
    return values;
}

// The font record's 48 bytes hold 32 face bytes and four ints.
constexpr uint32_t kFontRecordSize = 48;

void WriteFontRecord(CArchive& ar, const CFontProperties& font)
{
    std::array<BYTE, kFontRecordSize> image{};
    ImageWriter w(image);
    w.Bytes(font.m_fontFace, LF_FACESIZE);
    for (int32_t v : {font.m_fontSize, font.m_fontWidth, font.m_fontItalic, font.m_fontWeight})
        w.Int(v);
    WriteImageBlock(ar, image);
}

void ReadFontRecord(CArchive& ar, CFontProperties& font)
{
    const auto image = ReadImageBlock<kFontRecordSize>(ar);
    ImageReader r(image);
    r.Bytes(font.m_fontFace, LF_FACESIZE);
    // An unterminated face stops the read with an exception before the sizes are taken.
    if (!FaceIsTerminated(font.m_fontFace))
        ar.ThrowException(CArchiveException::genericException);
    for (int32_t* v : {&font.m_fontSize, &font.m_fontWidth, &font.m_fontItalic, &font.m_fontWeight})
        *v = r.Int();
}

void WriteColorRecord(CArchive& ar, const CColorRelatedProperties& color)
{
    // The COLORREF is stored as the bits of one int.
    WriteIntBlock<1>(ar, {static_cast<int32_t>(color.m_color)});
}

void ReadColorRecord(CArchive& ar, CColorRelatedProperties& color)
{
    color.m_color = static_cast<COLORREF>(ReadIntBlock<1>(ar)[0]);
}

void WriteBorderRecord(CArchive& ar, const CBorderPaddingBackgroundProperties& b)
{
    WriteIntBlock<8>(ar, {static_cast<int32_t>(b.m_backgroundColor), b.m_backgroundPattern, b.m_borderStyle,
                          b.m_borderWidth, b.m_beforeStyle, b.m_beforeWidth, b.m_afterStyle, b.m_afterWidth});
}

void ReadBorderRecord(CArchive& ar, CBorderPaddingBackgroundProperties& b)
{
    const auto v = ReadIntBlock<8>(ar);
    b.m_backgroundColor = static_cast<COLORREF>(v[0]);
    b.m_backgroundPattern = v[1];
    b.m_borderStyle = v[2];
    b.m_borderWidth = v[3];
    b.m_beforeStyle = v[4];
    b.m_beforeWidth = v[5];
    b.m_afterStyle = v[6];
    b.m_afterWidth = v[7];
}

void WriteLogFontBlock(CArchive& ar, const LOGFONTA& font)
{
    WriteImageBlock(ar, LogFontToImage(font));
}

void ReadLogFontBlock(CArchive& ar, LOGFONTA& font)
{
    const LogFontImage image = ReadImageBlock<kLogFontImageSize>(ar);
    // An unterminated face throws; the height and width must then also lie within the default
    // bound.
    if (!LogFontFromImage(image, font))
        ar.ThrowException(CArchiveException::genericException);
    CheckStreamedValues(ar, {font.lfHeight, font.lfWidth});
}

// A layout record as the last layout left it. Its font and spare ints are the node's and must lie
// within their bounds; its extent and places are measures, which every node read takes again
// before it is laid out (it reads dirty): false where they lie past a metre or the largest paper's
// pages, as a formula measured wider than a metre does, and the caller forgets them.
bool StreamedLayoutWithin(CArchive& ar, const CEditProperties& l, const LAYOUT_SPARE_FIELDS& spare)
{
    // The node's own values throw when out of bounds; the measures below only report false.
    CheckStreamedValues(ar, {spare.extra[0], spare.extra[1], l.m_lf->lfHeight, l.m_lf->lfWidth});
    // Sizes use the default bound, while places, indices and the page use the larger
    // kMaxStreamedPosition.
    return StreamedValuesWithin({l.m_width, l.m_height, l.m_ascent, l.m_axis}) &&
           StreamedValuesWithin({l.m_rcLayout.left, l.m_rcLayout.top, l.m_rcLayout.right, l.m_rcLayout.bottom,
                                 l.m_ptText.x, l.m_ptText.y, l.m_rcHit.left, l.m_rcHit.top, l.m_rcHit.right,
                                 l.m_rcHit.bottom, l.m_lineIndex, l.m_indexInLine, l.m_boxIndex, l.m_page},
                                kMaxStreamedPosition);
}

void ForgetStreamedLayout(CEditProperties& l)
{
    // Measures go to zero and the page to 1, as for a node never laid out.
    l.m_width = l.m_height = l.m_ascent = l.m_axis = 0;
    l.m_rcLayout = RECT{};
    l.m_ptText = POINT{};
    l.m_rcHit = RECT{};
    l.m_lineIndex = l.m_indexInLine = l.m_boxIndex = 0;
    l.m_page = 1;
}

// The fields of the node part, read into one place before any is applied.
struct NODE_FIELDS {
    CEditProperties layout;
    LAYOUT_SPARE_FIELDS spare;
    CFontProperties font;
    CColorRelatedProperties color;
    CBorderPaddingBackgroundProperties border;
    CAreaAlignmentProperties alignment;
    CAreaDimensionProperties dimension;
    CCharacterProperties character;
    // force, type, face, labelSize and label are the numbering fields, applied together through
    // SetNumbering.
    int32_t force = 0;
    int32_t type = 0;
    char face[LF_FACESIZE] = {};
    int32_t labelSize = 0;
    CStringW label;
    int32_t leftOverhang = 0;
    int32_t rightOverhang = 0;
};

void ReadNodeFields(CArchive& ar, NODE_FIELDS& f)
{
    // The layout record is a fixed image of kEditPropertiesImageSize bytes; a bad flag or face
    // throws.
    const EditPropertiesImage layout = ReadImageBlock<kEditPropertiesImageSize>(ar);
    if (!EditPropertiesFromImage(layout, f.layout, f.spare))
        ar.ThrowException(CArchiveException::genericException);
    f.layout.m_dirty = 1;  // measured before it is laid out, as it holds no metrics
    ReadFontRecord(ar, f.font);
    ReadColorRecord(ar, f.color);
    ReadBorderRecord(ar, f.border);
    // The stored byte is the low byte of m_alignReserved (see the store path), so it is read past
    // and the full value is taken from the next block.
    ReadImageBlock<1>(ar);  // the inline margin: overwritten by the area alignment's first int
    const auto alignment = ReadIntBlock<2>(ar);
    f.alignment.m_alignReserved = alignment[0];
    f.alignment.m_scriptPosition = alignment[1];
    const auto dimension = ReadIntBlock<2>(ar);
    f.dimension.m_areaWidth = dimension[0];
    f.dimension.m_areaHeight = dimension[1];
    const auto c = ReadIntBlock<7>(ar);
    f.character.m_charReserved1 = c[0];
    f.character.m_letterSpacing = c[1];
    f.character.m_charReserved2 = c[2];
    f.character.m_underlineWidth = c[3];
    f.character.m_lineThroughWidth = c[4];
    f.character.m_underlineStyle = c[5];
    f.character.m_lineThroughStyle = c[6];
    // These follow the same order the store path writes: force, type, face, size, label, then
    // overhangs.
    ar >> f.force >> f.type;
    ReadFaceBytes(ar, f.face);
    ar >> f.labelSize;
    f.label.Serialize(ar);
    ar >> f.leftOverhang >> f.rightOverhang;
    // Measures past their bounds are zeroed, not refused, because a dirty node is measured again
    // anyway.
    if (!StreamedLayoutWithin(ar, f.layout, f.spare))
        ForgetStreamedLayout(f.layout);
    // Any size past its bound throws here, before any field reaches the node.
    CheckStreamedValues(ar, {f.font.m_fontSize, f.border.m_borderWidth, f.border.m_beforeWidth, f.border.m_afterWidth,
                             f.dimension.m_areaWidth, f.dimension.m_areaHeight, f.character.m_letterSpacing,
                             f.character.m_underlineWidth, f.character.m_lineThroughWidth, f.labelSize,
                             f.leftOverhang, f.rightOverhang});
}

// Whether every node of the subtree is an editing node.
bool IsEditingSubtree(const CQNXMLNode* node)
{
    // A non-editing node anywhere below fails the whole subtree.
    if (dynamic_cast<const CEditNode*>(node) == nullptr)
        return false;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        if (!IsEditingSubtree(node->GetChildAt(i)))
            return false;
    }
    return true;
}

// Node lists come from other programs' bytes, and their names and texts end up in the print
// file, which cannot carry a control character: a node holding one anywhere is refused.
bool FaceIsXmlText(const char (&face)[LF_FACESIZE]) { return IsXmlText(Cp932ToWide(FaceNameView(face))); }

// Every text of the node's own that the print file takes: its text, its faces, its label text,
// and the name a picture kept without its bytes is written under.
bool OwnTextsAreXmlText(const CEditNode& node)
{
    // The node text, the layout font face, the font record's face and the numbering face and
    // string are all checked.
    if (!IsXmlText(node.GetText().View()) || !FaceIsXmlText(node.m_lf->lfFaceName) ||
        !FaceIsXmlText(node.FontRecord().m_fontFace) || !FaceIsXmlText(node.Numbering().m_renbanFace) ||
        !IsXmlText(node.Numbering().m_renbanString.View()))
        return false;
    const auto* picture = dynamic_cast<const CEditGraphic*>(&node);
    // A picture's reference is UTF-8: it must be valid UTF-8 before it is converted and checked.
    return picture == nullptr ||
           (IsUtf8Text(picture->GetReference()) && IsXmlText(Utf8ToUtf16(picture->GetReference())));
}

bool HoldsOnlyXmlText(const CQNXMLNode* node)
{
    const auto* edit = dynamic_cast<const CEditNode*>(node);
    // A node that is not an editing node has only its text checked, then its children.
    if (edit != nullptr ? !OwnTextsAreXmlText(*edit) : !IsXmlText(node->GetText().View()))
        return false;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        if (!HoldsOnlyXmlText(node->GetChildAt(i)))
            return false;
    }
    return true;
}

UINT NodeListFormat()
{
    // The function-local static registers the format once, on first use, and every later call
    // returns the same id.
    static const UINT format = RegisterClipboardFormat(kNodeListClipboardFormatName);
    return format;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Record images

EditPropertiesImage EditPropertiesToImage(const CEditProperties& record, const LAYOUT_SPARE_FIELDS& spare)
{
    EditPropertiesImage image{};
    ImageWriter w(image);
    WriteProperties(w, record, spare);
    return image;
}

bool EditPropertiesFromImage(std::span<const BYTE, kEditPropertiesImageSize> image, CEditProperties& record,
                             LAYOUT_SPARE_FIELDS& spare)
{
    ImageReader r(image);
    return ReadProperties(r, record, spare);
}

EditLineImage EditLineToImage(const EDIT_LINE& line)
{
    EditLineImage image{};
    ImageWriter w(image);
    // The line passes as its layout base; its own spare ints and second metrics are packed as the
    // spare fields.
    WriteProperties(w, line, LAYOUT_SPARE_FIELDS{{line.m_extra[0], line.m_extra[1]}, line.m_tm2});
    // LineFields takes a non-const reference, so a copy of the const line is read from.
    EDIT_LINE copy = line;
    for (const int32_t* field : LineFields(copy))
        w.Int(*field);
    return image;
}

bool EditLineFromImage(std::span<const BYTE, kEditLineImageSize> image, EDIT_LINE& line)
{
    ImageReader r(image);
    LAYOUT_SPARE_FIELDS spare;
    // A false result is held while the line's own fields are still read, so the image is always
    // read to the end.
    const bool ok = ReadProperties(r, line, spare);
    line.m_extra[0] = spare.extra[0];
    line.m_extra[1] = spare.extra[1];
    line.m_tm2 = spare.tm2;
    for (int32_t* field : LineFields(line))
        *field = r.Int();
    return ok;
}

LogFontImage LogFontToImage(const LOGFONTA& font)
{
    LogFontImage image{};
    ImageWriter w(image);
    WriteLogFont(w, font);
    return image;
}

bool LogFontFromImage(std::span<const BYTE, kLogFontImageSize> image, LOGFONTA& font)
{
    ImageReader r(image);
    return ReadLogFont(r, font);
}

void WriteFaceBytes(CArchive& ar, const char (&face)[LF_FACESIZE])
{
    ar.Write(face, LF_FACESIZE);
}

void ReadFaceBytes(CArchive& ar, char (&face)[LF_FACESIZE])
{
    char bytes[LF_FACESIZE];
    // Reading into a temporary leaves face untouched when the bytes are refused.
    ar.ReadExact(bytes, LF_FACESIZE);
    if (!FaceIsTerminated(bytes))
        ar.ThrowException(CArchiveException::genericException);
    std::memcpy(face, bytes, LF_FACESIZE);
}

// ---------------------------------------------------------------------------------------------
// Stream forms

void CEditNode::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The store order here (layout, font, colour, border, margin byte, alignment, dimension,
        // character, numbering, overhangs, base) is the order ReadNodeFields reads.
        WriteImageBlock(ar, EditPropertiesToImage(*this, LayoutSpare()));
        WriteFontRecord(ar, FontRecord());
        WriteColorRecord(ar, *this);
        WriteBorderRecord(ar, BorderRecord());
        // Only the low byte of m_alignReserved goes into this block.
        const BYTE inlineMargin = static_cast<BYTE>(m_alignReserved);
        ar.WriteBlock(&inlineMargin, 1);
        WriteIntBlock<2>(ar, {m_alignReserved, m_scriptPosition});
        WriteIntBlock<2>(ar, {m_areaWidth, m_areaHeight});
        WriteIntBlock<7>(ar, {CharacterRecord().m_charReserved1, CharacterRecord().m_letterSpacing, CharacterRecord().m_charReserved2, CharacterRecord().m_underlineWidth,
                              CharacterRecord().m_lineThroughWidth, CharacterRecord().m_underlineStyle, CharacterRecord().m_lineThroughStyle});
        ar << int32_t(Numbering().m_renbanForce) << int32_t(Numbering().m_renbanType);
        WriteFaceBytes(ar, Numbering().m_renbanFace);
        ar << int32_t(Numbering().m_renbanSize);
        CStringW label = Numbering().m_renbanString;
        label.Serialize(ar);
        ar << int32_t(LeftOverhang()) << int32_t(RightOverhang());
        CQNXMLNode::Serialize(ar);
        return;
    }
    auto fields = std::make_unique<NODE_FIELDS>();
    ReadNodeFields(ar, *fields);
    // The base part is read before anything is applied, so a throw there also leaves this node's
    // fields unchanged.
    CQNXMLNode::Serialize(ar);
    // Everything is read; from here on nothing fails.
    static_cast<CEditProperties&>(*this) = fields->layout;
    SetLayoutSpare(fields->spare);
    SetFontRecord(fields->font);
    static_cast<CColorRelatedProperties&>(*this) = fields->color;
    SetBorderRecord(fields->border);
    static_cast<CAreaAlignmentProperties&>(*this) = fields->alignment;
    static_cast<CAreaDimensionProperties&>(*this) = fields->dimension;
    SetCharacterRecord(fields->character);
    // The current numbering is copied, its streamed fields are replaced, and the whole is set back
    // at once.
    CKasenRenbanProperties numbering = Numbering();
    numbering.m_renbanForce = fields->force;
    numbering.m_renbanType = fields->type;
    std::memcpy(numbering.m_renbanFace, fields->face, LF_FACESIZE);
    numbering.m_renbanSize = fields->labelSize;
    numbering.m_renbanString = std::move(fields->label);
    SetNumbering(numbering);
    SetLeftOverhang(fields->leftOverhang);
    SetRightOverhang(fields->rightOverhang);
}

void CEditChar::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << int32_t(m_state);
        WriteLogFontBlock(ar, m_lf);
        WriteFontRecord(ar, FontRecord());
        WriteColorRecord(ar, *this);
        WriteBorderRecord(ar, BorderRecord());
        CEditNode::Serialize(ar);
        return;
    }
    // The font, colour and border records stand again in the node part, whose copies are the
    // ones kept; these are checked and dropped.
    int32_t state = 0;
    // The state is stored as an int but must fit a signed byte, otherwise the read throws.
    ar >> state;
    if (state != int8_t(state))
        ar.ThrowException(CArchiveException::genericException);
    LOGFONTA font{};
    // These records are read and checked for termination and bounds; a bad one throws even though
    // the copies are dropped.
    ReadLogFontBlock(ar, font);
    CFontProperties fontRecord;
    ReadFontRecord(ar, fontRecord);
    CColorRelatedProperties color;
    ReadColorRecord(ar, color);
    CBorderPaddingBackgroundProperties border;
    ReadBorderRecord(ar, border);
    CEditNode::Serialize(ar);
    // The state is applied only after the node part has been read successfully.
    m_state = state;
}

void CEditCR::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        WriteIntBlock<4>(ar, {m_lineReserved1, m_lineSpacing, m_lineReserved2, m_textAlign});
        CEditChar::Serialize(ar);
        return;
    }
    // The line block precedes the character part in the stream, but it is applied only after that
    // part is read.
    const auto line = ReadIntBlock<4>(ar);
    CEditChar::Serialize(ar);
    m_lineReserved1 = line[0];
    m_lineSpacing = line[1];
    m_lineReserved2 = line[2];
    m_textAlign = line[3];
}

void CEditContainer::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        WriteIntBlock<4>(ar, {m_marginLeft, m_marginTop, m_marginRight, m_marginBottom});
        WriteIntBlock<4>(ar, {m_lineReserved1, m_lineSpacing, m_lineReserved2, m_textAlign});
        // The box count is an int32; a null box is stored with zero lines.
        ar << int32_t(m_boxes.size());
        for (const auto& box : m_boxes) {
            const int count = box != nullptr ? box->GetLineCount() : 0;
            ar.WriteCount(static_cast<DWORD>(count));
            // Lines go as raw images, without a block length.
            for (int i = 0; i < count; ++i) {
                const EditLineImage image = EditLineToImage(box->GetLine(i));
                ar.Write(image.data(), image.size());
            }
        }
        CEditNode::Serialize(ar);
        return;
    }
    const auto margins = ReadIntBlock<4>(ar);
    const auto line = ReadIntBlock<4>(ar);
    int32_t boxCount = 0;
    ar >> boxCount;
    // A box takes at least its two-byte line count.
    if (boxCount < 0 || static_cast<uint64_t>(boxCount) * 2 > ar.BytesLeft())
        ar.ThrowException(CArchiveException::genericException);
    std::vector<std::unique_ptr<CEditBox>> boxes;
    boxes.reserve(static_cast<size_t>(boxCount));
    // Lines are measures: where one lies past its bounds, the container reads without boxes and
    // splits its lines anew when measured.
    bool linesWithin = true;
    for (int32_t b = 0; b < boxCount; ++b) {
        const DWORD lineCount = ar.ReadCount();
        // Before any line is read, lineCount whole line images must remain in the stream.
        ar.CheckAvailable(uint64_t(lineCount) * kEditLineImageSize);
        auto box = std::make_unique<CEditBox>();
        for (DWORD i = 0; i < lineCount; ++i) {
            EditLineImage image{};
            ar.ReadExact(image.data(), image.size());
            EDIT_LINE record;
            if (!EditLineFromImage(image, record))
                ar.ThrowException(CArchiveException::genericException);
            // StreamedLayoutWithin runs first for every line, so its throwing checks apply to each
            // one. Once linesWithin is false it stays false, yet the remaining lines are still
            // read to consume the stream.
            linesWithin =
                StreamedLayoutWithin(ar, record, LAYOUT_SPARE_FIELDS{{record.m_extra[0], record.m_extra[1]}, record.m_tm2}) &&
                StreamedValuesWithin({record.m_aboveAxis, record.m_belowAxis, record.m_descent, record.m_indent,
                                      record.m_slack, record.m_maxFontSize}) &&
                StreamedValuesWithin({record.m_first, record.m_last, record.m_count, record.m_textCount,
                                      record.m_spaces},
                                     kMaxStreamedPosition) &&
                linesWithin;
            box->SetLineAtGrow(static_cast<int>(i), record);
        }
        boxes.push_back(std::move(box));
    }
    if (!linesWithin)
        boxes.clear();
    CEditNode::Serialize(ar);
    m_marginLeft = margins[0];
    m_marginTop = margins[1];
    m_marginRight = margins[2];
    m_marginBottom = margins[3];
    m_lineReserved1 = line[0];
    m_lineSpacing = line[1];
    m_lineReserved2 = line[2];
    m_textAlign = line[3];
    m_boxes = std::move(boxes);
}

// ---------------------------------------------------------------------------------------------
// Class sets

void RegisterNodeClasses(CRuntimeClassRegistry& registry, NODE_PROGRAM program)
{
    // Base classes come first, then the node classes both programs share. The inline classes
    // depend on the program, and the problem editor also gets its own editor classes.
    RegisterBaseClasses(registry);
    for (const CRuntimeClass* runtimeClass :
         {RUNTIME_CLASS(CEditNode), RUNTIME_CLASS(CEditChar), RUNTIME_CLASS(CEditCR), RUNTIME_CLASS(CEditContainer),
          RUNTIME_CLASS(CEditSentence), RUNTIME_CLASS(CEditPrint), RUNTIME_CLASS(CEditKimeiran),
          RUNTIME_CLASS(CEditGai), RUNTIME_CLASS(CEditKaiPage)})
        registry.Add(runtimeClass);
    RegisterInlineNodeClasses(registry, program == NODE_PROGRAM::ProblemEditor);
    if (program == NODE_PROGRAM::ProblemEditor) {
        for (const CRuntimeClass* runtimeClass : {RUNTIME_CLASS(CEditEdit), RUNTIME_CLASS(CEditDmonno),
                                                  RUNTIME_CLASS(CEditMonno), RUNTIME_CLASS(CEditHaiten),
                                                  RUNTIME_CLASS(CEditObject)})
            registry.Add(runtimeClass);
    }
}

// ---------------------------------------------------------------------------------------------
// Bounds

bool StreamedValuesWithin(std::initializer_list<int32_t> values, int32_t bound)
{
    // The range is inclusive and symmetric: a bound of 10 accepts -10 through 10.
    return std::all_of(values.begin(), values.end(),
                       [bound](int32_t value) { return value >= -bound && value <= bound; });
}

void CheckStreamedValues(CArchive& ar, std::initializer_list<int32_t> values, int32_t bound)
{
    if (!StreamedValuesWithin(values, bound))
        ar.ThrowException(CArchiveException::genericException);
}

// A measure past the default bound becomes 0 instead of throwing.
int32_t StreamedMeasure(int32_t value) { return StreamedValuesWithin({value}) ? value : 0; }

void CheckStreamedTexts(CArchive& ar, const CEditNode& node)
{
    if (!OwnTextsAreXmlText(node))
        ar.ThrowException(CArchiveException::genericException);
}

void CheckStreamedGrid(CArchive& ar, int32_t rows, int32_t columns)
{
    // The product is taken in 64 bits, so 50000 rows by 50000 columns (2.5e9) cannot wrap an int32
    // before it is compared.
    if (rows < 0 || columns < 0 || int64_t{rows} * columns > kMaxStreamedSize)
        ar.ThrowException(CArchiveException::genericException);
}

// ---------------------------------------------------------------------------------------------
// Node lists

void WriteNodeList(CArchive& ar, std::span<CEditNode* const> nodes)
{
    // The framework writes lists of CObject pointers, so the node pointers are converted first.
    std::vector<const CObject*> objects(nodes.begin(), nodes.end());
    ar.WriteObjectList(objects);
}

std::vector<std::unique_ptr<CEditNode>> ReadNodeList(CArchive& ar)
{
    std::vector<std::unique_ptr<CObject>> objects = ar.ReadNewObjectList(RUNTIME_CLASS(CEditNode));
    std::vector<std::unique_ptr<CEditNode>> nodes;
    nodes.reserve(objects.size());
    for (auto& object : objects) {
        auto* node = dynamic_cast<CEditNode*>(object.get());
        // Any object that is not an editing node, holds a non-editing node below it, or carries
        // text the print file cannot hold makes the whole list throw. Objects not yet moved are
        // freed by objects, and those already moved by nodes.
        if (node == nullptr || !IsEditingSubtree(node) || !HoldsOnlyXmlText(node))
            ar.ThrowException(CArchiveException::genericException);
        // reserve above means emplace_back never allocates here, so a released pointer cannot be
        // lost between these two lines.
        object.release();
        nodes.emplace_back(node);
    }
    return nodes;
}

std::vector<BYTE> NodeListToBytes(std::span<CEditNode* const> nodes)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    WriteNodeList(ar, nodes);
    // Close completes the archive's writes into the memory file before its bytes are detached.
    ar.Close();
    return file.Detach();
}

std::vector<std::unique_ptr<CEditNode>> NodeListFromBytes(std::span<const BYTE> bytes,
                                                           const CRuntimeClassRegistry* registry)
{
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load, registry);
    return ReadNodeList(ar);
}

bool CopyNodesToClipboard(std::span<CEditNode* const> nodes)
{
    try {
        const std::vector<BYTE> bytes = NodeListToBytes(nodes);
        // Archive and allocation failures while writing become false; nothing is placed on the
        // clipboard then.
        return SetClipboardData(NodeListFormat(), bytes);
    } catch (const CArchiveException&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool ClipboardHasNodeList()
{
    return IsClipboardFormatAvailable(NodeListFormat());
}

std::vector<std::unique_ptr<CEditNode>> PasteNodesFromClipboard(const CRuntimeClassRegistry* registry)
{
    std::vector<BYTE> bytes;
    // Missing clipboard data gives an empty list. Read errors from NodeListFromBytes are not
    // caught here and reach the caller.
    if (!GetClipboardData(NodeListFormat(), bytes))
        return {};
    return NodeListFromBytes(bytes, registry);
}

// ---------------------------------------------------------------------------------------------
// The framework's narrow-string form: a length of one byte, or 0xFF and two bytes, or 0xFF,
// 0xFFFF and four bytes; then the bytes.
void WriteNarrowString(CArchive& ar, const std::string& text)
{
    const size_t length = text.size();
    // A length of 10 is written as 0A. A length of 300 is written as FF 2C 01. A length of 70000
    // is written as FF FF FF followed by four bytes. Lengths from 0xFFFE upward take the four-byte
    // form, so 0xFFFE is never written as a two-byte length.
    if (length < 0xFF) {
        ar << static_cast<BYTE>(length);
    } else if (length < 0xFFFE) {
        ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
    } else {
        ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(length);
    }
    ar.Write(text.data(), length);
}

std::string ReadNarrowString(CArchive& ar)
{
    BYTE shortLength = 0;
    ar >> shortLength;
    uint64_t length = shortLength;
    // 0xFF is the escape to a two-byte length; any smaller byte is the length itself.
    if (shortLength == 0xFF) {
        WORD wordLength = 0;
        ar >> wordLength;
        length = wordLength;
        if (wordLength == 0xFFFE) {
            // A wide string's marker: not the form of a path.
            ar.ThrowException(CArchiveException::genericException);
        }
        if (wordLength == 0xFFFF) {
            DWORD longLength = 0;
            ar >> longLength;
            length = longLength;
        }
    }
    // The stream must still hold length bytes before the string is allocated.
    ar.CheckAvailable(length);
    std::string text(static_cast<size_t>(length), '\0');
    ar.ReadExact(text.data(), text.size());
    return text;
}
