/*
 * Sets up the save-conflict question. The overwrite button ends the dialog at once with
 * kOverwrite. On init, the caller's caption and message replace the template's texts when they are
 * not empty, and the style's warning icon is shown beside them.
 */
#include "dialogs/paper_changed_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QStyle>

CPaperChangedDlg::CPaperChangedDlg(QWidget* parent) : CValueDialog(464, parent)
{
    if (auto* overwrite = Control<QAbstractButton>(kOverwrite))
        connect(overwrite, &QAbstractButton::clicked, this, [this] { done(kOverwrite); });
}

void CPaperChangedDlg::OnInitDialog()
{
    if (!m_strCaption.empty())
        setWindowTitle(QString::fromStdU16String(m_strCaption));
    if (!m_strMessage.empty())
        SetControlText(kMessage, QString::fromStdU16String(m_strMessage));
    if (auto* icon = Control<QLabel>(kIcon))
        icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
}
