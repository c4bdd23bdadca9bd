// One keystroke through the editing view's controller: a character typed in the middle of the
// paper as a key event (its undo group pushed, the paper laid out again, the caret placed and
// scrolled into sight), then the visible area repainted into the view's off-screen buffer at
// 100 %; also Enter at a line start, the idle turn after it, and the repaint alone. Papers of
// 10 to 640 pages in both writing directions; the insertion is taken back by the view's Undo
// between iterations, outside the timing.
#include "bench/bench_view.h"

#include "nodes/edit_sentence.h"
#include "nodes/pagination.h"


using namespace benchpaper;

namespace {

void ViewKeystroke(benchmark::State& state)
{
    ViewOnPaper on(state);
    CEditViewController& view = on.view;
    const RECT client = kClient;
    for (auto _ : state) {
        view.OnChar(u'字');
        view.Paint(client);

        state.PauseTiming();
        view.OnEditUndo();
        state.ResumeTiming();
    }
    state.counters["pages"] = on.document.root->Pagination().PageCount();
}

// The first node of the line after the first line break of the block at the given fraction of
// the paper: Enter there moves the rest of the block and every later block down a line.
CEditNode* LineStartAt(CEditPrint* root, double fraction)
{
    const int block = std::min(root->GetChildCount() - 1, static_cast<int>(root->GetChildCount() * fraction));
    CEditNode* part = root->GetEditChild(block);
    for (int i = 0; i + 1 < part->GetChildCount(); ++i)
        if (part->GetEditChild(i)->IsKind(EditKind::kCR))
            return part->GetEditChild(i + 1);
    return part->GetEditChild(0);
}

// A view on the paper with its caret at the start of a line in the paper's middle, painted.
struct ViewAtLineStart : ViewOnPaper {
    explicit ViewAtLineStart(const benchmark::State& state) : ViewOnPaper(state)
    {
        PlaceCaretBefore(view, LineStartAt(document.root.get(), 0.5));
        view.Paint(kClient);
    }
};

// Enter at the start of a line in the middle of the paper, with the repaint of the visible area.
void ViewEnterAtLineStart(benchmark::State& state)
{
    ViewAtLineStart on(state);
    CEditViewController& view = on.view;
    const RECT client = kClient;
    for (auto _ : state) {
        view.OnChar(13);
        view.Paint(client);

        state.PauseTiming();
        view.OnEditUndo();
        state.ResumeTiming();
    }
    state.counters["pages"] = on.document.root->Pagination().PageCount();
}

// What the window's idle turn after Enter in the middle of the paper costs: the blocks the
// keystroke left waiting paginated and the scroll bars set from the whole paper.
void ViewIdleAfterEnter(benchmark::State& state)
{
    ViewAtLineStart on(state);
    CEditViewController& view = on.view;
    const RECT client = kClient;
    for (auto _ : state) {
        state.PauseTiming();
        view.OnChar(13);
        view.Paint(client);
        state.ResumeTiming();

        view.OnIdle();

        state.PauseTiming();
        view.OnEditUndo();
        view.OnIdle();
        state.ResumeTiming();
    }
    state.counters["pages"] = on.document.root->Pagination().PageCount();
}

// The visible area repainted with nothing changed: one page's blocks drawn into the buffer.
void ViewPaintPage(benchmark::State& state)
{
    ViewOnPaper on(state);
    CEditViewController& view = on.view;
    const RECT client = kClient;
    for (auto _ : state)
        view.Paint(client);
    state.counters["pages"] = on.document.root->Pagination().PageCount();
}

// Bold over a whole question part of 2000 characters in the middle of the paper: the setters of
// every character into one undo group, one relayout of the paper and the repaint of the visible
// area. The bold is taken back by the view's Undo between iterations, outside the timing.
void ViewBoldOverPart(benchmark::State& state)
{
    BenchDocument document(BuildPaper(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    CEditPrint* root = document.root.get();
    auto* part = new CEditSentence();
    part->m_questionNumber = 1;
    part->m_partKind = PART_QUESTION;
    int cursor = 0;
    AddText(part, 2000, &cursor, root->m_vertical);
    part->AppendChild(new CEditCR(root->m_vertical));
    root->InsertChildAt(root->GetChildCount() / 2, part);
    BenchHost host;
    VIEW_SETTINGS settings;
    CEditViewController view(document, host, settings);
    view.OnInitialUpdate();
    view.PlaceCaret(part->GetEditChild(part->GetChildCount() - 1), part->GetEditChild(0));
    view.UpdateCaret(FALSE);
    view.EnsureCaretVisible();
    const RECT client{0, 0, 1200, 900};
    view.Paint(client);
    const int relayoutsBefore = view.GetRelayoutCount();
    for (auto _ : state) {
        view.OnCommand(ViewCommand::kBold);
        view.Paint(client);

        state.PauseTiming();
        view.OnEditUndo();
        view.TypingFont().lfWeight = 400;
        state.ResumeTiming();
    }
    state.counters["pages"] = root->Pagination().PageCount();
    // Relayouts per bold, the undo's own left out.
    state.counters["relayouts"] =
        state.iterations() > 0 ? static_cast<double>(view.GetRelayoutCount() - relayoutsBefore) / state.iterations() - 1 : 0;
}

}  // namespace

BENCHMARK(ViewBoldOverPart)->ArgsProduct({{10, 40, 160}, {0, 1}})->ArgNames({"pages", "vertical"})->Unit(benchmark::kMillisecond);
BENCHMARK(ViewEnterAtLineStart)
    ->ArgsProduct({{10, 40, 160, 640}, {0, 1}})
    ->ArgNames({"pages", "vertical"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ViewIdleAfterEnter)
    ->ArgsProduct({{160, 640}, {0, 1}})
    ->ArgNames({"pages", "vertical"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ViewPaintPage)
    ->ArgsProduct({{10, 40, 160, 640}, {0, 1}})
    ->ArgNames({"pages", "vertical"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ViewKeystroke)->ArgsProduct({{10, 40, 160}, {0, 1}})->ArgNames({"pages", "vertical"})->Unit(benchmark::kMillisecond);

QN_BENCHMARK_MAIN()
