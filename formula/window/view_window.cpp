/*
 * Builds the formula view's window around a CVumatView controller and links that controller both
 * ways: the constructor connects the document's update hints and the controller's hooks (dialogs,
 * the frame's font bar, the application's settings and numbering defaults), and the destructor
 * disconnects the document. Qt events become controller calls, and commands reach the controller
 * through the frame. Painting copies the controller's off-screen image and then draws the caret or
 * the pre-edit text on top. m_caretDrawn records where the last paint put the caret, so caret
 * moves between paints repaint both the old and the new place.
 */
#include "formula/window/view_window.h"

#include "dialogs/count_dialogs.h"
#include "dialogs/font_default_sheet.h"
#include "dialogs/underline_number_dialog.h"
#include "formula/vumat_app.h"
#include "formula/vumat_doc.h"
#include "formula/window/format_bar.h"
#include "platform/codepage.h"
#include "platform/gdi_qt.h"
#include "ui/view_input.h"

#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace {

// The formula editor's copy of the numbering dialog names its font list 1001.
constexpr int kNumberingFontList = 1001;
// The caption of the formula editor's font-defaults sheet (string 61446).
constexpr char16_t kFontDefaultsCaption[] = u"フォント規定値";

// The application's numbering defaults ("Settings\Bango"), as the numbering commands read and set them.
class CAppNumberingDefaults : public INumberingDefaults {
public:
    // Holds a reference to the application, so it must not outlive it; the view window owns it and
    // hands the controller a raw pointer.
    explicit CAppNumberingDefaults(CVumatApp& app) : m_app(app) {}
    // Only the underline style and width are written into underline; its other fields keep
    // whatever the caller put there.
    void GetNumberingDefaults(CKasenRenbanProperties* numbering, CCharacterProperties* underline) const override
    {
        numbering->Copy(m_app.m_bango);
        underline->m_underlineStyle = m_app.m_underlineStyle;
        underline->m_underlineWidth = m_app.m_underlineWidth;
    }
    void SetNumberingDefaults(const CKasenRenbanProperties& numbering, const CCharacterProperties& underline) override
    {
        m_app.m_bango.Copy(numbering);
        m_app.m_underlineStyle = underline.m_underlineStyle;
        m_app.m_underlineWidth = underline.m_underlineWidth;
    }

private:
    CVumatApp& m_app;
};

}  // namespace

// m_measuring is a screen device context the controller measures text with; it exists before the
// controller is made.
CVumatViewWindow::CVumatViewWindow(CVumatDoc& document, CVumatApp& app, CMainFrame& frame, QWidget* parent)
    : QWidget(parent), m_document(document), m_app(app), m_frame(frame), m_measuring(CreateQtScreenDC())
{
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    // The controller must exist before HookCommands fills its hooks and before the updater lambda,
    // which dereferences m_controller, can be called.
    m_controller = std::make_unique<CVumatView>(m_document, *this);
    HookCommands();
    // The document's changes reach the view through its update hints.
    m_document.SetViewUpdater([this](intptr_t hint) { m_controller->OnUpdate(static_cast<int>(hint)); });
    // The document measured its formula when it read it: the view places it, measuring anew
    // only what changed since.
    m_controller->LayoutChanged();
    m_controller->OnInitialUpdate();
}

// Clears the updater so the document no longer calls a lambda that captures this destroyed window.
CVumatViewWindow::~CVumatViewWindow() { m_document.SetViewUpdater(nullptr); }

SIZE CVumatViewWindow::GetClientSize() const { return SIZE{width(), height()}; }

SIZE CVumatViewWindow::GetScreenSize() const
{
    // Falls back to the primary screen while the widget is on none, and to 1024×768 when there is
    // no screen at all.
    const QScreen* where = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (where == nullptr)
        return SIZE{1024, 768};
    return SIZE{where->size().width(), where->size().height()};
}

void CVumatViewWindow::Invalidate(const RECT* area)
{
    // A null area repaints the whole window.
    if (area != nullptr)
        update(ToQRect(*area));
    else
        update();
}

QRect CVumatViewWindow::CaretToDraw() const
{
    const CVumatView& view = *m_controller;
    // The caret is hidden while the widget lacks focus, while the controller hides it, and while
    // pre-edit text shows, because the pre-edit is drawn in its place.
    if (!hasFocus() || !view.IsSystemCaretShown() || !view.GetPreeditText().empty())
        return QRect();
    return ToQRect(view.GetSystemCaret());
}

void CVumatViewWindow::CaretChanged()
{
    // A moved caret repaints where it stood and where it stands; a paint settles its caret itself.
    if (const QRect now = CaretToDraw(); !m_painting && now != m_caretDrawn) {
        update(m_caretDrawn);
        update(now);
    }
    // The input method is told the new caret rectangle and font so its candidate window follows
    // the caret.
    if (QInputMethod* method = QGuiApplication::inputMethod(); method != nullptr && hasFocus())
        method->update(Qt::ImCursorRectangle | Qt::ImFont);
}

POINT CVumatViewWindow::ClientToScreen(POINT point) const
{
    const QPoint global = mapToGlobal(QPoint(point.x, point.y));
    return POINT{global.x(), global.y()};
}

void CVumatViewWindow::PopupMenu(int menuId, POINT screenPoint)
{
    m_frame.PopupContextMenu(menuId, QPoint(screenPoint.x, screenPoint.y));
}

bool CVumatViewWindow::ShowPrintPreview(const CPrintInfo& info) { return m_frame.ShowPrintPreview(*m_controller, info); }

bool CVumatViewWindow::OnCommand(unsigned id) { return m_controller->OnCommand(static_cast<int>(id)); }

// Returns false and leaves the flags untouched when the controller has no handler; any nonzero
// check value counts as checked.
bool CVumatViewWindow::OnUpdateCommand(unsigned id, bool* enabled, bool* checked)
{
    const VUMAT_COMMAND_STATE state = m_controller->OnUpdateCommand(static_cast<int>(id));
    if (!state.known)
        return false;
    *enabled = state.enabled;
    *checked = state.check != 0;
    return true;
}

void CVumatViewWindow::HookCommands()
{
    m_numberingDefaults = std::make_unique<CAppNumberingDefaults>(m_app);
    VUMAT_VIEW_HOOKS& hooks = m_controller->m_hooks;
    hooks.numberingDefaults = m_numberingDefaults.get();
    hooks.matrixSize = [this](int* rows, int* columns) { return RunMatrixSizeDialog(rows, columns, this); };
    hooks.underlineNumber = [this](UNDERLINE_NUMBER_VALUES* values) {
        return RunUnderlineNumberDialog(values, this, kNumberingFontList);
    };
    hooks.mathFontSheet = [this](DEFAULT_FONT fonts[3]) {
        return RunFormulaFontDefaultSheet(fonts, QString::fromStdU16String(kFontDefaultsCaption), this);
    };
    hooks.saveSettings = [this] { m_app.SaveSettings(); };
    // Returns -1 while the frame has no format bar; otherwise it returns the bar's answer.
    hooks.getFont = [this](LOGFONTA* font) {
        return m_frame.FormatBar() != nullptr ? m_frame.FormatBar()->GetFontName(font) : -1;
    };
    // The face name comes as code page 932 bytes and is converted to UTF-16 for the combo box.
    hooks.selectFontName = [this](const char* face) {
        if (m_frame.FormatBar() != nullptr)
            m_frame.FormatBar()->SelectFontName(QString::fromStdU16String(Cp932ToWide(face)));
    };
    // Gives false, leaving size unset, while there is no format bar.
    hooks.getSize = [this](int* size) { return m_frame.FormatBar() != nullptr && m_frame.FormatBar()->GetSize(size); };
    hooks.setSize = [this](int size) {
        if (m_frame.FormatBar() != nullptr)
            m_frame.FormatBar()->SetSize(size);
    };
    hooks.focusView = [this] { setFocus(); };
}

// Enter pressed in any combo other than the size box is ignored here.
void CVumatViewWindow::OnBarNotify(const BAR_NOTIFY& notice)
{
    // Enter in the size box applies the size; the bar's idle pass shows the caret's format.
    if (notice.code == NM_BARCOMBO_RETURN && notice.idFrom == VumatBox::kFontSize)
        m_controller->OnBarComboReturn();
    else if (notice.code == NM_BARCOMBO_SELCHANGE)
        m_controller->OnBarComboSelChange();
}

long CVumatViewWindow::OnPaletteChar(char16_t unit, const LOGFONTA& font)
{
    // The controller's result is kept and returned after focus comes back to the view.
    const long result = m_controller->OnPaletteChar(unit, &font);
    // The palette keeps no focus: typing goes on in the formula.
    setFocus();
    return result;
}

void CVumatViewWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The controller gets the new size after Qt has applied it, so GetClientSize reports the new
    // width and height.
    m_controller->OnSize(GetClientSize());
}

void CVumatViewWindow::paintEvent(QPaintEvent* event)
{
    // The damaged rectangle is clipped to the widget; an empty one needs no painting at all.
    const QRect area = event->rect().intersected(rect());
    if (area.isEmpty())
        return;
    QPainter painter(this);
    // QRect's right() and bottom() are inclusive and RECT's are exclusive, hence the +1: x 10 with
    // width 20 gives right() 29 and RECT right 30.
    const RECT clip{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    m_painting = true;
    const bool painted = m_controller->OnPaint(clip);
    m_painting = false;
    // When the controller draws nothing, the area is filled white, and neither the caret nor
    // m_caretDrawn is touched.
    if (!painted) {
        painter.fillRect(area, Qt::white);
        return;
    }
    if (const CQtDC* buffer = m_controller->GetOffscreenDC(); buffer != nullptr && buffer->Image() != nullptr)
        painter.drawImage(area, *buffer->Image(), area);
    DrawCaretAndPreedit(painter);
    // A caret that the paint moved outside what it painted is repainted there, once.
    const QRect now = CaretToDraw();
    if (now != m_caretDrawn) {
        // Only a rectangle with some part outside this paint's region is queued, so nothing is
        // painted twice; m_caretDrawn is then updated so the next paint does not queue it again.
        for (const QRect& place : {m_caretDrawn, now})
            if (!(QRegion(place) - event->region()).isEmpty())
                update(place);
        m_caretDrawn = now;
    }
}

QFont CVumatViewWindow::ImeFont() const { return QtFontOfImeFont(m_controller->GetImeFont(), false); }

void CVumatViewWindow::DrawCaretAndPreedit(QPainter& painter) const
{
    const CVumatView& view = *m_controller;
    const std::u16string& preedit = view.GetPreeditText();
    if (!preedit.empty()) {
        // The composition under way, at the caret in the caret's font.
        DrawPreedit(painter, ImeFont(), view.GetImePoint(), preedit, false);
        return;
    }
    if (hasFocus() && view.IsSystemCaretShown())
        DrawInvertingCaret(painter, view.GetSystemCaret());
}

void CVumatViewWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys the helper does not take, given kEditClear as the view's clear command, go on to
    // QWidget.
    if (!ForwardTypingKey(*m_controller, event, VumatCommand::kEditClear))
        QWidget::keyPressEvent(event);
}

void CVumatViewWindow::wheelEvent(QWheelEvent* event) { ForwardWheel(*m_controller, event); }

void CVumatViewWindow::mousePressEvent(QMouseEvent* event)
{
    // Focus is taken first, so the controller sees a focused view when it handles the press;
    // middle-button presses are accepted and otherwise ignored.
    setFocus();
    if (event->button() == Qt::LeftButton)
        m_controller->OnLButtonDown(ClientPointOf(event), ShiftHeld(event));
    else if (event->button() == Qt::RightButton)
        m_controller->OnRButtonDown(ClientPointOf(event));
    event->accept();
}

void CVumatViewWindow::mouseMoveEvent(QMouseEvent* event)
{
    // Moves matter only while the controller is tracking a press, as in a drag selection.
    if (m_controller->IsTracking())
        m_controller->OnMouseMove(ClientPointOf(event), ShiftHeld(event));
    event->accept();
}

void CVumatViewWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_controller->OnLButtonUp(ClientPointOf(event), ShiftHeld(event));
    event->accept();
}

void CVumatViewWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click selects the character at the caret.
    if (event->button() == Qt::LeftButton)
        m_controller->OnLButtonDblClk();
    event->accept();
}

void CVumatViewWindow::inputMethodEvent(QInputMethodEvent* event) { ForwardInputMethod(*m_controller, *this, event); }

QVariant CVumatViewWindow::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const CVumatView& view = *m_controller;
    const QVariant answer = QueryImeCaret(query, view.GetImePoint(), view.GetImeFont(), false, false);
    // Queries QueryImeCaret does not answer go to QWidget's default.
    return answer.isValid() ? answer : QWidget::inputMethodQuery(query);
}

void CVumatViewWindow::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The whole window is repainted, so the caret appears or disappears with the focus.
    m_controller->OnSetFocus();
    update();
}

void CVumatViewWindow::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // As on gaining focus, a full repaint removes the caret drawn while focused.
    m_controller->OnKillFocus();
    update();
}

// Tab is not a way out of the formula.
bool CVumatViewWindow::focusNextPrevChild(bool) { return false; }
