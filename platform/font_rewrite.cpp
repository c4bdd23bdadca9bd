/*
 * Rewrites one face of a font file or collection into a standalone font. It builds a new character
 * map from a character-to-glyph list sorted by character and a new name table that keeps selected
 * original records. The head table is copied with a recomputed whole-file checksum adjustment,
 * DSIG is removed, and every other table is copied unchanged. Tables are read through FontSource
 * and, after the directory, written to FontSink in tag order, each padded to four bytes. Copied
 * tables are read twice: once for their checksums and once to write them. The string overload
 * wraps an in-memory file and collects the output.
 */
#include "platform/font_rewrite.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace {

constexpr uint32_t kCollectionTag = 0x74746366;  // 'ttcf'
// The value the whole file's 32-bit words must sum to once checkSumAdjustment is set; see the end
// of RewriteFontFace.
constexpr uint32_t kChecksumMagic = 0xB1B0AFBA;
// A face claiming more tables than this is treated as malformed.
constexpr size_t kMaxTables = 512;
// The smallest 'head' table: checkSumAdjustment is at offset 8 and the table has 54 bytes.
constexpr size_t kHeadSize = 54;
constexpr size_t kCheckSumAdjustment = 8;
// A format 4 segment costs as much as four entries of its glyph array: a run of characters with
// consecutive glyphs gets a segment of its own only from this length on.
constexpr size_t kDeltaRunLength = 4;

// Writes the low 16 bits big-endian; any higher bits are dropped.
void Put16(std::string& out, uint32_t v)
{
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
    out.push_back(static_cast<char>(v & 0xFF));
}

void Put32(std::string& out, uint32_t v)
{
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

// Overwrites four bytes big-endian; the caller must ensure at + 4 does not pass the end, since
// nothing is checked.
void Set32(std::string& out, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out[at + k] = static_cast<char>((v >> (24 - 8 * k)) & 0xFF);
}

// Reads big-endian numbers of a byte range; every read is checked against the range.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    // Compares the length against the room after the offset so the sum cannot overflow. For
    // example, with size 10, offset 8 and length 4, 4 > 2 and the check fails.
    bool Has(uint64_t offset, uint64_t length) const { return offset <= m_bytes.size() && length <= m_bytes.size() - offset; }
    std::optional<uint32_t> U16(uint64_t offset) const { return Number(offset, 2); }
    std::optional<uint32_t> U32(uint64_t offset) const { return Number(offset, 4); }
    std::string_view Bytes(uint64_t offset, uint64_t length) const
    {
        // A range out of bounds gives an empty view, the same as a zero-length read.
        return Has(offset, length) ? m_bytes.substr(offset, length) : std::string_view();
    }

private:
    std::optional<uint32_t> Number(uint64_t offset, unsigned size) const
    {
        if (!Has(offset, size))
            return std::nullopt;
        uint32_t v = 0;
        for (unsigned k = 0; k < size; ++k)
            v = (v << 8) | static_cast<uint8_t>(m_bytes[offset + k]);
        return v;
    }
    std::string_view m_bytes;
};

// The sum of a table's bytes as big-endian 32-bit numbers, the last one padded with zeros.
uint32_t Checksum(std::string_view bytes)
{
    // The sum wraps modulo 2^32. For example, bytes 01 02 03 04 05 give 0x01020304 + 0x05000000 =
    // 0x06020304.
    uint32_t sum = 0;
    for (size_t i = 0; i < bytes.size(); i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < bytes.size() ? static_cast<uint8_t>(bytes[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

// The binary-search fields of a table of `count` entries of `size` bytes: the largest power of two
// not above the count (times the size), its exponent, and the rest.
struct SearchFields {
    uint32_t range = 0;
    uint32_t selector = 0;
    uint32_t shift = 0;
};

SearchFields SearchFieldsOf(uint32_t count, uint32_t size)
{
    // With count 5 and size 16: power 4, selector 2, range 64 and shift 80 − 64 = 16. A count of 0
    // gives all zeros.
    SearchFields f;
    uint32_t power = 1;
    while (power * 2 <= count) {
        power *= 2;
        ++f.selector;
    }
    f.range = count == 0 ? 0 : power * size;
    f.shift = count * size - f.range;
    return f;
}

struct Segment {
    uint32_t start = 0;
    uint32_t end = 0;
    bool delta = false;               // glyphs consecutive: start's glyph minus start
    std::vector<uint16_t> glyphs;     // otherwise one glyph per character
};

// The format 4 segments of the map's characters below U+FFFF.
std::vector<Segment> Format4Segments(std::span<const CharacterGlyph> map)
{
    // The map must be sorted by character. Scanning stops at the first character of U+FFFF or
    // above, so all later ones go only to format 12, and U+FFFF itself is reserved for the closing
    // segment.
    std::vector<Segment> segments;
    size_t i = 0;
    while (i < map.size() && map[i].character < 0xFFFF) {
        // One stretch of consecutive characters, cut into runs of consecutive glyphs.
        size_t end = i + 1;
        while (end < map.size() && map[end].character < 0xFFFF && map[end].character == map[end - 1].character + 1)
            ++end;
        size_t run = i;
        while (run < end) {
            size_t runEnd = run + 1;
            while (runEnd < end && map[runEnd].glyph == map[runEnd - 1].glyph + 1)
                ++runEnd;
            // For example, 'A' to 'F' mapped to glyphs 10, 11, 12, 13, 20, 30: 'A' to 'D' form a
            // run of 4 and become a delta segment. 'E' follows a delta segment, so it starts an
            // array segment, and 'F' extends that array to [20, 30].
            if (runEnd - run >= kDeltaRunLength) {
                segments.push_back({map[run].character, map[runEnd - 1].character, true, {map[run].glyph}});
            } else {
                // Short runs join the previous array segment only when their characters follow on
                // directly. After a delta segment or a gap in characters, a new array segment
                // starts.
                if (segments.empty() || segments.back().delta || segments.back().end + 1 != map[run].character)
                    segments.push_back({map[run].character, map[run].character, false, {}});
                else
                    segments.back().end = map[run].character;
                Segment& array = segments.back();
                for (size_t k = run; k < runEnd; ++k)
                    array.glyphs.push_back(map[k].glyph);
                array.end = map[runEnd - 1].character;
            }
            run = runEnd;
        }
        i = end;
    }
    segments.push_back({0xFFFF, 0xFFFF, true, {0}});  // the closing segment maps U+FFFF to glyph 0
    return segments;
}

std::optional<std::string> Format4(std::span<const CharacterGlyph> map)
{
    const std::vector<Segment> segments = Format4Segments(map);
    const uint32_t count = static_cast<uint32_t>(segments.size());
    size_t arrayLength = 0;
    for (const Segment& s : segments)
        if (!s.delta)
            arrayLength += s.glyphs.size();
    // The header takes 14 bytes and reservedPad 2; the four per-segment arrays take 8 bytes per
    // segment, plus 2 per array glyph. A length that overflows format 4's 16-bit field gives none,
    // and the character map then carries format 12 alone.
    const size_t length = 16 + 8 * size_t{count} + 2 * arrayLength;
    if (length > 0xFFFF)
        return std::nullopt;
    const SearchFields search = SearchFieldsOf(count, 2);
    std::string out;
    out.reserve(length);
    Put16(out, 4);
    Put16(out, static_cast<uint32_t>(length));
    Put16(out, 0);  // language
    // segCountX2: the segment arrays hold 16-bit entries.
    Put16(out, count * 2);
    Put16(out, search.range);
    Put16(out, search.selector);
    Put16(out, search.shift);
    for (const Segment& s : segments)
        Put16(out, s.end);
    Put16(out, 0);  // reservedPad
    for (const Segment& s : segments)
        Put16(out, s.start);
    for (const Segment& s : segments)
        Put16(out, s.delta ? (s.glyphs.front() - s.start) & 0xFFFF : 0);
    // An array segment's range offset leads from its own field to its first glyph in the array.
    size_t arrayAt = 0;
    for (uint32_t k = 0; k < count; ++k) {
        const Segment& s = segments[k];
        if (s.delta) {
            Put16(out, 0);
            continue;
        }
        // From field k, the remaining range-offset fields take 2 × (count − k) bytes before the
        // glyph array begins. For example, count 3 and k 1 with nothing before it in the array
        // gives 4.
        Put16(out, static_cast<uint32_t>(2 * (count - k) + 2 * arrayAt));
        arrayAt += s.glyphs.size();
    }
    for (const Segment& s : segments)
        if (!s.delta)
            for (uint16_t g : s.glyphs)
                Put16(out, g);
    return out;
}

std::string Format12(std::span<const CharacterGlyph> map)
{
    // Groups cover every character, including those below U+FFFF. A new group starts wherever the
    // character or the glyph breaks its sequence; for example, (0x41,10), (0x42,11), (0x44,12)
    // gives 0x41–0x42 starting at glyph 10 and 0x44 at glyph 12.
    std::vector<CharacterGlyph> groupStarts;
    std::vector<char32_t> groupEnds;
    for (size_t i = 0; i < map.size(); ++i) {
        if (i > 0 && map[i].character == map[i - 1].character + 1 && map[i].glyph == map[i - 1].glyph + 1) {
            groupEnds.back() = map[i].character;
            continue;
        }
        groupStarts.push_back(map[i]);
        groupEnds.push_back(map[i].character);
    }
    std::string out;
    // Format 12, a reserved zero, then a 32-bit length of 16 header bytes plus 12 per group.
    Put16(out, 12);
    Put16(out, 0);
    Put32(out, static_cast<uint32_t>(16 + 12 * groupStarts.size()));
    Put32(out, 0);  // language
    Put32(out, static_cast<uint32_t>(groupStarts.size()));
    for (size_t g = 0; g < groupStarts.size(); ++g) {
        Put32(out, groupStarts[g].character);
        Put32(out, groupEnds[g]);
        Put32(out, groupStarts[g].glyph);
    }
    return out;
}

void PutUtf16(std::string& out, std::u16string_view text)
{
    // Writes UTF-16 code units big-endian.
    for (char16_t unit : text)
        Put16(out, unit);
}

struct NameRecord {
    // Added records get these values; kept records carry over all four fields from the original.
    uint32_t platform = 3;
    uint32_t encoding = 1;
    uint32_t language = 0x409;
    uint32_t id = 0;
    std::string text;  // the string's bytes as stored
};

// The original's copyright and licence records, each kept as it stands; none when the table is
// malformed.
std::vector<NameRecord> KeptNameRecords(std::string_view name)
{
    const Reader r(name);
    std::vector<NameRecord> kept;
    // Count sits at offset 2 and the storage offset at 4. Each record takes 12 bytes from offset
    // 6, and an empty or cut table yields no records.
    const auto count = r.U16(2);
    const auto storage = r.U16(4);
    if (!count || !storage)
        return kept;
    for (uint32_t k = 0; k < *count; ++k) {
        const uint64_t at = 6 + 12 * uint64_t{k};
        const auto platform = r.U16(at), encoding = r.U16(at + 2), language = r.U16(at + 4), id = r.U16(at + 6),
                   length = r.U16(at + 8), offset = r.U16(at + 10);
        // The offset is the record's last field, so when it cannot be read the record runs past
        // the table and every kept record is dropped.
        if (!offset)
            return {};
        if (*id != 0 && *id != 13 && *id != 14)
            continue;
        // A string outside the table likewise drops all kept records, not only this one.
        if (!r.Has(uint64_t{*storage} + *offset, *length))
            return {};
        kept.push_back({*platform, *encoding, *language, *id, std::string(r.Bytes(uint64_t{*storage} + *offset, *length))});
    }
    return kept;
}

// The new 'name' table: the kept records and the new names; empty when the names do not fit.
std::string NameTable(std::vector<NameRecord> records, std::u16string_view family, std::string_view postScriptName)
{
    auto add = [&records](uint32_t id, std::u16string_view text) {
        NameRecord record;
        record.id = id;
        PutUtf16(record.text, text);
        records.push_back(std::move(record));
    };
    // Each byte of the PostScript name becomes one UTF-16 code unit.
    const std::u16string postScript(postScriptName.begin(), postScriptName.end());
    add(1, family);
    add(2, u"Regular");
    add(3, family);
    add(4, family);
    add(6, postScript);
    // Records are ordered by platform, encoding, language and ID; the stable sort keeps a kept
    // record ahead of an added one with the same key.
    std::stable_sort(records.begin(), records.end(), [](const NameRecord& a, const NameRecord& b) {
        return std::tie(a.platform, a.encoding, a.language, a.id) < std::tie(b.platform, b.encoding, b.language, b.id);
    });
    std::string out;
    const uint32_t count = static_cast<uint32_t>(records.size());
    Put16(out, 0);
    Put16(out, count);
    // The strings start right after the 6-byte header and the 12-byte records.
    Put16(out, 6 + 12 * count);
    std::string strings;
    for (const NameRecord& record : records) {
        Put16(out, record.platform);
        Put16(out, record.encoding);
        Put16(out, record.language);
        Put16(out, record.id);
        Put16(out, static_cast<uint32_t>(record.text.size()));
        Put16(out, static_cast<uint32_t>(strings.size()));
        strings += record.text;
    }
    // Because every string's length and offset are below the total, this one check also keeps them
    // within their 16-bit fields. An empty result tells the caller to try again without kept
    // records.
    if (out.size() + strings.size() > 0xFFFF)
        return std::string();
    return out + strings;
}

// Where a table of the new font comes from: bytes made here, or a stretch of the original.
struct TableSource {
    // When made is set, bytes holds the table; otherwise offset and length locate it in the
    // source.
    uint64_t offset = 0;
    uint32_t length = 0;
    std::string bytes;
    bool made = false;
};

// The bytes of a stretch of the source; none when it lies past the end or cannot be read.
std::optional<std::string> ReadBytes(const FontSource& source, uint64_t offset, size_t length)
{
    std::string bytes(length, '\0');
    // Reading only starts once the stretch is known to lie within the source's size.
    if (offset > source.size || length > source.size - offset || !source.read(offset, length, bytes.data()))
        return std::nullopt;
    return bytes;
}

// A face's table directory read from the source; none when it is malformed.
std::optional<std::map<uint32_t, TableSource>> FaceTables(const FontSource& source, unsigned faceIndex,
                                                          uint32_t* sfntVersion)
{
    auto read = [&source](uint64_t offset, size_t length) { return ReadBytes(source, offset, length); };
    const std::optional<std::string> header = read(0, 12);
    if (!header)
        return std::nullopt;
    uint64_t at = 0;
    // A collection header keeps its face count at offset 8 and one 4-byte face offset per face
    // from offset 12; a plain file has only face 0.
    if (Reader(*header).U32(0) == kCollectionTag) {
        const auto faces = Reader(*header).U32(8);
        const std::optional<std::string> offset = read(12 + 4 * uint64_t{faceIndex}, 4);
        if (!faces || faceIndex >= *faces || !offset)
            return std::nullopt;
        at = *Reader(*offset).U32(0);
    } else if (faceIndex != 0) {
        return std::nullopt;
    }
    const std::optional<std::string> face = read(at, 12);
    if (!face)
        return std::nullopt;
    const uint32_t version = *Reader(*face).U32(0);
    const uint32_t count = *Reader(*face).U16(4);
    if (count == 0 || count > kMaxTables)
        return std::nullopt;
    if (version != 0x00010000 && version != 0x74727565 /* 'true' */ && version != 0x4F54544F /* 'OTTO' */)
        return std::nullopt;
    const std::optional<std::string> records = read(at + 12, 16 * size_t{count});
    if (!records)
        return std::nullopt;
    *sfntVersion = version;
    const Reader r(*records);
    std::map<uint32_t, TableSource> tables;
    for (uint32_t k = 0; k < count; ++k) {
        const uint64_t record = 16 * uint64_t{k};
        TableSource table;
        // The record's checksum field at offset 4 is not read, because every checksum is
        // recomputed. Each table must lie within the source, and a repeated tag makes the face
        // malformed.
        table.offset = *r.U32(record + 8);
        table.length = *r.U32(record + 12);
        if (table.offset > source.size || table.length > source.size - table.offset)
            return std::nullopt;
        if (!tables.emplace(*r.U32(record), std::move(table)).second)
            return std::nullopt;
    }
    return tables;
}

// A table's bytes read whole, for the few tables that are changed; none when unreadable.
std::optional<std::string> ReadTable(const FontSource& source, const TableSource& table)
{
    return ReadBytes(source, table.offset, table.length);
}

// Passes a table of the original to `use` in pieces of a whole number of 4-byte words.
template <class Use>
bool ForEachPiece(const FontSource& source, const TableSource& table, Use use)
{
    // Each piece is 64 KiB, a whole number of words, so the checksums of all pieces add up to the
    // table's checksum, with only the last piece zero-padded.
    constexpr size_t kPiece = 1 << 16;
    std::string piece(kPiece, '\0');
    for (uint64_t done = 0; done < table.length;) {
        const size_t length = static_cast<size_t>(std::min<uint64_t>(kPiece, table.length - done));
        if (!source.read(table.offset + done, length, piece.data()) || !use(std::string_view(piece.data(), length)))
            return false;
        done += length;
    }
    return true;
}

constexpr uint32_t Tag(const char (&name)[5])
{
    return (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) | (uint32_t(uint8_t(name[2])) << 8) |
           uint32_t(uint8_t(name[3]));
}

} // namespace

uint16_t MappedGlyph(std::span<const CharacterGlyph> map, char32_t c)
{
    // A binary search over the map sorted by character; an absent character gives glyph 0.
    const auto it = std::lower_bound(map.begin(), map.end(), c,
                                     [](const CharacterGlyph& entry, char32_t wanted) { return entry.character < wanted; });
    return it != map.end() && it->character == c ? it->glyph : 0;
}

std::string CharacterMapTable(std::span<const CharacterGlyph> map)
{
    const std::optional<std::string> bmp = Format4(map);
    const std::string full = Format12(map);
    std::string out;
    const uint32_t subtables = bmp ? 2 : 1;
    Put16(out, 0);
    Put16(out, subtables);
    // The header takes 4 bytes and each encoding record 8, and subtables follow in record order.
    // With both formats, format 4 starts at 20 and format 12 at 20 plus format 4's size; with
    // format 12 alone, it starts at 12.
    const uint32_t first = 4 + 8 * subtables;
    if (bmp) {
        Put16(out, 3);
        Put16(out, 1);
        Put32(out, first);
    }
    Put16(out, 3);
    Put16(out, 10);
    Put32(out, first + static_cast<uint32_t>(bmp ? bmp->size() : 0));
    if (bmp)
        out += *bmp;
    return out + full;
}

bool RewriteFontFace(const FontSource& source, unsigned faceIndex, std::span<const CharacterGlyph> map,
                     std::u16string_view family, std::string_view postScriptName, const FontSink& sink)
{
    // Characters must be strictly ascending; repeats or disorder fail before the source is read.
    for (size_t i = 1; i < map.size(); ++i)
        if (map[i].character <= map[i - 1].character)
            return false;
    uint32_t version = 0;
    std::optional<std::map<uint32_t, TableSource>> found = FaceTables(source, faceIndex, &version);
    if (!found)
        return false;
    std::map<uint32_t, TableSource>& tables = *found;
    // Indexing adds a table the original lacks; its offset stays unused because the bytes are made
    // here.
    auto replace = [&tables](uint32_t tag, std::string bytes) {
        TableSource& table = tables[tag];
        table.length = static_cast<uint32_t>(bytes.size());
        table.bytes = std::move(bytes);
        table.made = true;
    };
    const auto head = tables.find(Tag("head"));
    // The head table must be long enough for the checkSumAdjustment field written into it.
    if (head == tables.end() || head->second.length < kHeadSize)
        return false;
    std::optional<std::string> headCopy = ReadTable(source, head->second);
    if (!headCopy)
        return false;
    // The adjustment is zeroed first, so the head table's directory checksum is taken over the
    // zeroed field.
    Set32(*headCopy, kCheckSumAdjustment, 0);
    std::string originalName;
    // A name table that is over 0xFFFF bytes or unreadable yields no kept records.
    if (const auto name = tables.find(Tag("name")); name != tables.end() && name->second.length <= 0xFFFF)
        originalName = ReadTable(source, name->second).value_or(std::string());
    // Kept texts too long to share the table with the new names are left out.
    std::string name = NameTable(KeptNameRecords(originalName), family, postScriptName);
    // When the kept records make the table too big, only the new names are written; if even those
    // do not fit, the face is not rewritten.
    if (name.empty())
        name = NameTable({}, family, postScriptName);
    if (name.empty())
        return false;
    tables.erase(Tag("DSIG"));
    replace(Tag("head"), std::move(*headCopy));
    replace(Tag("name"), std::move(name));
    replace(Tag("cmap"), CharacterMapTable(map));

    // The count is taken after DSIG is removed and any new tables are added; the directory takes
    // 12 bytes plus 16 per table.
    const uint32_t count = static_cast<uint32_t>(tables.size());
    const SearchFields search = SearchFieldsOf(count, 16);
    std::string directory;
    Put32(directory, version);
    Put16(directory, count);
    Put16(directory, search.range);
    Put16(directory, search.selector);
    Put16(directory, search.shift);
    uint64_t offset = 12 + 16 * uint64_t{count};
    // Copied tables are read here once just for their checksums; a read failure ends the rewrite.
    for (auto& [tag, table] : tables) {  // the map keeps the tags in order
        uint32_t checksum = 0;
        if (table.made) {
            checksum = Checksum(table.bytes);
        } else if (!ForEachPiece(source, table, [&checksum](std::string_view piece) {
                       checksum += Checksum(piece);
                       return true;
                   })) {
            return false;
        }
        Put32(directory, tag);
        Put32(directory, checksum);
        Put32(directory, static_cast<uint32_t>(offset));
        Put32(directory, table.length);
        // Each table starts on a 4-byte boundary; for example, a 54-byte table moves the next
        // offset on by 56.
        offset += (uint64_t{table.length} + 3) & ~uint64_t{3};
    }
    // Offsets only grow, so checking the final one covers every 32-bit offset and length written
    // above.
    if (offset > 0xFFFFFFFFu)
        return false;
    // The file's words sum to the constant: the tables start on word boundaries, so the file's sum
    // is the directory's plus each table's.
    uint32_t sum = Checksum(directory);
    for (size_t k = 0; k < count; ++k)
        sum += *Reader(directory).U32(12 + 16 * k + 4);
    // The subtraction wraps modulo 2^32. The new head bytes are set after their checksum was taken
    // and before they are written.
    Set32(tables[Tag("head")].bytes, kCheckSumAdjustment, kChecksumMagic - sum);
    if (!sink(directory))
        return false;
    static constexpr char kPadding[4] = {};
    for (const auto& entry : tables) {
        const TableSource& table = entry.second;
        const bool written = table.made ? sink(table.bytes) : ForEachPiece(source, table, sink);
        // Writes 0 to 3 zero bytes, so a 54-byte table gets 2 and each next table lands at the
        // offset written in the directory.
        if (!written || !sink(std::string_view(kPadding, (4 - table.length % 4) % 4)))
            return false;
    }
    return true;
}

std::string RewriteFontFace(std::string_view file, unsigned faceIndex, std::span<const CharacterGlyph> map,
                            std::u16string_view family, std::string_view postScriptName)
{
    FontSource source;
    source.size = file.size();
    // Reads are checked against the string's bounds; the view must outlive the call, which it does
    // within this function.
    source.read = [file](uint64_t offset, size_t length, char* into) {
        if (offset > file.size() || length > file.size() - offset)
            return false;
        std::copy_n(file.data() + offset, length, into);
        return true;
    };
    std::string out;
    const bool written = RewriteFontFace(source, faceIndex, map, family, postScriptName, [&out](std::string_view bytes) {
        out += bytes;
        return true;
    });
    // Any failure, including a partial one, returns an empty string rather than cut output.
    return written ? out : std::string();
}
