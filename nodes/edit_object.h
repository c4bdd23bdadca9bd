// The node of an embedded object (kind 0x1005): it places the object in the text and owns the
// object's client item. The node's rectangle is the object's place on the page; the item keeps
// the object itself (class, storage, picture, cached extent) and its link to a server.
#pragma once

#include "nodes/edit_node.h"

#include <memory>
#include <string>

class COleClientItem;

class CEditObject : public CEditNode {
    DECLARE_SERIAL(CEditObject)
public:
    CEditObject();
    ~CEditObject() override;

    // Links node and item both ways; the node owns the item from then on, and is no placeholder.
    void SetClientItem(std::unique_ptr<COleClientItem> item);
    COleClientItem* GetClientItem() const { return m_pItem.get(); }
    // Ends the item (its server closes without saving) and drops it.
    void DeleteClientItem();

    // The path of the side file the object was read from; empty for an object inserted here.
    // A placeholder keeps the bare name its paper gave it here.
    std::string m_strFile;

    // Makes the node stand for an object whose side file could not be read (it may only be
    // misnamed or moved for a moment): it keeps the name the paper gave it and its size (a side
    // of 0 becomes kPlaceholderSide), draws as a frame with that name and is written back under
    // it without a file, so the paper opens the same way again and finds the object once its
    // file is back. It has no item.
    void MakePlaceholder(const std::string& reference, int width, int height);
    bool IsPlaceholder() const { return !m_reference.empty(); }
    const std::string& GetReference() const { return m_reference; }
    static constexpr int kPlaceholderSide = 1000;

    // The object's extent (1/100 mm) is the size of its layout rectangle, which measuring reads and
    // layout moves: the rectangle it stands in until laid out, and a new extent where it stands.
    void SetObjectRect(const RECT& rect) { m_rcLayout = rect; }
    void SetObjectExtent(SIZE extent)
    {
        m_rcLayout.right = m_rcLayout.left + extent.cx;
        m_rcLayout.bottom = m_rcLayout.top + extent.cy;
    }
    SIZE ObjectExtent() const { return SIZE{m_rcLayout.right - m_rcLayout.left, m_rcLayout.bottom - m_rcLayout.top}; }

    void Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context) override;
    void Layout(LAYOUT_CONTEXT* context, int vertical) override;
    void Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context) override;
    // The path, the item's stream, then the node part. Loading makes the item through the
    // items' factory for the archive's document; a bad stream raises CArchiveException and
    // leaves the node as it was. A placeholder streams its name as the path and an empty item,
    // and reads back as a placeholder.
    void Serialize(CArchive& ar) override;

private:
    std::unique_ptr<COleClientItem> m_pItem;
    // The name a placeholder was given by its paper; empty for a node that holds its object.
    std::string m_reference;
};

// Every object below the node whose server is open closes, its server saving first; the paper
// then keeps what the servers saved.
void CloseOpenObjects(CEditNode* root);
