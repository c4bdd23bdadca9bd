// Sample papers written by hand read into the editing tree they describe, are written back and
// read again into the same tree.
#include "tests/printfile/printfile_fixture.h"
#include "tests/support/case_names.h"

#include "printfile/print_reader.h"
#include "printfile/print_writer.h"
#include "nodes/caret.h"
#include "nodes/ruby.h"
#include "nodes/undo.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace printfiletest;

namespace {

TEST(PrintFileRoundTrip, EmptyPaperTemplateSavesAndReloads)
{
    RegisterPaperFaces();
    for (const bool vertical : {false, true}) {
        MessageRecorder messages;
        CEditPrint root;
        ASSERT_TRUE(LoadNewTemplate(&root, vertical));
        EXPECT_EQ(root.m_vertical, vertical ? 1 : 0);
        EXPECT_EQ(root.GetChildCount(), 4);
        TempFolder folder;
        ASSERT_TRUE(SavePrintFile(&root, folder.File("new.xml")));
        const std::string before = DescribePaper(root);
        CEditPrint again;
        ASSERT_TRUE(LoadXmlFile(&again, folder.File("new.xml")));
        EXPECT_EQ(before, DescribePaper(again));
        EXPECT_TRUE(messages.messages.empty());
    }
}

// A saved file (UTF-16 with a byte-order mark) as UTF-8 text, one element a line, so that a
// difference shows where it is.
std::string SavedText(const std::string& path)
{
    const std::string bytes = ReadBytes(path);
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    std::string utf8 = Utf16ToUtf8(text);
    for (size_t at = utf8.find("><"); at != std::string::npos; at = utf8.find("><", at + 2))
        utf8.insert(at + 1, "\n");
    return utf8;
}

// Two papers of either direction open in one program: each one's new questions and number styles
// take its own direction, whichever paper was opened last, and it saves as it does alone.
TEST(PrintFileRoundTrip, PapersOfEitherDirectionEditAndSaveAsEachAloneWhicheverOpenedLast)
{
    RegisterPaperFaces();
    const auto editAndSave = [](CEditPrint& root, const std::string& path) {
        CCaret caret;
        caret.SetCaretNode(root.GetEditChild(0)->GetEditChild(0));
        CUndoGroup group;
        root.InsertQuestion(&caret, &group);
        root.SetAllDmonnoStyle(2);
        EXPECT_TRUE(SavePrintFile(&root, path));
        return SavedText(path);
    };
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical);
        TempFolder folder;
        CEditPrint alone;
        ASSERT_TRUE(LoadNewTemplate(&alone, vertical));
        const std::string aloneText = editAndSave(alone, folder.File("alone.xml"));
        CEditPrint paper;
        ASSERT_TRUE(LoadNewTemplate(&paper, vertical));
        CEditPrint other;
        ASSERT_TRUE(LoadNewTemplate(&other, !vertical));
        EXPECT_EQ(editAndSave(paper, folder.File("together.xml")), aloneText);
    }
}

// A node list pasted from the clipboard reaches the file in a form the reader takes back: braces
// in a ruby's faces and its numbering face stand in the stylesheet's attribute value templates.
// Pasted, saved, opened and saved again, the paper keeps the faces and writes the same file.
TEST(PrintFileRoundTrip, PastedFacesWithBracesSaveOpenAndSaveAlike)
{
    RegisterPaperFaces();
    for (const char* face : {"Face{1}", "}Face{"}) {
        LOGFONTA font{};
        CopyFaceName(font.lfFaceName, face);
        CGdiCache::Instance().InstalledFonts().Add(font, NEWTEXTMETRICA{});
    }
    MessageRecorder messages;
    auto ruby = std::make_unique<CEditRuby>();
    ruby->AppendChild(new CEditRubyBase());
    ruby->AppendChild(new CEditRubyText());
    for (int box = 0; box < 2; ++box) {
        auto* character = new CEditChar(box == 0 ? u'字' : u'じ');
        CopyFaceName(character->EditFontRecord()->m_fontFace, box == 0 ? "Face{1}" : "}Face{");
        CopyFaceName(character->m_lf.Edit()->lfFaceName, box == 0 ? "Face{1}" : "}Face{");
        character->EditNumbering().m_renbanType = RenbanType::kMaru;
        CopyFaceName(character->EditNumbering().m_renbanFace, "{Number}");
        ruby->GetChildAt(box)->AppendChild(character);
        ruby->GetChildAt(box)->AppendChild(new CEditCR());
    }
    ruby->EditNumbering().m_renbanType = RenbanType::kMaru;
    CopyFaceName(ruby->EditNumbering().m_renbanFace, "Number}");
    CEditNode* list[] = {ruby.get()};
    std::vector<std::unique_ptr<CEditNode>> pasted = NodeListFromBytes(NodeListToBytes(list), &ProblemEditorNodeClasses());
    ASSERT_EQ(pasted.size(), 1u);

    TempFolder folder;
    CEditPrint root;
    ASSERT_TRUE(LoadXmlFile(&root, DataPath("horizontal_one_column.xml")));
    CEditNode* lineBreak = root.FindPart(1, 0)->GetFirstLineBreak();
    ASSERT_NE(lineBreak, nullptr);
    lineBreak->InsertBefore(pasted[0].release());
    std::filesystem::create_directory(folder.File("once"));
    std::filesystem::create_directory(folder.File("twice"));
    ASSERT_TRUE(SavePrintFile(&root, folder.File("once/paper.xml")));
    CEditPrint once;
    ASSERT_TRUE(LoadXmlFile(&once, folder.File("once/paper.xml"))) << (messages.messages.empty() ? "" : messages.messages[0]);
    ASSERT_TRUE(SavePrintFile(&once, folder.File("twice/paper.xml")));
    EXPECT_EQ(SavedText(folder.File("once/paper.xml")), SavedText(folder.File("twice/paper.xml")));
    auto* back = dynamic_cast<CEditRuby*>(once.FindPart(1, 0)->FindDescendantOfType(EditKind::Code(EditKind::kRuby)));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(FaceOf(back->GetEditChild(0)->GetEditChild(0)), "Face{1}");
    EXPECT_EQ(FaceOf(back->GetEditChild(1)->GetEditChild(0)), "}Face{");
    EXPECT_EQ(FaceNameView(back->GetEditChild(0)->GetEditChild(0)->Numbering().m_renbanFace), "{Number}");
    EXPECT_TRUE(messages.messages.empty());
}

class SamplePapers : public ::testing::TestWithParam<const char*> {};

// The save gives unregistered questions their numbers, so the tree is compared after it.
TEST_P(SamplePapers, ReadWriteAndReadAgainGiveTheSameTree)
{
    RegisterPaperFaces();
    MessageRecorder messages;
    CEditPrint root;
    ASSERT_TRUE(LoadXmlFile(&root, DataPath(GetParam())));
    TempFolder folder;
    ASSERT_TRUE(SavePrintFile(&root, folder.File("paper.xml")));
    const std::string first = DescribePaper(root);
    CEditPrint again;
    ASSERT_TRUE(LoadXmlFile(&again, folder.File("paper.xml")));
    EXPECT_EQ(first, DescribePaper(again));
    // A second save of the reloaded paper, under the same name elsewhere, writes the same bytes.
    TempFolder elsewhere;
    ASSERT_TRUE(SavePrintFile(&again, elsewhere.File("paper.xml")));
    const std::string once = ReadBytes(folder.File("paper.xml"));
    const std::string twice = ReadBytes(elsewhere.File("paper.xml"));
    const auto difference = std::mismatch(once.begin(), once.end(), twice.begin(), twice.end());
    EXPECT_TRUE(difference.first == once.end() && difference.second == twice.end())
        << "first difference at byte " << (difference.first - once.begin()) << ": "
        << Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(once.data() + ((difference.first - once.begin()) & ~size_t{1})),
                                           std::min<size_t>(120, (once.end() - difference.first) / 2)));
    EXPECT_TRUE(messages.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, SamplePapers,
                         ::testing::Values("horizontal_one_column.xml", "horizontal_one_column_utf16.xml",
                                           "vertical_two_columns.xml", "horizontal_formula.xml",
                                           "horizontal_inline_nodes.xml", "vertical_kanbun.xml",
                                           "crafted/question_in_two_parts.xml"),
                         CaseNameFromFile());

// Sample papers changed by hand into forms our writer does not make itself: the first save may
// change them, but the second must write what the first wrote.
// The frame widths of the first table of the paper: the table's own, then each cell's.
std::vector<int> TableWidths(CEditNode* node)
{
    if (node->IsKind(EditKind::kTable)) {
        std::vector<int> widths{node->BorderRecord().m_borderWidth};
        for (int i = 0; i < node->GetChildCount(); ++i)
            widths.push_back(node->GetEditChild(i)->BorderRecord().m_borderWidth);
        return widths;
    }
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (std::vector<int> widths = TableWidths(node->GetEditChild(i)); !widths.empty())
            return widths;
    return {};
}

// A table of 2 pt frames whose last cell's width cannot be read keeps the 2 pt its other cells
// give, in the paper opened, in its save and once that is opened again; a second save writes
// the same bytes.
TEST(PrintFileRoundTrip, ATableCellsUnreadableFrameWidthTakesTheTables)
{
    RegisterPaperFaces();
    MessageRecorder messages;
    TempFolder folder;
    const std::vector<int> twoPoints(5, PointsToHmm(2, 0));
    CEditPrint opened;
    ASSERT_TRUE(LoadXmlFile(&opened, DataPath("crafted/table_border_width_unreadable.xml")));
    EXPECT_EQ(TableWidths(&opened), twoPoints);
    ASSERT_TRUE(SavePrintFile(&opened, folder.File("once.xml")));
    CEditPrint once;
    ASSERT_TRUE(LoadXmlFile(&once, folder.File("once.xml")));
    EXPECT_EQ(TableWidths(&once), twoPoints);
    ASSERT_TRUE(SavePrintFile(&once, folder.File("twice.xml")));
    EXPECT_EQ(SavedText(folder.File("once.xml")), SavedText(folder.File("twice.xml")));
    EXPECT_TRUE(ReadBytes(folder.File("once.xml")) == ReadBytes(folder.File("twice.xml"))) << "byte for byte";
    EXPECT_TRUE(messages.messages.empty());
}

// Every line height a saved file gives its parts, in order.
std::vector<std::string> LineHeightsOf(const std::string& savedText)
{
    std::vector<std::string> heights;
    const std::string attribute = "line-height.optimum=\"";
    for (size_t at = savedText.find(attribute); at != std::string::npos; at = savedText.find(attribute, at + 1)) {
        const size_t from = at + attribute.size();
        heights.push_back(savedText.substr(from, savedText.find('"', from) - from));
    }
    return heights;
}

// A paper whose parts all have 5 pt between their lines but the last, whose line height is
// unreadable, negative or more than 行間隔 can set: the paper keeps 5 pt, its save gives every
// part 5 pt, and a second save writes the same bytes.
TEST(PrintFileRoundTrip, ALineHeightThatCannotBeTakenInTheLastPartLeavesThePapersSpacing)
{
    RegisterPaperFaces();
    const std::string paper = ReadBytes(DataPath("horizontal_one_column.xml"));
    const std::string twoPoints = R"(line-height.optimum="2pt")";
    for (const char* bad : {"5p¥", "", "NaNpt", "1e9pt", "-2pt", "20pt"}) {
        SCOPED_TRACE(bad);
        std::string text = paper;
        size_t last = std::string::npos;
        for (size_t at = text.find(twoPoints); at != std::string::npos; at = text.find(twoPoints, at + 1)) {
            text.replace(at, twoPoints.size(), R"(line-height.optimum="5pt")");
            last = at;
        }
        ASSERT_NE(last, std::string::npos);
        text.replace(last, twoPoints.size(), std::string(R"(line-height.optimum=")") + bad + "\"");
        TempFolder folder;
        std::ofstream(folder.File("paper.xml"), std::ios::binary) << text;
        std::filesystem::create_directory(folder.File("once"));
        std::filesystem::create_directory(folder.File("twice"));

        CEditPrint opened;
        ASSERT_TRUE(LoadXmlFile(&opened, folder.File("paper.xml")));
        EXPECT_EQ(opened.m_lineSpacing, ParseLength(u"5pt"));
        ASSERT_TRUE(SavePrintFile(&opened, folder.File("once/paper.xml")));
        const std::vector<std::string> heights = LineHeightsOf(SavedText(folder.File("once/paper.xml")));
        EXPECT_EQ(heights, std::vector<std::string>(static_cast<size_t>(opened.GetChildCount()), "5pt"));
        CEditPrint once;
        ASSERT_TRUE(LoadXmlFile(&once, folder.File("once/paper.xml")));
        ASSERT_TRUE(SavePrintFile(&once, folder.File("twice/paper.xml")));
        EXPECT_TRUE(ReadBytes(folder.File("once/paper.xml")) == ReadBytes(folder.File("twice/paper.xml")));
    }
}

struct EditedPaper {
    const char* what;
    const char* file;
    std::string from;
    std::string to;
};

void PrintTo(const EditedPaper& paper, std::ostream* out) { *out << paper.what; }

class EditedPapers : public ::testing::TestWithParam<EditedPaper> {};

TEST_P(EditedPapers, SavingTwiceWritesTheSameFile)
{
    RegisterPaperFaces();
    MessageRecorder messages;
    const EditedPaper& edit = GetParam();
    TempFolder folder;
    for (const auto& entry : std::filesystem::directory_iterator(DataPath("")))
        if (entry.path().extension() == ".png")
            std::filesystem::copy_file(entry.path(), folder.File(entry.path().filename().c_str()));
    std::string text = ReadBytes(DataPath(edit.file));
    ASSERT_NE(text.find(edit.from), std::string::npos);
    for (size_t at = text.find(edit.from); at != std::string::npos; at = text.find(edit.from, at + edit.to.size()))
        text.replace(at, edit.from.size(), edit.to);
    std::ofstream(folder.File("edited.xml"), std::ios::binary) << text;

    // Each save under the same name in a folder of its own, so that side files are named alike.
    std::filesystem::create_directory(folder.File("once"));
    std::filesystem::create_directory(folder.File("twice"));
    CEditPrint edited;
    ASSERT_TRUE(LoadXmlFile(&edited, folder.File("edited.xml")));
    ASSERT_TRUE(SavePrintFile(&edited, folder.File("once/paper.xml")));
    CEditPrint once;
    ASSERT_TRUE(LoadXmlFile(&once, folder.File("once/paper.xml")));
    ASSERT_TRUE(SavePrintFile(&once, folder.File("twice/paper.xml")));
    EXPECT_EQ(SavedText(folder.File("once/paper.xml")), SavedText(folder.File("twice/paper.xml")));
}

INSTANTIATE_TEST_SUITE_P(
    Files, EditedPapers,
    ::testing::Values(
        EditedPaper{"TableCellBorderWithoutWidth", "horizontal_inline_nodes.xml",
                    R"(<fo:table-cell border-style="solid" border-width="0.5pt">)", R"(<fo:table-cell border-style="solid">)"},
        EditedPaper{"DottedTableCellBorderWithoutWidth", "horizontal_inline_nodes.xml",
                    R"(<fo:table-cell border-style="solid" border-width="0.5pt">)", R"(<fo:table-cell border-style="dotted">)"},
        EditedPaper{"PointsWithoutTheValueTheirStyleShows", "vertical_two_columns.xml",
                    R"(<hai type="4" visibility="visible" p3="10"/>)", R"(<hai type="4" visibility="visible" p1="10"/>)"},
        EditedPaper{"PointsLabelWithNothingToWriteInALaterPart", "crafted/points_label_in_a_later_part.xml", "<print",
                    "<print"},
        EditedPaper{"BlockWidthWithATinyExponent", "horizontal_one_column.xml", R"(<fo:block-container width="80mm">)",
                    R"(<fo:block-container width="1e-300pt">)"},
        EditedPaper{"BlockWidthBelowAMillimetre", "horizontal_one_column.xml", R"(<fo:block-container width="80mm">)",
                    R"(<fo:block-container width="0.5mm">)"},
        EditedPaper{"NumberingSizeTooSmallToWrite", "horizontal_inline_nodes.xml", R"(bango-type="maru")",
                    R"(bango-type="maru" bango-font-size="-0.1mm")"},
        EditedPaper{"TableRowWithoutCellsBetweenTwoRuns", "horizontal_formula.xml", "<mo>+</mo>",
                    "<mi>a</mi><mtable><mtr></mtr></mtable><mi>b</mi><mo>+</mo>"},
        EditedPaper{"IdentifiersOfSizesWrittenAlike", "horizontal_formula.xml", "<mo>+</mo>",
                    R"(<mi mathsize="10.4pt">a</mi><mi mathsize="10.5pt">b</mi><mo>+</mo>)"},
        EditedPaper{"RunsOfSizesWrittenAlike", "horizontal_formula.xml",
                    R"(<fo:inline font-family="ＭＳ 明朝" font-size="10.5pt"><xsl:value-of select="sp[1]"/></fo:inline>)",
                    R"(<fo:inline font-family="ＭＳ 明朝" font-size="10.4pt"><xsl:value-of select="sp[1]"/></fo:inline>)"
                    R"(<fo:inline font-family="ＭＳ 明朝" font-size="10.5pt"><xsl:value-of select="sp[1]"/></fo:inline>)"}),
    [](const ::testing::TestParamInfo<EditedPaper>& info) { return std::string(info.param.what); });

}  // namespace
