/*
 * These two dialogs are used around an export. The first is a modeless progress window with a
 * message and a bar; the export sets the bar's range and position, and the window refuses to be
 * closed by the user. Its setters repaint at once instead of waiting for the event loop. The
 * second is a file-in-use dialog whose rename button ends it with a result of its own.
 */
#include "dialogs/export_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>

namespace {

constexpr char16_t kProgressText[] = u"変換中です．．．\n\nしばらくお待ち下さい．．．";

}  // namespace

CConvertProgressDlg::CConvertProgressDlg(QWidget* parent) : CValueDialog(458, parent)
{
    // A caption bar without system menu, so without close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    SetControlText(kMessage, QString::fromUtf16(kProgressText));
    // The bar starts at 0 of 0 to 100 until SetRange32 changes it. CoverPlaceholder puts it in the
    // place of the template's kProgress control.
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QString::number(kProgress));
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    CoverPlaceholder(this, kProgress, m_progress);
    if (auto* message = Control<QLabel>(kMessage))
        message->setMinimumWidth(220);
}

void CConvertProgressDlg::OnInitDialog()
{
    if (parentWidget() != nullptr) {
        // The window is sized to its contents first, so the centring over the parent uses its
        // final size; with no parent it keeps its default position.
        adjustSize();
        move(parentWidget()->geometry().center() - rect().center());
    }
}

void CConvertProgressDlg::ShowNoActivate()
{
    // The window appears without taking the focus from the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    EnsureInitialised();
    show();
}

void CConvertProgressDlg::SetMessage(const std::u16string& text)
{
    SetControlText(kMessage, QString::fromStdU16String(text));
    if (auto* message = Control<QLabel>(kMessage))
        message->repaint();
}

void CConvertProgressDlg::SetRange32(int lower, int upper)
{
    m_progress->setRange(lower, upper);
    // The whole dialog is repainted at once, not just the bar, so a new range shows even while the
    // caller keeps the event loop busy.
    repaint();
}

void CConvertProgressDlg::SetPos(int position)
{
    m_progress->setValue(position);
    repaint();
}

void CConvertProgressDlg::closeEvent(QCloseEvent* event)
{
    // Only the export that made the window ends it.
    event->ignore();
}

CFileInUseDlg::CFileInUseDlg(QWidget* parent) : CValueDialog(460, parent)
{
    if (auto* rename = Control<QAbstractButton>(kRenameFile))
        connect(rename, &QAbstractButton::clicked, this, [this] { done(kRenameFile); });
}

int CFileInUseDlg::DoModal()
{
    return exec();
}

void CFileInUseDlg::OnInitDialog()
{
    // The caption comes from m_strCaption, so it must be set before DoModal.
    setWindowTitle(QString::fromStdU16String(m_strCaption));
    if (auto* icon = Control<QLabel>(kIcon))
        icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
}
