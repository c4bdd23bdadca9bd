/*
 * Implements the Qt child widgets of the grid control: the cell area, the top and side headings,
 * the corner button and the two scroll bars, all working on the grid's shared CGridSheetInfo. Each
 * painted child keeps an off-screen QImage and a CGridInvalidList of cell ranges; invalidating
 * adds ranges, PaintInvalid draws only the listed cells into the image through a CDC, and
 * paintEvent copies the image to the screen. After a scroll the image's pixels are moved and only
 * the newly shown rows or columns are listed. Mouse and key events reach the hit cell's type first
 * and then the grid's notification with the type's answer, while heading edges arm resize drags.
 * The scroll bars turn slider actions into grid scroll calls, and Refresh writes the sheet's
 * position back to them.
 */
#include "grid/grid_children.h"

#include "grid/grid_ctrl.h"
#include "platform/gdi_qt.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kEdgeSlack = 3;         // pixels from an edge of a heading that arm a resize
constexpr int kCornerSlack = 4;       // the same for the corner button
constexpr int kDragRepeatMs = 50;     // the drag step's repetition while the button is held
constexpr int kMaxRowsNeeded = 4096;  // rows one painting may ask the owner for

// The position is rounded to whole pixels.
POINT PointOf(const QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    return POINT{p.x(), p.y()};
}

// Reports the buttons still held, not the one that changed, so the flags of a release lack the
// released button.
int KeyFlags(const QMouseEvent* event)
{
    int flags = 0;
    if (event->buttons() & Qt::LeftButton)
        flags |= GRID_MK::LeftButton;
    if (event->buttons() & Qt::RightButton)
        flags |= GRID_MK::RightButton;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= GRID_MK::Shift;
    if (event->modifiers() & Qt::ControlModifier)
        flags |= GRID_MK::Control;
    return flags;
}

// The virtual-key code of a Qt key, as the cell types expect it.
int VirtualKey(int key)
{
    switch (key) {
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Backspace: return 0x08;
    // Qt's codes for digits and upper-case letters equal their ASCII values, which the virtual-key
    // codes share; any other key gives 0.
    default: return (key >= 0x30 && key <= 0x5A) ? key : 0;
    }
}

int Sum(const std::vector<int>& values)
{
    int sum = 0;
    for (int v : values)
        sum += v;
    return sum;
}

// Draws one heading or area cell through its cell type.
void DrawCell(CGridCtrl* grid, CDC* dc, int column, int row, const RECT& rect, BOOL focus)
{
    CGridCell cell;
    // The effective cell decides which registered type draws it.
    grid->GetEffectiveCell(column, row, cell);
    CGridCellType* type = grid->GetCellType(cell.GetCellType());
    dc->SaveDC();
    // Clipped to the cell so a type can't paint over its neighbours; RestoreDC lifts the clip
    // again.
    dc->IntersectClipRect(&rect);
    // Heading and area cells are always drawn unselected; only `focus` varies.
    type->Draw(dc, rect, column, row, cell, FALSE, focus);
    dc->RestoreDC(-1);
}

void Fill(CDC* dc, int left, int top, int right, int bottom, COLORREF color)
{
    // An empty or inverted rectangle is skipped.
    if (right <= left || bottom <= top)
        return;
    const RECT r{left, top, right, bottom};
    dc->FillSolidRect(&r, color);
}

// A new heading size from a drag: stored, the heading rows (columns) following. With a tracking
// line only the last one stretches; otherwise all are rescaled in proportion.
void ResizeHeading(CGridCtrl* grid, bool top, int total)
{
    CGridSheetInfo& s = grid->Sheet();
    // Clamped to 0..1024 both before and after the notification, so the stored size stays in that
    // range whatever the notification does.
    total = std::clamp(total, 0, 1024);
    if (top)
        grid->OnTopHeadingResizing(total);
    else
        grid->OnSideHeadingResizing(total);
    total = std::clamp(total, 0, 1024);
    // Any resize mode but 1 sets the total through the grid, which handles the heading rows
    // (columns).
    if (s.resizeMode != 1) {
        if (top)
            grid->SetColumnHeadingHeight(total);
        else
            grid->SetRowHeadingWidth(total);
        return;
    }
    std::vector<int>& parts = top ? s.topHeadingHeights : s.sideHeadingWidths;
    const int others = Sum(parts) - parts.back();
    // The earlier parts keep their sizes and the last takes the rest: parts {20, 20} with total 50
    // become {20, 30}; a total below the earlier parts' sum gives the last part 0.
    parts.back() = std::max(0, total - others);
    (top ? s.topHeadingHeight : s.sideHeadingWidth) = total;
    grid->Relayout();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The invalid list

void CGridInvalidList::Add(int firstColumn, int firstRow, int lastColumn, int lastRow)
{
    // An inverted range adds nothing.
    if (lastColumn < firstColumn || lastRow < firstRow)
        return;
    if (m_ranges.empty()) {
        // The first range sets the bounds; later ranges only stretch them.
        m_bounds = Range{firstColumn, firstRow, lastColumn, lastRow};
    } else {
        m_bounds.firstColumn = std::min(m_bounds.firstColumn, firstColumn);
        m_bounds.firstRow = std::min(m_bounds.firstRow, firstRow);
        m_bounds.lastColumn = std::max(m_bounds.lastColumn, lastColumn);
        m_bounds.lastRow = std::max(m_bounds.lastRow, lastRow);
    }
    m_ranges.push_back(Range{firstColumn, firstRow, lastColumn, lastRow});
}

// Stretches the first range instead of adding another, keeping the list short at the cost of cells
// in between: 0..3 by 0..3 widened by columns 5..6 in rows 1..2 becomes 0..6 by 0..3.
void CGridInvalidList::Widen(int firstColumn, int firstRow, int lastColumn, int lastRow)
{
    if (m_ranges.empty()) {
        Add(firstColumn, firstRow, lastColumn, lastRow);
        return;
    }
    Range& first = m_ranges.front();
    first.firstColumn = std::min(first.firstColumn, firstColumn);
    first.firstRow = std::min(first.firstRow, firstRow);
    first.lastColumn = std::max(first.lastColumn, lastColumn);
    first.lastRow = std::max(first.lastRow, lastRow);
    m_bounds.firstColumn = std::min(m_bounds.firstColumn, firstColumn);
    m_bounds.firstRow = std::min(m_bounds.firstRow, firstRow);
    m_bounds.lastColumn = std::max(m_bounds.lastColumn, lastColumn);
    m_bounds.lastRow = std::max(m_bounds.lastRow, lastRow);
}

bool CGridInvalidList::Contains(int column, int row) const
{
    // The bounds test rejects most cells before any range is scanned.
    if (m_ranges.empty() || column < m_bounds.firstColumn || column > m_bounds.lastColumn ||
        row < m_bounds.firstRow || row > m_bounds.lastRow)
        return false;
    return std::any_of(m_ranges.begin(), m_ranges.end(), [column, row](const Range& r) {
        return column >= r.firstColumn && column <= r.lastColumn && row >= r.firstRow && row <= r.lastRow;
    });
}

// ---------------------------------------------------------------------------------------------
// Painting through the off-screen image

CGridPaintedChild::CGridPaintedChild(CGridCtrl* grid, QWidget* parent) : QWidget(parent), CGridChild(grid)
{
    // The image covers every pixel, so Qt needn't clear the widget before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events arrive without a button held; the headings and the corner button arm resizing
    // from them.
    setMouseTracking(true);
}

void CGridPaintedChild::InvalidateAll()
{
    // Deferred: the full painting happens in the next paint event.
    m_fullPending = true;
    update();
}

void CGridPaintedChild::RepaintAll()
{
    // Immediate: marks everything and paints it now.
    m_fullPending = true;
    PaintInvalid();
}

bool CGridPaintedChild::EnsureImage()
{
    // The image follows the widget's size; a zero size gives a null image.
    const QSize wanted(std::max(0, width()), std::max(0, height()));
    if (m_image.size() == wanted)
        return true;
    m_image = wanted.isEmpty() ? QImage() : QImage(wanted, QImage::Format_RGB32);
    // A new image holds no old pixels, so everything must be painted; answering false tells
    // callers their scroll shortcuts are off.
    m_fullPending = true;
    return false;
}

void CGridPaintedChild::PaintInvalid()
{
    // Nothing is painted while the grid is being destroyed.
    if (Grid()->IsDestroying())
        return;
    if (m_painting || !Sheet()) {
        // Asked again from inside a painting (an owner's notification): all of it next time.
        m_fullPending = true;
        return;
    }
    EnsureImage();
    // A full painting replaces whatever partial ranges were listed.
    if (m_fullPending) {
        m_invalid.Clear();
        InvalidateEverything();
        m_fullPending = false;
    }
    // A null image paints nothing, but the list is still cleared below.
    if (!m_image.isNull()) {
        m_painting = true;
        auto dc = CQtDC::ForImage(&m_image);
        PaintCells(dc.get());
        dc->End();
        m_painting = false;
    }
    // A copy of what was just painted is kept before the list empties.
    m_lastPainted = m_invalid;
    m_invalid.Clear();
    // Schedules the copy of the image to the screen.
    update();
}

void CGridPaintedChild::paintEvent(QPaintEvent*)
{
    // The image is painted only when its size changed or a full painting is pending; otherwise it
    // is already current and only copied.
    if (!EnsureImage() || m_fullPending) {
        // Painting here must not ask for another paint: draw into the image directly.
        const bool wasUpdates = updatesEnabled();
        setUpdatesEnabled(false);
        PaintInvalid();
        setUpdatesEnabled(wasUpdates);
    }
    if (m_image.isNull())
        return;
    QPainter painter(this);
    // The whole image goes to the widget's origin.
    painter.drawImage(0, 0, m_image);
}

void CGridPaintedChild::ScrollImage(int dx, int dy, const QRect& region)
{
    if (m_image.isNull() || region.isEmpty() || (dx == 0 && dy == 0))
        return;
    // The region is copied first because the painter draws back into the same image.
    const QImage copy = m_image.copy(region);
    QPainter painter(&m_image);
    // Clipped to the region, so pixels moved out of it drop and the strip it uncovers keeps stale
    // pixels until repainted.
    painter.setClipRect(region);
    painter.drawImage(region.topLeft() + QPoint(dx, dy), copy);
}

void CGridPaintedChild::InvertRect(const RECT& rect)
{
    if (m_image.isNull())
        return;
    auto dc = CQtDC::ForImage(&m_image);
    // Inverting twice restores the pixels, which lets ShowTrackingLine erase a line by drawing it
    // again.
    dc->PatBlt(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, DSTINVERT);
    dc->End();
    update();
}

// ---------------------------------------------------------------------------------------------
// The cell area

CGridArea::CGridArea(CGridCtrl* grid, QWidget* parent) : CGridPaintedChild(grid, parent)
{
    setCursor(Qt::ArrowCursor);
    m_dragTimer.setInterval(kDragRepeatMs);
    // While the left button stays down the timer repeats the drag step every 50 ms, so holding the
    // pointer beyond an edge keeps scrolling; once the button is up the timer stops itself.
    QObject::connect(&m_dragTimer, &QTimer::timeout, this, [this] {
        if (m_leftHeld)
            DragStep(m_dragPoint);
        else
            m_dragTimer.stop();
    });
}

void CGridArea::InvalidateEverything()
{
    const CGridSheetInfo& s = *Sheet();
    // The max keeps the range valid when there are no columns or rows; cell (0, 0) is then listed.
    m_invalid.Add(0, 0, std::max(0, s.columnCount - 1), std::max(0, s.rowCount - 1));
    m_trackingShown = false;  // a full painting draws over the line
}

void CGridArea::InvalidateCurrent(int column, int row)
{
    const CGridSheetInfo& s = *Sheet();
    // A negative row or column means no area cell, so nothing is listed.
    if (row < 0 || column < 0)
        return;
    // With whole-row current cells the entire row is listed, so its row-wide marking repaints.
    if (s.wholeRowCurrent)
        m_invalid.Add(0, row, std::max(0, s.columnCount - 1), row);
    else
        m_invalid.Add(column, row, column, row);
}

void CGridArea::PaintCells(CDC* dc)
{
    CGridCtrl* grid = Grid();
    CGridSheetInfo& s = *Sheet();
    dc->SaveDC();
    if (s.cellFont)
        dc->SelectObject(s.cellFont);

    // Each span carries a column or row index and its start and end in pixels within the area.
    const std::vector<GRID_SPAN> columns = grid->ColumnSpans(s.areaWidth);
    std::vector<GRID_SPAN> rows = grid->RowSpans(s.areaHeight);
    // Space below the last row: the owner may add rows, painted in the same pass.
    for (int asked = 0; asked < kMaxRowsNeeded && s.rowCount > 0 && !rows.empty() &&
                        rows.back().index == s.rowCount - 1 && rows.back().end < s.areaHeight;
         ++asked) {
        // While the last row is visible and ends above the area's bottom, the owner is asked for
        // one more row: with 10 rows and row 9 ending at 200 of 300, OnRowsNeeded(10, 1, 0) is
        // called, and if the count rises to 11, row 10 is listed and the spans are rebuilt. Asking
        // stops when no row is added, or after 4096 tries.
        const int before = s.rowCount;
        grid->OnRowsNeeded(before, 1, 0);
        if (s.rowCount <= before)
            break;
        m_invalid.Add(0, before, std::max(0, s.columnCount - 1), s.rowCount - 1);
        rows = grid->RowSpans(s.areaHeight);
    }

    // The committed current cell places the focus.
    const int current = s.committedColumn;
    const int currentRow = s.committedRow;
    RECT currentRect{};
    bool currentShown = false;
    int rightmost = 0;
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    for (const GRID_SPAN& r : rows) {
        for (const GRID_SPAN& c : columns) {
            const RECT rect{c.start, r.start, c.end, r.end};
            // Collected from every span, painted or not, so a whole-row frame reaches the last
            // visible column.
            rightmost = std::max(rightmost, c.end);
            // The current cell's rectangle is noted before the invalid test, so the focus frame is
            // drawn even when that cell itself isn't repainted.
            if (r.index == currentRow && c.index == current) {
                currentRect = rect;
                currentShown = true;
            }
            // Hidden columns and rows have zero-width spans and are skipped, as are cells not
            // listed as invalid.
            if (r.end == r.start || c.end == c.start || !m_invalid.Contains(c.index, r.index))
                continue;
            // With whole-row current cells every cell in the current row gets focus.
            const BOOL focus = r.index == currentRow && (c.index == current || s.wholeRowCurrent);
            DrawCell(grid, dc, c.index, r.index, rect, focus);
            // The lines that part the frozen columns and rows from the scrolled ones.
            HPEN old = dc->SelectObject(&black);
            // Drawn only with a cell that is repainted, so the separator lines are redrawn along
            // with their cells.
            if (s.frozenColumns > 0 && c.index == s.frozenColumns - 1) {
                dc->MoveTo(c.end - 1, r.start);
                dc->LineTo(c.end - 1, r.end + 1);
            }
            // The line before the first scrolled column on view; `c.start > 0` keeps it off the
            // left edge.
            if (s.frozenColumns > 0 && c.index >= s.frozenColumns && c.start > 0 &&
                c.index == std::max(s.leftColumn, s.frozenColumns)) {
                dc->MoveTo(c.start - 1, r.start);
                dc->LineTo(c.start - 1, r.end + 1);
            }
            if (s.frozenRows > 0 && r.index == s.frozenRows - 1) {
                dc->MoveTo(c.start, r.end - 1);
                dc->LineTo(c.end + 1, r.end - 1);
            }
            if (s.frozenRows > 0 && r.index >= s.frozenRows && r.start > 0 &&
                r.index == std::max(s.topRow, s.frozenRows)) {
                dc->MoveTo(c.start, r.start - 1);
                dc->LineTo(c.end + 1, r.start - 1);
            }
            dc->SelectObject(old);
        }
    }
    // Kept for UpdateAfterMove, which lists rows and columns from here on after a scroll.
    s.lastColumnDrawn = columns.empty() ? 0 : columns.back().index;
    s.lastRowDrawn = rows.empty() ? 0 : rows.back().index;

    // The room beyond the cells.
    const COLORREF back = grid->GetGridBackColor(1);
    const int cellsRight = columns.empty() ? 0 : columns.back().end;
    const int cellsBottom = rows.empty() ? 0 : rows.back().end;
    // The room right of the cells is filled only when the last column is on view; otherwise the
    // columns reach the edge.
    if (columns.empty() || columns.back().index == s.columnCount - 1)
        Fill(dc, cellsRight, 0, s.areaWidth, s.areaHeight, back);
    if (rows.empty() || rows.back().index == s.rowCount - 1)
        Fill(dc, 0, cellsBottom, s.areaWidth, s.areaHeight, back);
    dc->RestoreDC(-1);

    // The frame is drawn after RestoreDC, over the painted cells, and only while the area has
    // focus and the current cell is on view.
    if (m_focus && currentShown) {
        RECT frame = currentRect;
        if (s.wholeRowCurrent) {
            // A whole-row frame spans from the area's left edge to the last visible column's end.
            frame.left = 0;
            frame.right = std::min(rightmost, s.areaWidth);
        }
        grid->DrawFocusFrame(dc, frame);
    }
}

void CGridArea::UpdateAfterMove()
{
    const CGridSheetInfo& s = *Sheet();
    CGridCtrl* grid = Grid();
    // Scrolling the image needs a current image and a known previous left column and top row;
    // without these everything is repainted later.
    if (Painting() || FullRepaintPending() || !EnsureImage() || s.previousLeftColumn < 0 || s.previousTopRow < 0) {
        InvalidateAll();
        return;
    }
    // The pixel distances between the previous and the new left column and top row.
    const int dx = grid->ColumnDistance(s.previousLeftColumn, s.leftColumn);
    const int dy = grid->RowDistance(s.previousTopRow, s.topRow);
    // A move at least as large as the scrolled part leaves nothing to reuse.
    if (std::abs(dx) >= s.areaWidth - s.frozenColumnsWidth || std::abs(dy) >= s.areaHeight - s.frozenRowsHeight) {
        // When the scrolled part has no room, a zero distance still passes the size test; this
        // keeps that case from repainting everything.
        if (dx != 0 || dy != 0) {
            InvalidateAll();
            return;
        }
    }
    const int lastColumn = std::max(0, s.columnCount - 1);
    const int lastRow = std::max(0, s.rowCount - 1);
    // The tracking line is erased first, so its inverted pixels don't move with the image.
    if (m_trackingShown && (dx != 0 || dy != 0))
        ShowTrackingLine(m_trackingVertical, -1);
    if (dy != 0) {
        // Only the part below the frozen rows moves; frozen rows stay in place.
        ScrollImage(0, -dy, QRect(0, s.frozenRowsHeight, s.areaWidth, s.areaHeight - s.frozenRowsHeight));
        // Moving down uncovers the bottom, listed from the last row drawn; moving up lists rows 0
        // through the previous top row, which includes the newly shown rows above.
        if (dy > 0)
            m_invalid.Add(0, s.lastRowDrawn, lastColumn, lastRow);
        else
            m_invalid.Add(0, 0, lastColumn, s.previousTopRow);
    }
    if (dx != 0) {
        // Columns move the same way, right of the frozen columns.
        ScrollImage(-dx, 0, QRect(s.frozenColumnsWidth, 0, s.areaWidth - s.frozenColumnsWidth, s.areaHeight));
        if (dx > 0)
            m_invalid.Add(s.lastColumnDrawn, 0, lastColumn, lastRow);
        else
            m_invalid.Add(0, 0, s.previousLeftColumn, lastRow);
    }
    // Both the old and the new current cell repaint, so the marking leaves one and appears on the
    // other.
    InvalidateCurrent(s.previousColumn, s.previousRow);
    InvalidateCurrent(s.committedColumn, s.committedRow);
    // Painted now rather than deferred.
    PaintInvalid();
}

void CGridArea::RefreshCell(int column, int row)
{
    // During a painting, or with a full one pending, a single range added here would be cleared
    // without being painted, so a full painting is asked for instead.
    if (FullRepaintPending() || Painting()) {
        InvalidateAll();
        return;
    }
    m_invalid.Add(column, row, column, row);
    PaintInvalid();
}

void CGridArea::ShowTrackingLine(bool vertical, int at)
{
    const CGridSheetInfo& s = *Sheet();
    // A pending full painting runs first; painting later would cover the line and leave the next
    // inversion to mark the wrong pixels.
    if (FullRepaintPending())
        PaintInvalid();
    auto band = [&s](bool v, int position) {
        // The line is a band 2 pixels wide across the area.
        return v ? RECT{position, 0, position + 2, s.areaHeight} : RECT{0, position, s.areaWidth, position + 2};
    };
    // Inverting the old band again erases it.
    if (m_trackingShown)
        InvertRect(band(m_trackingVertical, m_trackingAt));
    // A negative position only hides the line.
    m_trackingShown = at >= 0;
    m_trackingVertical = vertical;
    m_trackingAt = at;
    if (m_trackingShown)
        InvertRect(band(vertical, at));
}

void CGridArea::mousePressEvent(QMouseEvent* event)
{
    CGridCtrl* grid = Grid();
    CGridSheetInfo& s = *Sheet();
    const POINT point = PointOf(event);
    s.mouseKeyFlags = KeyFlags(event);
    // Focus comes first, so the focus handlers run before the click.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    int column = -1, row = -1;
    RECT rect{};
    if (event->button() == Qt::LeftButton) {
        m_leftHeld = true;
        // The mouse mode says which action is in progress while the handlers run, and goes back to
        // 0 afterwards.
        s.mouseMode = 1;
        int answer = 0;
        // HitTest answers 0 on a cell; the current cell moves there before its type sees the
        // press.
        if (grid->HitTest(point, &column, &row, &rect) == 0) {
            grid->SetCurrentCell(column, row);
            answer = grid->GetCellTypeAt(column, row)->OnClick(column, row, 1, rect, point);
            // Once a type handles the press, later moves go to that type alone until the release.
            if (answer != 0)
                m_handledPress = true;
        }
        // The grid is notified even off a cell, with column and row -1 and answer 0.
        grid->OnCellClick(column, row, 1, rect, point, answer);
        s.mouseMode = 0;
    } else if (event->button() == Qt::RightButton) {
        s.mouseMode = 2;
        int answer = 0;
        if (grid->HitTest(point, &column, &row, &rect) == 0) {
            grid->SetCurrentCell(column, row);
            answer = grid->GetCellTypeAt(column, row)->OnRightClick(column, row, 1, rect, point);
        }
        grid->OnCellRightClick(column, row, 1, rect, point, answer);
        s.mouseMode = 0;
    }
}

void CGridArea::mouseReleaseEvent(QMouseEvent* event)
{
    CGridCtrl* grid = Grid();
    CGridSheetInfo& s = *Sheet();
    const POINT point = PointOf(event);
    s.mouseKeyFlags = KeyFlags(event);
    int column = -1, row = -1;
    RECT rect{};
    // Hit-tested at the release point, which may be another cell than the press.
    const bool onCell = grid->HitTest(point, &column, &row, &rect) == 0;
    if (event->button() == Qt::LeftButton) {
        m_leftHeld = false;
        // The release ends the repeated drag steps.
        m_dragTimer.stop();
        const int answer = onCell ? grid->GetCellTypeAt(column, row)->OnClick(column, row, 0, rect, point) : 0;
        grid->OnCellClick(column, row, 0, rect, point, answer);
        m_handledPress = false;
    } else if (event->button() == Qt::RightButton) {
        const int answer = onCell ? grid->GetCellTypeAt(column, row)->OnRightClick(column, row, 0, rect, point) : 0;
        grid->OnCellRightClick(column, row, 0, rect, point, answer);
    }
}

void CGridArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Any other button is treated as a press.
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    CGridCtrl* grid = Grid();
    const POINT point = PointOf(event);
    // The drag resumes; the current cell does not move on a double click.
    m_leftHeld = true;
    int column = -1, row = -1;
    RECT rect{};
    int answer = 0;
    if (grid->HitTest(point, &column, &row, &rect) == 0)
        answer = grid->GetCellTypeAt(column, row)->OnDoubleClick(column, row, rect, point);
    grid->OnCellDoubleClick(column, row, rect, point, answer);
}

void CGridArea::mouseMoveEvent(QMouseEvent* event)
{
    CGridCtrl* grid = Grid();
    CGridSheetInfo& s = *Sheet();
    const POINT point = PointOf(event);
    const int flags = KeyFlags(event);
    s.mouseKeyFlags = flags;
    // The current cell follows the committed position, since the type that took the press owns the
    // pointer until release.
    if (m_handledPress) {
        // The cell type that handled the press follows the pointer alone.
        const int column = s.committedColumn, row = s.committedRow;
        const int answer = grid->GetCellTypeAt(column, row)->OnMouseMove(column, row, point, flags);
        grid->OnCellMouseMove(column, row, point, flags, answer);
        return;
    }
    // Mode 3 marks a mouse move in progress.
    s.mouseMode = 3;
    int column = -1, row = -1;
    RECT rect{};
    if (grid->HitTest(point, &column, &row, &rect) == 0) {
        const int answer = grid->GetCellTypeAt(column, row)->OnMouseMove(column, row, point, flags);
        grid->OnCellMouseMove(column, row, point, flags, answer);
    }
    // Both checks are needed: m_leftHeld says the press began here, and the buttons say it is
    // still down.
    if (m_leftHeld && (event->buttons() & Qt::LeftButton)) {
        m_dragPoint = point;
        DragStep(point);
        // Each move restarts the timer, so the repeated steps begin 50 ms after the pointer stops.
        m_dragTimer.start();  // goes on while the pointer is held still
    }
    s.mouseMode = 0;
}

void CGridArea::DragStep(POINT point)
{
    CGridCtrl* grid = Grid();
    const CGridSheetInfo& s = *Sheet();
    bool columnStepped = false;
    // Beyond an edge the current column and row step once toward the pointer; both may step in the
    // same call, and any step ends it.
    if (point.x < 0) {
        grid->MoveCurrentColumn(GridStepBack);
        columnStepped = true;
    } else if (point.x > s.areaWidth) {
        grid->MoveCurrentColumn(GridStepForward);
        columnStepped = true;
    }
    bool rowStepped = false;
    if (point.y < 0) {
        grid->MoveCurrentRow(GridStepBack);
        rowStepped = true;
    } else if (point.y > s.areaHeight) {
        grid->MoveCurrentRow(GridStepForward);
        rowStepped = true;
    }
    if (columnStepped || rowStepped)
        return;
    int column = -1, row = -1;
    RECT rect{};
    if (grid->HitTest(point, &column, &row, &rect) != 0)
        return;
    // Without frozen parts the current cell simply follows the pointer.
    if (s.frozenColumns == 0 && s.frozenRows == 0) {
        grid->SetCurrentCell(column, row);
        return;
    }
    // Over a frozen column while the current one is scrolled: step back so that the view follows.
    if (column < s.frozenColumns && s.currentColumn > s.frozenColumns)
        grid->MoveCurrentColumn(GridStepBack);
    else
        grid->SetCurrentColumn(column);
    // Rows follow the same rule as columns: over a frozen row while the current row lies further
    // down, one step back.
    if (row < s.frozenRows && s.currentRow > s.frozenRows)
        grid->MoveCurrentRow(GridStepBack);
    else
        grid->SetCurrentRow(row);
}

void CGridArea::wheelEvent(QWheelEvent* event)
{
    CGridCtrl* grid = Grid();
    const int delta = event->angleDelta().y();
    // Each 120 units, one notch, moves 3 rows, and turning the wheel away moves the top row up: a
    // delta of 240 gives 6 rows back. Deltas below 120 move nothing, because of the integer
    // division.
    if (delta != 0)
        grid->SetTopRow(grid->GetTopRow() - (delta / 120) * 3);
    event->accept();
}

void CGridArea::keyPressEvent(QKeyEvent* event)
{
    CGridCtrl* grid = Grid();
    CGridSheetInfo& s = *Sheet();
    // A key press ends any mouse mode.
    s.mouseMode = 0;
    const int column = s.committedColumn, row = s.committedRow;
    // The cell type sees every key first, as a virtual-key code, before any navigation.
    grid->GetCellTypeAt(column, row)->OnKeyDown(column, row, VirtualKey(event->key()));
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_PageUp: grid->MoveCurrentRow(GridPageBack); break;
    case Qt::Key_PageDown: grid->MoveCurrentRow(GridPageForward); break;
    // With Control, Home and End move to the first or last row; without it, to the first or last
    // column.
    case Qt::Key_Home: control ? grid->MoveCurrentRow(GridFirst) : grid->MoveCurrentColumn(GridFirst); break;
    case Qt::Key_End: control ? grid->MoveCurrentRow(GridLast) : grid->MoveCurrentColumn(GridLast); break;
    // Arrows step from the current position, not the committed one.
    case Qt::Key_Left: grid->SetCurrentColumn(s.currentColumn - 1); break;
    case Qt::Key_Right: grid->SetCurrentColumn(s.currentColumn + 1); break;
    case Qt::Key_Up: grid->SetCurrentRow(s.currentRow - 1); break;
    case Qt::Key_Down: grid->SetCurrentRow(s.currentRow + 1); break;
    default: break;
    }
    // The characters of the key go to the current cell's type alone: there is no editing.
    for (const QChar c : event->text()) {
        // Control characters such as tab and return are dropped; the rest go one by one, and the
        // current cell is read again for each so they reach the cell just moved to.
        if (c.unicode() >= 0x20) {
            const int current = s.committedColumn, currentRow = s.committedRow;
            grid->GetCellTypeAt(current, currentRow)->OnChar(current, currentRow, c.unicode());
        }
    }
    event->accept();
}

void CGridArea::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // While the grid is being destroyed focus changes do nothing.
    if (Grid()->IsDestroying())
        return;
    m_focus = true;
    // A press captured before focus was lost must not keep steering later moves.
    m_handledPress = false;
    Grid()->OnGridSetFocus(1);
    const CGridSheetInfo& s = *Sheet();
    // Repainting the current cell draws the focus frame.
    RefreshCell(s.committedColumn, s.committedRow);
}

void CGridArea::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (Grid()->IsDestroying())
        return;
    // Cleared before the repaint below, so the frame is erased.
    m_focus = false;
    // A drag ends with the focus: no release may come back to stop the timer.
    if (event->reason() != Qt::PopupFocusReason) {
        // A popup taking focus leaves the drag state alone.
        m_leftHeld = false;
        m_dragTimer.stop();
    }
    const CGridSheetInfo& s = *Sheet();
    RefreshCell(s.committedColumn, s.committedRow);
    Grid()->OnGridKillFocus(1);
}

// ---------------------------------------------------------------------------------------------
// The headings

CGridHeading::CGridHeading(CGridCtrl* grid, QWidget* parent, bool top) : CGridPaintedChild(grid, parent), m_top(top)
{
}

void CGridHeading::Arm(GridResize what, int index, Qt::CursorShape cursor)
{
    // Records what a left press would resize and which column or row, and shows the matching
    // cursor.
    m_armed = what;
    m_index = index;
    setCursor(cursor);
}

void CGridHeading::Disarm()
{
    m_armed = GridResize::None;
    setCursor(Qt::ArrowCursor);
}

void CGridHeading::mouseMoveEvent(QMouseEvent* event)
{
    const POINT point = PointOf(event);
    if (m_dragging) {
        DragTo(point);
        return;
    }
    // Edges are armed only while no button is held, so a press never changes what is armed.
    if (event->buttons() != Qt::NoButton)
        return;
    // Resize mode 0 or below never arms an edge.
    if (Sheet()->resizeMode > 0)
        ArmFor(point);
}

void CGridHeading::mousePressEvent(QMouseEvent* event)
{
    const POINT point = PointOf(event);
    // An armed left press starts a drag and sends no click.
    if (event->button() == Qt::LeftButton && m_armed != GridResize::None) {
        StartDrag(point);
        return;
    }
    // Headings don't keep focus; it goes to the cell area.
    Grid()->Area()->setFocus(Qt::MouseFocusReason);
    Click(event, 1, event->button() == Qt::RightButton, false);
}

void CGridHeading::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        EndDrag();
        return;
    }
    Click(event, 0, event->button() == Qt::RightButton, false);
}

void CGridHeading::mouseDoubleClickEvent(QMouseEvent* event)
{
    // An armed double click starts the drag as a press would.
    if (event->button() == Qt::LeftButton && m_armed != GridResize::None) {
        StartDrag(PointOf(event));
        return;
    }
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    Click(event, 1, false, true);
}

void CGridHeading::Click(QMouseEvent* event, int pressed, bool right, bool doubleClick)
{
    CGridCtrl* grid = Grid();
    const POINT point = PointOf(event);
    int column = -1, row = -1;
    RECT rect{};
    const bool onCell = HitCell(point, &column, &row, &rect);
    // Off a cell the column and row read -1 and no type is asked, so the answer is 0.
    if (!onCell)
        column = row = -1;
    CGridCellType* type = onCell ? grid->GetCellTypeAt(column, row) : nullptr;
    int answer = 0;
    if (m_top) {
        if (doubleClick) {
            answer = type ? type->OnDoubleClick(column, row, rect, point) : 0;
            grid->OnColumnHeadingDoubleClick(column, row, rect, point, answer);
        } else if (right) {
            // Right clicks reach the type as OnClick with pressed 0, whatever the button did.
            answer = type ? type->OnClick(column, row, 0, rect, point) : 0;
            grid->OnColumnHeadingRightClick(column, row, pressed, rect, point, answer);
        } else {
            // The owner can refuse a left press on a column heading; then neither the type nor the
            // notification sees it.
            if (pressed && onCell && !grid->OnCanPressColumnHeading(column))
                return;
            answer = type ? type->OnClick(column, row, pressed, rect, point) : 0;
            grid->OnColumnHeadingClick(column, row, pressed, rect, point, answer);
        }
        return;
    }
    // In the side heading the type always gets OnClick with pressed 0, whether the click was
    // single, double or right.
    answer = type ? type->OnClick(column, row, 0, rect, point) : 0;
    if (doubleClick)
        grid->OnRowHeadingDoubleClick(column, row, rect, point, answer);
    else if (right)
        grid->OnRowHeadingRightClick(column, row, pressed, rect, point, answer);
    else
        grid->OnRowHeadingClick(column, row, pressed, rect, point, answer);
}

void CGridHeading::StartDrag(POINT point)
{
    CGridCtrl* grid = Grid();
    const CGridSheetInfo& s = *Sheet();
    m_dragging = true;
    switch (m_armed) {
    case GridResize::Column:
        // Column and row drags start from the current size and the pointer's position along the
        // dragged axis.
        m_startSize = s.columns[static_cast<size_t>(m_index)].width;
        m_startPointer = point.x;
        break;
    case GridResize::Row: {
        m_startSize = grid->GetRowHeight(m_index);
        m_startPointer = point.y;
        // The 1-based position of the dragged row among the visible rows; with uniform row heights
        // DragTo divides by it.
        m_rowsAbove = 1;
        const std::vector<GRID_SPAN> rows = grid->RowSpans(s.areaHeight);
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].index == m_index)
                m_rowsAbove = static_cast<int>(i) + 1;
        break;
    }
    case GridResize::HeadingHeight:
        m_startTotal = s.topHeadingHeight;
        m_startPointer = point.y;
        break;
    case GridResize::HeadingWidth:
        m_startTotal = s.sideHeadingWidth;
        m_startPointer = point.x;
        break;
    // With nothing armed no drag starts.
    case GridResize::None: m_dragging = false; break;
    }
}

void CGridHeading::MoveTrackingLine(int at)
{
    // A column drag shows a vertical line, any other a horizontal one, in the cell area.
    const bool vertical = m_armed == GridResize::Column;
    Grid()->Area()->ShowTrackingLine(vertical, at);
    m_trackAt = at;
}

void CGridHeading::DragTo(POINT point)
{
    CGridCtrl* grid = Grid();
    CGridSheetInfo& s = *Sheet();
    switch (m_armed) {
    case GridResize::Column: {
        // The pointer can't go left of the column's starting left edge, so the width stays at 0 or
        // more: start 100 with width 60 keeps x at 40 or more.
        const int x = std::max(point.x, m_startPointer - m_startSize);
        int width = std::max(0, m_startSize + (x - m_startPointer));
        grid->OnColumnResizing(m_index, width);
        grid->SetColumnWidth(m_index, width);
        // In resize mode 1 only the heading repaints and the area shows a line until the drag
        // ends; otherwise the layout follows each move.
        if (s.resizeMode == 1) {
            grid->TopHeading()->InvalidateAll();
            MoveTrackingLine(x);
        } else {
            grid->Relayout();
        }
        break;
    }
    case GridResize::Row: {
        int height = 0;
        if (s.uniformRowHeight) {
            // With uniform heights the visible rows above the pointer share its height: the fourth
            // row dragged to y 100 makes every row 25 high.
            height = std::max(1, point.y) / std::max(1, m_rowsAbove);
        } else {
            height = std::max(0, m_startSize + (point.y - m_startPointer));
        }
        grid->OnRowResizing(m_index, height);
        grid->SetRowHeight(m_index, height);
        if (s.resizeMode == 1) {
            grid->SideHeading()->InvalidateAll();
            MoveTrackingLine(std::max(0, point.y));
        } else {
            grid->Relayout();
        }
        break;
    }
    case GridResize::HeadingHeight: ResizeHeading(grid, true, m_startTotal + point.y - m_startPointer); break;
    case GridResize::HeadingWidth: ResizeHeading(grid, false, m_startTotal + point.x - m_startPointer); break;
    case GridResize::None: break;
    }
}

void CGridHeading::EndDrag()
{
    CGridCtrl* grid = Grid();
    CGridSheetInfo& s = *Sheet();
    // The line is removed before the final size is applied.
    if (m_trackAt >= 0)
        MoveTrackingLine(-1);
    switch (m_armed) {
    case GridResize::Column: {
        const int present = s.columns[static_cast<size_t>(m_index)].width;
        int width = present;
        // The owner sees the width reached; it is set again only when it differs afterwards.
        grid->OnColumnResized(m_index, width);
        if (width != present)
            grid->SetColumnWidth(m_index, width);
        break;
    }
    case GridResize::Row: {
        int height = grid->GetRowHeight(m_index);
        grid->OnRowResized(m_index, height);
        grid->SetRowHeight(m_index, height);
        break;
    }
    case GridResize::HeadingHeight: {
        int height = s.topHeadingHeight;
        grid->OnTopHeadingResized(height);
        break;
    }
    case GridResize::HeadingWidth: {
        int width = s.sideHeadingWidth;
        grid->OnSideHeadingResized(width);
        break;
    }
    case GridResize::None: break;
    }
    m_dragging = false;
    Disarm();
    // Repaints the whole area, since in resize mode 1 it showed only the line during the drag.
    grid->Area()->InvalidateAll();
    grid->Relayout();
}

void CGridTopHeading::InvalidateEverything()
{
    const CGridSheetInfo& s = *Sheet();
    // Heading rows have indexes -count to -1 across all columns.
    m_invalid.Add(0, -static_cast<int>(s.topHeadingHeights.size()), std::max(0, s.columnCount - 1), -1);
}

void CGridTopHeading::PaintCells(CDC* dc)
{
    CGridCtrl* grid = Grid();
    const CGridSheetInfo& s = *Sheet();
    dc->SaveDC();
    if (s.cellFont)
        dc->SelectObject(s.cellFont);
    const std::vector<GRID_SPAN> columns = grid->ColumnSpans(s.areaWidth);
    const int count = static_cast<int>(s.topHeadingHeights.size());
    int y = 0;
    for (int i = 0; i < count; ++i) {
        // Heading row i maps to index i - count: with 2 heading rows, -2 and -1 from the top.
        const int row = i - count;
        const int height = s.topHeadingHeights[static_cast<size_t>(i)];
        for (const GRID_SPAN& c : columns)
            if (c.end > c.start && height > 0 && m_invalid.Contains(c.index, row))
                DrawCell(grid, dc, c.index, row, RECT{c.start, y, c.end, y + height}, FALSE);
        y += height;
    }
    const COLORREF back = s.headingDefault.GetBackColor();
    const int right = columns.empty() ? 0 : columns.back().end;
    // The room right of the last column and below the heading rows takes the headings' default
    // back colour.
    Fill(dc, right, 0, width(), height(), back);
    Fill(dc, 0, y, right, height(), back);
    dc->RestoreDC(-1);
}

bool CGridTopHeading::HitCell(POINT point, int* column, int* row, RECT* rect) const
{
    const CGridSheetInfo& s = *Sheet();
    const int count = static_cast<int>(s.topHeadingHeights.size());
    int y = 0;
    for (int i = 0; i < count; ++i) {
        const int height = s.topHeadingHeights[static_cast<size_t>(i)];
        // The band containing the pointer is found first; within it a point past every column
        // misses.
        if (point.y >= y && point.y < y + height) {
            for (const GRID_SPAN& c : Grid()->ColumnSpans(s.areaWidth)) {
                if (point.x >= c.start && point.x < c.end) {
                    *column = c.index;
                    *row = i - count;
                    *rect = RECT{c.start, y, c.end, y + height};
                    return true;
                }
            }
            return false;
        }
        y += height;
    }
    return false;
}

void CGridTopHeading::ArmFor(POINT point)
{
    CGridCtrl* grid = Grid();
    const CGridSheetInfo& s = *Sheet();
    for (const GRID_SPAN& c : grid->ColumnSpans(s.areaWidth)) {
        // Only the first column edge within the slack counts; if the owner refuses it, the
        // heading-height edges are tried instead.
        if (std::abs(point.x - c.end) > kEdgeSlack)
            continue;
        if (grid->OnCanResizeColumn(c.index)) {
            // A hidden column after the edge opens first.
            const int next = c.index + 1;
            // A zero-width column right after the edge is armed instead, so dragging reveals it.
            const bool hiddenNext = next < s.columnCount && s.columns[static_cast<size_t>(next)].width == 0;
            Arm(GridResize::Column, hiddenNext ? next : c.index, Qt::SizeHorCursor);
            return;
        }
        break;
    }
    int y = 0;
    for (int height : s.topHeadingHeights) {
        y += height;
        // Every heading row's lower edge arms the total heading height.
        if (std::abs(point.y - y) <= kEdgeSlack && grid->OnCanResizeTopHeading()) {
            Arm(GridResize::HeadingHeight, 0, Qt::SizeVerCursor);
            return;
        }
    }
    Disarm();
}

void CGridSideHeading::InvalidateEverything()
{
    const CGridSheetInfo& s = *Sheet();
    // Side heading columns have indexes -count to -1 across all rows.
    m_invalid.Add(-static_cast<int>(s.sideHeadingWidths.size()), 0, -1, std::max(0, s.rowCount - 1));
}

void CGridSideHeading::PaintCells(CDC* dc)
{
    CGridCtrl* grid = Grid();
    const CGridSheetInfo& s = *Sheet();
    dc->SaveDC();
    if (s.cellFont)
        dc->SelectObject(s.cellFont);
    const std::vector<GRID_SPAN> rows = grid->RowSpans(s.areaHeight);
    const int count = static_cast<int>(s.sideHeadingWidths.size());
    int right = 0;
    for (const GRID_SPAN& r : rows) {
        int x = 0;
        for (int i = 0; i < count; ++i) {
            const int column = i - count;
            const int width = s.sideHeadingWidths[static_cast<size_t>(i)];
            if (r.end > r.start && width > 0 && m_invalid.Contains(column, r.index))
                DrawCell(grid, dc, column, r.index, RECT{x, r.start, x + width, r.end}, FALSE);
            x += width;
        }
        // The same for each row, so `right` ends as the total width of the heading columns.
        right = x;
    }
    // Kept for UpdateAfterMove, as the area keeps its own.
    m_lastRowDrawn = rows.empty() ? 0 : rows.back().index;
    const COLORREF back = s.headingDefault.GetBackColor();
    const int bottom = rows.empty() ? 0 : rows.back().end;
    Fill(dc, 0, bottom, width(), height(), back);
    Fill(dc, right, 0, width(), bottom, back);
    dc->RestoreDC(-1);
}

void CGridSideHeading::UpdateAfterMove()
{
    CGridCtrl* grid = Grid();
    const CGridSheetInfo& s = *Sheet();
    // Same fallbacks as the area's move, for the vertical direction only.
    if (Painting() || FullRepaintPending() || !EnsureImage() || s.previousTopRow < 0) {
        InvalidateAll();
        return;
    }
    const int dy = grid->RowDistance(s.previousTopRow, s.topRow);
    if (dy != 0 && std::abs(dy) >= s.areaHeight - s.frozenRowsHeight) {
        InvalidateAll();
        return;
    }
    const int first = -static_cast<int>(s.sideHeadingWidths.size());
    const int lastRow = std::max(0, s.rowCount - 1);
    if (dy != 0) {
        ScrollImage(0, -dy, QRect(0, s.frozenRowsHeight, width(), s.areaHeight - s.frozenRowsHeight));
        if (dy > 0)
            m_invalid.Add(first, m_lastRowDrawn, -1, lastRow);
        else
            m_invalid.Add(first, 0, -1, s.previousTopRow);
    }
    // The previous and committed rows repaint, so the current-row marking moves.
    if (s.previousRow >= 0)
        m_invalid.Add(first, s.previousRow, -1, s.previousRow);
    if (s.committedRow >= 0)
        m_invalid.Add(first, s.committedRow, -1, s.committedRow);
    PaintInvalid();
}

bool CGridSideHeading::HitCell(POINT point, int* column, int* row, RECT* rect) const
{
    const CGridSheetInfo& s = *Sheet();
    const int count = static_cast<int>(s.sideHeadingWidths.size());
    // The row under the pointer is found first; within it a point past the heading columns misses.
    for (const GRID_SPAN& r : Grid()->RowSpans(s.areaHeight)) {
        if (point.y < r.start || point.y >= r.end)
            continue;
        int x = 0;
        for (int i = 0; i < count; ++i) {
            const int width = s.sideHeadingWidths[static_cast<size_t>(i)];
            if (point.x >= x && point.x < x + width) {
                *column = i - count;
                *row = r.index;
                *rect = RECT{x, r.start, x + width, r.end};
                return true;
            }
            x += width;
        }
        return false;
    }
    return false;
}

void CGridSideHeading::ArmFor(POINT point)
{
    CGridCtrl* grid = Grid();
    const CGridSheetInfo& s = *Sheet();
    int x = 0;
    for (int width : s.sideHeadingWidths) {
        x += width;
        // Heading-width edges are tried before row edges.
        if (std::abs(point.x - x) <= kEdgeSlack && grid->OnCanResizeSideHeading()) {
            Arm(GridResize::HeadingWidth, 0, Qt::SizeHorCursor);
            return;
        }
    }
    for (const GRID_SPAN& r : grid->RowSpans(s.areaHeight)) {
        if (std::abs(point.y - r.end) > kEdgeSlack)
            continue;
        if (grid->OnCanResizeRow(r.index)) {
            const int next = r.index + 1;
            // A zero-height row right after the edge is armed instead, so dragging reveals it.
            const bool hiddenNext = next < s.rowCount && grid->GetRowHeight(next) == 0;
            Arm(GridResize::Row, hiddenNext ? next : r.index, Qt::SizeVerCursor);
            return;
        }
        break;
    }
    Disarm();
}

// ---------------------------------------------------------------------------------------------
// The corner button

CGridCornerButton::CGridCornerButton(CGridCtrl* grid, QWidget* parent) : CGridPaintedChild(grid, parent) {}

void CGridCornerButton::InvalidateEverything()
{
    // The corner is the single cell (-1, -1).
    m_invalid.Add(-1, -1, -1, -1);
}

void CGridCornerButton::PaintCells(CDC* dc)
{
    const CGridSheetInfo& s = *Sheet();
    // Filled with the button face first, so any part the cell type leaves undrawn isn't stale.
    Fill(dc, 0, 0, width(), height(), GridSystem::ButtonFace);
    dc->SaveDC();
    if (s.cellFont)
        dc->SelectObject(s.cellFont);
    DrawCell(Grid(), dc, -1, -1, RECT{0, 0, width(), height()}, FALSE);
    dc->RestoreDC(-1);
}

void CGridCornerButton::mouseMoveEvent(QMouseEvent* event)
{
    CGridCtrl* grid = Grid();
    const POINT point = PointOf(event);
    if (m_dragging) {
        // The right edge resizes the side heading's width along x; the bottom edge the top
        // heading's height along y.
        const int travel = m_rightEdge ? point.x - m_startPointer : point.y - m_startPointer;
        ResizeHeading(grid, !m_rightEdge, std::max(0, m_startTotal + travel));
        return;
    }
    if (event->buttons() != Qt::NoButton || Sheet()->resizeMode <= 0)
        return;
    m_armed = false;
    // Near both edges at once, the right edge wins.
    if (std::abs(point.x - width()) <= kCornerSlack && grid->OnCanResizeSideHeading()) {
        m_armed = true;
        m_rightEdge = true;
    } else if (std::abs(point.y - height()) <= kCornerSlack && grid->OnCanResizeTopHeading()) {
        m_armed = true;
        m_rightEdge = false;
    }
    setCursor(!m_armed ? Qt::ArrowCursor : m_rightEdge ? Qt::SizeHorCursor : Qt::SizeVerCursor);
}

void CGridCornerButton::mousePressEvent(QMouseEvent* event)
{
    const POINT point = PointOf(event);
    const CGridSheetInfo& s = *Sheet();
    if (event->button() == Qt::LeftButton && m_armed) {
        m_dragging = true;
        // The drag starts from the present heading size and the pointer's position along the
        // dragged axis.
        m_startTotal = m_rightEdge ? s.sideHeadingWidth : s.topHeadingHeight;
        m_startPointer = m_rightEdge ? point.x : point.y;
        return;
    }
    const RECT rect{0, 0, width(), height()};
    // The corner has no cell type to ask, so its notifications always get answer 0.
    if (event->button() == Qt::RightButton)
        Grid()->OnCornerRightClick(1, rect, point, 0);
    else
        Grid()->OnCornerClick(1, rect, point, 0);
}

void CGridCornerButton::mouseReleaseEvent(QMouseEvent* event)
{
    CGridCtrl* grid = Grid();
    const POINT point = PointOf(event);
    if (m_dragging && event->button() == Qt::LeftButton) {
        // Ending the drag repaints the area and lays the grid out for the new heading size.
        m_dragging = false;
        m_armed = false;
        setCursor(Qt::ArrowCursor);
        grid->Area()->InvalidateAll();
        grid->Relayout();
        return;
    }
    const RECT rect{0, 0, width(), height()};
    if (event->button() == Qt::RightButton)
        grid->OnCornerRightClick(0, rect, point, 0);
    else
        grid->OnCornerClick(0, rect, point, 0);
}

void CGridCornerButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // An armed double click, or one with another button, is handled as a press.
    if (event->button() != Qt::LeftButton || m_armed) {
        mousePressEvent(event);
        return;
    }
    Grid()->OnCornerDoubleClick(RECT{0, 0, width(), height()}, PointOf(event), 0);
}

// ---------------------------------------------------------------------------------------------
// The scroll bars

CGridScrollBar::CGridScrollBar(CGridCtrl* grid, QWidget* parent, Qt::Orientation orientation)
    : QScrollBar(orientation, parent), CGridChild(grid)
{
    // The bar never takes focus from the cell area.
    setFocusPolicy(Qt::NoFocus);
    // Without tracking the value only changes on release; scrolling goes through the action and
    // thumb signals below.
    setTracking(false);
    QObject::connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        // Signals raised by the bar's own Write and WritePosition calls are ignored.
        if (m_writing)
            return;
        int request = -1;
        switch (action) {
        case SliderSingleStepSub: request = GRID_SB::LineUp; break;
        case SliderSingleStepAdd: request = GRID_SB::LineDown; break;
        case SliderPageStepSub: request = GRID_SB::PageUp; break;
        case SliderPageStepAdd: request = GRID_SB::PageDown; break;
        case SliderToMinimum: request = GRID_SB::Top; break;
        case SliderToMaximum: request = GRID_SB::Bottom; break;
        default: return;  // the thumb reports through its own signals
        }
        // Line and page requests ignore the position passed.
        OnScroll(request, sliderPosition());
        // The bar shows where the grid went, not where the action alone would have put it.
        setSliderPosition(m_position);
    });
    QObject::connect(this, &QAbstractSlider::sliderMoved, this, [this](int position) {
        if (!m_writing)
            OnScroll(GRID_SB::ThumbTrack, position);
    });
    QObject::connect(this, &QAbstractSlider::sliderReleased, this, [this] {
        // The thumb's final position, then the bar snaps back to where the grid went.
        OnScroll(GRID_SB::ThumbPosition, sliderPosition());
        setSliderPosition(m_position);
    });
}

void CGridScrollBar::Write(int minimum, int maximum, int page, int position)
{
    m_writing = true;
    // The range's top is the last start of a page, so the thumb's end reaches `maximum`: minimum
    // 0, maximum 49, page 10 gives range 0..40.
    page = std::max(1, page);
    setRange(minimum, std::max(minimum, maximum - page + 1));
    setPageStep(page);
    setSingleStep(1);
    m_position = position;
    setValue(position);
    m_writing = false;
}

void CGridScrollBar::LayOutAgain()
{
    // Laying out may call back into the bar; the flag stops a second pass.
    if (m_layingOut)
        return;
    m_layingOut = true;
    Grid()->Relayout();
    m_layingOut = false;
}

void CGridScrollBar::WritePosition(int position)
{
    m_writing = true;
    m_position = position;
    setValue(position);
    m_writing = false;
}

void CGridHScroll::OnScroll(int request, int position)
{
    CGridCtrl* grid = Grid();
    CGridSheetInfo& s = *Sheet();
    // Scrolling hands focus to the cell area.
    grid->Area()->setFocus();
    // Mode 4 marks a scroll in progress.
    s.mouseMode = 4;
    switch (request) {
    case GRID_SB::LineUp: grid->ScrollColumns(GridStepBack); break;
    case GRID_SB::LineDown: grid->ScrollColumns(GridStepForward); break;
    case GRID_SB::PageUp: grid->ScrollColumns(GridPageBack); break;
    case GRID_SB::PageDown: grid->ScrollColumns(GridPageForward); break;
    case GRID_SB::Top: grid->ScrollColumns(GridFirst); break;
    case GRID_SB::Bottom: grid->ScrollColumns(GridLast); break;
    // Bar positions count scrolled columns from 0, so the frozen ones are added: position 3 with 2
    // frozen gives left column 5.
    case GRID_SB::ThumbPosition: grid->SetLeftColumn(position + s.frozenColumns); break;
    case GRID_SB::ThumbTrack:
        // Dragging the thumb moves the columns live only when the sheet asks for it.
        if (s.liveHorizontalThumb)
            grid->SetLeftColumn(position + s.frozenColumns);
        break;
    default: break;
    }
}

void CGridHScroll::Refresh()
{
    const CGridSheetInfo& s = *Sheet();
    // The range is rewritten only when the greatest left column or the frozen count changes;
    // otherwise only the position.
    if (s.greatestLeftColumn != m_greatest || s.frozenColumns != m_frozen) {
        m_greatest = s.greatestLeftColumn;
        m_frozen = s.frozenColumns;
        // The page is the number of default-width columns that fit beside the frozen ones: area
        // 500, frozen 100, default 80 gives 5.
        const int page = s.defaultColumnWidth > 0 ? (s.areaWidth - s.frozenColumnsWidth) / s.defaultColumnWidth : 1;
        m_left = s.leftColumn;
        // With greatest 20, frozen 2 and page 5 the maximum is 22 and the range 0..18, so the last
        // position is the greatest left column less the frozen ones.
        Write(0, m_greatest + page - m_frozen - 1, page, s.leftColumn - s.frozenColumns);
        // Scrolling is possible but the layout gave the bar no height, so the layout runs again to
        // show it.
        if (m_greatest > m_frozen && s.rects[GridHScrollRect].bottom == s.rects[GridHScrollRect].top)
            LayOutAgain();
        return;
    }
    if (s.leftColumn != m_left) {
        m_left = s.leftColumn;
        WritePosition(s.leftColumn - s.frozenColumns);
    }
}

void CGridVScroll::OnScroll(int request, int position)
{
    CGridCtrl* grid = Grid();
    CGridSheetInfo& s = *Sheet();
    grid->Area()->setFocus();
    s.mouseMode = 4;
    switch (request) {
    case GRID_SB::LineUp: grid->ScrollRows(GridStepBack); break;
    case GRID_SB::LineDown: grid->ScrollRows(GridStepForward); break;
    case GRID_SB::PageUp: grid->ScrollRows(GridPageBack); break;
    case GRID_SB::PageDown: grid->ScrollRows(GridPageForward); break;
    case GRID_SB::Top: grid->ScrollRows(GridFirst); break;
    case GRID_SB::Bottom: grid->ScrollRows(GridLast); break;
    // The position is scaled back to rows.
    case GRID_SB::ThumbPosition: grid->SetTopRow(static_cast<int>(position * m_rowScale)); break;
    // Dragging only records the row; the rows move on release.
    case GRID_SB::ThumbTrack: m_trackedRow = static_cast<int>(position * m_rowScale); break;
    default: break;
    }
}

void CGridVScroll::Refresh()
{
    const CGridSheetInfo& s = *Sheet();
    if (s.greatestTopRow != m_greatest || s.frozenRows != m_frozen) {
        m_greatest = s.greatestTopRow;
        m_frozen = s.frozenRows;
        if (m_greatest > 1000) {
            // Above 1000 rows the bar runs 0..1000 and its positions are scaled to rows.
            m_positionScale = 1000.0 / m_greatest;
            // With greatest 5000 a position is 0.2 per row, so top row 2500 shows at 500, and a
            // position of 500 means row 2500.
            m_rowScale = m_greatest * 0.001;
            m_top = s.topRow;
            Write(m_frozen, 1000, 1, static_cast<int>(s.topRow * m_positionScale));
        } else {
            m_positionScale = m_rowScale = 1.0;
            const int page = s.defaultRowHeight > 0 ? s.areaHeight / s.defaultRowHeight : 1;
            m_top = s.topRow;
            // Below the limit positions are rows themselves, with no frozen offset: greatest 50
            // and a page of 20 give maximum 69 and range frozen..50.
            Write(m_frozen, m_greatest + page - 1, page, s.topRow);
        }
        // Rows that no longer fit need the bar the layout left out.
        if (m_greatest > m_frozen && s.rects[GridVScrollRect].right == s.rects[GridVScrollRect].left)
            LayOutAgain();
        // As with columns, rows that can scroll but got no bar make the layout run again.
        return;
    }
    // Only the position changes when the range still holds.
    if (s.topRow != m_top) {
        m_top = s.topRow;
        WritePosition(static_cast<int>(s.topRow * m_positionScale));
    }
}
