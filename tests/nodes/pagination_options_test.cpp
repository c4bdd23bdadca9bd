// The paper's pagination measures and lays out with the drawing options its caller gives: after an
// edit, for the blocks it left waiting, for a printed page and when the blocks are settled.
#include "tests/nodes/paper_fixture.h"

#include "base/gdi_cache.h"
#include "nodes/caret.h"
#include "nodes/pagination.h"
#include "nodes/undo.h"

#include <vector>

using namespace nodetest;
using namespace papertest;

namespace {

constexpr RENDER_OPTIONS kEditorOptions{};
// Text measured as code page 932, where a Hangul syllable becomes a half-width '?'.
constexpr RENDER_OPTIONS kCodePageText{.wideTextOut = false};
// As printing with in-text answers hidden.
constexpr RENDER_OPTIONS kAnswersHidden{.inTextAnswers = false};
constexpr int kEverything = 1000;
constexpr char16_t kHangul = u'한';

// A question part that notes the drawing options of its last measuring and its last layout.
class OptionsNotingPart : public CEditSentence {
public:
    void Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context) override
    {
        measuredWith = OptionsOf(context);
        ++measured;
        CEditSentence::Measure(dc, map, context);
    }
    void Layout(LAYOUT_CONTEXT* context, int vertical) override
    {
        laidOutWith = OptionsOf(context);
        ++laidOut;
        CEditSentence::Layout(context, vertical);
    }
    void Forget()
    {
        measured = 0;
        laidOut = 0;
    }

    RENDER_OPTIONS measuredWith;
    RENDER_OPTIONS laidOutWith;
    int measured = 0;
    int laidOut = 0;
};

// A paper of eight question texts over several pages, each of 600 kana and a Hangul syllable;
// A4 with 2000 margins, characters 400 high.
struct OptionsPaper {
    CEditPrint root;
    std::vector<OptionsNotingPart*> parts;

    OptionsPaper()
    {
        root.SetMargins(2000, 2000, 2000, 2000);
        root.m_lineSpacing = 100;
        for (int q = 1; q <= 8; ++q) {
            auto* part = new OptionsNotingPart();
            part->m_questionNumber = q;
            part->m_partKind = PART_QUESTION;
            AddKana(part, 600, kPaperEm);
            AddChar(part, kHangul, kPaperEm);
            AddCR(part, 0, kPaperEm);
            root.AppendChild(part);
            parts.push_back(part);
        }
    }
};

std::vector<int> ChildWidths(const CEditNode* part)
{
    std::vector<int> widths;
    for (int i = 0; i < part->GetChildCount(); ++i)
        widths.push_back(part->GetEditChild(i)->m_width);
    return widths;
}

class PaginationOptionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CreateGdiResources(); }

    // A part measured on its own, as the first block of the paper's first page.
    std::vector<int> MeasuredAlone(const RENDER_OPTIONS& options)
    {
        OptionsPaper paper;
        int width = 0;
        int height = 0;
        paper.root.GetPrintableSize(&width, &height);
        LAYOUT_CONTEXT context;
        context.options = options;
        context.availableWidth = width;
        context.fullWidth = width;
        context.columnWidth = width;
        context.remainingHeight = height;
        context.pageHeight = height;
        context.page = 1;
        context.column = 1;
        context.lineSpacing = paper.root.m_lineSpacing;
        paper.parts[0]->Measure(&dc, &map, &context);
        return ChildWidths(paper.parts[0]);
    }

    // A line break put into the part: the part and every later one move.
    static void BreakLineIn(CEditNode* part)
    {
        CUndoGroup group;
        CCaret caret;
        caret.SetCaretNode(part->GetEditChild(1));
        caret.m_logFont.lfHeight = -kPaperEm;
        ASSERT_TRUE(caret.CaretNode()->InsertLineBreak(&caret, &group));
    }

    // The editor's relayout after an edit, with the options given.
    void RelayoutAfterEdit(OptionsPaper& paper, const RENDER_OPTIONS& options, int throughPage, int throughBlock)
    {
        paper.root.Pagination().Paginate({.dc = &dc,
                                          .map = &map,
                                          .options = options,
                                          .vertical = 0,
                                          .throughPage = throughPage,
                                          .throughBlock = throughBlock});
    }

    CRecordingDC dc;
    CDisplayMap map = IdentityMap();
};

}  // namespace

TEST_F(PaginationOptionsTest, MeasuresAfterAnEditAsMeasuringTheBlockWithTheCallersOptions)
{
    std::vector<int> widths[2];
    const RENDER_OPTIONS options[2] = {kEditorOptions, kCodePageText};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        OptionsPaper paper;
        RelayoutAfterEdit(paper, options[i], kEverything, kEverything);
        widths[i] = ChildWidths(paper.parts[0]);
        EXPECT_EQ(widths[i], MeasuredAlone(options[i]));
    }
    // Only the Hangul syllable measures differently: full width, or a half-width '?'.
    ASSERT_EQ(widths[0].size(), widths[1].size());
    EXPECT_EQ(widths[0][600], kPaperEm);
    EXPECT_EQ(widths[1][600], kPaperEm / 2);
    widths[1][600] = kPaperEm;
    EXPECT_EQ(widths[0], widths[1]);
}

TEST_F(PaginationOptionsTest, WaitingBlocksKeepTheEditsOptionsAndAPrintedPageTakesItsOwn)
{
    OptionsPaper paper;
    RelayoutAfterEdit(paper, kCodePageText, kEverything, kEverything);
    const int pages = paper.root.Pagination().PageCount();
    ASSERT_GE(pages, 3);
    paper.root.Pagination().PlaceWholePaper();
    for (const OptionsNotingPart* part : paper.parts) {
        EXPECT_TRUE(part->measuredWith == kCodePageText);
        ASSERT_GT(part->laidOut, 0);
        EXPECT_TRUE(part->laidOutWith == kCodePageText);
    }

    // After a line added to the first part, the parts past the first page wait; printing the
    // last page measures them with the edit's options, and lays out its own with the print's.
    BreakLineIn(paper.parts[0]);
    RelayoutAfterEdit(paper, kCodePageText, 1, 1);
    ASSERT_TRUE(paper.root.Pagination().HasPendingPagination());
    for (OptionsNotingPart* part : paper.parts)
        part->Forget();
    LAYOUT_CONTEXT page;
    page.page = pages;
    page.options = kAnswersHidden;
    paper.root.Pagination().Paginate({.options = page.options, .vertical = 0, .printPage = page.page});
    EXPECT_FALSE(paper.root.Pagination().HasPendingPagination());
    ASSERT_GT(paper.parts.back()->measured, 0);
    ASSERT_GT(paper.parts.back()->laidOut, 0);
    for (const OptionsNotingPart* part : paper.parts) {
        if (part->measured > 0) {
            EXPECT_TRUE(part->measuredWith == kCodePageText);
        }
        if (part->laidOut > 0) {
            EXPECT_TRUE(part->laidOutWith == kAnswersHidden);
        }
    }

    // Settled, the printed parts go back to their places on the screen with the edit's options.
    paper.parts.back()->Forget();
    paper.root.Pagination().PlaceWholePaper();
    ASSERT_GT(paper.parts.back()->laidOut, 0);
    EXPECT_TRUE(paper.parts.back()->laidOutWith == kCodePageText);
}

// A call given no context has no drawing options: a fault of its caller that a debug build stops at.
TEST(DrawingOptions, ACallWithoutAContextIsAFault)
{
#ifndef NDEBUG
    EXPECT_DEATH(OptionsOf(nullptr), "no drawing options");
#else
    GTEST_SKIP() << "a release build draws with the defaults";
#endif
}
