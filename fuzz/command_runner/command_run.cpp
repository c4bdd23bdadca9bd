/*
 * Drives one editor view through a run of fuzz steps on a copy of a paper kept in a temporary
 * folder, then checks after every step that the paper and the view still keep their rules.
 * CommandRun hands each step to its State: Execute seeds the step's answers, installs the dialog
 * runners the step needs, and calls Drive or one of the self-checking steps (Save, Print,
 * UndoAllRedoAll). It then runs the idle turns, paints, and runs CheckRules, followed by the key,
 * typing and layout checks. The State constructor swaps the process-wide shell handler and dialog
 * runners for its own, and the destructor puts the former ones back. RunSteps, FailsTheSameWay and
 * ShortestReplay build on whole runs: a failing run is replayed on ever shorter step lists, and
 * the result is written as text by ReportText.
 */
#include "fuzz/command_runner/command_run.h"

#include "fuzz/command_runner/caret_key_rules.h"
#include "fuzz/command_runner/fresh_layout.h"
#include "fuzz/command_runner/paper_tree.h"
#include "fuzz/command_runner/printed_name_fields.h"
#include "fuzz/command_runner/shortest_replay.h"
#include "tests/support/document_for_view.h"

#include "dialogs/answer_display_dialog.h"
#include "dialogs/dialog_template.h"
#include "dialogs/kunten_dialog.h"
#include "dialogs/kunten_session.h"
#include "dialogs/name_field_dialog.h"
#include "dialogs/page_setup_sheet.h"
#include "dialogs/spacing_dialogs.h"
#include "editor/answer_visibility.h"
#include "editor/document_commands.h"
#include "editor/name_field_command.h"
#include "editor/print_file_access.h"
#include "editor/sorel_doc.h"
#include "math/problem_editor_start.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"
#include "nodes/edit_print.h"
#include "nodes/edit_sentence.h"
#include "nodes/first_line_layout.h"
#include "nodes/pagination.h"
#include "nodes/undo.h"
#include "nodes/undo_history.h"
#include "platform/fonts.h"
#include "platform/gdi_qt.h"
#include "platform/shell.h"
#include "platform/utf8.h"
#include "surface/edit_surface.h"
#include "view/edit_view_controller.h"
#include "view/render_settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string_view>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

// Pictures the file dialog of 画像ファイル chooses from.
constexpr const char* kPictures[] = {"tests/data/printfile/inline-01.png", "tests/data/printfile/inline-02.png"};

// The source tree's root as the build defines it. Paper names in reports are relative to it, and
// picture paths given to the file dialog are joined to it.
std::string SourceFolder() { return QN_SOURCE_DIR; }

// The window around the view: its client, the program's screen context to measure on, the
// context menu it pops up, the commands posted to it and its idle turn.
class RunnerHost : public IEditViewHost {
public:
    // The measuring context is created once per host and owned by it, so every measurement in a
    // run uses the same screen context.
    RunnerHost() : m_measuring(CreateQtScreenDC()) {}
    // A fixed client size; PaintWhole paints exactly this rectangle.
    SIZE GetClientSize() const override { return kRunnerClient; }
    CDC* GetMeasuringDC() override { return m_measuring.get(); }
    // Invalidation is ignored because the runner paints the whole client itself after every event.
    void Invalidate(const RECT*) override {}
    // Drive sets this to 0 before each step, so a right-click step sees only the menu that its own
    // press popped up.
    void PopupMenu(int menuId, POINT) override { poppedMenu = menuId; }
    // Posted commands queue here until Drive or AfterEvent runs them, at most eight per event, and
    // then clears the queue.
    void PostCommand(int id) override { posted.push_back(id); }
    // Set by the view and cleared by RunIdleTurns before each OnIdle, so the view can ask again
    // during that turn.
    void RequestIdleWork() override { idleRequested = true; }

    int poppedMenu = 0;
    std::vector<int> posted;
    bool idleRequested = false;

private:
    std::unique_ptr<CDC> m_measuring;
};

// The choices a step's dialogs and boxes make, drawn from the step's answer.
class Answers {
public:
    // The same answer always gives the same sequence of choices, so a replayed step answers its
    // dialogs exactly as the first run did. The product is taken in unsigned 32-bit arithmetic and
    // wraps.
    void Start(int answer) { m_engine.seed(static_cast<uint32_t>(answer) * 2654435761u + 1); }
    // A bound of 0 or 1 returns 0 without drawing from the engine, so it does not shift the later
    // choices. For example, Below(6) draws once and yields 0 through 5.
    int Below(int bound) { return bound <= 1 ? 0 : static_cast<int>(m_engine() % static_cast<uint32_t>(bound)); }
    // True when the draw hits 0, about one time in n; OneIn(1) is always true and draws nothing.
    bool OneIn(int n) { return Below(n) == 0; }
    template <class T, size_t N>
    T OneOf(const T (&values)[N])
    {
        // Repeated values weigh the draw: in {50, 75, 100, 100, 150, 200}, 100 is picked twice as
        // often as each of the others.
        return values[Below(static_cast<int>(N))];
    }

private:
    // Execute calls Start before every step, so no dialog answer depends on what earlier steps
    // drew.
    std::mt19937 m_engine;
};

// The view's dialogs answered with valid choices.
class RunnerDialogs : public IFormattingDialogs, public ITableDialogs, public IQuestionDialogs, public IKuntenFrame {
public:
    // The Answers object is owned by State and declared before this one, so it is constructed
    // first and outlives it.
    explicit RunnerDialogs(Answers& answers) : m_answers(answers) {}

    // The zoom is written even when the dialog is cancelled; the answer is a refusal about one
    // time in five.
    bool AskZoom(int* percent) override
    {
        *percent = m_answers.OneOf({50, 75, 100, 100, 150, 200});
        return !m_answers.OneIn(5);
    }
    // The font sheet is always refused, leaving its values untouched.
    bool EditFontSheet(FONT_SHEET_VALUES*) override { return false; }
    // About one time in five the dialog is cancelled before any value is written; otherwise a kind
    // in 0..5 and a state in 0..7 are chosen.
    int EditUnderlineNumbers(UNDERLINE_NUMBER_VALUES* values) override
    {
        if (m_answers.OneIn(5))
            return IDCANCEL;
        values->kindIndex = m_answers.Below(6);
        values->underlineState = m_answers.Below(8);
        return IDOK;
    }
    // Rows and columns each range over 1..3; about one time in six the size is refused after being
    // written.
    bool AskMatrixSize(int* rows, int* columns) override
    {
        *rows = 1 + m_answers.Below(3);
        *columns = 1 + m_answers.Below(3);
        return !m_answers.OneIn(6);
    }
    // Tables get 1..3 rows and 1..4 columns.
    bool AskTableSize(int* rows, int* columns) override
    {
        *rows = 1 + m_answers.Below(3);
        *columns = 1 + m_answers.Below(4);
        return !m_answers.OneIn(6);
    }
    // A frame of 0 or 1 and a width of 1..3; about one in five is a refusal.
    bool AskTableFormat(int* frame, int* width) override
    {
        *frame = m_answers.Below(2);
        *width = 1 + m_answers.Below(3);
        return !m_answers.OneIn(5);
    }
    // Both number styles are drawn from 0..15.
    bool AskQuestionNumberFormat(QUESTION_NUMBER_FORMAT* format) override
    {
        format->majorStyle = m_answers.Below(16);
        format->minorStyle = m_answers.Below(16);
        return !m_answers.OneIn(5);
    }
    // About one time in six the dialog is refused with its values untouched. Otherwise each row is
    // left as it stood half the time.
    bool AskPoints(POINTS_DIALOG_VALUES* values) override
    {
        if (m_answers.OneIn(6))
            return false;
        values->bracketStyle = m_answers.Below(2);
        values->showPoints = m_answers.Below(3) != 0 ? 1 : 0;
        for (HAITEN_ROW& row : values->rows) {
            if (m_answers.OneIn(2))
                continue;
            row.form = 1 + m_answers.Below(4);
            row.shown = m_answers.Below(3) != 0 ? 1 : 0;
            row.perItem = m_answers.OneOf({0, 0, 1, 2, 5, 10});
            row.count = 1 + m_answers.Below(3);
            // The total usually agrees with the row: perItem 5 and count 2 give 10. One time in
            // three it is taken from {0, 3, 20} instead, so the dialog also meets totals that do
            // not match.
            row.total = m_answers.OneIn(3) ? m_answers.OneOf({0, 3, 20}) : row.perItem * row.count;
        }
        return true;
    }
    // The reading-mark dialog: a few marks chosen from its lists, now and then on the next or
    // the previous cell, then closed or cancelled.
    void RunKuntenFrame(KUNTEN_FRAME_RUN& run) override
    {
        // The session works on the run's cell, display map and palette state, and it receives the
        // caller's undo and after-step callbacks unchanged.
        CKuntenSession session(run.cell, run.displayMap, run.baseHeight, run.paletteShown, run.pushUndo, run.afterStep);
        session.renderOptions = ProblemEditorRenderOptions();
        // Quitting the session asks for nothing further from the runner.
        session.passQuitOn = [] {};
        // When the session does not begin, the run's cell and palette state are left as they were.
        if (!session.Begin(nullptr))
            return;
        CKuntenDlg& dialog = *session.Dialog();
        constexpr int kLists[] = {CKuntenDlg::kReturnMarkList, CKuntenDlg::kPunctuationList,
                                  CKuntenDlg::kLeadBracketList, CKuntenDlg::kTrailBracketList,
                                  CKuntenDlg::kHyphenReturnMarkList};
        // Between 1 and 4 marks; the loop also stops as soon as the session ends by itself.
        const int marks = 1 + m_answers.Below(4);
        for (int i = 0; i < marks && session.IsRunning(); ++i) {
            const int listId = m_answers.OneOf(kLists);
            // The drawn list may be missing, hidden or empty. Then no mark is chosen, and the
            // session still takes its step.
            if (CKuntenCombo* list = dialog.List(listId); list != nullptr && list->isVisible() && list->count() > 0) {
                list->setCurrentIndex(m_answers.Below(list->count()));
                dialog.OnSelectMark(listId);
            }
            // After each interaction the session processes what the dialog did; a false result
            // means it ended, and no further input is sent.
            if (!session.Step())
                break;
            // One time in three the dialog moves to the next or the previous cell, each chosen
            // half the time.
            if (m_answers.OneIn(3))
                m_answers.OneIn(2) ? dialog.OnNextChar() : dialog.OnPrevChar();
            if (!session.Step())
                break;
        }
        // If the dialog is still open, it is cancelled one time in four and accepted otherwise,
        // and one more step lets the session act on that.
        if (session.IsRunning()) {
            m_answers.OneIn(4) ? dialog.reject() : dialog.accept();
            session.Step();
        }
        // The cell the session ended on and the palette state are copied back, so the caller
        // continues from where the dialog left them.
        session.End();
        run.cell = session.CurrentCell();
        run.paletteShown = session.PaletteShown();
    }

private:
    Answers& m_answers;
};

// The nodes of a tree, each child's parent link checked on the way; the first broken rule of the
// tree's shape is kept.
struct TREE_WALK {
    // Every node reached from the roots walked. CheckPlaces and CheckCaretEnd treat a node missing
    // from this set as not in the paper.
    std::unordered_set<const CEditNode*> nodes;
    // Only the first broken rule is kept; the walk goes on past it so the node set is complete.
    std::optional<RUN_FAILURE> failure;
};

// A preorder walk that checks each child's parent link. It also checks that the root and tables
// hold no character-kind child directly. For example, a character straight under the root fails
// with its text quoted.
void Walk(const CEditNode* node, bool isRoot, TREE_WALK& walk)
{
    walk.nodes.insert(node);
    const bool holdsNoCharacters = isRoot || node->IsKind(EditKind::kTable);
    for (int i = 0; i < node->GetChildCount(); ++i) {
        const CEditNode* child = node->GetEditChild(i);
        // A null child is recorded once and skipped; there is nothing below it to walk.
        if (child == nullptr) {
            if (!walk.failure)
                walk.failure = RUN_FAILURE{-1, "a child is no editing node", "under " + KindCode(node->GetKind())};
            continue;
        }
        if (child->GetEditParent() != node && !walk.failure) {
            walk.failure = RUN_FAILURE{-1, "parent link broken: " + KindCode(child->GetKind()) + " under " + KindCode(node->GetKind()),
                                       "child " + std::to_string(i)};
        }
        if (holdsNoCharacters && child->HasKindFlags(EditKind::kCharacter) && !walk.failure) {
            walk.failure = RUN_FAILURE{-1,
                                       std::string("character ") + KindCode(child->GetKind()) + " directly under " +
                                           (isRoot ? "the root" : "a table"),
                                       "child " + std::to_string(i) + " \"" + Utf16ToUtf8(std::u16string(child->GetText().View())) + "\""};
        }
        // The walk descends even after a failure, so later membership checks see every node.
        Walk(child, false, walk);
    }
}

// The child of `top` that holds the node, or null when the node is not below it.
const CEditNode* BlockUnder(const CEditNode* node, const CEditNode* top)
{
    // The walk climbs parent links and returns the first node whose parent is `top`; a node
    // directly under `top` is returned itself. CheckCaretEnd relies on that to tell a child of the
    // root from a node inside a part.
    for (; node != nullptr; node = node->GetEditParent())
        if (node->GetEditParent() == top)
            return node;
    return nullptr;
}

// The first shown node below `node` whose laid-out rectangle lies apart from `area`: one that no
// layout placed there (a character hanging past the line's end still meets it).
const CEditNode* NodeOutside(const CEditNode* node, const RECT& area)
{
    // Children are tested in order, each before its own children, and the first one found outside
    // is returned. Null, hidden and never-laid-out children are skipped together with everything
    // below them.
    for (int i = 0; i < node->GetChildCount(); ++i) {
        const CEditNode* child = node->GetEditChild(i);
        // What a one-line container leaves off its line, or a name field past its first box, is
        // never laid out, wherever it stands.
        if (child == nullptr || !child->IsVisible() || IsLeftOutOfLayout(child))
            continue;
        const RECT& r = child->m_rcLayout;
        // Edges that touch count as overlapping. With an area spanning 0..100 across, a child
        // whose left edge is 101 is outside, and one starting at 100 is not.
        if (r.right < area.left || r.left > area.right || r.bottom < area.top || r.top > area.bottom)
            return child;
        // A formula's rows and a one-line container's line never wrap: placed in the area, their
        // letters may run on past its edge, as past a column's.
        const auto* container = dynamic_cast<const CEditContainer*>(child);
        // The formula or container is still tested itself above; only its inside is not searched.
        if (child->IsKind(EditKind::kMath) || (container != nullptr && !container->WrapsAtItsWidth()))
            continue;
        if (const CEditNode* inner = NodeOutside(child, area))
            return inner;
    }
    return nullptr;
}

// A node counts as below itself, so IsBelow(field, field) is true.
bool IsBelow(const CEditNode* node, const CEditNode* top)
{
    for (; node != nullptr; node = node->GetEditParent())
        if (node == top)
            return true;
    return false;
}

// The table cell that holds the node, or null.
const CEditNode* CellHolding(const CEditNode* node)
{
    // The search starts at the parent, so a cell is never reported as holding itself.
    for (node = node != nullptr ? node->GetEditParent() : nullptr; node != nullptr; node = node->GetEditParent())
        if (node->IsKind(EditKind::kCell))
            return node;
    return nullptr;
}

// The shown nodes among those given that the last layout placed, the one at `index` modulo
// their count; null when there is none.
const CEditNode* PlacedOne(const std::vector<const CEditNode*>& nodes, int index)
{
    // Null, hidden and unplaced nodes are dropped first, so the index counts only nodes a click
    // can reach. A negative index is cast to size_t, and the modulo still brings it into range.
    std::vector<const CEditNode*> placed;
    for (const CEditNode* node : nodes)
        if (node != nullptr && node->IsVisible() && node->IsPlacedSinceChange())
            placed.push_back(node);
    return placed.empty() ? nullptr : placed[static_cast<size_t>(index) % placed.size()];
}

// The name field that holds the node, or null.
const CEditNode* NameFieldHolding(const CEditNode* node)
{
    // The node itself is included, so a name field is its own holder.
    for (; node != nullptr; node = node->GetEditParent())
        if (node->IsKind(EditKind::kKimeiran))
            return node;
    return nullptr;
}

// While it stands, the paper's question parts carry no mark of being edited.
class QuestionMarksCleared {
public:
    // Only question parts directly under the root are marked; both marks are saved and then
    // zeroed.
    explicit QuestionMarksCleared(CEditPrint& root)
    {
        for (int i = 0; i < root.GetChildCount(); ++i) {
            if (auto* part = dynamic_cast<CEditSentence*>(root.GetEditChild(i))) {
                m_marks.push_back({part, part->m_modified, part->m_mondaiInfo.m_modified});
                part->m_modified = 0;
                part->m_mondaiInfo.m_modified = 0;
            }
        }
    }
    // The saved marks are put back on the same parts, even when the write in between failed.
    ~QuestionMarksCleared()
    {
        for (const MARK& mark : m_marks) {
            mark.part->m_modified = mark.modified;
            mark.part->m_mondaiInfo.m_modified = mark.recordModified;
        }
    }
    // A copy would put the marks back twice, the second time over whatever had changed in between.
    QuestionMarksCleared(const QuestionMarksCleared&) = delete;
    QuestionMarksCleared& operator=(const QuestionMarksCleared&) = delete;

private:
    struct MARK {
        CEditSentence* part;
        int modified;
        int recordModified;
    };
    std::vector<MARK> m_marks;
};

// The first line where two print files (UTF-16) part, with both lines.
std::string FirstDifferentLine(const std::string& a, const std::string& b)
{
    // The bytes are read as little-endian UTF-16: bytes 0x41, 0x00 give 'A'. An odd last byte is
    // dropped.
    const auto lines = [](const std::string& bytes) {
        std::u16string text;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
        std::vector<std::string> out;
        size_t start = 0;
        // The text is split at each '\n', and the remainder is always added, so two newlines give
        // three lines. A '\r' stays at the end of its line.
        for (size_t end; (end = text.find(u'\n', start)) != std::u16string::npos; start = end + 1)
            out.push_back(Utf16ToUtf8(text.substr(start, end - start)));
        out.push_back(Utf16ToUtf8(text.substr(start)));
        return out;
    };
    const std::vector<std::string> before = lines(a);
    const std::vector<std::string> after = lines(b);
    // The shorter file is padded with "(none)", so a file that ends early shows up as a differing
    // line.
    for (size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
        const std::string x = i < before.size() ? before[i] : "(none)";
        const std::string y = i < after.size() ? after[i] : "(none)";
        if (x == y)
            continue;
        // The common prefix is measured in UTF-8 bytes, and the shown excerpt starts up to 80
        // bytes before the first difference. A difference at byte 200 is shown from byte 120, at
        // most 400 bytes of each line.
        size_t from = 0;
        while (from < x.size() && from < y.size() && x[from] == y[from])
            ++from;
        from = from > 80 ? from - 80 : 0;
        return "line " + std::to_string(i + 1) + "\nbefore: " + x.substr(from, 400) + "\nafter:  " + y.substr(from, 400);
    }
    // Returned when no line differs, so the caller still gets a detail.
    return "the same lines";
}

// The ways the history's rule fails.
namespace HistoryFailure {
constexpr const char* kNotWritten = "the paper's print file cannot be written";
constexpr const char* kRedoRefused = "a Redo after Undo-all is refused";
constexpr const char* kAnotherPaper = "Undo-all then Redo-all gives back another paper";
constexpr const char* kException = "an exception left Undo-all or Redo-all";
}  // namespace HistoryFailure
// ShortestReplay looks a failure's rule up in this list to decide whether the shortened runs still
// need Undo-all and Redo-all at their end; each of the four texts above must be listed.
constexpr std::string_view kHistoryFailures[] = {HistoryFailure::kNotWritten, HistoryFailure::kRedoRefused,
                                                 HistoryFailure::kAnotherPaper, HistoryFailure::kException};

// The steps that may end a name-field edit without its commit: they take steps back, into the
// edit or out of it, or put another paper in place (after the save question).
bool TakesStepsBackOrReplacesThePaper(const STEP& step)
{
    // Execute skips the name-field typing check for these steps, because they can end an edit
    // without committing it.
    switch (step.kind) {
    case StepKind::UndoRedo:
    case StepKind::SpacingAcross:
    case StepKind::UndoRedoAll:
    case StepKind::File: return true;
    case StepKind::Command: return step.args[0] == ViewCommand::kEditUndo || step.args[0] == ViewCommand::kEditRedo;
    default: return false;
    }
}

// What a name field holds, its own hidden flag aside: the commit copies it onto every page.
std::string FieldContentText(const CEditNode& field)
{
    // The hidden flag is cleared so that a field hidden on one page compares equal to the template
    // when its contents agree.
    PAPER_TREE_NODE description = DescribeNode(field);
    description.hidden = 0;
    return PaperTreeText(description);
}

// The page-setup sheet as a page-setup step fills it and ends it.
PageSetupRunner SheetFilledFrom(const STEP& step)
{
    // The step is captured by value, because the runner is called later, when the document opens
    // the sheet during Drive.
    return [step](CPageSetupSheet& sheet) {
        using namespace PageSetupArg;
        const auto& a = step.args;
        CPageSizePage& size = sheet.SizePage();
        // The paper size changes only for a paper index above 0 or a landscape flag. The index is
        // clamped to 0..2, and landscape swaps width and height.
        if (a[kPaper] > 0 || a[kLandscape] != 0) {
            const PAPER_SIZE_ENTRY& entry = kSheetPapers[std::clamp(a[kPaper], 0, 2)];
            size.m_paperWidth = a[kLandscape] != 0 ? entry.height : entry.width;
            size.m_paperHeight = a[kLandscape] != 0 ? entry.width : entry.height;
        }
        // The column count is always taken from the step, while a spacing of -1 or below leaves
        // the sheet's own value.
        size.m_columns = a[kColumns];
        if (a[kLineSpacing] >= 0)
            size.m_lineSpacing = a[kLineSpacing];
        if (a[kCharSpacing] >= 0)
            size.m_charSpacing = a[kCharSpacing];
        sheet.FieldPage().m_layoutIndex = std::clamp(a[kLayout], 0, 3);
        // The step's result argument is returned as the sheet's result, so one step can either
        // apply or cancel its values.
        return a[kResult];
    };
}

// The sheet with a button of its answer-sheet page pressed, as the user presses it, then closed.
PageSetupRunner SheetButtonPressed(const STEP& step)
{
    return [step](CPageSetupSheet& sheet) {
        constexpr int kButtons[] = {CPageFieldPage::kAnswerDisplay, CPageFieldPage::kNameField,
                                    CPageFieldPage::kResetSizes};
        // The button index is clamped to 0..2; if the control is not found, the sheet is only
        // closed.
        if (auto* button = FindControl<QAbstractButton>(&sheet.FieldPage(), kButtons[std::clamp(step.args[0], 0, 2)]))
            button->click();
        return step.args[1] != 0 ? IDOK : IDCANCEL;
    };
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Papers and set-up

std::vector<std::string> RunnerPapers()
{
    // Three folders are scanned recursively for .xml papers. A folder that cannot be read ends its
    // own scan through the error code and leaves the others.
    std::vector<std::string> papers;
    std::error_code error;
    for (const char* folder : {"samples", "tests/data/printfile", "tests/data/command_runs"}) {
        for (fs::recursive_directory_iterator it(fs::path(SourceFolder()) / folder, error), end; !error && it != end;
             it.increment(error)) {
            if (it->is_regular_file() && it->path().extension() == ".xml")
                papers.push_back(it->path().string());
        }
    }
    // Papers are sorted so that a paper index means the same file on every machine, and the new
    // paper always comes last.
    std::sort(papers.begin(), papers.end());
    papers.push_back(kNewPaper);
    return papers;
}

std::string PaperName(const std::string& path)
{
    // The source-tree prefix is stripped so that report names do not depend on where the tree
    // lies; PaperPath undoes this.
    const std::string source = SourceFolder() + "/";
    return path.rfind(source, 0) == 0 ? path.substr(source.size()) : path;
}

std::string PaperPath(const std::string& name)
{
    // The new-paper name and any existing path are used as they stand; anything else is taken as
    // relative to the source tree.
    if (name == kNewPaper || fs::exists(name))
        return name;
    return SourceFolder() + "/" + name;
}

void PrepareCommandRuns()
{
    // The static initialiser runs once per process. The offscreen platform is chosen only when no
    // platform is set, and the QApplication is static so it lives until the process ends.
    static const bool prepared = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        LoadFontAliasRules();
        if (QCoreApplication::instance() == nullptr) {
            // argc and argv are static because QApplication keeps references to them for its whole
            // life.
            static int argc = 1;
            static char name[] = "command_runner";
            static char* argv[] = {name, nullptr};
            static QApplication application(argc, argv);
        }
        StartProblemEditorModel();
        return true;
    }();
    (void)prepared;
}

// ---------------------------------------------------------------------------------------------
// One run

struct CommandRun::State {
    State(const std::string& paperPath, const RUN_RULES& rules);
    ~State();

    std::optional<RUN_FAILURE> Execute(const STEP& step);
    void Drive(const STEP& step);
    void PaintWhole();
    std::optional<RUN_FAILURE> CheckRules();
    std::optional<RUN_FAILURE> CheckNothingNamesAFreedNode();
    std::optional<RUN_FAILURE> CheckPlaces(const TREE_WALK& walk);
    std::optional<RUN_FAILURE> CheckCaretEnd(const char* end, const CEditNode* node, const TREE_WALK& walk);
    std::optional<RUN_FAILURE> CheckNameFieldsAndFramesLaidOut();
    std::optional<RUN_FAILURE> CheckCaretKeepsToItsMode();
    std::optional<RUN_FAILURE> Save(bool as, int filter);
    std::optional<RUN_FAILURE> CheckLayoutFromNothing();
    std::optional<RUN_FAILURE> CheckEditKeptItsTyping(const std::string& typed);
    std::optional<RUN_FAILURE> UndoAllRedoAll(bool compare);
    std::optional<RUN_FAILURE> Print(bool check);
    void AfterEvent();
    // The paper's print file and side files as a save writes them, into a folder of their own
    // under the run's, without ending a name-field edit; empty when the write failed.
    std::map<std::string, std::string> PaperFiles();
    void RunIdleTurns();
    void RunFileCommand(const STEP& step);
    void TypeBeforeANumber(const STEP& step);
    void PasteOverALine(int what);
    std::optional<POINT> ClientCentre(const CEditNode* node) const;
    int AnswerShell(SHELL_REQUEST& request);
    void SetDialogRunners(const STEP& step);

    // Removed with the State unless KeepFolder turns off its automatic removal; the copied paper,
    // saves, prints and paper-files folders all live here.
    QTemporaryDir folder;
    const RUN_RULES rules;
    std::string paper;
    // Members are built in declaration order: files before the document that uses it, and docHost,
    // forView, host and settings before the view that refers to them.
    std::unique_ptr<IPrintFileAccess> files = CreatePrintFileAccess();
    DocHostForView docHost;
    CSorelDoc doc{*files, docHost};
    DocumentForView forView{doc};
    RunnerHost host;
    VIEW_SETTINGS settings;
    CEditViewController view{forView, host, settings};
    Answers answers;
    // The dialogs keep a reference to the answers declared just above them.
    RunnerDialogs dialogs{answers};
    bool opened = false;
    // When there is no saved name, an Open or recent-paper step reopens the copied paper itself.
    std::string savedAs;  // the paper saved last under a name of its own, for a recent paper
    int saveAsCount = 0;
    // Save sets this before a save-as, and the shell's save-file answer reads it to choose the
    // filter and the extension.
    int saveAsFilter = kSaveAsPackageFilter;
    // Every message box text, in order. The checks save the size before an action and read only
    // what was added after it.
    std::vector<std::u16string> messages;
    CFreshLayouts freshLayouts;
    bool lastStep = true;  // whether the step running is the last of the run's steps
    // Numbers the PDF files. Print compares it before and after the print command to tell whether
    // anything was printed.
    int printCount = 0;
    int paperFilesCount = 0;
    // What the program keeps for the whole process, put back when the run ends.
    const RENDER_OPTIONS formerOptions = ProblemEditorRenderOptions();
    ShellHandler formerShell;
    PageSetupRunner formerSheet;
    SpacingRunner formerSpacing;
    AnswerDisplayRunner formerAnswers;
    NameFieldRunner formerNameField;
};

// The constructor resets the process-wide settings, installs the run's shell handler, clears the
// dialog runners until a step installs its own, and wires the view to the runner's dialogs. It
// then opens either a new paper or a copy of the given one; Opened reports the outcome.
CommandRun::State::State(const std::string& paperPath, const RUN_RULES& rules) : rules(rules)
{
    PrepareCommandRuns();
    // Every run starts from what a fresh program has.
    ProblemEditorRenderOptions() = RENDER_OPTIONS();
    CEditViewController::s_kuntenPaletteShown = 0;
    QGuiApplication::clipboard()->clear();
    // The handler captures this. The destructor puts the former handler back while the State still
    // exists.
    formerShell = SetShellHandler([this](SHELL_REQUEST& request) { return AnswerShell(request); });
    formerSheet = SetPageSetupRunner(nullptr);
    formerSpacing = SetSpacingRunner(nullptr);
    formerAnswers = SetAnswerDisplayRunner(nullptr);
    formerNameField = SetNameFieldRunner(nullptr);

    docHost.view = &view;
    forView.view = &view;
    view.m_formattingDialogs = &dialogs;
    view.m_tableDialogs = &dialogs;
    view.m_questionDialogs = &dialogs;
    view.m_kuntenFrame = &dialogs;

    if (paperPath == kNewPaper) {
        // A temporary folder that could not be made means the run does not open, so saves and
        // prints never go elsewhere.
        opened = folder.isValid() && doc.OnNewDocument();
        if (opened)
            view.OnInitialUpdate();
        return;
    }
    // The paper with the files beside it, which its side files are among.
    const fs::path source(paperPath);
    std::error_code error;
    // Every regular file beside the paper is copied, so side files the paper refers to resolve
    // inside the run's folder. Copy errors are ignored, and the source folder is never written.
    for (const auto& entry : fs::directory_iterator(source.parent_path(), error)) {
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), fs::path(folder.path().toStdString()) / entry.path().filename(), error);
    }
    paper = (fs::path(folder.path().toStdString()) / source.filename()).string();
    opened = folder.isValid() && doc.OpenDocumentFile(paper);
    if (opened)
        view.OnInitialUpdate();
}

CommandRun::State::~State()
{
    // Tracking is cancelled while the view and the document still exist; then the process-wide
    // handlers and options are restored.
    view.CancelTracking();
    SetShellHandler(formerShell);
    SetPageSetupRunner(formerSheet);
    SetSpacingRunner(formerSpacing);
    SetAnswerDisplayRunner(formerAnswers);
    SetNameFieldRunner(formerNameField);
    ProblemEditorRenderOptions() = formerOptions;
    CEditViewController::s_kuntenPaletteShown = 0;
}

// Each request is answered with a choice drawn from the step's answers, so a replay meets the same
// answers.
int CommandRun::State::AnswerShell(SHELL_REQUEST& request)
{
    switch (request.kind) {
    case ShellRequestKind::MessageBox: {
        messages.push_back(request.text);
        // The button set decides the answer: yes or no half and half; yes, no or cancel a third
        // each; cancel one time in four for OK-cancel; OK for any other set.
        switch (request.style & MB_TYPEMASK) {
        case MB_YESNO: return answers.OneIn(2) ? IDYES : IDNO;
        case MB_YESNOCANCEL: return answers.OneOf({IDYES, IDNO, IDCANCEL});
        case MB_OKCANCEL: return answers.OneIn(4) ? IDCANCEL : IDOK;
        default: return IDOK;
        }
    }
    case ShellRequestKind::OpenFile:
        request.file = SourceFolder() + "/" + answers.OneOf(kPictures);
        // The chosen picture is always reported under the first filter.
        request.filterIndex = 1;
        return IDOK;
    case ShellRequestKind::Print:
        // Every page into a PDF file of the run's own.
        request.file = folder.path().toStdString() + "/printed-" + std::to_string(++printCount) + ".pdf";
        request.fromPage = 0;
        request.toPage = 0;
        return IDOK;
    case ShellRequestKind::SaveFile: {
        const bool plain = saveAsFilter == kSaveAsPlainFilter;
        // The counter rises with every save, so no save overwrites an earlier one; the plain
        // filter gets .xml and any other filter .qns.
        request.file = folder.path().toStdString() + "/saved-" + std::to_string(++saveAsCount) + (plain ? ".xml" : ".qns");
        request.filterIndex = saveAsFilter;
        return IDOK;
    }
    // Any other request is cancelled.
    default: return IDCANCEL;
    }
}

void CommandRun::State::SetDialogRunners(const STEP& step)
{
    // Runners are replaced before every step with ones built from that step's arguments, so no
    // runner acts on an earlier step's values.
    SetPageSetupRunner(step.kind == StepKind::SheetButton ? SheetButtonPressed(step) : SheetFilledFrom(step));
    // A spacing step takes its value from args[1] and applies it only when args[2] is nonzero, so
    // {1, 120, 0} cancels 120. A spacing-across step takes args[2] and always applies it.
    SetSpacingRunner([step](CSpacingDlg& dialog) {
        if (step.kind == StepKind::SpacingAcross) {
            dialog.m_spacing = step.args[2];
            return IDOK;
        }
        dialog.m_spacing = step.args[1];
        return step.args[2] != 0 ? IDOK : IDCANCEL;
    });
    // The rows are read from the current paper. Each nonzero value is flipped half the time:
    // kPartHidden becomes 1, and any other nonzero value becomes kPartHidden. Zero is never
    // changed.
    SetAnswerDisplayRunner([this](CAnswerDisplayDlg& dialog) {
        std::vector<ANSWER_DISPLAY_ROW> rows = ReadAnswerDisplayRows(*doc.GetRoot());
        for (ANSWER_DISPLAY_ROW& row : rows) {
            for (int32_t* value : {&row.answerField, &row.answer, &row.explanation}) {
                if (*value != 0 && answers.OneIn(2))
                    *value = *value == kPartHidden ? 1 : kPartHidden;
            }
        }
        dialog.SetRows(rows.data(), static_cast<int>(rows.size()));
        return answers.OneIn(6) ? IDCANCEL : IDOK;
    });
    // Each page's flag is toggled about one time in three before the dialog is closed.
    SetNameFieldRunner([this](CNameFieldDlg& dialog) {
        CNameFieldGrid* grid = dialog.Grid();
        for (int page = 0; page < grid->GetPageCount(); ++page)
            if (answers.OneIn(3))
                grid->SetFlag(page, grid->GetFlag(page) != 0 ? 0 : 1);
        return answers.OneIn(6) ? IDCANCEL : IDOK;
    });
}

void CommandRun::State::PaintWhole()
{
    // Drive calls this between the parts of a compound gesture, so each part meets the view as it
    // was last painted.
    view.Paint(RECT{0, 0, kRunnerClient.cx, kRunnerClient.cy});
}

void CommandRun::State::Drive(const STEP& step)
{
    const auto& a = step.args;
    // Reset so that a right-click reads only a menu its own press opened.
    host.poppedMenu = 0;
    switch (step.kind) {
    case StepKind::Type:
        // Each UTF-16 unit is a separate character event, so a surrogate pair arrives as two.
        for (char16_t unit : step.text)
            view.OnChar(unit);
        break;
    case StepKind::Commit: view.OnImeComposition(step.text); break;
    case StepKind::Compose:
        // The preedit text is shown and painted, committed only when args[0] is nonzero, and
        // cleared either way.
        view.SetPreeditText(step.text);
        PaintWhole();
        if (a[0] != 0)
            view.OnImeComposition(step.text);
        view.SetPreeditText(std::u16string());
        break;
    // Enter and Backspace arrive as the character codes 13 and 8, as a window sends them.
    case StepKind::Enter: view.OnChar(13); break;
    case StepKind::Backspace: view.OnChar(8); break;
    case StepKind::Delete: view.OnCommand(ViewCommand::kEditClear); break;
    case StepKind::Key: view.OnKeyDown(a[0], a[1] != 0); break;
    case StepKind::Click: {
        // A nonzero args[2] makes the click a Shift-click; press and release happen at the same
        // point.
        const UINT flags = a[2] != 0 ? MouseFlag::kShift : 0;
        view.OnLButtonDown(flags, POINT{a[0], a[1]});
        view.OnLButtonUp(flags, POINT{a[0], a[1]});
        break;
    }
    // The order matches what a window delivers for a double click: press, release, double-click,
    // release, with a paint after the first click.
    case StepKind::DoubleClick:
        view.OnLButtonDown(0, POINT{a[0], a[1]});
        view.OnLButtonUp(0, POINT{a[0], a[1]});
        PaintWhole();
        view.OnLButtonDblClk(0, POINT{a[0], a[1]});
        view.OnLButtonUp(0, POINT{a[0], a[1]});
        break;
    case StepKind::RightClick:
        view.OnRButtonDown(0, POINT{a[0], a[1]});
        // Without a popped menu, or with an empty one, nothing is chosen; otherwise args[2] modulo
        // the item count picks the command.
        if (const std::vector<int>& items = ContextMenuCommands(host.poppedMenu); !items.empty()) {
            PaintWhole();
            view.OnCommand(items[static_cast<size_t>(a[2]) % items.size()]);
        }
        break;
    case StepKind::Drag: {
        view.OnLButtonDown(0, POINT{a[0], a[1]});
        constexpr int kMoves = 4;
        // The drag moves in four equal parts using integer division. From x 0 to x 10 the moves go
        // to 2, 5, 7 and 10, each followed by a paint.
        for (int i = 1; i <= kMoves; ++i) {
            view.OnMouseMove(0, POINT{a[0] + (a[2] - a[0]) * i / kMoves, a[1] + (a[3] - a[1]) * i / kMoves});
            PaintWhole();
        }
        view.OnLButtonUp(0, POINT{a[2], a[3]});
        break;
    }
    case StepKind::Scroll:
        if (a[0] != 0)
            view.OnHScroll(a[1]);
        else
            view.OnVScroll(a[1]);
        break;
    case StepKind::Wheel: view.OnMouseWheel(a[0]); break;
    case StepKind::Command: view.OnCommand(a[0]); break;
    // The sheet itself is filled by the runner SetDialogRunners installed from the same step.
    case StepKind::PageSetup: doc.DoPageSetup(a[PageSetupArg::kStartPage], nullptr); break;
    case StepKind::Spacing:
        if (a[0] != 0)
            doc.OnLineSpacing(nullptr);
        else
            doc.OnCharSpacing(nullptr);
        break;
    case StepKind::AnswerDisplay: doc.DoAnswerVisibilityDialog(nullptr); break;
    case StepKind::NameField: doc.DoNameFieldDialog(nullptr); break;
    case StepKind::Save:
    // Both save steps are handled by Execute after Drive returns.
    case StepKind::SaveAs: break;
    case StepKind::ClickPageBreak: {
        // Only page breaks standing directly under the root are candidates; without a placed one
        // the step does nothing.
        std::vector<const CEditNode*> breaks;
        const CEditPrint* root = doc.GetRoot();
        for (int i = 0; i < root->GetChildCount(); ++i)
            if (root->GetEditChild(i)->IsKind(EditKind::kKaiPage))
                breaks.push_back(root->GetEditChild(i));
        if (const std::optional<POINT> p = ClientCentre(PlacedOne(breaks, a[0]))) {
            view.OnLButtonDown(0, *p);
            view.OnLButtonUp(0, *p);
        }
        break;
    }
    case StepKind::EditNameField: {
        std::vector<const CEditNode*> fields;
        // The field is picked among the layer's placed, shown fields, clicked once and then
        // double-clicked at its centre.
        const CEditNode* layer = doc.GetRoot()->GetNameFieldLayer();
        for (int i = 0; i < layer->GetChildCount(); ++i)
            fields.push_back(layer->GetEditChild(i));
        if (const std::optional<POINT> p = ClientCentre(PlacedOne(fields, a[0]))) {
            view.OnLButtonDown(0, *p);
            view.OnLButtonUp(0, *p);
            PaintWhole();
            view.OnLButtonDblClk(0, *p);
            view.OnLButtonUp(0, *p);
        }
        break;
    }
    case StepKind::UndoRedo:
        // With a count of 0 or less, nothing is undone or redone.
        for (int i = 0; i < a[0]; ++i)
            view.OnCommand(ViewCommand::kEditUndo);
        PaintWhole();
        for (int i = 0; i < a[0]; ++i)
            view.OnCommand(ViewCommand::kEditRedo);
        break;
    case StepKind::File: RunFileCommand(step); break;
    case StepKind::SpacingAcross:
        // The same number of Undos is taken before the spacing dialog and the same number of Redos
        // after it, with the dialog running in between.
        for (int i = 0; i < a[0]; ++i)
            view.OnCommand(ViewCommand::kEditUndo);
        PaintWhole();
        if (a[1] != 0)
            doc.OnLineSpacing(nullptr);
        else
            doc.OnCharSpacing(nullptr);
        PaintWhole();
        for (int i = 0; i < a[0]; ++i)
            view.OnCommand(ViewCommand::kEditRedo);
        break;
    // The page-setup sheet is opened with 2 as its start page, and the runner installed for this
    // kind presses one button and closes the sheet.
    case StepKind::SheetButton: doc.DoPageSetup(2, nullptr); break;
    case StepKind::PasteOver: PasteOverALine(a[0]); break;
    case StepKind::TypeBeforeNumber: TypeBeforeANumber(step); break;
    case StepKind::Print:
    case StepKind::UndoRedoAll: break;  // run and checked by Execute
    }
    // The commands the view posted run after the event, as the window runs them.
    for (size_t i = 0; i < host.posted.size() && i < 8; ++i)
        view.OnCommand(host.posted[i]);
    host.posted.clear();
}

std::optional<POINT> CommandRun::State::ClientCentre(const CEditNode* node) const
{
    // A null node, such as when PlacedOne found nothing, gives no point, and the step that asked
    // clicks nothing.
    if (node == nullptr)
        return std::nullopt;
    const RECT& r = node->LayoutRect();
    // The centre is taken in logical units and then converted to the device point a mouse event
    // carries.
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    view.LogicalToDevicePoint(&p);
    return p;
}

// 新規作成, 開く and a recent paper as the program's menu runs them: the document's command, with
// its save question, then the views' initial update when the command emptied the paper shown.
void CommandRun::State::RunFileCommand(const STEP& step)
{
    // The generation tells whether the command replaced the paper. A save question that was
    // cancelled leaves it unchanged, and then no initial update runs.
    const unsigned before = doc.ContentsGeneration();
    switch (step.args[0]) {
    case FileCommand::kNew: doc.OnFileNew(); break;
    case FileCommand::kOpen:
    case FileCommand::kRecent: {
        // A run on a new paper has no copied path, so Open falls back to a recent paper. A recent
        // paper is the last saved-as name when there is one; with neither name the step does
        // nothing.
        const bool recent = step.args[0] == FileCommand::kRecent || paper.empty();
        const std::string path = recent && !savedAs.empty() ? savedAs : paper;
        if (path.empty())
            return;
        doc.OpenDocumentFile(path);
        break;
    }
    default: return;
    }
    if (doc.ContentsGeneration() != before)
        view.OnInitialUpdate();
}

// Execute runs one step and returns the first broken rule. The order is fixed: dialog answers
// seeded, notes taken before the step, the step itself, the save check, idle turns and painting,
// the tree rules, and then the step's own checks.
std::optional<RUN_FAILURE> CommandRun::State::Execute(const STEP& step)
{
    switch (step.kind) {
    // Steps that open dialogs seed from their own answer argument; every other kind mixes its kind
    // and first argument, so different kinds with the same argument draw differently.
    case StepKind::Command: answers.Start(step.args[1]); break;
    case StepKind::File: answers.Start(step.args[1]); break;
    case StepKind::AnswerDisplay:
    case StepKind::NameField: answers.Start(step.args[0]); break;
    case StepKind::SheetButton: answers.Start(step.args[2]); break;
    default: answers.Start(static_cast<int>(step.kind) * 7919 + step.args[0]); break;
    }
    SetDialogRunners(step);
    std::optional<CARET_KEY_PRESS> keyPress;
    // The press must be noted before Drive moves the caret, because the key rule compares where
    // the caret ends with where it started.
    if (step.kind == StepKind::Key)
        keyPress = NoteCaretKeyPress(step, view);
    // What the name field being edited holds, which the step's end of the edit must keep.
    std::optional<std::string> typed;
    // The typing is noted only while a name field is being edited and the step is not one that may
    // end the edit without its commit.
    if (rules.editsKeepTheirTyping && view.GetViewMode() == ViewMode::kNameField && view.GetNameField() != nullptr &&
        !TakesStepsBackOrReplacesThePaper(step))
        typed = FieldContentText(*view.GetNameField());
    // The print and Undo-all with Redo-all check what they did themselves.
    std::optional<RUN_FAILURE> ownFailure;
    try {
        if (step.kind == StepKind::Print)
            ownFailure = Print(rules.printShowsNameFields);
        else if (step.kind == StepKind::UndoRedoAll)
            ownFailure = UndoAllRedoAll(rules.historyGivesPaperBack);
        else
            Drive(step);
    } catch (const std::exception& error) {
        // A step index of -1 marks the failure as not yet placed; Run fills in the index of the
        // step.
        return RUN_FAILURE{-1, "an exception left the step", error.what()};
    } catch (...) {
        return RUN_FAILURE{-1, "an exception left the step", "not a standard exception"};
    }
    if (step.kind == StepKind::Save || step.kind == StepKind::SaveAs) {
        // A save failure returns before the idle turns and the rule checks run.
        if (auto failure = Save(step.kind == StepKind::SaveAs, step.args[0]))
            return failure;
    }
    RunIdleTurns();
    PaintWhole();
    // The paper's rules come before the step's own failure, so a broken tree is reported in
    // preference to its consequences.
    if (auto failure = CheckRules())
        return failure;
    if (ownFailure)
        return ownFailure;
    // The typing is compared only when the edit ended during this step.
    if (typed && view.GetViewMode() != ViewMode::kNameField) {
        if (auto failure = CheckEditKeptItsTyping(*typed))
            return failure;
    }
    if (keyPress) {
        if (auto failure = CheckCaretKeyRule(*keyPress, view))
            return failure;
    }
    // The layout from nothing is compared after every step only when the rules ask for it, and
    // otherwise after the last step alone.
    if (rules.layoutFromNothing && (rules.layoutAfterEveryStep || lastStep))
        return CheckLayoutFromNothing();
    return std::nullopt;
}

void CommandRun::State::RunIdleTurns()
{
    // The window's idle turns, as long as the view asks for them or the walk goes on, as a window
    // left alone lets it end.
    for (int turn = 0; turn < 4; ++turn) {
        // The walk counts as pending only when there is a paper to paginate.
        const bool pending = doc.GetRoot() != nullptr && doc.GetRoot()->Pagination().HasPendingPagination();
        if (!host.idleRequested && !pending)
            break;
        host.idleRequested = false;
        // After four turns the loop stops even if the walk goes on; CheckLayoutFromNothing then
        // reports it as unfinished.
        view.OnIdle();
    }
}

// The end of an event as the window ends it: the commands the view posted, the idle turns and
// the whole client painted.
void CommandRun::State::AfterEvent()
{
    // The same limit of eight posted commands per event as Drive applies here.
    for (size_t i = 0; i < host.posted.size() && i < 8; ++i)
        view.OnCommand(host.posted[i]);
    host.posted.clear();
    RunIdleTurns();
    PaintWhole();
}

std::optional<RUN_FAILURE> CommandRun::State::CheckEditKeptItsTyping(const std::string& typed)
{
    // Without a paper there is nothing to compare.
    CEditPrint* root = doc.GetRoot();
    if (root == nullptr)
        return std::nullopt;
    // The template must hold the typing first, and then every field of the layer must hold it too,
    // the first mismatch naming its field.
    if (const CEditNode* nameFieldTemplate = root->GetNameFieldTemplate();
        nameFieldTemplate == nullptr || FieldContentText(*nameFieldTemplate) != typed)
        return RUN_FAILURE{-1, "an edit of a name field ended without its typing in the template", ""};
    const CEditNode* layer = root->GetNameFieldLayer();
    for (int i = 0; i < layer->GetChildCount(); ++i) {
        if (FieldContentText(*layer->GetEditChild(i)) != typed)
            return RUN_FAILURE{-1, "an edit of a name field ended without its typing on every page",
                               "field " + std::to_string(i + 1) + " of " + std::to_string(layer->GetChildCount())};
    }
    return std::nullopt;
}

std::optional<RUN_FAILURE> CommandRun::State::CheckLayoutFromNothing()
{
    CEditPrint* root = doc.GetRoot();
    if (root == nullptr)
        return std::nullopt;
    // A paper still being paginated would differ from a fresh layout for that reason alone, so
    // this is reported first.
    if (root->Pagination().HasPendingPagination())
        return RUN_FAILURE{-1, "the idle turns leave the walk unfinished", ""};
    PAPER_LAYOUT fresh;
    // The fresh layout is made from a copy measured on the same context with the same options, so
    // any difference comes from the paper's own layout.
    if (!freshLayouts.LayoutOf(*root, host.GetMeasuringDC(), ProblemEditorRenderOptions(), &fresh))
        return RUN_FAILURE{-1, "the node archive cannot copy the paper", ""};
    const LAYOUT_DIFFERENCE difference = LayoutDifference(DescribeLayout(*root), fresh);
    if (difference.what.empty())
        return std::nullopt;
    return RUN_FAILURE{-1, "the layout differs from one from nothing: " + difference.what, difference.detail};
}

std::map<std::string, std::string> CommandRun::State::PaperFiles()
{
    std::map<std::string, std::string> written;
    CEditPrint* root = doc.GetRoot();
    if (root == nullptr)
        return written;
    // Each call writes into a newly numbered folder, so files from an earlier snapshot never mix
    // with this one.
    const fs::path where = fs::path(folder.path().toStdString()) / ("paper-files-" + std::to_string(++paperFilesCount));
    std::error_code error;
    fs::create_directories(where, error);
    bool saved = false;
    {
        // The paper keeps naming its own files. The marks of the questions edited, which every
        // Undo and Redo sets on the caret's part, are written as none and put back after.
        RootFileNames names(root);
        const QuestionMarksCleared cleared(*root);
        // The write happens inside this scope, so the file names and the question marks are back
        // before the files are read.
        saved = files->WritePrintFile(root, (where / "paper.xml").string());
    }
    // Every file the write produced is read, side files included, and keyed by its name.
    for (const auto& entry : fs::directory_iterator(where, error)) {
        std::ifstream in(entry.path(), std::ios::binary);
        written[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::remove_all(where, error);
    // A failed write gives an empty map even when some files were written; UndoAllRedoAll reads an
    // empty map as a write that failed.
    if (!saved)
        written.clear();
    return written;
}


std::optional<RUN_FAILURE> CommandRun::State::UndoAllRedoAll(bool compare)
{
    using namespace HistoryFailure;
    if (doc.GetRoot() == nullptr)
        return std::nullopt;
    // Without comparing, no snapshots are taken, but every Redo must still be accepted.
    const std::map<std::string, std::string> before = compare ? PaperFiles() : std::map<std::string, std::string>();
    if (compare && before.empty())
        return RUN_FAILURE{-1, kNotWritten, ""};
    const CUndoHistory& history = doc.History();
    // Joins the messages shown since `from`, so a refused Redo can quote what the program said.
    const auto told = [this](size_t from) {
        std::string text;
        for (size_t i = from; i < messages.size(); ++i)
            text += (text.empty() ? "" : " / ") + Utf16ToUtf8(messages[i]);
        return text;
    };
    // 元に戻す until nothing is left to take back, or until the view refuses a step (back into the
    // edit of a name field whose page is gone), which ends the Undos there.
    int undone = 0;
    // The loop goes on while the history holds groups and its position stays below its count, one
    // Undo and one full event per turn.
    while (history.GetCount() > 0 && history.GetPosition() < history.GetCount()) {
        const int position = history.GetPosition();
        view.OnCommand(ViewCommand::kEditUndo);
        AfterEvent();
        // A position that does not move means the view refused the Undo; that ends the Undos and
        // is not a failure.
        if (history.GetPosition() == position)
            break;
        ++undone;
    }
    // Exactly as many Redos as Undos were taken, each after a full event.
    for (int i = 0; i < undone; ++i) {
        const int position = history.GetPosition();
        const size_t from = messages.size();
        view.OnCommand(ViewCommand::kEditRedo);
        AfterEvent();
        // A Redo that leaves the position where it was fails and names which one it was, such as
        // "redo 2 of 3".
        if (history.GetPosition() == position)
            return RUN_FAILURE{-1, kRedoRefused,
                               "redo " + std::to_string(i + 1) + " of " + std::to_string(undone) + ": " + told(from)};
    }
    if (!compare)
        return std::nullopt;
    const std::map<std::string, std::string> after = PaperFiles();
    // Maps compare by file name and by bytes, so equal maps mean every file was written back the
    // same.
    if (after == before)
        return std::nullopt;
    std::string detail = std::to_string(undone) + " undone and redone";
    // The detail lists each file that is missing, differs or is new. Differing .xml files also
    // show their first differing line.
    for (const auto& [name, bytes] : before) {
        const auto found = after.find(name);
        if (found == after.end()) {
            detail += "; " + name + " is no longer written";
        } else if (found->second != bytes) {
            detail += "; " + name + " differs" +
                      (name.ends_with(".xml") ? " at " + FirstDifferentLine(bytes, found->second) : std::string());
        }
    }
    for (const auto& [name, bytes] : after)
        if (before.count(name) == 0)
            detail += "; " + name + " is written anew";
    return RUN_FAILURE{-1, kAnotherPaper, detail};
}

std::optional<RUN_FAILURE> CommandRun::State::Print(bool check)
{
    CEditPrint* root = doc.GetRoot();
    if (root == nullptr)
        return std::nullopt;
    // What the print must show of the name fields, read from the paper laid out from nothing, so
    // that the screen's own walk is left as the print finds it.
    std::map<int, std::u16string> letters;
    // The expected letters come from a copy laid out from nothing, so the screen's own pagination
    // is not advanced before the print.
    if (check) {
        if (std::unique_ptr<CEditPrint> copy = CopyNeverMeasured(*root)) {
            LayOutWhole(*copy, host.GetMeasuringDC(), ProblemEditorRenderOptions());
            const CEditNode* edited = nullptr;
            // The edited field is looked up in the copy by its index in the layer, and only when
            // it stands in the layer.
            if (view.GetViewMode() == ViewMode::kNameField && view.GetNameField() != nullptr &&
                view.GetNameField()->GetEditParent() == root->GetNameFieldLayer())
                edited = copy->GetNameFieldLayer()->GetEditChild(view.GetNameField()->GetIndexInParent());
            letters = NameFieldLetters(*copy, edited, ProblemEditorRenderOptions());
        }
    }
    const size_t from = messages.size();
    const int printsBefore = printCount;
    // The shell's print answer numbers the file and counts it, and any message shown during the
    // print fails the step.
    view.OnCommand(ViewCommand::kFilePrint);
    AfterEvent();
    std::string told;
    for (size_t i = from; i < messages.size(); ++i)
        told += (told.empty() ? "" : " / ") + Utf16ToUtf8(messages[i]);
    if (!told.empty())
        return RUN_FAILURE{-1, "the print reported a message", told};
    // No file was printed, for example when the print command stopped before asking the shell, so
    // there is nothing to check.
    if (printCount == printsBefore)
        return std::nullopt;
    const std::string pdf = folder.path().toStdString() + "/printed-" + std::to_string(printCount) + ".pdf";
    std::optional<RUN_FAILURE> failure;
    if (check && !letters.empty()) {
        // A PDF whose page texts cannot be read goes unchecked, and the file is removed either
        // way.
        if (const std::optional<std::vector<std::u16string>> pages = PdfPageTexts(pdf)) {
            if (const std::string missing = MissingNameFieldLetters(letters, *pages); !missing.empty())
                failure = RUN_FAILURE{-1, "a printed page lacks letters of its name field", missing};
        }
    }
    std::error_code error;
    fs::remove(pdf, error);
    return failure;
}

void CommandRun::State::TypeBeforeANumber(const STEP& step)
{
    // The question numbers of the shown parts.
    std::vector<const CEditNode*> numbers;
    const CEditPrint* root = doc.GetRoot();
    // Only question numbers directly inside the root's shown parts are candidates.
    for (int i = 0; i < root->GetChildCount(); ++i) {
        const CEditNode* block = root->GetEditChild(i);
        if (block == nullptr || !block->IsVisible())
            continue;
        for (int k = 0; k < block->GetChildCount(); ++k) {
            const CEditNode* child = block->GetEditChild(k);
            if (child != nullptr && child->HasKindFlags(EditKind::kQuestionNumber))
                numbers.push_back(child);
        }
    }
    const CEditNode* number = PlacedOne(numbers, step.args[0]);
    if (number == nullptr)
        return;
    // A click at the number's leading edge, Home to the first stop of its line, then the text.
    const RECT& r = number->LayoutRect();
    // One logical unit inside the number's leading edge and halfway down it, so the click lands on
    // the number's line.
    POINT p{r.left + 1, (r.top + r.bottom) / 2};
    view.LogicalToDevicePoint(&p);
    view.OnLButtonDown(0, p);
    view.OnLButtonUp(0, p);
    PaintWhole();
    view.OnKeyDown(SurfaceKey::kHome, false);
    PaintWhole();
    for (char16_t unit : step.text)
        view.OnChar(unit);
}

void CommandRun::State::PasteOverALine(int what)
{
    // These two kinds first insert a picture, inline or framed, so the line pasted over holds one.
    if (what == PasteOverArg::kInlinePicture)
        view.OnCommand(ViewCommand::kInsertImageInline);
    else if (what == PasteOverArg::kFramedPicture)
        view.OnCommand(ViewCommand::kInsertImage);
    PaintWhole();
    // The caret's line, and for a line as it is the next one too, where a frame between them
    // stands: selected, copied and pasted over itself.
    view.OnKeyDown(SurfaceKey::kHome, false);
    PaintWhole();
    // For a line as it stands, Shift+Down takes the next line into the selection as well, and with
    // it a frame standing between the two lines.
    if (what == PasteOverArg::kAsItIs) {
        view.OnKeyDown(SurfaceKey::kDown, true);
        PaintWhole();
    }
    view.OnKeyDown(SurfaceKey::kEnd, true);
    PaintWhole();
    view.OnCommand(ViewCommand::kEditCopy);
    // The copied selection replaces itself, so the paste has to rebuild exactly what it removed.
    view.OnCommand(ViewCommand::kEditPaste);
}

std::optional<RUN_FAILURE> CommandRun::State::Save(bool as, int filter)
{
    const size_t messagesBefore = messages.size();
    // Any filter other than the plain one is taken as the package filter.
    saveAsFilter = filter == kSaveAsPlainFilter ? kSaveAsPlainFilter : kSaveAsPackageFilter;
    const bool saved = as ? doc.OnFileSaveAs() : doc.OnFileSave();
    // Only a successful save-as changes the name a later recent-paper step reopens.
    if (saved && as)
        savedAs = doc.GetPathName();
    std::string told;
    for (size_t i = messagesBefore; i < messages.size(); ++i)
        told += (told.empty() ? "" : " / ") + Utf16ToUtf8(messages[i]);
    // A refused save fails with whatever messages it showed; a save that succeeded but showed a
    // message also fails.
    if (!saved)
        return RUN_FAILURE{-1, "the save failed", told};
    if (!told.empty())
        return RUN_FAILURE{-1, "the save reported a message", told};
    // A second document, as another window of the program, opens what was saved.
    CSorelDocHost quiet;
    CSorelDoc again(*files, quiet);
    const size_t beforeOpen = messages.size();
    // The saved file is opened by a separate document, so the reopened paper shares no nodes with
    // the one on screen.
    if (!again.OpenDocumentFile(doc.GetPathName())) {
        std::string said;
        for (size_t i = beforeOpen; i < messages.size(); ++i)
            said += (said.empty() ? "" : " / ") + Utf16ToUtf8(messages[i]);
        return RUN_FAILURE{-1, "the saved paper does not open", said};
    }
    const std::string difference = ReopenDifference(DescribePaperTree(*doc.GetRoot(), PaperSide::OnScreen),
                                                        DescribePaperTree(*again.GetRoot(), PaperSide::Reopened));
    if (!difference.empty()) {
        // The signature names the node where the trees part.
        const size_t colon = difference.find(':');
        std::string where = difference.substr(0, colon);
        const size_t last = where.rfind(' ');
        return RUN_FAILURE{-1, "the saved paper reopens otherwise at " + (last != std::string::npos ? where.substr(last + 1) : where),
                           difference};
    }
    return std::nullopt;
}

// The checks run in a fixed order, and the first one broken is reported: in the paper, inside a
// shown part, a caret stop, laid out since its last change, placed by some layout, and with a
// rectangle.
std::optional<RUN_FAILURE> CommandRun::State::CheckCaretEnd(const char* end, const CEditNode* node, const TREE_WALK& walk)
{
    const std::string which(end);
    if (walk.nodes.count(node) == 0)
        return RUN_FAILURE{-1, "the " + which + " is on a node that is not in the paper", ""};
    CEditPrint* root = doc.GetRoot();
    const std::string kind = KindCode(node->GetKind());
    // A field being edited lies in the name-field layer rather than under a part, so inside it
    // only the caret-stop rule applies.
    if (view.GetViewMode() == ViewMode::kNameField && view.GetNameField() != nullptr &&
        IsBelow(node, view.GetNameField())) {
        if (!node->IsCaretStop())
            return RUN_FAILURE{-1, "the " + which + " is on a node that is no caret stop: " + kind + " in the name field", ""};
        return std::nullopt;
    }
    const CEditNode* block = BlockUnder(node, root);
    // A null block means the node is not below the root; a block equal to the node means it is a
    // child of the root itself.
    if (block == nullptr || block == node)
        return RUN_FAILURE{-1, "the " + which + " is on a node outside every part: " + kind,
                           block == node ? "a child of the root" : "not under the root"};
    if (block->m_hidden != 0)
        return RUN_FAILURE{-1, "the " + which + " is in a hidden part", "part " + KindCode(block->GetKind())};
    if (!node->IsCaretStop()) {
        const CEditNode* parent = node->GetEditParent();
        return RUN_FAILURE{-1, "the " + which + " is on a node that is no caret stop: " + kind,
                           "under " + (parent != nullptr ? KindCode(parent->GetKind()) : std::string("nothing")) + ", hidden " +
                               std::to_string(node->m_hidden)};
    }
    if (!node->IsPlacedSinceChange())
        return RUN_FAILURE{-1, "the " + which + " is on a node that is not laid out: " + kind, ""};
    if (IsLeftOutOfLayout(node))
        return RUN_FAILURE{-1, "the " + which + " is on a node no layout places: " + kind, ""};
    // A node no layout ever placed has an empty rectangle: the caret would stand at the page's
    // corner.
    const RECT& r = node->m_rcLayout;
    // The node fails only when it is empty in both directions: a rectangle of width 0 and height
    // 20 passes.
    if (r.right <= r.left && r.bottom <= r.top)
        return RUN_FAILURE{-1, "the " + which + " is on a node with an empty rectangle: " + kind,
                           "under " + (node->GetEditParent() != nullptr ? KindCode(node->GetEditParent()->GetKind())
                                                                        : std::string("nothing"))};
    return std::nullopt;
}

std::optional<RUN_FAILURE> CommandRun::State::CheckNameFieldsAndFramesLaidOut()
{
    // The name fields go to the pages that carry one, in order: every one shown stands at the top
    // of its page, where the paper shows it, not where an earlier layout put it or the field it
    // was copied from stood.
    CEditPrint* root = doc.GetRoot();
    const CEditNode* layer = root->GetNameFieldLayer();
    // The estimate, which shows and hides the name fields, counts the pages the placement makes;
    // every ticked page among them shows its field.
    IPagination& pagination = root->Pagination();
    // While the walk is pending, the page count is taken as 0, so neither the estimate nor any
    // page's field is checked.
    const int pages = pagination.HasPendingPagination() ? 0 : pagination.KnownPageCount();
    if (pages > 0 && pagination.EstimatedPageCount() != pages)
        return RUN_FAILURE{-1, "the estimate counts other pages than the placement makes",
                           "estimated " + std::to_string(pagination.EstimatedPageCount()) + ", placed " +
                               std::to_string(pages)};
    int page = 0;
    for (int i = 0; i < layer->GetChildCount(); ++i) {
        // Each field goes to the next page with a flag, in order: with flags on pages 1 and 3, the
        // first field goes to page 1 and the second to page 3. Pages past the last flag count
        // beyond kMaxPages.
        for (++page; page <= CEditPrint::kMaxPages && !root->IsPageFlagged(page);)
            ++page;
        const CEditNode* field = layer->GetEditChild(i);
        // A hidden field is allowed only for a page the paper does not have.
        if (field != nullptr && !field->IsVisible() && page <= pages)
            return RUN_FAILURE{-1, "the name field of a page the paper has is hidden",
                               "field " + std::to_string(i + 1) + " of page " + std::to_string(page) + " of " +
                                   std::to_string(pages)};
        if (field == nullptr || !field->IsVisible())
            continue;
        // Computed in 64 bits so that many pages cannot overflow. Page 2 with height 1000, gap 20
        // and top margin 50 has its top at 1000 + 40 + 50 = 1090.
        const int64_t top = static_cast<int64_t>(page - 1) * root->m_geometry.height +
                            static_cast<int64_t>(page) * root->m_pageGapDown + root->m_marginTop;
        if (field->m_page != page || !field->IsPlacedSinceChange() || field->m_rcLayout.top != top)
            return RUN_FAILURE{-1, "a shown name field is not laid out on its page",
                               "field " + std::to_string(i + 1) + " of page " + std::to_string(page) + " placed on page " +
                                   std::to_string(field->m_page) + " at " + std::to_string(field->m_rcLayout.top) +
                                   ", the page's top at " + std::to_string(top)};
    }
    // The name field being edited and the picture being sized show their frame where the paper
    // has them, which a hidden node or one not laid out since it changed has not; what is typed
    // into the field is laid out in it.
    const std::pair<const char*, const CEditNode*> framed[] = {
        {"name field being edited", view.GetViewMode() == ViewMode::kNameField ? view.GetNameField() : nullptr},
        {"picture being sized", view.GetViewMode() == ViewMode::kPicture ? view.GetSizedImage() : nullptr},
    };
    // The edited field is checked only in name-field mode, and the sized picture only in picture
    // mode.
    for (const auto& [what, node] : framed) {
        if (node == nullptr)
            continue;
        if (!node->IsVisible())
            return RUN_FAILURE{-1, std::string("the ") + what + " is hidden", ""};
        if (!node->IsPlacedSinceChange())
            return RUN_FAILURE{-1, std::string("the ") + what + " is not laid out", ""};
    }
    if (const CEditNode* field = view.GetViewMode() == ViewMode::kNameField ? view.GetNameField() : nullptr) {
        // Every shown, laid-out node inside the field must touch the field's own rectangle.
        if (const CEditNode* outside = NodeOutside(field, field->m_rcLayout)) {
            const auto text = [](const RECT& r) {
                return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
                       std::to_string(r.bottom);
            };
            return RUN_FAILURE{-1, "a node of the name field being edited stands apart from it",
                               KindCode(outside->GetKind()) + " at " + text(outside->m_rcLayout) + ", the field at " +
                                   text(field->m_rcLayout)};
        }
    }
    return std::nullopt;
}

std::optional<RUN_FAILURE> CommandRun::State::CheckCaretKeepsToItsMode()
{
    // In name-field editing the caret and the anchor stand in the field being edited, where what
    // is typed goes on every page when the edit ends; outside it in no name field, whose text
    // the next edit of a field would replace.
    const bool editing = view.GetViewMode() == ViewMode::kNameField;
    const CEditNode* edited = view.GetNameField();
    if (editing && edited == nullptr)
        return RUN_FAILURE{-1, "in name-field editing no name field is edited", ""};
    const CEditNode* layer = doc.GetRoot()->GetNameFieldLayer();
    const auto fieldText = [layer](const CEditNode* field) {
        return field->GetEditParent() == layer ? "field " + std::to_string(field->GetIndexInParent() + 1)
                                               : std::string("a field outside the layer");
    };
    const CCaret& caret = view.GetCaret();
    // The caret and the anchor are checked alike; a null end is skipped, and CheckRules reports a
    // null caret separately.
    for (const auto& [end, node] : {std::pair{"caret", caret.CaretNode()}, std::pair{"anchor", caret.AnchorNode()}}) {
        if (node == nullptr)
            continue;
        const CEditNode* field = NameFieldHolding(node);
        if (editing && !IsBelow(node, edited))
            return RUN_FAILURE{-1, std::string("in name-field editing the ") + end + " is outside the field being edited",
                               KindCode(node->GetKind()) + (field != nullptr ? " in " + fieldText(field) : " in the text") +
                                   ", editing " + fieldText(edited)};
        // What is typed outside the cells (before the field's table, or on the lines after it)
        // stands on every page apart from the field's texts.
        if (editing && HoldsACell(edited) && (CellHolding(node) == nullptr || !IsBelow(CellHolding(node), edited)))
            return RUN_FAILURE{-1, std::string("in name-field editing the ") + end + " is outside the field's cells",
                               KindCode(node->GetKind()) + " under " +
                                   (node->GetEditParent() != nullptr ? KindCode(node->GetEditParent()->GetKind())
                                                                     : std::string("nothing"))};
        if (!editing && field != nullptr)
            return RUN_FAILURE{-1, std::string("outside name-field editing the ") + end + " is in a name field",
                               KindCode(node->GetKind()) + " in " + fieldText(field) + ", mode " +
                                   std::to_string(view.GetViewMode())};
        // This catches nodes that are in the layer but in no name field, which the check above
        // does not see.
        if (!editing && IsBelow(node, layer))
            return RUN_FAILURE{-1, std::string("outside name-field editing the ") + end + " is in the name-field layer",
                               KindCode(node->GetKind()) + ", mode " + std::to_string(view.GetViewMode())};
    }
    return std::nullopt;
}

std::optional<RUN_FAILURE> CommandRun::State::CheckNothingNamesAFreedNode()
{
    // Asked before anything reads a node: a freed one is known by the node pool's mark, or in
    // the sanitizer's build by its record of freed memory, without being read.
    for (const auto& [what, node] : view.HeldPlaces()) {
        if (CEditNode::IsFreed(node))
            return RUN_FAILURE{-1, std::string("the ") + what + " names a freed node", ""};
    }
    const CUndoHistory& history = doc.History();
    for (int g = 0; g < history.GetCount(); ++g) {
        const CUndoGroup* group = history.GetAt(g);
        for (int i = 0; i < group->GetCount(); ++i) {
            const CUndoAction* action = group->GetAt(i);
            // Each undo action's three node references are checked, and the failure names the
            // group, the action and its code.
            const std::pair<const char*, const CEditNode*> named[] = {
                {"node", action->m_pNode}, {"neighbour", action->m_pSecondNode}, {"container", action->m_pContainer}};
            for (const auto& [field, node] : named) {
                if (CEditNode::IsFreed(node))
                    return RUN_FAILURE{-1, std::string("an undo action names a freed node as its ") + field,
                                       "group " + std::to_string(g) + " of " + std::to_string(history.GetCount()) +
                                           ", action " + std::to_string(i) + ", code " + std::to_string(action->m_code)};
            }
        }
    }
    return std::nullopt;
}

std::optional<RUN_FAILURE> CommandRun::State::CheckPlaces(const TREE_WALK& walk)
{
    // Every place the view keeps is in the paper, or names nothing.
    for (const auto& [what, node] : view.HeldPlaces()) {
        // A place that names a node must name one that the walk reached from the root or from the
        // name-field layer.
        if (node != nullptr && walk.nodes.count(node) == 0)
            return RUN_FAILURE{-1, std::string("the ") + what + " is not in the paper", KindCode(node->GetKind())};
    }
    // Each is of its kind, where it belongs.
    const CEditPrint* root = doc.GetRoot();
    // The field being edited must be a name field and a direct child of the layer;
    // CheckCaretKeepsToItsMode relies on this when it names fields by their index.
    if (const CEditNode* field = view.GetNameField();
        field != nullptr && (!field->IsKind(EditKind::kKimeiran) || field->GetEditParent() != root->GetNameFieldLayer()))
        return RUN_FAILURE{-1, "the name field being edited is no name field of the layer", KindCode(field->GetKind())};
    if (const CEditNode* picture = view.GetSizedImage(); picture != nullptr && !picture->IsKind(EditKind::kGraphic))
        return RUN_FAILURE{-1, "the picture being sized is no picture", KindCode(picture->GetKind())};
    if (const CEditNode* object = view.GetSelectedObject(); object != nullptr) {
        if (!object->IsKind(EditKind::kObject))
            return RUN_FAILURE{-1, "the selected object is no embedded object", KindCode(object->GetKind())};
        if (!object->IsVisible())
            return RUN_FAILURE{-1, "the selected object is hidden", ""};
    }
    // Both the selected answer fields and the current one must be direct children of the root and
    // shown.
    std::vector<CEditNode*> fields = view.GetSelectedFields();
    if (view.GetCurrentField() != nullptr)
        fields.push_back(view.GetCurrentField());
    for (const CEditNode* field : fields) {
        if (field->GetEditParent() != root)
            return RUN_FAILURE{-1, "an answer field being sized is no part of the paper", KindCode(field->GetKind())};
        // A field being sized shows its tracker, which a hidden one has no place for.
        if (!field->IsVisible())
            return RUN_FAILURE{-1, "an answer field being sized is hidden", ""};
    }
    return std::nullopt;
}

std::optional<RUN_FAILURE> CommandRun::State::CheckRules()
{
    CEditPrint* root = doc.GetRoot();
    if (root == nullptr)
        return RUN_FAILURE{-1, "the document has no paper", ""};
    // Freed nodes are checked before anything else reads a node.
    if (auto failure = CheckNothingNamesAFreedNode())
        return failure;
    TREE_WALK walk;
    Walk(root, true, walk);
    if (walk.failure)
        return walk.failure;
    // The layer is walked into the same set, so places and caret ends inside name fields count as
    // in the paper.
    Walk(root->GetNameFieldLayer(), false, walk);
    if (walk.failure)
        return walk.failure;
    if (auto failure = CheckPlaces(walk))
        return failure;
    if (auto failure = CheckNameFieldsAndFramesLaidOut())
        return failure;

    const CCaret& caret = view.GetCaret();
    // A null caret fails here, before the mode and end checks that read it.
    if (caret.CaretNode() == nullptr)
        return RUN_FAILURE{-1, "the caret is on no node", ""};
    if (auto failure = CheckCaretKeepsToItsMode())
        return failure;
    if (auto failure = CheckCaretEnd("caret", caret.CaretNode(), walk))
        return failure;
    if (caret.AnchorNode() != nullptr) {
        if (auto failure = CheckCaretEnd("anchor", caret.AnchorNode(), walk))
            return failure;
    }
    return std::nullopt;
}

// The paper is opened during construction; Opened tells whether it was, and no step should run
// otherwise.
CommandRun::CommandRun(const std::string& paperPath, const RUN_RULES& rules)
    : m_state(std::make_unique<State>(paperPath, rules))
{
}

CommandRun::~CommandRun() = default;

bool CommandRun::Opened() const { return m_state->opened; }

const std::vector<std::u16string>& CommandRun::Messages() const { return m_state->messages; }

std::optional<RUN_FAILURE> CommandRun::Step(const STEP& step) { return m_state->Execute(step); }

std::string CommandRun::TreeText() const
{
    CEditPrint* root = m_state->doc.GetRoot();
    return root != nullptr ? PaperTreeText(DescribePaperTree(*root, PaperSide::OnScreen)) : std::string();
}

// The folder is no longer removed with the run, so its saves, copies and prints stay at the
// returned path.
std::string CommandRun::KeepFolder()
{
    m_state->folder.setAutoRemove(false);
    return m_state->folder.path().toStdString();
}

// A one-line description of the view mode, the caret's kind with its parent's kind, and the
// anchor's kind when there is an anchor.
std::string CommandRun::CaretText() const
{
    const CCaret& caret = m_state->view.GetCaret();
    std::string text = "mode " + std::to_string(m_state->view.GetViewMode()) + " caret ";
    text += caret.CaretNode() != nullptr ? KindCode(caret.CaretNode()->GetKind()) : std::string("none");
    if (caret.CaretNode() != nullptr && caret.CaretNode()->GetEditParent() != nullptr)
        text += " in " + KindCode(caret.CaretNode()->GetEditParent()->GetKind());
    if (caret.AnchorNode() != nullptr)
        text += " anchor " + KindCode(caret.AnchorNode()->GetKind());
    return text;
}

std::optional<RUN_FAILURE> CommandRun::End()
{
    // Without the history rule, the run ends with no Undo-all and Redo-all.
    if (!m_state->rules.historyGivesPaperBack)
        return std::nullopt;
    try {
        return m_state->UndoAllRedoAll(true);
    } catch (const std::exception& error) {
        // An exception escaping the history check is reported under the history rule's own text,
        // so ShortestReplay keeps that rule in the shortened runs.
        return RUN_FAILURE{-1, HistoryFailure::kException, error.what()};
    }
}

std::optional<RUN_FAILURE> CommandRun::Run(const std::vector<STEP>& steps,
                                           const std::function<void(int index, const STEP& step)>& progress)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        // Progress is reported before each step runs, so a crash can be traced to the step that
        // was running.
        if (progress)
            progress(static_cast<int>(i), steps[i]);
        // Set before each step so that Execute knows when to compare the layout from nothing.
        m_state->lastStep = i + 1 == steps.size();
        if (std::optional<RUN_FAILURE> failure = Step(steps[i])) {
            failure->step = static_cast<int>(i);
            return failure;
        }
    }
    // A run with no steps skips the history check as well.
    if (steps.empty())
        return std::nullopt;
    std::optional<RUN_FAILURE> failure = End();
    if (failure)
        failure->step = static_cast<int>(steps.size()) - 1;
    return failure;
}

// ---------------------------------------------------------------------------------------------
// Runs, their shortest replays and their reports

RUN_REPORT RunSteps(const std::string& paperPath, const std::vector<STEP>& steps, bool* opened,
                    const std::function<void(int index, const STEP& step)>& progress, const RUN_RULES& rules)
{
    RUN_REPORT report;
    report.paper = PaperName(paperPath);
    report.rules = rules;
    CommandRun run(paperPath, rules);
    // The opening result is reported even when the run does not open; in that case the report has
    // neither a failure nor steps.
    if (opened != nullptr)
        *opened = run.Opened();
    if (!run.Opened())
        return report;
    report.failure = run.Run(steps, progress);
    // The report keeps the steps through the failing one. A failure at step index 4 keeps 5 steps,
    // and a run without failure keeps them all.
    const size_t ran = report.failure ? static_cast<size_t>(report.failure->step) + 1 : steps.size();
    report.steps.assign(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(ran));
    return report;
}

bool FailsTheSameWay(const std::string& paperPath, const std::vector<STEP>& steps, const std::string& rule,
                     const RUN_RULES& rules)
{
    const RUN_REPORT report = RunSteps(paperPath, steps, nullptr, {}, rules);
    // A candidate counts only when it breaks the same rule, compared by its text; other failures
    // do not count.
    return report.failure && report.failure->rule == rule;
}

std::vector<STEP> ShortestReplay(const RUN_REPORT& report)
{
    // A run that did not fail is returned as it stands.
    if (!report.failure)
        return report.steps;
    const std::string path = PaperPath(report.paper);
    const std::string rule = report.failure->rule;
    // Only the history's rule needs Undo-all and Redo-all at the run's end, which runs after
    // every step and so leaves the steps' way as it was.
    RUN_RULES rules = report.rules;
    if (std::find(std::begin(kHistoryFailures), std::end(kHistoryFailures), rule) == std::end(kHistoryFailures))
        rules.historyGivesPaperBack = false;
    // The report's steps end with the failing one: each candidate is kept when it fails so after
    // its last step, where the layout is compared.
    rules.layoutAfterEveryStep = false;
    constexpr int kMostCandidates = 400;
    constexpr auto kMostTime = std::chrono::minutes(5);
    const auto deadline = std::chrono::steady_clock::now() + kMostTime;
    int candidates = 0;
    return ShortestFailingList<STEP>(report.steps, [&](const std::vector<STEP>& steps) {
        // The count rises on every call. Once 400 candidates have run or five minutes have passed,
        // every further candidate counts as not failing, so the shortening keeps the shortest list
        // found so far.
        return ++candidates <= kMostCandidates && std::chrono::steady_clock::now() < deadline &&
               FailsTheSameWay(path, steps, rule, rules);
    });
}

std::string ReportText(const RUN_REPORT& report, const std::vector<STEP>& replay)
{
    std::string text = "# paper " + report.paper + "\n";
    // A seed of 0 is not written.
    if (report.seed != 0)
        text += "# seed " + std::to_string(report.seed) + "\n";
    if (report.failure) {
        // The step is shown counting from 1 out of the number of steps the report kept.
        text += "# rule broken at step " + std::to_string(report.failure->step + 1) + " of " +
                std::to_string(report.steps.size()) + ": " + report.failure->rule + "\n";
        if (!report.failure->detail.empty()) {
            std::string detail = report.failure->detail;
            // Every newline in the detail gets "# " after it, so each line stays a comment above
            // the replay; the jump of 3 skips what was just inserted. For example, "a\nb" becomes
            // "# a\n# b".
            for (size_t at = 0; (at = detail.find('\n', at)) != std::string::npos; at += 3)
                detail.replace(at, 1, "\n# ");
            text += "# " + detail + "\n";
        }
    }
    text += "# replay (" + std::to_string(replay.size()) + " steps)\n";
    // The replay follows the comment lines, headed by its number of steps.
    return text + ReplayText(replay);
}
