/*
 * Flattens a formatting-object document, with MathML formulas inside it, into code-page text with
 * CRLF line ends, written to one file. SaveText starts at the document element; WriteNode and
 * WriteChildren recurse through the tree and pick a case by element code, and WriteMath with
 * WriteMathChildren does the same inside a formula. Every piece is appended to one string that is
 * written only after the whole walk succeeds. The walk shares three pieces of state:
 * m_maskingAnswer, which turns text into blanks; the current part, which AdvancePart moves after
 * each block container and the number labels read; and m_vertical, which the labels also read.
 */
#include "export/text_exporter.h"

#include "base/element_vocabulary.h"
#include "export/export_labels.h"
#include "platform/codepage.h"
#include "platform/fonts.h"
#include "platform/safe_file.h"

#include <array>

namespace {

constexpr char kLineEnd[] = "\r\n";
// This two-byte code-page mark is appended once for each UTF-16 code unit of gaiji text, so a
// surrogate pair gives two marks.
constexpr char kGaijiMark[] = "\x81\xA1";  // ■
constexpr char16_t kRootMark[] = u"√";     // 0x81 0xE3 in the code page

// An element name that is not in the vocabulary gets a code that falls to a default case: children
// only in WriteNode, and nothing for XEC_NONE in WriteMath.
int ElementCode(const XmlNode& node) { return XMLElementCodeFromName(node.nodeName().c_str()); }

bool IsText(const XmlNode& node)
{
    return node.nodeType() == XmlNodeType::Text || node.nodeType() == XmlNodeType::CDataSection;
}

// An attribute's value when the element has it with exactly that value.
bool HasAttributeValue(const XmlNode& element, std::u16string_view name, std::u16string_view value)
{
    const std::optional<std::u16string> found = element.getAttribute(name);
    return found && *found == value;
}

// Whether the element is set in the gaiji font.
bool IsGaijiFont(const XmlNode& element)
{
    const std::optional<std::u16string> family = element.getAttribute(u"font-family");
    return family && IsGaijiFaceName(*family);
}

// Keeps only the element children, so the positions a formula case uses skip text and comment
// nodes.
std::vector<XmlNode> ElementChildren(const XmlNode& node)
{
    std::vector<XmlNode> elements;
    for (const XmlNode& child : node.childNodes())
        if (child.nodeType() == XmlNodeType::Element)
            elements.push_back(child);
    return elements;
}

}  // namespace

CTextExporter::CTextExporter() = default;
CTextExporter::~CTextExporter() = default;

BOOL CTextExporter::SaveText(const std::string& path, BOOL deleteSource)
{
    if (path.empty())
        return FALSE;
    // This value is used by DeleteSourceIfAsked after the file is written.
    m_deleteSource = deleteSource;
    std::string text;
    // An XML or allocation failure returns FALSE before any file is written and before the source
    // is deleted.
    try {
        const XmlNode root = m_dom->documentElement();
        if (!root)
            return FALSE;
        WriteNode(root, text);
    } catch (const XmlError&) {
        return FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    // ReplaceFileSafely reports success with a false value, so its negation is the result.
    const bool written = !ReplaceFileSafely(path, text);
    // This runs whether or not the write succeeded.
    DeleteSourceIfAsked();
    return written ? TRUE : FALSE;
}

BOOL CTextExporter::WriteNode(const XmlNode& element, std::string& out)
{
    try {
        switch (ElementCode(element)) {
        case XEC_FO_BLOCK_CONTAINER:
            // A collapsed container writes nothing but still advances the part, so the numbers of
            // later labels stay counted.
            if (!HasAttributeValue(element, u"visibility", u"collapse"))
                WriteChildren(element, out);
            AdvancePart();
            break;
        case XEC_FO_BLOCK:
            WriteChildren(element, out);
            // Each block ends its text with CRLF, including blocks nested inside other blocks.
            out += kLineEnd;
            break;
        case XEC_FO_INLINE_CONTAINER: {
            const std::u16string id = element.getAttribute(u"id").value_or(std::u16string());
            const std::vector<XmlNode> children = element.childNodes();
            // The id is only searched for a substring, so an id such as "xruby2" also counts as
            // ruby.
            if (id.find(u"ruby") != std::u16string::npos) {
                // Base, then reading.
                if (children.size() >= 2) {
                    // Element children are expanded by WriteChildren, so only their content is
                    // written and their own element case is skipped. The second child is written
                    // before the first.
                    if (children[1].nodeType() == XmlNodeType::Element)
                        WriteChildren(children[1], out);
                    if (children[0].nodeType() == XmlNodeType::Element)
                        WriteChildren(children[0], out);
                }
            } else if (id.find(u"kan") != std::u16string::npos) {
                // Only the middle grandchild of the second child is written, and only when there
                // are at least three children and three grandchildren; otherwise the container
                // writes nothing.
                if (children.size() >= 3) {
                    const std::vector<XmlNode> cell = children[1].childNodes();
                    if (cell.size() >= 3 && cell[1].nodeType() == XmlNodeType::Element)
                        WriteChildren(cell[1], out);
                }
            } else {
                // Every text under this container becomes blanks when its id is a hidden answer
                // under the in-text answer option.
                const ScopedFlag masking(m_maskingAnswer, IsHiddenAnswerContainer(id, m_renderOptions.inTextAnswers));
                for (const XmlNode& child : children) {
                    if (child.nodeType() == XmlNodeType::Element)
                        WriteChildren(child, out);
                    else if (IsText(child))
                        WriteText(child.nodeValue(), false, out);
                }
            }
            break;
        }
        // Only element children are handled; text directly inside the object is dropped.
        case XEC_FO_INSTREAM_FOREIGN_OBJECT:
            for (const XmlNode& child : ElementChildren(element))
                WriteInstreamChild(child, out);
            break;
        // A picture has no text form and adds nothing.
        case XEC_FO_EXTERNAL_GRAPHIC:
            break;
        default:
            WriteChildren(element, out);
            break;
        }
    } catch (const XmlError&) {
        return FALSE;
    }
    return TRUE;
}

// Any other name leaves the label empty, so nothing is appended.
void CTextExporter::WriteInstreamChild(const XmlNode& child, std::string& out)
{
    const std::u16string name = child.nodeName();
    CStringW label;
    if (name == u"dno") {
        // This label and the two below depend on the part that AdvancePart has reached and on the
        // writing direction.
        label = MajorNumberLabel(CurrentPart(), m_vertical);
    } else if (name == u"no") {
        label = MinorNumberLabel(CurrentPart(), m_vertical);
    } else if (name == u"hai") {
        POINTS_LABEL points;
        // A missing attribute is read from an empty string.
        points.type = ReadLabelNumber(child.getAttribute(u"type").value_or(u""));
        points.p1 = ReadLabelNumber(child.getAttribute(u"p1").value_or(u""));
        points.p2 = ReadLabelNumber(child.getAttribute(u"p2").value_or(u""));
        points.p3 = ReadLabelNumber(child.getAttribute(u"p3").value_or(u""));
        label = PointsLabelText(points, CurrentPart(), m_vertical);
    } else if (name == u"math") {
        WriteMath(child, out);
        return;
    }
    out += WideToCp932(label.View());
}

// Masking wins over gaiji, so a hidden answer in the gaiji font becomes blanks from AnswerBlanks
// and not gaiji marks.
void CTextExporter::WriteText(std::u16string_view text, bool gaiji, std::string& out) const
{
    if (m_maskingAnswer) {
        out += WideToCp932(AnswerBlanks(text, u' '));
    } else if (gaiji) {
        for (size_t i = 0; i < text.size(); ++i)
            out += kGaijiMark;
    } else {
        out += WideToCp932(text);
    }
}

BOOL CTextExporter::WriteChildren(const XmlNode& element, std::string& out)
{
    try {
        // The gaiji test uses this element's own font-family, not an ancestor's, and applies only
        // to its direct text children.
        const bool gaiji = IsGaijiFont(element);
        for (const XmlNode& child : element.childNodes()) {
            if (child.nodeType() == XmlNodeType::Element) {
                WriteNode(child, out);
            } else if (IsText(child)) {
                WriteText(child.nodeValue(), gaiji, out);
            }
        }
    } catch (const XmlError&) {
        return FALSE;
    }
    return TRUE;
}

// Elements recurse through WriteMath, so nested formula layouts are linearised in turn.
BOOL CTextExporter::WriteMathChildren(const XmlNode& element, std::string& out)
{
    try {
        const bool gaiji = IsGaijiFont(element);
        for (const XmlNode& child : element.childNodes()) {
            if (child.nodeType() == XmlNodeType::Element)
                WriteMath(child, out);
            else if (IsText(child))
                WriteText(child.nodeValue(), gaiji, out);
        }
    } catch (const XmlError&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CTextExporter::WriteMath(const XmlNode& element, std::string& out)
{
    try {
        const std::vector<XmlNode> children = ElementChildren(element);
        // The first element child, and the last one after it.
        const XmlNode first = children.empty() ? XmlNode() : children.front();
        // With three or more children this is the last child, not the second: for an mfrac with
        // children a, b, c, the output is "a/c".
        const XmlNode second = children.size() >= 2 ? children.back() : XmlNode();
        auto write = [&](const XmlNode& node) {
            if (node)
                WriteMathChildren(node, out);
        };
        // A hidden formula answer keeps its width in blanks, its marks included.
        const ScopedFlag masking(m_maskingAnswer, IsHiddenMathAnswer(element, m_renderOptions.inTextAnswers));
        auto mark = [&](std::u16string_view text) { WriteText(text, false, out); };
        switch (ElementCode(element)) {
        case XEC_MFRAC:
            write(first);
            mark(u"/");
            write(second);
            break;
        case XEC_MSQRT:
            mark(kRootMark);
            WriteMathChildren(element, out);
            break;
        // Index first, then the root mark, then the base: an mroot with children x and 3 gives
        // "3√x".
        case XEC_MROOT:
            write(second);
            mark(kRootMark);
            write(first);
            break;
        case XEC_MSUP:
            write(first);
            mark(u"^");
            write(second);
            break;
        case XEC_MFENCED:
            mark(element.getAttribute(u"open").value_or(u""));
            WriteMathChildren(element, out);
            mark(element.getAttribute(u"close").value_or(u""));
            break;
        // For two children X and Y, A = X and D = Y. If Y's element children are p0 and q0, the
        // output is q0, then p0, then X, with B and C empty.
        case XEC_MMULTISCRIPTS: {
            // Places A, B, C, D; with fewer than three children the second one moves to D.
            std::array<XmlNode, 4> places;
            for (size_t i = 0; i < children.size() && i < 4; ++i)
                places[i] = children[i];
            if (children.size() < 3) {
                places[3] = places[1];
                places[1] = XmlNode();
                places[2] = XmlNode();
            }
            XmlNode p, q;
            if (places[3]) {
                const std::vector<XmlNode> inner = ElementChildren(places[3]);
                if (!inner.empty())
                    p = inner[0];
                if (inner.size() >= 2)
                    q = inner[1];
            }
            // The order of writing is q, then p, then A, then C, then B. Any of them may be an
            // empty node, which the lambda skips.
            write(q);
            write(p);
            write(places[0]);
            write(places[2]);
            write(places[1]);
            break;
        }
        case XEC_NONE:
            break;
        default:
            WriteMathChildren(element, out);
            break;
        }
    } catch (const XmlError&) {
        return FALSE;
    }
    return TRUE;
}
