// The view's window offscreen on the sample papers: keys and committed Japanese text reach the
// paper in both writing directions, the pre-edit text and the caret are drawn, the input method
// is told where the caret is, and the paper saved and read again holds what was typed. Set
// QN_TEST_OUTPUT_DIR to keep the screenshots.
#include "tests/view/view_fixture.h"
#include "tests/support/case_names.h"

#include "tests/printfile/printfile_fixture.h"
#include "nodes/pagination.h"
#include "printfile/print_reader.h"
#include "printfile/print_writer.h"
#include "view/sorel_view.h"
#include "platform/gdi_qt.h"
#include "dialogs/count_dialogs.h"
#include "dialogs/font_default_sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QInputMethodEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>

using namespace viewtest;

namespace {

// Joins the text of the part's direct children that are characters, skipping line breaks and every
// other kind of node. Nested nodes are not searched, so text inside a child container is left out.
std::u16string PartText(CEditNode* part)
{
    std::u16string text;
    for (int i = 0; i < part->GetChildCount(); ++i) {
        CEditNode* child = part->GetEditChild(i);
        if (child->HasKindFlags(EditKind::kCharacter) && !child->HasKindFlags(EditKind::kLineBreak))
            text += child->GetText().View();
    }
    return text;
}

// Sends an input-method event that commits the text and carries no pre-edit. An empty string
// commits nothing and ends any composition in progress, as the pre-edit check further down relies
// on.
void Commit(QWidget* widget, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

// Sends the text as pre-edit only, with no attributes, so nothing reaches the paper until a commit
// follows.
void Preedit(QWidget* widget, const QString& text)
{
    QInputMethodEvent event(text, {});
    QApplication::sendEvent(widget, &event);
}

// Each instance gets the file name of a sample paper. The paper faces are registered once, before
// the first test of the suite runs.
class SorelViewTest : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { printfiletest::RegisterPaperFaces(); }
};

}  // namespace

// Drives the real widget with Qt key and input-method events rather than calling the controller
// directly.
TEST_P(SorelViewTest, KeysAndCommittedTextReachThePaperAndSurviveASave)
{
    TestDocument document;
    ASSERT_TRUE(LoadXmlFile(document.root.get(), printfiletest::DataPath(GetParam())));
    const bool vertical = document.root->m_vertical != 0;
    VIEW_SETTINGS settings;
    CSorelView view(document, settings);
    // The document is given the view's controller before the initial update, so edits can reach
    // this view through it.
    document.view = &view.Controller();
    view.resize(900, 700);
    view.show();
    view.activateWindow();
    view.setFocus();
    // Typing must wait until the window is exposed and focused, or the key events may not reach
    // the view.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.Controller().OnInitialUpdate();
    CEditViewController& controller = view.Controller();
    ASSERT_NE(controller.GetCaret().CaretNode(), nullptr);
    CEditNode* part = controller.GetCaret().CaretNode()->GetEditParent();
    // The part's text before typing is kept, so each check can expect the typed characters in
    // front of it.
    const std::u16string before = PartText(part);

    // Keys: "ab", Backspace, End, then committed Japanese text.
    QTest::keyClicks(&view, "ab");
    QTest::keyClick(&view, Qt::Key_Backspace);
    Commit(&view, QString::fromUtf16(u"漢字かな"));
    // "ab" then Backspace leaves "a", and the commit adds four characters after it. Everything
    // lands ahead of the earlier text, which shows the caret started at the part's beginning.
    EXPECT_EQ(PartText(part), u"a漢字かな" + before);
    EXPECT_TRUE(document.modified);
    // A control character from the keyboard inserts nothing.
    QTest::keyClick(&view, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(PartText(part), u"a漢字かな" + before);
    // Undo by Ctrl+Z takes the composition back.
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    // A single Ctrl+Z removes all four committed characters together, so the commit is one undo
    // step. Ctrl+Y then restores it whole.
    EXPECT_EQ(PartText(part), u"a" + before);
    QTest::keyClick(&view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(PartText(part), u"a漢字かな" + before);

    // The input method asks where the caret is: at the composition point, in the caret's font.
    const QRect cursor = view.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // Only the top edge of the reported cursor rectangle is compared with the controller's
    // composition point.
    EXPECT_EQ(cursor.topLeft().y(), controller.GetImePoint().y);
    EXPECT_GT(view.inputMethodQuery(Qt::ImFont).value<QFont>().pixelSize(), 0);
    // LOGFONT escapement is in tenths of a degree, so 2700 is a font turned 270 degrees for
    // vertical writing, and 0 is upright.
    EXPECT_EQ(controller.GetImeFont().lfEscapement, vertical ? 2700 : 0);

    // The pre-edit text is drawn by the view.
    Preedit(&view, QString::fromUtf16(u"へんかん"));
    // The pre-edit is held by the controller and drawn, not inserted into the part.
    EXPECT_EQ(controller.GetPreeditText(), u"へんかん");
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(900, 700));
    const QByteArray keep = qgetenv("QN_TEST_OUTPUT_DIR");
    if (!keep.isEmpty())
        shot.save(QDir(QString::fromLocal8Bit(keep)).filePath(QString::fromLatin1(GetParam()).replace(".xml", ".png")));
    Commit(&view, QString());
    EXPECT_TRUE(controller.GetPreeditText().empty());

    // Saved and read again, the paper holds what was typed.
    QTemporaryDir folder;
    const std::string path = folder.filePath("typed.xml").toStdString();
    ASSERT_TRUE(SavePrintFile(document.root.get(), path));
    CEditPrint reread;
    ASSERT_TRUE(LoadXmlFile(&reread, path));
    bool found = false;
    // The reread tree need not keep the same shape, so every node's direct children are searched.
    // The search stops going deeper once the typed text is found.
    std::function<void(CEditNode*)> search = [&](CEditNode* node) {
        if (PartText(node).find(u"a漢字かな") != std::u16string::npos)
            found = true;
        for (int i = 0; i < node->GetChildCount() && !found; ++i)
            search(node->GetEditChild(i));
    };
    search(&reread);
    EXPECT_TRUE(found);
    view.hide();
}

TEST_P(SorelViewTest, TheCaretStartsAtTheFirstLabelsEdgeAndInvertsWhatItCovers)
{
    TestDocument document;
    ASSERT_TRUE(LoadXmlFile(document.root.get(), printfiletest::DataPath(GetParam())));
    const bool vertical = document.root->m_vertical != 0;
    VIEW_SETTINGS settings;
    CSorelView view(document, settings);
    document.view = &view.Controller();
    view.resize(900, 700);
    view.show();
    view.activateWindow();
    view.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    CEditViewController& controller = view.Controller();
    controller.OnInitialUpdate();
    // After the initial update, the caret is expected on the first child of the root's first
    // child.
    CEditNode* label = document.root->GetEditChild(0)->GetEditChild(0);
    ASSERT_EQ(controller.GetCaret().CaretNode(), label);

    // At the label's leading edge, the edge's thickness across the line.
    RECT edge = label->m_rcLayout;
    controller.LogicalToDeviceRect(&edge);
    const RECT& caret = controller.GetSystemCaret();
    // In vertical writing the device rectangle may come out with top and bottom in either order,
    // so the smaller of the two is taken. The caret then spans kEdge down the column. Across a
    // horizontal line, the caret is kEdge wide and as tall as the label.
    if (vertical) {
        EXPECT_EQ(caret.top, std::min(edge.top, edge.bottom));
        EXPECT_EQ(caret.bottom - caret.top, CEditViewController::kEdge);
    } else {
        EXPECT_EQ(caret.left, edge.left);
        EXPECT_EQ(caret.right - caret.left, CEditViewController::kEdge);
        EXPECT_EQ(caret.bottom - caret.top, edge.bottom - edge.top);
    }

    // Every pixel under the caret is the inverse of the paper's, none simply blacked out.
    view.repaint();
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage* paper = controller.GetOffscreenDC()->Image();
    ASSERT_NE(paper, nullptr);
    int covered = 0;
    for (int y = caret.top; y < caret.bottom; ++y)
        for (int x = caret.left; x < caret.right; ++x, ++covered)
            ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFF, ~paper->pixel(x, y) & 0xFFFFFF) << x << "," << y;
    // An empty caret rectangle would skip the loop and leave the count at zero, so this catches
    // it.
    EXPECT_GT(covered, 0);
}

TEST_P(SorelViewTest, TheWholeWindowIsPaintedHoweverLarge)
{
    TestDocument document;
    ASSERT_TRUE(LoadXmlFile(document.root.get(), printfiletest::DataPath(GetParam())));
    VIEW_SETTINGS settings;
    CSorelView view(document, settings);
    document.view = &view.Controller();
    // The window is never shown here: grab renders it anyway, at a size larger than the other
    // tests use.
    view.resize(1500, 1400);
    view.Controller().OnInitialUpdate();
    const QImage shot = view.grab().toImage();
    const SIZE client = view.GetClientSize();
    // The bottom-right corner of the client area is painted (grey or paper), not left black.
    const QColor corner = shot.pixelColor(client.cx - 2, client.cy - 2);
    EXPECT_TRUE(corner == QColor(0xA0, 0xA0, 0xA0) || corner == QColor(Qt::white)) << corner.name().toStdString();
    // The offscreen buffer must be at least as large as the client area in both directions.
    EXPECT_GE(view.Controller().GetOffscreenSize().cx, client.cx);
    EXPECT_GE(view.Controller().GetOffscreenSize().cy, client.cy);
}

TEST_P(SorelViewTest, WheelAndPageKeysScroll)
{
    TestDocument document;
    ASSERT_TRUE(LoadXmlFile(document.root.get(), printfiletest::DataPath(GetParam())));
    VIEW_SETTINGS settings;
    CSorelView view(document, settings);
    document.view = &view.Controller();
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.Controller().OnInitialUpdate();
    CEditViewController& controller = view.Controller();
    const bool vertical = controller.GetDisplayMap().IsVertical() != 0;
    // A reference, so later reads see the origin as scrolling changes it. Vertical paper scrolls
    // along x, horizontal along y.
    const int& along = vertical ? controller.GetDisplayMap().m_originX : controller.GetDisplayMap().m_originY;
    // In Qt angle-delta units one notch is 120, so a delta of (0, -60) is half a notch toward the
    // end of the paper.
    QWheelEvent wheel(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -60), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    // Half a notch scrolls half a line.
    EXPECT_EQ(along, CEditViewController::kLineStep / 2);
    const int y = controller.GetDisplayMap().m_originY;
    QTest::keyClick(&view, Qt::Key_PageDown);
    // Only a change of the y origin is checked, in either direction.
    EXPECT_NE(controller.GetDisplayMap().m_originY, y);
}

TEST_P(SorelViewTest, MouseSelectsAndRightClickAsksForTheMenu)
{
    TestDocument document;
    ASSERT_TRUE(LoadXmlFile(document.root.get(), printfiletest::DataPath(GetParam())));
    VIEW_SETTINGS settings;
    CSorelView view(document, settings);
    document.view = &view.Controller();
    // Records each menu id the view asks its frame to show, instead of opening a menu.
    struct MenuFrame : IViewFrame {
        void ShowContextMenu(int menuId, QPoint) override { menus.push_back(menuId); }
        std::vector<int> menus;
    } frame;
    view.SetFrame(&frame);
    std::vector<int>& menus = frame.menus;
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    CEditViewController& controller = view.Controller();
    controller.OnInitialUpdate();
    ASSERT_NE(controller.GetCaret().CaretNode(), nullptr);
    // Two characters of the first line of text on screen.
    CEditNode* part = controller.GetCaret().CaretNode()->GetEditParent();
    std::vector<CEditNode*> chars;
    // Collects the first five character nodes with text. The drag needs indices 1 to 4.
    for (int i = 0; i < part->GetChildCount() && chars.size() < 5; ++i) {
        CEditNode* child = part->GetEditChild(i);
        if (child->IsKind(EditKind::kChar) && !child->GetText().IsEmpty())
            chars.push_back(child);
    }
    ASSERT_GE(chars.size(), 5u);
    auto pointOf = [&controller](CEditNode* node) {
        const RECT& r = node->m_rcLayout;
        // A point a quarter of the way into the character at mid-height, in logical units before
        // conversion. For example, a rectangle 100..120 by 40..60 gives (105, 50).
        POINT p{r.left + (r.right - r.left) / 4, (r.top + r.bottom) / 2};
        controller.LogicalToDevicePoint(&p);
        return QPoint(p.x, p.y);
    };
    QTest::mousePress(&view, Qt::LeftButton, {}, pointOf(chars[1]));
    QTest::mouseMove(&view, pointOf(chars[2]));
    QTest::mouseMove(&view, pointOf(chars[4]));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, pointOf(chars[4]));
    // The anchor stays where the button went down, and the caret follows the node under the
    // release.
    EXPECT_EQ(controller.GetCaret().AnchorNode(), chars[1]);
    EXPECT_EQ(controller.GetCaret().CaretNode(), chars[4]);
    const QByteArray keep = qgetenv("QN_TEST_OUTPUT_DIR");
    if (!keep.isEmpty())
        view.grab().save(QDir(QString::fromLocal8Bit(keep)).filePath(QString("drag_selection_%1.png").arg(GetParam())));

    // A right click in the selection keeps it and asks for the question part's menu.
    QTest::mouseClick(&view, Qt::RightButton, {}, pointOf(chars[2]));
    EXPECT_EQ(controller.GetCaret().AnchorNode(), chars[1]);
    // Exactly one menu request is made, and it is for kParagraph.
    EXPECT_EQ(menus, std::vector<int>{ContextMenu::kParagraph});
}

// Each test above runs once per paper, with case names derived from the file names by
// CaseNameFromFile.
INSTANTIATE_TEST_SUITE_P(Papers, SorelViewTest, ::testing::Values("horizontal_one_column.xml", "vertical_two_columns.xml"),
                         CaseNameFromFile());

TEST(SamplePaper, OpensOnSeveralPagesWithQuestionsPointsRubyTablesAndFormulas)
{
    // Outside the parameterised suite, so the faces are registered here.
    printfiletest::RegisterPaperFaces();
    TestDocument document;
    ASSERT_TRUE(LoadXmlFile(document.root.get(), std::string(QN_TEST_DATA_DIR) + "/../../samples/sample_paper.xml"));
    VIEW_SETTINGS settings;
    CSorelView view(document, settings);
    document.view = &view.Controller();
    view.resize(900, 1000);
    view.Controller().OnInitialUpdate();
    EXPECT_GE(document.root->Pagination().PageCount(), 3);
    std::map<uint32_t, int> kinds;
    // Counts every node by kind, the root included, by walking the whole tree.
    std::function<void(CEditNode*)> count = [&](CEditNode* node) {
        ++kinds[static_cast<uint32_t>(node->GetKind())];
        for (int i = 0; i < node->GetChildCount(); ++i)
            count(node->GetEditChild(i));
    };
    count(document.root.get());
    for (uint32_t kind : {EditKind::kHaiten, EditKind::kDmonno})
        EXPECT_GE(kinds[kind], 6) << std::hex << kind;
    for (uint32_t kind : {EditKind::kRuby, EditKind::kTable, EditKind::kMath})
        EXPECT_GT(kinds[kind], 0) << std::hex << kind;
    const QByteArray keep = qgetenv("QN_TEST_OUTPUT_DIR");
    if (!keep.isEmpty())
        view.grab().save(QDir(QString::fromLocal8Bit(keep)).filePath("sample_paper.png"));
}

// The zoom and font commands run the value dialogs, modal, over the view.
TEST(SorelViewDialogs, ZoomCommandRunsTheZoomDialogAndTheFontSheetIsTheSheetOfDefaults)
{
    TestDocument document;
    ASSERT_TRUE(LoadXmlFile(document.root.get(), printfiletest::DataPath("horizontal_one_column.xml")));
    VIEW_SETTINGS settings;
    CSorelView view(document, settings);
    document.view = &view.Controller();
    view.resize(600, 400);
    view.Controller().OnInitialUpdate();

    QString shownZoom;
    // OnCommand blocks in the modal dialog's own event loop. A zero-delay timer runs once that
    // loop starts, so it can read and drive the dialog.
    QTimer::singleShot(0, [&] {
        auto* zoom = dynamic_cast<CZoomDlg*>(QApplication::activeModalWidget());
        // An ASSERT inside the lambda only returns from the lambda, not from the test.
        ASSERT_NE(zoom, nullptr);
        shownZoom = zoom->ControlText(CZoomDlg::kZoom);
        zoom->SetControlText(CZoomDlg::kZoom, "150");
        // Sets the zoom field to 150, then clicks the dialog's child button whose object name is
        // "1".
        zoom->findChild<QAbstractButton*>("1")->click();
    });
    view.Controller().OnCommand(ViewCommand::kViewZoom);
    EXPECT_EQ(shownZoom, "100");
    // The zoom dialog opened showing 100, and the value typed into it became the display map's
    // zoom.
    EXPECT_EQ(view.Controller().GetDisplayMap().m_zoom, 150);

    // The font command's sheet (it runs over a selection) shows the values it is given.
    FONT_SHEET_VALUES values{};
    values.fonts[FONT_SHEET_VALUES::FullWidth].height = 370;
    QString shownSize;
    QTimer::singleShot(0, [&] {
        auto* sheet = dynamic_cast<CFontDefaultSheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        // The size shown for the given full-width height of 370 is read from the combo box whose
        // object name is "1001".
        shownSize = sheet->findChild<QComboBox*>("1001")->currentText();
        sheet->reject();
    });
    ASSERT_NE(view.Controller().m_formattingDialogs, nullptr);
    // The sheet is rejected, and EditFontSheet is expected to return false for that cancellation.
    EXPECT_FALSE(view.Controller().m_formattingDialogs->EditFontSheet(&values));
    EXPECT_EQ(shownSize, "10.5");
}
