/*
 * Swaps a print preview into a main window's central place and back again. Show records the
 * frame's visible direct-child toolbars and docks and its menu bar, then hides them. It takes the
 * central view out, keeps it as a hidden child and installs the preview. Restore undoes each step.
 * The weak pointers let a bar or view deleted in between be skipped, and Restore with no preview
 * showing returns false and changes nothing.
 */
#include "ui/preview_in_frame.h"

#include "ui/sorel_pv_view.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>

#include <algorithm>

QWidget* CPreviewInFrame::View() const { return m_view; }

CSorelPvView* CPreviewInFrame::Preview() const { return m_preview.data(); }

void CPreviewInFrame::Show(CSorelPvView* preview)
{
    m_hiddenBars.clear();
    for (QToolBar* bar : m_frame.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        m_hiddenBars.emplace_back(bar);
    for (QDockWidget* dock : m_frame.findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        m_hiddenBars.emplace_back(dock);
    m_hiddenBars.emplace_back(m_frame.menuBar());
    // Bars that were already hidden are dropped, so Restore shows only the ones Show hid.
    std::erase_if(m_hiddenBars, [](const QPointer<QWidget>& bar) { return bar.isNull() || !bar->isVisible(); });
    for (const QPointer<QWidget>& bar : m_hiddenBars)
        bar->hide();

    m_view = m_frame.takeCentralWidget();
    if (!m_view.isNull()) {
        // takeCentralWidget gives up the frame's ownership; making the frame the parent again
        // keeps the hidden view alive and lets it be destroyed with the frame.
        m_view->setParent(&m_frame);
        m_view->hide();
    }
    m_frame.setCentralWidget(preview);
    m_preview = preview;
    preview->setFocus();
}

bool CPreviewInFrame::Restore()
{
    if (m_preview.isNull())
        return false;
    CSorelPvView* preview = m_preview;
    // Cleared first, so Preview() already answers null while the rest of the restore runs.
    m_preview = nullptr;
    // The preview is taken out only if it is still the central widget; otherwise whatever widget
    // stands there now is left alone.
    if (m_frame.centralWidget() == preview)
        m_frame.takeCentralWidget();
    preview->hide();
    // deleteLater rather than delete, so a Restore reached from one of the preview's own handlers,
    // such as its close button, returns into an object that still exists.
    preview->deleteLater();
    if (!m_view.isNull()) {
        m_frame.setCentralWidget(m_view);
        m_view->show();
        m_view->setFocus();
    }
    m_view = nullptr;
    for (const QPointer<QWidget>& bar : m_hiddenBars)
        if (!bar.isNull())
            bar->show();
    m_hiddenBars.clear();
    return true;
}
