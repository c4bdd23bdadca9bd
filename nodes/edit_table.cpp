/*
 * Tables are grids of cells stored row by row as the table's children. Measuring first measures
 * every cell at the table's full width. It then takes each column's widest cell, re-measures any
 * column too wide for its fitted share, and takes each row's tallest cell. Column widths go into
 * each cell's layout spare extra[0] and row heights into extra[1]. Layout places the cells from
 * those values, and a cell draws its frame from its column width and row height. Cells take hits
 * anywhere in that frame. Caret moves leave a cell for the neighbouring cell, the table node or
 * the node after the table.
 */
#include "nodes/edit_table.h"

#include "base/column_fit.h"
#include "nodes/caret.h"
#include "nodes/display_map.h"
#include "nodes/edit_char.h"
#include "nodes/first_line_layout.h"
#include "nodes/line_hits.h"
#include "nodes/node_archive.h"

#include <algorithm>
#include <cstdint>

namespace {

// Half a point: the frame width of new tables and cells.
constexpr int kHalfPoint = 18;
constexpr COLORREF kBlack = 0x000000;

// The caret goes to the node, landed on a stop in the move's direction when it is none; extending
// across parents takes the anchor along, so that a selection never spans two cells.
CEditNode* MoveCaretTo(CCaret* caret, CEditNode* node, int extend, bool forward)
{
    // A node that is no caret stop is swapped for a stop found in the move's direction; when there
    // is none, the caret stays where it was and null is returned.
    if (node != nullptr && !node->IsCaretStop())
        node = node->LandingStop(forward);
    if (node == nullptr)
        return nullptr;
    caret->SetCaretNode(node);
    if (extend && caret->AnchorNode() != nullptr && caret->AnchorNode()->GetParent() != node->GetParent())
        caret->SetAnchorNode(node);
    return node;
}

bool IsTable(const CEditNode* node)
{
    return node != nullptr && node->IsKind(EditKind::kTable);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CEditCell

IMPLEMENT_SERIAL(CEditCell, CEditContainer, 1)

CEditCell::CEditCell() : CEditContainer(EditKind::Code(EditKind::kCell))
{
    // A cell is no caret stop itself, so moves that reach one land on a stop chosen by
    // LandingStop.
    m_caretStop = 0;
}

void CEditCell::InitDefaultContent(int vertical)
{
    // A new cell gets a solid half-point frame and one line break, so even an empty cell has a
    // place for the caret.
    EditBorderRecord()->m_borderStyle = CEditTable::kSolidFrame;
    EditBorderRecord()->m_borderWidth = kHalfPoint;
    auto lineBreak = std::make_unique<CEditCR>(vertical);
    // Ownership passes to the cell only when AppendChild accepts the line break; otherwise the
    // unique_ptr deletes it.
    if (AppendChild(lineBreak.get()) >= 0)
        lineBreak.release();
}

CEditNode* CEditCell::HitTest(int x, int y, int* after)
{
    // Children are tried first; then a point within the cell's horizontal span can match beside
    // the ends of one of its lines.
    if (CEditNode* hit = HitTestChildren(x, y, after))
        return hit;
    if (x >= m_rcLayout.left && x <= m_rcLayout.right) {
        for (int b = 0; b < GetBoxCount(); ++b) {
            CEditBox* box = GetBox(b);
            for (int l = 0; box != nullptr && l < box->GetLineCount(); ++l) {
                const EDIT_LINE* line = box->LineAt(l);
                if (CEditNode* hit = HitBesideLineEnds(*line, GetEditChild(line->m_first), GetEditChild(line->m_last), x, y, after))
                    return hit;
            }
        }
    }
    // A point in the cell's frame that another cell made wider or taller than its lines still
    // belongs to this cell: it goes to the nearest place of its lines.
    const bool inFrame = x >= m_rcLayout.left && x < m_rcLayout.left + GetColumnWidth() && y >= m_rcLayout.top &&
                         y < m_rcLayout.top + GetRowHeight();
    return inFrame ? NearestPlaceOnLines(x, y, after) : nullptr;
}

CEditNode* CEditCell::NearestPlaceOnLines(int x, int y, int* after)
{
    // The line nearest across the lines (the first of equally near ones), then along it the
    // child under the point, or the end the point lies beyond.
    const EDIT_LINE* nearest = nullptr;
    int64_t nearestDistance = INT64_MAX;
    for (int b = 0; b < GetBoxCount(); ++b) {
        CEditBox* box = GetBox(b);
        for (int l = 0; box != nullptr && l < box->GetLineCount(); ++l) {
            const EDIT_LINE* line = box->LineAt(l);
            if (GetEditChild(line->m_first) == nullptr || GetEditChild(line->m_last) == nullptr)
                continue;
            // The distance is zero inside the line's vertical span, else the gap to its nearer
            // edge: for a line from 100 to 120, y = 90 and y = 130 both give 10.
            const int64_t distance = y < line->m_rcLayout.top      ? int64_t(line->m_rcLayout.top) - y
                                     : y > line->m_rcLayout.bottom ? int64_t(y) - line->m_rcLayout.bottom
                                                                   : 0;
            // The strict comparison keeps the first of equally near lines.
            if (distance < nearestDistance) {
                nearest = line;
                nearestDistance = distance;
            }
        }
    }
    if (nearest == nullptr)
        return nullptr;
    // The default is the place after the line's last child, used when x lies past every child's
    // right edge.
    int side = 1;
    CEditNode* place = GetEditChild(nearest->m_last);
    for (int i = nearest->m_first; i <= nearest->m_last; ++i) {
        CEditNode* child = GetEditChild(i);
        if (child == nullptr || x >= child->m_rcHit.right)
            continue;
        // As a node's own hit test: the right half of the child is the place after it.
        place = child;
        // A child from 10 to 30 has its midpoint at 20: x = 25 gives the place after it, x = 15
        // the place before.
        side = x > (child->m_rcHit.left + child->m_rcHit.right) / 2 ? 1 : 0;
        break;
    }
    if (after != nullptr)
        *after = side;
    return place;
}

void CEditCell::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    // Measurements are cleared first, so a hidden cell, or one measured without a context, is left
    // with cleared measurements.
    ClearMeasure();
    if (!IsVisible() || context == nullptr)
        return;
    // The container measures against a copy, so whatever it changes stays out of the context the
    // table passes to every cell.
    LAYOUT_CONTEXT own = *context;
    CEditContainer::Measure(dc, map, &own);
}

void CEditCell::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    // In a name field's table taller than its page, a row past the page's foot shows nothing and
    // a row across it shows down to the foot, its frame open there.
    const int foot = NameFieldFootOf(this);
    if (ReachesPastFoot(*this, foot))
        return;
    CEditContainer::Draw(dc, map, context);
    // The frame is drawn over the content, and only for the solid style.
    if (BorderRecord().m_borderStyle != CEditTable::kSolidFrame || dc == nullptr || map == nullptr)
        return;
    // The border width is in document units; the pen takes its device size.
    SIZE penSize{BorderRecord().m_borderWidth, BorderRecord().m_borderWidth};
    map->DocToDeviceSize(&penSize);
    CPen pen;
    pen.CreatePen(PS_SOLID, penSize.cx, kBlack);
    const HPEN previousPen = dc->SelectObject(HPEN(pen));
    const HGDIOBJ previousBrush = dc->SelectStockObject(NULL_BRUSH);
    const int left = m_rcLayout.left;
    const int top = m_rcLayout.top;
    const int right = left + GetColumnWidth();
    const int bottom = top + GetRowHeight();
    if (bottom <= foot) {
        RECT frame{left, top, right, bottom};
        map->DocToDeviceRect(&frame);
        // GDI's Rectangle leaves out the right and bottom edges; widening by one device unit draws
        // them too.
        frame.right += 1;
        frame.bottom += 1;
        dc->Rectangle(&frame);
    } else {
        // Up the start side from the foot, along the top, down the end side to the foot.
        POINT sides[4] = {{left, foot}, {left, top}, {right, top}, {right, foot}};
        for (POINT& corner : sides)
            map->DocToDevice(&corner);
        dc->Polyline(sides, 4);
    }
    // The brush and then the pen are put back before the temporary pen goes out of scope.
    dc->SelectObject(HBRUSH(static_cast<HBRUSH>(previousBrush)));
    dc->SelectObject(previousPen);
}

CEditNode* CEditCell::MovePrev(CCaret* caret, int extend)
{
    if (caret == nullptr || caret->CaretNode() == nullptr)
        return nullptr;
    // The base move runs inside the cell first; the caret leaves the cell only when that finds
    // nothing.
    if (CEditNode* found = CEditNode::MovePrev(caret, extend))
        return found;
    CEditNode* parent = GetEditParent();
    // From the table's first cell, a backward move goes to the table node, or to a stop before it.
    if (IsTable(parent) && parent->GetFirstChild() == this)
        return MoveCaretTo(caret, parent, extend, false);
    // Otherwise the caret goes to the last child of the previous sibling, such as its line break;
    // a missing sibling or child gives null.
    CEditNode* previous = FromNode(GetPrevSibling());
    if (previous == nullptr)
        return nullptr;
    return MoveCaretTo(caret, FromNode(previous->GetLastChild()), extend, false);
}

CEditNode* CEditCell::MoveNext(CCaret* caret, int extend)
{
    if (caret == nullptr || caret->CaretNode() == nullptr)
        return nullptr;
    if (CEditNode* found = CEditNode::MoveNext(caret, extend))
        return found;
    CEditNode* target = nullptr;
    // Hidden siblings are skipped. A container sibling gives its first inner node, and the scan
    // goes on when it has none. Any other sibling is taken as it is.
    for (CEditNode* sibling = FromNode(GetNextSibling()); sibling != nullptr && target == nullptr;
         sibling = FromNode(sibling->GetNextSibling())) {
        if (!sibling->IsVisible())
            continue;
        if (sibling->HasKindFlags(EditKind::kContainer)) {
            if (CEditNode* inner = sibling->GetFirstInner())
                target = inner;
        } else {
            target = sibling;
        }
    }
    // Past the last cell of a table, the caret goes to the node after the table.
    if (target == nullptr) {
        CEditNode* parent = GetEditParent();
        if (IsTable(parent))
            target = FromNode(parent->GetNextSibling());
    }
    return MoveCaretTo(caret, target, extend, true);
}

// ---------------------------------------------------------------------------------------------
// CEditTable

// Stored tables name the node class as their base: they stream as plain nodes with children.
IMPLEMENT_SERIAL(CEditTable, CEditNode, 1)

CEditTable::CEditTable() : CEditContainer(EditKind::Code(EditKind::kTable)) {}

void CEditTable::Create(int rows, int columns, int vertical)
{
    EditBorderRecord()->m_borderStyle = kSolidFrame;
    EditBorderRecord()->m_borderWidth = kHalfPoint;
    // The frame is set even for a rejected size; rows and columns then keep their old values and
    // no cell is made.
    if (rows <= 0 || columns <= 0)
        return;
    m_rows = rows;
    m_columns = columns;
    // One cell per grid place. When the table refuses a cell, the loop stops short, the child
    // count no longer matches and HasGridShape fails.
    const int64_t count = CellCount();
    for (int64_t i = 0; i < count; ++i) {
        auto cell = std::make_unique<CEditCell>();
        cell->InitDefaultContent(vertical);
        if (AppendChild(cell.get()) < 0)
            return;
        cell.release();
    }
}

bool CEditTable::HasGridShape() const
{
    // Measure and Layout do nothing unless the child count matches CellCount; their row-major
    // indexing relies on this.
    return m_rows >= 0 && m_columns >= 0 && CellCount() == GetChildCount();
}

CEditCell* CEditTable::GetCell(int row, int column) const
{
    if (row < 0 || column < 0 || row >= m_rows || column >= m_columns)
        return nullptr;
    // Row-major: row 1, column 2 of a three-column table is child 5. The product is taken in 64
    // bits.
    const int64_t index = static_cast<int64_t>(row) * m_columns + column;
    if (index >= GetChildCount())
        return nullptr;
    // Null when the child at that place is no cell.
    return dynamic_cast<CEditCell*>(GetEditChild(static_cast<int>(index)));
}

CEditNode* CEditTable::HitTest(int x, int y, int* after)
{
    return HitTestChildren(x, y, after);
}

void CEditTable::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    if (!HasGridShape() || context == nullptr)
        return;
    auto at = [this](int row, int column) { return GetEditChild(row * m_columns + column); };
    auto measureCell = [&](CEditNode* cell, int available) {
        LAYOUT_CONTEXT cellContext = ChildContextOf(context);
        cellContext.availableWidth = available;
        // fullWidth comes from the table's context only when the cell gets the table's whole
        // available width; at a narrower share it is the share.
        cellContext.fullWidth = available == context->availableWidth ? context->fullWidth : available;
        cellContext.remainingHeight = context->remainingHeight;
        cellContext.lineSpacing = context->lineSpacing;
        cellContext.letterSpacing = context->letterSpacing;
        cell->Measure(dc, map, &cellContext);
    };
    // This first pass gives each cell its width at the table's full available width.
    for (int i = 0; i < GetChildCount(); ++i) {
        if (CEditNode* cell = GetEditChild(i))
            measureCell(cell, context->availableWidth);
    }
    auto columnWidth = [&](int c) {
        int width = 0;
        for (int r = 0; r < m_rows; ++r)
            width = std::max(width, at(r, c)->m_width);
        return width;
    };
    std::vector<int> widths(static_cast<size_t>(m_columns));
    for (int c = 0; c < m_columns; ++c)
        widths[static_cast<size_t>(c)] = columnWidth(c);

    // A table wider than the room it stands in keeps inside it: the columns too wide for their
    // share are measured again at that share, so that their lines wrap and their pictures shrink.
    const std::vector<int> fitted = FitColumnWidths(widths, context->availableWidth);
    for (int c = 0; c < m_columns; ++c) {
        const int share = fitted[static_cast<size_t>(c)];
        if (share >= widths[static_cast<size_t>(c)])
            continue;
        for (int r = 0; r < m_rows; ++r)
            measureCell(at(r, c), share);
        widths[static_cast<size_t>(c)] = std::min(share, columnWidth(c));
    }

    m_height = 0;
    m_ascent = 0;
    m_axis = 0;
    // A row's height, ascent and axis are the largest among its cells. Every cell of the row takes
    // the row's ascent and axis, and its height in extra[1], which Layout steps by.
    for (int r = 0; r < m_rows; ++r) {
        int rowHeight = 0;
        int rowAscent = 0;
        int rowAxis = 0;
        for (int c = 0; c < m_columns; ++c) {
            const CEditNode* cell = at(r, c);
            rowHeight = std::max(rowHeight, cell->m_height);
            rowAscent = std::max(rowAscent, cell->m_ascent);
            rowAxis = std::max(rowAxis, cell->m_axis);
        }
        for (int c = 0; c < m_columns; ++c) {
            CEditNode* cell = at(r, c);
            cell->EditLayoutSpare().extra[1] = rowHeight;
            cell->m_ascent = rowAscent;
            cell->m_axis = rowAxis;
        }
        // The table's height is the sum of its row heights; its ascent and axis are the largest of
        // any row.
        m_height += rowHeight;
        m_ascent = std::max(m_ascent, rowAscent);
        m_axis = std::max(m_axis, rowAxis);
    }
    // The axis is at least half the height: rows of 40 and 60 with axis 15 give height 100 and
    // axis 50.
    m_axis = std::max(m_axis, m_height / 2);

    m_width = 0;
    for (int c = 0; c < m_columns; ++c) {
        for (int r = 0; r < m_rows; ++r)
            at(r, c)->EditLayoutSpare().extra[0] = widths[static_cast<size_t>(c)];
        m_width += widths[static_cast<size_t>(c)];
    }
    m_dirty = 0;
}

void CEditTable::Layout(LAYOUT_CONTEXT* context, int vertical)
{
    if (!HasGridShape() || context == nullptr)
        return;
    const int x0 = context->originX;
    // The table's ascent is aligned with the line's: origin 1000, line ascent 30 and table ascent
    // 20 put the top at 1010.
    const int top = context->originY + context->rowAscent - m_ascent;
    m_rcLayout = RECT{x0, top, x0 + m_width, top + m_height};
    int rowTop = top;
    // Cells go left to right by their extra[0] widths and rows top to bottom by the row height in
    // the last cell's extra[1], which every cell of the row shares.
    for (int r = 0; r < m_rows; ++r) {
        int x = x0;
        CEditNode* cell = nullptr;
        for (int c = 0; c < m_columns; ++c) {
            cell = GetEditChild(r * m_columns + c);
            LAYOUT_CONTEXT cellContext = ChildContextOf(context);
            cellContext.originX = x;
            cellContext.originY = rowTop;
            cellContext.rowAscent = cell->m_ascent;
            cellContext.rowAxis = cell->m_axis;
            cellContext.page = context->page;
            cellContext.lineSpacing = context->lineSpacing;
            cellContext.letterSpacing = context->letterSpacing;
            cell->Layout(&cellContext, vertical);
            // The page is set after the cell's own layout, so the table's page holds whatever the
            // cell set.
            cell->m_page = context->page;
            x += cell->LayoutSpare().extra[0];
        }
        if (cell != nullptr)
            rowTop += cell->LayoutSpare().extra[1];
    }
}

void CEditTable::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    // Drawing does not need the grid shape: it draws at most the first rows×columns children, and
    // none when either count is not positive.
    const int64_t grid = m_rows > 0 && m_columns > 0 ? CellCount() : 0;
    const int drawn = static_cast<int>(std::min<int64_t>(grid, GetChildCount()));
    for (int i = 0; i < drawn; ++i) {
        if (CEditNode* cell = GetEditChild(i)) {
            LAYOUT_CONTEXT cellContext = ChildContextOf(context);
            cell->Draw(dc, map, &cellContext);
        }
    }
}

void CEditTable::Serialize(CArchive& ar)
{
    // Rows and columns are streamed before the base node data; on loading, they are then passed to
    // CheckStreamedGrid.
    SerializeFieldsThenBase(ar, {&m_rows, &m_columns}, [&] { CEditNode::Serialize(ar); });
    if (!ar.IsStoring())
        CheckStreamedGrid(ar, m_rows, m_columns);
}

CEditNode* CEditTable::GetFirstInner()
{
    // The first cell's first child, such as a new cell's line break; null for a table without
    // cells.
    CEditNode* first = GetEditChild(0);
    return first != nullptr ? FromNode(first->GetFirstChild()) : nullptr;
}
