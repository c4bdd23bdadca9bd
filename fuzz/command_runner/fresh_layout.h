// The layout of a paper from nothing, and where the paper on screen differs from it. A paper's
// layout must be a function of the paper alone: whatever steps brought the paper to what it holds,
// its pages, blocks, boxes and name fields stand where a layout of the same paper, never measured
// before, puts them. The paper from nothing is a copy made through the node archive with every
// measure the copy carried forgotten (sizes, places, the containers' boxes and lines, what the
// layout decides of the number labels and name fields), laid out whole under the same page
// geometry and drawing options, as an open lays out a paper just read.
#pragma once

#include "nodes/render_options.h"
#include "platform/win_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDC;
class CEditNode;
class CEditPrint;

// Where a block (a child of the root) or a name field stands: its hidden flag and, when shown,
// its page and rectangle, with those of each of its layout boxes.
struct PLACED_BOX {
    int page = 0;
    RECT rect{};
    bool operator==(const PLACED_BOX& other) const
    {
        return page == other.page && rect.left == other.rect.left && rect.top == other.rect.top &&
               rect.right == other.rect.right && rect.bottom == other.rect.bottom;
    }
};
struct PLACED_BLOCK {
    uint32_t kind = 0;
    int hidden = 0;
    PLACED_BOX place;
    std::vector<PLACED_BOX> boxes;
};
struct PAPER_LAYOUT {
    int pages = 0;
    std::vector<PLACED_BLOCK> blocks;
    std::vector<PLACED_BLOCK> nameFields;
};

// The paper's layout as it stands, every block placed first (as whoever reads the whole paper's
// positions places it).
PAPER_LAYOUT DescribeLayout(CEditPrint& root);

// A copy of the paper that was never measured: the root's blocks, its name fields and what the
// pagination reads of the root (geometry, margins, spacings, part layout, page flags). Null when
// the archive refuses the paper.
std::unique_ptr<CEditPrint> CopyNeverMeasured(CEditPrint& root);
// The copy's bytes through the archive with the root's own values: two papers with the same
// bytes lay out alike.
std::vector<uint8_t> PaperBytes(CEditPrint& copy);

// Lays the paper out whole on the measuring context, at 100 % and 96 dpi as the view measures,
// with the drawing options given.
void LayOutWhole(CEditPrint& root, CDC* measuringDc, const RENDER_OPTIONS& options);

// Where two layouts first part: what differs, named without numbers (the same way of failing is
// the same text), and the details with both places; an empty `what` when they agree to the unit.
struct LAYOUT_DIFFERENCE {
    std::string what;
    std::string detail;
};
LAYOUT_DIFFERENCE LayoutDifference(const PAPER_LAYOUT& shown, const PAPER_LAYOUT& fresh);

// Remembers the layout from nothing of the last paper asked for, so that steps that leave the
// paper as it was (caret keys, clicks, scrolling) are compared without laying it out again.
class CFreshLayouts {
public:
    // The layout from nothing of the paper; false when the archive refuses it.
    bool LayoutOf(CEditPrint& root, CDC* measuringDc, const RENDER_OPTIONS& options, PAPER_LAYOUT* layout);

private:
    std::vector<uint8_t> m_bytes;
    RENDER_OPTIONS m_options{};
    PAPER_LAYOUT m_layout;
    bool m_known = false;
};
