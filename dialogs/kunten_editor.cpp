/*
 * Editing engine for the single kanbun cell in the kunten dialog: it keeps a root node holding the
 * cell, a caret surface with its display map, and its own undo history. Keys, characters, IME
 * results, palette picks, clipboard commands and mouse actions change the tree through EditingStep
 * or RunCommand, which record undo groups and then lay out, place the caret and repaint through
 * the host. Relayout measures and positions the tree and computes a window origin that keeps the
 * cell inside a margin; Paint, hit-testing and the caret all use that origin. Wherever nodes
 * vanish without an undo step, ForgetHistoryOf first drops history that refers to them.
 */
#include "dialogs/kunten_editor.h"

#include "base/default_fonts.h"
#include "base/gaiji_lookup.h"
#include "base/gdi_cache.h"
#include "base/property_records.h"
#include "math/formula_family.h"
#include "nodes/edit_error.h"
#include "nodes/edit_kind.h"
#include "nodes/kunten_box.h"
#include "nodes/node_archive.h"
#include "nodes/undo.h"
#include "nodes/undo_replay.h"
#include "platform/archive.h"
#include "platform/shell.h"
#include "surface/caret_display.h"
#include "surface/clipboard_paste.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <new>

namespace {

// The base character appears this high (1/100 mm) at the screen's resolution, whatever its size.
constexpr double kShownBaseHeight = 185500.0;
// Used as a negative lfHeight, which GDI reads as a character height rather than a cell height.
constexpr int kTypingHeight = 370;

// Null-tolerant wrappers: a null node or no sibling gives nullptr.
CEditNode* PrevSibling(CEditNode* node)
{
    return node != nullptr ? CEditNode::FromNode(node->GetPrevSibling()) : nullptr;
}

CEditNode* NextSibling(CEditNode* node)
{
    return node != nullptr ? CEditNode::FromNode(node->GetNextSibling()) : nullptr;
}

// A hit on the trailing half of a character that holds text counts as its next sibling.
CEditNode* CaretSideOfHit(CEditNode* hit, int after)
{
    // after is 1 for the trailing half; the last character, with no next sibling, keeps the hit
    // itself.
    if (hit != nullptr && after == 1 && IsCharacter(hit) && !hit->GetText().IsEmpty()) {
        if (CEditNode* next = NextSibling(hit))
            return next;
    }
    return hit;
}

}  // namespace

// The root starts with a single CEditKanCR child, so SwapCell finds a non-empty root and inserts
// cells before it at index 0. The default text font and the caret's typing font take the same
// height.
CKuntenEditor::CKuntenEditor(IKuntenEditorHost& host) : m_host(host)
{
    GetGuiLogFont(&m_lfGui);
    CDefaultFontTable::Instance().GetDefaultFont(&m_lfTextDefault, 1);
    m_lfTextDefault.lfHeight = -kTypingHeight;
    m_surface.Caret().Reset();
    m_surface.Caret().m_logFont = LOGFONTA{};
    FindInstalledFont("\x82\x6c\x82\x72\x20\x82\x6f\x96\xbe\x92\xa9", &m_surface.Caret().m_logFont);  // "ＭＳ Ｐ明朝"
    m_surface.Caret().m_logFont.lfHeight = -kTypingHeight;
    m_surface.Caret().m_logFont.lfWidth = 0;
    m_root.AppendChild(new CEditKanCR());
    // Typing into the boxes makes kanbun characters and line breaks.
    RegisterKanbunFamily();
}

CKuntenEditor::~CKuntenEditor()
{
    // The groups first: their actions keep nodes that lie outside the tree.
    m_history.ClearUndo();
}

// The map's origin is forced to 0,0 because the editor applies its own m_windowOrigin in Paint and
// in ClientToDoc.
void CKuntenEditor::SetDisplayMap(const CDisplayMap& map)
{
    m_surface.DisplayMap() = map;
    m_surface.DisplayMap().SetOrigin(0, 0);
}

// ---------------------------------------------------------------------------------------------
// The cell

int CKuntenEditor::SetScaleFromSize(int size)
{
    // Example: a size of -370 becomes 370, the zoom 185500 / 370 = 501, m_defaultExtent1
    // MulDiv(370, 300, 371) = 299 and m_defaultExtent2 MulDiv(370, 100, 371) = 100, which is
    // returned. Both extents feed the layout context in Relayout.
    size = std::abs(size);
    if (size == 0)
        return m_defaultExtent2;  // the zoom would divide by it: the former one stays
    m_surface.DisplayMap().SetZoom(static_cast<int>(kShownBaseHeight / size));
    m_defaultExtent1 = MulDiv(size, 300, 371);
    m_defaultExtent2 = MulDiv(size, 100, 371);
    return m_defaultExtent2;
}

CEditKan* CKuntenEditor::GetCurrentCell() const
{
    // The cell, when there is one, is child 0 of the root; any other node there reads as no cell.
    CEditNode* first = m_root.GetEditChild(0);
    if (first == nullptr || !first->IsKind(EditKind::kKan))
        return nullptr;
    return dynamic_cast<CEditKan*>(first);
}

void CKuntenEditor::SelectBaseCharacter()
{
    // Selects the base box from its first to its last inner node; without a cell or base box
    // nothing changes.
    CEditKan* cell = GetCurrentCell();
    CEditNode* box = cell != nullptr ? cell->GetBaseBox() : nullptr;
    if (box == nullptr)
        return;
    m_surface.Caret().SelectFrom(box->GetFirstInner(), 0, box->GetLastInner(), 0);
}

// Detaches the current cell and hands it to the caller, then inserts the new one, if any, at index
// 0. The caret goes to the root's first inner position, or is cleared when there is none. An empty
// root returns nullptr and the given cell is destroyed with the parameter.
std::unique_ptr<CEditKan> CKuntenEditor::SwapCell(std::unique_ptr<CEditKan> cell)
{
    if (m_root.GetChildCount() == 0)
        return nullptr;
    std::unique_ptr<CEditKan> old;
    if (CEditKan* current = GetCurrentCell()) {
        current->Detach();
        old.reset(current);
    }
    if (cell)
        m_root.InsertChildAt(0, cell.release());
    if (!m_surface.Caret().PlaceAt(m_root.GetFirstInner()))
        m_surface.Caret().ClearCaret();
    // Laid out at once, so that a caret shown before the next paint stands where it is drawn.
    Relayout();
    m_host.Invalidate();
    return old;
}

int CKuntenEditor::GetCellMode() const
{
    // 0 without a cell.
    CEditKan* cell = GetCurrentCell();
    return cell != nullptr ? cell->GetHyphenMode() : 0;
}

void CKuntenEditor::SetCellMode(int mode)
{
    CEditKan* cell = GetCurrentCell();
    if (cell == nullptr)
        return;
    if (mode != cell->GetHyphenMode()) {
        // The hyphen form deletes the trail-bracket and punctuation boxes without an undo step.
        ForgetHistoryOf(cell->GetTrailBracketBox());
        ForgetHistoryOf(cell->GetPunctuationBox());
    }
    // Whatever SetMode does to the caret, it ends at the root's first inner position, or is
    // cleared.
    cell->SetMode(mode, &m_surface.Caret(), nullptr);
    if (!m_surface.Caret().PlaceAt(m_root.GetFirstInner()))
        m_surface.Caret().ClearCaret();
    m_host.Invalidate();
}

CEditNode* CKuntenEditor::GetMarkBox(KuntenMarkBox box) const
{
    CEditKan* cell = GetCurrentCell();
    if (cell == nullptr)
        return nullptr;
    switch (box) {
    case KuntenMarkBox::LeadBracket: return cell->GetLeadBracketBox();
    case KuntenMarkBox::TrailBracket: return cell->GetTrailBracketBox();
    case KuntenMarkBox::Punctuation: return cell->GetPunctuationBox();
    case KuntenMarkBox::ReturnMark: return cell->GetReturnMarkBox();
    }
    return nullptr;
}

// Returns the cell getter's gaiji flag and puts the box's mark in text. Without a cell, 0 is
// returned and text is left untouched.
int CKuntenEditor::GetBoxMark(KuntenMarkBox box, std::u16string& text) const
{
    CEditKan* cell = GetCurrentCell();
    if (cell == nullptr)
        return 0;
    CStringW mark;
    int gaiji = 0;
    switch (box) {
    case KuntenMarkBox::LeadBracket: gaiji = cell->GetLeadBracketText(mark); break;
    case KuntenMarkBox::TrailBracket: gaiji = cell->GetTrailBracketText(mark); break;
    case KuntenMarkBox::Punctuation: gaiji = cell->GetPunctuationText(mark); break;
    case KuntenMarkBox::ReturnMark: gaiji = cell->GetReturnMarkText(mark); break;
    }
    text = std::u16string(mark.View());
    return gaiji;
}

void CKuntenEditor::SetBoxMark(KuntenMarkBox box, const std::u16string& text, const std::string& face)
{
    CEditKan* cell = GetCurrentCell();
    if (cell == nullptr)
        return;
    // The box's characters are replaced without an undo step.
    ForgetHistoryOf(GetMarkBox(box));
    LOGFONTA font{};
    // A face that is not installed gives a null font, and the cell's setter gets nullptr.
    const LOGFONTA* chosen = FindInstalledFont(face.c_str(), &font) ? &font : nullptr;
    const CStringW mark{std::u16string_view(text)};
    switch (box) {
    case KuntenMarkBox::LeadBracket: cell->SetLeadBracketText(mark, chosen); break;
    case KuntenMarkBox::TrailBracket: cell->SetTrailBracketText(mark, chosen); break;
    case KuntenMarkBox::Punctuation: cell->SetPunctuationText(mark, chosen); break;
    case KuntenMarkBox::ReturnMark: cell->SetReturnMarkText(mark, chosen); break;
    }
    m_host.Invalidate();
}

void CKuntenEditor::MoveCaretToBox(KuntenMarkBox box)
{
    if (CEditNode* node = GetMarkBox(box)) {
        if (!m_surface.Caret().PlaceAt(node->GetFirstInner()))
            m_surface.Caret().ClearCaret();
    }
}

// Drops the whole undo history, not only the matching group, as soon as any action's node, second
// node or container is the doomed node or inside it; otherwise the history is kept. Callers run it
// before the change that deletes the nodes, since the ancestry test needs them still in place.
void CKuntenEditor::ForgetHistoryOf(const CEditNode* doomed)
{
    if (doomed == nullptr)
        return;
    auto within = [doomed](const CEditNode* node) {
        return node != nullptr && (node == doomed || doomed->IsAncestorOf(node));
    };
    for (int g = 0; g < m_history.GetCount(); ++g) {
        const CUndoGroup* group = m_history.GetAt(g);
        for (int a = 0; group != nullptr && a < group->GetCount(); ++a) {
            const CUndoAction* action = group->GetAt(a);
            if (within(action->m_pNode) || within(action->m_pSecondNode) || within(action->m_pContainer)) {
                m_history.ClearUndo();
                return;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Layout, caret and painting

void CKuntenEditor::Relayout(CDC* dc)
{
    // Without a DC from the caller the host's measuring DC is used; with neither, nothing is laid
    // out.
    if (dc == nullptr)
        dc = m_host.GetMeasuringDC();
    if (dc == nullptr)
        return;
    const SIZE client = m_host.GetClientSize();
    const bool vertical = m_surface.DisplayMap().IsVertical() != 0;
    // The lines run across the window, or down it in vertical writing.
    const int across = std::max(1, (vertical ? client.cy : client.cx) - 2 * kCellMargin);
    const int down = std::max(1, (vertical ? client.cx : client.cy) - 2 * kCellMargin);
    const int saved = dc->SaveDC();
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(m_surface.DisplayMap().m_scaleDenominatorX, m_surface.DisplayMap().m_scaleDenominatorY);
    dc->SetViewportExt(m_surface.DisplayMap().m_resolutionX, m_surface.DisplayMap().m_resolutionY);
    LAYOUT_CONTEXT measure;
    measure.options = m_renderOptions;
    measure.availableWidth = MulDiv(across, m_surface.DisplayMap().m_scaleDenominatorX, m_surface.DisplayMap().m_scaleNumeratorX);
    measure.fullWidth = measure.availableWidth;
    measure.remainingHeight = MulDiv(down, m_surface.DisplayMap().m_scaleDenominatorY, m_surface.DisplayMap().m_scaleNumeratorY);
    measure.reserved12 = m_defaultExtent1;
    measure.reserved13 = m_defaultExtent2;
    // Every node is marked dirty so all are measured again; Layout then positions them and
    // PlaceOrigin fits the window origin.
    m_root.SetDirtyRecursive(1);
    m_root.Measure(dc, &m_surface.DisplayMap(), &measure);
    dc->RestoreDC(saved);
    LAYOUT_CONTEXT layout;
    m_root.Layout(&layout, m_surface.DisplayMap().IsVertical());
    PlaceOrigin();
}

// Device-space union of the cell and each child box, each rectangle first normalised so left ≤
// right and top ≤ bottom. Without a cell it is all zeros.
RECT CKuntenEditor::DrawnBounds() const
{
    // The brackets stand before the cell's own rectangle and the kana boxes beside it.
    RECT bounds{};
    bool any = false;
    auto add = [&](const CEditNode* node) {
        RECT r = node->LayoutRect();
        m_surface.DisplayMap().DocToDeviceRect(&r);
        const RECT n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                     std::max(r.top, r.bottom)};
        bounds = any ? RECT{std::min(bounds.left, n.left), std::min(bounds.top, n.top), std::max(bounds.right, n.right),
                            std::max(bounds.bottom, n.bottom)}
                     : n;
        any = true;
    };
    if (CEditKan* cell = GetCurrentCell()) {
        add(cell);
        for (int i = 0; i < cell->GetChildCount(); ++i)
            if (const CEditNode* box = cell->GetEditChild(i))
                add(box);
    }
    return bounds;
}

void CKuntenEditor::PlaceOrigin()
{
    // The box frames reach two pixels past their boxes; the margin leaves room for them.
    const RECT bounds = DrawnBounds();
    const int x = m_surface.DisplayMap().IsVertical() ? m_host.GetClientSize().cx - kCellMargin - bounds.right
                                            : kCellMargin - bounds.left;
    m_windowOrigin = POINT{-x, -(kCellMargin - bounds.top)};
}

void CKuntenEditor::ClientToDoc(POINT* point) const
{
    // Inverse of DocToClient: the origin is added back before the map converts device to document.
    point->x += m_windowOrigin.x;
    point->y += m_windowOrigin.y;
    m_surface.DisplayMap().DeviceToDoc(point);
}

void CKuntenEditor::DocToClient(POINT* point) const
{
    m_surface.DisplayMap().DocToDevice(point);
    point->x -= m_windowOrigin.x;
    point->y -= m_windowOrigin.y;
}

void CKuntenEditor::UpdateCursor(BOOL takeFormat)
{
    // With no caret node nothing changes. takeFormat also copies the typing font and colours from
    // the text before the caret.
    CEditNode* node = m_surface.Caret().CaretNode();
    if (node == nullptr)
        return;
    m_surface.TakeCaretFrom(*node);
    if (takeFormat)
        TakeTypingFormat();
    ShowCaretAndIme();
}

void CKuntenEditor::TakeTypingFormat()
{
    CEditNode* node = m_surface.Caret().CaretNode();
    // The format comes from the character before the caret, or from the caret's own character when
    // it is the first; after a node that is not a character the default text font is used and
    // colours stay as they were.
    if (node != nullptr && IsCharacter(node)) {
        CEditNode* prev = PrevSibling(node);
        const CEditNode* source = prev == nullptr ? node : IsCharacter(prev) ? prev : nullptr;
        if (source != nullptr) {
            m_surface.Caret().m_logFont = source->m_lf;
            m_surface.Caret().m_font.m_fontWidth = source->FontRecord().m_fontWidth;
            m_surface.Caret().m_color.m_color = source->m_color;
            m_surface.Caret().m_border.m_backgroundColor = source->BorderRecord().m_backgroundColor;
            m_surface.Caret().m_border.m_borderStyle = source->BorderRecord().m_borderStyle;
            m_surface.Caret().m_border.m_borderWidth = source->BorderRecord().m_borderWidth;
        } else {
            m_surface.Caret().m_logFont = m_lfTextDefault;
        }
    }
}

void CKuntenEditor::ShowCaretAndIme()
{
    // Without focus the system caret is dropped rather than placed.
    if (!m_host.HasFocus()) {
        m_surface.DropSystemCaret();
        return;
    }
    m_surface.PlaceCaretInWindow(m_windowOrigin);
    m_host.CaretChanged();
}

void CKuntenEditor::DrawBorder(CDC* dc, SIZE client)
{
    // A sunken edge: grey and black above and to the left, white and light grey below and right.
    const int right = client.cx - 1;
    const int bottom = client.cy - 1;
    // Two one-pixel rings inside the client edges, each line drawn with a fresh pen and the old
    // pen put back.
    auto edge = [dc](int x0, int y0, int x1, int y1, COLORREF color) {
        CPen pen;
        pen.CreatePen(PS_SOLID, 1, color);
        HPEN old = dc->SelectObject(&pen);
        dc->MoveTo(x0, y0);
        dc->LineTo(x1, y1);
        dc->SelectObject(old);
    };
    edge(0, bottom, 0, 0, 0x808080);
    edge(0, 0, right, 0, 0x808080);
    edge(right, 0, right, bottom, 0xFFFFFF);
    edge(right, bottom, 0, bottom, 0xFFFFFF);
    edge(1, bottom - 1, 1, 1, 0x000000);
    edge(1, 1, right - 1, 1, 0x000000);
    edge(right - 1, 1, right - 1, bottom - 1, 0xC0C0C0);
    edge(right - 1, bottom - 1, 1, bottom - 1, 0xC0C0C0);
}

void CKuntenEditor::DrawBoxFrames(CDC* dc)
{
    CEditKan* cell = GetCurrentCell();
    if (cell == nullptr)
        return;
    // Frames the six mark and kana boxes but not the base box; boxes the cell lacks are skipped.
    const CEditNode* boxes[] = {cell->GetLeadBracketBox(), cell->GetTrailBracketBox(), cell->GetPunctuationBox(),
                                cell->GetReturnMarkBox(),  cell->GetRightKanaBox(),    cell->GetLeftKanaBox()};
    for (const CEditNode* box : boxes) {
        if (box != nullptr)
            DrawGreyFrame(dc, m_surface.DisplayMap(), box->LayoutRect());
    }
}

void CKuntenEditor::Paint(CDC* dc)
{
    // Order: white fill and border in plain pixels, a full Relayout with this DC, then the tree,
    // the selection when both anchor and caret exist, and the box frames, all shifted by
    // m_windowOrigin. The DC's state is saved and restored around it; m_repainted is set for
    // CheckModified.
    const SIZE client = m_host.GetClientSize();
    const int saved = dc->SaveDC();
    dc->SetMapMode(MM_TEXT);
    dc->SetWindowOrg(0, 0);
    dc->FillSolidRect(0, 0, client.cx, client.cy, 0xFFFFFF);
    DrawBorder(dc, client);
    Relayout(dc);
    // Drawing in pixels, the cell inside the border; in vertical writing it hangs from the right.
    dc->SetMapMode(MM_TEXT);
    dc->SetWindowOrg(m_windowOrigin.x, m_windowOrigin.y);
    LAYOUT_CONTEXT context;
    context.options = m_renderOptions;
    m_root.Draw(dc, &m_surface.DisplayMap(), &context);
    if (m_surface.Caret().AnchorNode() != nullptr && m_surface.Caret().CaretNode() != nullptr)
        m_root.DrawSelection(dc, &m_surface.DisplayMap(), &m_surface.Caret());
    DrawBoxFrames(dc);
    dc->RestoreDC(saved);
    m_repainted = 1;
}

bool CKuntenEditor::CheckModified(bool clear)
{
    // Reports whether Paint has run since the last clearing call; passing true resets the flag.
    const bool painted = m_repainted != 0;
    if (clear)
        m_repainted = 0;
    return painted;
}

// ---------------------------------------------------------------------------------------------
// Undo

namespace {

// An edit of the cell: the caret's part marked, the cell laid out, the caret placed and the
// window repainted. The paper itself is the dialog's caller's to mark.
constexpr COMMAND_CLOSE kCellEdited{.publish = false, .caret = CommandCaret::PlaceTakingFormat};

COMMAND_CLOSE CellEdited(BOOL takeFormat)
{
    COMMAND_CLOSE close = kCellEdited;
    // TRUE places the caret taking the typing format, FALSE keeps the current one; other fields
    // stay as in kCellEdited.
    close.caret = takeFormat ? CommandCaret::PlaceTakingFormat : CommandCaret::Place;
    return close;
}

// A paste closes as an edit whatever went in.
constexpr COMMAND_CLOSE kCellPasted{.marks = CloseWhen::Always, .publish = false, .redraw = CloseWhen::Always,
                                    .caret = CommandCaret::PlaceTakingFormat};

}  // namespace

void CKuntenEditor::Replay(bool undo)
{
    // Undo walks the group's actions last to first, redo first to last. Only structural actions
    // and changes of a cell's form are replayed, and an abandoned step stops the walk. Afterwards
    // the selection is cleared, a caret left outside the tree returns to the cell's start, and the
    // command closes as a cell edit.
    CUndoGroup* group = undo ? m_history.GetUndoRecord() : m_history.GetRedoRecord();
    if (group == nullptr)
        return;
    const UndoDirection direction = undo ? UndoDirection::Undo : UndoDirection::Redo;
    const int count = group->GetCount();
    try {
        for (int i = 0; i < count; ++i) {
            CUndoAction* action = group->GetAt(undo ? count - 1 - i : i);
            // Only the structure and the form of a cell: property changes are never recorded here.
            const bool form = action->m_code == UndoCode::kKanMode && action->m_pNode != nullptr &&
                              action->m_pNode->IsKind(EditKind::kKan);
            if (!form && !IsNodeStructuralCode(action->m_code))
                continue;
            if (ReplayUndoAction(*action, direction) == UndoStep::Abandoned)
                break;
            // After a structural action the caret follows its second node, keeping the side it was
            // on.
            if (!form && action->m_pSecondNode != nullptr)
                m_surface.Caret().MoveTo(action->m_pSecondNode, m_surface.Caret().CaretAfter());
        }
    } catch (const CEditError&) {
        // The actions replayed so far stay replayed; each node is kept by the tree or its action.
        ReportKuntenStepFailure(kKuntenEditFailed);
    } catch (const std::bad_alloc&) {
        ReportKuntenStepFailure(kKuntenEditFailed);
    }
    m_surface.Caret().ClearSelection();
    // A caret left on a node outside the tree goes back to the cell's start.
    if ((m_surface.Caret().CaretNode() == nullptr || !m_root.IsAncestorOf(m_surface.Caret().CaretNode())) &&
        !m_surface.Caret().PlaceAt(m_root.GetFirstInner()))
        m_surface.Caret().ClearCaret();
    FinishCommand(m_commandEditor, kCellEdited, true);
}

void CKuntenEditor::Undo() { Replay(true); }

void CKuntenEditor::Redo() { Replay(false); }

// ---------------------------------------------------------------------------------------------
// Editing

void CKuntenEditor::CommandEditor::PushUndo(std::unique_ptr<CUndoGroup> group)
{
    // These CommandEditor adapters let RunCommand and FinishCommand reach this editor's history,
    // caret, layout and host.
    m_editor.m_history.PushUndo(std::move(group));
}

void CKuntenEditor::CommandEditor::MarkPartModified()
{
    if (m_editor.m_surface.Caret().CaretNode() != nullptr)
        m_editor.m_surface.Caret().CaretNode()->MarkPartModified(TRUE);
}

void CKuntenEditor::CommandEditor::LayOut(bool) { m_editor.Relayout(); }

void CKuntenEditor::CommandEditor::PlaceCaret(BOOL takeFormat) { m_editor.UpdateCursor(takeFormat); }

void CKuntenEditor::CommandEditor::Invalidate() { m_editor.m_host.Invalidate(); }

void CKuntenEditor::CommandEditor::TakeTypingFormat() { m_editor.TakeTypingFormat(); }

void CKuntenEditor::EditingStep(bool replacesSelection, BOOL takeFormat, NodeOperation operation, void* data)
{
    // With no caret node nothing runs. With replacesSelection, an existing selection is deleted in
    // the same undo group first and closed as a removed selection; then operation runs on the
    // caret's node with data passed through. A failure repaints the window and shows the
    // edit-failed message.
    if (m_surface.Caret().CaretNode() == nullptr)
        return;
    // What the step recorded before a failure stays undoable with the rest.
    const COMMAND_RESULT result = RunCommand(m_commandEditor, CellEdited(takeFormat), [&](CUndoGroup* group) {
        if (replacesSelection) {
            if (m_surface.Caret().AnchorNode() != nullptr && CEditNode::DeleteSelection(&m_surface.Caret(), group))
                FinishCommand(m_commandEditor, CommandCloses::kSelectionRemoved, true);
            m_surface.Caret().ClearSelection();
        }
        CEditNode* node = m_surface.Caret().CaretNode();
        return node != nullptr && operation(node, &m_surface.Caret(), group, data);
    });
    if (result.failed) {
        m_host.Invalidate();
        ReportKuntenStepFailure(kKuntenEditFailed);
    }
}

void CKuntenEditor::InsertText(const std::u16string& text)
{
    // Empty text does nothing; otherwise it goes in over any selection, taking the typing format.
    if (text.empty())
        return;
    CStringW string{std::u16string_view(text)};
    EditingStep(true, TRUE,
                [](CEditNode* node, CCaret* caret, CUndoGroup* group, void* data) {
                    return node->InsertString(caret, static_cast<CStringW*>(data), group);
                },
                &string);
}

void CKuntenEditor::OnChar(char16_t ch)
{
    // Control codes come from Ctrl+letter in the edit window: 1 is ignored, 3 copies, 8 deletes
    // back, 9 moves down a box, 13 breaks the line, 22 pastes, 24 cuts, 25 redoes and 26 undoes.
    switch (ch) {
    case 1: return;
    case 3: OnEditCopy(); return;
    case 8:
        EditingStep(false, TRUE, [](CEditNode* n, CCaret* c, CUndoGroup* g, void*) { return n->DeleteBackward(c, g); },
                    nullptr);
        return;
    case 9: MoveByArrow(kKeyDown, false); return;
    case 13:
        EditingStep(false, TRUE, [](CEditNode* n, CCaret* c, CUndoGroup* g, void*) { return n->InsertLineBreak(c, g); },
                    nullptr);
        return;
    case 22: OnEditPaste(); return;
    case 24: OnEditCut(); return;
    case 25: Redo(); return;
    case 26: Undo(); return;
    default: break;
    }
    // Every other control character (Esc, Ctrl+Enter) is left to the dialog's default handling.
    if (ch < 0x20 || ch == 0x7F)
        return;
    // A character beyond U+FFFF comes as two units: the first waits for the second.
    const CStringW character = m_typedCharacter.Take(ch);
    // An empty result means the first half of a pair is being held.
    if (!character.IsEmpty())
        InsertText(std::u16string(character.View()));
}

void CKuntenEditor::OnImeComposition(const std::u16string& result)
{
    // The preedit is cleared first in every case, so a cancelled composition still erases its
    // text. A result goes in through InsertChars over any selection.
    m_surface.SetPreedit({});
    if (m_surface.Caret().CaretNode() == nullptr || result.empty())
        return;
    CStringW string{std::u16string_view(result)};
    EditingStep(true, TRUE,
                [](CEditNode* node, CCaret* caret, CUndoGroup* group, void* data) {
                    return node->InsertChars(caret, static_cast<CStringW*>(data), group);
                },
                &string);
}

void CKuntenEditor::OnKeyDown(int key, bool shift)
{
    // Keys other than the arrows, Tab and Delete are ignored.
    switch (key) {
    case kKeyLeft:
    case kKeyUp:
    case kKeyRight:
    case kKeyDown:
        MoveByArrow(key, shift);
        break;
    case kKeyTab:
        // Tab goes down to the next box, Shift+Tab up, extending the selection.
        MoveByArrow(shift ? kKeyUp : kKeyDown, shift);
        break;
    case kKeyDelete: DeleteForward(); break;
    default:
        break;
    }
}

void CKuntenEditor::DeleteForward()
{
    EditingStep(false, TRUE, [](CEditNode* n, CCaret* c, CUndoGroup* g, void*) { return n->DeleteForward(c, g); }, nullptr);
}

void CKuntenEditor::MoveByArrow(int key, bool shift)
{
    using Move = CEditNode* (CEditNode::*)(CCaret*, int);
    // In vertical writing the arrows turn: Left is MoveDown, Right MoveUp, Up MovePrev and Down
    // MoveNext; horizontally Left and Right step through characters and Up and Down move between
    // lines.
    const bool vertical = m_surface.DisplayMap().IsVertical() != 0;
    Move move = nullptr;
    switch (key) {
    case kKeyLeft: move = vertical ? &CEditNode::MoveDown : &CEditNode::MovePrev; break;
    case kKeyRight: move = vertical ? &CEditNode::MoveUp : &CEditNode::MoveNext; break;
    case kKeyUp: move = vertical ? &CEditNode::MovePrev : &CEditNode::MoveUp; break;
    case kKeyDown: move = vertical ? &CEditNode::MoveNext : &CEditNode::MoveDown; break;
    default: return;
    }
    MoveCaret(move, shift);
}

void CKuntenEditor::MoveCaret(CEditNode* (CEditNode::*move)(CCaret*, int), bool extend)
{
    CEditNode* node = m_surface.Caret().CaretNode();
    if (node == nullptr)
        return;
    // The position saved here is restored on a CEditError and when the caret would land on the
    // root or on one of its direct children, such as the cell itself.
    const CARET_POSITION saved = m_surface.Caret().Position();
    const bool upDown = move == &CEditNode::MoveUp || move == &CEditNode::MoveDown;
    try {
        // m_verticalMove is set both before and after the move, so it holds afterwards whatever
        // the move did to it.
        m_surface.Caret().m_verticalMove = upDown ? 1 : 0;
        (node->*move)(&m_surface.Caret(), extend ? 1 : 0);
        m_surface.Caret().m_verticalMove = upDown ? 1 : 0;
    } catch (const CEditError&) {
        // A move that finds the tree not as it needs it leaves the caret where it was.
        m_surface.Caret().Restore(saved);
    }
    // The keys never take the caret out of the cell's boxes.
    CEditNode* now = m_surface.Caret().CaretNode();
    if (now == nullptr || now == &m_root || now->GetParent() == &m_root)
        m_surface.Caret().Restore(saved);
    UpdateCursor(TRUE);
    m_host.Invalidate();
}

void CKuntenEditor::OnPaletteChar(char16_t ch, const LOGFONTA* font)
{
    // Focus comes first, even without a caret. The palette's face, copied into a terminated buffer
    // since lfFaceName may fill all LF_FACESIZE bytes, and a plain style are set for this one
    // insertion, which passes FALSE so no format is taken from the text around; the caret's
    // previous font is put back after.
    m_host.TakeFocus();
    if (m_surface.Caret().CaretNode() == nullptr)
        return;
    const LOGFONTA saved = m_surface.Caret().m_logFont;
    if (font != nullptr) {
        char face[LF_FACESIZE + 1] = {};
        std::memcpy(face, font->lfFaceName, LF_FACESIZE);
        m_surface.Caret().SetTypingFace(face);
    }
    m_surface.Caret().m_logFont.lfWeight = 400;
    m_surface.Caret().m_logFont.lfItalic = 0;
    m_surface.Caret().m_logFont.lfUnderline = 0;
    m_surface.Caret().m_logFont.lfStrikeOut = 0;
    CStringW string{std::u16string_view(&ch, 1)};
    EditingStep(true, FALSE,
                [](CEditNode* node, CCaret* caret, CUndoGroup* group, void* data) {
                    return node->InsertString(caret, static_cast<CStringW*>(data), group);
                },
                &string);
    m_surface.Caret().m_logFont = saved;
}

// ---------------------------------------------------------------------------------------------
// Mouse

void CKuntenEditor::OnLButtonDown(POINT point)
{
    // Only starts tracking; caret placement waits for the release so a drag can be told from a
    // click. A press without focus first re-places the caret and takes focus.
    if (!m_host.HasFocus()) {
        UpdateCursor(TRUE);
        m_host.TakeFocus();
    }
    m_tracking = true;
    m_dragged = false;
    m_trackStart = point;
}

void CKuntenEditor::OnMouseMove(POINT point)
{
    if (!m_tracking)
        return;
    // Moves under 2 pixels on both axes from the press do not start a drag; once dragging, every
    // move updates the selection.
    if (!m_dragged && std::abs(point.x - m_trackStart.x) < 2 && std::abs(point.y - m_trackStart.y) < 2)
        return;
    m_dragged = true;
    TrackSelection(m_trackStart, point);
    m_host.Invalidate();
}

void CKuntenEditor::OnLButtonUp(POINT point)
{
    if (!m_tracking)
        return;
    m_tracking = false;
    // A release after a drag settles the selection at the final point; otherwise it is a click
    // that places the caret.
    if (m_dragged) {
        TrackSelection(m_trackStart, point);
        UpdateCursor(TRUE);
    } else {
        FinishClick(point);
    }
    m_host.Invalidate();
}

void CKuntenEditor::TrackSelection(POINT from, POINT to)
{
    // Both ends are hit-tested in document space. Both missing: nothing changes; one missing: the
    // selection is cleared; same node: selected within it. Otherwise a trailing-half hit moves to
    // the next sibling, and the range is selected only when both ends share a parent; across boxes
    // the caret just goes to the end point.
    ClientToDoc(&from);
    ClientToDoc(&to);
    int afterA = 0;
    int afterB = 0;
    CEditNode* a = m_root.HitTest(from.x, from.y, &afterA);
    CEditNode* b = m_root.HitTest(to.x, to.y, &afterB);
    if (a == nullptr && b == nullptr)
        return;
    if (a == nullptr || b == nullptr) {
        m_surface.Caret().ClearSelection();
        return;
    }
    if (a == b) {
        m_surface.Caret().SelectFrom(a, afterA, b, afterB);
        return;
    }
    if (afterA == 1 && NextSibling(a) != nullptr) {
        a = NextSibling(a);
        afterA = 0;
    }
    if (afterB == 1 && NextSibling(b) != nullptr) {
        b = NextSibling(b);
        afterB = 0;
    }
    if (a->GetParent() == b->GetParent())
        m_surface.Caret().SelectFrom(a, afterA, b, afterB);
    else
        m_surface.Caret().PlaceAt(b, afterB);
}

void CKuntenEditor::FinishClick(POINT point)
{
    POINT doc = point;
    ClientToDoc(&doc);
    int after = 0;
    CEditNode* hit = m_root.HitTest(doc.x, doc.y, &after);
    // The selection is dropped and the caret placed on the hit's side; a miss leaves the caret
    // where it was, and the cursor is updated either way.
    m_surface.Caret().ClearSelection();
    if (hit != nullptr)
        m_surface.Caret().PlaceAt(CaretSideOfHit(hit, after));
    UpdateCursor(TRUE);
}

void CKuntenEditor::OnLButtonDblClk(POINT)
{
    // The point is unused: the first click's release has already placed the caret, and the
    // character there is selected when it is a plain or math character.
    CEditNode* node = m_surface.Caret().CaretNode();
    if (node == nullptr || !(node->IsKind(EditKind::kChar) || node->IsKind(EditKind::kMathChar)))
        return;
    if (m_surface.SelectCharacterAtCaret())
        m_host.Invalidate();
}

void CKuntenEditor::OnRButtonDown(POINT point)
{
    POINT doc = point;
    ClientToDoc(&doc);
    int after = 0;
    CEditNode* hit = m_root.HitTest(doc.x, doc.y, &after);
    // A right-click on nothing shows no menu. Outside the current selection the caret moves to the
    // hit first; inside it the selection stays for the menu's commands.
    if (hit == nullptr)
        return;
    hit = CaretSideOfHit(hit, after);
    // A click inside the selection keeps it.
    if (!m_surface.SelectionHolds(hit)) {
        m_surface.Caret().PlaceAt(hit);
        UpdateCursor(TRUE);
        m_host.Invalidate();
    }
    m_host.PopupEditMenu(point);
}

// ---------------------------------------------------------------------------------------------
// Clipboard

bool CKuntenEditor::OnCommand(int id)
{
    // Returns false for ids it does not handle, true after running one of the four edit commands.
    switch (id) {
    case kEditCopy: OnEditCopy(); return true;
    case kEditCut: OnEditCut(); return true;
    case kEditPaste: OnEditPaste(); return true;
    case kEditClear: DeleteForward(); return true;
    default: return false;
    }
}

void CKuntenEditor::OnEditCopy()
{
    int first = 0;
    int last = 0;
    CEditNode* parent = m_surface.Caret().CaretNode() != nullptr ? m_surface.Caret().CaretNode()->GetEditParent() : nullptr;
    // Copies only with a selection: the range of sibling indices under the caret's parent goes to
    // the clipboard writer, and a failed write shows the copy-failed message.
    if (m_surface.Caret().AnchorNode() == nullptr || parent == nullptr || !CEditNode::GetSelectionRange(&m_surface.Caret(), &first, &last))
        return;
    if (!CopyNodesToClipboard(parent->GetEditChildren(first, last)))
        ReportKuntenStepFailure(kKuntenCopyFailed);
}

void CKuntenEditor::OnEditCut()
{
    if (m_surface.Caret().AnchorNode() == nullptr || m_surface.Caret().CaretNode() == nullptr)
        return;
    // Copies, then runs an editing step whose operation does nothing and succeeds, so the step
    // only deletes the selection under one undo group.
    OnEditCopy();
    EditingStep(true, TRUE, [](CEditNode*, CCaret*, CUndoGroup*, void*) -> BOOL { return TRUE; }, nullptr);
}

void CKuntenEditor::OnEditPaste()
{
    PASTED_CLIPBOARD pasted;
    if (!TryReadClipboardForPaste(&ProblemEditorNodeClasses(), &pasted)) {
        // A damaged or foreign list: nothing changes.
        ReportKuntenStepFailure(kKuntenPasteFailed);
        return;
    }
    // Clipboard nodes and plain text take separate paths; any other kind read does nothing.
    if (pasted.kind == PASTED_CLIPBOARD::Kind::Nodes)
        PasteNodeList(std::move(pasted.nodes));
    else if (pasted.kind == PASTED_CLIPBOARD::Kind::Text)
        PasteText(pasted.text);
}

void CKuntenEditor::PasteNodeList(std::vector<std::unique_ptr<CEditNode>> nodes)
{
    // Each node is inserted before the caret's node, so pasted items keep their order and the
    // caret stays after them. Outside a kanbun box a non-empty character becomes a new cell built
    // from its text in the typing font; inside one, NodeForKanbunBox converts the node. A node the
    // target cannot take is skipped; an insertion that cannot be recorded ends the paste.
    if (nodes.empty() || m_surface.Caret().CaretNode() == nullptr)
        return;
    // What was pasted before a failure stays, as one step.
    const COMMAND_RESULT result = RunCommand(m_commandEditor, kCellPasted, [&](CUndoGroup* group) {
        if (m_surface.Caret().AnchorNode() != nullptr)
            CEditNode::DeleteSelection(&m_surface.Caret(), group);
        m_surface.Caret().ClearSelection();
        for (std::unique_ptr<CEditNode>& pasted : nodes) {
            CEditNode* caretNode = m_surface.Caret().CaretNode();
            CEditNode* parent = caretNode != nullptr ? caretNode->GetEditParent() : nullptr;
            if (parent == nullptr)
                break;
            std::unique_ptr<CEditNode> inserted;
            if (!parent->HasKindFlags(EditKind::kKanbun)) {
                // Between the cells: each character becomes a cell of its own.
                if (IsCharacter(pasted.get()) && !IsLineBreak(pasted.get()) && !pasted->GetText().IsEmpty()) {
                    auto cell = std::make_unique<CEditKan>();
                    cell->BuildFromText(pasted->GetText(), 0, &m_surface.Caret().m_logFont);
                    cell->LockSubBoxes(1);
                    cell->SetSatelliteSizes(nullptr);
                    inserted = std::move(cell);
                }
            } else {
                inserted = NodeForKanbunBox(std::move(pasted));
            }
            if (!inserted)
                continue;  // line breaks and every other node are dropped
            CEditNode* node = inserted.get();
            // Recorded before the insert, so the undo group already holds the action for the node
            // inserted next.
            CUndoAction* action = group->RecordNode(UndoCode::kInsertBefore, node, caretNode, 0, 0);
            if (action == nullptr)
                break;
            caretNode->InsertBefore(inserted.release());
        }
        m_surface.Caret().ClearSelection();
    });
    if (result.failed)
        ReportKuntenStepFailure(kKuntenPasteFailed);
}

void CKuntenEditor::PasteText(const std::u16string& text)
{
    // Each character gets a face from its class for the writing direction: digits the numeric
    // font, other ASCII the hankaku font, everything else the default font; a character the gaiji
    // table maps takes the gaiji face, its '@' form in vertical writing. Control characters, line
    // ends among them, are skipped.
    if (text.empty() || m_surface.Caret().CaretNode() == nullptr)
        return;
    const bool vertical = m_surface.DisplayMap().IsVertical() != 0;
    CDefaultFontTable& defaults = CDefaultFontTable::Instance();
    const COMMAND_RESULT result = RunCommand(m_commandEditor, kCellPasted, [&](CUndoGroup* group) {
        if (m_surface.Caret().AnchorNode() != nullptr)
            CEditNode::DeleteSelection(&m_surface.Caret(), group);
        m_surface.Caret().ClearSelection();
        ForEachCharacter(text, [&](std::u16string_view character) {
            // Only the first unit is tested, so a surrogate pair falls in the default class.
            const char16_t ch = character[0];
            if (IsControlCharacter(ch))
                return true;  // line ends included: a box takes no line break from text
            CEditNode* node = m_surface.Caret().CaretNode();
            if (node == nullptr)
                return false;
            const LOGFONTA saved = m_surface.Caret().m_logFont;
            LOGFONTA classFont{};
            int italic = 0;
            if (ch >= u'0' && ch <= u'9') {
                defaults.GetNumericFont(&classFont, vertical);
                italic = defaults.GetNumericItalic(vertical);
            } else if (ch < 0x80) {
                defaults.GetHankakuFont(&classFont, vertical);
                italic = defaults.GetHankakuItalic(vertical);
            } else {
                defaults.GetDefaultFont(&classFont, vertical);
                italic = defaults.GetDefaultItalic(vertical);
            }
            char16_t gaiji = 0;
            if (MapToGaijiChar(ch, &gaiji))
                ApplyInstalledFontFace(&m_surface.Caret().m_logFont, vertical ? "@Orvellan Gaiji" : "Orvellan Gaiji");
            else
                ApplyInstalledFontFace(&m_surface.Caret().m_logFont, classFont.lfFaceName);
            m_surface.Caret().m_logFont.lfItalic = static_cast<BYTE>(italic != 0);
            CStringW one{character};
            const BOOL inserted = node->InsertString(&m_surface.Caret(), &one, group);
            if (inserted)
                m_surface.Caret().m_logFont = saved;
            return true;
        });
    });
    if (result.failed)
        ReportKuntenStepFailure(kKuntenEditFailed);
}

void ReportKuntenStepFailure(const char16_t* text)
{
    // A message box with OK and a warning icon; every failure report in the dialog and editor goes
    // through here.
    ShellMessageBox(text, u"訓点", MB_OK | MB_ICONEXCLAMATION);
}
