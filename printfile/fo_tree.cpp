#include "printfile/fo_tree.h"

#include "base/attribute_vocabulary.h"
#include "base/element_classes.h"
#include "base/element_vocabulary.h"
#include "base/xml_node.h"

#include <memory>
#include <string>
#include <utility>

namespace {

// The writer puts a thick run frame as "thick"; the length reader would make it 0. XSLT and FO
// elements are read for their fields alone, so their attribute texts are not kept (an open paper
// holds its part references as long as it is open); MathML elements keep theirs, which their later
// attributes consult. The texts the DOM hands out are made for this call and are taken, not copied.
void ApplyAttribute(CQNXMLNode* element, std::u16string&& name, CStringW&& value)
{
    if ((element->m_typeCode & XEC_FAMILY_XSL) == XEC_FAMILY_XSL)
        ApplyAttributeToFields(element, name, value);
    else
        SetAttribute(element, CStringW(std::u16string_view(name)), value);
    if (element->m_typeCode == XEC_FO_INLINE && name == u"border-width" && value == u"thick") {
        if (auto* in = NodeAs<CFoInline>(element))
            in->m_borderWidth = 3;
    }
}

// Fills element from domNode, which stands depth levels below the top of the tree; false when
// an element nests deeper than a document may.
bool FillFromDom(CQNXMLNode* element, const XmlNode& domNode, int depth)
{
    if (depth > kXmlMaxElementDepth)
        return false;
    for (const XmlNode& attribute : domNode.attributes())
        ApplyAttribute(element, attribute.nodeName(), CStringW(attribute.nodeValue()));
    for (XmlNode child = domNode.firstChild(); child; child = child.nextSibling()) {
        switch (child.nodeType()) {
        case XmlNodeType::Element: {
            const std::u16string name = child.nodeName();
            std::unique_ptr<CQNXMLNode> object(CreateXMLNode(XMLElementCodeFromName(name.c_str())));
            if (object == nullptr)
                break;
            if (!FillFromDom(object.get(), child, depth + 1))
                return false;
            if (element->AppendChild(object.get()) >= 0)
                object.release();
            break;
        }
        case XmlNodeType::Text:
        case XmlNodeType::CDataSection:
            element->TakeText(CStringW(child.nodeValue()));
            break;
        default:
            break;
        }
    }
    return true;
}

}  // namespace

CQNXMLNode* BuildFoTree(const XmlNode& domNode)
{
    if (!domNode || domNode.nodeType() != XmlNodeType::Element)
        return nullptr;
    const std::u16string name = domNode.nodeName();
    const int code = XMLElementCodeFromName(name.c_str());
    if ((code & XEC_FAMILY_XSL) == 0)
        return nullptr;
    std::unique_ptr<CQNXMLNode> element(CreateXMLNode(code));
    if (element == nullptr || !BuildFoChildren(element.get(), domNode))
        return nullptr;
    return element.release();
}

bool BuildFoChildren(CQNXMLNode* element, const XmlNode& domNode)
{
    if (element == nullptr || !domNode)
        return true;
    return FillFromDom(element, domNode, 1);
}
