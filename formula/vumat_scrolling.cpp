// Scrolling: the origin of the display map, in document units, moves only to bring the caret or
// a dragged point into view. The window's scroll bars stay empty, so the bar requests find
// nothing to scroll.
#include "formula/vumat_view.h"

#include "formula/vumat_doc.h"

SCROLL_VIEWPORT CVumatView::Viewport(const SIZE* clientSize) const
{
    SCROLL_VIEWPORT viewport{.client = clientSize != nullptr ? *clientSize : ClientSize(), .extent = std::nullopt};
    if (const CEditMathSentence* root = Root())
        viewport.extent = SIZE{root->m_width, root->m_height};
    return viewport;
}

void CVumatView::UpdateScrollBars(const SIZE* clientSize) { m_surface.UpdateScrollBars(Viewport(clientSize)); }

void CVumatView::EnsureCaretVisible() { FollowScroll(m_surface.EnsureCaretVisible(Viewport())); }

void CVumatView::ScrollToPoint(POINT point) { FollowScroll(m_surface.ScrollToPoint(point, Viewport())); }

void CVumatView::FollowScroll(bool moved)
{
    if (moved)
        InvalidateAll();
}

void CVumatView::OnVScroll(int code, int trackPos)
{
    FollowScroll(m_surface.ScrollBy(true, m_surface.ScrollStep(true, code, trackPos), Viewport()));
}

void CVumatView::OnHScroll(int code, int trackPos)
{
    FollowScroll(m_surface.ScrollBy(false, m_surface.ScrollStep(false, code, trackPos), Viewport()));
}

void CVumatView::OnMouseWheel(int delta)
{
    if (delta < 0)
        OnVScroll(VumatScroll::kLineDown);
    else if (delta > 0)
        OnVScroll(VumatScroll::kLineUp);
}
