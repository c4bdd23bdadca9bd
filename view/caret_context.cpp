// The caret-context tests shared by the editing commands.
#include "view/caret_context.h"

#include "nodes/caret.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"

// A null node is outside every kind. The search itself belongs to CEditNode.
bool IsInsideKind(CEditNode* node, unsigned kind)
{
    return node != nullptr && node->FindAncestorOfType(static_cast<int>(kind), 1) != nullptr;
}

bool IsInsideFlags(CEditNode* node, unsigned mask)
{
    return node != nullptr && node->FindAncestorWithFlags(static_cast<int>(mask), 1) != nullptr;
}

bool IsCaretInFormula(CEditNode* caretNode)
{
    return caretNode != nullptr && IsInsideFlags(caretNode->GetEditParent(), EditKind::kFormula);
}

// Follows the same parent-first rule as IsCaretInFormula, but tests a kind instead of flags.
bool IsCaretInKanbunCell(CEditNode* caretNode)
{
    return caretNode != nullptr && IsInsideKind(caretNode->GetEditParent(), EditKind::kKan);
}

// Depth-first over the children in order: the first child yielding a stop wins, and null children
// are skipped.
CEditNode* FirstStopInCells(CEditNode* node)
{
    for (int i = 0; node != nullptr && i < node->GetChildCount(); ++i) {
        CEditNode* child = node->GetEditChild(i);
        if (child == nullptr)
            continue;
        CEditNode* stop = child;
        // A cell gives its own first stop. When that stop is a table, the search moves into the
        // table's cells instead. If those yield nothing, the result is null and the loop tries the
        // next child.
        if (child->IsKind(EditKind::kCell)) {
            stop = child->FirstCaretStop();
            if (stop != nullptr && stop->IsKind(EditKind::kTable))
                stop = FirstStopInCells(stop);
        } else {
            // A child that is not a cell is searched for cells beneath it. The child itself is
            // never returned.
            stop = FirstStopInCells(child);
        }
        if (stop != nullptr)
            return stop;
    }
    return nullptr;
}

bool CaretContextAllows(const CCaret& caret, CaretContext context)
{
    CEditNode* node = caret.CaretNode();
    if (node == nullptr)
        return false;
    // Both values are shared by several rows. answerPlace includes kept.
    const bool kept = !IsInsideKind(node, EditKind::kKaiPage);
    const bool answerPlace = !IsInsideKind(node, EditKind::kGai) && kept;
    switch (context) {
    case CaretContext::QuestionPart: return IsInsideKind(node, EditKind::kSentence);
    case CaretContext::KeptContent: return kept;
    case CaretContext::ParagraphAlignment: return kept;
    case CaretContext::InlineBlock:
        return kept && node->GetEditParent() != nullptr && !IsCaretInFormula(node) && !IsCaretInKanbunCell(node);
    case CaretContext::FormulaInput: return kept && !IsCaretInKanbunCell(node);
    case CaretContext::NewFloatingFrame:
        // Only the direct parent counts, so a caret nested deeper inside a question part is
        // refused.
        return node->GetEditParent() != nullptr && node->GetEditParent()->IsKind(EditKind::kSentence);
    case CaretContext::InTextAnswer: return answerPlace && !IsCaretInKanbunCell(node);
    case CaretContext::WrapInTextAnswer:
        // The wrapping makes a text answer, which a formula cannot hold.
        return answerPlace && !IsInsideFlags(node, EditKind::kInTextAnswer) && !IsCaretInFormula(node) &&
               !IsCaretInFormula(caret.AnchorNode());
    case CaretContext::UnderlineNumbering:
        return answerPlace && !IsInsideFlags(node, EditKind::kInTextAnswer) && !IsInsideKind(node, EditKind::kKasen) &&
               !IsInsideKind(node, EditKind::kKimeiran) && !IsInsideFlags(node, EditKind::kFormula) &&
               !IsInsideFlags(caret.AnchorNode(), EditKind::kFormula);
    case CaretContext::Kanbun: return IsInsideKind(node, EditKind::kKan);
    case CaretContext::Ruby: return IsInsideKind(node, EditKind::kRuby);
    case CaretContext::Table: return IsInsideKind(node, EditKind::kTable);
    case CaretContext::Float: return IsInsideKind(node, EditKind::kFloat);
    // Only the caret node itself is tested, not its ancestors.
    case CaretContext::Picture: return node->IsKind(EditKind::kGraphic);
    }
    return false;
}
