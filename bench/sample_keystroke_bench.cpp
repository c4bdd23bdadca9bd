// Editing a paper built like the sample paper (question numbers, points, answer fields, the
// sample's rubies, tables and formulas, and an in-text answer, a kanbun cell and a picture put
// into each question text) through the editing view's controller: a typed character, Enter,
// Backspace over a line start and the paste of one line, each with the repaint of what the edit
// invalidated (as the window paints it) and the window's idle turn after it, at the start, the
// middle and the end of papers of 40, 160 and 640 pages in both writing directions; a character
// typed inside a table cell, a letter typed into a formula (with the formula family registered as
// the problem editor registers it at its start) and a character typed into the first page's name
// field while it is edited, with name fields ticked on the first four pages, too; and the letter
// at the start, middle and end again with those name fields ticked. The edit is taken back by the
// view's Undo between iterations, outside the timing.
//
// What a key costs in instructions, its repaint and idle turn included, is read with callgrind:
// under it the keys alone are instrumented, and each benchmark's count is written apart under its
// name; bench/key_instructions.py runs it on a filter and prints the instructions per key.
//
// Making a big paper takes seconds: the benchmarks of one paper run one after the other on one
// copy of it, read once.
#include "bench/bench_view.h"
#include "bench/big_paper.h"

#include "math/formula_family.h"
#include "nodes/pagination.h"

#include <QClipboard>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_DUMP_STATS_AT(name) static_cast<void>(name)
#endif

#include <functional>
#include <string>

using namespace benchpaper;
using namespace bigpaper;

namespace {

// The paper of the benchmarks that run now, kept while the next one asks for the same.
struct CachedPaper {
    int pages = 0;
    int vertical = -1;
    std::unique_ptr<CEditPrint> root;
};

CachedPaper& Cache()
{
    static CachedPaper cache;
    return cache;
}

std::unique_ptr<CEditPrint> TakePaper(int pages, int vertical)
{
    CachedPaper& cache = Cache();
    if (cache.root == nullptr || cache.pages != pages || cache.vertical != vertical) {
        cache.root.reset();
        const int questions = std::max(1, static_cast<int>(pages * kSampleQuestionsPerPage));
        auto root = std::make_unique<CEditPrint>();
        if (!LoadXmlString(root.get(), Utf8ToUtf16Text(RepeatedPaper(questions, vertical))))
            return nullptr;
        AddEveryNodeKind(root.get());
        cache.pages = pages;
        cache.vertical = vertical;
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
// its event loop and paginates the blocks the edit left waiting: what one keystroke costs.
[[gnu::noinline]] void TimedEdit(CEditViewController& view, BenchDocument& document, BenchHost& host, const Edit& edit)
{
    edit(view, document);
    view.Paint(host.TakeInvalidArea());
    view.OnIdle();
    view.Paint(host.TakeInvalidArea());
}

void SampleEdit(benchmark::State& state, const std::string& name, int pages, int vertical, Place place, bool nameFields,
                const Edit& edit)
{
    std::unique_ptr<CEditPrint> paper = TakePaper(pages, vertical);
    if (paper == nullptr) {
        state.SkipWithError("the benchmark paper could not be made");
        return;
    }
    const bool ticked = nameFields || place == Place::kNameField;
    if (ticked)
        TickNameFields(paper.get(), true);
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
        if (place == Place::kNameField) {
            // The field edited as 記名欄編集 from its context menu starts it.
            view.SetNameFieldEdit(document.root->GetNameFieldLayer()->GetEditChild(0));
            view.OnCommand(ViewCommand::kNameFieldEdit);
        }
        PlaceCaretBefore(view, caretNode);
        const RECT client{0, 0, 1200, 900};
        view.Paint(client);
        view.OnIdle();
        host.TakeInvalidArea();
        for (auto _ : state) {
            CALLGRIND_START_INSTRUMENTATION;
            TimedEdit(view, document, host, edit);
            CALLGRIND_STOP_INSTRUMENTATION;

            state.PauseTiming();
            if (document.groups.size() <= document.undone) {
                state.SkipWithError("the edit changed nothing");
                break;
            }
            view.OnEditUndo();
            view.Paint(client);
            view.OnIdle();
            host.TakeInvalidArea();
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

struct EDIT_KIND {
    const char* name;
    Edit edit;
};

// The benchmarks in the order that keeps one paper for all that use it.
int RegisterSampleEdits()
{
    const std::vector<EDIT_KIND> edits = {
        {"Keystroke", [](CEditViewController& view, BenchDocument&) { view.OnChar(u'字'); }},
        {"Enter", [](CEditViewController& view, BenchDocument&) { view.OnChar(13); }},
        {"BackspaceOverLineStart", [](CEditViewController& view, BenchDocument&) { view.OnChar(8); }},
        {"PasteOneLine",
         [](CEditViewController& view, BenchDocument&) {
             QGuiApplication::clipboard()->setText(QString::fromUtf16(u"貼り付けた一行の文字\r\n"));
             view.OnEditPaste();
         }},
    };
    // A letter typed into a formula read from the paper, through the view's typing as in the editor.
    RegisterFormulaFamily();
    static const EDIT_KIND formulaKeystroke{"Keystroke", [](CEditViewController& view, BenchDocument&) { view.OnChar(u'x'); }};
    for (int pages : {40, 160, 640}) {
        for (int vertical : {0, 1}) {
            std::vector<std::pair<const EDIT_KIND*, Place>> runs;
            for (const EDIT_KIND& edit : edits) {
                for (Place place : {Place::kStart, Place::kMiddle, Place::kEnd})
                    runs.emplace_back(&edit, place);
            }
            runs.emplace_back(&formulaKeystroke, Place::kFormula);
            runs.emplace_back(&edits[0], Place::kTableCell);
            runs.emplace_back(&edits[0], Place::kNameField);
            for (const auto& [edit, place] : runs) {
                const std::string name = std::string("Sample") + edit->name + "/pages:" + std::to_string(pages) +
                                         "/vertical:" + std::to_string(vertical) + "/at:" + PlaceName(place);
                benchmark::RegisterBenchmark(name.c_str(), [name, pages, vertical, place = place, run = edit->edit](benchmark::State& state) {
                    SampleEdit(state, name, pages, vertical, place, false, run);
                })->Unit(benchmark::kMillisecond);
            }
            // The letter again on the paper whose first pages carry name fields.
            for (Place place : {Place::kStart, Place::kMiddle, Place::kEnd}) {
                const std::string name = std::string("SampleKeystrokeNamedPages/pages:") + std::to_string(pages) +
                                         "/vertical:" + std::to_string(vertical) + "/at:" + PlaceName(place);
                benchmark::RegisterBenchmark(name.c_str(), [name, pages, vertical, place, run = edits[0].edit](benchmark::State& state) {
                    SampleEdit(state, name, pages, vertical, place, true, run);
                })->Unit(benchmark::kMillisecond);
            }
        }
    }
    return 0;
}

[[maybe_unused]] const int registered = RegisterSampleEdits();

}  // namespace

QN_BENCHMARK_MAIN()
