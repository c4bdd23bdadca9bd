// The vertical sample of samples/ is written by the program itself: the horizontal sample turned
// vertical (as a file keeps a vertical paper: page masters written top to bottom, right to left,
// and vertical faces), opened in the program, a minor question added to the first question that
// asks for a word of its text, the word made an in-text answer by "（　）変換", a new major
// question with its number, a kanbun passage copied from another paper and pasted, its model
// answer typed, an answer field of two lines and points, and the paper saved by the program's own
// writer, after the points of the ten questions are set to ten each and 問題 と 解答欄 を表示 hides
// every model answer and explanation. The shipped sample opens as scripts/run opens it: vertical,
// with ruby, a table, a formula, an in-text answer in the question that asks for it and a kanbun
// passage with points and room to answer. Both samples open as a test handed out: no answer or
// explanation shown, points that add up to the name field's ／１００, and printed, letters on
// every page. Set QN_WRITE_VERTICAL_SAMPLE to a path (from the
// repository's folder, unless absolute) to write the sample the program made there, and
// QN_TEST_OUTPUT_DIR to keep a picture of its first page.
#include "tests/editor/program_fixture.h"

#include "editor/sorel_doc.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_print.h"
#include "nodes/pagination.h"
#include "nodes/edit_sentence.h"
#include "nodes/page_furniture.h"
#include "view/edit_view_controller.h"
#include "view/sorel_view.h"
#include "tests/editor/answer_parts.h"
#include "tests/editor/shell_answers.h"
#include "tests/support/case_names.h"
#include "tests/view/view_dialog_fakes.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace fs = std::filesystem;

namespace {

const char kSampleName[] = "vertical_sample.xml";

// How many nodes of each kind the tree under the node holds.
void CountKinds(CEditNode* node, std::map<uint32_t, int>* kinds)
{
    ++(*kinds)[node->GetKind()];
    for (int i = 0; i < node->GetChildCount(); ++i)
        CountKinds(node->GetEditChild(i), kinds);
}

// The characters of the node's subtree, in order.
std::u16string TextOf(CEditNode* node)
{
    std::u16string text;
    if (node->GetKind() == EditKind::kChar && node->GetText().GetLength() == 1)
        text += node->GetText().GetAt(0);
    for (int i = 0; i < node->GetChildCount(); ++i)
        text += TextOf(node->GetEditChild(i));
    return text;
}

// The first question text of the paper holding the text, and the index of the text's first
// character among its children; null when none holds it.
CEditNode* PartHolding(CEditPrint* root, const std::u16string& text, int* at)
{
    for (int p = 0; p < root->GetChildCount(); ++p) {
        auto* part = dynamic_cast<CEditSentence*>(root->GetEditChild(p));
        if (part == nullptr || part->m_partKind != PART_QUESTION)
            continue;
        std::u16string characters;
        std::vector<int> indexes;
        for (int i = 0; i < part->GetChildCount(); ++i) {
            CEditNode* child = part->GetEditChild(i);
            if (child->GetKind() == EditKind::kChar && child->GetText().GetLength() == 1) {
                characters += child->GetText().GetAt(0);
                indexes.push_back(i);
            }
        }
        const size_t found = characters.find(text);
        if (found != std::u16string::npos) {
            *at = indexes[found];
            return part;
        }
    }
    return nullptr;
}

// The last part of the kind in the paper.
CEditSentence* LastPart(CEditPrint* root, int kind)
{
    for (int p = root->GetChildCount() - 1; p >= 0; --p) {
        auto* part = dynamic_cast<CEditSentence*>(root->GetEditChild(p));
        if (part != nullptr && part->m_partKind == kind)
            return part;
    }
    return nullptr;
}

// The last question text of the paper.
CEditSentence* LastQuestionText(CEditPrint* root) { return LastPart(root, PART_QUESTION); }

// The line break that ends the part, before which typing goes.
CEditNode* EndOf(CEditNode* part) { return part->GetEditChild(part->GetChildCount() - 1); }

// The minor question added to the first question, and the word of it that becomes its in-text
// answer.
constexpr char16_t kFillInQuestion[] =
    u"植物の細胞では、細胞膜の外側を細胞壁が囲み、細胞の形を保っている。文中の（　）に当てはまる語を答えよ。";
constexpr char16_t kFillInWord[] = u"細胞壁";
// The points of each of the ten questions, which the name field's ／１００ adds up.
constexpr int kQuestionPoints = 10;
constexpr int kPaperPoints = 100;

// The answer field given its question's number and a second line, so that it has room to write in.
void TypeAnswerField(CEditViewController& view, CEditSentence* field, int numberCommand)
{
    ASSERT_NE(field, nullptr);
    view.PlaceCaret(EndOf(field));
    ASSERT_TRUE(view.OnCommand(numberCommand));
    view.OnChar(u'\r');
}

// The horizontal sample's text as a file keeps a vertical paper: page masters written top to
// bottom, right to left, and the faces in their vertical "@" forms.
QByteArray TurnedVertical(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QRegularExpression("<fo:simple-page-master "), "<fo:simple-page-master writing-mode=\"tb-rl\" ");
    text.replace(QRegularExpression("font-family=\"(?!@)"), "font-family=\"@");
    return text.toUtf8();
}

class VerticalSample : public ProgramRun {
protected:
    // What a paper that the program opened holds, and that it is vertical.
    void ExpectSampleContent()
    {
        CEditPrint* root = Program().App().GetDocument()->GetRoot();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->m_vertical, 1);
        std::map<uint32_t, int> kinds;
        CountKinds(root, &kinds);
        for (const auto& [kind, name] : std::map<uint32_t, const char*>{{EditKind::kRuby, "ruby"},
                                                                        {EditKind::kTable, "table"},
                                                                        {EditKind::kMath, "formula"},
                                                                        {EditKind::kCyukai, "in-text answer"},
                                                                        {EditKind::kKan, "kanbun cell"}})
            EXPECT_GT(kinds[kind], 0) << name;
        ExpectQuestionsAskForWhatTheyHold(root);
    }

    // Each in-text answer stands in a question whose text asks for it, and the kanbun question
    // has points and an answer field of two lines or more, as the other questions have.
    static void ExpectQuestionsAskForWhatTheyHold(CEditPrint* root)
    {
        int answers = 0;
        CEditSentence* kanbunQuestion = nullptr;
        for (int p = 0; p < root->GetChildCount(); ++p) {
            auto* part = dynamic_cast<CEditSentence*>(root->GetEditChild(p));
            if (part == nullptr)
                continue;
            std::map<uint32_t, int> kinds;
            CountKinds(part, &kinds);
            answers += kinds[EditKind::kCyukai];
            if (kinds[EditKind::kCyukai] > 0) {
                EXPECT_EQ(part->m_partKind, PART_QUESTION);
                EXPECT_NE(TextOf(part).find(u"（　）に当てはまる語を答えよ"), std::u16string::npos)
                    << "question " << part->m_questionNumber << "-" << part->m_subQuestionNumber;
            }
            if (kinds[EditKind::kKan] > 0 && part->m_partKind == PART_QUESTION)
                kanbunQuestion = part;
        }
        EXPECT_GT(answers, 0);
        ExpectHandedOutAsATest(root);
        ASSERT_NE(kanbunQuestion, nullptr);
        const int number = kanbunQuestion->m_questionNumber;
        EXPECT_EQ(kanbunQuestion->m_subQuestionNumber, 0);
        EXPECT_EQ(kanbunQuestion->m_haiten.visibility, 1);
        EXPECT_GT(kanbunQuestion->m_haiten.p3, 0);
        const auto* label = dynamic_cast<const CEditHaiten*>(
            kanbunQuestion->FindDescendantOfType(EditKind::Code(EditKind::kHaiten)));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->m_hidden, 0);
        CEditSentence* field = root->FindPart(number, PART_ANSWER_FIELD);
        ASSERT_NE(field, nullptr);
        int lines = 0;
        for (int i = 0; i < field->GetChildCount(); ++i)
            lines += IsLineBreak(field->GetEditChild(i)) ? 1 : 0;
        EXPECT_GE(lines, 2) << "the kanbun question's answer field";
    }

public:
    // What a paper handed out as a test shows: no model answer and no explanation, and points of
    // its major questions that add up to what the name field's score cell offers.
    static void ExpectHandedOutAsATest(CEditPrint* root)
    {
        int points = 0;
        for (int p = 0; p < root->GetChildCount(); ++p) {
            auto* part = dynamic_cast<CEditSentence*>(root->GetEditChild(p));
            if (part == nullptr)
                continue;
            SCOPED_TRACE(std::to_string(part->m_questionNumber) + "-" + std::to_string(part->m_subQuestionNumber));
            if (part->m_partKind == PART_ANSWER || part->m_partKind == PART_EXPLANATION) {
                EXPECT_FALSE(part->IsVisible()) << "part kind " << part->m_partKind;
            }
            if (part->m_partKind == PART_QUESTION && part->m_subQuestionNumber == 0 && part->m_haiten.visibility != 0)
                points += part->m_haiten.p3;
        }
        EXPECT_EQ(points, kPaperPoints);
        ASSERT_NE(root->GetNameFieldTemplate(), nullptr);
        EXPECT_NE(TextOf(root->GetNameFieldTemplate()).find(u"／１００"), std::u16string::npos);
    }

protected:
    // Keeps a picture of the window on the paper's first page when asked to.
    void Shoot(const char* name)
    {
        const QByteArray keep = qgetenv("QN_TEST_OUTPUT_DIR");
        if (keep.isEmpty())
            return;
        QTest::qWait(200);
        Program().Frame()->grab().save(QDir(QString::fromLocal8Bit(keep)).filePath(QString::fromLatin1(name)));
    }

    // The sample as the program makes it, at `path`.
    void BuildSample(const std::string& path)
    {
        // The passage is copied in its own paper, as a person copies it in another window.
        const std::string kanbun = CopyOfFile(RepositoryFolder() + "/tests/data/printfile/vertical_kanbun.xml", "kanbun.xml");
        ASSERT_TRUE(Start({kanbun})) << MessagesShown();
        ASSERT_NE(ShowFrame(), nullptr);
        {
            CEditPrint* root = Program().App().GetDocument()->GetRoot();
            CEditSentence* part = LastQuestionText(root);
            ASSERT_NE(part, nullptr);
            CEditNode* first = nullptr;
            CEditNode* after = nullptr;
            for (int i = 0; i < part->GetChildCount(); ++i) {
                CEditNode* child = part->GetEditChild(i);
                if (child->IsKind(EditKind::kKan)) {
                    if (first == nullptr)
                        first = child;
                    after = part->GetEditChild(i + 1);
                }
            }
            ASSERT_NE(first, nullptr);
            CEditViewController& view = Program().View()->View()->Controller();
            view.PlaceCaret(after, first);
            ASSERT_TRUE(view.OnCommand(ViewCommand::kEditCopy));
            EXPECT_EQ(Program().Finish(), 0);
        }

        QFile paper(QString::fromStdString(path));
        ASSERT_TRUE(paper.open(QIODevice::WriteOnly));
        paper.write(TurnedVertical(QString::fromStdString(RepositoryFolder() + "/samples/sample_paper.xml")));
        paper.close();
        ASSERT_TRUE(Start({path})) << MessagesShown();
        ASSERT_NE(ShowFrame(), nullptr);
        CSorelDoc* doc = Program().App().GetDocument();
        CEditPrint* root = doc->GetRoot();
        ASSERT_EQ(root->m_vertical, 1);
        CEditViewController& view = Program().View()->View()->Controller();

        // A minor question added to the first question asks for a word of its own text, which
        // becomes an in-text answer in parentheses; its answer field has two lines and a number,
        // and its model answer is typed.
        view.PlaceCaret(EndOf(root->FindPart(1, PART_QUESTION)));
        ASSERT_TRUE(view.OnCommand(ViewCommand::kNewSmallQuestion));
        const int fillIn = root->CountSubQuestions(1);
        CEditSentence* fillInQuestion = root->FindSubPart(1, fillIn, PART_QUESTION);
        ASSERT_NE(fillInQuestion, nullptr);
        view.PlaceCaret(EndOf(fillInQuestion));
        ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertSmallNumber));
        for (char16_t c : std::u16string(kFillInQuestion))
            view.OnChar(c);
        int at = 0;
        CEditNode* part = PartHolding(root, kFillInWord, &at);
        ASSERT_EQ(part, fillInQuestion);
        view.PlaceCaret(part->GetEditChild(at + static_cast<int>(std::u16string_view(kFillInWord).size())),
                        part->GetEditChild(at));
        ASSERT_TRUE(view.OnCommand(ViewCommand::kParenConvert));
        TypeAnswerField(view, root->FindSubPart(1, fillIn, PART_ANSWER_FIELD), ViewCommand::kInsertSmallNumber);
        CEditSentence* fillInAnswer = root->FindSubPart(1, fillIn, PART_ANSWER);
        ASSERT_NE(fillInAnswer, nullptr);
        view.PlaceCaret(EndOf(fillInAnswer));
        for (char16_t c : std::u16string(kFillInWord))
            view.OnChar(c);

        // A new major question at the end, its text typed and the passage pasted after it.
        view.PlaceCaret(EndOf(LastQuestionText(root)));
        ASSERT_TRUE(view.OnCommand(ViewCommand::kNewLargeQuestion));
        CEditSentence* kanbunQuestion = LastQuestionText(root);
        ASSERT_NE(kanbunQuestion, nullptr);
        view.PlaceCaret(EndOf(kanbunQuestion));
        ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertLargeNumber));
        for (char16_t c : std::u16string(u"次の漢文を書き下せ。"))
            view.OnChar(c);
        ASSERT_TRUE(view.OnCommand(ViewCommand::kEditPaste));
        // Its model answer, typed into its answer part, so that the answer key has one.
        CEditSentence* kanbunAnswer = LastPart(root, PART_ANSWER);
        ASSERT_NE(kanbunAnswer, nullptr);
        ASSERT_EQ(kanbunAnswer->m_questionNumber, kanbunQuestion->m_questionNumber);
        view.PlaceCaret(EndOf(kanbunAnswer));
        for (char16_t c : std::u16string(u"学びて時に之を習ふ。"))
            view.OnChar(c);
        // Room to write the answer in, and points, as every other question has them.
        TypeAnswerField(view, LastPart(root, PART_ANSWER_FIELD), ViewCommand::kInsertLargeNumber);
        // Ten questions of ten points each: the teacher's table gives the kanbun question its
        // points and the others ten in place of their 10 and 12, so that the paper adds up to
        // the ／１００ of its name field; a major question's points are shared among its minor
        // questions, the first ones taking what does not divide.
        viewtest::FakeQuestionDialogs dialogs;
        dialogs.points = [](POINTS_DIALOG_VALUES* values) {
            values->showPoints = 1;
            int subQuestions = 0;
            for (HAITEN_ROW& row : values->rows) {
                if (row.subQuestion == 0) {
                    row.form = 1;
                    row.shown = 1;
                    row.total = kQuestionPoints;
                    subQuestions = row.subQuestions;
                } else {
                    row.total = kQuestionPoints / subQuestions + (row.subQuestion <= kQuestionPoints % subQuestions ? 1 : 0);
                }
            }
            return true;
        };
        IQuestionDialogs* const programDialogs = std::exchange(view.m_questionDialogs, &dialogs);
        view.PlaceCaret(EndOf(kanbunQuestion));
        const bool pointsSet = view.OnCommand(ViewCommand::kSetPoints);
        view.m_questionDialogs = programDialogs;
        ASSERT_TRUE(pointsSet);

        // The new minor question's and the kanbun question's parts are shown as typed: the copy
        // for the pupils shows the questions and their answer fields alone.
        ChooseAnswerParts(*Program().Frame(), CAnswerDisplayDlg::kPresetAnswerFields);

        ASSERT_TRUE(doc->OnFileSave()) << MessagesShown();
        EXPECT_TRUE(messages.empty()) << MessagesShown();
        EXPECT_EQ(Program().Finish(), 0);
        // A plain print file keeps pictures and objects beside it, and its hidden lock file; the
        // sample has neither pictures nor objects.
        for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
            EXPECT_TRUE(entry.path() == path || entry.path().filename() == "kanbun.xml" ||
                        entry.path().filename().string().starts_with(".~lock-"))
                << entry.path();
    }
};

}  // namespace

TEST_F(VerticalSample, TheProgramWritesItFromTheHorizontalSample)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath(kSampleName).toStdString();
    BuildSample(path);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(Start({path})) << MessagesShown();
    ExpectSampleContent();
    const QByteArray target = qgetenv("QN_WRITE_VERTICAL_SAMPLE");
    if (!target.isEmpty()) {
        const QString written = QDir(QString::fromStdString(RepositoryFolder())).filePath(QString::fromLocal8Bit(target));
        QFile::remove(written);
        EXPECT_TRUE(QFile::copy(QString::fromStdString(path), written));
    }
}

TEST_F(VerticalSample, OpensAsScriptsRunOpensIt)
{
    // scripts/run hands the program the paper's absolute path.
    const std::string paper = CopyOfFile(RepositoryFolder() + "/samples/" + kSampleName, kSampleName);
    ASSERT_TRUE(Start({paper})) << MessagesShown();
    ASSERT_NE(ShowFrame(), nullptr);
    ExpectSampleContent();
    Shoot("vertical_sample.png");
    EXPECT_EQ(Program().Finish(), 0);
}

namespace {

// The pages of a PDF as pdftotext reads them, white space left out.
std::vector<std::u16string> PdfPageTexts(const QString& pdfToText, const QString& pdf)
{
    QProcess process;
    process.start(pdfToText, {"-raw", "-enc", "UTF-8", pdf, "-"});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(QChar('\f'));
    pages.removeLast();  // what follows the last page's form feed
    std::vector<std::u16string> texts;
    for (const QString& page : pages) {
        std::u16string text;
        for (const QChar c : page)
            if (!c.isSpace())
                text.push_back(c.unicode());
        texts.push_back(text);
    }
    return texts;
}

class ShippedSample : public ProgramRun, public ::testing::WithParamInterface<const char*> {};

}  // namespace

// Each sample opens as a test to hand out: its answers and explanations hidden, points adding up
// to the name field's ／１００, and its print has letters on every sheet and no model answer.
TEST_P(ShippedSample, OpensAsATestToHandOutAndPrintsNoSheetWithoutLetters)
{
    const QString pdfToText = QStandardPaths::findExecutable("pdftotext");
    if (pdfToText.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const std::string paper = CopyOfFile(RepositoryFolder() + "/samples/" + GetParam(), GetParam());
    ASSERT_TRUE(Start({paper})) << MessagesShown();
    ASSERT_NE(ShowFrame(), nullptr);
    CEditPrint* root = Program().App().GetDocument()->GetRoot();
    ASSERT_NE(root, nullptr);
    VerticalSample::ExpectHandedOutAsATest(root);

    QTemporaryDir folder;
    const QString pdf = folder.filePath("sample.pdf");
    {
        ShellAnswers shell;
        shell.ChooseFile(pdf.toStdString());
        ASSERT_TRUE(Program().View()->View()->Controller().OnCommand(ViewCommand::kFilePrint));
        EXPECT_TRUE(shell.Messages().empty());
    }
    const std::vector<std::u16string> pages = PdfPageTexts(pdfToText, pdf);
    EXPECT_EQ(static_cast<int>(pages.size()), root->Pagination().PageCount());
    std::u16string printed;
    for (size_t page = 0; page < pages.size(); ++page) {
        EXPECT_FALSE(pages[page].empty()) << "page " << page + 1 << " of " << pages.size();
        printed += pages[page];
    }
    // Nor does the print give an answer away: a model answer or explanation stands on it no more
    // often than the questions hold it, their in-text answers shown as at every start.
    const auto letters = [](const std::u16string& text) {
        std::u16string kept;
        for (const char16_t c : text)
            if (!QChar(c).isSpace())
                kept.push_back(c);
        return kept;
    };
    std::u16string questions;
    std::vector<std::u16string> answers;
    for (int p = 0; p < root->GetChildCount(); ++p) {
        auto* part = dynamic_cast<CEditSentence*>(root->GetEditChild(p));
        if (part == nullptr)
            continue;
        const std::u16string text = letters(TextOf(part));
        if (part->m_partKind != PART_ANSWER && part->m_partKind != PART_EXPLANATION)
            questions += text + u"\n";
        else if (!text.empty())
            answers.push_back(text);
    }
    const auto occurrences = [](const std::u16string& text, const std::u16string& piece) {
        int count = 0;
        for (size_t at = text.find(piece); at != std::u16string::npos; at = text.find(piece, at + piece.size()))
            ++count;
        return count;
    };
    for (const std::u16string& answer : answers)
        EXPECT_LE(occurrences(printed, answer), occurrences(questions, answer))
            << QString::fromStdU16String(answer).toStdString();
    EXPECT_EQ(Program().Finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Samples, ShippedSample, ::testing::Values("sample_paper.xml", "vertical_sample.xml"),
                         CaseNameFromFile());
