// The underline-numbering settings run the numbering dialog, modal, over the view: it shows the
// values the command gives it and hands back what the user chose.
#include "tests/view/view_fixture.h"

#include "dialogs/underline_number_dialog.h"
#include "platform/shell.h"
#include "printfile/print_reader.h"
#include "tests/printfile/printfile_fixture.h"
#include "view/sorel_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QTimer>

using namespace viewtest;

// EditUnderlineNumbers runs the dialog modally, so the checks sit in a zero-delay timer that fires
// inside the dialog's own event loop. The timer reads what the dialog shows, changes the line kind
// and clicks the button whose object name is "1". The test then compares what the call handed
// back.
TEST(SorelViewDialogs, TheNumberingDialogShowsTheCommandsValuesAndReturnsTheChosenOnes)
{
    TestDocument document;
    ASSERT_TRUE(LoadXmlFile(document.root.get(), printfiletest::DataPath("horizontal_one_column.xml")));
    VIEW_SETTINGS settings;
    CSorelView view(document, settings);
    document.view = &view.Controller();
    view.resize(600, 400);
    view.Controller().OnInitialUpdate();

    UNDERLINE_NUMBER_VALUES values;
    values.newFlag = 0;
    values.underlineState = 3;  // dashed
    values.kindIndex = 2;       // (ア)(イ)(ウ)
    values.force = 0;
    values.face = "Times New Roman";
    values.size = 176;
    int shownLineKind = -1;
    int shownKind = -1;
    // Queued before the call that opens the dialog, because that call does not return until the
    // dialog closes.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CUnderlineNumberDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* lines = dialog->findChild<QComboBox*>(QString::number(CUnderlineNumberDlg::kLineKind));
        ASSERT_NE(lines, nullptr);
        shownLineKind = lines->currentIndex();
        // With no button group found, shownKind stays at -1 and the later check on it fails
        // instead of crashing.
        if (auto* kinds = dialog->findChild<QButtonGroup*>())
            shownKind = kinds->checkedId();
        lines->setCurrentIndex(7);  // wave
        dialog->findChild<QAbstractButton*>("1")->click();
    });
    ASSERT_NE(view.Controller().m_formattingDialogs, nullptr);
    EXPECT_EQ(view.Controller().m_formattingDialogs->EditUnderlineNumbers(&values), IDOK);
    // What the dialog shows matches the inputs: underlineState 3 selects combo index 3, and
    // kindIndex 2 checks the button with id 2.
    EXPECT_EQ(shownLineKind, 3);
    EXPECT_EQ(shownKind, 2);
    // Only the line kind was changed in the dialog, so every other value comes back exactly as it
    // was passed in.
    EXPECT_EQ(values.underlineState, 7);
    EXPECT_EQ(values.kindIndex, 2);
    EXPECT_EQ(values.face, "Times New Roman");
    EXPECT_EQ(values.size, 176);

    // A second run is rejected from inside its loop. The call then returns something other than
    // IDOK, and underlineState keeps the 0 set just before.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = QApplication::activeModalWidget())
            static_cast<QDialog*>(dialog)->reject();
    });
    values.underlineState = 0;
    EXPECT_NE(view.Controller().m_formattingDialogs->EditUnderlineNumbers(&values), IDOK);
    EXPECT_EQ(values.underlineState, 0);
}
