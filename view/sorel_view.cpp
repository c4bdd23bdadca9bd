// The editing view's window.
#include "view/sorel_view.h"

#include "platform/codepage.h"
#include "platform/gdi_qt.h"
#include "platform/shell.h"
#include "ui/view_input.h"

#include <QCursor>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// With QN_TARSEL_REPORT_PAINT set, the first complete paint of the paper says "painted" on the
// standard output once, for the start-up benchmark to time the program to its first page.
void ReportFirstPaint()
{
    // The flag is read from the environment on the first call only. Clearing it makes every later
    // call return at once, so the line is printed at most once per run.
    static bool pending = qEnvironmentVariableIsSet("QN_TARSEL_REPORT_PAINT");
    if (!pending)
        return;
    pending = false;
    std::fputs("painted\n", stdout);
    std::fflush(stdout);
}

// Only Shift and Control become flag bits; other modifiers and the buttons held give none.
UINT MouseFlags(const QMouseEvent* event)
{
    UINT flags = 0;
    if ((event->modifiers() & Qt::ShiftModifier) != 0)
        flags |= MouseFlag::kShift;
    if ((event->modifiers() & Qt::ControlModifier) != 0)
        flags |= MouseFlag::kControl;
    return flags;
}

// Arrow, and any value outside the listed cases, falls through to the plain arrow.
Qt::CursorShape CursorShapeOf(TrackerCursor cursor)
{
    switch (cursor) {
    case TrackerCursor::SizeNWSE: return Qt::SizeFDiagCursor;
    case TrackerCursor::SizeNESW: return Qt::SizeBDiagCursor;
    case TrackerCursor::SizeNS: return Qt::SizeVerCursor;
    case TrackerCursor::SizeWE: return Qt::SizeHorCursor;
    case TrackerCursor::SizeAll: return Qt::SizeAllCursor;
    case TrackerCursor::Arrow: break;
    }
    return Qt::ArrowCursor;
}

}  // namespace

// The controller gets this object as its host, and its four dialog pointers all point at the one
// m_dialogs member. m_dialogs is declared before m_controller, so it is destroyed after the
// controller and outlives those pointers.
CSorelView::CSorelView(IViewDocument& document, VIEW_SETTINGS& settings, QWidget* parent)
    : QWidget(parent), m_measuring(CreateQtScreenDC())
{
    // Input method events and queries reach the widget only with this attribute. Because paints
    // are opaque, Qt does not clear the background, so paintEvent must cover every pixel itself.
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    m_textCursor = QCursor(Qt::IBeamCursor);
    setMouseTracking(true);
    m_hBar = new QScrollBar(Qt::Horizontal, this);
    m_vBar = new QScrollBar(Qt::Vertical, this);
    m_controller = std::make_unique<CEditViewController>(document, *this, settings);
    m_controller->m_formattingDialogs = &m_dialogs;
    m_controller->m_tableDialogs = &m_dialogs;
    m_controller->m_questionDialogs = &m_dialogs;
    m_controller->m_kuntenFrame = &m_dialogs;
    // Every position the bars take is a thumb position for the controller, which clamps it.
    connect(m_vBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_syncingBars)
            m_controller->OnVScroll(ScrollCode::kThumbTrack, value);
    });
    connect(m_hBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_syncingBars)
            m_controller->OnHScroll(ScrollCode::kThumbTrack, value);
    });
    // The bars are placed once here, because no resize event may come before the first paint.
    LayoutScrollBars();
}

CSorelView::~CSorelView() = default;

SIZE CSorelView::GetClientSize() const
{
    // The client area is the widget less one bar's hint size on each axis, clamped at zero.
    // Example: a 300 by 200 widget with 16-pixel bars gives 284 by 184.
    return SIZE{std::max(0, width() - m_vBar->sizeHint().width()), std::max(0, height() - m_hBar->sizeHint().height())};
}

SIZE CSorelView::GetScreenSize() const
{
    // screen() can be null before the widget is shown; then the primary screen is used, and with
    // none at all a fixed size is returned.
    const QScreen* where = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (where == nullptr)
        return SIZE{1024, 768};
    return SIZE{where->size().width(), where->size().height()};
}

bool CSorelView::HasFocus() const { return hasFocus(); }

CDC* CSorelView::GetMeasuringDC() { return m_measuring.get(); }

void CSorelView::Invalidate(const RECT* area)
{
    // A null area repaints the whole widget, scroll bars and corner included.
    if (area != nullptr)
        update(ToQRect(*area));
    else
        update();
}

void CSorelView::ScrollBarsChanged()
{
    // Example: max 1000 and page 200 give a range of 0 to 800 with a page step of 200. A page of 0
    // disables the bar, and the page step stays at least 1.
    m_syncingBars = true;
    // Qt's range ends where the last page starts.
    auto apply = [](QScrollBar* bar, const SCROLL_BAR_STATE& state) {
        bar->setEnabled(state.page > 0);
        bar->setRange(0, std::max(0, state.max - state.page));
        bar->setPageStep(std::max(1, state.page));
        bar->setSingleStep(CEditViewController::kLineStep);
        bar->setValue(state.pos);
    };
    apply(m_hBar, m_controller->GetHBar());
    apply(m_vBar, m_controller->GetVBar());
    m_syncingBars = false;
}

void CSorelView::CaretChanged()
{
    // m_frame is never null, because SetFrame and the member initializer both fall back to
    // QuietFrame. The input method is asked to re-read the caret rectangle and font only while the
    // view has focus.
    m_frame->CaretMoved();
    if (QInputMethod* method = QGuiApplication::inputMethod(); method != nullptr && hasFocus())
        method->update(Qt::ImCursorRectangle | Qt::ImFont);
}

void CSorelView::FocusView() { setFocus(); }

IViewFrame& CSorelView::QuietFrame()
{
    // This is one function-local instance shared by every view without a frame; each of its calls
    // does nothing or returns its default.
    static IViewFrame quiet;
    return quiet;
}

void CSorelView::SyncFrameWithDirection(int vertical)
{
    if (!vertical) {
        m_textCursor = QCursor(Qt::IBeamCursor);
        setCursor(m_textCursor);
        return;
    }
    // An I-beam turned on its side, 17 pixels long, hot spot (8, 7).
    QPixmap beam(17, 17);
    beam.fill(Qt::transparent);
    QPainter painter(&beam);
    painter.setPen(Qt::black);
    painter.drawLine(0, 7, 16, 7);
    painter.drawLine(0, 4, 0, 10);
    painter.drawLine(16, 4, 16, 10);
    painter.end();
    // The cursor is kept in m_textCursor so that UpdateCursor can return to it after the pointer
    // leaves a tracker handle.
    m_textCursor = QCursor(beam, 8, 7);
    setCursor(m_textCursor);
}

POINT CSorelView::ClientToScreen(POINT point) const
{
    const QPoint global = mapToGlobal(QPoint(point.x, point.y));
    return POINT{global.x(), global.y()};
}

void CSorelView::PopupMenu(int menuId, POINT screenPoint)
{
    m_frame->ShowContextMenu(menuId, QPoint(screenPoint.x, screenPoint.y));
}

void CSorelView::PostCommand(int id)
{
    // Runs after the mouse event that posted it, as a posted WM_COMMAND would.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            // The frame sees the command first; only when it returns false does the controller run
            // it.
            if (!m_frame->RouteCommand(static_cast<unsigned>(id)))
                m_controller->OnCommand(id);
        },
        Qt::QueuedConnection);
}

void CSorelView::RequestIdleWork()
{
    // A zero timer fires once the window's waiting events are handled: typing is never held up.
    if (std::exchange(m_idleRequested, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_idleRequested = false;
        m_controller->OnIdle();
    });
}

void CSorelView::UpdateCursor(POINT point)
{
    const int hit = m_controller->TrackerHitAt(point);
    if (hit == CRectTracker::hitNothing)
        setCursor(m_textCursor);
    else
        setCursor(CursorShapeOf(CRectTracker::CursorOf(hit)));
}

void CSorelView::mousePressEvent(QMouseEvent* event)
{
    const POINT point = ClientPointOf(event);
    // Both buttons take focus before the controller handles the click, so focusInEvent has already
    // shown the caret. Other buttons are accepted and ignored.
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        m_controller->OnLButtonDown(MouseFlags(event), point);
    } else if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        m_controller->OnRButtonDown(MouseFlags(event), point);
    }
    event->accept();
}

void CSorelView::mouseMoveEvent(QMouseEvent* event)
{
    const POINT point = ClientPointOf(event);
    // With mouse tracking on, moves arrive with no button held as well. The controller gets them
    // only while it is tracking, but the cursor shape is updated on every move.
    if (m_controller->IsTracking())
        m_controller->OnMouseMove(MouseFlags(event), point);
    UpdateCursor(point);
    event->accept();
}

void CSorelView::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the left release is forwarded, and the right button's release is not.
    if (event->button() == Qt::LeftButton)
        m_controller->OnLButtonUp(MouseFlags(event), ClientPointOf(event));
    event->accept();
}

void CSorelView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_controller->OnLButtonDblClk(MouseFlags(event), ClientPointOf(event));
    event->accept();
}

void CSorelView::LayoutScrollBars()
{
    const int barWidth = m_vBar->sizeHint().width();
    const int barHeight = m_hBar->sizeHint().height();
    // The vertical bar runs down the right edge and the horizontal bar along the bottom, leaving
    // the bottom-right square uncovered. Example: 400 by 300 with 16-pixel bars puts the vertical
    // bar at x 384 with height 284.
    m_vBar->setGeometry(width() - barWidth, 0, barWidth, std::max(0, height() - barHeight));
    m_hBar->setGeometry(0, height() - barHeight, std::max(0, width() - barWidth), barHeight);
}

void CSorelView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutScrollBars();
    const SIZE client = GetClientSize();
    // The controller gets the new client size so its scroll ranges follow the window.
    m_controller->UpdateScrollBars(&client);
}

void CSorelView::paintEvent(QPaintEvent* event)
{
    const SIZE client = GetClientSize();
    const QRect area = event->rect().intersected(QRect(0, 0, client.cx, client.cy));
    QPainter painter(this);
    // This fills only the corner square between the two bars, which no child and no controller
    // paint ever covers.
    painter.fillRect(QRect(client.cx, client.cy, width() - client.cx, height() - client.cy), palette().window());
    if (area.isEmpty())
        return;
    // QRect's right() and bottom() are inclusive while RECT's are exclusive. Example: a 20-pixel
    // area from x 10 has right() 29, which becomes RECT right 30.
    const RECT clip{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    // When the controller paints nothing, the caret is not drawn and the first paint is not
    // reported.
    if (!m_controller->Paint(clip))
        return;
    if (const CQtDC* buffer = m_controller->GetOffscreenDC(); buffer != nullptr && buffer->Image() != nullptr)
        painter.drawImage(area, *buffer->Image(), area);
    DrawCaretAndPreedit(painter);
    ReportFirstPaint();
}

QFont CSorelView::ImeFont() const { return QtFontOfImeFont(m_controller->GetImeFont(), true); }

void CSorelView::DrawCaretAndPreedit(QPainter& painter) const
{
    const CEditViewController& view = *m_controller;
    const std::u16string& preedit = view.GetPreeditText();
    // While a composition is under way its pre-edit text takes the caret's place, and the caret is
    // not drawn.
    if (!preedit.empty()) {
        // The composition under way, at the caret in the caret's font.
        DrawPreedit(painter, ImeFont(), view.GetImePoint(), preedit, view.GetDisplayMap().IsVertical() != 0);
        return;
    }
    // The caret stays visible against the edge of the glyph it stands at (a label's bracket).
    if (hasFocus() && view.IsSystemCaretShown())
        DrawInvertingCaret(painter, view.GetSystemCaret());
}

void CSorelView::keyPressEvent(QKeyEvent* event)
{
    // Undo and Redo are checked first, so they reach the controller as commands before any typing
    // handling. Ctrl+Y counts as Redo on every platform.
    if (event->matches(QKeySequence::Undo)) {
        m_controller->OnCommand(ViewCommand::kEditUndo);
        return;
    }
    if (event->matches(QKeySequence::Redo) ||
        (event->key() == Qt::Key_Y && (event->modifiers() & Qt::ControlModifier) != 0)) {
        m_controller->OnCommand(ViewCommand::kEditRedo);
        return;
    }
    // Escape is taken only during a drag; otherwise it goes to typing like any other key.
    if (event->key() == Qt::Key_Escape && m_controller->IsTracking()) {
        m_controller->CancelTracking();
        return;
    }
    // Keys the typing path does not take go to QWidget.
    if (!ForwardTypingKey(*m_controller, event, ViewCommand::kEditClear))
        QWidget::keyPressEvent(event);
}

void CSorelView::wheelEvent(QWheelEvent* event) { ForwardWheel(*m_controller, event); }

void CSorelView::inputMethodEvent(QInputMethodEvent* event) { ForwardInputMethod(*m_controller, *this, event); }

QVariant CSorelView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const CEditViewController& view = *m_controller;
    const QVariant answer =
        QueryImeCaret(query, view.GetImePoint(), view.GetImeFont(), view.GetDisplayMap().IsVertical() != 0, true);
    // An invalid answer means QueryImeCaret does not handle this query, so it is left to QWidget.
    return answer.isValid() ? answer : QWidget::inputMethodQuery(query);
}

void CSorelView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The whole widget is repainted so the caret shown by the controller is drawn.
    m_controller->ShowCaretAndIme();
    update();
}

void CSorelView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // A drag under way is dropped when focus leaves, and the repaint erases the caret.
    m_controller->CancelTracking();
    m_controller->HideSystemCaret();
    update();
}

// Tab is not a way out of the paper.
bool CSorelView::focusNextPrevChild(bool) { return false; }
