/*
 * Builds the frame's standard, format and question toolbars, the hover bitmap buttons they hold,
 * and the status bar with its page pane. Each toolbar filters the focus and key events of its
 * combo boxes and their line edits. It tracks which box holds the focus in m_focusId, reformats or
 * quiets a box as the focus comes and goes, and turns Enter into a Notify call. A pick from a
 * box's list goes to the bar's command callback with the box id. SetupControls and FillFontNames
 * fill the boxes after construction, and the Get/Set pairs convert between box text and numbers.
 */
#include "editor/toolbars.h"
#include "ui/ui_resources.h"

#include "base/default_fonts.h"
#include "base/gdi_cache.h"
#include "base/length_units.h"
#include "dialogs/point_text.h"
#include "platform/codepage.h"
#include "platform/fonts.h"
#include "ui/key_indicators.h"

#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace {

// Leading decimal digits of the text; digits = 0 when there are none.
long LeadingNumber(const std::u16string& text, size_t from, size_t* digits)
{
    // Digits stop being read once the value reaches 100000, so "1234567" reads as 123456 with
    // digits = 6 and the long cannot overflow.
    long value = 0;
    size_t i = from;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 100000)
        value = value * 10 + (text[i++] - u'0');
    *digits = i - from;
    return value;
}

QFont BoxFont(int dpiY)
{
    LOGFONTA gui{};
    GetGuiLogFont(&gui);
    QFont font(QString::fromStdU16String(Cp932ToWide(gui.lfFaceName)));
    // Ten points converted to pixels, e.g. 10 × 96 / 72 = 13 px at 96 dpi and 20 px at 144 dpi.
    font.setPixelSize(MulDiv(10, dpiY, 72));
    return font;
}

// The boxes limit what the user types, not the texts the program shows ("100%" in a box of
// three characters).
bool TypingOverLimit(QLineEdit* edit, QEvent* event, int limit)
{
    if (!edit || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only printable characters typed without Ctrl are counted, so editing keys and shortcuts
    // always pass.
    if (key->text().isEmpty() || !key->text().at(0).isPrint() || (key->modifiers() & Qt::ControlModifier))
        return false;
    // The length after the key replaces the selection, e.g. "100" with "10" selected plus "5"
    // gives 3 − 2 + 1 = 2, within a limit of 3.
    return edit->text().size() - edit->selectedText().size() + key->text().size() > limit;
}

QPixmap ResourcePixmap(UINT id)
{
    // InitUiResources runs before every lookup, and the id becomes the file name, e.g. 453 →
    // ":/tarsel/icons/453.svg".
    InitUiResources();
    return QPixmap(QString(":/tarsel/icons/%1.svg").arg(id));
}

}  // namespace

int ParseZoomText(const std::u16string& text)
{
    size_t digits = 0;
    const long n = LeadingNumber(text, 0, &digits);
    // Text without leading digits reads as 0 and becomes 50; "1234567" reads as 123456 and becomes
    // 500.
    return static_cast<int>(std::clamp<long>(n, 50, 500));
}

// --- hover button

CHoverButton::CHoverButton(unsigned id, QWidget* parent) : QAbstractButton(parent), m_id(id)
{
    setObjectName(QString("hover_%1").arg(id));
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

bool CHoverButton::SetBitmaps(UINT normal, UINT pressed, UINT hot, UINT disabled)
{
    m_ids[0] = normal;
    // A zero id falls back to the normal picture.
    m_ids[1] = pressed ? pressed : normal;
    m_ids[2] = hot ? hot : normal;
    m_ids[3] = disabled ? disabled : normal;
    return LoadBitmaps();
}

bool CHoverButton::LoadBitmaps()
{
    bool all = true;
    for (int i = 0; i < 4; ++i) {
        m_pictures[i] = ResourcePixmap(m_ids[i]);
        // The result is false if any of the four pictures failed to load, but the loaded ones are
        // kept.
        all = all && !m_pictures[i].isNull();
    }
    updateGeometry();
    return all;
}

CHoverButton::Face CHoverButton::CurrentFace() const
{
    // The checks run in order, so pressed wins over hover, and hover wins over disabled.
    if (isDown())
        return Face::Pressed;
    if (m_hover)
        return Face::Hot;
    if (!isEnabled())
        return Face::Disabled;
    return Face::Normal;
}

QSize CHoverButton::sizeHint() const
{
    // Without a normal picture the button asks for 24 × 22.
    return m_pictures[0].isNull() ? QSize(24, 22) : m_pictures[0].size();
}

void CHoverButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, Picture(CurrentFace()));
}

void CHoverButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CHoverButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// --- standard bar

CStandardToolBar::CStandardToolBar(QWidget* parent) : CBarBase(0xE800, QString::fromUtf16(u"標準"), parent)
{
    setMinimumHeight(30);
    m_hover = new CHoverButton(BoxId::kSaveOtherFormat, this);
    m_zoom = new QComboBox(this);
    m_zoom->setObjectName(QString("box_%1").arg(BoxId::kZoom));
    m_zoom->setEditable(true);
    m_zoom->setCompleter(nullptr);  // typed text stays as typed
    // Both the combo box and its line edit are filtered, so focus and key events from either reach
    // eventFilter.
    m_zoom->installEventFilter(this);
    m_zoom->lineEdit()->installEventFilter(this);
    // A zoom picked from the list is the box's command, as its selection change.
    connect(m_zoom, &QComboBox::activated, this, [this] {
        if (command)
            command(BoxId::kZoom);
    });
}

QWidget* CStandardToolBar::BoxWidget(unsigned id)
{
    if (id == BoxId::kZoom)
        return m_zoom;
    if (id == BoxId::kSaveOtherFormat)
        return m_hover;
    return nullptr;
}

void CStandardToolBar::SetupControls()
{
    m_hover->SetBitmaps(453, 452, 454, 455);
    m_hover->setFixedSize(100, std::max(22, m_hover->sizeHint().height()));
    const int dpi = logicalDpiX();
    // 72 pixels wide above 96 dpi, otherwise 64.
    m_zoom->setFixedWidth(dpi > 96 ? 72 : 64);
    m_zoom->setFont(BoxFont(logicalDpiY()));
    m_zoom->clear();
    m_zoom->addItems({"200%", "150%", "100%", "75%", "50%"});
    // Selects "100%", the only item starting with "100".
    m_zoom->setCurrentIndex(m_zoom->findText("100", Qt::MatchStartsWith));
}

int CStandardToolBar::GetZoom() const
{
    // Uses the current item's text when the box shows it unchanged, otherwise the edited text.
    const QString text = m_zoom->currentIndex() >= 0 && m_zoom->currentText() == m_zoom->itemText(m_zoom->currentIndex())
                             ? m_zoom->itemText(m_zoom->currentIndex())
                             : m_zoom->currentText();
    return ParseZoomText(text.toStdU16String());
}

void CStandardToolBar::SetZoom(int percent)
{
    // The index is cleared first so the text stands on its own rather than naming a list item.
    m_zoom->setCurrentIndex(-1);
    // While the box has the focus the number shows bare (e.g. "150"), otherwise with a percent
    // sign ("150%").
    m_zoom->setEditText(m_focusId == BoxId::kZoom ? QString::number(percent) : QString("%1%").arg(percent));
}

bool CStandardToolBar::eventFilter(QObject* watched, QEvent* event)
{
    if (TypingOverLimit(m_zoom->lineEdit(), event, 3))
        return true;
    switch (event->type()) {
    case QEvent::FocusIn:
        // The box and its line edit both send FocusIn; only the first one, while m_focusId is not
        // yet kZoom, reformats the text.
        if (m_focusId != BoxId::kZoom) {
            const int zoom = GetZoom();
            m_focusId = BoxId::kZoom;
            // Deferred with a zero timer so the bare number and its selection are set after the
            // box's own focus handling.
            QTimer::singleShot(0, m_zoom, [this, zoom] {
                m_zoom->setEditText(QString::number(zoom));
                m_zoom->lineEdit()->selectAll();
            });
        }
        break;
    case QEvent::FocusOut:
        // Only when neither the box nor its edit keeps the focus, so a move between the two does
        // not restore the percent form.
        if (m_focusId == BoxId::kZoom && !m_zoom->hasFocus() && !m_zoom->lineEdit()->hasFocus()) {
            const int zoom = GetZoom();
            m_focusId = 0;
            // After the box's own focus handling, which would keep the typed text.
            QTimer::singleShot(0, m_zoom, [this, zoom] { m_zoom->setEditText(QString("%1%").arg(zoom)); });
        }
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter while the box has the focus goes to Notify and is consumed, so the combo box never
        // handles it.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_focusId == BoxId::kZoom) {
            Notify(m_zoom, BoxId::kZoom, NM_ZOOMCOMBO_RETURN);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return CBarBase::eventFilter(watched, event);
}

// --- format bar

CFormatToolBar::CFormatToolBar(QWidget* parent) : CBarBase(130, QString::fromUtf16(u"書式設定"), parent)
{
    setMinimumHeight(30);
    const int dpiY = logicalDpiY();
    const QFont font = BoxFont(dpiY);
    m_fontName = new QComboBox(this);
    m_fontName->setObjectName(QString("box_%1").arg(BoxId::kFontName));
    m_fontName->setFixedWidth(200);
    m_fontName->setFont(font);
    m_fontName->setIconSize(QSize(16, 16));
    m_fontName->installEventFilter(this);

    m_size = new QComboBox(this);
    m_size->setObjectName(QString("box_%1").arg(BoxId::kFontSize));
    m_size->setEditable(true);
    m_size->setCompleter(nullptr);
    // At least the bar's width for the box; wide enough that "10.5" shows whole beside the arrow.
    m_size->setMinimumContentsLength(4);
    // The width is at least 64 above 96 dpi, or 48 otherwise, and never below the box's own size
    // hint.
    m_size->setFixedWidth(std::max(dpiY > 96 ? 64 : 48, m_size->sizeHint().width()));
    m_size->setFont(font);
    m_size->addItems({"8", "9", "10", "10.5", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36",
                      "48", "72"});
    // Item 3 is "10.5".
    m_size->setCurrentIndex(3);
    m_size->installEventFilter(this);
    m_size->lineEdit()->installEventFilter(this);
    // A face or a size picked from a box's list is its command, as the box's selection change.
    connect(m_fontName, &QComboBox::activated, this, [this] {
        if (command)
            command(BoxId::kFontName);
    });
    connect(m_size, &QComboBox::activated, this, [this] {
        if (command)
            command(BoxId::kFontSize);
    });
}

QWidget* CFormatToolBar::BoxWidget(unsigned id)
{
    if (id == BoxId::kFontName)
        return m_fontName;
    if (id == BoxId::kFontSize)
        return m_size;
    return nullptr;
}

void CFormatToolBar::FillFontNames(bool vertical)
{
    m_fontName->clear();
    const QIcon plain = CommandIcon(150), openType = CommandIcon(151);
    // Fonts whose lookup fails are skipped.
    for (int i = 0; i < GetInstalledFontCount(); ++i) {
        LOGFONTA font{};
        NEWTEXTMETRICA metric{};
        if (GetInstalledFont(i, &font) < 0)
            continue;
        GetInstalledFontMetric(i, &metric);
        // The metric flag bit this code treats as OpenType picks the icon.
        const bool isOpenType = (metric.ntmFlags & 0x40000) != 0;
        m_fontName->addItem(isOpenType ? openType : plain, QString::fromStdU16String(Cp932ToWide(font.lfFaceName)));
    }
    LOGFONTA defaultFont{};
    CDefaultFontTable::Instance().GetDefaultFont(&defaultFont, vertical ? 1 : 0);
    const int index = m_fontName->findText(QString::fromStdU16String(Cp932ToWide(defaultFont.lfFaceName)),
                                           Qt::MatchExactly);
    // Falls back to the first face when the default is not listed, or to no selection when the
    // list is empty.
    m_fontName->setCurrentIndex(index >= 0 ? index : (m_fontName->count() ? 0 : -1));
}

int CFormatToolBar::SelectFontName(const QString& face)
{
    // The match is exact and case-sensitive; on a miss the selection is left as it was.
    const int index = m_fontName->findText(face, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return -1;  // a list-only box has no text of its own to show the face in
    if (m_fontName->currentIndex() != index)
        m_fontName->setCurrentIndex(index);
    return index;
}

bool CFormatToolBar::GetSize(int* size) const
{
    const int index = m_size->currentIndex();
    const QString text = index >= 0 && m_size->currentText() == m_size->itemText(index) ? m_size->itemText(index)
                                                                                       : m_size->currentText();
    // Read by the rule of every font-size box: whole points 1 to 900 with at most a half point.
    return ReadPointText(text.toStdString(), PointTextRule::FontSize, size);
}

int CFormatToolBar::SetSize(int size)
{
    int points = 0, half = 0;
    // A nonzero half part is written after a dot; otherwise the whole points show alone.
    HmmToPoints(size, points, half);
    const QString text = half ? QString("%1.%2").arg(points).arg(half) : QString::number(points);
    const int index = m_size->findText(text, Qt::MatchExactly);
    if (index >= 0) {
        if (m_size->currentIndex() != index)
            m_size->setCurrentIndex(index);
    } else {
        // A size with no list item shows as edited text, and the function returns −1.
        m_size->setCurrentIndex(-1);
        m_size->setEditText(text);
    }
    return index;
}

int CFormatToolBar::GetFontName(LOGFONTA* font) const
{
    const int index = m_fontName->currentIndex();
    // The box index is passed to GetInstalledFont as it stands.
    if (index < 0 || GetInstalledFont(index, font) < 0)
        return -1;
    int size = 0;
    // An unreadable size box gives a height of 0.
    font->lfHeight = GetSize(&size) ? size : 0;
    font->lfWidth = 0;
    return index;
}

void CFormatToolBar::OnUpdateCmdUI()
{
    // The refresh is skipped while any box has the focus, so text being typed is not overwritten.
    if (m_focusId == 0)
        Notify(m_size, BoxId::kFontSize, NM_BARCOMBO_SELCHANGE);
}

bool CFormatToolBar::eventFilter(QObject* watched, QEvent* event)
{
    // Anything other than the font-name box, including the size box's line edit, counts as the
    // size box.
    const unsigned id = watched == m_fontName ? BoxId::kFontName : BoxId::kFontSize;
    // Four characters, so "10.5" fits exactly.
    if (id == BoxId::kFontSize && TypingOverLimit(m_size->lineEdit(), event, 4))
        return true;
    switch (event->type()) {
    case QEvent::FocusIn:
        m_focusId = id;
        break;
    case QEvent::FocusOut:
        // The focus id is cleared only when none of the three widgets keeps the focus.
        if (!m_fontName->hasFocus() && !m_size->hasFocus() && !m_size->lineEdit()->hasFocus())
            m_focusId = 0;
        if (watched == m_size || watched == m_size->lineEdit()) {
            // Leaving an edited size box makes the box pick the item its text names and report
            // that as a pick from its list: the size was applied by Enter already, or is left
            // unapplied, so the box says nothing while its edit takes the focus loss.
            const QSignalBlocker quiet(m_size);
            // The event is delivered directly while the box's signals are blocked, and the blocker
            // ends when the function returns; CBarBase::eventFilter is not called for this event.
            return watched->event(event);
        }
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter goes to whichever box holds the focus and is consumed there.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_focusId != 0) {
            Notify(m_focusId == BoxId::kFontName ? m_fontName : m_size, m_focusId, NM_BARCOMBO_RETURN);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return CBarBase::eventFilter(watched, event);
}

// --- question bar

CQuestionToolBar::CQuestionToolBar(QWidget* parent) : CBarBase(303, QString::fromUtf16(u"問題ツール"), parent)
{
    setMinimumHeight(30);
    m_hover = new CHoverButton(BoxId::kSearch, this);
    m_hover->SetBitmaps(365, 366, 364, 363);
    m_hover->setFixedSize(38, std::max(22, m_hover->sizeHint().height()));
}

// Only kSearch maps to a widget; every other id gives nullptr.
QWidget* CQuestionToolBar::BoxWidget(unsigned id) { return id == BoxId::kSearch ? m_hover : nullptr; }

// --- status bar

CMainStatusBar::CMainStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QString("bar_%1").arg(0xE801));
    m_page = new QLabel(QString::fromUtf16(u"000ページ"), this);
    m_page->setObjectName(QString("pane_%1").arg(0xE707));
    // The pane's minimum width is measured on a sample three-digit page text before it is cleared,
    // so the empty pane keeps that width.
    m_page->setMinimumWidth(m_page->sizeHint().width());
    m_page->clear();
    addPermanentWidget(m_page);
    m_indicators = new CKeyIndicatorPanes(this);
}

void CMainStatusBar::SetPageText(const QString& text)
{
    m_page->setText(text);
}
