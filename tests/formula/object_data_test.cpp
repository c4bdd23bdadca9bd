// The formula object's data: the fragment a formula is stored as, read back from bytes written
// from the format, with the sizes, ids and bad input the reader meets.
#include "tests/formula/formula_fixture.h"

#include "platform/codepage.h"
#include "platform/xml.h"

#include <memory>

using namespace formulatest;

namespace {

// Pads a fragment with white space after its root element to a multiple of ten bytes, so that
// the last ten-byte read comes back empty.
std::string PaddedToTens(std::string text)
{
    // For example, a 37-byte fragment gets three spaces and becomes 40 long; a fragment that is
    // already a multiple of ten comes back unchanged.
    while (text.size() % 10 != 0)
        text += ' ';
    return text;
}

std::string Nested(int depth)
{
    // Opens depth inline containers and closes them in reverse order, so Nested(5000) is
    // well-formed but 5000 levels deep; the table expects one parse error and an empty formula for
    // it.
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<fo:inline-container>";
        close += "</fo:inline-container>";
    }
    return Fragment("", "<fo:block>" + open + close + "</fo:block>");
}

struct LOAD_CASE {
    const char* name;
    std::string bytes;
    std::string children;  // the root's children after the load
    // Set to 1 where the loaded data fixed the size, through width and height or through an id;
    // storedWidth and storedHeight are in hundredths of a millimetre, 30mm being 3000, and 5000 is
    // what a load without a size leaves.
    int sizeStored;
    int storedWidth;
    int storedHeight;
    size_t messages;  // parse errors shown
};

std::vector<LOAD_CASE> LoadCases()
{
    const std::string empty = Fragment("", EmptyFormulaBlock());
    // Padded, so this case also checks a read whose last ten-byte chunk is empty; its 30mm by 10mm
    // come back as 3000 by 1000.
    const std::string sized = PaddedToTens(Fragment(" width=\"30mm\" height=\"10mm\"", EmptyFormulaBlock()));
    // Each entity repeats the one before it ten times, so h would grow from a's 20 characters to
    // 200,000,000; the case expects one parse error and an empty formula instead.
    const std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaa\">"
                             "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                             "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                             "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
                             "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
                             "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\"><fo:block-container><fo:block>"
                             "<fo:inline>&h;</fo:inline></fo:block></fo:block-container></fo:root>";
    // Unusable input mostly gives the empty formula "math cr" at the default 5000 by 5000, with a
    // parse message only for the truncated, entity and nesting cases; a root without a block
    // container gives no children at all, bytes before the markup are skipped, and an external
    // graphic drops out between its neighbours.
    return {
        {"EmptyFormula", empty, "math cr", 0, 5000, 5000, 0},
        {"LeadingGarbageSkipped", "\xEF\xBB\xBFjunk\x01" + empty, "math cr", 0, 5000, 5000, 0},
        {"SizeInMillimetresAtMultipleOfTen", sized, "math cr", 1, 3000, 1000, 0},
        {"ConvertedWithoutSize", Fragment(" id=\"pre-converted-1\"", EmptyFormulaBlock()), "math cr", 1, 5000, 5000, 0},
        {"NoBlockContainer", RootStart() + "</fo:root>", "", 0, 5000, 5000, 0},
        {"NoAngleBracketGivesEmptyFormula", "no markup at all", "math cr", 0, 5000, 5000, 0},
        {"EmptyDataGivesEmptyFormula", "", "math cr", 0, 5000, 5000, 0},
        {"TruncatedXml", empty.substr(0, empty.size() / 2), "math cr", 0, 5000, 5000, 1},
        {"RootOtherThanFoRoot", "<?xml version=\"1.0\"?><html><body/></html>", "math cr", 0, 5000, 5000, 0},
        {"InvalidCp932KeptAsCharacters",
         Fragment("", "<fo:block><fo:inline>\x81\x20\x85</fo:inline></fo:block>"), "char char char cr", 0, 5000, 5000, 0},
        {"EntityBomb", bomb, "math cr", 0, 5000, 5000, 1},
        {"DeepNesting", Nested(5000), "math cr", 0, 5000, 5000, 1},
        {"FlowBlockContainers",
         RootStart() + "<fo:flow><fo:block-container id=\"gai0011\"><fo:block><fo:inline>a</fo:inline></fo:block>"
                       "</fo:block-container><fo:block-container><fo:block><fo:inline>b</fo:inline></fo:block>"
                       "</fo:block-container><fo:block-container id=\"kaipage0011\" break-after=\"page\"/>"
                       "</fo:flow></fo:root>",
         "gai sentence kaipage", 0, 5000, 5000, 0},
        {"ExternalGraphicSkipped",
         Fragment("", "<fo:block><fo:inline>a</fo:inline><fo:external-graphic src=\"x-01.png\" width=\"10mm\" "
                      "height=\"10mm\"/><fo:inline>b</fo:inline></fo:block>"),
         "char char cr", 0, 5000, 5000, 0},
    };
}

// Runs BuildsTheFormula once for each LOAD_CASE, using the document fixture's Load and its
// messages.
class LoadCase : public FormulaDocumentTest, public ::testing::WithParamInterface<LOAD_CASE> {};

}  // namespace

TEST_F(FormulaDocumentTest, NewFormulaStoresTheEmptyFragment)
{
    CVumatDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    EXPECT_EQ(Children(document.GetRoot()), "math cr");
    EXPECT_EQ(Stored(document), Fragment("", EmptyFormulaBlock()));
    EXPECT_EQ(document.GetRoot()->m_vertical, 0) << "a root made empty clears its first flag";
}

TEST_F(FormulaDocumentTest, EmptyFormulaRoundTrips)
{
    CVumatDoc document;
    const std::string fixture = Fragment("", EmptyFormulaBlock());
    Load(document, fixture);
    ASSERT_EQ(Children(document.GetRoot()), "math cr");
    EXPECT_EQ(document.GetRoot()->GetEditChild(0)->GetChildCount(), 1) << "the formula holds its slot end only";
    EXPECT_EQ(document.GetRoot()->m_vertical, 1) << "a loaded root keeps its first flag";
    EXPECT_EQ(Stored(document), fixture);
}

TEST_P(LoadCase, BuildsTheFormula)
{
    const LOAD_CASE& c = GetParam();
    CVumatDoc document;
    Load(document, c.bytes);
    ASSERT_NE(document.GetRoot(), nullptr) << "the document always has a root";
    EXPECT_EQ(Children(document.GetRoot()), c.children);
    EXPECT_EQ(document.m_sizeStored, c.sizeStored);
    EXPECT_EQ(document.m_storedWidth, c.storedWidth);
    EXPECT_EQ(document.m_storedHeight, c.storedHeight);
    EXPECT_EQ(messages.size(), c.messages);
    if (!messages.empty()) {
        // rfind from position 0 matches only at the start, so this checks the first message's
        // prefix; any later messages go unchecked.
        EXPECT_EQ(messages[0].rfind(u"XML Parsing Error: Code=0x", 0), 0u);
    }
}

// Each case's name becomes its test name, so the names must stay unique and usable as test names.
INSTANTIATE_TEST_SUITE_P(Data, LoadCase, ::testing::ValuesIn(LoadCases()),
                         [](const ::testing::TestParamInfo<LOAD_CASE>& info) { return std::string(info.param.name); });

TEST_F(FormulaDocumentTest, StoredSizeIsWrittenInWholeMillimetres)
{
    CVumatDoc document;
    Load(document, Fragment(" width=\"30mm\" height=\"10mm\"", EmptyFormulaBlock()));
    EXPECT_EQ(Stored(document), Fragment(" width=\"30mm\" height=\"10mm\"", EmptyFormulaBlock()))
        << "no \"converted\" id on a block container the formula editor writes";
    // Sizes are written in whole millimetres by dropping the remainder: 2099 hundredths give 20mm
    // and 650 give 6mm.
    document.m_storedWidth = 2099;
    document.m_storedHeight = 650;
    EXPECT_EQ(Stored(document), Fragment(" width=\"20mm\" height=\"6mm\"", EmptyFormulaBlock()));

    CVumatDoc converted;
    // A "converted" id without a size leaves the 5000 default, which is written back as 50mm with
    // width and height added and the id not kept.
    Load(converted, Fragment(" id=\"converted\"", EmptyFormulaBlock()));
    EXPECT_EQ(Stored(converted), Fragment(" width=\"50mm\" height=\"50mm\"", EmptyFormulaBlock()));
}

TEST_F(FormulaDocumentTest, HiddenAnswersStayHiddenForTheDocument)
{
    CVumatDoc document;
    EXPECT_TRUE(document.RenderOptions().inTextAnswers);
    // The third Fragment argument carries the marker; once a load turns inTextAnswers off, a later
    // load without the marker leaves it off, and storing writes "cyukaiinvisible".
    Load(document, Fragment("", EmptyFormulaBlock(), "page-cyukaiinvisible-2"));
    EXPECT_FALSE(document.RenderOptions().inTextAnswers);
    Load(document, Fragment("", EmptyFormulaBlock()));
    EXPECT_FALSE(document.RenderOptions().inTextAnswers);
    EXPECT_EQ(Stored(document), Fragment("", EmptyFormulaBlock(), "cyukaiinvisible"));
}

TEST_F(FormulaDocumentTest, TwoFontRunsBecomeTwoInlines)
{
    CVumatDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    CEditMathSentence* root = document.GetRoot();
    root->DeleteAllChildren();
    for (const char16_t c : std::u16string(u"abcd")) {
        auto* character = new CEditChar(c);
        // c and d are bold while a and b are not, which gives two runs of font.
        if (c >= u'c')
            character->SetBold(1, nullptr);
        root->AppendChild(character);
    }
    root->AppendChild(new CEditCR());

    const std::string bytes = Stored(document);
    XmlDocument dom;
    // The stored bytes are CP932, so they are widened before parsing; the fo prefix is bound so
    // the XPath query can use it.
    ASSERT_TRUE(dom.loadXML(CStringW(Cp932ToWide(bytes)).View()));
    dom.setProperty(u"SelectionNamespaces", u"xmlns:fo='http://www.w3.org/1999/XSL/Format'");
    const auto runs = dom.selectNodes(u"//fo:block/fo:inline");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text(), u"ab");
    EXPECT_EQ(runs[1].text(), u"cd");
    EXPECT_FALSE(runs[0].getAttribute(u"font-weight").has_value());
    EXPECT_EQ(runs[1].getAttribute(u"font-weight").value_or(u""), u"bold");

    Load(document, bytes);
    // Reading the two inlines back gives four separate character nodes, not one node per run.
    EXPECT_EQ(Children(document.GetRoot()), "char char char char cr");
}

TEST_F(FormulaDocumentTest, CharacterOutsideCp932SurvivesAsReference)
{
    CVumatDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    CEditMathSentence* root = document.GetRoot();
    root->DeleteAllChildren();
    // é is written as the reference &#233;, 233 being 0xE9.
    root->AppendChild(new CEditChar(u'\u00E9'));
    // This character is built from a two-unit UTF-16 string and must come back whole.
    root->AppendChild(new CEditChar(CStringW(u"\U0001D465")));
    root->AppendChild(new CEditCR());

    const std::string bytes = Stored(document);
    EXPECT_NE(bytes.find("&#233;"), std::string::npos) << bytes;
    // The only question mark allowed is the one that opens the XML declaration, so the first of
    // each must sit at the same place.
    EXPECT_EQ(bytes.find('?'), bytes.find("?xml")) << "no character became a question mark";
    Load(document, bytes);
    ASSERT_EQ(Children(document.GetRoot()), "char char cr");
    EXPECT_EQ(document.GetRoot()->GetEditChild(0)->GetText(), CStringW(u"\u00E9"));
    EXPECT_EQ(document.GetRoot()->GetEditChild(1)->GetText(), CStringW(u"\U0001D465"));
}

TEST_F(FormulaDocumentTest, FailedStoreWritesNothing)
{
    CVumatDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    CEditMathSentence* root = document.GetRoot();
    // A U+0001 character at the front makes Serialize throw CArchiveException, and the file stays
    // at length zero, so no partial data is left.
    root->InsertChildAt(0, new CEditChar(u'\u0001'));

    CMemFile file;
    CArchive ar(&file, CArchive::store);
    EXPECT_THROW(document.Serialize(ar), CArchiveException);
    EXPECT_EQ(file.GetLength(), 0u);
}
