/*
 * Qt widget hosting the kunten editor: it owns a CKuntenEditor and a screen measuring DC, and
 * turns Qt's paint, key, mouse, focus and input-method events into the editor's calls. Each paint
 * renders the whole cell into an off-screen image through the editor, then draws either the IME
 * composition or a caret over it. The editor calls back into this widget for its client size, the
 * measuring DC and the edit popup menu, and the painted callback tells the dialog after every
 * repaint.
 */
#include "dialogs/kunten_edit_wnd.h"

#include "platform/gdi_qt.h"
#include "ui/ui_resources.h"
#include "ui/view_input.h"

#include <QFile>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

POINT ToPoint(const QPoint& p) { return POINT{p.x(), p.y()}; }

// The icon of a menu command from the shared icon resources, when there is one.
QIcon CommandIcon(int id)
{
    InitUiResources();
    const QString path = QString(":/tarsel/icons/%1.svg").arg(id);
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

}  // namespace

// Takes input-method events, is painted opaque because every pixel comes from Render, takes focus
// from both click and Tab, and shows an I-beam.
CKuntenEditWnd::CKuntenEditWnd(QWidget* parent)
    : QWidget(parent), m_measuring(CreateQtScreenDC()), m_editor(*this)
{
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
}

CKuntenEditWnd::~CKuntenEditWnd() = default;

SIZE CKuntenEditWnd::GetClientSize() const { return SIZE{width(), height()}; }

CDC* CKuntenEditWnd::GetMeasuringDC() { return m_measuring.get(); }

QImage CKuntenEditWnd::Render()
{
    // Always at least 1×1, so a widget not yet sized still gives a valid image.
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The DC is scoped so it is released before the image is returned.
        auto dc = CQtDC::ForImage(&image);
        m_editor.Paint(dc.get());
    }
    return image;
}

void CKuntenEditWnd::paintEvent(QPaintEvent*)
{
    const QImage image = Render();
    QPainter painter(this);
    painter.drawImage(0, 0, image);
    // Preedit and caret are drawn over the rendered image with QPainter, not by the editor.
    const std::u16string& preedit = m_editor.GetPreeditText();
    const RECT& caret = m_editor.SystemCaret();
    if (!preedit.empty()) {
        // The composition under way, at the caret: down from its right end in vertical writing.
        const bool vertical = m_editor.IsVertical() != 0;
        const POINT at{vertical ? caret.right : caret.left, caret.top};
        DrawPreedit(painter, QtFontOfImeFont(m_editor.ImeFont(), true), at, preedit, vertical);
    } else if (hasFocus() && caret.right > caret.left) {
        DrawInvertingCaret(painter, caret);
    }
    painter.end();
    // Runs after every paint; the dialog uses it for Notify.
    if (painted)
        painted();
}

void CKuntenEditWnd::keyPressEvent(QKeyEvent* event)
{
    // The window wants every key: none goes on to the dialog. Its own keys first: Tab and
    // Shift+Tab move between the boxes, Esc changes nothing, Ctrl+Enter is a control character.
    event->accept();
    const bool control = (event->modifiers() & Qt::ControlModifier) != 0;
    switch (event->key()) {
    case Qt::Key_Tab: m_editor.OnKeyDown(CKuntenEditor::kKeyTab, false); return;
    case Qt::Key_Backtab: m_editor.OnKeyDown(CKuntenEditor::kKeyTab, true); return;
    case Qt::Key_Escape: return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (control) {
            // Code 10 reaches OnChar, which returns early for control characters below 0x20 it
            // does not handle, so nothing is inserted.
            m_editor.OnChar(10);
            return;
        }
        break;
    default: break;
    }
    // Ordinary typing keys go to the editor here, with kEditClear handed over as a command id.
    if (ForwardTypingKey(m_editor, event, CKuntenEditor::kEditClear))
        return;
    // Ctrl with a letter: its control character (copy, cut, paste, undo and redo among them).
    const int key = event->key();
    // Maps Ctrl+A..Z to 1..26: Ctrl+C gives 3 (copy), Ctrl+X 24, Ctrl+V 22, Ctrl+Y 25 (redo),
    // Ctrl+Z 26 (undo), as OnChar's switch reads them.
    if (control && key >= Qt::Key_A && key <= Qt::Key_Z)
        m_editor.OnChar(static_cast<char16_t>(key - Qt::Key_A + 1));
}

// Only the press is passed on; the editor tells a click from a drag in OnMouseMove and
// OnLButtonUp.
void CKuntenEditWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_editor.OnLButtonDown(ToPoint(event->position().toPoint()));
    else if (event->button() == Qt::RightButton)
        m_editor.OnRButtonDown(ToPoint(event->position().toPoint()));
}

void CKuntenEditWnd::mouseMoveEvent(QMouseEvent* event)
{
    // Moves without the left button held are dropped.
    if (event->buttons() & Qt::LeftButton)
        m_editor.OnMouseMove(ToPoint(event->position().toPoint()));
}

void CKuntenEditWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_editor.OnLButtonUp(ToPoint(event->position().toPoint()));
}

void CKuntenEditWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_editor.OnLButtonDblClk(ToPoint(event->position().toPoint()));
}

void CKuntenEditWnd::inputMethodEvent(QInputMethodEvent* event) { ForwardInputMethod(m_editor, *this, event); }

// The caret rectangle is widened to at least 1×1 so the input method always gets a non-empty
// rectangle to place its window by.
QVariant CKuntenEditWnd::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const RECT& caret = m_editor.SystemCaret();
    switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle:
        return QRect(caret.left, caret.top, std::max(1, static_cast<int>(caret.right - caret.left)),
                     std::max(1, static_cast<int>(caret.bottom - caret.top)));
    case Qt::ImFont: return QtFontOfImeFont(m_editor.ImeFont(), true);
    default: return QWidget::inputMethodQuery(query);
    }
}

void CKuntenEditWnd::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // FALSE re-places the caret without taking a new typing format from the neighbouring text.
    m_editor.UpdateCursor(FALSE);
    update();
}

void CKuntenEditWnd::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

bool CKuntenEditWnd::focusNextPrevChild(bool)
{
    return false;  // Tab moves the caret, not the focus
}

// Each action carries its command id in its data, which goes to OnCommand when chosen; closing the
// menu without a choice does nothing.
void CKuntenEditWnd::PopupEditMenu(POINT clientPoint)
{
    // Menu 308: cut, copy and paste, sent back to the editor.
    QMenu menu(this);
    const struct {
        int id;
        const char16_t* text;
        const char* key;
    } items[] = {{CKuntenEditor::kEditCut, u"切り取り(&T)", "Ctrl+X"},
                 {CKuntenEditor::kEditCopy, u"コピー(&C)", "Ctrl+C"},
                 {CKuntenEditor::kEditPaste, u"貼り付け(&P)", "Ctrl+V"}};
    for (const auto& item : items) {
        QAction* action = menu.addAction(CommandIcon(item.id), QString::fromStdU16String(item.text));
        action->setShortcut(QKeySequence(QString::fromLatin1(item.key)));
        action->setData(item.id);
    }
    if (QAction* chosen = menu.exec(mapToGlobal(QPoint(clientPoint.x, clientPoint.y))))
        m_editor.OnCommand(chosen->data().toInt());
}
