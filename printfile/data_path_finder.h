// Finds the data element of a part path ("/print/dmon[3]/smon[1]/dai") as selectSingleNode
// does, without counting through the earlier questions for every path: the document element's
// children are listed by name once, so they must stay as they are while the finder is used.
// Paths of another form than plain child steps under the document element are left to XPath.
#pragma once

#include "platform/xml.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CDataPathFinder {
public:
    explicit CDataPathFinder(const XmlDocument& document);
    XmlNode Find(std::u16string_view path) const;

private:
    const XmlDocument& m_document;
    XmlNode m_top;
    std::u16string m_topName;
    std::unordered_map<std::u16string, std::vector<XmlNode>> m_topChildren;
};
