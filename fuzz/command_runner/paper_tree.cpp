/*
 * Turns a paper's node tree into plain PAPER_TREE_NODE values and compares two such trees.
 * Describe copies each node's kind, hidden flag, character text, label points and question-part
 * numbers recursively, and DescribePaperTree adds the name-field layer as the root's last child.
 * ReopenDifference runs every entry of ReopenExceptions over both trees in list order, each
 * rewriting nodes through ForEachNode; FirstDifference then walks the two trees together and
 * reports the first mismatch as a path plus two NodeLine renderings. PaperTreeText prints a whole
 * tree in the same NodeLine format.
 */
#include "fuzz/command_runner/paper_tree.h"

#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"
#include "nodes/edit_print.h"
#include "nodes/edit_sentence.h"
#include "nodes/page_furniture.h"
#include "nodes/pagination.h"
#include "platform/utf8.h"

#include <cstdio>
#include <sstream>

namespace {

PAPER_TREE_NODE Describe(const CEditNode& node)
{
    PAPER_TREE_NODE out;
    out.kind = static_cast<uint32_t>(node.GetKind());
    out.hidden = node.m_hidden;
    if (node.HasKindFlags(EditKind::kCharacter))
        out.text = std::u16string(node.GetText().View());
    // Only a CEditHaiten sets carriesPoints, and only when m_info.p1 or m_info.p3 is positive, so
    // with both at 0 DropPointsLabelsWithoutPoints removes the node.
    if (const auto* label = dynamic_cast<const CEditHaiten*>(&node))
        out.carriesPoints = label->m_info.p1 > 0 || label->m_info.p3 > 0;
    const auto* sentence = dynamic_cast<const CEditSentence*>(&node);
    // The part string is filled only when the cast succeeds and the node also has kind kSentence;
    // it appears in printed lines but FirstDifference never compares it.
    if (sentence != nullptr && node.IsKind(EditKind::kSentence)) {
        out.part = "question " + std::to_string(sentence->m_questionNumber) + "." +
                   std::to_string(sentence->m_subQuestionNumber) + " kind " + std::to_string(sentence->m_partKind);
    }
    out.children.reserve(static_cast<size_t>(node.GetChildCount()));
    for (int i = 0; i < node.GetChildCount(); ++i)
        out.children.push_back(Describe(*node.GetEditChild(i)));
    return out;
}

void ForEachNode(PAPER_TREE_NODE& tree, const std::function<void(PAPER_TREE_NODE&)>& visit)
{
    // The parent is visited before its children are iterated, so after a callback edits
    // node.children, the walk reaches only the children that remain, including any the callback
    // added, such as the closing kCR.
    visit(tree);
    for (PAPER_TREE_NODE& child : tree.children)
        ForEachNode(child, visit);
}

void DropPointsLabelsWithoutPoints(PAPER_TREE_NODE& tree)
{
    ForEachNode(tree, [](PAPER_TREE_NODE& node) {
        std::erase_if(node.children, [](const PAPER_TREE_NODE& child) {
            return child.kind == EditKind::kHaiten && !child.carriesPoints;
        });
    });
}

void ForgetNumberLabelsHiddenFlags(PAPER_TREE_NODE& tree)
{
    ForEachNode(tree, [](PAPER_TREE_NODE& node) {
        if (node.kind == EditKind::kDmonno || node.kind == EditKind::kMonno)
            node.hidden = 0;
    });
}

void DropNameFieldsOfVanishedPages(PAPER_TREE_NODE& tree)
{
    ForEachNode(tree, [](PAPER_TREE_NODE& node) {
        // pagesKept stays -1 everywhere except in an on-screen name-field layer, so only that
        // layer is cut; with pagesKept 2 it keeps its first two children.
        if (node.pagesKept >= 0 && node.children.size() > static_cast<size_t>(node.pagesKept))
            node.children.resize(static_cast<size_t>(node.pagesKept));
    });
}

bool IsLineBreak(const PAPER_TREE_NODE& node) { return (node.kind & EditKind::kLineBreak) != 0; }

// The frames a line holds after its first written child that is no frame (the one that opens
// the line's block) go, in their order, after the line break that ends it; frames before that
// child stay before it. A frame of one child or none is not read back, and a question part left
// ending in a frame reopens with a line break after it.
void MoveFloatingFramesAfterTheirLines(PAPER_TREE_NODE& tree)
{
    ForEachNode(tree, [](PAPER_TREE_NODE& node) {
        std::erase_if(node.children, [](const PAPER_TREE_NODE& child) {
            return child.kind == EditKind::kFloat && child.children.size() <= 1;
        });
        std::vector<PAPER_TREE_NODE> arranged;
        std::vector<PAPER_TREE_NODE> frames;
        bool lineBegun = false;
        // Example with A a plain child and CR a line break: [A, F1, CR, F2, B, CR] becomes [A, CR,
        // F1, F2, B, CR], because F1 waits in frames until the break while F2 comes before B and
        // stays in place.
        for (PAPER_TREE_NODE& child : node.children) {
            if (child.kind == EditKind::kFloat) {
                (lineBegun ? frames : arranged).push_back(std::move(child));
                continue;
            }
            const bool ends = IsLineBreak(child);
            arranged.push_back(std::move(child));
            // Right after a break no line has begun, so frames that follow go straight into
            // arranged.
            lineBegun = !ends;
            if (ends) {
                for (PAPER_TREE_NODE& frame : frames)
                    arranged.push_back(std::move(frame));
                frames.clear();
            }
        }
        // Frames of a last line that has no closing break are appended at the end.
        for (PAPER_TREE_NODE& frame : frames)
            arranged.push_back(std::move(frame));
        // The reader closes a question part that ends in a frame with a line break of its own.
        if (node.kind == EditKind::kSentence && !arranged.empty() && arranged.back().kind == EditKind::kFloat) {
            PAPER_TREE_NODE closing;
            closing.kind = EditKind::kCR;
            arranged.push_back(std::move(closing));
        }
        node.children = std::move(arranged);
    });
}

// A formula character that is a summation or integral sign alone is written as a token of its
// own, which the reader makes the sign of.
void TakeSignCharactersAsSigns(PAPER_TREE_NODE& tree)
{
    ForEachNode(tree, [](PAPER_TREE_NODE& node) {
        if (node.kind == EditKind::kMathChar && node.text == u"\u03A3")
            node.kind = EditKind::kSigma;
        else if (node.kind == EditKind::kMathChar && node.text == u"\u222B")
            node.kind = EditKind::kIntegral;
    });
}

std::string NodeLine(const PAPER_TREE_NODE& node)
{
    std::string line = KindCode(node.kind);
    if (!node.part.empty())
        line += " (" + node.part + ")";
    if (node.hidden != 0)
        line += " hidden " + std::to_string(node.hidden);
    if (!node.text.empty()) {
        std::string text;
        for (char16_t unit : node.text) {
            if (unit >= 0xD800 && unit <= 0xDFFF) {
                text += "\\u" + KindCode(unit).substr(2);
            } else {
                text += Utf16ToUtf8(std::u16string(1, unit));
            }
        }
        line += " \"" + text + "\"";
    }
    return line;
}

void TextInto(const PAPER_TREE_NODE& node, int depth, std::string& out)
{
    // Each depth level indents by two spaces.
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + NodeLine(node) + "\n";
    for (const PAPER_TREE_NODE& child : node.children)
        TextInto(child, depth + 1, out);
}

// The path of child indexes to the first node that differs, or false when none does.
bool FirstDifference(const PAPER_TREE_NODE& a, const PAPER_TREE_NODE& b, std::string* path, std::string* lines)
{
    // Only kind, text and hidden are compared; part, carriesPoints and pagesKept are not.
    if (a.kind != b.kind || a.text != b.text || a.hidden != b.hidden) {
        *lines = "\n  shown    " + NodeLine(a) + "\n  reopened " + NodeLine(b);
        return true;
    }
    const size_t shared = std::min(a.children.size(), b.children.size());
    for (size_t i = 0; i < shared; ++i) {
        if (FirstDifference(a.children[i], b.children[i], path, lines)) {
            *path = "/" + std::to_string(i) + " " + KindCode(a.children[i].kind) + *path;
            return true;
        }
    }
    // All shared children match here, so the only difference is the count; longer[shared] is the
    // first extra child.
    if (a.children.size() != b.children.size()) {
        *lines = "\n  shown    " + std::to_string(a.children.size()) + " children\n  reopened " +
                 std::to_string(b.children.size()) + " children";
        const auto& longer = a.children.size() > b.children.size() ? a.children : b.children;
        *lines += "\n  the first one beyond: " + NodeLine(longer[shared]);
        return true;
    }
    return false;
}

}  // namespace

PAPER_TREE_NODE DescribeNode(const CEditNode& node) { return Describe(node); }

PAPER_TREE_NODE DescribePaperTree(CEditPrint& root, PaperSide side)
{
    PAPER_TREE_NODE tree = Describe(root);
    // GetNameFieldLayer is dereferenced, so it must return a node.
    PAPER_TREE_NODE layer = Describe(*root.GetNameFieldLayer());
    // Both sides force the layer's kind to 0, so the layer node's own kind is never compared and
    // only its children are.
    layer.kind = 0;
    if (side == PaperSide::OnScreen) {
        layer.pagesKept = 0;
        // Pages are numbered from 1 to PageCount, and pagesKept counts those for which
        // IsPageFlagged holds; a reopened paper keeps -1, which disables the cut.
        const int pages = root.Pagination().PageCount();
        for (int page = 1; page <= pages; ++page)
            layer.pagesKept += root.IsPageFlagged(page) ? 1 : 0;
    }
    tree.children.push_back(std::move(layer));
    return tree;
}

const std::vector<REOPEN_EXCEPTION>& ReopenExceptions()
{
    static const std::vector<REOPEN_EXCEPTION> exceptions = {
        {"points label without points", DropPointsLabelsWithoutPoints},
        {"question-number labels hidden by the layout", ForgetNumberLabelsHiddenFlags},
        {"name fields of vanished pages", DropNameFieldsOfVanishedPages},
        {"floating frame after its line", MoveFloatingFramesAfterTheirLines},
        {"formula character of a sign read as the sign", TakeSignCharactersAsSigns},
    };
    return exceptions;
}

// Both trees are taken by value, so the exceptions rewrite copies and the caller's trees stay
// unchanged.
std::string ReopenDifference(PAPER_TREE_NODE shown, PAPER_TREE_NODE reopened)
{
    for (const REOPEN_EXCEPTION& exception : ReopenExceptions()) {
        exception.apply(shown);
        exception.apply(reopened);
    }
    std::string path;
    std::string lines;
    if (!FirstDifference(shown, reopened, &path, &lines))
        return {};
    // A mismatch at the root itself leaves path empty, which is shown as "/".
    return "at " + (path.empty() ? std::string("/") : path) + ":" + lines;
}

std::string KindCode(uint32_t kind)
{
    char text[16];
    // 16 bytes hold the longest result, "0xffffffff", together with its terminator.
    std::snprintf(text, sizeof text, "0x%x", kind);
    return text;
}

std::string PaperTreeText(const PAPER_TREE_NODE& tree)
{
    std::string out;
    TextInto(tree, 0, out);
    return out;
}

bool HoldsACell(const CEditNode* node)
{
    // A null node, or a null child, counts as holding no cell; the search descends depth-first and
    // stops at the first kCell.
    for (int i = 0; node != nullptr && i < node->GetChildCount(); ++i) {
        const CEditNode* child = node->GetEditChild(i);
        if (child != nullptr && (child->IsKind(EditKind::kCell) || HoldsACell(child)))
            return true;
    }
    return false;
}
