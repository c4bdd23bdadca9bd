/*
 * Ties an embedded object's client item to its node on the paper. Server notifications and
 * position changes update the node's extent or rectangle, mark the paper modified and redraw the
 * views, and position queries read the node's layout rectangle back in device units. Each handler
 * catches edit and allocation errors and reports them in one message box instead of letting them
 * escape. InstallFactory makes the client-item base create this class for container documents.
 */
#include "editor/sorel_cntr_item.h"

#include "editor/sorel_doc.h"
#include "nodes/edit_error.h"
#include "nodes/edit_object.h"
#include "platform/shell.h"

#include <new>
#include <utility>

IMPLEMENT_SERIAL(CSorelCntrItem, COleClientItem, 0)

namespace {
// Hint 0 is sent with a null node and makes the views lay out the whole paper again. Hint 1
// redraws the one object passed with it.
constexpr int kHintAll = 0;
constexpr int kHintObject = 1;

// A server's change that the paper could not take in: the object keeps its former place and size.
void ReportObjectUpdateFailure()
{
    ShellMessageBox(u"埋め込みオブジェクトの変更を紙面に反映できませんでした。", SorelDocText::kApplicationTitle,
                    MB_OK | MB_ICONEXCLAMATION);
}
}  // namespace

CSorelCntrItem::CSorelCntrItem(CContainerDocument* document) : COleClientItem(document) {}

// The node is the item's owner. This gives null when the owner is not an edit object.
CEditObject* CSorelCntrItem::GetNode() const { return dynamic_cast<CEditObject*>(GetOwner()); }

CContainerDocument* CSorelCntrItem::GetContainer() const { return dynamic_cast<CContainerDocument*>(GetDocument()); }

// Resizes rect to the server's cached extent and keeps its top-left corner. It returns FALSE for a
// null rect, for no cached extent or for an unchanged size. For example, (10,20,110,70) with an
// extent of 200x50 becomes (10,20,210,70) and gives TRUE.
BOOL CSorelCntrItem::SyncExtent(RECT* rect) const
{
    SIZE extent{};
    if (rect == nullptr || !GetCachedExtent(&extent, GetDrawAspect()))
        return FALSE;
    if (rect->right - rect->left == extent.cx && rect->bottom - rect->top == extent.cy)
        return FALSE;
    rect->right = rect->left + extent.cx;
    rect->bottom = rect->top + extent.cy;
    return TRUE;
}

void CSorelCntrItem::OnChange(int notification, DWORD param)
{
    try {
        COleClientItem::OnChange(notification, param);
        CEditObject* node = GetNode();
        CContainerDocument* document = GetContainer();
        if (node == nullptr || document == nullptr)
            return;
        switch (notification) {
        case OLE_CHANGED: {
            document->UpdateAllViews(kHintObject, node);
            // An item active in place only gets the redraw; its node's extent is left as it is.
            if (IsInPlaceActive())
                return;
            SIZE extent{};
            if (!GetCachedExtent(&extent, GetDrawAspect()))
                return;
            // A vertical paper is drawn turned by a quarter.
            const CEditNode* root = node->GetRoot();
            // For example, an extent of 300x100 on a vertical paper is stored as 100x300.
            if (root != nullptr && root->m_vertical != 0)
                std::swap(extent.cx, extent.cy);
            const SIZE current = node->ObjectExtent();
            // An unchanged size marks nothing as modified and triggers no new layout.
            if (current.cx == extent.cx && current.cy == extent.cy)
                return;
            // The first redraw clears the object at its old size, and the second redraw after
            // SetObjectExtent draws it at the new size.
            document->UpdateAllViews(kHintObject, node);
            // The new extent is shown where the object stands, before it is measured again.
            node->SetObjectExtent(extent);
            document->UpdateAllViews(kHintObject, node);
            node->MarkDirty();
            document->SetModifiedFlag(true);
            node->MarkPartModified(TRUE);
            // The new size moves what follows: the paper is laid out again.
            document->UpdateAllViews(kHintAll, nullptr);
            return;
        }
        case OLE_SAVED:
        case OLE_CLOSED:
            // The whole paper is laid out again first, then the object itself is redrawn.
            document->UpdateAllViews(kHintAll, nullptr);
            document->UpdateAllViews(kHintObject, node);
            return;
        case OLE_RENAMED:
        case OLE_CHANGED_STATE:
        case OLE_CHANGED_ASPECT: document->UpdateAllViews(kHintObject, node); return;
        default: return;
        }
    } catch (const CEditError&) {
        ReportObjectUpdateFailure();
    } catch (const std::bad_alloc&) {
        ReportObjectUpdateFailure();
    }
}

BOOL CSorelCntrItem::OnChangeItemPosition(const RECT& position)
{
    // A refusal by the base class is passed on. Once the base accepts, TRUE is returned even when
    // updating the node failed, after the failure has been reported.
    if (!COleClientItem::OnChangeItemPosition(position))
        return FALSE;
    try {
        CEditObject* node = GetNode();
        CContainerDocument* document = GetContainer();
        if (node == nullptr || document == nullptr)
            return TRUE;
        document->UpdateAllViews(kHintObject, node);
        RECT rect = position;
        bool vertical = false;
        if (document->DeviceToDocRect(&rect, &vertical) && vertical)
            rect = RECT{rect.top, rect.right, rect.bottom, rect.left};
        node->SetObjectRect(rect);
        document->UpdateAllViews(kHintObject, node);
        document->SetModifiedFlag(true);
        node->MarkPartModified(TRUE);
    } catch (const CEditError&) {
        ReportObjectUpdateFailure();
    } catch (const std::bad_alloc&) {
        ReportObjectUpdateFailure();
    }
    return TRUE;
}

void CSorelCntrItem::OnGetItemPosition(RECT* position)
{
    try {
        CEditObject* node = GetNode();
        if (position == nullptr || node == nullptr)
            return;
        *position = node->LayoutRect();
        // Without a container document, the rectangle is left in the node's layout units.
        if (CContainerDocument* document = GetContainer())
            document->DocToDeviceRect(position);
    } catch (const CEditError&) {
        ReportObjectUpdateFailure();
    } catch (const std::bad_alloc&) {
        ReportObjectUpdateFailure();
    }
}

void CSorelCntrItem::OnActivate()
{
    // No item is ever active in place here, so there is no other one to close first.
    try {
        COleClientItem::OnActivate();
    } catch (const CEditError&) {
        ReportObjectUpdateFailure();
    } catch (const std::bad_alloc&) {
        ReportObjectUpdateFailure();
    }
}

void CSorelCntrItem::OnDeactivateUI(BOOL undoable)
{
    try {
        COleClientItem::OnDeactivateUI(undoable);
        // An inside-out object's server is told to hide when its UI is deactivated.
        if ((GetMiscStatus(GetDrawAspect()) & OLEMISC_INSIDEOUT) != 0)
            DoVerb(OLEIVERB_HIDE);
    } catch (const CEditError&) {
        ReportObjectUpdateFailure();
    } catch (const std::bad_alloc&) {
        ReportObjectUpdateFailure();
    }
}

void CSorelCntrItem::InstallFactory()
{
    COleClientItem::SetFactory([](COleDocument* document) -> std::unique_ptr<COleClientItem> {
        // Each item made through the factory is a CSorelCntrItem. A document that is not a
        // container document is passed to it as null.
        return std::make_unique<CSorelCntrItem>(dynamic_cast<CContainerDocument*>(document));
    });
}
