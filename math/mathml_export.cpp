/*
 * Turns formula nodes into a MathML element tree. ExportMathRun walks a container's children from
 * a start index, merges neighbouring characters into mn, mo or mi tokens, and passes each template
 * child to ExportMathTemplate. ExportMathTemplate picks the element for the template's kind and
 * writes its slots and embedded glyphs in the child order that element expects. Slots go through
 * WriteSlot, which calls ExportMathRun again, so the two functions recurse down the formula.
 * Matrices go through ExportMatrixRows, which writes one mtr per row and one mtd per cell.
 */
#include "math/mathml_export.h"

#include "base/element_classes.h"
#include "base/number_labels.h"
#include "math/formula.h"
#include "math/mathml_dialect.h"
#include "math/stretchy_templates.h"

#include <memory>
#include <string_view>

namespace {

// The three token kinds a run of characters can become.
enum class RunClass { Digits, Operators, Other };

// Digits is tested before Operators, so text that passes both tests counts as digits.
RunClass ClassOf(const CStringW& text)
{
    if (IsAllDigits(text))
        return RunClass::Digits;
    if (IsAllMathOperators(text))
        return RunClass::Operators;
    return RunClass::Other;
}

// Digits become mn, operators mo, and anything else mi.
int TokenCode(RunClass runClass)
{
    switch (runClass) {
    case RunClass::Digits: return XEC_MN;
    case RunClass::Operators: return XEC_MO;
    default: return XEC_MI;
    }
}

// True only when the whole text is a single ∫ (U+222B) or Σ (U+03A3). A longer text that contains
// one does not count.
bool IsBigOperatorText(const CStringW& text)
{
    return text.View() == u"\u222B" || text.View() == u"\u03A3";
}

// The unique_ptr owns the new element until the parent accepts it. If AppendChild answers a
// negative value, the element is destroyed and null is returned.
CQNXMLNode* NewElement(int code, CQNXMLNode* parent)
{
    std::unique_ptr<CQNXMLNode> element(CreateXMLNode(code));
    if (!element || parent->AppendChild(element.get()) < 0)
        return nullptr;
    return element.release();
}

// An embedded glyph or mark as an mo of its text (or of the given text) and its style.
void WriteGlyph(CEditMathChar* glyph, CQNXMLNode* parent, const CStringW* text = nullptr)
{
    // The mo is appended before the glyph is checked, so a null glyph still leaves an empty mo in
    // its place among the element's children.
    CQNXMLNode* mo = NewElement(XEC_MO, parent);
    if (mo == nullptr || glyph == nullptr)
        return;
    mo->SetText(text != nullptr ? *text : glyph->GetText());
    glyph->CopyStyleToElement(mo);
}

// How the reader inspects a slot: a base whose first token it reads as a big operator, an over
// or under script whose first token it reads as a mark, or not at all.
enum class Inspected { No, BigOperatorBase, SigmaBase, GlyphBase, MarkScript };

// Whether the reader would take the slot's first token for another template's sign, glyph or
// mark: it would make that template of this one, and drop the rest of the slot. A mark alone in
// a script slot counts too, so that the slot the teacher can type into stays a slot.
bool NeedsWrapping(const CQNXMLNode* row, Inspected inspected)
{
    // An empty row never needs wrapping, and InspectedToken is only reached when the row has at
    // least one child.
    if (inspected == Inspected::No || row->GetChildCount() == 0)
        return false;
    const CStringW text = InspectedToken(row)->GetText();
    switch (inspected) {
    case Inspected::BigOperatorBase:
        return IsBigOperatorText(text);
    case Inspected::SigmaBase:
        return text.View() == u"\u03A3";
    case Inspected::GlyphBase:
        // A glyph base is flagged for a Σ or for a single mark from set A. A script slot is
        // flagged only for a mark from set B.
        return text.View() == u"\u03A3" || IsOneMarkOf(text, kMarkSetA);
    case Inspected::MarkScript:
        return IsOneMarkOf(text, kMarkSetB);
    default:
        return false;
    }
}

// A slot as an mrow. A slot the template lacks is written empty, so nothing after it is lost;
// a slot the reader would misread is wrapped in one more mrow, which reads back unchanged.
void WriteSlot(CEditMathContainer* node, int slot, CQNXMLNode* parent, Inspected inspected = Inspected::No)
{
    // The mrow is created even for a slot the template lacks, so each slot keeps its position
    // among the element's children.
    CQNXMLNode* row = NewElement(XEC_MROW, parent);
    if (row == nullptr)
        return;
    if (slot < node->GetSlotCount())
        ExportMathRun(node, node->GetSlotStart(slot), row);
    // For example, an under template whose base begins with Σ is wrapped. The outer mrow then
    // holds one inner mrow, so its first token is no longer the sign.
    if (NeedsWrapping(row, inspected)) {
        std::unique_ptr<CQNXMLNode> inner(CreateXMLNode(XEC_MROW));
        if (!inner)
            return;
        // The loop ends only because appending a node to inner takes it out of row.
        while (row->GetChildCount() > 0)
            inner->AppendChild(row->GetChildAt(0));
        if (row->AppendChild(inner.get()) >= 0)
            inner.release();
    }
}

// A none fills a script position that has no slot.
void WriteNone(CQNXMLNode* parent)
{
    NewElement(XEC_NONE, parent);
}

// mprescripts holding the pre-subscript and the pre-superscript, a none for an absent one.
void WritePrescripts(CEditMathContainer* node, int preSub, int preSup, CQNXMLNode* parent)
{
    // A negative index marks an absent script and writes a none. The pre-subscript always comes
    // before the pre-superscript.
    CQNXMLNode* group = NewElement(XEC_MPRESCRIPTS, parent);
    if (group == nullptr)
        return;
    if (preSub >= 0)
        WriteSlot(node, preSub, group);
    else
        WriteNone(group);
    if (preSup >= 0)
        WriteSlot(node, preSup, group);
    else
        WriteNone(group);
}

// The template's element, given its underline and numbering.
CQNXMLNode* TemplateElement(int code, CEditNode* node, CQNXMLNode* parent)
{
    // The underline width and the numbering are copied only when the underline style is not none.
    // Each copy needs the element to support that property.
    CQNXMLNode* element = NewElement(code, parent);
    if (element == nullptr)
        return nullptr;
    if (node->BorderRecord().m_afterStyle != LineStyle::kNone) {
        if (auto* border = dynamic_cast<CBorderPaddingBackgroundProperties*>(element)) {
            border->m_afterStyle = node->BorderRecord().m_afterStyle;
            border->m_afterWidth = node->BorderRecord().m_afterWidth;
        }
        if (auto* numbering = dynamic_cast<CKasenRenbanProperties*>(element))
            numbering->Copy(node->Numbering());
    }
    return element;
}

// Children follow MathML's positional order: base, then subscript, then superscript. For kSubsup
// that puts slot 2 in the subscript position and slot 1 in the superscript position. For kMulti
// the base is slot 2, the sub is slot 4, the sup is slot 3, and slots 1 and 0 are the pre-scripts.
void WriteScriptTemplate(CEditMathContainer* t, CQNXMLNode* e)
{
    using enum Inspected;
    // Any kind not listed writes nothing into the element.
    switch (static_cast<uint32_t>(t->GetKind())) {
    // A subscript's base can begin with ∫ or Σ, so it is checked as a big-operator base.
    case EditKind::kSub:
        WriteSlot(t, 0, e, BigOperatorBase);
        WriteSlot(t, 1, e);
        break;
    case EditKind::kSuper:
        WriteSlot(t, 0, e);
        WriteSlot(t, 1, e);
        break;
    case EditKind::kSubsup:
        WriteSlot(t, 0, e, BigOperatorBase);
        WriteSlot(t, 2, e);
        WriteSlot(t, 1, e);
        break;
    case EditKind::kPresub:
        WriteSlot(t, 1, e);
        WritePrescripts(t, 0, -1, e);
        break;
    case EditKind::kPresuper:
        WriteSlot(t, 1, e);
        WritePrescripts(t, -1, 0, e);
        break;
    case EditKind::kPresubPresup:
        WriteSlot(t, 2, e);
        WritePrescripts(t, 1, 0, e);
        break;
    // Slot 1 is the base and slot 2 the subscript. A none fills the missing superscript, and slot
    // 0 becomes the pre-subscript.
    case EditKind::kPresubSub:
        WriteSlot(t, 1, e);
        WriteSlot(t, 2, e);
        WriteNone(e);
        WritePrescripts(t, 0, -1, e);
        break;
    case EditKind::kMulti:
        WriteSlot(t, 2, e);
        WriteSlot(t, 4, e);
        WriteSlot(t, 3, e);
        WritePrescripts(t, 1, 0, e);
        break;
    default:
        break;
    }
}

// Answers 0 for any kind not listed, and ExportMathTemplate then writes nothing. Sigma and
// integral kinds share the plain script elements.
int ElementCodeOf(uint32_t kind)
{
    switch (kind) {
    case EditKind::kFrac: return XEC_MFRAC;
    case EditKind::kSqrt: return XEC_MSQRT;
    case EditKind::kRoot: return XEC_MROOT;
    case EditKind::kSub: case EditKind::kIntegralSub: case EditKind::kSigmaSub: return XEC_MSUB;
    case EditKind::kSuper: return XEC_MSUP;
    case EditKind::kSubsup: case EditKind::kIntegralSubsup: case EditKind::kSigmaSubsup: return XEC_MSUBSUP;
    case EditKind::kPresub: case EditKind::kPresuper: case EditKind::kPresubPresup: case EditKind::kPresubSub:
    case EditKind::kOPresubSub: case EditKind::kMulti: return XEC_MMULTISCRIPTS;
    case EditKind::kUnder: case EditKind::kUnder2: case EditKind::kSigmaUnder: return XEC_MUNDER;
    case EditKind::kOver: case EditKind::kOver2: return XEC_MOVER;
    case EditKind::kUnderover: case EditKind::kUnderover2: case EditKind::kOUnderover: case EditKind::kSigmaUnderover:
        return XEC_MUNDEROVER;
    case EditKind::kFenced: return XEC_MFENCED;
    case EditKind::kLongdiv: return XEC_MENCLOSE;
    case EditKind::kMatrix: return XEC_MTABLE;
    default: return 0;
    }
}

void WriteBigOperator(CEditBigOperatorTemplate* t, CQNXMLNode* e)
{
    // An integral is always written with the constant sign text, whatever text its glyph holds. A
    // summation uses its glyph's own text.
    if (t->IsIntegral()) {
        const CStringW integral(kIntegralSign);
        WriteGlyph(t->m_glyph.get(), e, &integral);
    } else {
        WriteGlyph(t->m_glyph.get(), e);
    }
    const uint32_t kind = static_cast<uint32_t>(t->GetKind());
    // One-limit kinds write slot 0 alone. The others write slot 1 in the sub or under position,
    // then slot 0 in the sup or over position.
    if (kind == EditKind::kIntegralSub || kind == EditKind::kSigmaSub || kind == EditKind::kSigmaUnder) {
        WriteSlot(t, 0, e);
    } else {
        WriteSlot(t, 1, e);
        WriteSlot(t, 0, e);
    }
}

}  // namespace

void ExportMathRun(CEditNode* c, int start, CQNXMLNode* p)
{
    // An out-of-range start, or a null node or parent, writes nothing.
    if (c == nullptr || p == nullptr || start < 0 || start >= c->GetChildCount())
        return;
    if (c->BorderRecord().m_afterStyle != LineStyle::kNone) {
        if (auto* border = dynamic_cast<CBorderPaddingBackgroundProperties*>(p)) {
            border->m_afterStyle = c->BorderRecord().m_afterStyle;
            border->m_afterWidth = c->BorderRecord().m_afterWidth;
        }
        if (auto* numbering = dynamic_cast<CKasenRenbanProperties*>(p))
            numbering->Copy(c->Numbering());
    }
    // runFirst is the run's first character, and the token takes its style. runText collects the
    // run's text.
    CEditMathChar* runFirst = nullptr;
    CStringW runText;
    // index is the position of the node that ended the run, or where the loop stopped. byCharacter
    // is true only when a non-joining character ended the run. For example, with children 1, 2 and
    // + from start 0, the 1 and 2 join, flush(2, true) writes mn "12", and the final flush(3,
    // false) writes mo "+".
    auto flush = [&](int index, bool byCharacter) {
        if (runFirst == nullptr)
            return;
        CQNXMLNode* token = NewElement(TokenCode(ClassOf(runText)), p);
        if (token != nullptr) {
            token->SetText(runText);
            runFirst->CopyStyleToElement(token);
            // A lone first mark of an over template carries the template's mark flag.
            auto* mo = dynamic_cast<CMathMLMo*>(token);
            // On an over template, any mo flushed at index 1 takes the mark flag. On an under
            // template, the mo takes it only when a character, not a template, a line break or the
            // end, closed the run there.
            if (mo != nullptr && index == 1) {
                if (const auto* over = dynamic_cast<const CEditOver*>(c))
                    mo->m_stretchy = over->m_markFlag;
                else if (const auto* under = dynamic_cast<const CEditUnder*>(c); under != nullptr && byCharacter)
                    mo->m_stretchy = under->m_markFlag;
            }
        }
        runFirst = nullptr;
        runText.Empty();
    };
    // i is declared outside the loop so that the final flush gets the index where the walk
    // stopped.
    int i = start;
    for (; i < c->GetChildCount(); ++i) {
        CEditNode* child = c->GetEditChild(i);
        // A null child or a line break ends the walk, and the trailing flush still writes any
        // pending run.
        if (child == nullptr)
            break;
        if (IsLineBreak(child))
            break;
        if (IsCharacter(child)) {
            auto* character = dynamic_cast<CEditMathChar*>(child);
            // A character node that is not a CEditMathChar is skipped without closing the current
            // run.
            if (character == nullptr)
                continue;
            const CWideText& text = character->GetText();
            // A summation or integral sign stands in a token of its own, which is all the reader
            // takes for the sign.
            const bool joins = runFirst != nullptr && !IsBigOperatorText(text) && !IsBigOperatorText(runText) &&
                               character->SameFormat(runFirst) && ClassOf(text) == ClassOf(runText);
            if (!joins) {
                flush(i, true);
                runFirst = character;
            }
            runText += text;
            continue;
        }
        // A template closes the current run and is written at this point as its own element.
        flush(i, false);
        ExportMathTemplate(child, p);
    }
    flush(i, false);
}

void ExportMathTemplate(CEditNode* node, CQNXMLNode* parent)
{
    auto* t = dynamic_cast<CEditMathContainer*>(node);
    if (t == nullptr || parent == nullptr)
        return;
    // An in-text answer becomes an mrow of the answer class instead of the template element. Only
    // the children before the first line break are written, and a container with no children
    // writes nothing.
    if (t->HasKindFlags(EditKind::kInTextAnswer)) {
        if (t->GetChildCount() < 1)
            return;
        CQNXMLNode* row = NewElement(XEC_MROW, parent);
        if (row == nullptr)
            return;
        row->m_class = XCC_CYUKAI;
        ExportMathRun(t, 0, row);
        return;
    }
    const uint32_t kind = static_cast<uint32_t>(t->GetKind());
    const int code = ElementCodeOf(kind);
    if (code == 0)
        return;
    CQNXMLNode* e = TemplateElement(code, t, parent);
    if (e == nullptr)
        return;
    using enum Inspected;
    // The numerator is slot 0 and the denominator slot 1. The bevelled flag is copied when the
    // element supports it.
    if (auto* frac = dynamic_cast<CEditFrac*>(t)) {
        if (auto* element = dynamic_cast<CMathMLFrac*>(e))
            element->m_bevelled = frac->m_bevelled;
        WriteSlot(t, 0, e);
        WriteSlot(t, 1, e);
    } else if (kind == EditKind::kSqrt || kind == EditKind::kLongdiv) {
        WriteSlot(t, 0, e);
    } else if (kind == EditKind::kRoot) {
        // mroot takes the base first, so slot 1, the radicand, comes before slot 0, the index.
        WriteSlot(t, 1, e);
        WriteSlot(t, 0, e);
    } else if (auto* o = dynamic_cast<CEditOPresubSub*>(t)) {
        WriteGlyph(o->m_symbol.get(), e);
        WriteSlot(t, 1, e);
        WriteNone(e);
        WritePrescripts(t, 0, -1, e);
    } else if (auto* big = dynamic_cast<CEditBigOperatorTemplate*>(t)) {
        WriteBigOperator(big, e);
    } else if (kind == EditKind::kUnder) {
        // The base is slot 0 and is checked for Σ. Slot 1 is the under-script and is checked for a
        // mark.
        WriteSlot(t, 0, e, SigmaBase);
        WriteSlot(t, 1, e, MarkScript);
    } else if (kind == EditKind::kOver) {
        WriteSlot(t, 1, e);
        WriteSlot(t, 0, e, MarkScript);
    } else if (kind == EditKind::kUnderover) {
        // The base is slot 1, the under-script slot 2 and the over-script slot 0.
        WriteSlot(t, 1, e, GlyphBase);
        WriteSlot(t, 2, e, MarkScript);
        WriteSlot(t, 0, e, MarkScript);
    } else if (auto* over2 = dynamic_cast<CEditOver2*>(t)) {
        WriteSlot(t, 0, e);
        WriteGlyph(over2->m_mark.get(), e);
    } else if (auto* under2 = dynamic_cast<CEditUnder2*>(t)) {
        WriteSlot(t, 0, e, SigmaBase);
        WriteGlyph(under2->m_mark.get(), e);
    } else if (auto* marks = dynamic_cast<CEditUnderover2*>(t)) {
        // munderover order: base, then the under mark, then the over mark.
        WriteSlot(t, 0, e, GlyphBase);
        WriteGlyph(marks->m_underMark.get(), e);
        WriteGlyph(marks->m_overMark.get(), e);
    } else if (auto* arrow = dynamic_cast<CEditOUnderover*>(t)) {
        // The arrow glyph is the base, slot 1 the under-script and slot 0 the over-script.
        WriteGlyph(arrow->m_glyph.get(), e);
        WriteSlot(t, 1, e);
        WriteSlot(t, 0, e);
    } else if (auto* fenced = dynamic_cast<CEditFenced*>(t)) {
        if (auto* element = dynamic_cast<CMathMLFenced*>(e)) {
            element->m_open = fenced->m_open->GetText();
            element->m_close = fenced->m_close->GetText();
        }
        WriteSlot(t, 0, e);
    } else if (kind == EditKind::kMatrix) {
        ExportMatrixRows(t, e);
    } else {
        // The script templates and kMulti.
        WriteScriptTemplate(t, e);
    }
}

// Cells go in row-major order: cell r × columns + c reads slot r × columns + c. After the last
// slot, the current row gets no more cells, and each later row gets a single mtd holding an empty
// mrow. For example, with 3 rows, 2 columns and 3 slots, row 0 holds cells 0 and 1, row 1 holds
// cell 2, and row 2 holds one empty mtd.
void ExportMatrixRows(CEditNode* node, CQNXMLNode* table)
{
    auto* matrix = dynamic_cast<CEditMatrix*>(node);
    if (matrix == nullptr || table == nullptr || matrix->GetChildCount() == 0)
        return;
    // The border is copied only when the matrix's border style is not none. The text alignment is
    // always copied when the table supports it.
    if (auto* border = dynamic_cast<CBorderPaddingBackgroundProperties*>(table); border != nullptr && matrix->BorderRecord().m_borderStyle != LineStyle::kNone) {
        border->m_borderStyle = matrix->BorderRecord().m_borderStyle;
        border->m_borderWidth = matrix->BorderRecord().m_borderWidth;
    }
    if (auto* line = dynamic_cast<CBlockLineRelatedProperties*>(table))
        line->m_textAlign = matrix->m_textAlign;
    int cell = 0;
    bool passedLast = false;
    for (int r = 0; r < matrix->m_rows; ++r) {
        CQNXMLNode* row = NewElement(XEC_MTR, table);
        // A failed element ends the export and keeps the rows already written.
        if (row == nullptr)
            return;
        if (passedLast) {
            if (CQNXMLNode* td = NewElement(XEC_MTD, row))
                NewElement(XEC_MROW, td);
            continue;
        }
        for (int c = 0; c < matrix->m_columns; ++c) {
            CQNXMLNode* td = NewElement(XEC_MTD, row);
            CQNXMLNode* content = td != nullptr ? NewElement(XEC_MROW, td) : nullptr;
            if (content == nullptr)
                return;
            const int start = matrix->GetSlotStart(cell);
            ExportMathRun(matrix, start, content);
            ++cell;
            if (cell >= matrix->GetSlotCount()) {
                passedLast = true;
                break;
            }
        }
    }
}
