// What a paper holds survives the document's Save As and reopening, and the HTML and text exports
// of Save As are made: a line spacing of 0, question elements left empty in the file, and a points
// label shown with its first value alone.
#include "editor/print_file_access.h"
#include "editor/sorel_doc.h"

#include "tests/editor/fake_print_files.h"
#include "tests/editor/shell_answers.h"

#include "nodes/edit_print.h"
#include "nodes/edit_sentence.h"
#include "nodes/page_furniture.h"
#include "platform/safe_file.h"
#include "platform/utf8.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The visible points labels of a node's subtree.
void CollectShownPoints(CEditNode* node, std::vector<const CEditHaiten*>* labels)
{
    for (int i = 0; i < node->GetChildCount(); ++i) {
        CEditNode* child = node->GetEditChild(i);
        if (child == nullptr)
            continue;
        if (const auto* label = dynamic_cast<const CEditHaiten*>(child); label != nullptr && child->IsVisible())
            labels->push_back(label);
        CollectShownPoints(child, labels);
    }
}

struct KEPT_PAPER {
    const char* what;
    const char* file;  // under the test data's print files
    std::string from, to;  // a change of the file's text before it is opened; none when empty
    std::function<void(CEditPrint&)> change;
    std::function<void(CEditPrint&)> check;  // on the paper reopened
};

void PrintTo(const KEPT_PAPER& paper, std::ostream* out) { *out << paper.what; }

class PaperSaveKeeps : public ::testing::TestWithParam<KEPT_PAPER> {};

}  // namespace

TEST_P(PaperSaveKeeps, SaveAsReopenAndExports)
{
    const KEPT_PAPER& paper = GetParam();
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    std::string text = ReadWholeFile(std::string(QN_TEST_DATA_DIR "/printfile/") + paper.file);
    if (!paper.from.empty()) {
        ASSERT_NE(text.find(paper.from), std::string::npos);
        text.replace(text.find(paper.from), paper.from.size(), paper.to);
    }
    WriteWholeFile(folder + "/paper.xml", text);
    std::unique_ptr<IPrintFileAccess> files = CreatePrintFileAccess();
    CSorelDocHost host;
    ShellAnswers shell;

    CSorelDoc doc(*files, host);
    ASSERT_TRUE(doc.OpenDocumentFile(folder + "/paper.xml"));
    if (paper.change) {
        paper.change(*doc.GetRoot());
        doc.SetModifiedFlag();
    }
    const int parts = doc.GetRoot()->GetChildCount();
    for (const char* name : {"copy.qns", "copy.xml"}) {
        SCOPED_TRACE(name);
        const std::string saved = folder + "/" + name;
        shell.ChooseFile(saved, fs::path(name).extension() == ".qns" ? kSaveAsPackageFilter : kSaveAsPlainFilter);
        ASSERT_TRUE(doc.OnFileSaveAs());
        CSorelDoc reopened(*files, host);
        ASSERT_TRUE(reopened.OpenDocumentFile(saved));
        EXPECT_EQ(reopened.GetRoot()->GetChildCount(), parts);
        paper.check(*reopened.GetRoot());
        // Saved again as it came back, it still holds what it held.
        reopened.SetModifiedFlag();
        ASSERT_TRUE(reopened.OnFileSave());
        CSorelDoc twice(*files, host);
        ASSERT_TRUE(twice.OpenDocumentFile(saved));
        paper.check(*twice.GetRoot());
    }
    shell.ChooseFile(folder + "/paper.htm", kSaveAsHtmlFilter);
    EXPECT_TRUE(doc.OnFileSaveAs());
    shell.ChooseFile(folder + "/paper.txt", kSaveAsTextFilter);
    EXPECT_TRUE(doc.OnFileSaveAs());
    EXPECT_TRUE(fs::exists(folder + "/paper.htm"));
    EXPECT_TRUE(fs::exists(folder + "/paper.txt"));
    EXPECT_TRUE(shell.Messages().empty()) << Utf16ToUtf8(shell.Messages().front());
}

INSTANTIATE_TEST_SUITE_P(
    Papers, PaperSaveKeeps,
    ::testing::Values(
        KEPT_PAPER{"LineSpacingOfNothing", "horizontal_one_column.xml", "", "",
                   [](CEditPrint& root) { root.m_lineSpacing = 0; },
                   [](CEditPrint& root) { EXPECT_EQ(root.m_lineSpacing, 0); }},
        // An empty major question before the one written, and an empty sub-question before its
        // sub-question, whose parts keep their numbers.
        KEPT_PAPER{"EmptyQuestionsBeforeTheirParts", "crafted/empty_questions.xml", "", "", nullptr,
                   [](CEditPrint& root) {
                       ASSERT_GT(root.GetChildCount(), 4);
                       const auto* sub = dynamic_cast<CEditSentence*>(root.GetEditChild(4));
                       ASSERT_NE(sub, nullptr);
                       EXPECT_EQ(sub->m_questionNumber, 2);
                       EXPECT_EQ(sub->m_subQuestionNumber, 2);
                   }},
        KEPT_PAPER{"PointsLabelOfItsFirstValueAlone", "horizontal_one_column.xml",
                   R"(<hai type="1" visibility="visible" p3="20"/>)", R"(<hai type="1" visibility="visible" p1="5"/>)",
                   nullptr,
                   [](CEditPrint& root) {
                       std::vector<const CEditHaiten*> labels;
                       CollectShownPoints(root.GetEditChild(0), &labels);
                       ASSERT_EQ(labels.size(), 1u);
                       EXPECT_EQ(labels[0]->m_info.style, 1);
                       EXPECT_EQ(labels[0]->m_info.p1, 5);
                       EXPECT_EQ(labels[0]->m_info.p3, 0);
                   }}),
    [](const ::testing::TestParamInfo<KEPT_PAPER>& info) { return std::string(info.param.what); });
