/*
 * Implements the grid control: it owns one or more sheets (each with its sizes, frozen rows and
 * columns, current cell, scroll position and cell store) and six child widgets that all point at
 * the current sheet. Public setters check their arguments, change the current sheet, recompute the
 * derived values (frozen width and height, greatest top row and left column), and route every move
 * through CommitMove. CommitMove announces the change to the store, to the On… callbacks and to
 * the cell types, then has the children draw what changed. Relayout places the children from the
 * widget's size and the heading sizes and decides which scroll bars show. With redraw off, the
 * children only mark everything to be drawn again later.
 */
#include "grid/grid_ctrl.h"

#include "base/gdi_cache.h"
#include "platform/codepage.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// SetSheetCount rejects any count outside 1..MaxSheets.
constexpr int MaxSheets = 1024;
constexpr int MaxColumns = 32000;
// A sheet with more rows than this is switched to uniform row height by SetRowCount, and its
// per-row heights are dropped.
constexpr int UniformRowsAbove = 64000;
constexpr int MaxHeadingSize = 1024;

int Sum(const std::vector<int>& values)
{
    int sum = 0;
    for (int v : values)
        sum += v;
    return sum;
}

// Rescales the parts in proportion so that they sum to `total`, each rounded half up.
void Rescale(std::vector<int>& parts, int total)
{
    // The product is taken in long long so part * total * 2 cannot overflow; the formula rounds
    // part * total / old to the nearest integer. Example: parts {10, 20} with total 45 become {15,
    // 30}. An empty vector is left as it is, because the loop never reaches the division by its
    // size.
    const int old = Sum(parts);
    for (int& part : parts) {
        if (old > 0)
            part = static_cast<int>((static_cast<long long>(part) * total * 2 + old) / (2LL * old));
        else
            part = total / static_cast<int>(parts.size());
    }
}

// A rectangle whose right or bottom lies before its left or top gives an empty child rather than a
// negative size.
void Move(QWidget* child, const RECT& r)
{
    child->setGeometry(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
}

}  // namespace

// Every heading cell starts from this default (button face, raised border, centred both ways);
// GetEffectiveCell copies it before the store's values are laid over it.
CGridSheetInfo::CGridSheetInfo()
{
    headingDefault.SetBackColor(GridSystem::ButtonFace);
    headingDefault.SetBorder(GRID_BORDER::Raised);
    headingDefault.SetAlignment(GRID_ALIGN::Center | GRID_ALIGN::VCenter);
}

// ---------------------------------------------------------------------------------------------
// Construction and sheets

CGridCtrl::CGridCtrl(QWidget* parent) : QWidget(parent)
{
    // Everything is owned by members or by the widget tree: a construction that throws part-way
    // leaves nothing behind, so no half-built grid is ever in use.
    m_area = new CGridArea(this, this);
    m_topHeading = new CGridTopHeading(this, this);
    m_sideHeading = new CGridSideHeading(this, this);
    m_corner = new CGridCornerButton(this, this);
    m_vScroll = new CGridVScroll(this, this);
    m_hScroll = new CGridHScroll(this, this);
    // The area takes the focus and the grid forwards its own focus to it, so focusing the grid
    // puts keystrokes into the area.
    m_area->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_area);
    // The first sheet is made here, but its OnSheetCreated is held back until CreateGrid.
    SetSheetCount(1);
    // Index 0 and unknown indices fall back to m_normalType in GetCellType.
    RegisterCellType(&m_normalType);
    RegisterCellType(&m_checkBoxType);
}

CGridCtrl::~CGridCtrl()
{
    // The area goes while the grid is still whole: an area that loses the focus as it goes must
    // not paint cells through a grid whose owner's part is already destroyed.
    m_destroying = true;
    // The proxy is cleared first so the grid no longer forwards focus to the widget that is about
    // to be deleted.
    setFocusProxy(nullptr);
    delete m_area;
    m_area = nullptr;
}

// Each sheet gets a store of its own built with this grid; columns that have no store of their own
// fall back to it in StoreFor.
std::unique_ptr<CGridSheetInfo> CGridCtrl::MakeSheet()
{
    auto sheet = std::make_unique<CGridSheetInfo>();
    sheet->store = std::make_unique<CGridCellStore>(this);
    return sheet;
}

// Runs after every change of m_sheet, including the temporary switches in SetSheetCount, so that
// the children never work on another sheet than the grid does.
void CGridCtrl::SetChildrenSheet()
{
    for (CGridChild* child : std::initializer_list<CGridChild*>{m_area, m_topHeading, m_sideHeading, m_corner,
                                                                m_vScroll, m_hScroll})
        child->SetSheet(m_sheet);
}

// The order matters: the geometry comes first, so that Relayout computes the rectangles from the
// real size, and only then are the grid and sheet 0 announced. Always returns true.
bool CGridCtrl::CreateGrid(const RECT& rect, QWidget* parent)
{
    if (parent)
        setParent(parent);
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    Relayout();
    OnGridCreated();
    OnSheetCreated(0);
    return true;
}

// Returns 1 for a count outside 1..MaxSheets and 0 otherwise. The first min(count, old count)
// sheets move into the new vector, and any sheets beyond count are destroyed with the old vector
// at the assignment.
int CGridCtrl::SetSheetCount(int count)
{
    if (count < 1 || count > MaxSheets)
        return 1;
    std::vector<std::unique_ptr<CGridSheetInfo>> sheets;
    sheets.reserve(static_cast<size_t>(count));
    const int kept = std::min(count, GetSheetCount());
    for (int i = 0; i < kept; ++i)
        sheets.push_back(std::move(m_sheets[static_cast<size_t>(i)]));
    for (int i = kept; i < count; ++i)
        sheets.push_back(MakeSheet());
    m_sheets = std::move(sheets);

    // On the very first call, before any sheet is current, sheet 0 becomes current. With three
    // sheets and sheet 2 current, SetSheetCount(2) leaves no sheet at index 2, so current is null
    // and the last kept sheet, index 1, is selected below with a redraw.
    CGridSheetInfo* current = m_sheetIndex < count ? m_sheets[static_cast<size_t>(m_sheetIndex)].get() : nullptr;
    if (!m_sheet)
        current = m_sheets[0].get();
    // While OnSheetCreated runs for a new sheet, the grid and its children point at that sheet, so
    // the setters the callback calls act on it.
    for (int i = kept; i < count; ++i) {
        if (kept == 0 && i == 0)
            continue;  // the first sheet of a new grid is announced on creation
        m_sheet = m_sheets[static_cast<size_t>(i)].get();
        SetChildrenSheet();
        OnSheetCreated(i);
    }
    m_sheet = current;
    if (!m_sheet) {
        m_sheet = m_sheets.back().get();
        SetChildrenSheet();
        SelectSheet(count - 1, true);
    }
    // Points the children back at the current sheet after the loop moved them.
    SetChildrenSheet();
    return 0;
}

// Returns 1 for an index out of range. With redraw false, updates are suspended during the switch
// and then set back to their earlier state, not forced on.
int CGridCtrl::SelectSheet(int index, bool redraw)
{
    if (index < 0 || index >= GetSheetCount())
        return 1;
    const bool wasRedraw = m_redraw;
    if (!redraw)
        SetRedraw(false);
    m_area->setFocus();
    m_sheetIndex = index;
    m_sheet = m_sheets[static_cast<size_t>(index)].get();
    SetChildrenSheet();
    // -1 matches no real position, so Relayout sees a moved position and CommitMove announces the
    // new sheet's top row and left column as changed from -1.
    m_sheet->previousTopRow = -1;
    m_sheet->previousLeftColumn = -1;
    Relayout();
    if (!redraw)
        SetRedraw(wasRedraw);
    return 0;
}

// Covers only the four painted children; the scroll bars are not refreshed by UpdateChildren or
// UpdateAfterMove while m_redraw is false.
void CGridCtrl::SetRedraw(bool on)
{
    m_redraw = on;
    for (QWidget* child : std::initializer_list<QWidget*>{m_area, m_topHeading, m_sideHeading, m_corner})
        child->setUpdatesEnabled(on);
}

void CGridCtrl::UpdateChildren()
{
    // With redraw off the children only note that they must paint everything once it is on.
    for (CGridPaintedChild* child : std::initializer_list<CGridPaintedChild*>{m_area, m_topHeading, m_sideHeading,
                                                                            m_corner})
        child->InvalidateAll();
    // The scroll bars are refreshed only when redraw is on.
    if (!m_redraw)
        return;
    m_vScroll->Refresh();
    m_hScroll->Refresh();
}

// Must run before CommitMove overwrites the previous* fields, because the area and side heading
// compute their pixel shift from them. The area and side heading draw incrementally. The top
// heading is drawn whole again, and only when the left column changed.
void CGridCtrl::UpdateAfterMove()
{
    const CGridSheetInfo& s = *m_sheet;
    if (!m_redraw) {
        UpdateChildren();
        return;
    }
    m_area->UpdateAfterMove();
    m_sideHeading->UpdateAfterMove();
    if (s.leftColumn != s.previousLeftColumn)
        m_topHeading->InvalidateAll();
    m_vScroll->Refresh();
    m_hScroll->Refresh();
}

// The grid's own background shows only where no child covers it, such as the bottom-right square
// that neither scroll bar reaches when both are shown.
void CGridCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(GetRValue(GridSystem::ButtonFace), GetGValue(GridSystem::ButtonFace),
                                    GetBValue(GridSystem::ButtonFace)));
}

void CGridCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Redraw is off during Relayout, so its CommitMove and UpdateChildren only mark the children.
    // The UpdateChildren call afterwards then marks everything again and refreshes the bars, so a
    // resize always repaints whole rather than shifting pixels.
    const bool wasRedraw = m_redraw;
    m_redraw = false;
    Relayout();
    m_redraw = wasRedraw;
    UpdateChildren();
}

void CGridCtrl::DrawFocusFrame(CDC* dc, const RECT& rect)
{
    // A dotted one-pixel pen with a null brush draws only the outline; SaveDC and RestoreDC(-1)
    // give the caller back its pen and brush.
    CPen dotted(PS_DOT, 1, RGB(0, 0, 0));
    dc->SaveDC();
    dc->SelectObject(&dotted);
    dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(&rect);
    dc->RestoreDC(-1);
}

// ---------------------------------------------------------------------------------------------
// Dimensions

int CGridCtrl::SetRowCount(int count, bool redraw)
{
    // Returns 1 for a negative count; any other count succeeds.
    if (count < 0)
        return 1;
    CGridSheetInfo& s = *m_sheet;
    // Frozen rows are kept below the count so that at least one row can scroll: frozen 5 with
    // count 5 becomes 4, and count 0 gives 0.
    if (s.frozenRows > 0 && s.frozenRows >= count)
        s.frozenRows = std::max(0, count - 1);
    if (count > UniformRowsAbove) {
        s.uniformRowHeight = true;
        s.rowHeights.clear();
    }
    // resize keeps the existing heights and gives the new rows the default height.
    if (!s.uniformRowHeight)
        s.rowHeights.resize(static_cast<size_t>(count), s.defaultRowHeight);
    s.rowCount = count;
    RecomputeFrozenHeight();
    // With count 0 the current row becomes -1, and it stays -1 because the next check needs rows.
    if (s.currentRow >= count)
        s.currentRow = count - 1;
    if (s.currentRow < 0 && count > 0)
        s.currentRow = 0;
    // The greatest top row is recomputed first, which clamps the top row, so that CommitMove
    // announces the current and scroll positions as they end up.
    RecomputeGreatestTopRow();
    CommitMove();
    if (redraw)
        UpdateChildren();
    return 0;
}

int CGridCtrl::SetColumnCount(int count, bool redraw)
{
    // Returns 1 for a count outside 0..MaxColumns.
    if (count < 0 || count > MaxColumns)
        return 1;
    CGridSheetInfo& s = *m_sheet;
    if (s.frozenColumns > 0 && s.frozenColumns >= count)
        s.frozenColumns = std::max(0, count - 1);
    const int old = static_cast<int>(s.columns.size());
    s.columns.resize(static_cast<size_t>(count));
    // Each new column gets the default width, the sheet's shared store, a copy of the column
    // template as its default cell, and a data index equal to its position. Shrinking drops the
    // column records beyond count.
    for (int i = old; i < count; ++i) {
        CGridColumn& column = s.columns[static_cast<size_t>(i)];
        column.width = s.defaultColumnWidth;
        column.store = s.store.get();
        s.columnTemplate.CopyTo(column.defaultCell);
        column.dataIndex = i;
    }
    s.columnCount = count;
    // Data indexes can differ from positions after ShiftColumnDataIndexes, so the greatest one is
    // recomputed rather than taken as count - 1.
    RecomputeGreatestDataIndex();
    RecomputeFrozenWidth();
    if (s.currentColumn >= count)
        s.currentColumn = count - 1;
    if (s.currentColumn < 0 && count > 0)
        s.currentColumn = 0;
    RecomputeGreatestLeftColumn();
    CommitMove();
    if (redraw)
        UpdateChildren();
    return 0;
}

int CGridCtrl::SetColumnWidth(int column, int width)
{
    // A negative column names a heading column and is passed to SetHeadingColumnWidth; this path
    // returns 1 whatever that call returns.
    if (column < 0) {
        SetHeadingColumnWidth(column, width);
        return 1;
    }
    if (column >= m_sheet->columnCount)
        return 1;
    m_sheet->columns[static_cast<size_t>(column)].width = width;
    // Only a frozen column changes the frozen width. Neither the greatest left column nor the
    // screen is updated here.
    if (column < m_sheet->frozenColumns)
        RecomputeFrozenWidth();
    return 0;
}

int CGridCtrl::GetColumnWidth(int column) const
{
    if (column < 0 || column >= m_sheet->columnCount)
        return 1;
    return m_sheet->columns[static_cast<size_t>(column)].width;
}

int CGridCtrl::SetDefaultColumnWidth(int width)
{
    if (width < 0)
        return 1;
    m_sheet->defaultColumnWidth = width;
    return 0;
}

int CGridCtrl::SetDefaultRowHeight(int height)
{
    // Heights outside 1..1024 are refused. In uniform mode every row reads this height through
    // GetRowHeight; otherwise only rows added later get it.
    if (height < 1 || height > 1024)
        return 1;
    m_sheet->defaultRowHeight = height;
    return 0;
}

int CGridCtrl::SetRowHeight(int row, int height)
{
    CGridSheetInfo& s = *m_sheet;
    // A row out of range returns 0, the same value as success.
    if (row < 0 || row >= s.rowCount)
        return 0;
    // In uniform mode, setting any one row's height sets the default, and so the height of every
    // row.
    if (s.uniformRowHeight)
        s.defaultRowHeight = height;
    else
        s.rowHeights[static_cast<size_t>(row)] = height;
    RecomputeFrozenHeight();
    return 0;
}

int CGridCtrl::GetRowHeight(int row) const
{
    const CGridSheetInfo& s = *m_sheet;
    // Rows out of range have height 0.
    if (row < 0 || row >= s.rowCount)
        return 0;
    return s.uniformRowHeight ? s.defaultRowHeight : s.rowHeights[static_cast<size_t>(row)];
}

int CGridCtrl::SetUniformRowHeight(bool on)
{
    CGridSheetInfo& s = *m_sheet;
    // Switching to uniform height drops the per-row list. Switching back from uniform fills every
    // row with the default, so the heights look the same as before; switching off when already off
    // keeps the list.
    if (on) {
        s.rowHeights.clear();
    } else if (s.uniformRowHeight) {
        s.rowHeights.assign(static_cast<size_t>(s.rowCount), s.defaultRowHeight);
    }
    s.uniformRowHeight = on;
    return 0;
}

int CGridCtrl::SetColumnHeadingHeight(int height)
{
    if (height < 0 || height > MaxHeadingSize)
        return 1;
    // The heading rows keep their proportions: heights {10, 20} with a new total of 45 become {15,
    // 30}.
    Rescale(m_sheet->topHeadingHeights, height);
    m_sheet->topHeadingHeight = height;
    Relayout();
    return 0;
}

int CGridCtrl::SetRowHeadingWidth(int width)
{
    if (width < 0 || width > MaxHeadingSize)
        return 1;
    Rescale(m_sheet->sideHeadingWidths, width);
    m_sheet->sideHeadingWidth = width;
    Relayout();
    return 0;
}

int CGridCtrl::SetHeadingRowHeight(int index, int height)
{
    std::vector<int>& heights = m_sheet->topHeadingHeights;
    const int count = static_cast<int>(heights.size());
    // Only negative indexes are valid, counted from the last entry: with two heading rows, -1
    // names slot 1 and -2 names slot 0. Returns 1 for a bad index and 2 for a bad height. The
    // total heading height is not updated here.
    if (index >= 0 || index < -count)
        return 1;
    if (height < 0 || height > MaxHeadingSize)
        return 2;
    heights[static_cast<size_t>(count + index)] = height;
    return 0;
}

int CGridCtrl::SetHeadingColumnWidth(int index, int width)
{
    std::vector<int>& widths = m_sheet->sideHeadingWidths;
    const int count = static_cast<int>(widths.size());
    if (index >= 0 || index < -count)
        return 1;
    if (width < 0 || width > MaxHeadingSize)
        return 2;
    int& slot = widths[static_cast<size_t>(count + index)];
    const bool changed = slot != width;
    slot = width;
    // With a single heading column, its width is the whole heading width, so a change is carried
    // to the total and the layout; rescaling one entry to the total leaves it at that width.
    if (changed && count == 1)
        SetRowHeadingWidth(width);
    return 0;
}

int CGridCtrl::SetFrozenColumns(int count)
{
    CGridSheetInfo& s = *m_sheet;
    // count may equal columnCount.
    if (count < 0 || count > s.columnCount)
        return 1;
    s.frozenColumns = count;
    RecomputeFrozenWidth();
    // The left column is reset to the first column that can scroll. Setting previousLeftColumn to
    // the same value means no OnLeftColumnChanged is reported, since CommitMove is not called.
    s.leftColumn = s.previousLeftColumn = count;
    RecomputeGreatestLeftColumn();
    return 0;
}

int CGridCtrl::SetFrozenRows(int count)
{
    CGridSheetInfo& s = *m_sheet;
    if (count < 0 || count > s.rowCount)
        return 1;
    s.frozenRows = count;
    RecomputeFrozenHeight();
    s.topRow = s.previousTopRow = count;
    RecomputeGreatestTopRow();
    return 0;
}

int CGridCtrl::SetCellFont(HFONT font)
{
    // A null font is refused with 1.
    if (!font)
        return 1;
    m_sheet->cellFont = font;
    return 0;
}

void CGridCtrl::UseDialogCellFont(CFont& font)
{
    LOGFONTA face{};
    const std::string name = WideToCp932(u"ＭＳ Ｐゴシック");
    // The face name is converted to the code page and looked up among the installed fonts. When it
    // is not found, the name and the Shift-JIS charset are written directly; face was zeroed and
    // at most size-1 bytes are copied, so the name stays terminated.
    if (!FindInstalledFont(name.c_str(), &face)) {
        // The alias rules draw the face even when the list does not name it.
        std::strncpy(face.lfFaceName, name.c_str(), sizeof(face.lfFaceName) - 1);
        face.lfCharSet = SHIFTJIS_CHARSET;
    }
    // Under the LOGFONT rule, a negative height asks for a character height of 12 logical units,
    // and width 0 lets the mapper pick the aspect.
    face.lfHeight = -12;
    face.lfWidth = 0;
    font.CreateFontIndirect(&face);
    SetCellFont(font);
}

void CGridCtrl::RecomputeFrozenHeight()
{
    int height = 0;
    // GetRowHeight gives 0 for rows beyond the count, so frozen rows past the end add nothing.
    for (int row = 0; row < m_sheet->frozenRows; ++row)
        height += GetRowHeight(row);
    m_sheet->frozenRowsHeight = height;
}

void CGridCtrl::RecomputeFrozenWidth()
{
    int width = 0;
    for (int column = 0; column < m_sheet->frozenColumns && column < m_sheet->columnCount; ++column)
        width += m_sheet->columns[static_cast<size_t>(column)].width;
    m_sheet->frozenColumnsWidth = width;
}

void CGridCtrl::RecomputeGreatestDataIndex()
{
    // -1 when the sheet has no columns; IsCellInSheet uses this as its right bound.
    int greatest = -1;
    for (const CGridColumn& column : m_sheet->columns)
        greatest = std::max(greatest, column.dataIndex);
    m_sheet->greatestDataIndex = greatest;
}

// ---------------------------------------------------------------------------------------------
// Cells

bool CGridCtrl::IsCellInSheet(int column, int row) const
{
    const CGridSheetInfo& s = *m_sheet;
    // Heading indexes run negative down to minus the number of heading columns or rows: with two
    // heading rows, rows -2 and -1 are in the sheet. The column bound is the greatest data index,
    // not the column count.
    return column >= -static_cast<int>(s.sideHeadingWidths.size()) && column <= s.greatestDataIndex &&
           row >= -static_cast<int>(s.topHeadingHeights.size()) && row < s.rowCount;
}

void CGridCtrl::ShiftColumnDataIndexes(int column, int delta)
{
    for (CGridColumn& record : m_sheet->columns) {
        // On an insertion (delta > 0), indexes at or beyond column move; on a removal, only those
        // beyond it move. Example: data indexes 0, 1, 2 with an insertion at 1 by 1 become 0, 2,
        // 3.
        if (delta > 0 ? record.dataIndex >= column : record.dataIndex > column)
            record.dataIndex += delta;
    }
    RecomputeGreatestDataIndex();
}

// Heading columns use the sheet store with the negative column unchanged; data columns map to
// their data index and their own store, or the sheet store when they have none. No upper bound is
// checked here, so callers must first check column < columnCount.
CGridCellStore* CGridCtrl::StoreFor(int column, int& dataColumn) const
{
    if (column < 0) {
        dataColumn = column;
        return m_sheet->store.get();
    }
    const CGridColumn& record = m_sheet->columns[static_cast<size_t>(column)];
    dataColumn = record.dataIndex;
    return record.store ? record.store : m_sheet->store.get();
}

int CGridCtrl::GetCell(int column, int row, CGridCell& cell)
{
    if (column >= m_sheet->columnCount)
        return 1;
    // Properties are cleared first so the cell holds only what the store sets.
    cell.ClearProperties();
    int dataColumn = 0;
    CGridCellStore* store = StoreFor(column, dataColumn);
    return store->GetCell(dataColumn, row, cell);
}

int CGridCtrl::SetCell(int column, int row, const CGridCell& cell)
{
    if (column >= m_sheet->columnCount)
        return 1;
    int dataColumn = 0;
    CGridCellStore* store = StoreFor(column, dataColumn);
    return store->SetCell(dataColumn, row, cell);
}

int CGridCtrl::GetEffectiveCell(int column, int row, CGridCell& cell)
{
    const CGridSheetInfo& s = *m_sheet;
    // Any negative index, or a column past the count, starts from the heading default; a data cell
    // starts from its column's default cell.
    const bool heading = column < 0 || row < 0 || column >= s.columnCount;
    if (heading)
        s.headingDefault.CopyTo(cell);
    else
        s.columns[static_cast<size_t>(column)].defaultCell.CopyTo(cell);
    // Positions past the row or column count get only the defaults and no store values.
    if (row >= s.rowCount || column >= s.columnCount)
        return 0;
    int dataColumn = 0;
    CGridCellStore* store = StoreFor(column, dataColumn);
    store->GetCell(dataColumn, row, cell);
    // A style cell's properties are merged over the store's values, unless the style is the cell
    // itself. Always returns 0.
    if (const CGridCell* style = cell.GetStyleCell(); style && style != &cell)
        cell.MergeFrom(*style);
    return 0;
}

void CGridCtrl::RefreshCell(int column, int row)
{
    // The column is tested first, so a cell negative in both directions goes to the side heading.
    // Heading cells mark the whole heading for the next paint; a data cell is drawn at once only
    // when redraw is on.
    if (column < 0)
        m_sideHeading->InvalidateAll();
    else if (row < 0)
        m_topHeading->InvalidateAll();
    else if (m_redraw)
        m_area->RefreshCell(column, row);
    else
        m_area->InvalidateAll();
}

int CGridCtrl::RegisterCellType(CGridCellType* type)
{
    // Returns -1 for a null type or when the registry refuses it; otherwise it tells the type its
    // grid and index.
    if (!type)
        return -1;
    const int index = m_registry.Add(type);
    if (index < 0)
        return -1;
    type->SetGrid(this);
    type->SetIndex(index);
    return index;
}

CGridCellType* CGridCtrl::GetCellType(int index)
{
    // Index 0, negative indexes and unknown indexes all give the normal type, so the result is
    // never null.
    CGridCellType* type = index > 0 ? m_registry.Lookup(index) : nullptr;
    return type ? type : &m_normalType;
}

CGridCellType* CGridCtrl::GetCellTypeAt(int column, int row)
{
    // Fills the shared member m_scratch, whose cell type names the type returned.
    GetEffectiveCell(column, row, m_scratch);
    return GetCellType(m_scratch.GetCellType());
}

// ---------------------------------------------------------------------------------------------
// Positions

int CGridCtrl::ClampRow(int row, bool& unavailable)
{
    CGridSheetInfo& s = *m_sheet;
    unavailable = false;
    // A row past the end first asks OnRowsNeeded for the missing rows, starting at the old count.
    // If the current row is then the last row, the move is unavailable. Example: 10 rows, current
    // row 9, target 12 with no rows added gives unavailable; with current row 5 it gives row 9.
    if (row >= s.rowCount) {
        OnRowsNeeded(s.rowCount, row - s.rowCount + 1, 0);
        if (s.rowCount == s.currentRow + 1) {
            unavailable = true;
            return s.currentRow;
        }
        row = s.rowCount - 1;
    }
    return std::max(row, 0);
}

int CGridCtrl::SetCurrentRow(int row)
{
    CGridSheetInfo& s = *m_sheet;
    // Returns 0 when unchanged or moved, 1 when no row is available, and 2 when OnCanMoveCell
    // vetoes; the store is not asked for row moves here.
    if (row == s.currentRow)
        return 0;
    bool unavailable = false;
    row = ClampRow(row, unavailable);
    if (unavailable)
        return 1;
    if (!OnCanMoveCell(s.currentColumn, s.currentRow, s.currentColumn, row))
        return 2;
    s.currentRow = row;
    KeepCurrentRowVisible();
    CommitMove();
    return 0;
}

int CGridCtrl::SetCurrentColumn(int column)
{
    CGridSheetInfo& s = *m_sheet;
    if (column == s.currentColumn)
        return 0;
    // A column past the end returns 1 when the current column is already the last one, and
    // otherwise clamps to the last column.
    if (column >= s.columnCount) {
        if (s.currentColumn == s.columnCount - 1)
            return 1;
        column = s.columnCount - 1;
    }
    column = std::max(column, 0);
    // The store must return exactly 1 and the callback must agree; either one refusing gives 2.
    if (s.store->CanLeaveCell(s.currentColumn, s.currentRow, column, s.currentRow) != 1)
        return 2;
    if (!OnCanMoveCell(s.currentColumn, s.currentRow, column, s.currentRow))
        return 2;
    s.currentColumn = column;
    KeepCurrentColumnVisible();
    CommitMove();
    return 0;
}

int CGridCtrl::SetCurrentCell(int column, int row)
{
    CGridSheetInfo& s = *m_sheet;
    if (column == s.currentColumn && row == s.currentRow)
        return 0;
    bool unavailable = false;
    // The row is clamped only when it changes, while the column is always clamped into range
    // without ever giving 1.
    if (row != s.currentRow) {
        row = ClampRow(row, unavailable);
        if (unavailable)
            return 1;
    }
    column = std::clamp(column, 0, std::max(0, s.columnCount - 1));
    // The store is asked with the committed position, the last one announced, rather than the
    // current one.
    if (s.store->CanLeaveCell(s.committedColumn, s.committedRow, column, row) != 1)
        return 2;
    if (!OnCanMoveCell(s.currentColumn, s.currentRow, column, row))
        return 2;
    s.currentColumn = column;
    s.currentRow = row;
    KeepCurrentColumnVisible();
    KeepCurrentRowVisible();
    CommitMove();
    return 0;
}

int CGridCtrl::SetTopRow(int row)
{
    CGridSheetInfo& s = *m_sheet;
    // std::max keeps the upper bound at or above the lower, which std::clamp needs. CommitMove
    // runs even when the clamp leaves the row unchanged.
    row = std::clamp(row, s.frozenRows, std::max(s.frozenRows, s.greatestTopRow));
    if (!OnCanScroll(s.leftColumn, s.topRow, s.leftColumn, row))
        return 2;
    s.topRow = row;
    CommitMove();
    return 0;
}

int CGridCtrl::SetLeftColumn(int column)
{
    CGridSheetInfo& s = *m_sheet;
    column = std::clamp(column, s.frozenColumns, std::max(s.frozenColumns, s.greatestLeftColumn));
    if (!OnCanScroll(s.leftColumn, s.topRow, column, s.topRow))
        return 2;
    s.leftColumn = column;
    CommitMove();
    return 0;
}

int CGridCtrl::RowHeightOrDefault(int row) const
{
    if (row < 0 || row >= m_sheet->rowCount)
        return m_sheet->defaultRowHeight;
    return GetRowHeight(row);
}

// The index a scroll code leads to from `index`, for rows or columns, for the current cell or
// the scroll position.
int CGridCtrl::ScrollTarget(int code, int index, bool rows, bool forCurrent) const
{
    const CGridSheetInfo& s = *m_sheet;
    const int count = rows ? s.rowCount : s.columnCount;
    // The page is the scrollable part of the area, without the frozen rows or columns.
    const int page = rows ? s.areaHeight - s.frozenRowsHeight : s.areaWidth - s.frozenColumnsWidth;
    // Current-cell moves know real sizes up to the count; scroll moves know them only up to the
    // greatest top row or left column, and beyond that use the default size.
    const int beyond = forCurrent ? count : (rows ? s.greatestTopRow : s.greatestLeftColumn) + 1;
    auto size = [&](int i) {
        if (i < 0 || i >= beyond || i >= count)
            return rows ? s.defaultRowHeight : s.defaultColumnWidth;
        return rows ? GetRowHeight(i) : s.columns[static_cast<size_t>(i)].width;
    };
    switch (code) {
    case GridStepBack: return index - 1;
    case GridStepForward: return index + 1;
    case GridPageBack: {
        int rest = page;
        // Walks back while the previous item fits in what is left and has a size; a zero size
        // stops the walk.
        while (size(index - 1) > 0 && size(index - 1) <= rest) {
            rest -= size(index - 1);
            --index;
        }
        return index;
    }
    case GridPageForward: {
        int rest = page;
        // Example: page 50, rows 20 high, index 10: row 10 leaves 30, row 11 leaves 10, and row 12
        // does not fit, so the result is 12. Indexes from these codes may fall outside the range;
        // the setters that take them clamp them.
        while (size(index) > 0 && size(index) <= rest) {
            rest -= size(index);
            ++index;
        }
        return index;
    }
    case GridFirst: return 0;
    case GridLast: return count - 1;
    default: return index;
    }
}

// These wrappers only pair a position with ScrollTarget; the setters do the clamping, the veto
// checks and the commit.
int CGridCtrl::MoveCurrentRow(int code)
{
    return SetCurrentRow(ScrollTarget(code, m_sheet->currentRow, true, true));
}

int CGridCtrl::MoveCurrentColumn(int code)
{
    return SetCurrentColumn(ScrollTarget(code, m_sheet->currentColumn, false, true));
}

int CGridCtrl::ScrollRows(int code)
{
    return SetTopRow(ScrollTarget(code, m_sheet->topRow, true, false));
}

int CGridCtrl::ScrollColumns(int code)
{
    return SetLeftColumn(ScrollTarget(code, m_sheet->leftColumn, false, false));
}

void CGridCtrl::KeepCurrentRowVisible()
{
    CGridSheetInfo& s = *m_sheet;
    const int current = s.currentRow;
    // Frozen rows are always on screen.
    if (current < s.frozenRows)
        return;
    if (current < s.topRow) {
        s.topRow = std::max(current, s.frozenRows);
        return;
    }
    const int page = s.areaHeight - s.frozenRowsHeight;
    if (s.uniformRowHeight) {
        // shown is the number of whole rows that fit. Example: page 100, rows 20 high gives 5, so
        // current row 12 with top row 3 moves the top to 8.
        const int shown = s.defaultRowHeight > 0 ? page / s.defaultRowHeight : 0;
        s.topRow = std::max(s.topRow, current - shown + 1);
        return;
    }
    // The walk includes the top row itself: when it no longer fits, the view scrolls.
    int rest = page;
    for (int row = current; row >= s.topRow; --row) {
        rest -= GetRowHeight(row);
        if (rest < 0) {
            // Example: page 50, rows 20 high, current row 10, top row 5: rows 10 and 9 leave 10,
            // row 8 overflows, so the top becomes 9. A current row taller than the page becomes
            // the top row itself.
            s.topRow = row + 1 > current ? current : row + 1;
            return;
        }
    }
}

void CGridCtrl::KeepCurrentColumnVisible()
{
    CGridSheetInfo& s = *m_sheet;
    const int current = s.currentColumn;
    if (current < s.frozenColumns)
        return;
    if (current < s.leftColumn) {
        s.leftColumn = std::max(current, s.frozenColumns);
        return;
    }
    int rest = s.areaWidth - s.frozenColumnsWidth;
    for (int column = current; column >= s.leftColumn; --column) {
        rest -= s.columns[static_cast<size_t>(column)].width;
        // The left column never passes the greatest left column: when the overflow happens at or
        // right of it, the walk carries on and lands on it. When the walk reaches the present left
        // column first, the last line caps it the same way.
        if (rest < 0 && column < s.greatestLeftColumn) {
            s.leftColumn = column + 1 > current ? current : column + 1;
            return;
        }
    }
    if (rest < 0)
        s.leftColumn = std::min(std::max(s.leftColumn, current), std::max(s.greatestLeftColumn, s.frozenColumns));
}

void CGridCtrl::CommitMove()
{
    CGridSheetInfo& s = *m_sheet;
    const int oldColumn = s.committedColumn;
    const int oldRow = s.committedRow;
    s.committedColumn = s.currentColumn;
    s.committedRow = s.currentRow;
    const bool columnChanged = oldColumn != s.committedColumn;
    const bool rowChanged = oldRow != s.committedRow;
    // The store hears of a change before the callbacks, so callbacks see the store's new state.
    if (columnChanged) {
        s.store->ColumnChanged(oldColumn, s.committedColumn);
        OnCurrentColumnChanged(oldColumn, s.committedColumn);
    }
    if (rowChanged) {
        s.store->RowChanged(oldRow, s.committedRow);
        OnCurrentRowChanged(oldRow, s.committedRow);
    }
    if (columnChanged || rowChanged)
        OnCurrentCellChanged(oldColumn, s.committedColumn, oldRow, s.committedRow);
    if (s.leftColumn != s.previousLeftColumn)
        OnLeftColumnChanged(s.previousLeftColumn, s.leftColumn);
    if (s.topRow != s.previousTopRow)
        OnTopRowChanged(s.previousTopRow, s.topRow);
    // The cell types hear of leaving and entering with the effective cells, after every callback
    // has run.
    if (columnChanged || rowChanged) {
        CGridCell cell;
        GetEffectiveCell(oldColumn, oldRow, cell);
        GetCellType(cell.GetCellType())->OnLeaveCell(oldColumn, oldRow, cell);
        GetEffectiveCell(s.committedColumn, s.committedRow, cell);
        GetCellType(cell.GetCellType())->OnEnterCell(s.committedColumn, s.committedRow, cell);
    }
    UpdateAfterMove();
    // The previous* values are updated only after UpdateAfterMove, which draws by comparing
    // against them.
    s.previousColumn = s.committedColumn;
    s.previousRow = s.committedRow;
    s.previousLeftColumn = s.leftColumn;
    s.previousTopRow = s.topRow;
}

// ---------------------------------------------------------------------------------------------
// Layout

void CGridCtrl::Relayout()
{
    CGridSheetInfo& s = *m_sheet;
    if (isVisible() && !m_area->hasFocus())
        m_area->setFocus();
    const int R = width();
    const int B = height();
    // W and H are the room left for the area before any scroll bar is taken away.
    const int W = R - s.sideHeadingWidth;
    const int H = B - s.topHeadingHeight;

    int columnSum = 0;
    // The sums stop as soon as they pass the room, so only about a screenful of sizes is read.
    for (int column = 0; column < s.columnCount && columnSum <= W; ++column)
        columnSum += s.columns[static_cast<size_t>(column)].width;
    int rowSum = 0;
    if (s.uniformRowHeight) {
        // Taken in long long and capped at H plus one row, so a huge row count cannot overflow.
        const long long all = static_cast<long long>(s.rowCount) * s.defaultRowHeight;
        rowSum = static_cast<int>(std::min<long long>(all, static_cast<long long>(H) + s.defaultRowHeight));
    } else {
        for (int row = 0; row < s.rowCount && rowSum <= H; ++row)
            rowSum += s.rowHeights[static_cast<size_t>(row)];
    }

    const int barWidth = GridSystem::ScrollBarWidth;
    const int barHeight = GridSystem::ScrollBarHeight;
    const bool rowsFit = rowSum < H;
    const bool columnsFit = columnSum < W;
    // The vertical bar hides only when the rows fit and either the columns fit too or the rows
    // still fit after the horizontal bar's height is taken away. Example: H 200, rowSum 190, bar
    // 16, columns not fitting: 190 is not below 184, so the vertical bar shows. An exact fit
    // counts as not fitting.
    const bool vHidden = rowsFit && (columnsFit || rowSum < H - barHeight);
    const bool hHidden = columnsFit && (rowsFit || columnSum < W - barWidth);
    const int v = vHidden ? 0 : barWidth;
    const int h = hHidden ? 0 : barHeight;

    const int side = s.sideHeadingWidth;
    const int top = s.topHeadingHeight;
    s.rects[GridVScrollRect] = RECT{R - v, 0, R, B - h};
    s.rects[GridHScrollRect] = RECT{0, B - h, R - v, B};
    s.rects[GridTopRect] = RECT{side, 0, R - v, top};
    s.rects[GridSideRect] = RECT{0, top, side, B - h};
    s.rects[GridCornerRect] = RECT{0, 0, side, top};
    s.rects[GridStripRect] = RECT{};
    s.rects[GridAreaRect] = RECT{side, top, R - v, B - h};
    s.areaWidth = R - v - side;
    s.areaHeight = B - h - top;
    Move(m_vScroll, s.rects[GridVScrollRect]);
    Move(m_hScroll, s.rects[GridHScrollRect]);
    Move(m_topHeading, s.rects[GridTopRect]);
    Move(m_sideHeading, s.rects[GridSideRect]);
    Move(m_corner, s.rects[GridCornerRect]);
    Move(m_area, s.rects[GridAreaRect]);
    m_vScroll->setVisible(v > 0);
    m_hScroll->setVisible(h > 0);
    m_vScroll->Reset();  // the page follows the area's size
    m_hScroll->Reset();

    const int oldGreatest = s.greatestTopRow;
    RecomputeGreatestTopRow();
    RecomputeGreatestLeftColumn();
    // When the greatest top row changes between zero and non-zero, the layout runs once more;
    // m_layoutDepth allows only the nested call from depth 0. The outer call then returns and
    // leaves the commit and the update to the nested one.
    if ((oldGreatest == 0) != (s.greatestTopRow == 0) && m_layoutDepth == 0) {
        ++m_layoutDepth;
        Relayout();
        --m_layoutDepth;
        return;
    }
    if (s.topRow != s.previousTopRow || s.leftColumn != s.previousLeftColumn)
        CommitMove();  // a moved position, or one to announce again after a sheet change
    UpdateChildren();
    // Later moves compare against the laid-out position.
    s.previousTopRow = s.topRow;
    s.previousLeftColumn = s.leftColumn;
}

void CGridCtrl::RecomputeGreatestTopRow()
{
    CGridSheetInfo& s = *m_sheet;
    int greatest = s.frozenRows;
    const int page = s.areaHeight - s.frozenRowsHeight;
    if (s.uniformRowHeight) {
        // Example: 100 rows, none frozen, page 200, rows 20 high: 10 rows fit, so the greatest top
        // row is 90 and rows 90..99 fill the page. A negative page gives rowCount - 1.
        const int fit = s.defaultRowHeight > 0 ? page / s.defaultRowHeight : 0;
        if (page < 0 || s.rowCount - s.frozenRows > fit)
            greatest = std::min(s.rowCount - (page < 0 ? 0 : fit), s.rowCount - 1);
    } else {
        int rest = page;
        // Walks up from the last row; the first row that overflows the page sets the greatest top
        // row to the row below it. Example: page 100, 10 rows 30 high: rows 9..7 take 90 and row 6
        // overflows, so the greatest top row is 7.
        for (int row = s.rowCount - 1; row >= s.frozenRows; --row) {
            rest -= s.rowHeights[static_cast<size_t>(row)];
            if (rest < 0) {
                greatest = std::min(row + 1, s.rowCount - 1);
                break;
            }
        }
    }
    s.greatestTopRow = std::max(greatest, s.frozenRows);
    // The top row is pulled into the new range at once.
    s.topRow = std::clamp(s.topRow, s.frozenRows, s.greatestTopRow);
}

void CGridCtrl::RecomputeGreatestLeftColumn()
{
    CGridSheetInfo& s = *m_sheet;
    int greatest = s.frozenColumns;
    int rest = s.areaWidth - s.frozenColumnsWidth;
    // Same walk as for rows, from the last column leftwards.
    for (int column = s.columnCount - 1; column >= s.frozenColumns; --column) {
        rest -= s.columns[static_cast<size_t>(column)].width;
        if (rest < 0) {
            greatest = std::min(column + 1, s.columnCount - 1);
            break;
        }
    }
    s.greatestLeftColumn = std::max(greatest, s.frozenColumns);
    s.leftColumn = std::clamp(s.leftColumn, s.frozenColumns, s.greatestLeftColumn);
}

// ---------------------------------------------------------------------------------------------
// Geometry of what is on screen

std::vector<GRID_SPAN> CGridCtrl::ColumnSpans(int limit) const
{
    const CGridSheetInfo& s = *m_sheet;
    std::vector<GRID_SPAN> spans;
    int x = 0;
    auto add = [&](int column) {
        const int w = std::max(0, s.columns[static_cast<size_t>(column)].width);
        spans.push_back(GRID_SPAN{column, x, x + w});
        x += w;
        return x >= limit;
    };
    // Frozen columns come first, then columns from the left column. Each span ends at the one that
    // reaches limit, so the last span may stretch past it; negative widths count as zero.
    // Positions are relative to the area.
    for (int column = 0; column < s.frozenColumns && column < s.columnCount; ++column)
        if (add(column))
            return spans;
    for (int column = std::max(s.leftColumn, s.frozenColumns); column < s.columnCount; ++column)
        if (add(column))
            break;
    return spans;
}

std::vector<GRID_SPAN> CGridCtrl::RowSpans(int limit) const
{
    const CGridSheetInfo& s = *m_sheet;
    std::vector<GRID_SPAN> spans;
    int y = 0;
    auto add = [&](int row) {
        const int h = std::max(0, GetRowHeight(row));
        spans.push_back(GRID_SPAN{row, y, y + h});
        y += h;
        return y >= limit;
    };
    for (int row = 0; row < s.frozenRows && row < s.rowCount; ++row)
        if (add(row))
            return spans;
    for (int row = std::max(s.topRow, s.frozenRows); row < s.rowCount; ++row)
        if (add(row))
            break;
    return spans;
}

int CGridCtrl::HitTest(POINT point, int* column, int* row, RECT* rect) const
{
    const CGridSheetInfo& s = *m_sheet;
    *column = *row = -1;
    *rect = RECT{};
    if (point.x < 0 || point.y < 0 || point.x >= s.areaWidth || point.y >= s.areaHeight)
        return 1;
    // Returns 0 on a hit and 1 on a miss, with outputs reset to -1 and an empty rectangle first.
    // Points in blank space past the last column or row miss.
    for (const GRID_SPAN& c : ColumnSpans(s.areaWidth)) {
        if (point.x < c.start || point.x >= c.end)
            continue;
        for (const GRID_SPAN& r : RowSpans(s.areaHeight)) {
            if (point.y < r.start || point.y >= r.end)
                continue;
            *column = c.index;
            *row = r.index;
            *rect = RECT{c.start, r.start, c.end, r.end};
            return 0;
        }
    }
    return 1;
}

int CGridCtrl::ColumnDistance(int from, int to) const
{
    const CGridSheetInfo& s = *m_sheet;
    const int sign = to >= from ? 1 : -1;
    int sum = 0;
    // The signed sum of widths of the columns in [min, max), ignoring indexes out of range: from 2
    // to 5 adds columns 2, 3 and 4, and from 5 to 2 gives the negative of that.
    for (int column = std::min(from, to); column < std::max(from, to); ++column)
        if (column >= 0 && column < s.columnCount)
            sum += s.columns[static_cast<size_t>(column)].width;
    return sign * sum;
}

int CGridCtrl::RowDistance(int from, int to) const
{
    const CGridSheetInfo& s = *m_sheet;
    const int sign = to >= from ? 1 : -1;
    const int first = std::min(from, to), last = std::max(from, to);
    // Capped at 1 << 30 so the result stays inside int; the product is taken in long long.
    if (s.uniformRowHeight)
        return sign * static_cast<int>(std::min<long long>(static_cast<long long>(last - first) * s.defaultRowHeight,
                                                           1 << 30));
    int sum = 0;
    for (int row = first; row < last; ++row) {
        sum += GetRowHeight(row);
        // The loop stops once past the cap, so it reads no more rows than it needs to.
        if (sum > (1 << 30))
            break;
    }
    return sign * sum;
}
