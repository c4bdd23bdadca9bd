// The reader: the two question-id parsers, what it takes from the data part and the stylesheet,
// its repairs, and bad input, which gives a clear error, never a crash, and touches no file.
#include "tests/printfile/printfile_fixture.h"
#include "tests/support/case_names.h"

#include "printfile/fo_to_edit.h"
#include "printfile/fo_tree.h"
#include "printfile/mondai_id_parsers.h"
#include "printfile/print_reader.h"

#include <filesystem>

using namespace printfiletest;

namespace {

// One row of the id parser table. It holds the text and the form, and the form picks the parser
// and is also the m_kind each record must carry. It also holds the records expected, in order.
struct IdCase {
    const char* what;
    const char16_t* text;
    int form;
    std::vector<std::array<int, 4>> records;  // first code, problem, sub, flag
};

class MondaiIdParsers : public ::testing::TestWithParam<IdCase> {};

TEST_P(MondaiIdParsers, ReadTheRecords)
{
    const IdCase& c = GetParam();
    // Form 1 reads with ReadMondaiIdRecords; any other form reads with ReadMondaiId2Records.
    const auto records = c.form == 1 ? ReadMondaiIdRecords(CStringW(c.text)) : ReadMondaiId2Records(CStringW(c.text));
    // On a count mismatch the text is printed, so the failing row shows.
    ASSERT_EQ(records.size(), c.records.size()) << Narrow(CStringW(c.text));
    // Each record is checked field by field against the row's four numbers, in the order the field
    // comment gives.
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i]->m_kind, c.form);
        EXPECT_EQ(records[i]->m_codes[0], c.records[i][0]);
        EXPECT_EQ(records[i]->m_problemNumber, c.records[i][1]);
        EXPECT_EQ(records[i]->m_subNumber, c.records[i][2]);
        EXPECT_EQ(records[i]->m_modified, c.records[i][3]);
    }
}

// In the first form a record is a thirteen-digit code and a flag. In 0000001200003,1 the first
// eight digits give problem 12 and the last five give sub 3. Spaces and returns are skipped, a
// line break may stand for a comma, and a code too short gives -1 for both numbers. In the second
// form, 1,2,3,4,5,6,120,7,1 gives code 1 from the first field, problem 120 from the seventh, sub 7
// from the eighth and flag 1 from the ninth. The flag is 0 when the ninth field is empty.
INSTANTIATE_TEST_SUITE_P(
    Table, MondaiIdParsers,
    ::testing::Values(
        IdCase{"one record", u"0000001200003,1,", 1, {{998, 12, 3, 1}}},
        IdCase{"no comma after the flag", u"0000001200003,1", 1, {{998, 12, 3, 1}}},
        IdCase{"spaces and a return inside", u" 00000012 00003 ,\r1,", 1, {{998, 12, 3, 1}}},
        IdCase{"a code too short for its numbers", u"12345,0,", 1, {{999, -1, -1, 0}}},
        IdCase{"two records on lines", u"0000001200000,1,\n0000001300002,0,\r\n", 1, {{998, 12, 0, 1}, {998, 13, 2, 0}}},
        IdCase{"line breaks for commas", u"0000001200000\n1\n", 1, {{998, 12, 0, 1}}},
        IdCase{"empty text", u"", 1, {}},
        IdCase{"second form one record", u"1,2,3,4,5,6,120,7,1", 2, {{1, 120, 7, 1}}},
        IdCase{"second form without a flag", u"1,2,3,4,5,6,120,7,", 2, {{1, 120, 7, 0}}},
        IdCase{"second form two records", u"1,0,0,0,0,0,5,0,1,\n2,0,0,0,0,0,6,1,0,\n", 2, {{1, 5, 0, 1}, {2, 6, 1, 0}}},
        IdCase{"second form empty text", u"", 2, {}}),
    CaseNameFromWhat());

// The horizontal sample with pieces replaced.
std::u16string Sample(std::initializer_list<std::pair<std::u16string, std::u16string>> replacements)
{
    // Only the first occurrence of each piece is replaced, in the order given, so a later piece
    // sees the earlier replacements. A piece that is not found fails the test, but the remaining
    // pieces still apply.
    std::u16string text = ReadUtf8Text(DataPath("horizontal_one_column.xml"));
    for (const auto& [from, to] : replacements) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::u16string::npos) << Utf16ToUtf8(from);
        if (at != std::u16string::npos)
            text.replace(at, from.size(), to);
    }
    return text;
}

TEST(PrintFileReader, HorizontalSampleGivesTheTreeItDescribes)
{
    RegisterPaperFaces();
    MessageRecorder messages;
    CEditPrint root;
    ASSERT_TRUE(LoadXmlFile(&root, DataPath("horizontal_one_column_utf16.xml")));
    EXPECT_TRUE(messages.messages.empty());
    // Sizes are in hundredths of a millimetre, so 21000 by 29700 is A4.
    EXPECT_EQ(root.m_geometry.width, 21000);
    EXPECT_EQ(root.m_geometry.height, 29700);
    int left = 0, top = 0, right = 0, bottom = 0;
    root.GetMargins(&left, &top, &right, &bottom);
    // The arrays stand in parentheses so their commas do not split the macro's arguments.
    EXPECT_EQ((std::array{left, top, right, bottom}), (std::array{1500, 2000, 1000, 2500}));
    EXPECT_EQ(root.m_vertical, 0);
    EXPECT_EQ(root.m_geometry.columnCount, 1);
    EXPECT_EQ(Narrow(root.m_searchProgId), "QB.Search");
    EXPECT_TRUE(root.m_searchInfoFlag);
    ASSERT_EQ(root.GetChildCount(), 8);
    auto* question = dynamic_cast<CEditSentence*>(root.GetEditChild(0));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->m_questionNumber, 1);
    EXPECT_EQ(question->m_partKind, PART_QUESTION);
    EXPECT_EQ(question->m_haiten.p3, 20);
    EXPECT_EQ(question->m_mondaiInfo.m_problemNumber, 12);
    EXPECT_TRUE(dynamic_cast<CEditDmonno*>(question->GetEditChild(0)) != nullptr);
    // The bold red 核 of the second line: 12 pt Gothic.
    CEditNode* bold = question->GetEditChild(15);
    EXPECT_EQ(Narrow(bold->GetText()), "核");
    EXPECT_EQ(bold->FontRecord().m_fontWeight, 700);
    EXPECT_EQ(bold->FontRecord().m_fontSize, PointsToHmm(12, 0));
    EXPECT_EQ(FaceOf(bold), "ＭＳ ゴシック");
    // In a Windows COLORREF the red byte is the lowest, so 0x0000FF is pure red.
    EXPECT_EQ(bold->m_color, 0x0000FFu);
    auto* answerField = dynamic_cast<CEditSentence*>(root.GetEditChild(1));
    EXPECT_EQ(answerField->m_areaWidth, 8000);
    EXPECT_EQ(root.GetEditChild(2)->m_hidden, 2);
    // Without a name field in the file the template is the default table of three cells.
    ASSERT_NE(root.GetNameFieldTemplate(), nullptr);
    // The template's first child must be that table, with one child per cell.
    CQNXMLNode* table = root.GetNameFieldTemplate()->GetFirstChild();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->m_typeCode, EditKind::Code(EditKind::kTable));
    EXPECT_EQ(table->GetChildCount(), 3);
    auto* sub = dynamic_cast<CEditSentence*>(root.GetEditChild(4));
    EXPECT_EQ(sub->m_subQuestionNumber, 1);
    // The sub-question's second child holds a single space.
    EXPECT_EQ(Narrow(sub->GetEditChild(1)->GetText()), " ");
}

// A paste can put a part's points label into an in-text answer; the part's points come from it
// there too, so the label, which shows the part's points after reading, keeps its own.
TEST(PrintFileReader, APointsLabelInsideAnInTextAnswerGivesThePartItsPoints)
{
    // The first replacement moves the hai record into a cyukai in the data part. The second makes
    // the stylesheet copy cyukai[1]/hai inside an inline container whose id names the cyukai
    // class.
    CEditPrint root;
    ASSERT_TRUE(LoadXmlString(
        &root, Sample({{u"<hai type=\"1\" visibility=\"visible\" p3=\"20\"/>",
                        u"<cyukai><hai type=\"1\" visibility=\"visible\" p3=\"20\"/></cyukai>"},
                       {u"<fo:instream-foreign-object><xsl:copy-of select=\"hai\"/></fo:instream-foreign-object>",
                        u"<fo:inline-container id=\"cyukai0011\"><fo:block><fo:instream-foreign-object>"
                        u"<xsl:copy-of select=\"cyukai[1]/hai\"/></fo:instream-foreign-object><fo:inline/>"
                        u"</fo:block></fo:inline-container>"}})));
    CEditSentence* question = root.FindPart(1, 0);
    ASSERT_NE(question, nullptr);
    // The part still takes p3 20 from the label inside the answer.
    EXPECT_EQ(question->m_haiten.p3, 20);
    auto* label = dynamic_cast<CEditHaiten*>(question->FindDescendantOfType(EditKind::Code(EditKind::kHaiten)));
    ASSERT_NE(label, nullptr);
    // The label stays in the in-text answer, visible, with its own p3.
    EXPECT_EQ(label->GetParent()->m_typeCode, EditKind::Code(EditKind::kCyukai));
    EXPECT_EQ(label->m_info.p3, 20);
    EXPECT_EQ(label->m_hidden, 0);
}

TEST(PrintFileReader, VerticalSampleIsTurnedIntoTheRootsOrientation)
{
    RegisterPaperFaces();
    CEditPrint root;
    ASSERT_TRUE(LoadXmlFile(&root, DataPath("vertical_two_columns.xml")));
    EXPECT_EQ(root.m_vertical, 1);
    EXPECT_EQ(root.m_geometry.width, 21000);
    EXPECT_EQ(root.m_geometry.height, 29700);
    int left = 0, top = 0, right = 0, bottom = 0;
    root.GetMargins(&left, &top, &right, &bottom);
    EXPECT_EQ((std::array{left, top, right, bottom}), (std::array{2500, 1500, 2000, 1000}));
    EXPECT_EQ(root.m_geometry.columnCount, 2);
    EXPECT_EQ(root.m_partLayoutMode, 1);
    EXPECT_EQ(root.m_identificationForm, 2);
    // Only page 1 of this sample is flagged.
    EXPECT_TRUE(root.IsPageFlagged(1));
    EXPECT_FALSE(root.IsPageFlagged(2));
    // The name field layer holds one node, whose text is the name caption followed by a line
    // break.
    ASSERT_EQ(root.GetNameFieldLayer()->GetChildCount(), 1);
    CStringW nameText;
    root.GetNameFieldLayer()->GetChildAt(0)->GetSubtreeText(nameText);
    EXPECT_EQ(Narrow(nameText), "氏名\r\n");
    // Top-level children 4 and 5 read as a gai node and a kai-page node.
    EXPECT_TRUE(root.GetEditChild(4)->IsKind(EditKind::kGai));
    EXPECT_TRUE(root.GetEditChild(5)->IsKind(EditKind::kKaiPage));
    // A sub-question's points of type 4 stay visible; its label has the record.
    CEditSentence* sub = root.FindSubPart(2, 1, 1);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->m_haiten.visibility, 1);
    // The second sub-question had no label: it gets a hidden one.
    CEditSentence* second = root.FindSubPart(2, 2, 1);
    auto* label = dynamic_cast<CEditHaiten*>(second->FindDescendantOfType(EditKind::Code(EditKind::kHaiten)));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->m_hidden, 2);
    // The hidden label added for it is no stop for the caret.
    EXPECT_EQ(label->m_caretStop, 0);
}

// Each case edits the horizontal sample once and gives the expected search flag, search program id
// and part layout mode. Of field-sequence 0, 5 and 3, only 3 sets the mode; 0 and 5 leave it at 0.
TEST(PrintFileReader, BankFieldsAndLayoutMode)
{
    struct Case {
        std::u16string from, to;
        int flag;
        const char* id;
        int mode;
    } cases[] = {
        // Blank-only text is dropped as the file is loaded, so a blank identifier counts as none.
        {u"<SearchProgID>QB.Search</SearchProgID>", u"<SearchProgID>   </SearchProgID>", 0, "", 0},
        {u"<SearchProgID>QB.Search</SearchProgID>", u"<SearchProgID> Q B\n</SearchProgID>", 1, "QB", 0},
        {u"<SearchProgID>QB.Search</SearchProgID>", u"", 0, "", 0},
        {u"<print>", u"<print field-sequence=\"0\">", 1, "QB.Search", 0},
        {u"<print>", u"<print field-sequence=\"5\">", 1, "QB.Search", 0},
        {u"<print>", u"<print field-sequence=\"3\">", 1, "QB.Search", 3},
    };
    // Each case loads into a fresh root, so nothing carries over from the case before.
    for (const Case& c : cases) {
        CEditPrint root;
        ASSERT_TRUE(LoadXmlString(&root, Sample({{c.from, c.to}})));
        // The flag follows the id. A blank or missing SearchProgID gives no flag and an empty id,
        // and inner blanks and line breaks are removed, so " Q B\n" reads as QB.
        EXPECT_EQ(root.m_searchInfoFlag, c.flag != 0);
        EXPECT_EQ(Narrow(root.m_searchProgId), c.id);
        EXPECT_EQ(root.m_partLayoutMode, c.mode);
    }
}

// Each open paper answers for itself: a paper read later without a search program leaves the
// one from the question bank offering its search.
TEST(PrintFileReader, TheBankFlagBelongsToEachPaper)
{
    // The plain paper is read second, and reading it must leave the first paper's flag set.
    CEditPrint fromBank;
    CEditPrint plain;
    ASSERT_TRUE(LoadXmlString(&fromBank, Sample({})));
    ASSERT_TRUE(LoadXmlString(&plain, Sample({{u"<SearchProgID>QB.Search</SearchProgID>", u""}})));
    EXPECT_TRUE(fromBank.m_searchInfoFlag);
    EXPECT_FALSE(plain.m_searchInfoFlag);
}

// The data part holds only a question's text, and the template yields a bare block container with
// no fo:root around it.
TEST(PrintFileReader, FragmentResultIsTheFirstQuestionText)
{
    const std::u16string text =
        u"<print><dmon><mon><dai><sp>断片</sp></dai></mon></dmon>"
        u"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
        u"xmlns:fo='http://www.w3.org/1999/XSL/Format'><xsl:template match='/'><fo:block-container><fo:block>"
        u"<fo:inline><xsl:value-of select='/print/dmon/mon/dai/sp'/></fo:inline></fo:block></fo:block-container>"
        u"</xsl:template></xsl:stylesheet></print>";
    CEditPrint root;
    // Such a fragment still reads as one part: question 1, whose text is what the value-of
    // selects, followed by a line break.
    ASSERT_TRUE(LoadXmlString(&root, text));
    ASSERT_EQ(root.GetChildCount(), 1);
    auto* part = dynamic_cast<CEditSentence*>(root.GetEditChild(0));
    EXPECT_EQ(part->m_questionNumber, 1);
    EXPECT_EQ(part->m_partKind, PART_QUESTION);
    CStringW partText;
    part->GetSubtreeText(partText);
    EXPECT_EQ(Narrow(partText), "断片\r\n");
}

struct BadInput {
    const char* what;
    std::u16string text;
    const char* message;  // the start of the message shown, or empty for a silent failure
};

class PrintFileBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(PrintFileBadInput, FailsWithAClearErrorAndTouchesNoFile)
{
    const BadInput& c = GetParam();
    TempFolder folder;
    // The text is written as UTF-8 bytes into a folder of its own. Its bytes are kept so the test
    // can check the load leaves the file as it was.
    const std::string path = folder.File("bad.xml");
    {
        std::ofstream out(path, std::ios::binary);
        out << Utf16ToUtf8(c.text);
    }
    const std::string before = ReadBytes(path);
    MessageRecorder messages;
    CEditPrint root;
    EXPECT_FALSE(LoadXmlFile(&root, path)) << c.what;
    // An empty message means the load must fail without showing anything.
    if (*c.message == '\0') {
        EXPECT_TRUE(messages.messages.empty()) << c.what;
    } else {
        ASSERT_FALSE(messages.messages.empty()) << c.what;
        // rfind at position 0 can only match at the start, so this checks that the last message
        // begins with the expected text.
        EXPECT_EQ(messages.messages.back().rfind(c.message, 0), 0u) << c.what << ": " << messages.messages.back();
    }
    EXPECT_EQ(ReadBytes(path), before);
    // The folder must still hold bad.xml alone, so no case may create a file beside it, not even
    // the stylesheet with exsl:document.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u) << c.what;
}

// Builds a paper of depth nested elements named a inside print; at 5000 levels the load must fail
// as a parsing error.
std::u16string Nested(int depth)
{
    std::u16string text = u"<print>";
    for (int i = 0; i < depth; ++i)
        text += u"<a>";
    for (int i = 0; i < depth; ++i)
        text += u"</a>";
    return text + u"</print>";
}

// The sample cut at 900 code units must fail with a parsing error code. Page sizes or margins out
// of range and zero columns must each give their own paper message. A wrong root, a stylesheet
// away from the document element and FO results yielding no part must fail silently.
INSTANTIATE_TEST_SUITE_P(
    Table, PrintFileBadInput,
    ::testing::Values(
        BadInput{"truncated file", Sample({}).substr(0, 900), "XML Parsing Error: Code=0x"},
        BadInput{"not XML at all", u"MSCF\x01\x02", "XML Parsing Error"},
        BadInput{"bytes its declared encoding cannot convert", u"<?xml version='1.0' encoding='EUC-JP'?>\n<print>\n日本</print>",
                 "XML Parsing Error: Code=0x1773 Source=Line:3; Char:1 "},
        BadInput{"wrong root without a stylesheet", u"<html><body/></html>", ""},
        BadInput{"a stylesheet outside the document element",
                 u"<print><x><xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                 u"<xsl:template match='/'/></xsl:stylesheet></x></print>",
                 ""},
        BadInput{"deep nesting", Nested(5000), "XML Parsing Error"},
        BadInput{"huge page", Sample({{u"page-height=\"297mm\" page-width=\"210mm\" margin-top=\"20mm\"", u"page-height=\"99999999999mm\" page-width=\"210mm\" margin-top=\"20mm\""}}),
                 "印刷ファイルの用紙サイズ"},
        BadInput{"negative margin", Sample({{u"margin-left=\"15mm\"", u"margin-left=\"-15mm\""}}), "印刷ファイルの用紙サイズ"},
        BadInput{"margins wider than the page", Sample({{u"margin-left=\"15mm\"", u"margin-left=\"205mm\""}}), "印刷ファイルの用紙サイズ"},
        BadInput{"no columns", Sample({{u"column-count=\"1\"", u"column-count=\"0\""}}), "印刷ファイルの段数"},
        BadInput{"an external entity",
                 u"<!DOCTYPE print [<!ENTITY x SYSTEM 'file:///etc/passwd'>]>" + Sample({{u"<SearchInfo>SUBJ=BIO</SearchInfo>", u"<SearchInfo>&x;</SearchInfo>"}}).substr(39),
                 "XML Parsing Error"},
        BadInput{"a stylesheet that writes a file",
                 Sample({{u"<xsl:template match=\"/\">", u"<xsl:template match=\"/\"><exsl:document xmlns:exsl=\"http://exslt.org/common\" href=\"written.xml\"><x/></exsl:document>"}}),
                 "FO Parsing Error"},
        BadInput{"a flow that yields no part",
                 u"<print><xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
                 u"xmlns:fo='http://www.w3.org/1999/XSL/Format'><xsl:template match='/'><fo:root><fo:page-sequence>"
                 u"<fo:flow/></fo:page-sequence></fo:root></xsl:template></xsl:stylesheet></print>",
                 ""},
        BadInput{"an FO result of unknown elements",
                 u"<print><xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                 u"<xsl:template match='/'><html><body/></html></xsl:template></xsl:stylesheet></print>",
                 ""}),
    CaseNameFromWhat());

TEST(PrintFileReader, InvalidCp932BytesAreSubstituted)
{
    // A paper declared in Shift-JIS whose SearchInfo holds a byte pair that code page 932 lacks.
    std::u16string text = Sample({{u"encoding=\"UTF-8\"", u"encoding=\"Shift-JIS\""}});
    // The paper is encoded in code page 932 so that its bytes can be edited directly.
    std::string bytes = WideToCp932(text);
    const size_t at = bytes.find("SUBJ=BIO");
    ASSERT_NE(at, std::string::npos);
    // The three bytes replace "SUB", leaving "J=BIO" after them.
    bytes.replace(at, 3, "\x81\xff\x85");
    TempFolder folder;
    const std::string path = folder.File("sjis.xml");
    {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    // The layer decodes what code page 932 lacks as substitutes: the paper reads whole.
    CEditPrint root;
    ASSERT_TRUE(LoadXmlFile(&root, path));
    const std::string info = Narrow(root.m_searchInfo);
    // The value read differs from the original but keeps its ending, and all eight parts are still
    // read.
    EXPECT_NE(info, "SUBJ=BIO");
    EXPECT_EQ(info.substr(info.size() - 4), "=BIO");
    EXPECT_EQ(root.GetChildCount(), 8);
}

TEST(PrintFileReader, SideFileNamesStayInThePapersFolder)
{
    CEditPrint root;
    root.SetPathName("/papers/test.xml");
    std::string path;
    CStringW error;
    // A side file resolves inside the folder of the paper's path name.
    EXPECT_TRUE(ResolveSideFilePath(&root, "test-01.png", path, error));
    EXPECT_EQ(path, "/papers/test-01.png");
    // The refused names are empty, . and .., names with a slash or backslash, an absolute path and
    // a drive-relative name; each refusal also fills error.
    for (const char* name : {"", ".", "..", "../secret.png", "/etc/passwd", "sub/a.png", "..\\a.bin", "C:a.bin"}) {
        EXPECT_FALSE(ResolveSideFilePath(&root, name, path, error)) << name;
        EXPECT_FALSE(error.IsEmpty());
    }
}

TEST(PrintFileReader, PageTableIndexesFromTheFileAreBounded)
{
    std::u16string references;
    for (int i = 0; i < CEditPrint::kMaxPages + 5; ++i)
        references += u"<fo:single-page-master-reference master-reference=\"KimeiBodyPage\"/>";
    CEditPrint root;
    // The sample's single body-page reference becomes kMaxPages + 5 references to the name-field
    // page.
    ASSERT_TRUE(LoadXmlString(&root, Sample({{u"<fo:single-page-master-reference master-reference=\"BodyPage\"/>", references}})));
    // The name field layer stops at kMaxPages, and a page number past that limit is not flagged.
    EXPECT_EQ(root.GetNameFieldLayer()->GetChildCount(), CEditPrint::kMaxPages);
    EXPECT_FALSE(root.IsPageFlagged(CEditPrint::kMaxPages + 1));
}

}  // namespace

namespace {

TEST(PrintFileReader, UnknownElementsAreLeftOutWithTheirContent)
{
    MessageRecorder messages;
    CEditPrint root;
    // Three pieces go into the first block: text in a fo:wrapper, text in an unknown blink
    // element, and text in an inline container whose id names no class.
    ASSERT_TRUE(LoadXmlString(&root, Sample({{u"<fo:block text-align=\"center\">",
                                              u"<fo:block text-align=\"center\"><fo:wrapper><fo:inline>隠</fo:inline></fo:wrapper>"
                                              u"<blink>点滅</blink><fo:inline-container id=\"nothing\"><fo:block><fo:inline>入</fo:inline></fo:block>"
                                              u"</fo:inline-container>"}})));
    CStringW text;
    root.GetEditChild(0)->GetSubtreeText(text);
    // The content of the unknown elements is dropped with them, while the question's own text
    // stays.
    EXPECT_EQ(Narrow(text).find("隠"), std::string::npos);
    EXPECT_EQ(Narrow(text).find("点滅"), std::string::npos);
    EXPECT_NE(Narrow(text).find("細胞の核について述べよ。"), std::string::npos);
    // A holder whose id names no class gives its content to the part.
    EXPECT_NE(Narrow(text).find("入\r\n"), std::string::npos);
    // The teacher is told once that the paper holds what is not shown and will not be saved.
    EXPECT_EQ(messages.messages, std::vector<std::string>{Utf16ToUtf8(PrintFileText::kContentNotShown)});
}

// Wherever the reader leaves an element out for a name it does not know (a part of the flow, an
// element of another namespace inside a block, one in the stylesheet's flow or in a fragment),
// the open says so in one message and reads the rest; papers of known elements alone say nothing.
TEST(PrintFileReader, AnOpenThatLeavesElementsOutSaysSoOnce)
{
    RegisterPaperFaces();
    const std::u16string fragment =
        u"<print><dmon><mon><dai><sp>断片</sp></dai></mon></dmon>"
        u"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
        u"xmlns:fo='http://www.w3.org/1999/XSL/Format'><xsl:template match='/'><fo:block-container><fo:block>"
        u"<fo:inline><xsl:value-of select='/print/dmon/mon/dai/sp'/></fo:inline><fo:basic-link>リンク</fo:basic-link>"
        u"</fo:block></fo:block-container></xsl:template></xsl:stylesheet></print>";
    // Each case puts an unknown element in a different place of the horizontal sample; the last
    // case is the fragment with a fo:basic-link.
    const struct {
        const char* what;
        std::u16string paper;
    } cases[] = {
        {"a part of the flow",
         Sample({{u"<xsl:template match=\"/print/dmon[1]/mon/ran\">",
                  u"<xsl:template match=\"/print/dmon[1]/mon/ran\"><fo:footnote><fo:block>脚注</fo:block></fo:footnote>"}})},
        {"an element of the stylesheet's flow",
         Sample({{u"</fo:flow>", u"<fo:footnote><fo:block>脚注</fo:block></fo:footnote></fo:flow>"}})},
        {"an element of another namespace inside a block",
         Sample({{u"<fo:block text-align=\"center\">",
                  u"<fo:block text-align=\"center\"><svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\">"
                  u"<svg:text>図</svg:text></svg:svg>"}})},
        {"two unknown elements in two parts",
         Sample({{u"<fo:block text-align=\"center\">", u"<fo:block text-align=\"center\"><fo:wrapper>一</fo:wrapper>"},
                 {u"<xsl:template match=\"/print/dmon[1]/mon/ran\">",
                  u"<xsl:template match=\"/print/dmon[1]/mon/ran\"><fo:footnote><fo:block>二</fo:block></fo:footnote>"}})},
        {"a fragment", fragment},
    };
    // On a fresh root and recorder, each case must show exactly one kContentNotShown message and
    // still read its known text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MessageRecorder messages;
        CEditPrint root;
        ASSERT_TRUE(LoadXmlString(&root, c.paper));
        EXPECT_EQ(messages.messages, std::vector<std::string>{Utf16ToUtf8(PrintFileText::kContentNotShown)});
        CStringW text;
        root.GetSubtreeText(text);
        // The sample's question text or the fragment's text must be there, whichever the case
        // holds.
        EXPECT_TRUE(Narrow(text).find("細胞の核について述べよ。") != std::string::npos ||
                    Narrow(text).find("断片") != std::string::npos);
    }
    // These known samples may show other messages, but never kContentNotShown.
    for (const char* paper : {"horizontal_one_column.xml", "horizontal_inline_nodes.xml", "horizontal_formula.xml",
                              "horizontal_object.xml", "vertical_kanbun.xml", "vertical_two_columns.xml",
                              "crafted/question_in_two_parts.xml"}) {
        SCOPED_TRACE(paper);
        MessageRecorder messages;
        CEditPrint root;
        ASSERT_TRUE(LoadXmlFile(&root, DataPath(paper)));
        EXPECT_EQ(std::count(messages.messages.begin(), messages.messages.end(),
                             Utf16ToUtf8(PrintFileText::kContentNotShown)), 0);
    }
}

TEST(PrintFileReader, FormulasBecomeFormulaNodes)
{
    RegisterPaperFaces();
    CEditPrint root;
    ASSERT_TRUE(LoadXmlFile(&root, DataPath("horizontal_formula.xml")));
    CEditSentence* question = root.FindPart(1, 1);
    ASSERT_NE(question, nullptr);
    CQNXMLNode* formula = question->FindDescendantOfType(EditKind::Code(EditKind::kMath));
    // The question holds a math node with a fraction and a superscript inside it, and the formula
    // ends in a line break.
    ASSERT_NE(formula, nullptr);
    EXPECT_NE(formula->FindDescendantOfType(EditKind::Code(EditKind::kFrac)), nullptr);
    EXPECT_NE(formula->FindDescendantOfType(EditKind::Code(EditKind::kSuper)), nullptr);
    EXPECT_TRUE(IsLineBreak(static_cast<CEditNode*>(formula->GetLastChild())));
}

}  // namespace

// The element tree of a DOM is built only as deep as a document may nest, so that no walk over a
// tree read from a file recurses without bound.
TEST(PrintFileReader, FoTreesNestOnlyAsDeepAsADocumentMay)
{
    // The document element counts as level 1, so the loop adds depth - 1 blocks and the deepest
    // stands at level depth. At kXmlMaxElementDepth the tree builds; one level more gives null.
    for (const int depth : {kXmlMaxElementDepth, kXmlMaxElementDepth + 1}) {
        XmlDocument document;
        ASSERT_TRUE(document.loadXML(u"<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'/>"));
        XmlNode parent = document.documentElement();
        for (int level = 1; level < depth; ++level)
            parent = parent.appendChild(document.createElement(u"fo:block"));
        std::unique_ptr<CQNXMLNode> tree(BuildFoTree(document.documentElement()));
        EXPECT_EQ(tree != nullptr, depth == kXmlMaxElementDepth) << depth;
    }
}

// The parts of a flow left in the DOM are built as deep as the whole tree would have them, each
// in its turn, and freed once read; a part that nests too deep ends the reading of parts.
TEST(PrintFileReader, FlowPartsNestOnlyAsDeepAsTheWholeTree)
{
    for (const int depth : {kXmlMaxElementDepth, kXmlMaxElementDepth + 1}) {
        XmlDocument document;
        ASSERT_TRUE(document.loadXML(u"<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:page-sequence>"
                                     u"<fo:flow>t<fo:block-container/><fo:unknown/><fo:block-container/></fo:flow>"
                                     u"</fo:page-sequence></fo:root>"));
        // The flow stands at level 3; its last part reaches depth.
        XmlNode parent = document.documentElement().firstChild().firstChild().lastChild();
        // Each added container is one level deeper, the first at level 5 under the last part at
        // level 4.
        for (int level = 4; level < depth; ++level)
            parent = parent.appendChild(document.createElement(u"fo:block-container"));
        // Built whole, the tree exists only when the deepest element lies within
        // kXmlMaxElementDepth.
        EXPECT_EQ(std::unique_ptr<CQNXMLNode>(BuildFoTree(document.documentElement())) != nullptr,
                  depth == kXmlMaxElementDepth);

        CFoFlowParts parts;
        // With a CFoFlowParts the tree is built even one level too deep. The flow is left without
        // children, keeping only its text t, and its parts stay in the DOM for ReadEach.
        std::unique_ptr<CQNXMLNode> tree(BuildFoTree(document.documentElement(), &parts));
        ASSERT_NE(tree, nullptr);
        CQNXMLNode* flow = tree->GetFirstChild()->GetFirstChild();
        ASSERT_TRUE(parts.Holds(flow));
        EXPECT_FALSE(parts.Holds(tree.get()));
        EXPECT_EQ(flow->GetChildCount(), 0);
        EXPECT_EQ(flow->GetText(), u"t");
        std::vector<int> children;
        // ReadEach hands each part to the callback as a child of flow, skipping the unknown
        // element between the containers. At the limit both containers arrive, with 0 children and
        // 1, and ReadEach returns true. One level deeper only the first arrives, and the too-deep
        // last part ends the reading with false.
        const bool read = parts.ReadEach(flow, [&](CQNXMLNode* part) {
            EXPECT_EQ(part->GetParent(), flow);
            EXPECT_EQ(part->m_typeCode, XEC_FO_BLOCK_CONTAINER);
            children.push_back(part->GetChildCount());
        });
        EXPECT_EQ(read, depth == kXmlMaxElementDepth);
        EXPECT_EQ(children, (depth == kXmlMaxElementDepth ? std::vector<int>{0, 1} : std::vector<int>{0})) << depth;
        // Each part is freed once read, so the flow has no children afterwards.
        EXPECT_EQ(flow->GetChildCount(), 0);
        // A part read gives its DOM content up.
        const XmlNode flowElement = document.documentElement().firstChild().firstChild();
        // At the limit the last part's DOM element was read and gave its content up. One level
        // deeper it was never read and keeps its child.
        EXPECT_EQ(!flowElement.lastChild().firstChild(), depth == kXmlMaxElementDepth);
    }
}
