/*
 * Turns a stream of choices, drawn from a seeded engine or from a fuzzer's bytes, into editing
 * steps, and turns steps into replay lines and back. NextStep picks a kind from kKinds by weight,
 * then draws that kind's arguments and text from the tables above it; SeededSteps and
 * StepsFromBytes call it once per step. StepText and ParseStep are the two directions of the
 * replay format, and ReplayText and ParseReplay apply them line by line. The kind names in kKinds,
 * KeyNames and the name arrays serve both directions, so a replay written with one spelling parses
 * only while both sides keep that spelling.
 */
#include "fuzz/command_runner/command_steps.h"

#include "math/formula_templates.h"
#include "platform/shell.h"
#include "platform/utf8.h"
#include "surface/edit_surface.h"
#include "view/edit_view_controller.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <span>
#include <sstream>

namespace {

// What is typed and committed: kana and kanji, a character beyond U+FFFF, ASCII letters, digits
// and operators, their full-width forms, the signs formula mode treats apart, and punctuation.
constexpr const char16_t* kTypedPieces[] = {
    u"あ", u"い", u"う", u"漢", u"字", u"々", u"ー", u"、", u"。", u"𠮟", u"𩸽",
    u"a",  u"B",  u"x",  u"1",  u"2",  u"+",  u"=",  u"(",  u")",  u" ",  u"＋",
    u"＝", u"（", u"）", u"Σ",  u"∫",  u"√",  u"Ａ", u"１",
};
// Pieces for Commit and Compose, drawn with at most 2 per step, so their text is one or two whole
// words; some pieces hold characters beyond U+FFFF, which take two UTF-16 units each.
constexpr const char16_t* kCommittedPieces[] = {
    u"𠮟る", u"問題", u"解答", u"答え", u"漢字", u"ふりがな", u"𩸽", u"Ｘ＋１", u"（１）", u"ア", u"。",
};

// Left and Right are listed twice, so each comes up 2 times in 10 and every other key 1 time in
// 10.
constexpr int kCaretKeys[] = {SurfaceKey::kLeft, SurfaceKey::kRight, SurfaceKey::kUp,   SurfaceKey::kDown,
                              SurfaceKey::kLeft, SurfaceKey::kRight, SurfaceKey::kHome, SurfaceKey::kEnd,
                              SurfaceKey::kPageUp, SurfaceKey::kPageDown};

// The key names a replay writes and reads; a key missing here is written and read as its number.
const std::map<int, const char*>& KeyNames()
{
    static const std::map<int, const char*> names = {
        {SurfaceKey::kLeft, "Left"}, {SurfaceKey::kRight, "Right"}, {SurfaceKey::kUp, "Up"},
        {SurfaceKey::kDown, "Down"}, {SurfaceKey::kHome, "Home"},   {SurfaceKey::kEnd, "End"},
        {SurfaceKey::kPageUp, "PageUp"}, {SurfaceKey::kPageDown, "PageDown"},
    };
    return names;
}

// The step kinds with their names in a replay and how often a run takes each.
struct KIND_ROW {
    // Which step this row stands for; KindRow searches the table by it.
    StepKind kind;
    // The word a replay line starts with; StepText writes it and ParseStep looks it up.
    const char* name;
    // Relative weight: a kind's chance is its weight over the sum of all rows, which is 976 here,
    // so Command comes up about 250 times in 976 and Print 2 times.
    int weight;
};
// Order and weights decide which kinds a given seed or byte stream produces, so adding, moving or
// reweighting a row changes every seeded run.
constexpr KIND_ROW kKinds[] = {
    {StepKind::Type, "type", 150},        {StepKind::Commit, "commit", 25},
    {StepKind::Compose, "compose", 15},   {StepKind::Enter, "enter", 40},
    {StepKind::Backspace, "backspace", 40}, {StepKind::Delete, "delete", 25},
    {StepKind::Key, "key", 150},          {StepKind::Click, "click", 80},
    {StepKind::DoubleClick, "double-click", 8}, {StepKind::RightClick, "right-click", 15},
    {StepKind::Drag, "drag", 45},         {StepKind::Scroll, "scroll", 15},
    {StepKind::Wheel, "wheel", 10},       {StepKind::Command, "command", 250},
    {StepKind::PageSetup, "page-setup", 20}, {StepKind::Spacing, "spacing", 6},
    {StepKind::AnswerDisplay, "answer-display", 8}, {StepKind::NameField, "name-field", 4},
    {StepKind::Save, "save", 12},         {StepKind::SaveAs, "save-as", 6},
    {StepKind::ClickPageBreak, "click-page-break", 6}, {StepKind::EditNameField, "edit-name-field", 10},
    {StepKind::UndoRedo, "undo-redo", 10}, {StepKind::File, "file", 4},
    {StepKind::SpacingAcross, "spacing-across", 4}, {StepKind::SheetButton, "sheet-button", 4},
    {StepKind::Print, "print", 2},        {StepKind::PasteOver, "paste-over", 4},
    {StepKind::TypeBeforeNumber, "type-before-number", 5}, {StepKind::UndoRedoAll, "undo-redo-all", 3},
};

// Steps store an index into these arrays in a[0], so reordering them changes which word an index
// writes.
constexpr const char* kFileCommandNames[] = {"new", "open", "recent"};
constexpr const char* kSheetButtonNames[] = {"answer-display", "name-field", "reset"};
constexpr const char* kPasteOverNames[] = {"inline-picture", "picture", "line"};

// The index of the word among the names, or -1.
template <size_t N>
int NameIndex(const char* const (&names)[N], const std::string& word)
{
    // Linear search; a word not present gives -1, which ParseStep turns into a failed line.
    for (size_t i = 0; i < N; ++i)
        if (word == names[i])
            return static_cast<int>(i);
    return -1;
}

template <size_t N>
const char* NameAt(const char* const (&names)[N], int index)
{
    // An index out of range writes as the first name instead of failing, so StepText always has a
    // word to emit.
    return index >= 0 && index < static_cast<int>(N) ? names[index] : names[0];
}

// Null when the kind has no row; StepText then writes "?", which ParseStep will not read back.
const KIND_ROW* KindRow(StepKind kind)
{
    for (const KIND_ROW& row : kKinds)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

// Exact, case-sensitive match on the replay word; null for an unknown word.
const KIND_ROW* KindRow(const std::string& name)
{
    for (const KIND_ROW& row : kKinds)
        if (name == row.name)
            return &row;
    return nullptr;
}

// Works for any row type with a weight field, here KIND_ROW and RUNNER_COMMAND.
template <class Row>
const Row& Weighted(IStepChoices& choices, const Row* rows, size_t count)
{
    int total = 0;
    for (size_t i = 0; i < count; ++i)
        total += rows[i].weight;
    // pick lies in [0, total); each row owns a run of weight values. With weights 60, 35, 20: pick
    // 70 is not below 60, becomes 10, is below 35, and so the second row is chosen.
    int pick = static_cast<int>(choices.Below(static_cast<uint32_t>(total)));
    for (size_t i = 0; i < count; ++i) {
        if (pick < rows[i].weight)
            return rows[i];
        pick -= rows[i].weight;
    }
    // Reached only when no row took the pick, as with all weights 0, where Below(0) gives 0 and no
    // weight is above it.
    return rows[count - 1];
}

// A number in [0, count); a count of 0 or 1 gives 0.
int Choose(IStepChoices& choices, int count) { return static_cast<int>(choices.Below(static_cast<uint32_t>(count))); }

// A number in [low, high].
int Between(IStepChoices& choices, int low, int high) { return low + Choose(choices, high - low + 1); }

// Length is 1 to most pieces, each drawn evenly from the list; with most 4 a Type step carries 1
// to 4 pieces.
std::u16string PiecesText(IStepChoices& choices, std::span<const char16_t* const> pieces, int most)
{
    std::u16string text;
    const int length = 1 + Choose(choices, most);
    for (int i = 0; i < length; ++i)
        text += pieces[static_cast<size_t>(Choose(choices, static_cast<int>(pieces.size())))];
    return text;
}

// A point in the window, or for the end of a drag now and then beyond its edges.
POINT PointIn(IStepChoices& choices, SIZE client, bool mayLeave)
{
    // One drag end in four may leave the window; with the 900 by 640 client, x runs from -225 to
    // 1125 and y from -160 to 960, reaching further past the bottom than the top.
    if (mayLeave && Choose(choices, 4) == 0) {
        return POINT{Between(choices, -client.cx / 4, client.cx + client.cx / 4),
                     Between(choices, -client.cy / 4, client.cy + client.cy / 2)};
    }
    // Otherwise x is 0 to 899 and y 0 to 639 for the 900 by 640 client.
    return POINT{Choose(choices, client.cx), Choose(choices, client.cy)};
}

// The formula templates, all of them.
const std::vector<int>& TemplateIds()
{
    // Built once on first use by asking IsFormulaTemplateCommand for every id from 150 to 439.
    static const std::vector<int> ids = [] {
        std::vector<int> all;
        for (int id = 150; id < 440; ++id)
            if (IsFormulaTemplateCommand(id))
                all.push_back(id);
        return all;
    }();
    return ids;
}

// NextStep replaces this row's id with one real template id, so a step from NextStep never keeps
// -1.
constexpr int kTemplateCommand = -1;  // a row that stands for every formula template

}  // namespace

// A bound of 0 or 1 returns 0 without drawing from the engine, so such choices do not advance the
// sequence.
uint32_t SeededChoices::Below(uint32_t bound)
{
    return bound <= 1 ? 0 : static_cast<uint32_t>(m_engine() % bound);
}

// Reads one byte for each factor of 256 the bound needs. A bound of 1 reads none, 2 to 256 reads
// one, and 1000 reads two, giving b0*256+b1 modulo 1000. Past the end of the data bytes read as 0,
// while m_used still counts on.
uint32_t ByteChoices::Below(uint32_t bound)
{
    uint32_t value = 0;
    // reach is 64-bit, so shifting it past 2^32 for large bounds does not overflow.
    for (uint64_t reach = 1; reach < bound; reach <<= 8) {
        const uint8_t byte = m_used < m_size ? m_data[m_used] : 0;
        ++m_used;
        value = (value << 8) | byte;
    }
    return bound <= 1 ? 0 : value % bound;
}

// The menu commands a Command step draws from, with their menu names and weights, which sum to
// 388; Undo comes up 60 times in 388. Built once on first use.
const std::vector<RUNNER_COMMAND>& RunnerCommands()
{
    static const std::vector<RUNNER_COMMAND> commands = {
        {ViewCommand::kEditUndo, "元に戻す", 60},
        {ViewCommand::kEditRedo, "やり直し", 35},
        {ViewCommand::kEditCut, "切り取り", 20},
        {ViewCommand::kEditCopy, "コピー", 20},
        {ViewCommand::kEditPaste, "貼り付け", 30},
        {ViewCommand::kPlainTextCopy, "テキスト標準コピー", 3},
        {ViewCommand::kSelectAll, "すべて選択", 3},
        {ViewCommand::kViewZoom, "表示倍率...", 3},
        {ViewCommand::kViewLineBreaks, "改行文字", 3},
        {ViewCommand::kViewInTextAnswers, "文中解答　表示・非表示", 4},
        {ViewCommand::kNewLargeQuestion, "新規大問挿入", 8},
        {ViewCommand::kNewSmallQuestion, "新規小問挿入", 8},
        {ViewCommand::kQuestionUp, "問題を前に", 4},
        {ViewCommand::kQuestionDown, "問題を後に", 4},
        {ViewCommand::kDeleteLargeQuestion, "大問削除", 4},
        {ViewCommand::kDeleteSmallQuestion, "小問削除", 4},
        {ViewCommand::kSetPoints, "配点　設定...", 8},
        {ViewCommand::kQuestionNumberFormat, "問番号書式...", 3},
        {ViewCommand::kInsertLargeNumber, "大問番号　挿入", 4},
        {ViewCommand::kInsertSmallNumber, "小問番号　挿入", 4},
        {ViewCommand::kInsertTextBox, "テキストボックス", 5},
        {ViewCommand::kInsertPageBreak, "改ページ", 14},
        {ViewCommand::kDeletePageBreak, "改ページ削除", 8},
        {ViewCommand::kInsertImage, "画像ファイル　挿入...", 4},
        {ViewCommand::kInsertImageInline, "画像ファイル　行内挿入...", 4},
        {ViewCommand::kImageSize, "画像サイズ変更", 2},
        {ViewCommand::kInsertTable, "表組み　挿入...", 8},
        {ViewCommand::kTableFormat, "表書式...", 3},
        {ViewCommand::kMathMode, "数式　（開始・終了）", 20},
        {kTemplateCommand, "数式テンプレート", 14},
        {ViewCommand::kInTextAnswer, "文中解答　（開始・終了）", 10},
        {ViewCommand::kRemoveInTextAnswer, "文中解答解除", 4},
        {ViewCommand::kParenConvert, "（　）変換", 4},
        {ViewCommand::kFurigana, "ふりがな", 8},
        {ViewCommand::kRemoveFurigana, "ふりがな削除", 4},
        {ViewCommand::kInsertUnderlineNumber, "下線連番挿入", 4},
        {ViewCommand::kUnderlineNumberSettings, "下線連番設定...", 2},
        {ViewCommand::kRemoveUnderlineNumber, "下線連番解除", 2},
        {ViewCommand::kKuntenFrame, "訓点枠表示...", 8},
        {ViewCommand::kEraseAllMarks, "訓点　全消去", 2},
        {ViewCommand::kEraseReturnMarks, "返り点消去", 1},
        {ViewCommand::kEraseRightKana, "かな（右）消去", 1},
        {ViewCommand::kNameFieldEdit, "記名欄編集", 3},
        {ViewCommand::kFieldSize, "フィールドサイズ変更", 2},
        {ViewCommand::kFieldLeft, "左に", 1},
        {ViewCommand::kFieldRight, "右に", 1},
        {ViewCommand::kFieldDelete, "フィールド削除", 2},
        {ViewCommand::kBold, "太字", 3},
        {ViewCommand::kItalic, "斜体", 2},
        {ViewCommand::kUnderlineButton, "下線", 2},
        {ViewCommand::kTextColorFirst + 3, "文字色", 2},
        {ViewCommand::kAlignCenter, "中央寄せ", 2},
        {ViewCommand::kAlignRight, "右寄せ", 1},
        {ViewCommand::kDistribute, "均等割付", 1},
        {ViewCommand::kBullets, "箇条書き", 2},
    };
    return commands;
}

// The menu name written as a comment after a Command step; ParseStep drops it again, since Words
// stops at '#'.
const char* CommandName(int id)
{
    // Checked first, so any template id reads as the template row whatever other rows say.
    if (IsFormulaTemplateCommand(id))
        return "数式テンプレート";
    for (const RUNNER_COMMAND& command : RunnerCommands())
        if (command.id == id)
            return command.name;
    // Ids no RunnerCommands row holds but context menus show get names here.
    if (id == ViewCommand::kEditClear)
        return "クリア";
    if (id == ViewCommand::kUnderlineNumberSettingsContext)
        return "下線連番設定...";
    if (id == ViewCommand::kFormatFont)
        return "フォント...";
    // Ids in this range not matched above share one name; the range's two ends already returned
    // their own names from the table.
    if (id >= ViewCommand::kEraseRightKana && id <= ViewCommand::kEraseAllMarks)
        return "訓点消去";
    // An empty name makes StepText write no comment.
    return "";
}

// The command ids a context menu shows, in menu order. A menu id not listed gives an empty list.
// Both lists are static, so the reference stays valid after the call.
const std::vector<int>& ContextMenuCommands(int menuId)
{
    using namespace ViewCommand;
    static const std::map<int, std::vector<int>> menus = {
        {ContextMenu::kParagraph,
         {kEditCut, kEditCopy, kEditPaste, kQuestionUp, kQuestionDown, kFieldSize, kImageSize, kRemoveInTextAnswer,
          kInsertUnderlineNumber, kUnderlineNumberSettingsContext, kRemoveUnderlineNumber, kFurigana,
          kRemoveFurigana}},
        {ContextMenu::kFloatingFrame, {kEditCut, kEditCopy, kEditPaste, kFieldLeft, kFieldRight, kImageSize}},
        {ContextMenu::kTextBox, {kEditCut, kEditCopy, kEditPaste, kFieldDelete}},
        {ContextMenu::kNameField, {kNameFieldEdit}},
        {ContextMenu::kPageBreak, {kDeletePageBreak}},
        {ContextMenu::kKanbunCell,
         {kEditCut, kEditCopy, kEditPaste, kKuntenFrame, kEraseRightKana, kEraseLeftKana, kEraseKanaAndReturnMarks,
          kErasePunctuation, kEraseReturnMarks, kEraseBrackets, kEraseAllMarks, kInsertUnderlineNumber,
          kUnderlineNumberSettingsContext, kRemoveUnderlineNumber}},
    };
    static const std::vector<int> none;
    const auto found = menus.find(menuId);
    return found != menus.end() ? found->second : none;
}

// Draws the kind, then that kind's arguments in a fixed order. The number of draws depends on the
// kind, so with byte input the bytes a step uses vary, and any change to the draw order changes
// every later step of the same seed. Argument slots a kind does not draw are not set here.
STEP NextStep(IStepChoices& choices, SIZE client)
{
    STEP step;
    step.kind = Weighted(choices, kKinds, std::size(kKinds)).kind;
    auto& a = step.args;
    switch (step.kind) {
    case StepKind::Type:
        step.text = PiecesText(choices, kTypedPieces, 4);
        break;
    case StepKind::Commit:
        step.text = PiecesText(choices, kCommittedPieces, 2);
        break;
    case StepKind::Compose:
        step.text = PiecesText(choices, kCommittedPieces, 2);
        // Three compositions in four commit (1) and one cancels (0), written as "commit" or
        // "cancel".
        a[0] = Choose(choices, 4) != 0 ? 1 : 0;
        break;
    case StepKind::Enter:
    case StepKind::Backspace:
    case StepKind::Delete:
    case StepKind::Save:
        break;
    case StepKind::Key:
        a[0] = kCaretKeys[Choose(choices, static_cast<int>(std::size(kCaretKeys)))];
        // One key press in four holds Shift.
        a[1] = Choose(choices, 4) == 0 ? 1 : 0;
        break;
    case StepKind::Click:
    case StepKind::DoubleClick:
    case StepKind::RightClick: {
        const POINT p = PointIn(choices, client, false);
        a[0] = p.x;
        a[1] = p.y;
        if (step.kind == StepKind::Click)
            a[2] = Choose(choices, 6) == 0 ? 1 : 0;
        else if (step.kind == StepKind::RightClick)
            a[2] = Choose(choices, 16);
        break;
    }
    case StepKind::Drag: {
        const POINT from = PointIn(choices, client, false);
        const POINT to = PointIn(choices, client, true);
        // The start stays inside the window; only the end may leave it.
        a[0] = from.x, a[1] = from.y, a[2] = to.x, a[3] = to.y;
        break;
    }
    case StepKind::Scroll:
        // One scroll in five is horizontal; a[1] is drawn from 0 to 3.
        a[0] = Choose(choices, 5) == 0 ? 1 : 0;
        a[1] = Choose(choices, 4);
        break;
    case StepKind::Wheel: {
        // 120 is one standard wheel notch, so these are one and three notches either way and a
        // third of a notch.
        constexpr int kDeltas[] = {120, -120, 360, -360, 40};
        a[0] = kDeltas[Choose(choices, static_cast<int>(std::size(kDeltas)))];
        break;
    }
    case StepKind::Command: {
        const std::vector<RUNNER_COMMAND>& commands = RunnerCommands();
        a[0] = Weighted(choices, commands.data(), commands.size()).id;
        // The template row's weight of 14 is spread evenly over all template ids.
        if (a[0] == kTemplateCommand)
            a[0] = TemplateIds()[static_cast<size_t>(Choose(choices, static_cast<int>(TemplateIds().size())))];
        // A number from 0 to 999, written after "answer".
        a[1] = Choose(choices, 1000);
        break;
    }
    case StepKind::PageSetup: {
        using namespace PageSetupArg;
        // The start page slot is 0 or 2.
        a[kStartPage] = Choose(choices, 2) * 2;
        a[kLayout] = Choose(choices, 4);
        a[kColumns] = Choose(choices, 3) == 0 ? 1 : 0;
        // Three times in four the paper slot is 0; otherwise 1 or 2.
        a[kPaper] = Choose(choices, 4) == 0 ? Between(choices, 1, 2) : 0;
        a[kLandscape] = Choose(choices, 6) == 0 ? 1 : 0;
        // -1 is listed twice, so it comes up 2 times in 5 for lines and 2 times in 4 for
        // characters.
        constexpr int kLines[] = {-1, -1, 0, 400, 1000};
        constexpr int kChars[] = {-1, -1, 0, 100};
        a[kLineSpacing] = kLines[Choose(choices, static_cast<int>(std::size(kLines)))];
        a[kCharSpacing] = kChars[Choose(choices, static_cast<int>(std::size(kChars)))];
        // One page setup in eight ends in IDCANCEL.
        a[kResult] = Choose(choices, 8) == 0 ? IDCANCEL : IDOK;
        break;
    }
    case StepKind::Spacing: {
        a[0] = Choose(choices, 2);
        constexpr int kValues[] = {0, 50, 100, 300};
        a[1] = kValues[Choose(choices, static_cast<int>(std::size(kValues)))];
        // One spacing step in six cancels (0); otherwise it confirms (1).
        a[2] = Choose(choices, 6) == 0 ? 0 : 1;
        break;
    }
    case StepKind::AnswerDisplay:
    case StepKind::NameField:
        a[0] = Choose(choices, 1000);
        break;
    case StepKind::SaveAs:
        // 4 one time in three, else 1; StepText writes 4 as "plain" and any other value as
        // "package".
        a[0] = Choose(choices, 3) == 0 ? 4 : 1;
        break;
    case StepKind::ClickPageBreak:
    case StepKind::EditNameField:
        // A number from 0 to 7.
        a[0] = Choose(choices, 8);
        break;
    case StepKind::UndoRedo:
        // 1 to 3.
        a[0] = Between(choices, 1, 3);
        break;
    case StepKind::File:
        a[0] = Choose(choices, static_cast<int>(std::size(kFileCommandNames)));
        a[1] = Choose(choices, 1000);
        break;
    case StepKind::SpacingAcross: {
        // a[0] is 1 to 4; one time in three the step is for lines, else characters.
        a[0] = Between(choices, 1, 4);
        a[1] = Choose(choices, 3) == 0 ? 1 : 0;
        constexpr int kValues[] = {0, 100, 264, 326, 500};
        a[2] = kValues[Choose(choices, static_cast<int>(std::size(kValues)))];
        break;
    }
    case StepKind::SheetButton:
        a[0] = Choose(choices, static_cast<int>(std::size(kSheetButtonNames)));
        // One sheet-button step in four cancels (0).
        a[1] = Choose(choices, 4) == 0 ? 0 : 1;
        a[2] = Choose(choices, 1000);
        break;
    case StepKind::Print:
    case StepKind::UndoRedoAll: break;
    case StepKind::PasteOver: a[0] = Choose(choices, static_cast<int>(std::size(kPasteOverNames))); break;
    case StepKind::TypeBeforeNumber:
        a[0] = Choose(choices, 8);
        step.text = PiecesText(choices, kTypedPieces, 3);
        break;
    }
    return step;
}

// A negative count gives an empty list.
std::vector<STEP> SeededSteps(uint64_t seed, int count, SIZE client)
{
    SeededChoices choices(seed);
    std::vector<STEP> steps;
    steps.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        steps.push_back(NextStep(choices, client));
    return steps;
}

// Draws whole steps until the bytes run out or limit steps are made, so the last step may read
// zero bytes past the end.
std::vector<STEP> StepsFromBytes(const uint8_t* data, size_t size, int limit, SIZE client)
{
    ByteChoices choices(data, size);
    std::vector<STEP> steps;
    while (!choices.Exhausted() && static_cast<int>(steps.size()) < limit)
        steps.push_back(NextStep(choices, client));
    return steps;
}

// ---------------------------------------------------------------------------------------------
// Replays as text

namespace {

// Escapes only '"' and '\\' with a backslash: a"b becomes "a\"b". Words undoes this.
std::string Quoted(const std::u16string& text)
{
    std::string out = "\"";
    for (char c : Utf16ToUtf8(text)) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The words of a line up to a comment ('#' outside quotes); a quoted word loses its quotes and
// escapes.
std::vector<std::string> Words(const std::string& line)
{
    // Splits on spaces and tabs. For example type "a b" # x gives the words type and a b.
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        if (line[i] == '#')
            break;
        std::string word;
        if (line[i] == '"') {
            // Inside quotes a backslash keeps the next byte as is, and '#' does not start a
            // comment.
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size())
                    ++i;
                word += line[i];
            }
            // Steps past the closing quote; an unclosed quote runs to the line's end and ends the
            // loop.
            ++i;
        } else {
            // An unquoted word runs to the next blank, so a quote inside it stays part of the
            // word.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                word += line[i++];
        }
        words.push_back(word);
    }
    return words;
}

// Base-10 integer with nothing after it: "12x" and "" both fail, leaving *value unchanged.
bool ToInt(const std::string& word, int* value)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    const long parsed = std::strtol(word.c_str(), &end, 10);
    if (*end != '\0')
        return false;
    *value = static_cast<int>(parsed);
    return true;
}

// "name value" pairs after the first words, in any order.
bool NamedInts(const std::vector<std::string>& words, size_t from, const std::map<std::string, int>& names,
               std::array<int, 8>& args)
{
    // Each name must be one of the map's words and each value an integer; a repeated name takes
    // its last value, and names left out keep what args held.
    for (size_t i = from; i + 1 < words.size(); i += 2) {
        const auto found = names.find(words[i]);
        if (found == names.end() || !ToInt(words[i + 1], &args[static_cast<size_t>(found->second)]))
            return false;
    }
    // An odd count of words means a name without a value: page 0 layout fails.
    return (words.size() - from) % 2 == 0;
}

// The same words StepText writes for page setup from its own map; the two must agree for replays
// to parse.
const std::map<std::string, int>& PageSetupNames()
{
    using namespace PageSetupArg;
    static const std::map<std::string, int> names = {
        {"page", kStartPage}, {"layout", kLayout},    {"columns", kColumns},   {"paper", kPaper},
        {"landscape", kLandscape}, {"line", kLineSpacing}, {"char", kCharSpacing}, {"result", kResult},
    };
    return names;
}

}  // namespace

// One replay line for a step; for steps NextStep makes, ParseStep reads the line back to the same
// kind and arguments.
std::string StepText(const STEP& step)
{
    const KIND_ROW* row = KindRow(step.kind);
    std::string text = row != nullptr ? row->name : "?";
    const auto& a = step.args;
    auto add = [&text](int value) { text += " " + std::to_string(value); };
    switch (step.kind) {
    case StepKind::Type:
    case StepKind::Commit: text += " " + Quoted(step.text); break;
    case StepKind::Compose: text += " " + Quoted(step.text) + (a[0] != 0 ? " commit" : " cancel"); break;
    case StepKind::Enter:
    case StepKind::Backspace:
    case StepKind::Delete:
    case StepKind::Save: break;
    case StepKind::Key: {
        const auto found = KeyNames().find(a[0]);
        // A key not in KeyNames is written as its number, which ParseStep reads back.
        text += " " + (found != KeyNames().end() ? std::string(found->second) : std::to_string(a[0]));
        if (a[1] != 0)
            text += " shift";
        break;
    }
    case StepKind::Click:
        add(a[0]), add(a[1]);
        if (a[2] != 0)
            text += " shift";
        break;
    case StepKind::DoubleClick: add(a[0]), add(a[1]); break;
    case StepKind::RightClick:
        add(a[0]), add(a[1]);
        text += " item";
        add(a[2]);
        break;
    case StepKind::Drag:
        add(a[0]), add(a[1]);
        text += " to";
        add(a[2]), add(a[3]);
        break;
    case StepKind::Scroll:
        text += a[0] != 0 ? " horizontal" : " vertical";
        add(a[1]);
        break;
    case StepKind::Wheel: add(a[0]); break;
    case StepKind::Command:
        add(a[0]);
        text += " answer";
        add(a[1]);
        if (const char* name = CommandName(a[0]); name[0] != '\0')
            text += std::string("  # ") + name;
        break;
    case StepKind::PageSetup: {
        using namespace PageSetupArg;
        // Keyed by slot index, so the pairs come out in slot order; the parser takes them in any
        // order.
        for (const auto& [index, name] : std::map<int, std::string>{
                 {kStartPage, "page"}, {kLayout, "layout"}, {kColumns, "columns"}, {kPaper, "paper"},
                 {kLandscape, "landscape"}, {kLineSpacing, "line"}, {kCharSpacing, "char"}, {kResult, "result"}}) {
            text += " " + name;
            add(a[static_cast<size_t>(index)]);
        }
        break;
    }
    case StepKind::Spacing:
        text += a[0] != 0 ? " line" : " char";
        add(a[1]);
        text += a[2] != 0 ? " ok" : " cancel";
        break;
    case StepKind::AnswerDisplay:
    case StepKind::NameField:
        text += " answer";
        add(a[0]);
        break;
    case StepKind::SaveAs: text += a[0] == 4 ? " plain" : " package"; break;
    case StepKind::ClickPageBreak:
    case StepKind::EditNameField:
    case StepKind::UndoRedo: add(a[0]); break;
    case StepKind::File:
        text += " ";
        // An out-of-range index is written as "new".
        text += a[0] >= 0 && a[0] < static_cast<int>(std::size(kFileCommandNames)) ? kFileCommandNames[a[0]] : "new";
        text += " answer";
        add(a[1]);
        break;
    case StepKind::SpacingAcross:
        add(a[0]);
        text += a[1] != 0 ? " line" : " char";
        add(a[2]);
        break;
    case StepKind::SheetButton:
        text += std::string(" ") + NameAt(kSheetButtonNames, a[0]) + (a[1] != 0 ? " ok" : " cancel") + " answer";
        add(a[2]);
        break;
    case StepKind::Print:
    case StepKind::UndoRedoAll: break;
    case StepKind::PasteOver: text += std::string(" ") + NameAt(kPasteOverNames, a[0]); break;
    case StepKind::TypeBeforeNumber:
        add(a[0]);
        text += " " + Quoted(step.text);
        break;
    }
    return text;
}

// Null for an empty line, an unknown kind word or arguments that do not parse. Words after those a
// kind reads are ignored.
std::optional<STEP> ParseStep(const std::string& line)
{
    std::vector<std::string> words = Words(line);
    if (words.empty())
        return std::nullopt;
    const KIND_ROW* row = KindRow(words[0]);
    if (row == nullptr)
        return std::nullopt;
    STEP step;
    step.kind = row->kind;
    auto& a = step.args;
    auto ints = [&](size_t from, std::initializer_list<int> slots) {
        size_t word = from;
        for (int slot : slots) {
            if (word >= words.size() || !ToInt(words[word++], &a[static_cast<size_t>(slot)]))
                return false;
        }
        return true;
    };
    auto has = [&words](size_t index, const char* word) { return index < words.size() && words[index] == word; };
    bool ok = true;
    switch (step.kind) {
    case StepKind::Type:
    case StepKind::Commit:
    case StepKind::Compose:
        ok = words.size() >= 2;
        if (ok)
            step.text = Utf8ToUtf16(words[1]);
        if (step.kind == StepKind::Compose)
            a[0] = has(2, "commit") ? 1 : 0;
        break;
    case StepKind::Enter:
    case StepKind::Backspace:
    case StepKind::Delete:
    case StepKind::Save: break;
    case StepKind::Key: {
        ok = words.size() >= 2;
        if (!ok)
            break;
        // 0 marks that no key name matched, and then the word must be a number.
        a[0] = 0;
        for (const auto& [key, name] : KeyNames())
            if (words[1] == name)
                a[0] = key;
        if (a[0] == 0)
            ok = ToInt(words[1], &a[0]);
        // Any third word other than "shift" means no Shift.
        a[1] = has(2, "shift") ? 1 : 0;
        break;
    }
    case StepKind::Click:
        ok = ints(1, {0, 1});
        a[2] = has(3, "shift") ? 1 : 0;
        break;
    case StepKind::DoubleClick: ok = ints(1, {0, 1}); break;
    case StepKind::RightClick: ok = ints(1, {0, 1}) && has(3, "item") && ints(4, {2}); break;
    case StepKind::Drag: ok = ints(1, {0, 1}) && has(3, "to") && ints(4, {2, 3}); break;
    case StepKind::Scroll:
        a[0] = has(1, "horizontal") ? 1 : 0;
        ok = ints(2, {1});
        break;
    case StepKind::Wheel: ok = ints(1, {0}); break;
    // The answer part may be left out, and then a[1] is not set here.
    case StepKind::Command: ok = ints(1, {0}) && (!has(2, "answer") || ints(3, {1})); break;
    case StepKind::PageSetup: ok = NamedInts(words, 1, PageSetupNames(), a); break;
    case StepKind::Spacing:
        a[0] = has(1, "line") ? 1 : 0;
        ok = ints(2, {1});
        // Anything but "cancel" counts as ok.
        a[2] = has(3, "cancel") ? 0 : 1;
        break;
    case StepKind::AnswerDisplay:
    case StepKind::NameField: ok = has(1, "answer") && ints(2, {0}); break;
    // Anything but "plain", or no word at all, gives 1.
    case StepKind::SaveAs: a[0] = has(1, "plain") ? 4 : 1; break;
    case StepKind::ClickPageBreak:
    case StepKind::EditNameField:
    case StepKind::UndoRedo: ok = ints(1, {0}); break;
    case StepKind::File: {
        // Fails unless the second word names one of the file commands and an answer number follows
        // it.
        ok = false;
        for (int i = 0; i < static_cast<int>(std::size(kFileCommandNames)); ++i) {
            if (has(1, kFileCommandNames[i])) {
                a[0] = i;
                ok = has(2, "answer") && ints(3, {1});
            }
        }
        break;
    }
    case StepKind::SpacingAcross:
        // The second word must be "char" or "line"; only "line" sets a[1].
        ok = ints(1, {0}) && (has(2, "char") || has(2, "line")) && ints(3, {2});
        a[1] = has(2, "line") ? 1 : 0;
        break;
    case StepKind::SheetButton:
        a[0] = words.size() > 1 ? NameIndex(kSheetButtonNames, words[1]) : -1;
        a[1] = has(2, "ok") ? 1 : 0;
        // The sheet button must be named, followed by "ok" or "cancel", "answer" and a number.
        ok = a[0] >= 0 && (has(2, "ok") || has(2, "cancel")) && has(3, "answer") && ints(4, {2});
        break;
    case StepKind::Print:
    case StepKind::UndoRedoAll: break;
    case StepKind::PasteOver:
        a[0] = words.size() > 1 ? NameIndex(kPasteOverNames, words[1]) : -1;
        ok = a[0] >= 0;
        break;
    case StepKind::TypeBeforeNumber:
        // The number comes before the text, the reverse of Type.
        ok = ints(1, {0}) && words.size() >= 3;
        if (ok)
            step.text = Utf8ToUtf16(words[2]);
        break;
    }
    if (!ok)
        return std::nullopt;
    return step;
}

// Each step on its own line, each line ending in a newline.
std::string ReplayText(const std::vector<STEP>& steps)
{
    std::string text;
    for (const STEP& step : steps)
        text += StepText(step) + "\n";
    return text;
}

// Appends to *steps without clearing it. At the first line that does not parse it stops, stores
// that line in *badLine when given and returns false, keeping the steps parsed before it.
bool ParseReplay(const std::string& text, std::vector<STEP>* steps, std::string* badLine)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Blank lines and lines whose first non-blank is '#' are skipped; leading blanks are cut
        // before parsing.
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        std::optional<STEP> step = ParseStep(line.substr(start));
        if (!step) {
            if (badLine != nullptr)
                *badLine = line;
            return false;
        }
        steps->push_back(*step);
    }
    return true;
}
