#include "platform/gdi_qt_text.h"

#include "platform/gdi.h"
#include "platform/vertical_face.h"

#include <QFont>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPainter>
#include <QPen>
#include <QRawFont>
#include <QString>

#include <hb.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

namespace qttext {

namespace {

// Pixel size at which a font's design metrics are read; every other size scales from it.
constexpr double kReferenceSize = 1000.0;
// Pixel size of the em when a font asks for none (lfHeight 0): a 16-pixel cell.
constexpr double kDefaultCell = 16.0;
// Largest em and horizontal stretch drawn: a description asking for more gets these.
constexpr double kMaxEm = 16384.0;
constexpr double kMaxStretch = 64.0;

uint16_t Be16(const QByteArray& table, int offset)
{
    if (offset + 2 > table.size())
        return 0;
    return static_cast<uint16_t>((uint8_t(table[offset]) << 8) | uint8_t(table[offset + 1]));
}

// The font at a pixel size, from the sizes made before; the sizes start again when many.
QRawFont SizedFont(std::map<int, QRawFont>& sized, const QRawFont& font, double pixelSize)
{
    const int key = static_cast<int>(std::lround(pixelSize * 64));
    auto it = sized.find(key);
    if (it != sized.end())
        return it->second;
    if (sized.size() >= 24)
        sized.clear();
    QRawFont copy = font;
    copy.setPixelSize(key / 64.0);
    sized.emplace(key, copy);
    return copy;
}

} // namespace

struct Glyph {
    quint32 index = 0;
    double advance = 0;  // in ems
};

// One glyph of a run shaped top to bottom, in font units; `cluster` is the index of the
// character it came from within the run.
struct VerticalGlyph {
    quint32 index = 0;
    unsigned cluster = 0;
    int xOffset = 0;
    int yOffset = 0;
    int yAdvance = 0;
};

struct Face {
    std::string key;
    std::string file;  // the font file and the face's index in it
    int index = 0;
    QRawFont reference;
    // The same font as Qt's font database knows it, by its file: printers and PDFs embed it and
    // write the glyphs as text. Invalid when the database gives another font for the family.
    QRawFont drawing;
    int unitsPerEm = 1000;
    // In ems, as the system's text metrics give them.
    double ascent = 0.88;
    double descent = 0.12;
    double leading = 0;
    double averageWidth = 0.5;
    double maxWidth = 1;
    hb_face_t* hbFace = nullptr;
    hb_font_t* hbFont = nullptr;
    std::unordered_map<char32_t, Glyph> glyphs;
    // The ink box of a glyph at the reference size, by its index: measuring a long formula asks
    // for the same few glyphs over and over, and loading an outline is dear.
    std::unordered_map<quint32, QRectF> inks;
    std::unordered_map<char32_t, bool> verticalForms;
    // Whether a character stands upright in vertical lines, by the character.
    std::unordered_map<char32_t, bool> upright;
    // Runs of upright characters shaped top to bottom, by their characters: the shaping depends
    // on nothing else, so a repaint shapes no run it has shaped before. Emptied when full.
    std::unordered_map<std::u32string, std::vector<VerticalGlyph>> verticalRuns;
    std::map<int, QRawFont> sized;
    // The vertical face a PDF draws vertical forms in (see vertical_face.h), made when first asked
    // for; null when it cannot be made.
    std::unique_ptr<RemappedFace> vertical;
    bool verticalTried = false;
    std::map<int, QRawFont> verticalSized;
    // The characters whose glyph an earlier character shares, read when first asked for, and the
    // shared-glyph face a PDF draws them in (see vertical_face.h), made when first drawn.
    std::vector<CharacterGlyph> sharedGlyphs;
    bool sharedGlyphsRead = false;
    std::unique_ptr<RemappedFace> shared;
    bool sharedTried = false;
    std::map<int, QRawFont> sharedSized;

    ~Face()
    {
        if (hbFont)
            hb_font_destroy(hbFont);
        if (hbFace)
            hb_face_destroy(hbFace);
    }

    // The glyph of a character; index 0 when the font has none.
    Glyph GlyphOf(char32_t c)
    {
        auto it = glyphs.find(c);
        if (it != glyphs.end())
            return it->second;
        Glyph g;
        QChar units[2];
        int count = 1;
        if (c >= 0x10000) {
            units[0] = QChar::highSurrogate(c);
            units[1] = QChar::lowSurrogate(c);
            count = 2;
        } else {
            units[0] = QChar(static_cast<char16_t>(c));
        }
        quint32 indexes[2] = {0, 0};
        int numGlyphs = 2;
        if (reference.glyphIndexesForChars(units, count, indexes, &numGlyphs) && numGlyphs >= 1 && indexes[0] != 0) {
            g.index = indexes[0];
            QPointF advance;
            if (reference.advancesForGlyphIndexes(&g.index, &advance, 1, QRawFont::UseDesignMetrics))
                g.advance = advance.x() / kReferenceSize;
        }
        glyphs.emplace(c, g);
        return g;
    }

    QRectF InkOf(quint32 index)
    {
        auto it = inks.find(index);
        if (it != inks.end())
            return it->second;
        const QRectF ink = reference.boundingRect(index);
        inks.emplace(index, ink);
        return ink;
    }

    QRawFont AtSize(double pixelSize) { return SizedFont(sized, drawing.isValid() ? drawing : reference, pixelSize); }

    // The vertical face, only for a face that a PDF gets as text (one the font database knows by
    // its file); null when there is none.
    const RemappedFace* Vertical()
    {
        if (!verticalTried) {
            verticalTried = true;
            if (drawing.isValid() && hbFace)
                vertical = MakeVerticalFace(hbFace, file, index, drawing.familyName());
        }
        return vertical.get();
    }
    QRawFont VerticalAtSize(double pixelSize) { return SizedFont(verticalSized, vertical->font, pixelSize); }

    // Whether an earlier character maps to the character's glyph too, so that a PDF would give the
    // glyph that character.
    bool SharesGlyph(char32_t c)
    {
        if (!sharedGlyphsRead) {
            sharedGlyphsRead = true;
            sharedGlyphs = SharedGlyphMap(hbFace);
        }
        return MappedGlyph(sharedGlyphs, c) != 0;
    }
    // The font a PDF draws those characters' glyphs in at the pixel size: the shared-glyph face, or
    // the face itself when that cannot be made.
    QRawFont SharedGlyphsAtSize(double pixelSize)
    {
        if (!sharedTried) {
            sharedTried = true;
            if (drawing.isValid() && hbFace)
                shared = MakeSharedGlyphFace(hbFace, file, index, drawing.familyName());
        }
        return shared ? SizedFont(sharedSized, shared->font, pixelSize) : AtSize(pixelSize);
    }

    // Whether the font has a vertical form of the character (its 'vert' feature changes it).
    bool HasVerticalForm(char32_t c)
    {
        auto it = verticalForms.find(c);
        if (it != verticalForms.end())
            return it->second;
        bool vertical = false;
        const Glyph plain = GlyphOf(c);
        if (hbFont && plain.index != 0) {
            hb_buffer_t* buffer = hb_buffer_create();
            hb_buffer_add(buffer, c, 0);
            hb_buffer_set_content_type(buffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
            hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(hbFont, buffer, nullptr, 0);
            unsigned count = 0;
            hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
            vertical = count == 1 && info[0].codepoint != plain.index;
            hb_buffer_destroy(buffer);
        }
        verticalForms.emplace(c, vertical);
        return vertical;
    }

    // Whether the character stands upright in a vertical line: what Unicode sets upright
    // (UAX #50), and brackets, the long vowel mark and the like when the font has their
    // vertical forms; without one they turn with the line.
    bool IsUpright(char32_t c)
    {
        if (const auto it = upright.find(c); it != upright.end())
            return it->second;
        bool stands = false;
        switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_VERTICAL_ORIENTATION)) {
        case U_VO_UPRIGHT:
        case U_VO_TRANSFORMED_UPRIGHT:
            stands = true;
            break;
        case U_VO_TRANSFORMED_ROTATED:
            stands = HasVerticalForm(c);
            break;
        default:
            break;
        }
        upright.emplace(c, stands);
        return stands;
    }

    // The glyphs of a run of upright characters shaped top to bottom (the font's vertical forms
    // applied), shaped once for each run of characters. Null without a HarfBuzz font.
    const std::vector<VerticalGlyph>* ShapeVertical(std::u32string chars)
    {
        if (!hbFont)
            return nullptr;
        if (const auto it = verticalRuns.find(chars); it != verticalRuns.end())
            return &it->second;
        const ShapedRun run = ShapeTopToBottom(hbFont, chars);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(run.get(), &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(run.get(), &count);
        std::vector<VerticalGlyph> shaped(count);
        for (unsigned g = 0; g < count; ++g)
            shaped[g] = VerticalGlyph{info[g].codepoint, info[g].cluster, pos[g].x_offset, pos[g].y_offset,
                                      pos[g].y_advance};
        if (verticalRuns.size() >= kMaxVerticalRuns)
            verticalRuns.clear();
        return &verticalRuns.emplace(std::move(chars), std::move(shaped)).first->second;
    }

    static constexpr size_t kMaxVerticalRuns = 4096;
};

namespace {

struct Cache {
    std::map<std::string, std::shared_ptr<Face>> faces;
    // Fonts set up before, by the bytes of their description and the two scales: the same key
    // always resolves to the same face at the same sizes while the faces stay loaded.
    std::unordered_map<std::string, std::shared_ptr<const FontSetup>> setups;
    // The font asked for last, which measuring a run of characters asks for again at once.
    std::string lastKey;
    std::shared_ptr<const FontSetup> last;
    std::vector<std::shared_ptr<Face>> fallbacks;
    bool fallbacksLoaded = false;
    // How many texts the fonts keep laid out (see FontSetup::layouts).
    size_t laidTexts = 0;
};

Cache& TheCache()
{
    static Cache* cache = new Cache;
    return *cache;
}

// The tables that tell a face of a font file from any other: its header and glyph count, and the
// weight, width and slant it declares.
struct FaceTables {
    QByteArray head;
    QByteArray maxp;
    QByteArray os2;

    bool BelongTo(const QRawFont& font) const
    {
        return font.isValid() && font.fontTable("head") == head && font.fontTable("maxp") == maxp;
    }
};

QByteArray FileTable(const std::string& file, int index, const char* tag)
{
    const std::string bytes = ReadFontFileTable(file, index, tag);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

FaceTables FileFaceTables(const std::string& file, int index)
{
    return FaceTables{FileTable(file, index, "head"), FileTable(file, index, "maxp"), FileTable(file, index, "OS/2")};
}

// The description that picks the face out of its family in Qt's font database: the family with
// the face's own weight, width and slant, from its OS/2 table, or from its header's style bits
// when it has none. The family alone names its regular member, never a bold or italic file.
QFont FaceDescription(const std::string& family, const FaceTables& tables)
{
    QFont font(QString::fromStdString(family));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoFontMerging);
    const QByteArray& os2 = tables.os2;
    if (os2.size() >= 64) {
        // Qt's stretches of the width classes 1 (ultra-condensed) to 9 (ultra-expanded).
        static constexpr int kStretches[] = {50, 62, 75, 87, 100, 112, 125, 150, 200};
        font.setWeight(QFont::Weight(std::clamp<int>(Be16(os2, 4), 1, 1000)));
        font.setStretch(kStretches[std::clamp<int>(Be16(os2, 6), 1, 9) - 1]);
        // fsSelection: italic (bit 0) or oblique (bit 9).
        const uint16_t selection = Be16(os2, 62);
        font.setStyle((selection & 0x0001)   ? QFont::StyleItalic
                      : (selection & 0x0200) ? QFont::StyleOblique
                                             : QFont::StyleNormal);
    } else {
        const uint16_t macStyle = Be16(tables.head, 44);
        font.setWeight((macStyle & 0x0001) ? QFont::Bold : QFont::Normal);
        font.setItalic((macStyle & 0x0002) != 0);
    }
    return font;
}

// The face as Qt's font database gives it, when it is the very face of the file; an invalid font
// otherwise. A font loaded from bytes has no file name, and a PDF then gets each glyph as an
// outline instead of text.
QRawFont DatabaseFont(const std::string& family, const FaceTables& tables)
{
    if (family.empty() || tables.head.isEmpty())
        return QRawFont();
    QRawFont known = QRawFont::fromFont(FaceDescription(family, tables));
    if (!tables.BelongTo(known))
        return QRawFont();
    known.setPixelSize(kReferenceSize);
    return known;
}

std::shared_ptr<Face> LoadFace(const std::string& file, int index, const std::string& family)
{
    const std::string key = file + '#' + std::to_string(index);
    Cache& cache = TheCache();
    if (const auto it = cache.faces.find(key); it != cache.faces.end())
        return it->second;
    auto face = std::make_shared<Face>();
    face->key = key;
    face->file = file;
    face->index = index;
    // The database's font reads the file as it needs it, where a font made from the path holds a
    // copy of the whole file: it serves for both when it is the very face of the file.
    face->drawing = DatabaseFont(family, FileFaceTables(file, index));
    if (face->drawing.isValid()) {
        face->reference = face->drawing;
    } else if (index == 0) {
        face->reference = QRawFont(QString::fromStdString(file), kReferenceSize, QFont::PreferNoHinting);
    } else {
        // A face inside a collection that the database does not give: Qt's own font matching
        // picks one by family.
        QFont font(QString::fromStdString(family));
        font.setHintingPreference(QFont::PreferNoHinting);
        face->reference = QRawFont::fromFont(font);
        face->reference.setPixelSize(kReferenceSize);
    }
    if (!face->reference.isValid()) {
        cache.faces.emplace(key, nullptr);
        return nullptr;
    }
    face->unitsPerEm = std::max(16, static_cast<int>(face->reference.unitsPerEm()));
    const double upem = face->unitsPerEm;
    face->ascent = face->reference.ascent() / kReferenceSize;
    face->descent = face->reference.descent() / kReferenceSize;
    const QByteArray os2 = face->reference.fontTable("OS/2");
    if (os2.size() >= 78) {
        const double winAscent = Be16(os2, 74) / upem;
        const double winDescent = Be16(os2, 76) / upem;
        if (winAscent + winDescent > 0) {
            face->ascent = winAscent;
            face->descent = winDescent;
        }
    }
    const QByteArray hhea = face->reference.fontTable("hhea");
    if (hhea.size() >= 10) {
        const double lineHeight = (int16_t(Be16(hhea, 4)) - int16_t(Be16(hhea, 6)) + int16_t(Be16(hhea, 8))) / upem;
        face->leading = std::max(0.0, lineHeight - face->ascent - face->descent);
    }
    // The average width is that of "x", as the system's fonts give it.
    const Glyph x = face->GlyphOf(U'x');
    face->averageWidth = x.index != 0 ? x.advance : face->reference.averageCharWidth() / kReferenceSize;
    face->maxWidth = face->reference.maxCharWidth() / kReferenceSize;
    if (hb_blob_t* blob = hb_blob_create_from_file(file.c_str())) {
        face->hbFace = hb_face_create(blob, static_cast<unsigned>(index));
        hb_blob_destroy(blob);
        face->hbFont = hb_font_create(face->hbFace);
        hb_font_set_scale(face->hbFont, face->unitsPerEm, face->unitsPerEm);
    }
    cache.faces.emplace(key, face);
    return face;
}

const std::vector<std::shared_ptr<Face>>& Fallbacks()
{
    Cache& cache = TheCache();
    if (!cache.fallbacksLoaded) {
        cache.fallbacksLoaded = true;
        for (const ResolvedFont& font : FallbackFonts())
            if (auto face = LoadFace(font.file, font.index, font.family))
                cache.fallbacks.push_back(face);
    }
    return cache.fallbacks;
}

// One character of a text: the face and glyph that draw it.
struct Item {
    Face* face = nullptr;
    Glyph glyph;
    char32_t c = 0;
    size_t unit = 0;   // index of its first unit
    size_t units = 1;  // 1, or 2 for a surrogate pair
};

// Calls visit with each character of the text in turn.
template <class Visit>
void ForEachItem(const FontSetup& setup, std::u16string_view text, Visit visit)
{
    for (size_t i = 0; i < text.size();) {
        Item item;
        item.unit = i;
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            item.units = 2;
        }
        i += item.units;
        if (setup.resolved.gaiji && c < 0x10000)
            c = GaijiShownChar(static_cast<char16_t>(c));
        item.c = c;
        item.face = setup.face.get();
        item.glyph = item.face->GlyphOf(c);
        if (item.glyph.index == 0 && c > 0x20) {
            for (const auto& fallback : Fallbacks()) {
                const Glyph g = fallback->GlyphOf(c);
                if (g.index != 0) {
                    item.face = fallback.get();
                    item.glyph = g;
                    break;
                }
            }
        }
        visit(item);
    }
}

std::vector<Item> Itemize(const FontSetup& setup, std::u16string_view text)
{
    std::vector<Item> items;
    ForEachItem(setup, text, [&items](const Item& item) { items.push_back(item); });
    return items;
}

// A character's advance in device pixels.
double AdvanceOf(const FontSetup& setup, const Item& item)
{
    return item.glyph.advance * setup.em * setup.stretch;
}

// The painter's transform set only when it changes: a PDF writes each change into the page.
void SetTransform(QPainter& painter, const QTransform& transform)
{
    if (painter.worldTransform() != transform)
        painter.setWorldTransform(transform);
}

// The outlines of a run's glyphs at their places, as one shape.
QPainterPath GlyphOutlines(const QGlyphRun& run)
{
    const QRawFont font = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    QPainterPath outlines;
    outlines.setFillRule(Qt::WindingFill);
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
        QPainterPath glyph = font.pathForGlyph(glyphs[i]);
        glyph.translate(positions[i]);
        outlines.addPath(glyph);
    }
    return outlines;
}

// A glyph run drawn through the transform; a synthetic bold draws it again a little along. Where
// the device keeps text (a PDF), that second drawing fills the glyphs' outlines instead, which
// gives the same ink while the page's text holds each character once.
void DrawGlyphs(QPainter& painter, const QGlyphRun& run, const QTransform& transform, bool bold, double boldShift,
                bool textLayer)
{
    SetTransform(painter, transform);
    painter.drawGlyphRun(QPointF(0, 0), run);
    if (!bold)
        return;
    SetTransform(painter, QTransform::fromTranslate(boldShift, 0) * transform);
    if (textLayer)
        painter.fillPath(GlyphOutlines(run), painter.pen().brush());
    else
        painter.drawGlyphRun(QPointF(0, 0), run);
}

QGlyphRun MakeRun(Face* face, double em, const std::vector<quint32>& glyphs, const std::vector<QPointF>& positions)
{
    QGlyphRun run;
    run.setRawFont(face->AtSize(em));
    run.setGlyphIndexes(QList<quint32>(glyphs.begin(), glyphs.end()));
    run.setPositions(QList<QPointF>(positions.begin(), positions.end()));
    return run;
}

// The glyphs given (kept by the caller while drawing) drawn in the run's font at their places.
void DrawRawGlyphs(QPainter& painter, QGlyphRun& run, const quint32* glyphs, const QPointF* positions, size_t count,
                   bool bold, double boldShift, bool textLayer)
{
    run.setRawData(glyphs, positions, static_cast<int>(count));
    DrawGlyphs(painter, run, QTransform(), bold, boldShift, textLayer);
}

// One glyph drawn without ink (fully transparent) at a point in device pixels: it takes no room
// on the page and only gives a PDF's text its character.
void DrawUnseenGlyph(QPainter& painter, QGlyphRun& run, const quint32& glyph, const QPointF& point)
{
    const QPen pen = painter.pen();
    painter.setPen(QColor(0, 0, 0, 0));
    DrawRawGlyphs(painter, run, &glyph, &point, 1, false, 0, true);
    painter.setPen(pen);
}

// The pen text is drawn with: text takes only the pen's colour, so a solid pen of that colour
// already set (a shape's) serves, and a PDF is not given a change of state for nothing.
void SetTextPen(QPainter& painter, const QColor& color)
{
    const QPen& pen = painter.pen();
    if (pen.style() != Qt::NoPen && pen.brush().style() == Qt::SolidPattern && pen.color() == color)
        return;
    painter.setPen(color);
}

} // namespace

// One run of a laid-out text: glyphs of one face, along the line or upright.
struct LaidRun {
    Face* face = nullptr;
    bool upright = false;
    // Along the line: the glyphs at their places in the line's glyph space, ready to draw, and
    // whether their characters share their glyphs with earlier ones (a PDF draws them in the
    // face's shared-glyph face; a run holds only such characters or none).
    QGlyphRun glyphs;
    bool sharedGlyphs = false;
    // Upright: each glyph shaped (index 0 draws nothing), its point in the text's frame and the
    // offset across added once mapped, and the character's own glyph that follows it unseen in a
    // PDF (0: none); and whether the glyph that gives a PDF the character (the unseen one, or else
    // the glyph itself when it is the character's own) is one an earlier character shares.
    std::vector<quint32> indexes;
    std::vector<QPointF> points;
    std::vector<double> shifts;
    std::vector<quint32> unseen;
    std::vector<bool> sharedCarrier;
    // When each of the run's characters gives one glyph: the character of each glyph, for drawing
    // the run in the face's vertical face; empty otherwise.
    std::vector<char32_t> chars;
    bool hasVerticalForms = false;  // some character is drawn in its vertical form
    // Whether the vertical face maps each character to its very glyph (-1: not asked yet).
    mutable int inVerticalFace = -1;
};

// A text laid out in its font with its advances and alignment, in its frame at the origin.
struct LaidText {
    double width = 0;
    double x0 = 0;        // where the first cell starts along the line
    double baseline = 0;  // across the line
    std::vector<LaidRun> runs;
};

struct TextLayouts {
    // By the text's units, the advances' bytes (when given) and the alignment.
    std::unordered_map<std::u16string, LaidText> texts;
    std::u16string key;  // the key being looked up, kept for its storage
};

namespace {

constexpr size_t kMaxLaidTexts = 8192;

LaidText LayOut(const FontSetup& setup, std::u16string_view text, const std::vector<double>& given, unsigned align)
{
    LaidText laid;
    const std::vector<Item> items = Itemize(setup, text);
    std::vector<double> advances = given;
    if (advances.size() != text.size()) {
        advances.assign(text.size(), 0.0);
        for (const Item& item : items)
            advances[item.unit] = AdvanceOf(setup, item);
    }
    double width = 0;
    for (double a : advances)
        width += a;
    laid.width = width;

    // The text's frame: x along the line from the reference point, y down across it.
    double x0 = 0;
    if ((align & TA_CENTER) == TA_CENTER)
        x0 = -width / 2;
    else if (align & TA_RIGHT)
        x0 = -width;
    double baseline = 0;
    if ((align & TA_BASELINE) == TA_BASELINE)
        baseline = 0;
    else if (align & TA_BOTTOM)
        baseline = -setup.descent;
    else
        baseline = setup.ascent;
    laid.x0 = x0;
    laid.baseline = baseline;
    const int escapement = ((setup.font.lfEscapement % 3600) + 3600) % 3600;
    const bool uprightMode = setup.resolved.vertical && escapement == 2700;

    std::vector<double> cellStart(items.size());
    {
        double x = x0;
        for (size_t k = 0; k < items.size(); ++k) {
            cellStart[k] = x;
            for (size_t u = 0; u < items[k].units; ++u)
                x += advances[items[k].unit + u];
        }
    }
    auto cellAdvance = [&](size_t k) {
        double a = 0;
        for (size_t u = 0; u < items[k].units; ++u)
            a += advances[items[k].unit + u];
        return a;
    };
    // A run holds characters of one face, all upright or all along the line; along the line, those
    // whose glyph an earlier character shares go apart, since a PDF draws them in another font.
    enum class RunKind { kAlong, kAlongShared, kUpright };
    const auto kindOf = [&items, uprightMode](size_t k) {
        Face* face = items[k].face;
        if (uprightMode && face->IsUpright(items[k].c))
            return RunKind::kUpright;
        return face->SharesGlyph(items[k].c) ? RunKind::kAlongShared : RunKind::kAlong;
    };
    size_t i = 0;
    while (i < items.size()) {
        Face* face = items[i].face;
        const RunKind kind = kindOf(i);
        const bool upright = kind == RunKind::kUpright;
        size_t end = i + 1;
        while (end < items.size() && items[end].face == face && kindOf(end) == kind)
            ++end;
        LaidRun run;
        run.face = face;
        run.upright = upright;
        run.sharedGlyphs = kind == RunKind::kAlongShared;
        if (!upright) {
            std::vector<quint32> glyphs;
            std::vector<QPointF> positions;
            for (size_t k = i; k < end; ++k) {
                if (items[k].glyph.index == 0)
                    continue;
                glyphs.push_back(items[k].glyph.index);
                positions.emplace_back(cellStart[k] / setup.stretch, baseline);
            }
            if (!glyphs.empty()) {
                run.glyphs = MakeRun(face, setup.em, glyphs, positions);
                laid.runs.push_back(std::move(run));
            }
            i = end;
            continue;
        }
        // Upright characters, shaped top to bottom: each is centred in its cell on the line.
        std::u32string chars;
        chars.reserve(end - i);
        for (size_t k = i; k < end; ++k)
            chars.push_back(items[k].c);
        const std::vector<VerticalGlyph>* shaped = face->ShapeVertical(std::move(chars));
        if (shaped == nullptr) {
            i = end;
            continue;
        }
        const unsigned count = static_cast<unsigned>(shaped->size());
        const VerticalGlyph* info = shaped->data();
        const double s = setup.em / face->unitsPerEm;
        const double across = baseline + (setup.descent - setup.ascent) / 2;
        std::vector<double> clusterAdvance(end - i, 0.0);
        for (unsigned g = 0; g < count; ++g)
            clusterAdvance[std::min<size_t>(info[g].cluster, end - i - 1)] -= info[g].yAdvance;
        double penY = 0;
        double clusterPen = 0;
        size_t currentCluster = SIZE_MAX;
        bool substituted = false;
        for (unsigned g = 0; g < count; ++g) {
            const size_t k = i + std::min<size_t>(info[g].cluster, end - i - 1);
            if (info[g].cluster != currentCluster) {
                currentCluster = info[g].cluster;
                clusterPen = penY;
                substituted = false;
            }
            const double vertical = clusterAdvance[k - i] * s;
            const double along = cellStart[k] + (cellAdvance(k) - vertical) / 2 +
                                 (-(penY - clusterPen) - info[g].yOffset) * s;
            run.indexes.push_back(info[g].index);
            run.points.emplace_back(along, across);
            run.shifts.push_back(info[g].xOffset * s);
            const bool own = info[g].index == items[k].glyph.index;
            if (info[g].index != 0)
                substituted = substituted || !own;
            penY += info[g].yAdvance;
            // A vertical form maps back to no character in a PDF: the character's own glyph
            // follows the cluster unseen there, so that search and copy find the character.
            const bool clusterEnds = g + 1 == count || info[g + 1].cluster != currentCluster;
            run.unseen.push_back(clusterEnds && substituted && items[k].glyph.index != 0 ? items[k].glyph.index : 0);
            run.sharedCarrier.push_back((run.unseen.back() != 0 || own) && face->SharesGlyph(items[k].c));
        }
        const bool oneGlyphEach = count == end - i && std::all_of(info, info + count, [info](const VerticalGlyph& glyph) {
            return glyph.cluster == static_cast<unsigned>(&glyph - info);
        });
        run.hasVerticalForms = std::any_of(run.unseen.begin(), run.unseen.end(), [](quint32 glyph) { return glyph != 0; });
        if (oneGlyphEach)
            for (size_t k = i; k < end; ++k)
                run.chars.push_back(items[k].c);
        std::vector<quint32> drawn;
        for (quint32 index : run.indexes)
            if (index != 0)
                drawn.push_back(index);
        run.glyphs = MakeRun(face, setup.em, drawn, {});
        laid.runs.push_back(std::move(run));
        i = end;
    }
    return laid;
}

// The text laid out in the font, from the font's layouts when it was laid out before.
const LaidText& LaidOut(const FontSetup& setup, std::u16string_view text, const std::vector<double>& given,
                        unsigned align)
{
    if (!setup.layouts)
        setup.layouts = std::make_shared<TextLayouts>();
    TextLayouts& layouts = *setup.layouts;
    std::u16string& key = layouts.key;
    key.assign(text);
    if (given.size() == text.size()) {
        key.push_back(u'\1');
        const auto* bytes = reinterpret_cast<const char16_t*>(given.data());
        key.append(bytes, given.size() * sizeof(double) / sizeof(char16_t));
    } else {
        key.push_back(u'\0');
    }
    key.push_back(static_cast<char16_t>(align & 0xFFFF));
    key.push_back(static_cast<char16_t>(align >> 16));
    if (const auto it = layouts.texts.find(key); it != layouts.texts.end())
        return it->second;
    // The fonts together keep a bounded number of texts: when full, all start again.
    Cache& cache = TheCache();
    if (++cache.laidTexts > kMaxLaidTexts) {
        for (const auto& entry : cache.setups)
            if (entry.second->layouts)
                entry.second->layouts->texts.clear();
        layouts.texts.clear();
        cache.laidTexts = 1;
    }
    return layouts.texts.emplace(key, LayOut(setup, text, given, align)).first->second;
}

} // namespace

// A font set up from its description, without the cache.
static FontSetup SetUpNewFont(const LOGFONTA& font, double scaleX, double scaleY);

std::shared_ptr<const FontSetup> SetUpFont(const LOGFONTA& font, double scaleX, double scaleY)
{
    // Measuring and drawing ask for the same few fonts again and again; resolving a face goes
    // through fontconfig and the code-page conversion of its name.
    char bytes[sizeof(LOGFONTA) + 2 * sizeof(double)];
    std::memcpy(bytes, &font, sizeof(LOGFONTA));
    std::memcpy(bytes + sizeof(LOGFONTA), &scaleX, sizeof(double));
    std::memcpy(bytes + sizeof(LOGFONTA) + sizeof(double), &scaleY, sizeof(double));
    const std::string_view key(bytes, sizeof bytes);
    Cache& cache = TheCache();
    if (cache.last && cache.lastKey == key)
        return cache.last;
    std::string stored(key);
    auto known = cache.setups.find(stored);
    if (known == cache.setups.end()) {
        if (cache.setups.size() >= 512)
            cache.setups.clear();
        known = cache.setups.emplace(stored, std::make_shared<const FontSetup>(SetUpNewFont(font, scaleX, scaleY))).first;
    }
    cache.lastKey = std::move(stored);
    cache.last = known->second;
    return cache.last;
}

static FontSetup SetUpNewFont(const LOGFONTA& font, double scaleX, double scaleY)
{
    FontSetup setup;
    setup.font = font;
    scaleX = std::abs(scaleX);
    scaleY = std::abs(scaleY);
    if (!ResolveFont(font, &setup.resolved))
        return setup;
    setup.face = LoadFace(setup.resolved.file, setup.resolved.index, setup.resolved.family);
    if (!setup.face)
        return setup;
    const Face& face = *setup.face;
    const double cell = face.ascent + face.descent;
    // lfHeight below 0 is the em (character height), above 0 the cell height.
    if (font.lfHeight < 0)
        setup.em = -double(font.lfHeight) * scaleY;
    else if (font.lfHeight > 0)
        setup.em = double(font.lfHeight) * scaleY / cell;
    else
        setup.em = kDefaultCell / cell;
    setup.em = std::min(setup.em, kMaxEm);
    if (font.lfWidth > 0 && face.averageWidth > 0 && setup.em > 0)
        setup.stretch = std::min(kMaxStretch, (double(font.lfWidth) * scaleX) / (face.averageWidth * setup.em));
    setup.ascent = face.ascent * setup.em;
    setup.descent = face.descent * setup.em;
    setup.leading = face.leading * setup.em;
    setup.averageWidth = face.averageWidth * setup.em * setup.stretch;
    setup.maxWidth = face.maxWidth * setup.em * setup.stretch;
    return setup;
}

std::vector<double> Advances(const FontSetup& setup, std::u16string_view text)
{
    std::vector<double> advances(text.size(), 0.0);
    if (!setup.face)
        return advances;
    ForEachItem(setup, text, [&](const Item& item) { advances[item.unit] = AdvanceOf(setup, item); });
    return advances;
}

double Width(const FontSetup& setup, std::u16string_view text)
{
    double width = 0;
    if (!setup.face)
        return width;
    // Summed unit by unit in order, as the advances would be.
    ForEachItem(setup, text, [&](const Item& item) { width += AdvanceOf(setup, item); });
    return width;
}

void CharAbc(const FontSetup& setup, char16_t unit, double* a, double* b, double* c)
{
    *a = *b = *c = 0;
    if (!setup.face)
        return;
    const std::vector<Item> items = Itemize(setup, std::u16string_view(&unit, 1));
    const Item& item = items.front();
    const double scale = setup.em * setup.stretch;
    const double advance = item.glyph.advance * scale;
    if (item.glyph.index == 0) {
        *b = advance;
        return;
    }
    const QRectF ink = item.face->InkOf(item.glyph.index);
    *a = ink.left() / kReferenceSize * scale;
    *b = ink.width() / kReferenceSize * scale;
    *c = advance - *a - *b;
}

// Whether an upright run goes into a PDF in its face's vertical face: the vertical face maps each of
// its characters to the very glyph shaping gave it. Only a run with vertical forms makes the
// vertical face; once made, it takes every run it fits, so that fewer glyphs go into the PDF in
// both fonts. Decided once for each laid-out run.
static bool InVerticalFace(const LaidRun& run)
{
    if (run.chars.empty())
        return false;
    if (run.inVerticalFace < 0) {
        if (!run.hasVerticalForms && !run.face->verticalTried)
            return false;
        const RemappedFace* vertical = run.face->Vertical();
        bool fits = vertical != nullptr;
        for (size_t g = 0; fits && g < run.indexes.size(); ++g)
            fits = run.indexes[g] == 0 || vertical->GlyphOf(run.chars[g]) == run.indexes[g];
        run.inVerticalFace = fits ? 1 : 0;
    }
    return run.inVerticalFace == 1;
}

// Where an upright glyph of the run stands on the device: from its point in the frame.
static QPointF UprightPoint(const LaidRun& run, const QTransform& frame, size_t g)
{
    return frame.map(run.points[g]) + QPointF(run.shifts[g], 0);
}

// The run's drawn glyphs (those not 0) with their places on the device.
static void PlaceUpright(const LaidRun& run, const QTransform& frame, std::vector<quint32>* glyphs,
                         std::vector<QPointF>* positions)
{
    glyphs->reserve(run.points.size());
    positions->reserve(run.points.size());
    for (size_t g = 0; g < run.points.size(); ++g) {
        if (run.indexes[g] == 0)
            continue;
        glyphs->push_back(run.indexes[g]);
        positions->push_back(UprightPoint(run, frame, g));
    }
}

bool DrawText(QPainter& painter, const FontSetup& setup, std::u16string_view text, const DrawRequest& request)
{
    if (!setup.face || setup.em <= 0)
        return false;
    const LaidText& laid = LaidOut(setup, text, request.advances, request.align);
    const double width = laid.width;
    const double x0 = laid.x0;
    const double baseline = laid.baseline;
    const int escapement = ((setup.font.lfEscapement % 3600) + 3600) % 3600;
    QTransform frame = QTransform::fromTranslate(request.origin.x(), request.origin.y());
    frame.rotate(-escapement / 10.0);
    const bool italic = setup.font.lfItalic != 0 && setup.resolved.syntheticItalic;
    const bool bold = setup.resolved.syntheticBold;
    const double boldShift = std::max(1.0, setup.em / 32);

    // A PDF keeps the text of what it draws, found through each glyph's place in the font's
    // character map.
    const bool textLayer = painter.paintEngine() != nullptr && painter.paintEngine()->type() == QPaintEngine::Pdf;

    // The painter keeps the text's pen and transform afterwards: the device context sets what
    // it needs before each drawing, and a PDF writes every change of state into the page.
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!painter.testRenderHint(QPainter::TextAntialiasing))
        painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (request.opaque) {
        SetTransform(painter, frame);
        painter.fillRect(QRectF(x0, baseline - setup.ascent, width, setup.ascent + setup.descent), request.background);
    }
    SetTextPen(painter, request.color);

    // Glyph transform of turned (and ordinary) text: stretched and, for a synthetic italic,
    // slanted about the baseline.
    QTransform glyphSpace = QTransform::fromScale(setup.stretch, 1);
    if (italic)
        glyphSpace = QTransform(1, 0, -0.2, 1, 0.2 * baseline, 0) * glyphSpace;
    const QTransform lineTransform = glyphSpace * frame;

    // A line only moved to its place goes into a PDF at its place on the page, without a
    // transform of its own: each change of transform puts the whole graphics state again. The
    // painter holds glyph places in 26.6 fixed point: a place far off the page keeps the transform.
    constexpr double kFixedReach = double(1 << 24);
    const bool placedOnly = textLayer && !bold && lineTransform.type() <= QTransform::TxTranslate &&
                            std::abs(lineTransform.dx()) < kFixedReach && std::abs(lineTransform.dy()) < kFixedReach;
    for (const LaidRun& run : laid.runs) {
        if (!run.upright) {
            // In a PDF, glyphs that earlier characters share go out in the shared-glyph face.
            QGlyphRun inSharedFace;
            if (textLayer && run.sharedGlyphs) {
                inSharedFace = run.glyphs;
                inSharedFace.setRawFont(run.face->SharedGlyphsAtSize(setup.em));
            }
            const QGlyphRun& glyphs = textLayer && run.sharedGlyphs ? inSharedFace : run.glyphs;
            if (placedOnly) {
                SetTransform(painter, QTransform());
                painter.drawGlyphRun(QPointF(lineTransform.dx(), lineTransform.dy()), glyphs);
            } else {
                DrawGlyphs(painter, glyphs, lineTransform, bold, boldShift / setup.stretch, textLayer);
            }
            continue;
        }
        // Upright glyphs are placed on the device, each from its point in the frame.
        // Off a PDF, and in a PDF in the vertical face, the run goes out whole, each glyph (in the
        // vertical face) carrying its character.
        const bool inVerticalFace = textLayer && InVerticalFace(run);
        if (!textLayer || inVerticalFace) {
            std::vector<quint32> glyphs;
            std::vector<QPointF> positions;
            PlaceUpright(run, frame, &glyphs, &positions);
            if (glyphs.empty())
                continue;
            QGlyphRun drawn;
            drawn.setRawFont(inVerticalFace ? run.face->VerticalAtSize(setup.em) : run.glyphs.rawFont());
            DrawRawGlyphs(painter, drawn, glyphs.data(), positions.data(), glyphs.size(), bold, boldShift, textLayer);
            continue;
        }
        // Otherwise the glyphs go out in stretches, each character's own glyph unseen after its
        // vertical form, from arrays made once for the run; a glyph that an earlier character
        // shares, where it gives the character, goes out alone in the shared-glyph face.
        QGlyphRun drawn;
        drawn.setRawFont(run.face->AtSize(setup.em));
        QGlyphRun inSharedFace;
        const auto sharedFace = [&]() -> QGlyphRun& {
            if (!inSharedFace.rawFont().isValid())
                inSharedFace.setRawFont(run.face->SharedGlyphsAtSize(setup.em));
            return inSharedFace;
        };
        std::vector<quint32> glyphs;
        std::vector<QPointF> positions(run.points.size());
        glyphs.reserve(run.points.size());
        size_t start = 0;
        const auto drawStretch = [&] {
            if (glyphs.size() > start)
                DrawRawGlyphs(painter, drawn, glyphs.data() + start, positions.data() + start, glyphs.size() - start,
                              bold, boldShift, textLayer);
            start = glyphs.size();
        };
        for (size_t g = 0; g < run.points.size(); ++g) {
            const QPointF point = UprightPoint(run, frame, g);
            if (run.indexes[g] != 0 && run.sharedCarrier[g] && run.unseen[g] == 0) {
                drawStretch();
                DrawRawGlyphs(painter, sharedFace(), &run.indexes[g], &point, 1, bold, boldShift, textLayer);
            } else if (run.indexes[g] != 0) {
                positions[glyphs.size()] = point;
                glyphs.push_back(run.indexes[g]);
            }
            if (run.unseen[g] != 0) {
                drawStretch();
                DrawUnseenGlyph(painter, run.sharedCarrier[g] ? sharedFace() : drawn, run.unseen[g], point);
            }
        }
        drawStretch();
    }

    if (setup.font.lfUnderline || setup.font.lfStrikeOut) {
        SetTransform(painter, frame);
        const double thickness = std::max(1.0, setup.em / 16);
        if (setup.font.lfUnderline)
            painter.fillRect(QRectF(x0, baseline + setup.descent / 3, width, thickness), request.color);
        if (setup.font.lfStrikeOut)
            painter.fillRect(QRectF(x0, baseline - setup.ascent / 3, width, thickness), request.color);
    }
    return true;
}

void ReleaseFonts()
{
    Cache& cache = TheCache();
    cache.setups.clear();
    cache.laidTexts = 0;
    cache.last.reset();
    cache.fallbacks.clear();
    cache.faces.clear();
    cache.fallbacksLoaded = false;
}

} // namespace qttext
