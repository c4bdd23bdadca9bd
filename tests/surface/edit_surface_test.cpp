// The editing surface: its off-screen buffer, the painting of a clip, where the system caret
// stands in either direction, scrolling with shown and with empty bars, whether a click falls in
// the selection, and the print commands.
#include "surface/edit_surface.h"
#include "surface/print_commands.h"

#include "tests/nodes/node_fixture.h"

#include "platform/gdi_qt.h"
#include "platform/shell.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace nodetest;

TEST(SurfaceBuffer, CoversTheScreenWithItsMarginAndTheClientAndOnlyGrows)
{
    CEditSurface surface;
    ASSERT_NE(surface.OffscreenDC(SIZE{800, 600}, SIZE{300, 200}), nullptr);
    EXPECT_EQ(surface.OffscreenSize().cx, 1056);
    EXPECT_EQ(surface.OffscreenSize().cy, 856);
    CQtDC* first = surface.OffscreenDC(SIZE{800, 600}, SIZE{300, 200});
    // A client larger than the screen and its margin widens the buffer; a smaller one keeps it.
    surface.OffscreenDC(SIZE{800, 600}, SIZE{1500, 100});
    EXPECT_EQ(surface.OffscreenSize().cx, 1500);
    EXPECT_EQ(surface.OffscreenSize().cy, 856);
    CQtDC* grown = surface.OffscreenDC(SIZE{100, 100}, SIZE{10, 10});
    EXPECT_EQ(surface.OffscreenDC(SIZE{100, 100}, SIZE{10, 10}), grown);
    EXPECT_EQ(surface.OffscreenSize().cx, 1500);
    EXPECT_NE(first, nullptr);
}

TEST(SurfacePaint, FillsTheClipAloneAndDrawsInPixelsWithinIt)
{
    auto dc = CQtDC::WithImage(40, 30);
    dc->FillSolidRect(0, 0, 40, 30, 0x000000);
    dc->SetWindowOrg(7, 9);
    bool drawn = false;
    const RECT clip{10, 5, 20, 15};
    EXPECT_TRUE(CEditSurface::PaintClip(dc.get(), clip, 0xA0A0A0, [&](CDC* inside) {
        drawn = true;
        // Beyond the clip the fill does not reach.
        inside->FillSolidRect(0, 0, 40, 30, 0x0000FF);
    }));
    EXPECT_TRUE(drawn);
    // The context's own state comes back.
    const POINT origin = dc->GetWindowOrg();
    EXPECT_EQ(origin.x, 7);
    EXPECT_EQ(origin.y, 9);
    dc->SetWindowOrg(0, 0);
    EXPECT_EQ(dc->GetPixel(12, 7), 0x0000FFu);
    EXPECT_EQ(dc->GetPixel(9, 7), 0x000000u);
    EXPECT_EQ(dc->GetPixel(12, 15), 0x000000u);
    // An empty clip paints nothing.
    drawn = false;
    EXPECT_FALSE(CEditSurface::PaintClip(dc.get(), RECT{5, 5, 5, 10}, 0xFFFFFF, [&](CDC*) { drawn = true; }));
    EXPECT_FALSE(drawn);
}

TEST(SurfacePaint, TheBackgroundShowsWhereTheDrawingLeavesTheClip)
{
    auto dc = CQtDC::WithImage(20, 20);
    dc->FillSolidRect(0, 0, 20, 20, 0x000000);
    EXPECT_TRUE(CEditSurface::PaintClip(dc.get(), RECT{2, 2, 8, 8}, 0xA0A0A0, [](CDC*) {}));
    EXPECT_EQ(dc->GetPixel(3, 3), 0xA0A0A0u);
    EXPECT_EQ(dc->GetPixel(8, 8), 0x000000u);
}

struct SYSTEM_CARET_CASE {
    const char* name;
    int vertical;
    int zoom;
    RECT caretRect;  // left, top, width, height in document units
    int clientWidth;
    RECT expected;   // client pixels
};

class SystemCaret : public ::testing::TestWithParam<SYSTEM_CARET_CASE> {};

TEST_P(SystemCaret, StandsAtTheCaretsCornerAsHighOrAsWideAsTheCaret)
{
    const SYSTEM_CARET_CASE& c = GetParam();
    CEditSurface surface;
    surface.DisplayMap().SetVertical(c.vertical);
    surface.DisplayMap().SetResolution(96, 96, c.zoom);
    surface.ResetCaretPlace(c.caretRect, POINT{});
    surface.PlaceSystemCaret(c.clientWidth);
    EXPECT_TRUE(surface.SystemCaretShown());
    EXPECT_EQ(surface.SystemCaret().left, c.expected.left);
    EXPECT_EQ(surface.SystemCaret().top, c.expected.top);
    EXPECT_EQ(surface.SystemCaret().right, c.expected.right);
    EXPECT_EQ(surface.SystemCaret().bottom, c.expected.bottom);
    // The caret's x is remembered for the next move up or down.
    EXPECT_EQ(surface.Caret().m_rememberedX, c.caretRect.left);
}

// 2540 document units are 96 pixels at 100 %.
const SYSTEM_CARET_CASE kSystemCaretCases[] = {
    {"horizontal", 0, 100, RECT{2540, 1270, 100, 635}, 500, RECT{96, 48, 98, 72}},
    {"horizontal_zoomed", 0, 200, RECT{2540, 1270, 100, 635}, 500, RECT{192, 96, 194, 144}},
    {"vertical_from_the_right_edge", 1, 100, RECT{2540, 1270, 100, 635}, 500, RECT{428, 96, 452, 98}},
};
INSTANTIATE_TEST_SUITE_P(Directions, SystemCaret, ::testing::ValuesIn(kSystemCaretCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A window with an origin of its own: the caret at its node's near edge as above, at the far edge
// when it stands after the node; the composition font turned by the direction alone.
TEST(SystemCaretInWindow, StandsAtTheNodesEdgeOnTheCaretsSide)
{
    const struct {
        int vertical;
        int after;
        RECT expected;
    } cases[] = {
        {0, 0, RECT{96, 48, 98, 72}},
        {0, 1, RECT{100, 48, 102, 72}},
        {1, 0, RECT{428, 96, 452, 98}},
        {1, 1, RECT{428, 100, 452, 102}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vertical * 2 + c.after);
        CEditSurface surface;
        surface.DisplayMap().SetVertical(c.vertical);
        surface.ResetCaretPlace(RECT{2540, 1270, 100, 635}, POINT{});
        surface.Caret().SetCaretAfter(c.after);
        surface.Caret().m_logFont.lfEscapement = 2700;
        surface.PlaceCaretInWindow(POINT{c.vertical ? -500 : 0, 0});
        EXPECT_EQ(surface.SystemCaret().left, c.expected.left);
        EXPECT_EQ(surface.SystemCaret().top, c.expected.top);
        EXPECT_EQ(surface.SystemCaret().right, c.expected.right);
        EXPECT_EQ(surface.SystemCaret().bottom, c.expected.bottom);
        EXPECT_EQ(surface.ImeFont().lfEscapement, c.vertical ? 2700 : 0);
    }
}

TEST(SurfaceMapping, AVerticalPaperStartsAtTheClientsRightEdge)
{
    CEditSurface surface;
    surface.DisplayMap().SetResolution(96, 96, 100);
    for (int vertical : {0, 1}) {
        surface.DisplayMap().SetVertical(vertical);
        POINT point{2540, 5080};
        surface.DocToClient(&point, 500);
        POINT back = point;
        surface.ClientToDoc(&back, 500);
        EXPECT_EQ(back.x, 2540) << vertical;
        EXPECT_EQ(back.y, 5080) << vertical;
        RECT rect{0, 0, 2540, 2540};
        surface.DocToClientRect(&rect, 500);
        surface.ClientToDocRect(&rect, 500);
        EXPECT_EQ(rect.right - rect.left, vertical ? -2540 : 2540) << vertical;
    }
}

// At 96 dpi and zoom 100 a pixel is 2540/96 document units: the client of 756 × 567 pixels is
// 20003 × 15002 units, a scroll bar's width 450.
constexpr SIZE kClient{756, 567};

TEST(SurfaceScrolling, ShownBarsCoverThePaperAndTheCaretComesIntoViewWithABarsRoomBelowIt)
{
    CEditSurface surface;
    const SCROLL_VIEWPORT a4{.client = kClient, .extent = SIZE{24500, 33200}};
    ASSERT_TRUE(surface.UpdateScrollBars(a4));
    EXPECT_EQ(surface.VBar().max, 33200);
    EXPECT_EQ(surface.VBar().page, 15002);
    EXPECT_EQ(surface.HBar().max, 24500);
    EXPECT_EQ(surface.HBar().page, 20003);
    surface.ResetCaretPlace(RECT{1000, 30000, 50, 500}, POINT{});
    ASSERT_TRUE(surface.EnsureCaretVisible(a4));
    EXPECT_EQ(surface.DisplayMap().m_originY, 30000 + 500 + 450 - 15002);
    EXPECT_EQ(surface.VBar().pos, surface.DisplayMap().m_originY);
    // In view now: nothing moves.
    EXPECT_FALSE(surface.EnsureCaretVisible(a4));
    // A paper shorter than the window: a negative origin and a disabled bar.
    ASSERT_TRUE(surface.UpdateScrollBars(SCROLL_VIEWPORT{.client = kClient, .extent = SIZE{24500, 10000}}));
    EXPECT_EQ(surface.DisplayMap().m_originY, 10000 - 15002);
    EXPECT_EQ(surface.VBar().max, 0);
    EXPECT_FALSE(surface.UpdateScrollBars(SCROLL_VIEWPORT{.client = SIZE{0, 100}, .extent = std::nullopt}));
}

TEST(SurfaceScrolling, EmptyBarsMeasureFromTheOriginWhichNeverFallsBelowZero)
{
    CEditSurface surface;
    surface.SetScrollBars(ScrollBars::kEmpty);
    const SCROLL_VIEWPORT wide{.client = kClient, .extent = SIZE{60000, 1000}};
    ASSERT_TRUE(surface.ScrollToPoint(POINT{40000, 100}, wide));
    EXPECT_EQ(surface.DisplayMap().m_originX, 40000 + 450 - 20003);
    EXPECT_EQ(surface.DisplayMap().m_originY, 0);
    EXPECT_EQ(surface.HBar().max, 0);
    EXPECT_EQ(surface.HBar().pos, 0);
    // A point before the origin scrolls back, though the bar's position is 0.
    ASSERT_TRUE(surface.ScrollToPoint(POINT{1000, 100}, wide));
    EXPECT_EQ(surface.DisplayMap().m_originX, 1000 - 450);
    ASSERT_TRUE(surface.ScrollToPoint(POINT{100, 100}, wide));
    EXPECT_EQ(surface.DisplayMap().m_originX, 0);
    // The bar requests find nothing to scroll.
    for (const int code : {ScrollRequest::kLineDown, ScrollRequest::kPageDown, ScrollRequest::kLineUp})
        EXPECT_EQ(surface.ScrollStep(true, code, 0), 0) << code;
}

TEST(SurfaceSelection, AClickKeepsTheSelectionOnlyOnWhatItHolds)
{
    CEditContainer parent;
    AddChars(&parent, u"abcd");
    CEditSurface surface;
    CEditNode* a = parent.GetEditChild(0);
    CEditNode* b = parent.GetEditChild(1);
    CEditNode* c = parent.GetEditChild(2);
    CEditNode* d = parent.GetEditChild(3);
    surface.Caret().SetCaretNode(b);
    EXPECT_FALSE(surface.SelectionHolds(b));  // no selection
    // From b up to the caret before d: b and c are selected.
    surface.Caret().SetAnchorNode(b);
    surface.Caret().SetCaretNode(d);
    EXPECT_TRUE(surface.SelectionHolds(b));
    EXPECT_TRUE(surface.SelectionHolds(c));
    EXPECT_FALSE(surface.SelectionHolds(a));
    EXPECT_FALSE(surface.SelectionHolds(d));
}

// A view that has nothing to draw.
class EmptyPrintView : public IPrintView {
public:
    SIZE GetPrintSheet() const override { return SIZE{0, 0}; }
    void OnPrint(CDC*, CPrintInfo*) override {}
};

class PrintCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_former = SetShellHandler([this](SHELL_REQUEST& request) {
            m_boxes.push_back(request.text + u"|" + request.caption);
            return IDOK;
        });
    }
    void TearDown() override { SetShellHandler(m_former); }

    PRINT_COMMAND_VIEW Target(bool prepared, bool previewShown)
    {
        return PRINT_COMMAND_VIEW{m_view,
                                  [this, prepared](CPrintInfo* info) {
                                      m_prepared.push_back(*info);
                                      return prepared;
                                  },
                                  [this, previewShown](const CPrintInfo&) {
                                      ++m_previews;
                                      return previewShown;
                                  },
                                  u"題"};
    }

    EmptyPrintView m_view;
    ShellHandler m_former;
    std::vector<std::u16string> m_boxes;
    std::vector<CPrintInfo> m_prepared;
    int m_previews = 0;
};

TEST_F(PrintCommands, APreviewThatCannotOpenSaysSoAndACancelledPrintSaysNothing)
{
    EXPECT_TRUE(RunPrintCommand(PrintCommand::kFilePrintPreview, Target(true, false)));
    EXPECT_TRUE(RunPrintCommand(PrintCommand::kFilePrintPreview, Target(false, true)));
    EXPECT_TRUE(RunPrintCommand(PrintCommand::kFilePrintPreview, Target(true, true)));
    EXPECT_EQ(m_previews, 2);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0], u"コマンドの実行に失敗しました。|題");
    EXPECT_EQ(m_boxes[1], m_boxes[0]);

    m_boxes.clear();
    EXPECT_TRUE(RunPrintCommand(PrintCommand::kFilePrint, Target(false, true)));
    EXPECT_TRUE(RunPrintCommand(PrintCommand::kFilePrintDirect, Target(false, true)));
    EXPECT_TRUE(m_boxes.empty());
    ASSERT_EQ(m_prepared.size(), 5u);
    EXPECT_TRUE(m_prepared[0].m_bPreview);
    EXPECT_FALSE(m_prepared[3].m_bDirect);
    EXPECT_TRUE(m_prepared[4].m_bDirect);
}

TEST_F(PrintCommands, OtherIdsAreNoPrintCommands)
{
    EXPECT_FALSE(IsPrintCommand(57606));
    EXPECT_TRUE(IsPrintCommand(PrintCommand::kFilePrintDirect));
    EXPECT_FALSE(RunPrintCommand(57606, Target(true, true)));
    EXPECT_TRUE(m_prepared.empty());
}

}  // namespace
