// The last answer field of a paper, 20 empty lines below its question's two lines, reaches past
// the first page's foot: a field narrower than its column (sized, as the samples' fields are)
// goes whole to the next page, which then holds it alone, apart from its question; a field of the
// column's full width runs on, its lines past the foot filling the next page.
#include "tests/view/qt_view_helpers.h"
#include "tests/view/view_fixture.h"

#include "tests/printfile/printfile_fixture.h"
#include "nodes/edit_container.h"
#include "nodes/pagination.h"
#include "printfile/print_reader.h"

#include <fstream>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

// The pages the boxes of the part stand on, in order.
std::vector<int> PagesOf(CEditPrint& root, CEditSentence* part)
{
    std::vector<int> pages;
    for (int b = 0; b < part->GetBoxCount(); ++b)
        pages.push_back(root.Pagination().PageAtY(part->GetBox(b)->m_rcLayout.top));
    return pages;
}

}  // namespace

TEST(AnswerFieldAtAPagesFoot, ANarrowFieldGoesWholeToTheNextPageAndAFullWidthOneRunsOn)
{
    printfiletest::RegisterPaperFaces();
    const std::string sized = printfiletest::ReadBytes(printfiletest::DataPath("crafted/field_at_page_foot.xml"));
    std::string fullWidth = sized;
    fullWidth.replace(fullWidth.find(R"( width="80mm")"), 13, "");
    const struct {
        const char* what;
        std::string paper;
        std::vector<int> fieldPages;
    } cases[] = {{"sized", sized, {2}}, {"full width", fullWidth, {1, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        printfiletest::TempFolder folder;
        std::ofstream(folder.File("paper.xml"), std::ios::binary) << c.paper;
        TestDocument document;
        ASSERT_TRUE(LoadXmlFile(document.root.get(), folder.File("paper.xml")));
        SheetHost host(SIZE{794, 1123});
        VIEW_SETTINGS settings;
        CEditViewController view(document, host, settings);
        document.view = &view;
        view.OnInitialUpdate();
        CEditPrint& root = *document.root;
        root.Pagination().PlaceWholePaper();
        EXPECT_EQ(root.Pagination().PageCount(), 2);
        EXPECT_EQ(PagesOf(root, root.FindPart(2, PART_QUESTION)), std::vector<int>{1});
        EXPECT_EQ(PagesOf(root, root.FindPart(2, PART_ANSWER_FIELD)), c.fieldPages);
    }
}
