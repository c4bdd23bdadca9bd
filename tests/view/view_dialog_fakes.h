// Fakes of the editing view's dialog families: each dialog answers through the function a test
// gives it, and a dialog without one is cancelled.
#pragma once

#include "surface/format_bar.h"
#include "view/formatting_dialogs.h"
#include "view/kunten_frame.h"
#include "view/object_dialogs.h"
#include "view/question_dialogs.h"
#include "view/table_dialogs.h"

#include <functional>
#include <string>

namespace viewtest {

// Stands in for the format bar: each override calls the matching function when a test has set it,
// and otherwise gives a fixed answer, so a test sets only the calls it expects.
class FakeFormatBar : public IFormatBar {
public:
    std::function<int(LOGFONTA* font)> getFont;
    std::function<void(const char* face)> selectFontName;
    std::function<bool(int* size)> getSize;
    std::function<void(int size)> setSize;

    // Without getFont the font is left untouched and -1 comes back.
    int GetFont(LOGFONTA* font) override { return getFont ? getFont(font) : -1; }
    // With no selectFontName set, the chosen face is dropped.
    void SelectFontName(const char* face) override
    {
        if (selectFontName)
            selectFontName(face);
    }
    // Without getSize the size is left untouched and the answer is false.
    bool GetSize(int* size) override { return getSize && getSize(size); }
    void SetSize(int size) override
    {
        if (setSize)
            setSize(size);
    }
};

// Each Ask or Edit call here fills its values only through the test's function, whose result is
// returned as is.
class FakeFormattingDialogs : public IFormattingDialogs {
public:
    std::function<bool(int* percent)> zoom;
    std::function<bool(FONT_SHEET_VALUES* values)> fontSheet;
    std::function<int(UNDERLINE_NUMBER_VALUES* values)> underlineNumbers;

    bool AskZoom(int* percent) override { return zoom && zoom(percent); }
    bool EditFontSheet(FONT_SHEET_VALUES* values) override { return fontSheet && fontSheet(values); }
    // Without underlineNumbers the answer is 0, not the -1 that FakeFormatBar::GetFont gives.
    int EditUnderlineNumbers(UNDERLINE_NUMBER_VALUES* values) override
    {
        return underlineNumbers ? underlineNumbers(values) : 0;
    }
};

// Without its function, each size or format question returns false and leaves the caller's rows,
// columns, frame and width as they were.
class FakeTableDialogs : public ITableDialogs {
public:
    std::function<bool(int* rows, int* columns)> matrixSize;
    std::function<bool(int* rows, int* columns)> tableSize;
    std::function<bool(int* frame, int* width)> tableFormat;

    bool AskMatrixSize(int* rows, int* columns) override { return matrixSize && matrixSize(rows, columns); }
    bool AskTableSize(int* rows, int* columns) override { return tableSize && tableSize(rows, columns); }
    bool AskTableFormat(int* frame, int* width) override { return tableFormat && tableFormat(frame, width); }
};

class FakeQuestionDialogs : public IQuestionDialogs {
public:
    std::function<bool(QUESTION_NUMBER_FORMAT* format)> numberFormat;
    // Fills the points table in place, and returning true accepts it; the vertical sample test
    // sets each major question's total to ten here and splits it among its minor questions.
    std::function<bool(POINTS_DIALOG_VALUES* values)> points;

    bool AskQuestionNumberFormat(QUESTION_NUMBER_FORMAT* format) override
    {
        return numberFormat && numberFormat(format);
    }
    bool AskPoints(POINTS_DIALOG_VALUES* values) override { return points && points(values); }
};

class FakeKuntenFrame : public IKuntenFrame {
public:
    std::function<void(KUNTEN_FRAME_RUN& run)> run;

    // With no run function the kunten frame does nothing and the run stays as passed.
    void RunKuntenFrame(KUNTEN_FRAME_RUN& frameRun) override
    {
        if (run)
            run(frameRun);
    }
};

class FakeObjectDialogs : public IObjectDialogs {
public:
    std::function<bool(std::string* className)> chooseClass;

    // Without chooseClass no class is chosen and false comes back.
    bool ChooseObjectClass(std::string* className) override { return chooseClass && chooseClass(className); }
};

}  // namespace viewtest
