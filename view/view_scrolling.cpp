// Scrolling: the surface moves the origin of the display map over the paper's extent, with the
// scroll bars shown; the view tells the window that the bars changed and paints again.
#include "view/edit_view_controller.h"

#include "nodes/edit_print.h"
#include "nodes/pagination.h"

SCROLL_VIEWPORT CEditViewController::Viewport(const SIZE* clientSize) const
{
    SCROLL_VIEWPORT viewport{.client = clientSize != nullptr ? *clientSize : ClientSize(), .extent = std::nullopt};
    if (CEditPrint* root = Root()) {
        int width = 0;
        int height = 0;
        root->GetExtent(&width, &height);
        viewport.extent = SIZE{width, height};
    }
    return viewport;
}

void CEditViewController::UpdateScrollBars(const SIZE* clientSize)
{
    if (m_surface.UpdateScrollBars(Viewport(clientSize)))
        m_host.ScrollBarsChanged();
}

void CEditViewController::FollowNewExtent()
{
    const POINT origin{m_surface.DisplayMap().m_originX, m_surface.DisplayMap().m_originY};
    UpdateScrollBars();
    // A shorter paper can move the place shown: what was just drawn is then stale.
    if (m_surface.DisplayMap().m_originX != origin.x || m_surface.DisplayMap().m_originY != origin.y)
        m_host.Invalidate(nullptr);
}

void CEditViewController::OnIdle()
{
    CEditPrint* root = Root();
    if (root == nullptr || !root->Pagination().HasPendingPagination())
        return;
    // One share of the blocks that wait a turn: a key typed meanwhile is read before the next.
    if (root->Pagination().ContinuePagination())
        m_host.RequestIdleWork();
    FollowNewExtent();
}

void CEditViewController::ScrollBy(bool verticalBar, int step)
{
    if (!m_surface.ScrollBy(verticalBar, step, Viewport()))
        return;
    m_host.ScrollBarsChanged();
    InvalidateAll();
}

void CEditViewController::OnVScroll(int code, int trackPos) { ScrollBy(true, m_surface.ScrollStep(true, code, trackPos)); }

void CEditViewController::OnHScroll(int code, int trackPos) { ScrollBy(false, m_surface.ScrollStep(false, code, trackPos)); }

void CEditViewController::OnMouseWheel(int delta)
{
    // A notch (120) is one line; a touchpad's small deltas scroll a part of it.
    const int step = -MulDiv(delta, kLineStep, 120);
    if ((step < 0 && m_surface.VBar().pos > 0) || (step > 0 && m_surface.VBar().pos < m_surface.VBar().max))
        ScrollBy(true, step);
}

void CEditViewController::EnsureCaretVisible() { FollowScroll(m_surface.EnsureCaretVisible(Viewport())); }

void CEditViewController::ScrollToPoint(POINT point) { FollowScroll(m_surface.ScrollToPoint(point, Viewport())); }

void CEditViewController::FollowScroll(bool moved)
{
    if (!moved)
        return;
    m_host.ScrollBarsChanged();
    InvalidateAll();
}
