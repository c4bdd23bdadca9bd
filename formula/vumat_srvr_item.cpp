/*
 * Presents the formula document to the container as an embedded object item: it serializes through
 * the document, reports the formula's extent and draws the formula into the container's context.
 * Both the reported extent and the drawing size come from ExtentOf, so they agree. Each content
 * extent query also writes that size into the document, where later saves and layouts pick it up.
 */
#include "formula/vumat_srvr_item.h"

#include "formula/vumat_doc.h"
#include "nodes/display_map.h"
#include "platform/embedding.h"
#include "platform/gdi.h"

#include <algorithm>
#include <cstdint>

namespace {

// The formula's size with the margin on each axis, within the sides an object may have.
SIZE ExtentOf(const CEditMathSentence& root)
{
    // The sum is done in 64 bits so that a huge measured side cannot overflow; for example 1200
    // gives 1250, and -80 gives 0.
    auto side = [](int measured) {
        return static_cast<LONG>(std::clamp<int64_t>(int64_t(measured) + CVumatDoc::kExtentMargin, 0, Embedding::kMaxExtent));
    };
    return SIZE{side(root.m_width), side(root.m_height)};
}

}  // namespace

CVumatSrvrItem::CVumatSrvrItem(CVumatDoc* document) : COleServerItem(document, TRUE) {}

CVumatDoc* CVumatSrvrItem::GetDocument() const { return static_cast<CVumatDoc*>(COleServerItem::GetDocument()); }

void CVumatSrvrItem::Serialize(CArchive& ar)
{
    // A linked item has no data of its own.
    CVumatDoc* document = GetDocument();
    if (document != nullptr && document->IsEmbeddedItem(this))
        document->Serialize(ar);
}

BOOL CVumatSrvrItem::OnGetExtent(DWORD aspect, SIZE& size)
{
    // Only the content aspect is measured here; any other aspect goes to the base class.
    if (aspect != DVASPECT_CONTENT)
        return COleServerItem::OnGetExtent(aspect, size);
    CVumatDoc* document = GetDocument();
    const CEditMathSentence* root = document != nullptr ? document->GetRoot() : nullptr;
    if (root == nullptr)
        return FALSE;
    size = ExtentOf(*root);
    // A save with the stored size written gives the size last reported.
    document->m_storedWidth = size.cx;
    document->m_storedHeight = size.cy;
    return TRUE;
}

BOOL CVumatSrvrItem::OnDraw(CDC* dc, SIZE&)
{
    CVumatDoc* document = GetDocument();
    CEditMathSentence* root = document != nullptr ? document->GetRoot() : nullptr;
    // With no formula or no context nothing is drawn, and success is still reported.
    if (root == nullptr || dc == nullptr)
        return TRUE;
    SIZE size = ExtentOf(*root);
    CDisplayMap map;
    map.DocToDeviceSize(&size);
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowOrg(0, 0);
    // An empty extent leaves the window extent as it was.
    if (size.cx > 0 && size.cy > 0)
        dc->SetWindowExt(size.cx, size.cy);
    dc->SetWindowOrg(-1, -1);
    LAYOUT_CONTEXT context;
    context.options = document->RenderOptions();
    root->Draw(dc, &map, &context);
    return TRUE;
}
