// The points of a new question as a teacher gives them, following the README: text typed into the
// question's first line, Home, its number put in, then 配点　設定... with the points shown. The
// points stand after the text, in a new paper, in questions added by 新規大問挿入 and 新規小問挿入,
// and in a new question saved empty and opened again, in both writing directions, and the paper
// saved and read again keeps them there.
#include "tests/view/document_view_fixture.h"
#include "tests/view/view_dialog_fakes.h"

#include "nodes/page_furniture.h"
#include "nodes/question_numbers.h"
#include "tests/printfile/printfile_fixture.h"

#include <QTemporaryDir>

#include <string>

using namespace viewtest;

namespace {

enum class NewQuestion { kNewPaper, kMajor, kMinor, kReopened };

struct POINTS_CASE {
    const char* name;
    NewQuestion question;
};

void PrintTo(const POINTS_CASE& row, std::ostream* out) { *out << row.name; }

const POINTS_CASE kCases[] = {
    {"NewPaper", NewQuestion::kNewPaper},
    {"NewMajorQuestion", NewQuestion::kMajor},
    {"NewMinorQuestion", NewQuestion::kMinor},
    {"NewQuestionSavedEmpty", NewQuestion::kReopened},
};

class NewQuestionPoints : public ::testing::TestWithParam<std::tuple<POINTS_CASE, bool>>, protected NewPaperView {
protected:
    static void SetUpTestSuite() { printfiletest::RegisterPaperFaces(); }

    NewQuestionPoints()
    {
        view.m_questionDialogs = &dialogs;
        // Every question's points shown as a total, which a minor question shows too.
        dialogs.points = [](POINTS_DIALOG_VALUES* values) {
            values->showPoints = 1;
            for (HAITEN_ROW& row : values->rows) {
                row.form = 4;
                row.shown = 1;
                row.total = 10;
            }
            return true;
        };
    }

    // The question text the case writes into: the new paper's first, or the one a command adds.
    CEditSentence* QuestionToWrite(NewQuestion question)
    {
        CEditPrint* root = doc.GetRoot();
        switch (question) {
        case NewQuestion::kNewPaper:
            break;
        case NewQuestion::kMajor:
            view.OnCommand(ViewCommand::kNewLargeQuestion);
            return root->FindPart(root->CountQuestions(), PART_QUESTION);
        case NewQuestion::kMinor:
            ClickInto(root->FindPart(1, PART_QUESTION));
            view.OnCommand(ViewCommand::kNewSmallQuestion);
            return root->FindSubPart(1, root->CountSubQuestions(1), PART_QUESTION);
        case NewQuestion::kReopened: {
            view.OnCommand(ViewCommand::kNewLargeQuestion);
            const std::string paper = folder.filePath("empty.xml").toStdString();
            if (!files->WritePrintFile(root, paper))
                return nullptr;
            doc.SetModifiedFlag(false);
            if (!doc.OpenDocumentFile(paper))
                return nullptr;
            view.OnInitialUpdate();  // as the frame does once a paper is open
            return doc.GetRoot()->FindPart(2, PART_QUESTION);
        }
        }
        return root->FindPart(1, PART_QUESTION);
    }

    // The part's first line as the paper holds it: "N" a number label, "P" a shown points label,
    // "p" a hidden one, "|" the line break.
    static std::string FirstLine(CEditNode* part)
    {
        std::string line;
        for (int i = 0; i < part->GetChildCount(); ++i) {
            const CEditNode* child = part->GetEditChild(i);
            if (IsLineBreak(child))
                return line + "|";
            if (dynamic_cast<const CEditHaiten*>(child) != nullptr)
                line += child->m_hidden != 0 ? "p" : "P";
            else if (dynamic_cast<const CEditDmonno*>(child) != nullptr || dynamic_cast<const CEditMonno*>(child) != nullptr)
                line += "N";
            else
                line += Utf16ToUtf8(std::u16string(child->GetText().View()));
        }
        return line;
    }

    FakeQuestionDialogs dialogs;
    QTemporaryDir folder;
};

}  // namespace

TEST_P(NewQuestionPoints, StandAfterTheTextTypedOnTheFirstLine)
{
    const auto& [row, vertical] = GetParam();
    ASSERT_TRUE(MakePaper(vertical));
    CEditSentence* part = QuestionToWrite(row.question);
    ASSERT_NE(part, nullptr);
    const int major = part->m_questionNumber;
    const int minor = part->m_subQuestionNumber;
    ClickInto(part);
    ASSERT_EQ(view.GetCaret().CaretNode()->GetEditParent(), part);
    Type(u"abc");
    view.OnKeyDown(ViewKey::kHome, false);
    view.OnCommand(row.question == NewQuestion::kMinor ? ViewCommand::kInsertSmallNumber : ViewCommand::kInsertLargeNumber);
    view.OnCommand(ViewCommand::kSetPoints);
    EXPECT_EQ(FirstLine(part), "NabcP|");

    // Saved and read again as the program reads a paper, the points stay where they stood.
    const std::string paper = folder.filePath("paper.xml").toStdString();
    ASSERT_TRUE(files->WritePrintFile(doc.GetRoot(), paper));
    CEditPrint reopened;
    ASSERT_TRUE(files->LoadXmlFile(&reopened, paper, paper));
    CEditSentence* read = minor == 0 ? reopened.FindPart(major, PART_QUESTION)
                                     : reopened.FindSubPart(major, minor, PART_QUESTION);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(FirstLine(read), "NabcP|");
}

INSTANTIATE_TEST_SUITE_P(InBothDirections, NewQuestionPoints,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<POINTS_CASE, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Vertical" : "Horizontal");
                         });

namespace {

class NewPaperPointsLabel : public ::testing::Test, protected NewPaperView {
protected:
    static void SetUpTestSuite() { printfiletest::RegisterPaperFaces(); }
};

}  // namespace

// A new paper's points label is set in the face of the labels of the questions added later, from
// the start: the new paper's fonts are the text's, not the label's. A question added after the
// points are shown carries none until they are set again.
TEST_F(NewPaperPointsLabel, HasTheFaceOfTheLabelsAddedLater)
{
    ASSERT_TRUE(MakePaper(false));
    FakeQuestionDialogs dialogs;
    view.m_questionDialogs = &dialogs;
    dialogs.points = [](POINTS_DIALOG_VALUES* values) {
        values->showPoints = 1;
        for (HAITEN_ROW& row : values->rows) {
            row.form = 1;
            row.shown = 1;
            row.total = 10;
        }
        return true;
    };
    view.OnCommand(ViewCommand::kNewLargeQuestion);
    view.OnCommand(ViewCommand::kSetPoints);
    CEditPrint* root = doc.GetRoot();
    const CEditHaiten later(0);
    for (int question = 1; question <= root->CountQuestions(); ++question) {
        CEditSentence* part = root->FindPart(question, PART_QUESTION);
        ASSERT_NE(part, nullptr);
        const auto* label = dynamic_cast<const CEditHaiten*>(part->FindDescendantOfType(EditKind::Code(EditKind::kHaiten)));
        ASSERT_NE(label, nullptr) << "question " << question;
        EXPECT_EQ(label->m_hidden, 0) << "question " << question;
        EXPECT_STREQ(label->m_lf->lfFaceName, later.m_lf->lfFaceName) << "question " << question;
        EXPECT_EQ(label->m_lf->lfHeight, later.m_lf->lfHeight) << "question " << question;
    }

    // A question added after the points are shown carries none until they are set again.
    view.OnCommand(ViewCommand::kNewLargeQuestion);
    CEditSentence* added = root->FindPart(root->CountQuestions(), PART_QUESTION);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->m_haiten.visibility, 0);
    const auto* none = dynamic_cast<const CEditHaiten*>(added->FindDescendantOfType(EditKind::Code(EditKind::kHaiten)));
    EXPECT_TRUE(none == nullptr || none->m_hidden != 0);
}
