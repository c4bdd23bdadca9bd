// The question of a save that finds the paper saved by another window, driven offscreen.
#include "dialogs/paper_changed_dialog.h"
#include "tests/dialogs/dialog_fixture.h"

#include <QLabel>

namespace {

// Enter saves under another name, so that no key writes over the other window's save unasked;
// each button ends the dialog with its own result, and the caption and message are the caller's.
TEST(PaperChangedDialog, EnterSavesUnderAnotherNameAndEachButtonEndsWithItsOwnResult)
{
    const struct {
        const char* action;
        int expected;
    } cases[] = {{"enter", CPaperChangedDlg::kSaveAs},         {"save as", CPaperChangedDlg::kSaveAs},
                 {"overwrite", CPaperChangedDlg::kOverwrite}, {"cancel", IDCANCEL},
                 {"escape", IDCANCEL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        CPaperChangedDlg dialog(nullptr);
        dialog.m_strCaption = u"Lumetra　生物 - 問題作成エディタ";
        dialog.m_strMessage = u"/home/t/p.qns\nこのプリントは保存されています。";
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf16(u"Lumetra　生物 - 問題作成エディタ"));
        EXPECT_EQ(ControlText(&dialog, CPaperChangedDlg::kMessage),
                  QString::fromUtf16(u"/home/t/p.qns\nこのプリントは保存されています。"));
        auto* icon = FindControl<QLabel>(&dialog, CPaperChangedDlg::kIcon);
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->pixmap().isNull());
        const std::string action = c.action;
        EndByKeyOrButton(&dialog, action,
                         action == "save as" ? 1 : action == "overwrite" ? CPaperChangedDlg::kOverwrite : IDCANCEL);
        EXPECT_EQ(dialog.result(), c.expected);
        EXPECT_FALSE(dialog.isVisible());
    }
}

}  // namespace
