// Papers whose page break falls at every height around the end of a full page, in both writing
// directions, in one column and in two, printed page by page on a printing recording context as
// the print command lays out and draws each page. A name field is ticked on every page. Every page
// prints text of the paper besides its name field, every page prints its name field (the estimate
// reached as many pages as the layout placed), and the question after a break begins the next
// page. Characters are 400 high at the paper's line spacing 100: every line is 600 high, the page
// break's 8-point line 482.
#include "tests/nodes/paper_fixture.h"

#include "base/gdi_cache.h"
#include "nodes/page_furniture.h"
#include "nodes/pagination.h"

#include <string>
#include <vector>

using namespace nodetest;
using namespace papertest;

namespace {

constexpr int kLineHeight = 600;
constexpr int kMargin = 2000;
constexpr int kPagesTicked = 5;
constexpr std::u16string_view kNameFieldText = u"記名";

// The characters each page prints.
std::vector<std::u16string> PrintedPages(CEditPrint& root)
{
    std::vector<std::u16string> pages;
    const int count = root.Pagination().PageCount();
    for (int page = 1; page <= count; ++page) {
        root.Pagination().Paginate({.vertical = 0, .printPage = page});
        CRecordingDC printer(DeviceKind::Printer);
        CDisplayMap map = IdentityMap(root.m_vertical);
        LAYOUT_CONTEXT context;
        context.page = page;
        root.Pagination().DrawPage(&printer, &map, &context);
        std::u16string text;
        for (const GdiCall& call : printer.Drawings()) {
            if (call.op == GdiOp::TextOutW || call.op == GdiOp::ExtTextOutW)
                text += call.text;
        }
        pages.push_back(text);
    }
    return pages;
}

// A name field ticked on each of the paper's first pages.
void TickNameFields(CEditPrint& root, int pages, int vertical)
{
    for (int page = 1; page <= pages; ++page) {
        auto* field = new TestBlock(EditKind::kKimeiran);
        AddChars(field, kNameFieldText, kPaperEm, vertical);
        AddCR(field, 0, kPaperEm, vertical);
        root.GetNameFieldLayer()->AppendChild(field);
        root.SetPageFlagged(page, true);
    }
}

CEditKaiPage* AppendPageBreak(CEditPrint& root, int vertical)
{
    auto* block = new CEditKaiPage();
    block->Fill(vertical);
    root.AppendChild(block);
    return block;
}

// Measures and lays the paper out as the view does.
void LayOut(CEditPrint& root, int vertical)
{
    CRecordingDC dc;
    CDisplayMap map = IdentityMap(vertical);
    LAYOUT_CONTEXT measure;
    root.Measure(&dc, &map, &measure);
    LAYOUT_CONTEXT layout;
    root.Layout(&layout, vertical);
}

// A paper of the shape: a name field ticked on each of the first pages; a first question that
// fills the first page's columns line by line at a bottom margin of kMargin, grown by
// `bottomGrowth`; a page break; a question of three lines; a page break; a short question.
struct BREAK_PAPER {
    CEditPrint root;
    std::vector<CEditSentence*> blocks;  // Q1, break, Q2, break, Q3
};

void BuildBreakPaper(BREAK_PAPER& paper, int columns, int vertical, int bottomGrowth)
{
    CEditPrint& root = paper.root;
    root.m_vertical = vertical;
    if (vertical)
        root.SetPaperSize(29700, 21000);  // stored exchanged in vertical writing
    root.m_geometry.columnCount = columns;
    root.m_lineSpacing = 100;
    root.SetMargins(kMargin, kMargin, kMargin, kMargin);
    int printableWidth = 0;
    int printableHeight = 0;
    root.GetPrintableSize(&printableWidth, &printableHeight);
    // A line holds the number label, or the indent hanging under it, and kana of 400.
    const int perLine = (root.ColumnWidth(printableWidth) - kPaperEm) / kPaperEm;
    const int linesPerColumn = (printableHeight - kLineHeight) / kLineHeight;  // below the name field
    root.SetMargins(kMargin, kMargin, kMargin, kMargin + bottomGrowth);

    TickNameFields(root, kPagesTicked, vertical);
    const auto pageBreak = [&] { paper.blocks.push_back(AppendPageBreak(root, vertical)); };
    paper.blocks.push_back(AddPart(&root, 1, 0, PART_QUESTION, u"１", perLine * linesPerColumn * columns, kPaperEm));
    pageBreak();
    paper.blocks.push_back(AddPart(&root, 2, 0, PART_QUESTION, u"２", perLine * 3, kPaperEm));
    pageBreak();
    paper.blocks.push_back(AddPart(&root, 3, 0, PART_QUESTION, u"３", 10, kPaperEm));
}

int PageTop(const CEditPrint& root, int page)
{
    return (page - 1) * root.m_geometry.height + page * root.m_pageGapDown + root.m_marginTop;
}

class PageBreakPrintTest : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    static void SetUpTestSuite() { CreateGdiResources(); }
};

}  // namespace

TEST_P(PageBreakPrintTest, NoPageIsLeftBlankByABreakThatFallsPastAFullPage)
{
    const auto [columns, vertical] = GetParam();
    int breaksPastTheEnd = 0;
    for (int growth = 0; growth < kLineHeight; growth += 20) {
        SCOPED_TRACE("bottom margin grown by " + std::to_string(growth));
        BREAK_PAPER paper;
        BuildBreakPaper(paper, columns, vertical, growth);
        CEditPrint& root = paper.root;
        LayOut(root, vertical);

        // Whether the first break's line finds less room than it needs at the end of the last
        // column its question reaches.
        int printableWidth = 0;
        int printableHeight = 0;
        root.GetPrintableSize(&printableWidth, &printableHeight);
        CEditSentence* first = paper.blocks[0];
        const CEditBox* last = first->GetBox(first->GetBoxCount() - 1);
        ASSERT_NE(last, nullptr);
        const int lastColumnLeft = root.m_pageGapDown + root.m_marginLeft +
                                   (columns - 1) * (root.ColumnWidth(printableWidth) + root.m_geometry.columnGap);
        const int room = PageTop(root, last->m_page) + printableHeight - last->m_rcLayout.bottom;
        const int breakHeight = paper.blocks[1]->GetBox(0)->m_height;
        if (last->m_rcLayout.left >= lastColumnLeft && room < breakHeight)
            ++breaksPastTheEnd;

        // The question after each break begins the next page, below its name field.
        for (size_t after : {size_t{2}, size_t{4}}) {
            const CEditSentence* before = paper.blocks[after - 2];
            const CEditBox* end = before->GetBox(before->GetBoxCount() - 1);
            const CEditBox* start = paper.blocks[after]->GetBox(0);
            ASSERT_NE(start, nullptr);
            EXPECT_EQ(start->m_page, end->m_page + 1) << "question " << after / 2 + 1;
            EXPECT_EQ(start->m_rcLayout.top, PageTop(root, start->m_page) + kLineHeight)
                << "question " << after / 2 + 1;
        }
        const std::vector<std::u16string> pages = PrintedPages(root);
        ASSERT_GE(pages.size(), 3u);
        for (size_t page = 0; page < pages.size(); ++page) {
            SCOPED_TRACE("page " + std::to_string(page + 1));
            std::u16string rest = pages[page];
            const size_t field = rest.find(kNameFieldText);
            EXPECT_NE(field, std::u16string::npos) << "no name field printed";
            if (field != std::u16string::npos)
                rest.erase(field, kNameFieldText.size());
            EXPECT_FALSE(rest.empty()) << "the page prints nothing of the paper";
        }
    }
    // The sweep met breaks that fall past the full page.
    EXPECT_GT(breaksPastTheEnd, 0);
}

// Page breaks with only hidden parts between them (the sections of a separate answer sheet whose
// answers and explanations the answer display hid) start one page, at the next part shown, and
// none at the paper's end; two breaks in a row still leave the empty page between them. Each page
// prints its name field (the estimate reached the pages the layout placed) and what the paper
// shows on it: the shown questions in order, no hidden part, nothing else.
TEST_P(PageBreakPrintTest, BreaksAroundHiddenPartsStartOnePageAtTheNextPartShown)
{
    const auto [columns, vertical] = GetParam();
    struct CASE {
        const char* name;
        std::vector<int> blocks;  // 1 a question shown, 0 a part hidden, -1 a page break
        std::vector<std::u16string> pages;  // what each page prints besides its name field
    } const cases[] = {
        {"hidden sections at the end", {1, -1, 0, -1, 0}, {u"１あいう"}},
        {"a hidden section before a shown one", {1, -1, 0, -1, 1}, {u"１あいう", u"３あいう"}},
        {"hidden parts on both sides of a break", {1, 0, -1, 0, -1, 0, 1}, {u"１あいう", u"５あいう"}},
        {"two breaks in a row", {1, -1, -1, 1}, {u"１あいう", u"", u"２あいう"}},
    };
    for (const CASE& paperCase : cases) {
        SCOPED_TRACE(paperCase.name);
        CEditPrint root;
        root.m_vertical = vertical;
        root.m_geometry.columnCount = columns;
        root.m_lineSpacing = 100;
        TickNameFields(root, 4, vertical);
        int question = 0;
        for (int block : paperCase.blocks) {
            if (block < 0) {
                AppendPageBreak(root, vertical);
                continue;
            }
            ++question;
            const char16_t label[] = {static_cast<char16_t>(u'０' + question), 0};
            AddPart(&root, question, 0, block > 0 ? PART_QUESTION : PART_ANSWER, label, 3, kPaperEm)->m_hidden =
                block > 0 ? 0 : 2;
        }
        LayOut(root, vertical);

        EXPECT_EQ(root.Pagination().PageCount(), static_cast<int>(paperCase.pages.size()));
        const std::vector<std::u16string> pages = PrintedPages(root);
        ASSERT_EQ(pages.size(), paperCase.pages.size());
        for (size_t page = 0; page < pages.size(); ++page) {
            SCOPED_TRACE("page " + std::to_string(page + 1));
            std::u16string rest = pages[page];
            const size_t field = rest.find(kNameFieldText);
            ASSERT_NE(field, std::u16string::npos) << "no name field printed";
            rest.erase(field, kNameFieldText.size());
            EXPECT_EQ(rest, paperCase.pages[page]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Papers, PageBreakPrintTest,
                         ::testing::Values(std::pair{1, 0}, std::pair{2, 0}, std::pair{1, 1}, std::pair{2, 1}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "_columns_" +
                                    (info.param.second ? "vertical" : "horizontal");
                         });
