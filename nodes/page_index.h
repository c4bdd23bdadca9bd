// CPageIndex: where each page's blocks begin and end among the root's children, as the last walk
// placed them, the rectangle each page's boxes cover and the shown blocks without boxes. Laying
// out, drawing and hit-testing one page look at that page's blocks only. The walk builds it box
// by box; a walk that resumes or meets the last one rewinds it to a mark or splices in what the
// last walk left of it.
#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CEditPrint;

class CPageIndex {
public:
    // A page's blocks, in child order; a block across a page break is in both pages.
    struct PAGE_SPAN {
        int32_t firstBlock = -1;  // -1: no block has a box on the page
        int32_t firstBox = 0;
        int32_t lastBlock = -1;
        RECT extent{};  // in document units, when the page has a block
    };
    // What the index held when the walk stood before a block on a page: enough to rewind to it.
    struct MARK {
        PAGE_SPAN span;  // of the page, as far as filled
        size_t blocksWithoutBox = 0;
        int64_t overhang = 0;
    };
    // What the last walk left of the index from a block on, kept while a walk may meet it.
    struct TAIL {
        std::vector<PAGE_SPAN> spans;
        std::vector<int32_t> blocksWithoutBox;
        int64_t overhang = 0;
    };

    explicit CPageIndex(const CEditPrint& root) : m_root(root) {}

    // --- building
    // A walk from the paper's start: nothing indexed, and the index matches no children.
    void Clear();
    // Notes a block's box placed on a page, covering the extent.
    void AddBox(int page, int block, int box, const RECT& extent);
    // Notes a shown block without boxes, which draws where no page says.
    void AddBlockWithoutBox(int block);
    // The pages the index holds: those after are dropped, missing ones added empty.
    void SetPageCount(int pages);
    // The index matches the root's children as they are now, or none.
    void Complete();
    void Invalidate() { m_childCount = -1; }

    // --- where a walk stands, and the last walk's tail
    MARK MarkAt(int page) const;
    // Puts the index back to the mark on the page: the later pages go, and the page holds what
    // the mark saw of it.
    void RewindTo(int page, const MARK& mark);
    TAIL TailFrom(int firstBlock) const;
    // After a walk met the last one on the page: the tail's shown blocks without boxes from the
    // block met on, and its pages after this one up to endPage.
    void AppendTail(const TAIL& tail, int fromBlock, int page, int endPage);
    size_t BlocksWithoutBoxCount() const { return m_blocksWithoutBox.size(); }
    int64_t Overhang() const { return m_overhang; }

    // --- reading
    // Whether the index matches the root's children.
    bool Matches() const;
    // The page the document coordinate y falls on, or the last page before it when in a gap.
    int PageAtY(int64_t y) const;
    // The range of children that may have boxes on the page: the page's span when the index
    // matches the children, else all of them.
    void BlocksOfPage(int page, int* first, int* last) const;
    // A page's sheet with the boxes on it and the room drawn around them, in document units.
    RECT PageRect(int page) const;
    // The blocks that may show in the rectangle of document units, in child order: those of the
    // pages it meets and those without boxes.
    std::vector<int> BlocksMeeting(const RECT& docRect) const;

private:
    const CEditPrint& m_root;
    // Page 1 first.
    std::vector<PAGE_SPAN> m_spans;
    std::vector<int32_t> m_blocksWithoutBox;
    // How far the boxes indexed reach beyond their page's sheet, up or down.
    int64_t m_overhang = 0;
    int m_childCount = -1;
};
