// The writer: page geometry, question-bank data, data part, page masters, flow and templates of
// a paper built in code, the byte form of the file, and saves that used to lose data.
#include "tests/printfile/printfile_fixture.h"

#include "base/element_classes.h"
#include "nodes/edit_table.h"
#include "printfile/edit_to_fo.h"
#include "printfile/print_reader.h"
#include "printfile/print_writer.h"

#include <filesystem>
#include <functional>
#include <memory>

using namespace printfiletest;

namespace {

// Builds a part node of type T with the given question, sub-question and kind numbers. It appends
// one CEditChar per UTF-16 unit of text up to its terminating zero, then a CEditCR unless
// closeLine is false. It hands the node to root and returns a raw pointer that stays usable while
// root owns it. Empty text gives a part holding only the line break, or nothing at all when
// closeLine is false.
template <class T = CEditSentence>
T* AddPart(CEditPrint& root, int question, int sub, int kind, const char16_t* text, bool closeLine = true)
{
    // The unique_ptr holds the part until root takes it over at the end.
    auto part = std::make_unique<T>();
    part->m_questionNumber = question;
    part->m_subQuestionNumber = sub;
    part->m_partKind = kind;
    for (const char16_t* c = text; *c != 0; ++c)
        part->AppendChild(new CEditChar(*c));
    if (closeLine)
        part->AppendChild(new CEditCR());
    // The raw pointer is taken before release, because release gives up the unique_ptr's hold on
    // the node.
    T* raw = part.get();
    root.AppendChild(part.release());
    return raw;
}

// Adds a question part with the given text. It then adds one empty, line-closed part for every
// kind from PART_ANSWER_FIELD through PART_EXPLANATION, which relies on those kinds being
// consecutive integers.
void AddQuestion(CEditPrint& root, int question, int sub, const char16_t* text)
{
    AddPart(root, question, sub, PART_QUESTION, text);
    for (int kind = PART_ANSWER_FIELD; kind <= PART_EXPLANATION; ++kind)
        AddPart(root, question, sub, kind, u"");
}

// The saved file, loaded for XPath with the fo and xsl prefixes.
struct SavedFile {
    // A load failure is only recorded through EXPECT_TRUE, so the object is still built and later
    // lookups simply find nothing. The two properties make XPath the query language and bind the
    // fo and xsl prefixes that the tests' queries use.
    explicit SavedFile(const std::string& path)
    {
        EXPECT_TRUE(document.load(path));
        document.setProperty(u"SelectionLanguage", u"XPath");
        document.setProperty(u"SelectionNamespaces", u"xmlns:fo='http://www.w3.org/1999/XSL/Format' "
                                                     u"xmlns:xsl='http://www.w3.org/1999/XSL/Transform'");
    }
    // Collects every node the query selects. An element yields its text content, and any other
    // node, such as an attribute, yields its node value. Each is converted to UTF-8 so it can be
    // compared with narrow string literals.
    std::vector<std::string> Values(const char16_t* xpath) const
    {
        std::vector<std::string> values;
        for (const XmlNode& node : document.selectNodes(xpath))
            values.push_back(Utf16ToUtf8(node.nodeType() == XmlNodeType::Element ? node.text() : node.nodeValue()));
        return values;
    }
    std::string Value(const char16_t* xpath) const
    {
        const auto values = Values(xpath);
        return values.empty() ? "<none>" : values.front();
    }
    XmlDocument document;
};

using Strings = std::vector<std::string>;

// Fixture shared by the writer tests: faces are registered before each test, and every paper is
// saved into a temporary folder.
class PrintFileWriter : public ::testing::Test {
protected:
    void SetUp() override { RegisterPaperFaces(); }
    // Save records a failed write through EXPECT_TRUE but still returns the path, so the test goes
    // on and its later checks fail with their own messages.
    std::string Save(CEditPrint& root, const char* name = "paper.xml")
    {
        const std::string path = folder.File(name);
        EXPECT_TRUE(SavePrintFile(&root, path));
        return path;
    }
    TempFolder folder;
};

// Every one of the six page masters gets the same portrait A4 geometry. A margin given as 1000
// comes out as "10mm", so SetMargins takes hundredths of a millimetre. A horizontal paper writes
// neither a writing-mode on the masters nor a field-sequence on the root.
TEST_F(PrintFileWriter, HorizontalGeometryInWholeMillimetres)
{
    CEditPrint root;
    root.SetMargins(1050, 1000, 1000, 1000);
    AddQuestion(root, 1, 0, u"問");
    SavedFile file(Save(root));
    EXPECT_EQ(file.Values(u"//fo:simple-page-master/@page-width"), Strings(6, "210mm"));
    EXPECT_EQ(file.Values(u"//fo:simple-page-master/@page-height"), Strings(6, "297mm"));
    EXPECT_EQ(file.Values(u"//fo:simple-page-master/@margin-left"), Strings(6, "10mm"));
    EXPECT_EQ(file.Values(u"//fo:simple-page-master/@margin-bottom"), Strings(6, "10mm"));
    EXPECT_EQ(file.Values(u"//fo:region-body/@column-count"), Strings(6, "1"));
    EXPECT_EQ(file.Values(u"//fo:simple-page-master/@writing-mode"), Strings());
    EXPECT_EQ(file.Values(u"/print/@field-sequence"), Strings());
}

// A vertical paper is written turned: width and height swap to 297mm by 210mm and every master
// gets writing-mode tb-rl. The column count 3 comes from m_geometry, and the field-sequence "2"
// from m_partLayoutMode. The margins trace where each argument lands: 3000 becomes margin-bottom,
// 1500 margin-left, 2000 margin-top and 2500 margin-right.
TEST_F(PrintFileWriter, VerticalGeometryIsWrittenTurned)
{
    CEditPrint root;
    root.m_vertical = 1;
    root.m_geometry.columnCount = 3;
    root.m_partLayoutMode = 2;
    root.SetMargins(3000, 1500, 2000, 2500);
    AddQuestion(root, 1, 0, u"問");
    SavedFile file(Save(root));
    EXPECT_EQ(file.Values(u"//fo:simple-page-master/@page-width"), Strings(6, "297mm"));
    EXPECT_EQ(file.Values(u"//fo:simple-page-master/@page-height"), Strings(6, "210mm"));
    EXPECT_EQ(file.Value(u"//fo:simple-page-master/@margin-left"), "15mm");
    EXPECT_EQ(file.Value(u"//fo:simple-page-master/@margin-top"), "20mm");
    EXPECT_EQ(file.Value(u"//fo:simple-page-master/@margin-right"), "25mm");
    EXPECT_EQ(file.Value(u"//fo:simple-page-master/@margin-bottom"), "30mm");
    EXPECT_EQ(file.Values(u"//fo:simple-page-master/@writing-mode"), Strings(6, "tb-rl"));
    EXPECT_EQ(file.Values(u"//fo:region-body/@column-count"), Strings(6, "3"));
    EXPECT_EQ(file.Value(u"/print/@field-sequence"), "2");
}

// The four questions give two dmon elements. Only the second has sub-questions, so dmon[1] holds
// no smon and dmon[2] holds two. The text "b" of sub-question 2 lands in its first sp. Only the
// first 16 characters of MondaiID are compared. With no name-field page, the single master
// reference is BodyPage.
TEST_F(PrintFileWriter, QuestionBankDataAndDataPart)
{
    CEditPrint root;
    root.m_searchProgId = u"QB";
    AddQuestion(root, 1, 0, u"一");
    AddQuestion(root, 2, 0, u"二");
    AddQuestion(root, 2, 1, u"a");
    AddQuestion(root, 2, 2, u"b");
    root.FindPart(1, 1)->m_mondaiInfo.SetCodes({998, 0, 0, 0, 0, 0});
    root.FindPart(1, 1)->m_mondaiInfo.SetNumbers(12, 0, 1);
    SavedFile file(Save(root));
    EXPECT_EQ(file.Value(u"/print/SearchProgID"), "QB");
    EXPECT_EQ(file.Value(u"/print/MondaiID").substr(0, 16), "0000001200000,1,");
    EXPECT_EQ(file.Values(u"/print/dmon").size(), 2u);
    EXPECT_EQ(file.Values(u"/print/dmon[2]/smon").size(), 2u);
    EXPECT_EQ(file.Values(u"/print/dmon[2]/smon[2]/*").size(), 4u);
    EXPECT_EQ(file.Values(u"/print/dmon[1]/smon").size(), 0u);
    EXPECT_EQ(file.Value(u"/print/dmon[2]/smon[2]/dai/sp[1]"), "b");
    EXPECT_EQ(file.Values(u"//xsl:template/@match").size(), 17u);
    EXPECT_EQ(file.Values(u"//fo:flow/xsl:apply-templates").size(), 16u);
    EXPECT_EQ(file.Values(u"//fo:single-page-master-reference/@master-reference"), Strings{"BodyPage"});
}

// Text boxes are numbered in their order on the paper, gai0011 then gai0012, while the answer page
// has its own numbering, kaipage0011. The answer page sits directly in the flow and forces a page
// break after itself. The flow then applies the template of the second box, whose value-of reads
// that box's sp[1] in the data.
TEST_F(PrintFileWriter, TextBoxesAndAnswerPagesAreNumberedAcrossThePaper)
{
    CEditPrint root;
    AddPart<CEditGai>(root, 0, 0, PART_NONE, u"箱一");
    AddQuestion(root, 1, 0, u"問");
    auto page = std::make_unique<CEditKaiPage>();
    page->Fill();
    root.AppendChild(page.release());
    AddPart<CEditGai>(root, 0, 0, PART_NONE, u"箱二");
    SavedFile file(Save(root));
    EXPECT_EQ(file.Values(u"//xsl:template/fo:block-container/@id"), (Strings{"gai0011", "gai0012"}));
    EXPECT_EQ(file.Value(u"//fo:flow/fo:block-container/@id"), "kaipage0011");
    EXPECT_EQ(file.Value(u"//fo:flow/fo:block-container/@break-after"), "page");
    EXPECT_EQ(file.Value(u"//fo:flow/fo:block-container/following-sibling::xsl:apply-templates/@select"), "/print/gai[2]");
    EXPECT_EQ(file.Value(u"//xsl:template[@match='/print/gai[2]']//xsl:value-of/@select"), "sp[1]");
    EXPECT_EQ(file.Value(u"/print/gai[2]/sp"), "箱二");
}

TEST_F(PrintFileWriter, NameFieldPagesTemplateAndData)
{
    CEditPrint root;
    AddQuestion(root, 1, 0, u"問");
    // Flagging page 1 switches the master reference from BodyPage to KimeiBodyPage.
    ASSERT_TRUE(root.SetPageFlagged(1, true));
    // The layer holds an empty name field, while the template holds the text. The read-back text
    // "名" therefore shows that what is saved comes from the template set just below.
    root.GetNameFieldLayer()->AppendChild(new CEditKimeiran());
    auto nameField = std::make_unique<CEditKimeiran>();
    nameField->AppendChild(new CEditChar(u'名'));
    nameField->AppendChild(new CEditCR());
    root.SetNameFieldTemplate(std::move(nameField));
    const std::string path = Save(root);
    SavedFile file(path);
    EXPECT_EQ(file.Values(u"//fo:single-page-master-reference/@master-reference"), Strings{"KimeiBodyPage"});
    EXPECT_EQ(file.Value(u"/print/kim/sp"), "名");
    // The name-field data under /print/kim is drawn through static content in kimei-region, not
    // through the body flow.
    EXPECT_EQ(file.Value(u"//fo:static-content[@flow-name='kimei-region']/xsl:apply-templates/@select"), "/print/kim");
    EXPECT_EQ(file.Value(u"//xsl:template[@match='/print/kim']//xsl:value-of/@select"), "sp[1]");
    CEditPrint again;
    ASSERT_TRUE(LoadXmlFile(&again, path));
    ASSERT_EQ(again.GetNameFieldLayer()->GetChildCount(), 1);
    CStringW text;
    again.GetNameFieldLayer()->GetChildAt(0)->GetSubtreeText(text);
    // After reading back, the name-field layer has exactly one node, and its text gains the CR LF
    // line break.
    EXPECT_EQ(Narrow(text), "名\r\n");
}

// The file must start with the little-endian byte order mark FF FE followed by "<?xml" in
// UTF-16LE, two bytes per character. Its declaration must also name UTF-16.
TEST_F(PrintFileWriter, SavedAsUtf16WithByteOrderMark)
{
    CEditPrint root;
    AddQuestion(root, 1, 0, u"問");
    const std::string bytes = ReadBytes(Save(root));
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(bytes.substr(0, 12), std::string("\xFF\xFE<\0?\0x\0m\0l\0", 12));
    EXPECT_NE(bytes.find(std::string("U\0T\0F\0-\0" "1\0" "6\0", 12)), std::string::npos);
}

// Saving a paper without any part must fail, leave the earlier file byte for byte, and report a
// message. It must also leave no other regular file in the folder.
TEST_F(PrintFileWriter, AFailedSaveKeepsThePreviousFile)
{
    CEditPrint root;
    AddQuestion(root, 1, 0, u"問");
    const std::string path = Save(root);
    const std::string before = ReadBytes(path);
    CEditPrint empty;  // no part at all: nothing can be written
    MessageRecorder messages;
    EXPECT_FALSE(SavePrintFile(&empty, path));
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_FALSE(messages.messages.empty());
    size_t files = 0;  // the paper's lock file aside, which stays beside it
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        files += entry.is_regular_file() && entry.path().filename().string().rfind(".~lock-", 0) != 0 ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

TEST_F(PrintFileWriter, APaperHoldingAControlCharacterIsNotSavedAndTheFileIsKept)
{
    CEditPrint root;
    AddQuestion(root, 1, 0, u"問");
    const std::string path = Save(root);
    const std::string before = ReadBytes(path);
    // The first child of the first part, which is the character "問" of the question.
    CEditNode* character = root.GetEditChild(0)->GetEditChild(0);
    // A control character inside a face name ("A\x01") and a face name that is only one ("\x1F")
    // each make the save fail. Each attempt keeps the file and reports exactly one message.
    for (const char* face : {"A\x01", "\x1F"}) {
        CopyFaceName(character->m_lf.Edit()->lfFaceName, face);
        MessageRecorder messages;
        EXPECT_FALSE(SavePrintFile(&root, path)) << face;
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_EQ(messages.messages.size(), 1u);
    }
    // The face is put back to a plain name first, so the last failure is caused by the control
    // character in the text alone.
    CopyFaceName(character->m_lf.Edit()->lfFaceName, "Arial");
    character->SetText(u"\x01");
    EXPECT_FALSE(SavePrintFile(&root, path));
    EXPECT_EQ(ReadBytes(path), before);
}

// A character standing directly under the root, or under a table beside its cells, has no place
// in the print file: the save fails, names it, and the file on disk stays as it was.
TEST_F(PrintFileWriter, ANodeWithoutItsPlaceFailsTheSaveAndIsNamed)
{
    // Each case names itself for SCOPED_TRACE, breaks a freshly saved paper in one way, and gives
    // the exact reason expected after the common message prefix, the path and a blank line.
    const struct {
        const char* what;
        std::function<void(CEditPrint&)> misplace;
        std::u16string told;
    } cases[] = {
        {"a character under the root",
         [](CEditPrint& root) { root.InsertChildAt(1, new CEditChar(u'あ')); },
         u"問題の外にある文字「あ」（種類 0x01001001）を保存できません。"},
        {"a character under a table",
         [](CEditPrint& root) {
             auto* table = new CEditTable();
             // Create(1, 2, 0) makes a table with two cells. Inserting at index 1 below puts the
             // character between them, outside any cell.
             table->Create(1, 2, 0);
             root.GetEditChild(0)->InsertChildAt(0, table);
             table->InsertChildAt(1, new CEditChar(u'々'));
         },
         u"表のセルの外にある文字「々」（種類 0x01001001）を保存できません。"},
        {"a table with a cell too few",
         [](CEditPrint& root) {
             auto* table = new CEditTable();
             table->Create(1, 2, 0);
             root.GetEditChild(0)->InsertChildAt(0, table);
             // After Detach the test owns the cell and deletes it. The table is left with one cell
             // where its one row and two columns call for two.
             CEditNode* cell = table->GetEditChild(1);
             cell->Detach();
             delete cell;
         },
         u"表の行と列の数がセルの数と合わないため、表（種類 0x00001007）を保存できません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CEditPrint root;
        AddQuestion(root, 1, 0, u"問");
        const std::string path = Save(root);
        const std::string before = ReadBytes(path);
        c.misplace(root);
        MessageRecorder messages;
        EXPECT_FALSE(SavePrintFile(&root, path));
        EXPECT_EQ(ReadBytes(path), before);
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(Utf8ToUtf16(messages.messages[0]), u"印刷ファイルを保存できませんでした: " + Utf8ToUtf16(path) + u"\n\n" + c.told);
    }
}

// Saves that lost or changed data as the format was first laid down.
TEST_F(PrintFileWriter, APaperWithoutMajorQuestionIsSaved)
{
    // A paper holding only a text box and no major question still saves, and reads back as that
    // single gai node.
    CEditPrint root;
    AddPart<CEditGai>(root, 0, 0, PART_NONE, u"注意");
    const std::string path = Save(root);
    CEditPrint again;
    ASSERT_TRUE(LoadXmlFile(&again, path));
    ASSERT_EQ(again.GetChildCount(), 1);
    EXPECT_TRUE(again.GetEditChild(0)->IsKind(EditKind::kGai));
}

TEST_F(PrintFileWriter, CharactersAfterTheLastLineBreakAreWritten)
{
    CEditPrint root;
    // closeLine false leaves the part without a final line break. The characters must still be
    // written, and on reading back they gain a CR LF.
    AddPart(root, 1, 0, PART_QUESTION, u"終わり", false);
    const std::string path = Save(root);
    EXPECT_EQ(SavedFile(path).Value(u"/print/dmon/mon/dai/sp"), "終わり");
    CEditPrint again;
    ASSERT_TRUE(LoadXmlFile(&again, path));
    CStringW text;
    again.GetEditChild(0)->GetSubtreeText(text);
    EXPECT_EQ(Narrow(text), "終わり\r\n");
}

TEST_F(PrintFileWriter, BlankRunsAndMarkupCharactersComeBack)
{
    CEditPrint root;
    // The part starts with two blanks; then "a<b>&c" follows and the line break is added last.
    CEditSentence* part = AddPart(root, 1, 0, PART_QUESTION, u"  ", false);
    for (const char16_t c : std::u16string_view(u"a<b>&c"))
        part->AppendChild(new CEditChar(c));
    // Child 2 is the "a", made bold. This splits the line into three runs: the blanks, "a", and
    // "<b>&c".
    part->GetEditChild(2)->m_lf.Edit()->lfWeight = 700;
    part->AppendChild(new CEditCR());
    const std::string path = Save(root);
    SavedFile file(path);
    // Only the blank run carries xml:space="preserve". The markup characters of the third run come
    // back as plain text, not as elements.
    EXPECT_EQ(file.Values(u"/print/dmon/mon/dai/sp/@xml:space"), Strings{"preserve"});
    EXPECT_EQ(file.Value(u"/print/dmon/mon/dai/sp[3]"), "<b>&c");
    CEditPrint again;
    ASSERT_TRUE(LoadXmlFile(&again, path));
    CStringW text;
    again.GetEditChild(0)->GetSubtreeText(text);
    EXPECT_EQ(Narrow(text), "  a<b>&c\r\n");
}

// Two points labels with their values 20 and 30 are inserted before the part's closing line break.
// Reading back must give each label its own value, in order.
TEST_F(PrintFileWriter, TwoPointsLabelsKeepTheirOwnValues)
{
    CEditPrint root;
    CEditSentence* part = AddPart(root, 1, 0, PART_QUESTION, u"");
    for (const int points : {20, 30}) {
        auto label = std::make_unique<CEditHaiten>();
        label->m_info.style = 1;
        label->m_info.p3 = points;
        label->m_info.visibility = 1;
        part->InsertChildAt(part->GetChildCount() - 1, label.release());
    }
    CEditPrint again;
    ASSERT_TRUE(LoadXmlFile(&again, Save(root)));
    std::vector<int> values;
    for (int i = 0; i < again.GetEditChild(0)->GetChildCount(); ++i)
        if (auto* label = dynamic_cast<CEditHaiten*>(again.GetEditChild(0)->GetEditChild(i)))
            values.push_back(label->m_info.p3);
    EXPECT_EQ(values, (std::vector<int>{20, 30}));
}

TEST_F(PrintFileWriter, AThickRunFrameReadsBackThick)
{
    CEditPrint root;
    CEditSentence* part = AddPart(root, 1, 0, PART_QUESTION, u"枠");
    // Border style 1 with width 3 is written as border-width "thick". The reader must map "thick"
    // back to width 3.
    part->GetEditChild(0)->EditBorderRecord()->m_borderStyle = 1;
    part->GetEditChild(0)->EditBorderRecord()->m_borderWidth = 3;
    const std::string path = Save(root);
    EXPECT_EQ(SavedFile(path).Value(u"//fo:inline/@border-width"), "thick");
    CEditPrint again;
    ASSERT_TRUE(LoadXmlFile(&again, path));
    EXPECT_EQ(again.GetEditChild(0)->GetEditChild(0)->BorderRecord().m_borderStyle, 1);
    EXPECT_EQ(again.GetEditChild(0)->GetEditChild(0)->BorderRecord().m_borderWidth, 3);
}

// Line spacing 70 is saved, read, saved again and read again. The second round trip must return
// the same value as the first, and that value may differ from 70 by at most 2.
TEST_F(PrintFileWriter, LineSpacingStopsDriftingAfterOneSave)
{
    CEditPrint root;
    root.m_lineSpacing = 70;
    AddQuestion(root, 1, 0, u"行");
    CEditPrint once;
    ASSERT_TRUE(LoadXmlFile(&once, Save(root, "once.xml")));
    CEditPrint twice;
    ASSERT_TRUE(LoadXmlFile(&twice, Save(once, "twice.xml")));
    EXPECT_EQ(once.m_lineSpacing, twice.m_lineSpacing);
    EXPECT_NEAR(once.m_lineSpacing, 70, 2);
}

// The converter's own shapes: empty lines, runs, labels.
TEST(EditToFo, LinesRunsAndLabels)
{
    // BuildXmlTree turns a part into one child of the container per line. Faces are registered
    // here because this test has no fixture.
    RegisterPaperFaces();
    CEditSentence part;
    part.AppendChild(new CEditCR());  // an empty line
    part.AppendChild(new CEditChar(u'a'));
    auto* bold = new CEditChar(u'b');
    bold->m_lf.Edit()->lfWeight = 700;
    // Bold is set both in the LOGFONT weight and in the font record.
    bold->EditFontRecord()->m_fontWeight = 700;
    part.AppendChild(bold);
    part.AppendChild(new CEditChar(u'c'));
    auto* nothing = new CEditHaiten();
    // A points label with only p2 set, which the converter writes as nothing.
    nothing->m_info.p2 = 5;
    part.AppendChild(nothing);
    part.AppendChild(new CEditCR());
    CFoBlockContainer container;
    XML_BUILD_CONTEXT context;
    BuildXmlTree(&part, &container, &context);
    ASSERT_EQ(container.GetChildCount(), 2);
    CQNXMLNode* empty = container.GetChildAt(0);
    // The empty line still yields one child, with empty text and a blank count of 0.
    ASSERT_EQ(empty->GetChildCount(), 1);
    EXPECT_TRUE(empty->GetChildAt(0)->GetText().IsEmpty());
    EXPECT_EQ(empty->GetChildAt(0)->GetBlank(), 0);
    CQNXMLNode* line = container.GetChildAt(1);
    // a, b, and c closed by the line break: a points label with nothing to write leaves no trace,
    // as the paper read back without it has none.
    ASSERT_EQ(line->GetChildCount(), 3);
    EXPECT_EQ(Narrow(line->GetChildAt(2)->GetText()), "c");
    EXPECT_EQ(Narrow(line->GetChildAt(1)->GetText()), "b");
    // The middle child is the bold "b" as an inline run carrying weight 700 from the font record.
    EXPECT_EQ(dynamic_cast<CFoInline*>(line->GetChildAt(1))->m_fontWeight, 700);
}

}  // namespace

#include "math/formula.h"
#include "math/math_char.h"
#include "nodes/edit_table.h"
#include "nodes/kanbun_cell.h"
#include "nodes/ruby.h"
#include "tests/nodes/allocation_failure.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// Under AddressSanitizer these macros switch LeakSanitizer off around the read in the memory test.
// In other builds they expand to nothing.
#define QN_IGNORE_LEAKS_BEGIN() __lsan_disable()
#define QN_IGNORE_LEAKS_END() __lsan_enable()
#else
#define QN_IGNORE_LEAKS_BEGIN()
#define QN_IGNORE_LEAKS_END()
#endif

namespace {

// A question with a kanbun cell, a ruby pair, a table and a formula.
void AddInlineObjectsQuestion(CEditPrint& root)
{
    // The question line is left open so that the kanbun cell, the ruby, the 2 by 2 table and the
    // formula follow "問" on the same line. The line is closed after them, and empty parts of the
    // other kinds are added as in AddQuestion.
    CEditSentence* question = AddPart(root, 1, 0, PART_QUESTION, u"問", false);
    auto* kan = new CEditKan();
    kan->BuildFromText(u"学", 0, nullptr);
    question->AppendChild(kan);
    auto* ruby = new CEditRuby();
    ruby->AppendChild(new CEditRubyBase());
    ruby->AppendChild(new CEditRubyText());
    // Child 0 of the ruby is its base and child 1 its text, in the order appended just above.
    ruby->GetChildAt(0)->AppendChild(new CEditChar(u'字'));
    ruby->GetChildAt(1)->AppendChild(new CEditChar(u'じ'));
    question->AppendChild(ruby);
    auto* table = new CEditTable();
    table->Create(2, 2);
    question->AppendChild(table);
    auto* formula = new CEditMath();
    formula->AppendChild(new CEditMathChar(CStringW(u"x")));
    formula->AppendChild(new CEditMathCR());
    question->AppendChild(formula);
    question->AppendChild(new CEditCR());
    for (int kind = PART_ANSWER_FIELD; kind <= PART_EXPLANATION; ++kind)
        AddPart(root, 1, 0, kind, u"");
}

// Memory running out at any step of a save fails the save, shows why, and leaves the file of
// the save before byte for byte: no table, kanbun cell, formula or template part is silently
// dropped.
TEST_F(PrintFileWriter, RunningOutOfMemoryAnywhereFailsTheSaveAndKeepsTheFile)
{
    CEditPrint root;
    AddInlineObjectsQuestion(root);
    const std::string path = Save(root);
    const std::string before = ReadBytes(path);
    // Searching for "table" and "math" as UTF-16LE bytes confirms that the good save wrote both
    // objects, so an unchanged file really still holds them.
    ASSERT_NE(before.find(std::string("t\0a\0b\0l\0e\0", 10)), std::string::npos);
    ASSERT_NE(before.find(std::string("m\0a\0t\0h\0", 8)), std::string::npos);

    bool completed = false;
    // Each step arms the allocator to fail at a later allocation, one step further each time. The
    // loop ends at the first save during which no allocation failed, and that save must succeed.
    // The cap of 200000 steps stops the loop if that never happens.
    for (long step = 0; step < 200000 && !completed; ++step) {
        MessageRecorder messages;
        allocation::FailAfter(step);
        const bool saved = SavePrintFile(&root, path);
        const bool failed = allocation::Failed();
        // The allocator is disarmed before any check, so the test's own comparisons and messages
        // allocate normally.
        allocation::Disarm();
        if (!failed) {
            EXPECT_TRUE(saved);
            completed = true;
            continue;
        }
        // Every save that met a failed allocation must report failure, leave the file unchanged
        // and show a message.
        ASSERT_FALSE(saved) << "allocation " << step << " failed and the save still succeeded";
        ASSERT_EQ(ReadBytes(path), before) << "allocation " << step;
        ASSERT_FALSE(messages.messages.empty()) << "allocation " << step;
    }
    EXPECT_TRUE(completed);
    // The completed save wrote the same paper, so the file still matches the first save.
    EXPECT_EQ(ReadBytes(path), before);
}

// Memory running out at any step of a read fails the read: a paper that lost its kanbun cell,
// table, ruby or formula on the way is never handed over as read.
TEST_F(PrintFileWriter, RunningOutOfMemoryAnywhereFailsTheRead)
{
    CEditPrint paper;
    AddInlineObjectsQuestion(paper);
    const std::string path = Save(paper);
    bool completed = false;
    for (long step = 0; step < 200000 && !completed; ++step) {
        // A fresh paper each step, so a read broken off partway leaves nothing behind for the next
        // step.
        CEditPrint root;
        // libxml2's parser and XSLT keep what they hold when an allocation fails under them;
        // this test is about the outcome of the read, not those blocks.
        QN_IGNORE_LEAKS_BEGIN();
        allocation::FailAfter(step);
        const bool read = LoadXmlFile(&root, path);
        const bool failed = allocation::Failed();
        allocation::Disarm();
        QN_IGNORE_LEAKS_END();
        // A read that met a failed allocation must fail. The loop ends only at a read with no
        // failed allocation, and that read must succeed.
        if (failed)
            ASSERT_FALSE(read) << "allocation " << step << " failed and the read still succeeded";
        else
            completed = read;
    }
    EXPECT_TRUE(completed);
}

}  // namespace
