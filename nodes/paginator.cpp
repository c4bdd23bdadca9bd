#include "nodes/paginator.h"

#include "nodes/caret.h"
#include "nodes/display_map.h"
#include "nodes/edit_error.h"
#include "nodes/page_walk.h"

#include <utility>

using namespace pagewalk;

CPaginator::CPaginator(CEditPrint& root) : m_root(root), m_pageIndex(root) {}

CPaginator::~CPaginator() = default;

void CPaginator::Paginate(const PAGINATION_REQUEST& request)
{
    SettleNameFields();
    if (request.printPage > 0) {
        LayoutPage(request.printPage, request.vertical, request.options);
        return;
    }
    if (request.caret == nullptr) {
        RelayoutAfterEdit(request);
        return;
    }
    // The walk goes on through the blocks of the caret and its anchor, which are shown next.
    PAGINATION_REQUEST throughCaret = request;
    const int caretBlock =
        std::max(m_root.BlockIndexOf(request.caret->CaretNode()), m_root.BlockIndexOf(request.caret->AnchorNode()));
    throughCaret.throughBlock = std::max(request.throughBlock, caretBlock + 1);
    RelayoutAfterEdit(throughCaret);
    PlaceAroundCaret(*request.caret);
}

int CPaginator::PageCount()
{
    FinishPagination();
    return m_pageCount;
}

void CPaginator::RelayoutAfterEdit(const PAGINATION_REQUEST& request)
{
    CDC* dc = request.dc;
    CDisplayMap* map = request.map;
    const int vertical = request.vertical;
    // A walk left waiting is given up: what it noted reaches its next block, no further, and a
    // walk that stopped at the paper's end without finishing leaves no end to meet.
    if (m_pendingWalk != nullptr && m_memo != nullptr) {
        m_memo->DropAhead();
        if (m_pendingWalk->next >= m_pendingChildCount && !m_memo->starts.empty() &&
            m_memo->starts.back().index >= m_pendingChildCount)
            m_memo->starts.pop_back();
    }
    m_pendingWalk.reset();
    m_indentChanged = false;
    // Whatever way the walk ends, the changes noted so far are taken in by it; a change of the
    // page count moves the sheets and the extent on screen.
    struct FORGET_NOTES {
        CPaginator* paginator;
        int pages;
        ~FORGET_NOTES()
        {
            paginator->ForgetChangedBlocks();
            if (paginator->m_pageCount != pages)
                paginator->m_changedAreaKnown = false;
        }
    } forgetNotes{this, m_pageCount};
    // The name fields changed since the last walk are measured anew and laid out in their places;
    // one whose height changed moves the blocks of its page and after, which the walk then
    // reaches anew (see FirstNameFieldPageChanged).
    CEditNode& layer = *m_root.GetNameFieldLayer();
    layer.m_dirty = 0;
    layer.ClearDirtyBelow();
    std::vector<CEditNode*> changedNameFields;
    for (int i = 0; i < layer.GetChildCount(); ++i) {
        CEditNode* nameField = layer.GetEditChild(i);
        if (nameField != nullptr && (nameField->m_dirty != 0 || nameField->MayHaveDirtyBelow()))
            changedNameFields.push_back(nameField);
    }
    bool whole = false;
    {
        MEASURING_SCOPE measuring(m_measuring);
        LAZY_SCOPE lazy(m_placingLazily);
        auto walk = std::make_unique<WALK>(this, vertical, request.options);
        walk->dc = dc;
        walk->map = map;
        // However the walk ends, what it leaves of the name fields is noted for the next one, and
        // each changed field stands in its place.
        auto leaveNameFields = [&] {
            NoteNameFields();
            PlaceNameFieldsInPlace(changedNameFields, vertical, request.options);
        };
        try {
            walk->StartEstimate();
            // The blocks before the first that changed stand as the last walk left them.
            const WALK_MEMO::PAPER_INPUTS inputs =
                WALK_MEMO::InputsOf(m_root, map != nullptr ? map->IsVertical() : 0, request.options);
            const bool memoHolds = m_memo != nullptr && m_memo->inputs == inputs;
            const int nameFieldPage = memoHolds ? FirstNameFieldPageChanged() : 1;
            const int changedFrom = memoHolds ? std::min(FirstChangedBlock(), FirstBlockReaching(nameFieldPage)) : 0;
            // The walk resumes where the last one noted where it stood, at or before the first
            // block that changed; it may meet the last walk past the changed blocks alone.
            const WALK_MEMO::BLOCK_START* resume = changedFrom > 0 ? m_memo->StartAtOrBefore(changedFrom) : nullptr;
            const int first = resume != nullptr ? resume->index : 0;
            if (memoHolds) {
                walk->meetAfter =
                    LastChangedBlock(changedFrom, changedNameFields.empty() && nameFieldPage == INT32_MAX);
                KeepLastIndex(*walk, first);
            }
            if (first > 0) {
                ResumeWalk(*walk, first);
            } else {
                // The first block changed: the walk starts anew; what is known of the later
                // blocks holds while the paper's inputs do.
                if (!memoHolds) {
                    m_memo = std::make_unique<WALK_MEMO>();
                    m_memo->inputs = inputs;
                    m_memo->nameFieldTops = m_nameFieldTops;
                }
                m_memo->ResumeAt(0);
                walk->StartPlacement();
            }
            WALK_LIMITS limits;
            limits.mayWait = true;
            // Past the blocks asked for and the first that changed, which the walk resumed before.
            limits.throughBlock = std::max(request.throughBlock, changedFrom);
            limits.throughPage = request.throughPage;
            limits.vertical = map != nullptr ? map->IsVertical() : 0;
            limits.drawsAnew = true;
            switch (WalkOn(*walk, limits)) {
            case WalkStop::kMet:
                HandOnIndents(first, walk->next);  // the block met
                EndWalk();
                leaveNameFields();
                return;
            case WalkStop::kWaits:
            case WalkStop::kPaused:
                HandOnIndents(first, walk->next);
                walk->map = nullptr;
                walk->dc = nullptr;
                m_pendingVertical = limits.vertical;
                m_pendingChildCount = m_root.GetChildCount();
                m_pendingWalk = std::move(walk);
                LeaveWaiting();
                leaveNameFields();
                return;
            case WalkStop::kEnd:
                walk->FinishEstimate();
                HandOnIndents(first, m_root.GetChildCount());
                NoteWalkEnd(*walk);
                walk->FinishPlacement();
                EndWalk();
                UpdateFrameParts();
                leaveNameFields();
                break;
            case WalkStop::kAbandoned:
                break;
            }
        } catch (const CEditError&) {
            whole = true;
        }
        if (whole || walk->abandoned) {
            EndWalk();
            m_memo.reset();
            m_changedAreaKnown = false;
        }
    }
    if (whole) {
        m_changedAreaKnown = false;
        Measure(dc, map, request.options);
        LayoutLazily(vertical, request.options);
    }
}

CPaginator::WalkStop CPaginator::WalkOn(WALK& walk, const WALK_LIMITS& limits)
{
    const int count = m_root.GetChildCount();
    int64_t left = limits.blocks;
    bool mayWait = limits.mayWait;
    if (m_memo != nullptr && m_memo->blocks.size() < static_cast<size_t>(count))
        m_memo->blocks.resize(static_cast<size_t>(count));
    while (walk.next < count) {
        const int i = walk.next;
        CEditNode* block = m_root.GetEditChild(i);
        if (block == nullptr || !ShownBlock(block)) {
            // A hidden block takes no room: the walk only passes it, handing a part its question's
            // indent for when it is shown.
            walk.BeginBlock(walk.estimate, block, false);
            walk.BeginBlock(walk.placement, block, true);
            HandOnIndent(block);
            NoteBlockSeen(i, block);
            ++m_blocksWalked;
            walk.next = i + 1;
            if (--left <= 0 && walk.next < count)
                return WalkStop::kPaused;
            continue;
        }
        const bool changed = block->m_dirty != 0 || block->MayHaveDirtyBelow();
        // Where a column or page starts and around the blocks that changed, the walk may meet the
        // last one and notes where it stands; a block between those only moves on.
        if (walk.AtCheckpoint(i, changed)) {
            if (MeetLastWalk(walk, i))
                return WalkStop::kMet;
            NoteBlockStart(walk, i);
        }
        walk.afterChange = changed;
        NoteBlockSeen(i, block);
        ++m_blocksWalked;
        // A block drawn anew is one that changed or was placed elsewhere: what it covered before
        // and what it covers now.
        const bool drawn = limits.drawsAnew;
        const RECT before = drawn ? DrawnExtent(block) : RECT{};
        m_placedAnew = false;
        walk.WalkShownBlock(i, block);
        if (drawn && (changed || m_placedAnew)) {
            // A block without boxes draws where no extent says.
            const CEditContainer* container = AsContainer(block);
            if (container == nullptr || container->GetBoxCount() == 0)
                m_changedAreaKnown = false;
            Unite(&m_changedArea, before);
            Unite(&m_changedArea, DrawnExtent(block));
        }
        walk.next = i + 1;
        if (walk.abandoned)
            return WalkStop::kAbandoned;
        if (mayWait && i >= limits.throughBlock && walk.placement.page > limits.throughPage) {
            // Looked at once: the later blocks wait when none of them needs the device.
            mayWait = false;
            if (LaterBlocksCanWait(walk, limits.vertical))
                return WalkStop::kWaits;
        }
        if (--left <= 0 && walk.next < count)
            return WalkStop::kPaused;
    }
    return WalkStop::kEnd;
}

void CPaginator::LeaveWaiting()
{
    WALK& walk = *m_pendingWalk;
    NoteBlockStart(walk, walk.next);
    m_pageIndex.SetPageCount(walk.placement.page);
    m_pageCount = std::max(m_pageCount, walk.placement.page);
    m_pageIndex.Complete();
}

void CPaginator::EndWalk()
{
    m_pendingWalk.reset();
    m_sharedIndents.Clear();
}

bool CPaginator::TakeChangedArea(RECT* area)
{
    *area = std::exchange(m_changedArea, RECT{});
    return std::exchange(m_changedAreaKnown, true);
}

void CPaginator::FinishPagination()
{
    while (ContinuePagination(INT64_MAX)) {
    }
}

bool CPaginator::ContinuePagination()
{
    return ContinuePagination(kBlocksPerIdleTurn);
}

bool CPaginator::ContinuePagination(int64_t blocks)
{
    if (m_pendingWalk == nullptr)
        return false;
    WALK& walk = *m_pendingWalk;
    // Children added or taken out since: the next layout walks the paper anew.
    // Blocks changed since cannot be measured here: the index waits for the next layout too.
    if (m_pendingChildCount != m_root.GetChildCount() || !LaterBlocksCanWait(walk, m_pendingVertical)) {
        EndWalk();
        m_pageIndex.Invalidate();
        m_memo.reset();
        return false;
    }
    MEASURING_SCOPE measuring(m_measuring);
    LAZY_SCOPE lazy(m_placingLazily);
    CDisplayMap map;
    map.SetVertical(m_pendingVertical);
    walk.map = &map;
    const int first = walk.next;
    // Blocks changed since the walk was left waiting come before where it may meet the last one,
    // and so does the block it noted as it stopped.
    walk.meetAfter = std::max(walk.meetAfter, LastChangedBlock(first, true));
    try {
        WALK_LIMITS limits;
        limits.blocks = blocks;
        const WalkStop stop = WalkOn(walk, limits);
        walk.map = nullptr;
        switch (stop) {
        case WalkStop::kMet:
            HandOnIndents(first, walk.next);
            EndWalk();
            NoteNameFields();
            return false;
        case WalkStop::kWaits:
        case WalkStop::kPaused:
            HandOnIndents(first, walk.next);
            LeaveWaiting();
            return true;
        case WalkStop::kEnd:
            walk.FinishEstimate();
            HandOnIndents(first, m_root.GetChildCount());
            NoteWalkEnd(walk);
            walk.FinishPlacement();
            EndWalk();
            UpdateFrameParts();
            NoteNameFields();
            return false;
        case WalkStop::kAbandoned:
            break;
        }
        EndWalk();
        m_pageIndex.Invalidate();
        m_memo.reset();
    } catch (const CEditError&) {
        // A node that gave up leaves the boxes placed so far.
        EndWalk();
        m_memo.reset();
    }
    return false;
}

RECT CPaginator::DrawnExtent(CEditNode* node)
{
    // The block's extent in document units: its own rectangle, its boxes and its part label,
    // those that were ever laid out.
    RECT extent = node->m_rcLayout;
    if (const CEditContainer* container = AsContainer(node)) {
        for (int b = 0; b < container->GetBoxCount(); ++b) {
            if (const CEditBox* box = container->GetBox(b))
                Unite(&extent, PlacedRect(*box));
        }
    }
    if (const auto* part = dynamic_cast<const CEditSentence*>(node))
        Unite(&extent, part->m_label.m_rcLayout);
    return RECT{ToInt(int64_t(extent.left) - kDrawingMargin), ToInt(int64_t(extent.top) - kDrawingMargin),
                ToInt(int64_t(extent.right) + kDrawingMargin), ToInt(int64_t(extent.bottom) + kDrawingMargin)};
}


void CPaginator::UpdateFrameParts()
{
    auto holdsFrame = [](const CEditNode* block) {
        const CEditSentence* part = PlainPartOf(const_cast<CEditNode*>(block));
        return part != nullptr && part->HasFrameChild();
    };
    if (!m_framePartsKnown) {
        m_frameParts.clear();
        for (int i = 0; i < m_root.GetChildCount(); ++i) {
            if (holdsFrame(m_root.GetEditChild(i)))
                m_frameParts.push_back(m_root.GetEditChild(i));
        }
        m_framePartsKnown = true;
    } else {
        // Every block noted is still a child: a change of the children forgets the lists.
        for (const CEditNode* block : m_frameChecks) {
            std::erase(m_frameParts, block);
            if (holdsFrame(block))
                m_frameParts.push_back(block);
        }
    }
    m_frameChecks.clear();
}

CEditNode* CPaginator::FindEmptyFloat()
{
    UpdateFrameParts();
    CEditNode* found = nullptr;
    int foundIndex = -1;
    for (const CEditNode* part : m_frameParts) {
        const int index = part->GetIndexInParent();
        if (index <= foundIndex)
            continue;
        for (int j = 0; j < part->GetChildCount(); ++j) {
            CEditNode* child = part->GetEditChild(j);
            if (child != nullptr && child->IsKind(EditKind::kFloat) && child->GetChildCount() < 2) {
                found = child;
                foundIndex = index;
                break;
            }
        }
    }
    return found;
}


bool CPaginator::HasPageIndex() const
{
    return m_pageIndex.Matches();
}

int CPaginator::PageAtY(int64_t y) const
{
    return m_pageIndex.PageAtY(y);
}

void CPaginator::BlocksOfPage(int page, int* first, int* last)
{
    if (m_pendingWalk != nullptr && page >= m_pendingWalk->placement.page)
        FinishPagination();
    m_pageIndex.BlocksOfPage(page, first, last);
}

std::vector<int> CPaginator::BlocksMeeting(const RECT& docRect)
{
    // A rectangle that reaches the pages still to be paginated has them paginated first.
    if (m_pendingWalk != nullptr) {
        const RECT pending = m_pageIndex.PageRect(m_pendingWalk->placement.page);
        if (docRect.bottom > pending.top)
            FinishPagination();
    }
    return m_pageIndex.BlocksMeeting(docRect);
}
