#include "surface/command_bracket.h"

namespace {

bool Applies(CloseWhen when, bool changed)
{
    return when == CloseWhen::Always || (when == CloseWhen::Changed && changed);
}

}  // namespace

COMMAND_RESULT HandOverGroup(ICommandEditor& editor, const COMMAND_CLOSE& close, std::unique_ptr<CUndoGroup> group,
                             bool changed, bool failed)
{
    COMMAND_RESULT result{changed, failed, false, false};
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
    const bool marks = Applies(close.marks, changed);
    const bool redraw = Applies(close.redraw, changed);
    if (marks) {
        editor.MarkPaperModified();
        if (close.markPart)
            editor.MarkPartModified();
    }
    if (redraw) {
        if (close.layout != CommandLayout::None)
            editor.LayOut(close.layout == CommandLayout::PaperAndScrollBars);
        if (close.caret != CommandCaret::Keep)
            editor.PlaceCaret(close.caret == CommandCaret::PlaceTakingFormat ? TRUE : FALSE);
        if (close.repaint == CommandRepaint::WhatChanged)
            editor.InvalidateChanged();
        else
            editor.Invalidate();
    }
    if (marks && close.publish)
        editor.PublishChange();
}
