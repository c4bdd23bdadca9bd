// Embedded objects: inserting them inline or in a floating frame, selecting them, opening them
// in their servers and closing the servers again.
#include "view/edit_view_controller.h"
#include "view/caret_context.h"

#include "nodes/edit_error.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"
#include "nodes/edit_object.h"
#include "nodes/edit_print.h"
#include "nodes/undo.h"
#include "platform/embedding.h"
#include "platform/shell.h"

#include <utility>

namespace {

// String 102.
constexpr char16_t kCreateFailed[] =
    u"ｵﾌﾞｼﾞｪｸﾄの作成に失敗しました。ｼｽﾃﾑ ﾚｼﾞｽﾄﾘにｵﾌﾞｼﾞｪｸﾄが登録されているか確認してください。";
constexpr char16_t kForeignObject[] =
    u"このオブジェクトは別のシステムで作成されたため、ここでは編集できません。";
constexpr char kFigureClass[] = "Kiran.Document";
// The side of an object without an extent: 50 mm.
constexpr int kDefaultSide = 5000;

void ShowObjectMessage(const char16_t* text) { ShellMessageBox(text, kMessageCaption, MB_OK | MB_ICONEXCLAMATION); }

// The object nodes below the node, in paper order.
void CollectObjects(CEditNode* node, std::vector<CEditObject*>* objects)
{
    if (node == nullptr)
        return;
    if (auto* object = dynamic_cast<CEditObject*>(node))
        objects->push_back(object);
    for (int i = 0; i < node->GetChildCount(); ++i)
        CollectObjects(node->GetEditChild(i), objects);
}

}  // namespace

bool CEditViewController::UpdateObjectCommand(int id, CMD_UI_STATE* state) const
{
    switch (id) {
    case ViewCommand::kInsertObjectInline:
    case ViewCommand::kInsertFigureInline:
        state->enabled = CaretContextAllows(m_surface.Caret(), CaretContext::KeptContent);
        break;
    case ViewCommand::kInsertObject:
    case ViewCommand::kInsertFigure:
        state->enabled = CaretContextAllows(m_surface.Caret(), CaretContext::NewFloatingFrame);
        break;
    case ViewCommand::kCancelEditCntr:
        state->enabled = true;
        break;
    default: return false;
    }
    state->known = true;
    return true;
}

bool CEditViewController::RunObjectCommand(int id)
{
    switch (id) {
    case ViewCommand::kInsertObjectInline: InsertObject(); return true;
    case ViewCommand::kInsertObject: OnInsertObject(); return true;
    case ViewCommand::kInsertFigureInline: OnInsertFigureInline(); return true;
    case ViewCommand::kInsertFigure: OnInsertFigure(); return true;
    case ViewCommand::kCancelEditCntr: OnCancelEditCntr(); return true;
    default: return false;
    }
}

COleClientItem* CEditViewController::ItemOf(CEditNode* node) const
{
    auto* object = dynamic_cast<CEditObject*>(node);
    COleClientItem* item = object != nullptr ? object->GetClientItem() : nullptr;
    // Objects read from a file get to know their paper when the view first works with them.
    if (item != nullptr && item->GetDocument() == nullptr)
        item->SetDocument(m_pOleDocument);
    return item;
}

CEditObject* CEditViewController::OpenObject() const
{
    std::vector<CEditObject*> objects;
    CollectObjects(Root(), &objects);
    for (CEditObject* object : objects) {
        if (object->GetClientItem() != nullptr && object->GetClientItem()->IsOpen())
            return object;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Inserting

int CEditViewController::InsertObject()
{
    if (!CaretContextAllows(m_surface.Caret(), CaretContext::KeptContent))
        return 0;
    std::string className;
    if (m_objectDialogs == nullptr || !m_objectDialogs->ChooseObjectClass(&className))
        return 0;
    return InsertObjectOfClass(className, false);
}

void CEditViewController::OnInsertFigureInline()
{
    if (CaretContextAllows(m_surface.Caret(), CaretContext::KeptContent))
        InsertObjectOfClass(kFigureClass, true);
}

int CEditViewController::InsertObjectOfClass(const std::string& className, bool figure)
{
    CEditNode* caretNode = CaretNode();
    if (caretNode == nullptr)
        return 0;
    // A 50 mm square at the caret, unless the object has a size of its own.
    const RECT& at = caretNode->LayoutRect();
    RECT rect{at.left, at.top, at.left + kDefaultSide, at.top + kDefaultSide};

    std::unique_ptr<COleClientItem> item = COleClientItem::Create(m_pOleDocument);
    if (!item->CreateNewItem(className)) {
        ShowObjectMessage(kCreateFailed);
        return 0;
    }
    // A new object takes its extent in horizontal writing; a figure also in vertical writing,
    // turned with the page.
    SIZE extent{};
    const bool vertical = m_surface.DisplayMap().IsVertical() != 0;
    if (item->GetCachedExtent(&extent) && (!vertical || figure)) {
        if (vertical)
            std::swap(extent.cx, extent.cy);
        rect.right = rect.left + extent.cx;
        rect.bottom = rect.top + extent.cy;
    }
    auto node = std::make_unique<CEditObject>();
    node->SetObjectRect(rect);
    node->m_width = rect.right - rect.left;
    node->m_height = rect.bottom - rect.top;
    CEditObject* placed = node.get();
    node->SetClientItem(std::move(item));

    // An object that cannot go in is dropped with its group; the part marked is the object's.
    constexpr COMMAND_CLOSE kClose{.failure = CommandFailure::Abandon, .marks = CloseWhen::Always, .markPart = false,
                                   .redraw = CloseWhen::Always, .layout = CommandLayout::PaperAndScrollBars};
    const COMMAND_RESULT result = RunCommand(m_commandEditor, kClose, [&](CUndoGroup* group) {
        InsertBeforeNode(caretNode, std::move(node), group);
        placed->MarkPartModified(TRUE);
    });
    if (result.abandoned) {
        ShowObjectMessage(kCreateFailed);
        return 0;
    }
    // The new object opens in its server's window for editing.
    if (COleClientItem* opened = ItemOf(placed))
        opened->DoVerb(OLEIVERB_SHOW);
    SetSelection(placed);
    return 1;
}

void CEditViewController::OnInsertObject() { FloatingObjectCommand(false); }

void CEditViewController::OnInsertFigure() { FloatingObjectCommand(true); }

void CEditViewController::FloatingObjectCommand(bool figure)
{
    if (!CaretContextAllows(m_surface.Caret(), CaretContext::NewFloatingFrame))
        return;
    CEditNode* caretNode = CaretNode();
    // The frame and its line breaks are a step of their own, and so is the frame's removal after
    // a cancelled or failed object: only the object's insertion marks the paper modified.
    CEditNode* frame = nullptr;
    const COMMAND_RESULT result = RunCommand(
        m_commandEditor, CommandCloses::kUnmarkedStep, [&](CUndoGroup* group) { frame = InsertFloatingFrame(group); },
        [&] {
            if (frame == nullptr)
                return;
            m_surface.Caret().PlaceAt(frame->GetFirstInner(), m_surface.Caret().CaretAfter());
        });
    if (result.failed || frame == nullptr)
        return;
    if (figure) {
        OnInsertFigureInline();
        return;
    }
    if (InsertObject() != 0)
        return;
    m_surface.Caret().MoveTo(caretNode, m_surface.Caret().CaretAfter());
    // Undo puts the frame back before the line break that followed it.
    RunCommand(m_commandEditor, CommandCloses::kUnmarkedStep, [&](CUndoGroup* group) {
        CEditNode* next = CEditNode::FromNode(frame->GetNextSibling());
        CUndoAction* action = group->RecordNode(UndoCode::kRemoveForward, frame, next != nullptr ? next : caretNode, 0, 0);
        if (action == nullptr)
            return false;
        action->TakeOut();
        return true;
    });
}

// ---------------------------------------------------------------------------------------------
// Selection, opening and closing

void CEditViewController::SetSelection(CEditNode* node)
{
    if (node == nullptr || node != m_pSelection) {
        // No object is ever active in place, so none has to close here.
        m_pSelection = node != nullptr && node->IsKind(EditKind::kObject) ? node : nullptr;
    }
    InvalidateAll();
}

void CEditViewController::SetupTracker(CEditNode* node, CRectTracker* tracker)
{
    if (node == nullptr || tracker == nullptr || !node->IsKind(EditKind::kObject))
        return;
    RECT r = node->LayoutRect();
    LogicalToDeviceRect(&r);
    tracker->m_rect = r;
}

void CEditViewController::OnObjectDoubleClick(UINT flags)
{
    CEditNode* node = CaretNode();
    COleClientItem* item = ItemOf(node);
    if (item == nullptr)
        return;
    SetSelection(node);
    if (item->IsForeign()) {
        ShowObjectMessage(kForeignObject);
        return;
    }
    const int verb = (flags & MouseFlag::kControl) != 0 ? OLEIVERB_OPEN : OLEIVERB_PRIMARY;
    if (!item->DoVerb(verb))
        ShowObjectMessage(kCreateFailed);
}

void CEditViewController::OnCancelEditCntr()
{
    CEditObject* open = OpenObject();
    if (open == nullptr)
        return;
    constexpr COMMAND_CLOSE kMarksOnly{.marks = CloseWhen::Always, .redraw = CloseWhen::Never,
                                       .layout = CommandLayout::None};
    FinishCommand(m_commandEditor, kMarksOnly, true);
    if (COleClientItem* item = ItemOf(open))
        item->Close(OLECLOSE_SAVEIFDIRTY);
}

void CEditViewController::CloseOpenObjects() { ::CloseOpenObjects(Root()); }

bool CEditViewController::CopyObjectToClipboard(CEditNode* node)
{
    COleClientItem* item = ItemOf(node);
    return item != nullptr && item->CopyToClipboard();
}
