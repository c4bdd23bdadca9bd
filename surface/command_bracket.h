// The one way an editing command of the three editors ends: the change runs on a new undo group,
// the group goes to the history when it recorded something, the paper and the part are marked
// modified, the paper is laid out once, the caret is placed and the window repainted. What each
// command keeps on a failure and which of those steps it takes are data, as COMMAND_CLOSE holds them.
// Brackets nest: a close inside a running change (typing over a selection closes the removal
// first) takes the typing format at once and leaves its other steps to the outermost close, which
// runs them with its own, once. A failure inside a change is reported to the command failure log.
#pragma once

#include "nodes/undo.h"
#include "platform/win_types.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

enum class CommandLayout {
    None,
    Paper,              // the paper alone
    PaperAndScrollBars, // the paper and the scroll bars, as a view update does
};

enum class CommandCaret {
    Keep,
    Place,            // placed where the change left it, keeping the typing format
    PlaceTakingFormat,// placed, taking the format of the node before it as the typing format
};

enum class CommandRepaint {
    Whole,        // the whole window
    WhatChanged,  // what the layout changed and the caret: for changes that mark what they change
};

// The closing steps that closes inside a running change asked for, which the outermost close
// runs with its own.
struct PENDING_CLOSE_STEPS {
    bool paper = false;
    bool part = false;
    bool publish = false;
    bool redraw = false;
    CommandLayout layout = CommandLayout::None;
    CommandCaret caret = CommandCaret::Keep;
    CommandRepaint repaint = CommandRepaint::WhatChanged;
    bool operator==(const PENDING_CLOSE_STEPS&) const = default;
};

// What the bracket needs of an editor; each editor implements it over its own document and window.
class ICommandEditor {
public:
    // The bracket forgets what it kept of the editor's running changes.
    virtual ~ICommandEditor();

    // The group recorded at least one action: it goes to the document's undo history.
    virtual void PushUndo(std::unique_ptr<CUndoGroup> group) = 0;
    virtual void MarkPaperModified() = 0;
    // The question part around the caret node is marked changed.
    virtual void MarkPartModified() = 0;
    // Lays the paper out again; withScrollBars also brings the scroll bars to the new extent.
    virtual void LayOut(bool withScrollBars) = 0;
    virtual void PlaceCaret(BOOL takeFormat) = 0;
    virtual void Invalidate() = 0;
    // Only what the paper's layout changed on screen and the caret's places; all by default.
    virtual void InvalidateChanged() { Invalidate(); }
    // Those who show the paper besides this window (a container's picture) follow the change.
    virtual void PublishChange() {}
    // The typing format becomes that of the node before the caret, the caret staying where it is
    // drawn: a close inside a running change does this at once and places the caret later.
    virtual void TakeTypingFormat() {}
};

// What a failure inside the change leaves.
enum class CommandFailure {
    // The changes made before the failure stay, as one step that takes them back, and the command
    // closes as after a change when the group recorded something.
    KeepChanges,
    // The command ends at the failure: nothing is handed over nor closed (the node operation took
    // its own changes back).
    Abandon,
};

// When a closing step runs.
enum class CloseWhen {
    Never,
    Changed,  // the change said it changed the paper (after a kept failure: the group recorded something)
    Always,
};

// How one command closes: the failure policy, when the modified marks and the redraw run, and
// which of their steps it takes. The steps run in one order: paper, part, layout, caret,
// repaint, publication.
struct COMMAND_CLOSE {
    CommandFailure failure = CommandFailure::KeepChanges;
    CloseWhen marks = CloseWhen::Changed;
    bool markPart = true;
    bool publish = true;
    CloseWhen redraw = CloseWhen::Changed;
    CommandLayout layout = CommandLayout::Paper;
    CommandCaret caret = CommandCaret::Keep;
    CommandRepaint repaint = CommandRepaint::Whole;
};

// The closes that several commands share.
namespace CommandCloses {
// A change at the caret: marked, laid out, caret placed with the format taken, repainted.
constexpr COMMAND_CLOSE kCaretChange{.caret = CommandCaret::PlaceTakingFormat, .repaint = CommandRepaint::WhatChanged};
// The same, with the caret keeping the typing format.
constexpr COMMAND_CLOSE kCaretChangeKeepingFormat{.caret = CommandCaret::Place, .repaint = CommandRepaint::WhatChanged};
// A step that only hands its group over: the command closes itself.
constexpr COMMAND_CLOSE kRecordOnly{.marks = CloseWhen::Never, .markPart = false, .publish = false,
                                    .redraw = CloseWhen::Never, .layout = CommandLayout::None};
// A step the paper does not count as a change by itself (a frame made ready for an object, taken
// out again when no object comes): handed over, laid out and shown with the caret placed, the
// paper not marked modified.
constexpr COMMAND_CLOSE kUnmarkedStep{.marks = CloseWhen::Never, .markPart = false, .publish = false,
                                      .caret = CommandCaret::PlaceTakingFormat};
// A selection that an insertion replaces, removed and already marked: shown with the insertion,
// the caret taking the format of where it now stands.
constexpr COMMAND_CLOSE kSelectionRemoved{.marks = CloseWhen::Never, .markPart = false, .publish = false,
                                          .redraw = CloseWhen::Always, .caret = CommandCaret::PlaceTakingFormat};
// A format change over the selection: the paper counts as modified even when no node changed;
// the selection and the caret stay.
constexpr COMMAND_CLOSE kFormatting{.marks = CloseWhen::Always, .redraw = CloseWhen::Always,
                                    .layout = CommandLayout::PaperAndScrollBars};
// A change of the paper's structure: marked, laid out with the scroll bars and the caret placed
// with the format taken, whatever the change did.
constexpr COMMAND_CLOSE kStructureChange{.marks = CloseWhen::Always, .redraw = CloseWhen::Always,
                                         .layout = CommandLayout::PaperAndScrollBars,
                                         .caret = CommandCaret::PlaceTakingFormat};
// An insertion at the caret: when something went in, marked, laid out with the scroll bars and
// the caret placed with the format taken.
constexpr COMMAND_CLOSE kInsertion{.layout = CommandLayout::PaperAndScrollBars, .caret = CommandCaret::PlaceTakingFormat};
// A change of the paper as a whole: marked, no single part, laid out with the scroll bars and the
// caret placed where it stands.
constexpr COMMAND_CLOSE kPaperChange{.marks = CloseWhen::Always, .markPart = false, .redraw = CloseWhen::Always,
                                     .layout = CommandLayout::PaperAndScrollBars, .caret = CommandCaret::Place};
// A change the command shows itself: the paper is marked modified, nothing more.
constexpr COMMAND_CLOSE kMarkPaper{.marks = CloseWhen::Always, .markPart = false, .redraw = CloseWhen::Never,
                                   .layout = CommandLayout::None};
}  // namespace CommandCloses

struct COMMAND_RESULT {
    bool changed = false;   // the change reported a change, or a kept failure had recorded something
    bool failed = false;    // the change ended with a failure
    bool abandoned = false; // the failure ended the command: nothing was handed over nor closed
    bool recorded = false;  // the group went to the history
    std::string failure{};  // what the failure said
};

// Where the failures of commands are reported: a command's change that ended with an exception
// writes what it said there. The program's log (standard error) unless replaced; tests put a
// recorder in. Returns the former log.
using CommandFailureLog = std::function<void(const std::string& what)>;
CommandFailureLog SetCommandFailureLog(CommandFailureLog log);
void ReportCommandFailure(const std::string& what);

// Hands the group of a change over to the history when it recorded something (else drops it),
// as the failure policy of close says.
COMMAND_RESULT HandOverGroup(ICommandEditor& editor, const COMMAND_CLOSE& close, std::unique_ptr<CUndoGroup> group,
                             bool changed, bool failed);

// Closes a command whose change ran on group: the hand-over, then the steps of close that apply.
COMMAND_RESULT CloseCommand(ICommandEditor& editor, const COMMAND_CLOSE& close, std::unique_ptr<CUndoGroup> group,
                            bool changed, bool failed = false);

// Runs the steps of close for a change already handed over. Inside a running change of the same
// editor it takes the typing format when its caret asks for it and leaves the rest to the
// outermost close.
void FinishCommand(ICommandEditor& editor, const COMMAND_CLOSE& close, bool changed);

// Counts a running change of an editor's bracket while it lives. The bracket keeps the count, and
// the steps that closes inside the change leave to the outermost, for each editor whose change runs.
class CCommandScope {
public:
    explicit CCommandScope(ICommandEditor& editor);
    ~CCommandScope();
    CCommandScope(const CCommandScope&) = delete;
    CCommandScope& operator=(const CCommandScope&) = delete;

private:
    ICommandEditor& m_editor;
};

// Runs change on a new group inside the bracket. change takes the group and returns whether it
// changed the paper (a change returning nothing counts as changed when its group recorded
// something). close is read once the change has run, so a change may adjust it.
// placeCaret, when given, runs after the hand-over of a change that changed the paper (also one
// kept after a failure) and before the closing steps: it sets the caret node where the command
// leaves it.
template <class Change, class PlaceCaret>
COMMAND_RESULT RunCommand(ICommandEditor& editor, const COMMAND_CLOSE& close, Change&& change, PlaceCaret&& placeCaret)
{
    auto group = std::make_unique<CUndoGroup>();
    bool changed = false;
    std::string failure;
    bool failed = false;
    {
        CCommandScope running(editor);
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Change&, CUndoGroup*>>) {
                change(group.get());
                changed = group->GetCount() > 0;
            } else {
                changed = static_cast<bool>(change(group.get()));
            }
        } catch (const std::exception& error) {
            failed = true;
            failure = error.what();
            ReportCommandFailure(failure);
        }
    }
    COMMAND_RESULT result = HandOverGroup(editor, close, std::move(group), changed, failed);
    result.failure = std::move(failure);
    if (result.abandoned) {
        // The steps that closes inside the change asked for still run.
        FinishCommand(editor, CommandCloses::kRecordOnly, false);
        return result;
    }
    if (result.changed)
        placeCaret();
    FinishCommand(editor, close, result.changed);
    return result;
}

template <class Change>
COMMAND_RESULT RunCommand(ICommandEditor& editor, const COMMAND_CLOSE& close, Change&& change)
{
    return RunCommand(editor, close, std::forward<Change>(change), [] {});
}
