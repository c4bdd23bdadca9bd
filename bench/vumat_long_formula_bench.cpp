// The formula editor on the longest formula its object data admits: 16 MiB of fragment holding
// one formula of single-letter identifiers (about 1.68 million characters at ten bytes each).
// Measured: reading the data into the tree and laying it out (what the window waits for before
// it shows), one more layout of the whole formula, one paint of a window-sized clip through
// the off-screen bitmap, and one keystroke in the middle of the formula with the paint that
// follows it. Smaller formulas of the same kind show how the costs grow.
#include "bench/bench_paper.h"

#include "formula/vumat_doc.h"
#include "formula/vumat_view.h"
#include "math/formula_family.h"
#include "nodes/undo.h"
#include "nodes/undo_replay.h"

#include <string>
#include <vector>

namespace {

constexpr char kIdentifier[] = "<mi>x</mi>";
constexpr size_t kIdentifierBytes = sizeof kIdentifier - 1;

class BenchHost : public IVumatViewHost {
public:
    SIZE GetClientSize() const override { return SIZE{800, 300}; }
    SIZE GetScreenSize() const override { return SIZE{1920, 1080}; }
    void Invalidate(const RECT*) override {}
};

// A fragment of `count` identifiers in one formula, as the document stores it.
std::vector<uint8_t> FormulaData(size_t count)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"Shift-JIS\"?>\n"
                       "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\" version=\"1.0\">"
                       "<fo:block-container><fo:block text-align=\"left\"><fo:instream-foreign-object><math>";
    const std::string end = "</math></fo:instream-foreign-object></fo:block></fo:block-container></fo:root>\n";
    text.reserve(text.size() + count * kIdentifierBytes + end.size());
    for (size_t i = 0; i < count; ++i)
        text.append(kIdentifier, kIdentifierBytes);
    text += end;
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The most identifiers that fit the bound on object data.
size_t LongestCount() { return (CVumatDoc::kMaxObjectData - 512) / kIdentifierBytes; }

size_t CountOf(const benchmark::State& state)
{
    return state.range(0) > 0 ? static_cast<size_t>(state.range(0)) : LongestCount();
}

// A window on a formula of `count` identifiers, its view told of the document's changes, as the
// formula editor opens it.
struct OpenFormula {
    explicit OpenFormula(size_t count)
    {
        document.OnNewDocument();
        document.LoadObjectData(FormulaData(count));
        document.SetViewUpdater([this](intptr_t hint) { view.OnUpdate(static_cast<int>(hint)); });
        view.OnInitialUpdate();
    }

    bool registered = (RegisterFormulaFamily(), true);
    CVumatDoc document;
    BenchHost host;
    CVumatView view{document, host};
};

// Reading the data and the layout that follows it, as the window's start does before showing.
void LoadLongFormula(benchmark::State& state)
{
    RegisterFormulaFamily();
    const std::vector<uint8_t> data = FormulaData(CountOf(state));
    for (auto _ : state) {
        CVumatDoc document;
        document.OnNewDocument();
        document.LoadObjectData(data);
        benchmark::DoNotOptimize(document.GetRoot());
    }
    state.counters["characters"] = static_cast<double>(CountOf(state));
    state.counters["bytes"] = static_cast<double>(data.size());
}

// One layout of the whole formula, and one paint of a window-sized clip of it.
void LayoutAndPaintLongFormula(benchmark::State& state)
{
    OpenFormula open(CountOf(state));
    CVumatView& view = open.view;
    const RECT client{0, 0, 800, 300};
    const bool layout = state.range(1) == 0;
    for (auto _ : state) {
        if (layout)
            view.LayoutRoot();
        else
            view.OnPaint(client);
    }
    state.SetLabel(layout ? "layout" : "paint");
}

// A character typed in the middle of the formula and the window's paint after it; the insertion
// is taken back between iterations, outside the timing.
void KeystrokeInLongFormula(benchmark::State& state)
{
    OpenFormula open(CountOf(state));
    CVumatDoc& document = open.document;
    CVumatView& view = open.view;
    CEditNode* formula = document.GetRoot()->GetEditChild(0);
    CCaret& caret = view.Caret();
    caret.SetCaretNode(formula->GetEditChild(formula->GetChildCount() / 2));
    caret.SetCaretAfter(0);
    const RECT client{0, 0, 800, 300};
    view.OnPaint(client);
    for (auto _ : state) {
        view.OnChar(u'y');
        view.OnPaint(client);

        state.PauseTiming();
        if (CUndoGroup* group = document.GetUndoRecord())
            ReplayUndoGroup(*group, UndoDirection::Undo);
        document.LayoutRoot(nullptr, nullptr, true);
        caret.SetCaretNode(formula->GetEditChild(formula->GetChildCount() / 2));
        caret.SetCaretAfter(0);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(LoadLongFormula)->Arg(10000)->Arg(100000)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LayoutAndPaintLongFormula)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(KeystrokeInLongFormula)->Arg(10000)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

QN_BENCHMARK_MAIN();
