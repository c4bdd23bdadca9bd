// The view controller on a small paper: hints, mapping, painting, keys in both writing
// directions, typing with its class fonts, the input method, scrolling, zoom, command routing.
#include "tests/view/view_fixture.h"

#include "base/default_fonts.h"
#include "nodes/edit_error.h"
#include "nodes/in_text_answer.h"
#include "nodes/page_furniture.h"
#include "nodes/pagination.h"
#include "nodes/question_parts.h"
#include "printfile/print_reader.h"
#include "surface/command_bracket.h"
#include "view/render_settings.h"
#include "view/caret_context.h"

#include <cstring>
#include <tuple>

using namespace viewtest;

namespace {

// A character that records which caret move reached it.
class MoveRecorder : public CEditChar {
public:
    // Built as the letter 'm'. Each Move override below appends its direction to log and returns
    // the node itself, so the caret stays where it is and a test can read which move a key chose.
    MoveRecorder() : CEditChar(u'm') {}
    CEditNode* MovePrev(CCaret*, int extend) override { return Log("prev", extend); }
    CEditNode* MoveNext(CCaret*, int extend) override { return Log("next", extend); }
    CEditNode* MoveUp(CCaret*, int extend) override { return Log("up", extend); }
    CEditNode* MoveDown(CCaret*, int extend) override { return Log("down", extend); }
    CEditNode* MoveHome(CCaret*, int extend) override { return Log("home", extend); }
    CEditNode* MoveEnd(CCaret*, int extend) override { return Log("end", extend); }
    // Holds the move names, with "+shift" added when extend is nonzero. Tests clear it before each
    // key, so it holds one entry per key.
    std::string log;

private:
    CEditNode* Log(const char* what, int extend)
    {
        // No separator goes between entries, so two moves in a row would read as one joined word
        // such as "prevnext".
        log += std::string(what) + (extend ? "+shift" : "");
        return this;
    }
};

// A character before which nothing can be inserted.
class RefusingChar : public CEditChar {
public:
    RefusingChar() : CEditChar(u'r') {}
    // Returning FALSE refuses any insertion at this character. A test can then check what became
    // of a selection that was removed before the insertion was refused.
    BOOL InsertString(CCaret*, CStringW*, CUndoGroup*) override { return FALSE; }
};

// A character whose insertion fails inside the node operation.
class FailingChar : public CEditChar {
public:
    FailingChar() : CEditChar(u'f') {}
    // Throws instead of returning FALSE, so the failure reaches the view's command failure log
    // with this message.
    BOOL InsertString(CCaret*, CStringW*, CUndoGroup*) override { throw CEditError("no room for the text"); }
};

// A text box: a paragraph of the text-box kind.
class TextBox : public CEditSentence {
public:
    // Only the paragraph kind differs from a plain sentence. The caret context table treats
    // characters inside it differently from plain ones.
    TextBox() : CEditSentence(EditKind::Code(EditKind::kGai)) {}
};

// Copies the face name out of the fixed char array, so EXPECT_EQ compares faces as strings.
std::string Face(const LOGFONTA& font) { return font.lfFaceName; }

}  // namespace

TEST_F(ViewTest, HintsRelayoutResetOrRepaintANode)
{
    Build({u"abc"});
    // Name-field editing goes on through the layouts and ends with the reset, which commits the
    // edit as every end of it does, laying the paper out once.
    auto* field = new CEditKimeiran();
    field->BuildDefaultTable();
    document.root->GetNameFieldLayer()->AppendChild(field);
    document.root->SetPageFlagged(1, true);
    view.SetNameFieldEdit(field, view.GetCaret());
    view.SetViewMode(ViewMode::kNameField);
    struct Case {
        int hint;
        int relayouts;
        bool reset;
    };
    // Each case gives a hint, the relayouts it must cause and whether it returns the view to text
    // mode. Hints 0, 3 and 4 lay out once, 7 does nothing, and 2 lays out once and ends name-field
    // editing.
    for (const Case& c : {Case{0, 1, false}, Case{3, 1, false}, Case{4, 1, false}, Case{7, 0, false}, Case{2, 1, true}}) {
        const int before = view.GetRelayoutCount();
        // The count is read again on each turn, so each case measures only its own hint.
        view.OnUpdate(c.hint);
        EXPECT_EQ(view.GetRelayoutCount() - before, c.relayouts) << c.hint;
        EXPECT_EQ(view.GetViewMode() == ViewMode::kText, c.reset) << c.hint;
    }
    // Hint 5 repaints the node's rectangle grown by 1 left and top, 2 right and bottom.
    UseIdentityScale();
    // The second character's layout rectangle is set by hand so the expected area is known.
    CEditNode* node = At(0, 1);
    node->m_rcLayout = RECT{1000, 2000, 1050, 2100};
    view.OnUpdate(UpdateHint::kNode, node);
    // The rectangle 1000..1050 by 2000..2100 becomes the area 999..1052 by 1999..2102.
    EXPECT_TRUE(SameRect(host.lastArea, Rect(999, 1999, 1052, 2102))) << RectText(host.lastArea);
}

TEST_F(ViewTest, ResetFitsTheNumberingFaceToTheDirection)
{
    // The face is set before Build so that the build's reset adjusts it. With vertical writing on,
    // the expected face carries the '@' prefix that GDI uses for vertical faces.
    settings.numberingFace = u"ＭＳ 明朝";
    Build({u"a"}, 1);
    EXPECT_EQ(settings.numberingFace, u"@ＭＳ Ｐ明朝");
    document.root->m_vertical = 0;
    // Turning vertical off and resetting again removes the '@'. The reset therefore fits the face
    // to the current direction on every reset, not just the first.
    view.ResetViewState();
    EXPECT_EQ(settings.numberingFace, u"ＭＳ Ｐ明朝");
    // The reset also leaves the input method open for text and closed for formulas, and puts a 1 ×
    // 10 caret at the origin.
    EXPECT_EQ(view.GetImeOpenText(), 1);
    EXPECT_EQ(view.GetImeOpenMath(), 0);
    EXPECT_TRUE(SameRect(view.GetCaretRect(), Rect(0, 0, 1, 10)));
}

TEST_F(ViewTest, MappingWithZoomAndVerticalWriting)
{
    Build({u"a"});
    // At 96 dpi and zoom 100, 2540 logical units become 96 pixels, so one logical unit is a
    // hundredth of a millimetre.
    ChangeDisplayMap([](CDisplayMap& map) { map.SetResolution(96, 96, 100); });
    POINT p{2540, 0};
    view.LogicalToDevicePoint(&p);
    EXPECT_EQ(p.x, 96);
    // Doubling the zoom doubles the device distance, so 2540 units become 192 pixels.
    ChangeDisplayMap([](CDisplayMap& map) { map.SetZoom(200); });
    p = POINT{2540, 0};
    view.LogicalToDevicePoint(&p);
    EXPECT_EQ(p.x, 192);

    ChangeDisplayMap([](CDisplayMap& map) {
        map.SetZoom(100);
        // In vertical writing, the logical origin maps to the right edge of the client area (x =
        // 800), and logical y runs leftwards on the device.
        map.SetVertical(1);
    });
    host.client = SIZE{800, 600};
    CRecordingDC dc;
    // The client size is set before OnPrepareDC, so the vertical mapping uses the 800-pixel width.
    view.OnPrepareDC(&dc);
    POINT origin{0, 0};
    view.LogicalToDevicePoint(&origin);
    EXPECT_EQ(origin.x, 800);
    EXPECT_EQ(origin.y, 0);
    POINT down{0, 2540};
    view.LogicalToDevicePoint(&down);
    // Moving 2540 units down the paper moves 96 pixels left: 800 − 96 = 704.
    EXPECT_EQ(down.x, 800 - 96);
    // Mapping back gives the same 2540, so the two conversions undo each other here with no
    // rounding loss.
    view.DeviceToLogicalPoint(&down);
    EXPECT_EQ(down.y, 2540);

    // Page 3 starts after three 500-unit gaps and two full pages of 29700: 3 × 500 + 2 × 29700 =
    // 60900.
    const RECT page3 = CEditViewController::PageRect(*document.root, 3);
    EXPECT_EQ(page3.top, 3 * 500 + 2 * 29700);
    EXPECT_EQ(page3.bottom - page3.top, 29700);
}

TEST_F(ViewTest, PaintFillsTheClipBoxGreyAndThePagesWhite)
{
    Build({u"abc"});
    CRecordingDC dc;
    dc.SetDeviceSize(20000, 15000);
    // An empty rectangle paints nothing and returns false, so callers can tell that no drawing
    // happened.
    EXPECT_FALSE(view.PaintInto(&dc, RECT{0, 0, 0, 0}));
    EXPECT_TRUE(dc.Drawings().empty());
    ASSERT_TRUE(view.PaintInto(&dc, RECT{0, 0, 20000, 15000}));
    const std::vector<GdiCall> fills = dc.CallsOf(GdiOp::FillSolidRect);
    ASSERT_GE(fills.size(), 2u);
    // The first fill is the grey background over the clip box. The second is page 1 in white,
    // 500..21500 by 500..30200, which is a 21000 × 29700 page after a 500 gap.
    EXPECT_EQ(fills[0].color, CEditViewController::kBackColor);
    EXPECT_TRUE(SameRect(fills[1].rect, Rect(500, 500, 21500, 30200))) << RectText(fills[1].rect);
    EXPECT_EQ(fills[1].color, 0xFFFFFFu);
    // The caret in a plain paragraph: no frame round a container.
    EXPECT_TRUE(dc.CallsOf(GdiOp::FrameRect).empty());
}

TEST_F(ViewTest, OffscreenBufferCoversTheScreenAndAnyLargerWindow)
{
    Build({u"a"});
    host.client = SIZE{800, 600};
    // The buffer is at least 1280 × 1024 even when the client is only 800 × 600.
    ASSERT_NE(view.GetOffscreenDC(), nullptr);
    EXPECT_EQ(view.GetOffscreenSize().cx, 1280);
    EXPECT_EQ(view.GetOffscreenSize().cy, 1024);
    // A client wider than that grows the buffer to exactly the client's size in both dimensions.
    host.client = SIZE{3000, 1100};
    ASSERT_NE(view.GetOffscreenDC(), nullptr);
    EXPECT_EQ(view.GetOffscreenSize().cx, 3000);
    EXPECT_EQ(view.GetOffscreenSize().cy, 1100);
}

TEST_F(ViewTest, CaretKeysByWritingDirection)
{
    struct Case {
        int key;
        int vertical;
        const char* move;
        int lock;
    };
    // Each row gives a key, the writing direction, the move the recorder must log and the
    // vertical-move flag left on the caret. Arrows along the line leave the flag 0, arrows across
    // the line set it to 1, and vertical writing swaps which arrows are which.
    const Case cases[] = {
        {ViewKey::kLeft, 0, "prev", 0},  {ViewKey::kRight, 0, "next", 0}, {ViewKey::kUp, 0, "up", 1},
        {ViewKey::kDown, 0, "down", 1},  {ViewKey::kHome, 0, "home", 0},  {ViewKey::kEnd, 0, "end", 0},
        {ViewKey::kLeft, 1, "down", 1},  {ViewKey::kRight, 1, "up", 1},   {ViewKey::kUp, 1, "prev", 0},
        {ViewKey::kDown, 1, "next", 0},  {ViewKey::kHome, 1, "home", 0},  {ViewKey::kEnd, 1, "end", 0},
    };
    Build({u"ab"});
    auto* recorder = new MoveRecorder();
    // The recorder goes in at index 1 of the first paragraph and is laid out, so the caret can sit
    // on it.
    document.root->GetEditChild(0)->InsertChildAt(1, recorder);
    view.Relayout();
    for (const Case& c : cases) {
        ChangeDisplayMap([&c](CDisplayMap& map) { map.SetVertical(c.vertical); });
        // Each key is tried with the flag both cleared and set, so the expected flag must come
        // from the key alone and not from the state before.
        for (int lockBefore : {0, 1}) {
            recorder->log.clear();
            view.SetCaretNode(recorder);
            ChangeCaret([lockBefore](CCaret& caret) { caret.m_verticalMove = lockBefore; });
            view.OnKeyDown(c.key, false);
            EXPECT_EQ(recorder->log, c.move) << c.key << " vertical " << c.vertical;
            EXPECT_EQ(view.GetCaret().m_verticalMove, c.lock) << c.key << " vertical " << c.vertical;
        }
    }
    recorder->log.clear();
    // Shift is passed on as extend. The display map is still vertical from the last case, so Left
    // logs "down+shift".
    view.OnKeyDown(ViewKey::kLeft, true);
    EXPECT_EQ(recorder->log, "down+shift");
    // Keys move nothing while a picture or answer fields are sized.
    for (int mode : {ViewMode::kPicture, ViewMode::kFieldSize}) {
        view.SetViewMode(mode);
        recorder->log.clear();
        view.OnKeyDown(ViewKey::kLeft, false);
        EXPECT_EQ(recorder->log, "");
    }
}

TEST_F(ViewTest, RealCaretMovesAlongTheLine)
{
    Build({u"abc"});
    // Unlike the recorder, real nodes move the caret: Right from the first character lands on the
    // second, and the caret rectangle follows its layout.
    PlaceCaret(0, 0);
    view.OnKeyDown(ViewKey::kRight, false);
    EXPECT_EQ(view.GetCaret().CaretNode(), At(0, 1));
    EXPECT_EQ(view.GetCaretRect().left, At(0, 1)->m_rcLayout.left);
    view.OnKeyDown(ViewKey::kEnd, false);
    // End goes to index 3, the node after "abc" on the line.
    EXPECT_EQ(view.GetCaret().CaretNode(), At(0, 3));
}

TEST_F(ViewTest, TypedCharactersTakeTheFontOfTheirClass)
{
    const CDefaultFontTable& fonts = CDefaultFontTable::Instance();
    LOGFONTA hankaku{}, numeric{}, wide{};
    fonts.GetHankakuFont(&hankaku, 0);
    fonts.GetNumericFont(&numeric, 0);
    fonts.GetDefaultFont(&wide, 0);
    struct Case {
        char16_t ch;
        std::string face;
    };
    Build({u"xy"});
    // Each character is typed at index 1, so each one pushes the earlier ones right and the line
    // ends as "xあ5Ay".
    for (const Case& c : {Case{u'A', Face(hankaku)}, Case{u'5', Face(numeric)}, Case{u'あ', Face(wide)}}) {
        PlaceCaret(0, 1);
        view.OnChar(c.ch);
        CEditNode* typed = At(0, 1);
        EXPECT_EQ(typed->GetText().GetAt(0), c.ch);
        // Half-width letters, digits and full-width characters each take a different default face
        // from the table.
        EXPECT_EQ(Face(typed->m_lf), c.face) << static_cast<int>(c.ch);
        // The typing format afterwards is that of the character just typed.
        EXPECT_EQ(Face(view.GetCaret().m_logFont), c.face);
    }
    EXPECT_EQ(Text(0), u"xあ5Ay|");
    // Three characters typed one at a time make three undo groups.
    EXPECT_EQ(document.groups.size(), 3u);
    EXPECT_TRUE(document.modified);
}

TEST_F(ViewTest, ControlCharactersAreNeverInserted)
{
    Build({u"ab"});
    // Tab, newline, other codes below 0x20, and 0x7F are each tried through OnChar, OnPaletteChar
    // and the composition path.
    for (char16_t ch : {u'\t', u'\n', char16_t(0x01), char16_t(0x02), char16_t(0x1B), char16_t(0x1F), char16_t(0x7F)}) {
        PlaceCaret(0, 1);
        view.OnChar(ch);
        view.OnPaletteChar(ch, nullptr);
        view.OnImeComposition(std::u16string(1, ch));
    }
    EXPECT_EQ(Text(0), u"ab|");
    // The refused characters leave no undo group and do not mark the document modified.
    EXPECT_TRUE(document.groups.empty());
    EXPECT_FALSE(document.modified);
    // Backspace and Enter are the view's own.
    PlaceCaret(0, 1);
    // Code 8 deletes the character before the caret at index 1, which is 'a'.
    view.OnChar(8);
    EXPECT_EQ(Text(0), u"b|");
    // Code 13 splits the line, so a second "|" appears before 'b'; in this text, "|" marks a line
    // break.
    view.OnChar(13);
    EXPECT_EQ(Text(0), u"|b|");
}

// After Enter the blocks below move only as their pages are drawn: a later page drawn then shows
// its text where a whole layout of the paper puts it.
TEST_F(ViewTest, APageDrawnAfterAnEditShowsItsTextWhereAWholeLayoutPutsIt)
{
    // 300 paragraphs give at least three pages, so page 3 lies well below the edit.
    Build(std::vector<std::u16string>(300, u"あいうえお"));
    ASSERT_GE(document.root->Pagination().PageCount(), 3);
    // Moves the origin to the page's top and paints one screen. It collects each ExtTextOutW text
    // with its first point, or 0, 0 when the call has no points.
    const auto textsOnPage = [this](int page) {
        const int top = CEditViewController::PageRect(*document.root, page).top;
        ChangeDisplayMap([top](CDisplayMap& map) { map.SetOrigin(0, top); });
        CRecordingDC dc;
        dc.SetDeviceSize(20000, 15000);
        EXPECT_TRUE(view.PaintInto(&dc, RECT{0, 0, 20000, 15000}));
        std::vector<std::tuple<std::u16string, int, int>> texts;
        for (const GdiCall& call : dc.CallsOf(GdiOp::ExtTextOutW))
            texts.emplace_back(call.text, call.points.empty() ? 0 : call.points[0].x, call.points.empty() ? 0 : call.points[0].y);
        return texts;
    };
    PlaceCaret(2, 0);
    // Two Enters at the start of paragraph 2 move all later text down.
    view.OnChar(13);
    view.OnChar(13);
    const auto afterEdit = textsOnPage(3);
    ASSERT_FALSE(afterEdit.empty());

    // Marking everything dirty and laying out the whole paper again gives the reference that the
    // earlier drawing must match.
    document.root->SetDirtyAll(1);
    view.OnUpdate(UpdateHint::kAll);
    // PlaceWholePaper paginates every page now, instead of as pages are reached.
    document.root->Pagination().PlaceWholePaper();
    EXPECT_EQ(afterEdit, textsOnPage(3));
}

// Enter near the top leaves the pages far below to be paginated when first reached: the last
// page drawn and printed then is the one a whole layout of the paper gives.
TEST_F(ViewTest, TheLastPageReachedAfterAnEditIsTheOneAWholeLayoutGives)
{
    // 700 paragraphs make the paper long enough that pagination far below the edit is left
    // pending.
    Build(std::vector<std::u16string>(700, u"あいうえお"));
    const auto textsOf = [](const CRecordingDC& dc) {
        std::vector<std::tuple<std::u16string, int, int>> texts;
        for (const GdiCall& call : dc.CallsOf(GdiOp::ExtTextOutW))
            texts.emplace_back(call.text, call.points.empty() ? 0 : call.points[0].x, call.points.empty() ? 0 : call.points[0].y);
        return texts;
    };
    const auto drawn = [&](int page) {
        const int top = CEditViewController::PageRect(*document.root, page).top;
        ChangeDisplayMap([top](CDisplayMap& map) { map.SetOrigin(0, top); });
        CRecordingDC dc;
        dc.SetDeviceSize(20000, 15000);
        EXPECT_TRUE(view.PaintInto(&dc, RECT{0, 0, 20000, 15000}));
        return textsOf(dc);
    };
    // Prints the page on a 600 dpi printer sized to a 21000 × 29700 page, scaled with MulDiv at
    // 2540 units per inch.
    const auto printed = [&](int page) {
        CRecordingDC printer(DeviceKind::Printer);
        printer.SetResolution(600, 600);
        printer.SetDeviceSize(MulDiv(21000, 600, 2540), MulDiv(29700, 600, 2540));
        CPrintInfo info;
        info.m_nCurPage = page;
        view.OnPrint(&printer, &info);
        return textsOf(printer);
    };
    PlaceCaret(2, 0);
    view.OnChar(13);
    view.OnChar(13);
    // After the edit the paper is not fully paginated, so KnownPageCount counts only the pages
    // reached so far.
    ASSERT_TRUE(document.root->Pagination().HasPendingPagination());
    const int last = document.root->Pagination().KnownPageCount();
    ASSERT_GE(last, 4);
    const auto drawnAfterEdit = drawn(last);
    // Drawing the last known page finishes the pending pagination.
    EXPECT_FALSE(document.root->Pagination().HasPendingPagination());
    const auto printedAfterEdit = printed(last);
    ASSERT_FALSE(drawnAfterEdit.empty());
    ASSERT_FALSE(printedAfterEdit.empty());

    document.root->SetDirtyAll(1);
    view.OnUpdate(UpdateHint::kAll);
    document.root->Pagination().PlaceWholePaper();
    // The full layout gives the same last page as the one reached after the edit, and drawing and
    // printing that page give the same texts as before.
    EXPECT_EQ(document.root->Pagination().PageCount(), last);
    EXPECT_EQ(drawnAfterEdit, drawn(last));
    EXPECT_EQ(printedAfterEdit, printed(last));
}

// Enter near the top pushes the paper onto another page while the later blocks wait: drawing the
// last page known paginates them, and the scroll bar then reaches the new last page.
TEST_F(ViewTest, PagesPaginatedByADrawingReachTheScrollBar)
{
    Build(std::vector<std::u16string>(700, u"あいうえお"));
    PlaceCaret(2, 0);
    const int before = document.root->Pagination().PageCount();
    // 120 Enters add enough lines to push the paper onto at least one more page.
    for (int i = 0; i < 120; ++i)
        view.OnChar(13);
    ASSERT_TRUE(document.root->Pagination().HasPendingPagination());
    const int known = document.root->Pagination().KnownPageCount();
    const int top = CEditViewController::PageRect(*document.root, known).top;
    ChangeDisplayMap([top](CDisplayMap& map) { map.SetOrigin(0, top); });
    CRecordingDC dc;
    dc.SetDeviceSize(20000, 15000);
    // Painting at the last known page finishes the pending pagination, which raises the page count
    // above what it was before the edits.
    ASSERT_TRUE(view.PaintInto(&dc, RECT{0, 0, 20000, 15000}));

    ASSERT_FALSE(document.root->Pagination().HasPendingPagination());
    ASSERT_GT(document.root->Pagination().PageCount(), before);
    int width = 0;
    int height = 0;
    document.root->GetExtent(&width, &height);
    // The vertical bar's maximum equals the paper's full extent height, which includes the newly
    // paginated pages.
    EXPECT_EQ(view.GetVBar().max, height);
}

// A page break near the top, and each undo after several, leave the later pages to be paginated
// when the window is idle: then the vertical scroll range is that of the paper's pages.
TEST_F(ViewTest, TheScrollRangeFollowsPageBreaksAndUndosOnceIdle)
{
    const std::string paper = std::string(QN_TEST_DATA_DIR) + "/command_runs/observation_tables_sample.xml";
    // The paper is loaded from an XML sample in the test data directory, and loading must succeed
    // before the view's first update.
    ASSERT_TRUE(LoadXmlFile(document.root.get(), paper));
    view.OnInitialUpdate();
    UseIdentityScale();
    const auto runIdle = [&] {
        // Idle passes run only while the host asks for them, up to 10 turns, so a view that keeps
        // asking cannot hang the test.
        for (int turns = 0; host.idleRequested && turns < 10; ++turns) {
            host.idleRequested = false;
            view.OnIdle();
        }
    };
    int leftWaiting = 0;
    const auto expectRangeOfPages = [&](const std::string& when) {
        // Counts the edits that left pagination pending before idling. This lets the test check
        // that the edits did not paginate the whole paper at once.
        leftWaiting += document.root->Pagination().HasPendingPagination() ? 1 : 0;
        runIdle();
        EXPECT_FALSE(document.root->Pagination().HasPendingPagination()) << when;
        const int pages = document.root->Pagination().PageCount();
        // Each page adds its gap plus the paper height, and 3000 more units come at the end. For
        // example, one page with a 500 gap and a 29700 height gives 33200.
        EXPECT_EQ(view.GetVBar().max, (document.root->m_pageGapDown + document.root->m_geometry.height) * pages + 3000)
            << when << " with " << pages << " pages";
    };
    const int pagesBefore = document.root->Pagination().PageCount();
    runIdle();

    // Each break stands before one of the first three parts shown; the caret goes where a person
    // can put it, in a shown part (the answer and explanation parts are hidden, and a hidden part
    // is never laid out).
    const auto shownPart = [&](int n) -> CEditNode* {
        for (int index = 0; index < document.root->GetChildCount(); ++index) {
            CEditSentence* part = AsQuestionPart(document.root->GetEditChild(index));
            if (part != nullptr && part->IsVisible() && n-- == 0)
                return part;
        }
        return nullptr;
    };
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(shownPart(i), nullptr);
        // The part's first caret stop: an answer field's number is hidden while its question's
        // parts stand together.
        CEditNode* part = shownPart(i);
        CEditNode* caretNode = nullptr;
        // Takes the first child that is a caret stop, which skips the hidden answer field numbers.
        for (int k = 0; k < part->GetChildCount() && caretNode == nullptr; ++k)
            if (part->GetEditChild(k)->IsCaretStop())
                caretNode = part->GetEditChild(k);
        ASSERT_TRUE(caretNode != nullptr && caretNode->IsCaretStop());
        view.SetCaretNode(caretNode);
        // The command must report itself handled, and the scroll range is checked after each break
        // on its own.
        ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertPageBreak));
        expectRangeOfPages("page break " + std::to_string(i + 1));
    }
    ASSERT_GT(document.root->Pagination().PageCount(), pagesBefore);
    for (int i = 0; i < 3; ++i) {
        // Each of the three undos takes back one break, bringing the page count back to its first
        // value.
        ASSERT_TRUE(view.OnCommand(ViewCommand::kEditUndo));
        expectRangeOfPages("undo " + std::to_string(i + 1));
    }
    EXPECT_EQ(document.root->Pagination().PageCount(), pagesBefore);
    // At least four of the six edits must have left pages waiting for idle.
    EXPECT_GE(leftWaiting, 4) << "the edits paginated the whole paper";
}

TEST_F(ViewTest, TypingOverASelectionIsOneUndoStepLaidOutOnce)
{
    Build({u"abcd"});
    // Selects indices 1 to 3, the letters 'b' and 'c'.
    Select(0, 1, 3);
    const int relayouts = view.GetRelayoutCount();
    view.OnChar(u'X');
    EXPECT_EQ(Text(0), u"aXd|");
    // The deletion and the insertion share one relayout and one undo group, so one undo restores
    // "abcd" and one redo brings back "aXd".
    EXPECT_EQ(view.GetRelayoutCount(), relayouts + 1);
    ASSERT_EQ(document.groups.size(), 1u);
    view.OnCommand(ViewCommand::kEditUndo);
    EXPECT_EQ(Text(0), u"abcd|");
    view.OnCommand(ViewCommand::kEditRedo);
    EXPECT_EQ(Text(0), u"aXd|");
}

TEST_F(ViewTest, ADeletedSelectionMarksThePaperModifiedEvenWhenTheInsertionFails)
{
    Build({u"abc"});
    auto* refusing = new RefusingChar();
    // The refusing character goes at index 2, before 'c'. The caret sits on it with the anchor at
    // 0, so 'a' and 'b' are selected.
    document.root->GetEditChild(0)->InsertChildAt(2, refusing);
    view.PlaceCaret(refusing, At(0, 0));
    const int relayouts = view.GetRelayoutCount();
    view.OnChar(u'X');
    // The selection is deleted before the insertion is refused. The text becomes "rc" and the
    // document counts as modified, with one undo step.
    EXPECT_EQ(Text(0), u"rc|");
    EXPECT_EQ(view.GetRelayoutCount(), relayouts + 1) << "the removal is shown all the same";
    EXPECT_TRUE(document.modified);
    ASSERT_EQ(document.groups.size(), 1u);
    view.OnEditUndo();
    // Undo puts the deleted 'a' and 'b' back in front of 'r'.
    EXPECT_EQ(Text(0), u"abrc|");
}

TEST_F(ViewTest, AFailedInsertionIsReportedToTheLogAndKeepsTheRemovedSelection)
{
    Build({u"abc"});
    auto* failing = new FailingChar();
    document.root->GetEditChild(0)->InsertChildAt(2, failing);
    view.PlaceCaret(failing, At(0, 0));
    std::vector<std::string> reported;
    // The old log is kept and put back after typing, so the capture does not outlast this test.
    const CommandFailureLog former =
        SetCommandFailureLog([&reported](const std::string& what) { reported.push_back(what); });
    view.OnChar(u'X');
    SetCommandFailureLog(former);
    // The thrown CEditError's message reaches the log exactly once.
    EXPECT_EQ(reported, std::vector<std::string>{"no room for the text"});
    EXPECT_EQ(Text(0), u"fc|");
    ASSERT_EQ(document.groups.size(), 1u) << "the removal stays as one step";
    view.OnEditUndo();
    EXPECT_EQ(Text(0), u"abfc|");
}

TEST_F(ViewTest, PaletteCharactersOnlyWhileTypingIsAllowed)
{
    Build({u"ab"});
    // Palette characters are ignored in both sizing modes, so the text and the modified flag stay
    // as they were.
    for (int mode : {ViewMode::kPicture, ViewMode::kFieldSize}) {
        view.SetViewMode(mode);
        PlaceCaret(0, 1);
        view.OnPaletteChar(u'α', nullptr);
    }
    EXPECT_EQ(Text(0), u"ab|");
    EXPECT_FALSE(document.modified);
    view.SetViewMode(ViewMode::kText);
    const LOGFONTA before = view.GetCaret().m_logFont;
    // Back in text mode the caret is still at index 1, so α goes between 'a' and 'b'.
    view.OnPaletteChar(u'α', nullptr);
    EXPECT_EQ(Text(0), u"aαb|");
    EXPECT_TRUE(document.modified);
    // The typing format is put back after a palette character.
    EXPECT_EQ(Face(view.GetCaret().m_logFont), Face(before));
}

TEST_F(ViewTest, ComposedTextGoesInAsOneStepInBothDirections)
{
    for (int vertical : {0, 1}) {
        TestDocument doc;
        TestHost windowHost;
        VIEW_SETTINGS values;
        // Each direction gets its own document, host and controller, so the writing direction is
        // set before the first update.
        CEditViewController v(doc, windowHost, values);
        doc.view = &v;
        doc.root->m_vertical = vertical;
        auto* part = new CEditSentence();
        AddChars(part, u"abc");
        AddCR(part);
        doc.root->AppendChild(part);
        v.OnInitialUpdate();
        // The caret on 'c' with the anchor on 'b' selects 'b', which the composed text replaces.
        v.PlaceCaret(part->GetEditChild(2), part->GetEditChild(1));
        v.OnImeComposition(u"漢字");
        std::u16string text;
        // Stops before the last child, the paragraph's line break, so only character text is
        // gathered.
        for (int i = 0; i < part->GetChildCount() - 1; ++i)
            text += part->GetEditChild(i)->GetText().View();
        EXPECT_EQ(text, u"a漢字c") << vertical;
        EXPECT_EQ(doc.groups.size(), 1u);
        EXPECT_TRUE(doc.modified);
        // The composition window sits at the caret in the caret's font, turned in vertical writing.
        EXPECT_EQ(v.GetImeFont().lfEscapement, vertical ? 2700 : 0);
        EXPECT_EQ(v.GetImeFont().lfOrientation, vertical ? 2700 : 0);
        EXPECT_NE(v.GetImeFont().lfHeight, 0);
    }
}

TEST_F(ViewTest, GaijiTypingFaceShowsTheDefaultFaceInTheComposition)
{
    Build({u"ab"});
    // The composition window does not use a gaiji typing face. It takes the default wide face
    // instead and keeps the size of the height, 2540.
    std::strcpy(view.TypingFont().lfFaceName, "Orvellan Gaiji");
    view.TypingFont().lfHeight = -2540;
    view.PlaceImeWindow();
    LOGFONTA wide{};
    CDefaultFontTable::Instance().GetDefaultFont(&wide, 0);
    EXPECT_EQ(Face(view.GetImeFont()), Face(wide));
    EXPECT_EQ(std::abs(view.GetImeFont().lfHeight), 2540);
}

TEST_F(ViewTest, InputMethodOpenStateIsKeptPerContext)
{
    Build({u"ab"});
    // Setting the kind directly changes the context without moving the caret.
    ChangeCaret([](CCaret& caret) { caret.m_caretKind = EditKind::kMathChar; });
    view.OnImeOpenStatus(true);
    EXPECT_EQ(view.GetImeOpenMath(), 1);
    // The text flag is still 1 from the reset, so opening the input method in a formula changes
    // only the math flag.
    EXPECT_EQ(view.GetImeOpenText(), 1);
    ChangeCaret([](CCaret& caret) { caret.m_caretKind = EditKind::kChar; });
    view.OnImeOpenStatus(false);
    EXPECT_EQ(view.GetImeOpenText(), 0);
    EXPECT_EQ(view.GetImeOpenMath(), 1);
    // The reported open state belongs to the caret's current context, text, which was just closed.
    EXPECT_FALSE(view.IsImeOpen());
}

TEST_F(ViewTest, ScrollBarsFromTheExtentWithNegativeOrigins)
{
    Build({u"a"});
    struct Case {
        SIZE client;
        SCROLL_BAR_STATE h;
        SCROLL_BAR_STATE v;
        int originY;
    };
    // Each case gives the client size, the expected max, page and position of both bars, and the
    // expected vertical origin. The vertical max of 33200 is 500 + 29700 + 3000 for one page.
    const Case cases[] = {
        {{20000, 15000}, {24500, 20000, 0}, {33200, 15000, 0}, 0},
        {{25000, 15000}, {0, 0, 0}, {33200, 15000, 0}, 0},
        // A paper shorter than the window: the origin goes negative and the bar is disabled.
        {{20000, 40000}, {24500, 20000, 0}, {0, 0, 0}, 33200 - 40000},
    };
    for (const Case& c : cases) {
        host.client = c.client;
        // The origin is reset on each turn, so one case's clamped origin does not carry into the
        // next.
        ChangeDisplayMap([](CDisplayMap& map) { map.SetOrigin(0, 0); });
        view.UpdateScrollBars();
        EXPECT_EQ(view.GetHBar().max, c.h.max);
        EXPECT_EQ(view.GetHBar().page, c.h.page);
        EXPECT_EQ(view.GetVBar().max, c.v.max);
        EXPECT_EQ(view.GetVBar().page, c.v.page);
        // A client wider than 24500 disables the horizontal bar. A client 40000 high leaves 6800
        // units of window below the 33200-unit paper, which shows as the origin.
        EXPECT_EQ(view.GetDisplayMap().m_originY, c.originY);
    }
}

TEST_F(ViewTest, WheelScrollsByItsDeltaAndReachesTheTop)
{
    Build({u"a"});
    // A full notch of 120 scrolls 1000 units down, and a partial delta scales in proportion, so
    // −30 adds 250.
    view.OnMouseWheel(-120);
    EXPECT_EQ(view.GetDisplayMap().m_originY, 1000);
    view.OnMouseWheel(-30);
    EXPECT_EQ(view.GetDisplayMap().m_originY, 1250);
    view.OnMouseWheel(120);
    EXPECT_EQ(view.GetDisplayMap().m_originY, 250);
    // Scrolling up past the top stops the origin at 0 instead of −750.
    view.OnMouseWheel(120);
    EXPECT_EQ(view.GetDisplayMap().m_originY, 0);
    // Page down moves one client height, 15000 here, and thumb tracking sets the origin straight
    // to the thumb position.
    view.OnKeyDown(ViewKey::kPageDown, false);
    EXPECT_EQ(view.GetDisplayMap().m_originY, 15000);
    view.OnVScroll(ScrollCode::kThumbTrack, 4000);
    EXPECT_EQ(view.GetDisplayMap().m_originY, 4000);
}

TEST_F(ViewTest, VerticalWritingScrollsTowardsTheLeft)
{
    Build({u"a"}, 1);
    host.client = SIZE{20000, 15000};
    view.UpdateScrollBars();
    // The start of the paper shows with the horizontal bar at its right end.
    EXPECT_EQ(view.GetHBar().pos, 33200 - 20000);
    EXPECT_EQ(view.GetDisplayMap().m_originY, 0);
    view.OnHScroll(ScrollCode::kLineUp);
    // Line up on the horizontal bar moves forwards in the paper by 1000 units, because vertical
    // writing runs leftwards.
    EXPECT_EQ(view.GetDisplayMap().m_originY, 1000);
    view.OnKeyDown(ViewKey::kPageDown, false);
    // 1000 plus a page of 20000 would pass the end, so the origin stops at 13200.
    EXPECT_EQ(view.GetDisplayMap().m_originY, 13200);
    // Dragging the thumb to the right end goes back to the start of the paper.
    view.OnHScroll(ScrollCode::kThumbTrack, view.GetHBar().max - view.GetHBar().page);
    EXPECT_EQ(view.GetDisplayMap().m_originY, 0);
}

TEST_F(ViewTest, CaretScrolledIntoViewCanReachOriginZero)
{
    Build({u"a"});
    host.client = SIZE{5000, 15000};
    view.UpdateScrollBars();
    // The origin is forced to 5000 and the bars are updated, so the bar position agrees with it
    // before the caret is tested.
    ChangeDisplayMap([](CDisplayMap& map) { map.m_originX = 5000; });
    view.UpdateScrollBars();
    ASSERT_EQ(view.GetHBar().pos, 5000);
    // x − w − margin is exactly 0.
    view.SetCaretRect(RECT{10 + 17, 600, 10, 100});
    view.EnsureCaretVisible();
    EXPECT_EQ(view.GetDisplayMap().m_originX, 0);
}

TEST_F(ViewTest, ZoomBoxAndDialogAndPagePane)
{
    Build({u"ab"});
    host.barZoom = 1000;
    // A bar value of 1000 is cut to 500, and the zoom box also stores the result in the settings.
    EXPECT_TRUE(view.OnCommand(ViewCommand::kZoomBox));
    EXPECT_EQ(view.GetDisplayMap().m_zoom, 500);
    EXPECT_EQ(settings.zoom, 500);
    host.barZoom = 20;
    // A value of 20 is raised to 50, so these two cases bound the zoom at 50 and 500.
    view.OnZoomComboChange();
    EXPECT_EQ(view.GetDisplayMap().m_zoom, 50);
    // The dialog zooms the view only.
    FakeFormattingDialogs dialogs;
    view.m_formattingDialogs = &dialogs;
    dialogs.zoom = [](int* percent) {
        *percent = 150;
        return true;
    };
    EXPECT_TRUE(view.OnCommand(ViewCommand::kViewZoom));
    EXPECT_EQ(view.GetDisplayMap().m_zoom, 150);
    EXPECT_EQ(host.barZoom, 150);
    // The dialog updates the view and the bar but leaves settings.zoom at the 50 stored earlier.
    EXPECT_EQ(settings.zoom, 50);

    PlaceCaret(0, 0);
    // The page number is padded to three characters before the suffix. Page 12 leaves one space,
    // and with no caret node the text is empty.
    EXPECT_EQ(view.OnUpdateCommand(ViewCommand::kPageIndicator).text, u"  1ページ");
    At(0, 0)->m_page = 12;
    EXPECT_EQ(view.PageIndicatorText(), u" 12ページ");
    view.SetCaretNode(nullptr);
    EXPECT_EQ(view.PageIndicatorText(), u"");
}

TEST_F(ViewTest, RoutingDropsDisabledCommands)
{
    Build({u"abc"});
    PlaceCaret(0, 1);
    // With no selection, copy is disabled and OnCommand refuses it by returning false.
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kEditCopy).enabled);
    EXPECT_FALSE(view.OnCommand(ViewCommand::kEditCopy));
    view.SetAnchorNode(At(0, 0));
    EXPECT_TRUE(view.OnUpdateCommand(ViewCommand::kFormatFont).enabled);
    EXPECT_TRUE(view.OnUpdateCommand(ViewCommand::kEditUndo).enabled);
    // An unknown command id is not handled.
    EXPECT_FALSE(view.OnCommand(12345));
    // The line-break toggle changes a program-wide option, so its value is saved and put back
    // after the check.
    const bool marks = ProblemEditorRenderOptions().lineBreakMarks;
    EXPECT_TRUE(view.OnCommand(ViewCommand::kViewLineBreaks));
    EXPECT_EQ(view.OnUpdateCommand(ViewCommand::kViewLineBreaks).check, marks ? 0 : 1);
    ProblemEditorRenderOptions().lineBreakMarks = marks;
    // Clear deletes at the caret.
    view.SetAnchorNode(nullptr);
    // With no anchor, clear removes the character at the caret, 'b' at index 1.
    EXPECT_TRUE(view.OnCommand(ViewCommand::kEditClear));
    EXPECT_EQ(Text(0), u"ac|");
}

TEST_F(ViewTest, CaretContextTable)
{
    CEditPrint root;
    // Creates a container of the given kind under parent and returns it, so characters can be put
    // inside.
    auto add = [](CEditNode* parent, uint32_t kind) {
        auto* node = new CEditContainer(EditKind::Code(kind));
        parent->AppendChild(node);
        return node;
    };
    auto* part = new CEditSentence();
    root.AppendChild(part);
    auto* box = new TextBox();
    root.AppendChild(box);
    CEditNode* plain = AddChar(part, u'a');
    CEditNode* inBox = AddChar(box, u'b');
    CEditNode* inAnswer = AddChar(add(part, EditKind::kCyukai), u'c');
    CEditNode* inFormula = AddChar(add(part, EditKind::kMath), u'd');
    CEditNode* inKasen = AddChar(add(part, EditKind::kKasen), u'e');
    CEditNode* inKan = AddChar(add(part, EditKind::kKan), u'f');
    CEditNode* inRuby = AddChar(add(part, EditKind::kRuby), u'g');
    // The character sits in a cell inside a table, two levels below the paragraph.
    CEditNode* inTable = AddChar(add(add(part, EditKind::kTable), EditKind::kCell), u'h');
    CEditNode* inFloat = AddChar(add(part, EditKind::kFloat), u'i');
    auto* picture = new CEditNode(EditKind::Code(EditKind::kGraphic));
    part->AppendChild(picture);

    using C = CaretContext;
    struct Case {
        CEditNode* node;
        C context;
        bool allowed;
    };
    // Each row pairs a caret node with a context and whether that context is allowed. For example,
    // a character inside an in-text answer allows InTextAnswer but not wrapping another answer,
    // and a null caret node allows no context tested here.
    const Case cases[] = {
        {plain, C::QuestionPart, true},        {inBox, C::QuestionPart, false},
        {plain, C::InTextAnswer, true},        {inBox, C::InTextAnswer, false},
        {inAnswer, C::InTextAnswer, true},     {inAnswer, C::WrapInTextAnswer, false},
        {plain, C::WrapInTextAnswer, true},    {plain, C::UnderlineNumbering, true},
        {inFormula, C::UnderlineNumbering, false}, {inKasen, C::UnderlineNumbering, false},
        {inAnswer, C::UnderlineNumbering, false},  {inKan, C::Kanbun, true},
        {plain, C::Kanbun, false},             {inRuby, C::Ruby, true},
        {inTable, C::Table, true},             {plain, C::Table, false},
        {inFloat, C::Float, true},             {picture, C::Picture, true},
        {plain, C::Picture, false},            {nullptr, C::InTextAnswer, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Each case gets a fresh caret, so no anchor or earlier node carries over.
        CCaret caret;
        caret.SetCaretNode(cases[i].node);
        EXPECT_EQ(CaretContextAllows(caret, cases[i].context), cases[i].allowed) << "case " << i;
    }
    // The anchor in a formula refuses the underline numbering too.
    CCaret caret;
    caret.SetCaretNode(plain);
    // The caret is on a plain character but the anchor is in a formula, so the check must take the
    // anchor into account.
    caret.SetAnchorNode(inFormula);
    EXPECT_FALSE(CaretContextAllows(caret, C::UnderlineNumbering));
}

TEST_F(ViewTest, TrackersOfTheModeAndTheFrameOfTheContainer)
{
    Build({u"abc", u"def", u"ghi"});
    CEditNode* current = document.root->GetEditChild(0);
    CEditNode* other = document.root->GetEditChild(1);
    other->m_rcLayout = RECT{1000, 2000, 3000, 2600};
    view.SetViewMode(ViewMode::kFieldSize);
    // The first field is the current one, and the list holds both fields.
    view.SetFieldSelection(current, {current, other});
    CRecordingDC dc;
    ASSERT_TRUE(view.PaintInto(&dc, RECT{0, 0, 20000, 15000}));
    // The current field has its tracker; the other shows eight 5 × 5 inversions.
    const std::vector<GdiCall> handles = dc.CallsOf(GdiOp::PatBlt);
    // Only the other field draws the eight 5 × 5 handles. The current field's tracker is drawn by
    // other calls, FillRect among them.
    ASSERT_EQ(handles.size(), 8u);
    for (const GdiCall& call : handles) {
        EXPECT_EQ(call.rop, DSTINVERT);
        EXPECT_EQ(call.rect.right - call.rect.left, 5);
        EXPECT_EQ(call.rect.bottom - call.rect.top, 5);
    }
    // The first handle starts 2 units left of and above the field's 1000, 2000 corner.
    EXPECT_TRUE(SameRect(handles[0].rect, Rect(998, 1998, 1003, 2003))) << RectText(handles[0].rect);
    EXPECT_FALSE(dc.CallsOf(GdiOp::FillRect).empty());

    // The caret in a formula: its frame is drawn with the exclusive-or pen, not on a printer.
    view.SetViewMode(ViewMode::kText);
    auto* formula = new CEditContainer(EditKind::Code(EditKind::kMath));
    document.root->GetEditChild(2)->InsertChildAt(0, formula);
    view.SetCaretNode(AddChar(formula, u'x'));
    // A full update lays out the inserted formula, so its rectangle exists before drawing.
    view.OnUpdate(UpdateHint::kAll);
    CRecordingDC screen;
    view.OnDraw(&screen);
    const std::vector<GdiCall> frames = screen.CallsOf(GdiOp::FrameRect);
    ASSERT_EQ(frames.size(), 1u);
    RECT expected = formula->m_rcLayout;
    view.GetDisplayMap().DocToDeviceRect(&expected);
    // The frame is the formula's device rectangle grown by 1 on the left and top and by 2 on the
    // right and bottom.
    EXPECT_TRUE(SameRect(frames[0].rect, Rect(expected.left - 1, expected.top - 1, expected.right + 2, expected.bottom + 2)));
    EXPECT_EQ(frames[0].rop2, R2_XORPEN);
    CRecordingDC printer(DeviceKind::Printer);
    view.OnDraw(&printer);
    EXPECT_TRUE(printer.CallsOf(GdiOp::FrameRect).empty());
}

TEST_F(ViewTest, FontSheetChangesTheDefaultsOnlyForAWholeParagraph)
{
    CDefaultFontTable& defaults = CDefaultFontTable::Instance();
    // The font table is a program-wide instance, so it is copied first, restored before each case
    // and restored again at the end.
    const CDefaultFontTable saved = defaults;
    struct Case {
        int from;
        int to;  // the caret node; the selection ends before it
        bool gaiji;
        bool defaultsChange;
    };
    // Indices 0 to 3 cover the whole paragraph "abc", which changes the defaults. Ending at 2
    // covers only part of it, and a gaiji full-width face blocks the change even for the whole
    // paragraph.
    for (const Case& c : {Case{0, 3, false, true}, Case{0, 2, false, false}, Case{0, 3, true, false}}) {
        defaults = saved;
        TestDocument doc;
        TestHost windowHost;
        VIEW_SETTINGS values;
        CEditViewController v(doc, windowHost, values);
        auto* part = new CEditSentence();
        AddChars(part, u"abc");
        AddCR(part);
        doc.root->AppendChild(part);
        v.OnInitialUpdate();
        v.PlaceCaret(part->GetEditChild(c.to), part->GetEditChild(c.from));
        FakeFormattingDialogs dialogs;
        v.m_formattingDialogs = &dialogs;
        dialogs.fontSheet = [&c](FONT_SHEET_VALUES* sheet) {
            if (c.gaiji)
                std::strcpy(sheet->fonts[FONT_SHEET_VALUES::FullWidth].font.lfFaceName, "Orvellan Gaiji");
            // Sheet heights of 500 become an lfHeight of −500 on the first character and on the
            // caret's typing font.
            sheet->fonts[FONT_SHEET_VALUES::HalfWidth].height = 500;
            sheet->fonts[FONT_SHEET_VALUES::FullWidth].height = 500;
            return true;
        };
        EXPECT_TRUE(v.OnCommand(ViewCommand::kFormatFont));
        EXPECT_EQ(part->GetEditChild(0)->m_lf->lfHeight, -500) << c.to;
        EXPECT_EQ(v.GetCaret().m_logFont.lfHeight, -500);
        EXPECT_EQ(defaults.GetDefaultHeight() == 500, c.defaultsChange) << c.to;
        // Each sheet change makes one undo group.
        EXPECT_EQ(doc.groups.size(), 1u);
        EXPECT_TRUE(doc.modified);
    }
    defaults = saved;
}

TEST_F(ViewTest, TypingFormatComesFromTheTextBeforeTheCaret)
{
    Build({u"ab"});
    CEditNode* part = document.root->GetEditChild(0);
    auto named = [](CEditNode* node, const char* face) {
        std::strcpy(node->m_lf.Edit()->lfFaceName, face);
        return node;
    };
    auto* box = new CEditContainer(EditKind::Code(EditKind::kMath));
    auto* cell = new CEditContainer(EditKind::Code(EditKind::kKan));
    auto* secondBox = new CEditContainer(EditKind::Code(EditKind::kMath));
    // a b [formula] c [kanbun] d [formula] [formula] |
    part->InsertChildAt(2, box);
    part->InsertChildAt(3, new CEditChar(u'c'));
    part->InsertChildAt(4, cell);
    part->InsertChildAt(5, new CEditChar(u'd'));
    part->InsertChildAt(6, secondBox);
    part->InsertChildAt(7, new CEditContainer(EditKind::Code(EditKind::kMath)));
    // The paragraph "ab" with its line break plus the six inserted children makes 9, with the line
    // break now at index 8.
    ASSERT_EQ(part->GetChildCount(), 9);
    // A second line: e |
    named(AddChar(part, u'e'), "FaceE");
    AddCR(part);
    ASSERT_EQ(At(0, 5)->GetText().GetAt(0), u'd');
    named(At(0, 0), "FaceA");
    named(At(0, 1), "FaceB");
    named(box, "FaceBox");
    named(At(0, 3), "FaceC");
    named(At(0, 5), "FaceD");
    named(secondBox, "FaceBox2");
    view.Relayout();
    LOGFONTA wide{};
    CDefaultFontTable::Instance().GetDefaultFont(&wide, 0);
    struct Case {
        int index;
        std::string face;
    };
    const Case cases[] = {
        {0, "FaceA"},          // no text before: the caret node itself
        {1, "FaceA"},          // a character before: that character
        {3, "FaceBox"},        // a formula before a character: the formula
        {5, Face(wide)},       // a kanbun cell before: the default text face only
        {6, "Before"},         // an object after text: nothing copied
        {7, "FaceBox2"},       // an object after an object: the one before
        {9, "FaceE"},          // a line break before: the caret node itself
    };
    for (const Case& c : cases) {
        PlaceCaret(0, c.index);
        // The typing face is set to "Before" first, so a case that copies nothing leaves it
        // unchanged.
        std::strcpy(view.TypingFont().lfFaceName, "Before");
        // TRUE takes the typing format from the text before the caret, while FALSE below only
        // moves the caret.
        view.UpdateCaret(TRUE);
        EXPECT_EQ(Face(view.GetCaret().m_logFont), c.face) << c.index;
    }
    // Without taking the format, the caret only moves.
    PlaceCaret(0, 1);
    std::strcpy(view.TypingFont().lfFaceName, "Kept");
    view.UpdateCaret(FALSE);
    EXPECT_EQ(Face(view.GetCaret().m_logFont), "Kept");
}

// The View menu's toggles belong to the program, not to a window: turned in one window they
// change the drawing of every window, as they always did.
TEST_F(ViewTest, DrawingTogglesTurnedInOneWindowShowInEveryWindow)
{
    // Each window has its own document, host, settings and controller, so only the shared render
    // options link them.
    struct Window {
        TestDocument document;
        TestHost host;
        VIEW_SETTINGS settings;
        CEditViewController view{document, host, settings};
        // A paragraph "ab", an in-text answer "z" and an empty line.
        Window()
        {
            auto* part = new CEditSentence();
            AddChars(part, u"ab");
            auto* answer = new CEditCyukai();
            AddChar(answer, u'z');
            AddCR(answer);
            part->AppendChild(answer);
            AddCR(part);
            AddCR(part);
            document.root->AppendChild(part);
            view.OnInitialUpdate();
        }
        std::u16string Drawn()
        {
            CRecordingDC screen;
            screen.SetDeviceSize(20000, 15000);
            EXPECT_TRUE(view.PaintInto(&screen, RECT{0, 0, 20000, 15000}));
            std::u16string drawn;
            // Both text calls are gathered, so a mark is found whichever of them draws it.
            for (const GdiOp op : {GdiOp::TextOutW, GdiOp::ExtTextOutW})
                for (const GdiCall& call : screen.CallsOf(op))
                    drawn += call.text;
            return drawn;
        }
    };
    // The program-wide options are saved and set to their defaults so the starting states below
    // hold, and they are restored at the end.
    const RENDER_OPTIONS former = ProblemEditorRenderOptions();
    ProblemEditorRenderOptions() = RENDER_OPTIONS{};
    Window first;
    Window second;
    struct Case {
        int command;
        char16_t mark;  // drawn only while the toggle is on
        bool onAtStart;
    };
    // Line-break marks start off and show '↓' when on; in-text answers start on and show their
    // 'z'.
    for (const Case& c : {Case{ViewCommand::kViewLineBreaks, u'↓', false}, Case{ViewCommand::kViewInTextAnswers, u'z', true}}) {
        for (Window* window : {&first, &second})
            EXPECT_EQ(window->Drawn().find(c.mark) != std::u16string::npos, c.onAtStart) << c.command;
        // A toggle in the first window changes the drawing in both. Toggling again in the second
        // window turns it back for the first window too.
        ASSERT_TRUE(first.view.OnCommand(c.command));
        for (Window* window : {&first, &second})
            EXPECT_EQ(window->Drawn().find(c.mark) != std::u16string::npos, !c.onAtStart) << c.command;
        ASSERT_TRUE(second.view.OnCommand(c.command));
        EXPECT_EQ(first.Drawn().find(c.mark) != std::u16string::npos, c.onAtStart) << c.command;
    }
    ProblemEditorRenderOptions() = former;
}
