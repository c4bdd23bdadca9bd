// The editing view's dialogs.
#include "view/sorel_view_dialogs.h"

#include "dialogs/count_dialogs.h"
#include "dialogs/font_default_sheet.h"
#include "dialogs/kunten_session.h"
#include "dialogs/points_dialog.h"
#include "dialogs/question_number_dialog.h"
#include "dialogs/spacing_dialogs.h"
#include "dialogs/underline_number_dialog.h"
#include "platform/shell.h"
#include "view/render_settings.h"

#include <algorithm>

bool CSorelViewDialogs::AskZoom(int* percent)
{
    CZoomDlg dialog(m_parent);
    // m_zoom is unsigned, so a negative percent opens the dialog at 0.
    dialog.m_zoom = static_cast<unsigned>(std::max(*percent, 0));
    if (dialog.DoModal() != IDOK)
        return false;
    *percent = static_cast<int>(dialog.m_zoom);
    return true;
}

bool CSorelViewDialogs::EditFontSheet(FONT_SHEET_VALUES* values)
{
    // Only the fonts member of the values is handed to the sheet.
    return RunFontDefaultSheet(values->fonts, m_parent);
}

int CSorelViewDialogs::EditUnderlineNumbers(UNDERLINE_NUMBER_VALUES* values)
{
    return RunUnderlineNumberDialog(values, m_parent);
}

bool CSorelViewDialogs::AskMatrixSize(int* rows, int* columns)
{
    return RunMatrixSizeDialog(rows, columns, m_parent);
}

bool CSorelViewDialogs::AskTableSize(int* rows, int* columns)
{
    return RunTableSizeDialog(rows, columns, m_parent);
}

bool CSorelViewDialogs::AskTableFormat(int* frame, int* width)
{
    CTableFormatDlg dialog(m_parent);
    dialog.m_frame = *frame;
    // Both values are in and out; they are written back only when the dialog ends with OK.
    dialog.m_lineWidth = *width;
    if (dialog.DoModal() != IDOK)
        return false;
    *frame = dialog.m_frame;
    *width = dialog.m_lineWidth;
    return true;
}

bool CSorelViewDialogs::AskQuestionNumberFormat(QUESTION_NUMBER_FORMAT* format)
{
    CQuestionNumberDlg dialog(m_parent);
    dialog.m_bigStyle = format->majorStyle;
    dialog.m_smallStyle = format->minorStyle;
    // The vertical flag is given to the dialog only and is never read back; only the two styles
    // return.
    dialog.m_vertical = format->vertical;
    if (dialog.DoModal() != IDOK)
        return false;
    format->majorStyle = dialog.m_bigStyle;
    format->minorStyle = dialog.m_smallStyle;
    return true;
}

bool CSorelViewDialogs::AskPoints(POINTS_DIALOG_VALUES* values)
{
    CPointsDlg dialog(m_parent);
    dialog.m_bracketStyle = values->bracketStyle;
    dialog.m_showPoints = values->showPoints;
    // The dialog reads and writes the rows in place in the caller's vector, with the same count
    // both ways, so the vector never changes size.
    const int count = static_cast<int>(values->rows.size());
    dialog.SetRows(values->rows.data(), count);
    if (dialog.DoModal() != IDOK)
        return false;
    dialog.GetRows(values->rows.data(), count);
    values->bracketStyle = dialog.m_bracketStyle;
    values->showPoints = dialog.m_showPoints;
    return true;
}

// The frame is disabled while the dialog runs, and a child of it would be disabled with it, so
// the dialog has no parent.
void CSorelViewDialogs::RunKuntenFrame(KUNTEN_FRAME_RUN& run)
{
    CKuntenSession session(run.cell, run.displayMap, run.baseHeight, run.paletteShown, run.pushUndo, run.afterStep);
    session.renderOptions = ProblemEditorRenderOptions();
    session.Run(nullptr);
    // The cell and palette state are copied back however the session ended, since Run's outcome is
    // not checked.
    run.cell = session.CurrentCell();
    run.paletteShown = session.PaletteShown();
}
