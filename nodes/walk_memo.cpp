#include "nodes/page_walk.h"

using namespace pagewalk;

void CPaginator::NoteNameFields()
{
    if (m_memo == nullptr)
        return;
    const CEditNode& layer = *m_root.GetNameFieldLayer();
    m_memo->nameFields.clear();
    for (int i = 0; i < layer.GetChildCount(); ++i) {
        CEditNode* nameField = layer.GetEditChild(i);
        const CEditContainer* container = AsContainer(nameField);
        const CEditBox* box = container != nullptr ? container->GetBox(0) : nullptr;
        const int32_t height = nameField == nullptr || !nameField->IsVisible() ? -1 : box != nullptr ? box->m_height : 0;
        m_memo->nameFields.push_back({nameField, height});
    }
}

int CPaginator::FirstNameFieldPageChanged() const
{
    // The fields stand in page order: the first that differs from what the last walk left has
    // the first page whose blocks move.
    const CEditNode& layer = *m_root.GetNameFieldLayer();
    const std::vector<WALK_MEMO::NAME_FIELD_SEEN>& seen = m_memo->nameFields;
    if (seen.size() != static_cast<size_t>(layer.GetChildCount()))
        return 1;
    const std::vector<int> pages = m_root.NameFieldPages();
    for (size_t i = 0; i < seen.size(); ++i) {
        CEditNode* nameField = layer.GetEditChild(static_cast<int>(i));
        const CEditContainer* container = AsContainer(nameField);
        const CEditBox* box = container != nullptr ? container->GetBox(0) : nullptr;
        const int32_t height = nameField == nullptr || !nameField->IsVisible() ? -1 : box != nullptr ? box->m_height : 0;
        if (seen[i].nameField != nameField || seen[i].height != height)
            return pages[i] > 0 ? pages[i] : INT32_MAX;
    }
    return INT32_MAX;
}

int CPaginator::FirstBlockReaching(int page) const
{
    // The last block the walk noted it started on an earlier page, which may run on into the page.
    const std::vector<WALK_MEMO::BLOCK_START>& starts = m_memo->starts;
    const auto after = std::partition_point(starts.begin(), starts.end(), [page](const WALK_MEMO::BLOCK_START& start) {
        return start.state.placement.page < page;
    });
    return after == starts.begin() ? 0 : (after - 1)->index;
}

CPaginator::WALK_MEMO::PAPER_INPUTS CPaginator::WALK_MEMO::InputsOf(const CEditPrint& root, int vertical,
                                                                    const RENDER_OPTIONS& options)
{
    PAPER_INPUTS inputs;
    inputs.geometry = root.m_geometry;
    inputs.margins[0] = root.m_marginLeft;
    inputs.margins[1] = root.m_marginTop;
    inputs.margins[2] = root.m_marginRight;
    inputs.margins[3] = root.m_marginBottom;
    inputs.spacings[0] = root.m_lineSpacing;
    inputs.spacings[1] = root.CharacterRecord().m_letterSpacing;
    inputs.pageGapDown = root.m_pageGapDown;
    inputs.partLayoutMode = root.m_partLayoutMode;
    inputs.vertical = vertical;
    inputs.options = options;
    for (int page = 1; page <= CEditPrint::kMaxPages; ++page)
        inputs.flaggedPages[static_cast<size_t>(page - 1)] = root.IsPageFlagged(page);
    return inputs;
}

void CPaginator::NoteChangedBlock(const CEditNode* block)
{
    // A changed block may have gained or lost a floating frame.
    if (m_framePartsKnown && (m_frameChecks.empty() || m_frameChecks.back() != block)) {
        constexpr size_t kMostChecked = 64;
        if (m_frameChecks.size() < kMostChecked)
            m_frameChecks.push_back(block);
        else
            m_framePartsKnown = false;
    }
    // Nodes marked while the root measures are measured by that walk.
    if (m_measuring || (!m_changedBlocks.empty() && m_changedBlocks.back() == block))
        return;
    // Past a few dozen blocks, comparing every block with the walk costs no more.
    constexpr size_t kMostNoted = 64;
    if (m_changedBlocks.size() >= kMostNoted) {
        m_compareAll = true;
        m_changedBlocks.clear();
    }
    if (!m_compareAll)
        m_changedBlocks.push_back(block);
}

void CPaginator::ChildrenChangedFrom(int first)
{
    m_framePartsKnown = false;
    const int added = m_root.GetChildCount() - m_childCountSeen;
    m_childCountSeen = m_root.GetChildCount();
    m_firstMovedBlock = std::min(m_firstMovedBlock, first);
    // Blocks noted that are children no more are forgotten (one being destroyed is no longer in
    // the list at its index); the others keep their indexes current.
    std::erase_if(m_changedBlocks, [this](const CEditNode* block) {
        return block->GetParent() != &m_root || m_root.GetChildAt(block->GetIndexInParent()) != block;
    });
    // Blocks added are looked at as changed ones; those known to be able to wait move with the
    // children, and those taken out are gone.
    for (int i = first; i < first + added && !m_compareAll; ++i) {
        if (const CEditNode* block = m_root.GetEditChild(i))
            NoteChangedBlock(block);
    }
    if (m_memo == nullptr || m_memo->waitingFrom < 0)
        return;
    int& waitingFrom = m_memo->waitingFrom;
    if (added >= 0 && first < waitingFrom)
        waitingFrom += added;
    else if (added < 0 && first - added <= waitingFrom)
        waitingFrom += added;
    else if (added < 0 && first < waitingFrom)
        waitingFrom = first;
}

void CPaginator::ForgetChangedBlocks()
{
    m_changedBlocks.clear();
    m_compareAll = false;
    m_firstMovedBlock = INT32_MAX;
}

int CPaginator::FirstChangedBlock() const
{
    const int reach = m_memo->Reach();
    // Only the blocks noted as changed since differ, and those from where children were added or
    // taken out on.
    if (!m_compareAll) {
        int first = std::max(0, std::min({reach, m_root.GetChildCount(), m_firstMovedBlock}));
        for (const CEditNode* block : m_changedBlocks) {
            if (block->GetParent() == &m_root)
                first = std::min(first, block->GetIndexInParent());
        }
        return first;
    }
    // A block stands as it stood when it is the same node, as visible as it was, and measuring
    // it again would keep its measure.
    const std::vector<WALK_MEMO::BLOCK_SEEN>& seen = m_memo->blocks;
    int first = 0;
    while (first < reach && first < m_root.GetChildCount() && static_cast<size_t>(first) < seen.size()) {
        const WALK_MEMO::BLOCK_SEEN& was = seen[static_cast<size_t>(first)];
        CEditNode* block = m_root.GetEditChild(first);
        if (block != was.block || block == nullptr || block->IsVisible() != was.visible)
            break;
        const CEditContainer* container = AsContainer(block);
        if (was.visible && (container != nullptr ? !container->IsMeasureCurrent() : block->HasDirtySubtree()))
            break;
        ++first;
    }
    return first;
}

void CPaginator::NoteBlockStart(WALK& walk, int index)
{
    walk.checkpointPage = walk.placement.page;
    walk.checkpointColumn = walk.placement.at.column;
    if (m_memo == nullptr)
        return;
    WALK_MEMO::BLOCK_START start;
    start.index = index;
    start.state = walk;
    start.block = index < m_root.GetChildCount() ? m_root.GetEditChild(index) : nullptr;
    start.rootWidth = m_root.m_width;
    start.rootHeight = m_root.m_height;
    start.mark = m_pageIndex.MarkAt(walk.placement.page);
    m_memo->Note(start);
}

void CPaginator::NoteBlockSeen(int index, const CEditNode* block)
{
    if (m_memo != nullptr)
        m_memo->blocks[static_cast<size_t>(index)] = {block, block != nullptr && ShownBlock(block)};
}

void CPaginator::NoteWalkEnd(WALK& walk)
{
    NoteBlockStart(walk, m_root.GetChildCount());
    if (m_memo != nullptr)
        m_memo->DropAhead();
}

int CPaginator::LastChangedBlock(int atLeast, bool nameFieldsKept) const
{
    if (m_compareAll || m_firstMovedBlock != INT32_MAX || !nameFieldsKept)
        return INT32_MAX;
    int last = atLeast;
    for (const CEditNode* block : m_changedBlocks) {
        if (block->GetParent() == &m_root)
            last = std::max(last, block->GetIndexInParent());
    }
    return last;
}

void CPaginator::KeepLastIndex(WALK& walk, int first)
{
    // The later entries were walked with the name fields' heights of their time: a walk with
    // others meets none of them, and the entries it notes are walked with its own.
    if (m_memo->nameFieldTops != m_nameFieldTops) {
        walk.meetAfter = INT32_MAX;
        m_memo->nameFieldTops = m_nameFieldTops;
        m_memo->topsFrom = first;
        return;
    }
    walk.meetAfter = std::max(walk.meetAfter, m_memo->topsFrom - 1);
    m_memo->topsFrom = std::min(m_memo->topsFrom, first);
    if (walk.meetAfter == INT32_MAX || !m_pageIndex.Matches()) {
        walk.meetAfter = INT32_MAX;
        return;
    }
    walk.lastIndex = m_pageIndex.TailFrom(first);
}

bool CPaginator::MeetLastWalk(WALK& walk, int index)
{
    if (index <= walk.meetAfter || walk.abandoned || m_indentChanged || m_memo == nullptr)
        return false;
    const int count = m_root.GetChildCount();
    std::vector<WALK_MEMO::BLOCK_START>& ahead = m_memo->ahead;
    WALK_MEMO::BLOCK_START* met = index < count ? m_memo->AheadAt(index) : nullptr;
    // The last walk must have reached the paper's end.
    if (met == nullptr || ahead.back().index != count)
        return false;
    const WALK_MEMO::BLOCK_START& at = *met;
    const int endPage = ahead.back().state.placement.page;
    const int page = std::max(walk.placement.page, 1);
    if (at.block != m_root.GetEditChild(index) || !(static_cast<const WALK_STATE&>(walk) == at.state) ||
        walk.lastIndex.spans.size() < static_cast<size_t>(endPage) || page > endPage)
        return false;

    // The walk stands where the last one stood: every later block stands as that walk left it.
    // The starts from the meeting on follow what the walk changed before it.
    const size_t from = static_cast<size_t>(met - ahead.data());
    const int64_t heightChange = int64_t(m_root.m_height) - at.rootHeight;
    const bool widthChanged = m_root.m_width != at.rootWidth;
    const int64_t withoutBoxChange = int64_t(m_pageIndex.BlocksWithoutBoxCount()) - int64_t(at.mark.blocksWithoutBox);
    const int64_t overhang = m_pageIndex.Overhang();
    // The differences are read before the starts from the one met on follow them.
    if (heightChange != 0 || withoutBoxChange != 0 || overhang > at.mark.overhang) {
        for (size_t k = from; k < ahead.size(); ++k) {
            WALK_MEMO::BLOCK_START& start = ahead[k];
            start.rootHeight = ToInt(start.rootHeight + heightChange);
            start.mark.blocksWithoutBox = static_cast<size_t>(int64_t(start.mark.blocksWithoutBox) + withoutBoxChange);
            start.mark.overhang = std::max(start.mark.overhang, overhang);
        }
    }
    if (widthChanged) {
        // Each start's width is the widest shown block before it.
        int32_t width = m_root.m_width;
        size_t k = from;
        for (int j = index; j <= count && k < ahead.size(); ++j) {
            for (; k < ahead.size() && ahead[k].index == j; ++k)
                ahead[k].rootWidth = width;
            const CEditNode* block = j < count ? m_root.GetEditChild(j) : nullptr;
            if (block != nullptr && ShownBlock(block))
                width = std::max(width, block->m_width);
        }
    }
    m_root.m_width = ahead.back().rootWidth;
    m_root.m_height = ahead.back().rootHeight;
    // The meeting's page holds the walk's blocks and then those of the last walk, which the
    // starts noted on it see as far as filled; the later pages stand as the last walk left them.
    m_pageIndex.SetPageCount(page);
    const int lastOnPage = walk.lastIndex.spans[static_cast<size_t>(page - 1)].lastBlock;
    size_t k = from;
    for (int j = index; j < count; ++j) {
        const bool noteOnPage = k < ahead.size() && ahead[k].state.placement.page == page;
        if (j > lastOnPage && !noteOnPage)
            break;
        if (noteOnPage && ahead[k].index == j)
            ahead[k++].mark.span = m_pageIndex.MarkAt(page).span;
        const CEditNode* block = m_root.GetEditChild(j);
        const CEditContainer* container = block != nullptr && ShownBlock(block) ? AsContainer(const_cast<CEditNode*>(block)) : nullptr;
        for (int b = 0; container != nullptr && b < container->GetBoxCount(); ++b) {
            const CEditBox* box = container->GetBox(b);
            if (box != nullptr && box->m_page == page)
                m_pageIndex.AddBox(page, j, b, PlacedRect(*box));
        }
    }
    m_pageIndex.AppendTail(walk.lastIndex, index, page, endPage);
    m_pageCount = endPage;
    m_pageIndex.Complete();
    m_memo->TakeAhead();
    return true;
}

void CPaginator::ResumeWalk(WALK& walk, int index)
{
    const WALK_MEMO::BLOCK_START& start = *m_memo->StartAtOrBefore(index);
    static_cast<WALK_STATE&>(walk) = start.state;
    walk.next = start.index;
    m_root.m_width = start.rootWidth;
    m_root.m_height = start.rootHeight;
    m_pageIndex.RewindTo(start.state.placement.page, start.mark);
    m_memo->ResumeAt(start.index);
}

bool CPaginator::LaterBlocksCanWait(const WALK& walk, int vertical)
{
    // Name fields are measured with the device: every one must be shown already, and stay so,
    // the last one's page reached.
    const int layerCount = m_root.GetNameFieldLayer()->GetChildCount();
    const std::vector<int> pages = m_root.NameFieldPages();
    if (!pages.empty() && walk.estimate.page < pages.back())
        return false;
    for (int i = 0; i < layerCount; ++i) {
        const CEditNode* nameField = m_root.GetNameFieldLayer()->GetEditChild(i);
        if (nameField != nullptr && nameField->m_hidden != 0)
            return false;
    }
    LAYOUT_CONTEXT context = walk.NewContext();
    context.availableWidth = walk.columnWidth;
    context.pageHeight = walk.printableHeight;
    // Known from the last look: the blocks from waitingFrom on, unless one changed since or a
    // question's indent changed; only the changed ones and those before waitingFrom are looked at.
    int lookedFrom = walk.next;
    int lookedTo = m_root.GetChildCount();
    const bool known = m_memo != nullptr && m_memo->waitingFrom >= 0 && m_memo->waitingVertical == vertical &&
                       !m_compareAll && !m_indentChanged;
    if (known) {
        lookedTo = std::min(lookedTo, std::max(m_memo->waitingFrom, lookedFrom));
        for (const CEditNode* block : m_changedBlocks) {
            const int index = block->GetParent() == &m_root ? block->GetIndexInParent() : -1;
            if (index >= lookedTo && !BlockCanWait(index, context, vertical)) {
                m_memo->waitingFrom = -1;
                return false;
            }
        }
    }
    for (int i = lookedFrom; i < lookedTo; ++i) {
        if (!BlockCanWait(i, context, vertical)) {
            if (m_memo != nullptr)
                m_memo->waitingFrom = -1;
            return false;
        }
    }
    if (m_memo != nullptr) {
        m_memo->waitingFrom = known ? std::min(m_memo->waitingFrom, lookedFrom) : lookedFrom;
        m_memo->waitingVertical = vertical;
    }
    return true;
}

bool CPaginator::BlockCanWait(int index, const LAYOUT_CONTEXT& context, int vertical) const
{
    CEditNode* child = m_root.GetEditChild(index);
    if (child == nullptr || !ShownBlock(child))
        return true;
    const CEditSentence* part = PlainPartOf(child);
    if (part == nullptr)
        return false;
    if (part->m_partKind != PART_QUESTION) {
        const int32_t* shared = m_sharedIndents.Find(QuestionKey(part));
        if (shared != nullptr && *shared != part->m_savedIndent)
            return false;
    }
    return part->RemeasuresWithoutDevice(context, vertical);
}


const CPaginator::WALK_MEMO::BLOCK_START* CPaginator::WALK_MEMO::StartAtOrBefore(int index) const
{
    const auto after = std::upper_bound(starts.begin(), starts.end(), index,
                                        [](int at, const BLOCK_START& start) { return at < start.index; });
    return after == starts.begin() ? nullptr : &*(after - 1);
}

void CPaginator::WALK_MEMO::ResumeAt(int index)
{
    const auto from = std::lower_bound(starts.begin(), starts.end(), index,
                                       [](const BLOCK_START& start, int at) { return start.index < at; });
    ahead.assign(std::make_move_iterator(from), std::make_move_iterator(starts.end()));
    aheadFrom = 0;
    starts.erase(from, starts.end());
}

void CPaginator::WALK_MEMO::Note(const BLOCK_START& start)
{
    while (!starts.empty() && starts.back().index >= start.index)
        starts.pop_back();
    starts.push_back(start);
    while (aheadFrom < ahead.size() && ahead[aheadFrom].index <= start.index)
        ++aheadFrom;
}

CPaginator::WALK_MEMO::BLOCK_START* CPaginator::WALK_MEMO::AheadAt(int index)
{
    while (aheadFrom < ahead.size() && ahead[aheadFrom].index < index)
        ++aheadFrom;
    return aheadFrom < ahead.size() && ahead[aheadFrom].index == index ? &ahead[aheadFrom] : nullptr;
}

void CPaginator::WALK_MEMO::TakeAhead()
{
    while (!starts.empty() && aheadFrom < ahead.size() && starts.back().index >= ahead[aheadFrom].index)
        starts.pop_back();
    starts.insert(starts.end(), ahead.begin() + static_cast<std::ptrdiff_t>(aheadFrom), ahead.end());
    DropAhead();
}

void CPaginator::WALK_MEMO::DropAhead()
{
    ahead.clear();
    aheadFrom = 0;
}
