/*
 * Measures, lines up and draws the children of a container node, and gives hit tests and margins
 * over them. Measure gives each child its own context, lets consecutive characters share one
 * CRunFont, builds lines into layout boxes, and keeps the inputs so that an unchanged container
 * can skip a later measure. Layout then walks the children box by box and line by line, placing
 * each one after the line start of its governing line break and beside any floating frame. Draw
 * relies on the rectangles and line indices that Layout stored. It draws backgrounds, then
 * children (plain characters batched into text runs), then decoration runs and label runs.
 * CEditEdit skips layout and drawing when it has no children.
 */
#include "nodes/edit_container.h"

#include "base/gdi_cache.h"
#include "nodes/display_map.h"
#include "nodes/edit_char.h"
#include "nodes/first_line_layout.h"
#include "nodes/line_hits.h"
#include "nodes/run_decorations.h"

#include <algorithm>
#include <span>
#include <vector>

namespace {

// The text colour set before the hatch-pattern fills of character backgrounds.
constexpr COLORREF kBlack = 0x000000;
// A background colour equal to this is treated as no background, so no rectangle is painted for
// it.
constexpr COLORREF kNoBackground = 0xFFFFFF;

}  // namespace

// ---------------------------------------------------------------------------------------------
// CEditContainer

IMPLEMENT_SERIAL(CEditContainer, CEditNode, 1)

CEditContainer::CEditContainer() = default;

CEditContainer::CEditContainer(EDIT_NODE_KIND kind) : CEditNode(kind) {}

CEditContainer::~CEditContainer() = default;

// An index out of range gives null instead of failing: with two boxes, index 3 or -1 gives
// nullptr.
CEditBox* CEditContainer::GetBox(int index) const
{
    if (index < 0 || index >= GetBoxCount())
        return nullptr;
    return m_boxes[static_cast<size_t>(index)].get();
}

// A negative index is ignored. A larger index grows the list with empty slots: setting index 2 on
// an empty list makes three slots, the first two null. A box already at the index is replaced and
// released by its unique_ptr.
void CEditContainer::SetBoxAtGrow(int index, std::unique_ptr<CEditBox> box)
{
    if (index < 0)
        return;
    if (index >= GetBoxCount())
        m_boxes.resize(static_cast<size_t>(index) + 1);
    m_boxes[static_cast<size_t>(index)] = std::move(box);
}

// The full width is set to the available width, and the parent's line and letter spacing carry
// down so that children measure with the same spacing as their container.
LAYOUT_CONTEXT CEditContainer::ChildMeasureContext(const LAYOUT_CONTEXT& parent, int available, int remaining)
{
    LAYOUT_CONTEXT context = ChildContextOf(&parent);
    context.availableWidth = available;
    context.fullWidth = available;
    context.remainingHeight = remaining;
    context.lineSpacing = parent.lineSpacing;
    context.letterSpacing = parent.letterSpacing;
    return context;
}

// The origin, ascent and axis of the line a child sits on, with the parent's page and spacing, so
// the child can align to the line's baseline.
LAYOUT_CONTEXT CEditContainer::RowContext(const LAYOUT_CONTEXT& parent, int x, int y, int ascent, int axis)
{
    LAYOUT_CONTEXT context = ChildContextOf(&parent);
    context.page = parent.page;
    context.originX = x;
    context.originY = y;
    context.rowAscent = ascent;
    context.rowAxis = axis;
    context.lineSpacing = parent.lineSpacing;
    context.letterSpacing = parent.letterSpacing;
    return context;
}

// Null children and children without the edit-node bit are passed over; the result is null if none
// qualifies.
CEditNode* CEditContainer::GetFirstInner()
{
    for (int i = 0; i < GetChildCount(); ++i) {
        CEditNode* child = GetEditChild(i);
        if (child != nullptr && child->HasKindFlags(EditKind::kEditNodeBit))
            return child;
    }
    return nullptr;
}

// The search includes the child itself, so a line break passed in is returned as is. A child not
// found among the children gives null.
CEditNode* CEditContainer::FindLineBreakFrom(CEditNode* child)
{
    const int start = IndexOfChild(child);
    if (start < 0)
        return nullptr;
    for (int i = start; i < GetChildCount(); ++i) {
        CEditNode* node = GetEditChild(i);
        if (IsLineBreak(node))
            return node;
    }
    return nullptr;
}

// Remembers the last break found, so that calls made in child order share one search. With a break
// at index 7, calls from children 2 and 5 reuse it, and a call from child 8 searches again.
CEditNode* CLineBreakCursor::From(CEditNode* child)
{
    const int index = m_container->IndexOfChild(child);
    if (index < 0)
        return nullptr;
    // The cached break is reused only when the query lies at or before it and its slot still holds
    // that node. A null result forces a new search on every later call.
    if (m_found == nullptr || index > m_foundIndex || m_container->GetEditChild(m_foundIndex) != m_found) {
        m_found = m_container->FindLineBreakFrom(child);
        m_foundIndex = m_container->IndexOfChild(m_found);
    }
    return m_found;
}

CEditNode* CEditContainer::GetFirstLineBreak()
{
    for (int i = 0; i < GetChildCount(); ++i) {
        CEditNode* node = GetEditChild(i);
        if (IsLineBreak(node))
            return node;
    }
    return nullptr;
}

// A null pointer skips that margin, so callers may ask for only some of them.
void CEditContainer::GetMargins(int* left, int* top, int* right, int* bottom) const
{
    if (left != nullptr)
        *left = m_marginLeft;
    if (top != nullptr)
        *top = m_marginTop;
    if (right != nullptr)
        *right = m_marginRight;
    if (bottom != nullptr)
        *bottom = m_marginBottom;
}

void CEditContainer::SetMargins(int left, int top, int right, int bottom)
{
    m_marginLeft = left;
    m_marginTop = top;
    m_marginRight = right;
    m_marginBottom = bottom;
}

// Only direct children are tested, against their half-open layout rectangles; the first one in
// child order wins. `after` is 1 past the midpoint: with left 100 and right 140, x 121 gives 1 and
// x 120 gives 0.
CEditNode* CEditContainer::ChildAtPoint(int x, int y, int* after)
{
    for (int i = 0; i < GetChildCount(); ++i) {
        CEditNode* child = GetEditChild(i);
        if (child == nullptr || !child->IsVisible())
            continue;
        const RECT& r = child->m_rcLayout;
        if (r.left <= x && x < r.right && r.top <= y && y < r.bottom) {
            if (after != nullptr)
                *after = x > r.left + (r.right - r.left) / 2 ? 1 : 0;
            return child;
        }
    }
    return nullptr;
}

// Each visible child runs its own hit test, so nested nodes answer for themselves. The first
// non-null answer in child order is returned.
CEditNode* CEditContainer::HitTest(int x, int y, int* after)
{
    for (int i = 0; i < GetChildCount(); ++i) {
        CEditNode* child = GetEditChild(i);
        if (child == nullptr || !child->IsVisible())
            continue;
        if (CEditNode* hit = child->HitTest(x, y, after))
            return hit;
    }
    return nullptr;
}

// The break leaves only the line loop. A hit in a later box therefore replaces an earlier box's
// answer, while within one box the first line that hits wins.
CEditNode* CEditContainer::ChildFirstHitTest(int x, int y, int* after)
{
    if (CEditNode* hit = HitTestChildren(x, y, after))
        return hit;
    // A later layout box's line wins over an earlier one's.
    CEditNode* answer = nullptr;
    for (int b = 0; b < GetBoxCount(); ++b) {
        const CEditBox* box = GetBox(b);
        if (box == nullptr)
            continue;
        for (int l = 0; l < box->GetLineCount(); ++l) {
            const EDIT_LINE line = box->GetLine(l);
            if (CEditNode* hit = HitBesideLineEnds(line, GetEditChild(line.m_first), GetEditChild(line.m_last), x, y, after,
                                                   line.m_rcLayout.left, line.m_rcLayout.right)) {
                answer = hit;
                break;
            }
        }
    }
    return answer;
}

namespace {

// Leaves whose classes mark their changes through MarkDirty: characters, line breaks and
// question-number labels.
bool IsTrackedLeaf(const CEditNode* node)
{
    // Only childless nodes of the four kinds listed count; any node with children is not tracked.
    if (node == nullptr || node->GetChildCount() != 0)
        return false;
    const uint32_t kind = static_cast<uint32_t>(node->GetKind());
    return kind == EditKind::kChar || kind == EditKind::kCR || kind == EditKind::kDmonno || kind == EditKind::kMonno;
}

}  // namespace

// The last measure holds only if the container is clean, was measured with equal inputs and has
// boxes. The remaining height must also lie in the recorded half-open range [low, high). Each room
// ahead recorded then must still match; without a furtherRoom, every entry is compared with the
// page height.
bool CEditContainer::KeepsMeasure(const MEASURE_INPUTS& inputs, int remaining, const IFurtherRoom* furtherRoom) const
{
    if (!m_measured || m_dirty != 0 || !(inputs == m_measuredWith) || remaining < m_remainingLow ||
        remaining >= m_remainingHigh || m_boxes.empty())
        return false;
    for (size_t k = 0; k < m_roomsAhead.size(); ++k) {
        const int ahead = static_cast<int>(k) + 1;
        if ((furtherRoom != nullptr ? furtherRoom->RoomAhead(ahead) : inputs.pageHeight) != m_roomsAhead[k])
            return false;
    }
    // Every change below marks this container's hint on its way up to the root.
    return !MayHaveDirtyBelow();
}

// No remaining-height or room checks are made. A floating frame child always forces a new measure,
// since its placement depends on the room it finds.
bool CEditContainer::KeepsChildMeasure(const MEASURE_INPUTS& inputs) const
{
    if (!m_measured || m_dirty != 0 || !(inputs == m_measuredWith) || m_boxes.empty() || HasFrameChild())
        return false;
    return !MayHaveDirtyBelow();
}

// When the children were measured anew, this checks again whether every child is a tracked leaf,
// stopping at the first that is not. It also stores the height range and rooms that KeepsMeasure
// later compares against.
void CEditContainer::RememberMeasure(const MEASURE_INPUTS& inputs, const LINES_BUILT& built, bool childrenKept)
{
    if (!childrenKept) {
        m_leavesTracked = true;
        for (int i = 0; i < GetChildCount() && m_leavesTracked; ++i)
            m_leavesTracked = IsTrackedLeaf(GetEditChild(i));
    }
    ClearDirtyBelow();
    m_measured = true;
    m_measuredWith = inputs;
    m_remainingLow = built.remainingLow;
    m_remainingHigh = built.remainingHigh;
    m_roomsAhead = built.roomsAhead;
}

// Any change to the children drops the kept measure and sets the frame answer back to unknown
// (-1).
void CEditContainer::ChildrenChanged()
{
    CEditNode::ChildrenChanged();
    m_measured = false;
    m_frameChild = -1;
}

// Lazily computed: -1 is unknown, 0 none, 1 some. BuildLines also sets it as a by-product of
// building lines.
bool CEditContainer::HasFrameChild() const
{
    if (m_frameChild < 0) {
        m_frameChild = 0;
        for (int i = 0; i < GetChildCount() && m_frameChild == 0; ++i)
            m_frameChild = IsFloatingFrame(GetEditChild(i)) ? 1 : 0;
    }
    return m_frameChild != 0;
}

// A container never moves as a box, whatever the arguments.
bool CEditContainer::MoveBox(int, int, int, int)
{
    return false;
}

void CEditContainer::ForgetPlacement()
{
    for (const auto& box : m_boxes) {
        if (box != nullptr)
            box->ForgetPlacement();
    }
}

// The shortcut is tried only when a context is given, and taken only for a visible container.
// Otherwise the old measure is cleared before anything else, so a hidden container or one without
// a context stays unmeasured.
void CEditContainer::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    MEASURE_INPUTS inputs;
    if (context != nullptr) {
        inputs.available = context->availableWidth;
        inputs.lineSpacing = context->lineSpacing;
        inputs.letterSpacing = context->letterSpacing;
        inputs.vertical = map != nullptr ? map->IsVertical() : 0;
        inputs.wideText = context->options.wideTextOut;
        if (KeepsMeasure(inputs, context->remainingHeight) && IsVisible())
            return;
    }
    m_measured = false;
    ClearMeasure();
    if (!IsVisible() || context == nullptr)
        return;

    const int available = context->availableWidth;
    // Characters of the same records share one font, made at the first of them.
    std::optional<CRunFont> runFont;
    // Every child gets a fresh context. The CRunFont is created at the first character only, in
    // the mode where a character keeps the run font only with the very records it was made for.
    for (int i = 0; i < GetChildCount(); ++i) {
        CEditNode* child = GetEditChild(i);
        if (child == nullptr)
            continue;
        LAYOUT_CONTEXT childContext = ChildMeasureContext(*context, available, context->remainingHeight);
        if (IsCharacter(child)) {
            if (!runFont)
                runFont.emplace(CRunFont::Sharing::kSameRecordsOnly);
            runFont->Give(child, &childContext);
        }
        child->Measure(dc, map, &childContext);
    }

    LINE_SETTINGS settings;
    settings.available = available;
    settings.wrapsAtWidth = WrapsAtItsWidth();
    settings.lineSpacing = context->lineSpacing;
    const LINES_BUILT built = BuildLines(settings);
    // Beside a side frame the container is at least as wide as the available width, since the
    // maxima below only widen it.
    if (built.sideFloat)
        m_width = available;

    // The container is as wide as its widest line, as high as its lines or the frame beside them.
    const CEditBox* box = GetBox(0);
    // Only the first box's lines set the width, ascent and axis; the height is that box's height.
    if (box != nullptr) {
        for (int l = 0; l < box->GetLineCount(); ++l) {
            const EDIT_LINE line = box->GetLine(l);
            m_width = std::max(m_width, line.m_width);
            m_ascent = std::max(m_ascent, line.m_ascent);
            m_axis = std::max(m_axis, line.m_axis);
        }
        m_height = box->m_height;
    }
    // The axis is at least half the height: with height 600 and line axes of 250, it becomes 300.
    m_axis = std::max(m_height / 2, m_axis);
    // A positive line spacing raises ascent and axis by the same amount by which Layout lowers
    // each child.
    if (context->lineSpacing > 0) {
        m_ascent += context->lineSpacing;
        m_axis += context->lineSpacing;
    }
    m_dirty = 0;
    RememberMeasure(inputs, built);
}

// Null children are passed to the builder as they are. New boxes fill the slots from index 0,
// replacing what the slots held.
CEditContainer::LINES_BUILT CEditContainer::BuildLines(const LINE_SETTINGS& settings)
{
    std::vector<CEditNode*> children;
    children.reserve(static_cast<size_t>(GetChildCount()));
    for (int i = 0; i < GetChildCount(); ++i)
        children.push_back(GetEditChild(i));
    CLineBuilder builder(settings);
    builder.Build(children);
    // Every child passed through the lines: whether a frame is among them is known.
    m_frameChild = builder.HasFrame() ? 1 : 0;
    std::vector<std::unique_ptr<CEditBox>> boxes = builder.TakeBoxes();
    for (size_t b = 0; b < boxes.size(); ++b)
        SetBoxAtGrow(static_cast<int>(b), std::move(boxes[b]));
    return LINES_BUILT{builder.Indent(), builder.HasSideFloat(), builder.RemainingLow(), builder.RemainingHigh(),
                       builder.RoomsAhead()};
}

// A single box's lines are read through a span into the box's own storage. DeleteBoxes must
// therefore wait until Resplit has finished, or the span would point into freed lines.
CEditContainer::LINES_BUILT CEditContainer::ResplitLines(const LINE_SETTINGS& settings, int indent)
{
    // The lines as they stand: those of a block of one box are read where they are, the boxes go
    // only once the builder has put them into new ones.
    std::vector<EDIT_LINE> gathered;
    std::span<const EDIT_LINE> lines;
    CEditBox* only = GetBoxCount() == 1 ? GetBox(0) : nullptr;
    if (only != nullptr && only->GetLineCount() > 0) {
        lines = std::span<const EDIT_LINE>(only->LineAt(0), static_cast<size_t>(only->GetLineCount()));
    } else {
        size_t count = 0;
        for (int b = 0; b < GetBoxCount(); ++b)
            count += GetBox(b) != nullptr ? static_cast<size_t>(GetBox(b)->GetLineCount()) : 0;
        gathered.reserve(count);
        for (int b = 0; b < GetBoxCount(); ++b) {
            CEditBox* box = GetBox(b);
            for (int l = 0; box != nullptr && l < box->GetLineCount(); ++l)
                gathered.push_back(*box->LineAt(l));
        }
        lines = gathered;
    }
    // The children are read where the lines reach them, most lines keeping theirs.
    CLineBuilder builder(settings);
    builder.Resplit(*this, lines, indent);
    DeleteBoxes();
    std::vector<std::unique_ptr<CEditBox>> boxes = builder.TakeBoxes();
    for (size_t b = 0; b < boxes.size(); ++b)
        SetBoxAtGrow(static_cast<int>(b), std::move(boxes[b]));
    // The indent is passed through unchanged, and no side float is reported from a resplit.
    return LINES_BUILT{indent, false, builder.RemainingLow(), builder.RemainingHigh(), builder.RoomsAhead()};
}

// The rectangle comes from the origin and the measured size. When the box for context->boxIndex is
// missing or empty, nothing else is placed.
void CEditContainer::Layout(LAYOUT_CONTEXT* context, int vertical)
{
    if (!IsVisible() || context == nullptr)
        return;
    const int originX = context->originX;
    const int originY = context->originY;
    m_rcLayout = RECT{originX, originY, originX + m_width, originY + m_height};
    m_rcHit = m_rcLayout;

    CEditBox* box = GetBox(context->boxIndex);
    if (box == nullptr || box->GetLineCount() == 0)
        return;
    int lineIndex = 0;
    EDIT_LINE* line = box->LineAt(0);
    int y = originY;
    // A frame beside the text narrows the lines down to its bottom, as in the measuring.
    int floatWidth = 0;
    int floatBottom = 0;
    int floatSide = FLOAT_NONE;
    // The frame width counts only while y, taken from the origin, is above the frame's bottom.
    // With a frame 400 high at y 0, a line at y 200 loses 300 of width and a line at y 400 loses
    // none.
    auto beside = [&] { return y - originY < floatBottom ? floatWidth : 0; };
    // The start of a line, moved by the alignment of the line break that governs it within the
    // room beside a frame.
    auto lineStart = [&](CEditNode* lineBreak) {
        const int frame = beside();
        return originX + PlaceLine(AlignmentOf(lineBreak), *line, m_width - frame, frame, false).start;
    };
    // Advances y by the finished line's height. It returns false once LineAt gives no line, and
    // the layout then stops.
    auto nextLine = [&] {
        y += line->m_height;
        line = box->LineAt(++lineIndex);
        return line != nullptr;
    };

    const int lineSpacing = context->lineSpacing;
    CLineBreakCursor lineBreaks(this);
    int x = lineStart(GetFirstLineBreak());
    int position = 0;
    for (int i = 0; i < GetChildCount(); ++i) {
        CEditNode* child = GetEditChild(i);
        // Children are assumed ordered by box index: earlier boxes are skipped, and the first
        // child of a later box ends this box's walk.
        if (child == nullptr || child->m_boxIndex < context->boxIndex)
            continue;
        if (child->m_boxIndex > context->boxIndex)
            break;
        // Left and right frames sit at the container's edges; any other frame starts where its
        // line break aligns the line. Only side frames narrow the following lines.
        if (IsFloatingFrame(child)) {
            // A frame ends the line that holds anything before it, as the measuring did.
            if (position > 0) {
                if (!nextLine())
                    return;
                position = 0;
            }
            const int side = FloatSideOf(child);
            const int frameX = side == FLOAT_LEFT    ? originX
                               : side == FLOAT_RIGHT ? originX + m_width - child->m_width
                                                     : lineStart(lineBreaks.From(child));
            if (side == FLOAT_LEFT || side == FLOAT_RIGHT) {
                floatSide = side;
                floatWidth = child->m_width;
                floatBottom = std::max(floatBottom, y - originY + child->m_height);
            }
            LAYOUT_CONTEXT frameContext = RowContext(*context, frameX, y, context->rowAscent, context->rowAxis);
            child->Layout(&frameContext, vertical);
            x = lineStart(lineBreaks.From(child));
            continue;
        }
        // A line is full when its child count is reached, so the next child starts the next line
        // at that line's aligned start.
        if (position >= line->m_count) {
            if (!nextLine())
                return;
            x = lineStart(lineBreaks.From(child));
            position = 0;
        }
        // A left frame pushes children right by its width while they are beside it. A right frame
        // only narrows the room that lineStart aligns within.
        const int childX = x + (floatSide == FLOAT_LEFT ? beside() : 0);
        LAYOUT_CONTEXT childContext =
            RowContext(*context, childX, y + (lineSpacing > 0 ? lineSpacing : 0), line->m_ascent, line->m_axis);
        child->Layout(&childContext, vertical);
        child->m_page = context->page;
        // The hit rectangle spans the whole line height, so a point above or below a short glyph
        // still finds it.
        child->m_rcHit = RECT{childX, y, childX + child->m_width, y + line->m_height};
        child->m_lineIndex = lineIndex;
        child->m_indexInLine = position;
        // The line's own rectangle is set from its first child's position and the line's measured
        // width.
        if (position == 0)
            line->m_rcLayout = RECT{childX, y, childX + line->m_width, y + line->m_height};
        x += child->m_width;
        ++position;
    }
}

void CEditContainer::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    if (!IsVisible() || dc == nullptr || map == nullptr)
        return;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextAlign(TA_BASELINE);

    // With a filter, only children of the filter's box whose hit rectangle ends by inkRight are
    // drawn. CLineReach further drops what lies beyond its cell, column or page foot.
    const DRAW_FILTER* filter = context != nullptr ? context->drawFilter : nullptr;
    // Nothing a line runs on with past its cell's or column's edge, nor what a name field holds
    // past its page's foot.
    CLineReach reach(*this, dc->IsPrinting() != 0);
    std::vector<CEditNode*> drawn;
    drawn.reserve(static_cast<size_t>(std::max(0, GetChildCount())));
    for (int i = 0; i < GetChildCount(); ++i) {
        CEditNode* child = GetEditChild(i);
        if (child != nullptr &&
            (filter == nullptr || (child->m_boxIndex == filter->boxIndex && child->m_rcHit.right <= filter->inkRight)) &&
            reach.Holds(*child))
            drawn.push_back(child);
    }
    // On screen, what lies wholly outside a selected clip is left out: lines beside it, and the
    // characters and formulas of a line before or after it. A decoration run that reaches into
    // the clip is drawn whole, from its own first to its own last node. Labels go by the whole list.
    const std::vector<size_t> inClip = ChildrenInClip(dc, map, drawn);
    // Every child in the clip (always so in print) needs no list of its own.
    std::vector<CEditNode*> narrowed;
    // A separate list is built only when the clip dropped something; otherwise the full list is
    // used.
    if (inClip.size() != drawn.size()) {
        narrowed.reserve(inClip.size());
        for (size_t index : inClip)
            narrowed.push_back(drawn[index]);
    }
    const std::vector<CEditNode*>& seen = inClip.size() == drawn.size() ? drawn : narrowed;

    DrawBackgrounds(dc, map, seen);
    const RENDER_OPTIONS& options = OptionsOf(context);
    DrawChildren(dc, map, options, seen);
    // Decoration and label runs get the full list, so that a run reaching into the clip is drawn
    // to its ends outside it.
    DrawDecorationRuns(dc, map, options, drawn, inClip);
    // A labelled run that continues one labelled on an earlier page is not labelled again.
    const CEditNode* earlier = filter != nullptr && context != nullptr ? context->lastDrawn : nullptr;
    // The first label run is left out when the node drawn last before (on an earlier page) was
    // labelled.
    DrawLabelRuns(dc, map, options, drawn, earlier != nullptr && earlier->Numbering().m_renbanType != RenbanType::kNone);

    // Only filtered drawing, page by page, records the last node for the next call.
    if (filter != nullptr && context != nullptr && !drawn.empty())
        context->lastDrawn = drawn.back();
}

// Every index is kept when printing, when no clip is selected, or when the clip box is not a
// simple rectangle.
std::vector<size_t> CEditContainer::ChildrenInClip(CDC* dc, CDisplayMap* map, const std::vector<CEditNode*>& drawn)
{
    std::vector<size_t> inClip;
    inClip.reserve(drawn.size());
    // Only a clip that the painting selected narrows what is drawn: a printer draws one page box
    // by box, and what it draws lies on the page.
    RECT clip{};
    if (dc->IsPrinting() || !dc->IsClipped() || dc->GetClipBox(&clip) != SIMPLEREGION) {
        for (size_t i = 0; i < drawn.size(); ++i)
            inClip.push_back(i);
        return inClip;
    }
    // The clip in document units: y across the lines and x along them, in both writing
    // directions (the map turns a vertical paper).
    POINT corners[2] = {{clip.left, clip.top}, {clip.right, clip.bottom}};
    int64_t left = INT64_MAX;
    int64_t right = INT64_MIN;
    int64_t top = INT64_MAX;
    int64_t bottom = INT64_MIN;
    // Both corners are converted and then ordered by min and max, since a turned vertical map may
    // swap or reverse the axes.
    for (POINT& corner : corners) {
        map->DeviceToDoc(&corner);
        left = std::min<int64_t>(left, corner.x);
        right = std::max<int64_t>(right, corner.x);
        top = std::min<int64_t>(top, corner.y);
        bottom = std::max<int64_t>(bottom, corner.y);
    }
    // Room for what a node draws beyond its box: underlines, labels and marks across the line,
    // and along it the overhang of a slanted glyph, which grows with the glyph.
    constexpr int64_t kMargin = 500;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const CEditNode* child = drawn[i];
        const bool character = IsCharacter(child);
        // Other nodes (frames, tables, ruby, objects) may draw outside their line and stay.
        if (!character && !IsFormulaNode(child)) {
            inClip.push_back(i);
            continue;
        }
        const RECT& hit = child->m_rcHit;
        const RECT& own = child->m_rcLayout;
        // A character answers for its line's height, a formula for its own box as well.
        const int64_t nodeTop = character ? hit.top : std::min(hit.top, own.top);
        const int64_t nodeBottom = character ? hit.bottom : std::max(hit.bottom, own.bottom);
        // Across the line the clip is widened by the fixed margin of 500 on both sides.
        if (nodeBottom < top - kMargin || bottom + kMargin < nodeTop)
            continue;
        int64_t nodeLeft = std::min(hit.left, own.left);
        int64_t nodeRight = std::max(hit.right, own.right);
        // The room up to the next node of the line belongs to this one: a run decoration spans it.
        if (i + 1 < drawn.size()) {
            const CEditNode* next = drawn[i + 1];
            if (next->m_boxIndex == child->m_boxIndex && next->m_lineIndex == child->m_lineIndex &&
                next->m_indexInLine == child->m_indexInLine + 1)
                nodeRight = std::max<int64_t>(nodeRight, next->m_rcHit.left);
        }
        const int64_t along = kMargin + (nodeBottom - nodeTop);
        if (nodeRight < left - along || right + along < nodeLeft)
            continue;
        inClip.push_back(i);
    }
    return inClip;
}

// White counts as no background; each other colour is painted as a filled rectangle in that
// colour. The previous pen, brush and raster mode are restored after each one.
void CEditContainer::DrawBackgrounds(CDC* dc, CDisplayMap* map, const std::vector<CEditNode*>& drawn)
{
    for (CEditNode* child : drawn) {
        if (!IsCharacter(child) || child->BorderRecord().m_backgroundColor == kNoBackground)
            continue;
        RECT rect = child->m_rcLayout;
        map->DocToDeviceRect(&rect);
        const HPEN previousPen = dc->SelectObject(GetSolidPen(child->BorderRecord().m_backgroundColor));
        const HBRUSH previousBrush = dc->SelectObject(GetSolidBrush(child->BorderRecord().m_backgroundColor));
        const int previousRop = dc->SetROP2(R2_COPYPEN);
        dc->Rectangle(&rect);
        dc->SetROP2(previousRop);
        dc->SelectObject(previousBrush);
        dc->SelectObject(previousPen);
    }

    dc->SetTextColor(kBlack);
    for (CEditNode* child : drawn) {
        // Only patterns from kHorizontal to kDiagCross are filled, with the brush at the pattern's
        // value minus one.
        if (!IsCharacter(child) || child->BorderRecord().m_backgroundPattern < HatchPattern::kHorizontal || child->BorderRecord().m_backgroundPattern > HatchPattern::kDiagCross)
            continue;
        RECT rect = child->m_rcLayout;
        map->DocToDeviceRect(&rect);
        dc->FillRect(&rect, GetPatternBrush(child->BorderRecord().m_backgroundPattern - 1));
    }
}

// The device font is made again only when a character's run style differs from the run start's.
// The first font replaced on the context is kept and selected back at the end.
void CEditContainer::DrawChildren(CDC* dc, CDisplayMap* map, const RENDER_OPTIONS& options, const std::vector<CEditNode*>& drawn)
{
    // Consecutive characters of one run style share one device font, and plain characters of
    // one line and colour go out in one text call.
    CFont runFont;
    HFONT previousFont;
    bool fontSelected = false;
    const CEditNode* runStart = nullptr;
    for (size_t i = 0; i < drawn.size(); ++i) {
        CEditNode* child = drawn[i];
        LAYOUT_CONTEXT childContext;
        childContext.options = options;
        const auto* character = IsCharacter(child) ? dynamic_cast<CEditChar*>(child) : nullptr;
        // A node that is not a character ends the run, so the next character makes its own font.
        if (character == nullptr) {
            runStart = nullptr;
        } else if (runStart == nullptr || !child->SameRunStyle(runStart)) {
            CFont next;
            if (character->CreateDeviceFont(map, &next)) {
                // The new font is selected before the old run font is deleted, so the handle being
                // deleted is never the selected one.
                const HFONT replaced = dc->SelectObject(HFONT(next));
                if (!fontSelected) {
                    previousFont = replaced;
                    fontSelected = true;
                }
                runFont.DeleteObject();
                runFont.Attach(next.Detach());
                runStart = child;
            } else {
                runStart = nullptr;
            }
        }
        // Characters that join the text run are drawn in one call, and the loop goes on after
        // them. For plain characters a, b, c followed by d in another colour, i=0 gives end=3, one
        // run of three, and the next pass starts at d.
        if (runStart != nullptr) {
            size_t end = i + 1;
            // A character that joins the run has the run's style (the child has it already).
            while (end < drawn.size() && CEditChar::JoinsTextRun(options, child, drawn[end - 1], drawn[end]))
                ++end;
            if (end > i + 1) {
                CEditChar::DrawTextRun(dc, map, options, std::span<CEditNode* const>(drawn).subspan(i, end - i));
                i = end - 1;
                continue;
            }
            childContext.font = runFont;
        }
        child->Draw(dc, map, &childContext);
    }
    if (fontSelected)
        dc->SelectObject(previousFont);
}

void CEditContainer::DrawDecorationRuns(CDC* dc, CDisplayMap* map, const RENDER_OPTIONS& options,
                                        const std::vector<CEditNode*>& drawn, const std::vector<size_t>& inClip)
{
    struct RUN_DECORATION {
        int (*style)(const CEditNode&);
        int (*width)(const CEditNode&);
        void (CEditContainer::*draw)(CDC*, CDisplayMap*, const RENDER_OPTIONS&, CEditNode*, CEditNode*);
    };
    static constexpr RUN_DECORATION kDecorations[] = {
        {[](const CEditNode& n) { return n.CharacterRecord().m_underlineStyle; },
         [](const CEditNode& n) { return n.CharacterRecord().m_underlineWidth; }, &CEditContainer::DrawRunUnderline},
        {[](const CEditNode& n) { return n.CharacterRecord().m_lineThroughStyle; },
         [](const CEditNode& n) { return n.CharacterRecord().m_lineThroughWidth; }, &CEditContainer::DrawRunLineThrough},
        {[](const CEditNode& n) { return n.BorderRecord().m_borderStyle; },
         [](const CEditNode& n) { return n.BorderRecord().m_borderWidth; }, &CEditContainer::DrawRunFrame},
    };
    // A run: consecutive characters (line breaks end it) with the same style and width, style
    // not none, within one line. Each run that holds a child in the clip is drawn once, whole.
    for (const RUN_DECORATION& decoration : kDecorations) {
        // A line break never belongs to a run. A run stops at the start of a new line (index 0 in
        // its line) or where style or width changes.
        auto member = [&](const CEditNode* child) {
            return IsCharacter(child) && !IsLineBreak(child) && decoration.style(*child) != DECORATION_NONE;
        };
        auto continues = [&](const CEditNode* previous, const CEditNode* child) {
            return member(child) && child->m_indexInLine != 0 && decoration.style(*child) == decoration.style(*previous) &&
                   decoration.width(*child) == decoration.width(*previous);
        };
        size_t coveredUntil = 0;
        // From each clip index not yet covered, the walk goes back no further than the last run
        // drawn, and forward to the run's end even outside the clip. For a run over 2..6 with 4
        // and 5 in the clip, 2..6 is drawn once at 4, and 5 is skipped.
        for (size_t index : inClip) {
            if (index < coveredUntil || !member(drawn[index]))
                continue;
            size_t first = index;
            while (first > coveredUntil && continues(drawn[first - 1], drawn[first]))
                --first;
            size_t last = index;
            while (last + 1 < drawn.size() && continues(drawn[last], drawn[last + 1]))
                ++last;
            (this->*decoration.draw)(dc, map, options, drawn[first], drawn[last]);
            coveredUntil = last + 1;
        }
    }
}

// A run of labelled nodes ends at an unlabelled node or at a change of numbering type or
// underline. The final flush draws a run still open at the end of the list.
void CEditContainer::DrawLabelRuns(CDC* dc, CDisplayMap* map, const RENDER_OPTIONS& options, const std::vector<CEditNode*>& drawn,
                                   bool continuesEarlier)
{
    // Labelled runs: the same numbering type, underline style and width; they may cross lines.
    CEditNode* first = nullptr;
    CEditNode* last = nullptr;
    auto flushLabel = [&] {
        // Only a run that starts at the first drawn node is skipped for continuing an earlier
        // page.
        if (first != nullptr && !(continuesEarlier && first == drawn.front()))
            DrawRunLabel(dc, map, options, first, last);
        first = nullptr;
    };
    for (CEditNode* child : drawn) {
        const bool member = child->Numbering().m_renbanType != RenbanType::kNone;
        if (first != nullptr &&
            (!member || child->Numbering().m_renbanType != first->Numbering().m_renbanType ||
             child->CharacterRecord().m_underlineStyle != first->CharacterRecord().m_underlineStyle || child->CharacterRecord().m_underlineWidth != first->CharacterRecord().m_underlineWidth))
            flushLabel();
        if (member) {
            if (first == nullptr)
                first = child;
            last = child;
        }
    }
    flushLabel();
}

// These wrappers give the run drawers the member signature that the decoration table calls
// through.
void CEditContainer::DrawRunUnderline(CDC* dc, CDisplayMap* map, const RENDER_OPTIONS& options, CEditNode* first, CEditNode* last)
{
    DrawUnderlineOfRun(dc, map, options, first, last);
}

void CEditContainer::DrawRunLineThrough(CDC* dc, CDisplayMap* map, const RENDER_OPTIONS& options, CEditNode* first, CEditNode* last)
{
    DrawLineThroughOfRun(dc, map, options, first, last);
}

void CEditContainer::DrawRunFrame(CDC* dc, CDisplayMap* map, const RENDER_OPTIONS&, CEditNode* first, CEditNode* last)
{
    DrawFrameOfRun(dc, map, first, last);
}

// A label is drawn from the run's first node alone; the last node is ignored.
void CEditContainer::DrawRunLabel(CDC* dc, CDisplayMap* map, const RENDER_OPTIONS& options, CEditNode* first, CEditNode*)
{
    DrawLabelOfRun(dc, map, options, first);
}

void CEditContainer::DrawNodeUnderline(CDC* dc, CDisplayMap* map, const RENDER_OPTIONS& options)
{
    DrawNodeUnderlineOf(dc, map, options, this);
}

void CEditContainer::DrawNodeMark(CDC* dc, CDisplayMap* map, const RENDER_OPTIONS& options)
{
    DrawNodeMarkOf(dc, map, options, this);
}

// ---------------------------------------------------------------------------------------------
// CEditEdit

IMPLEMENT_SERIAL(CEditEdit, CEditContainer, 1)

CEditEdit::CEditEdit() : CEditContainer(EditKind::Code(EditKind::kEdit))
{
    m_caretStop = 0;
}

// An empty edit lays nothing out and keeps its earlier rectangles.
void CEditEdit::Layout(LAYOUT_CONTEXT* context, int vertical)
{
    if (IsVisible() && GetChildCount() > 0)
        CEditContainer::Layout(context, vertical);
}

// An empty edit draws nothing at all.
void CEditEdit::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    if (IsVisible() && GetChildCount() > 0)
        CEditContainer::Draw(dc, map, context);
}

// The first inner node comes from the first child's own answer, not from the base search. With no
// children the result is null.
CEditNode* CEditEdit::GetFirstInner()
{
    CEditNode* first = GetEditChild(0);
    return first != nullptr ? first->GetFirstInner() : nullptr;
}
