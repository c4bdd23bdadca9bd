/*
 * Each count dialog lists its fields through SetFields in its constructor, and the base class does
 * the rest. When the dialog opens, the base fills each field's edit from its member and sets up
 * its spin. On OK it checks every field against its range before it writes any member back. The
 * matrix and table dialogs are run through one template, which starts them from the caller's
 * counts and copies the results back only on OK.
 */
#include "dialogs/count_dialogs.h"

#include "dialogs/spin_edit.h"
#include "platform/shell.h"
#include "platform/wide_runtime.h"

#include <algorithm>

CCountDlg::CCountDlg(int templateId, QWidget* parent) : CValueDialog(templateId, parent) {}

void CCountDlg::OnInitDialog()
{
    for (const COUNT_FIELD& field : m_fields) {
        // The edit starts from the member's current value, so a dialog reopened with earlier
        // counts shows them.
        SetControlText(field.edit, QString::number(*field.member));
        if (auto* spin = Control<CSpinEdit>(field.edit)) {
            spin->SetRange(field.minimum, field.maximum);
            spin->SetDigitsOnly(true);
            // The spin takes digits only and at most nine of them, whatever range the field has.
            spin->SetMaxLength(9);
        }
    }
}

void CCountDlg::OnOK()
{
    std::vector<unsigned> values;
    for (const COUNT_FIELD& field : m_fields) {
        const std::string text = ControlText(field.edit).toStdString();
        // Empty text or any non-digit (a sign, a space, a point) gives -1. That is below every
        // minimum used here (1 or 50), so such text is refused like an out-of-range number; for
        // example "12a" becomes -1 and the dialog stays open.
        const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        const int value = digits ? NarrowAtoi(text) : -1;
        // For the zoom field, "300" is above 200, so the message names "表示倍率" with 50 and 200, and
        // focus returns to that edit.
        if (value < field.minimum || value > field.maximum) {
            ShowOutOfRange(this, field.name, field.minimum, field.maximum);
            if (auto* edit = Control<QWidget>(field.edit))
                edit->setFocus();
            return;
        }
        values.push_back(static_cast<unsigned>(value));
    }
    // Nothing is taken until every field is good.
    for (size_t i = 0; i < m_fields.size(); ++i)
        *m_fields[i].member = values[i];
    done(IDOK_RESULT);
}

CMatrixDlg::CMatrixDlg(QWidget* parent) : CCountDlg(294, parent)
{
    SetFields({{kRows, &m_rows, u"行", 1, 99}, {kColumns, &m_columns, u"列", 1, 99}});
}

CTableInsertDlg::CTableInsertDlg(QWidget* parent) : CCountDlg(295, parent)
{
    // The table dialog checks columns before rows, the reverse of the matrix dialog, so its first
    // bad field is reported in that order.
    SetFields({{kColumns, &m_columns, u"列数", 1, 99}, {kRows, &m_rows, u"行数", 1, 99}});
}

CZoomDlg::CZoomDlg(QWidget* parent) : CCountDlg(351, parent)
{
    SetFields({{kZoom, &m_zoom, u"表示倍率", 50, 200}});
}

namespace {

// The matrix and table-size dialogs ask the same two counts.
template <class SizeDialog>
bool RunSizeDialog(int* rows, int* columns, QWidget* parent)
{
    SizeDialog dialog(parent);
    // A negative count starts the dialog at 0, which is below the minimum of 1, so OK refuses it
    // until a count is entered.
    dialog.m_rows = static_cast<unsigned>(std::max(*rows, 0));
    dialog.m_columns = static_cast<unsigned>(std::max(*columns, 0));
    if (dialog.DoModal() != IDOK)
        return false;
    *rows = static_cast<int>(dialog.m_rows);
    *columns = static_cast<int>(dialog.m_columns);
    return true;
}

}  // namespace

bool RunMatrixSizeDialog(int* rows, int* columns, QWidget* parent)
{
    return RunSizeDialog<CMatrixDlg>(rows, columns, parent);
}

bool RunTableSizeDialog(int* rows, int* columns, QWidget* parent)
{
    return RunSizeDialog<CTableInsertDlg>(rows, columns, parent);
}
