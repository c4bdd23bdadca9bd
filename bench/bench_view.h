// What the benchmarks through the editing view's controller share: the paper as the view's
// document with a plain undo history, and a 1200 × 900 window on a 1920 × 1080 screen.
#pragma once

#include "bench/bench_paper.h"

#include "tests/support/plain_history_document.h"
#include "view/edit_view_controller.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace benchpaper {

// The paper with a plain undo history.
class BenchDocument : public PlainHistoryDocument {
public:
    explicit BenchDocument(std::unique_ptr<CEditPrint> paper) : PlainHistoryDocument(std::move(paper)) {}
};

class BenchHost : public IEditViewHost {
public:
    SIZE GetClientSize() const override { return SIZE{1200, 900}; }
    SIZE GetScreenSize() const override { return SIZE{1920, 1080}; }
    CDC* GetMeasuringDC() override { return measuring.get(); }
    // Gathers what the view invalidates, as the window's pending update does.
    void Invalidate(const RECT* area) override
    {
        const RECT client{0, 0, GetClientSize().cx, GetClientSize().cy};
        const RECT r = area != nullptr ? *area : client;
        invalid = invalid.right <= invalid.left ? r
                                                : RECT{std::min(invalid.left, r.left), std::min(invalid.top, r.top),
                                                       std::max(invalid.right, r.right), std::max(invalid.bottom, r.bottom)};
    }
    // The rectangle the window would paint now (empty when nothing was invalidated), forgotten.
    RECT TakeInvalidArea() { return std::exchange(invalid, RECT{}); }

    std::unique_ptr<CDC> measuring = CQtDC::WithImage(16, 16);
    RECT invalid{};
};

// The window's client area the view benchmarks paint.
constexpr RECT kClient{0, 0, 1200, 900};

// A view on a paper of the benchmark's pages (its first argument) and direction (its second),
// its caret in the middle of the paper, scrolled into sight and painted once.
struct ViewOnPaper {
    explicit ViewOnPaper(const benchmark::State& state)
        : document(BuildPaper(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))))
    {
        view.OnInitialUpdate();
        view.SetCaretNode(CaretNodeAt(document.root.get(), 0.5));
        view.UpdateCaret(FALSE);
        view.EnsureCaretVisible();
        view.Paint(kClient);
    }
    BenchDocument document;
    BenchHost host;
    VIEW_SETTINGS settings;
    CEditViewController view{document, host, settings};
};

// Puts the caret before the node, without a selection, and scrolls it into sight.
inline void PlaceCaretBefore(CEditViewController& view, CEditNode* node)
{
    CCaret caret;
    caret.TakeFrom(view.GetCaret());
    caret.SetCaretNode(node);
    caret.SetAnchorNode(nullptr);
    caret.SetCaretAfter(0);
    view.SetCaret(caret);
    view.UpdateCaret(FALSE);
    view.EnsureCaretVisible();
}

}  // namespace benchpaper
