// Editing a paper built like the sample paper (question numbers, points, answer fields, the
// sample's rubies, tables and formulas, and an in-text answer, a kanbun cell and a picture put
// into each question text) through the editing view's controller: a typed character, Enter at a
// line start and Enter typed eight times in a row there, Backspace joining two lines, the paste of
// one line and of three lines, and Delete of a selected line, at the start, the middle and the end
// of papers of 40, 160 and 640 pages in both writing directions; a character typed inside a table
// cell, a letter typed into a formula (with the formula family registered as the problem editor
// registers it at its start), a character typed into the first page's name field while it is
// edited and one typed into a cell of it with every cell emptied before, with name fields ticked
// on the first four pages, too; and the letter at the start, middle and end again with those
// name fields ticked. The edit is taken back by the view's Undo between iterations, outside the
// timing.
//
// Each key is timed twice over: with its repaint and the window's idle turn after it, as one turn
// of the event loop has it (TimedEdit), and with every idle turn after that until the pages stand
// (TimedKeyUntilPagesStand). What a key costs in instructions is read with callgrind: under it
// the keys alone are instrumented, and each benchmark's count is written apart under its name;
// bench/key_instructions.py runs it on a filter and prints the instructions per key.
//
// QN_BENCH_PAPERS names a folder of papers to edit in place of the built ones, where it holds
// them: c99-h640.xml and c99-v640.xml for the papers of 640 pages, nf1-v40.xml and nf1-v640.xml
// (vertical, a name field on page 1) for the letter typed into an empty name-field cell.
//
// Making a big paper takes seconds: the benchmarks of one paper run one after the other on one
// copy of it, read once.
#include "bench/bench_view.h"
#include "bench/big_paper.h"

#include "math/formula_family.h"
#include "math/problem_editor_start.h"
#include "nodes/pagination.h"
#include "printfile/print_reader.h"

#include <QClipboard>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_DUMP_STATS_AT(name) static_cast<void>(name)
#endif

#include <filesystem>
#include <functional>
#include <string>

using namespace benchpaper;
using namespace bigpaper;

namespace {

// The paper of the benchmarks that run now, kept while the next one asks for the same.
struct CachedPaper {
    std::string source;
    std::unique_ptr<CEditPrint> root;
};

CachedPaper& Cache()
{
    static CachedPaper cache;
    return cache;
}

// The paper QN_BENCH_PAPERS holds under the name, or empty.
std::string PaperFile(const std::string& name)
{
    const char* folder = std::getenv("QN_BENCH_PAPERS");
    if (folder == nullptr || *folder == 0)
        return {};
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    return std::filesystem::exists(path) ? path.string() : std::string();
}

// The paper of the pages and direction: read from QN_BENCH_PAPERS when it holds it (the paper
// with a name field on page 1 for the letter typed into an empty cell), else built. Whether it was
// read is told.
std::unique_ptr<CEditPrint> TakePaper(int pages, int vertical, bool nameFieldPaper, bool* read)
{
    const std::string direction = vertical != 0 ? "v" : "h";
    const std::string file = PaperFile((nameFieldPaper ? "nf1-" : "c99-") + direction + std::to_string(pages) + ".xml");
    const std::string source = file.empty() ? "built:" + std::to_string(pages) + ":" + direction : file;
    *read = !file.empty();
    CachedPaper& cache = Cache();
    if (cache.root == nullptr || cache.source != source) {
        cache.root.reset();
        auto root = std::make_unique<CEditPrint>();
        if (!file.empty()) {
            // A paper's name field is copied onto its pages by class name, as the program has it.
            static const bool started = (StartProblemEditorModel(), true);
            static_cast<void>(started);
            if (!LoadXmlFile(root.get(), file))
                return nullptr;
        } else {
            const int questions = std::max(1, static_cast<int>(pages * kSampleQuestionsPerPage));
            if (!LoadXmlString(root.get(), Utf8ToUtf16Text(RepeatedPaper(questions, vertical))))
                return nullptr;
            AddEveryNodeKind(root.get());
        }
        cache.source = source;
        cache.root = std::move(root);
    }
    return std::move(cache.root);
}

void GiveBack(std::unique_ptr<CEditPrint> root)
{
    Cache().root = std::move(root);
}

using Edit = std::function<void(CEditViewController&, BenchDocument&)>;

// The edit, its repaint and the window's idle turn after it, which follows in the same turn of
// its event loop: what one keystroke costs before the next key is read.
[[gnu::noinline]] void TimedEdit(CEditViewController& view, BenchDocument& document, BenchHost& host, const Edit& edit)
{
    edit(view, document);
    view.Paint(host.TakeInvalidArea());
    view.OnIdle();
    view.Paint(host.TakeInvalidArea());
}

// The idle turns after the key's own, each with its repaint, until the pages stand.
[[gnu::noinline]] void IdleTurnsUntilPagesStand(CEditViewController& view, BenchDocument& document, BenchHost& host)
{
    while (document.root->Pagination().HasPendingPagination()) {
        view.OnIdle();
        view.Paint(host.TakeInvalidArea());
    }
}

// What a keystroke costs all told: the key with its turn, then every idle turn it left.
[[gnu::noinline]] void TimedKeyUntilPagesStand(CEditViewController& view, BenchDocument& document, BenchHost& host,
                                              const Edit& edit)
{
    TimedEdit(view, document, host, edit);
    IdleTurnsUntilPagesStand(view, document, host);
}

struct EDIT_KIND {
    const char* name;
    Edit edit;
    // Keys typed one after the other before they are taken back.
    int keys = 1;
    // Selects what the key acts on, from the caret's node, outside the timing (null: nothing).
    std::function<void(CEditViewController&, CEditNode*)> select;
};

void SampleEdit(benchmark::State& state, const std::string& name, int pages, int vertical, Place place, bool nameFields,
                const EDIT_KIND& kind)
{
    bool read = false;
    std::unique_ptr<CEditPrint> paper = TakePaper(pages, vertical, place == Place::kEmptyNameFieldCell, &read);
    if (paper == nullptr) {
        state.SkipWithError("the benchmark paper could not be made");
        return;
    }
    // A paper read keeps its own name fields.
    const bool ticked = !read && (nameFields || place == Place::kNameField || place == Place::kEmptyNameFieldCell);
    if (ticked)
        TickNameFields(paper.get(), true);
    if (place == Place::kEmptyNameFieldCell)
        EmptyFirstNameField(paper.get());
    CEditNode* caretNode = CaretPlace(paper.get(), place);
    if (caretNode == nullptr) {
        GiveBack(std::move(paper));
        state.SkipWithError("the paper has no such place");
        return;
    }
    BenchDocument document(std::move(paper));
    {
        BenchHost host;
        VIEW_SETTINGS settings;
        CEditViewController view(document, host, settings);
        view.OnInitialUpdate();
        if (place == Place::kNameField || place == Place::kEmptyNameFieldCell) {
            // The field edited as 記名欄編集 from its context menu starts it.
            view.SetNameFieldEdit(document.root->GetNameFieldLayer()->GetEditChild(0));
            view.OnCommand(ViewCommand::kNameFieldEdit);
        }
        const RECT client{0, 0, 1200, 900};
        auto settle = [&] {
            view.Paint(client);
            IdleTurnsUntilPagesStand(view, document, host);
            host.TakeInvalidArea();
        };
        PlaceCaretBefore(view, caretNode);
        settle();
        for (auto _ : state) {
            state.PauseTiming();
            PlaceCaretBefore(view, caretNode);
            if (kind.select)
                kind.select(view, caretNode);
            settle();
            const size_t groupsBefore = document.groups.size() - document.undone;
            state.ResumeTiming();
            for (int key = 0; key < kind.keys; ++key) {
                CALLGRIND_START_INSTRUMENTATION;
                TimedKeyUntilPagesStand(view, document, host, kind.edit);
                CALLGRIND_STOP_INSTRUMENTATION;
            }

            state.PauseTiming();
            if (document.groups.size() - document.undone <= groupsBefore) {
                state.SkipWithError("the edit changed nothing");
                break;
            }
            while (document.groups.size() - document.undone > groupsBefore)
                view.OnEditUndo();
            settle();
            state.ResumeTiming();
        }
        state.counters["pages"] = document.root->Pagination().PageCount();
        state.counters["paper_pages"] = pages;
        state.counters["vertical"] = vertical;
    }
    CALLGRIND_DUMP_STATS_AT(name.c_str());
    document.groups.clear();
    if (ticked)
        TickNameFields(document.root.get(), false);
    GiveBack(std::move(document.root));
}

// Selects the caret's line: from its start to the next line's start.
void SelectLine(CEditViewController& view, CEditNode* lineStart)
{
    CEditNode* next = NextLineStart(lineStart);
    if (next == nullptr)
        return;
    CCaret caret;
    caret.TakeFrom(view.GetCaret());
    caret.SetAnchorNode(lineStart);
    caret.SetAnchorAfter(0);
    caret.SetCaretNode(next);
    caret.SetCaretAfter(0);
    view.SetCaret(caret);
    view.UpdateCaret(FALSE);
}

void Paste(CEditViewController& view, const char16_t* text)
{
    QGuiApplication::clipboard()->setText(QString::fromUtf16(text));
    view.OnEditPaste();
}

void Register(const std::string& name, int pages, int vertical, Place place, bool nameFields, const EDIT_KIND& kind)
{
    benchmark::RegisterBenchmark(name.c_str(), [name, pages, vertical, place, nameFields, kind](benchmark::State& state) {
        SampleEdit(state, name, pages, vertical, place, nameFields, kind);
    })->Unit(benchmark::kMillisecond);
}

// The benchmarks in the order that keeps one paper for all that use it.
int RegisterSampleEdits()
{
    const EDIT_KIND letter{"Keystroke", [](CEditViewController& view, BenchDocument&) { view.OnChar(u'字'); }, 1, {}};
    const EDIT_KIND enter{"Enter", [](CEditViewController& view, BenchDocument&) { view.OnChar(13); }, 1, {}};
    const std::vector<EDIT_KIND> edits = {
        letter,
        enter,
        {"EnterInARow", enter.edit, 8, {}},
        {"BackspaceOverLineStart", [](CEditViewController& view, BenchDocument&) { view.OnChar(8); }, 1, {}},
        {"PasteOneLine", [](CEditViewController& view, BenchDocument&) { Paste(view, u"貼り付けた一行の文字\r\n"); }, 1, {}},
        {"PasteThreeLines",
         [](CEditViewController& view, BenchDocument&) {
             Paste(view, u"貼り付けた一行目\r\n貼り付けた二行目\r\n貼り付けた三行目\r\n");
         },
         1,
         {}},
        {"DeleteSelectedLine", [](CEditViewController& view, BenchDocument&) { view.OnEditClear(); }, 1, SelectLine},
    };
    // A letter typed into a formula read from the paper, through the view's typing as in the editor.
    RegisterFormulaFamily();
    const EDIT_KIND formulaKeystroke{"Keystroke", [](CEditViewController& view, BenchDocument&) { view.OnChar(u'x'); }, 1, {}};
    auto nameOf = [](const char* edit, int pages, int vertical, Place place) {
        return std::string("Sample") + edit + "/pages:" + std::to_string(pages) + "/vertical:" + std::to_string(vertical) +
               "/at:" + PlaceName(place);
    };
    for (int pages : {40, 160, 640}) {
        for (int vertical : {0, 1}) {
            for (const EDIT_KIND& edit : edits) {
                for (Place place : {Place::kStart, Place::kMiddle, Place::kEnd})
                    Register(nameOf(edit.name, pages, vertical, place), pages, vertical, place, false, edit);
            }
            Register(nameOf("Keystroke", pages, vertical, Place::kFormula), pages, vertical, Place::kFormula, false,
                     formulaKeystroke);
            Register(nameOf("Keystroke", pages, vertical, Place::kTableCell), pages, vertical, Place::kTableCell, false, letter);
            Register(nameOf("Keystroke", pages, vertical, Place::kNameField), pages, vertical, Place::kNameField, false, letter);
            // The letter again on the paper whose first pages carry name fields.
            for (Place place : {Place::kStart, Place::kMiddle, Place::kEnd})
                Register(nameOf("KeystrokeNamedPages", pages, vertical, place), pages, vertical, place, true, letter);
            // Last, as it may read a paper of its own.
            Register(nameOf("Keystroke", pages, vertical, Place::kEmptyNameFieldCell), pages, vertical,
                     Place::kEmptyNameFieldCell, false, letter);
        }
    }
    return 0;
}

[[maybe_unused]] const int registered = RegisterSampleEdits();

}  // namespace

QN_BENCHMARK_MAIN()
