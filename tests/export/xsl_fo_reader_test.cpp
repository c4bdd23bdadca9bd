// The export reader: the part list read from the stylesheet's flow, the writing direction, the
// XSL-FO document that replaces the print file, and every way a print file can fail to load.
#include "export/xsl_fo_reader.h"

#include "tests/export/export_fixture.h"
#include "tests/editor/shell_answers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/utf8.h"

using namespace exporttest;
namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary folder, so the folder listings checked below start with only
// what the test wrote; shell's requests are read back to see which messages a load raised.
class ReaderTest : public ::testing::Test {
protected:
    // Writes the text into the temporary folder and returns the path; the default name "paper.tmp"
    // is the one entry the failure cases expect to find after a load.
    std::string Write(const std::string& text, const std::string& name = "paper.tmp")
    {
        const std::string path = dir.path().toStdString() + "/" + name;
        WriteText(path, text);
        return path;
    }
    QTemporaryDir dir;
    ShellAnswers shell;
};

// Makes m_deleteSource settable from a test, so a test can set it before Load and then see whether
// Load cleared it.
class ReaderWithFlag : public CXslFoReader {
public:
    void SetDeleteSource() { m_deleteSource = TRUE; }
};

}  // namespace

TEST(ReadPartPath, SelectPathsGiveQuestionNumbersAndPartKinds)
{
    struct Case {
        const char16_t* select;
        bool valid;
        EXPORT_PART part;
    };
    // Each case gives the select text, whether ReadPartPath accepts it, and the part expected: the
    // dmon index as the question, the smon index as the minor number, the last step as the kind.
    // For example "/print/dmon[3]/smon[2]/setsu" gives {3, 2, kSetsu}, a dmon without brackets
    // counts as 1, a gai path gives {0, 0, kGai} whatever follows it, and an unknown last step
    // gives kLiteral.
    const Case cases[] = {
        {u"/print/dmon[3]/mon/kai", true, {3, 0, ExportPartKind::kKai}},
        {u"/print/dmon[3]/smon[2]/setsu", true, {3, 2, ExportPartKind::kSetsu}},
        {u"/print/gai[1]", true, {0, 0, ExportPartKind::kGai}},
        {u"/print/dmon/mon/dai", true, {1, 0, ExportPartKind::kDai}},  // "mon" is not "smon": minor 0
        {u"{/print/dmon[2]/smon[1]/ran}", true, {2, 1, ExportPartKind::kRan}},
        {u"/print/gai[2]/sp", true, {0, 0, ExportPartKind::kGai}},
        {u"/print/dmon[1]/mon/other", true, {1, 0, ExportPartKind::kLiteral}},
        {u"/print/dmon[1/smon]/dai", true, {0, 0, ExportPartKind::kDai}},  // unreadable brackets give 0
        {u"/print", false, {}},
        {u"/print/dmon[1]", false, {}},
        {u"", false, {}},
    };
    for (const Case& c : cases) {
        EXPORT_PART part;
        // The select text is streamed into the failure message so a failing case names itself.
        EXPECT_EQ(ReadPartPath(CStringW(c.select), &part), c.valid) << Utf16ToUtf8(c.select);
        // The part is compared only for accepted paths; these cases set no expectation for what a
        // rejected path leaves in it.
        if (c.valid) {
            EXPECT_EQ(part, c.part) << Utf16ToUtf8(c.select);
        }
    }
}

TEST_F(ReaderTest, EachChildOfTheStylesheetFlowGivesOnePartEntry)
{
    // The block container is a flow child that is not an apply-templates, so it yields a default
    // part, keeping the list one entry per child and in flow order.
    const std::string flow =
        "<xsl:apply-templates select=\"/print/dmon[3]/mon/kai\"/>"
        "<fo:block-container><fo:block>furniture</fo:block></fo:block-container>"
        "<xsl:apply-templates select=\"/print/dmon[3]/smon[2]/setsu\"/>"
        "<xsl:apply-templates select=\"/print/gai[1]\"/>";
    CXslFoReader reader;
    ASSERT_TRUE(reader.Load(Write(PrintFile(flow))));
    EXPECT_EQ(reader.GetParts(), (std::vector<EXPORT_PART>{{3, 0, ExportPartKind::kKai},
                                                            {},
                                                            {3, 2, ExportPartKind::kSetsu},
                                                            {0, 0, ExportPartKind::kGai}}));
    EXPECT_TRUE(shell.requests.empty());
}

TEST_F(ReaderTest, LoadLeavesTheXslFoDocumentAndReadsTheWritingDirection)
{
    const std::string flow = "<xsl:apply-templates select=\"/print/dmon[1]/mon/dai\"/>";
    const std::string data = "<dmon><mon><dai>問題文</dai></mon></dmon>";
    // Both modes are loaded: "tb-rl" must report vertical and "lr-tb" horizontal.
    for (const bool vertical : {false, true}) {
        ReaderWithFlag reader;
        // Set before Load, so GetDeleteSource being false afterwards shows Load resets it.
        reader.SetDeleteSource();
        ASSERT_TRUE(reader.Load(Write(PrintFile(flow, data, vertical ? "writing-mode=\"tb-rl\"" : "writing-mode=\"lr-tb\""))));
        EXPECT_EQ(reader.IsVertical(), vertical ? TRUE : FALSE);
        EXPECT_FALSE(reader.GetDeleteSource());
        // The DOM holds the transformation's result: an fo:root with the data's text inside an
        // fo:block, and no xsl: markup left over from the stylesheet.
        const XmlNode root = reader.GetDom().documentElement();
        ASSERT_TRUE(root);
        EXPECT_EQ(root.nodeName(), u"fo:root");
        EXPECT_NE(root.xml().find(u"<fo:block>問題文</fo:block>"), std::u16string::npos);
        EXPECT_EQ(root.xml().find(u"xsl:"), std::u16string::npos);
    }
}

TEST_F(ReaderTest, BadPrintFilesFailWithTheirMessagesAndWriteNothing)
{
    const std::string part = "<xsl:apply-templates select=\"/print/dmon[1]/mon/dai\"/>";
    const std::string data = "<dmon><mon><dai>x</dai></mon></dmon>";
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::u16string> messagesStartWith;
    };
    // Eight entity levels, each repeating the one before ten times: a is 10 characters, so b is
    // 100, and h is 10^8. The load must refuse this with an XML parsing error.
    const std::string bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE print [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
        "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>";
    std::string bombFile = PrintFile(part, "<dmon><mon><dai>&h;</dai></mon></dmon>");
    // Whatever precedes the print element is replaced by the declaration and this DTD.
    bombFile.replace(0, bombFile.find("<print>"), bomb);
    // Wraps print's content in an inner element (7 and 8 are the lengths of the two tags), so the
    // stylesheet is no longer print's direct child.
    std::string nested = PrintFile(part, data);
    nested.replace(nested.find("<print>"), 7, "<print><inner>");
    nested.replace(nested.rfind("</print>"), 8, "</inner></print>");
    // An empty message list means the case must fail without any message. Otherwise the list
    // gives, in order, the start of each message, tested with rfind(prefix, 0) == 0, which is a
    // starts-with check; "empty result" raises two messages.
    const Case cases[] = {
        {"not XML", "<print><unclosed></print>", {u"XML Parsing Error: Code=0x"}},
        {"no stylesheet", "<print><dmon/></print>", {}},
        {"no flow", "<print><xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"/></print>",
         {}},
        {"empty flow", PrintFile(""), {}},
        {"one-step path", PrintFile("<xsl:apply-templates select=\"/print\"/>"), {}},
        {"two steps without gai", PrintFile("<xsl:apply-templates select=\"/print/dmon[1]\"/>"), {}},
        {"unbalanced brackets", PrintFile("<xsl:apply-templates select=\"{/print\"/>"), {}},
        {"stylesheet not at the top", nested, {}},
        {"empty result", PrintFile(part, data, "", "<xsl:template match=\"/\" priority=\"10\"/>"),
         {u"XSLTでのエラー", u"XSLT Error: Code=0x"}},
        {"result not XML",
         PrintFile(part, data, "", "<xsl:output method=\"text\"/>"),
         {u"FO Parsing Error: Code=0x"}},
        {"entity bomb", bombFile, {u"XML Parsing Error: Code=0x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case so the message count is that case's own.
        shell.requests.clear();
        const std::string path = Write(c.file);
        CXslFoReader reader;
        EXPECT_FALSE(reader.Load(path));
        const std::vector<std::u16string> messages = shell.Messages();
        ASSERT_EQ(messages.size(), c.messagesStartWith.size());
        for (size_t i = 0; i < messages.size(); ++i)
            EXPECT_EQ(messages[i].rfind(c.messagesStartWith[i], 0), 0u) << std::string(messages[i].begin(), messages[i].end());
        // Only the written print file remains, so a failed load leaves no file behind.
        EXPECT_EQ(FolderEntries(dir.path().toStdString()), (std::vector<std::string>{"paper.tmp"}));
    }
    EXPECT_FALSE(CXslFoReader().Load(""));
}

TEST_F(ReaderTest, StylesheetsCannotWriteFilesOrReadExternalEntities)
{
    const std::string folder = dir.path().toStdString();
    WriteText(folder + "/secret.txt", "SECRET");
    // A template that tries to write two files, one through xsl:document and one through
    // exsl:document.
    const std::string writer =
        "<xsl:template match=\"dmon\"><xsl:document href=\"" + folder + "/written.txt\" method=\"text\">x</xsl:document>"
        "<exsl:document xmlns:exsl=\"http://exslt.org/common\" href=\"" + folder + "/written2.txt\" method=\"text\">x</exsl:document>"
        "<fo:block-container/></xsl:template>";
    // Data that pulls secret.txt in through an external entity declared in the DTD.
    std::string entity = PrintFile("<xsl:apply-templates select=\"/print/dmon\"/>", "<dmon>&x;</dmon>");
    entity.replace(0, entity.find("<print>"),
                   "<?xml version=\"1.0\"?><!DOCTYPE print [<!ENTITY x SYSTEM \"" + folder + "/secret.txt\">]>");
    // A template that reads secret.txt through document().
    const std::string reader =
        "<xsl:template match=\"dmon\"><fo:block-container><fo:block><xsl:value-of select=\"document('" + folder +
        "/secret.txt')\"/></fo:block></fo:block-container></xsl:template>";
    const std::string flow = "<xsl:apply-templates select=\"/print/dmon\"/>";
    // Whether the load succeeds is not checked; in every case the DOM must not hold the file's
    // text, and the folder must gain no file.
    for (const std::string& file : {PrintFile(flow, "<dmon/>", "", writer), PrintFile(flow, "<dmon/>", "", reader), entity}) {
        CXslFoReader reader;
        reader.Load(Write(file));
        EXPECT_EQ(reader.GetDom().xml().find(u"SECRET"), std::u16string::npos);
        EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"paper.tmp", "secret.txt"}));
    }
}
