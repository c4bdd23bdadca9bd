// レイアウト → 解答・解説　表示・非表示... in a started program's window, with one of the dialog's
// three buttons pressed and then OK, as a teacher chooses the parts a copy shows.
#pragma once

#include "dialogs/answer_display_dialog.h"
#include "dialogs/dialog_template.h"
#include "editor/answer_visibility.h"
#include "editor/main_frame.h"
#include "editor/sorel_doc.h"
#include "platform/shell.h"

#include <QAbstractButton>

inline void ChooseAnswerParts(CMainFrame& frame, int button)
{
    const AnswerDisplayRunner former = SetAnswerDisplayRunner([button](CAnswerDisplayDlg& dialog) {
        dialog.show();
        auto* preset = FindControl<QAbstractButton>(&dialog, button);
        if (preset == nullptr)
            return IDCANCEL;
        preset->click();
        return IDOK;
    });
    frame.OnCommand(DocCommand::kFieldVisibility);
    SetAnswerDisplayRunner(former);
}
