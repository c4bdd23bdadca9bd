#include "nodes/page_walk.h"

#include "nodes/display_map.h"
#include "nodes/edit_error.h"
#include "nodes/question_parts.h"

#include <utility>

using namespace pagewalk;

void CPaginator::WALK::StartEstimate()
{
    root->m_width = printableWidth;
    root->m_height = 0;
    if (root->GetNameFieldTemplate() != nullptr)
        MeasureNameField(root->GetNameFieldTemplate());
    // Each page's name field is expected to take its own height at the page's top, measured as
    // shown even while it is hidden, a field of a page the paper does not reach: the room the
    // lines running on into its page take does not hang on how far an earlier walk reached.
    const CEditNode& layer = *root->GetNameFieldLayer();
    const std::vector<int> pages = root->NameFieldPages();
    std::vector<int32_t>& tops = paginator->m_nameFieldTops;
    tops.clear();
    for (int i = 0; i < layer.GetChildCount(); ++i) {
        CEditNode* nameField = layer.GetEditChild(i);
        const int page = pages[static_cast<size_t>(i)];
        if (nameField == nullptr || page == 0)
            continue;
        tops.resize(static_cast<size_t>(page), 0);
        tops[static_cast<size_t>(page - 1)] = MeasureNameFieldAsShown(nameField);
    }
    estimate = PAGE_CURSOR{};
    if (root->IsPageFlagged(1))
        TakeNameField(estimate, false);
    paginator->m_sharedIndents.Clear();
    paginator->m_handOnNeeded = false;
}

void CPaginator::WALK::MeasureNameField(CEditNode* nameField)
{
    LAYOUT_CONTEXT context = NewContext();
    context.availableWidth = printableWidth;
    context.fullWidth = printableWidth;
    context.columnWidth = printableWidth;
    context.remainingHeight = printableHeight;
    context.pageHeight = printableHeight;
    context.page = 1;
    context.column = 1;
    nameField->Measure(dc, map, &context);
}

int32_t CPaginator::WALK::MeasureNameFieldAsShown(CEditNode* nameField)
{
    const int32_t hidden = nameField->m_hidden;
    nameField->m_hidden = 0;
    MeasureNameField(nameField);
    nameField->m_hidden = hidden;
    const CEditContainer* container = AsContainer(nameField);
    const CEditBox* box = container != nullptr ? container->GetBox(0) : nullptr;
    return box != nullptr ? box->m_height : 0;
}

void CPaginator::WALK::EstimateBlock(int index)
{
    CEditNode* child = root->GetEditChild(index);
    BeginBlock(estimate, child, false);
    if (child == nullptr || !ShownBlock(child))
        return;
    EstimateBoxes(child, MeasureShownBlock(child));
}

CEditContainer* CPaginator::WALK::MeasureShownBlock(CEditNode* child)
{
    // The context where the estimate stands: the block is measured with one, and a block split
    // into boxes is looked at with another as it was before the measuring.
    auto contextHere = [this] {
        LAYOUT_CONTEXT context = NewContext();
        context.availableWidth = columnWidth;
        context.fullWidth = printableWidth;
        context.remainingHeight = printableHeight;
        context.page = estimate.page;
        context.columnWidth = columnWidth;
        context.pageHeight = printableHeight;
        context.column = estimate.at.column + 1;
        context.originY = ToInt(estimate.at.Used());
        context.runFont = runFont;
        return context;
    };
    const COLUMNS_AHEAD furtherRoom(this, estimate.page, estimate.at.column);
    LAYOUT_CONTEXT measured = contextHere();
    paginator->MeasureBlock(child, dc, map, &measured, &furtherRoom);
    CEditContainer* container = AsContainer(child);
    if (container != nullptr && container->GetBoxCount() > 1)
        KeepNarrowBlockWhole(child, contextHere());
    root->m_width = std::max(root->m_width, child->m_width);
    root->m_height = ToInt(static_cast<int64_t>(root->m_height) + child->m_height);
    return container;
}

void CPaginator::WALK::EstimateBoxes(CEditNode* child, const CEditContainer* container)
{
    for (int b = 0; container != nullptr && b < container->GetBoxCount(); ++b) {
        const CEditBox* box = container->GetBox(b);
        if (box == nullptr)
            continue;
        MakeRoomFor(estimate, *box, IsPageBreakBlock(child), b + 1 < container->GetBoxCount(), false);
        estimate.at.Placed(*box);
        estimate.at.columnHoldsBlock = true;
    }
    EndBlock(estimate, child);
}

void CPaginator::WALK::WalkShownBlock(int index, CEditNode* child)
{
    // Before most blocks the estimate and the placement stand alike, and a block of one box that
    // starts no page moves both alike: one move of the cursor serves both.
    if (!(estimate == placement) || estimate.breakDue || IsPageBreakBlock(child)) {
        EstimateBlock(index);
        if (!abandoned)
            PlaceBlock(index);
        return;
    }
    estimate.hiddenAfterBreak = false;
    placement.hiddenAfterBreak = false;
    CEditContainer* container = MeasureShownBlock(child);
    CEditBox* box = container != nullptr && container->GetBoxCount() == 1 ? container->GetBox(0) : nullptr;
    const int page = estimate.page;
    if (box != nullptr) {
        MakeRoomFor(estimate, *box, false, false, false);
        if (estimate.page == page) {
            placement.at = estimate.at;
            estimate.at.Placed(*box);
            estimate.at.columnHoldsBlock = true;
            Place(child, box, 0, false);
            paginator->m_pageIndex.AddBox(placement.page, index, 0, PlacedRect(*box));
            return;
        }
        // A page started: the placement starts it its own way, laying out its name field.
        estimate.at.Placed(*box);
        estimate.at.columnHoldsBlock = true;
    } else {
        EstimateBoxes(child, container);
    }
    PlaceBoxes(index, child, container);
}

void CPaginator::WALK::KeepNarrowBlockWhole(CEditNode* child, const LAYOUT_CONTEXT& context)
{
    const CEditContainer* container = AsContainer(child);
    if (container == nullptr || container->GetBoxCount() < 2 || child->m_width >= columnWidth ||
        IsPageBreakBlock(child) || !estimate.at.columnHoldsBlock)
        return;
    int64_t height = 0;
    for (int b = 0; b < container->GetBoxCount(); ++b)
        if (const CEditBox* box = container->GetBox(b))
            height += box->m_height;
    const COLUMNS_AHEAD nextColumns(this, estimate.page, estimate.at.column + 1);
    const int32_t room = nextColumns.RoomAhead(0);
    if (height > room)
        return;
    LAYOUT_CONTEXT atNextColumn = context;
    atNextColumn.originY = ToInt(int64_t(printableHeight) - room);
    paginator->MeasureBlock(child, dc, map, &atNextColumn, &nextColumns);
    if (container->GetBoxCount() > 1) {
        // Lines set otherwise at the column's top: the block runs on from where it stands.
        LAYOUT_CONTEXT here = context;
        const COLUMNS_AHEAD furtherRoom(this, estimate.page, estimate.at.column);
        paginator->MeasureBlock(child, dc, map, &here, &furtherRoom);
    }
}

void CPaginator::WALK::FinishEstimate()
{
    // Every page the estimate reached showed its name field as it reached it; the fields of pages
    // the paper no longer reaches stay, but hidden.
    paginator->m_estimatedPageCount = estimate.page;
    CEditNode& layer = *root->GetNameFieldLayer();
    const std::vector<int> pages = root->NameFieldPages();
    for (int i = 0; i < layer.GetChildCount(); ++i) {
        CEditNode* nameField = layer.GetEditChild(i);
        const int page = pages[static_cast<size_t>(i)];
        if (nameField != nullptr && (page == 0 || page > estimate.page))
            nameField->m_hidden = 2;
    }
}

void CPaginator::Measure(CDC* dc, CDisplayMap* map, const RENDER_OPTIONS& options)
{
    m_changedAreaKnown = false;
    m_pendingWalk.reset();
    m_memo.reset();
    ForgetChangedBlocks();
    MEASURING_SCOPE measuring(m_measuring);
    // Paragraph after paragraph sets its characters in the same few fonts: one run font serves
    // them all, for this call alone.
    CRunFont runFont;
    try {
        WALK walk(this, 0, options);
        walk.dc = dc;
        walk.map = map;
        walk.runFont = &runFont;
        walk.StartEstimate();
        for (int i = 0; i < m_root.GetChildCount(); ++i)
            walk.EstimateBlock(i);
        walk.FinishEstimate();
        m_handOnNeeded = true;
        HandOnIndents(0, m_root.GetChildCount());
    } catch (const CEditError&) {
        // A node that gave up leaves the estimate as far as it got.
    }
    m_sharedIndents.Clear();
}

void CPaginator::HandOnIndents(int first, int end)
{
    // Parts measured before their question text, or not measured, take its indent for the next
    // measuring, as when each question text hands it on as it is measured. The walk hands it on
    // as it passes them where it can: here only when a part came before its question text.
    if (!std::exchange(m_handOnNeeded, false))
        return;
    for (int i = first; i < end; ++i) {
        if (CEditSentence* part = PlainPartOf(m_root.GetEditChild(i))) {
            if (const int32_t* shared = m_sharedIndents.Find(QuestionKey(part)))
                part->m_savedIndent = *shared;
        }
    }
}

void CPaginator::MeasureQuestionTextAhead(const CEditSentence* part, CDC* dc, CDisplayMap* map,
                                          const LAYOUT_CONTEXT& context)
{
    // Only where each question's parts stand together may one stand before its text. Question
    // texts stand in the order of their numbers: the search ends at the first one numbered past
    // the part's, a few blocks on where the part stands after its text.
    if (m_root.m_partLayoutMode != kInterleaved)
        return;
    const int64_t key = QuestionKey(part);
    for (int i = part->GetIndexInParent() + 1; i < m_root.GetChildCount(); ++i) {
        CEditSentence* next = PlainPartOf(m_root.GetEditChild(i));
        if (next == nullptr || next->m_partKind != PART_QUESTION || QuestionKey(next) < key)
            continue;
        if (QuestionKey(next) > key)
            return;
        // Its own place comes later in the walk: measured here with the part's room, it splits its
        // lines anew there.
        if (next->RemeasuresWithoutDevice(context, map != nullptr ? map->IsVertical() : 0)) {
            m_sharedIndents.Set(key, next->m_savedIndent);
        } else if (dc != nullptr) {
            // Measured here, a changed text no longer looks changed where the walk reaches it:
            // the repaint takes the whole view.
            if (next->m_dirty != 0 || next->MayHaveDirtyBelow())
                m_changedAreaKnown = false;
            LAYOUT_CONTEXT ahead = context;
            MeasureBlock(next, dc, map, &ahead, nullptr);
        }
        return;
    }
}

void CPaginator::TakeIndentOfQuestionTextBefore(const CEditSentence* part)
{
    // Question texts stand in the order of their numbers: the search ends at one numbered below.
    const int64_t key = QuestionKey(part);
    for (int i = part->GetIndexInParent() - 1; i >= 0; --i) {
        const CEditSentence* text = PlainPartOf(m_root.GetEditChild(i));
        if (text == nullptr || text->m_partKind != PART_QUESTION || QuestionKey(text) > key)
            continue;
        if (QuestionKey(text) == key)
            m_sharedIndents.Set(key, text->m_savedIndent);
        return;
    }
}

void CPaginator::HandOnIndent(CEditNode* block)
{
    CEditSentence* part = PlainPartOf(block);
    if (part == nullptr || part->m_partKind == PART_QUESTION)
        return;
    if (const int32_t* shared = m_sharedIndents.Find(QuestionKey(part)))
        part->m_savedIndent = *shared;
    else
        m_handOnNeeded = true;
}

void CPaginator::MeasureBlock(CEditNode* child, CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context,
                              const IFurtherRoom* furtherRoom)
{
    CEditSentence* part = PlainPartOf(child);
    PAGINATION_INPUTS inputs;
    inputs.furtherRoom = furtherRoom;
    if (part != nullptr && part->m_partKind != PART_QUESTION) {
        if (m_sharedIndents.Find(QuestionKey(part)) == nullptr)
            MeasureQuestionTextAhead(part, dc, map, *context);
        if (m_sharedIndents.Find(QuestionKey(part)) == nullptr)
            TakeIndentOfQuestionTextBefore(part);
        const int32_t* shared = m_sharedIndents.Find(QuestionKey(part));
        inputs.hasSharedIndent = shared != nullptr;
        inputs.sharedIndent = shared != nullptr ? *shared : 0;
        m_handOnNeeded = m_handOnNeeded || shared == nullptr;
    }
    context->pagination = &inputs;
    const int32_t indentBefore = part != nullptr ? part->m_savedIndent : 0;
    child->Measure(dc, map, context);
    context->pagination = nullptr;
    if (part != nullptr && part->m_partKind == PART_QUESTION) {
        m_sharedIndents.Set(QuestionKey(part), part->m_savedIndent);
        m_indentChanged = m_indentChanged || part->m_savedIndent != indentBefore;
    }
}

