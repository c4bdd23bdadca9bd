/*
 * Implements the node for an embedded object, which either owns one client item or, when the
 * object's side file could not be read, stands as a placeholder that carries only a name.
 * SetClientItem and MakePlaceholder each drop the current item first, so a node never ends up with
 * both an item and a reference. Measuring reads the size from the layout rectangle, layout moves
 * that rectangle to the context's origin, and drawing maps it to device space for the item or
 * frames the placeholder. Storing writes the path, then the item's stream (an empty foreign item
 * when there is none), then the node part. Loading turns an empty foreign item back into no item,
 * or into a placeholder when the path is a bare name.
 */
#include "nodes/edit_object.h"

#include "nodes/display_map.h"
#include "nodes/edit_kind.h"
#include "nodes/missing_file_frame.h"
#include "nodes/node_archive.h"
#include "platform/embedding.h"
#include "platform/gdi.h"

IMPLEMENT_SERIAL(CEditObject, CEditNode, 1)

CEditObject::CEditObject() : CEditNode(EditKind::Code(EditKind::kObject)) {}

CEditObject::~CEditObject() { DeleteClientItem(); }

void CEditObject::SetClientItem(std::unique_ptr<COleClientItem> item)
{
    // The previous item is ended and unlinked before the new one is taken, so the node never holds
    // two items.
    DeleteClientItem();
    m_pItem = std::move(item);
    if (m_pItem) {
        m_pItem->SetOwner(this);
        // Only a real item clears the reference; passing null leaves a placeholder as it was.
        m_reference.clear();
    }
}

void CEditObject::DeleteClientItem()
{
    if (!m_pItem)
        return;
    // The item is ended, unlinked from this node and then freed, in that order; a node without an
    // item returns at once.
    m_pItem->Delete();
    m_pItem->SetOwner(nullptr);
    m_pItem.reset();
}

void CEditObject::MakePlaceholder(const std::string& reference, int width, int height)
{
    DeleteClientItem();
    m_reference = reference;
    m_strFile = reference;
    // A side of zero or less falls back to kPlaceholderSide. For example, width 0 and height 500
    // give a 1000 × 500 rectangle at the origin.
    m_width = width > 0 ? width : kPlaceholderSide;
    m_height = height > 0 ? height : kPlaceholderSide;
    m_rcLayout = RECT{0, 0, m_width, m_height};
    MarkDirty();
}

void CEditObject::Measure(CDC*, CDisplayMap*, LAYOUT_CONTEXT*)
{
    // A node with neither an item nor a placeholder name keeps its previous sizes and its dirty
    // flag.
    if (!m_pItem && !IsPlaceholder())
        return;
    m_width = m_rcLayout.right - m_rcLayout.left;
    m_height = m_rcLayout.bottom - m_rcLayout.top;
    // Ascent and axis are both half the height, with integer division, so a height of 501 gives
    // 250 for each.
    m_ascent = m_height / 2;
    m_axis = m_height / 2;
    m_dirty = 0;
}

void CEditObject::Layout(LAYOUT_CONTEXT* context, int)
{
    if (context == nullptr)
        return;
    const int x = context->originX;
    const int y = context->originY;
    // Layout keeps the measured size and only moves the rectangle, so the next Measure reads the
    // same extent back.
    m_rcLayout = RECT{x, y, x + m_width, y + m_height};
}

void CEditObject::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT*)
{
    if (dc == nullptr || map == nullptr)
        return;
    if (IsPlaceholder()) {
        DrawMissingFileFrame(dc, *map, m_rcLayout, m_reference);
        return;
    }
    // A placeholder returns before this point, so text alignment is only changed and restored
    // around a real item's drawing.
    const UINT previousAlign = dc->SetTextAlign(TA_LEFT | TA_TOP);
    if (m_pItem) {
        // The rectangle is mapped to device units through a copy of the map, and the item draws in
        // its own draw aspect.
        CDisplayMap copy = *map;
        RECT destination = m_rcLayout;
        copy.DocToDeviceRect(&destination);
        m_pItem->Draw(dc, destination, m_pItem->GetDrawAspect());
    }
    dc->SetTextAlign(previousAlign);
}

void CEditObject::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        WriteNarrowString(ar, m_strFile);
        if (m_pItem) {
            m_pItem->Serialize(ar);
        } else {
            // A node without an object still keeps the stream's order: an empty foreign object.
            COleClientItem empty;
            Embedding::OBJECT_RECORD record;
            record.foreign = true;
            empty.SetRecord(record);
            empty.Serialize(ar);
        }
        CEditNode::Serialize(ar);
        return;
    }
    std::string path = ReadNarrowString(ar);
    // The item and the node part are both read before the path is stored, so m_strFile changes
    // only once every read has succeeded.
    std::unique_ptr<COleClientItem> item = COleClientItem::Create(ar.m_pDocument);
    item->Serialize(ar);
    CEditNode::Serialize(ar);
    m_strFile = std::move(path);
    // The empty foreign object of a node without one stands for no object; with a bare name
    // beside it, for an object whose side file is missing.
    m_reference.clear();
    if (item->IsForeign() && item->GetStorage().empty()) {
        item.reset();
        // A bare name has no slash or backslash. For example, "pic.dat" becomes the reference,
        // while "dir/pic.dat" leaves a node with neither an item nor a placeholder.
        if (!m_strFile.empty() && m_strFile.find_first_of("/\\") == std::string::npos)
            m_reference = m_strFile;
    }
    SetClientItem(std::move(item));
}

void CloseOpenObjects(CEditNode* root)
{
    if (root == nullptr)
        return;
    if (auto* object = dynamic_cast<CEditObject*>(root)) {
        COleClientItem* item = object->GetClientItem();
        // Only items whose server is open are closed, but the walk still descends into the
        // children of every node, object or not.
        if (item != nullptr && item->IsOpen())
            item->Close(OLECLOSE_SAVEIFDIRTY);
    }
    for (int i = 0; i < root->GetChildCount(); ++i)
        CloseOpenObjects(root->GetEditChild(i));
}
