// Where each caret key must put the caret and the anchor, worked out from the paper's laid-out
// lines (the line records of the containers, their children's rectangles and which children are
// shown caret stops), never from the node operations that move the caret:
// - in the paper's writing direction two keys move by caret stops (Left and Right in horizontal
//   writing, Up and Down in vertical), to the previous or next shown caret stop in the order of
//   the paper (a container before its inside), or with Shift to the nearest one among the caret
//   node's siblings;
// - the two others move by lines: to the line before, on the stop nearest the remembered column
//   at or left of it, else the line's first stop; to the line after, on its first stop at or
//   right of the column, else its last stop; a container's first and last lines lead into the
//   lines of its neighbours (a question part's into the parts before and after it);
// - Home goes to the first shown child of the caret's line and End to its last, staying when
//   that child is no caret stop (a hidden child takes no place in a line; a floating frame stands
//   between lines, a line of its own);
// - Page Up and Page Down only scroll, and no key moves the caret while pictures or answer
//   fields are being sized;
// - in name-field editing a key that would take the caret or the anchor out of the field being
//   edited leaves both where they stood;
// - without Shift a key drops the selection; with Shift the anchor is the caret's node when there
//   was none, and a move by lines or to a line's end that leaves the anchor's parent takes the
//   anchor along.
#pragma once

#include "fuzz/command_runner/command_run.h"

#include <optional>

class CEditNode;
class CEditViewController;

// What a caret key meets: the key, the writing direction and mode, and the caret as it stood.
struct CARET_KEY_PRESS {
    int key = 0;
    bool shift = false;
    bool vertical = false;
    int viewMode = 0;
    CEditNode* nameField = nullptr;  // the field being edited, in name-field editing
    CEditNode* caret = nullptr;
    CEditNode* anchor = nullptr;
    int rememberedX = -1;
};

// The press of a key step, taken before the step runs.
CARET_KEY_PRESS NoteCaretKeyPress(const STEP& step, const CEditViewController& view);

// Whether the caret and the anchor stand where the key's rule puts them; the tree is the one the
// press was taken on (a key changes no node).
std::optional<RUN_FAILURE> CheckCaretKeyRule(const CARET_KEY_PRESS& press, const CEditViewController& view);
