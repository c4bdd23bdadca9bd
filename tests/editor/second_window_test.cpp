// Two windows on one paper, each a start of the program of its own as scripts/run starts it on
// the same file (as a colleague opens a paper on a shared folder): one types and saves, then the
// other types and saves. The second save finds the first one's files and asks before writing
// over them: cancel leaves the files and the window as they were, 上書き保存 writes over them, and
// 名前を付けて保存 keeps them and writes a file of its own, which the window goes on with.
#include "tests/editor/program_fixture.h"

#include "dialogs/paper_changed_dialog.h"
#include "editor/print_file_access.h"
#include "editor/sorel_app.h"
#include "editor/sorel_doc.h"
#include "nodes/edit_print.h"
#include "platform/safe_file.h"
#include "platform/shell.h"
#include "platform/utf8.h"
#include "tests/editor/fake_print_files.h"
#include "view/sorel_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum class PaperKind { kPackage, kPrintFile };

struct SECOND_SAVE {
    const char* name;
    PaperKind kind;
    int answer;  // CPaperChangedDlg::kOverwrite, kSaveAs or IDCANCEL
};

// The text of the paper at path as the program reads it; "unreadable" when it does not open.
std::u16string TextOfPaper(const std::string& path)
{
    std::unique_ptr<IPrintFileAccess> files = CreatePrintFileAccess();
    CSorelDocHost host;
    CSorelDoc doc(*files, host);
    if (!doc.OpenDocumentFile(path, false))
        return u"unreadable";
    CStringW text;
    doc.GetRoot()->GetSubtreeText(text);
    return std::u16string(text.View());
}

bool Holds(const std::u16string& text, const char16_t* piece) { return text.find(piece) != std::u16string::npos; }

class SecondWindow : public ProgramRun, public ::testing::WithParamInterface<SECOND_SAVE> {
protected:
    std::string DataFile(const std::string& name) const
    {
        return (fs::path(RepositoryFolder()) / "tests/data/printfile" / name).string();
    }

    // The paper both windows open: a package, or a print file with an object's side file.
    std::string WritePaper(PaperKind kind)
    {
        if (kind == PaperKind::kPackage) {
            const std::string plain = CopyOfFile(DataFile("horizontal_one_column.xml"), "p.xml");
            const std::unique_ptr<IPrintFileAccess> files = CreatePrintFileAccess();
            EXPECT_TRUE(files->PackFilesToCabinet({plain}, PaperFolder() + "/", "p.qns"));
            fs::remove(plain);
            return PaperFolder() + "/p.qns";
        }
        std::string text = ReadWholeFile(DataFile("horizontal_object.xml"));
        for (size_t at = text.find("horizontal_object-01.bin"); at != std::string::npos;
             at = text.find("horizontal_object-01.bin"))
            text.replace(at, 24, "p-01.bin");
        WriteWholeFile(PaperFolder() + "/p.xml", text);
        fs::copy_file(DataFile("horizontal_object-01.bin"), PaperFolder() + "/p-01.bin");
        return PaperFolder() + "/p.xml";
    }

    // The program's window shown with its view focused; null when it did not show.
    static CSorelView* ShowWindowOf(CSorelProgram& program)
    {
        CMainFrame& frame = *program.Frame();
        frame.resize(900, 700);
        frame.show();
        if (!QTest::qWaitForWindowExposed(&frame) || program.View()->View() == nullptr)
            return nullptr;
        CSorelView* view = program.View()->View();
        view->setFocus();
        return view;
    }

    // Types the text into the window's view and saves with Ctrl+S, as a teacher does in the
    // window she works in.
    static void TypeAndSave(CSorelView* view, const char* text)
    {
        QWidget* window = view->window();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        view->setFocus();
        QTest::keyClicks(view, text);
        QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    }
};

// Answers the question of a save that finds the paper saved elsewhere, as the case says, and
// each file dialog with the name given; keeps what was asked.
class Answers {
public:
    Answers(int answer, std::string saveAsName) : m_answer(answer), m_saveAsName(std::move(saveAsName))
    {
        m_formerShell = SetShellHandler([this](SHELL_REQUEST& request) {
            if (request.kind != ShellRequestKind::SaveFile)
                return m_formerShell ? m_formerShell(request) : ShellDefaultAnswer(request);
            ++fileDialogs;
            request.file = m_saveAsName;
            request.filterIndex = kSaveAsPackageFilter;
            return IDOK;
        });
        QObject::connect(&m_watcher, &QTimer::timeout, [this] {
            auto* question = dynamic_cast<CPaperChangedDlg*>(QApplication::activeModalWidget());
            if (question == nullptr || !question->isVisible())
                return;
            questions.push_back(ControlText(question, CPaperChangedDlg::kMessage).toStdU16String());
            if (auto* button = FindControl<QAbstractButton>(question, m_answer))
                button->click();
        });
        m_watcher.start(10);
    }
    ~Answers() { SetShellHandler(m_formerShell); }

    std::vector<std::u16string> questions;
    int fileDialogs = 0;

private:
    int m_answer;
    std::string m_saveAsName;
    ShellHandler m_formerShell;
    QTimer m_watcher;
};

}  // namespace

TEST_P(SecondWindow, ASaveOverTheOtherWindowsSaveAsksFirst)
{
    const SECOND_SAVE& c = GetParam();
    const std::string paper = WritePaper(c.kind);
    ASSERT_TRUE(Start({paper})) << MessagesShown();
    CSorelView* first = ShowWindowOf(Program());
    ASSERT_NE(first, nullptr);
    CSorelProgram second({paper});
    ASSERT_TRUE(second.Start()) << MessagesShown();
    CSorelView* other = ShowWindowOf(second);
    ASSERT_NE(other, nullptr);
    messages.clear();  // the first start's notice of the missing search library
    const std::string chosen = PaperFolder() + "/mine.qns";
    Answers answers(c.answer, chosen);

    TypeAndSave(first, "AAA");
    ASSERT_FALSE(Program().App().GetDocument()->IsModified());
    const std::u16string firstSaved = TextOfPaper(paper);
    ASSERT_TRUE(Holds(firstSaved, u"AAA"));
    const std::vector<std::string> before = FolderState(PaperFolder());
    EXPECT_TRUE(answers.questions.empty()) << "the first save finds the files the window read";

    CSorelDoc& doc = *second.App().GetDocument();
    const std::string readFrom = doc.GetRoot()->m_pathName;
    TypeAndSave(other, "BBB");
    ASSERT_EQ(answers.questions.size(), 1u) << "the second save asks before writing over the first";
    EXPECT_TRUE(Holds(answers.questions[0], Utf8ToUtf16(paper).c_str()));
    if (c.answer == IDCANCEL) {
        EXPECT_EQ(FolderState(PaperFolder()), before);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.GetPathName(), paper);
        EXPECT_EQ(doc.GetTitle(), Utf8ToUtf16(fs::path(paper).filename().string()));
        EXPECT_EQ(doc.GetRoot()->m_pathName, readFrom) << "the paper still names the files it read";
    } else if (c.answer == CPaperChangedDlg::kOverwrite) {
        EXPECT_FALSE(doc.IsModified());
        const std::u16string saved = TextOfPaper(paper);
        EXPECT_TRUE(Holds(saved, u"BBB"));
        EXPECT_FALSE(Holds(saved, u"AAA"));
    } else {
        EXPECT_EQ(answers.fileDialogs, 1);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(doc.GetPathName(), chosen);
        EXPECT_EQ(TextOfPaper(paper), firstSaved);
        const std::u16string mine = TextOfPaper(chosen);
        EXPECT_TRUE(Holds(mine, u"BBB"));
        EXPECT_FALSE(Holds(mine, u"AAA"));
    }
    // Later saves ask only over files another window saved since: the second window's own save
    // is no such file, nor is the file of its own it went on with; a cancelled one asks again.
    const bool cancelled = c.answer == IDCANCEL;
    const bool wroteOver = c.answer == CPaperChangedDlg::kOverwrite;
    TypeAndSave(other, "CCC");
    EXPECT_EQ(answers.questions.size(), 1u + cancelled);
    TypeAndSave(first, "DDD");
    EXPECT_EQ(answers.questions.size(), 1u + cancelled + wroteOver);
    EXPECT_TRUE(messages.empty()) << MessagesShown();
    EXPECT_EQ(second.Finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    TwoPrograms, SecondWindow,
    ::testing::Values(SECOND_SAVE{"PackageCancelled", PaperKind::kPackage, IDCANCEL},
                      SECOND_SAVE{"PackageWrittenOver", PaperKind::kPackage, CPaperChangedDlg::kOverwrite},
                      SECOND_SAVE{"PackageSavedUnderAnotherName", PaperKind::kPackage, CPaperChangedDlg::kSaveAs},
                      SECOND_SAVE{"PrintFileCancelled", PaperKind::kPrintFile, IDCANCEL},
                      SECOND_SAVE{"PrintFileWrittenOver", PaperKind::kPrintFile, CPaperChangedDlg::kOverwrite}),
    [](const ::testing::TestParamInfo<SECOND_SAVE>& info) { return std::string(info.param.name); });

namespace {

// A file system of whole-second times that gives a new file the inode the file it replaces had:
// the times and inodes of the paper's files say nothing of which save wrote them.
class WholeSecondTimes : public SecondWindow {
protected:
    void SetUp() override
    {
        SecondWindow::SetUp();
        FILE_REPLACEMENT_STEPS steps;
        steps.status = [](const std::string& path, FILE_STATUS& status) {
            status.inode = std::hash<std::string>()(path);
            status.modifiedSeconds = 1600000000;
            status.modifiedNanoseconds = 0;
        };
        m_former = SetFileReplacementSteps(steps);
    }
    void TearDown() override
    {
        SetFileReplacementSteps(m_former);
        SecondWindow::TearDown();
    }

private:
    FILE_REPLACEMENT_STEPS m_former;
};

}  // namespace

// Window 2 writes over window 1's save, at the same size; window 1's next save asks before
// writing over window 2's, though its stamps of its own save match the files'.
TEST_P(WholeSecondTimes, ASaveOverAnotherOfTheSameSizeAsksFirst)
{
    const std::string paper = WritePaper(GetParam().kind);
    ASSERT_TRUE(Start({paper})) << MessagesShown();
    CSorelView* first = ShowWindowOf(Program());
    ASSERT_NE(first, nullptr);
    CSorelProgram second({paper});
    ASSERT_TRUE(second.Start()) << MessagesShown();
    CSorelView* other = ShowWindowOf(second);
    ASSERT_NE(other, nullptr);
    messages.clear();  // the first start's notice of the missing search library
    Answers answers(CPaperChangedDlg::kOverwrite, std::string());

    TypeAndSave(first, "AAA");
    const auto firstSize = fs::file_size(paper);
    TypeAndSave(other, "BBB");
    ASSERT_EQ(answers.questions.size(), 1u);
    ASSERT_TRUE(Holds(TextOfPaper(paper), u"BBB"));
    ASSERT_EQ(fs::file_size(paper), firstSize) << "the case needs two saves of one size";

    TypeAndSave(first, "DDD");
    EXPECT_EQ(answers.questions.size(), 2u) << "window 1 asks before writing over window 2's save";
    EXPECT_TRUE(messages.empty()) << MessagesShown();
    EXPECT_EQ(second.Finish(), 0);
}

// An open reads each of the paper's files once, by its readers, whose bytes give the digests of its
// stamps, and a save reads only the files it finds before it writes: never those it wrote, nor any
// while it settles what earlier saves left.
TEST_P(WholeSecondTimes, AnOpenAndASaveReadEachFileOnceAndNothingTheyWrote)
{
    const std::string paper = WritePaper(GetParam().kind);
    std::map<std::string, int> reads;
    FILE_REPLACEMENT_STEPS steps = SetFileReplacementSteps({});
    steps.read = [&](const std::string& path) { ++reads[fs::path(path).filename().string()]; };
    SetFileReplacementSteps(steps);
    const std::map<std::string, int> once = GetParam().kind == PaperKind::kPackage
                                                ? std::map<std::string, int>{{"p.qns", 1}}
                                                : std::map<std::string, int>{{"p-01.bin", 1}, {"p.xml", 1}};
    const std::unique_ptr<IPrintFileAccess> files = CreatePrintFileAccess();
    CSorelDocHost host;
    CSorelDoc doc(*files, host);
    ASSERT_TRUE(doc.OpenDocumentFile(paper, false)) << MessagesShown();
    EXPECT_TRUE(reads.empty()) << "the open read " << reads.begin()->first << " again for its digest";
    for (const char* save : {"the first save", "the next save"}) {
        reads.clear();
        doc.SetModifiedFlag();
        ASSERT_TRUE(doc.DoSave(paper, true)) << MessagesShown();
        EXPECT_EQ(reads, once) << save;
    }
}

INSTANTIATE_TEST_SUITE_P(TwoPrograms, WholeSecondTimes,
                         ::testing::Values(SECOND_SAVE{"Package", PaperKind::kPackage, CPaperChangedDlg::kOverwrite},
                                           SECOND_SAVE{"PrintFile", PaperKind::kPrintFile, CPaperChangedDlg::kOverwrite}),
                         [](const ::testing::TestParamInfo<SECOND_SAVE>& info) { return std::string(info.param.name); });
