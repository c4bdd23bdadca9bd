#include "surface/formula_paste.h"

#include "math/formula.h"
#include "math/math_char.h"
#include "nodes/edit_char.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"
#include "surface/clipboard_paste.h"

void NodesForFormula(std::unique_ptr<CEditNode> pasted, std::vector<std::unique_ptr<CEditNode>>* out)
{
    // A line break ends a formula's slot: one pasted into a slot would end it twice.
    if (pasted == nullptr || IsLineBreak(pasted.get()))
        return;
    if (pasted->IsKind(EditKind::kMath)) {
        // The formula's contents without the formula and its slot ends.
        while (std::unique_ptr<CEditNode> child = TakeFirstChild(pasted.get())) {
            if (!child->IsKind(EditKind::kMathCR))
                out->push_back(std::move(child));
        }
    } else if (pasted->HasKindFlags(EditKind::kFormula)) {
        out->push_back(std::move(pasted));
    } else if (pasted->HasKindFlags(EditKind::kCharacter)) {
        if (auto copy = CharacterCopy<CEditMathChar>(pasted.get()))
            out->push_back(std::move(copy));
    }
}

std::unique_ptr<CEditNode> FormulaNodeForText(std::unique_ptr<CEditNode> pasted)
{
    if (pasted == nullptr || !pasted->HasKindFlags(EditKind::kFormula))
        return nullptr;
    // A formula's slot end has no character to become: as a plain character it would be an empty
    // one, which the paper neither shows nor saves.
    if (IsLineBreak(pasted.get()))
        return nullptr;
    if (pasted->HasKindFlags(EditKind::kCharacter))
        return CharacterCopy<CEditChar>(pasted.get());
    if (pasted->IsKind(EditKind::kMath))
        return pasted;
    auto wrapper = std::make_unique<CEditMath>();
    if (wrapper->AppendChild(pasted.get()) < 0)
        return nullptr;
    pasted.release();
    // A formula ends with its slot end, as one made in formula mode does.
    wrapper->CreateDefaultSlots(1);
    return wrapper;
}
