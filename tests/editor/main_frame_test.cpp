// The main frame: its menus after pruning, the bars in their order and ids, the accelerators,
// the writing-direction swap, the palette forward, the export messages, and a picture of the
// window as a person sees it.
#include "tests/editor/main_frame_fixture.h"

#include "editor/toolbars.h"
#include "editor/word_export.h"
#include "platform/keyboard_state.h"
#include "ui/key_indicators.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace {

// Any item that is not a Command becomes 0, so the 0s in the expected lists below stand for
// separators and sub-popups alike.
std::vector<unsigned> Ids(const std::vector<MENU_ITEM>& items)
{
    std::vector<unsigned> ids;
    for (const MENU_ITEM& item : items)
        ids.push_back(item.kind == MENU_ITEM::Command ? item.id : 0);
    return ids;
}

// Separators are skipped; every other action, widget actions included, adds the id kept in its
// data as an unsigned number.
std::vector<unsigned> ButtonIds(const QToolBar* bar)
{
    std::vector<unsigned> ids;
    for (const QAction* action : bar->actions())
        if (!action->isSeparator())
            ids.push_back(action->data().toUInt());
    return ids;
}

bool Contains(const std::vector<unsigned>& ids, unsigned id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

using MainFrameTest = MainFrameFixture;

}  // namespace

// Reads the layout tables with no window made, so the menus and bars are checked as loaded and
// pruned, before any frame turns them into actions.
TEST(FrameLayout, TheMenuIsPrunedOfTheFeaturesNotOffered)
{
    FRAME_LAYOUT layout;
    ASSERT_TRUE(LoadFrameLayout(&layout));
    std::vector<std::u16string> titles;
    for (const MENU_ITEM& popup : layout.menuBar)
        titles.push_back(popup.text);
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"ファイル(&F)", u"編集(&E)", u"表示(&V)", u"問題(&T)",
                                                   u"レイアウト(&L)", u"挿入(&I)", u"書式(&O)", u"ヘルプ(&H)"}));
    EXPECT_EQ(Ids(layout.menuBar[0].items),
              (std::vector<unsigned>{57600, 57601, 57603, 57604, 0, 0, 57605, 57607, 57609, 57606, 0, 57616, 0, 57665}));
    EXPECT_EQ(Ids(layout.menuBar[1].items),
              (std::vector<unsigned>{57643, 57644, 0, 57635, 57634, 57637, 0, 0, 57632, 32997}));
    // The fourth item of the third popup is a sub-popup of bar commands; 59392 and 59393 are the
    // ids that reappear as the object names bar_59392 and bar_59393 of the standard bar and the
    // status bar in the window test.
    EXPECT_EQ(Ids(layout.menuBar[2].items[3].items), (std::vector<unsigned>{59392, 32775, 32890, 32776, 59393}));
    EXPECT_EQ(Ids(layout.menuBar[3].items),
              (std::vector<unsigned>{32884, 0, 32893, 32894, 0, 32895, 32896, 0, 32897, 32898}));
    EXPECT_EQ(Ids(layout.menuBar[6].items),
              (std::vector<unsigned>{32969, 0, 0, 32917, 32918, 0, 32899, 32993, 32994, 0, 32970, 32990, 0, 32991}));
    // The second item of the seventh popup is a sub-popup whose four ids, 377, 382, 378 and 381,
    // are the same run the format bar carries at its indexes 12 to 15.
    EXPECT_EQ(Ids(layout.menuBar[6].items[1].items), (std::vector<unsigned>{377, 382, 378, 381}));
    // Each id listed here must be found nowhere in the menu tree; the id is streamed into the
    // failure so a leftover item can be named.
    for (unsigned gone : {32921u, 32885u, 57640u, 383u, 387u, 32910u, 32935u, 32976u, 32983u, 57872u})
        EXPECT_EQ(FindMenuItem(layout.menuBar, gone), nullptr) << gone;

    const MENU_ITEM* newItem = FindMenuItem(layout.menuBar, 57600);
    ASSERT_NE(newItem, nullptr);
    EXPECT_EQ(newItem->text, u"新規作成(&N)");
    EXPECT_EQ(newItem->accelerator, u"Ctrl+N");

    // Only Button entries are kept, so separators drop out; the two size checks below count every
    // entry instead.
    auto buttons = [](const TOOLBAR_LAYOUT& bar) {
        std::vector<unsigned> ids;
        for (const TOOLBAR_BUTTON& button : bar.buttons)
            if (button.kind == TOOLBAR_BUTTON::Button)
                ids.push_back(button.id);
        return ids;
    };
    EXPECT_EQ(buttons(layout.standard), (std::vector<unsigned>{57600, 57601, 57603, 33006, 57607, 57609, 57635, 57634,
                                                               57637, 57643, 57644, 32774, 57666}));
    EXPECT_EQ(buttons(layout.format), (std::vector<unsigned>{32787, 32788, 32789, 32855, 32853, 32854, 32860, 32861,
                                                             32858, 32859, 32790, 32862, 377, 382, 378, 381, 32970}));
    EXPECT_EQ(layout.question.buttons.size(), 17u);  // 12 buttons and 5 separators
    EXPECT_EQ(layout.formula.buttons.size(), 15u);
}

TEST(FrameLayout, AcceleratorsInTableOrder)
{
    FRAME_LAYOUT layout;
    ASSERT_TRUE(LoadFrameLayout(&layout));
    // Compared index by index, so the table's order is checked as well as its contents; the size
    // assertion comes first so the loop never reads past the loaded list.
    const std::vector<std::pair<std::string, unsigned>> expected = {
        {"Ctrl+A", 32997}, {"Ctrl+C", 57634}, {"Alt+M", 252},    {"Ctrl+N", 57600},  {"Ctrl+O", 57601},
        {"Ctrl+P", 57607}, {"Ctrl+S", 57603}, {"Ctrl+V", 57637}, {"Del", 57632},     {"Esc", 32768},
        {"F1", 57670},     {"Shift+F1", 57669}, {"F6", 57680},   {"Shift+F6", 57681}, {"Ctrl+X", 57635},
        {"Ctrl+Y", 57644}, {"Ctrl+Z", 57643}};
    ASSERT_EQ(layout.accelerators.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(layout.accelerators[i].key, expected[i].first);
        EXPECT_EQ(layout.accelerators[i].id, expected[i].second);
    }
}

TEST(FrameLayout, MalformedTablesAreRefused)
{
    std::vector<MENU_ITEM> menu;
    EXPECT_FALSE(ParseMenuTable("popup\tA\n    item\t1\tdeep\n", &menu));  // skips a level
    EXPECT_FALSE(ParseMenuTable("item\tx\tno id\n", &menu));
    TOOLBAR_LAYOUT bar;
    // An id column that is not all digits.
    EXPECT_FALSE(ParseToolbarTable("12a\tname\n", &bar));
    std::vector<ACCELERATOR> keys;
    // A key with no id column after it.
    EXPECT_FALSE(ParseAcceleratorTable("Ctrl+A\n", &keys));
}

TEST_F(MainFrameTest, TheWindowCarriesTheMenusAndBarsInOrder)
{
    CMainFrame& frame = Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_EQ(frame.windowTitle(), QString::fromUtf16(u"無題 - Lumetra　生物 - 問題作成エディタ"));
    QStringList titles;
    for (QAction* action : frame.menuBar()->actions())
        titles << action->text();
    EXPECT_EQ(titles.join("|"), QString::fromUtf16(u"ファイル(&F)|編集(&E)|表示(&V)|問題(&T)|レイアウト(&L)|挿入(&I)|書式(&O)|ヘルプ(&H)"));

    // The names are compared in the order findChildren returns the bars, so the expected string
    // also fixes the order in which the frame makes them.
    QStringList bars;
    for (QToolBar* bar : frame.findChildren<QToolBar*>())
        bars << bar->objectName();
    EXPECT_EQ(bars.join(","), "bar_59392,bar_130,bar_303,bar_131,bar_133,bar_441");
    EXPECT_EQ(frame.statusBar()->objectName(), "bar_59393");
    for (unsigned id : {BarId::kStandard, BarId::kFormat, BarId::kQuestion, BarId::kFormula})
        EXPECT_TRUE(frame.Bar(id)->isVisible()) << id;
    EXPECT_FALSE(frame.Bar(BarId::kHorzRuler)->isVisible());
    EXPECT_FALSE(frame.Bar(BarId::kVertRuler)->isVisible());
    EXPECT_FALSE(frame.PaletteBar()->isVisible());
    // The palette starts hidden yet floating, so showing it later opens a separate window rather
    // than docking it.
    EXPECT_TRUE(frame.PaletteBar()->isFloating());
    EXPECT_EQ(frame.MenuAction(57600)->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(frame.MenuAction(57632)->shortcut(), QKeySequence("Del"));

    // A picture to look at, beside the test program; the File menu is shown open on it.
    frame.resize(900, 560);
    // The short wait lets the resize be laid out before the frame is grabbed.
    QTest::qWait(20);
    QImage picture = frame.grab().toImage();
    QMenu* fileMenu = frame.menuBar()->actions().at(0)->menu();
    fileMenu->popup(frame.mapToGlobal(QPoint(0, frame.menuBar()->height())));
    // The menu is given time to lay itself out before it is grabbed and drawn onto the frame's
    // picture just below the menu bar.
    QTest::qWait(20);
    {
        // The painter lives only inside this block, so it has ended its drawing before the picture
        // is saved.
        QPainter painter(&picture);
        painter.drawImage(QPoint(0, frame.menuBar()->height()), fileMenu->grab().toImage());
    }
    // Hiding the menu keeps it from staying open once the test ends.
    fileMenu->hide();
    const QString path = QCoreApplication::applicationDirPath() + "/editor_main_frame.png";
    EXPECT_TRUE(picture.save(path));
    std::cout << "[ picture  ] " << path.toStdString() << std::endl;
}

TEST_F(MainFrameTest, CommandsNobodyCarriesOutAreDisabledInMenusAndBars)
{
    CMainFrame& frame = Start();
    struct Case {
        unsigned id;
        bool enabled;
    } const cases[] = {
        {57607, false},  // print and preview: the view's, and this frame has no view
        {57609, false},
        {57605, true},   // page setup, with a paper open
        {32968, true},   // columns
        {32967, true},   // the separate answer sheet
        {32911, true},   // character spacing
        {32912, true},   // line spacing
        {32892, true},   // the name field
        {32893, false},  // new major question
        {57600, true},   // new
        {57603, true},   // save
        {57604, true},   // save as
        {32996, true},   // save as HTML, with a paper open
        {33006, true},   // the other-formats popup, the frame's
        {32777, true},   // the font, size and zoom boxes, whose notices the view takes
        {32778, true},
        {32779, true},
    };
    for (const Case& c : cases) {
        // Each case starts from the opposite of its expected answer, so an UpdateCommandUI that
        // leaves the flag untouched fails the case.
        bool enabled = !c.enabled, checked = false;
        frame.UpdateCommandUI(c.id, &enabled, &checked);
        EXPECT_EQ(enabled, c.enabled) << c.id;
    }
    // The toolbar's print button follows its handler, and so does the other-formats popup.
    frame.UpdateToolbarButtons();
    // The print button is found by the command id in its data, not by its place on the bar.
    QAction* print = nullptr;
    for (QAction* action : frame.Bar(BarId::kStandard)->actions())
        if (action->data().toUInt() == 57607)
            print = action;
    ASSERT_NE(print, nullptr);
    EXPECT_FALSE(print->isEnabled());
    // The popup is made on demand and owned here; only the three ids below are checked, and any
    // other entry in it is ignored.
    std::unique_ptr<QMenu> other = frame.Commands().MakeSaveOtherFormatMenu();
    ASSERT_NE(other, nullptr);
    ASSERT_FALSE(other->actions().isEmpty());
    // HTML works with a paper open, and Word with the program's own server; Ichitaro waits for one.
    for (QAction* action : other->actions()) {
        const unsigned id = action->data().toUInt();
        if (id == 32996 || id == 33004 || id == 461) {
            // 32996 and 33004 must be enabled and 461 disabled.
            EXPECT_EQ(action->isEnabled(), id != 461) << id;
        }
    }
}

TEST_F(MainFrameTest, WritingDirectionSwapsAlignmentAndPaletteCommands)
{
    CMainFrame& frame = Start();
    EXPECT_TRUE(Contains(ButtonIds(frame.Bar(BarId::kStandard)), 32774));
    ASSERT_NE(frame.MenuAction(32774), nullptr);
    EXPECT_EQ(frame.MenuAction(32774)->text(), QString::fromUtf16(u"文字パレット(&C)"));

    // With true, the palette command 32774 gives way to 433 and the alignment commands 377 and 378
    // give way to 379 and 380, in the menus and on both bars.
    frame.SetWritingDirectionUI(true);
    EXPECT_EQ(frame.MenuAction(32774), nullptr);
    ASSERT_NE(frame.MenuAction(433), nullptr);
    EXPECT_EQ(frame.MenuAction(433)->text(), QString::fromUtf16(u"外字パレット"));
    EXPECT_EQ(frame.MenuAction(379)->text(), QString::fromUtf16(u"上寄せ"));
    EXPECT_EQ(frame.MenuAction(380)->text(), QString::fromUtf16(u"下寄せ"));
    EXPECT_EQ(frame.MenuAction(377), nullptr);
    const std::vector<unsigned> standard = ButtonIds(frame.Bar(BarId::kStandard));
    EXPECT_TRUE(Contains(standard, 433) && !Contains(standard, 32774));
    const std::vector<unsigned> format = ButtonIds(frame.Bar(BarId::kFormat));
    EXPECT_TRUE(Contains(format, 379) && Contains(format, 380) && !Contains(format, 377) && !Contains(format, 378));
    // The button keeps its place in the bar, after the font-name and size boxes.
    EXPECT_EQ(std::find(format.begin(), format.end(), 379) - format.begin(), 14);
    // The accelerator of the swapped items stays with their menu.
    EXPECT_EQ(frame.MenuAction(57603)->shortcut(), QKeySequence("Ctrl+S"));

    // Swapping back restores the first set; the palette item is then expected without the "(&C)"
    // it had at start.
    frame.SetWritingDirectionUI(false);
    EXPECT_NE(frame.MenuAction(32774), nullptr);
    EXPECT_EQ(frame.MenuAction(32774)->text(), QString::fromUtf16(u"文字パレット"));
    EXPECT_EQ(frame.MenuAction(377)->text(), QString::fromUtf16(u"左寄せ"));
    EXPECT_EQ(frame.MenuAction(378)->text(), QString::fromUtf16(u"右寄せ"));
    EXPECT_EQ(frame.MenuAction(433), nullptr);
    EXPECT_TRUE(Contains(ButtonIds(frame.Bar(BarId::kStandard)), 32774));
}

TEST_F(MainFrameTest, BothPaletteCommandsToggleTheSamePaletteBar)
{
    CMainFrame& frame = Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // Both palette commands must act on the one bar: 32774 shows it, 433 reports it checked, and
    // 433 hides it again.
    frame.OnCommand(32774);
    EXPECT_TRUE(frame.PaletteBar()->isVisible());
    bool enabled = false, checked = false;
    frame.UpdateCommandUI(433, &enabled, &checked);
    EXPECT_TRUE(enabled && checked);
    frame.OnCommand(433);
    EXPECT_FALSE(frame.PaletteBar()->isVisible());
    // 32775 toggles the format bar, and its checked state follows the bar once it is hidden.
    frame.OnCommand(32775);
    EXPECT_FALSE(frame.Bar(BarId::kFormat)->isVisible());
    frame.UpdateCommandUI(32775, &enabled, &checked);
    EXPECT_FALSE(checked);
}

TEST_F(MainFrameTest, TheFileMenuListsTheRecentFiles)
{
    CMainFrame& frame = Start();
    // Added after the older file, the newer one is listed first as "&1", and the older one follows
    // it directly as "&2".
    m_app->RecentFiles().Add(Path("older.qns"));
    m_app->RecentFiles().Add(Path("newer.qns"));
    QMenu* fileMenu = frame.menuBar()->actions().at(0)->menu();
    // Emitting aboutToShow runs the menu's refresh without opening it on screen.
    emit fileMenu->aboutToShow();
    QStringList texts;
    for (QAction* action : fileMenu->actions())
        texts << action->text();
    EXPECT_TRUE(texts.contains("&1 newer.qns"));
    EXPECT_TRUE(texts.contains("&2 older.qns"));
    EXPECT_EQ(texts.indexOf("&2 older.qns"), texts.indexOf("&1 newer.qns") + 1);
    // The count after the second refresh is compared with the first one's, so entries added again
    // would show up as a larger size.
    emit fileMenu->aboutToShow();  // shown again: the entries are not doubled
    EXPECT_EQ(fileMenu->actions().size(), texts.size());
}

TEST_F(MainFrameTest, TheSavedLayoutComesBackButTheRulersStayHidden)
{
    {
        CMainFrame& frame = Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        frame.Bar(BarId::kFormula)->hide();
        frame.Bar(BarId::kHorzRuler)->show();
        frame.close();
        // The first application is ended and its frame destroyed before Start makes a second one
        // on the same profile; with m_app reset, the fixture's destructor does not call
        // ExitInstance on it a second time.
        m_app->ExitInstance();
        m_app.reset();
        m_windows.frame.reset();
    }
    CMainFrame& frame = Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_FALSE(frame.Bar(BarId::kFormula)->isVisible());
    EXPECT_TRUE(frame.Bar(BarId::kFormat)->isVisible());
    EXPECT_FALSE(frame.Bar(BarId::kHorzRuler)->isVisible());
}

TEST_F(MainFrameTest, ADamagedSavedLayoutIsIgnored)
{
    {
        // The profile object ends with this block, before Start reads the same file.
        CProfile profile(m_environment.profilePath);
        const char junk[] = "not a layout at all";
        profile.WriteProfileBinary("Bars\\", "State", junk, sizeof junk);
        // The left and right edges are both 100, a rectangle of width 0, which the start-up must
        // not use as the window's size.
        const RECT empty{100, 100, 100, 400};
        profile.WriteProfileBinary("Options", "InitialRect", &empty, sizeof empty);
    }
    CMainFrame& frame = Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_TRUE(frame.Bar(BarId::kStandard)->isVisible());
    EXPECT_GT(frame.width(), 0);
}

TEST_F(MainFrameTest, AnExportMessageClosesTheProgramEvenWhenTheExportFails)
{
    WriteWholeFile(Path("in.qnp"), "QNPRINT\npaper\n\n");
    // A word processor that cannot be started: the export fails.
    const CAutomationRegistration noWord(kWordProgId, [] { return std::shared_ptr<IDispatch>(); });
    // The "/w" parameters make the start-up export rather than show the frame; the export itself
    // runs from a posted message.
    CMainFrame& frame = Start({"/w", Path("in.qnp"), Path("out.doc")});
    EXPECT_FALSE(frame.isVisible());
    // The failure's own output is captured and thrown away to keep the test's output quiet.
    testing::internal::CaptureStderr();
    QTest::qWait(50);  // the posted message runs, then the close
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(m_app->GetExitCode(), kExitWordFailed);
    EXPECT_FALSE(frame.isVisible());
}

TEST_F(MainFrameTest, HelpWithoutItsFileIsToldInOneBox)
{
    CMainFrame& frame = Start();
    // Each of the three help commands must make exactly one shell request, a message box whose
    // text begins with kHelpFileMissing; rfind at position 0 is a prefix test.
    for (unsigned id : {57666u, 57670u, 57669u}) {
        SCOPED_TRACE(id);
        m_shell.requests.clear();
        frame.OnCommand(id);
        ASSERT_EQ(m_shell.requests.size(), 1u);
        EXPECT_EQ(m_shell.requests[0].kind, ShellRequestKind::MessageBox);
        EXPECT_EQ(m_shell.requests[0].text.rfind(kHelpFileMissing, 0), 0u);
    }
}

TEST_F(MainFrameTest, KeyIndicatorsShowTheirTextOnlyWhileTheKeyIsOn)
{
    KEY_LOCK_STATE keys;
    // The reader returns the local keys by reference at each Update, so each change below is seen;
    // the former reader is put back at the end.
    const KeyLockReader former = SetKeyLockReader([&keys] { return keys; });
    CMainFrame& frame = Start();
    auto& bar = static_cast<CMainStatusBar&>(*frame.statusBar());
    auto texts = [&bar] {
        QStringList shown;
        // Panes in the order 0xE706, 0xE701, 0xE702, 0xE703; each shows its text only while its
        // key is on, and an empty string otherwise.
        for (unsigned id : {0xE706u, 0xE701u, 0xE702u, 0xE703u})
            shown << bar.KeyIndicators()->Pane(id)->text();
        return shown.join("|");
    };
    EXPECT_EQ(texts(), "|||");
    keys.caps = keys.scroll = true;
    bar.KeyIndicators()->Update();
    // With caps and scroll on, the second and fourth panes fill: "|CAP||SCRL".
    EXPECT_EQ(texts(), "|CAP||SCRL");
    keys = KEY_LOCK_STATE{true, false, true, false};
    bar.KeyIndicators()->Update();
    // The first and third fields set light the first and third panes: "ｶﾅ||NUM|".
    EXPECT_EQ(texts(), QString::fromUtf16(u"ｶﾅ||NUM|"));
    SetKeyLockReader(former);
}
