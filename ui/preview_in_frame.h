// The print preview standing in a main window in place of its view, as the framework's preview
// mode shows it: the window's bars and menu hide while it shows, and the view and the bars that
// were visible come back when it goes.
#pragma once

#include <QPointer>

#include <vector>

class CSorelPvView;
class QMainWindow;
class QWidget;

class CPreviewInFrame {
public:
    explicit CPreviewInFrame(QMainWindow& frame) : m_frame(frame) {}

    // The frame takes the preview in place of its view, which stays its hidden child.
    void Show(CSorelPvView* preview);
    // The preview goes (deleted once its events are done) and the view and the bars come back;
    // false when no preview showed.
    bool Restore();
    CSorelPvView* Preview() const;
    // The view the preview stands in for, while it shows.
    QWidget* View() const;

private:
    QMainWindow& m_frame;
    QPointer<CSorelPvView> m_preview;
    QPointer<QWidget> m_view;
    std::vector<QPointer<QWidget>> m_hiddenBars;
};
