/*
 * Drives RunCommand and FinishCommand against an editor that only logs, and compares the steps
 * each close asks for, in order, with what the bracket actually runs. RunOutcome plays a change
 * that records actions into the command's undo group, then returns or throws as its outcome says.
 * Parameterised cases cover a single command, closes or commands nested inside a running change,
 * and two editors apart. FailureRecorder swaps in its own failure log for the length of a test, so
 * a test can check that each failure is reported once.
 */
#include "surface/command_bracket.h"

#include "nodes/edit_error.h"
#include "tests/support/case_names.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

// An editor that writes down each step the bracket asks of it, in order.
class FakeEditor : public ICommandEditor {
public:
    void PushUndo(std::unique_ptr<CUndoGroup> group) override
    {
        // The count logged is the number of actions in the handed group, so "push(2)" means both
        // actions of a Changed run arrived.
        log += "push(" + std::to_string(group->GetCount()) + ") ";
        ++pushed;
    }
    void MarkPaperModified() override { log += "paper "; }
    void MarkPartModified() override { log += "part "; }
    void LayOut(bool withScrollBars) override { log += withScrollBars ? "layout+scroll " : "layout "; }
    void PlaceCaret(BOOL takeFormat) override { log += takeFormat ? "caret(take) " : "caret "; }
    void Invalidate() override { log += "invalidate "; }
    void InvalidateChanged() override { log += "invalidate(changed) "; }
    void PublishChange() override { log += "publish "; }
    void TakeTypingFormat() override { log += "format "; }

    std::string log;
    // Counts hand-overs apart from the log, so a test can compare the bracket's own claim that
    // something was recorded.
    int pushed = 0;
};

// FailsAfterOne and RunsOutOfMemoryAfterOne leave one recorded action behind before throwing;
// FailsAtOnce throws with the group still empty.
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
    // Reached only for a value outside the enum; every named outcome returns or throws inside the
    // switch.
    return false;
}

struct BracketCase {
    const char* what;
    COMMAND_CLOSE close;
    Outcome outcome;
    // The exact step log expected, including its trailing space; an empty string means the editor
    // was never called.
    const char* log;
    bool changed;
    bool failed;
};

// Fields left out keep their defaults. On success this close invalidates plainly, where
// kCaretChange logs invalidate(changed).
constexpr COMMAND_CLOSE kAbandoning{.failure = CommandFailure::Abandon, .caret = CommandCaret::PlaceTakingFormat};
// Turns off marking the part and publishing, and asks for the paper and its scroll bars to be laid
// out, so the close logs "paper layout+scroll" with no "part" or "publish".
constexpr COMMAND_CLOSE kStructure{.markPart = false, .publish = false, .layout = CommandLayout::PaperAndScrollBars,
                                   .caret = CommandCaret::Place};

const BracketCase kCases[] = {
    {"caret_change_closes_in_order", CommandCloses::kCaretChange, Outcome::Changed,
     "push(2) paper part layout caret(take) invalidate(changed) publish ", true, false},
    {"unchanged_caret_change_drops_its_group_and_closes_nothing", CommandCloses::kCaretChange, Outcome::Unchanged, "",
     false, false},
    {"failure_keeps_what_was_recorded_and_closes", CommandCloses::kCaretChange, Outcome::FailsAfterOne,
     "push(1) paper part layout caret(take) invalidate(changed) publish ", true, true},
    {"memory_failure_is_kept_like_an_edit_failure", CommandCloses::kCaretChangeKeepingFormat,
     Outcome::RunsOutOfMemoryAfterOne, "push(1) paper part layout caret invalidate(changed) publish ", true, true},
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

// Records what the bracket reports of failures while it lives.
class FailureRecorder {
public:
    // SetCommandFailureLog hands back the log it replaces, which is kept here and put back by the
    // destructor, so one test's recorder does not leak into the next.
    FailureRecorder()
        : m_former(SetCommandFailureLog([this](const std::string& what) { reported.push_back(what); }))
    {
    }
    ~FailureRecorder() { SetCommandFailureLog(std::move(m_former)); }
    std::vector<std::string> reported;

private:
    CommandFailureLog m_former;
};

class CommandBracket : public ::testing::TestWithParam<BracketCase> {};

TEST_P(CommandBracket, RunsTheStepsItsCloseAsksFor)
{
    const BracketCase& c = GetParam();
    FakeEditor editor;
    FailureRecorder failures;
    const COMMAND_RESULT result =
        RunCommand(editor, c.close, [&](CUndoGroup* group) { return RunOutcome(c.outcome, group); });
    EXPECT_EQ(editor.log, c.log);
    EXPECT_EQ(result.changed, c.changed);
    EXPECT_EQ(result.failed, c.failed);
    // recorded must be true exactly when the group reached PushUndo, which happens at most once
    // per command here.
    EXPECT_EQ(result.recorded, editor.pushed == 1);
    // The paper is laid out once at most.
    EXPECT_EQ(editor.log.find("layout"), editor.log.rfind("layout"));
    // A failure is reported once, with what it said; a command that ends well reports nothing.
    if (c.failed) {
        // find equal to rfind above also holds when "layout" is absent, since both are npos.
        ASSERT_EQ(failures.reported.size(), 1u);
        EXPECT_EQ(failures.reported[0], result.failure);
        EXPECT_FALSE(result.failure.empty());
    } else {
        EXPECT_TRUE(failures.reported.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Closes, CommandBracket, ::testing::ValuesIn(kCases), CaseNameFromWhat());

// A close inside a running change (a selection removed before an insertion) or a whole command
// run inside it: the outer close runs the steps of both, laying out once.
enum class Inner { Closes, Runs };

struct NestedCase {
    const char* what;
    COMMAND_CLOSE outer;
    Outcome outerOutcome;
    Inner inner;
    COMMAND_CLOSE innerClose;
    const char* log;
};

// Per the expected logs, an inner close logs "format" as soon as it runs and defers the rest of
// its steps to the outer close. With an unchanged or abandoned outer change, the removal still
// gets its layout, caret and invalidate, but no push, marks or publish.
const NestedCase kNestedCases[] = {
    {"typing_over_a_selection_lays_out_once", CommandCloses::kCaretChange, Outcome::Changed, Inner::Closes,
     CommandCloses::kSelectionRemoved, "format push(2) paper part layout caret(take) invalidate publish "},
    {"an_operator_typed_over_a_selection_keeps_its_format_when_placed", CommandCloses::kCaretChangeKeepingFormat,
     Outcome::Changed, Inner::Closes, CommandCloses::kSelectionRemoved,
     "format push(2) paper part layout caret invalidate publish "},
    {"an_insertion_that_changes_nothing_still_shows_the_removal", CommandCloses::kCaretChange, Outcome::Unchanged,
     Inner::Closes, CommandCloses::kSelectionRemoved, "format layout caret(take) invalidate "},
    {"an_abandoned_command_still_shows_what_closed_inside_it", kAbandoning, Outcome::FailsAfterOne, Inner::Closes,
     CommandCloses::kSelectionRemoved, "format layout caret(take) invalidate "},
    {"a_command_run_inside_another_hands_its_own_group_over", CommandCloses::kCaretChange, Outcome::Changed,
     Inner::Runs, CommandCloses::kStructureChange,
     "push(2) format push(2) paper part layout+scroll caret(take) invalidate publish "},
};

class NestedBracket : public ::testing::TestWithParam<NestedCase> {};

TEST_P(NestedBracket, TheOutermostCloseRunsTheStepsOnce)
{
    const NestedCase& c = GetParam();
    FakeEditor editor;
    FailureRecorder failures;
    // The lambda runs while the outer change is open, so the inner close or command counts as
    // nested.
    RunCommand(editor, c.outer, [&](CUndoGroup* group) {
        if (c.inner == Inner::Closes)
            FinishCommand(editor, c.innerClose, true);
        else
            RunCommand(editor, c.innerClose, [](CUndoGroup* inner) { return RunOutcome(Outcome::Changed, inner); });
        // The outer outcome is played after the inner step, so an outer failure still follows a
        // removal already closed.
        return RunOutcome(c.outerOutcome, group);
    });
    EXPECT_EQ(editor.log, c.log);

    // The next command closes on its own again.
    editor.log.clear();
    // A full kCaretChange log here shows the nesting count went back to zero after the outer
    // close.
    RunCommand(editor, CommandCloses::kCaretChange, [](CUndoGroup* group) { return RunOutcome(Outcome::Changed, group); });
    EXPECT_EQ(editor.log, "push(2) paper part layout caret(take) invalidate(changed) publish ");
}

INSTANTIATE_TEST_SUITE_P(Nesting, NestedBracket, ::testing::ValuesIn(kNestedCases), CaseNameFromWhat());

// The bracket counts the running changes of each editor apart: a command of another editor run
// inside a change closes at once, and the change closes on its own.
TEST(CommandBracketEditors, AnotherEditorsCommandInsideAChangeClosesAtOnce)
{
    FakeEditor outer;
    FakeEditor other;
    constexpr const char* kClosed = "push(2) paper part layout caret(take) invalidate(changed) publish ";
    // Only the outer editor has a running change; other's command must not be treated as nested.
    RunCommand(outer, CommandCloses::kCaretChange, [&](CUndoGroup* group) {
        RunCommand(other, CommandCloses::kCaretChange,
                   [](CUndoGroup* inner) { return RunOutcome(Outcome::Changed, inner); });
        EXPECT_EQ(other.log, kClosed);
        // The outer editor has had nothing done yet, because its change is still open.
        EXPECT_EQ(outer.log, "");
        return RunOutcome(Outcome::Changed, group);
    });
    EXPECT_EQ(outer.log, kClosed);
}

// A change that returns nothing counts as a change when its group recorded something.
TEST(CommandBracketChange, WithoutAResultIsJudgedByItsGroup)
{
    FakeEditor recorded;
    // A lambda with no return value leaves the verdict to the group's count: one recorded action
    // gives push(1) and the full close.
    RunCommand(recorded, CommandCloses::kCaretChange, [](CUndoGroup* group) { group->RecordInt(1, nullptr, 0, 1); });
    EXPECT_EQ(recorded.log, "push(1) paper part layout caret(take) invalidate(changed) publish ");

    FakeEditor empty;
    // With no result and an empty group, the command is treated as unchanged and the editor is
    // never called.
    RunCommand(empty, CommandCloses::kCaretChange, [](CUndoGroup*) {});
    EXPECT_EQ(empty.log, "");
}

}  // namespace
