#include "surface/command_bracket.h"

#include "nodes/edit_error.h"
#include "tests/support/case_names.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace {

// An editor that writes down each step the bracket asks of it, in order.
class FakeEditor : public ICommandEditor {
public:
    void PushUndo(std::unique_ptr<CUndoGroup> group) override
    {
        log += "push(" + std::to_string(group->GetCount()) + ") ";
        ++pushed;
    }
    void MarkPaperModified() override { log += "paper "; }
    void MarkPartModified() override { log += "part "; }
    void LayOut(bool withScrollBars) override { log += withScrollBars ? "layout+scroll " : "layout "; }
    void PlaceCaret(BOOL takeFormat) override { log += takeFormat ? "caret(take) " : "caret "; }
    void Invalidate() override { log += "invalidate "; }
    void PublishChange() override { log += "publish "; }

    std::string log;
    int pushed = 0;
};

enum class Outcome { Unchanged, Changed, FailsAfterOne, FailsAtOnce, RunsOutOfMemoryAfterOne };

// A change that records the number of actions its outcome asks for, then ends as it says.
bool RunOutcome(Outcome outcome, CUndoGroup* group)
{
    switch (outcome) {
    case Outcome::Unchanged: return false;
    case Outcome::Changed:
        group->RecordInt(1, nullptr, 0, 1);
        group->RecordInt(2, nullptr, 0, 1);
        return true;
    case Outcome::FailsAfterOne:
        group->RecordInt(1, nullptr, 0, 1);
        throw CEditError("the tree is not as the command needs it");
    case Outcome::FailsAtOnce: throw CEditError("no root");
    case Outcome::RunsOutOfMemoryAfterOne:
        group->RecordInt(1, nullptr, 0, 1);
        throw std::bad_alloc();
    }
    return false;
}

struct BracketCase {
    const char* what;
    COMMAND_CLOSE close;
    Outcome outcome;
    const char* log;
    bool changed;
    bool failed;
};

constexpr COMMAND_CLOSE kAbandoning{CommandFailure::Abandon, CloseWhen::Changed, true, true, CloseWhen::Changed,
                                    CommandLayout::Paper, CommandCaret::PlaceTakingFormat};
constexpr COMMAND_CLOSE kStructure{CommandFailure::KeepChanges, CloseWhen::Changed, false, false, CloseWhen::Changed,
                                   CommandLayout::PaperAndScrollBars, CommandCaret::Place};

const BracketCase kCases[] = {
    {"caret_change_closes_in_order", CommandCloses::kCaretChange, Outcome::Changed,
     "push(2) paper part layout caret(take) invalidate publish ", true, false},
    {"unchanged_caret_change_drops_its_group_and_closes_nothing", CommandCloses::kCaretChange, Outcome::Unchanged, "",
     false, false},
    {"failure_keeps_what_was_recorded_and_closes", CommandCloses::kCaretChange, Outcome::FailsAfterOne,
     "push(1) paper part layout caret(take) invalidate publish ", true, true},
    {"memory_failure_is_kept_like_an_edit_failure", CommandCloses::kCaretChangeKeepingFormat,
     Outcome::RunsOutOfMemoryAfterOne, "push(1) paper part layout caret invalidate publish ", true, true},
    {"failure_before_any_change_closes_nothing", CommandCloses::kCaretChange, Outcome::FailsAtOnce, "", false, true},
    {"abandoned_failure_hands_nothing_over", kAbandoning, Outcome::FailsAfterOne, "", false, true},
    {"abandoning_command_closes_a_change", kAbandoning, Outcome::Changed,
     "push(2) paper part layout caret(take) invalidate publish ", true, false},
    {"formatting_marks_and_redraws_without_a_change", CommandCloses::kFormatting, Outcome::Unchanged,
     "paper part layout+scroll invalidate publish ", false, false},
    {"formatting_failure_keeps_the_step", CommandCloses::kFormatting, Outcome::FailsAfterOne,
     "push(1) paper part layout+scroll invalidate publish ", true, true},
    {"close_without_part_and_publication", kStructure, Outcome::Changed,
     "push(2) paper layout+scroll caret invalidate ", true, false},
};

class CommandBracket : public ::testing::TestWithParam<BracketCase> {};

TEST_P(CommandBracket, RunsTheStepsItsCloseAsksFor)
{
    const BracketCase& c = GetParam();
    FakeEditor editor;
    const COMMAND_RESULT result =
        RunCommand(editor, c.close, [&](CUndoGroup* group) { return RunOutcome(c.outcome, group); });
    EXPECT_EQ(editor.log, c.log);
    EXPECT_EQ(result.changed, c.changed);
    EXPECT_EQ(result.failed, c.failed);
    EXPECT_EQ(result.recorded, editor.pushed == 1);
    // The paper is laid out once at most.
    EXPECT_EQ(editor.log.find("layout"), editor.log.rfind("layout"));
}

INSTANTIATE_TEST_SUITE_P(Closes, CommandBracket, ::testing::ValuesIn(kCases), CaseNameFromWhat());

// A change that returns nothing counts as a change when its group recorded something.
TEST(CommandBracketChange, WithoutAResultIsJudgedByItsGroup)
{
    FakeEditor recorded;
    RunCommand(recorded, CommandCloses::kCaretChange, [](CUndoGroup* group) { group->RecordInt(1, nullptr, 0, 1); });
    EXPECT_EQ(recorded.log, "push(1) paper part layout caret(take) invalidate publish ");

    FakeEditor empty;
    RunCommand(empty, CommandCloses::kCaretChange, [](CUndoGroup*) {});
    EXPECT_EQ(empty.log, "");
}

}  // namespace
