#include "platform/vertical_face.h"

#include "platform/codepage.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QTemporaryDir>

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace qttext {

namespace {

struct Mapped {
    char32_t character = 0;
    hb_codepoint_t own = 0;       // the character's glyph in the font's map
    hb_codepoint_t vertical = 0;  // after the vertical lookups
};

// The glyph of a character shaped alone top to bottom, as vertical lines are shaped; its own glyph
// when shaping gives other than one glyph.
hb_codepoint_t ShapedUpright(hb_font_t* font, hb_codepoint_t c, hb_codepoint_t own)
{
    const char32_t character = c;
    const ShapedRun shaped = ShapeTopToBottom(font, std::u32string_view(&character, 1));
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(shaped.get(), &count);
    return count == 1 ? info[0].codepoint : own;
}

// Each character of the face with its own glyph and the glyph the vertical lookups make of it:
// the characters whose glyphs those lookups take are shaped, the others keep their glyphs.
std::vector<Mapped> MapWithVerticalForms(hb_face_t* face)
{
    std::vector<Mapped> mapped;
    hb_set_t* lookups = hb_set_create();
    const hb_tag_t features[] = {HB_TAG('v', 'e', 'r', 't'), HB_TAG('v', 'r', 't', '2'), HB_TAG_NONE};
    hb_ot_layout_collect_lookups(face, HB_OT_TAG_GSUB, nullptr, nullptr, features, lookups);
    hb_set_t* taken = hb_set_create();
    for (hb_codepoint_t lookup = HB_SET_VALUE_INVALID; hb_set_next(lookups, &lookup);)
        hb_ot_layout_lookup_collect_glyphs(face, HB_OT_TAG_GSUB, lookup, nullptr, taken, nullptr, nullptr);
    hb_set_t* characters = hb_set_create();
    hb_face_collect_unicodes(face, characters);
    hb_font_t* font = hb_font_create(face);
    for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(characters, &c);) {
        hb_codepoint_t own = 0;
        if (!hb_font_get_nominal_glyph(font, c, &own) || own == 0 || own > 0xFFFF)
            continue;
        hb_codepoint_t glyph = hb_set_has(taken, own) ? ShapedUpright(font, c, own) : own;
        if (glyph == 0 || glyph > 0xFFFF)
            glyph = own;
        mapped.push_back({static_cast<char32_t>(c), own, glyph});
    }
    hb_font_destroy(font);
    hb_set_destroy(characters);
    hb_set_destroy(taken);
    hb_set_destroy(lookups);
    return mapped;
}

// Whether the system code page holds the character as it is (converted there and back unchanged).
bool InSystemCodePage(char32_t c)
{
    if (c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF))
        return false;
    const std::u16string unit(1, static_cast<char16_t>(c));
    return Cp932ToWide(WideToCp932(unit)) == unit;
}

// A private folder of the process for the fonts it writes, removed when the process ends.
const QTemporaryDir* FontFolder()
{
    static const QTemporaryDir folder;
    return folder.isValid() ? &folder : nullptr;
}

// The family name of a remapped face: the family's, then the kind of face ("Vertical").
QString RemappedFamilyOf(const QString& family, const char* kind) { return family + ' ' + QLatin1String(kind); }

// The PostScript name of a remapped face: the family's ASCII letters and digits, then "-" and the
// kind of face.
std::string PostScriptNameOf(const QString& family, const char* kind)
{
    std::string name;
    for (QChar c : family)
        if (c.unicode() < 0x80 && c.isLetterOrNumber() && name.size() < 48)
            name.push_back(static_cast<char>(c.unicode()));
    return name + '-' + kind;
}

// The remapped font written as a new file of the private folder, streamed from the original font
// file; empty when it cannot be written.
QString WriteRemappedFont(const QString& original, unsigned index, const std::vector<CharacterGlyph>& map,
                          const QString& family, const char* kind)
{
    static int written = 0;
    const QTemporaryDir* folder = FontFolder();
    QFile in(original);
    if (!folder || !in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QString();
    const QString path = folder->filePath(QStringLiteral("remapped-%1.ttf").arg(++written));
    QFile out(path);
    // A new file only: nothing found in the folder is ever taken for the font.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QString();
    FontSource source;
    source.size = static_cast<uint64_t>(std::max<qint64>(0, in.size()));
    source.read = [&in](uint64_t offset, size_t length, char* into) {
        return in.seek(static_cast<qint64>(offset)) && in.read(into, static_cast<qint64>(length)) == static_cast<qint64>(length);
    };
    const bool complete = RewriteFontFace(source, index, map, RemappedFamilyOf(family, kind).toStdU16String(),
                                          PostScriptNameOf(family, kind),
                                          [&out](std::string_view bytes) {
                                              return out.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                                                     static_cast<qint64>(bytes.size());
                                          }) &&
                          out.flush();
    out.close();
    if (!complete || out.error() != QFileDevice::NoError) {
        out.remove();
        return QString();
    }
    return path;
}

// The face at `index` of the font file written again with the map and loaded, named after `family`
// and its kind; null when the map is empty or the font cannot be written or loaded.
std::unique_ptr<RemappedFace> MakeRemappedFace(std::vector<CharacterGlyph> map, const std::string& file, int index,
                                               const QString& family, const char* kind)
{
    if (map.empty() || family.isEmpty() || index < 0)
        return nullptr;
    auto remapped = std::make_unique<RemappedFace>();
    remapped->map = std::move(map);
    const QString path = WriteRemappedFont(QString::fromStdString(file), static_cast<unsigned>(index), remapped->map,
                                           family, kind);
    if (path.isEmpty())
        return nullptr;
    // Installed only while Qt loads it: the font stays loaded, and neither Qt's nor fontconfig's
    // matching ever sees it again.
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0)
        return nullptr;
    const QString name = RemappedFamilyOf(family, kind);
    if (QFontDatabase::applicationFontFamilies(id).contains(name)) {
        QFont font(name);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setStyleStrategy(QFont::NoFontMerging);
        remapped->font = QRawFont::fromFont(font);
    }
    QFontDatabase::removeApplicationFont(id);
    // Only the very font written here serves: another font of the same name has another map.
    const std::string cmap = CharacterMapTable(remapped->map);
    if (!remapped->font.isValid() ||
        remapped->font.fontTable("cmap") != QByteArray::fromRawData(cmap.data(), static_cast<qsizetype>(cmap.size())))
        return nullptr;
    return remapped;
}

} // namespace

void ShapedRunDeleter::operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }

ShapedRun ShapeTopToBottom(hb_font_t* font, std::u32string_view chars)
{
    ShapedRun buffer(hb_buffer_create());
    for (size_t k = 0; k < chars.size(); ++k)
        hb_buffer_add(buffer.get(), chars[k], static_cast<unsigned>(k));
    hb_buffer_set_content_type(buffer.get(), HB_BUFFER_CONTENT_TYPE_UNICODE);
    hb_buffer_set_direction(buffer.get(), HB_DIRECTION_TTB);
    hb_buffer_set_language(buffer.get(), hb_language_from_string("ja", -1));
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(font, buffer.get(), nullptr, 0);
    return buffer;
}

std::vector<CharacterGlyph> VerticalCharacterMap(hb_face_t* face)
{
    const std::vector<Mapped> mapped = MapWithVerticalForms(face);
    // Each vertical form goes to one character: any other character mapping to the same glyph would
    // give the form that character in a PDF. Of the characters that share a form, the one the
    // system code page holds, as papers written on the system have it (U+FF5E rather than U+301C).
    std::unordered_map<hb_codepoint_t, char32_t> formOwner;
    for (const Mapped& m : mapped) {
        if (m.vertical == m.own)
            continue;
        const auto [owner, first] = formOwner.emplace(m.vertical, m.character);
        if (!first && !InSystemCodePage(owner->second) && InSystemCodePage(m.character))
            owner->second = m.character;
    }
    std::vector<CharacterGlyph> map;
    map.reserve(mapped.size());
    bool changed = false;
    std::unordered_set<hb_codepoint_t> kept;
    for (const Mapped& m : mapped) {
        const auto owner = formOwner.find(m.vertical);
        if (m.vertical != m.own && owner->second == m.character) {
            map.push_back({m.character, static_cast<uint16_t>(m.vertical)});
            changed = true;
        } else if (!formOwner.contains(m.own) && kept.insert(m.own).second) {
            map.push_back({m.character, static_cast<uint16_t>(m.own)});
        }
    }
    if (!changed)
        map.clear();
    return map;
}

std::vector<CharacterGlyph> SharedGlyphMap(hb_face_t* face)
{
    std::vector<CharacterGlyph> map;
    if (!face)
        return map;
    hb_set_t* characters = hb_set_create();
    hb_face_collect_unicodes(face, characters);
    hb_font_t* font = hb_font_create(face);
    // How many characters before have mapped to each glyph.
    std::unordered_map<hb_codepoint_t, int> users;
    for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(characters, &c) && c <= 0xFFFF;) {
        hb_codepoint_t glyph = 0;
        if (!hb_font_get_nominal_glyph(font, c, &glyph) || glyph == 0 || glyph > 0xFFFF)
            continue;
        if (++users[glyph] == 2)
            map.push_back({static_cast<char32_t>(c), static_cast<uint16_t>(glyph)});
    }
    hb_font_destroy(font);
    hb_set_destroy(characters);
    return map;
}

std::unique_ptr<RemappedFace> MakeVerticalFace(hb_face_t* face, const std::string& file, int index, const QString& family)
{
    return face ? MakeRemappedFace(VerticalCharacterMap(face), file, index, family, "Vertical") : nullptr;
}

std::unique_ptr<RemappedFace> MakeSharedGlyphFace(hb_face_t* face, const std::string& file, int index,
                                                  const QString& family)
{
    return face ? MakeRemappedFace(SharedGlyphMap(face), file, index, family, "Shared") : nullptr;
}

} // namespace qttext
