#include "platform/font_rewrite.h"
#include "platform/codepage.h"
#include "platform/fonts.h"

#include <QByteArray>
#include <QFile>
#include <QPainterPath>
#include <QRawFont>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace {

// Bytes written from the OpenType tables: 16- and 32-bit big-endian numbers.
std::string B16(std::initializer_list<uint32_t> values)
{
    std::string out;
    for (uint32_t v : values) {
        out.push_back(static_cast<char>(v >> 8));
        out.push_back(static_cast<char>(v & 0xFF));
    }
    return out;
}
std::string B32(std::initializer_list<uint32_t> values)
{
    std::string out;
    for (uint32_t v : values)
        out += B16({v >> 16, v & 0xFFFF});
    return out;
}

uint32_t Read(const std::string& bytes, size_t at, int size)
{
    uint32_t v = 0;
    for (int k = 0; k < size; ++k)
        v = (v << 8) | static_cast<uint8_t>(bytes.at(at + k));
    return v;
}

// A character's glyph as a reader of format 4 finds it: the first segment whose end is not below
// the character, then its delta or its range offset into the glyph array.
uint32_t Format4Glyph(const std::string& table, uint32_t c)
{
    const uint32_t count = Read(table, 6, 2) / 2;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t end = Read(table, 14 + 2 * k, 2);
        if (end < c)
            continue;
        const uint32_t start = Read(table, 16 + 2 * count + 2 * k, 2);
        if (start > c)
            return 0;
        const uint32_t delta = Read(table, 16 + 4 * count + 2 * k, 2);
        const size_t rangeAt = 16 + 6 * count + 2 * k;
        const uint32_t rangeOffset = Read(table, rangeAt, 2);
        if (rangeOffset == 0)
            return (c + delta) & 0xFFFF;
        const uint32_t glyph = Read(table, rangeAt + rangeOffset + 2 * (c - start), 2);
        return glyph == 0 ? 0 : (glyph + delta) & 0xFFFF;
    }
    return 0;
}

// A character's glyph as a reader of format 12 finds it in the sequential groups.
uint32_t Format12Glyph(const std::string& table, uint32_t c)
{
    const uint32_t groups = Read(table, 12, 4);
    for (uint32_t g = 0; g < groups; ++g) {
        const size_t at = 16 + 12 * size_t{g};
        const uint32_t start = Read(table, at, 4), end = Read(table, at + 4, 4);
        if (c >= start && c <= end)
            return Read(table, at + 8, 4) + (c - start);
    }
    return 0;
}

// The subtable of a 'cmap' table under a platform and encoding; empty when none.
std::string Subtable(const std::string& cmap, uint32_t platform, uint32_t encoding)
{
    const uint32_t count = Read(cmap, 2, 2);
    for (uint32_t k = 0; k < count; ++k) {
        const size_t at = 4 + 8 * size_t{k};
        if (Read(cmap, at, 2) != platform || Read(cmap, at + 2, 2) != encoding)
            continue;
        const uint32_t offset = Read(cmap, at + 4, 4);
        const uint32_t format = Read(cmap, offset, 2);
        const uint32_t length = format == 4 ? Read(cmap, offset + 2, 2) : Read(cmap, offset + 4, 4);
        return cmap.substr(offset, length);
    }
    return std::string();
}

uint32_t Sum(const std::string& bytes)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < bytes.size(); i += 4) {
        std::string word = bytes.substr(i, 4);
        word.resize(4, '\0');
        sum += Read(word, 0, 4);
    }
    return sum;
}

struct Table {
    std::string tag;
    std::string bytes;
};

// A font of the given tables (in the order given), as a file or as the face at `at` of a file.
std::string Sfnt(const std::vector<Table>& tables, uint32_t at = 0)
{
    std::string out = B32({0x00010000}) + B16({static_cast<uint32_t>(tables.size()), 0, 0, 0});
    uint32_t offset = at + 12 + 16 * static_cast<uint32_t>(tables.size());
    std::string data;
    for (const Table& t : tables) {
        out += t.tag + B32({0, offset, static_cast<uint32_t>(t.bytes.size())});
        data += t.bytes;
        offset += static_cast<uint32_t>(t.bytes.size());
    }
    return out + data;
}

// A 'name' table of format 0 with records (platform 3, encoding 1, English) of the given ids and
// texts (ASCII, written as UTF-16).
std::string NameTableOf(const std::vector<std::pair<uint32_t, std::string>>& records)
{
    std::string head = B16({0, static_cast<uint32_t>(records.size()), 6 + 12 * static_cast<uint32_t>(records.size())});
    std::string strings;
    for (const auto& [id, text] : records) {
        head += B16({3, 1, 0x409, id, static_cast<uint32_t>(2 * text.size()), static_cast<uint32_t>(strings.size())});
        for (char c : text)
            strings += B16({static_cast<uint8_t>(c)});
    }
    return head + strings;
}

// The text of a name record (platform 3) of the table, as ASCII; empty when none.
std::string NameOf(const std::string& name, uint32_t id)
{
    const uint32_t count = Read(name, 2, 2), storage = Read(name, 4, 2);
    for (uint32_t k = 0; k < count; ++k) {
        const size_t at = 6 + 12 * size_t{k};
        if (Read(name, at, 2) != 3 || Read(name, at + 6, 2) != id)
            continue;
        std::string text;
        const uint32_t length = Read(name, at + 8, 2), offset = Read(name, at + 10, 2);
        for (uint32_t i = 0; i < length; i += 2)
            text.push_back(static_cast<char>(Read(name, storage + offset + i, 2)));
        return text;
    }
    return std::string();
}

// The tables of a single font by tag, with the directory's checks: tags in order, each table on a
// 4-byte boundary and its checksum right.
std::map<std::string, std::string> TablesOf(const std::string& font)
{
    std::map<std::string, std::string> tables;
    const uint32_t count = Read(font, 4, 2);
    std::string previous;
    for (uint32_t k = 0; k < count; ++k) {
        const size_t at = 12 + 16 * size_t{k};
        const std::string tag = font.substr(at, 4);
        const uint32_t checksum = Read(font, at + 4, 4), offset = Read(font, at + 8, 4), length = Read(font, at + 12, 4);
        EXPECT_LT(previous, tag);
        EXPECT_EQ(offset % 4, 0u) << tag;
        std::string bytes = font.substr(offset, length);
        std::string checked = bytes;
        if (tag == "head")
            std::memset(checked.data() + 8, 0, 4);
        EXPECT_EQ(checksum, Sum(checked)) << tag;
        tables[tag] = bytes;
        previous = tag;
    }
    return tables;
}

} // namespace

TEST(FontRewrite, TheCharacterMapIsWrittenAsTheOpenTypeTablesLayItOut)
{
    // Four characters with consecutive glyphs make a segment of their own; two with scattered glyphs
    // share one through the glyph array; the closing segment maps U+FFFF to glyph 0.
    const CharacterGlyph map[] = {{0x41, 3}, {0x42, 4}, {0x43, 5}, {0x44, 6}, {0x3001, 20}, {0x3002, 10}};
    const std::string format4 = B16({4, 44, 0, 6, 4, 1, 2}) + B16({0x44, 0x3002, 0xFFFF}) + B16({0}) +
                                B16({0x41, 0x3001, 0xFFFF}) + B16({0xFFC2, 0, 1}) + B16({0, 4, 0}) + B16({20, 10});
    const std::string format12 = B16({12, 0}) + B32({52, 0, 3}) + B32({0x41, 0x44, 3}) + B32({0x3001, 0x3001, 20}) +
                                 B32({0x3002, 0x3002, 10});
    const std::string expected = B16({0, 2}) + B16({3, 1}) + B32({20}) + B16({3, 10}) + B32({20 + 44}) + format4 + format12;
    EXPECT_EQ(CharacterMapTable(map), expected);
}

TEST(FontRewrite, EveryCharacterOfALargeMapIsFoundInBothSubtables)
{
    // Runs long and short, a gap, characters beyond the Basic Multilingual Plane.
    std::vector<CharacterGlyph> map;
    uint16_t glyph = 1;
    for (char32_t c = 0x20; c < 0x3000; ++c)
        if (c % 7 != 0)
            map.push_back({c, static_cast<uint16_t>(c % 5 == 0 ? 4000 - glyph : glyph++)});
    map.push_back({0xFFFD, 77});
    map.push_back({0x20000, 78});
    map.push_back({0x20001, 79});
    const std::string cmap = CharacterMapTable(map);
    const std::string bmp = Subtable(cmap, 3, 1);
    const std::string full = Subtable(cmap, 3, 10);
    ASSERT_FALSE(bmp.empty());
    ASSERT_FALSE(full.empty());
    // Each character of the map and its neighbours, up to the planes beyond.
    std::vector<char32_t> asked;
    for (char32_t c = 0; c < 0x3010; ++c)
        asked.push_back(c);
    for (char32_t c : {0xFFFCu, 0xFFFDu, 0xFFFEu, 0xFFFFu, 0x10000u, 0x1FFFFu, 0x20000u, 0x20001u, 0x20002u})
        asked.push_back(c);
    size_t next = 0;
    for (char32_t c : asked) {
        while (next < map.size() && map[next].character < c)
            ++next;
        const uint32_t wanted = next < map.size() && map[next].character == c ? map[next].glyph : 0;
        EXPECT_EQ(Format12Glyph(full, c), wanted) << std::hex << uint32_t{c};
        if (c < 0xFFFF) {
            EXPECT_EQ(Format4Glyph(bmp, c), wanted) << std::hex << uint32_t{c};
        }
    }
    // A map too scattered for one format 4 subtable gets format 12 alone.
    std::vector<CharacterGlyph> scattered;
    for (char32_t c = 0x100; c < 0x100 + 40000; ++c)
        scattered.push_back({c, static_cast<uint16_t>(c % 2 ? c : 60000 - c)});
    const std::string wide = CharacterMapTable(scattered);
    EXPECT_EQ(Read(wide, 2, 2), 1u);
    EXPECT_EQ(Format12Glyph(Subtable(wide, 3, 10), 0x101), 0x101u);
}

TEST(FontRewrite, AFaceGetsTheNewMapAndNameWithItsOtherTablesAsTheyWere)
{
    std::string head(54, '\x11');
    std::memcpy(head.data() + 8, "\x12\x34\x56\x78", 4);
    const std::string original = NameTableOf({{0, "(c) Maker"}, {1, "Old"}, {4, "Old Full"}, {6, "Old-PS"}, {13, "Licence"}});
    const std::vector<Table> tables = {{"name", original}, {"head", head}, {"glyf", "GLYPH"}, {"DSIG", "SIGNED"},
                                       {"cmap", "OLD MAP"}, {"OS/2", std::string(96, '\x22')}};
    const CharacterGlyph map[] = {{0x3001, 9}};
    // The same face alone and as the second face of a collection.
    const std::string single = Sfnt(tables);
    const std::string first = Sfnt({{"head", head}});
    const uint32_t firstAt = 20;
    const uint32_t secondAt = firstAt + static_cast<uint32_t>(first.size());
    const std::string collection = "ttcf" + B32({0x00010000, 2, firstAt, secondAt}) + first + Sfnt(tables, secondAt);
    for (const auto& [file, index] : {std::pair{single, 0u}, std::pair{collection, 1u}}) {
        const std::string font = RewriteFontFace(file, index, map, u"Mincho Vertical", "Mincho-Vertical");
        ASSERT_FALSE(font.empty());
        // Five tables: the search fields of 16-byte records are 64, 2 and 16.
        EXPECT_EQ(font.substr(0, 12), B32({0x00010000}) + B16({5, 64, 2, 16}));
        const std::map<std::string, std::string> out = TablesOf(font);
        ASSERT_EQ(out.size(), 5u);
        EXPECT_FALSE(out.contains("DSIG"));
        EXPECT_EQ(out.at("glyf"), "GLYPH");
        EXPECT_EQ(out.at("OS/2"), std::string(96, '\x22'));
        EXPECT_EQ(out.at("cmap"), CharacterMapTable(map));
        EXPECT_EQ(out.at("head").substr(12), head.substr(12));
        // The whole file sums to the format's constant once the adjustment is in.
        EXPECT_EQ(Sum(font), 0xB1B0AFBAu);
        const std::string& name = out.at("name");
        EXPECT_EQ(NameOf(name, 0), "(c) Maker");
        EXPECT_EQ(NameOf(name, 13), "Licence");
        EXPECT_EQ(NameOf(name, 1), "Mincho Vertical");
        EXPECT_EQ(NameOf(name, 4), "Mincho Vertical");
        EXPECT_EQ(NameOf(name, 6), "Mincho-Vertical");
    }
}

TEST(FontRewrite, LicenceTextsTooLongToKeepBesideTheNewNamesAreLeftOut)
{
    const std::string original = NameTableOf({{0, std::string(16000, 'c')}, {13, std::string(16000, 'l')}});
    const CharacterGlyph map[] = {{0x41, 1}};
    const std::string font = RewriteFontFace(Sfnt({{"head", std::string(54, '\0')}, {"name", original}}), 0, map,
                                             std::u16string(1000, u'F'), "F");
    ASSERT_FALSE(font.empty());
    const std::string name = TablesOf(font).at("name");
    EXPECT_EQ(NameOf(name, 1), std::string(1000, 'F'));
    EXPECT_TRUE(NameOf(name, 13).empty());
}

TEST(FontRewrite, AMalformedFontGivesNothing)
{
    const std::string head(54, '\0');
    const CharacterGlyph map[] = {{0x41, 1}};
    const std::string good = Sfnt({{"head", head}});
    ASSERT_FALSE(RewriteFontFace(good, 0, map, u"F", "F").empty());
    std::string pastTheEnd = good;
    pastTheEnd.resize(pastTheEnd.size() - 1);
    std::string badVersion = good;
    badVersion[0] = 'X';
    const CharacterGlyph unsorted[] = {{0x42, 1}, {0x41, 2}};
    const struct {
        const char* name;
        std::string file;
        unsigned index;
        std::span<const CharacterGlyph> map;
    } cases[] = {
        {"empty", "", 0, map},
        {"table past the end", pastTheEnd, 0, map},
        {"unknown version", badVersion, 0, map},
        {"no head", Sfnt({{"glyf", "G"}}), 0, map},
        {"short head", Sfnt({{"head", std::string(20, '\0')}}), 0, map},
        {"tag twice", Sfnt({{"head", head}, {"head", head}}), 0, map},
        {"face of a single font", good, 1, map},
        {"face beyond the collection", "ttcf" + B32({0x00010000, 1, 16}) + Sfnt({{"head", head}}, 16), 1, map},
        {"collection offset past the end", "ttcf" + B32({0x00010000, 1, 9999}), 0, map},
        {"unsorted map", good, 0, unsorted},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(RewriteFontFace(c.file, c.index, c.map, u"F", "F").empty()) << c.name;
}

// The rewritten font of an installed face loads in FreeType through Qt under its new family, and
// maps characters as its new map says.
TEST(FontRewrite, ARewrittenInstalledFontLoadsWithItsNewMap)
{
    LOGFONTA lf{};
    lf.lfHeight = -20;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    const std::string face = WideToCp932(u"ＭＳ 明朝");
    std::memcpy(lf.lfFaceName, face.data(), face.size());
    ResolvedFont resolved;
    if (!ResolveFont(lf, &resolved) || resolved.family != "IPAMincho")
        GTEST_SKIP() << "IPAMincho is not installed";
    QFile file(QString::fromStdString(resolved.file));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QRawFont original(bytes, 20);
    ASSERT_TRUE(original.isValid());
    const quint32 maru = original.glyphIndexesForString(QStringLiteral(u"。")).value(0);
    const quint32 kan = original.glyphIndexesForString(QStringLiteral(u"漢")).value(0);
    ASSERT_NE(maru, 0u);
    // 、 drawn with the glyph of 。, 漢 as it was; nothing else mapped.
    const CharacterGlyph map[] = {{U'、', static_cast<uint16_t>(maru)}, {U'漢', static_cast<uint16_t>(kan)}};
    const std::string font = RewriteFontFace(std::string_view(bytes.constData(), bytes.size()), resolved.index, map,
                                             u"IPAMincho Rewritten", "IPAMincho-Rewritten");
    ASSERT_FALSE(font.empty());
    const QRawFont rewritten(QByteArray(font.data(), static_cast<qsizetype>(font.size())), 20);
    ASSERT_TRUE(rewritten.isValid());
    EXPECT_EQ(rewritten.familyName(), QStringLiteral("IPAMincho Rewritten"));
    EXPECT_EQ(rewritten.glyphIndexesForString(QStringLiteral(u"、漢。A")), (QList<quint32>{maru, kan, 0, 0}));
    EXPECT_EQ(rewritten.pathForGlyph(kan).boundingRect(), original.pathForGlyph(kan).boundingRect());
}
