// CSorelViewDialogs: the editing view's dialog families answered by the real dialogs, modal over
// the view's window; the reading-mark dialog runs as a window of its own.
#pragma once

#include "view/formatting_dialogs.h"
#include "view/kunten_frame.h"
#include "view/question_dialogs.h"
#include "view/table_dialogs.h"

class QWidget;

class CSorelViewDialogs : public IFormattingDialogs, public ITableDialogs, public IQuestionDialogs, public IKuntenFrame {
public:
    explicit CSorelViewDialogs(QWidget* parent) : m_parent(parent) {}

    bool AskZoom(int* percent) override;
    bool EditFontSheet(FONT_SHEET_VALUES* values) override;
    int EditUnderlineNumbers(UNDERLINE_NUMBER_VALUES* values) override;

    bool AskMatrixSize(int* rows, int* columns) override;
    bool AskTableSize(int* rows, int* columns) override;
    bool AskTableFormat(int* frame, int* width) override;

    bool AskQuestionNumberFormat(QUESTION_NUMBER_FORMAT* format) override;
    bool AskPoints(POINTS_DIALOG_VALUES* values) override;

    void RunKuntenFrame(KUNTEN_FRAME_RUN& run) override;

private:
    QWidget* m_parent;
};
