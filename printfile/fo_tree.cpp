#include "printfile/fo_tree.h"

#include "base/attribute_vocabulary.h"
#include "base/element_classes.h"
#include "base/element_vocabulary.h"
#include "base/xml_node.h"
#include "platform/heap.h"

#include <memory>
#include <string>
#include <utility>

namespace {

// How many parts' DOM content is freed before the heap is given back to the system: often enough
// to keep the open's peak down (within a few MiB at 1,280 pages), seldom enough that the walk over
// the whole heap that giving it back takes, which grows with the paper, and the faults of the pages
// given back and taken again, cost little.
constexpr int kPartsPerHeapReturn = 2048;

// The writer puts a thick run frame as "thick"; the length reader would make it 0. XSLT and FO
// elements are read for their fields alone, so their attribute texts are not kept (an open paper
// holds its part references as long as it is open); MathML elements keep theirs, which their later
// attributes consult.
void ApplyAttribute(CQNXMLNode* element, std::u16string_view name, const CStringW& value)
{
    if ((element->m_typeCode & XEC_FAMILY_XSL) == XEC_FAMILY_XSL)
        ApplyAttributeToFields(element, name, value);
    else
        SetAttribute(element, CStringW(name), value);
    if (element->m_typeCode == XEC_FO_INLINE && name == u"border-width" && value == u"thick") {
        if (auto* in = NodeAs<CFoInline>(element))
            in->m_borderWidth = 3;
    }
}

// The element object of a DOM element child, or null for a name the vocabulary does not know.
std::unique_ptr<CQNXMLNode> CreateElementObject(const XmlNode& child)
{
    const std::u16string name = child.nodeName();
    return std::unique_ptr<CQNXMLNode>(CreateXMLNode(XMLElementCodeFromName(name.c_str())));
}

// Fills element from domNode, which stands depth levels below the top of the tree; false when
// an element nests deeper than a document may. With parts, an fo:flow keeps its element children
// in the DOM and is noted there. An element child the vocabulary does not know is left out with
// its subtree, and sets skipped when given.
bool FillFromDom(CQNXMLNode* element, const XmlNode& domNode, int depth, CFoFlowParts* parts, bool* skipped)
{
    if (depth > kXmlMaxElementDepth)
        return false;
    for (const XmlNode& attribute : domNode.attributes())
        // The value the DOM hands out is made for this call: the string takes it, not a copy.
        ApplyAttribute(element, attribute.nodeName(), CStringW(attribute.nodeValue()));
    const bool deferParts = parts != nullptr && element->m_typeCode == XEC_FO_FLOW;
    if (deferParts)
        parts->Defer(element, domNode, depth);
    for (XmlNode child = domNode.firstChild(); child; child = child.nextSibling()) {
        switch (child.nodeType()) {
        case XmlNodeType::Element: {
            if (deferParts)
                break;
            std::unique_ptr<CQNXMLNode> object = CreateElementObject(child);
            if (object == nullptr) {
                if (skipped != nullptr)
                    *skipped = true;
                break;
            }
            if (!FillFromDom(object.get(), child, depth + 1, parts, skipped))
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

bool CFoFlowParts::Holds(const CQNXMLNode* flow) const
{
    for (const DEFERRED_FLOW& deferred : m_flows)
        if (deferred.flow == flow)
            return true;
    return false;
}

bool CFoFlowParts::ReadEach(CQNXMLNode* flow, const std::function<void(CQNXMLNode*)>& readPart)
{
    for (const DEFERRED_FLOW& deferred : m_flows) {
        if (deferred.flow != flow)
            continue;
        int freed = 0;
        for (XmlNode child = deferred.dom.firstChild(); child; child = child.nextSibling()) {
            if (child.nodeType() != XmlNodeType::Element)
                continue;
            std::unique_ptr<CQNXMLNode> part = CreateElementObject(child);
            if (part == nullptr) {
                m_skippedElements = true;
                continue;
            }
            // A part nests in its flow as the whole tree would have it.
            if (!FillFromDom(part.get(), child, deferred.depth + 1, nullptr, &m_skippedElements))
                return false;
            if (flow->AppendChild(part.get()) < 0)
                continue;
            CQNXMLNode* held = part.release();
            readPart(held);
            held->DetachAndDelete();
            // The part's DOM content is not read again: it is freed, and every so many parts the
            // freed heap goes back to the system, so that the result document and the editing
            // tree are never both held whole.
            child.setText(u"");
            if (++freed % kPartsPerHeapReturn == 0)
                ReturnFreeHeapToSystem();
        }
    }
    return true;
}

CQNXMLNode* BuildFoTree(const XmlNode& domNode, CFoFlowParts* parts, bool* skipped)
{
    if (!domNode || domNode.nodeType() != XmlNodeType::Element)
        return nullptr;
    const std::u16string name = domNode.nodeName();
    const int code = XMLElementCodeFromName(name.c_str());
    if ((code & XEC_FAMILY_XSL) == 0)
        return nullptr;
    std::unique_ptr<CQNXMLNode> element(CreateXMLNode(code));
    if (element == nullptr || !BuildFoChildren(element.get(), domNode, parts, skipped))
        return nullptr;
    return element.release();
}

bool BuildFoChildren(CQNXMLNode* element, const XmlNode& domNode, CFoFlowParts* parts, bool* skipped)
{
    if (element == nullptr || !domNode)
        return true;
    return FillFromDom(element, domNode, 1, parts, skipped);
}
