// The caret keys in a new paper, as a teacher meets them on the first day: 新規作成, a click into
// the first question, some typing, then Home, End, their Shift forms and the keys that move by
// lines, each checked by what typing "Z" then does to the text. The same in a new paper of
// vertical writing, where the line keys are Left and Right.
#include "tests/view/document_view_fixture.h"

#include "tests/printfile/printfile_fixture.h"

#include <string>
#include <vector>

using namespace viewtest;

namespace {

struct KEY_PRESS {
    int key;
    bool shift;
};

// What a case does after typing into the paper's first part, and the texts of the first two parts
// it leaves ("|" a line break).
struct KEYS_CASE {
    const char* name;
    std::u16string typed;  // "\r" is Enter
    std::vector<KEY_PRESS> horizontal;
    std::vector<KEY_PRESS> vertical;
    std::u16string question;
    std::u16string answerField;
};

void PrintTo(const KEYS_CASE& row, std::ostream* out) { *out << row.name; }

constexpr int kLeft = ViewKey::kLeft, kRight = ViewKey::kRight, kUp = ViewKey::kUp, kDown = ViewKey::kDown;
constexpr int kHome = ViewKey::kHome, kEnd = ViewKey::kEnd;

const KEYS_CASE kCases[] = {
    {"HomeGoesToTheLineStart", u"abcdef", {{kHome, false}}, {{kHome, false}}, u"Zabcdef|", u"|"},
    {"HomeFromInsideTheLine", u"abcdef", {{kLeft, false}, {kHome, false}}, {{kUp, false}, {kHome, false}},
     u"Zabcdef|", u"|"},
    {"EndGoesToTheLineBreak", u"abcdef", {{kHome, false}, {kEnd, false}}, {{kHome, false}, {kEnd, false}},
     u"abcdefZ|", u"|"},
    {"ShiftHomeSelectsToTheLineStart", u"abcdef", {{kLeft, false}, {kHome, true}}, {{kUp, false}, {kHome, true}},
     u"Zf|", u"|"},
    {"ShiftEndSelectsToTheLineBreak", u"abcdef", {{kHome, false}, {kRight, false}, {kEnd, true}},
     {{kHome, false}, {kDown, false}, {kEnd, true}}, u"aZ|", u"|"},
    {"HomeOnTheSecondLine", u"abc\rdef", {{kHome, false}}, {{kHome, false}}, u"abc|Zdef|", u"|"},
    {"LineUpToAShorterLine", u"aa\raaaa", {{kUp, false}}, {{kRight, false}}, u"aaZ|aaaa|", u"|"},
    {"LineUpThenHome", u"abc\rdef", {{kUp, false}, {kHome, false}}, {{kRight, false}, {kHome, false}},
     u"Zabc|def|", u"|"},
    {"LineDownIntoTheNextPart", u"abc", {{kDown, false}}, {{kLeft, false}}, u"abc|", u"Z|"},
    {"LineUpFromTheNextPart", u"abc", {{kDown, false}, {kUp, false}}, {{kLeft, false}, {kRight, false}},
     u"abcZ|", u"|"},
};

class NewPaperCaretKeys : public ::testing::TestWithParam<std::tuple<KEYS_CASE, bool>>, protected NewPaperView {
protected:
    static void SetUpTestSuite() { printfiletest::RegisterPaperFaces(); }

    CEditNode* Part(int index) { return doc.GetRoot()->GetEditChild(index); }

    // The part's shown characters as they read, "|" for a line break.
    std::u16string Text(CEditNode* part)
    {
        std::u16string text;
        for (int i = 0; i < part->GetChildCount(); ++i) {
            const CEditNode* child = part->GetEditChild(i);
            if (child->m_hidden != 0)
                continue;
            text += IsLineBreak(child) ? std::u16string(u"|") : std::u16string(child->GetText().View());
        }
        return text;
    }
};

}  // namespace

TEST_P(NewPaperCaretKeys, TheKeysPutTheCaretWhereTypingShowsIt)
{
    const auto& [row, vertical] = GetParam();
    ASSERT_TRUE(MakePaper(vertical));
    ClickInto(Part(0));
    ASSERT_EQ(view.GetCaret().CaretNode()->GetEditParent(), Part(0));
    Type(row.typed);
    for (const KEY_PRESS& press : vertical ? row.vertical : row.horizontal)
        view.OnKeyDown(press.key, press.shift);
    Type(u"Z");
    EXPECT_EQ(Text(Part(0)), row.question);
    EXPECT_EQ(Text(Part(1)), row.answerField);
}

INSTANTIATE_TEST_SUITE_P(InBothDirections, NewPaperCaretKeys,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<KEYS_CASE, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Vertical" : "Horizontal");
                         });
