// The README's Printing recipe followed in the window on both samples: 文中解答　表示・非表示
// unticked, 問題 と 解答欄 を表示, then the print and the three exports (HTML, text, Word) of the
// pupils' copy; 文中解答　表示・非表示 ticked again, 問題 と 解答、解説 を表示, then the print and
// the exports of the answer key. Each output is read in the program that reads it (the PDF by
// pdftotext, the page in Chromium, the document in LibreOffice, the text as code page 932), and
// every answer the paper holds (model answers and in-text answers) is counted in it: the pupils'
// copy holds none of them, the key each one. The pupils' copy saved and exported from a script,
// a new start of the program, holds the in-text answers again and still no model answer.
#include "tests/editor/answer_parts.h"
#include "tests/editor/export_process.h"
#include "tests/editor/program_fixture.h"

#include "dialogs/answer_display_dialog.h"
#include "dialogs/page_setup_sheet.h"
#include "editor/document_commands.h"
#include "editor/sorel_doc.h"
#include "view/edit_view_controller.h"
#include "view/sorel_view.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_print.h"
#include "nodes/edit_sentence.h"
#include "nodes/question_parts.h"
#include "platform/codepage.h"
#include "platform/shell.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr unsigned kFileSaveAs = 57604;
constexpr unsigned kFileSaveWord = 33004;

QString Tool(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (const QString path = QStandardPaths::findExecutable(name); !path.isEmpty())
            return path;
    return QString();
}

// What the program printed on its standard output; empty when it did not end well.
QByteArray Output(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
        return QByteArray();
    return process.readAllStandardOutput();
}

// The text without its white space, so that a line or column break inside an answer does not
// hide it.
std::u16string Compact(const QString& text)
{
    std::u16string compact;
    for (const QChar c : text)
        if (!c.isSpace())
            compact.push_back(c.unicode());
    return compact;
}

// Each page of a PDF as pdftotext reads it, white space left out.
std::vector<std::u16string> PdfPages(const QString& pdfToText, const QString& pdf)
{
    QStringList pages = QString::fromUtf8(Output(pdfToText, {"-raw", "-enc", "UTF-8", pdf, "-"})).split(QChar('\f'));
    if (!pages.isEmpty() && Compact(pages.back()).empty())
        pages.removeLast();  // the form feed after the last page
    std::vector<std::u16string> compact;
    for (const QString& page : pages)
        compact.push_back(Compact(page));
    return compact;
}

int Occurrences(const std::u16string& text, const std::u16string& piece)
{
    int count = 0;
    for (size_t at = text.find(piece); at != std::u16string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

// The characters of a node and of every node below it but in-text answers (unless asked for),
// line breaks left out.
void AppendText(CEditNode* node, bool inTextAnswers, std::u16string* text)
{
    if (node->IsKind(EditKind::kCyukai) && !inTextAnswers)
        return;
    if (node->IsKind(EditKind::kChar) && !IsLineBreak(node))
        text->append(node->GetText().View());
    for (int i = 0; i < node->GetChildCount(); ++i)
        AppendText(node->GetEditChild(i), inTextAnswers, text);
}

void CollectInTextAnswers(CEditNode* node, std::vector<std::u16string>* answers)
{
    if (node->IsKind(EditKind::kCyukai)) {
        std::u16string text;
        AppendText(node, true, &text);
        if (!text.empty())
            answers->push_back(Compact(QString::fromStdU16String(text)));
        return;
    }
    for (int i = 0; i < node->GetChildCount(); ++i)
        CollectInTextAnswers(node->GetEditChild(i), answers);
}

// Every answer the paper holds: the texts of its answer and explanation parts and of its in-text
// answers, without their white space as the outputs are read; and the text of the rest of its
// question parts, where a short answer may stand too.
struct PAPER_ANSWERS {
    std::vector<std::u16string> answers;
    std::vector<std::u16string> inTextAnswers;
    std::u16string questions;
};

PAPER_ANSWERS AnswersOf(CEditPrint* root)
{
    PAPER_ANSWERS paper;
    for (int i = 0; i < root->GetChildCount(); ++i) {
        CEditSentence* part = AsQuestionPart(root->GetEditChild(i));
        if (part == nullptr)
            continue;
        std::u16string text;
        AppendText(part, false, &text);
        if (part->m_partKind == PART_ANSWER || part->m_partKind == PART_EXPLANATION) {
            if (!text.empty())
                paper.answers.push_back(Compact(QString::fromStdU16String(text)));
        } else {
            paper.questions += text + u"\n";
            CollectInTextAnswers(part, &paper.inTextAnswers);
        }
    }
    paper.answers.insert(paper.answers.end(), paper.inTextAnswers.begin(), paper.inTextAnswers.end());
    return paper;
}

// The print and the exports of one copy.
struct COPY_FILES {
    QString pdf, page, text, document;
};

QString PageText(const QString& chromium, const QString& page)
{
    QString dom = QString::fromUtf8(Output(chromium, {"--headless", "--no-sandbox", "--disable-gpu",
                                                      "--allow-file-access-from-files", "--dump-dom",
                                                      "file://" + page}));
    dom.remove(QRegularExpression("<head[\\s\\S]*?</head>"));
    dom.remove(QRegularExpression("<[^>]*>"));
    dom.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&nbsp;", " ").replace("&amp;", "&");
    return dom;
}

// The documents' text as LibreOffice reads them, each converted to UTF-8 text in one run.
std::vector<QString> DocumentTexts(const QString& office, const QString& folder, const QStringList& documents)
{
    Output(office, QStringList{"-env:UserInstallation=file://" + folder + "/profile", "--headless", "--convert-to",
                               "txt:Text (encoded):UTF8", "--outdir", folder + "/office"} +
                       documents);
    std::vector<QString> texts;
    for (const QString& document : documents) {
        QFile text(folder + "/office/" + QFileInfo(document).completeBaseName() + ".txt");
        texts.push_back(text.open(QIODevice::ReadOnly) ? QString::fromUtf8(text.readAll()) : QString());
    }
    return texts;
}

QString Cp932FileText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    return QString::fromStdU16String(Cp932ToWide(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
}

struct SAMPLE {
    const char* name;
    const char* file;
    size_t inTextAnswers;
};

class PrintingRecipe : public ProgramRun, public ::testing::WithParamInterface<SAMPLE> {
protected:
    // Answers the print dialog and the file dialogs with the files queued, the desktop's program
    // for a document as opened, and records every message, in place of the program's windows.
    void AnswerDialogs()
    {
        m_formerShell = SetShellHandler([this](SHELL_REQUEST& request) {
            switch (request.kind) {
            case ShellRequestKind::Print:
            case ShellRequestKind::SaveFile:
                if (m_files.empty())
                    return IDCANCEL;
                request.file = m_files.front().first;
                request.filterIndex = m_files.front().second;
                m_files.pop_front();
                return IDOK;
            case ShellRequestKind::OpenDocument:
                return IDOK;
            case ShellRequestKind::MessageBox:
                messages.push_back(request.text);
                return ShellDefaultAnswer(request);
            default:
                return IDCANCEL;
            }
        });
    }
    ~PrintingRecipe() override { SetShellHandler(m_formerShell); }

    // The program on a copy of the sample, as scripts/run starts it, its dialogs answered.
    void StartOnSample()
    {
        ASSERT_TRUE(Start({CopyOfFile(RepositoryFolder() + "/samples/" + GetParam().file, GetParam().file)}))
            << MessagesShown();
        ASSERT_NE(ShowFrame(), nullptr);
        messages.clear();  // the first start's notice of the missing search library
        AnswerDialogs();
    }

    // The window's editing view, which runs its menu's view commands.
    CEditViewController& View() { return Program().View()->View()->Controller(); }

    // 文中解答　表示・非表示 set as asked, through its menu command.
    void SetInTextAnswers(bool shown)
    {
        const CMD_UI_STATE before = View().OnUpdateCommand(ViewCommand::kViewInTextAnswers);
        ASSERT_TRUE(before.enabled);
        if ((before.check != 0) != shown) {
            EXPECT_TRUE(View().OnCommand(ViewCommand::kViewInTextAnswers));
        }
        ASSERT_EQ(View().OnUpdateCommand(ViewCommand::kViewInTextAnswers).check != 0, shown);
    }

    // レイアウト → 解答・解説　表示・非表示... with one of its three buttons pressed, then OK.
    void ChooseParts(int button) { ChooseAnswerParts(*Program().Frame(), button); }

    // The print into a PDF file and the three exports of the window, each through its dialog.
    COPY_FILES PrintAndExport(const QString& name)
    {
        const COPY_FILES files{m_folder.filePath(name + ".pdf"), m_folder.filePath(name + ".htm"),
                               m_folder.filePath(name + ".txt"), m_folder.filePath(name + ".docx")};
        m_files = {{files.pdf.toStdString(), 1},
                   {files.page.toStdString(), kSaveAsHtmlFilter},
                   {files.text.toStdString(), kSaveAsTextFilter},
                   {files.document.toStdString(), 1}};
        CMainFrame& frame = *Program().Frame();
        EXPECT_TRUE(View().OnCommand(ViewCommand::kFilePrint));
        frame.OnCommand(kFileSaveAs);
        frame.OnCommand(kFileSaveAs);
        frame.OnCommand(kFileSaveWord);
        EXPECT_TRUE(m_files.empty()) << "no dialog asked for " << (m_files.empty() ? "" : m_files.front().first);
        for (const QString& file : {files.pdf, files.page, files.text, files.document})
            EXPECT_TRUE(QFileInfo(file).size() > 0) << file.toStdString();
        return files;
    }

    QTemporaryDir m_folder;
    std::deque<std::pair<std::string, int>> m_files;
    ShellHandler m_formerShell;
};

TEST_P(PrintingRecipe, ThePupilsCopyHoldsNoAnswerAndTheKeyEveryAnswer)
{
    const QString pdfToText = Tool({"pdftotext"});
    const QString chromium = Tool({"chromium", "chromium-browser", "google-chrome"});
    const QString office = Tool({"soffice", "libreoffice"});
    if (pdfToText.isEmpty() || chromium.isEmpty() || office.isEmpty())
        GTEST_SKIP() << "pdftotext, Chromium or LibreOffice is not installed";
    ASSERT_NO_FATAL_FAILURE(StartOnSample());
    const PAPER_ANSWERS paper = AnswersOf(Program().App().GetDocument()->GetRoot());
    ASSERT_GE(paper.answers.size(), 10u);
    ASSERT_EQ(paper.inTextAnswers.size(), GetParam().inTextAnswers);

    SetInTextAnswers(false);
    ChooseParts(CAnswerDisplayDlg::kPresetAnswerFields);
    const COPY_FILES pupils = PrintAndExport("pupils");
    // The pupils' copy kept as a package, for a script's export of it.
    const QString pupilsPaper = m_folder.filePath("pupils.qns");
    m_files = {{pupilsPaper.toStdString(), kSaveAsPackageFilter}};
    Program().Frame()->OnCommand(kFileSaveAs);
    ASSERT_TRUE(m_files.empty() && QFileInfo(pupilsPaper).size() > 0);
    SetInTextAnswers(true);
    ChooseParts(CAnswerDisplayDlg::kPresetAnswersAndExplanations);
    const COPY_FILES key = PrintAndExport("key");
    EXPECT_TRUE(messages.empty()) << MessagesShown();

    const std::vector<QString> documents =
        DocumentTexts(office, m_folder.path(), {pupils.document, key.document});
    const auto texts = [&](const COPY_FILES& files, const QString& document) {
        return std::map<std::string, std::u16string>{
            {"print", Compact(QString::fromUtf8(Output(pdfToText, {"-raw", "-enc", "UTF-8", files.pdf, "-"})))},
            {"HTML page", Compact(PageText(chromium, files.page))},
            {"text", Compact(Cp932FileText(files.text))},
            {"Word document", Compact(document)}};
    };
    const std::map<std::string, std::u16string> pupilsTexts = texts(pupils, documents[0]);
    // No sheet of the pupils' copy is blank, nor holds only empty answer lines.
    for (const std::u16string& page : PdfPages(pdfToText, pupils.pdf))
        EXPECT_FALSE(page.empty());
    const std::map<std::string, std::u16string> keyTexts = texts(key, documents[1]);

    // Each answer's text: how often the answers hold it, and whether the questions do too.
    for (const std::u16string& answer : paper.answers) {
        int inAnswers = 0;
        for (const std::u16string& other : paper.answers)
            inAnswers += Occurrences(other, answer);
        const int inQuestions = Occurrences(Compact(QString::fromStdU16String(paper.questions)), answer);
        for (const auto& [output, pupilsText] : pupilsTexts) {
            SCOPED_TRACE(output + ": " + QString::fromStdU16String(answer).toStdString());
            const std::u16string& keyText = keyTexts.at(output);
            ASSERT_FALSE(pupilsText.empty());
            ASSERT_FALSE(keyText.empty());
            // The key holds each answer where the pupils' copy holds none.
            EXPECT_EQ(Occurrences(keyText, answer) - Occurrences(pupilsText, answer), inAnswers);
            // An answer no question holds is nowhere in the pupils' copy.
            if (inQuestions == 0) {
                EXPECT_EQ(Occurrences(pupilsText, answer), 0);
            }
        }
    }

    // A script's export is a new start of the program, with 文中解答　表示・非表示 ticked: the
    // pupils' copy it exports holds every in-text answer, and still no model answer.
    const std::string scriptText = m_folder.filePath("script.txt").toStdString();
    const EXPORT_PROCESS script = RunExportProcess("-text", pupilsPaper.toStdString(), scriptText);
    ASSERT_TRUE(script.ended && script.exitCode == 0) << script.errors.toStdString();
    const std::u16string exported = Compact(Cp932FileText(QString::fromStdString(scriptText)));
    const std::u16string pupilsText = pupilsTexts.at("text");
    for (const std::u16string& answer : paper.answers) {
        SCOPED_TRACE("script: " + QString::fromStdU16String(answer).toStdString());
        const bool inText = std::find(paper.inTextAnswers.begin(), paper.inTextAnswers.end(), answer) !=
                            paper.inTextAnswers.end();
        if (inText) {
            EXPECT_GT(Occurrences(exported, answer), Occurrences(pupilsText, answer));
        } else {
            EXPECT_EQ(Occurrences(exported, answer), Occurrences(pupilsText, answer));
        }
    }
}

// The README's answer sheet: 文中解答　表示・非表示 unticked, 別紙解答... → パターン１ shows every
// part that has content, the model answers and explanations too; 問題 と 解答欄 を表示 after it
// prints the questions and then the numbered answer fields on pages of their own, with no answer,
// no question text and no empty page there.
TEST_P(PrintingRecipe, ASeparateAnswerSheetCarriesTheAnswerFieldsOnPagesOfTheirOwn)
{
    const QString pdfToText = Tool({"pdftotext"});
    if (pdfToText.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    ASSERT_NO_FATAL_FAILURE(StartOnSample());
    SetInTextAnswers(false);
    CEditPrint* root = Program().App().GetDocument()->GetRoot();
    const PAPER_ANSWERS paper = AnswersOf(root);
    const PageSetupRunner former = SetPageSetupRunner([](CPageSetupSheet& sheet) {
        sheet.FieldPage().m_layoutIndex = 1;  // パターン１
        return IDOK;
    });
    Program().Frame()->OnCommand(DocCommand::kAnswerSheet);
    SetPageSetupRunner(former);
    ASSERT_EQ(root->m_partLayoutMode, 1);
    std::vector<std::u16string> questionTexts;
    for (int i = 0; i < root->GetChildCount(); ++i) {
        CEditSentence* part = AsQuestionPart(root->GetEditChild(i));
        if (part == nullptr)
            continue;
        if (part->m_partKind != PART_QUESTION && part->HasContent()) {
            EXPECT_EQ(static_cast<int>(part->m_hidden), 0) << "part " << part->m_partKind << " of question " << part->m_questionNumber;
        }
        std::u16string text;
        AppendText(part, false, &text);
        if (part->m_partKind == PART_QUESTION && !text.empty())
            questionTexts.push_back(text.substr(0, 8));
    }

    ChooseParts(CAnswerDisplayDlg::kPresetAnswerFields);
    const QString pdf = m_folder.filePath("sheet.pdf");
    m_files = {{pdf.toStdString(), 1}};
    ASSERT_TRUE(View().OnCommand(ViewCommand::kFilePrint));
    EXPECT_TRUE(messages.empty()) << MessagesShown();
    const std::vector<std::u16string> pages = PdfPages(pdfToText, pdf);
    if (const QString keep = qEnvironmentVariable("QN_TEST_OUTPUT_DIR"); !keep.isEmpty())
        QFile::copy(pdf, keep + "/answer_sheet_" + GetParam().name + ".pdf");
    size_t lastQuestionPage = 0;
    for (const std::u16string& text : questionTexts) {
        const auto page = std::find_if(pages.begin(), pages.end(),
                                       [&](const std::u16string& page) { return page.find(text) != std::u16string::npos; });
        ASSERT_NE(page, pages.end()) << QString::fromStdU16String(text).toStdString();
        lastQuestionPage = std::max(lastQuestionPage, static_cast<size_t>(page - pages.begin()));
    }
    ASSERT_LT(lastQuestionPage + 1, pages.size()) << "no page of answer fields follows the questions";
    for (size_t page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        EXPECT_FALSE(pages[page].empty());
        for (const std::u16string& answer : paper.answers) {
            if (Occurrences(Compact(QString::fromStdU16String(paper.questions)), answer) == 0) {
                EXPECT_EQ(Occurrences(pages[page], answer), 0) << QString::fromStdU16String(answer).toStdString();
            }
        }
        if (page > lastQuestionPage) {
            for (const std::u16string& text : questionTexts)
                EXPECT_EQ(Occurrences(pages[page], text), 0) << QString::fromStdU16String(text).toStdString();
        }
    }
}

namespace {

// A model answer that is a term the pupil must recall (a word or a name, as 分解者): at most twelve
// characters, with no sentence mark and no figure, and not a lone choice label such as ア. Reasons
// are sentences, calculations give figures, choices give their labels.
bool IsTermAnswer(const std::u16string& answer)
{
    if (answer.empty() || answer.size() > 12)
        return false;
    if (answer.size() == 1 && answer[0] >= u'ァ' && answer[0] <= u'ヺ')
        return false;
    return std::none_of(answer.begin(), answer.end(), [](char16_t c) {
        return std::u16string_view(u"。、，．").find(c) != std::u16string_view::npos || (c >= u'0' && c <= u'9') ||
               (c >= u'０' && c <= u'９');
    });
}

}  // namespace

// A test a teacher hands out gives no answer away: no term a question asks for, nor any in-text
// answer, stands in the text of a question, nor on the pupils' copy as the README's recipe prints
// it; and question 4 names the law of segregation as it is named, 分離の法則.
TEST_P(PrintingRecipe, ThePupilsCopyGivesNoTermAwayAndQuestion4NamesItsLaw)
{
    const QString pdfToText = Tool({"pdftotext"});
    if (pdfToText.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    ASSERT_NO_FATAL_FAILURE(StartOnSample());
    CEditPrint* root = Program().App().GetDocument()->GetRoot();
    std::vector<std::u16string> terms, questionOpenings, lawAnswers;
    std::u16string questions;
    for (int i = 0; i < root->GetChildCount(); ++i) {
        CEditSentence* part = AsQuestionPart(root->GetEditChild(i));
        if (part == nullptr || part->m_partKind == PART_EXPLANATION)
            continue;
        std::u16string text;
        AppendText(part, false, &text);
        if (part->m_partKind == PART_ANSWER) {
            const std::u16string answer = Compact(QString::fromStdU16String(text));
            if (IsTermAnswer(answer))
                terms.push_back(answer);
            if (part->m_questionNumber == 4)
                lawAnswers.push_back(text);
            continue;
        }
        questions += text + u"\n";
        CollectInTextAnswers(part, &terms);
        if (part->m_partKind == PART_QUESTION && !text.empty())
            questionOpenings.push_back(Compact(QString::fromStdU16String(text)).substr(0, 8));
    }
    ASSERT_GE(terms.size(), 5u);

    SetInTextAnswers(false);
    ChooseParts(CAnswerDisplayDlg::kPresetAnswerFields);
    const QString pdf = m_folder.filePath("pupils.pdf");
    m_files = {{pdf.toStdString(), 1}};
    ASSERT_TRUE(View().OnCommand(ViewCommand::kFilePrint));
    EXPECT_TRUE(messages.empty()) << MessagesShown();
    if (const QString keep = qEnvironmentVariable("QN_TEST_OUTPUT_DIR"); !keep.isEmpty())
        QFile::copy(pdf, keep + "/pupils_" + GetParam().name + ".pdf");
    std::u16string printed;
    for (const std::u16string& page : PdfPages(pdfToText, pdf))
        printed += page;
    // The copy is read: every question's text begins on it.
    for (const std::u16string& opening : questionOpenings)
        EXPECT_GT(Occurrences(printed, opening), 0) << QString::fromStdU16String(opening).toStdString();
    const std::u16string questionText = Compact(QString::fromStdU16String(questions));
    for (const std::u16string& term : terms) {
        SCOPED_TRACE(QString::fromStdU16String(term).toStdString());
        EXPECT_EQ(Occurrences(questionText, term), 0) << "a question's text gives the answer";
        EXPECT_EQ(Occurrences(printed, term), 0) << "the pupils' copy gives the answer";
    }

    const auto names = [&](const std::u16string& law) {
        return std::any_of(lawAnswers.begin(), lawAnswers.end(),
                           [&](const std::u16string& answer) { return answer.find(law) != std::u16string::npos; });
    };
    EXPECT_TRUE(names(u"分離の法則"));
    EXPECT_FALSE(names(u"対立形質の分離の法則"));
}

INSTANTIATE_TEST_SUITE_P(Samples, PrintingRecipe,
                         ::testing::Values(SAMPLE{"Sample", "sample_paper.xml", 0},
                                           SAMPLE{"VerticalSample", "vertical_sample.xml", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
