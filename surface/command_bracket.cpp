#include "surface/command_bracket.h"

#include <algorithm>
#include <cstdio>

namespace {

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
    if (editor.m_runningChanges > 0) {
        // The change goes on: the typed text takes the format now, the rest waits for the
        // outermost close.
        if (steps.caret == CommandCaret::PlaceTakingFormat)
            editor.TakeTypingFormat();
        editor.m_pendingSteps = Join(editor.m_pendingSteps, steps);
        return;
    }
    const PENDING_CLOSE_STEPS pending = std::exchange(editor.m_pendingSteps, PENDING_CLOSE_STEPS{});
    RunSteps(editor, Join(pending, steps));
}
