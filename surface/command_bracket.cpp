#include "surface/command_bracket.h"

namespace {

bool Applies(CloseWhen when, bool changed)
{
    return when == CloseWhen::Always || (when == CloseWhen::Changed && changed);
}

}  // namespace

COMMAND_RESULT HandOverGroup(ICommandSurface& surface, const COMMAND_CLOSE& close, std::unique_ptr<CUndoGroup> group,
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
        surface.PushUndo(std::move(group));
        result.recorded = true;
    }
    return result;
}

COMMAND_RESULT CloseCommand(ICommandSurface& surface, const COMMAND_CLOSE& close, std::unique_ptr<CUndoGroup> group,
                            bool changed, bool failed)
{
    const COMMAND_RESULT result = HandOverGroup(surface, close, std::move(group), changed, failed);
    if (!result.abandoned)
        FinishCommand(surface, close, result.changed);
    return result;
}

void FinishCommand(ICommandSurface& surface, const COMMAND_CLOSE& close, bool changed)
{
    const bool marks = Applies(close.marks, changed);
    const bool redraw = Applies(close.redraw, changed);
    if (marks) {
        surface.MarkPaperModified();
        if (close.markPart)
            surface.MarkPartModified();
    }
    if (redraw) {
        if (close.layout != CommandLayout::None)
            surface.LayOut(close.layout == CommandLayout::PaperAndScrollBars);
        if (close.caret != CommandCaret::Keep)
            surface.PlaceCaret(close.caret == CommandCaret::PlaceTakingFormat ? TRUE : FALSE);
        if (close.repaint == CommandRepaint::WhatChanged)
            surface.InvalidateChanged();
        else
            surface.Invalidate();
    }
    if (marks && close.publish)
        surface.PublishChange();
}
