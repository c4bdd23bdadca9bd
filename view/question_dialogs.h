// IQuestionDialogs: the question-number format and points dialogs, answered by the window code
// or a test.
#pragma once

#include "base/points_row.h"

#include <vector>

// The label styles of major and sub-questions in, the chosen ones out.
struct QUESTION_NUMBER_FORMAT {
    int majorStyle = 0;
    int minorStyle = 0;
    int vertical = 0;
};

// The bracket choice (1 square), the show flag and the table of rows in, the edited ones out.
struct POINTS_DIALOG_VALUES {
    int bracketStyle = 0;
    int showPoints = 0;
    std::vector<HAITEN_ROW> rows;
};

class IQuestionDialogs {
public:
    virtual ~IQuestionDialogs() = default;
    // False on cancel.
    virtual bool AskQuestionNumberFormat(QUESTION_NUMBER_FORMAT* format) = 0;
    // False on cancel, with the values left as they came.
    virtual bool AskPoints(POINTS_DIALOG_VALUES* values) = 0;
};
