#include "fuzz/command_runner/caret_key_rules.h"

#include "fuzz/command_runner/paper_tree.h"

#include "base/text_characters.h"
#include "nodes/edit_box.h"
#include "nodes/edit_container.h"
#include "nodes/edit_node.h"
#include "nodes/first_line_layout.h"
#include "platform/utf8.h"
#include "view/edit_view_controller.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

enum class Move { Stay, Prev, Next, LineBefore, LineAfter, Home, End };

// What the key does in the writing direction: vertical lines run top to bottom and follow each
// other from right to left.
Move MoveOfKey(int key, bool vertical)
{
    switch (key) {
    case ViewKey::kLeft: return vertical ? Move::LineAfter : Move::Prev;
    case ViewKey::kRight: return vertical ? Move::LineBefore : Move::Next;
    case ViewKey::kUp: return vertical ? Move::Prev : Move::LineBefore;
    case ViewKey::kDown: return vertical ? Move::Next : Move::LineAfter;
    case ViewKey::kHome: return Move::Home;
    case ViewKey::kEnd: return Move::End;
    default: return Move::Stay;
    }
}

const char* KeyName(int key)
{
    switch (key) {
    case ViewKey::kLeft: return "Left";
    case ViewKey::kRight: return "Right";
    case ViewKey::kUp: return "Up";
    case ViewKey::kDown: return "Down";
    case ViewKey::kHome: return "Home";
    case ViewKey::kEnd: return "End";
    case ViewKey::kPageUp: return "PageUp";
    case ViewKey::kPageDown: return "PageDown";
    default: return "another key";
    }
}

// The node as a failure names it: its path of child indices from the top of its tree, its kind
// and a character's text.
std::string Describe(const CEditNode* node)
{
    if (node == nullptr)
        return "nothing";
    std::string path;
    const CEditNode* top = node;
    for (const CEditNode* n = node; n->GetEditParent() != nullptr; n = n->GetEditParent()) {
        path = "/" + std::to_string(n->GetIndexInParent()) + path;
        top = n->GetEditParent();
    }
    std::string text = KindCode(node->GetKind()) + " at " + KindCode(top->GetKind()) + path;
    if (IsCharacter(node) && !IsLineBreak(node))
        text += " \"" + Utf16ToUtf8(std::u16string(node->GetText().View())) + "\"";
    return text;
}

// A container's lines as its records hold them, box after box, and the line each child stands on.
class ContainerLines {
public:
    explicit ContainerLines(const CEditNode* container) : m_container(container)
    {
        const auto* boxes = dynamic_cast<const CEditContainer*>(container);
        m_lineOfChild.assign(static_cast<size_t>(container->GetChildCount()), -1);
        for (int b = 0; boxes != nullptr && b < boxes->GetBoxCount(); ++b) {
            CEditBox* box = boxes->GetBox(b);
            for (int l = 0; box != nullptr && l < box->GetLineCount(); ++l) {
                const EDIT_LINE* line = box->LineAt(l);
                if (line->m_count <= 0 || line->m_first < 0)
                    continue;
                // A formula's rows name their first child and count, not their last.
                const int last = line->m_last >= line->m_first ? line->m_last : line->m_first + line->m_count - 1;
                const int ordinal = static_cast<int>(m_lines.size());
                m_lines.push_back({line->m_first, last});
                for (int i = line->m_first; i <= last && i < container->GetChildCount(); ++i)
                    m_lineOfChild[static_cast<size_t>(i)] = ordinal;
            }
        }
        // A floating frame stands between the lines of text, on none of them: a line of its own.
        for (int i = 0; i < container->GetChildCount(); ++i) {
            if (m_lineOfChild[static_cast<size_t>(i)] < 0 && IsFloatingFrame(container->GetEditChild(i))) {
                m_lineOfChild[static_cast<size_t>(i)] = static_cast<int>(m_lines.size());
                m_lines.push_back({i, i});
            }
        }
    }

    // The line of the child at the index, -1 when it stands on none.
    int LineOf(int child) const
    {
        return child >= 0 && static_cast<size_t>(child) < m_lineOfChild.size() ? m_lineOfChild[static_cast<size_t>(child)]
                                                                              : -1;
    }
    int FirstOf(int line) const { return m_lines[static_cast<size_t>(line)].first; }
    int LastOf(int line) const { return std::min(m_lines[static_cast<size_t>(line)].last, m_container->GetChildCount() - 1); }

    // The first (last) child of the line that is shown: a hidden child takes no place in it.
    const CEditNode* FirstShown(int line) const
    {
        for (int i = FirstOf(line); i <= LastOf(line); ++i)
            if (const CEditNode* child = m_container->GetEditChild(i); child != nullptr && child->m_hidden == 0)
                return child;
        return nullptr;
    }
    const CEditNode* LastShown(int line) const
    {
        for (int i = LastOf(line); i >= FirstOf(line); --i)
            if (const CEditNode* child = m_container->GetEditChild(i); child != nullptr && child->m_hidden == 0)
                return child;
        return nullptr;
    }

private:
    struct SPAN {
        int first;
        int last;
    };
    const CEditNode* m_container;
    std::vector<SPAN> m_lines;
    std::vector<int> m_lineOfChild;
};

// Where a key's rule puts the caret; a failure when the rule reads a line that was not laid out.
struct EXPECTED {
    CEditNode* caret = nullptr;
    std::string unplaced;  // a stop the rule had to read that is not laid out since it changed
};

class RuleOfKeys {
public:
    RuleOfKeys(CEditNode* caret, int x) : m_caret(caret), m_x(x) {}

    // Home and End: the first or last shown child of the caret's line, when it is a caret stop.
    std::optional<EXPECTED> LineEnd(bool end)
    {
        CEditNode* parent = m_caret->GetEditParent();
        const ContainerLines& lines = Lines(parent);
        const int line = lines.LineOf(m_caret->GetIndexInParent());
        if (line < 0)
            return std::nullopt;
        auto* target = const_cast<CEditNode*>(end ? lines.LastShown(line) : lines.FirstShown(line));
        return EXPECTED{target != nullptr && IsPlacedCaretStop(target) ? target : m_caret, {}};
    }

    // The line before: walking back from the caret's line start through the lines of its
    // container and then of the containers before it, the first stop at or left of the column,
    // or a line's first shown child when it is a stop; the last stop met when the paper begins
    // first.
    std::optional<EXPECTED> LineBefore()
    {
        const CEditNode* parent = m_caret->GetEditParent();
        const int line = Lines(parent).LineOf(m_caret->GetIndexInParent());
        if (line < 0)
            return std::nullopt;
        EXPECTED expected;
        CEditNode* lastStop = nullptr;
        bool found = false;
        WalkBack(parent, Lines(parent).FirstOf(line) - 1, [&](CEditNode* node) {
            if (!IsPlacedCaretStop(node))
                return true;
            Read(node, &expected);
            const ContainerLines& lines = Lines(node->GetEditParent());
            const int its = lines.LineOf(node->GetIndexInParent());
            if (node->m_rcLayout.left <= m_x || (its >= 0 && lines.FirstShown(its) == node)) {
                expected.caret = node;
                found = true;
                return false;
            }
            lastStop = node;
            return true;
        });
        if (!found)
            expected.caret = lastStop != nullptr ? lastStop : m_caret;
        return expected;
    }

    // The line after: walking on from the caret's line end, the first stop of the next line that
    // holds one at or right of the column, else that line's last stop; the caret stays when no
    // later line holds a stop.
    std::optional<EXPECTED> LineAfter()
    {
        const CEditNode* parent = m_caret->GetEditParent();
        const ContainerLines& own = Lines(parent);
        const int line = own.LineOf(m_caret->GetIndexInParent());
        if (line < 0)
            return std::nullopt;
        EXPECTED expected;
        std::pair<const CEditNode*, int> lastLine{parent, line};
        CEditNode* lastStop = nullptr;
        int crossed = 0;
        bool found = false;
        WalkOn(parent, own.LastOf(line) + 1, [&](CEditNode* node) {
            if (!IsPlacedCaretStop(node))
                return true;
            const std::pair<const CEditNode*, int> its{node->GetEditParent(),
                                                       Lines(node->GetEditParent()).LineOf(node->GetIndexInParent())};
            if ((its.second < 0 || its != lastLine) && ++crossed >= 2) {
                expected.caret = lastStop;
                found = true;
                return false;
            }
            lastLine = its;
            Read(node, &expected);
            if (node->m_rcLayout.left >= m_x) {
                expected.caret = node;
                found = true;
                return false;
            }
            lastStop = node;
            return true;
        });
        if (!found)
            expected.caret = crossed > 0 ? lastStop : m_caret;
        return expected;
    }

private:
    const ContainerLines& Lines(const CEditNode* container)
    {
        auto found = m_lines.find(container);
        if (found == m_lines.end())
            found = m_lines.emplace(container, ContainerLines(container)).first;
        return found->second;
    }

    // A stop whose place a rule reads must stand where the last layout put it.
    void Read(const CEditNode* node, EXPECTED* expected) const
    {
        if (expected->unplaced.empty() && !node->IsPlacedSinceChange())
            expected->unplaced = Describe(node);
    }

    // The children of the container from the index backwards, then those of each container
    // before it among its siblings, last first, while they hold children; until `visit` says stop.
    template <class Visit>
    static void WalkBack(const CEditNode* container, int from, Visit visit)
    {
        for (const CEditNode* c = container; c != nullptr && c->GetChildCount() > 0;
             c = CEditNode::FromNode(c->GetPrevSibling()), from = c != nullptr ? c->GetChildCount() - 1 : 0) {
            for (int i = std::min(from, c->GetChildCount() - 1); i >= 0; --i) {
                CEditNode* child = c->GetEditChild(i);
                if (child == nullptr)
                    return;
                if (!visit(child))
                    return;
            }
        }
    }

    template <class Visit>
    static void WalkOn(const CEditNode* container, int from, Visit visit)
    {
        for (const CEditNode* c = container; c != nullptr && c->GetChildCount() > 0;
             c = CEditNode::FromNode(c->GetNextSibling()), from = 0) {
            for (int i = std::max(from, 0); i < c->GetChildCount(); ++i) {
                CEditNode* child = c->GetEditChild(i);
                if (child == nullptr)
                    return;
                if (!visit(child))
                    return;
            }
        }
    }

    CEditNode* m_caret;
    int m_x;
    std::map<const CEditNode*, ContainerLines> m_lines;
};

// The caret stops of the tree that holds the node, in the paper's order: a node before its
// children, the children in their order.
void CollectStops(CEditNode* node, std::vector<CEditNode*>* stops)
{
    for (int i = 0; i < node->GetChildCount(); ++i) {
        CEditNode* child = node->GetEditChild(i);
        if (child == nullptr)
            return;
        if (IsPlacedCaretStop(child))
            stops->push_back(child);
        CollectStops(child, stops);
    }
}

// The neighbouring stop in the paper's order; the caret itself at either end.
CEditNode* NeighbourStop(CEditNode* caret, bool forward)
{
    CEditNode* top = caret;
    while (top->GetEditParent() != nullptr)
        top = top->GetEditParent();
    std::vector<CEditNode*> stops;
    CollectStops(top, &stops);
    for (size_t i = 0; i < stops.size(); ++i) {
        if (stops[i] != caret)
            continue;
        if (forward)
            return i + 1 < stops.size() ? stops[i + 1] : caret;
        return i > 0 ? stops[i - 1] : caret;
    }
    return caret;
}

// The nearest sibling of the caret that way that is a stop; the caret itself when there is none.
CEditNode* NeighbourStopSibling(CEditNode* caret, bool forward)
{
    for (CQNXMLNode* s = forward ? caret->GetNextSibling() : caret->GetPrevSibling(); s != nullptr;
         s = forward ? s->GetNextSibling() : s->GetPrevSibling()) {
        CEditNode* sibling = CEditNode::FromNode(s);
        if (sibling != nullptr && IsPlacedCaretStop(sibling))
            return sibling;
    }
    return caret;
}

bool IsHalfOfPair(const CEditNode* node)
{
    if (!IsCharacter(node) || IsLineBreak(node) || node->GetText().GetLength() == 0)
        return false;
    const std::u16string_view text = node->GetText().View();
    return IsLowSurrogate(text[0]) || (IsHighSurrogate(text[0]) && (text.size() < 2 || !IsLowSurrogate(text[1])));
}

}  // namespace

CARET_KEY_PRESS NoteCaretKeyPress(const STEP& step, const CEditViewController& view)
{
    const CCaret& caret = view.GetCaret();
    CARET_KEY_PRESS press;
    press.key = step.args[0];
    press.shift = step.args[1] != 0;
    press.vertical = view.GetDisplayMap().IsVertical() != 0;
    press.viewMode = view.GetViewMode();
    press.nameField = press.viewMode == ViewMode::kNameField ? view.GetNameField() : nullptr;
    press.caret = caret.CaretNode();
    press.anchor = caret.AnchorNode();
    press.rememberedX = caret.m_rememberedX;
    return press;
}

std::optional<RUN_FAILURE> CheckCaretKeyRule(const CARET_KEY_PRESS& press, const CEditViewController& view)
{
    const CCaret& caret = view.GetCaret();
    const std::string key = std::string("key ") + KeyName(press.key) + (press.shift ? " shift" : "") +
                            (press.vertical ? " (vertical)" : " (horizontal)");
    if (press.caret == nullptr)
        return std::nullopt;
    if (IsHalfOfPair(caret.CaretNode()))
        return RUN_FAILURE{-1, key + ": the caret stands inside a character", Describe(caret.CaretNode())};

    const bool moves = press.viewMode == ViewMode::kText || press.viewMode == ViewMode::kNameField;
    const Move move = moves ? MoveOfKey(press.key, press.vertical) : Move::Stay;
    CEditNode* expectedCaret = press.caret;
    CEditNode* expectedAnchor = press.anchor;
    if (move != Move::Stay) {
        expectedAnchor = press.shift ? (press.anchor != nullptr ? press.anchor : press.caret) : nullptr;
        const int x = press.rememberedX >= 0 ? press.rememberedX : press.caret->m_rcLayout.left;
        RuleOfKeys rule(press.caret, x);
        std::optional<EXPECTED> expected;
        switch (move) {
        case Move::Prev:
        case Move::Next: {
            const bool forward = move == Move::Next;
            expected = EXPECTED{press.shift ? NeighbourStopSibling(press.caret, forward) : NeighbourStop(press.caret, forward), {}};
            break;
        }
        case Move::Home: expected = rule.LineEnd(false); break;
        case Move::End: expected = rule.LineEnd(true); break;
        case Move::LineBefore: expected = rule.LineBefore(); break;
        case Move::LineAfter: expected = rule.LineAfter(); break;
        case Move::Stay: break;
        }
        if (!expected)
            return std::nullopt;
        if (!expected->unplaced.empty())
            return RUN_FAILURE{-1, key + ": the rule reads a line that is not laid out",
                               "from " + Describe(press.caret) + ": " + expected->unplaced};
        expectedCaret = expected->caret;
        // A move that leaves the anchor's parent takes the anchor along, the selection staying
        // among siblings.
        if (press.shift && move != Move::Prev && move != Move::Next && expectedAnchor != nullptr &&
            expectedAnchor->GetParent() != expectedCaret->GetParent())
            expectedAnchor = expectedCaret;
        // The keys keep to the cells of the name field being edited: a move out of them does
        // nothing, with or without Shift.
        const bool cellsOnly = HoldsACell(press.nameField);
        auto outside = [&press, cellsOnly](const CEditNode* node) {
            if (node == nullptr)
                return false;
            bool inCell = false;
            for (const CEditNode* up = node->GetEditParent(); up != nullptr; up = up->GetEditParent()) {
                if (up == press.nameField)
                    return cellsOnly && !inCell;
                inCell = inCell || up->IsKind(EditKind::kCell);
            }
            return true;
        };
        if (press.nameField != nullptr && (outside(expectedCaret) || outside(expectedAnchor))) {
            expectedCaret = press.caret;
            expectedAnchor = press.anchor;
        }
    }
    if (caret.CaretNode() != expectedCaret)
        return RUN_FAILURE{-1, key + ": the caret is not where the key's rule puts it",
                           "from " + Describe(press.caret) + ", expected " + Describe(expectedCaret) + ", found " +
                               Describe(caret.CaretNode())};
    if (caret.AnchorNode() != expectedAnchor)
        return RUN_FAILURE{-1, key + ": the anchor is not where the key's rule puts it",
                           "caret from " + Describe(press.caret) + " to " + Describe(caret.CaretNode()) + ", anchor " +
                               Describe(press.anchor) + ", expected " + Describe(expectedAnchor) + ", found " +
                               Describe(caret.AnchorNode())};
    return std::nullopt;
}
