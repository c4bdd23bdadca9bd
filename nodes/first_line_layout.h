// Inline containers that stand in a row as one line (in-text answers, labelled underlines): they
// are measured as a container, take the size of their first line, place only that line's
// children and draw only those, so that children that measuring put on further lines are never
// drawn at places they were not given. Such a line may run on past its room; what of it lies past
// its column's or cell's edge, and what a name field holds past its page's foot, is not drawn.
#pragma once

#include "nodes/edit_container.h"

// Whether a layout never places the node: it, or a node above it, follows a line break inside a
// container that sets one line or was measured onto a further line of it (a stored paper may hold
// such a break), or was measured past the first box of a name field, which is all a page shows
// of a field taller than the page, or stands in that box past the page's foot.
bool IsLeftOutOfLayout(const CEditNode* node);
// A caret stop that a layout places: the caret's walks, its landing and its hit tests take only
// these, so that the caret never stands where nothing was laid out.
inline bool IsPlacedCaretStop(const CEditNode* node)
{
    return node->IsCaretStop() && !IsLeftOutOfLayout(node);
}

// The first line of the first layout box; null when there is none.
const EDIT_LINE* FirstLineOf(const CEditContainer* node);
// Marks the children of the first line for drawing and every other child as outside it.
void MarkFirstLineForDrawing(CEditContainer* node);
// Places the children of the first line from x0 rightwards at y, each on a row of the line's
// ascent and axis with the given spacings; sets their hit rectangles, line indices and the line
// record's rectangle.
void PlaceFirstLine(CEditContainer* node, const LAYOUT_CONTEXT& context, int x0, int y, int vertical);
// The hit test of such a container: its first line's children, then beside that line's ends;
// what the layout left out keeps the rectangles of an earlier layout and is never hit.
CEditNode* HitTestFirstLine(CEditContainer* node, int x, int y, int* after);
// Draws a name field as a page shows it: its first box; what measured past it has no place.
void DrawNameFieldsFirstBox(CEditNode* nameField, CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT context);
// How far along the line what stands in a container's lines may be drawn: up to the edge of each
// table cell the container stands in, and of its column when a further column follows on the page.
// A line may run on past its room only with a one-line container longer than it and the marks that
// hang after that; drawn there, they would stand over the next cell's or column's text. INT32_MAX
// where a line may run on (the last column, a name field). `printed`: the page laid out for print.
int InkEdgeOfLines(const CEditContainer& container, int boxIndex, bool printed);
// The same for the line the node stands in.
int InkEdgeOfLineHolding(const CEditNode& node, bool printed);
// Whether a child of a line is drawn within the edge: a line's first node is (it starts inside its
// room), and of the others a letter that ends past the edge and anything that starts past it are not.
bool StaysWithinInkEdge(const CEditNode& child, int edge);

// The foot of the page that the name field holding the node stands on; INT32_MAX outside a name
// field. A page shows a field's first box only, and of a table taller than the page, which is one
// line of that box, the part above the foot.
int NameFieldFootOf(const CEditNode* node);
// Whether the node, below a name field, reaches past that foot: a table or cell only when it starts
// past it (the rows above the foot show), anything else when any of it does.
bool ReachesPastFoot(const CEditNode& node, int foot);

// What a container's drawing takes of its children: of the lines of a block, a name field or a
// table cell, what stays within the ink edge and does not reach past a name field's page foot.
// Other containers are drawn whole or left out whole by the lines they stand in.
class CLineReach {
public:
    CLineReach(const CEditContainer& container, bool printed);
    bool Holds(const CEditNode& child);

private:
    const CEditContainer& m_container;
    const bool m_printed;
    const bool m_linesOfTheirOwn;
    const int m_foot;
    // The edge of the last box asked about: a block's boxes may stand in different columns.
    int m_edgeBox = -1;
    int m_edge = INT32_MAX;
};

// Draws the node as a container, only the children marked for drawing that end at inkRight or
// before it.
void DrawFirstLine(CEditContainer* node, CDC* dc, CDisplayMap* map, const RENDER_OPTIONS& options,
                   int inkRight = INT32_MAX);
