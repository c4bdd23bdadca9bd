#include "nodes/page_walk.h"

#include "nodes/caret.h"
#include "nodes/edit_error.h"
#include "nodes/first_line_layout.h"

using namespace pagewalk;

LAYOUT_CONTEXT CPaginator::WALK::PlacementContext(int onPage, int width, int64_t rowX, int boxIndex) const
{
    LAYOUT_CONTEXT context = NewContext();
    context.availableWidth = ToInt(width - rowX);
    context.fullWidth = width;
    context.remainingHeight = printableHeight;
    context.page = onPage;
    context.boxIndex = boxIndex;
    return context;
}

void CPaginator::WALK::Place(CEditNode* node, CEditBox* box, int boxIndex, bool nameField)
{
    PAGE_CURSOR& cursor = placement;
    // A name field spans the printable width on the first page and in print.
    const int width = nameField && (cursor.page == 1 || printPage != 0) ? printableWidth : columnWidth;
    LAYOUT_CONTEXT context = PlacementContext(cursor.page, width, cursor.at.rowX, boxIndex);
    // On the screen the pages stand down the document with gaps around them; a page printed
    // stands at the sheet's corner.
    const int64_t pageLeft = printPage != 0 ? 0 : root->m_pageGapDown;
    const int64_t pageTop = printPage != 0 ? 0
                                           : (cursor.page - 1) * static_cast<int64_t>(root->m_geometry.height) +
                                                 static_cast<int64_t>(cursor.page) * root->m_pageGapDown;
    context.originX = ToInt(root->m_marginLeft + pageLeft + cursor.at.columnOffset + cursor.at.rowX);
    context.originY = ToInt(pageTop + root->m_marginTop + cursor.at.rowTopY);
    if (printPage != 0) {
        screenKnown = PlaceForPrint(node, box, &context, vertical) && screenKnown;
        if (box != nullptr)
            cursor.at.Placed(*box);
    } else {
        node->m_page = cursor.page;
        paginator->PlaceBox(node, box, &context, vertical);
        if (box != nullptr) {
            cursor.at.Placed(*box);
            box->m_page = cursor.page;
        }
    }
    cursor.at.columnHoldsBlock = cursor.at.columnHoldsBlock || !nameField;
}

bool CPaginator::WALK::PlaceNameField(CEditNode* nameField)
{
    if (nameField == nullptr)
        return false;
    const CEditContainer* container = AsContainer(nameField);
    CEditBox* box = container != nullptr ? container->GetBox(0) : nullptr;
    Place(nameField, box, 0, true);
    placement.at.nameFieldHeight = box != nullptr ? box->m_height : 0;
    return true;
}

bool CPaginator::WALK::StartPlacement()
{
    paginator->m_pageIndex.Clear();
    placement = PAGE_CURSOR{};
    abandoned = root->IsPageFlagged(1) && !TakeNameField(placement, true);
    return !abandoned;
}

void CPaginator::WALK::StartPrint(int printed)
{
    printPage = printed;
    placement = PAGE_CURSOR{};
    placement.page = printed;
    if (!root->IsPageFlagged(printed))
        return;
    // The name field the screen's walk placed on the page.
    const CEditNode* layer = root->GetNameFieldLayer();
    for (int i = 0; i < layer->GetChildCount(); ++i) {
        CEditNode* nameField = layer->GetEditChild(i);
        if (nameField != nullptr && nameField->m_page == printed) {
            paginator->m_nameFieldsPrinted = true;
            PlaceNameField(nameField);
            return;
        }
    }
}

void CPaginator::WALK::PlaceBlock(int index)
{
    CEditNode* child = root->GetEditChild(index);
    if (printPage == 0) {
        if (!BeginBlock(placement, child, true)) {
            abandoned = true;
            return;
        }
        // A hidden block neither draws nor answers a click.
        if (child != nullptr && ShownBlock(child))
            PlaceBoxes(index, child, AsContainer(child));
        return;
    }
    // Print places the boxes the screen's walk gave its page, on that page alone, page by page.
    CEditContainer* container = child != nullptr && ShownBlock(child) ? AsContainer(child) : nullptr;
    for (int b = 0; container != nullptr && b < container->GetBoxCount(); ++b) {
        CEditBox* box = container->GetBox(b);
        if (box == nullptr || box->m_page < printPage)
            continue;
        if (box->m_page > printPage)
            break;
        MakeRoomFor(placement, *box, IsPageBreakBlock(child), b + 1 < container->GetBoxCount(), true);
        Place(child, box, b, false);
    }
}

void CPaginator::WALK::PlaceBoxes(int index, CEditNode* child, CEditContainer* container)
{
    // A shown block without boxes draws where no page says: the index keeps it apart.
    if (container == nullptr || container->GetBoxCount() == 0)
        paginator->m_pageIndex.AddBlockWithoutBox(index);
    if (container == nullptr)
        return;
    for (int b = 0; b < container->GetBoxCount(); ++b) {
        CEditBox* box = container->GetBox(b);
        if (box == nullptr)
            continue;
        if (!MakeRoomFor(placement, *box, IsPageBreakBlock(child), b + 1 < container->GetBoxCount(), true)) {
            abandoned = true;
            return;
        }
        Place(child, box, b, false);
        paginator->m_pageIndex.AddBox(placement.page, index, b, PlacedRect(*box));
    }
    EndBlock(placement, child);
}

void CPaginator::WALK::FinishPlacement()
{
    paginator->m_pageCount = placement.page;
    paginator->m_pageIndex.SetPageCount(placement.page);
    paginator->m_pageIndex.Complete();
}

void CPaginator::Layout(int vertical, const RENDER_OPTIONS& options)
{
    SettleNameFields();
    m_changedAreaKnown = false;
    FinishPagination();
    m_memo.reset();
    try {
        WALK walk(this, vertical, options);
        if (!walk.StartPlacement())
            return;
        for (int i = 0; i < m_root.GetChildCount(); ++i) {
            walk.PlaceBlock(i);
            if (walk.abandoned)
                return;
        }
        walk.FinishPlacement();
    } catch (const CEditError&) {
        // A node that gave up leaves the boxes placed so far.
    }
}

void CPaginator::PlaceNameFieldsInPlace(const std::vector<CEditNode*>& nameFields, int vertical,
                                        const RENDER_OPTIONS& options)
{
    if (nameFields.empty())
        return;
    const std::vector<int> pages = m_root.NameFieldPages();
    const CEditNode* layer = m_root.GetNameFieldLayer();
    WALK walk(this, vertical, options);
    for (CEditNode* nameField : nameFields) {
        if (nameField->GetParent() != layer || !nameField->IsVisible())
            continue;
        const int page = pages[static_cast<size_t>(nameField->GetIndexInParent())];
        if (page == 0)
            continue;
        walk.placement = PAGE_CURSOR{};
        walk.placement.page = page;
        walk.PlaceNameField(nameField);
    }
}

void CPaginator::PlaceBox(CEditNode* node, CEditBox* box, LAYOUT_CONTEXT* context, int vertical)
{
    // A block measured anew has new boxes, which were never placed; one that kept its measuring
    // stands where this context puts it already when it was placed with it last time.
    if (box != nullptr && box->IsPlacedWith(*context, vertical)) {
        box->DropPendingPlacement();
        return;
    }
    // A box whose pending placement stays as it was draws where it would have.
    if (box == nullptr || !box->IsPendingWith(*context, vertical)) {
        m_placedAnew = true;
        // A name field placed anew is drawn anew where it stood and where it stands.
        if (node->GetEditParent() == m_root.GetNameFieldLayer()) {
            Unite(&m_changedArea, DrawnExtent(node));
            PlaceBoxNow(node, box, context, vertical);
            Unite(&m_changedArea, DrawnExtent(node));
            return;
        }
    }
    // A plain part's box stands where its origin and size put it: pagination needs no more, and
    // its children follow when the block is settled.
    if (m_placingLazily && box != nullptr && PlainPartOf(node) != nullptr) {
        box->PlaceLater(*context, vertical);
        return;
    }
    PlaceBoxNow(node, box, context, vertical);
}

void CPaginator::PlaceBoxNow(CEditNode* node, CEditBox* box, LAYOUT_CONTEXT* context, int vertical)
{
    if (box != nullptr) {
        box->DropPendingPlacement();
        if (box->IsPlacedWith(*context, vertical))
            return;
    }
    // One that only moved with the blocks before it moves its children along.
    int dx = 0;
    int dy = 0;
    CEditContainer* container = AsContainer(node);
    if (box != nullptr && container != nullptr && box->IsMovedFrom(*context, vertical, &dx, &dy) &&
        container->MoveBox(context->boxIndex, dx, dy, context->page)) {
        box->RememberPlacement(*context, vertical);
        return;
    }
    const LAYOUT_CONTEXT placement = *context;
    node->Layout(context, vertical);
    if (box != nullptr)
        box->RememberPlacement(placement, vertical);
}

void CPaginator::LayoutLazily(int vertical, const RENDER_OPTIONS& options)
{
    LAZY_SCOPE lazy(m_placingLazily);
    Layout(vertical, options);
}

void CPaginator::SettleBlock(int index)
{
    if (m_pendingWalk != nullptr && index >= m_pendingWalk->next)
        FinishPagination();
    CEditContainer* container = AsContainer(m_root.GetEditChild(index));
    if (container == nullptr)
        return;
    try {
        for (int b = 0; b < container->GetBoxCount(); ++b) {
            CEditBox* box = container->GetBox(b);
            if (box == nullptr || !box->HasPendingPlacement())
                continue;
            int vertical = 0;
            LAYOUT_CONTEXT placement = box->TakePendingPlacement(&vertical);
            PlaceBoxNow(container, box, &placement, vertical);
            box->m_page = placement.page;
        }
    } catch (const CEditError&) {
        // A node that gave up stays where it was.
    }
}

void CPaginator::SettleBlocks(int first, int last)
{
    for (int i = std::max(first, 0); i <= last && i < m_root.GetChildCount(); ++i)
        SettleBlock(i);
}

void CPaginator::SettleAround(const CEditNode* node)
{
    const int index = m_root.BlockIndexOf(node);
    if (index >= 0)
        SettleBlocks(index - 1, index + 1);
}

void CPaginator::SettleAll()
{
    SettleNameFields();
    SettleBlocks(0, m_root.GetChildCount() - 1);
}

void CPaginator::PlaceAroundCaret(const CCaret& caret)
{
    SettleAround(caret.CaretNode());
    SettleAround(caret.AnchorNode());
    // A selection of whole blocks spans the blocks between its ends.
    if (caret.CaretNode() != nullptr && caret.AnchorNode() != nullptr && caret.CaretNode()->GetParent() == &m_root &&
        caret.AnchorNode()->GetParent() == &m_root) {
        const int at = caret.CaretNode()->GetIndexInParent();
        const int anchor = caret.AnchorNode()->GetIndexInParent();
        SettleBlocks(std::min(at, anchor), std::max(at, anchor));
    }
}

void CPaginator::PlaceForLineMove(const CCaret& caret)
{
    const int index = m_root.BlockIndexOf(caret.CaretNode());
    if (index < 0)
        return;
    int first = index - 1;
    while (first > 0 && !HoldsShownCaretStop(first))
        --first;
    int last = index + 1;
    while (last < m_root.GetChildCount() - 1 && !HoldsShownCaretStop(last))
        ++last;
    SettleBlocks(first, last);
}

bool CPaginator::HoldsShownCaretStop(int block) const
{
    CEditNode* node = m_root.GetEditChild(block);
    return node != nullptr && node->IsVisible() && (node->IsCaretStop() || node->FirstCaretStop() != nullptr);
}

void CPaginator::PlaceWholePaper()
{
    FinishPagination();
    SettleAll();
}

void CPaginator::LayoutPage(int page, int vertical, const RENDER_OPTIONS& options)
{
    FinishPagination();
    m_changedAreaKnown = false;
    WALK walk(this, vertical, options);
    try {
        walk.StartPrint(page);
        int first = 0;
        int last = 0;
        BlocksOfPage(page, &first, &last);
        for (int i = std::max(first, 0); i <= last && i < m_root.GetChildCount(); ++i)
            walk.PlaceBlock(i);
    } catch (const CEditError&) {
        // A node that gave up leaves the boxes placed so far.
    }
    // The boxes printed go back to their places on the screen as they are settled, so what the
    // walk noted stays valid; unless a box had no place there yet.
    if (!walk.screenKnown)
        m_memo.reset();
}

bool CPaginator::PlaceForPrint(CEditNode* node, CEditBox* box, LAYOUT_CONTEXT* placement, int vertical)
{
    LAYOUT_CONTEXT screen;
    int screenVertical = 0;
    const bool known = box != nullptr && box->GetLatestPlacement(&screen, &screenVertical);
    if (box != nullptr) {
        box->ForgetPlacement();
        if (known)
            box->PlaceLater(screen, screenVertical);
    }
    node->Layout(placement, vertical);
    return known;
}

void CPaginator::SettleNameFields()
{
    if (!m_nameFieldsPrinted)
        return;
    m_nameFieldsPrinted = false;
    CEditNode& layer = *m_root.GetNameFieldLayer();
    try {
        for (int i = 0; i < layer.GetChildCount(); ++i) {
            CEditContainer* container = AsContainer(layer.GetEditChild(i));
            CEditBox* box = container != nullptr ? container->GetBox(0) : nullptr;
            if (box == nullptr || !box->HasPendingPlacement())
                continue;
            int vertical = 0;
            LAYOUT_CONTEXT placement = box->TakePendingPlacement(&vertical);
            PlaceBoxNow(container, box, &placement, vertical);
        }
    } catch (const CEditError&) {
        // A node that gave up stays where it was.
    }
}

void CPaginator::DrawPage(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    if (context == nullptr)
        return;
    try {
        const int page = context->page;
        if (m_root.IsPageFlagged(page)) {
            for (int i = 0; i < m_root.GetNameFieldLayer()->GetChildCount(); ++i) {
                CEditNode* nameField = m_root.GetNameFieldLayer()->GetEditChild(i);
                if (nameField == nullptr || nameField->m_page != page)
                    continue;
                DrawNameFieldsFirstBox(nameField, dc, map, *context);
            }
        }
        int first = 0;
        int last = 0;
        BlocksOfPage(page, &first, &last);
        for (int i = std::max(first, 0); i <= last && i < m_root.GetChildCount(); ++i) {
            CEditNode* child = m_root.GetEditChild(i);
            CEditContainer* container = AsContainer(child);
            if (container == nullptr || !HasBoxOnPage(container, page))
                continue;
            // The last node drawn on earlier pages, so that a labelled run continued from there
            // is not labelled again.
            CEditNode* previous = nullptr;
            for (int j = 0; j < child->GetChildCount(); ++j) {
                CEditNode* grandchild = child->GetEditChild(j);
                if (grandchild == nullptr)
                    continue;
                if (grandchild->m_page >= page)
                    break;
                previous = grandchild;
            }
            for (int b = 0; b < container->GetBoxCount(); ++b) {
                const CEditBox* box = container->GetBox(b);
                if (box == nullptr || box->m_page != page)
                    continue;
                const DRAW_FILTER filter{0, b};
                LAYOUT_CONTEXT boxContext = ChildContextOf(context);
                boxContext.drawFilter = &filter;
                boxContext.lastDrawn = previous;
                child->Draw(dc, map, &boxContext);
                previous = boxContext.lastDrawn;
            }
        }
    } catch (const CEditError&) {
        // A node that gave up leaves what was drawn so far.
    }
}

