// Measuring and layout after an edit keep what did not change and redo only the rest. Two papers
// are built alike and edited alike at many places; after each edit one is measured and laid out
// as the editor does it, the other from scratch (every node dirty), and the two must agree node
// by node: sizes, rectangles, lines, boxes, pages and the page count.
#include "tests/nodes/paper_fixture.h"

#include "tests/printfile/printfile_fixture.h"

// The benchmarks' papers built like the sample paper, from the sample as it stood when these
// cases were cut, kept as test data. GCC warns falsely of uninitialised members inside std::regex
// when sanitizing.
#define QN_SAMPLE_PAPER QN_TEST_DATA_DIR "/command_runs/observation_tables_sample.xml"
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "bench/big_paper.h"
#pragma GCC diagnostic pop

#include "base/gdi_cache.h"
#include "nodes/caret.h"
#include "nodes/in_text_answer.h"
#include "nodes/pagination.h"
#include "nodes/paginator.h"
#include "nodes/undo.h"
#include "nodes/undo_replay.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace nodetest;
using namespace papertest;

namespace {

// The problem editor's drawing options, which its view lays the paper out with.
constexpr RENDER_OPTIONS kEditorOptions{};

// One edit, applied to a paper by the block and child indexes it names, so that both papers
// get the same edit. Edits that record undo actions record them in the group.
struct EDIT_STEP {
    std::string name;
    std::function<void(Paper&, CUndoGroup&)> apply;
};

CEditNode* ChildAt(Paper& paper, int block, int child)
{
    CEditNode* part = paper.root.GetEditChild(block);
    return part != nullptr ? part->GetEditChild(child) : nullptr;
}

EDIT_STEP Typing(int block, int child, const char16_t* text)
{
    return {"type at " + std::to_string(block) + "/" + std::to_string(child), [=](Paper& paper, CUndoGroup& group) {
                CCaret caret;
                caret.Reset(paper.root.m_vertical);
                caret.SetCaretNode(ChildAt(paper, block, child));
                caret.m_logFont.lfHeight = -kPaperEm;
                CStringW typed(text);
                ASSERT_TRUE(caret.CaretNode()->InsertChars(&caret, &typed, &group));
            }};
}

// An in-text answer of a few characters put into a paragraph: a container within the line.
EDIT_STEP NewAnswer(int block, int child)
{
    return {"answer in " + std::to_string(block), [=](Paper& paper, CUndoGroup& group) {
                auto* answer = new CEditCyukai();
                AddKana(answer, 3, kPaperEm);
                nodetest::AddCR(answer, 0, kPaperEm);
                CEditNode* part = paper.root.GetEditChild(block);
                part->InsertChildAt(child, answer);
                group.RecordNodeEx(UndoCode::kInsertAt, answer, nullptr, child, part, 0, 0);
            }};
}

// Typing inside a container that stands within a paragraph's line.
EDIT_STEP TypingWithin(int block, int child, int inner, const char16_t* text)
{
    return {"type within " + std::to_string(block) + "/" + std::to_string(child),
            [=](Paper& paper, CUndoGroup& group) {
                CCaret caret;
                caret.Reset(paper.root.m_vertical);
                caret.SetCaretNode(ChildAt(paper, block, child)->GetEditChild(inner));
                caret.m_logFont.lfHeight = -kPaperEm;
                CStringW typed(text);
                ASSERT_TRUE(caret.CaretNode()->InsertChars(&caret, &typed, &group));
            }};
}

// A larger font on a character inside a container within the line.
EDIT_STEP FontSizeWithin(int block, int child, int inner, int em)
{
    return {"font size within " + std::to_string(block), [=](Paper& paper, CUndoGroup& group) {
                const SIZE size{0, em};
                ChildAt(paper, block, child)->GetEditChild(inner)->SetFontSize(&size, &group);
            }};
}

EDIT_STEP Deleting(int block, int child, int count)
{
    return {"delete at " + std::to_string(block) + "/" + std::to_string(child), [=](Paper& paper, CUndoGroup& group) {
                CCaret caret;
                caret.Reset(paper.root.m_vertical);
                caret.SetCaretNode(ChildAt(paper, block, child));
                for (int i = 0; i < count; ++i)
                    ASSERT_TRUE(caret.CaretNode()->DeleteBackward(&caret, &group));
            }};
}

EDIT_STEP LineBreak(int block, int child)
{
    return {"line break at " + std::to_string(block) + "/" + std::to_string(child),
            [=](Paper& paper, CUndoGroup& group) {
                CCaret caret;
                caret.Reset(paper.root.m_vertical);
                caret.SetCaretNode(ChildAt(paper, block, child));
                ASSERT_TRUE(caret.CaretNode()->InsertLineBreak(&caret, &group));
            }};
}

EDIT_STEP NewQuestion(int before, int question)
{
    return {"new question before " + std::to_string(before), [=](Paper& paper, CUndoGroup& group) {
                auto* part = new CEditSentence();
                part->m_questionNumber = question;
                part->m_partKind = PART_QUESTION;
                const int vertical = paper.root.m_vertical;
                auto* number = new TestNumberLabel(u"９", vertical);
                number->m_lf.Edit()->lfHeight = -kPaperEm;
                part->AppendChild(number);
                AddKana(part, 150, kPaperEm, vertical);
                nodetest::AddCR(part, 0, kPaperEm, vertical);
                paper.root.InsertChildAt(before, part);
                group.RecordNodeEx(UndoCode::kInsertAt, part, nullptr, before, &paper.root, 0, 0);
            }};
}

EDIT_STEP PageBreak(int before)
{
    return {"page break before " + std::to_string(before), [=](Paper& paper, CUndoGroup& group) {
                auto* pageBreak = new TestBlock(EditKind::kKaiPage);
                nodetest::AddCR(pageBreak, 0, kPaperEm);
                paper.root.InsertChildAt(before, pageBreak);
                group.RecordNodeEx(UndoCode::kInsertAt, pageBreak, nullptr, before, &paper.root, 0, 0);
            }};
}

// A larger font over a range of characters.
EDIT_STEP FontSize(int block, int first, int count, int em)
{
    return {"font size in " + std::to_string(block), [=](Paper& paper, CUndoGroup& group) {
                const SIZE size{0, em};
                for (int i = first; i < first + count; ++i)
                    ChildAt(paper, block, i)->SetFontSize(&size, &group);
            }};
}

// A labelled underline over a range: numbered runs change the run numbers of the paragraph.
EDIT_STEP LabelledUnderline(int block, int first, int count)
{
    return {"labelled underline in " + std::to_string(block), [=](Paper& paper, CUndoGroup& group) {
                for (int i = first; i < first + count; ++i) {
                    CEditNode* node = ChildAt(paper, block, i);
                    node->SetUnderlineStyle(1, &group);
                    node->SetUnderlineWidth(1, &group);
                    node->SetBangoType(1, &group);
                }
            }};
}

// Alignment moves the lines without measuring them again.
EDIT_STEP Alignment(int block, int align)
{
    return {"alignment of " + std::to_string(block), [=](Paper& paper, CUndoGroup& group) {
                auto* part = paper.root.GetEditChild(block);
                for (int i = 0; i < part->GetChildCount(); ++i) {
                    if (auto* lineBreak = dynamic_cast<CEditCR*>(part->GetEditChild(i)))
                        lineBreak->SetTextAlign(align, &group);
                }
            }};
}

EDIT_STEP RemoveBlock(int block)
{
    return {"remove block " + std::to_string(block), [=](Paper& paper, CUndoGroup& group) {
                CEditNode* part = paper.root.GetEditChild(block);
                CUndoAction* action = group.RecordNodeEx(UndoCode::kRemoveAt, part, nullptr, block, &paper.root, 0, 0);
                action->TakeOut();
            }};
}

// An in-text answer in every question part that has some text: no part is plain leaves then.
EDIT_STEP AnswerInEveryPart()
{
    return {"answer in every part", [](Paper& paper, CUndoGroup& group) {
                for (int block = 0; block < paper.root.GetChildCount(); ++block) {
                    CEditNode* part = paper.root.GetEditChild(block);
                    if (part == nullptr || !part->IsKind(EditKind::kSentence) || part->GetChildCount() < 10)
                        continue;
                    auto* answer = new CEditCyukai();
                    AddKana(answer, 3, kPaperEm);
                    nodetest::AddCR(answer, 0, kPaperEm);
                    part->InsertChildAt(5, answer);
                    group.RecordNodeEx(UndoCode::kInsertAt, answer, nullptr, 5, part, 0, 0);
                }
            }};
}

EDIT_STEP Undo()
{
    return {"undo", nullptr};
}

class IncrementalLayoutTest : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    static void SetUpTestSuite() { CreateGdiResources(); }

    void LayOut(Paper& paper, bool whole)
    {
        if (whole)
            paper.root.SetDirtyAll(1);
        LAYOUT_CONTEXT measure;
        paper.root.Measure(&dc, &map, &measure);
        LAYOUT_CONTEXT layout;
        paper.root.Layout(&layout, paper.root.m_vertical);
    }

    // Two copies of a paper of several pages, the one laid out as after an edit, the other whole.
    void BuildLongPapers(Paper& edited, Paper& fresh, int columns, bool vertical)
    {
        for (Paper* paper : {&edited, &fresh}) {
            BuildPaper(*paper, columns, vertical);
            for (int q = 6; q <= 12; ++q) {
                AddPart(&paper->root, q, 0, PART_QUESTION, nullptr, 410, kPaperEm);
                AddPart(&paper->root, q, 0, PART_ANSWER, nullptr, 123, kPaperEm);
            }
        }
        LayOut(edited, false);
        LayOut(fresh, true);
    }

    // The editor's relayout after an edit, through the page and the block given at least.
    void RelayoutAfterEdit(Paper& paper, int throughPage, int throughBlock)
    {
        paper.root.Pagination().Paginate({.dc = &dc,
                                          .map = &map,
                                          .options = kEditorOptions,
                                          .vertical = paper.root.m_vertical,
                                          .throughPage = throughPage,
                                          .throughBlock = throughBlock});
    }

    // Lays out and draws one page of the paper for print, as the view's print command does.
    void PrintPage(Paper& paper, int page, CDC* printer)
    {
        paper.root.Pagination().Paginate({.vertical = paper.root.m_vertical, .printPage = page});
        LAYOUT_CONTEXT context;
        context.page = page;
        paper.root.Pagination().DrawPage(printer, &map, &context);
    }

    static void ExpectSameNode(const CEditNode* a, const CEditNode* b, const std::string& path)
    {
        SCOPED_TRACE(path);
        ASSERT_EQ(a->GetKind(), b->GetKind());
        ASSERT_EQ(a->GetChildCount(), b->GetChildCount());
        EXPECT_EQ(a->m_hidden, b->m_hidden);
        EXPECT_EQ(a->m_width, b->m_width);
        EXPECT_EQ(a->m_height, b->m_height);
        EXPECT_EQ(a->m_ascent, b->m_ascent);
        EXPECT_EQ(a->m_axis, b->m_axis);
        EXPECT_EQ(RectText(a->m_rcLayout), RectText(b->m_rcLayout));
        EXPECT_EQ(RectText(a->m_rcHit), RectText(b->m_rcHit));
        EXPECT_EQ(a->m_ptText.x, b->m_ptText.x);
        EXPECT_EQ(a->m_ptText.y, b->m_ptText.y);
        EXPECT_EQ(a->m_lineIndex, b->m_lineIndex);
        EXPECT_EQ(a->m_indexInLine, b->m_indexInLine);
        EXPECT_EQ(a->m_boxIndex, b->m_boxIndex);
        EXPECT_EQ(a->m_page, b->m_page);
        // Every metric but the pitch bits: characters whose fonts differ in those bits alone (a
        // paper's text and its line breaks) share a run's font, so the bits are those of the font
        // the run was made for, which a whole layout and an edit's need not share; no measure or
        // drawing reads them.
        TEXTMETRICA metricsA = a->m_tm.Get();
        TEXTMETRICA metricsB = b->m_tm.Get();
        metricsA.tmPitchAndFamily = metricsB.tmPitchAndFamily = 0;
        EXPECT_EQ(std::memcmp(&metricsA, &metricsB, sizeof(TEXTMETRICA)), 0);
        EXPECT_EQ(a->RunNumber(), b->RunNumber());
        EXPECT_EQ(a->m_runBits, b->m_runBits);

        const auto* containerA = dynamic_cast<const CEditContainer*>(a);
        const auto* containerB = dynamic_cast<const CEditContainer*>(b);
        ASSERT_EQ(containerA != nullptr, containerB != nullptr);
        if (containerA != nullptr) {
            EXPECT_EQ(containerA->m_marginLeft, containerB->m_marginLeft);
            ASSERT_EQ(containerA->GetBoxCount(), containerB->GetBoxCount());
            for (int k = 0; k < containerA->GetBoxCount(); ++k) {
                const CEditBox* boxA = containerA->GetBox(k);
                const CEditBox* boxB = containerB->GetBox(k);
                SCOPED_TRACE("box " + std::to_string(k));
                ASSERT_EQ(boxA != nullptr, boxB != nullptr);
                if (boxA == nullptr)
                    continue;
                EXPECT_EQ(boxA->m_width, boxB->m_width);
                EXPECT_EQ(boxA->m_height, boxB->m_height);
                EXPECT_EQ(boxA->m_page, boxB->m_page);
                EXPECT_EQ(RectText(boxA->m_rcLayout), RectText(boxB->m_rcLayout));
                ASSERT_EQ(boxA->GetLineCount(), boxB->GetLineCount());
                for (int l = 0; l < boxA->GetLineCount(); ++l) {
                    const EDIT_LINE lineA = boxA->GetLine(l);
                    const EDIT_LINE lineB = boxB->GetLine(l);
                    EXPECT_EQ(std::memcmp(&lineA, &lineB, sizeof(EDIT_LINE)), 0) << "line " << l;
                }
            }
        }
        if (const auto* part = dynamic_cast<const CEditSentence*>(a)) {
            EXPECT_EQ(RectText(part->m_label.m_rcLayout),
                      RectText(static_cast<const CEditSentence*>(b)->m_label.m_rcLayout));
        }
        for (int i = 0; i < a->GetChildCount(); ++i)
            ExpectSameNode(a->GetEditChild(i), b->GetEditChild(i), path + "/" + std::to_string(i));
    }

    // Takes the last edit back in both papers.
    static void UndoInBoth(std::vector<std::unique_ptr<CUndoGroup>>& editedGroups,
                           std::vector<std::unique_ptr<CUndoGroup>>& freshGroups)
    {
        ASSERT_FALSE(editedGroups.empty());
        ASSERT_FALSE(ReplayUndoGroup(*editedGroups.back(), UndoDirection::Undo).abandoned);
        ASSERT_FALSE(ReplayUndoGroup(*freshGroups.back(), UndoDirection::Undo).abandoned);
        editedGroups.pop_back();
        freshGroups.pop_back();
    }

    static void ExpectSamePaper(Paper& edited, Paper& fresh)
    {
        EXPECT_EQ(edited.root.Pagination().PageCount(), fresh.root.Pagination().PageCount());
        EXPECT_EQ(edited.root.m_width, fresh.root.m_width);
        EXPECT_EQ(edited.root.m_height, fresh.root.m_height);
        ExpectSameNode(edited.root.GetNameFieldLayer(), fresh.root.GetNameFieldLayer(), "name fields");
        ExpectSameNode(&edited.root, &fresh.root, "root");
    }

    CRecordingDC dc;
    CDisplayMap map = IdentityMap();
};

TEST_P(IncrementalLayoutTest, EveryEditLaysOutAsAWholeLayoutDoes)
{
    const auto [columns, vertical] = GetParam();
    map.SetVertical(vertical);
    Paper edited;
    Paper fresh;
    BuildPaper(edited, columns, vertical);
    BuildPaper(fresh, columns, vertical);
    LayOut(edited, false);
    LayOut(fresh, true);
    ExpectSamePaper(edited, fresh);

    // Blocks: 0 Q1, 1 A1, ..., 6 Q4, 7 A4, 8 page break, 9 Q5, 10 A5; later steps count the
    // blocks that the new question and the page break added.
    const std::vector<EDIT_STEP> steps = {
        Typing(0, 5, u"字"),
        Typing(2, 200, u"ことばを足す"),
        Undo(),
        LineBreak(1, 60),
        LineBreak(4, 1),
        Deleting(1, 61, 1),
        Deleting(6, 300, 40),
        Undo(),
        Typing(9, 3, u"あいうえおかきくけこさしすせそ"),
        NewQuestion(3, 9),
        PageBreak(5),
        FontSize(2, 10, 20, 800),
        LabelledUnderline(0, 30, 5),
        LabelledUnderline(0, 50, 5),
        Alignment(1, 1),
        Alignment(3, 3),
        RemoveBlock(4),
        Undo(),
        Undo(),
        Typing(11, 2, u"終"),
        Deleting(7, 100, 100),
        LineBreak(7, 10),
        LineBreak(7, 10),
        NewAnswer(1, 30),
        TypingWithin(1, 30, 1, u"解答"),
        FontSizeWithin(1, 30, 0, 900),
        Undo(),
        Typing(1, 40, u"後"),
    };

    std::vector<std::unique_ptr<CUndoGroup>> editedGroups;
    std::vector<std::unique_ptr<CUndoGroup>> freshGroups;
    for (const EDIT_STEP& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.apply == nullptr) {
            UndoInBoth(editedGroups, freshGroups);
            if (HasFatalFailure())
                return;
        } else {
            editedGroups.push_back(std::make_unique<CUndoGroup>());
            freshGroups.push_back(std::make_unique<CUndoGroup>());
            step.apply(edited, *editedGroups.back());
            step.apply(fresh, *freshGroups.back());
        }
        LayOut(edited, false);
        LayOut(fresh, true);
        ExpectSamePaper(edited, fresh);
        if (HasFailure())
            return;
    }
}

// The editor's layout after an edit leaves the children of blocks that only moved where they
// stood; pages, boxes and the page index are right at once, and settling a block, or every
// block, puts its children where a whole layout puts them.
TEST_P(IncrementalLayoutTest, LazyLayoutSettlesAsAWholeLayoutLaysOut)
{
    const auto [columns, vertical] = GetParam();
    map.SetVertical(vertical);
    Paper edited;
    Paper fresh;
    BuildPaper(edited, columns, vertical);
    BuildPaper(fresh, columns, vertical);
    LayOut(edited, false);
    LayOut(fresh, true);

    const std::vector<EDIT_STEP> steps = {
        LineBreak(1, 60),     LineBreak(1, 61), Undo(),         Typing(2, 200, u"ことばを足す"),
        Deleting(6, 300, 40), PageBreak(5),     RemoveBlock(4), Undo(),
        AnswerInEveryPart(),  LineBreak(0, 20), LineBreak(0, 20), Undo(),
    };
    std::vector<std::unique_ptr<CUndoGroup>> editedGroups;
    std::vector<std::unique_ptr<CUndoGroup>> freshGroups;
    int pendingSeen = 0;
    for (const EDIT_STEP& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.apply == nullptr) {
            UndoInBoth(editedGroups, freshGroups);
            if (HasFatalFailure())
                return;
        } else {
            editedGroups.push_back(std::make_unique<CUndoGroup>());
            freshGroups.push_back(std::make_unique<CUndoGroup>());
            step.apply(edited, *editedGroups.back());
            step.apply(fresh, *freshGroups.back());
        }
        // Measured whole, then every block walked as the editor walks it after an edit.
        LAYOUT_CONTEXT measure;
        edited.root.Measure(&dc, &map, &measure);
        constexpr int kEverything = 1000;
        RelayoutAfterEdit(edited, kEverything, kEverything);
        LayOut(fresh, true);

        EXPECT_EQ(edited.root.Pagination().PageCount(), fresh.root.Pagination().PageCount());
        // A click on a box that has yet to move settles its block.
        for (int i = 0; i < edited.root.GetChildCount(); ++i) {
            const auto* part = dynamic_cast<const CEditContainer*>(edited.root.GetEditChild(i));
            const auto* freshPart = dynamic_cast<const CEditContainer*>(fresh.root.GetEditChild(i));
            const CEditBox* box = part != nullptr ? part->GetBox(0) : nullptr;
            if (box == nullptr || !box->HasPendingPlacement() ||
                RectText(box->m_rcLayout) == RectText(freshPart->GetBox(0)->m_rcLayout))
                continue;
            ++pendingSeen;
            const RECT target = freshPart->GetBox(0)->m_rcLayout;
            int after = 0;
            edited.root.HitTest((target.left + target.right) / 2, (target.top + target.bottom) / 2, &after);
            ExpectSameNode(edited.root.GetEditChild(i), fresh.root.GetEditChild(i), "clicked block");
            break;
        }
        edited.root.Pagination().PlaceWholePaper();
        ExpectSamePaper(edited, fresh);
        if (HasFailure())
            return;
    }
    EXPECT_GT(pendingSeen, 0);
}

// Positions are read of nodes placed since they changed: a debug or sanitizer build stops at a
// read of a node an edit changed, or of one in a part whose children it changed, before the
// relayout; the children of the parts that only moved read where they stood, while the walk
// leaves them there (placed later, or waiting past the pages shown).
TEST_P(IncrementalLayoutTest, PositionsAreReadOfNodesPlacedSinceTheyChanged)
{
    const auto [columns, vertical] = GetParam();
    map.SetVertical(vertical);
    Paper paper;
    Paper unused;
    BuildLongPapers(paper, unused, columns, vertical);
    std::vector<std::string> placedBefore;
    for (int i = 0; i < paper.root.GetChildCount(); ++i)
        placedBefore.push_back(RectText(ChildAt(paper, i, 0)->LayoutRect()));

    // A line break in the first question after the page break moves every later part.
    CUndoGroup group;
    LineBreak(9, 60).apply(paper, group);
#ifndef NDEBUG
    EXPECT_DEATH(ChildAt(paper, 9, 60)->LayoutRect(), "before it is laid out again");
    EXPECT_DEATH(ChildAt(paper, 9, 10)->LayoutRect(), "before it is laid out again");
#endif
    EXPECT_EQ(RectText(ChildAt(paper, 11, 0)->LayoutRect()), placedBefore[11]);

    RelayoutAfterEdit(paper, 1, 9);
    ASSERT_TRUE(paper.root.Pagination().HasPendingPagination());
    EXPECT_TRUE(ChildAt(paper, 9, 60)->IsPlacedSinceChange());
    const int last = paper.root.GetChildCount() - 1;
    for (int i = 10; i <= last; ++i) {
        const auto* part = dynamic_cast<const CEditContainer*>(paper.root.GetEditChild(i));
        const CEditBox* box = part != nullptr ? part->GetBox(0) : nullptr;
        if (i < last && (box == nullptr || !box->HasPendingPlacement()))
            continue;
        EXPECT_EQ(RectText(ChildAt(paper, i, 0)->LayoutRect()), placedBefore[static_cast<size_t>(i)]) << "part " << i;
    }
}

// The text drawn, each run with its reference point, in the order drawn.
std::string TextDrawn(const CRecordingDC& dc)
{
    std::string drawn;
    for (const GdiCall& call : dc.Drawings()) {
        if (call.text.empty() || call.points.empty())
            continue;
        drawn += std::to_string(call.text.size()) + "@" + std::to_string(call.points[0].x) + "," +
                 std::to_string(call.points[0].y) + ";";
    }
    return drawn;
}

// The editor's relayout after an edit stops past the pages shown when the later blocks only move;
// a later page counted, clicked, drawn or printed is paginated then, and the paper, its drawing
// and its print are those of a whole layout.
TEST_P(IncrementalLayoutTest, LaterPagesWaitUntilReachedAndThenLayOutAsAWholeLayoutDoes)
{
    const auto [columns, vertical] = GetParam();
    map.SetVertical(vertical);
    Paper edited;
    Paper fresh;
    BuildLongPapers(edited, fresh, columns, vertical);

    enum class Reach { kCount, kClick, kDraw, kPrint };
    const std::vector<std::pair<EDIT_STEP, Reach>> steps = {
        {LineBreak(1, 60), Reach::kDraw},   {Typing(0, 5, u"字"), Reach::kClick}, {LineBreak(0, 20), Reach::kPrint},
        {Deleting(1, 61, 1), Reach::kCount}, {Undo(), Reach::kDraw},             {Typing(2, 200, u"ことばを足す"), Reach::kPrint},
        {Deleting(0, 300, 40), Reach::kClick},  {Typing(14, 3, u"終"), Reach::kCount},   {RemoveBlock(12), Reach::kDraw},
        {Undo(), Reach::kClick},                {LineBreak(20, 30), Reach::kDraw},     {PageBreak(13), Reach::kCount},
    };
    std::vector<std::unique_ptr<CUndoGroup>> editedGroups;
    std::vector<std::unique_ptr<CUndoGroup>> freshGroups;
    int waitedOrMet = 0;
    for (const auto& [step, reach] : steps) {
        SCOPED_TRACE(step.name);
        if (step.apply == nullptr) {
            UndoInBoth(editedGroups, freshGroups);
            if (HasFatalFailure())
                return;
        } else {
            editedGroups.push_back(std::make_unique<CUndoGroup>());
            freshGroups.push_back(std::make_unique<CUndoGroup>());
            step.apply(edited, *editedGroups.back());
            step.apply(fresh, *freshGroups.back());
        }
        // Shown: the first page, the caret in the block before the page break. The later blocks
        // wait, unless the walk met the last one before them, walking a few blocks of the paper.
        const int64_t walkedBefore = static_cast<CPaginator&>(edited.root.Pagination()).BlocksWalkedAfterEdits();
        RelayoutAfterEdit(edited, 1, 8);
        LayOut(fresh, true);
        const int64_t walked = static_cast<CPaginator&>(edited.root.Pagination()).BlocksWalkedAfterEdits() - walkedBefore;
        const bool waits = edited.root.Pagination().HasPendingPagination();
        waitedOrMet += waits || walked < edited.root.GetChildCount() / 2 ? 1 : 0;

        // The last page of the paper, reached the way the step names.
        const int last = fresh.root.Pagination().PageCount();
        const int top = (last - 1) * fresh.root.m_geometry.height + last * fresh.root.m_pageGapDown;
        RECT sheet{0, top, 30000, top + fresh.root.m_geometry.height};
        map.DocToDeviceRect(&sheet);
        switch (reach) {
        case Reach::kCount:
            EXPECT_EQ(edited.root.Pagination().PageCount(), last);
            break;
        case Reach::kClick: {
            const CEditNode* lastBlock = fresh.root.GetEditChild(fresh.root.GetChildCount() - 1);
            const POINT at{lastBlock->GetEditChild(3)->m_rcHit.left + 1, lastBlock->GetEditChild(3)->m_rcHit.top + 1};
            int afterEdited = 0;
            int afterFresh = 0;
            CEditNode* hitEdited = edited.root.HitTest(at.x, at.y, &afterEdited);
            CEditNode* hitFresh = fresh.root.HitTest(at.x, at.y, &afterFresh);
            ASSERT_NE(hitFresh, nullptr);
            ASSERT_NE(hitEdited, nullptr);
            EXPECT_EQ(hitEdited->GetIndexInParent(), hitFresh->GetIndexInParent());
            EXPECT_EQ(afterEdited, afterFresh);
            break;
        }
        case Reach::kDraw: {
            CRecordingDC screenEdited;
            CRecordingDC screenFresh;
            screenEdited.IntersectClipRect(&sheet);
            screenFresh.IntersectClipRect(&sheet);
            LAYOUT_CONTEXT contextEdited;
            LAYOUT_CONTEXT contextFresh;
            edited.root.Draw(&screenEdited, &map, &contextEdited);
            fresh.root.Draw(&screenFresh, &map, &contextFresh);
            EXPECT_FALSE(TextDrawn(screenFresh).empty());
            EXPECT_EQ(TextDrawn(screenEdited), TextDrawn(screenFresh));
            break;
        }
        case Reach::kPrint: {
            CRecordingDC printEdited;
            CRecordingDC printFresh;
            PrintPage(edited, last, &printEdited);
            PrintPage(fresh, last, &printFresh);
            EXPECT_FALSE(TextDrawn(printFresh).empty());
            EXPECT_EQ(TextDrawn(printEdited), TextDrawn(printFresh));
            // Back on screen, as after printing.
            LayOut(edited, false);
            LayOut(fresh, true);
            break;
        }
        }
        EXPECT_FALSE(edited.root.Pagination().HasPendingPagination());
        edited.root.Pagination().PlaceWholePaper();
        ExpectSamePaper(edited, fresh);
        if (HasFailure())
            return;
    }
    EXPECT_EQ(waitedOrMet, static_cast<int>(steps.size()));
}

// The answer before the page break grows line by line to the end of its page's last column,
// then by the height of its first character, so that the break's line finds less room than it
// needs there: after each edit the editor's relayout, its later blocks waiting and then
// reached, places the break and what follows as a whole layout does.
TEST_P(IncrementalLayoutTest, BreakPushedPastAFullPageLaysOutAsAWholeLayoutDoes)
{
    const auto [columns, vertical] = GetParam();
    map.SetVertical(vertical);
    Paper edited;
    Paper fresh;
    BuildPaper(edited, columns, vertical);
    BuildPaper(fresh, columns, vertical);
    constexpr int kAnswer = 7;  // A4, before the page break
    constexpr int kLine = 600;  // a line of 400-high characters at the paper's line spacing 100
    constexpr int kEverything = 1000;
    RelayoutAfterEdit(edited, kEverything, kEverything);
    LayOut(fresh, true);

    // The room the answer's last box leaves at the end of the page's last column; INT32_MAX
    // when it ends in another column.
    const auto roomAfterAnswer = [&](Paper& paper) {
        CEditPrint& root = paper.root;
        int printableWidth = 0;
        int printableHeight = 0;
        root.GetPrintableSize(&printableWidth, &printableHeight);
        const auto* answer = static_cast<CEditContainer*>(root.GetEditChild(kAnswer));
        const CEditBox* last = answer->GetBox(answer->GetBoxCount() - 1);
        const int lastColumnLeft = root.m_pageGapDown + root.m_marginLeft +
                                   (columns - 1) * (root.ColumnWidth(printableWidth) + root.m_geometry.columnGap);
        if (last->m_rcLayout.left < lastColumnLeft)
            return INT32_MAX;
        const int pageTop = (last->m_page - 1) * root.m_geometry.height + last->m_page * root.m_pageGapDown;
        return pageTop + root.m_marginTop + printableHeight - last->m_rcLayout.bottom;
    };
    // Forty characters at a time, at most two lines in any of the papers.
    std::vector<EDIT_STEP> steps;
    for (int lines = 0; lines < 60; ++lines)
        steps.push_back(
            Typing(kAnswer, 0, u"あいうえおかきくけこさしすせそたちつてとあいうえおかきくけこさしすせそたちつてと"));
    for (int em = kPaperEm + 50; em <= kPaperEm + kLine; em += 50)
        steps.push_back(FontSize(kAnswer, 0, 1, em));
    std::vector<std::unique_ptr<CUndoGroup>> editedGroups;
    std::vector<std::unique_ptr<CUndoGroup>> freshGroups;
    int breaksPastTheEnd = 0;
    for (const EDIT_STEP& step : steps) {
        // Typing stops once the answer's last line stands near the end of the last column.
        const bool typing = step.name.starts_with("type");
        if (typing && roomAfterAnswer(fresh) < 2 * kLine)
            continue;
        SCOPED_TRACE(step.name);
        editedGroups.push_back(std::make_unique<CUndoGroup>());
        freshGroups.push_back(std::make_unique<CUndoGroup>());
        step.apply(edited, *editedGroups.back());
        step.apply(fresh, *freshGroups.back());
        // Shown: the first page, the caret in the answer.
        RelayoutAfterEdit(edited, 1, kAnswer);
        edited.root.Pagination().PlaceWholePaper();
        LayOut(fresh, true);
        ExpectSamePaper(edited, fresh);
        if (HasFailure())
            return;
        const auto* pageBreak = static_cast<CEditContainer*>(fresh.root.GetEditChild(kAnswer + 1));
        if (roomAfterAnswer(fresh) < pageBreak->GetBox(0)->m_height)
            ++breaksPastTheEnd;
    }
    EXPECT_GT(breaksPastTheEnd, 0);
}

// The editor's relayout walks on through the blocks of the caret and of its anchor and places
// them with their neighbours and the blocks a selection of whole blocks spans, as a whole layout
// places them, while the blocks after them wait.
TEST_P(IncrementalLayoutTest, TheRelayoutPaginatesAndPlacesTheCaretsBlocks)
{
    const auto [columns, vertical] = GetParam();
    map.SetVertical(vertical);
    Paper edited;
    Paper fresh;
    BuildLongPapers(edited, fresh, columns, vertical);
    // A line break in the first question after the page break moves every later block.
    CUndoGroup editedGroup;
    CUndoGroup freshGroup;
    LineBreak(9, 60).apply(edited, editedGroup);
    LineBreak(9, 60).apply(fresh, freshGroup);
    LayOut(fresh, true);

    const int last = edited.root.GetChildCount() - 1;
    CCaret caret;
    caret.SetCaretNode(edited.root.GetEditChild(last - 4));
    caret.SetAnchorNode(edited.root.GetEditChild(last - 6));
    edited.root.Pagination().Paginate({.dc = &dc,
                                       .map = &map,
                                       .options = kEditorOptions,
                                       .vertical = edited.root.m_vertical,
                                       .throughPage = 1,
                                       .caret = &caret});
    EXPECT_TRUE(edited.root.Pagination().HasPendingPagination());
    for (int i = last - 7; i <= last - 3; ++i)
        ExpectSameNode(edited.root.GetEditChild(i), fresh.root.GetEditChild(i), "block " + std::to_string(i));
}

// Printing places each page's boxes at the page's corner and leaves what the editor's walk
// noted for the screen valid: the next edit's relayout resumes at the block it changed, and once
// settled the screen stands as a whole layout puts it, name fields included.
TEST_P(IncrementalLayoutTest, PrintingKeepsWhatTheWalkNotedSoTheNextEditResumesWhereItChanged)
{
    const auto [columns, vertical] = GetParam();
    map.SetVertical(vertical);
    Paper edited;
    Paper fresh;
    for (Paper* paper : {&edited, &fresh}) {
        BuildPaper(*paper, columns, vertical);
        paper->root.InsertChildAt(0, new TestSizedBlock(EditKind::kTable, 0, {1000}));
    }
    const auto* first = static_cast<const TestSizedBlock*>(edited.root.GetEditChild(0));
    constexpr int kEverything = 1000;
    RelayoutAfterEdit(edited, kEverything, kEverything);
    ASSERT_GT(edited.root.Pagination().PageCount(), 1);

    const std::vector<EDIT_STEP> steps = {Typing(edited.root.GetChildCount() - 1, 3, u"字"), Typing(2, 3, u"字"),
                                          LineBreak(1, 30)};
    std::vector<std::unique_ptr<CUndoGroup>> groups;
    for (const EDIT_STEP& step : steps) {
        SCOPED_TRACE(step.name);
        CRecordingDC printer;
        for (int page = 1; page <= edited.root.Pagination().PageCount(); ++page)
            PrintPage(edited, page, &printer);
        EXPECT_FALSE(TextDrawn(printer).empty());
        for (Paper* paper : {&edited, &fresh}) {
            groups.push_back(std::make_unique<CUndoGroup>());
            step.apply(*paper, *groups.back());
        }
        const int measured = first->m_measured;
        RelayoutAfterEdit(edited, kEverything, kEverything);
        EXPECT_EQ(first->m_measured, measured);
        edited.root.Pagination().PlaceWholePaper();
        LayOut(fresh, true);
        ExpectSamePaper(edited, fresh);
        if (HasFailure())
            return;
    }
}

// One edit at a caret place of a paper built like the sample paper (question numbers, points,
// ruby, a table, a formula, an in-text answer, a kanbun cell and a picture in every question):
// the place is found anew in each paper.
struct SAMPLE_STEP {
    std::string name;
    bigpaper::Place place;
    std::function<void(CCaret&, CUndoGroup&)> apply;  // null: undo the last step
};

SAMPLE_STEP SampleTyping(bigpaper::Place place)
{
    return {std::string("type at ") + bigpaper::PlaceName(place), place, [](CCaret& caret, CUndoGroup& group) {
                CStringW typed(u"字");
                ASSERT_TRUE(caret.CaretNode()->InsertChars(&caret, &typed, &group));
            }};
}

SAMPLE_STEP SampleEnter(bigpaper::Place place)
{
    return {std::string("enter at ") + bigpaper::PlaceName(place), place, [](CCaret& caret, CUndoGroup& group) {
                ASSERT_TRUE(caret.CaretNode()->InsertLineBreak(&caret, &group));
            }};
}

SAMPLE_STEP SampleBackspace(bigpaper::Place place)
{
    return {std::string("backspace at ") + bigpaper::PlaceName(place), place, [](CCaret& caret, CUndoGroup& group) {
                ASSERT_TRUE(caret.CaretNode()->DeleteBackward(&caret, &group));
            }};
}

// A line of text with its line break, as pasted.
SAMPLE_STEP SamplePasteLine(bigpaper::Place place)
{
    return {std::string("paste at ") + bigpaper::PlaceName(place), place, [](CCaret& caret, CUndoGroup& group) {
                CStringW line(u"貼り付けた一行");
                ASSERT_TRUE(caret.CaretNode()->InsertChars(&caret, &line, &group));
                ASSERT_TRUE(caret.CaretNode()->InsertLineBreak(&caret, &group));
            }};
}

// A character typed at the place and a second change at the end of the paper, as one step: the
// block at the end changed too, so it may not wait when the blocks after the first page do.
SAMPLE_STEP SampleTypingAndAtEnd(bigpaper::Place place, const char* atEndName,
                                 std::function<void(CCaret&, CUndoGroup&)> atEnd)
{
    return {std::string("type at ") + bigpaper::PlaceName(place) + " and " + atEndName + " at end", place,
            [atEnd](CCaret& caret, CUndoGroup& group) {
                CStringW typed(u"字");
                ASSERT_TRUE(caret.CaretNode()->InsertChars(&caret, &typed, &group));
                CCaret far;
                far.SetCaretNode(bigpaper::CaretPlace(NodeAs<CEditPrint>(caret.CaretNode()->GetRoot()), bigpaper::Place::kEnd));
                ASSERT_NE(far.CaretNode(), nullptr);
                far.m_logFont = far.CaretNode()->m_lf;
                atEnd(far, group);
            }};
}

SAMPLE_STEP SampleTypingAndEnterAtEnd(bigpaper::Place place)
{
    return SampleTypingAndAtEnd(place, "enter", [](CCaret& far, CUndoGroup& group) {
        ASSERT_TRUE(far.CaretNode()->InsertLineBreak(&far, &group));
    });
}

// The text of a new question of its own, put in before the caret's block.
SAMPLE_STEP SampleNewPart(bigpaper::Place place)
{
    return {std::string("new part at ") + bigpaper::PlaceName(place), place, [](CCaret& caret, CUndoGroup& group) {
                auto* root = NodeAs<CEditPrint>(caret.CaretNode()->GetRoot());
                const int index = root->BlockIndexOf(caret.CaretNode());
                auto* part = new CEditSentence();
                part->m_questionNumber = 100 + index;
                part->m_partKind = PART_QUESTION;
                for (char16_t c : std::u16string_view(u"新しい段落の文字")) {
                    auto* character = new CEditChar(c);
                    character->m_lf = caret.m_logFont;
                    part->AppendChild(character);
                }
                auto* lineBreak = new CEditCR();
                lineBreak->m_lf = caret.m_logFont;
                part->AppendChild(lineBreak);
                ASSERT_EQ(root->InsertChildAt(index, part), index);
                group.RecordNodeEx(UndoCode::kInsertAt, part, nullptr, index, root, 0, 0);
            }};
}

// The caret's block taken out.
SAMPLE_STEP SampleRemovePart(bigpaper::Place place)
{
    return {std::string("remove part at ") + bigpaper::PlaceName(place), place, [](CCaret& caret, CUndoGroup& group) {
                auto* root = NodeAs<CEditPrint>(caret.CaretNode()->GetRoot());
                const int index = root->BlockIndexOf(caret.CaretNode());
                CEditNode* block = root->GetEditChild(index);
                group.RecordNodeEx(UndoCode::kRemoveAt, block, nullptr, index, root, 0, 0)->TakeOut();
            }};
}

// The part added among the blocks that may wait must be looked at.
SAMPLE_STEP SampleTypingAndNewPartAtEnd(bigpaper::Place place)
{
    return SampleTypingAndAtEnd(place, "new part", [](CCaret& far, CUndoGroup& group) {
        SampleNewPart(bigpaper::Place::kEnd).apply(far, group);
    });
}

SAMPLE_STEP SampleUndo()
{
    return {"undo", bigpaper::Place::kStart, nullptr};
}

// Papers read from print files built like the sample paper, edited at the text's start, middle
// and end and inside a formula and a table cell, each edit laid out as the editor does it (the
// later blocks waiting, then reached), agree node by node with a whole layout.
TEST_P(IncrementalLayoutTest, SamplePaperEditsLayOutAsAWholeLayoutDoes)
{
    using bigpaper::Place;
    const auto [columns, vertical] = GetParam();
    printfiletest::RegisterPaperFaces();
    map.SetVertical(vertical);
    const std::u16string text = bigpaper::Utf8ToUtf16Text(bigpaper::RepeatedPaper(12, vertical));
    Paper edited;
    Paper fresh;
    for (Paper* paper : {&edited, &fresh}) {
        ASSERT_TRUE(LoadXmlString(&paper->root, text));
        bigpaper::AddEveryNodeKind(&paper->root);
        paper->root.m_geometry.columnCount = columns;
    }
    LayOut(edited, false);
    LayOut(fresh, true);
    ExpectSamePaper(edited, fresh);

    const std::vector<SAMPLE_STEP> steps = {
        SampleTyping(Place::kMiddle),    SampleTyping(Place::kFormula), SampleTyping(Place::kFormula),
        SampleUndo(),                    SampleTyping(Place::kTableCell), SampleEnter(Place::kStart),
        SampleTyping(Place::kStart),     SampleBackspace(Place::kMiddle), SampleUndo(),
        SampleEnter(Place::kMiddle),     SampleBackspace(Place::kEnd),  SamplePasteLine(Place::kMiddle),
        SampleTyping(Place::kEnd),       SampleUndo(),                  SampleUndo(),
        SampleTyping(Place::kTableCell), SampleTyping(Place::kMiddle), SampleTypingAndEnterAtEnd(Place::kMiddle),
        SampleTyping(Place::kStart),     SampleTypingAndEnterAtEnd(Place::kStart), SampleUndo(),
        // Blocks added and taken out at the start, in the middle and at the end, between edits.
        SampleNewPart(Place::kStart),    SampleTyping(Place::kMiddle),  SampleNewPart(Place::kMiddle),
        SampleNewPart(Place::kEnd),      SampleTyping(Place::kEnd),     SampleUndo(),
        SampleRemovePart(Place::kMiddle), SampleTyping(Place::kStart),  SampleRemovePart(Place::kStart),
        SampleRemovePart(Place::kEnd),   SampleTyping(Place::kMiddle),  SampleUndo(),
        SampleUndo(),                    SampleNewPart(Place::kEnd),    SampleTypingAndEnterAtEnd(Place::kMiddle),
        SampleTypingAndNewPartAtEnd(Place::kStart), SampleTyping(Place::kMiddle), SampleUndo(),
        SampleTypingAndNewPartAtEnd(Place::kMiddle),
    };
    std::vector<std::unique_ptr<CUndoGroup>> editedGroups;
    std::vector<std::unique_ptr<CUndoGroup>> freshGroups;
    for (const SAMPLE_STEP& step : steps) {
        SCOPED_TRACE(step.name);
        int caretBlock = 0;
        if (step.apply == nullptr) {
            UndoInBoth(editedGroups, freshGroups);
            if (HasFatalFailure())
                return;
        } else {
            for (Paper* paper : {&edited, &fresh}) {
                auto& groups = paper == &edited ? editedGroups : freshGroups;
                groups.push_back(std::make_unique<CUndoGroup>());
                CCaret caret;
                caret.SetCaretNode(bigpaper::CaretPlace(&paper->root, step.place));
                ASSERT_NE(caret.CaretNode(), nullptr);
                caret.m_logFont = caret.CaretNode()->m_lf;
                caretBlock = paper->root.BlockIndexOf(caret.CaretNode());
                step.apply(caret, *groups.back());
            }
        }
        // Shown: the first page and the caret's block; the later blocks are reached afterwards.
        RelayoutAfterEdit(edited, 1, caretBlock + 1);
        edited.root.Pagination().PlaceWholePaper();
        LayOut(fresh, true);
        ExpectSamePaper(edited, fresh);
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Papers, IncrementalLayoutTest,
                         ::testing::Values(std::pair{1, 0}, std::pair{1, 1}, std::pair{2, 0}, std::pair{2, 1}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "_columns_" + (info.param.second ? "vertical" : "horizontal");
                         });

}  // namespace
