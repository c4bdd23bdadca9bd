// The mouse in the editing view: clicks and drags that place the caret and select, the trackers
// that resize pictures, objects and answer fields, double clicks, the context menus and the end
// of name-field editing.
#include "view/edit_view_controller.h"

#include "math/formula_family.h"
#include "nodes/edit_char.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"
#include "nodes/edit_object.h"
#include "nodes/edit_print.h"
#include "nodes/node_archive.h"
#include "nodes/undo.h"
#include "nodes/undo_replay.h"
#include "platform/archive.h"
#include "platform/shell.h"
#include "surface/drag_selection.h"
#include "view/caret_context.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

namespace {

// Record code passed to the undo group at the start of every name-field commit, ahead of the
// removals and insertions recorded in the same group.
constexpr int kNameFieldLeft = 0x101;  // name-field editing ended

// Message shown by TellNameFieldEditGoesOn when a commit cannot be completed and name-field mode
// stays on.
constexpr char16_t kNameFieldCommitFailed[] = u"記名欄の編集を確定できませんでした。記名欄の編集を続けます。";

bool IsShift(UINT flags) { return (flags & MouseFlag::kShift) != 0; }

// Orders the corners whichever way they come, so that left ≤ right and top ≤ bottom; for example
// {30, 10, 5, 40} becomes {5, 10, 30, 40}.
RECT NormalizedRect(const RECT& r)
{
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

// Only sentence nodes count as plain paragraphs, so only they can join the group of fields that is
// sized together by a Shift click.
bool IsPlainParagraph(const CEditNode* node) { return node != nullptr && node->IsKind(EditKind::kSentence); }


}  // namespace

// ---------------------------------------------------------------------------------------------
// Geometry

void CEditViewController::DeviceToLogicalRect(RECT* rect) const { m_surface.ClientToDocRect(rect, ClientSize().cx); }

// The node's layout rect, converted from paper units to the client area and normalized, as the
// trackers expect.
RECT CEditViewController::NodeDeviceRect(CEditNode* node) const
{
    RECT r = node->LayoutRect();
    LogicalToDeviceRect(&r);
    return NormalizedRect(r);
}

// With no node the frame is empty. The style is set again on every arm because each tracker is
// reused from one press to the next.
void CEditViewController::ArmTracker(CRectTracker& tracker, CEditNode* node)
{
    tracker.m_rect = node != nullptr ? NodeDeviceRect(node) : RECT{};
    tracker.m_nStyle = CRectTracker::hatchedBorder | CRectTracker::resizeOutside;
}

// While a drag runs, this returns the handle being dragged. The rubber band has no handles.
// Otherwise the mode chooses the tracker and the node it frames.
int CEditViewController::TrackerHitAt(POINT point)
{
    switch (m_tracking) {
    case Tracking::Selection: return CRectTracker::hitNothing;
    case Tracking::Object: return m_trackerObject.TrackedHandle();
    case Tracking::Image: return m_trackerImage.TrackedHandle();
    case Tracking::Field: return m_trackerField.TrackedHandle();
    case Tracking::None: break;
    }
    CRectTracker* tracker = nullptr;
    CEditNode* node = nullptr;
    // In text mode only a selected object carries a frame; picture and field-size modes frame the
    // current image or field.
    if (m_nViewMode == ViewMode::kText && m_pSelection != nullptr) {
        tracker = &m_trackerObject;
        node = m_pSelection;
    } else if (m_nViewMode == ViewMode::kPicture) {
        tracker = &m_trackerImage;
        node = m_pImage;
    } else if (m_nViewMode == ViewMode::kFieldSize) {
        tracker = &m_trackerField;
        node = m_pCurrentField;
    }
    if (tracker == nullptr || node == nullptr)
        return CRectTracker::hitNothing;
    // Re-armed from the node's current layout, so the hit test never uses a frame left over from
    // an earlier drag.
    ArmTracker(*tracker, node);
    return tracker->HitTest(point);
}

// ---------------------------------------------------------------------------------------------
// Button down, move, up

void CEditViewController::OnLButtonDown(UINT flags, POINT point)
{
    // A second press during a drag is ignored, and so is a press in a view with no paper.
    if (IsTracking() || Root() == nullptr)
        return;
    // point stays in client units for the trackers; doc is the same point in paper units, used for
    // hit tests against the nodes.
    POINT doc = point;
    DeviceToLogicalPoint(&doc);
    switch (m_nViewMode) {
    case ViewMode::kText:
        if (m_pSelection != nullptr) {
            ArmTracker(m_trackerObject, m_pSelection);
            // A negative hit is outside the object and its handles. The selection is dropped and
            // the press falls through to an ordinary selection drag. It also falls through when
            // Track declines.
            if (m_trackerObject.HitTest(point) < 0) {
                m_pSelection = nullptr;
                OnUpdate(UpdateHint::kAll);
            } else if (m_trackerObject.Track(point, IsShift(flags))) {
                m_tracking = Tracking::Object;
                return;
            }
        }
        TrackSelection(flags, point);
        return;
    case ViewMode::kPicture: {
        int after = 0;
        // A press on a graphic makes that graphic current. A press elsewhere keeps the former
        // image, so its handles, which lie outside it, can still be caught.
        CEditNode* child = Root()->ChildAtPoint(doc.x, doc.y, &after);
        if (child != nullptr && child->IsKind(EditKind::kGraphic))
            m_pImage = child;
        ArmTracker(m_trackerImage, m_pImage);
        // Missing the current image's frame ends picture mode and returns to text.
        if (m_pImage == nullptr || m_trackerImage.HitTest(point) < 0) {
            m_pImage = nullptr;
            m_nViewMode = ViewMode::kText;
            OnUpdate(UpdateHint::kAll);
            return;
        }
        if (m_trackerImage.Track(point, IsShift(flags)))
            m_tracking = Tracking::Image;
        return;
    }
    case ViewMode::kFieldSize: OnLButtonDownField(flags, point, doc); return;
    case ViewMode::kNameField: {
        int after = 0;
        // Inside a name field the press starts a selection, which KeepLandingInItsMode later
        // confines to the edited cells. Outside every name field the edit is committed; on a
        // failure the view stays in name-field mode.
        if (Root()->NameFieldAtPoint(doc.x, doc.y, &after) != nullptr)
            TrackSelection(flags, point);
        else
            CommitNameFieldEdit();
        return;
    }
    default: return;
    }
}

void CEditViewController::OnLButtonDownField(UINT flags, POINT point, POINT doc)
{
    int after = 0;
    CEditNode* child = Root()->ChildAtPoint(doc.x, doc.y, &after);
    // Shift and a plain paragraph: that field becomes current and joins the group. The press does
    // not start a drag.
    if (IsShift(flags) && IsPlainParagraph(child)) {
        m_pCurrentField = child;
        m_selectedFields.Add(child);
        OnUpdate(UpdateHint::kAll);
        return;
    }
    ArmTracker(m_trackerField, m_pCurrentField);
    // Missing the current field's frame clears both the current field and the group, then returns
    // to text mode.
    if (m_pCurrentField == nullptr || m_trackerField.HitTest(point) < 0) {
        m_pCurrentField.Clear();
        m_selectedFields.Clear();
        m_nViewMode = ViewMode::kText;
        OnUpdate(UpdateHint::kAll);
        return;
    }
    // The limits are computed just before Track, from the current layout and writing direction.
    SetFieldTrackerLimits();
    if (m_trackerField.Track(point, IsShift(flags)))
        m_tracking = Tracking::Field;
}

void CEditViewController::SetFieldTrackerLimits()
{
    CEditPrint* root = Root();
    // The smallest frame is 2000 by 500 paper units. The largest is one column of the printable
    // area. For example, a width of 18000 with 2 columns and a gap of 1000 gives (18000 − 1000) /
    // 2 = 8500.
    RECT least{0, 0, 2000, 500};
    LogicalToDeviceRect(&least);
    // The absolute values keep the sizes positive whichever way the conversion orders the corners.
    m_trackerField.m_sizeMin = SIZE{std::abs(least.right - least.left), std::abs(least.bottom - least.top)};
    m_trackerField.m_vertical = m_surface.DisplayMap().IsVertical();
    int printableWidth = 0;
    int printableHeight = 0;
    root->GetPrintableSize(&printableWidth, &printableHeight);
    // The column count is clamped to at least 1, so a geometry of zero columns cannot divide by
    // zero.
    const int columns = std::max(1, root->m_geometry.columnCount);
    const int columnWidth = (printableWidth - (columns - 1) * root->m_geometry.columnGap) / columns;
    RECT most{0, 0, columnWidth, printableHeight};
    LogicalToDeviceRect(&most);
    m_trackerField.m_maxWidth = std::abs(most.right - most.left);
    m_trackerField.m_maxHeight = std::abs(most.bottom - most.top);
}

void CEditViewController::OnMouseMove(UINT flags, POINT point)
{
    const bool shift = IsShift(flags);
    switch (m_tracking) {
    // The rubber band returns before InvalidateAll; only the frame trackers trigger a full repaint
    // on each move.
    case Tracking::Selection: m_surface.RubberBand()->TrackMove(point, shift); return;
    case Tracking::Object: m_trackerObject.TrackMove(point, shift); break;
    case Tracking::Image: m_trackerImage.TrackMove(point, shift); break;
    case Tracking::Field: m_trackerField.TrackMove(point, shift); break;
    case Tracking::None: return;
    }
    // The frame being dragged is drawn by the next paint.
    InvalidateAll();
}

// Each tracker's EndTrack reports whether the drag changed anything, and FinishTracking acts on
// that report.
void CEditViewController::OnLButtonUp(UINT flags, POINT point)
{
    const bool shift = IsShift(flags);
    bool changed = false;
    switch (m_tracking) {
    case Tracking::Selection: changed = m_surface.RubberBand()->EndTrack(point, shift); break;
    case Tracking::Object: changed = m_trackerObject.EndTrack(point, shift); break;
    case Tracking::Image: changed = m_trackerImage.EndTrack(point, shift); break;
    case Tracking::Field: changed = m_trackerField.EndTrack(point, shift); break;
    case Tracking::None: return;
    }
    FinishTracking(flags, point, changed);
}

void CEditViewController::CancelTracking()
{
    // The mode is cleared first, and its former value chooses which tracker or band to stop.
    const Tracking was = m_tracking;
    m_tracking = Tracking::None;
    switch (was) {
    case Tracking::Selection: m_surface.EndRubberBand(); break;
    case Tracking::Object: m_trackerObject.CancelTrack(); break;
    case Tracking::Image: m_trackerImage.CancelTrack(); break;
    case Tracking::Field: m_trackerField.CancelTrack(); break;
    case Tracking::None: return;
    }
    InvalidateAll();
}

void CEditViewController::FinishTracking(UINT flags, POINT point, bool changed)
{
    const Tracking was = m_tracking;
    // Clearing the mode first matters for the object case below. TrackSelection then sets
    // Selection, and the nested OnLButtonUp ends that band at the same point. It finishes as an
    // unmoved click, which places the caret.
    m_tracking = Tracking::None;
    // A resize is not undoable, but a change of the paper; the paper is laid out either way.
    constexpr COMMAND_CLOSE kResized{.markPart = false, .redraw = CloseWhen::Always,
                                     .layout = CommandLayout::PaperAndScrollBars};
    bool resized = false;
    switch (was) {
    case Tracking::Selection: FinishSelection(changed); return;
    case Tracking::Object:
        if (!changed) {
            // A click on the object without a drag: an ordinary click at that point.
            TrackSelection(flags, point);
            OnLButtonUp(flags, point);
            return;
        }
        // The object is resized only when one is selected and the caret stands on an object node.
        // Otherwise the command closes with resized false.
        resized = m_pSelection != nullptr && CaretNode() != nullptr && CaretNode()->IsKind(EditKind::kObject);
        if (resized)
            ResizeByTracker(CaretNode(), m_trackerObject.m_rect);
        FinishCommand(m_commandEditor, kResized, resized);
        return;
    case Tracking::Image:
        resized = changed && m_pImage != nullptr;
        if (resized)
            ResizeByTracker(m_pImage, m_trackerImage.m_rect);
        FinishCommand(m_commandEditor, kResized, resized);
        return;
    case Tracking::Field:
        resized = changed && m_pCurrentField != nullptr;
        if (resized)
            SetFieldWidths();
        FinishCommand(m_commandEditor, kResized, resized);
        return;
    case Tracking::None: return;
    }
}

// The conversion runs with the vertical flag off, so the measures are those of the screen. The
// flag is restored right after. In vertical writing, a frame 300 wide and 100 high gives m_width
// 100 and m_height 300.
void CEditViewController::ResizeByTracker(CEditNode* node, const RECT& deviceRect)
{
    // The on-screen width and height: converted with the rotation off.
    RECT r = NormalizedRect(deviceRect);
    const int vertical = m_surface.DisplayMap().IsVertical();
    m_surface.DisplayMap().SetVertical(0);
    m_surface.DisplayMap().DeviceToDocRect(&r);
    m_surface.DisplayMap().SetVertical(vertical);
    const int width = std::abs(r.right - r.left);
    const int height = std::abs(r.bottom - r.top);
    node->m_width = vertical ? height : width;
    node->m_height = vertical ? width : height;
    // An object node also passes the new size on as its object extent.
    if (node->IsKind(EditKind::kObject))
        static_cast<CEditObject*>(node)->SetObjectExtent(SIZE{node->m_width, node->m_height});
    node->MarkDirty();
}

// Only the width changes, in paper units. The current field and every field in the group receive
// the same value.
void CEditViewController::SetFieldWidths()
{
    RECT r = m_trackerField.m_rect;
    DeviceToLogicalRect(&r);
    const int width = std::abs(r.right - r.left);
    m_pCurrentField->m_areaWidth = width;
    m_pCurrentField->MarkDirty();
    for (CEditNode* field : m_selectedFields.Nodes()) {
        field->m_areaWidth = width;
        field->MarkDirty();
    }
}

// ---------------------------------------------------------------------------------------------
// Selecting

void CEditViewController::TrackSelection(UINT flags, POINT point)
{
    // With no paper no band begins, and m_tracking stays None.
    if (Root() == nullptr)
        return;
    // The surface calls OnDragSelect with the band rect while the drag goes on.
    m_surface.BeginRubberBand(point, IsShift(flags), false, [this](const RECT& rect) { OnDragSelect(rect); });
    m_tracking = Tracking::Selection;
}

void CEditViewController::FinishSelection(bool changed)
{
    m_surface.EndRubberBand();
    // An unmoved click settles the caret at the point. A landing outside the mode's area is
    // undone. A caret on an object then also selects that object.
    if (!changed) {
        const CARET_POSITION before = m_surface.Caret().Position();
        m_surface.SettleClick(false);
        KeepLandingInItsMode(before);
        UpdateCaret(TRUE);
        CEditNode* node = CaretNode();
        m_pSelection = node != nullptr && node->IsKind(EditKind::kObject) ? node : nullptr;
    }
    InvalidateAll();
}

void CEditViewController::OnDragSelect(const RECT& rect)
{
    CEditPrint* root = Root();
    if (root == nullptr)
        return;
    // In name-field mode the drag is limited to the edited field; otherwise the whole paper is
    // searched.
    CEditNode* within = m_nViewMode == ViewMode::kNameField ? m_pNameField.Get() : root;
    POINT end{};
    const CARET_POSITION before = m_surface.Caret().Position();
    const DragSelectOutcome outcome =
        m_surface.DragBand(rect, within, [this](POINT* point) { DeviceToLogicalPoint(point); }, &end);
    // If the drag moved the caret out of the mode's area, it is put back, and nothing is redrawn
    // or scrolled.
    if (!KeepLandingInItsMode(before))
        return;
    switch (outcome) {    case DragSelectOutcome::NoHit: return;
    case DragSelectOutcome::OneNode: UpdateCaret(TRUE); break;
    case DragSelectOutcome::Selected:
        UpdateCaret(TRUE);
        InvalidateAll();
        break;
    case DragSelectOutcome::Cleared: InvalidateAll(); break;
    }
    // The end point of the drag is scrolled into view after every outcome except NoHit.
    ScrollToPoint(end);
}

// ---------------------------------------------------------------------------------------------
// Double and right clicks

void CEditViewController::OnLButtonDblClk(UINT flags, POINT point)
{
    CEditPrint* root = Root();
    if (root == nullptr || IsTracking())
        return;
    POINT doc = point;
    DeviceToLogicalPoint(&doc);
    int after = 0;
    // Outside name-field mode, a double click on a name field stores the field and the paper point
    // of the click, then posts the command that begins editing it.
    if (m_nViewMode != ViewMode::kNameField) {
        if (CEditNode* field = root->NameFieldAtPoint(doc.x, doc.y, &after)) {
            m_pNameField = field;
            m_nameFieldClick = doc;
            m_host.PostCommand(ViewCommand::kNameFieldEdit);
            return;
        }
    }
    CEditNode* node = CaretNode();
    // Beyond this point only text and name-field modes act, on the node under the caret.
    if ((m_nViewMode != ViewMode::kText && m_nViewMode != ViewMode::kNameField) || node == nullptr)
        return;
    // The kind is compared as a plain code against the EditKind constants.
    const auto kind = static_cast<uint32_t>(node->GetKind());
    if (kind == EditKind::kGraphic) {
        m_host.PostCommand(ViewCommand::kImageSize);
    } else if (kind == EditKind::kObject) {
        OnObjectDoubleClick(flags);
    } else if (kind == EditKind::kChar || kind == EditKind::kMathChar) {
        // A double click on a character or a formula character selects the character at the caret.
        m_surface.SelectCharacterAtCaret();
        InvalidateAll();
    } else if (kind == EditKind::kKanChar || kind == EditKind::kKanCR || kind == EditKind::kKan) {
        m_host.PostCommand(ViewCommand::kKuntenFrame);
    }
}

void CEditViewController::OnRButtonDown(UINT, POINT point)
{
    CEditPrint* root = Root();
    // Right clicks are handled only in text and name-field modes, and not during a drag.
    if (root == nullptr || IsTracking() || (m_nViewMode != ViewMode::kText && m_nViewMode != ViewMode::kNameField))
        return;
    POINT doc = point;
    DeviceToLogicalPoint(&doc);
    int after = 0;
    CEditNode* field = root->NameFieldAtPoint(doc.x, doc.y, &after);
    CEditNode* hit = nullptr;
    if (m_nViewMode == ViewMode::kNameField) {
        // Only the field being edited takes the caret, as a left click hits only it: what is
        // typed into another page's field would be lost when the edit ends. Away from every
        // name field the click ends the edit, as a left click there does, then acts on the text.
        if (field != nullptr && field != m_pNameField)
            return;
        if (field != nullptr) {
            hit = field->HitTest(doc.x, doc.y, &after);
        } else {
            CommitNameFieldEdit();
            // If the commit failed, the view is still in name-field mode and the click ends here.
            if (m_nViewMode == ViewMode::kNameField)
                return;
        }
    }
    // Only text mode hits the paper itself; in name-field mode the hit comes from the edited field
    // alone.
    if (hit == nullptr && m_nViewMode == ViewMode::kText)
        hit = root->HitTest(doc.x, doc.y, &after);
    // No node was hit. Over a name field, that field is stored with no click point and its own
    // menu opens.
    if (hit == nullptr) {
        if (field != nullptr) {
            m_pNameField = field;
            m_nameFieldClick.reset();
            m_host.PopupMenu(ContextMenu::kNameField, m_host.ClientToScreen(point));
        }
        return;
    }
    // A click inside the selection keeps it.
    bool keep = false;
    int first = 0;
    int last = 0;
    CEditNode* node = CaretNode();
    // The selected siblings are scanned. If one of them holds the hit, the selection is kept. A
    // selected kanbun cell met before any such sibling opens the kanbun menu at once, and the
    // caret stays where it is.
    if (m_surface.Caret().AnchorNode() != nullptr && node != nullptr && CEditNode::GetSelectionRange(&m_surface.Caret(), &first, &last)) {
        CEditNode* parent = node->GetEditParent();
        for (int i = first; parent != nullptr && i <= last && !keep; ++i) {
            CEditNode* child = parent->GetEditChild(i);
            if (child == nullptr)
                continue;
            if (child == hit || child->IsAncestorOf(hit)) {
                keep = true;
            } else if (child->IsKind(EditKind::kKan)) {
                m_host.PopupMenu(ContextMenu::kKanbunCell, m_host.ClientToScreen(point));
                return;
            }
        }
    }
    if (!keep) {
        // A hit in the edited field but outside its cells leaves the caret where it stood.
        const CARET_POSITION before = m_surface.Caret().Position();
        // Otherwise the caret moves to the hit. A move out of the mode's area is undone, and a
        // caret on an object selects that object.
        m_surface.Caret().PlaceAt(hit);
        KeepLandingInItsMode(before);
        UpdateCaret(TRUE);
        m_pSelection = CaretNode() != nullptr && CaretNode()->IsKind(EditKind::kObject) ? CaretNode() : nullptr;
        OnUpdate(UpdateHint::kAll);
    }
    ShowContextMenu(point);
}

void CEditViewController::ShowContextMenu(POINT point)
{
    // With no node under the caret, no menu opens.
    CEditNode* node = CaretNode();
    if (node == nullptr)
        return;
    // The nearest ancestor decides, in this order.
    static constexpr struct {
        uint32_t kind;
        int menu;
    } kMenus[] = {{EditKind::kKan, ContextMenu::kKanbunCell},
                  {EditKind::kFloat, ContextMenu::kFloatingFrame},
                  {EditKind::kGai, ContextMenu::kTextBox},
                  {EditKind::kKaiPage, ContextMenu::kPageBreak}};
    int menu = ContextMenu::kParagraph;
    // The rows are tried in table order and the first with a matching ancestor wins. A node under
    // both a kanbun cell and a text box gets the kanbun menu. With no match, the paragraph menu
    // opens.
    for (const auto& row : kMenus) {
        if (node->FindAncestorOfType(EditKind::Code(row.kind), 1) != nullptr) {
            menu = row.menu;
            break;
        }
    }
    m_host.PopupMenu(menu, m_host.ClientToScreen(point));
}

// ---------------------------------------------------------------------------------------------
// The end of name-field editing

bool CEditViewController::CommitNameFieldEdit()
{
    CEditPrint* root = Root();
    // With nothing to commit, the result is true unless the view is still, oddly, in name-field
    // mode.
    if (root == nullptr || m_pNameField == nullptr)
        return m_nViewMode != ViewMode::kNameField;
    CEditNode* layer = root->GetNameFieldLayer();
    // Every copy is read before anything changes, so that a failure leaves the paper and the
    // former name fields as they were and records nothing.
    const int count = layer->GetChildCount();
    std::vector<std::unique_ptr<CEditNode>> copies;
    std::unique_ptr<CEditNode> master;
    try {
        CEditNode* edited = m_pNameField;
        // The edited field is written once. Every read of the bytes then yields a separate node,
        // so three pages take four reads: the template and three copies.
        const std::vector<BYTE> bytes = NodeListToBytes(std::span<CEditNode* const>(&edited, 1));
        // The copies and the template take the edited field's content, not whether its page
        // still stands: the pagination hides the fields of missing pages again.
        auto readOne = [&bytes]() {
            auto list = NodeListFromBytes(bytes, &ProblemEditorNodeClasses());
            // Each read must yield exactly one node; any other count is treated as an archive
            // failure.
            if (list.size() != 1)
                throw CArchiveException(CArchiveException::genericException);
            list.front()->m_hidden = 0;
            return std::move(list.front());
        };
        master = readOne();
        for (int i = 0; i < count; ++i)
            copies.push_back(readOne());
    } catch (const std::exception& error) {
        // A failure while reading is reported and the edit goes on. Nothing has been changed or
        // recorded at this point.
        ReportCommandFailure(error.what());
        TellNameFieldEditGoesOn();
        return false;
    }

    // Every page's field changes: the paper is marked, not one part. The commit is whole or
    // nothing: on a failure the editing goes on as it was.
    constexpr COMMAND_CLOSE kClose{.failure = CommandFailure::Abandon, .marks = CloseWhen::Always, .markPart = false,
                                   .redraw = CloseWhen::Always, .layout = CommandLayout::PaperAndScrollBars};
    // The field and the caret are saved before the step, because CommitNameFieldCopies leaves
    // name-field mode. A rollback must restore both.
    CEditNode* const field = m_pNameField;
    const CARET_POSITION editing = m_surface.Caret().Position();
    const COMMAND_RESULT result = RunCommand(m_commandEditor, kClose, [&](CUndoGroup* group) {
        try {
            CommitNameFieldCopies(group, std::move(copies), std::move(master));
        } catch (const std::exception&) {
            // The actions recorded so far are undone, the mode, field and caret are restored, and
            // the error is rethrown so that RunCommand abandons the group.
            RollBackUndoGroup(*group, 0);
            m_nViewMode = ViewMode::kNameField;
            m_pNameField = field;
            m_surface.Caret().Restore(editing);
            throw;
        }
    });
    if (result.abandoned) {
        TellNameFieldEditGoesOn();
        return false;
    }
    return true;
}

void CEditViewController::CommitNameFieldCopies(CUndoGroup* group, std::vector<std::unique_ptr<CEditNode>> copies,
                                                std::unique_ptr<CEditNode> master)
{
    CEditPrint* root = Root();
    CEditNode* layer = root->GetNameFieldLayer();
    CEditNode* savedCaretNode = m_surface.SavedCaret().CaretNode();
    // The leave action is recorded while the mode is still name-field, so it keeps the mode in
    // force before the step.
    group->RecordNode(kNameFieldLeft, m_pNameField, savedCaretNode, m_nViewMode, 0);
    LeaveNameFieldMode();
    m_pSelection = nullptr;

    // Each former name field out, then a copy of the edited one in, as one step. Each change is
    // recorded as it is made, so that a rollback finds every one of them.
    while (layer->GetChildCount() > 0) {
        const int index = layer->GetChildCount() - 1;
        CEditNode* old = layer->GetEditChild(index);
        CUndoAction* action = group->RecordNodeEx(UndoCode::kRemoveAt, old, savedCaretNode, index, layer, 0, 0);
        layer->RemoveChild(old);
        action->Keep(std::unique_ptr<CEditNode>(old));
    }
    for (auto& copy : copies) {
        // Ownership is released only after the append succeeds; if the append throws, the copy is
        // still freed by its unique_ptr.
        const int index = layer->AppendChild(copy.get());
        CEditNode* node = copy.release();
        try {
            // A failed record takes the new node out of the layer and deletes it before
            // rethrowing, so the rollback never meets an unrecorded node.
            group->RecordNodeEx(UndoCode::kInsertAt, node, savedCaretNode, index, layer, 0, 0);
        } catch (...) {
            layer->RemoveChild(node);
            delete node;
            throw;
        }
    }
    // The template the paper saves becomes the edited field too, in the same step: an Undo
    // gives the paper back the one it had.
    if (CUndoAction* action = group->RecordNode(UndoCode::kNameFieldTemplate, nullptr, nullptr, 0, 0))
        action->ExchangeKept(root->SetNameFieldTemplate(std::move(master)));
}

void CEditViewController::TellNameFieldEditGoesOn() const
{
    ShellMessageBox(kNameFieldCommitFailed, kMessageCaption, MB_OK | MB_ICONEXCLAMATION);
}

bool CEditViewController::EndNameFieldEditing()
{
    // Outside name-field mode there is nothing to end, and the result is true.
    if (m_nViewMode == ViewMode::kNameField)
        return CommitNameFieldEdit();
    return true;
}

bool CEditViewController::IsCaretInEditedNameField() const
{
    // Name-field mode, a caret node, and both ends of the selection within the edited cells.
    return m_nViewMode == ViewMode::kNameField && CaretNode() != nullptr &&
           StandsWhereItsModeAllows(m_surface.Caret().Position());
}

bool CEditViewController::StandsWhereItsModeAllows(const CARET_POSITION& position) const
{
    auto allowed = [this](const CEditNode* node) {
        return m_nViewMode == ViewMode::kNameField ? IsInEditedCells(node) : IsInText(node);
    };
    // The caret and the anchor must each be allowed; a missing end passes.
    return (position.caretNode == nullptr || allowed(position.caretNode)) &&
           (position.anchorNode == nullptr || allowed(position.anchorNode));
}

bool CEditViewController::KeepLandingInItsMode(const CARET_POSITION& before)
{
    // The caret is put back only when the new position breaks the mode's rule and the old one kept
    // it. A caret that already stood outside may move, so it is never trapped there.
    if (StandsWhereItsModeAllows(m_surface.Caret().Position()) || !StandsWhereItsModeAllows(before))
        return true;
    m_surface.Caret().Restore(before);
    return false;
}

void CEditViewController::LeaveNameFieldMode()
{
    m_nViewMode = ViewMode::kText;
    // The mode, the field and the click point are cleared first. The caret then returns to its
    // saved text position, or to the paper's start when it cannot.
    m_pNameField = nullptr;
    m_nameFieldClick.reset();
    CEditPrint* root = Root();
    if (!ReturnToSavedTextCaret() && root != nullptr)
        m_surface.Caret().PlaceAt(root);
}

namespace {

bool HoldsACell(const CEditNode* node)
{
    // A depth-first search of the whole subtree for any cell node.
    for (int i = 0; i < node->GetChildCount(); ++i) {
        const CEditNode* child = node->GetEditChild(i);
        if (child != nullptr && (child->IsKind(EditKind::kCell) || HoldsACell(child)))
            return true;
    }
    return false;
}

} // namespace

bool CEditViewController::IsInEditedCells(const CEditNode* node) const
{
    if (m_pNameField == nullptr || node == nullptr)
        return false;
    // The search walks up from the node's parent. The first cell met decides: a cell inside the
    // edited field allows the node, and a cell elsewhere rejects it.
    for (const CEditNode* up = node->GetEditParent(); up != nullptr && up != m_pNameField; up = up->GetEditParent()) {
        if (up->IsKind(EditKind::kCell))
            return m_pNameField->IsAncestorOf(up) != 0;
    }
    // A field of plain lines, with no table (a stored paper may hold one), is edited anywhere inside.
    return node != m_pNameField && m_pNameField->IsAncestorOf(node) != 0 && !HoldsACell(m_pNameField);
}

bool CEditViewController::IsInText(const CEditNode* node) const
{
    CEditPrint* root = Root();
    if (root == nullptr)
        return false;
    // The walk uses plain parents. Meeting the name-field layer before the paper means the node
    // belongs to a name field, and a node with neither ancestor is rejected.
    for (const CQNXMLNode* n = node; n != nullptr; n = n->GetParent()) {
        if (n == root->GetNameFieldLayer())
            return false;
        if (n == root)
            return true;
    }
    return false;
}
