// The walk after an edit resumes at the block that changed and ends where it stands as the last
// walk stood: the later blocks, the page index and the pages stay as that walk left them. Papers
// of 40 and 160 pages built like the benchmarks' are edited at their start, middle and end, laid
// out as the editor lays them out (the key's relayout, then the idle turn) and compared with a
// copy laid out whole from nothing; and a letter that keeps its block's height walks a few blocks
// however long the paper is.
#include "tests/nodes/paper_fixture.h"

#include "tests/printfile/printfile_fixture.h"

// The benchmarks' papers, built from the sample as it stood when these cases were cut, kept as
// test data. GCC warns falsely of uninitialised members inside std::regex when sanitizing.
#define QN_SAMPLE_PAPER QN_TEST_DATA_DIR "/command_runs/observation_tables_sample.xml"
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "bench/big_paper.h"
#pragma GCC diagnostic pop

#include "base/gdi_cache.h"
#include "nodes/caret.h"
#include "nodes/page_furniture.h"
#include "nodes/paginator.h"
#include "nodes/undo.h"

#include <functional>
#include <string>
#include <vector>

using namespace nodetest;
using namespace papertest;
using bigpaper::Place;

namespace {

constexpr RENDER_OPTIONS kEditorOptions{};

struct WALK_PAPER {
    int pages;
    int vertical;
    bool nameFields;
    bool pageBreaks = true;
};

// An edit at the caret, recorded into the group.
struct KEY {
    std::string name;
    std::function<void(CCaret&, CUndoGroup&)> apply;
};

const KEY kLetter{"letter", [](CCaret& caret, CUndoGroup& group) {
                      CStringW typed(u"字");
                      ASSERT_TRUE(caret.CaretNode()->InsertChars(&caret, &typed, &group));
                  }};
const KEY kLineAdded{"line added", [](CCaret& caret, CUndoGroup& group) {
                         ASSERT_TRUE(caret.CaretNode()->InsertLineBreak(&caret, &group));
                     }};
const KEY kLineRemoved{"line removed", [](CCaret& caret, CUndoGroup& group) {
                           ASSERT_TRUE(caret.CaretNode()->DeleteBackward(&caret, &group));
                       }};
// Three lines pasted at once: the text of each and its line break, in one relayout.
const KEY kThreeLinesPasted{"three lines pasted", [](CCaret& caret, CUndoGroup& group) {
                                for (int line = 0; line < 3; ++line) {
                                    CStringW typed(u"貼り付けた行");
                                    ASSERT_TRUE(caret.CaretNode()->InsertChars(&caret, &typed, &group));
                                    ASSERT_TRUE(caret.CaretNode()->InsertLineBreak(&caret, &group));
                                }
                            }};
// The caret's line selected, from its start to the next line's, and deleted.
const KEY kLineSelectedDeleted{"selected line deleted", [](CCaret& caret, CUndoGroup& group) {
                                   CEditNode* next = bigpaper::NextLineStart(caret.CaretNode());
                                   ASSERT_NE(next, nullptr);
                                   caret.SetAnchorNode(caret.CaretNode());
                                   caret.SetAnchorAfter(0);
                                   caret.SetCaretNode(next);
                                   caret.SetCaretAfter(0);
                                   ASSERT_TRUE(CEditNode::DeleteSelection(&caret, &group));
                               }};
// Characters set twice as large: the block grows by less than a line's multiple.
const KEY kTaller{"taller", [](CCaret& caret, CUndoGroup& group) {
                      CEditNode* node = caret.CaretNode();
                      CEditNode* part = node->GetEditParent();
                      const SIZE size{0, 2 * std::abs(node->m_lf->lfHeight)};
                      const int first = node->GetIndexInParent();
                      for (int i = first; i < first + 3 && i < part->GetChildCount(); ++i)
                          part->GetEditChild(i)->SetFontSize(&size, &group);
                  }};

// Lays papers out as the editor and whole, and compares where their pages, blocks, boxes and name
// fields stand.
class PagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CreateGdiResources();
        printfiletest::RegisterPaperFaces();
    }

    // The paper laid out whole as the editor lays it out, which notes its walk for the edits.
    void LayOutAsTheEditor(CEditPrint& root)
    {
        root.SetDirtyAll(1);
        root.Pagination().Paginate({.dc = &dc, .map = &map, .options = kEditorOptions, .vertical = root.m_vertical, .throughPage = 1});
        root.Pagination().FinishPagination();
    }

    void LayOutWhole(CEditPrint& root)
    {
        root.SetDirtyAll(1);
        LAYOUT_CONTEXT measure;
        root.Measure(&dc, &map, &measure);
        LAYOUT_CONTEXT layout;
        root.Layout(&layout, root.m_vertical);
    }

    static CPaginator& PaginatorOf(CEditPrint& root) { return static_cast<CPaginator&>(root.Pagination()); }

    // Where every page, block, box and name field stands, and the blocks each page's index gives.
    static void ExpectSamePages(CEditPrint& edited, CEditPrint& fresh)
    {
        ASSERT_EQ(edited.Pagination().PageCount(), fresh.Pagination().PageCount());
        edited.Pagination().PlaceWholePaper();
        fresh.Pagination().PlaceWholePaper();
        ASSERT_EQ(edited.GetChildCount(), fresh.GetChildCount());
        for (int i = 0; i < edited.GetChildCount(); ++i) {
            SCOPED_TRACE("block " + std::to_string(i));
            ExpectSamePlace(edited.GetEditChild(i), fresh.GetEditChild(i));
            if (HasFailure())
                return;
        }
        EXPECT_EQ(edited.Pagination().EstimatedPageCount(), fresh.Pagination().EstimatedPageCount());
        EXPECT_EQ(edited.m_width, fresh.m_width);
        EXPECT_EQ(edited.m_height, fresh.m_height);
        const int fields = edited.GetNameFieldLayer()->GetChildCount();
        for (int i = 0; i < fields; ++i) {
            SCOPED_TRACE("name field " + std::to_string(i));
            ExpectSamePlace(edited.GetNameFieldLayer()->GetEditChild(i), fresh.GetNameFieldLayer()->GetEditChild(i));
        }
        const int64_t pitch = int64_t(edited.m_geometry.height) + edited.m_pageGapDown;
        for (int page = 1; page <= edited.Pagination().PageCount(); ++page) {
            const int64_t top = (page - 1) * pitch + edited.m_pageGapDown;
            const RECT sheet{0, static_cast<int>(top), edited.m_geometry.width, static_cast<int>(top + edited.m_geometry.height)};
            EXPECT_EQ(PaginatorOf(edited).BlocksMeeting(sheet), PaginatorOf(fresh).BlocksMeeting(sheet)) << "page " << page;
        }
    }

    static void ExpectSamePlace(const CEditNode* a, const CEditNode* b)
    {
        EXPECT_EQ(a->m_hidden, b->m_hidden);
        EXPECT_EQ(a->m_page, b->m_page);
        EXPECT_EQ(a->m_height, b->m_height);
        EXPECT_EQ(RectText(a->m_rcLayout), RectText(b->m_rcLayout));
        const auto* containerA = dynamic_cast<const CEditContainer*>(a);
        const auto* containerB = dynamic_cast<const CEditContainer*>(b);
        if (containerA == nullptr || containerB == nullptr)
            return;
        ASSERT_EQ(containerA->GetBoxCount(), containerB->GetBoxCount());
        for (int k = 0; k < containerA->GetBoxCount(); ++k) {
            const CEditBox* boxA = containerA->GetBox(k);
            const CEditBox* boxB = containerB->GetBox(k);
            ASSERT_EQ(boxA != nullptr, boxB != nullptr);
            if (boxA == nullptr)
                continue;
            EXPECT_EQ(boxA->m_page, boxB->m_page) << "box " << k;
            EXPECT_EQ(RectText(boxA->m_rcLayout), RectText(boxB->m_rcLayout)) << "box " << k;
            EXPECT_EQ(boxA->GetLineCount(), boxB->GetLineCount()) << "box " << k;
        }
        // The first and last child stand where the box put them.
        if (a->GetChildCount() > 0 && a->GetChildCount() == b->GetChildCount()) {
            EXPECT_EQ(RectText(a->GetEditChild(0)->m_rcLayout), RectText(b->GetEditChild(0)->m_rcLayout));
            const int last = a->GetChildCount() - 1;
            EXPECT_EQ(RectText(a->GetEditChild(last)->m_rcLayout), RectText(b->GetEditChild(last)->m_rcLayout));
        }
    }

    CRecordingDC dc;
    CDisplayMap map = IdentityMap();
    CEditPrint edited;
    CEditPrint fresh;
};

class WalkAfterEditTest : public PagesTest, public ::testing::WithParamInterface<WALK_PAPER> {
protected:
    void SetUp() override { map.SetVertical(GetParam().vertical); }

    static int BreakIndex(const CEditPrint& root, int eighths) { return root.GetChildCount() * eighths / 8; }

    void MakePaper(CEditPrint& root)
    {
        const WALK_PAPER paper = GetParam();
        const int questions = static_cast<int>(paper.pages * bigpaper::kSampleQuestionsPerPage);
        ASSERT_TRUE(LoadXmlString(&root, bigpaper::Utf8ToUtf16Text(bigpaper::RepeatedPaper(questions, paper.vertical))));
        bigpaper::AddEveryNodeKind(&root);
        // Page breaks an eighth and five eighths into the paper, after which the pages line up
        // again whatever moved before them.
        for (int eighths : {5, 1}) {
            if (!paper.pageBreaks)
                break;
            auto* pageBreak = new CEditKaiPage();
            pageBreak->Fill(paper.vertical);
            ASSERT_GE(root.InsertChildAt(BreakIndex(root, eighths), pageBreak), 0);
        }
        if (paper.nameFields)
            bigpaper::TickNameFields(&root, true);
    }

    // The key at the place, its relayout through the caret's page and block as the view asks
    // it, and the idle turn after it.
    void TypeAsTheEditor(CEditPrint& root, Place place, const KEY& key)
    {
        CCaret caret;
        caret.SetCaretNode(bigpaper::CaretPlace(&root, place));
        ASSERT_NE(caret.CaretNode(), nullptr);
        caret.m_logFont = caret.CaretNode()->m_lf;
        const int block = root.BlockIndexOf(caret.CaretNode());
        const int page = root.GetEditChild(block)->m_page;
        groups.push_back(std::make_unique<CUndoGroup>());
        key.apply(caret, *groups.back());
        root.Pagination().Paginate({.dc = &dc,
                                    .map = &map,
                                    .options = kEditorOptions,
                                    .vertical = root.m_vertical,
                                    .throughPage = page,
                                    .throughBlock = block + 1});
        if (root.Pagination().HasPendingPagination())
            root.Pagination().FinishPagination();
    }

    void TypeAndLayOutWhole(CEditPrint& root, Place place, const KEY& key)
    {
        CCaret caret;
        caret.SetCaretNode(bigpaper::CaretPlace(&root, place));
        ASSERT_NE(caret.CaretNode(), nullptr);
        caret.m_logFont = caret.CaretNode()->m_lf;
        groups.push_back(std::make_unique<CUndoGroup>());
        key.apply(caret, *groups.back());
        LayOutWhole(root);
    }

    // The papers, in the base, outlive the undo groups, which hold nodes taken out of them.
    std::vector<std::unique_ptr<CUndoGroup>> groups;
};


// Keys at the start, middle and end: a letter, a line added, a line taken out by joining two, three
// lines pasted, a selected line deleted, and characters made taller, each leaving the pages,
// blocks and page index of a whole layout.
TEST_P(WalkAfterEditTest, PagesStandAsAWholeLayoutPutsThemAfterEveryKey)
{
    MakePaper(edited);
    MakePaper(fresh);
    if (HasFatalFailure())
        return;
    LayOutAsTheEditor(edited);
    LayOutWhole(fresh);
    ExpectSamePages(edited, fresh);
    for (Place place : {Place::kStart, Place::kMiddle, Place::kEnd}) {
        for (const KEY* key : {&kLetter, &kLineAdded, &kLineRemoved, &kThreeLinesPasted, &kLineSelectedDeleted, &kTaller,
                               &kLetter}) {
            SCOPED_TRACE(key->name + " at " + bigpaper::PlaceName(place));
            TypeAsTheEditor(edited, place, *key);
            TypeAndLayOutWhole(fresh, place, *key);
            if (HasFatalFailure())
                return;
            ExpectSamePages(edited, fresh);
            if (HasFailure())
                return;
        }
    }
}

// A letter that leaves its block's height walks its block and meets the last walk at the next:
// as few blocks at the paper's start as at its end, on a paper of any length.
TEST_P(WalkAfterEditTest, ALetterThatKeepsItsBlocksHeightWalksAFewBlocks)
{
    CEditPrint& root = edited;
    MakePaper(root);
    if (HasFatalFailure())
        return;
    LayOutAsTheEditor(root);
    const int pages = root.Pagination().PageCount();
    for (Place place : {Place::kStart, Place::kMiddle, Place::kEnd}) {
        SCOPED_TRACE(bigpaper::PlaceName(place));
        CEditNode* block = root.GetEditChild(root.BlockIndexOf(bigpaper::CaretPlace(&root, place)));
        const int height = block->m_height;
        const int64_t walkedBefore = PaginatorOf(root).BlocksWalkedAfterEdits();
        TypeAsTheEditor(root, place, kLetter);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(block->m_height, height) << "the letter was to keep its block's height";
        EXPECT_LE(PaginatorOf(root).BlocksWalkedAfterEdits() - walkedBefore, 2);
        EXPECT_EQ(root.Pagination().PageCount(), pages);
    }
}

// A line added at the start walks on only until the pages line up again: past the first page
// break, where the next page starts at its top whatever moved before, unless the line pushed a
// page on before the break, which moves every later page and leaves the walk to go on to the end.
TEST_P(WalkAfterEditTest, ALineAddedWalksUntilThePagesLineUpAgain)
{
    if (!GetParam().pageBreaks)
        GTEST_SKIP() << "the paper has no page break to line the pages up";
    CEditPrint& root = edited;
    MakePaper(root);
    if (HasFatalFailure())
        return;
    LayOutAsTheEditor(root);
    int pageBreak = 0;
    while (pageBreak < root.GetChildCount() && !root.GetEditChild(pageBreak)->IsKind(EditKind::kKaiPage))
        ++pageBreak;
    ASSERT_LT(pageBreak, root.GetChildCount() / 4);
    const int pageAfterBreak = root.GetEditChild(pageBreak + 1)->m_page;
    const int64_t walkedBefore = PaginatorOf(root).BlocksWalkedAfterEdits();
    TypeAsTheEditor(root, Place::kStart, kLineAdded);
    const int64_t walked = PaginatorOf(root).BlocksWalkedAfterEdits() - walkedBefore;
    if (root.GetEditChild(pageBreak + 1)->m_page == pageAfterBreak)
        EXPECT_LE(walked, pageBreak + 3);
    else
        EXPECT_EQ(root.GetEditChild(pageBreak + 1)->m_page, pageAfterBreak + 1) << "walked " << walked;
}

INSTANTIATE_TEST_SUITE_P(Papers, WalkAfterEditTest,
                         ::testing::Values(WALK_PAPER{40, 0, false}, WALK_PAPER{40, 1, false}, WALK_PAPER{40, 0, true},
                                           WALK_PAPER{40, 1, true}, WALK_PAPER{160, 0, false}, WALK_PAPER{160, 1, false},
                                           WALK_PAPER{160, 0, true}, WALK_PAPER{160, 1, true},
                                           WALK_PAPER{40, 0, false, false}, WALK_PAPER{40, 1, false, false},
                                           WALK_PAPER{160, 0, false, false}, WALK_PAPER{160, 1, false, false}),
                         [](const auto& info) {
                             return std::to_string(info.param.pages) + "_pages_" +
                                    (info.param.vertical ? "vertical" : "horizontal") +
                                    (info.param.nameFields ? "_with_name_fields" : "") +
                                    (info.param.pageBreaks ? "" : "_without_page_breaks");
                         });

// A paper of long parts whose pages 1 to 12 carry name fields three lines high, taller than the
// paper's empty template.
void MakeTallNameFieldPaper(CEditPrint& root)
{
    root.SetMargins(2000, 2000, 2000, 2000);
    root.m_lineSpacing = 100;
    for (int page = 1; page <= 12; ++page) {
        auto* field = new TestBlock(EditKind::kKimeiran);
        for (int line = 0; line < 3; ++line) {
            AddKana(field, 20, kPaperEm, 0);
            nodetest::AddCR(field, 0, kPaperEm, 0);
        }
        root.GetNameFieldLayer()->AppendChild(field);
        root.SetPageFlagged(page, true);
    }
    for (int q = 1; q <= 4; ++q)
        AddPart(&root, q, 0, PART_QUESTION, nullptr, 3000, kPaperEm);
}

class PaperValuesWalkTest : public PagesTest {};

// Laid out on a larger paper, the paper reaches fewer pages and hides the later name fields; back
// on the smaller one it reaches them again. The lines running on into those pages take the room
// their own fields leave, as in a layout from nothing, whatever the template's height: measured
// for the template's, they made boxes too tall for every page with a field, and left pages that
// held their name field alone.
TEST_F(PaperValuesWalkTest, PagesReachedAgainTakeTheRoomTheirOwnNameFieldsLeave)
{
    MakeTallNameFieldPaper(edited);
    LayOutAsTheEditor(edited);
    edited.SetPaperSize(25700, 36400);
    LayOutAsTheEditor(edited);
    ASSERT_TRUE(edited.GetNameFieldLayer()->GetEditChild(11)->m_hidden != 0) << "the larger paper was to reach fewer pages";
    edited.SetPaperSize(21000, 29700);
    edited.EditCharacterRecord()->m_letterSpacing = 100;
    LayOutAsTheEditor(edited);

    MakeTallNameFieldPaper(fresh);
    fresh.EditCharacterRecord()->m_letterSpacing = 100;
    LayOutWhole(fresh);
    ExpectSamePages(edited, fresh);
    // Every page holds a box of a block.
    std::vector<bool> holdsBlock(static_cast<size_t>(edited.Pagination().PageCount()) + 1, false);
    for (int i = 0; i < edited.GetChildCount(); ++i) {
        const auto* part = dynamic_cast<const CEditContainer*>(edited.GetEditChild(i));
        for (int b = 0; part != nullptr && b < part->GetBoxCount(); ++b)
            holdsBlock.at(static_cast<size_t>(part->GetBox(b)->m_page)) = true;
    }
    for (int page = 1; page <= edited.Pagination().PageCount(); ++page)
        EXPECT_TRUE(holdsBlock[static_cast<size_t>(page)]) << "page " << page << " holds its name field alone";
}

}  // namespace
