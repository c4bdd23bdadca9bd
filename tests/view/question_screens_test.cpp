// The question commands in the view's window on the sample papers: a question added, moved and
// deleted, the question-number dialog and the points dialog run from the view. Set
// QN_TEST_OUTPUT_DIR to keep the screenshots.
#include "tests/view/view_fixture.h"

#include "tests/printfile/printfile_fixture.h"
#include "dialogs/points_dialog.h"
#include "printfile/print_reader.h"
#include "dialogs/question_number_dialog.h"
#include "platform/shell.h"
#include "view/sorel_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace viewtest;

namespace {

// Saves a grab of the widget as <name>.png, with the folder name decoded from the local 8-bit
// encoding. The save result is not checked, so a failed write never fails a test.
void Keep(QWidget* widget, const QString& name)
{
    const QByteArray folder = qgetenv("QN_TEST_OUTPUT_DIR");
    if (!folder.isEmpty())
        widget->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(name + ".png"));
}

// Each instance takes one sample paper's file name from the printfile test data as its parameter
// and builds a shown view of that paper.
class QuestionScreens : public ::testing::TestWithParam<const char*> {
protected:
    // Runs once per suite, before any fixture loads a paper.
    static void SetUpTestSuite() { printfiletest::RegisterPaperFaces(); }

    QuestionScreens()
    {
        // Every shell request the commands raise is answered IDYES, so no message box waits for
        // input. The destructor restores the handler saved here.
        previous = SetShellHandler([](SHELL_REQUEST&) { return IDYES; });
        // EXPECT rather than ASSERT: a failed load is reported and the test still goes on.
        EXPECT_TRUE(LoadXmlFile(document.root.get(), printfiletest::DataPath(GetParam())));
        // The document is pointed at the controller before OnInitialUpdate, which comes last once
        // the window is sized and shown.
        document.view = &view.Controller();
        view.resize(900, 700);
        view.show();
        view.Controller().OnInitialUpdate();
    }
    ~QuestionScreens() override { SetShellHandler(previous); }

    // For example, "horizontal_one_column.xml" with "1_added" gives
    // "horizontal_one_column_1_added".
    QString Name(const char* step) const { return QString::fromLatin1(GetParam()).replace(".xml", "_") + step; }
    CEditViewController& Controller() { return view.Controller(); }
    CEditPrint* Root() { return document.root.get(); }

    // Puts the caret on the part's first inner node and drops the anchor, so nothing is selected
    // and the next command acts on that question. A null part fails the test and returns from this
    // helper only.
    void CaretIn(CEditNode* part)
    {
        ASSERT_NE(part, nullptr);
        Controller().SetCaretNode(part->GetFirstInner());
        Controller().SetAnchorNode(nullptr);
        Controller().UpdateCaret(FALSE);
    }

    // The view takes the document and settings by reference, so both are declared, and therefore
    // built, before it.
    TestDocument document;
    VIEW_SETTINGS settings;
    CSorelView view{document, settings};
    ShellHandler previous;
};

}  // namespace

TEST_P(QuestionScreens, QuestionAddedMovedAndDeleted)
{
    // The count before any change. Adding must raise it by one and deleting must bring it back.
    const int questions = Root()->CountQuestions();
    ASSERT_GE(questions, 1);
    Keep(&view, Name("0_before"));

    // The new question is added with the caret in question 1. The next line finds it at number
    // questions + 1, so it lands last.
    CaretIn(Root()->FindPart(1, PART_QUESTION));
    EXPECT_TRUE(Controller().OnCommand(ViewCommand::kNewLargeQuestion));
    EXPECT_EQ(Root()->CountQuestions(), questions + 1);
    // Something to tell the new question by: a number label and its text.
    CaretIn(Root()->FindPart(questions + 1, PART_QUESTION));
    // Inserts a number label, then types text into the new question through an IME composition.
    EXPECT_TRUE(Controller().OnCommand(ViewCommand::kInsertLargeNumber));
    Controller().OnImeComposition(u"新しい問題");
    Keep(&view, Name("1_added"));

    // Moves the new question up one place. With three questions, it goes from number 4 to number
    // 3, and the caret must move with it.
    EXPECT_TRUE(Controller().OnCommand(ViewCommand::kQuestionUp));
    CEditSentence* moved = Root()->FindPart(questions, PART_QUESTION);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved->IsAncestorOf(Controller().GetCaret().CaretNode()));
    Keep(&view, Name("2_moved"));

    // The caret is still inside the moved question, so that is the one deleted.
    EXPECT_TRUE(Controller().OnCommand(ViewCommand::kDeleteLargeQuestion));
    EXPECT_EQ(Root()->CountQuestions(), questions);
    Keep(&view, Name("3_deleted"));
    // The grab must match the 900 by 700 size the constructor gave the window.
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(900, 700));
}

// The name generator goes by index only, so any value after the first is named "Vertical".
INSTANTIATE_TEST_SUITE_P(Papers, QuestionScreens, ::testing::Values("horizontal_one_column.xml", "vertical_two_columns.xml"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return info.index == 0 ? std::string("Horizontal") : std::string("Vertical");
                         });

// Builds its own view without showing it. Each dialog is driven from a zero-delay timer, because
// OnCommand blocks while the modal dialog is open. The lambda then runs inside the dialog's event
// loop.
TEST(QuestionDialogs, NumberFormatAndPointsRunFromTheView)
{
    printfiletest::RegisterPaperFaces();
    ShellHandler previous = SetShellHandler([](SHELL_REQUEST&) { return IDYES; });
    TestDocument document;
    ASSERT_TRUE(LoadXmlFile(document.root.get(), printfiletest::DataPath("horizontal_one_column.xml")));
    VIEW_SETTINGS settings;
    CSorelView view(document, settings);
    document.view = &view.Controller();
    view.resize(900, 700);
    view.Controller().OnInitialUpdate();
    CEditPrint* root = document.root.get();

    // The number format: the dialog shows the paper's styles and sets the chosen ones.
    bool shownDefault = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CQuestionNumberDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Passes if the radio named "1235" is checked, or if the paper already has a first style
        // other than -1.
        shownDefault = dialog->findChild<QRadioButton*>("1235")->isChecked() || root->GetFirstDmonnoStyle() != -1;
        Keep(dialog, "question_number_dialog");
        dialog->findChild<QRadioButton*>("1239")->click();  // major style 4
        // Clicking the button named "1" closes the dialog so that OnCommand returns. After that
        // the document must be marked modified.
        dialog->findChild<QAbstractButton*>("1")->click();
    });
    view.Controller().OnCommand(ViewCommand::kQuestionNumberFormat);
    EXPECT_TRUE(shownDefault);
    EXPECT_TRUE(document.modified);

    // Points on a paper of twelve questions, scrolled to the end.
    while (root->CountQuestions() < 12)
        root->InsertQuestion(nullptr, nullptr);
    view.Controller().OnUpdate(UpdateHint::kAll);
    int rowsShown = 0;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CPointsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        CPointsTableDlg* table = dialog->Table();
        // Counts the rows in the table's model, not the rows on screen. It must be at least one
        // per question.
        rowsShown = static_cast<int>(table->Model().Rows().size());
        Keep(dialog, "points_dialog_top");
        dialog->findChild<QAbstractButton*>("1197")->click();
        // After scrolling to the end, the checks below expect row 7 to hold the last question.
        // That row gets style 4 and 25 points.
        table->ScrollBar()->setValue(table->ScrollBar()->maximum());
        table->Radio(7, 4)->click();
        table->Edit(7, 7)->setText("25");
        // setText alone does not emit textEdited, so the signal is sent by hand for the dialog to
        // take the value.
        emit table->Edit(7, 7)->textEdited("25");
        Keep(dialog, "points_dialog_scrolled");
        dialog->findChild<QAbstractButton*>("1")->click();
    });
    view.Controller().OnCommand(ViewCommand::kSetPoints);
    EXPECT_GE(rowsShown, 12);
    // The last question, found by its count with a part kind of 0.
    CEditSentence* last = root->FindPart(root->CountQuestions(), 0);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->m_haiten.style, 4);
    EXPECT_EQ(last->m_haiten.p3, 25);
    EXPECT_EQ(last->m_haiten.visibility, 1);
    Keep(&view, "points_written");
    SetShellHandler(previous);
}
