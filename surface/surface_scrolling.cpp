// Scrolling the surface: the origin of the display map moves in document units, the scroll bars
// show document units, and the editor hands in its client and its content's extent.
#include "surface/edit_surface.h"

#include <algorithm>

namespace {

// First to 0 or more, then to the range or less: a negative range gives a negative origin.
int ClampOrigin(int value, int range) { return std::min(std::max(value, 0), range); }

}  // namespace

SIZE CEditSurface::ClientDocSize(SIZE clientPixels) const
{
    return SIZE{MulDiv(m_displayMap.m_scaleDenominatorX, clientPixels.cx, m_displayMap.m_scaleNumeratorX),
                MulDiv(m_displayMap.m_scaleDenominatorY, clientPixels.cy, m_displayMap.m_scaleNumeratorY)};
}

bool CEditSurface::UpdateScrollBars(const SCROLL_VIEWPORT& viewport)
{
    if (viewport.client.cx <= 0 || viewport.client.cy <= 0)
        return false;
    const SIZE client = ClientDocSize(viewport.client);
    const bool vertical = m_displayMap.IsVertical() != 0;
    // Along the screen's axes.
    SIZE extent = client;
    if (viewport.extent)
        extent = vertical ? SIZE{viewport.extent->cy, viewport.extent->cx} : *viewport.extent;
    const int rangeH = extent.cx - client.cx;
    const int rangeV = extent.cy - client.cy;
    if (m_scrollBars == ScrollBars::kEmpty) {
        m_displayMap.m_originY = std::max(0, ClampOrigin(m_displayMap.m_originY, rangeV));
        m_displayMap.m_originX = std::max(0, ClampOrigin(m_displayMap.m_originX, rangeH));
        m_vBar = SCROLL_BAR_STATE{};
        m_hBar = SCROLL_BAR_STATE{};
        return true;
    }
    int hPos = 0;
    int vPos = 0;
    if (!vertical) {
        m_displayMap.m_originY = ClampOrigin(m_displayMap.m_originY, rangeV);
        m_displayMap.m_originX = ClampOrigin(m_displayMap.m_originX, rangeH);
        vPos = m_displayMap.m_originY;
        hPos = m_displayMap.m_originX;
    } else {
        m_displayMap.m_originX = ClampOrigin(m_displayMap.m_originX, rangeV);
        vPos = m_displayMap.m_originX;
        hPos = ClampOrigin(rangeH - m_displayMap.m_originY, rangeH);
        m_displayMap.m_originY = rangeH - hPos;
    }
    m_vBar = client.cy < extent.cy ? SCROLL_BAR_STATE{extent.cy, client.cy, vPos} : SCROLL_BAR_STATE{};
    m_hBar = client.cx < extent.cx ? SCROLL_BAR_STATE{extent.cx, client.cx, hPos} : SCROLL_BAR_STATE{};
    return true;
}

int CEditSurface::ScrollStep(bool verticalBar, int code, int trackPos) const
{
    const SCROLL_BAR_STATE& bar = verticalBar ? m_vBar : m_hBar;
    switch (code) {
    case ScrollRequest::kLineUp: return bar.pos > 0 ? -kLineStep : 0;
    case ScrollRequest::kLineDown: return bar.pos < bar.max ? kLineStep : 0;
    case ScrollRequest::kPageUp: return bar.pos > 0 ? -bar.page : 0;
    case ScrollRequest::kPageDown: return bar.pos < bar.max ? bar.page : 0;
    case ScrollRequest::kThumbPosition:
    case ScrollRequest::kThumbTrack: return trackPos < bar.max ? trackPos - bar.pos : 0;
    default: return 0;
    }
}

bool CEditSurface::ScrollBy(bool verticalBar, int step, const SCROLL_VIEWPORT& viewport)
{
    if (step == 0)
        return false;
    const bool vertical = m_displayMap.IsVertical() != 0;
    const SCROLL_BAR_STATE& bar = verticalBar ? m_vBar : m_hBar;
    // Empty bars keep the origin at 0 or more only.
    const int last = m_scrollBars == ScrollBars::kEmpty ? INT32_MAX : std::max(bar.max, 0);
    if (verticalBar) {
        int32_t& origin = vertical ? m_displayMap.m_originX : m_displayMap.m_originY;
        origin = std::clamp(origin + step, 0, last);
    } else if (!vertical) {
        m_displayMap.m_originX = std::clamp(m_displayMap.m_originX + step, 0, last);
    } else {
        // The horizontal bar runs against the document's y axis.
        m_displayMap.m_originY = std::clamp(m_displayMap.m_originY - step, 0, last);
    }
    UpdateScrollBars(viewport);
    return true;
}

bool CEditSurface::EnsureCaretVisible(const SCROLL_VIEWPORT& viewport)
{
    return ScrollToShow(POINT{m_rcCaret.left, m_rcCaret.top}, SIZE{m_rcCaret.right, m_rcCaret.bottom}, viewport);
}

bool CEditSurface::ScrollToPoint(POINT point, const SCROLL_VIEWPORT& viewport)
{
    return ScrollToShow(point, SIZE{0, 0}, viewport);
}

bool CEditSurface::ScrollToShow(POINT point, SIZE pad, const SCROLL_VIEWPORT& viewport)
{
    const bool vertical = m_displayMap.IsVertical() != 0;
    const SIZE screen = ClientDocSize(viewport.client);
    const SIZE margin = ClientDocSize(SIZE{kScrollBarSize, kScrollBarSize});
    // Along the document's axes.
    const SIZE c = vertical ? SIZE{screen.cy, screen.cx} : screen;
    const SIZE m = vertical ? SIZE{margin.cy, margin.cx} : margin;
    // Empty bars: the visible part runs from the origin, so a point before it scrolls back too.
    const bool empty = m_scrollBars == ScrollBars::kEmpty;
    const int px = empty ? m_displayMap.m_originX : vertical ? m_vBar.pos : m_hBar.pos;
    const int py = empty ? m_displayMap.m_originY : vertical ? m_hBar.pos : m_vBar.pos;
    // A new origin of exactly 0 scrolls too: the start of the paper must be reachable.
    // Scrolling moves the origin only: the layout is in document units and stays as it is, so
    // that a drag near the edge never lays the paper out again.
    const auto showY = [&]() -> std::optional<int> {
        if (empty || !vertical)
            return ScrollOriginToShow(py, c.cy, point.y, pad.cy, m.cy);
        // The horizontal bar runs against the document's y axis; its maximum as the move along
        // x left it.
        const int n = m_hBar.max;
        if (point.y < n - (py + c.cy))
            return point.y - (pad.cy + m.cy);
        if (n - py < point.y)
            return point.y + pad.cy + m.cy - c.cy;
        return std::nullopt;
    };
    bool moved = false;
    if (const auto originX = ScrollOriginToShow(px, c.cx, point.x, pad.cx, m.cx)) {
        m_displayMap.m_originX = *originX;
        UpdateScrollBars(viewport);
        moved = true;
    }
    if (const auto originY = showY()) {
        m_displayMap.m_originY = *originY;
        UpdateScrollBars(viewport);
        moved = true;
    }
    return moved;
}
