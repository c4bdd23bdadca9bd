/*
 * Shows the print preview in place of the frame's editing view. Open puts a CSorelPvView into
 * CPreviewInFrame and makes m_forFrameWhileOpen the frame's active view. Commands routed to the
 * view then reach CPreviewFrameView, which passes only printing and preview on to the frame view
 * saved in m_forFrame. Close restores that view and its page indicator. After Detach, both Open
 * and Close do nothing.
 */
#include "editor/frame_preview.h"

#include "editor/main_frame.h"
#include "ui/sorel_pv_view.h"
#include "view/sorel_view.h"

CFramePreview::CFramePreview(CMainFrame& frame) : m_frame(frame), m_inFrame(frame) {}

CFramePreview::~CFramePreview() { Detach(); }

void CFramePreview::Detach()
{
    // From here on Open and Close return at once.
    m_detached = true;
    m_view = nullptr;
}

bool CPreviewFrameView::OnCommand(unsigned id)
{
    // The frame view saved by Open; it is null before the first Open.
    IFrameView* view = m_preview.m_forFrame;
    if (view == nullptr)
        return false;
    switch (id) {
    case ViewCommand::kFilePrint:
    case ViewCommand::kFilePrintDirect:
        // Printing from the preview closes it first, as its own print button does.
        m_preview.Close();
        return view->OnCommand(id);
    case ViewCommand::kFilePrintPreview:
        // Preview is forwarded without closing; Open then finds the preview shown and returns
        // true.
        return view->OnCommand(id);
    default:
        return false;
    }
}

bool CPreviewFrameView::OnUpdateCommand(unsigned id, bool* enabled, bool* checked)
{
    IFrameView* view = m_preview.m_forFrame;
    switch (id) {
    case ViewCommand::kFilePrint:
    case ViewCommand::kFilePrintDirect:
    case ViewCommand::kFilePrintPreview:
        return view != nullptr && view->OnUpdateCommand(id, enabled, checked);
    default:
        *enabled = false;
        return true;
    }
}

bool CPreviewFrameView::IsVertical() const
{
    return m_preview.m_forFrame != nullptr && m_preview.m_forFrame->IsVertical();
}

LOGFONTA& CPreviewFrameView::TypingFont()
{
    // A zeroed font is returned while no frame view has been saved.
    static LOGFONTA none{};
    return m_preview.m_forFrame != nullptr ? m_preview.m_forFrame->TypingFont() : none;
}

bool CFramePreview::Open(CSorelView* view, IFrameView* forFrame, const CPrintInfo& info)
{
    if (m_detached || view == nullptr)
        return false;
    // A second preview command (the page-setup sheet's preview button) keeps the preview shown;
    // the preview's own page setup closes it before it asks for the new one.
    if (m_inFrame.Preview() != nullptr)
        return true;
    m_view = view;
    m_forFrame = forFrame;
    auto* preview = new CSorelPvView(view->Controller(), info);
    // The callbacks capture this and use it when they run.
    preview->closePreview = [this] { Close(); };
    preview->sendCommand = [this](unsigned id) { m_frame.OnCommand(id); };
    preview->pageSetup = pageSetup;
    // The page indicator is cleared while the preview shows.
    m_frame.SetPagePaneText(std::u16string());
    m_frame.SetActiveView(&m_forFrameWhileOpen);
    m_inFrame.Show(preview);
    return true;
}

void CFramePreview::Close()
{
    // When Restore reports that nothing was restored, the active view stays as it is.
    if (m_detached || !m_inFrame.Restore())
        return;
    m_frame.SetActiveView(m_forFrame);
    // The QPointer is null if the view has been destroyed, and then the indicator is left empty.
    if (!m_view.isNull())
        m_frame.SetPagePaneText(m_view->Controller().PageIndicatorText());
}
