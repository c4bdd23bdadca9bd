/*
 * Carries out the Selection's operations on the document model: it checks extents, collapses them
 * to positions, deletes and types over them, inserts breaks, pictures, tables and page marks,
 * moves the cursor, builds rubies and changes formats. Most edits first call DeleteExtent, which
 * empties the extent and collapses it to its start. They then insert at m_extent.start through the
 * model, which moves that position past what it puts in, and finally set end equal to start. A
 * cell extent reaches its table through LocateTable, which locks the weak table pointer, has the
 * model find the table, and checks the rectangle against the table's size. The typing format
 * m_format is shared state: it is given to what is typed and is changed together with the extent's
 * characters.
 */
#include "export/word_server/word_server_selection.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Marked noreturn so that callers can use it as the only statement of a refusing branch and need
// no return after it.
[[noreturn]] void Refuse(const char16_t* what) { throw WORD_MODEL_ERROR{what}; }

constexpr char16_t kNoSuchPlace[] = u"文書の位置が正しくありません。";
constexpr char16_t kNotInTable[] = u"表の中ではありません。";
constexpr char16_t kBadBreak[] = u"この種類の区切りは挿入できません。";
constexpr char16_t kStartOutside[] = u"範囲の先頭が段落の外に出ます。";
constexpr char16_t kNoRubyText[] = u"ルビを付ける文字が選択されていません。";
constexpr char16_t kNotInBody[] = u"ページの先頭は本文の中にしか置けません。";
// Serves both as the character TypeText reads as a line break and as the breakType of the break
// item it makes; InsertBreak also accepts it through kBreakTypes.
constexpr char16_t kLineBreak = 6;

// Word's break types that become a break item; the others would need sections of their own.
constexpr int kBreakTypes[] = {6, 7, 8, 11};

// UTF-16 lead units are 0xD800–0xDBFF and trail units are 0xDC00–0xDFFF; TypeText uses these tests
// to keep a pair together as one item.
bool IsSurrogateLead(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsSurrogateTrail(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The table of a cell extent with the path to its story and its block there.
std::shared_ptr<WORD_TABLE> LocateTable(CWordDocumentModel& model, const WORD_EXTENT& extent,
                                        std::vector<WORD_CELL_STEP>* cells, int* block)
{
    // A table that has been destroyed fails to lock and is refused. FindTable fills in the cell
    // steps down to the story that holds the table and its block index there. Example: a 3-row
    // table accepts rows 0..2, so lastRow 3 is refused.
    std::shared_ptr<WORD_TABLE> table = extent.table.lock();
    if (!table || !model.FindTable(table.get(), cells, block) || extent.firstRow < 0 || extent.firstColumn < 0 ||
        extent.lastRow >= table->rows || extent.lastColumn >= table->columns || extent.firstRow > extent.lastRow ||
        extent.firstColumn > extent.lastColumn)
        Refuse(kNoSuchPlace);
    return table;
}

// cells is taken by value, so the caller's path stays as it was. Cells are numbered row by row:
// row 1, column 2 of a 4-column table gives cell 6.
std::vector<WORD_CELL_STEP> CellPath(std::vector<WORD_CELL_STEP> cells, int block, const WORD_TABLE& table, int row,
                                     int column)
{
    cells.push_back({block, row * table.columns + column});
    return cells;
}

// A table block adds the paragraphs of its cells, recursing through nested tables in document
// order, rather than adding anything of its own.
void CollectParagraphs(WORD_STORY& story, std::vector<WORD_PARAGRAPH*>* paragraphs)
{
    for (WORD_BLOCK& block : story) {
        if (block.table) {
            for (WORD_CELL& cell : block.table->cells)
                CollectParagraphs(cell.story, paragraphs);
        } else {
            paragraphs->push_back(&block.paragraph);
        }
    }
}

// The formats one change has made, by the format each was made from: items that shared a format
// before the change share its changed one after it.
struct FORMAT_CHANGES {
    // Held by reference, so a FORMAT_CHANGES must not outlive the function it was built from;
    // ChangeFormat keeps both in one scope.
    const std::function<void(WORD_CHAR_FORMAT&)>& change;
    std::vector<std::pair<WORD_SHARED_CHAR_FORMAT, WORD_SHARED_CHAR_FORMAT>> made;

    // If the format is shared with one that has already been changed, the item takes that result.
    // Otherwise the format is copied, changed, wrapped and recorded. Ten items that share one
    // format therefore end up sharing one new format, not ten copies.
    void Apply(WORD_SHARED_CHAR_FORMAT& format)
    {
        for (const auto& [from, to] : made)
            if (format.SharesWith(from)) {
                format = to;
                return;
            }
        // The original is saved before format is reassigned, so the recorded pair maps the old
        // shared format to the new one.
        const WORD_SHARED_CHAR_FORMAT from = format;
        WORD_CHAR_FORMAT changed = format;
        change(changed);
        format = WORD_SHARED_CHAR_FORMAT(changed);
        made.emplace_back(from, format);
    }
};

// to is clamped to the item count. The base characters of a ruby are changed through the same
// FORMAT_CHANGES, so they keep sharing formats with matching items outside it.
void ChangeItems(std::vector<WORD_ITEM>& items, size_t from, size_t to, FORMAT_CHANGES& changes)
{
    for (size_t i = from; i < to && i < items.size(); ++i) {
        changes.Apply(items[i].format);
        if (WORD_RUBY* ruby = items[i].Ruby())
            ChangeItems(ruby->base, 0, ruby->base.size(), changes);
    }
}

// Break type 7 is the break that BeginPageAt removes before a page start.
bool IsPageBreak(const WORD_ITEM& item) { return item.kind == WordItemKind::Break && item.breakType == 7; }

}  // namespace

// No check is made here; Select and LocateTable check the rectangle against the table when the
// extent is used.
WORD_EXTENT CellExtent(const std::shared_ptr<WORD_TABLE>& table, int row, int column)
{
    WORD_EXTENT extent;
    extent.kind = WordExtentKind::Cells;
    extent.table = table;
    extent.firstRow = extent.lastRow = row;
    extent.firstColumn = extent.lastColumn = column;
    return extent;
}

// Example: a 3×4 table gives the rectangle (0,0)–(2,3).
WORD_EXTENT TableExtent(const std::shared_ptr<WORD_TABLE>& table)
{
    WORD_EXTENT extent = CellExtent(table, 0, 0);
    extent.lastRow = table->rows - 1;
    extent.lastColumn = table->columns - 1;
    return extent;
}

std::vector<WORD_PARAGRAPH*> ParagraphsOf(CWordDocumentModel& model, const WORD_EXTENT& extent)
{
    std::vector<WORD_PARAGRAPH*> paragraphs;
    switch (extent.kind) {
    case WordExtentKind::Text:
        // A text extent lies in one paragraph, so its start alone names that paragraph.
        paragraphs.push_back(&model.ParagraphAt(extent.start));
        break;
    case WordExtentKind::Cells:
        for (WORD_CELL* cell : CellsOf(model, extent))
            CollectParagraphs(cell->story, &paragraphs);
        break;
    case WordExtentKind::Document:
        CollectParagraphs(model.Body(), &paragraphs);
        break;
    }
    return paragraphs;
}

std::vector<WORD_CELL*> CellsOf(CWordDocumentModel& model, const WORD_EXTENT& extent)
{
    std::vector<WORD_CELL*> cells;
    if (extent.kind != WordExtentKind::Cells)
        return cells;
    std::vector<WORD_CELL_STEP> path;
    int block = 0;
    // Only the table is used here; path and block are filled in by LocateTable, which also refuses
    // a stale or out-of-range rectangle. The cells are listed row by row.
    const std::shared_ptr<WORD_TABLE> table = LocateTable(model, extent, &path, &block);
    for (int row = extent.firstRow; row <= extent.lastRow; ++row)
        for (int column = extent.firstColumn; column <= extent.lastColumn; ++column)
            cells.push_back(&table->Cell(row, column));
    return cells;
}

std::vector<std::shared_ptr<WORD_PICTURE>> PicturesOf(CWordDocumentModel& model, const WORD_EXTENT& extent)
{
    std::vector<std::shared_ptr<WORD_PICTURE>> pictures;
    switch (extent.kind) {
    case WordExtentKind::Text: {
        const WORD_PARAGRAPH& paragraph = model.ParagraphAt(extent.start);
        // The offset range is clamped to the paragraph's item count, and only picture items are
        // collected.
        for (int i = extent.start.offset; i < extent.end.offset && static_cast<size_t>(i) < paragraph.items.size(); ++i)
            if (paragraph.items[static_cast<size_t>(i)].kind == WordItemKind::Picture)
                pictures.push_back(paragraph.items[static_cast<size_t>(i)].SharedPicture());
        break;
    }
    case WordExtentKind::Cells:
        for (WORD_CELL* cell : CellsOf(model, extent))
            CWordDocumentModel::CollectPictures(cell->story, &pictures);
        break;
    case WordExtentKind::Document:
        CWordDocumentModel::CollectPictures(model.Body(), &pictures);
        break;
    }
    return pictures;
}

std::shared_ptr<WORD_TABLE> TableAt(CWordDocumentModel& model, const WORD_POSITION& position, int* row, int* column)
{
    if (position.cells.empty())
        return nullptr;
    // The last step names the innermost cell; the steps before it lead to the story that holds
    // that cell's table.
    std::vector<WORD_CELL_STEP> above(position.cells.begin(), position.cells.end() - 1);
    const WORD_CELL_STEP step = position.cells.back();
    WORD_STORY& story = model.StoryAt(above);
    std::shared_ptr<WORD_TABLE> table = story[static_cast<size_t>(step.block)].table;
    *row = step.cell / table->columns;
    *column = step.cell % table->columns;
    return table;
}

void CWordSelection::Select(const WORD_EXTENT& extent)
{
    switch (extent.kind) {
    case WordExtentKind::Text:
        // The extent is checked before it is stored, so a refused extent leaves m_extent
        // unchanged.
        if (extent.start.cells != extent.end.cells || extent.start.block != extent.end.block ||
            extent.start.offset > extent.end.offset)
            Refuse(kNoSuchPlace);
        // The results are not used; both positions are reached in the model before the extent is
        // kept.
        m_model->ParagraphAt(extent.start);
        m_model->ParagraphAt(extent.end);
        break;
    case WordExtentKind::Cells: {
        std::vector<WORD_CELL_STEP> path;
        int block = 0;
        LocateTable(*m_model, extent, &path, &block);
        break;
    }
    case WordExtentKind::Document:
        break;
    }
    m_extent = extent;
}

void CWordSelection::Collapse(bool toEnd)
{
    // Every kind ends up as a collapsed text extent. Cells go to the start of the first cell or
    // the end of the last cell; Document goes to the start or end of the body, named by an empty
    // cell path.
    WORD_POSITION position;
    switch (m_extent.kind) {
    case WordExtentKind::Text:
        position = toEnd ? m_extent.end : m_extent.start;
        break;
    case WordExtentKind::Cells: {
        std::vector<WORD_CELL_STEP> path;
        int block = 0;
        const std::shared_ptr<WORD_TABLE> table = LocateTable(*m_model, m_extent, &path, &block);
        position = toEnd ? m_model->EndOf(CellPath(path, block, *table, m_extent.lastRow, m_extent.lastColumn))
                         : m_model->StartOf(CellPath(path, block, *table, m_extent.firstRow, m_extent.firstColumn));
        break;
    }
    case WordExtentKind::Document:
        position = toEnd ? m_model->EndOf({}) : m_model->StartOf({});
        break;
    }
    // Resetting to the default extent sets the kind back to Text and drops the table reference.
    m_extent = WORD_EXTENT{};
    m_extent.start = m_extent.end = position;
}

void CWordSelection::DeleteExtent()
{
    switch (m_extent.kind) {
    case WordExtentKind::Text: {
        WORD_PARAGRAPH& paragraph = m_model->ParagraphAt(m_extent.start);
        m_model->ParagraphAt(m_extent.end);
        // Removes the items in [start, end); for a collapsed extent this range is empty.
        paragraph.items.erase(paragraph.items.begin() + m_extent.start.offset,
                              paragraph.items.begin() + m_extent.end.offset);
        break;
    }
    case WordExtentKind::Cells:
        for (WORD_CELL* cell : CellsOf(*m_model, m_extent)) {
            // Each cell gets a new empty story that keeps the paragraph format of its first
            // paragraph, and the body does the same below.
            const WORD_PARA_FORMAT format = cell->story.front().paragraph.format;
            cell->story = EmptyStory(format);
        }
        break;
    case WordExtentKind::Document: {
        const WORD_PARA_FORMAT format = m_model->Body().front().paragraph.format;
        m_model->Body() = EmptyStory(format);
        break;
    }
    }
    Collapse(false);
}

void CWordSelection::TypeText(std::u16string_view text)
{
    DeleteExtent();
    // This is a reference to m_extent.start, so each SplitParagraph and InsertItem call moves the
    // Selection along with the text.
    WORD_POSITION& position = m_extent.start;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A carriage return and a line feed each split the paragraph, in the typing format.
        if (c == u'\r' || c == u'\n') {
            m_model->SplitParagraph(position, &m_format);
            continue;
        }
        WORD_ITEM item;
        item.format = m_format;
        if (c == kLineBreak || c == u'\v') {
            item.kind = WordItemKind::Break;
            item.breakType = kLineBreak;
        } else if (IsSurrogateLead(c) && i + 1 < text.size() && IsSurrogateTrail(text[i + 1])) {
            item.text = text.substr(i, 2);
            ++i;
        } else if (IsSurrogateLead(c) || IsSurrogateTrail(c)) {
            item.text = u"\uFFFD";  // half a pair: no character of its own
        } else if ((c < 0x20 && c != u'\t') || c == 0xFFFE || c == 0xFFFF) {
            continue;  // control characters have no place in a document's text
        } else {
            item.text = text.substr(i, 1);
        }
        m_model->InsertItem(position, std::move(item));
    }
    m_extent.end = position;
}

void CWordSelection::TypeParagraph()
{
    DeleteExtent();
    // The mark typed takes the selection's character format, as Word's does.
    m_model->SplitParagraph(m_extent.start, &m_format);
    m_extent.end = m_extent.start;
}

void CWordSelection::TypeBackspace()
{
    // With an extent, backspace only deletes it; otherwise the model removes content before the
    // start and moves the start.
    if (!m_extent.IsCollapsed()) {
        DeleteExtent();
        return;
    }
    m_model->Backspace(m_extent.start);
    m_extent.end = m_extent.start;
}

void CWordSelection::InsertBreak(int type)
{
    // The type is checked before anything is deleted, so a refused break leaves the document
    // unchanged.
    if (std::find(std::begin(kBreakTypes), std::end(kBreakTypes), type) == std::end(kBreakTypes))
        Refuse(kBadBreak);
    DeleteExtent();
    WORD_ITEM item;
    item.kind = WordItemKind::Break;
    item.breakType = type;
    InsertAtStart(std::move(item));
}

void CWordSelection::InsertPicture(std::shared_ptr<WORD_PICTURE> picture)
{
    DeleteExtent();
    WORD_ITEM item;
    item.SetPicture(std::move(picture));
    InsertAtStart(std::move(item));
}

void CWordSelection::InsertAtStart(WORD_ITEM item)
{
    item.format = m_format;
    m_model->InsertItem(m_extent.start, std::move(item));
    m_extent.end = m_extent.start;
}

std::shared_ptr<WORD_TABLE> CWordSelection::AddTable(const WORD_EXTENT& at, int rows, int columns)
{
    // Select checks at and Collapse moves to its start; the table goes in at that position, and
    // the end follows the start the model leaves.
    Select(at);
    Collapse(false);
    std::shared_ptr<WORD_TABLE> table = m_model->InsertTable(m_extent.start, rows, columns);
    m_extent.end = m_extent.start;
    return table;
}

int CWordSelection::Move(int count)
{
    int moved = 0;
    if (!m_extent.IsCollapsed()) {
        bool overRuby = false;
        // This counts as over a ruby only for a text extent exactly one item wide whose item is a
        // ruby.
        if (m_extent.kind == WordExtentKind::Text && m_extent.end.offset == m_extent.start.offset + 1) {
            const WORD_PARAGRAPH& paragraph = m_model->ParagraphAt(m_extent.start);
            overRuby = paragraph.items[static_cast<size_t>(m_extent.start.offset)].kind == WordItemKind::Ruby;
        }
        // A positive count collapses to the end and a negative one to the start. Example: over a
        // ruby, Move(3) collapses to the end with 2 already counted, takes one step, and returns
        // 3.
        Collapse(count > 0);
        if (count == 0)
            return 0;
        moved = overRuby ? 2 : 1;
    }
    WORD_POSITION& position = m_extent.start;
    const int wanted = count < 0 ? -count : count;
    // Stops early when the model cannot step further, so the signed count returned can be smaller
    // than asked.
    while (moved < wanted && (count > 0 ? m_model->StepRight(position) : m_model->StepLeft(position)))
        ++moved;
    m_extent.end = position;
    return count < 0 ? -moved : moved;
}

int CWordSelection::MoveStart(int count)
{
    if (m_extent.kind != WordExtentKind::Text)
        Collapse(false);
    const WORD_PARAGRAPH& paragraph = m_model->ParagraphAt(m_extent.start);
    // The sum is computed as a long so that a large count cannot overflow the int offset. Example:
    // offset 2 with count -3 gives -1, which is refused.
    const long start = static_cast<long>(m_extent.start.offset) + count;
    if (start < 0 || start > static_cast<long>(paragraph.items.size()))
        Refuse(kStartOutside);
    m_extent.start.offset = static_cast<int>(start);
    // The end is pushed along when the start passes it, so start never lies after end.
    if (m_extent.end.offset < m_extent.start.offset)
        m_extent.end.offset = m_extent.start.offset;
    return count;
}

void CWordSelection::SelectColumn()
{
    std::shared_ptr<WORD_TABLE> table;
    int column = 0;
    // A cell extent uses its first column; a text extent uses the innermost table at its start; a
    // document extent has no table and is refused.
    if (m_extent.kind == WordExtentKind::Cells) {
        table = m_extent.table.lock();
        column = m_extent.firstColumn;
    } else if (m_extent.kind == WordExtentKind::Text) {
        int row = 0;
        table = TableAt(*m_model, m_extent.start, &row, &column);
    }
    if (!table)
        Refuse(kNotInTable);
    WORD_EXTENT extent = CellExtent(table, 0, column);
    extent.lastRow = table->rows - 1;
    Select(extent);
}

void CWordSelection::MarkPageStart(int page)
{
    Collapse(false);
    // Only body positions have an empty cell path.
    if (!m_extent.start.cells.empty())
        Refuse(kNotInBody);
    // The page begins a sheet at once, so that no reader lets one page's tail run onto the next
    // page's sheet; what is typed next goes into the paragraph that begins it.
    BeginPageAt(m_extent.start);
    m_extent.end = m_extent.start;
    WORD_ITEM item;
    item.kind = WordItemKind::PageStart;
    item.page = page;
    InsertAtStart(std::move(item));
}

// Makes the body position the start of a paragraph that begins a page. An explicit page break
// ending the paragraph before goes, as the new paragraph's own break replaces it: readers would
// otherwise start the page with that paragraph's empty end.
void CWordSelection::BeginPageAt(WORD_POSITION& position)
{
    // The paragraph is split only in its middle; the code below takes position.block as the
    // paragraph that begins the page.
    if (position.offset > 0)
        m_model->SplitParagraph(position);
    WORD_STORY& body = m_model->Body();
    if (position.block > 0 && !body[static_cast<size_t>(position.block - 1)].table) {
        std::vector<WORD_ITEM>& before = body[static_cast<size_t>(position.block - 1)].paragraph.items;
        // PageStart marks are skipped when looking for the last real item of the paragraph before.
        auto last = std::find_if(before.rbegin(), before.rend(),
                                 [](const WORD_ITEM& item) { return item.kind != WordItemKind::PageStart; });
        if (last != before.rend() && IsPageBreak(*last))
            before.erase(std::next(last).base());
    }
    // Block 0 already begins the document, so it gets no page break before it.
    if (position.block > 0)
        body[static_cast<size_t>(position.block)].paragraph.pageBreakBefore = true;
}

void CWordSelection::GoToPage(int page)
{
    WORD_POSITION target = m_model->StartOf({});
    // Page 1 is always the body's start and needs no mark. For other pages, BeginPageAt runs on
    // the found position, so going to a page can split a paragraph.
    if (page != 1) {
        if (!m_model->FindPageStart(page, &target)) {
            // The page number's decimal digits are ASCII, so widening each one to a char16_t
            // builds the UTF-16 text.
            const std::string number = std::to_string(page);
            throw WORD_MODEL_ERROR{u"ページ " + std::u16string(number.begin(), number.end()) +
                                   u" の先頭が見つかりません。"};
        }
        BeginPageAt(target);
    }
    m_extent = WORD_EXTENT{};
    m_extent.start = m_extent.end = target;
}

void CWordSelection::PhoneticGuide(const WORD_EXTENT& range, const WORD_RUBY& reading)
{
    // Every check comes before any change, so a refused ruby leaves the paragraph unchanged.
    if (range.kind != WordExtentKind::Text || range.start.cells != range.end.cells ||
        range.start.block != range.end.block || range.start.offset >= range.end.offset || reading.reading.empty())
        Refuse(kNoRubyText);
    WORD_PARAGRAPH& paragraph = m_model->ParagraphAt(range.start);
    m_model->ParagraphAt(range.end);
    const auto first = paragraph.items.begin() + range.start.offset;
    const auto last = paragraph.items.begin() + range.end.offset;
    if (std::any_of(first, last, [](const WORD_ITEM& item) { return item.kind != WordItemKind::Character; }))
        Refuse(kNoRubyText);
    // This is worked out before the items are erased, because their offsets change afterwards.
    const bool selected = m_extent.kind == WordExtentKind::Text && m_extent.start == range.start &&
                          m_extent.end == range.end;
    auto ruby = std::make_shared<WORD_RUBY>(reading);
    // The covered items move into the ruby's base, and the ruby item takes the first character's
    // format. Example: offsets 2..5 of 8 items leave 6 items with the ruby at 2, and a Selection
    // that was on the range then covers 2..3.
    ruby->base.assign(first, last);
    WORD_ITEM item;
    item.format = first->format;
    item.SetRuby(std::move(ruby));
    paragraph.items.erase(first, last);
    paragraph.items.insert(paragraph.items.begin() + range.start.offset, std::move(item));
    if (selected) {
        m_extent.end = m_extent.start;
        m_extent.end.offset = m_extent.start.offset + 1;
    } else if (m_extent.kind == WordExtentKind::Text && m_extent.start.cells == range.start.cells &&
               m_extent.start.block == range.start.block) {
        // The Selection stays where it was in the paragraph, clamped to its shorter length.
        const int size = static_cast<int>(paragraph.items.size());
        m_extent.start.offset = std::min(m_extent.start.offset, size);
        m_extent.end.offset = std::min(m_extent.end.offset, size);
    }
}

void CWordSelection::ChangeFormat(const std::function<void(WORD_CHAR_FORMAT&)>& change)
{
    // One FORMAT_CHANGES serves the whole extent and then m_format, so typing reuses the changed
    // format of any item that shared the old one.
    FORMAT_CHANGES changes{change, {}};
    switch (m_extent.kind) {
    case WordExtentKind::Text: {
        WORD_PARAGRAPH& paragraph = m_model->ParagraphAt(m_extent.start);
        // A text extent changes only its item range; cells and the document change whole
        // paragraphs, including nested tables.
        ChangeItems(paragraph.items, static_cast<size_t>(m_extent.start.offset),
                    static_cast<size_t>(m_extent.end.offset), changes);
        break;
    }
    case WordExtentKind::Cells:
    case WordExtentKind::Document:
        for (WORD_PARAGRAPH* paragraph : ParagraphsOf(*m_model, m_extent))
            ChangeItems(paragraph->items, 0, paragraph->items.size(), changes);
        break;
    }
    changes.Apply(m_format);
}

void CWordSelection::SetTextOrientation(int orientation)
{
    // A cell extent sets each of its cells; any other extent sets the current section of the
    // model.
    if (m_extent.kind == WordExtentKind::Cells) {
        for (WORD_CELL* cell : CellsOf(*m_model, m_extent))
            cell->textOrientation = orientation;
        return;
    }
    m_model->Section().SetTextOrientation(orientation);
}
