/*
 * Answers part-path lookups on one XML document: the constructor indexes the document element's
 * plain children by name, and Find parses a path of child steps, takes its second step from that
 * index and walks the remaining steps child by child. A path it cannot parse, or whose first step
 * is not the unpositioned document element name, goes to selectSingleNode instead.
 */
#include "printfile/data_path_finder.h"

#include <optional>

namespace {

// One child step of a part path: an element name and its position among the element children
// of that name, -1 for a step without one.
struct PATH_STEP {
    std::u16string name;
    long position = -1;
};

bool IsNameUnit(char16_t unit, bool first)
{
    // A name starts with a letter or underscore; later units may also be digits, hyphens or dots,
    // so a step such as "9a" fails to parse.
    const bool letter = (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') || unit == u'_';
    return letter || (!first && ((unit >= u'0' && unit <= u'9') || unit == u'-' || unit == u'.'));
}

// The steps of a path of plain child steps ("/print/dmon[3]/mon/dai"); nothing for another form.
std::optional<std::vector<PATH_STEP>> ChildSteps(std::u16string_view path)
{
    std::vector<PATH_STEP> steps;
    size_t at = 0;
    while (at < path.size()) {
        if (path[at++] != u'/')
            return std::nullopt;
        const size_t start = at;
        while (at < path.size() && IsNameUnit(path[at], at == start))
            ++at;
        if (at == start)
            return std::nullopt;
        PATH_STEP step{std::u16string(path.substr(start, at - start))};
        if (at < path.size() && path[at] == u'[') {
            const size_t digits = ++at;
            step.position = 0;
            // At most nine digits are read; a tenth digit is not ']', so the check below rejects
            // the path and position stays well within long.
            while (at < path.size() && path[at] >= u'0' && path[at] <= u'9' && at - digits < 9)
                step.position = step.position * 10 + (path[at++] - u'0');
            // Rejects "[]", a missing ']' and an over-long number; "[0]" passes with position 0
            // and later matches nothing.
            if (at == digits || at >= path.size() || path[at] != u']')
                return std::nullopt;
            ++at;
        }
        steps.push_back(std::move(step));
    }
    if (steps.empty())
        return std::nullopt;
    return steps;
}

bool IsPlainElement(const XmlNode& node)
{
    // Elements in a namespace are skipped, as an unprefixed XPath name test skips them.
    return node.nodeType() == XmlNodeType::Element && node.namespaceURI().empty();
}

// The element children of the nodes that the step names, in document order.
std::vector<XmlNode> ChildrenAt(const std::vector<XmlNode>& nodes, const PATH_STEP& step)
{
    std::vector<XmlNode> found;
    for (const XmlNode& node : nodes) {
        // The count restarts for each parent, so "mon[2]" takes the second mon under every node
        // from the previous step.
        long position = 0;
        for (XmlNode child = node.firstChild(); child; child = child.nextSibling()) {
            if (!IsPlainElement(child) || child.nodeName() != step.name)
                continue;
            if (step.position < 0 || ++position == step.position)
                found.push_back(child);
            // Once the wanted position is reached, the rest of this parent's children are not
            // scanned; a step without a position never breaks here.
            if (position == step.position)
                break;
        }
    }
    return found;
}

}  // namespace

CDataPathFinder::CDataPathFinder(const XmlDocument& document) : m_document(document), m_top(document.documentElement())
{
    // With no plain document element, m_topName stays empty and Find always defers to XPath.
    if (!m_top || !IsPlainElement(m_top))
        return;
    m_topName = m_top.nodeName();
    for (XmlNode child = m_top.firstChild(); child; child = child.nextSibling())
        if (IsPlainElement(child))
            m_topChildren[child.nodeName()].push_back(child);
}

XmlNode CDataPathFinder::Find(std::u16string_view path) const
{
    const std::optional<std::vector<PATH_STEP>> steps = ChildSteps(path);
    if (!steps || steps->size() < 2 || m_topName.empty() || (*steps)[0].name != m_topName || (*steps)[0].position >= 0)
        return m_document.selectSingleNode(path);
    // The second step from the list of the document element's children, the others by walking.
    const PATH_STEP& second = (*steps)[1];
    std::vector<XmlNode> nodes;
    if (const auto named = m_topChildren.find(second.name); named != m_topChildren.end()) {
        // Position 0, or one past the count of same-named children (say "/print/dmon[3]" with two
        // dmon children), leaves nodes empty, so Find returns an empty node without asking XPath.
        if (second.position < 0)
            nodes = named->second;
        else if (second.position >= 1 && static_cast<size_t>(second.position) <= named->second.size())
            nodes.push_back(named->second[static_cast<size_t>(second.position) - 1]);
    }
    for (size_t step = 2; step < steps->size() && !nodes.empty(); ++step)
        nodes = ChildrenAt(nodes, (*steps)[step]);
    // Parents are visited in document order and each parent's children in order, so front is the
    // first match in document order.
    return nodes.empty() ? XmlNode() : nodes.front();
}
