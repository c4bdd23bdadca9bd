// Hostile documents: the XML layer reads no file and reaches no network that a document names,
// bounds entity expansion, and lets no stylesheet read, write or create anything.
#include "platform/xml.h"

#include "tests/platform/xml_test_support.h"

#include <gtest/gtest.h>

namespace {

// Marker text; finding it in any result would show that a named file was read.
const std::string kSecret = "secret-content-42";

// Widens each byte to one UTF-16 unit; correct only for ASCII, such as the temporary paths used
// here.
std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

TEST(XmlSecurity, ExternalEntitiesAreNeverLoaded)
{
    XmlTempDir dir;
    const std::string secret = dir.File("secret.txt");
    WriteBytes(secret, kSecret);
    WriteBytes(dir.File("secret.dtd"), "<!ENTITY leak '" + kSecret + "'>");
    const std::u16string url = Utf16("file://" + secret);
    const std::u16string dtdUrl = Utf16("file://" + dir.File("secret.dtd"));

    // The three cases name an external general entity by file URL, one by a network address, and
    // an external parameter entity that pulls in a DTD declaring leak. Each load must fail
    // outright rather than leave the reference empty.
    const std::u16string refused[] = {
        u"<!DOCTYPE a [<!ENTITY x SYSTEM '" + url + u"'>]><a>&x;</a>",
        u"<!DOCTYPE a [<!ENTITY x SYSTEM 'http://127.0.0.1:9/x'>]><a>&x;</a>",
        u"<!DOCTYPE a [<!ENTITY % p SYSTEM '" + dtdUrl + u"'> %p;]><a>&leak;</a>",
    };
    for (const std::u16string& text : refused) {
        XmlDocument doc;
        EXPECT_FALSE(doc.loadXML(text));
        EXPECT_NE(doc.parseError().errorCode, 0);
        EXPECT_FALSE(doc.documentElement());
    }
    // An external subset is not read either; the document itself is fine.
    XmlDocument doc;
    // A DOCTYPE naming an external subset still loads; the subset is not read, so the document is
    // just its element.
    ASSERT_TRUE(doc.loadXML(u"<!DOCTYPE a SYSTEM '" + dtdUrl + u"'><a>ok</a>"));
    EXPECT_EQ(doc.documentElement().xml(), u"<a>ok</a>");
    // An internal entity is expanded into plain text.
    ASSERT_TRUE(doc.loadXML(u"<!DOCTYPE a [<!ENTITY n '名前'>]><a>&n;!</a>"));
    // The expanded entity merges with the following "!" into a single text node.
    EXPECT_EQ(doc.documentElement().childNodes().size(), 1u);
    EXPECT_EQ(doc.documentElement().text(), u"名前!");
}

TEST(XmlSecurity, EntityExpansionIsBounded)
{
    // Each of l1 to l9 refers to the level below ten times, so &l9; would expand to 10^9 copies of
    // the 12-character l0, about 12 billion characters.
    std::u16string laughs = u"<!DOCTYPE a [<!ENTITY l0 'lollollollol'>";
    for (int i = 1; i <= 9; ++i) {
        laughs += u"<!ENTITY l" + Utf16(std::to_string(i)) + u" '";
        for (int k = 0; k < 10; ++k)
            laughs += u"&l" + Utf16(std::to_string(i - 1)) + u";";
        laughs += u"'>";
    }
    laughs += u"]><a>&l9;</a>";

    // 20,000 references to a 100,000-character entity would expand to 2 billion characters from an
    // input of only a few hundred thousand.
    std::u16string quadratic = u"<!DOCTYPE a [<!ENTITY big '" + std::u16string(100000, u'x') + u"'>]><a>";
    for (int i = 0; i < 20000; ++i)
        quadratic += u"&big;";
    quadratic += u"</a>";

    for (const std::u16string* text : {&laughs, &quadratic}) {
        XmlDocument doc;
        // Both must be refused with a reason, not expanded until memory runs out.
        EXPECT_FALSE(doc.loadXML(*text));
        EXPECT_NE(doc.parseError().errorCode, 0);
        EXPECT_FALSE(doc.parseError().reason.empty());
    }
}

TEST(XmlSecurity, StylesheetsCannotReadWriteOrCreate)
{
    XmlTempDir dir;
    const std::string secret = dir.File("secret.txt");
    WriteBytes(secret, kSecret);
    WriteBytes(dir.File("module.xsl"),
               "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
               "<xsl:template match='/'>" + kSecret + "</xsl:template></xsl:stylesheet>");
    const std::u16string written = Utf16(dir.File("written.txt"));
    const std::u16string created = Utf16(dir.File("made/inner.txt"));

    // The bodies try to write through xsl:document, to create a folder on the way to a file, to
    // write through the saxon-prefixed extension element, to read the secret through document()
    // with both a bare path and a file URL, and to pull in a stylesheet file through import or
    // include.
    const std::u16string bodies[] = {
        u"<xsl:template match='/'><xsl:document href='" + written + u"'><x/></xsl:document><r/></xsl:template>",
        u"<xsl:template match='/'><xsl:document href='" + created + u"'><x/></xsl:document><r/></xsl:template>",
        u"<xsl:template match='/'><saxon:output href='" + written + u"'><x/></saxon:output><r/></xsl:template>",
        u"<xsl:template match='/'><r><xsl:copy-of select=\"document('" + Utf16(secret) + u"')\"/></r></xsl:template>",
        u"<xsl:template match='/'><r><xsl:copy-of select=\"document('file://" + Utf16(secret) + u"')\"/></r>"
        u"</xsl:template>",
        u"<xsl:import href='" + Utf16(dir.File("module.xsl")) + u"'/>",
        u"<xsl:include href='" + Utf16(dir.File("module.xsl")) + u"'/>",
    };
    for (const std::u16string& body : bodies) {
        XmlDocument doc;
        ASSERT_TRUE(doc.loadXML(u"<print><xsl:stylesheet version='1.1' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'"
                                u" xmlns:saxon='http://icl.com/saxon' extension-element-prefixes='saxon'>" +
                                body + u"</xsl:stylesheet></print>"));
        const std::optional<std::u16string> result = doc.transformNode(doc.documentElement().firstChild());
        // Checks first that the secret is absent from any result, then the stricter rule that the
        // transformation fails with a parse error.
        EXPECT_FALSE(result && result->find(Utf16(kSecret)) != std::u16string::npos);
        EXPECT_FALSE(result);
        EXPECT_NE(doc.parseError().errorCode, 0);
    }
    // Neither the written file nor the folder for made/inner.txt may exist after all the attempts.
    EXPECT_FALSE(std::filesystem::exists(dir.File("written.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("made")));
}
