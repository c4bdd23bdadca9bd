// The document of our own Word automation server: a body of paragraphs and tables whose cells
// hold paragraphs and tables again, and the page setup of its one section. Formats are kept as
// Word's numeric codes, as the automation calls gave them; the WordprocessingML writer reads
// them through the code tables. A position names a paragraph by the path of table cells down to
// its story, its block index there and an item offset inside it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The character format of a run, in Word's values (points, colour indexes, codes).
struct WORD_CHAR_FORMAT {
    std::u16string name;  // face; empty: the document's default face
    float size = 10.5f;   // points
    int bold = 0;
    int italic = 0;
    int strikeThrough = 0;
    int underline = 0;           // WdUnderline
    int colorIndex = 0;          // WdColorIndex, 0 automatic
    int scaling = 100;           // per cent
    int subscript = 0;
    int superscript = 0;
    int shadingColorIndex = -1;  // WdColorIndex of the background; -1 none set
    int texture = 0;             // WdTextureIndex
    int borderStyle = 0;         // WdLineStyle of the character border

    bool operator==(const WORD_CHAR_FORMAT&) const = default;
};

// A character format held once for all the items that have it: an item is a character, and a
// document's characters share a handful of formats. Reading gives the format; Edit gives it to
// change, after copying it when others share it.
class WORD_SHARED_CHAR_FORMAT {
public:
    WORD_SHARED_CHAR_FORMAT();
    WORD_SHARED_CHAR_FORMAT(const WORD_CHAR_FORMAT& format);  // NOLINT: a format is its own handle

    operator const WORD_CHAR_FORMAT&() const { return *m_format; }  // NOLINT: read as the format
    const WORD_CHAR_FORMAT* operator->() const { return m_format.get(); }
    WORD_CHAR_FORMAT& Edit();
    // Whether both name the same held format, without comparing formats.
    bool SharesWith(const WORD_SHARED_CHAR_FORMAT& other) const { return m_format == other.m_format; }

    bool operator==(const WORD_SHARED_CHAR_FORMAT& other) const
    {
        return m_format == other.m_format || *m_format == *other.m_format;
    }

private:
    std::shared_ptr<WORD_CHAR_FORMAT> m_format;
};

// The format of a paragraph, in Word's values.
struct WORD_PARA_FORMAT {
    int alignment = 0;  // WdParagraphAlignment
    float leftIndent = 0;
    float rightIndent = 0;
    int lineSpacingRule = 0;  // WdLineSpacing
    float lineSpacing = 12;
    int baseLineAlignment = 4;  // WdBaselineAlignment, 4 automatic

    bool operator==(const WORD_PARA_FORMAT&) const = default;
};

// A picture placed inline: PNG bytes and the size it is shown at, in points. A picture drawn from
// a drawing of its own (an embedded object's) is drawn again whenever it is given another size;
// a bitmap has no redraw and keeps its pixels.
struct WORD_PICTURE {
    std::string png;
    float width = 0;
    float height = 0;
    std::function<std::string(float width, float height)> redraw;
};

struct WORD_RUBY;

enum class WordItemKind : unsigned char { Character, Break, Picture, Ruby, PageStart };

// The character of an item: one code point, one or two UTF-16 units held in the item itself, as
// a document has an item for every character.
class WORD_ITEM_TEXT {
public:
    WORD_ITEM_TEXT() = default;
    WORD_ITEM_TEXT(std::u16string_view text) { *this = text; }  // NOLINT: a character is its text
    // Keeps the first two units of text.
    WORD_ITEM_TEXT& operator=(std::u16string_view text)
    {
        m_size = static_cast<unsigned char>(text.size() < 2 ? text.size() : 2);
        m_units[0] = m_size > 0 ? text[0] : u'\0';
        m_units[1] = m_size > 1 ? text[1] : u'\0';
        return *this;
    }
    operator std::u16string_view() const { return {m_units, m_size}; }  // NOLINT: read as its text
    bool empty() const { return m_size == 0; }

private:
    char16_t m_units[2] = {};
    unsigned char m_size = 0;
};

// One item of a paragraph: a character (one code point), a break, a picture, a ruby, or the
// mark of where a page of the paper starts (nothing of its own in the document).
struct WORD_ITEM {
    WordItemKind kind = WordItemKind::Character;
    WORD_ITEM_TEXT text;   // the character
    int breakType = 0;     // WdBreakType of a break
    int page = 0;          // the page a page-start mark starts
    WORD_SHARED_CHAR_FORMAT format;

    // The picture of a picture item and the ruby of a ruby item; null for the other kinds.
    WORD_PICTURE* Picture() const
    {
        return kind == WordItemKind::Picture ? static_cast<WORD_PICTURE*>(m_object.get()) : nullptr;
    }
    WORD_RUBY* Ruby() const { return kind == WordItemKind::Ruby ? static_cast<WORD_RUBY*>(m_object.get()) : nullptr; }
    std::shared_ptr<WORD_PICTURE> SharedPicture() const
    {
        return kind == WordItemKind::Picture ? std::static_pointer_cast<WORD_PICTURE>(m_object) : nullptr;
    }
    // Makes the item a picture or a ruby.
    void SetPicture(std::shared_ptr<WORD_PICTURE> picture)
    {
        kind = WordItemKind::Picture;
        m_object = std::move(picture);
    }
    void SetRuby(std::shared_ptr<WORD_RUBY> ruby)
    {
        kind = WordItemKind::Ruby;
        m_object = std::move(ruby);
    }

private:
    // The picture or the ruby in one place, as an item is never both.
    std::shared_ptr<void> m_object;
};

// A reading set over base characters with Word's phonetic guide.
struct WORD_RUBY {
    std::vector<WORD_ITEM> base;
    std::u16string reading;
    int alignment = 0;  // WdPhoneticGuideAlignmentType
    int raise = 0;      // points
    int fontSize = 0;   // points
    std::u16string fontName;
};

struct WORD_PARAGRAPH {
    WORD_PARA_FORMAT format;
    std::vector<WORD_ITEM> items;
    // The character format of the paragraph's mark, which sets how high an empty paragraph
    // stands: the selection's where the paragraph was typed; none, the document's default face
    // and size, for a paragraph no typing made.
    std::optional<WORD_SHARED_CHAR_FORMAT> mark;
    // The paragraph begins a page. It belongs to the paragraph's start, so a paragraph split off
    // its end does not take it.
    bool pageBreakBefore = false;
};

struct WORD_TABLE;

// A paragraph, or a table when table is set.
struct WORD_BLOCK {
    WORD_PARAGRAPH paragraph;
    std::shared_ptr<WORD_TABLE> table;
};

// The blocks of the body or of a cell; a story always ends with a paragraph.
using WORD_STORY = std::vector<WORD_BLOCK>;

struct WORD_CELL {
    WORD_STORY story;
    int textOrientation = 0;     // WdTextOrientation
    float preferredWidth = -1;   // points; -1 none set
    int preferredWidthType = 0;  // WdPreferredWidthType
};

// Cell margins, indent and widths come from the fixed-id properties; -1 is "not set".
struct WORD_TABLE {
    int rows = 0;
    int columns = 0;
    std::vector<WORD_CELL> cells;  // row-major
    std::vector<float> rowHeights;  // points, -1 none set
    float indent = 0;
    float cellMargins[4] = {-1, -1, -1, -1};  // top, bottom, left, right in points
    int autoFit = -1;                          // WdAutoFitBehavior
    // WdLineStyle of the table's lines: top, left, bottom, right, between rows, between columns.
    int borders[6] = {1, 1, 1, 1, 1, 1};

    WORD_CELL& Cell(int row, int column) { return cells[static_cast<size_t>(row * columns + column)]; }
};

struct WORD_SECTION {
    float topMargin = 72;
    float bottomMargin = 72;
    float leftMargin = 72;
    float rightMargin = 72;
    float gutter = 0;
    float headerDistance = 36;
    float footerDistance = 36;
    float pageWidth = 595.3f;  // A4
    float pageHeight = 841.9f;
    int orientation = 0;  // WdOrientation
    int firstPageTray = 0;
    int otherPagesTray = 0;
    int verticalAlignment = 0;  // WdVerticalAlignment
    int mirrorMargins = 0;
    int sectionStart = 2;  // WdSectionStart
    int oddAndEvenPagesHeaderFooter = 0;
    int differentFirstPageHeaderFooter = 0;
    int suppressEndnotes = 0;
    int lineNumbering = 0;
    int twoPagesOnOne = 0;
    int columns = 1;
    int textOrientation = 0;  // WdTextOrientation of the section

    // Sets the text orientation. Lines turned from across the sheet to down it turn the sheet a
    // quarter clockwise, as Word turns the page of a section written vertically: the page set up
    // with its lines across becomes the sheet the vertical text is printed on (its top margin
    // on the right, its width down the sheet); turning back undoes it.
    void SetTextOrientation(int orientation);
};

// Whether text of the orientation runs down the page.
bool IsVerticalTextOrientation(int orientation);

// One step down into a table: the table's block in the story above and the cell's index.
struct WORD_CELL_STEP {
    int block = 0;
    int cell = 0;
    bool operator==(const WORD_CELL_STEP&) const = default;
};

struct WORD_POSITION {
    std::vector<WORD_CELL_STEP> cells;
    int block = 0;
    int offset = 0;
    bool operator==(const WORD_POSITION&) const = default;
};

// A request the document cannot carry out: a position that names nothing, an index outside a
// table. The server answers it with its dispatch failure.
struct WORD_MODEL_ERROR {
    std::u16string description;
};

class CWordDocumentModel {
public:
    CWordDocumentModel();

    WORD_STORY& Body() { return m_body; }
    const WORD_STORY& Body() const { return m_body; }
    WORD_SECTION& Section() { return m_section; }
    const WORD_SECTION& Section() const { return m_section; }

    // The story the path of cells leads to; throws WORD_MODEL_ERROR when it names none.
    WORD_STORY& StoryAt(const std::vector<WORD_CELL_STEP>& cells);
    // The paragraph of a position; throws when the position names no paragraph or its offset
    // lies outside it.
    WORD_PARAGRAPH& ParagraphAt(const WORD_POSITION& position);
    // The path of cells to the story holding the table, and its block there; false when the
    // table is no longer in the document. Places are remembered as tables are made and found,
    // and a remembered place is checked before it is used, so a lookup does not walk the
    // document unless an edit has moved the table.
    bool FindTable(const WORD_TABLE* table, std::vector<WORD_CELL_STEP>* cells, int* block) const;
    // The position just before the body's mark of the page's start; false when there is none.
    // A remembered place is checked, then followed forward, before the body is walked.
    bool FindPageStart(int page, WORD_POSITION* at) const;
    // The first paragraph position of a story, entering tables at its start.
    WORD_POSITION StartOf(std::vector<WORD_CELL_STEP> cells);
    // The end of the last paragraph of a story.
    WORD_POSITION EndOf(std::vector<WORD_CELL_STEP> cells);

    // Editing at a position, which moves past what was inserted.
    void InsertItem(WORD_POSITION& position, WORD_ITEM item);
    // Ends the paragraph at the position; the new paragraph takes its format. Typed (mark given),
    // the paragraph ends in a mark of that character format, which the new paragraph's takes
    // too, as typing goes on there; otherwise the new paragraph takes the paragraph's mark.
    void SplitParagraph(WORD_POSITION& position, const WORD_SHARED_CHAR_FORMAT* mark = nullptr);
    // Removes the item before the position, or joins the paragraph to the paragraph before it;
    // nothing at the start of a story or after a table.
    void Backspace(WORD_POSITION& position);
    // A new table of empty cells before the position's paragraph (split at the offset); its
    // cells' paragraphs take the paragraph's format and mark. The position goes to its first cell.
    std::shared_ptr<WORD_TABLE> InsertTable(WORD_POSITION& position, int rows, int columns);

    // Moves one item to the right, from the end of a cell into the next cell and from the last
    // cell past the table; false at the end of the body.
    bool StepRight(WORD_POSITION& position);
    // Moves one item to the left, within the story, and from the start of a cell into the cell
    // before it; false where nothing lies before.
    bool StepLeft(WORD_POSITION& position);

    // The pictures of a story in document order, cells included.
    static void CollectPictures(const WORD_STORY& story, std::vector<std::shared_ptr<WORD_PICTURE>>* pictures);

private:
    struct TABLE_PLACE {
        std::vector<WORD_CELL_STEP> cells;
        int block = 0;
    };
    // The story the path of cells leads to, or null when it names none.
    const WORD_STORY* StoryOrNull(const std::vector<WORD_CELL_STEP>& cells) const;
    // The table's remembered place when it still holds the table.
    bool IsTableAt(const WORD_TABLE* table, const TABLE_PLACE& place) const;
    // Remembers the place of every table of the story, nested ones included.
    void IndexTables(const WORD_STORY& story, std::vector<WORD_CELL_STEP>* cells) const;
    void IndexPageStarts() const;

    WORD_STORY m_body;
    WORD_SECTION m_section;
    // Hints only: every use checks them against the document, which callers may change directly.
    mutable std::unordered_map<const WORD_TABLE*, TABLE_PLACE> m_tablePlaces;
    mutable std::unordered_map<int, WORD_POSITION> m_pageStarts;
};

// A story holding one empty paragraph of the format.
WORD_STORY EmptyStory(const WORD_PARA_FORMAT& format = {});
