#include "surface/command_bracket.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The bracket's own state of an editor whose changes run: how many run one inside the other, and
// the closing steps that closes inside them left to the outermost close. Kept from the first
// change until the steps have run; the editors run their commands on one thread.
struct RUNNING_EDITOR {
    const ICommandEditor* editor = nullptr;
    int runningChanges = 0;
    PENDING_CLOSE_STEPS pendingSteps;
};

std::vector<RUNNING_EDITOR>& RunningEditors()
{
    static std::vector<RUNNING_EDITOR> editors;
    return editors;
}

std::vector<RUNNING_EDITOR>::iterator FindRunning(const ICommandEditor& editor)
{
    std::vector<RUNNING_EDITOR>& editors = RunningEditors();
    return std::find_if(editors.begin(), editors.end(),
                        [&](const RUNNING_EDITOR& running) { return running.editor == &editor; });
}

RUNNING_EDITOR& Running(const ICommandEditor& editor)
{
    const auto found = FindRunning(editor);
    if (found != RunningEditors().end())
        return *found;
    RUNNING_EDITOR added;
    added.editor = &editor;
    return RunningEditors().emplace_back(added);
}

// The editor's state goes once no change runs and no step waits.
void ForgetWhenIdle(const ICommandEditor& editor)
{
    const auto found = FindRunning(editor);
    if (found != RunningEditors().end() && found->runningChanges == 0 && found->pendingSteps == PENDING_CLOSE_STEPS{})
        RunningEditors().erase(found);
}

bool Applies(CloseWhen when, bool changed)
{
    return when == CloseWhen::Always || (when == CloseWhen::Changed && changed);
}

// The steps close takes for a change that did (or did not) change the paper.
PENDING_CLOSE_STEPS StepsOf(const COMMAND_CLOSE& close, bool changed)
{
    PENDING_CLOSE_STEPS steps;
    steps.paper = Applies(close.marks, changed);
    steps.part = steps.paper && close.markPart;
    steps.publish = steps.paper && close.publish;
    steps.redraw = Applies(close.redraw, changed);
    if (steps.redraw) {
        steps.layout = close.layout;
        steps.caret = close.caret;
        steps.repaint = close.repaint;
    }
    return steps;
}

// Steps asked for by a close inside the change, joined with those of a later close: each step
// either asked for runs; the later caret placement wins when it places the caret.
PENDING_CLOSE_STEPS Join(const PENDING_CLOSE_STEPS& earlier, const PENDING_CLOSE_STEPS& later)
{
    PENDING_CLOSE_STEPS steps;
    steps.paper = earlier.paper || later.paper;
    steps.part = earlier.part || later.part;
    steps.publish = earlier.publish || later.publish;
    steps.redraw = earlier.redraw || later.redraw;
    steps.layout = std::max(earlier.layout, later.layout);
    steps.caret = later.caret != CommandCaret::Keep ? later.caret : earlier.caret;
    const bool whole = (earlier.redraw && earlier.repaint == CommandRepaint::Whole) ||
                       (later.redraw && later.repaint == CommandRepaint::Whole);
    steps.repaint = whole ? CommandRepaint::Whole : CommandRepaint::WhatChanged;
    return steps;
}

void RunSteps(ICommandEditor& editor, const PENDING_CLOSE_STEPS& steps)
{
    if (steps.paper)
        editor.MarkPaperModified();
    if (steps.part)
        editor.MarkPartModified();
    if (steps.redraw) {
        if (steps.layout != CommandLayout::None)
            editor.LayOut(steps.layout == CommandLayout::PaperAndScrollBars);
        if (steps.caret != CommandCaret::Keep)
            editor.PlaceCaret(steps.caret == CommandCaret::PlaceTakingFormat ? TRUE : FALSE);
        if (steps.repaint == CommandRepaint::WhatChanged)
            editor.InvalidateChanged();
        else
            editor.Invalidate();
    }
    if (steps.publish)
        editor.PublishChange();
}

CommandFailureLog& FailureLog()
{
    static CommandFailureLog log;
    return log;
}

}  // namespace

ICommandEditor::~ICommandEditor()
{
    const auto found = FindRunning(*this);
    if (found != RunningEditors().end())
        RunningEditors().erase(found);
}

CCommandScope::CCommandScope(ICommandEditor& editor) : m_editor(editor)
{
    ++Running(m_editor).runningChanges;
}

CCommandScope::~CCommandScope()
{
    --Running(m_editor).runningChanges;
    ForgetWhenIdle(m_editor);
}

CommandFailureLog SetCommandFailureLog(CommandFailureLog log)
{
    CommandFailureLog former = std::move(FailureLog());
    FailureLog() = std::move(log);
    return former;
}

void ReportCommandFailure(const std::string& what)
{
    if (FailureLog())
        FailureLog()(what);
    else
        std::fprintf(stderr, "a command failed: %s\n", what.c_str());
}

COMMAND_RESULT HandOverGroup(ICommandEditor& editor, const COMMAND_CLOSE& close, std::unique_ptr<CUndoGroup> group,
                             bool changed, bool failed)
{
    COMMAND_RESULT result{.changed = changed, .failed = failed};
    if (failed) {
        if (close.failure == CommandFailure::Abandon) {
            result.changed = false;
            result.abandoned = true;
            return result;
        }
        // What changed before the failure stays, as one step that takes it back.
        result.changed = group && group->GetCount() > 0;
    }
    if (group && group->GetCount() > 0) {
        editor.PushUndo(std::move(group));
        result.recorded = true;
    }
    return result;
}

COMMAND_RESULT CloseCommand(ICommandEditor& editor, const COMMAND_CLOSE& close, std::unique_ptr<CUndoGroup> group,
                            bool changed, bool failed)
{
    const COMMAND_RESULT result = HandOverGroup(editor, close, std::move(group), changed, failed);
    if (!result.abandoned)
        FinishCommand(editor, close, result.changed);
    return result;
}

void FinishCommand(ICommandEditor& editor, const COMMAND_CLOSE& close, bool changed)
{
    const PENDING_CLOSE_STEPS steps = StepsOf(close, changed);
    const auto running = FindRunning(editor);
    if (running != RunningEditors().end() && running->runningChanges > 0) {
        // The change goes on: the rest waits for the outermost close, and the typed text takes
        // the format now.
        running->pendingSteps = Join(running->pendingSteps, steps);
        if (steps.caret == CommandCaret::PlaceTakingFormat)
            editor.TakeTypingFormat();
        return;
    }
    PENDING_CLOSE_STEPS pending;
    if (running != RunningEditors().end()) {
        pending = running->pendingSteps;
        RunningEditors().erase(running);
    }
    RunSteps(editor, Join(pending, steps));
}
