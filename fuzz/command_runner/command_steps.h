// The steps of the editor's random command runs: what a teacher does in the editing view (keys,
// text, the input method, the mouse, menu commands, the document's dialogs, saves), each with
// every choice it needs written into it, so that a list of steps replays the same way on every
// run. Steps are drawn from a source of choices (a seeded generator, or a fuzzer's bytes) and
// written as text, one line each, which reads back into the same steps.
#pragma once

#include "platform/win_types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

enum class StepKind : uint8_t {
    Type,           // text typed key by key, one UTF-16 unit at a time as the window forwards it
    Commit,         // text the input method commits at once
    Compose,        // a composition shown (pre-edit, repainted), then committed (arg 0 = 1) or dropped
    Enter,
    Backspace,
    Delete,
    Key,            // a caret key (arg 0, its virtual key), with Shift (arg 1 = 1)
    Click,          // a press and release at (x, y), with Shift (arg 2 = 1)
    DoubleClick,    // at (x, y)
    RightClick,     // at (x, y); the context menu's item arg 2 (modulo its length) is chosen
    Drag,           // a press at (x, y), moves and a release at (x2, y2), which may lie outside
    Scroll,         // a scroll bar (arg 0: 0 vertical, 1 horizontal) request (arg 1)
    Wheel,          // the wheel turned by arg 0
    Command,        // a view command (arg 0) with the answer (arg 1) its dialogs and boxes get
    PageSetup,      // the page-setup sheet (below)
    Spacing,        // character (arg 0 = 0) or line spacing (1) set to arg 1, OK (arg 2 = 1)
    AnswerDisplay,  // the answer display, every row set from the answer (arg 0)
    NameField,      // the name-field dialog, the pages' flags set from the answer (arg 0)
    Save,           // 上書き保存
    SaveAs,         // 名前を付けて保存 as a package (arg 0 = 1) or a plain print file (4)
    ClickPageBreak, // a click on the line of a shown page break (arg 0, modulo their count)
    EditNameField,  // a double click on a shown name field (arg 0, modulo their count)
    UndoRedo,       // 元に戻す arg 0 times, then やり直し as often
    File,           // 新規作成, 開く or a recent paper (arg 0, FileCommand), the save question
                    // answered from the answer (arg 1)
    SpacingAcross,  // 元に戻す arg 0 times, 文字間隔 (arg 1 = 0) or 行間隔 (1) set to arg 2 with OK,
                    // then やり直し as often
    SheetButton,    // 別紙解答...: a button of the answer-sheet page (arg 0, SheetButtonArg), its
                    // dialog answered from the answer (arg 2), then the sheet's OK (arg 1 = 1) or
                    // Cancel
    Print,          // 印刷... into a PDF file, every page
    PasteOver,      // a line holding a picture or an object pasted over itself (arg 0, PasteOverArg):
                    // Home, Shift+End, コピー, 貼り付け
    TypeBeforeNumber,  // text typed before a shown question number (arg 0, modulo their count)
    UndoRedoAll,    // 元に戻す until nothing is left to take back, then やり直し as often
};

// The buttons of the page-setup sheet's answer-sheet page.
namespace SheetButtonArg {
constexpr int kAnswerDisplay = 0;  // 解答・解説　表示・非表示...
constexpr int kNameField = 1;      // 記名欄...
constexpr int kResetSizes = 2;     // フィールドサイズのリセット
}  // namespace SheetButtonArg

// What the line pasted over holds besides what it held.
namespace PasteOverArg {
constexpr int kInlinePicture = 0;  // a picture inserted in the line first (画像ファイル　行内挿入...)
constexpr int kFramedPicture = 1;  // a picture inserted in a frame first (画像ファイル　挿入...)
constexpr int kAsItIs = 2;         // the line as it is, an object or picture it holds included
}  // namespace PasteOverArg

// What a file step does, and the paper it opens.
namespace FileCommand {
constexpr int kNew = 0;     // 新規作成
constexpr int kOpen = 1;    // 開く: the paper the run started on, as last saved (a new paper's
                            // run: the paper saved last)
constexpr int kRecent = 2;  // the paper saved last, or the one the run started on
}  // namespace FileCommand

// The page-setup step's arguments, in their order.
namespace PageSetupArg {
constexpr int kStartPage = 0;  // 0 the paper's page, 2 the answer sheet's
constexpr int kLayout = 1;     // the answer-sheet pattern, 0 none, 1 to 3
constexpr int kColumns = 2;    // 0 one column, 1 two
constexpr int kPaper = 3;      // 0 A4, 1 B4, 2 B5
constexpr int kLandscape = 4;
constexpr int kLineSpacing = 5;  // 1/100 mm, as the sheet holds it (doubled)
constexpr int kCharSpacing = 6;
constexpr int kResult = 7;     // IDOK or IDCANCEL
}  // namespace PageSetupArg

struct STEP {
    StepKind kind = StepKind::Enter;
    std::array<int, 8> args{};
    std::u16string text;
    friend bool operator==(const STEP&, const STEP&) = default;
};

// Where the choices of a run come from: each call is a number below the bound (bound > 0).
class IStepChoices {
public:
    virtual ~IStepChoices() = default;
    virtual uint32_t Below(uint32_t bound) = 0;
    // No more choices: the run has its steps (a fuzzer's bytes are used up).
    virtual bool Exhausted() const = 0;
};

// A generator seeded with the run's seed: the same seed gives the same steps everywhere.
class SeededChoices : public IStepChoices {
public:
    explicit SeededChoices(uint64_t seed) : m_engine(seed) {}
    uint32_t Below(uint32_t bound) override;
    bool Exhausted() const override { return false; }

private:
    std::mt19937_64 m_engine;
};

// A fuzzer's bytes: each choice reads as many bytes as its bound needs; once they are used up,
// every choice is 0 and the source says it is exhausted.
class ByteChoices : public IStepChoices {
public:
    ByteChoices(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint32_t Below(uint32_t bound) override;
    bool Exhausted() const override { return m_used >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_used = 0;
};

// The next step a teacher's hour might hold, its points inside or around a window of the size
// given (client pixels).
STEP NextStep(IStepChoices& choices, SIZE client);
// The steps of a seeded run.
std::vector<STEP> SeededSteps(uint64_t seed, int count, SIZE client);
// The steps a fuzzer's bytes make, at most `limit`.
std::vector<STEP> StepsFromBytes(const uint8_t* data, size_t size, int limit, SIZE client);

// One line of a replay, and back; nullopt for a line that is no step. Blank lines and lines
// starting with '#' are none.
std::string StepText(const STEP& step);
std::optional<STEP> ParseStep(const std::string& line);
// A whole replay: one step a line, numbered in comments when `numbered`.
std::string ReplayText(const std::vector<STEP>& steps);
// The steps of a replay; false, with the line, when one line cannot be read.
bool ParseReplay(const std::string& text, std::vector<STEP>* steps, std::string* badLine = nullptr);

// The view commands the runs choose from, with their menu texts for the replays.
struct RUNNER_COMMAND {
    int id;
    const char* name;
    int weight;
};
const std::vector<RUNNER_COMMAND>& RunnerCommands();
// The menu text of a command id; "" when the runs do not know it.
const char* CommandName(int id);
// The command ids of the view's context menu (menu resource id); empty for an unknown menu.
const std::vector<int>& ContextMenuCommands(int menuId);
