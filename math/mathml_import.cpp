/*
 * Converts a parsed MathML element tree into editor nodes. BuildMathNodes dispatches on each
 * element's type code: groups and tokens append characters straight into the target, and layout
 * elements append a template whose slots are filled in the template's own slot order. Each slot is
 * ended by a slot-end node that copies the style of the element the slot's recursion returned.
 * Summation signs, integral signs and single marks are recognised by their token text and become
 * embedded characters of special templates rather than slots. A node passes to its parent only
 * when AppendChild returns a non-negative value; otherwise its unique_ptr deletes it.
 */
#include "math/mathml_import.h"

#include "base/element_classes.h"
#include "base/text_characters.h"
#include "math/formula.h"
#include "math/mathml_dialect.h"
#include "math/stretchy_templates.h"

#include <algorithm>
#include <memory>

// True only when the text is exactly one UTF-16 unit and that unit occurs in set; empty text and
// longer text such as two marks in a row both give false.
bool IsOneMarkOf(const CStringW& text, std::u16string_view set)
{
    return text.GetLength() == 1 && set.find(text.GetAt(0)) != std::u16string_view::npos;
}

// A childless element is its own token; otherwise only its first child is looked at, one level
// deep, so an mrow wrapping a single mo yields the mo. A null element gives null.
const CQNXMLNode* InspectedToken(const CQNXMLNode* element)
{
    if (element == nullptr)
        return nullptr;
    return element->GetChildCount() == 0 ? element : element->GetChildAt(0);
}

namespace {

// The text of the inspected token, or an empty string when the element is null, so the comparisons
// below need no null checks.
CStringW TokenText(const CQNXMLNode* element)
{
    const CQNXMLNode* token = InspectedToken(element);
    return token != nullptr ? token->GetText() : CStringW();
}

// A missing child and an explicit none placeholder both count as an absent script in the
// multiscripts cases.
bool IsNone(const CQNXMLNode* element)
{
    return element == nullptr || element->m_typeCode == XEC_NONE;
}

// Appends a slot end; it takes the style of the element the slot's content returned, if any.
void CloseSlot(CEditNode* node, CQNXMLNode* styleSource)
{
    auto slotEnd = std::make_unique<CEditMathCR>();
    if (styleSource != nullptr)
        slotEnd->CopyStyleFromElement(styleSource);
    // The node is released to its parent only after a successful append; on failure the unique_ptr
    // frees it at scope end.
    if (node->AppendChild(slotEnd.get()) >= 0)
        slotEnd.release();
}

// A null child still appends a slot end, so the template keeps its full slot count with that slot
// left empty.
void FillSlot(CQNXMLNode* child, CEditNode* node)
{
    CloseSlot(node, child != nullptr ? BuildMathNodes(child, node) : nullptr);
}

// Appends a template to the target and gives it the element's underline and formatting records
// (its LOGFONT stays as made).
template <typename Template>
Template* AppendTemplate(CEditNode* target, CQNXMLNode* element)
{
    auto made = std::make_unique<Template>();
    // The template is appended before any style is copied; on failure null is returned and every
    // caller then skips filling slots.
    if (target->AppendChild(made.get()) < 0)
        return nullptr;
    Template* node = made.release();
    const auto* math = dynamic_cast<const CMathMLNode*>(element);
    // Elements that are not CMathMLNode get the template with its default formatting.
    if (math == nullptr)
        return node;
    // The after-line is copied only when the element has one, so the template's own default is
    // otherwise kept.
    if (math->m_afterStyle != LineStyle::kNone) {
        node->EditBorderRecord()->m_afterStyle = math->m_afterStyle;
        node->EditBorderRecord()->m_afterWidth = math->m_afterWidth;
    }
    node->CopyFontRecord(*math);
    node->CColorRelatedProperties::Copy(*math);
    node->SetBorderRecord(*math);
    node->SetCharacterRecord(*math);
    node->CopyNumbering(*math);
    return node;
}

// An embedded glyph or mark: the token's text and style.
void TakeToken(CEditMathChar* embedded, const CQNXMLNode* token)
{
    if (embedded == nullptr || token == nullptr)
        return;
    embedded->SetText(token->GetText());
    // The const_cast is needed only because CopyStyleFromElement takes a non-const element.
    embedded->CopyStyleFromElement(const_cast<CQNXMLNode*>(token));
}

// Builds every child into the target in order and returns the last non-null result, which the
// caller uses as the style of the enclosing slot end. An element of class XCC_CYUKAI first gets
// its own CEditMathCyukai that wraps the children; if that append fails, the children go directly
// into the target.
CQNXMLNode* BuildGroup(CQNXMLNode* element, CEditNode* target)
{
    CEditNode* into = target;
    CEditMathCyukai* answer = nullptr;
    if (element->m_class == XCC_CYUKAI) {
        auto made = std::make_unique<CEditMathCyukai>();
        if (target->AppendChild(made.get()) >= 0)
            into = answer = made.release();
    }
    CQNXMLNode* result = nullptr;
    for (int i = 0; i < element->GetChildCount(); ++i) {
        if (CQNXMLNode* child = element->GetChildAt(i)) {
            if (CQNXMLNode* built = BuildMathNodes(child, into))
                result = built;
        }
    }
    // The wrapper is closed with its own slot end only when it was made.
    if (answer != nullptr)
        CloseSlot(answer, result);
    return result;
}

// A summation or integral sign in the token's style appended to the target.
void AppendSign(char16_t sign, CQNXMLNode* element, CEditNode* target)
{
    std::unique_ptr<CEditMathChar> node;
    // Only the integral sign gives CEditIntegral; every other unit gives CEditSigma, and callers
    // pass only the two signs accepted by IsSignText.
    if (sign == kIntegralSign)
        node = std::make_unique<CEditIntegral>();
    else
        node = std::make_unique<CEditSigma>();
    node->CopyStyleFromElement(element);
    if (target->AppendChild(node.get()) >= 0)
        node.release();
}

bool IsSignText(char16_t unit) { return unit == kIntegralSign || unit == kSigmaSign; }

CQNXMLNode* BuildToken(CQNXMLNode* element, CEditNode* target)
{
    std::u16string_view text = element->GetText().View();
    // A lone sign returns null, so it does not style the slot end; the slot then takes the style
    // of an earlier token, if any.
    if (text.size() == 1 && IsSignText(text.front())) {
        AppendSign(text.front(), element, target);
        return nullptr;
    }
    // Papers saved while a sign's run still took the operators after it hold them in one mo:
    // the sign comes back as the sign, the operators as characters.
    if (text.size() > 1 && IsSignText(text.front()) && element->m_typeCode == XEC_MO) {
        AppendSign(text.front(), element, target);
        // For example, an mo holding the summation sign followed by "+" yields a sign node and
        // then a "+" character node.
        text.remove_prefix(1);
    }
    // One node per character: a surrogate pair stays one node.
    ForEachCharacter(text, [&](std::u16string_view piece) {
        auto character = std::make_unique<CEditMathChar>(CStringW(piece));
        character->CopyStyleFromElement(element);
        // A failed append returns false to ForEachCharacter, and the character is freed by its
        // unique_ptr.
        if (target->AppendChild(character.get()) < 0)
            return false;
        character.release();
        return true;
    });
    // Returning the element makes its style the style of the slot end that follows.
    return element;
}

// both is true for msubsup, whose children are base, subscript and superscript, and false for
// msub, whose children are base and subscript.
void BuildScripts(CQNXMLNode* e, CEditNode* target, bool both)
{
    const CStringW op = TokenText(e->GetChildAt(0));
    const CQNXMLNode* token = InspectedToken(e->GetChildAt(0));
    // The whole token text is compared, so the sign is recognised only when it stands alone, e.g.
    // not when followed by other characters.
    const bool integral = op.View() == std::u16string_view(&kIntegralSign, 1);
    const bool sigma = op.View() == std::u16string_view(&kSigmaSign, 1);
    if (integral || sigma) {
        CEditBigOperatorTemplate* node = nullptr;
        if (both)
            node = integral ? static_cast<CEditBigOperatorTemplate*>(AppendTemplate<CEditIntegralSubsup>(target, e))
                            : AppendTemplate<CEditSigmaSubsup>(target, e);
        else
            node = integral ? static_cast<CEditBigOperatorTemplate*>(AppendTemplate<CEditIntegralSub>(target, e))
                            : AppendTemplate<CEditSigmaSub>(target, e);
        if (node == nullptr)
            return;
        TakeToken(node->m_glyph.get(), token);
        // Big-operator templates hold the sign as an embedded glyph, so only scripts become slots:
        // the superscript (child 2) is filled before the subscript (child 1).
        if (both)
            FillSlot(e->GetChildAt(2), node);
        FillSlot(e->GetChildAt(1), node);
        return;
    }
    if (both) {
        // The template's slot order is base, superscript, subscript, which is why child 2 is
        // filled before child 1.
        if (auto* node = AppendTemplate<CEditSubsup>(target, e)) {
            FillSlot(e->GetChildAt(0), node);
            FillSlot(e->GetChildAt(2), node);
            FillSlot(e->GetChildAt(1), node);
        }
    } else if (auto* node = AppendTemplate<CEditSub>(target, e)) {
        FillSlot(e->GetChildAt(0), node);
        FillSlot(e->GetChildAt(1), node);
    }
}

void BuildUnder(CQNXMLNode* e, CEditNode* target)
{
    // b is the inspected base token, which becomes the embedded sign; u is the inspected under
    // token, which becomes the embedded mark.
    const CQNXMLNode* b = InspectedToken(e->GetChildAt(0));
    const CQNXMLNode* u = InspectedToken(e->GetChildAt(1));
    // Three cases in order: a lone summation base gives a sign with an under slot, a single set-B
    // mark under the base gives an embedded mark under a base slot, and anything else gives a base
    // slot followed by an under slot.
    if (TokenText(e->GetChildAt(0)).View() == std::u16string_view(&kSigmaSign, 1)) {
        if (auto* node = AppendTemplate<CEditSigmaUnder>(target, e)) {
            TakeToken(node->m_glyph.get(), b);
            FillSlot(e->GetChildAt(1), node);
        }
    } else if (IsOneMarkOf(TokenText(e->GetChildAt(1)), kMarkSetB)) {
        if (auto* node = AppendTemplate<CEditUnder2>(target, e)) {
            FillSlot(e->GetChildAt(0), node);
            TakeToken(node->m_mark.get(), u);
        }
    } else if (auto* node = AppendTemplate<CEditUnder>(target, e)) {
        FillSlot(e->GetChildAt(0), node);
        FillSlot(e->GetChildAt(1), node);
    }
}

void BuildOver(CQNXMLNode* e, CEditNode* target)
{
    // A single set-B mark over the base becomes an embedded mark. Otherwise the over script (child
    // 1) is filled first because CEditOver measures row 0 as the script and row 1 as the base.
    if (IsOneMarkOf(TokenText(e->GetChildAt(1)), kMarkSetB)) {
        if (auto* node = AppendTemplate<CEditOver2>(target, e)) {
            TakeToken(node->m_mark.get(), InspectedToken(e->GetChildAt(1)));
            FillSlot(e->GetChildAt(0), node);
        }
    } else if (auto* node = AppendTemplate<CEditOver>(target, e)) {
        FillSlot(e->GetChildAt(1), node);
        FillSlot(e->GetChildAt(0), node);
    }
}

void BuildUnderOver(CQNXMLNode* e, CEditNode* target)
{
    const CStringW b = TokenText(e->GetChildAt(0));
    const CStringW u = TokenText(e->GetChildAt(1));
    const CStringW o = TokenText(e->GetChildAt(2));
    // Checked in order: a lone summation base, a base that is one set-A mark, then both scripts
    // being set-B marks. The first match wins, e.g. a summation base with mark scripts still takes
    // the first branch.
    if (b.View() == std::u16string_view(&kSigmaSign, 1)) {
        if (auto* node = AppendTemplate<CEditSigmaUnderover>(target, e)) {
            FillSlot(e->GetChildAt(2), node);
            TakeToken(node->m_glyph.get(), InspectedToken(e->GetChildAt(0)));
            FillSlot(e->GetChildAt(1), node);
        }
    } else if (IsOneMarkOf(b, kMarkSetA)) {
        // The base mark is embedded as a glyph, leaving two slots, over then under, which
        // CEditOUnderover measures as rows 0 and 1.
        if (auto* node = AppendTemplate<CEditOUnderover>(target, e)) {
            FillSlot(e->GetChildAt(2), node);
            TakeToken(node->m_glyph.get(), InspectedToken(e->GetChildAt(0)));
            FillSlot(e->GetChildAt(1), node);
        }
    } else if (IsOneMarkOf(o, kMarkSetB) && IsOneMarkOf(u, kMarkSetB)) {
        // Both scripts are embedded marks, so the base is the only slot; CEditUnderover2 lays out
        // a single row.
        if (auto* node = AppendTemplate<CEditUnderover2>(target, e)) {
            TakeToken(node->m_overMark.get(), InspectedToken(e->GetChildAt(2)));
            FillSlot(e->GetChildAt(0), node);
            TakeToken(node->m_underMark.get(), InspectedToken(e->GetChildAt(1)));
        }
    } else if (auto* node = AppendTemplate<CEditUnderover>(target, e)) {
        // Over, base, under: the order in which CEditUnderover reads rows 0, 1 and 2.
        FillSlot(e->GetChildAt(2), node);
        FillSlot(e->GetChildAt(0), node);
        FillSlot(e->GetChildAt(1), node);
    }
}

// Pre-scripts are the two children of the mprescripts element, the last child.
void BuildMultiScripts(CQNXMLNode* e, CEditNode* target)
{
    // Only two children (base and prescripts group) or four (base, subscript, superscript and
    // group) are handled; any other count appends nothing.
    const int count = e->GetChildCount();
    if (count != 2 && count != 4)
        return;
    CQNXMLNode* group = e->GetChildAt(count - 1);
    // A group with fewer than two children appends nothing.
    if (group == nullptr || group->GetChildCount() < 2)
        return;
    CQNXMLNode* base = e->GetChildAt(0);
    CQNXMLNode* p = group->GetChildAt(0);
    CQNXMLNode* q = group->GetChildAt(1);
    const bool hasP = !IsNone(p);
    const bool hasQ = !IsNone(q);
    // With prescripts only, one of three templates is chosen by which prescripts exist; with both
    // absent nothing is appended.
    if (count == 2) {
        if (hasP && !hasQ) {
            if (auto* node = AppendTemplate<CEditPresub>(target, e)) {
                FillSlot(p, node);
                FillSlot(base, node);
            }
        } else if (!hasP && hasQ) {
            if (auto* node = AppendTemplate<CEditPresuper>(target, e)) {
                FillSlot(q, node);
                FillSlot(base, node);
            }
        } else if (hasP && hasQ) {
            if (auto* node = AppendTemplate<CEditPresubPresup>(target, e)) {
                FillSlot(q, node);
                FillSlot(p, node);
                FillSlot(base, node);
            }
        }
        return;
    }
    CQNXMLNode* sub = e->GetChildAt(1);
    CQNXMLNode* sup = e->GetChildAt(2);
    const bool hasSub = !IsNone(sub);
    const bool hasSup = !IsNone(sup);
    // For example, base "C" with presubscript n and subscript k becomes the symbol C embedded
    // between slots n and k; any other base gets three slots.
    if (hasSub && hasP && !hasSup && !hasQ) {
        const CStringW symbol = TokenText(base);
        if (symbol.View() == u"C" || symbol.View() == u"P") {
            if (auto* node = AppendTemplate<CEditOPresubSub>(target, e)) {
                FillSlot(p, node);
                TakeToken(node->m_symbol.get(), InspectedToken(base));
                FillSlot(sub, node);
            }
        } else if (auto* node = AppendTemplate<CEditPresubSub>(target, e)) {
            FillSlot(p, node);
            FillSlot(base, node);
            FillSlot(sub, node);
        }
    } else if (hasSub && hasP && hasSup && hasQ) {
        // Slot order q, p, base, sup, sub matches the rows CEditMulti reads as pre-super, pre-sub,
        // base, super and sub. Combinations other than these two append nothing.
        if (auto* node = AppendTemplate<CEditMulti>(target, e)) {
            FillSlot(q, node);
            FillSlot(p, node);
            FillSlot(base, node);
            FillSlot(sup, node);
            FillSlot(sub, node);
        }
    }
}

// A table becomes a full matrix: as many columns as its longest row, the missing cells of
// shorter rows empty, so that every cell has its slot.
void BuildTable(CQNXMLNode* e, CEditNode* target)
{
    auto* node = AppendTemplate<CEditMatrix>(target, e);
    if (node == nullptr)
        return;
    const auto* table = dynamic_cast<const CMathMLNode*>(e);
    if (table != nullptr) {
        // Only a solid frame is taken over, with its width; other styles leave the border as the
        // template copy set it.
        if (table->m_borderStyle == LineStyle::kSolid) {
            node->EditBorderRecord()->m_borderStyle = LineStyle::kSolid;
            node->EditBorderRecord()->m_borderWidth = table->m_borderWidth;
        }
        node->m_textAlign = table->m_textAlign;
    }
    // A matrix has a cell in every row even where the table's rows hold none: a matrix without
    // cells would be written back as an empty table, which reads as nothing.
    int columns = 1;
    // For example, rows of 2, 3 and 1 cells give 3 columns and 9 slots: the first row gets 1 empty
    // slot and the last row 2.
    for (int r = 0; r < e->GetChildCount(); ++r) {
        if (const CQNXMLNode* row = e->GetChildAt(r))
            columns = std::max(columns, row->GetChildCount());
    }
    // Null rows still count and get a full set of empty slots, so the slot count stays rows times
    // columns, which the matrix layout checks before measuring.
    node->m_rows = e->GetChildCount();
    node->m_columns = columns;
    for (int r = 0; r < e->GetChildCount(); ++r) {
        CQNXMLNode* row = e->GetChildAt(r);
        for (int c = 0; c < columns; ++c)
            FillSlot(row != nullptr ? row->GetChildAt(c) : nullptr, node);
    }
}

}  // namespace

// Returns the element whose style should close the enclosing slot: the last token of a group or
// the token itself, and null for templates, signs, and null input. A null element or target
// appends nothing.
CQNXMLNode* BuildMathNodes(CQNXMLNode* e, CEditNode* target)
{
    if (e == nullptr || target == nullptr)
        return nullptr;
    const int count = e->GetChildCount();
    switch (e->m_typeCode) {
    case XEC_MATH:
    case XEC_MROW:
    case XEC_MTD:
        return BuildGroup(e, target);
    case XEC_MI:
    case XEC_MN:
    case XEC_MO:
    case XEC_MTEXT:
        return BuildToken(e, target);
    case XEC_MFRAC:
        // Elements with too few children are dropped here without appending anything.
        if (count >= 2) {
            if (auto* node = AppendTemplate<CEditFrac>(target, e)) {
                // The bevelled flag is copied only when the element is a CMathMLFrac.
                if (const auto* frac = dynamic_cast<const CMathMLFrac*>(e))
                    node->m_bevelled = frac->m_bevelled;
                FillSlot(e->GetChildAt(0), node);
                FillSlot(e->GetChildAt(1), node);
            }
        }
        break;
    case XEC_MSQRT:
        if (count >= 1) {
            if (auto* node = AppendTemplate<CEditSqrt>(target, e))
                FillSlot(e->GetChildAt(0), node);
        }
        break;
    case XEC_MROOT:
        if (count >= 2) {
            if (auto* node = AppendTemplate<CEditRoot>(target, e)) {
                // mroot children are base then index; the index slot is filled first.
                FillSlot(e->GetChildAt(1), node);
                FillSlot(e->GetChildAt(0), node);
            }
        }
        break;
    case XEC_MFENCED:
        if (auto* node = AppendTemplate<CEditFenced>(target, e)) {
            if (const auto* fenced = dynamic_cast<const CMathMLFenced*>(e)) {
                // The fence characters are taken only from a CMathMLFenced; otherwise the template
                // keeps its own.
                node->m_open->SetText(fenced->m_open);
                node->m_close->SetText(fenced->m_close);
            }
            // Every child goes into the one slot; a group without children still gets its slot,
            // so that it can be typed into.
            CQNXMLNode* result = nullptr;
            // Every built child goes into the same node; the last non-null result styles the
            // single slot end.
            for (int i = 0; i < count; ++i) {
                if (CQNXMLNode* built = BuildMathNodes(e->GetChildAt(i), node))
                    result = built;
            }
            CloseSlot(node, result);
        }
        break;
    case XEC_MENCLOSE:
        // Every menclose becomes the long-division template, and only its first child is used.
        if (count >= 1) {
            if (auto* node = AppendTemplate<CEditLongdiv>(target, e))
                FillSlot(e->GetChildAt(0), node);
        }
        break;
    case XEC_MSUB:
        if (count >= 2)
            BuildScripts(e, target, false);
        break;
    case XEC_MSUP:
        // Unlike msub, msup has no big-operator case; a sign base becomes an ordinary slot.
        if (count >= 2) {
            if (auto* node = AppendTemplate<CEditSuper>(target, e)) {
                FillSlot(e->GetChildAt(0), node);
                FillSlot(e->GetChildAt(1), node);
            }
        }
        break;
    case XEC_MSUBSUP:
        if (count >= 3)
            BuildScripts(e, target, true);
        break;
    case XEC_MUNDER:
        if (count >= 2)
            BuildUnder(e, target);
        break;
    case XEC_MOVER:
        if (count >= 2)
            BuildOver(e, target);
        break;
    case XEC_MUNDEROVER:
        if (count >= 3)
            BuildUnderOver(e, target);
        break;
    case XEC_MMULTISCRIPTS:
        // The child count is checked inside, since two or four children are both valid.
        BuildMultiScripts(e, target);
        break;
    case XEC_MTABLE:
        if (count >= 1)
            BuildTable(e, target);
        break;
    // Unknown element types append nothing.
    default:
        break;
    }
    return nullptr;
}
