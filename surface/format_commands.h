// The character-format commands both editors run alike over their selection: line-through,
// border, text and background colour, background pattern, the face and size boxes of the format
// bar, and underline numbering. Each sets the typing format where the command has one, then
// hands the change for each selected child to the editor, which runs it with the undo group that
// records it or with none where its commands write straight into the nodes, and closes the command.
#pragma once

#include "platform/win_types.h"

#include <functional>

class CCaret;
class CCharacterProperties;
class CEditNode;
class CKasenRenbanProperties;
class CUndoGroup;
class IFormatBar;
class INumberingDefaults;
enum class RunUnderlineScope;
struct UNDERLINE_NUMBER_VALUES;

// A change to one selected child, with the group that records it (none: not recorded).
using FormatChild = std::function<void(CEditNode* child, CUndoGroup* group)>;
// Runs a change over the editor's selection and closes the command.
using FormatOverSelection = std::function<void(const FormatChild& change)>;

// The lines, colours and pattern by their index in the command's table.
void FormatStrikeKind(int index, const FormatOverSelection& over);
void FormatBorderKind(CCaret* typing, int index, const FormatOverSelection& over);
void FormatTextColor(CCaret* typing, int index, const FormatOverSelection& over);
void FormatBackColor(CCaret* typing, int index, const FormatOverSelection& over);
void FormatHatch(int index, const FormatOverSelection& over);

// The format bar shows the typing face and size; nothing without a caret node or a bar.
void ShowTypingFontOnBar(const CCaret& caret, IFormatBar* bar);
// The typing face takes the face chosen in the bar; whether the selection takes it too: there is
// one, and the face is no gaiji face (those are refused with a message under the caption).
bool TakeBarFace(CCaret* caret, IFormatBar* bar, const char16_t* caption);
// The typing height takes the bar's size, its magnitude in `size`; false after the message for a
// size box that holds no size.
bool TakeBarSize(CCaret* caret, IFormatBar* bar, const char16_t* caption, int* size);

// Underline numbering over the children first … last of parent: each is marked for layout, and
// each but a line break takes the numbering (none given: the defaults) with its underline, or
// loses both, in the group (none: not recorded).
struct NUMBERING_RUN {
    CEditNode* parent = nullptr;
    int first = 0;
    int last = 0;
    RunUnderlineScope scope{};
};
void NumberRun(const NUMBERING_RUN& run, const CKasenRenbanProperties* numbering, const CCharacterProperties* underline,
               const INumberingDefaults& defaults, CUndoGroup* group);
void UnnumberRun(const NUMBERING_RUN& run, CUndoGroup* group);
// The settings command: the numbering of the source node when it has one, else the defaults (only
// they are set when there is no source) in the dialog; on OK `insert` numbers the selection with
// the values and, but for a label text, they become the defaults. The dialog answers IDOK (1)
// with the values changed; none counts as cancelled.
using NumberingDialog = std::function<int(UNDERLINE_NUMBER_VALUES* values)>;
using NumberingInsert = std::function<void(const CKasenRenbanProperties* numbering, const CCharacterProperties* underline)>;
void RunNumberingSettings(const CEditNode* source, INumberingDefaults& defaults, const NumberingDialog& dialog,
                          const NumberingInsert& insert);
