// The writer's finder of data elements by their part paths answers as XPath's selectSingleNode,
// on a data part with repeated names, empty steps, elements of other namespaces and paths that
// are not plain child steps.
#include "printfile/data_path_finder.h"

#include <gtest/gtest.h>

namespace {

std::u16string Found(const XmlNode& node)
{
    return node ? node.xml() : u"(none)";
}

}  // namespace

TEST(DataPathFinder, FindsWhatXPathSelects)
{
    XmlDocument document;
    ASSERT_TRUE(document.loadXML(
        u"<print><kim>k</kim><dmon><mon><dai>1</dai><dai>1b</dai></mon><smon><dai>s1</dai></smon>"
        u"<smon><dai>s2</dai></smon></dmon><gai>g1</gai><dmon><mon/><mon><dai>2</dai></mon></dmon>"
        u"<x:dmon xmlns:x='urn:x'><mon><dai>prefixed</dai></mon></x:dmon>"
        u"<dmon xmlns='urn:d'><mon><dai>default</dai></mon></dmon><gai>g2</gai><dmon><mon><dai>3</dai></mon></dmon></print>"));
    const CDataPathFinder finder(document);
    const char16_t* const paths[] = {
        u"/print/dmon[1]/mon/dai",  u"/print/dmon[1]/mon/dai[2]", u"/print/dmon[1]/smon[2]/dai",
        u"/print/dmon[2]/mon/dai",  u"/print/dmon[3]/mon/dai",    u"/print/dmon[4]/mon/dai",
        u"/print/dmon[0]/mon/dai",  u"/print/dmon[01]/mon/dai",   u"/print/dmon/mon/dai",
        u"/print/dmon[1]/smon/dai", u"/print/dmon[1]/mon/dai[3]", u"/print/gai[2]",
        u"/print/kim",              u"/print/none[1]",            u"/print",
        u"/other/dmon[1]",          u"//dai",                     u"/print/dmon[-1]/mon",
        u"/print[1]/dmon[2]/mon/dai", u"/print/dmon[1]/*",        u"/print/dmon[1]/mon/dai/text()",
    };
    for (const char16_t* path : paths) {
        SCOPED_TRACE(std::string(path, path + std::char_traits<char16_t>::length(path)));
        EXPECT_EQ(Found(finder.Find(path)), Found(document.selectSingleNode(path)));
    }
    EXPECT_EQ(Found(finder.Find(u"/print/dmon[3]/mon/dai")), u"<dai>3</dai>");
    // Elements added below the document element's children are found.
    finder.Find(u"/print/dmon[1]/mon").appendChild(document.createElement(u"dai"));
    EXPECT_EQ(Found(finder.Find(u"/print/dmon[1]/mon/dai[3]")), u"<dai/>");
}
