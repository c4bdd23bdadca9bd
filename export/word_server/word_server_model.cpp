/*
 * Carries out the model's navigation and edits: a position is resolved by walking its path of cell
 * steps down from the body into nested table stories, and every edit or step first goes through
 * StoryAt and ParagraphAt, which throw WORD_MODEL_ERROR rather than touch an index outside the
 * document. Two mutable caches, the places of tables and of the body's page-start marks, are only
 * hints: each lookup checks a remembered place against the current blocks and rebuilds the cache
 * by walking the document when it no longer holds. SplitParagraph shifts the page-start hints for
 * the blocks it adds to the body, while the other edits leave stale hints to that check. Character
 * formats are shared between items through copy-on-write handles, so editing one item's format
 * leaves the others holding it unchanged.
 */
#include "export/word_server/word_server_model.h"

#include <algorithm>
#include <utility>

namespace {

// Never returns; the thrown description reaches the server's dispatch failure.
[[noreturn]] void Refuse(const char16_t* what) { throw WORD_MODEL_ERROR{what}; }

constexpr char16_t kNoSuchPlace[] = u"文書の位置が正しくありません。";

// The paragraph member of a table block is ignored, so the table pointer alone decides the kind.
bool IsParagraph(const WORD_BLOCK& block) { return block.table == nullptr; }

}  // namespace

// The static default keeps one reference of its own, so every handle to it sees a use count above
// one and its first Edit copies instead of changing the default for all.
WORD_SHARED_CHAR_FORMAT::WORD_SHARED_CHAR_FORMAT()
{
    // Items made without a format all hold the one default.
    static const std::shared_ptr<WORD_CHAR_FORMAT> defaultFormat = std::make_shared<WORD_CHAR_FORMAT>();
    m_format = defaultFormat;
}

WORD_SHARED_CHAR_FORMAT::WORD_SHARED_CHAR_FORMAT(const WORD_CHAR_FORMAT& format)
    : m_format(std::make_shared<WORD_CHAR_FORMAT>(format))
{
}

// Copy-on-write: a format held by any other handle is copied first, and a sole holder is changed
// in place.
WORD_CHAR_FORMAT& WORD_SHARED_CHAR_FORMAT::Edit()
{
    if (m_format.use_count() > 1)
        m_format = std::make_shared<WORD_CHAR_FORMAT>(*m_format);
    return *m_format;
}

// Any other code, 0 and 4 among them, counts as lines across.
bool IsVerticalTextOrientation(int orientation)
{
    // Far-east vertical, upward, downward and vertical; the others keep the lines across.
    return orientation == 1 || orientation == 2 || orientation == 3 || orientation == 5;
}

void WORD_SECTION::SetTextOrientation(int orientation)
{
    // Computed before textOrientation is overwritten, as it compares the old code with the new.
    const bool turn = IsVerticalTextOrientation(orientation) != IsVerticalTextOrientation(textOrientation);
    textOrientation = orientation;
    if (!turn)
        return;
    std::swap(pageWidth, pageHeight);
    // The old margins are copied first, since each assignment below overwrites a value a later one
    // reads.
    const float top = topMargin, right = rightMargin, bottom = bottomMargin, left = leftMargin;
    if (IsVerticalTextOrientation(orientation)) {
        // A quarter clockwise: the left edge comes to the top, the top to the right.
        topMargin = left;
        rightMargin = top;
        bottomMargin = right;
        leftMargin = bottom;
    } else {
        // The inverse of the branch above, so turning vertical and back restores every margin to
        // its place.
        topMargin = right;
        rightMargin = bottom;
        bottomMargin = left;
        leftMargin = top;
    }
    // Derived from the swapped sizes rather than toggled, so it always matches the sheet's shape.
    this->orientation = pageWidth > pageHeight ? 1 : 0;
}

WORD_STORY EmptyStory(const WORD_PARA_FORMAT& format)
{
    // A default block has no table, so the story's one block is a paragraph and the story ends
    // with one as required; its mark stays unset.
    WORD_STORY story(1);
    story[0].paragraph.format = format;
    return story;
}

// The body starts with one paragraph, so the empty path always resolves to a paragraph position.
CWordDocumentModel::CWordDocumentModel() : m_body(EmptyStory()) {}

// An empty path gives the body. Each step must name a table block and a cell in range; {{2,5}}
// leads to cell 5 of the table in body block 2.
const WORD_STORY* CWordDocumentModel::StoryOrNull(const std::vector<WORD_CELL_STEP>& cells) const
{
    const WORD_STORY* story = &m_body;
    for (const WORD_CELL_STEP& step : cells) {
        if (step.block < 0 || static_cast<size_t>(step.block) >= story->size())
            return nullptr;
        const WORD_TABLE* table = (*story)[static_cast<size_t>(step.block)].table.get();
        if (table == nullptr || step.cell < 0 || static_cast<size_t>(step.cell) >= table->cells.size())
            return nullptr;
        story = &table->cells[static_cast<size_t>(step.cell)].story;
    }
    return story;
}

WORD_STORY& CWordDocumentModel::StoryAt(const std::vector<WORD_CELL_STEP>& cells)
{
    const WORD_STORY* story = StoryOrNull(cells);
    if (story == nullptr)
        Refuse(kNoSuchPlace);
    // The pointer leads into m_body of this non-const model, which is why the const can be cast
    // away.
    return const_cast<WORD_STORY&>(*story);
}

WORD_PARAGRAPH& CWordDocumentModel::ParagraphAt(const WORD_POSITION& position)
{
    WORD_STORY& story = StoryAt(position.cells);
    if (position.block < 0 || static_cast<size_t>(position.block) >= story.size() ||
        !IsParagraph(story[static_cast<size_t>(position.block)]))
        Refuse(kNoSuchPlace);
    WORD_PARAGRAPH& paragraph = story[static_cast<size_t>(position.block)].paragraph;
    // An offset equal to the item count is allowed: it is the end of the paragraph.
    if (position.offset < 0 || static_cast<size_t>(position.offset) > paragraph.items.size())
        Refuse(kNoSuchPlace);
    return paragraph;
}

// Compares pointers only, so a table moved to another block or story fails even with unchanged
// contents.
bool CWordDocumentModel::IsTableAt(const WORD_TABLE* table, const TABLE_PLACE& place) const
{
    const WORD_STORY* story = StoryOrNull(place.cells);
    return story != nullptr && place.block >= 0 && static_cast<size_t>(place.block) < story->size() &&
           (*story)[static_cast<size_t>(place.block)].table.get() == table;
}

// Depth-first; cells works as a stack, pushed before each cell's story and popped after, so a
// place records the path to the story holding the table. A table in block 1 of cell 4 of body
// block 3's table is stored as {{3,4}}, 1.
void CWordDocumentModel::IndexTables(const WORD_STORY& story, std::vector<WORD_CELL_STEP>* cells) const
{
    for (size_t b = 0; b < story.size(); ++b) {
        const WORD_TABLE* inner = story[b].table.get();
        if (inner == nullptr)
            continue;
        m_tablePlaces[inner] = TABLE_PLACE{*cells, static_cast<int>(b)};
        for (size_t c = 0; c < inner->cells.size(); ++c) {
            cells->push_back({static_cast<int>(b), static_cast<int>(c)});
            IndexTables(inner->cells[c].story, cells);
            cells->pop_back();
        }
    }
}

bool CWordDocumentModel::FindTable(const WORD_TABLE* table, std::vector<WORD_CELL_STEP>* cells, int* block) const
{
    // Cleared first so a false result leaves no stale path; block is written only on success.
    cells->clear();
    if (table == nullptr)
        return false;
    auto known = m_tablePlaces.find(table);
    if (known == m_tablePlaces.end() || !IsTableAt(table, known->second)) {
        // Moved by an edit, or never seen: the whole document's places anew.
        m_tablePlaces.clear();
        std::vector<WORD_CELL_STEP> path;
        IndexTables(m_body, &path);
        known = m_tablePlaces.find(table);
        if (known == m_tablePlaces.end())
            return false;
    }
    *cells = known->second.cells;
    *block = known->second.block;
    return true;
}

// Only body paragraphs are searched, so marks inside table cells are never indexed.
void CWordDocumentModel::IndexPageStarts() const
{
    m_pageStarts.clear();
    for (size_t b = 0; b < m_body.size(); ++b) {
        if (m_body[b].table)
            continue;
        const std::vector<WORD_ITEM>& items = m_body[b].paragraph.items;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].kind == WordItemKind::PageStart)
                m_pageStarts.try_emplace(items[i].page, WORD_POSITION{{}, static_cast<int>(b), static_cast<int>(i)});
    }
}

bool CWordDocumentModel::FindPageStart(int page, WORD_POSITION* at) const
{
    // Checks its own bounds, so it can be called with any indices.
    const auto isMark = [this, page](size_t b, size_t i) {
        if (b >= m_body.size() || m_body[b].table)
            return false;
        const std::vector<WORD_ITEM>& items = m_body[b].paragraph.items;
        return i < items.size() && items[i].kind == WordItemKind::PageStart && items[i].page == page;
    };
    auto known = m_pageStarts.find(page);
    if (known != m_pageStarts.end()) {
        // Edits before a mark only split paragraphs and add items, which move it forward; a mark
        // a few blocks on is found there, anything else sends the search through the whole body.
        constexpr size_t kBlocksFollowed = 4;
        // The max keeps a negative hint from wrapping when converted to size_t. Example: page 3
        // remembered at block 5 is looked for in blocks 5 to 9.
        const auto from = static_cast<size_t>(std::max(0, known->second.block));
        for (size_t b = from; b < m_body.size() && b <= from + kBlocksFollowed; ++b) {
            const size_t count = m_body[b].table ? 0 : m_body[b].paragraph.items.size();
            for (size_t i = 0; i < count; ++i)
                if (isMark(b, i)) {
                    known->second = WORD_POSITION{{}, static_cast<int>(b), static_cast<int>(i)};
                    *at = known->second;
                    return true;
                }
        }
    }
    // Reached when the hint is missing or the mark lies outside the blocks followed.
    IndexPageStarts();
    known = m_pageStarts.find(page);
    if (known == m_pageStarts.end())
        return false;
    *at = known->second;
    return true;
}

// Enters block 0, cell 0 of each table at the front of a story until the front block is a
// paragraph; a table without cells makes StoryAt throw.
WORD_POSITION CWordDocumentModel::StartOf(std::vector<WORD_CELL_STEP> cells)
{
    for (;;) {
        WORD_STORY& story = StoryAt(cells);
        if (IsParagraph(story.front()))
            return WORD_POSITION{std::move(cells), 0, 0};
        cells.push_back({0, 0});
    }
}

WORD_POSITION CWordDocumentModel::EndOf(std::vector<WORD_CELL_STEP> cells)
{
    WORD_STORY& story = StoryAt(cells);
    const int last = static_cast<int>(story.size()) - 1;
    // Reads the last block as a paragraph, relying on a story ending with one.
    return WORD_POSITION{std::move(cells), last, static_cast<int>(story.back().paragraph.items.size())};
}

void CWordDocumentModel::InsertItem(WORD_POSITION& position, WORD_ITEM item)
{
    WORD_PARAGRAPH& paragraph = ParagraphAt(position);
    // ParagraphAt has checked the offset, so an offset equal to the item count appends; advancing
    // it makes repeated calls type in order.
    paragraph.items.insert(paragraph.items.begin() + position.offset, std::move(item));
    ++position.offset;
}

// Example: items abcd split at offset 1 leaves a, puts bcd in a new paragraph after it, and moves
// the position to that paragraph's offset 0. The new paragraph's pageBreakBefore stays false.
void CWordDocumentModel::SplitParagraph(WORD_POSITION& position, const WORD_SHARED_CHAR_FORMAT* mark)
{
    WORD_PARAGRAPH& paragraph = ParagraphAt(position);
    WORD_BLOCK next;
    next.paragraph.format = paragraph.format;
    if (mark != nullptr)
        paragraph.mark = *mark;
    next.paragraph.mark = paragraph.mark;
    next.paragraph.items.assign(paragraph.items.begin() + position.offset, paragraph.items.end());
    paragraph.items.erase(paragraph.items.begin() + position.offset, paragraph.items.end());
    // The paragraph is usually done with: its room to grow goes.
    paragraph.items.shrink_to_fit();
    // The paragraph reference is not used past the insert below, which may reallocate the story.
    WORD_STORY& story = StoryAt(position.cells);
    story.insert(story.begin() + position.block + 1, std::move(next));
    // Marks of the split paragraph moved into the new one keep their old block; FindPageStart's
    // forward search finds them one block on.
    if (position.cells.empty()) {
        // The marks of the paragraphs after it move a block on with them.
        for (auto& [page, at] : m_pageStarts)
            if (at.block > position.block)
                ++at.block;
    }
    ++position.block;
    position.offset = 0;
}

// Example: joining a two-item paragraph to a three-item one before it gives five items, with the
// position at offset 3 of the earlier block, whose format is kept. Page-start hints are not
// shifted back; FindPageStart then walks the body.
void CWordDocumentModel::Backspace(WORD_POSITION& position)
{
    WORD_PARAGRAPH& paragraph = ParagraphAt(position);
    if (position.offset > 0) {
        paragraph.items.erase(paragraph.items.begin() + position.offset - 1);
        --position.offset;
        return;
    }
    WORD_STORY& story = StoryAt(position.cells);
    if (position.block == 0 || !IsParagraph(story[static_cast<size_t>(position.block - 1)]))
        return;
    WORD_PARAGRAPH& before = story[static_cast<size_t>(position.block - 1)].paragraph;
    const int joinAt = static_cast<int>(before.items.size());
    before.items.insert(before.items.end(), paragraph.items.begin(), paragraph.items.end());
    // The mark removed is the paragraph's before: the joined one ends in the later mark.
    before.mark = paragraph.mark;
    story.erase(story.begin() + position.block);
    --position.block;
    position.offset = joinAt;
}

std::shared_ptr<WORD_TABLE> CWordDocumentModel::InsertTable(WORD_POSITION& position, int rows, int columns)
{
    WORD_PARAGRAPH& paragraph = ParagraphAt(position);
    // Copied before any split, since SplitParagraph inserts into the story and may invalidate the
    // paragraph reference.
    const WORD_PARA_FORMAT format = paragraph.format;
    const std::optional<WORD_SHARED_CHAR_FORMAT> mark = paragraph.mark;
    // At offset 0 nothing is split and the table goes before the whole paragraph, which then
    // follows it.
    if (position.offset > 0)
        SplitParagraph(position);
    auto table = std::make_shared<WORD_TABLE>();
    table->rows = rows;
    table->columns = columns;
    // Cells are row-major: 2 rows of 3 columns give 6 cells and 2 row heights of -1.
    table->cells.resize(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    for (WORD_CELL& cell : table->cells) {
        cell.story = EmptyStory(format);
        cell.story.front().paragraph.mark = mark;
    }
    table->rowHeights.assign(static_cast<size_t>(rows), -1.0f);
    WORD_STORY& story = StoryAt(position.cells);
    WORD_BLOCK block;
    block.table = table;
    story.insert(story.begin() + position.block, std::move(block));
    // Remembered so FindTable finds the new table without a walk; places of tables after it in
    // this story are left to FindTable's check.
    m_tablePlaces[table.get()] = TABLE_PLACE{position.cells, position.block};
    position.cells.push_back({position.block, 0});
    position.block = 0;
    position.offset = 0;
    return table;
}

// Tried in order: within the paragraph, into the next block (a table is entered at its first
// cell), into the next cell of the enclosing table, then past that table.
bool CWordDocumentModel::StepRight(WORD_POSITION& position)
{
    const WORD_PARAGRAPH& paragraph = ParagraphAt(position);
    if (static_cast<size_t>(position.offset) < paragraph.items.size()) {
        ++position.offset;
        return true;
    }
    WORD_STORY& story = StoryAt(position.cells);
    if (static_cast<size_t>(position.block) + 1 < story.size()) {
        std::vector<WORD_CELL_STEP> cells = position.cells;
        const int next = position.block + 1;
        if (IsParagraph(story[static_cast<size_t>(next)])) {
            position.block = next;
            position.offset = 0;
        } else {
            cells.push_back({next, 0});
            position = StartOf(std::move(cells));
        }
        return true;
    }
    if (position.cells.empty())
        return false;
    WORD_CELL_STEP step = position.cells.back();
    position.cells.pop_back();
    const WORD_TABLE& table = *StoryAt(position.cells)[static_cast<size_t>(step.block)].table;
    if (static_cast<size_t>(step.cell) + 1 < table.cells.size()) {
        std::vector<WORD_CELL_STEP> cells = position.cells;
        cells.push_back({step.block, step.cell + 1});
        position = StartOf(std::move(cells));
        return true;
    }
    // Past the table: the paragraph that always follows it.
    position.block = step.block + 1;
    position.offset = 0;
    // Called only for its check: it throws when no paragraph follows the table.
    ParagraphAt(position);
    return true;
}

// From offset 0 of block 0 in cell 4 it goes to the end of cell 3; cell order is row-major, so
// leaving a row's first cell reaches the end of the row above.
bool CWordDocumentModel::StepLeft(WORD_POSITION& position)
{
    // Called only to validate the position before it is moved.
    ParagraphAt(position);
    if (position.offset > 0) {
        --position.offset;
        return true;
    }
    WORD_STORY& story = StoryAt(position.cells);
    if (position.block > 0) {
        const int before = position.block - 1;
        if (IsParagraph(story[static_cast<size_t>(before)])) {
            position.block = before;
            position.offset = static_cast<int>(story[static_cast<size_t>(before)].paragraph.items.size());
            return true;
        }
        const WORD_TABLE& table = *story[static_cast<size_t>(before)].table;
        std::vector<WORD_CELL_STEP> cells = position.cells;
        // A table before the position is entered at the end of its last cell.
        cells.push_back({before, static_cast<int>(table.cells.size()) - 1});
        position = EndOf(std::move(cells));
        return IsParagraph(StoryAt(position.cells)[static_cast<size_t>(position.block)]);
    }
    // From the first cell of a table it stops, whatever lies before the table.
    if (position.cells.empty() || position.cells.back().cell == 0)
        return false;
    std::vector<WORD_CELL_STEP> cells = position.cells;
    --cells.back().cell;
    position = EndOf(std::move(cells));
    return IsParagraph(StoryAt(position.cells)[static_cast<size_t>(position.block)]);
}

// Cells are visited in row-major order; ruby bases are not searched, and a picture shared by two
// items is added once for each.
void CWordDocumentModel::CollectPictures(const WORD_STORY& story, std::vector<std::shared_ptr<WORD_PICTURE>>* pictures)
{
    for (const WORD_BLOCK& block : story) {
        if (block.table) {
            for (const WORD_CELL& cell : block.table->cells)
                CollectPictures(cell.story, pictures);
            continue;
        }
        for (const WORD_ITEM& item : block.paragraph.items)
            if (item.kind == WordItemKind::Picture)
                pictures->push_back(item.SharedPicture());
    }
}
