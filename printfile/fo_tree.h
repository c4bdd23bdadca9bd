// Element-object trees of XSL and XSL-FO DOM elements: what the print-file reader hands to the
// builder of the editing tree, and what the exports parse their own FO text into.
#pragma once

#include "platform/xml.h"

#include <functional>
#include <vector>

class CQNXMLNode;

// The parts of a paper's fo:flow, left in the DOM while the rest of the FO tree is built, so that
// the builder of the editing tree makes, reads and frees them one at a time and the element
// objects of all parts are never held at once. The DOM must live until the parts are read.
class CFoFlowParts {
public:
    bool IsEmpty() const { return m_flows.empty(); }
    // True for an fo:flow whose parts were left in the DOM.
    bool Holds(const CQNXMLNode* flow) const;
    // Hands each element child of flow's DOM element that the vocabulary knows to readPart, in
    // document order, as the element object with its subtree, which stands as flow's only child
    // while read and is freed after, with the part's DOM content. False, with no further part
    // read, when a part nests deeper than kXmlMaxElementDepth.
    bool ReadEach(CQNXMLNode* flow, const std::function<void(CQNXMLNode*)>& readPart);
    // Notes flow, built from dom at depth levels below the top of its tree, as one whose parts
    // are left in the DOM.
    void Defer(CQNXMLNode* flow, const XmlNode& dom, int depth) { m_flows.push_back({flow, dom, depth}); }
    // Whether a part read, or an element inside one, was left out for a name the vocabulary
    // does not know.
    bool SkippedElements() const { return m_skippedElements; }

private:
    struct DEFERRED_FLOW {
        CQNXMLNode* flow;
        XmlNode dom;
        int depth;
    };
    std::vector<DEFERRED_FLOW> m_flows;
    bool m_skippedElements = false;
};

// The element object of an XSLT or XSL-FO element with its whole subtree, owned by the caller;
// null for any other element, a name the vocabulary does not know or a subtree that nests deeper
// than kXmlMaxElementDepth.
// With parts, the children of every fo:flow are left out and noted in parts (its texts are read).
// With skipped, an element of the subtree dropped for a name the vocabulary does not know sets it.
CQNXMLNode* BuildFoTree(const XmlNode& domNode, CFoFlowParts* parts = nullptr, bool* skipped = nullptr);
// Fills element from domNode: its attributes in document order, its element children that the
// vocabulary knows (others are dropped with their subtree, and set skipped when given) and its
// text, the last text or CDATA child winning. False, with element filled in part, when the
// subtree nests deeper than kXmlMaxElementDepth.
bool BuildFoChildren(CQNXMLNode* element, const XmlNode& domNode, CFoFlowParts* parts = nullptr,
                     bool* skipped = nullptr);
