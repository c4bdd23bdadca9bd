/*
 * Keeps, page by page, the first and last root child with a box on that page and the rectangle
 * those boxes cover, so that drawing and hit-testing look only at the blocks near a page or
 * rectangle. A walk calls Clear, then AddBox and AddBlockWithoutBox as it places, then
 * SetPageCount and Complete. Until Complete the stored child count stays -1, Matches fails and
 * readers fall back to all children. A resumed walk rewinds to a MARK, and a walk that meets the
 * last one splices in pages from a TAIL.
 */
#include "nodes/page_index.h"

#include "nodes/edit_print.h"
#include "nodes/page_walk.h"

#include <algorithm>

using namespace pagewalk;

void CPageIndex::Clear()
{
    // -1 never equals a child count, so BlocksOfPage gives every child until Complete runs.
    m_childCount = -1;
    m_spans.clear();
    m_blocksWithoutBox.clear();
    m_overhang = 0;
}

void CPageIndex::AddBox(int page, int block, int box, const RECT& extent)
{
    // Pages count from 1, so a box on page 0 or below is not indexed.
    if (page < 1)
        return;
    if (m_spans.size() < static_cast<size_t>(page))
        m_spans.resize(static_cast<size_t>(page));
    PAGE_SPAN& span = m_spans[static_cast<size_t>(page - 1)];
    // The page's first box fixes where its blocks begin; each later box only widens the extent and
    // moves lastBlock on.
    if (span.firstBlock < 0) {
        span.firstBlock = block;
        span.firstBox = box;
        span.extent = extent;
    } else {
        span.extent.left = std::min(span.extent.left, extent.left);
        span.extent.top = std::min(span.extent.top, extent.top);
        span.extent.right = std::max(span.extent.right, extent.right);
        span.extent.bottom = std::max(span.extent.bottom, extent.bottom);
    }
    span.lastBlock = block;
    const int64_t height = m_root.m_geometry.height;
    // Page tops step by sheet height plus the gap, with a gap above page 1 too: height 1000 and
    // gap 50 put page 2 at 1000 + 100 = 1100. The overhang keeps the farthest any box reaches
    // above its page's top or below its foot, and BlocksMeeting widens its search by it.
    const int64_t pageTop = (static_cast<int64_t>(page) - 1) * height + static_cast<int64_t>(page) * m_root.m_pageGapDown;
    m_overhang = std::max({m_overhang, pageTop - extent.top, int64_t(extent.bottom) - (pageTop + height)});
}

void CPageIndex::AddBlockWithoutBox(int block)
{
    m_blocksWithoutBox.push_back(block);
}

void CPageIndex::SetPageCount(int pages)
{
    // A negative count gives an empty index.
    m_spans.resize(static_cast<size_t>(std::max(pages, 0)));
}

void CPageIndex::Complete()
{
    m_childCount = m_root.GetChildCount();
}

CPageIndex::MARK CPageIndex::MarkAt(int page) const
{
    MARK mark;
    mark.blocksWithoutBox = m_blocksWithoutBox.size();
    mark.overhang = m_overhang;
    if (page >= 1 && m_spans.size() >= static_cast<size_t>(page))
        mark.span = m_spans[static_cast<size_t>(page - 1)];
    return mark;
}

void CPageIndex::RewindTo(int page, const MARK& mark)
{
    m_overhang = mark.overhang;
    // The min keeps resize from padding the list with zero entries when it holds fewer than the
    // mark counted.
    m_blocksWithoutBox.resize(std::min(m_blocksWithoutBox.size(), mark.blocksWithoutBox));
    // The rewound index matches no children until the walk completes again.
    m_childCount = -1;
    page = std::max(page, 1);
    // Pages after the mark's page are dropped, and that page gets its span as far as the mark saw
    // it.
    m_spans.resize(static_cast<size_t>(page));
    m_spans[static_cast<size_t>(page - 1)] = mark.span;
}

CPageIndex::TAIL CPageIndex::TailFrom(int firstBlock) const
{
    TAIL tail;
    tail.spans = m_spans;
    tail.overhang = m_overhang;
    // lower_bound needs the list ascending, which holds when blocks are added in child order.
    const auto from = std::lower_bound(m_blocksWithoutBox.begin(), m_blocksWithoutBox.end(), firstBlock);
    tail.blocksWithoutBox.assign(from, m_blocksWithoutBox.end());
    return tail;
}

void CPageIndex::AppendTail(const TAIL& tail, int fromBlock, int page, int endPage)
{
    for (int32_t block : tail.blocksWithoutBox) {
        if (block >= fromBlock)
            m_blocksWithoutBox.push_back(block);
    }
    // tail.spans holds page 1 at index 0, so [page, endPage) covers the tail's pages page + 1 to
    // endPage; both bounds must lie within the tail.
    m_spans.insert(m_spans.end(), tail.spans.begin() + page, tail.spans.begin() + endPage);
    m_overhang = std::max(m_overhang, tail.overhang);
}

bool CPageIndex::Matches() const
{
    return m_childCount == m_root.GetChildCount();
}

int CPageIndex::PageAtY(int64_t y) const
{
    const int64_t pitch = std::max<int64_t>(1, static_cast<int64_t>(m_root.m_geometry.height) + m_root.m_pageGapDown);
    // The pitch is one page plus its gap. Adding a page height before dividing gives each gap to
    // the page above it: with height 1000 and gap 50, y 1099 gives 2099 / 1050 = 1 and y 1100
    // gives 2. Results below 1 become page 1.
    const int64_t page = (y + m_root.m_geometry.height) / pitch;
    return ToInt(std::max<int64_t>(1, page));
}

void CPageIndex::BlocksOfPage(int page, int* first, int* last) const
{
    *first = 0;
    *last = m_root.GetChildCount() - 1;
    if (!Matches())
        return;
    // A matching index without such a page gives the empty range 0 to -1.
    if (page < 1 || static_cast<size_t>(page) > m_spans.size()) {
        *last = -1;
        return;
    }
    const PAGE_SPAN& span = m_spans[static_cast<size_t>(page - 1)];
    *first = span.firstBlock;
    *last = span.lastBlock;
}

RECT CPageIndex::PageRect(int page) const
{
    const int64_t top =
        (static_cast<int64_t>(page) - 1) * m_root.m_geometry.height + static_cast<int64_t>(page) * m_root.m_pageGapDown;
    int64_t left = 0;
    int64_t right = static_cast<int64_t>(m_root.m_pageGapAcross) + m_root.m_geometry.width + CEditPrint::kExtentMargin;
    int64_t upper = top;
    int64_t lower = top + m_root.m_geometry.height;
    // The page must lie between 1 and the number of pages held.
    const PAGE_SPAN& span = m_spans[static_cast<size_t>(page - 1)];
    if (span.firstBlock >= 0) {
        left = std::min<int64_t>(left, span.extent.left);
        right = std::max<int64_t>(right, span.extent.right);
        upper = std::min<int64_t>(upper, span.extent.top);
        lower = std::max<int64_t>(lower, span.extent.bottom);
    }
    // kDrawingMargin leaves room for the labels and decorations a block draws outside its boxes.
    return RECT{ToInt(left - kDrawingMargin), ToInt(upper - kDrawingMargin), ToInt(right + kDrawingMargin),
                ToInt(lower + kDrawingMargin)};
}

std::vector<int> CPageIndex::BlocksMeeting(const RECT& docRect) const
{
    std::vector<int> blocks(m_blocksWithoutBox.begin(), m_blocksWithoutBox.end());
    // Only the pages near the rectangle can meet it: as near as the farthest that a page's boxes
    // reach beyond its sheet.
    const int64_t reach = m_overhang + kDrawingMargin;
    // Widening by the reach finds pages whose boxes overhang into the rectangle. The range runs
    // one page past the page at the bottom, so a bottom lying in a gap, which PageAtY gives to the
    // page above, still reaches the page below.
    const size_t firstPage = static_cast<size_t>(PageAtY(int64_t(docRect.top) - reach));
    const size_t lastPage = std::min(m_spans.size(), static_cast<size_t>(PageAtY(int64_t(docRect.bottom) + reach)) + 1);
    for (size_t p = firstPage - 1; p < lastPage; ++p) {
        const PAGE_SPAN& span = m_spans[p];
        if (span.firstBlock < 0)
            continue;
        const RECT page = PageRect(static_cast<int>(p) + 1);
        if (page.left < docRect.right && docRect.left < page.right && page.top < docRect.bottom &&
            docRect.top < page.bottom) {
            for (int i = span.firstBlock; i <= span.lastBlock; ++i)
                blocks.push_back(i);
        }
    }
    // A block across a page break sits in two spans, and the blocks without boxes were put in
    // first, so the list is sorted and duplicates removed.
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    return blocks;
}
