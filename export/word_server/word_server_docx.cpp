#include "export/word_server/word_server_docx.h"

#include "base/column_fit.h"
#include "export/word_server/word_server_codes.h"
#include "platform/safe_file.h"
#include "platform/utf8.h"
#include "platform/zip_archive.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace {

constexpr char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr char kMainNamespaces[] =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";
// The border every line of a table and a character border get: a single line of half a point.
constexpr char kSingleLine[] = " w:sz=\"4\" w:space=\"0\" w:color=\"auto\"";
// A paragraph a point high that keeps two tables apart.
constexpr char kTableSeparator[] =
    "<w:p><w:pPr><w:spacing w:line=\"20\" w:lineRule=\"exact\"/><w:rPr><w:sz w:val=\"2\"/></w:rPr></w:pPr></w:p>";
constexpr float kTableSeparatorHeight = 1.0f;
// The space between text columns, in twips (7.5 mm).
constexpr int kColumnSpace = 425;
// DrawingML's unit: 12700 to the point.
constexpr int kEmuPerPoint = 12700;

long Twips(float points) { return std::lround(static_cast<double>(points) * 20.0); }
long HalfPoints(float points) { return std::lround(static_cast<double>(points) * 2.0); }
long long Emu(float points) { return std::llround(static_cast<double>(points) * kEmuPerPoint); }

bool IsSurrogateLead(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsSurrogateTrail(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Text as XML character data: escaped, with what XML cannot hold (control characters, halves of
// surrogate pairs, U+FFFE and U+FFFF) left out or replaced.
std::string Escaped(std::u16string_view text)
{
    std::u16string clean;
    clean.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsSurrogateLead(c) && i + 1 < text.size() && IsSurrogateTrail(text[i + 1])) {
            clean += c;
            clean += text[++i];
        } else if (IsSurrogateLead(c) || IsSurrogateTrail(c)) {
            clean += u'\uFFFD';
        } else if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF) {
            continue;
        } else {
            clean += c;
        }
    }
    std::string out;
    for (char c : Utf16ToUtf8(clean)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string Number(long long value) { return std::to_string(value); }

std::string Value(const char* element, const char* value)
{
    return std::string("<") + element + " w:val=\"" + value + "\"/>";
}

std::string Value(const char* element, long long value) { return Value(element, Number(value).c_str()); }

// WdAutoFitBehavior's fitting to the contents.
constexpr int kAutoFitContent = 1;
// The cell margin left and right of the default table style (108 twips), in points.
constexpr float kDefaultCellMargin = 5.4f;
// Room a column fitted to its contents gets beyond the text's own length, for faces a reader
// sets a little wider than the sizes suggest.
constexpr float kFitAllowance = 1.1f;

// A table as the document lays it out. Our tables are built as they stand on the sheet, rows
// down and columns across; in a section written vertically a reader turns tables with the text,
// its rows becoming the strips that run down the sheet from the right. Such a table is written
// turned back: strip k from the right is the built table's column k from the right, and its
// cells run down as the built rows do, so that it stands on the sheet as it was built.
struct TABLE_GRID {
    int rows = 0;
    int columns = 0;
    bool vertical = false;
    std::vector<const WORD_CELL*> cells;  // row-major
    std::vector<float> rowHeights;        // points, -1 none set
    std::vector<float> columnWidths;      // points, -1 none set

    const WORD_CELL* At(int row, int column) const { return cells[static_cast<size_t>(row * columns + column)]; }
};

// The preferred width set on a built column, the largest of its cells'; -1 when none is.
float BuiltColumnWidth(const WORD_TABLE& table, int column)
{
    float width = -1;
    for (int row = 0; row < table.rows; ++row)
        width = std::max(width, table.cells[static_cast<size_t>(row * table.columns + column)].preferredWidth);
    return width;
}

TABLE_GRID TableGrid(const WORD_TABLE& table, bool verticalSection)
{
    TABLE_GRID grid;
    grid.vertical = verticalSection;
    if (!verticalSection) {
        grid.rows = table.rows;
        grid.columns = table.columns;
        for (const WORD_CELL& cell : table.cells)
            grid.cells.push_back(&cell);
        grid.rowHeights = table.rowHeights;
        grid.rowHeights.resize(static_cast<size_t>(grid.rows), -1.0f);
        for (int column = 0; column < table.columns; ++column)
            grid.columnWidths.push_back(BuiltColumnWidth(table, column));
        return grid;
    }
    grid.rows = table.columns;
    grid.columns = table.rows;
    for (int strip = 0; strip < grid.rows; ++strip) {
        const int builtColumn = table.columns - 1 - strip;
        grid.rowHeights.push_back(BuiltColumnWidth(table, builtColumn));
        for (int builtRow = 0; builtRow < table.rows; ++builtRow)
            grid.cells.push_back(&table.cells[static_cast<size_t>(builtRow * table.columns + builtColumn)]);
    }
    for (int builtRow = 0; builtRow < table.rows; ++builtRow)
        grid.columnWidths.push_back(static_cast<size_t>(builtRow) < table.rowHeights.size()
                                        ? table.rowHeights[static_cast<size_t>(builtRow)]
                                        : -1.0f);
    return grid;
}

// Whether a character is set half as wide as it is high: Latin and the half-width forms.
bool IsHalfWidth(std::u16string_view text)
{
    if (text.empty())
        return false;
    const char16_t c = text.front();
    return c < 0x1100 || (c >= 0xFF61 && c <= 0xFFDC) || (c >= 0xFFE8 && c <= 0xFFEE);
}

float ItemsLength(const std::vector<WORD_ITEM>& items);

float StoryLength(const WORD_STORY& story);

// The length of a table along its rows, each column as wide as its widest cell.
float TableLength(const WORD_TABLE& table)
{
    float length = 0;
    for (int column = 0; column < table.columns; ++column) {
        float width = BuiltColumnWidth(table, column);
        for (int row = 0; row < table.rows && width < 0; ++row)
            width = std::max(width, StoryLength(table.cells[static_cast<size_t>(row * table.columns + column)].story));
        length += std::max(width, 0.0f) + 2 * kDefaultCellMargin;
    }
    return length;
}

// The length of a paragraph's items along its line, from their sizes: a character is as long as
// its size (half of it when half-width) at its scaling.
float ItemsLength(const std::vector<WORD_ITEM>& items)
{
    float length = 0;
    for (const WORD_ITEM& item : items) {
        switch (item.kind) {
        case WordItemKind::Character:
            length += item.format->size * (IsHalfWidth(item.text) ? 0.5f : 1.0f) *
                      static_cast<float>(item.format->scaling) / 100.0f;
            break;
        case WordItemKind::Picture: length += item.Picture()->width; break;
        case WordItemKind::Ruby:
            length += std::max(ItemsLength(item.Ruby()->base), static_cast<float>(item.Ruby()->fontSize) *
                                                                    static_cast<float>(item.Ruby()->reading.size()));
            break;
        case WordItemKind::Break:
        case WordItemKind::PageStart: break;
        }
    }
    return length;
}

// Whether an item is a space that may end a line: readers let it hang past the line's end or
// wrap it alone.
bool IsSpace(const WORD_ITEM& item)
{
    if (item.kind != WordItemKind::Character)
        return item.kind == WordItemKind::PageStart;
    const std::u16string_view text = item.text;
    return text == u" " || text == u"\u3000";
}

// The items of a paragraph that show, without the spaces it ends in.
std::vector<WORD_ITEM> WithoutTrailingSpaces(const std::vector<WORD_ITEM>& items)
{
    auto end = items.end();
    while (end != items.begin() && IsSpace(*std::prev(end)))
        --end;
    return std::vector<WORD_ITEM>(items.begin(), end);
}

// The length of a story's longest paragraph or table, indents included.
float StoryLength(const WORD_STORY& story)
{
    float length = 0;
    for (const WORD_BLOCK& block : story) {
        if (block.table)
            length = std::max(length, TableLength(*block.table));
        else
            length = std::max(length, ItemsLength(WithoutTrailingSpaces(block.paragraph.items)) + std::max(block.paragraph.format.leftIndent, 0.0f) +
                                          std::max(block.paragraph.format.rightIndent, 0.0f));
    }
    return length;
}

// Text written in blocks of a fixed size and joined once at its final size: a large part grown
// as one string would hold up to twice its size, and three times while it moves to a larger place.
class BlockText {
public:
    BlockText& operator+=(std::string_view text)
    {
        m_size += text.size();
        if (m_blocks.empty() || m_blocks.back().size() + text.size() > kBlockBytes) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(std::max(kBlockBytes, text.size()));
        }
        m_blocks.back() += text;
        return *this;
    }
    // The whole text; the blocks go as they are copied.
    std::string Join()
    {
        std::string text;
        text.reserve(m_size);
        for (std::string& block : m_blocks) {
            text += block;
            std::string().swap(block);
        }
        m_blocks.clear();
        m_size = 0;
        return text;
    }

private:
    static constexpr size_t kBlockBytes = size_t(1) << 20;
    std::vector<std::string> m_blocks;
    size_t m_size = 0;
};

class DocumentWriter {
public:
    explicit DocumentWriter(const CWordDocumentModel& model) : m_model(model) {}

    std::string Write(std::vector<const WORD_PICTURE*>* pictures)
    {
        m_out += kXmlDeclaration;
        m_out += std::string("<w:document") + kMainNamespaces + "><w:body>";
        WriteStory(m_model.Body());
        WriteSection();
        m_out += "</w:body></w:document>";
        *pictures = m_pictures;
        return m_out.Join();
    }

private:
    void WriteStory(const WORD_STORY& story)
    {
        for (size_t i = 0; i < story.size(); ++i) {
            const WORD_BLOCK& block = story[i];
            const bool tableNext = i + 1 < story.size() && story[i + 1].table;
            // With section ends for page starts, the block before a page's start ends a section.
            const std::string sectionEnd =
                m_pageSections && i + 1 < story.size() && BeginsPage(story[i + 1]) ? SectionProperties() : "";
            const bool afterTable = i > 0 && story[i - 1].table;
            if (block.table) {
                // Readers join tables that touch: a paragraph a point high keeps this one apart.
                if (afterTable)
                    m_out += kTableSeparator;
                WriteTable(*block.table, afterTable ? kTableSeparatorHeight : 0.0f);
                // A section ends in a paragraph. LibreOffice drops an empty one that ends a
                // section, and a table then last in a section of columns falls out of them onto a
                // sheet of its own: after a table, the paragraph a point high that keeps it apart
                // stays, and one more carries the end.
                if (!sectionEnd.empty())
                    m_out += kTableSeparator + TableSeparator(sectionEnd);
            } else if (!sectionEnd.empty() && afterTable && IsEmpty(block.paragraph)) {
                // Likewise an empty paragraph right after a table stays without the end.
                WriteParagraph(block.paragraph);
                m_out += TableSeparator(sectionEnd);
            } else if (BreaksBeforeTableOnly(block.paragraph) && tableNext) {
                // An empty paragraph that only begins a page gives its break to the table after
                // it, which then begins the page without an empty line above it. After a table
                // a paragraph a point high stays, as readers join tables that touch; a section end
                // has put it there already.
                if (afterTable && !m_pageSections)
                    m_out += kTableSeparator;
                m_breakBeforeNext = !m_pageSections;
            } else if (&story == &m_model.Body() && i == 0 && IsEmpty(block.paragraph) && tableNext) {
                // Nor does the body begin with an empty line above its first table.
            } else {
                WriteParagraph(block.paragraph, sectionEnd);
            }
        }
    }

    static bool BeginsPage(const WORD_BLOCK& block) { return !block.table && block.paragraph.pageBreakBefore; }

    // The paragraph a point high that keeps two tables apart, ending a section when given one.
    static std::string TableSeparator(const std::string& sectionEnd)
    {
        std::string separator = kTableSeparator;
        separator.insert(separator.size() - std::string_view("</w:pPr></w:p>").size(), sectionEnd);
        return separator;
    }

    // Whether the paragraph shows nothing: it holds page-start marks at most.
    static bool IsEmpty(const WORD_PARAGRAPH& paragraph)
    {
        return std::all_of(paragraph.items.begin(), paragraph.items.end(),
                           [](const WORD_ITEM& item) { return item.kind == WordItemKind::PageStart; });
    }

    static bool BreaksBeforeTableOnly(const WORD_PARAGRAPH& paragraph)
    {
        return paragraph.pageBreakBefore && IsEmpty(paragraph);
    }

    void WriteParagraph(const WORD_PARAGRAPH& paragraph, const std::string& sectionEnd = {})
    {
        m_out += "<w:p>";
        const bool breakBefore = (paragraph.pageBreakBefore && !m_pageSections) || m_breakBeforeNext;
        m_breakBeforeNext = false;
        // A mark of the default format says no more than the document's defaults do.
        const bool markOfItsOwn = paragraph.mark && !(*paragraph.mark == WORD_SHARED_CHAR_FORMAT());
        const std::string mark = markOfItsOwn ? RunProperties(*paragraph.mark) : std::string();
        const std::string properties = (breakBefore ? "<w:pageBreakBefore/>" : "") +
                                       ParagraphProperties(paragraph.format) +
                                       (mark.empty() ? "" : "<w:rPr>" + mark + "</w:rPr>") + sectionEnd;
        if (!properties.empty())
            m_out += "<w:pPr>" + properties + "</w:pPr>";
        WriteItems(paragraph.items);
        m_out += "</w:p>";
    }

    static std::string ParagraphProperties(const WORD_PARA_FORMAT& format)
    {
        std::string out;
        switch (format.lineSpacingRule) {
        case 0: break;
        case 1: out += "<w:spacing w:line=\"360\" w:lineRule=\"auto\"/>"; break;
        case 2: out += "<w:spacing w:line=\"480\" w:lineRule=\"auto\"/>"; break;
        default:
            if (const char* rule = WordCodeValue(WordCodes::LineSpacingRule(), format.lineSpacingRule))
                out += "<w:spacing w:line=\"" + Number(Twips(format.lineSpacing)) + "\" w:lineRule=\"" + rule + "\"/>";
            break;
        }
        if (format.leftIndent != 0 || format.rightIndent != 0)
            out += "<w:ind w:left=\"" + Number(Twips(format.leftIndent)) + "\" w:right=\"" +
                   Number(Twips(format.rightIndent)) + "\"/>";
        if (format.alignment != 0)
            if (const char* value = WordCodeValue(WordCodes::Alignment(), format.alignment))
                out += Value("w:jc", value);
        if (format.baseLineAlignment != 4)
            if (const char* value = WordCodeValue(WordCodes::BaseLineAlignment(), format.baseLineAlignment))
                out += Value("w:textAlignment", value);
        return out;
    }

    static std::string RunProperties(const WORD_CHAR_FORMAT& format)
    {
        std::string out;
        if (!format.name.empty()) {
            const std::string name = Escaped(format.name);
            out += "<w:rFonts w:ascii=\"" + name + "\" w:eastAsia=\"" + name + "\" w:hAnsi=\"" + name +
                   "\" w:cs=\"" + name + "\"/>";
        }
        if (format.bold)
            out += "<w:b/>";
        if (format.italic)
            out += "<w:i/>";
        if (format.strikeThrough)
            out += "<w:strike/>";
        if (format.colorIndex != 0)
            if (const char* color = WordColorValue(format.colorIndex))
                out += Value("w:color", color);
        if (format.scaling != 100)
            out += Value("w:w", format.scaling);
        out += Value("w:sz", HalfPoints(format.size)) + Value("w:szCs", HalfPoints(format.size));
        if (format.underline != 0)
            if (const char* value = WordCodeValue(WordCodes::Underline(), format.underline))
                out += Value("w:u", value);
        if (format.borderStyle != 0)
            if (const char* value = WordCodeValue(WordCodes::LineStyle(), format.borderStyle))
                out += std::string("<w:bdr w:val=\"") + value + "\"" + kSingleLine + "/>";
        if (format.shadingColorIndex >= 0 || format.texture != 0) {
            const char* pattern = WordCodeValue(WordCodes::Texture(), format.texture);
            const char* fill = format.shadingColorIndex >= 0 ? WordColorValue(format.shadingColorIndex) : "auto";
            out += std::string("<w:shd w:val=\"") + (pattern ? pattern : "clear") + "\" w:color=\"auto\" w:fill=\"" +
                   (fill ? fill : "auto") + "\"/>";
        }
        if (format.superscript)
            out += Value("w:vertAlign", "superscript");
        else if (format.subscript)
            out += Value("w:vertAlign", "subscript");
        return out;
    }

    void OpenRun(const WORD_CHAR_FORMAT& format)
    {
        m_out += "<w:r>";
        const std::string properties = RunProperties(format);
        if (!properties.empty())
            m_out += "<w:rPr>" + properties + "</w:rPr>";
    }

    // Characters of one format go into one run; breaks, pictures and rubies are runs of their own.
    void WriteItems(const std::vector<WORD_ITEM>& items)
    {
        size_t i = 0;
        while (i < items.size()) {
            const WORD_ITEM& item = items[i];
            switch (item.kind) {
            case WordItemKind::Character: {
                size_t end = i;
                std::u16string text;
                // A page-start mark between characters of one format leaves them one run.
                for (; end < items.size(); ++end) {
                    if (items[end].kind == WordItemKind::PageStart)
                        continue;
                    if (items[end].kind != WordItemKind::Character || !(items[end].format == item.format))
                        break;
                    text += items[end].text;
                }
                OpenRun(item.format);
                WriteText(text);
                m_out += "</w:r>";
                i = end;
                continue;
            }
            case WordItemKind::Break: {
                OpenRun(item.format);
                const char* type = WordCodeValue(WordCodes::Break(), item.breakType);
                if (type == nullptr || std::string(type) == "textWrapping")
                    m_out += "<w:br/></w:r>";
                else
                    m_out += std::string("<w:br w:type=\"") + type + "\"/></w:r>";
                break;
            }
            case WordItemKind::Picture:
                WritePicture(*item.Picture());
                break;
            case WordItemKind::Ruby:
                WriteRuby(item);
                break;
            case WordItemKind::PageStart:
                break;  // a place only; the paragraph it begins carries the page's start
            }
            ++i;
        }
    }

    // Text of a run; a tab is an element of its own.
    void WriteText(std::u16string_view text)
    {
        size_t start = 0;
        while (start <= text.size()) {
            const size_t tab = std::min(text.find(u'\t', start), text.size());
            if (tab > start)
                m_out += "<w:t xml:space=\"preserve\">" + Escaped(text.substr(start, tab - start)) + "</w:t>";
            if (tab == text.size())
                break;
            m_out += "<w:tab/>";
            start = tab + 1;
        }
    }

    void WriteRuby(const WORD_ITEM& item)
    {
        const WORD_RUBY& ruby = *item.Ruby();
        const WORD_CHAR_FORMAT& base = ruby.base.empty() ? item.format : ruby.base.front().format;
        const long baseSize = HalfPoints(base.size);
        const char* alignment = WordCodeValue(WordCodes::PhoneticAlignment(), ruby.alignment);
        WORD_CHAR_FORMAT reading = base;
        reading.name = ruby.fontName;
        reading.size = static_cast<float>(ruby.fontSize);
        reading.underline = 0;
        reading.borderStyle = 0;
        reading.subscript = reading.superscript = 0;
        // The ruby sits inside a run of its own: outside one, readers drop its base text.
        OpenRun(item.format);
        m_out += "<w:ruby><w:rubyPr>";
        m_out += Value("w:rubyAlign", alignment ? alignment : "center");
        m_out += Value("w:hps", HalfPoints(static_cast<float>(ruby.fontSize)));
        m_out += Value("w:hpsRaise", ruby.raise > 0 ? HalfPoints(static_cast<float>(ruby.raise)) : baseSize);
        m_out += Value("w:hpsBaseText", baseSize);
        m_out += Value("w:lid", "ja-JP");
        m_out += "</w:rubyPr><w:rt>";
        OpenRun(reading);
        WriteText(ruby.reading);
        m_out += "</w:r>";
        m_out += "</w:rt><w:rubyBase>";
        WriteItems(ruby.base);
        m_out += "</w:rubyBase></w:ruby></w:r>";
    }

    void WritePicture(const WORD_PICTURE& picture)
    {
        m_pictures.push_back(&picture);
        const std::string number = Number(static_cast<long long>(m_pictures.size()));
        const std::string relationship = "rId" + Number(static_cast<long long>(m_pictures.size()) + 1);
        const std::string extent =
            "cx=\"" + Number(Emu(picture.width)) + "\" cy=\"" + Number(Emu(picture.height)) + "\"";
        m_out += "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">";
        m_out += "<wp:extent " + extent + "/>";
        m_out += "<wp:docPr id=\"" + number + "\" name=\"Picture " + number + "\"/>";
        m_out += "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">";
        m_out += "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"" + number + "\" name=\"image" + number +
                 ".png\"/><pic:cNvPicPr/></pic:nvPicPr>";
        m_out += "<pic:blipFill><a:blip r:embed=\"" + relationship +
                 "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>";
        m_out += "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext " + extent +
                 "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>";
        m_out += "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
    }

    // The width of the text between the margins along the lines, in points.
    float LineLength() const
    {
        const WORD_SECTION& section = m_model.Section();
        const float length = IsVerticalTextOrientation(section.textOrientation)
                                 ? section.pageHeight - section.topMargin - section.bottomMargin
                                 : section.pageWidth - section.leftMargin - section.rightMargin;
        return std::max(length / static_cast<float>(std::max(section.columns, 1)), 36.0f);
    }

    // above: the height of the paragraph that keeps the table apart from one before it. Rows set
    // one under the other as tables of their own (an answer sheet's fields side by side) stand as
    // the document set them, so the first row's height set gives that paragraph its room.
    void WriteTable(const WORD_TABLE& table, float above = 0.0f)
    {
        TABLE_GRID grid = TableGrid(table, IsVerticalTextOrientation(m_model.Section().textOrientation));
        if (grid.rows > 0 && grid.rowHeights[0] >= 0)
            grid.rowHeights[0] = std::max(grid.rowHeights[0] - above, 0.0f);
        m_out += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/>";
        if (table.indent != 0)
            m_out += "<w:tblInd w:w=\"" + Number(Twips(table.indent)) + "\" w:type=\"dxa\"/>";
        m_out += "<w:tblBorders>";
        static constexpr const char* kSides[] = {"top", "left", "bottom", "right", "insideH", "insideV"};
        for (size_t side = 0; side < std::size(kSides); ++side) {
            const char* style = WordCodeValue(WordCodes::LineStyle(), table.borders[side]);
            m_out += std::string("<w:") + kSides[side] + " w:val=\"" + (style != nullptr ? style : "single") + "\"" +
                     kSingleLine + "/>";
        }
        m_out += "</w:tblBorders>";
        if (const char* layout = WordCodeValue(WordCodes::AutoFitBehavior(), table.autoFit))
            m_out += std::string("<w:tblLayout w:type=\"") + layout + "\"/>";
        // Margins in the schema's order: top, left, bottom, right.
        static constexpr std::pair<const char*, int> kMargins[] = {{"top", 0}, {"left", 2}, {"bottom", 1}, {"right", 3}};
        std::string margins;
        for (const auto& [side, index] : kMargins)
            if (table.cellMargins[index] >= 0)
                margins += std::string("<w:") + side + " w:w=\"" + Number(Twips(table.cellMargins[index])) +
                           "\" w:type=\"dxa\"/>";
        if (!margins.empty())
            m_out += "<w:tblCellMar>" + margins + "</w:tblCellMar>";
        m_out += "</w:tblPr><w:tblGrid>";
        for (float width : ColumnWidths(table, grid))
            m_out += "<w:gridCol w:w=\"" + Number(Twips(width)) + "\"/>";
        m_out += "</w:tblGrid>";
        for (int row = 0; row < grid.rows; ++row) {
            m_out += "<w:tr>";
            const float height = grid.rowHeights[static_cast<size_t>(row)];
            if (height >= 0)
                m_out += "<w:trPr><w:trHeight w:val=\"" + Number(Twips(height)) + "\" w:hRule=\"atLeast\"/></w:trPr>";
            for (int column = 0; column < grid.columns; ++column)
                WriteCell(*grid.At(row, column), grid.vertical);
            m_out += "</w:tr>";
        }
        m_out += "</w:tbl>";
    }

    // The widths of the grid's columns: those set, else, fitting the table to its contents, the
    // widest paragraph of the column's cells, else (a fixed table) an equal share of the line. A
    // table fitted to its contents is narrowed to the line when wider.
    std::vector<float> ColumnWidths(const WORD_TABLE& table, const TABLE_GRID& grid) const
    {
        const bool fitContents = table.autoFit == kAutoFitContent;
        const float margins = (table.cellMargins[2] >= 0 ? table.cellMargins[2] : kDefaultCellMargin) +
                              (table.cellMargins[3] >= 0 ? table.cellMargins[3] : kDefaultCellMargin);
        std::vector<float> widths(static_cast<size_t>(grid.columns), -1.0f);
        float fitted = 0, fixed = 0;
        for (int column = 0; column < grid.columns; ++column) {
            float& width = widths[static_cast<size_t>(column)];
            width = grid.columnWidths[static_cast<size_t>(column)];
            float content = 0;
            for (int row = 0; row < grid.rows && fitContents; ++row)
                content = std::max(content, StoryLength(grid.At(row, column)->story));
            const float fit = content * kFitAllowance + margins;
            if (width >= 0) {
                // A width set narrower than the contents would break their characters apart.
                width = fitContents ? std::max(width, fit) : width;
                fixed += width;
            } else if (fitContents) {
                width = fit;
                fitted += width;
            } else {
                width = LineLength() / static_cast<float>(grid.columns);
            }
        }
        if (fitContents)
            fixed = KeepSetWidthsOnTheLine(table, grid, &widths);
        const float room = LineLength() - table.indent - fixed;
        if (fitContents && fitted > room && room > 0) {
            // Narrowed as a reader fits a table to the line: short columns keep their width, so
            // that their cells do not break their text.
            std::vector<size_t> fitting;
            std::vector<float> contents;
            for (int column = 0; column < grid.columns; ++column)
                if (grid.columnWidths[static_cast<size_t>(column)] < 0) {
                    fitting.push_back(static_cast<size_t>(column));
                    contents.push_back(widths[static_cast<size_t>(column)]);
                }
            const std::vector<float> narrowed = FitColumnWidths(contents, room);
            for (size_t i = 0; i < fitting.size(); ++i)
                widths[fitting[i]] = narrowed[i];
        }
        return widths;
    }

    // Columns whose widths are set, widened to their contents, give back what would carry the
    // table past the line's end, the most widened first, and then, should the set widths alone
    // be longer than the line, are narrowed to it: every cell stays on the sheet. A name field's
    // cells end in spaces, which count in their contents but may wrap. The set columns' new sum.
    float KeepSetWidthsOnTheLine(const WORD_TABLE& table, const TABLE_GRID& grid, std::vector<float>* widths) const
    {
        std::vector<size_t> set;
        std::vector<float> setWidths, widened;
        float setSum = 0, fixed = 0;
        for (size_t column = 0; column < widths->size(); ++column) {
            const float width = grid.columnWidths[column];
            if (width < 0)
                continue;
            set.push_back(column);
            setWidths.push_back(width);
            widened.push_back((*widths)[column] - width);
            setSum += width;
            fixed += (*widths)[column];
        }
        const float line = LineLength() - table.indent;
        if (fixed <= line || line <= 0)
            return fixed;
        const float room = std::max(line - setSum, 0.0f);
        std::vector<float> kept = room > 0 ? FitColumnWidths(widened, room) : std::vector<float>(widened.size(), 0.0f);
        const std::vector<float> narrowed = FitColumnWidths(setWidths, line);
        fixed = 0;
        for (size_t i = 0; i < set.size(); ++i) {
            (*widths)[set[i]] = setSum > line ? narrowed[i] : setWidths[i] + kept[i];
            fixed += (*widths)[set[i]];
        }
        return fixed;
    }

    void WriteCell(const WORD_CELL& cell, bool verticalSection)
    {
        m_out += "<w:tc><w:tcPr>";
        const char* type = WordCodeValue(WordCodes::PreferredWidthType(), cell.preferredWidthType);
        if (cell.preferredWidth >= 0 && type != nullptr && std::string(type) == "dxa" && !verticalSection)
            m_out += "<w:tcW w:w=\"" + Number(Twips(cell.preferredWidth)) + "\" w:type=\"dxa\"/>";
        else
            m_out += "<w:tcW w:w=\"0\" w:type=\"auto\"/>";
        // A cell of a vertical section runs as the section does unless told otherwise.
        const bool sameAsSection = verticalSection ? IsVerticalTextOrientation(cell.textOrientation)
                                                   : cell.textOrientation == 0;
        if (!sameAsSection)
            if (const char* direction = WordCodeValue(WordCodes::TextOrientation(), cell.textOrientation))
                m_out += Value("w:textDirection", direction);
        m_out += "</w:tcPr>";
        WriteStory(cell.story);
        m_out += "</w:tc>";
    }

    void WriteSection() { m_out += SectionProperties(); }

    std::string SectionProperties() const
    {
        const WORD_SECTION& section = m_model.Section();
        std::string out = "<w:sectPr>";
        if (const char* start = WordCodeValue(WordCodes::SectionStart(), section.sectionStart))
            out += Value("w:type", start);
        out += "<w:pgSz w:w=\"" + Number(Twips(section.pageWidth)) + "\" w:h=\"" + Number(Twips(section.pageHeight)) +
               "\"";
        if (section.orientation == 1)
            out += " w:orient=\"landscape\"";
        out += "/>";
        out += "<w:pgMar w:top=\"" + Number(Twips(section.topMargin)) + "\" w:right=\"" +
               Number(Twips(section.rightMargin)) + "\" w:bottom=\"" + Number(Twips(section.bottomMargin)) +
               "\" w:left=\"" + Number(Twips(section.leftMargin)) + "\" w:header=\"" +
               Number(Twips(section.headerDistance)) + "\" w:footer=\"" + Number(Twips(section.footerDistance)) +
               "\" w:gutter=\"" + Number(Twips(section.gutter)) + "\"/>";
        if (section.firstPageTray != 0 || section.otherPagesTray != 0)
            out += "<w:paperSrc w:first=\"" + Number(section.firstPageTray) + "\" w:other=\"" +
                   Number(section.otherPagesTray) + "\"/>";
        if (section.lineNumbering != 0)
            out += "<w:lnNumType w:countBy=\"1\"/>";
        out += "<w:cols";
        if (section.columns > 1)
            out += " w:num=\"" + Number(section.columns) + "\"";
        out += " w:space=\"" + Number(kColumnSpace) + "\"/>";
        if (section.verticalAlignment != 0)
            if (const char* value = WordCodeValue(WordCodes::VerticalAlignment(), section.verticalAlignment))
                out += Value("w:vAlign", value);
        if (section.differentFirstPageHeaderFooter != 0)
            out += "<w:titlePg/>";
        if (section.textOrientation != 0)
            if (const char* direction = WordCodeValue(WordCodes::TextOrientation(), section.textOrientation))
                out += Value("w:textDirection", direction);
        out += "</w:sectPr>";
        return out;
    }

    // Whether pages begin at section ends rather than at paragraphs that begin a page: a section of
    // columns. There LibreOffice loses the text of vertical pages begun by a paragraph, and sets a
    // page begun by a paragraph or a table across at the head of the sheet's second column when
    // the page before fills only the first.
    static bool BeginsPagesWithSections(const WORD_SECTION& section) { return section.columns > 1; }

    const CWordDocumentModel& m_model;
    const bool m_pageSections = BeginsPagesWithSections(m_model.Section());
    BlockText m_out;
    // The next paragraph written, a table's first, begins a page.
    bool m_breakBeforeNext = false;
    std::vector<const WORD_PICTURE*> m_pictures;
};

std::string StylesXml()
{
    return std::string(kXmlDeclaration) +
           "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
           "<w:docDefaults><w:rPrDefault><w:rPr>"
           "<w:rFonts w:ascii=\"Times New Roman\" w:eastAsia=\"ＭＳ 明朝\" w:hAnsi=\"Times New Roman\" w:cs=\"Times New Roman\"/>"
           "<w:kern w:val=\"2\"/><w:sz w:val=\"21\"/><w:szCs w:val=\"21\"/>"
           "<w:lang w:val=\"en-US\" w:eastAsia=\"ja-JP\" w:bidi=\"ar-SA\"/>"
           "</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:widowControl w:val=\"0\"/></w:pPr></w:pPrDefault>"
           "</w:docDefaults>"
           "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/></w:style>"
           "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\">"
           "<w:name w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/></w:style>"
           "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/>"
           "<w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/>"
           "<w:left w:w=\"108\" w:type=\"dxa\"/><w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/>"
           "</w:tblCellMar></w:tblPr></w:style>"
           "</w:styles>";
}

std::string ContentTypesXml()
{
    return std::string(kXmlDeclaration) +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Default Extension=\"png\" ContentType=\"image/png\"/>"
           "<Override PartName=\"/word/document.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
           "<Override PartName=\"/word/styles.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
           "</Types>";
}

constexpr char kRelationshipsOpen[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
constexpr char kRelationshipType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string Relationship(const std::string& id, const char* type, const std::string& target)
{
    return "<Relationship Id=\"" + id + "\" Type=\"" + kRelationshipType + type + "\" Target=\"" + target + "\"/>";
}

}  // namespace

std::string WordDocumentXml(const CWordDocumentModel& model, std::vector<const WORD_PICTURE*>* pictures)
{
    return DocumentWriter(model).Write(pictures);
}

std::vector<ZIP_ENTRY> WordPackageParts(const CWordDocumentModel& model)
{
    std::vector<const WORD_PICTURE*> pictures;
    std::string document = WordDocumentXml(model, &pictures);
    std::string documentRelationships = std::string(kXmlDeclaration) + kRelationshipsOpen +
                                        Relationship("rId1", "styles", "styles.xml");
    std::vector<ZIP_ENTRY> media;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const std::string name = "image" + std::to_string(i + 1) + ".png";
        documentRelationships += Relationship("rId" + std::to_string(i + 2), "image", "media/" + name);
        media.push_back({"word/media/" + name, pictures[i]->png});
    }
    documentRelationships += "</Relationships>";
    // The parts are moved into place one by one: a list of them would be copied, the document's
    // text with it.
    std::vector<ZIP_ENTRY> parts;
    parts.reserve(5 + media.size());
    parts.push_back({"[Content_Types].xml", ContentTypesXml()});
    parts.push_back({"_rels/.rels", std::string(kXmlDeclaration) + kRelationshipsOpen +
                                        Relationship("rId1", "officeDocument", "word/document.xml") + "</Relationships>"});
    parts.push_back({"word/document.xml", std::move(document)});
    parts.push_back({"word/_rels/document.xml.rels", std::move(documentRelationships)});
    parts.push_back({"word/styles.xml", StylesXml()});
    for (ZIP_ENTRY& entry : media)
        parts.push_back(std::move(entry));
    return parts;
}

std::error_code SaveWordPackage(const CWordDocumentModel& model, const std::string& path)
{
    std::string archive;
    if (!WriteZipArchive(WordPackageParts(model), &archive))
        return std::make_error_code(std::errc::not_enough_memory);
    return ReplaceFileSafely(path, archive);
}
