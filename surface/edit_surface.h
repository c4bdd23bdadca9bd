// CEditSurface: what each of the three editors keeps of editing on a screen: the caret and its
// saved copy, the display map, where the caret and the composition window stand, the input
// method's state, the off-screen buffer the window paints from, the scroll bars and the rubber
// band of a mouse selection. An editor owns one and keeps its own tree and commands; the surface
// knows no tree, only the nodes the editor hands it.
#pragma once

#include "nodes/caret.h"
#include "nodes/display_map.h"
#include "platform/win_types.h"
#include "surface/drag_selection.h"
#include "surface/rect_tracker.h"

#include <memory>
#include <optional>
#include <string>

class CDC;
class CEditNode;
class CQtDC;

// The caret and paging keys an editor reads, with the Windows virtual-key numbers.
namespace SurfaceKey {
constexpr int kShift = 0x10;
constexpr int kPageUp = 0x21;
constexpr int kPageDown = 0x22;
constexpr int kEnd = 0x23;
constexpr int kHome = 0x24;
constexpr int kLeft = 0x25;
constexpr int kUp = 0x26;
constexpr int kRight = 0x27;
constexpr int kDown = 0x28;
}  // namespace SurfaceKey

// Scroll-bar request codes.
namespace ScrollRequest {
constexpr int kLineUp = 0;  // also line left
constexpr int kLineDown = 1;
constexpr int kPageUp = 2;
constexpr int kPageDown = 3;
constexpr int kThumbPosition = 4;
constexpr int kThumbTrack = 5;
}  // namespace ScrollRequest

// One scroll bar: range 0 … max; 0 with page 0: the bar is disabled.
struct SCROLL_BAR_STATE {
    int max = 0;
    int page = 0;
    int pos = 0;
};

// How an editor's window scrolls. With shown bars the bars cover the content's extent, a position
// is read from its bar, and a paper shorter than the window gets a negative origin. With empty
// bars (the formula editor's) the visible part is measured from the origin, which never falls
// below 0, and the bar requests find nothing to scroll.
enum class ScrollBars { kShown, kEmpty };

// What an editor shows through its window: the client in pixels and the content's extent in
// document units along the document's axes (none: as large as the client).
struct SCROLL_VIEWPORT {
    SIZE client{};
    std::optional<SIZE> extent;
};

class CEditSurface {
public:
    static constexpr int kBufferMargin = 256;  // pixels beyond the screen each way
    static constexpr int kCaretThickness = 2;  // SM_CXEDGE
    static constexpr int kScrollBarSize = 17;  // SM_CXVSCROLL and SM_CYVSCROLL
    static constexpr int kLineStep = 1000;     // a scroll line, in document units

    CEditSurface();
    ~CEditSurface();
    CEditSurface(const CEditSurface&) = delete;
    CEditSurface& operator=(const CEditSurface&) = delete;

    // --- the off-screen buffer and painting
    // The buffer: the screen plus the margin each way, and at least the client; it only grows.
    // Null when it cannot be made.
    CQtDC* OffscreenDC(SIZE screen, SIZE client);
    SIZE OffscreenSize() const { return m_sizeOffscreen; }
    // Paints the clip box (client pixels) into the context: plain pixel mapping, clipped to the
    // box and filled with the background, then `draw`, all inside one saved state of the context.
    // False when the box is empty and nothing was painted.
    template <typename Draw>
    static bool PaintClip(CDC* dc, const RECT& clip, COLORREF background, Draw&& draw)
    {
        if (clip.right <= clip.left || clip.bottom <= clip.top)
            return false;
        const int saved = BeginClip(dc, clip, background);
        draw(dc);
        EndClip(dc, saved);
        return true;
    }

    // --- between client pixels and document units: the display map, with the paper of a
    // vertical surface starting at the client's right edge
    void DocToClient(POINT* point, int clientWidth) const;
    void ClientToDoc(POINT* point, int clientWidth) const;
    void DocToClientRect(RECT* rect, int clientWidth) const;
    void ClientToDocRect(RECT* rect, int clientWidth) const;

    // --- scrolling: the display map's origin moves, in document units, and the window paints
    // again from it; its pixels never move. In vertical writing the vertical bar runs along the
    // document's x axis and the horizontal bar, read from its right end, along its y axis.
    void SetScrollBars(ScrollBars bars) { m_scrollBars = bars; }
    // The client (pixels) in document units along the screen's axes.
    SIZE ClientDocSize(SIZE clientPixels) const;
    // Clamps the origin to the content and sets both bars; false when the client is empty and
    // nothing changed.
    bool UpdateScrollBars(const SCROLL_VIEWPORT& viewport);
    // The step a bar request (`ScrollRequest`) makes on a bar: a line, the bar's page, or to the
    // thumb; 0 at the bar's end.
    int ScrollStep(bool verticalBar, int code, int trackPos) const;
    // Moves the origin by a step along a bar, kept on the bar, and sets the bars; false for no step.
    bool ScrollBy(bool verticalBar, int step, const SCROLL_VIEWPORT& viewport);
    // The caret rectangle, or a point, brought into view with a scroll bar's width of room beyond
    // it (and the caret's size before it); the bars follow. Whether the origin moved: the editor
    // then paints again.
    bool EnsureCaretVisible(const SCROLL_VIEWPORT& viewport);
    bool ScrollToPoint(POINT point, const SCROLL_VIEWPORT& viewport);

    // --- the caret
    // The caret rectangle and the composition point from the node's layout, and the caret's kind.
    void TakeCaretFrom(const CEditNode& node);
    // The typing format from the text before the caret node, or the default font of the direction.
    void TakeTypingFormatAt(CEditNode* node, int vertical);
    // The system caret at the caret rectangle's corner: a bar as high as the caret, or as wide as
    // it lies across in vertical writing. Remembers the caret's x for up and down moves unless
    // one is under way.
    void PlaceSystemCaret(int clientWidth);
    // The composition window at the composition point, in the typing font at the map's pixel size.
    void PlaceComposition(int clientWidth);
    // Both while the window has the focus, the system caret only with a caret node: how the
    // problem editor's view and the formula editor's show their caret after it moved.
    void ShowCaretAndIme(int clientWidth, bool focused);
    // Both for a window whose client point is the device point less its origin (the reading-mark
    // editor's, whose cell hangs inside a border): the caret at its node's near edge, at the far
    // edge when it stands after the node, and the composition font turned by the direction alone,
    // as its typing face is the vertical one in either direction.
    void PlaceCaretInWindow(POINT windowOrigin);
    // The grey frame round the container that holds the caret node (DrawContainerFrame), when it
    // has one.
    void DrawContainerFrame(CDC* dc) const;
    // A double click: the character at the caret becomes the selection, anchored at its neighbour
    // on the caret's far side; false when there is none.
    bool SelectCharacterAtCaret();
    // Whether a node the mouse hit lies in the selection (a click there keeps it).
    bool SelectionHolds(const CEditNode* hit);

    // --- mouse selection
    // A press starts a rubber band at the point (client pixels), which reports every change of
    // its rectangle; Shift extends from the last selection's anchor.
    void BeginRubberBand(POINT point, bool shift, bool dotted, CSelectionTracker::DragSelectFunction report);
    // The rubber band ends; whether it was dragged.
    void EndRubberBand() { m_selectionTracker.reset(); }
    bool IsBanding() const { return m_selectionTracker != nullptr; }
    CSelectionTracker* RubberBand() const { return m_selectionTracker.get(); }
    // One report of the band (client pixels): both corners mapped to document units by the
    // editor's `toDoc` and selected in `within`; the end corner, in document units, in `end`.
    template <typename ToDoc>
    DragSelectOutcome DragBand(const RECT& band, CEditNode* within, ToDoc&& toDoc, POINT* end)
    {
        POINT start{band.left, band.top};
        *end = POINT{band.right, band.bottom};
        toDoc(&start);
        toDoc(end);
        return DragSelect(m_drag, within, start, *end, &m_caret);
    }
    // A click without a drag: no selection, and a click on the right half of a character puts
    // the caret at the node after it, on that node's near side when `nearSide` is set.
    void SettleClick(bool nearSide);
    // No drag under way and none to extend; no composition text.
    void ResetInput();

    // --- the state the editors read and set through the operations above and these
    // The places the surface keeps into the editor's tree (both carets' ends and the drag's last
    // node) bound to the tree's registry (null: to none).
    void BindPlaces(CPlaceRegistry* registry);
    // The caret node the last drag put at its anchor's level, or null.
    CEditNode* LastDragNode() const { return m_drag.lastDragNode; }
    CCaret& Caret() { return m_caret; }
    const CCaret& Caret() const { return m_caret; }
    // The caret kept aside while a command moves it elsewhere.
    CCaret& SavedCaret() { return m_savedCaret; }
    const CCaret& SavedCaret() const { return m_savedCaret; }
    CDisplayMap& DisplayMap() { return m_displayMap; }
    const CDisplayMap& DisplayMap() const { return m_displayMap; }
    // Left, top, width, height in document units, and the caret node's top-left, where
    // composition starts; set from the node by `TakeCaretFrom`, or by a reset.
    const RECT& CaretRect() const { return m_rcCaret; }
    POINT CaretOrigin() const { return m_ptCaretOrigin; }
    void ResetCaretPlace(const RECT& caretRect, POINT origin) { m_rcCaret = caretRect, m_ptCaretOrigin = origin; }
    // The system caret in client pixels and whether it shows. Hiding keeps the place; dropping
    // empties it.
    const RECT& SystemCaret() const { return m_systemCaret; }
    bool SystemCaretShown() const { return m_systemCaretShown; }
    void HideSystemCaret() { m_systemCaretShown = false; }
    void DropSystemCaret() { m_systemCaret = RECT{}; }
    // The input method: open or not, the text being composed (drawn by the window at the
    // composition point), the composition window's point (client pixels) and font (pixel height,
    // turned in vertical writing).
    bool ImeOpen() const { return m_imeOpen; }
    void SetImeOpen(bool open) { m_imeOpen = open; }
    const std::u16string& Preedit() const { return m_preedit; }
    void SetPreedit(const std::u16string& text) { m_preedit = text; }
    POINT ImePoint() const { return m_imePoint; }
    // The composition window goes to the system caret's corner.
    void ImeAtSystemCaret() { m_imePoint = POINT{m_systemCaret.left, m_systemCaret.top}; }
    const LOGFONTA& ImeFont() const { return m_imeFont; }
    const SCROLL_BAR_STATE& HBar() const { return m_hBar; }
    const SCROLL_BAR_STATE& VBar() const { return m_vBar; }

private:
    // Saves the context's state, then maps pixels, clips and fills; the state to restore.
    static int BeginClip(CDC* dc, const RECT& clip, COLORREF background);
    static void EndClip(CDC* dc, int saved);
    bool ScrollToShow(POINT point, SIZE pad, const SCROLL_VIEWPORT& viewport);

    CCaret m_caret;
    CCaret m_savedCaret;
    CDisplayMap m_displayMap;
    RECT m_rcCaret{};        // left, top, width, height in document units
    POINT m_ptCaretOrigin{};  // the caret node's top-left, where composition starts, in document units
    // The system caret in client pixels and whether it shows.
    RECT m_systemCaret{};
    bool m_systemCaretShown = false;
    // The input method: open or not, the text being composed (drawn by the window at the
    // composition point), the composition window's point (client pixels) and font (pixel height,
    // turned in vertical writing).
    bool m_imeOpen = false;
    std::u16string m_preedit;
    POINT m_imePoint{};
    LOGFONTA m_imeFont{};
    SCROLL_BAR_STATE m_hBar;
    SCROLL_BAR_STATE m_vBar;
    DRAG_SELECTION m_drag;
    std::unique_ptr<CQtDC> m_offscreen;
    SIZE m_sizeOffscreen{};
    std::unique_ptr<CSelectionTracker> m_selectionTracker;
    ScrollBars m_scrollBars = ScrollBars::kShown;
};
