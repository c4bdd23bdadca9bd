/*
 * Builds small FO element trees by hand, passes each to ExportMathFo or ExportKanbunFo, and
 * compares the written file, minus its XML declaration, with the exact text expected. The helpers
 * append each new node to its parent and return it, so a tree is built top-down by nesting calls.
 * AddRun and Container set the style fields the expected texts depend on. Export writes to one
 * fixed name per kind in the fixture's temporary folder, so each call replaces the file of the
 * call before it. The cases pin attribute order, unit conversion, id numbering, and which children
 * each element writes or drops.
 */
#include "printfile/fo_fragment.h"

#include "base/element_vocabulary.h"
#include "tests/support/cabinet_bytes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

using cabtest::Bytes;
using cabtest::BytesOf;
using cabtest::ReadFile;
using cabtest::TempDir;

namespace {

// Appends child under parent and returns it with its own static type, so a call can set fields of
// the new node or nest another Add inside it. The parent takes the node through AppendChild; the
// tests never delete these raw pointers themselves.
template <typename T>
T* Add(CQNXMLNode* parent, T* child)
{
    parent->AppendChild(child);
    return child;
}

// Appends a character run with the given face and size. The defaults are the face the expected
// texts spell out and size 370, which is written as 10.5pt. Every other style it sets is at the
// value that writes no attribute: weight 400, white background, no border, no numbering. Fields it
// does not touch, such as m_color and the underline fields, keep what the CFoInline constructor
// gives them.
CFoInline* AddRun(CQNXMLNode* parent, const char16_t* text, const char* face = "\x82\x6c\x82\x72 \x96\xbe\x92\xa9",
               int size = 370)
{
    auto* run = Add(parent, new CFoInline);
    // Zeroing the array first and copying at most one byte less than its size keeps the face
    // terminated, even when the given face would fill the array.
    std::memset(run->m_fontFace, 0, sizeof run->m_fontFace);
    std::strncpy(run->m_fontFace, face, sizeof run->m_fontFace - 1);
    run->m_fontSize = size;
    run->m_fontWidth = 0;
    run->m_fontItalic = 0;
    run->m_fontWeight = 400;
    run->m_backgroundColor = 0xFFFFFF;
    run->m_backgroundPattern = 0;
    run->m_borderStyle = 0;
    run->m_borderWidth = 0;
    run->m_renbanType = 0;
    run->m_renbanForce = 0;
    run->m_renbanFace[0] = '\0';
    run->m_renbanSize = 0;
    run->SetText(text);
    return run;
}

// Appends an inline container of the given id class with no borders and no numbering. In that
// state only its id attribute is written, as the second cell of the kanbun test shows.
CFoInlineContainer* Container(CQNXMLNode* parent, int idClass)
{
    auto* container = Add(parent, new CFoInlineContainer);
    container->m_idClass = idClass;
    container->m_beforeStyle = container->m_beforeWidth = 0;
    container->m_afterStyle = container->m_afterWidth = 0;
    container->m_renbanType = 0;
    container->m_renbanForce = 0;
    container->m_renbanFace[0] = '\0';
    container->m_renbanSize = 0;
    return container;
}

// align selects the block's text-align. These tests bear out 0 as left, 1 as center, 2 as right, 4
// as distribute justification, and 9 as no alignment attribute at all.
CFoBlock* Block(CQNXMLNode* parent, int align = 0)
{
    auto* block = Add(parent, new CFoBlock);
    block->m_textAlign = align;
    return block;
}

// Token nodes are made by CreateXMLNode from a type code rather than by new, and are given their
// text only after being appended.
CQNXMLNode* Token(CQNXMLNode* parent, int code, const char16_t* text)
{
    CQNXMLNode* token = CreateXMLNode(code);
    parent->AppendChild(token);
    token->SetText(text);
    return token;
}

// The file's text after its declaration and the line break that follows it.
std::string Body(const Bytes& file)
{
    const std::string text(file.begin(), file.end());
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"Shift-JIS\"?>\n";
    // EXPECT rather than ASSERT: a wrong declaration is reported, and the rest of the body is
    // still compared.
    EXPECT_EQ(text.substr(0, declaration.size()), declaration);
    // std::min keeps substr in range when the file is shorter than the declaration; substr would
    // throw there, and the body comes out empty instead.
    std::string body = text.substr(std::min(text.size(), declaration.size()));
    // Only one trailing newline is removed, so every expected string ends at the closing root tag.
    if (!body.empty() && body.back() == '\n')
        body.pop_back();
    return body;
}

std::string Export(bool formula, CFoBlockContainer* container, const TempDir& dir, bool answersVisible = true)
{
    // The formula export gets .qni and the kanbun export .qnh. The name is the same each time, so
    // every export in a test overwrites the one before it.
    const std::string path = dir.File(formula ? "fragment.qni" : "fragment.qnh");
    // answersVisible only reaches the formula export; ExportKanbunFo takes no such flag.
    EXPECT_TRUE(formula ? ExportMathFo(container, path.c_str(), answersVisible)
                        : ExportKanbunFo(container, path.c_str()));
    return Body(ReadFile(path));
}

// Every expected text starts with this root tag. The hidden-answers case rebuilds it with an id
// inserted before its closing bracket.
const std::string kRootOpen = "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\" version=\"1.0\">";

class FoFragmentTest : public ::testing::Test {
protected:
    TempDir dir;
};

}  // namespace

// A formula in a line of text, as the word-processor export wraps it, beside a run holding "<"
// and a character that code page 932 lacks: the run is written as text with a character
// reference, since no CDATA section could hold that character.
TEST_F(FoFragmentTest, FormulaFragmentMatchesTheHandWrittenFile)
{
    CFoBlockContainer container;
    CFoBlock* line = Block(&container);
    // The formula sits in an instream-foreign-object under the line block. Its token nodes are
    // written with Times New Roman at 10.5pt, although no face or size is set on them here.
    auto* object = Add(line, new CFoInstreamForeignObject);
    CQNXMLNode* math = Add(object, CreateXMLNode(XEC_MATH));
    CQNXMLNode* row = Add(math, CreateXMLNode(XEC_MROW));
    Token(row, XEC_MI, u"x");
    // A lone < in a formula token goes into a CDATA section, while the same character in a text
    // run is escaped as &lt;.
    Token(row, XEC_MO, u"<");
    Token(row, XEC_MN, u"1");
    CFoInline* run = AddRun(line, u"a<é");
    // Colours are stored with red in the low byte, so 0x0000FF is written as the name Red.
    // Underline style 1 with width 3 writes style solid and width thick after text-decoration.
    run->m_color = 0x0000FF;
    run->m_underlineStyle = 1;
    run->m_underlineWidth = 3;

    const std::string expected =
        kRootOpen +
        "<fo:block-container><fo:block text-align=\"left\"><fo:instream-foreign-object><math><mrow>"
        "<mi mathfamily=\"Times New Roman\" mathsize=\"10.5pt\">x</mi>"
        "<mo mathfamily=\"Times New Roman\" mathsize=\"10.5pt\"><![CDATA[<]]></mo>"
        "<mn mathfamily=\"Times New Roman\" mathsize=\"10.5pt\">1</mn></mrow></math></fo:instream-foreign-object>"
        "<fo:inline font-family=\"\x82\x6c\x82\x72 \x96\xbe\x92\xa9\" font-size=\"10.5pt\" "
        "text-decoration=\"underline\" text-underline-style=\"solid\" text-underline-width=\"thick\" "
        "color=\"Red\">a&lt;&#233;</fo:inline></fo:block></fo:block-container></fo:root>";
    EXPECT_EQ(Export(true, &container, dir), expected);

    // The kanbun variant of the same tree leaves the formula out without a trace.
    const size_t formulaStart = expected.find("<fo:instream-foreign-object>");
    const size_t formulaEnd = expected.find("<fo:inline ");
    std::string kanbun = expected;
    kanbun.erase(formulaStart, formulaEnd - formulaStart);
    EXPECT_EQ(Export(false, &container, dir), kanbun);

    // With in-text answers hidden only the formula fragment's root carries the id.
    EXPECT_EQ(Export(true, &container, dir, false).substr(0, kRootOpen.size() + 21),
              kRootOpen.substr(0, kRootOpen.size() - 1) + " id=\"cyukaiinvisible\">");
    // A kanbun export after the hidden-answers one comes out unchanged, so the hidden flag does
    // not carry over to later exports of the same tree.
    EXPECT_EQ(Export(false, &container, dir), kanbun);
}

// A kanbun passage: a kanA and a kanB cell share one counter, each with its three blocks; the
// first has a thick double line before it and a numbering label.
TEST_F(FoFragmentTest, KanbunFragmentMatchesTheHandWrittenFile)
{
    CFoBlockContainer container;
    // Align 4 writes text-justify="distribute" in place of any text-align.
    CFoBlock* line = Block(&container, 4);
    CFoInlineContainer* first = Container(line, XCC_KANA);
    // Before style 2 writes double and width 3 writes thick. Numbering type 1 writes maru, force 3
    // is written as it stands, and size 370 writes bango-font-size 10.5pt.
    first->m_beforeStyle = 2;
    first->m_beforeWidth = 3;
    first->m_renbanType = 1;
    first->m_renbanForce = 3;
    first->m_renbanSize = 370;
    CFoInlineContainer* second = Container(line, XCC_KANB);
    // Each cell gets three blocks: one holding a run of one character, one holding a run of three
    // spaces, and an empty block written as a self-closing element.
    for (CFoInlineContainer* cell : {first, second}) {
        AddRun(Block(cell), u"\u5b66");
        AddRun(Block(cell), u"   ");
        Block(cell);
    }
    const std::string run = "<fo:inline font-family=\"\x82\x6c\x82\x72 \x96\xbe\x92\xa9\" font-size=\"10.5pt\">";
    // A run of blanks gains xml:space="preserve" ahead of its font attributes, so an XML reader
    // keeps the spaces.
    const std::string blanks = "<fo:inline xml:space=\"preserve\" font-family=\"\x82\x6c\x82\x72 \x96\xbe\x92\xa9\" "
                               "font-size=\"10.5pt\">   </fo:inline>";
    const std::string cellBlocks = "<fo:block text-align=\"left\">" + run + "\x8a\x77</fo:inline></fo:block>"
                                   "<fo:block text-align=\"left\">" + blanks +
                                   "</fo:block><fo:block text-align=\"left\"/>";
    const std::string expected =
        kRootOpen + "<fo:block-container><fo:block text-justify=\"distribute\">"
        "<fo:inline-container id=\"kanA0011\" border-before-style=\"double\" border-before-width=\"thick\" "
        "bango-type=\"maru\" bango-force=\"3\" bango-font-size=\"10.5pt\">" + cellBlocks + "</fo:inline-container>"
        "<fo:inline-container id=\"kanB0012\">" + cellBlocks + "</fo:inline-container>"
        "</fo:block></fo:block-container></fo:root>";
    EXPECT_EQ(Export(false, &container, dir), expected);
}

// The block container's attributes, one row per case, in the file's order.
TEST_F(FoFragmentTest, BlockContainerAttributesStandInTheWritersOrder)
{
    // Each row holds the id class, width, height, visibility and the exact element expected. A
    // width of 5000 gives 50mm and 199 gives 1mm, so sizes are cut to whole millimetres, not
    // rounded. Any size on a class-0 container adds id="converted". Visibility 2 writes collapse
    // ahead of the sizes. XCC_CYUKAI on a block container writes nothing.
    const struct {
        int idClass, width, height, visibility;
        const char* element;
    } cases[] = {
        {0, 0, 0, 0, "<fo:block-container/>"},
        {0, 5000, 0, 0, "<fo:block-container width=\"50mm\" id=\"converted\"/>"},
        {0, 199, 0, 0, "<fo:block-container width=\"1mm\" id=\"converted\"/>"},
        {0, 0, 1234, 2, "<fo:block-container visibility=\"collapse\" height=\"12mm\" id=\"converted\"/>"},
        {XCC_GAI, 1000, 2000, 0, "<fo:block-container width=\"10mm\" height=\"20mm\" id=\"gai0011\"/>"},
        {XCC_KAIPAGE, 0, 0, 0, "<fo:block-container id=\"kaipage0011\" break-after=\"page\"/>"},
        {XCC_CYUKAI, 0, 0, 0, "<fo:block-container/>"},
    };
    for (const auto& c : cases) {
        CFoBlockContainer container;
        container.m_idClass = c.idClass;
        container.m_width = c.width;
        container.m_height = c.height;
        container.m_visibility = c.visibility;
        // Each case builds a fresh container with no children, so the element closes itself. The
        // row's element is streamed with a failure to name the case.
        EXPECT_EQ(Export(true, &container, dir), kRootOpen + c.element + "</fo:root>") << c.element;
    }
}

// In-text answers number their pictures afresh under their own path step; their class reaches
// every descendant. Children of kinds a place does not hold are written empty or left out.
TEST_F(FoFragmentTest, InTextAnswersNumberTheirContentAfreshUnderTheirPathStep)
{
    CFoBlockContainer container;
    // Align 9 writes a bare fo:block.
    CFoBlock* line = Block(&container, 9);
    // Every picture gets area width 2550, written as 25mm, and height 0, written as 0mm. The src
    // attribute becomes an XPath-like reference, and the real file name moves into an inner img.
    auto picture = [](CQNXMLNode* parent, const char* src) {
        auto* graphic = Add(parent, new CFoExternalGraphic);
        graphic->m_src = src;
        graphic->m_areaWidth = 2550;
        graphic->m_areaHeight = 0;
    };
    CFoInlineContainer* answers[2];
    for (CFoInlineContainer*& answer : answers) {
        // Both answers get the same two pictures. Each answer numbers its img steps from 1 under
        // its own cyukai[n] step.
        answer = Container(line, XCC_CYUKAI);
        picture(Block(answer, 9), "a-01.png");
        picture(Block(answer, 9), "a-02.png");
    }
    // A picture outside any answer numbers from 1 again, with no prefix step.
    picture(line, "b.png");
    Add(&container, new CFoInline);              // not held by a block container: written empty
    Add(line, new CFoFloat);                    // not held by a block: left out
    Container(Add(&container, new CFoFloat), 0);  // an inline container in a float: left out

    const auto img = [](const char* path, const char* src) {
        return std::string("<fo:external-graphic src=\"{") + path + "/@src}\" width=\"25mm\" height=\"0mm\">"
               "<img src=\"" + src + "\"/></fo:external-graphic>";
    };
    const std::string answerBody = "<fo:block>" + img("cyukai[%]/img[1]", "a-01.png") + "</fo:block><fo:block>" +
                                   img("cyukai[%]/img[2]", "a-02.png") + "</fo:block></fo:inline-container>";
    std::string first = "<fo:inline-container id=\"cyukai0011\">" + answerBody;
    std::string second = "<fo:inline-container id=\"cyukai0012\">" + answerBody;
    // Each answer body holds two % marks, one per picture path, so two replacements fill in that
    // answer's index.
    first.replace(first.find('%'), 1, "1");
    first.replace(first.find('%'), 1, "1");
    second.replace(second.find('%'), 1, "2");
    second.replace(second.find('%'), 1, "2");
    const std::string expected = kRootOpen + "<fo:block-container><fo:block>" + first + second +
                                 img("img[1]", "b.png") +
                                 "</fo:block><fo:inline/><fo:float/></fo:block-container></fo:root>";
    EXPECT_EQ(Export(true, &container, dir), expected);
    // The second answer gets class 2, and so does a picture two levels under it.
    EXPECT_EQ(answers[1]->m_class, 2);
    EXPECT_EQ(answers[1]->GetChildAt(1)->GetChildAt(0)->m_class, 2);
}

// A character run's attributes, one row per case: decorations, border, colours, spacing.
TEST_F(FoFragmentTest, RunAttributesFollowTheirConditions)
{
    // Each row names the case, sets fields on a fresh run, and gives the attributes expected after
    // font-family and font-size. In the rows shown, a width is written only when the style is 1:
    // underline 2, border 3, and underline 1 with width 1 all write no width.
    const struct {
        const char* what;
        std::function<void(CFoInline&)> set;
        const char* attributes;
    } cases[] = {
        {"underline 1 thin", [](CFoInline& r) { r.m_underlineStyle = 1; r.m_underlineWidth = 1; },
         " text-decoration=\"underline\""},
        {"underline 2 thick", [](CFoInline& r) { r.m_underlineStyle = 2; r.m_underlineWidth = 3; },
         " text-decoration=\"underline\" text-underline-style=\"double\""},
        {"both lines", [](CFoInline& r) { r.m_underlineStyle = 7; r.m_lineThroughStyle = 1; r.m_lineThroughWidth = 3; },
         " text-decoration=\"underline line-through\" text-underline-style=\"wave\" "
         "text-line-through-style=\"solid\" text-line-through-width=\"thick\""},
        {"border 1 thin", [](CFoInline& r) { r.m_borderStyle = 1; r.m_borderWidth = 1; }, " border-style=\"solid\""},
        {"border 1 thick", [](CFoInline& r) { r.m_borderStyle = 1; r.m_borderWidth = 3; },
         " border-style=\"solid\" border-width=\"thick\""},
        {"border 3 thick", [](CFoInline& r) { r.m_borderStyle = 3; r.m_borderWidth = 3; }, " border-style=\"dotted\""},
        {"bold italic condensed", [](CFoInline& r) { r.m_fontWeight = 700; r.m_fontItalic = 1; r.m_fontWidth = 1; },
         " font-weight=\"bold\" font-style=\"italic\" font-stretch=\"condensed\""},
        {"colours",
         [](CFoInline& r) {
             // 0x00FF00 has a colour name and is written as Lime. 0x123456 has none and is written
             // as #563412, with the low byte first. Background pattern 6 writes diagcross.
             r.m_color = 0x00FF00;
             r.m_backgroundColor = 0x123456;
             r.m_backgroundPattern = 6;
         },
         " color=\"Lime\" background-color=\"#563412\" background-image=\"diagcross\""},
        {"script and spacing", [](CFoInline& r) { r.m_scriptPosition = 2; r.m_letterSpacing = -18; },
         " baseline-shift=\"super\" letter-spacing.optimum=\"-0.5pt\""},
        {"string numbering",
         [](CFoInline& r) {
             // Type 6 writes the string form. The numbering string is written in the file's
             // Shift-JIS encoding, followed by the numbering face.
             r.m_renbanType = 6;
             r.m_renbanString = u"\u30a2";
             std::strcpy(r.m_renbanFace, "Arial");
         },
         " bango-type=\"string\" bango-string=\"\x83\x41\" bango-font-family=\"Arial\""},
        {"unknown numbering type", [](CFoInline& r) { r.m_renbanType = 9; }, " bango-type=\"\""},
        {"negative size", [](CFoInline& r) { r.m_fontSize = -370; }, ""},
    };
    // Each case writes a fresh container holding one run, with face MS and size 370.
    for (const auto& c : cases) {
        CFoBlockContainer container;
        CFoInline* run = AddRun(Block(&container), u"t", "MS", 370);
        // Colour 0 writes no color attribute, so each row's expected text lists only what its own
        // setter adds.
        run->m_color = 0;
        c.set(*run);
        // The negative-size row expects nothing extra: -370 is written as 10.5pt, just like 370.
        // Letter spacing -18 becomes -0.5pt, and unknown numbering type 9 writes an empty
        // bango-type.
        EXPECT_EQ(Export(true, &container, dir),
                  kRootOpen + "<fo:block-container><fo:block text-align=\"left\"><fo:inline font-family=\"MS\" "
                              "font-size=\"10.5pt\"" +
                      c.attributes + ">t</fo:inline></fo:block></fo:block-container></fo:root>")
            << c.what;
    }
}

TEST_F(FoFragmentTest, TablesWriteTheirFirstTableAndBodyOnly)
{
    CFoBlockContainer container;
    // The first table-and-caption holds only a caption. The caption is dropped, leaving an empty
    // element.
    auto* withCaption = Add(&container, new CFoTableAndCaption);
    Add(withCaption, new CFoTableCaption);
    auto* table = Add(Add(&container, new CFoTableAndCaption), new CFoTable);
    CQNXMLNode* row = Add(Add(table, new CFoTableBody), new CFoTableRow);
    for (int width : {18, 35}) {
        auto* cell = Add(row, new CFoTableCell);
        cell->m_borderStyle = 1;
        // Border widths 18 and 35 are written as 0.5pt and 1pt.
        cell->m_borderWidth = width;
        // Align 2 writes right.
        Block(cell, 2);
        Add(cell, new CFoInlineContainer);  // left out of a cell
    }
    // The footer is left out; only the table's body is written.
    Add(table, new CFoTableFooter);
    const std::string expected =
        kRootOpen + "<fo:block-container><fo:table-and-caption/><fo:table-and-caption><fo:table><fo:table-body>"
        "<fo:table-row><fo:table-cell border-style=\"solid\" border-width=\"0.5pt\"><fo:block text-align=\"right\"/>"
        "</fo:table-cell><fo:table-cell border-style=\"solid\" border-width=\"1pt\"><fo:block text-align=\"right\"/>"
        "</fo:table-cell></fo:table-row></fo:table-body></fo:table></fo:table-and-caption></fo:block-container>"
        "</fo:root>";
    EXPECT_EQ(Export(true, &container, dir), expected);
}

// A float writes its side, its blocks and its runs, in order.
TEST_F(FoFragmentTest, FloatsWriteTheirSideBlocksAndRuns)
{
    CFoBlockContainer container;
    auto* side = Add(&container, new CFoFloat);
    // Side 2 writes float="right". Align 1 on the block writes center.
    side->m_floatSide = 2;
    Block(side, 1);
    // The block and the run keep their order inside the float.
    AddRun(side, u"a");
    const std::string expected =
        kRootOpen + "<fo:block-container><fo:float float=\"right\"><fo:block text-align=\"center\"/>"
        "<fo:inline font-family=\"\x82\x6c\x82\x72 \x96\xbe\x92\xa9\" font-size=\"10.5pt\">a</fo:inline>"
        "</fo:float></fo:block-container></fo:root>";
    EXPECT_EQ(Export(true, &container, dir), expected);
}

TEST_F(FoFragmentTest, APathInAMissingFolderGivesFalseAndNoFile)
{
    CFoBlockContainer container;
    // The folder named in the path does not exist, so both exports fail to open their file. The
    // listing afterwards shows that nothing was created, not even a temporary file.
    EXPECT_FALSE(ExportMathFo(&container, dir.File("missing/fragment.qni").c_str(), true));
    EXPECT_FALSE(ExportKanbunFo(&container, dir.File("missing/fragment.qnh").c_str()));
    EXPECT_TRUE(cabtest::Listing(dir.Path()).empty());
}

// A fragment file lives only until the export has inserted it: it is written where it is named,
// in place, not through a temporary file renamed over it (with the disk flushes that takes).
TEST_F(FoFragmentTest, AFragmentFileIsWrittenInPlace)
{
    CFoBlockContainer container;
    AddRun(Block(&container), u"x");
    const std::string path = dir.File("fragment.qni");
    // A file already at the path lets its inode be compared before and after the export.
    cabtest::WriteFile(path, cabtest::Bytes{'o', 'l', 'd'});
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_TRUE(ExportMathFo(&container, path.c_str(), true));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // The inode is unchanged, so the export overwrote this file rather than putting a new file
    // under its name.
    EXPECT_EQ(after.st_ino, before.st_ino);
    const cabtest::Bytes written = ReadFile(path);
    EXPECT_NE(std::string(written.begin(), written.end()).find("fo:block-container"), std::string::npos);
    // Only the fragment remains, so no temporary copy was left beside it.
    EXPECT_EQ(cabtest::Listing(dir.Path()).size(), 1u) << "nothing beside it";
}

// Ruby counts apart from kanbun cells and writes its after side; a labelled underline gets
// class 6 and the path step kasen[n]; a kanbun cell writes only its blocks in full.
TEST_F(FoFragmentTest, RubyAndLabelledUnderlinesHaveTheirOwnCounters)
{
    CFoBlockContainer container;
    CFoBlock* line = Block(&container, 9);
    CFoInlineContainer* ruby = Container(line, XCC_RUBY);
    // After style 3 writes dotted, and after width 1 writes nothing. The ruby's before style is
    // not written at all.
    ruby->m_afterStyle = 3;
    ruby->m_afterWidth = 1;
    ruby->m_beforeStyle = 1;
    CFoInlineContainer* cell = Container(line, XCC_KANB);
    // For this kanbun cell, before style 9 is not written, but width 3 is, as thick.
    cell->m_beforeStyle = 9;
    cell->m_beforeWidth = 3;
    // A run put straight into the cell, outside any block, is written as an empty fo:inline.
    AddRun(cell, u"x");
    // The labelled underline numbers from 1, separately from ruby and kanbun cells, so all three
    // ids end in 0011.
    CFoInlineContainer* underline = Container(line, XCC_KASEN);
    auto* graphic = Add(Block(underline, 9), new CFoExternalGraphic);
    graphic->m_src = "p.png";
    const std::string expected =
        kRootOpen + "<fo:block-container><fo:block>"
        "<fo:inline-container id=\"ruby0011\" border-after-style=\"dotted\"/>"
        "<fo:inline-container id=\"kanB0011\" border-before-width=\"thick\"><fo:inline/></fo:inline-container>"
        "<fo:inline-container id=\"kasen0011\"><fo:block><fo:external-graphic src=\"{kasen[1]/img[1]/@src}\" "
        "width=\"0mm\" height=\"0mm\"><img src=\"p.png\"/></fo:external-graphic></fo:block></fo:inline-container>"
        "</fo:block></fo:block-container></fo:root>";
    EXPECT_EQ(Export(false, &container, dir), expected);
    EXPECT_EQ(graphic->m_class, 6);
}

TEST_F(FoFragmentTest, InitialPropertySetsWriteSpacingsInTruncatedTenths)
{
    // A line spacing of 0 is written too: without it the fragment reads as the default of 2 pt.
    for (const auto& [spacing, written] : {std::pair{370, "10.4pt"}, std::pair{0, "0pt"}}) {
        CFoBlockContainer container;
        auto* set = Add(&container, new CFoInitialPropertySet);
        // 370 gives 10.4pt here, although a run's size of 370 gives 10.5pt: spacings are cut to
        // tenths, not rounded.
        set->m_lineSpacing = spacing;
        set->m_letterSpacing = 0;
        EXPECT_EQ(Export(true, &container, dir),
                  kRootOpen + "<fo:block-container><fo:initial-property-set line-height.optimum=\"" + written +
                      "\"/></fo:block-container></fo:root>");
    }
}

TEST_F(FoFragmentTest, TheMostNegativeFontSizeIsWrittenAsTheLargest)
{
    CFoBlockContainer container;
    // INT_MIN has no positive counterpart in int. The written 60873552pt is its magnitude,
    // 2147483648, converted at the same rate that turns 370 into about 10.5pt.
    AddRun(Block(&container), u"t", "MS", INT_MIN);
    const std::string body = Export(true, &container, dir);
    const size_t at = body.find("font-size=\"");
    ASSERT_NE(at, std::string::npos);
    // 22 characters cover the attribute through its closing quote.
    EXPECT_EQ(body.substr(at, 22), "font-size=\"60873552pt\"") << body;
}
