// The formula editor's window as the program opens it on a ".qni" file, with its real frame and
// view: the boxes it shows, the help commands without a help file, the key indicators, the bars'
// buttons and their states, and printing a formula.
#include "tests/formula/formula_fixture.h"

#include "dialogs/kunten_combos.h"
#include "formula/window/format_bar.h"
#include "formula/window/main_frame.h"
#include "formula/window/view_window.h"
#include "formula/window/vumat_program.h"
#include "math/math_char.h"
#include "platform/printer.h"
#include "platform/utf8.h"
#include "platform/keyboard_state.h"
#include "ui/key_indicators.h"
#include "ui/view_input.h"
#include "ui/sorel_pv_view.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPaintEvent>
#include <QProcess>
#include <QRegion>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>
#include <filesystem>

using namespace formulatest;

namespace {

class VumatWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CreateGdiResources();
        RegisterFormulaFamily();
    }
    void SetUp() override
    {
        m_formerShell = SetShellHandler([this](SHELL_REQUEST& request) {
            requests.push_back(request);
            if (answer)
                return answer(request);
            return ShellDefaultAnswer(request);
        });
    }
    void TearDown() override
    {
        program.reset();
        SetShellHandler(m_formerShell);
    }
    std::string Path(const char* name) const { return m_dir.filePath(name).toStdString(); }
    void Write(const char* name, const std::string& bytes)
    {
        QFile file(QString::fromStdString(Path(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
    }
    CMainFrame& Start(const char* name)
    {
        program = std::make_unique<CVumatProgram>(std::vector<std::string>{Path(name)}, 0, -1, Path("Vumat.ini"));
        EXPECT_TRUE(program->Start());
        return *program->Frame();
    }
    std::vector<SHELL_REQUEST> MessageBoxes() const
    {
        std::vector<SHELL_REQUEST> boxes;
        for (const SHELL_REQUEST& request : requests)
            if (request.kind == ShellRequestKind::MessageBox)
                boxes.push_back(request);
        return boxes;
    }
    // Types a character into the formula through the view's window.
    void Type(const char* keys)
    {
        program->ViewWindow()->setFocus();
        QTest::keyClicks(program->ViewWindow(), keys);
    }

    std::unique_ptr<CVumatProgram> program;
    std::vector<SHELL_REQUEST> requests;
    std::function<int(SHELL_REQUEST&)> answer;

private:
    QTemporaryDir m_dir;
    ShellHandler m_formerShell;
    DefaultFontsKept m_fonts;
};

}  // namespace

TEST_F(VumatWindowTest, ADamagedFileIsToldInABoxWithTheProgramsTitle)
{
    Write("broken.qni", "<fo:root><unclosed>");
    Start("broken.qni");
    const std::vector<SHELL_REQUEST> boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind(u"XML Parsing Error: Code=0x", 0), 0u);
    EXPECT_EQ(boxes[0].caption, u"数式エディタ");
}

TEST_F(VumatWindowTest, HelpWithoutItsFileIsToldInOneBoxForEveryHelpCommand)
{
    CMainFrame& frame = Start("new.qni");
    const std::u16string expected = std::u16string(kHelpFileMissing) + u"\n";
    for (unsigned id : {57666u, 57670u, 57667u, 57669u, 57671u}) {
        SCOPED_TRACE(id);
        requests.clear();
        frame.OnCommand(id);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].kind, ShellRequestKind::MessageBox);
        EXPECT_EQ(requests[0].text.rfind(expected, 0), 0u);
        EXPECT_NE(requests[0].text.find(u"Vumat.chm"), std::u16string::npos);
        EXPECT_EQ(requests[0].caption, u"数式エディタ");
    }
    // F1 is the same command.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    requests.clear();
    QTest::keyClick(program->ViewWindow(), Qt::Key_F1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text.rfind(expected, 0), 0u);
}

TEST_F(VumatWindowTest, KeyIndicatorsShowTheirTextOnlyWhileTheKeyIsOn)
{
    KEY_LOCK_STATE keys;
    const KeyLockReader former = SetKeyLockReader([&keys] { return keys; });
    CMainFrame& frame = Start("new.qni");
    CKeyIndicatorPanes& panes = *frame.KeyIndicators();
    auto texts = [&panes] {
        QStringList shown;
        for (unsigned id : {0xE706u, 0xE701u, 0xE702u, 0xE703u})
            shown << panes.Pane(id)->text();
        return shown.join("|");
    };
    EXPECT_EQ(texts(), "|||");
    keys.num = true;
    panes.Update();
    EXPECT_EQ(texts(), "||NUM|");
    keys = KEY_LOCK_STATE{true, true, false, true};
    panes.Update();
    EXPECT_EQ(texts(), QString::fromUtf16(u"ｶﾅ|CAP||SCRL"));
    // The panes sit in the status bar and keep their width while empty.
    keys = KEY_LOCK_STATE{};
    panes.Update();
    EXPECT_EQ(panes.Pane(0xE701)->parentWidget(), frame.statusBar());
    EXPECT_GT(panes.Pane(0xE701)->minimumWidth(), 0);
    SetKeyLockReader(former);
}

TEST_F(VumatWindowTest, TheMathsBarHoldsTheFourteenTemplateDropDownsAlone)
{
    CMainFrame& frame = Start("new.qni");
    std::vector<unsigned> ids;
    for (const QAction* action : frame.FormulaBar()->actions())
        if (!action->isSeparator())
            ids.push_back(action->data().toUInt());
    EXPECT_EQ(ids, (std::vector<unsigned>{32839, 32999, 32835, 32838, 32840, 32841, 32998, 32842, 32843, 32844,
                                          32845, 32846, 32847, 32848}));
}

TEST_F(VumatWindowTest, TheLineThroughButtonIsDisabledAndShowsTheViewsState)
{
    CMainFrame& frame = Start("new.qni");
    Type("ab");
    QAction* button = frame.FormatBar()->ButtonAction(32855);
    ASSERT_NE(button, nullptr);
    frame.OnIdleUpdate();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(button->isChecked());

    // "b", before the caret, struck through: the button shows it and stays disabled.
    CEditNode* b = program->Document().GetRoot()->GetEditChild(0)->GetEditChild(1);
    ASSERT_NE(b, nullptr);
    b->SetLineThroughStyle(1, nullptr);
    frame.OnIdleUpdate();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->isChecked());
    bool enabled = true, checked = false;
    frame.UpdateCommandUI(32855, &enabled, &checked);
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(checked);
    // The underline drop-down beside it stays enabled.
    frame.UpdateCommandUI(32789, &enabled, &checked);
    EXPECT_TRUE(enabled);
    const QByteArray keep = qgetenv("QN_TEST_OUTPUT_DIR");
    if (!keep.isEmpty())
        frame.grab().save(QDir(QString::fromLocal8Bit(keep)).filePath("vumat_bars.png"));
}

// ---------------------------------------------------------------------------------------------
// Repainting: a paint asks for no other, a moved caret repaints only its old and new places

namespace {

// The paint events a widget receives and the area they cover.
class PaintCounter : public QObject {
public:
    int paints = 0;
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

}  // namespace

TEST_F(VumatWindowTest, AnIdleWindowPaintsOnceAndThenNoMore)
{
    for (const char* typed : {"", "a+b"}) {
        SCOPED_TRACE(typed);
        program.reset();
        CMainFrame& frame = Start("idle.qni");
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        Type(typed);
        CVumatViewWindow& window = *program->ViewWindow();
        ASSERT_TRUE(window.hasFocus());
        PaintCounter counter;
        window.installEventFilter(&counter);
        window.update();
        QTest::qWait(1000);
        EXPECT_EQ(counter.paints, 1);
        window.removeEventFilter(&counter);
    }
}

TEST_F(VumatWindowTest, AMovedCaretRepaintsWhereItStoodAndWhereItStandsOnly)
{
    CMainFrame& frame = Start("caret.qni");
    frame.resize(640, 400);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    Type("abc");
    CVumatViewWindow& window = *program->ViewWindow();
    CVumatView& view = window.Controller();
    QTest::qWait(50);
    ASSERT_TRUE(view.IsSystemCaretShown());
    const QRect before = ToQRect(view.GetSystemCaret());

    PaintCounter counter;
    window.installEventFilter(&counter);
    // The caret put before "a" with nothing else changed.
    CEditNode* a = program->Document().GetRoot()->GetEditChild(0)->GetEditChild(0);
    ASSERT_NE(a, nullptr);
    view.Caret().SetCaretNode(a);
    view.Caret().SetCaretAfter(0);
    view.UpdateCaret(FALSE);
    const QRect after = ToQRect(view.GetSystemCaret());
    ASSERT_NE(after, before);
    QTest::qWait(200);
    EXPECT_GE(counter.paints, 1);
    EXPECT_TRUE(counter.painted.contains(before));
    EXPECT_TRUE(counter.painted.contains(after));
    EXPECT_TRUE((counter.painted - QRegion(before) - QRegion(after)).isEmpty());
    window.removeEventFilter(&counter);
}

// ---------------------------------------------------------------------------------------------
// The size box: Enter is one size change, a size of the list or not

TEST_F(VumatWindowTest, EnterInTheSizeBoxIsOneUndoableSizeChange)
{
    for (const char* size : {"20", "13"}) {
        SCOPED_TRACE(size);
        program.reset();
        CMainFrame& frame = Start("size.qni");
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        Type("ab");
        CVumatView& view = program->ViewWindow()->Controller();
        ASSERT_TRUE(view.OnCommand(VumatCommand::kSelectAll));
        const CEditNode* a = program->Document().GetRoot()->GetEditChild(0)->GetEditChild(0);
        ASSERT_NE(a, nullptr);
        const LONG typed = a->m_lf->lfHeight;
        const CUndoHistory& history = program->Document().History();
        const int groups = history.GetCount();

        QLineEdit* edit = frame.FormatBar()->SizeCombo()->lineEdit();
        edit->setFocus();
        QApplication::processEvents();
        edit->selectAll();
        QTest::keyClicks(edit, size);
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
        int expected = 0;
        ASSERT_TRUE(frame.FormatBar()->GetSize(&expected));
        EXPECT_EQ(a->m_lf->lfHeight, -expected);
        EXPECT_EQ(history.GetCount(), groups + 1);
        EXPECT_EQ(history.GetPosition(), 0);
        // One undo brings the size typed with back.
        ASSERT_TRUE(view.OnCommand(VumatCommand::kEditUndo));
        EXPECT_EQ(a->m_lf->lfHeight, typed);
    }
}

// ---------------------------------------------------------------------------------------------
// Printing: Ctrl+P, the one way to it, and the preview the framework's command shows

namespace {

bool HasTool(const char* name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

// The bounding box of the dark pixels: the formula's characters (the frame around the formula
// that holds the caret is light grey).
QRect InkBox(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

QString KeptOrTemporary(const QTemporaryDir& temporary, const QString& name)
{
    const QByteArray keep = qgetenv("QN_TEST_OUTPUT_DIR");
    return QDir(keep.isEmpty() ? temporary.path() : QString::fromLocal8Bit(keep)).filePath(name);
}

class VumatPrintTest : public VumatWindowTest {
protected:
    // y = 1/x + 2, typed into a new formula; the window shows it without the caret.
    CMainFrame& StartWithFormula()
    {
        CMainFrame& frame = Start("print.qni");
        frame.resize(640, 400);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
        Type("y=");
        CVumatView& view = program->ViewWindow()->Controller();
        EXPECT_TRUE(view.OnCommand(180));
        Type("1");
        view.OnKeyDown(VumatKey::kDown, false);
        Type("x");
        view.OnKeyDown(VumatKey::kRight, false);
        Type("+2");
        return frame;
    }
    // The ink of the formula as the screen shows it, at 96 dots per inch and 100 %: inside the
    // dotted frame that marks the formula holding the caret.
    QRect ScreenInk()
    {
        program->ViewWindow()->clearFocus();
        program->ViewWindow()->repaint();
        const QImage screen = program->ViewWindow()->grab().toImage();
        screen.save(KeptOrTemporary(output, "vumat_formula_screen.png"));
        const QRect inside = InkBox(screen).adjusted(1, 1, -1, -1);
        return InkBox(screen.copy(inside)).translated(inside.topLeft());
    }
    QTemporaryDir output;
};

}  // namespace

TEST_F(VumatPrintTest, CtrlPPrintsTheFormulaAtItsSizeAsTheScreenShowsIt)
{
    if (!HasTool("pdftoppm") || !HasTool("pdftotext"))
        GTEST_SKIP() << "poppler's tools are not installed";
    CMainFrame& frame = StartWithFormula();
    // The File menu carries no print item: the key is the way to print.
    EXPECT_EQ(frame.MenuAction(57607), nullptr);
    const QString pdf = KeptOrTemporary(output, "vumat_formula.pdf");
    answer = [&pdf](SHELL_REQUEST& request) {
        if (request.kind != ShellRequestKind::Print)
            return IDCANCEL;
        request.file = pdf.toStdString();
        return IDOK;
    };
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    program->ViewWindow()->setFocus();
    QTest::keyClick(program->ViewWindow(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, ShellRequestKind::Print);
    EXPECT_EQ(requests[0].minPage, 1);
    EXPECT_EQ(requests[0].maxPage, 1);
    ASSERT_TRUE(QFile::exists(pdf));

    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).remove(QRegularExpression("\\s"));
    for (QChar ch : QString("y=1x+2"))
        EXPECT_TRUE(printed.contains(ch)) << printed.toStdString();

    QProcess render;
    const QString base = KeptOrTemporary(output, "vumat_formula_pdf");
    render.start("pdftoppm", {"-r", "96", "-png", "-singlefile", pdf, base});
    ASSERT_TRUE(render.waitForFinished(30000));
    const QImage page(base + ".png");
    ASSERT_FALSE(page.isNull());
    const QRect onPaper = InkBox(page);
    const QRect onScreen = ScreenInk();
    ASSERT_FALSE(onScreen.isEmpty());
    // The same size as on the screen, a pixel either way for the rasterisers; its top-left
    // stands the margin (10 mm) in from the sheet's corner.
    EXPECT_NEAR(onPaper.width(), onScreen.width(), 2);
    EXPECT_NEAR(onPaper.height(), onScreen.height(), 2);
    const int margin = MulDiv(CVumatView::kPrintMargin, 96, 2540);
    EXPECT_NEAR(onPaper.left() - margin, onScreen.left(), 2);
    EXPECT_NEAR(onPaper.top() - margin, onScreen.top(), 2);
}

TEST_F(VumatPrintTest, ThePreviewStandsInPlaceOfTheViewAndShowsThePrintedPage)
{
    CMainFrame& frame = StartWithFormula();
    const QRect onScreen = ScreenInk();
    frame.OnCommand(57609);
    CSorelPvView* preview = frame.Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(frame.centralWidget(), preview);
    EXPECT_FALSE(frame.FormulaBar()->isVisible());
    EXPECT_FALSE(frame.menuBar()->isVisible());
    // Only printing passes while the preview shows.
    bool enabled = true, checked = false;
    frame.UpdateCommandUI(57643, &enabled, &checked);
    EXPECT_FALSE(enabled);
    frame.UpdateCommandUI(57607, &enabled, &checked);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(preview->NumPages(), 1);
    EXPECT_FALSE(preview->IsCommandEnabled(PreviewCommand::kNext));

    // The page at 96 dots per inch holds the formula as the screen shows it, the margin in.
    const QImage page = preview->RenderPage(1, 96);
    EXPECT_EQ(page.size(), QSize(MulDiv(21000, 96, 2540), MulDiv(29700, 96, 2540)));
    const QRect onPage = InkBox(page);
    EXPECT_NEAR(onPage.width(), onScreen.width(), 1);
    EXPECT_NEAR(onPage.height(), onScreen.height(), 1);
    const int margin = MulDiv(CVumatView::kPrintMargin, 96, 2540);
    EXPECT_NEAR(onPage.left() - margin, onScreen.left(), 1);
    EXPECT_NEAR(onPage.top() - margin, onScreen.top(), 1);

    preview->OnCommand(PreviewCommand::kZoomIn);
    QTest::qWait(20);
    frame.grab().save(KeptOrTemporary(output, "vumat_preview.png"));
    preview->OnCommand(PreviewCommand::kClose);
    QApplication::processEvents();
    EXPECT_EQ(frame.Preview(), nullptr);
    EXPECT_EQ(frame.centralWidget(), program->ViewWindow());
    EXPECT_TRUE(frame.FormulaBar()->isVisible());
    EXPECT_TRUE(frame.menuBar()->isVisible());
    frame.UpdateCommandUI(57643, &enabled, &checked);
    EXPECT_TRUE(enabled);
}

// 印刷 into the formula file itself, however it is spelt (through its folder's own name, a link,
// a hard link), or into a file its saves keep beside it, is refused with the exports' words before
// anything is written. ｺﾋﾟｰに名前を付けて保存 refuses the files its saves keep beside it, whose
// replacement would let a running save put the copy in place of the formula file.
TEST_F(VumatPrintTest, AnOutputIntoTheFormulaFileIsRefusedBeforeAnythingIsWritten)
{
    namespace fs = std::filesystem;
    Write("f.qni", Fragment("", EmptyFormulaBlock()));
    Start("f.qni");
    Type("x");
    const std::string folder = fs::path(Path("f.qni")).parent_path().string();
    fs::create_symlink(Path("f.qni"), Path("soft.pdf"));
    fs::create_hard_link(Path("f.qni"), Path("hard.pdf"));
    const std::vector<std::string> bookkeeping = {Path(".~lock-f.qni"), Path(".~journal-f.qni"),
                                                  Path(".~tmp+f.qni.0123456789abcdef")};
    std::vector<std::string> printTargets = {Path("f.qni"),
                                             folder + "/../" + fs::path(folder).filename().string() + "/f.qni",
                                             Path("soft.pdf"), Path("hard.pdf")};
    printTargets.insert(printTargets.end(), bookkeeping.begin(), bookkeeping.end());
    std::string target;
    answer = [&target](SHELL_REQUEST& request) {
        if (request.kind == ShellRequestKind::Print || request.kind == ShellRequestKind::SaveFile) {
            request.file = target;
            return IDOK;
        }
        return ShellDefaultAnswer(request);
    };
    const struct {
        unsigned command;
        const std::vector<std::string>& targets;
        std::u16string failure;
    } outputs[] = {{PrintCommand::kFilePrint, printTargets, u"印刷を開始できませんでした。\n"},
                   {VumatCmd::kFileSaveCopyAs, bookkeeping, u"ファイルに書き込めませんでした。\n"}};
    const std::vector<std::string> before = FolderState(folder);
    for (const auto& output : outputs) {
        for (const std::string& refused : output.targets) {
            SCOPED_TRACE(std::to_string(output.command) + " " + refused);
            target = refused;
            requests.clear();
            program->Frame()->OnCommand(output.command);
            ASSERT_EQ(MessageBoxes().size(), 1u);
            EXPECT_EQ(MessageBoxes()[0].text, output.failure + Utf8ToUtf16(refused) + u" はこのプリントのファイルです。");
            EXPECT_EQ(FolderState(folder), before) << "nothing on disk changes";
        }
    }
    // A print elsewhere and a copy onto the formula file's own name still write.
    target = Path("out.pdf");
    requests.clear();
    program->Frame()->OnCommand(PrintCommand::kFilePrint);
    EXPECT_TRUE(MessageBoxes().empty());
    EXPECT_EQ(ReadTestFile(Path("out.pdf")).substr(0, 5), "%PDF-");
    target = Path("f.qni");
    program->Frame()->OnCommand(VumatCmd::kFileSaveCopyAs);
    EXPECT_TRUE(MessageBoxes().empty());
    EXPECT_NE(ReadTestFile(Path("f.qni")).find(">x</mi>"), std::string::npos);
}
