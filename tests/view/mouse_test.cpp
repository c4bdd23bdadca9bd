// The mouse in the view: the trackers' rectangle rules, clicks and drags that place the caret and
// select, resizing by the handles, double and right clicks, and the end of name-field editing.
#include "tests/view/qt_view_helpers.h"
#include "tests/view/view_fixture.h"

#include "math/formula.h"
#include "tests/printfile/printfile_fixture.h"
#include "math/math_char.h"
#include "nodes/edit_table.h"
#include "nodes/floating_frame.h"
#include "nodes/kanbun_cell.h"
#include "nodes/page_furniture.h"
#include "nodes/pagination.h"
#include "nodes/picture_node.h"
#include "surface/rect_tracker.h"

#include <QDir>

#include <functional>

using namespace viewtest;

namespace {

struct AdjustCase {
    const char* what;
    int handle;
    RECT start;
    RECT dragged;
    bool shift;
    RECT expected;
};

void ExpectAdjusted(CAspectTracker& tracker, const AdjustCase& c)
{
    tracker.m_rectStart = c.start;
    EXPECT_EQ(RectText(tracker.Adjusted(c.handle, c.dragged, c.shift)), RectText(c.expected)) << c.what;
}

}  // namespace

TEST(RectTracker, AspectTrackerKeepsProportionsWithShift)
{
    const RECT start{0, 0, 100, 50};
    const AdjustCase cases[] = {
        {"a corner without Shift goes where it is dragged", 2, start, {0, 0, 130, 90}, false, {0, 0, 130, 90}},
        {"an edge without Shift goes where it is dragged", 6, start, {0, 0, 100, 80}, false, {0, 0, 100, 80}},
        {"the top-left corner stops at the bottom and right edges", 0, start, {150, 70, 100, 50}, false, {100, 50, 100, 50}},
        {"the bottom-right corner stops at the top and left edges", 2, start, {0, 0, -20, -10}, false, {0, 0, 0, 0}},
        {"the width's ratio gives the larger area", 2, start, {0, 0, 200, 60}, true, {0, 0, 200, 100}},
        {"the height's ratio gives the larger area", 2, start, {0, 0, 110, 100}, true, {0, 0, 200, 100}},
        {"scaled about the corner opposite the handle", 0, start, {-100, 0, 100, 50}, true, {-100, -50, 100, 50}},
        {"scaled about the bottom-left corner", 1, start, {0, 20, 60, 50}, true, {0, 20, 60, 50}},
        {"equal areas go to the height-scaled candidate", 2, {0, 0, 1, 10}, {0, 0, 0, 4}, true, {0, 0, 0, 4}},
        {"an edge with Shift snaps back", 5, start, {0, 0, 160, 50}, true, start},
        {"the move handle with Shift snaps back", 8, start, {10, 10, 110, 60}, true, start},
    };
    CAspectTracker tracker;
    for (const AdjustCase& c : cases)
        ExpectAdjusted(tracker, c);
}

TEST(RectTracker, FieldTrackerHoldsTheLengthAlongTheLine)
{
    struct FieldCase {
        AdjustCase adjust;
        int vertical;
    };
    const RECT wide{0, 0, 100, 50};
    const RECT tall{0, 0, 50, 100};
    const FieldCase cases[] = {
        {{"narrower than the least: the dragged right edge holds", 5, wide, {0, 0, 10, 50}, false, {0, 0, 20, 50}}, 0},
        {{"wider than a column: the dragged left edge holds", 7, wide, {-400, 0, 100, 50}, false, {-200, 0, 100, 50}}, 0},
        {{"a corner is limited too", 2, wide, {0, 0, 5, 70}, false, {0, 0, 20, 70}}, 0},
        {{"the height is free across the line", 6, wide, {0, 0, 100, 900}, false, {0, 0, 100, 900}}, 0},
        {{"vertical: shorter than the least: the bottom edge holds", 6, tall, {0, 0, 50, 10}, false, {0, 0, 50, 20}}, 1},
        {{"vertical: taller than a column: the top edge holds", 4, tall, {0, -500, 50, 100}, false, {0, -300, 50, 100}}, 1},
        {{"vertical: the width is free", 5, tall, {0, 0, 900, 100}, false, {0, 0, 900, 100}}, 1},
    };
    for (const FieldCase& c : cases) {
        CFieldTracker tracker;
        tracker.m_vertical = c.vertical;
        tracker.m_sizeMin = c.vertical ? SIZE{5, 20} : SIZE{20, 5};
        tracker.m_maxWidth = 300;
        tracker.m_maxHeight = 400;
        ExpectAdjusted(tracker, c.adjust);
    }
}

TEST(RectTracker, HandlesHitCodesAndCursors)
{
    CRectTracker tracker(RECT{100, 100, 200, 150}, CRectTracker::hatchedBorder | CRectTracker::resizeOutside);
    const struct {
        POINT point;
        int hit;
        TrackerCursor cursor;
    } cases[] = {
        {{96, 96}, CRectTracker::hitTopLeft, TrackerCursor::SizeNWSE},
        {{204, 96}, CRectTracker::hitTopRight, TrackerCursor::SizeNESW},
        {{204, 154}, CRectTracker::hitBottomRight, TrackerCursor::SizeNWSE},
        {{150, 96}, CRectTracker::hitTop, TrackerCursor::SizeNS},
        {{96, 125}, CRectTracker::hitLeft, TrackerCursor::SizeWE},
        {{150, 125}, CRectTracker::hitMiddle, TrackerCursor::SizeAll},
        {{50, 50}, CRectTracker::hitNothing, TrackerCursor::Arrow},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tracker.HitTest(c.point), c.hit) << c.point.x << "," << c.point.y;
        EXPECT_EQ(CRectTracker::CursorOf(c.hit), c.cursor);
    }
    // Tracking follows the mouse from the press; the release reports whether anything changed,
    // and cancelling puts the rectangle back.
    EXPECT_TRUE(tracker.BeginTrack(POINT{204, 154}, false));
    tracker.TrackMove(POINT{224, 164}, false);
    EXPECT_EQ(RectText(tracker.m_rect), RectText(RECT{100, 100, 220, 160}));
    tracker.CancelTrack();
    EXPECT_EQ(RectText(tracker.m_rect), RectText(RECT{100, 100, 200, 150}));
    EXPECT_TRUE(tracker.BeginTrack(POINT{150, 125}, false));
    EXPECT_FALSE(tracker.EndTrack(POINT{150, 125}, false));
    EXPECT_FALSE(tracker.BeginTrack(POINT{10, 10}, false));
}

namespace {

// A character class the problem editor does not read back.
class ForeignChar : public CEditChar {
    DECLARE_SERIAL(ForeignChar)
public:
    ForeignChar() : CEditChar(u'f') {}
};
IMPLEMENT_SERIAL(ForeignChar, CEditChar, 1)

class MouseTest : public ViewTest {
protected:
    // A client point inside the node: at num/den of its width, halfway down.
    POINT ClientPoint(CEditNode* node, int num = 1, int den = 4)
    {
        const RECT& r = node->m_rcLayout;
        POINT p{r.left + (r.right - r.left) * num / den, (r.top + r.bottom) / 2};
        view.LogicalToDevicePoint(&p);
        return p;
    }
    void Click(POINT p, UINT flags = 0)
    {
        view.OnLButtonDown(flags, p);
        view.OnLButtonUp(flags, p);
    }
    void Drag(POINT from, std::initializer_list<POINT> path, UINT flags = 0)
    {
        view.OnLButtonDown(flags, from);
        POINT last = from;
        for (POINT p : path) {
            view.OnMouseMove(flags, p);
            last = p;
        }
        view.OnLButtonUp(flags, last);
    }
    // The selection as the first and last selected index in the caret's paragraph; {-1, -1} when none.
    std::pair<int, int> Selection()
    {
        int first = -1;
        int last = -1;
        const CCaret& caret = view.GetCaret();
        if (caret.AnchorNode() == nullptr || !CEditNode::GetSelectionRange(&caret, &first, &last))
            return {-1, -1};
        return {first, last};
    }
    void Relayout() { view.OnUpdate(UpdateHint::kAll); }
    // A picture of 8 × 4 mm, not yet in the paper.
    static CEditGraphic* NewPicture()
    {
        auto* picture = new CEditGraphic();
        picture->m_width = 800;
        picture->m_height = 400;
        return picture;
    }
    // Two pages' name fields, pages 1 and 2 flagged: the first, returned, holds the node and a line
    // break, the second a line break alone.
    CEditKimeiran* AddTwoNameFields(CEditNode* content)
    {
        document.root->SetPageFlagged(1, true);
        document.root->SetPageFlagged(2, true);
        CEditNode* layer = document.root->GetNameFieldLayer();
        auto* first = new CEditKimeiran();
        first->AppendChild(content);
        AddCR(first);
        auto* second = new CEditKimeiran();
        AddCR(second);
        layer->AppendChild(first);
        layer->AppendChild(second);
        return first;
    }
    // The paragraphs "ab" and "cd" on two pages, a page break between them, each page with its
    // name field laid out (the first's, returned, holding 名); the caret after "a".
    CEditKimeiran* TwoPagesWithNameFields()
    {
        Build({u"ab", u"cd"});
        auto* pageBreak = new CEditKaiPage();
        pageBreak->Fill();
        document.root->GetEditChild(1)->InsertBefore(pageBreak);
        CEditKimeiran* first = AddTwoNameFields(new CEditChar(u'名'));
        PlaceCaret(0, 1);
        Relayout();
        return first;
    }
    bool CaretIn(const CEditNode* field) { return field->IsAncestorOf(view.GetCaret().CaretNode()) != 0; }
};

}  // namespace

TEST_F(MouseTest, ClickPutsTheCaretBeforeOrAfterACharacterByItsHalf)
{
    for (int vertical : {0, 1}) {
        document.root->DeleteAllChildren();
        Build({u"abcd"}, vertical);
        const struct {
            int index;
            int num;
            int caret;
        } cases[] = {{1, 1, 1}, {1, 3, 2}, {3, 1, 3}, {3, 3, 4}};
        for (const auto& c : cases) {
            view.SetAnchorNode(At(0, 0));
            Click(ClientPoint(At(0, c.index), c.num, 4));
            EXPECT_EQ(view.GetCaret().CaretNode(), At(0, c.caret)) << "vertical " << vertical << " index " << c.index;
            EXPECT_EQ(view.GetCaret().AnchorNode(), nullptr) << "a click clears the selection";
        }
    }
}

TEST_F(MouseTest, DragSelectsAndShiftDragExtendsFromTheFirstAnchor)
{
    Build({u"abcdef", u"ghij"});
    Drag(ClientPoint(At(0, 1)), {ClientPoint(At(0, 2)), ClientPoint(At(0, 3))});
    EXPECT_EQ(view.GetCaret().AnchorNode(), At(0, 1));
    EXPECT_EQ(view.GetCaret().CaretNode(), At(0, 3));
    EXPECT_EQ(Selection(), std::make_pair(1, 2));

    // A Shift-drag measures from where the first drag began.
    Drag(ClientPoint(At(0, 4)), {ClientPoint(At(0, 5))}, MouseFlag::kShift);
    EXPECT_EQ(view.GetCaret().AnchorNode(), At(0, 1));
    EXPECT_EQ(view.GetCaret().CaretNode(), At(0, 5));

    // Out of the paragraph the selection keeps the last end in the anchor's paragraph.
    Drag(ClientPoint(At(0, 1)), {ClientPoint(At(0, 4)), ClientPoint(At(1, 2))});
    EXPECT_EQ(view.GetCaret().AnchorNode(), At(0, 1));
    EXPECT_EQ(view.GetCaret().CaretNode(), At(0, 4));
    EXPECT_EQ(host.invalidations > 0, true);
    EXPECT_EQ(view.GetRelayoutCount(), 1) << "dragging never lays the paper out";
}

TEST_F(MouseTest, DragAcrossAFormulaSelectsWholeFormulas)
{
    Build({u"abc"});
    auto* formula = new CEditMath();
    formula->CreateDefaultSlots(0);
    formula->InsertChildAt(0, new CEditMathChar(u'x'));
    formula->InsertChildAt(1, new CEditMathChar(u'y'));
    At(0, 1)->InsertBefore(formula);  // a, formula, b, c, line break
    Relayout();
    CEditNode* x = formula->GetEditChild(0);

    // Into the formula from outside: the end becomes the formula at the paragraph's level.
    Drag(ClientPoint(At(0, 0)), {ClientPoint(x)});
    EXPECT_EQ(view.GetCaret().AnchorNode(), At(0, 0));
    EXPECT_EQ(view.GetCaret().CaretNode(), formula);

    // Out of the formula: the anchor becomes the formula.
    Drag(ClientPoint(x), {ClientPoint(At(0, 3))});
    EXPECT_EQ(view.GetCaret().AnchorNode(), formula);
    EXPECT_EQ(view.GetCaret().CaretNode(), At(0, 3));
    EXPECT_EQ(Selection(), std::make_pair(1, 2));

    // Within the formula: its own characters.
    Drag(ClientPoint(x), {ClientPoint(formula->GetEditChild(1), 3, 4)});
    EXPECT_EQ(view.GetCaret().AnchorNode(), x);
    EXPECT_EQ(view.GetCaret().CaretNode(), formula->GetEditChild(2));
}

TEST_F(MouseTest, DoubleClickSelectsTheCharacterOrAsksForItsTool)
{
    Build({u"abcd"});
    const struct {
        int index;
        int num;
        std::pair<int, int> selected;
    } cases[] = {{1, 3, {1, 1}}, {2, 1, {2, 2}}};
    for (const auto& c : cases) {
        const POINT p = ClientPoint(At(0, c.index), c.num, 4);
        Click(p);
        view.OnLButtonDblClk(0, p);
        EXPECT_EQ(Selection(), c.selected) << c.index;
    }
    EXPECT_TRUE(host.posted.empty());

    // A picture asks for its size command, a kanbun character for the kunten frame.
    CEditGraphic* picture = NewPicture();
    At(0, 0)->InsertBefore(picture);
    auto* kanbun = new CEditKanChar(u'漢');
    At(0, 2)->InsertBefore(kanbun);
    Relayout();
    for (CEditNode* node : {static_cast<CEditNode*>(picture), static_cast<CEditNode*>(kanbun)}) {
        view.SetCaretNode(node);
        view.OnLButtonDblClk(0, ClientPoint(node));
    }
    EXPECT_EQ(host.posted, (std::vector<int>{ViewCommand::kImageSize, ViewCommand::kKuntenFrame}));
}

TEST_F(MouseTest, RightClickChoosesTheMenuByTheNearestContainer)
{
    Build({u"ab"});
    auto* box = new CEditGai();
    AddChars(box, u"cd");
    AddCR(box);
    document.root->AppendChild(box);
    auto* pageBreak = new CEditKaiPage();
    pageBreak->Fill();
    document.root->AppendChild(pageBreak);
    auto* frame = new CEditFloat();
    AddChars(frame, u"e");
    AddCR(frame);
    At(0, 1)->InsertBefore(frame);  // a, frame, b, line break
    Relayout();

    const struct {
        CEditNode* node;
        int menu;
    } cases[] = {
        {At(0, 0), ContextMenu::kParagraph},
        {box->GetEditChild(0), ContextMenu::kTextBox},
        {pageBreak->GetEditChild(pageBreak->GetChildCount() - 1), ContextMenu::kPageBreak},
        {frame->GetEditChild(0), ContextMenu::kFloatingFrame},
    };
    for (const auto& c : cases) {
        host.menus.clear();
        const POINT p = ClientPoint(c.node);
        view.OnRButtonDown(0, p);
        EXPECT_EQ(view.GetCaret().CaretNode(), c.node);
        EXPECT_EQ(host.menus, std::vector<int>{c.menu}) << c.menu;
        EXPECT_EQ(host.menuPoint.x, p.x + 1000) << "the menu opens at the screen point";
    }

    // Inside a selection the selection stays.
    Select(0, 0, 3);
    view.OnRButtonDown(0, ClientPoint(frame->GetEditChild(0)));
    EXPECT_EQ(view.GetCaret().AnchorNode(), At(0, 0));
    EXPECT_EQ(view.GetCaret().CaretNode(), At(0, 3));
    EXPECT_EQ(host.menus.back(), ContextMenu::kParagraph);
}

TEST_F(MouseTest, ShiftDragOfAPictureCornerKeepsItsProportions)
{
    Build({u"ab"});
    auto* picture = new CEditGraphic();
    picture->m_width = 1000;
    picture->m_height = 500;
    At(0, 1)->InsertBefore(picture);
    Relayout();
    view.SetViewMode(ViewMode::kPicture);
    view.SetSizedImage(picture);
    const RECT r = picture->m_rcLayout;
    const POINT corner{r.right + CRectTracker::kBorderWidth, r.bottom + CRectTracker::kBorderWidth};
    const size_t groups = document.groups.size();
    Drag(corner, {POINT{corner.x + 500, corner.y + 50}, POINT{corner.x + 1000, corner.y + 100}}, MouseFlag::kShift);
    EXPECT_EQ(picture->m_width, 2000);
    EXPECT_EQ(picture->m_height, 1000);
    EXPECT_TRUE(document.modified);
    EXPECT_EQ(document.groups.size(), groups) << "a resize records no undo";
    EXPECT_EQ(view.GetViewMode(), ViewMode::kPicture);

    // A click away from the picture leaves the mode.
    Click(POINT{r.right + 3000, r.bottom + 3000});
    EXPECT_EQ(view.GetViewMode(), ViewMode::kText);
    EXPECT_EQ(view.GetSizedImage(), nullptr);
}

TEST_F(MouseTest, FieldWidthsFollowTheTrackerWithinTheirLimits)
{
    Build({u"ab", u"cd"});
    CEditNode* first = document.root->GetEditChild(0);
    CEditNode* second = document.root->GetEditChild(1);
    view.SetViewMode(ViewMode::kFieldSize);
    // Shift-clicks collect the fields; the last one carries the tracker.
    Click(ClientPoint(first), MouseFlag::kShift);
    Click(ClientPoint(second), MouseFlag::kShift);
    EXPECT_EQ(view.GetCurrentField(), second);
    EXPECT_EQ(view.GetSelectedFields(), (std::vector<CEditNode*>{first, second}));

    const RECT r = second->m_rcLayout;
    const POINT rightHandle{r.right + CRectTracker::kBorderWidth, r.top + (r.bottom - r.top) / 2};
    Drag(rightHandle, {POINT{r.left + 10, rightHandle.y}});
    EXPECT_EQ(first->m_areaWidth, 2000) << "no narrower than 20 mm";
    EXPECT_EQ(second->m_areaWidth, 2000);
    EXPECT_TRUE(document.modified);

    // No wider than one column.
    int width = 0;
    int height = 0;
    document.root->GetPrintableSize(&width, &height);
    const int columns = std::max(1, document.root->m_geometry.columnCount);
    const int column = (width - (columns - 1) * document.root->m_geometry.columnGap) / columns;
    const RECT now = second->m_rcLayout;
    const POINT handle{now.right + CRectTracker::kBorderWidth, now.top + (now.bottom - now.top) / 2};
    Drag(handle, {POINT{handle.x + 5 * column, handle.y}});
    EXPECT_EQ(second->m_areaWidth, column);
}

TEST_F(MouseTest, NameFieldCommitPutsCopiesOnEveryPageAsOneStep)
{
    Build({u"ab"});
    CEditNode* layer = document.root->GetNameFieldLayer();
    auto* edited = new CEditKimeiran();
    AddChars(edited, u"xz");
    AddCR(edited);
    auto* other = new CEditKimeiran();
    AddChars(other, u"x");
    AddCR(other);
    layer->AppendChild(edited);
    layer->AppendChild(other);
    document.root->SetPageFlagged(1, true);
    document.root->SetPageFlagged(2, true);
    view.SetViewMode(ViewMode::kNameField);
    CCaret saved;
    saved.SetCaretNode(At(0, 1));
    view.SetNameFieldEdit(edited, saved);

    view.CommitNameFieldEdit();
    ASSERT_EQ(layer->GetChildCount(), 2);
    for (int i = 0; i < 2; ++i) {
        CEditNode* copy = layer->GetEditChild(i);
        EXPECT_NE(copy, edited);
        EXPECT_NE(copy, other);
        EXPECT_EQ(copy->GetEditChild(1)->GetText().View(), u"z");
    }
    EXPECT_EQ(view.GetViewMode(), ViewMode::kText);
    EXPECT_EQ(view.GetCaret().CaretNode(), At(0, 1));
    ASSERT_EQ(document.groups.size(), 1u);
    ASSERT_NE(document.root->GetNameFieldTemplate(), nullptr);
    EXPECT_EQ(document.root->GetNameFieldTemplate()->GetChildCount(), 3);

    view.OnEditUndo();
    ASSERT_EQ(layer->GetChildCount(), 2);
    EXPECT_EQ(layer->GetEditChild(0), edited);
    EXPECT_EQ(layer->GetEditChild(1), other);
    EXPECT_EQ(view.GetViewMode(), ViewMode::kNameField);
    EXPECT_EQ(view.GetNameField(), edited);
    view.OnEditRedo();
    ASSERT_EQ(layer->GetChildCount(), 2);
    EXPECT_EQ(layer->GetEditChild(1)->GetEditChild(1)->GetText().View(), u"z");
    EXPECT_EQ(view.GetViewMode(), ViewMode::kText);
}

// The field edited stood on the second page, which a layout took away meanwhile: the first page's
// field and the template, which the Word export writes, still show.
TEST_F(MouseTest, NameFieldCommitFromAPageThatIsGoneShowsTheFieldOnThePagesThatStand)
{
    Build({u"ab"});
    CEditNode* layer = document.root->GetNameFieldLayer();
    AddTwoNameFields(new CEditChar(u'名'));
    CEditNode* edited = layer->GetEditChild(1);
    edited->m_hidden = 2;
    document.root->SetPageFlagged(1, true);
    document.root->SetPageFlagged(2, true);
    view.SetViewMode(ViewMode::kNameField);
    view.SetNameFieldEdit(edited);

    view.CommitNameFieldEdit();
    ASSERT_EQ(layer->GetChildCount(), 2);
    EXPECT_EQ(layer->GetEditChild(0)->m_hidden, 0);
    EXPECT_EQ(layer->GetEditChild(0)->GetChildCount(), 1) << "a copy of the edited field";
    EXPECT_EQ(layer->GetEditChild(1)->m_hidden, 2);
    ASSERT_NE(document.root->GetNameFieldTemplate(), nullptr);
    EXPECT_EQ(document.root->GetNameFieldTemplate()->m_hidden, 0);
}

TEST_F(MouseTest, NameFieldCommitThatCannotReadItsCopyChangesNothing)
{
    Build({u"ab"});
    CEditNode* layer = document.root->GetNameFieldLayer();
    CEditKimeiran* edited = AddTwoNameFields(new ForeignChar());
    CEditNode* other = layer->GetEditChild(1);
    view.SetViewMode(ViewMode::kNameField);
    view.SetNameFieldEdit(edited);

    view.CommitNameFieldEdit();
    ASSERT_EQ(layer->GetChildCount(), 2);
    EXPECT_EQ(layer->GetEditChild(0), edited);
    EXPECT_EQ(layer->GetEditChild(1), other);
    EXPECT_TRUE(document.groups.empty());
    EXPECT_FALSE(document.modified);
}

// A double click on a name field starts its editing with the caret where the click was. While
// it is edited, a right click on another page's field, on its line or beside it, leaves the caret
// in the field being edited, as a left click there does, and opens no menu: what is typed next
// goes into that field, and the click outside that ends the edit puts all of it on every page.
TEST_F(MouseTest, WhatIsTypedIntoTheNameFieldStaysWhereverAnotherPagesFieldIsClicked)
{
    CEditKimeiran* first = TwoPagesWithNameFields();
    CEditNode* layer = document.root->GetNameFieldLayer();
    CEditNode* second = layer->GetEditChild(1);
    ASSERT_EQ(first->m_page, 1);
    ASSERT_EQ(second->m_page, 2);

    const POINT afterName = ClientPoint(first->GetEditChild(0), 7, 8);
    view.OnLButtonDblClk(0, afterName);
    view.OnLButtonUp(0, afterName);
    ASSERT_EQ(host.posted, std::vector<int>{ViewCommand::kNameFieldEdit});
    view.OnCommand(host.posted.front());
    ASSERT_EQ(view.GetViewMode(), ViewMode::kNameField);
    EXPECT_EQ(view.GetNameField(), first);
    EXPECT_EQ(view.GetCaret().CaretNode(), first->GetEditChild(1)) << "after 名";
    EXPECT_EQ(view.GetSavedCaret().CaretNode(), At(0, 1));
    view.OnChar(u'x');

    for (const POINT p : {ClientPoint(second->GetEditChild(0)), ClientPoint(second, 15, 16)}) {
        view.OnRButtonDown(0, p);
        EXPECT_EQ(view.GetNameField(), first);
        EXPECT_TRUE(CaretIn(first));
    }
    EXPECT_TRUE(host.menus.empty());
    view.OnChar(u'y');
    ASSERT_EQ(Describe(first), "c:? c:x c:y |");

    // A click on page 2's text, where the paper places it.
    document.root->Pagination().PlaceWholePaper();
    Click(ClientPoint(At(2, 0)));
    ASSERT_EQ(view.GetViewMode(), ViewMode::kText);
    EXPECT_EQ(view.GetCaret().CaretNode(), At(0, 1));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Describe(layer->GetEditChild(i)), "c:? c:x c:y |") << "page " << i + 1;
}

// Every layout places each page's name field on its page and what is typed into it in its line,
// also when the walk over the paper could resume after the pages that hold them: the characters
// typed into page 2's field, the copies a commit puts on every page, and the fields an Undo
// puts back after the paper's size changed.
TEST_F(MouseTest, NameFieldsStandOnTheirPagesAfterTypingACommitAndAnUndo)
{
    TwoPagesWithNameFields();
    CEditNode* layer = document.root->GetNameFieldLayer();
    CEditNode* second = layer->GetEditChild(1);
    const POINT onSecond = ClientPoint(second->GetEditChild(0));
    view.OnLButtonDblClk(0, onSecond);
    view.OnCommand(ViewCommand::kNameFieldEdit);
    ASSERT_TRUE(CaretIn(second));
    view.OnChar(u'x');
    view.OnChar(u'y');
    ASSERT_EQ(Describe(second), "c:x c:y |");
    const RECT x = second->GetEditChild(0)->m_rcLayout;
    const RECT y = second->GetEditChild(1)->m_rcLayout;
    EXPECT_EQ(x.top, y.top);
    EXPECT_GE(x.top, second->m_rcLayout.top);
    EXPECT_EQ(y.left, x.right) << "y stands after x";
    const LONG xBelowField = x.top - second->m_rcLayout.top;

    Click(ClientPoint(At(0, 0)));
    ASSERT_EQ(view.GetViewMode(), ViewMode::kText);
    CEditNode* copies[] = {layer->GetEditChild(0), layer->GetEditChild(1)};
    ASSERT_NE(copies[1], second);
    EXPECT_EQ(copies[0]->m_page, 1);
    EXPECT_EQ(copies[1]->m_page, 2);
    EXPECT_EQ(copies[1]->m_rcLayout.top, second->m_rcLayout.top);

    // A shorter paper moves page 2 up; the fields the Undo puts back stand where the copies did.
    document.root->SetPaperSize(document.root->m_geometry.width, document.root->m_geometry.height - 5000);
    document.root->SetDirtyAll(1);
    Relayout();
    const LONG secondTop = copies[1]->m_rcLayout.top;
    ASSERT_LT(secondTop, second->m_rcLayout.top);
    view.OnEditUndo();
    ASSERT_EQ(layer->GetEditChild(1), second);
    EXPECT_EQ(second->m_page, 2);
    EXPECT_EQ(second->m_rcLayout.top, secondTop);
    EXPECT_EQ(second->GetEditChild(0)->m_rcLayout.top, secondTop + xBelowField);
}

// 記名欄編集 from the field's menu puts the caret on the field's first caret stop, the text's caret
// saved; Undo puts it back into the text, Redo into the field again with the text's caret saved.
TEST_F(MouseTest, NameFieldEditingFromItsMenuTypesIntoTheFieldAndUndoKeepsTheTextsCaret)
{
    TwoPagesWithNameFields();
    CEditNode* second = document.root->GetNameFieldLayer()->GetEditChild(1);
    view.OnRButtonDown(0, ClientPoint(second, 15, 16));
    ASSERT_EQ(host.menus, std::vector<int>{ContextMenu::kNameField});
    ASSERT_TRUE(view.OnCommand(ViewCommand::kNameFieldEdit));
    for (const char* step : {"entered", "undone", "redone"}) {
        SCOPED_TRACE(step);
        if (step[0] == 'u')
            view.OnEditUndo();
        else if (step[0] == 'r')
            view.OnEditRedo();
        const bool editing = step[0] != 'u';
        ASSERT_EQ(view.GetViewMode(), editing ? ViewMode::kNameField : ViewMode::kText);
        EXPECT_EQ(view.GetCaret().CaretNode(), editing ? second->GetEditChild(0) : At(0, 1));
        if (editing) {
            EXPECT_EQ(view.GetSavedCaret().CaretNode(), At(0, 1));
        }
    }
    view.OnChar(u'z');
    EXPECT_EQ(Describe(second), "c:z |");
}

// Field or picture sizing asked while the name field is edited ends that editing first, as a click
// outside the field does: the edit is on every page, and no sizing mode keeps a name field that
// the name-field dialog may replace. An edit that cannot be copied keeps the editing going, and a
// picture inside the name field is not sized.
TEST_F(MouseTest, SizingWhileTheNameFieldIsEditedEndsTheEditingFirst)
{
    const struct {
        const char* what;
        int command;
        bool copyable;
        int mode;
    } cases[] = {
        {"field size", ViewCommand::kFieldSize, true, ViewMode::kFieldSize},
        {"picture size", ViewCommand::kImageSize, true, ViewMode::kPicture},
        {"field size, no copy", ViewCommand::kFieldSize, false, ViewMode::kNameField},
        {"picture size, no copy", ViewCommand::kImageSize, false, ViewMode::kNameField},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        document.root = std::make_unique<CEditPrint>();
        document.groups.clear();
        Build({u"ab"});
        CEditGraphic* picture = NewPicture();
        At(0, 1)->InsertBefore(picture);
        CEditNode* layer = document.root->GetNameFieldLayer();
        CEditKimeiran* edited = AddTwoNameFields(c.copyable ? new CEditChar(u'名') : new ForeignChar());
        // The right click that chose the command put the caret on the picture in the text.
        view.SetViewMode(ViewMode::kNameField);
        view.PlaceCaret(picture);
        view.SetNameFieldEdit(edited, view.GetCaret());
        Relayout();

        ASSERT_TRUE(view.OnUpdateCommand(c.command).enabled);
        view.OnCommand(c.command);
        EXPECT_EQ(view.GetViewMode(), c.mode);
        EXPECT_EQ(view.GetCaret().CaretNode(), picture);
        if (!c.copyable) {
            EXPECT_EQ(view.GetNameField(), edited);
            EXPECT_EQ(layer->GetEditChild(0), edited);
            EXPECT_TRUE(document.groups.empty());
            continue;
        }
        EXPECT_EQ(view.GetNameField(), nullptr);
        EXPECT_EQ(document.groups.size(), 1u);
        ASSERT_EQ(layer->GetChildCount(), 2);
        for (CEditNode* holder : {layer->GetEditChild(0), layer->GetEditChild(1), document.root->GetNameFieldTemplate()}) {
            ASSERT_NE(holder, nullptr);
            EXPECT_NE(holder, edited);
            EXPECT_EQ(holder->GetEditChild(0)->GetText().View(), u"名");
        }
    }

    // A picture inside the name field being edited: the command is disabled and changes nothing.
    document.root = std::make_unique<CEditPrint>();
    document.groups.clear();
    Build({u"ab"});
    CEditGraphic* picture = NewPicture();
    CEditKimeiran* edited = AddTwoNameFields(picture);
    CCaret saved;
    saved.SetCaretNode(At(0, 1));
    view.SetViewMode(ViewMode::kNameField);
    view.SetNameFieldEdit(edited, saved);
    view.SetCaretNode(picture);
    Relayout();
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kImageSize).enabled);
    view.OnCommand(ViewCommand::kImageSize);
    EXPECT_EQ(view.GetViewMode(), ViewMode::kNameField);
    EXPECT_EQ(view.GetNameField(), edited);
    EXPECT_EQ(view.GetSizedImage(), nullptr);
    EXPECT_TRUE(document.groups.empty());
}

namespace {

// A 3 × 2 table, its cells' lines given with | between them: the first row is made taller and
// the second column wider by the cell (0, 1), the first column wider by the cell (0, 0); the
// cells (1, 1) and (2, 1) are empty.
CEditTable* MakeClickTable(int vertical, int em = kEm)
{
    auto* table = new CEditTable();
    table->Create(3, 2, vertical);
    const std::u16string_view contents[] = {u"あいう", u"かきくけ|こ|さ", u"い", u"", u"え", u""};
    for (int i = 0; i < 6; ++i) {
        CEditNode* cell = table->GetEditChild(i);
        cell->DeleteAllChildren();
        std::u16string_view rest = contents[i];
        for (;;) {
            const size_t bar = rest.find(u'|');
            AddChars(cell, rest.substr(0, bar), em, vertical);
            AddCR(cell, 0, em, vertical);
            if (bar == std::u16string_view::npos)
                break;
            rest.remove_prefix(bar + 1);
        }
    }
    return table;
}

std::u16string CellText(CEditNode* cell)
{
    std::u16string text;
    for (int i = 0; i < cell->GetChildCount(); ++i) {
        CEditNode* child = cell->GetEditChild(i);
        text += child->HasKindFlags(EditKind::kLineBreak) ? std::u16string(u"|") : std::u16string(child->GetText().View());
    }
    return text;
}

// The client point at fractions of the cell's frame (its column width and row height).
POINT InCellFrame(CEditViewController& view, CEditCell* cell, int acrossPercent, int downPercent)
{
    const RECT& r = cell->m_rcLayout;
    POINT p{r.left + cell->GetColumnWidth() * acrossPercent / 100, r.top + cell->GetRowHeight() * downPercent / 100};
    view.LogicalToDevicePoint(&p);
    return p;
}

// The table after "a" in the first paragraph.
class TableClickTest : public MouseTest {
protected:
    void BuildTable(int vertical)
    {
        document.root->DeleteAllChildren();
        Build({u"ab"}, vertical);
        table = MakeClickTable(vertical);
        At(0, 1)->InsertBefore(table);
        Relayout();
    }
    CEditCell* Cell(int row, int column) { return table->GetCell(row, column); }
    POINT InFrame(CEditCell* cell, int acrossPercent, int downPercent)
    {
        return InCellFrame(view, cell, acrossPercent, downPercent);
    }
    // The client point at a fraction of the node's width, at the given height of the cell's frame.
    POINT UnderNode(CEditNode* node, int num, int den, CEditCell* cell, int downPercent)
    {
        const RECT& r = node->m_rcLayout;
        POINT p{r.left + (r.right - r.left) * num / den, cell->m_rcLayout.top + cell->GetRowHeight() * downPercent / 100};
        view.LogicalToDevicePoint(&p);
        return p;
    }

    CEditTable* table = nullptr;
};

}  // namespace

// A click inside a cell's frame but past its own lines puts the caret in that cell, at the
// nearest place of its lines, and the next key goes there.
TEST_F(TableClickTest, ClickIntoAnEmptyPartOfACellTypesIntoThatCell)
{
    for (int vertical : {0, 1}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        BuildTable(vertical);
        const struct {
            const char* what;
            int row;
            int column;
            std::function<POINT()> point;
            int caretIndex;
            std::u16string typed;
        } cases[] = {
            {"first cell, below its line, under its second character", 0, 0,
             [&] { return UnderNode(Cell(0, 0)->GetEditChild(1), 1, 4, Cell(0, 0), 90); }, 1, u"あxいう|"},
            {"first cell, below its line, past its end", 0, 0, [&] { return InFrame(Cell(0, 0), 99, 80); }, 3, u"あいうx|"},
            {"a cell the first column made wider, past its line", 1, 0, [&] { return InFrame(Cell(1, 0), 95, 50); }, 1,
             u"いx|"},
            {"an empty cell the second column made wider", 1, 1, [&] { return InFrame(Cell(1, 1), 60, 50); }, 0, u"x|"},
            {"the last cell, at its frame's far corner", 2, 1, [&] { return InFrame(Cell(2, 1), 99, 99); }, 0, u"x|"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            view.PlaceCaret(Cell(2, 0)->GetEditChild(0));
            Click(c.point());
            CEditCell* cell = Cell(c.row, c.column);
            EXPECT_EQ(view.GetCaret().CaretNode(), cell->GetEditChild(c.caretIndex));
            view.OnChar(u'x');
            EXPECT_EQ(CellText(cell), c.typed);
            EXPECT_EQ(CellText(Cell(2, 0)), u"え|") << "the cell clicked before is untouched";
            view.OnEditUndo();
        }
    }
}

// A double click there selects nothing in the cell clicked before, and a right click there
// places the caret and shows the menu.
TEST_F(TableClickTest, DoubleAndRightClickIntoAnEmptyPartOfACell)
{
    for (int vertical : {0, 1}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        BuildTable(vertical);
        view.PlaceCaret(Cell(1, 0)->GetEditChild(0));
        const POINT empty = InFrame(Cell(1, 1), 60, 50);
        Click(empty);
        view.OnLButtonDblClk(0, empty);
        EXPECT_EQ(view.GetCaret().AnchorNode(), nullptr);
        view.OnChar(u'x');
        EXPECT_EQ(CellText(Cell(1, 0)), u"い|");
        EXPECT_EQ(CellText(Cell(1, 1)), u"x|");
        view.OnEditUndo();

        host.menus.clear();
        view.PlaceCaret(Cell(0, 0)->GetEditChild(0));
        view.OnRButtonDown(0, InFrame(Cell(2, 1), 99, 99));
        EXPECT_EQ(view.GetCaret().CaretNode(), Cell(2, 1)->GetEditChild(0));
        EXPECT_EQ(host.menus, std::vector<int>{ContextMenu::kParagraph});
    }
}

// A drag from an empty part of a cell to a character of its line selects from the nearest place.
TEST_F(TableClickTest, DragFromAnEmptyPartOfACellSelectsWithinIt)
{
    for (int vertical : {0, 1}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        BuildTable(vertical);
        CEditCell* cell = Cell(0, 0);
        const POINT start = UnderNode(cell->GetEditChild(0), 1, 4, cell, 90);
        Drag(start, {ClientPoint(cell->GetEditChild(2), 3, 4)});
        EXPECT_EQ(view.GetCaret().AnchorNode(), cell->GetEditChild(0));
        EXPECT_EQ(view.GetCaret().CaretNode(), cell->GetEditChild(3));
        EXPECT_EQ(Selection(), std::make_pair(0, 2));

        // Back from the last cell's empty part onto the cell beside it: both ends level to the
        // cells, as from any place of a cell, which are no caret stops: the table is selected whole.
        Drag(InFrame(Cell(2, 1), 50, 50), {ClientPoint(Cell(2, 0)->GetEditChild(0), 1, 4)});
        EXPECT_EQ(view.GetCaret().AnchorNode(), table);
        EXPECT_EQ(view.GetCaret().CaretNode(), table);
    }
}

// On the screen with the installed fonts: clicks into the empty parts of three cells, each
// followed by a key, put the characters in the cells clicked. Set QN_TEST_OUTPUT_DIR to keep
// the pictures.
TEST(TableClickScreen, KeysAfterClicksIntoEmptyPartsOfCellsLandInThoseCells)
{
    CreateGdiResources();
    printfiletest::RegisterPaperFaces();
    for (int vertical : {0, 1}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        TestDocument document;
        SheetHost host(SIZE{900, 600});
        VIEW_SETTINGS settings;
        CEditViewController view(document, host, settings);
        document.view = &view;
        document.root->m_vertical = vertical;
        auto* part = new CEditSentence();
        AddChars(part, u"表", 370, vertical);
        AddCR(part, 0, 370, vertical);
        document.root->AppendChild(part);
        CEditTable* table = MakeClickTable(vertical, 370);
        part->GetEditChild(1)->InsertBefore(table);
        view.OnInitialUpdate();
        const struct {
            int row;
            int column;
            int across;
            int down;
            char16_t key;
            std::u16string text;
        } clicks[] = {{1, 1, 70, 50, u'ア', u"ア|"}, {2, 1, 97, 95, u'イ', u"イ|"}, {0, 0, 90, 85, u'ウ', u"あいうウ|"},
                      {1, 0, 90, 50, u'エ', u"いエ|"}};
        for (const auto& c : clicks) {
            const POINT p = InCellFrame(view, table->GetCell(c.row, c.column), c.across, c.down);
            view.OnLButtonDown(0, p);
            view.OnLButtonUp(0, p);
            view.OnChar(c.key);
            EXPECT_EQ(CellText(table->GetCell(c.row, c.column)), c.text) << c.row << "," << c.column;
        }
        ASSERT_TRUE(view.Paint(RECT{0, 0, 900, 600}));
        const QByteArray keep = qgetenv("QN_TEST_OUTPUT_DIR");
        if (!keep.isEmpty()) {
            QDir().mkpath(QString::fromUtf8(keep));
            view.GetOffscreenDC()->Image()->copy(0, 0, 900, 600).save(
                QString::fromUtf8(keep) + (vertical ? "/table_clicks_vertical.png" : "/table_clicks_horizontal.png"));
        }
    }
}
