// The toolbars' boxes and buttons: the size and zoom texts, the notifications of Enter and of
// the update pass, the focus texts of the zoom box, the hover button's pictures and the page pane.
#include "editor/toolbars.h"

#include "base/length_units.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

TEST(FormatToolBar, SizeBoxReadsWholeAndHalfPointsAndRefusesTheRest)
{
    CFormatToolBar bar;
    // Each case pairs a box text with the size GetSize should give, or nullopt for a refusal.
    // Since 72 points give 2540, one point is 2540/72 ≈ 35.28 units, and the box rounds to the
    // nearest unit: 12 → 423.3 → 423 and 9 → 317.5 → 318. The refusals mark the accepted forms:
    // whole or half points from 1 through 900, with at most one digit after the point.
    const std::vector<std::pair<QString, std::optional<int>>> cases = {
        {"10.5", 370}, {"12", 423}, {"9.", 318}, {"8", 282}, {"900", 31750}, {"1", 35},
        {"72pt", 2540},  // leading digits
        {"10.25", std::nullopt}, {".5", std::nullopt}, {"0", std::nullopt}, {"901", std::nullopt},
        {"", std::nullopt}, {"abc", std::nullopt}, {"10.6", std::nullopt}, {"10.50", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        bar.SizeBox()->setEditText(text);
        // -7 marks an untouched output: a refused text must leave the caller's int as it was.
        int size = -7;
        EXPECT_EQ(bar.GetSize(&size), expected.has_value()) << text.toStdString();
        EXPECT_EQ(size, expected.value_or(-7)) << text.toStdString();
    }
    // The length unit's own conversion rounds the half point up, one more than the box gives.
    EXPECT_EQ(PointsToHmm(10, 5), 371);
}

TEST(ZoomText, LeadingDigitsClampedToTheZoomRange)
{
    // The leading digits are read and the result is clamped to 50..500, so "1000" gives 500 and
    // "10" gives 50. A text with no digits, such as "zoom", gives the minimum.
    EXPECT_EQ(ParseZoomText(u"75%"), 75);
    EXPECT_EQ(ParseZoomText(u"1000"), 500);
    EXPECT_EQ(ParseZoomText(u"zoom"), 50);
    EXPECT_EQ(ParseZoomText(u"200%"), 200);
    EXPECT_EQ(ParseZoomText(u"10"), 50);
}

namespace {
// Records every notice a bar sends, in order, so a test can check the code, the sender's id and
// the source widget.
struct Notices {
    std::vector<BAR_NOTIFY> list;
    BarNotifyTarget Target()
    {
        // The target captures this, so the Notices object must stay where it is as long as the bar
        // may still notify.
        return [this](const BAR_NOTIFY& notice) { list.push_back(notice); };
    }
};
}  // namespace

TEST(FormatToolBar, SizeBoxReadsAndShowsSizes)
{
    CFormatToolBar bar;
    int size = 0;
    EXPECT_EQ(bar.SizeBox()->currentText(), "10.5");
    ASSERT_TRUE(bar.GetSize(&size));
    EXPECT_EQ(size, 370);
    // SetSize returns the list index it selected: 423 is the sixth entry (index 5), and 370 is
    // index 3.
    EXPECT_EQ(bar.SetSize(423), 5);
    EXPECT_EQ(bar.SizeBox()->currentText(), "12");
    EXPECT_EQ(bar.SetSize(370), 3);
    EXPECT_EQ(bar.SizeBox()->currentText(), "10.5");
    // PointsToHmm(10, 5) gives 371, one off the listed 370, and still selects index 3, so the
    // match allows a one-unit difference.
    EXPECT_EQ(bar.SetSize(PointsToHmm(10, 5)), 3);
    // A size not in the list: no selection, the text in the edit field.
    EXPECT_EQ(bar.SetSize(PointsToHmm(7, 0)), -1);
    EXPECT_EQ(bar.SizeBox()->currentIndex(), -1);
    EXPECT_EQ(bar.SizeBox()->currentText(), "7");
    ASSERT_TRUE(bar.GetSize(&size));
    EXPECT_EQ(size, 247);
    bar.SizeBox()->setEditText("10.25");
    size = 1;
    EXPECT_FALSE(bar.GetSize(&size));
    EXPECT_EQ(size, 1);
}

TEST(FormatToolBar, UnknownFaceLeavesTheSelection)
{
    CFormatToolBar bar;
    bar.FillFontNames(false);
    const int selected = bar.FontNameBox()->currentIndex();
    // A face name found in no entry returns -1 and must not move the current selection.
    EXPECT_EQ(bar.SelectFontName(QString::fromUtf16(u"存在しない書体")), -1);
    EXPECT_EQ(bar.FontNameBox()->currentIndex(), selected);
    if (bar.FontNameBox()->count() > 1) {
        const QString face = bar.FontNameBox()->itemText(1);
        // A face that is listed returns the same index an exact findText gives.
        EXPECT_EQ(bar.SelectFontName(face), bar.FontNameBox()->findText(face, Qt::MatchExactly));
    }
}

TEST(FormatToolBar, EnterInABoxSendsOneReturnAndTypingStopsTheRefresh)
{
    QWidget window;
    // The window owns the bar, so the bar is deleted with the window.
    auto* bar = new CFormatToolBar(&window);
    Notices notices;
    bar->notify = notices.Target();
    // A box's command comes from a pick in its list alone: Enter is the return notice only, and
    // leaving the box is no pick.
    std::vector<unsigned> commands;
    bar->command = [&](unsigned id) { commands.push_back(id); };
    bar->addAction(bar->BoxAction(BoxId::kFontName));
    bar->addAction(bar->BoxAction(BoxId::kFontSize));
    auto* other = new QLineEdit(&window);
    other->move(0, 60);
    window.show();
    window.activateWindow();
    // Focus and key events need a shown, active window. Without this wait the focus steps below
    // could run before activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    QCoreApplication::processEvents();

    // With focus elsewhere, the update pass refreshes the size box and sends exactly one
    // selection-change notice from it.
    bar->OnUpdateCmdUI();
    ASSERT_EQ(notices.list.size(), 1u);
    EXPECT_EQ(notices.list[0].code, NM_BARCOMBO_SELCHANGE);
    EXPECT_EQ(notices.list[0].idFrom, BoxId::kFontSize);
    EXPECT_EQ(notices.list[0].source, bar->SizeBox());

    bar->SizeBox()->lineEdit()->setFocus();
    bar->SizeBox()->lineEdit()->selectAll();
    QTest::keyClicks(bar->SizeBox()->lineEdit(), "14");
    // The size box now has focus and edited text, so this pass must send nothing and must not
    // overwrite "14".
    bar->OnUpdateCmdUI();
    EXPECT_EQ(notices.list.size(), 1u);  // no refresh while the user types
    QTest::keyClick(bar->SizeBox()->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(notices.list.size(), 2u);
    EXPECT_EQ(notices.list[1].code, NM_BARCOMBO_RETURN);
    EXPECT_EQ(notices.list[1].idFrom, BoxId::kFontSize);
    EXPECT_EQ(bar->SizeBox()->currentText(), "14");  // the key did not reach the box
    // Enter sends only the return notice and runs no command.
    EXPECT_TRUE(commands.empty());

    bar->FontNameBox()->setFocus();
    QCoreApplication::processEvents();
    // Leaving the edited size box applies nothing more: Enter applied its size once.
    EXPECT_TRUE(commands.empty());
    // Enter in the font name box sends its own return notice, with the font name id, and still
    // runs no command.
    QTest::keyClick(bar->FontNameBox(), Qt::Key_Return);
    ASSERT_EQ(notices.list.size(), 3u);
    EXPECT_EQ(notices.list[2].idFrom, BoxId::kFontName);
    EXPECT_TRUE(commands.empty());
}

TEST(StandardToolBar, ZoomBoxShowsThePercentOnlyWithoutFocus)
{
    QWidget window;
    auto* bar = new CStandardToolBar(&window);
    Notices notices;
    bar->notify = notices.Target();
    bar->addAction(bar->BoxAction(BoxId::kZoom));
    auto* other = new QLineEdit(&window);
    other->move(0, 60);
    // SetupControls fills the zoom box, which starts at 100 percent.
    bar->SetupControls();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->ZoomBox()->currentText(), "100%");
    EXPECT_EQ(bar->GetZoom(), 100);

    bar->ZoomBox()->lineEdit()->setFocus();
    QCoreApplication::processEvents();
    // Taking focus drops the percent sign and selects the bare number, so typing replaces it.
    EXPECT_EQ(bar->ZoomBox()->currentText(), "100");
    EXPECT_EQ(bar->ZoomBox()->lineEdit()->selectedText(), "100");
    bar->ZoomBox()->lineEdit()->selectAll();
    QTest::keyClicks(bar->ZoomBox()->lineEdit(), "150");
    QTest::keyClick(bar->ZoomBox()->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(notices.list.size(), 1u);
    EXPECT_EQ(notices.list[0].code, NM_ZOOMCOMBO_RETURN);
    EXPECT_EQ(notices.list[0].idFrom, BoxId::kZoom);
    EXPECT_EQ(bar->GetZoom(), 150);
    // The edit field takes at most three characters, so "150" plus a fifth digit stays "150".
    QTest::keyClicks(bar->ZoomBox()->lineEdit(), "5");  // a fourth character is refused
    EXPECT_EQ(bar->ZoomBox()->currentText(), "150");

    other->setFocus();
    QCoreApplication::processEvents();
    // Losing focus puts the percent sign back on the applied zoom.
    EXPECT_EQ(bar->ZoomBox()->currentText(), "150%");
    bar->SetZoom(75);
    EXPECT_EQ(bar->ZoomBox()->currentText(), "75%");
    EXPECT_EQ(bar->GetZoom(), 75);
}

TEST(HoverButton, MissingPicturesFallBackToTheNormalOne)
{
    CHoverButton button(33006);
    // Zero ids for the other faces are accepted and fall back to the normal picture. Equal cache
    // keys show that both faces hold the same pixmap.
    EXPECT_TRUE(button.SetBitmaps(453, 0, 0, 0));
    EXPECT_EQ(button.Picture(CHoverButton::Face::Hot).cacheKey(), button.Picture(CHoverButton::Face::Normal).cacheKey());
    EXPECT_EQ(button.Picture(CHoverButton::Face::Normal).size(), QSize(100, 22));
    // One id with no picture behind it, here 9999, makes SetBitmaps fail as a whole.
    EXPECT_FALSE(button.SetBitmaps(453, 452, 9999, 455));

    CHoverButton search(32884);
    ASSERT_TRUE(search.SetBitmaps(365, 366, 364, 363));
    // CurrentFace follows the widget state: disabled wins when the button is off, and pressed
    // applies while it is held down.
    EXPECT_EQ(search.CurrentFace(), CHoverButton::Face::Normal);
    search.setEnabled(false);
    EXPECT_EQ(search.CurrentFace(), CHoverButton::Face::Disabled);
    search.setEnabled(true);
    search.setDown(true);
    EXPECT_EQ(search.CurrentFace(), CHoverButton::Face::Pressed);
}

TEST(MainStatusBar, ThePagePaneShowsItsText)
{
    CMainStatusBar bar;
    EXPECT_EQ(bar.objectName(), "bar_59393");
    // The page pane is given a non-zero minimum width, so it keeps room for its text.
    EXPECT_GE(bar.PagePane()->minimumWidth(), 1);
    bar.SetPageText(QString::fromUtf16(u"3ページ"));
    EXPECT_EQ(bar.PagePane()->text(), QString::fromUtf16(u"3ページ"));
}
