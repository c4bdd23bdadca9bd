/*
 * Breaks a container's children into line records and files the records into layout boxes. Build
 * walks the children once, joining each to the current line or placing it as a floating frame.
 * When EndsLineBefore ends a line, CarryWord may cut it back to a word's start, CloseLine rebuilds
 * its extents and StoreLine files it, in a further box when it spills past the page room. Resplit
 * files finished lines again without breaking them anew, and PlaceLine turns a stored line and its
 * alignment into a start offset and extra spacing.
 */
#include "nodes/line_builder.h"

#include "base/number_labels.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool IsSpaceUnit(char16_t unit)
{
    return unit == u' ' || unit == u'\u3000';
}

// A node of one ASCII character other than the space: a piece of a word that is carried whole.
bool IsAsciiWordNode(const CEditNode* node)
{
    if (node == nullptr || node->GetText().GetLength() != 1)
        return false;
    const char16_t unit = node->GetText().GetAt(0);
    // Printable ASCII only: 0x21 through 0x7E; the space and DEL are excluded.
    return unit > u' ' && unit < 0x7F;
}

// A character whose whole text is decimal digits (ASCII or full-width).
bool IsDigitsNode(const CEditNode* node)
{
    if (!IsCharacter(node) || IsLineBreak(node) || node->GetText().IsEmpty())
        return false;
    for (const char16_t unit : node->GetText().View())
        if (!((unit >= u'0' && unit <= u'9') || (unit >= u'\uFF10' && unit <= u'\uFF19')))
            return false;
    return true;
}

// A character whose text may not start a line: it stays at the end of the line it overflows.
bool IsLineStartForbiddenNode(const CEditNode* node)
{
    return IsCharacter(node) && !IsLineBreak(node) && IsAllLineStartForbidden(node->GetText());
}

// A frame that stands beside the text, left or right.
bool IsSideFloat(const CEditNode* node)
{
    const int side = FloatSideOf(node);
    return side == FLOAT_LEFT || side == FLOAT_RIGHT;
}

// Takes a child's font size, axis, ascent and the extents below them into the line's maxima and
// the line height.
void AddToLineExtents(EDIT_LINE* line, const CEditNode* child)
{
    // abs is taken because a font height may be negative, meaning a character height.
    line->m_maxFontSize = std::max(line->m_maxFontSize, std::abs(child->m_lf->lfHeight));
    line->m_axis = std::max(line->m_axis, child->m_axis);
    line->m_belowAxis = std::max(line->m_belowAxis, child->m_height - child->m_axis);
    line->m_ascent = std::max(line->m_ascent, child->m_ascent);
    line->m_descent = std::max(line->m_descent, child->m_height - child->m_ascent);
    // The height is the larger of the axis-centred and the baseline-aligned stacks; axis 300 and
    // below-axis 300 against ascent 350 and descent 150 give 600.
    line->m_height = std::max(line->m_axis + line->m_belowAxis, line->m_ascent + line->m_descent);
}

}  // namespace

void FitLineBreak(CEditNode* lineBreak, const CEditNode* previous, bool startsLine)
{
    // The width is set from the break's own metrics before the previous character's metrics
    // replace them.
    lineBreak->m_width = startsLine ? lineBreak->m_tm->tmAveCharWidth : 0;
    if (IsCharacter(previous)) {
        lineBreak->m_tm = previous->m_tm;
        lineBreak->m_height = previous->m_height;
        lineBreak->m_ascent = previous->m_ascent;
        lineBreak->m_axis = previous->m_axis;
    }
}

bool IsSpaceNode(const CEditNode* node)
{
    return IsCharacter(node) && !IsLineBreak(node) && node->GetText().GetLength() == 1 &&
           IsSpaceUnit(node->GetText().GetAt(0));
}

int AlignmentOf(const CEditNode* lineBreak)
{
    const auto* line = dynamic_cast<const CBlockLineRelatedProperties*>(lineBreak);
    return line != nullptr ? line->m_textAlign : ALIGN_LEFT;
}

void PlaceOnOwnRow(CEditNode* node, int x, int y, int vertical)
{
    LAYOUT_CONTEXT context;
    context.originX = x;
    context.originY = y;
    context.rowAscent = node->m_ascent;
    context.rowAxis = node->m_axis;
    node->Layout(&context, vertical);
    node->m_rcHit = RECT{x, y, x + node->m_width, y + node->m_height};
}

int FloatSideOf(const CEditNode* node)
{
    const auto* frame = dynamic_cast<const IFloatingFrame*>(node);
    return frame != nullptr ? frame->GetFloatSide() : FLOAT_NONE;
}

CLineBuilder::CLineBuilder(const LINE_SETTINGS& settings)
    : m_settings(settings), m_remaining(settings.remainingHeight), m_indent(settings.indent)
{
}

CEditNode* CLineBuilder::Child(int index) const
{
    if (m_parent != nullptr)
        return m_parent->GetEditChild(index);
    // An index out of range gives null, which every caller skips.
    if (index < 0 || static_cast<size_t>(index) >= m_children.size())
        return nullptr;
    return m_children[static_cast<size_t>(index)];
}

void CLineBuilder::Build(std::span<CEditNode* const> children)
{
    m_children = children;
    m_box = std::make_unique<CEditBox>();
    m_box->m_width = m_settings.available;

    const int count = static_cast<int>(children.size());
    // The index is advanced inside the loop because a carried word sends it back to the word's
    // start.
    for (int i = 0; i < count;) {
        CEditNode* child = Child(i);
        if (child == nullptr) {
            ++i;
            continue;
        }
        // A floating frame ends the line that holds anything before it: it stands at the top of
        // the next line, where the layout puts it.
        if (EndsLineBefore(child) || (IsFloatingFrame(child) && m_line.m_count > 0)) {
            const int carried = CarryWord(child);
            CloseLine();
            StoreLine();
            // The carried children are joined again on the new line, which rewrites their box and
            // line indexes; StoreLine cleared m_previous, so the first of them starts the line and
            // is not tested against the width.
            if (carried >= 0) {
                i = carried;
                continue;
            }
        }
        if (IsFloatingFrame(child))
            PlaceFrame(child);
        else
            JoinLine(i, child);
        ++i;
    }
    // Finish is told whether there were any children at all, so that an empty child list stores no
    // empty paragraph line.
    Finish(count > 0);
    // The span is dropped so that Child reads nothing after Build returns.
    m_children = {};
}

void CLineBuilder::Resplit(const CEditNode& parent, std::span<const EDIT_LINE> lines, int indent)
{
    m_parent = &parent;
    m_indent = indent;
    m_box = std::make_unique<CEditBox>();
    m_box->m_width = m_settings.available;
    m_box->ReserveLines(lines.size());
    for (const EDIT_LINE& line : lines) {
        m_line = line;
        StoreLine();
        // The children of a line share its box and line number: a line whose first child kept
        // them kept them all, and its children are not visited.
        const int lineIndex = m_lineIndex - 1;
        const CEditNode* first = Child(line.m_first);
        if (first == nullptr || (first->m_boxIndex == m_boxIndex && first->m_lineIndex == lineIndex))
            continue;
        for (int j = line.m_first; j >= 0 && j <= line.m_last; ++j) {
            if (CEditNode* child = Child(j)) {
                child->m_boxIndex = m_boxIndex;
                child->m_lineIndex = lineIndex;
            }
        }
    }
    m_box->m_height = std::max(m_box->m_height, std::max(m_y, m_floatBottom));
    StoreBox();
    m_parent = nullptr;
}

bool CLineBuilder::EndsLineBefore(const CEditNode* child)
{
    if (IsLineBreak(m_previous))
        return true;
    // A line that holds nothing yet is never closed: a child too wide for the room starts its
    // line instead of leaving an empty line in front of it. A line break takes no room at the
    // end of its line, so it always fits.
    if (IsLineBreak(child) || m_line.m_count == 0)
        return false;
    // This test comes before the wrap and width tests, so such a digit child joins the line even
    // when it is too wide.
    if (m_settings.keepDigitsAfterNonDigit && IsDigitsNode(child) && !IsDigitsNode(m_previous))
        return false;
    if (!m_settings.wrapsAtWidth)
        return false;
    // The room shrinks by the side frame's width while the line's top is still above the frame's
    // bottom: 1000 available, a frame 300 wide and m_y 200 under a frame bottom of 500 give 700.
    // The line width already holds the indent JoinLine added.
    const int room = m_settings.available - (m_y < m_floatBottom ? m_floatWidth : 0);
    if (m_line.m_width + child->m_width <= room)
        return false;
    // Only the first of a run of line-start-forbidden children hangs past the room; a second one
    // wraps.
    if (m_settings.keepLineStartForbidden && IsLineStartForbiddenNode(child) && !IsLineStartForbiddenNode(m_previous))
        return false;
    if (m_settings.paragraphRecords)
        m_line.m_wrapped = 1;
    return true;
}

int CLineBuilder::CarryWord(const CEditNode* child)
{
    if (!m_settings.carryAsciiWords || !IsAsciiWordNode(m_previous) || !IsAsciiWordNode(child))
        return -1;
    // The nearest node before the word; a word that follows only the line's first node is broken.
    int carried = -1;
    // The scan starts before m_last and stops short of m_first. With children 0 to 4 as 'A', ' ',
    // 'f', 'o', 'o' and m_last = 4, it stops at 1, so the line keeps 0 and 1 and the word restarts
    // at 2.
    for (int j = m_line.m_last - 1; j > m_line.m_first; --j) {
        if (!IsAsciiWordNode(Child(j))) {
            carried = j + 1;
            break;
        }
    }
    if (carried < 0)
        return -1;
    // Counts are recomputed over the shortened line; the width is left to CloseLine.
    m_line.m_last = carried - 1;
    m_line.m_count = 0;
    m_line.m_textCount = 0;
    for (int j = m_line.m_first; j <= m_line.m_last; ++j) {
        const CEditNode* member = Child(j);
        if (member == nullptr || IsFloatingFrame(member))
            continue;
        ++m_line.m_count;
        if (!IsLineBreak(member))
            ++m_line.m_textCount;
    }
    m_line.m_movedWord = 1;
    return carried;
}

void CLineBuilder::CloseLine()
{
    EDIT_LINE& line = m_line;
    int width = 0;
    int spaces = 0;
    int place = 0;
    // The extents are reset because a carried word's children may still be in the maxima.
    line.m_maxFontSize = 0;
    line.m_axis = 0;
    line.m_belowAxis = 0;
    line.m_ascent = 0;
    line.m_descent = 0;
    line.m_height = 0;
    for (int j = line.m_first; j >= 0 && j <= line.m_last; ++j) {
        CEditNode* child = Child(j);
        if (child == nullptr || IsFloatingFrame(child))
            continue;
        width += child->m_width;
        // A space that ends the line is not counted, so justification spreads nothing after it.
        if (j != line.m_last && IsSpaceNode(child))
            ++spaces;
        AddToLineExtents(&line, child);
        child->m_lineIndex = m_lineIndex;
        child->m_indexInLine = place++;
        child->m_boxIndex = m_boxIndex;
    }
    // The indent counted only for the fit; the record's width is the children's.
    line.m_width = width;
    if (m_settings.paragraphRecords) {
        line.m_spaces = spaces;
        // Slack may be negative when a child was kept on a line wider than the room.
        line.m_slack = m_settings.available - width;
    }
    if (m_settings.lineSpacing > 0)
        line.m_height += 2 * m_settings.lineSpacing;
}

void CLineBuilder::StoreBox()
{
    if (m_boxes.size() <= static_cast<size_t>(m_boxIndex))
        m_boxes.resize(static_cast<size_t>(m_boxIndex) + 1);
    m_boxes[static_cast<size_t>(m_boxIndex)] = std::move(m_box);
}

void CLineBuilder::StartFurtherBox()
{
    StoreBox();
    ++m_boxIndex;
    m_box = std::make_unique<CEditBox>();
    m_box->m_width = m_settings.available;
}

bool CLineBuilder::SpillsAt(int bottom)
{
    const bool spills = m_remaining < bottom;
    // Only tests against the given height narrow the range: with 1000 left, a bottom of 800 that
    // fits raises the low end to 800, a bottom of 1200 that spills lowers the high end to 1200 and
    // ends the narrowing.
    if (m_onFirstPage) {
        if (spills) {
            m_remainingHigh = std::min<int64_t>(m_remainingHigh, bottom);
            m_onFirstPage = false;
        } else {
            m_remainingLow = std::max<int64_t>(m_remainingLow, bottom);
        }
    }
    return spills;
}

void CLineBuilder::StoreLine()
{
    if (m_settings.spillToFurtherBoxes && SpillsAt(m_y + m_line.m_height)) {
        m_box->m_height = std::max(m_box->m_height, m_floatBottom);
        // A box with no lines keeps the line, so no empty box is stored, but the page room still
        // moves on.
        if (m_box->GetLineCount() > 0) {
            StartFurtherBox();
            for (int j = m_line.m_first; j >= 0 && j <= m_line.m_last; ++j) {
                if (CEditNode* child = Child(j)) {
                    child->m_boxIndex = m_boxIndex;
                    child->m_lineIndex = 0;
                }
            }
        }
        m_y = 0;
        m_lineIndex = 0;
        m_floatBottom = 0;
        TakeNextColumnsRoom();
    }
    m_box->SetLineAtGrow(m_lineIndex, m_line);
    m_y += m_line.m_height;
    ++m_lineIndex;
    m_box->m_height = std::max(m_y, m_floatBottom);
    m_line = m_freshLine;
    m_position = 0;
    // m_lastChild is kept, so a line break at the start of the next line can still take the height
    // of the child that ended this one.
    m_previous = nullptr;
    m_firstLine = false;
}

void CLineBuilder::TakeNextColumnsRoom()
{
    // The first further box asks for one column ahead, and each later box asks for one more.
    const int ahead = static_cast<int>(m_roomsAhead.size()) + 1;
    m_remaining = m_settings.furtherRoom != nullptr ? m_settings.furtherRoom->RoomAhead(ahead) : m_settings.pageHeight;
    m_roomsAhead.push_back(m_remaining);
}

void CLineBuilder::PlaceFrame(CEditNode* frame)
{
    m_frame = true;
    if (IsSideFloat(frame)) {
        m_sideFloat = true;
        // The latest side frame's width replaces any earlier one.
        m_floatWidth = frame->m_width;
        m_floatBottom = std::max(m_floatBottom, m_y + frame->m_height);
        if (m_settings.spillToFurtherBoxes && SpillsAt(m_floatBottom)) {
            // The frame does not fit the rest of the page: it goes to the top of a further box.
            if (m_box->GetLineCount() > 0) {
                m_box->m_height = std::max(m_box->m_height, m_y);
                StartFurtherBox();
            }
            m_box->m_height = std::max(m_box->m_height, frame->m_height);
            m_y = 0;
            m_lineIndex = 0;
            TakeNextColumnsRoom();
            m_floatBottom = frame->m_height;
            m_line = m_freshLine;
            m_position = 0;
        }
    }
    // A frame gets a box but no line or place in a line.
    frame->m_boxIndex = m_boxIndex;
    m_previous = frame;
    m_lastChild = frame;
}

void CLineBuilder::JoinLine(int index, CEditNode* child)
{
    if (IsLineBreak(child))
        FitLineBreak(child, m_settings.emptyLineTakesPrecedingHeight ? m_lastChild : m_previous, m_position == 0);

    const bool label = IsQuestionNumberLabel(child);
    if (m_settings.hangingIndent) {
        // A label sets the indent to its own width and is itself left unindented, so the lines
        // after it start under the text that follows the label.
        if (label)
            m_indent = child->m_width;
        const bool unindented = m_settings.firstLineUnindented && m_firstLine && m_boxIndex == 0;
        // The indent is added once, at the line's start, and counts in the width for the fit test.
        if (m_position == 0 && !unindented && !label) {
            m_line.m_indent = m_indent;
            m_line.m_width += m_indent;
        }
    }
    // m_first is set only while still negative, so it keeps the first child joined; m_last follows
    // each child.
    if (m_line.m_first < 0)
        m_line.m_first = index;
    m_line.m_last = index;
    ++m_line.m_count;
    if (!IsLineBreak(child))
        ++m_line.m_textCount;
    m_line.m_width += child->m_width;
    AddToLineExtents(&m_line, child);
    child->m_boxIndex = m_boxIndex;
    child->m_lineIndex = m_lineIndex;
    child->m_indexInLine = m_position++;
    m_previous = child;
    m_lastChild = child;
}

void CLineBuilder::Finish(bool hasChildren)
{
    if (m_line.m_count > 0) {
        CloseLine();
        StoreLine();
    } else if (hasChildren && m_settings.paragraphRecords) {
        // A paragraph ending in a frame still records its last, empty line.
        m_line.m_slack = m_settings.available - m_line.m_width;
        if (m_settings.lineSpacing > 0)
            m_line.m_height += 2 * m_settings.lineSpacing;
        // The empty line is stored without moving m_y, so it adds nothing to the box's height.
        m_box->SetLineAtGrow(m_lineIndex, m_line);
    }
    m_box->m_height = std::max(m_box->m_height, std::max(m_y, m_floatBottom));
    StoreBox();
}

LINE_PLACEMENT PlaceLine(int alignment, const EDIT_LINE& line, int room, int beside, bool paragraph)
{
    LINE_PLACEMENT placement;
    // Width 820 in a room of 1000 gives slack 180; with indent 40 and no frame, extra is 140, and
    // 7 spaces make spaceExtra 20.
    const int extra = line.m_slack - line.m_indent - beside;
    switch (alignment) {
    case ALIGN_CENTER:
        // The line is centred in the room after the indent: room 1000, width 600 and no indent
        // start it at 200.
        placement.start = (line.m_indent - line.m_width + room) / 2;
        break;
    case ALIGN_RIGHT:
        placement.start = room - line.m_width;
        break;
    case ALIGN_JUSTIFY:
        placement.start = line.m_indent;
        if (paragraph && line.m_wrapped && extra > 0 && line.m_spaces > 0)
            placement.spaceExtra = extra / line.m_spaces;
        break;
    case ALIGN_DISTRIBUTE:
        placement.start = line.m_indent;
        if (paragraph && line.m_slack > 0 && extra > 0) {
            // A line of no text children takes all the extra in one gap, one text child takes
            // none, and 8 text children share 140 as 20 per gap.
            if (line.m_textCount == 0)
                placement.gapExtra = extra;
            else if (line.m_textCount > 1)
                placement.gapExtra = extra / (line.m_textCount - 1);
        }
        break;
    default:
        placement.start = line.m_indent;
        break;
    }
    return placement;
}
