// Character formatting, in-text answers, page breaks and underline numbering: the family's
// update handlers and its routing, and the frame that every formatting command shares.
#include "view/edit_view_controller.h"

#include "nodes/edit_char.h"
#include "nodes/edit_container.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"
#include "view/render_settings.h"
#include "nodes/undo.h"
#include "view/caret_context.h"

#include <exception>

namespace {

// Both bounds are inclusive, so a picker's first and last ids each count as inside its range.
bool InRange(int id, int first, int last) { return id >= first && id <= last; }

// The alignment value a command sets, or −1 for an id that is no alignment.
int AlignmentOf(int id)
{
    // Left and top share 0 and right and bottom share 2, so one value serves both writing
    // directions; the value is compared with a line break's m_textAlign when a button's check is
    // worked out.
    switch (id) {
    case ViewCommand::kAlignLeft:
    case ViewCommand::kAlignTop: return 0;
    case ViewCommand::kAlignCenter: return 1;
    case ViewCommand::kAlignRight:
    case ViewCommand::kAlignBottom: return 2;
    case ViewCommand::kJustify: return 3;
    case ViewCommand::kDistribute: return 4;
    case ViewCommand::kBullets: return 5;
    default: return -1;
    }
}

// The node before the caret, whose decoration the underline and strike buttons show.
const CEditNode* NodeBeforeCaret(const CEditNode* caretNode)
{
    // When FromNode yields null for the previous sibling, the caret node's own decoration is shown
    // instead.
    const CEditNode* prev = CEditNode::FromNode(caretNode->GetPrevSibling());
    return prev != nullptr ? prev : caretNode;
}

}  // namespace

// Returning true claims the id for this family, which stops OnUpdateCommand and OnCommand here;
// false hands it to the next entry of kCommandFamilies. OnCommand then runs the id only if
// state->enabled was set.
bool CEditViewController::UpdateFormattingCommand(int id, CMD_UI_STATE* state) const
{
    const CEditNode* caretNode = m_surface.Caret().CaretNode();
    // The commands of the pickers and the boxes carry their value and are always enabled.
    if (InRange(id, ViewCommand::kUnderlineFirst, ViewCommand::kUnderlineLast) ||
        InRange(id, ViewCommand::kStrikeFirst, ViewCommand::kStrikeLast) ||
        InRange(id, ViewCommand::kBorderFirst, ViewCommand::kBorderLast) ||
        InRange(id, ViewCommand::kTextColorFirst, ViewCommand::kTextColorLast) ||
        InRange(id, ViewCommand::kBackColorFirst, ViewCommand::kBackColorLast) ||
        InRange(id, ViewCommand::kHatchFirst, ViewCommand::kHatchLast) || id == ViewCommand::kFontNameBox ||
        id == ViewCommand::kFontSizeBox) {
        state->enabled = true;
        return true;
    }
    // An alignment id is settled inside this block; a negative result falls through to the switch
    // below.
    const int align = AlignmentOf(id);
    if (align >= 0) {
        const bool vertical = m_surface.DisplayMap().IsVertical() != 0;
        // Left or top is enabled by the QuestionPart context rather than ParagraphAlignment, and
        // only it and right or bottom carry a label, which follows the writing direction.
        if (id == ViewCommand::kAlignLeft || id == ViewCommand::kAlignTop) {
            state->enabled = CaretContextAllows(m_surface.Caret(), CaretContext::QuestionPart);
            state->hasText = true;
            state->text = vertical ? u"上寄せ" : u"左寄せ";
        } else {
            state->enabled = CaretContextAllows(m_surface.Caret(), CaretContext::ParagraphAlignment);
            if (id == ViewCommand::kAlignRight || id == ViewCommand::kAlignBottom) {
                state->hasText = true;
                state->text = vertical ? u"下寄せ" : u"右寄せ";
            }
        }
        // The check comes from the line break that FindLineBreakFrom finds from the caret: for
        // kJustify, align is 3, so the button is checked only when that break's m_textAlign is 3.
        // Outside a container state->check is left as it came in.
        const CEditNode* parent = caretNode != nullptr ? caretNode->GetEditParent() : nullptr;
        if (parent != nullptr && parent->HasKindFlags(EditKind::kContainer)) {
            auto* container = dynamic_cast<CEditContainer*>(const_cast<CEditNode*>(parent));
            const auto* lineBreak = container != nullptr
                                        ? dynamic_cast<const CEditCR*>(container->FindLineBreakFrom(const_cast<CEditNode*>(caretNode)))
                                        : nullptr;
            state->check = lineBreak != nullptr && lineBreak->m_textAlign == align ? 1 : 0;
        }
        return true;
    }
    const LOGFONTA& typing = m_surface.Caret().m_logFont;
    switch (id) {
    case ViewCommand::kBold:
        state->enabled = true;
        // Weights above 400 count as bold: 700 checks the button, 400 leaves it clear.
        state->check = typing.lfWeight > 400 ? 1 : 0;
        return true;
    case ViewCommand::kItalic:
        state->enabled = true;
        state->check = typing.lfItalic != 0 ? 1 : 0;
        return true;
    case ViewCommand::kLongBody:
        state->enabled = true;
        // An m_fontWidth of 1 checks the long-body button and 2 the flat-body button; any other
        // value leaves both clear.
        state->check = m_surface.Caret().m_font.m_fontWidth == 1 ? 1 : 0;
        return true;
    case ViewCommand::kFlatBody:
        state->enabled = true;
        state->check = m_surface.Caret().m_font.m_fontWidth == 2 ? 1 : 0;
        return true;
    case ViewCommand::kSubscript:
        state->enabled = true;
        state->check = m_surface.Caret().m_alignment.m_scriptPosition == ScriptPosition::kSubscript ? 1 : 0;
        return true;
    case ViewCommand::kSuperscript:
        state->enabled = true;
        state->check = m_surface.Caret().m_alignment.m_scriptPosition == ScriptPosition::kSuperscript ? 1 : 0;
        return true;
    case ViewCommand::kBorderButton:
        state->enabled = true;
        state->check = m_surface.Caret().m_border.m_borderStyle != LineStyle::kNone ? 1 : 0;
        return true;
    case ViewCommand::kUnderlineButton:
    case ViewCommand::kStrikeButton:
        state->enabled = true;
        // Without a caret node the check is left as it came in.
        if (caretNode != nullptr) {
            const CEditNode* before = NodeBeforeCaret(caretNode);
            // Any nonzero style checks the button; the underline button reads m_underlineStyle,
            // the strike button m_lineThroughStyle.
            const int style = id == ViewCommand::kUnderlineButton ? before->CharacterRecord().m_underlineStyle : before->CharacterRecord().m_lineThroughStyle;
            state->check = style != 0 ? 1 : 0;
        }
        return true;
    case ViewCommand::kViewInTextAnswers:
        state->enabled = true;
        state->check = ProblemEditorRenderOptions().inTextAnswers ? 1 : 0;
        return true;
    case ViewCommand::kInTextAnswer:
        state->enabled = CaretContextAllows(m_surface.Caret(), CaretContext::InTextAnswer);
        state->check = IsInsideFlags(const_cast<CEditNode*>(caretNode), EditKind::kInTextAnswer) ? 1 : 0;
        return true;
    case ViewCommand::kParenConvert: {
        int first = 0, last = 0;
        const CEditNode* parent = caretNode != nullptr ? caretNode->GetEditParent() : nullptr;
        // The && chain stops at the first failed test, so GetSelectionRange is asked only when
        // there is an anchor, the context allows wrapping, and a failed range leaves enabled false
        // so the loop below never runs.
        bool enabled = m_surface.Caret().AnchorNode() != nullptr && CaretContextAllows(m_surface.Caret(), CaretContext::WrapInTextAnswer) &&
                       CEditNode::GetSelectionRange(&m_surface.Caret(), &first, &last) && parent != nullptr;
        // Any line break among the selected children disables the command; the loop stops at the
        // first one.
        for (int i = first; enabled && i <= last; ++i)
            enabled = !IsLineBreak(parent->GetEditChild(i));
        state->enabled = enabled;
        return true;
    }
    case ViewCommand::kRemoveInTextAnswer:
        state->enabled = IsInsideFlags(const_cast<CEditNode*>(caretNode), EditKind::kInTextAnswer);
        return true;
    case ViewCommand::kInsertPageBreak:
        state->enabled = CaretContextAllows(m_surface.Caret(), CaretContext::QuestionPart);
        return true;
    case ViewCommand::kDeletePageBreak:
        state->enabled = IsInsideKind(const_cast<CEditNode*>(caretNode), EditKind::kKaiPage);
        return true;
    case ViewCommand::kInsertUnderlineNumber:
    case ViewCommand::kUnderlineNumberSettingsContext:
        // Insertion and the settings from the context menu share the test with false; removal asks
        // it with true, while the plain settings command is always enabled.
        state->enabled = UnderlineNumberingTest(false);
        return true;
    case ViewCommand::kRemoveUnderlineNumber:
        state->enabled = UnderlineNumberingTest(true);
        return true;
    case ViewCommand::kUnderlineNumberSettings:
        state->enabled = true;
        return true;
    default:
        return false;
    }
}

bool CEditViewController::RunFormattingCommand(int id)
{
    // Ranges are tested first, then the alignments, then single ids; false comes back only from
    // the switch's default, which OnCommand returns as unhandled.
    if (InRange(id, ViewCommand::kUnderlineFirst, ViewCommand::kUnderlineLast))
        ApplyUnderline(id);
    else if (InRange(id, ViewCommand::kStrikeFirst, ViewCommand::kStrikeLast))
        OnStrikeKind(id);
    else if (InRange(id, ViewCommand::kBorderFirst, ViewCommand::kBorderLast))
        OnBorderKind(id);
    else if (InRange(id, ViewCommand::kTextColorFirst, ViewCommand::kTextColorLast))
        OnTextColor(id);
    else if (InRange(id, ViewCommand::kBackColorFirst, ViewCommand::kBackColorLast))
        OnBackColor(id);
    else if (InRange(id, ViewCommand::kHatchFirst, ViewCommand::kHatchLast))
        OnHatch(id);
    else if (AlignmentOf(id) >= 0)
        ApplyAlignment(id);
    else {
        switch (id) {
        case ViewCommand::kFontNameBox: OnFontNameChange(); break;
        case ViewCommand::kFontSizeBox: OnFontSizeChange(); break;
        case ViewCommand::kBold: OnBold(); break;
        case ViewCommand::kItalic: OnItalic(); break;
        case ViewCommand::kLongBody: OnLongBody(); break;
        case ViewCommand::kFlatBody: OnFlatBody(); break;
        case ViewCommand::kSubscript: OnSubscript(); break;
        case ViewCommand::kSuperscript: OnSuperscript(); break;
        case ViewCommand::kViewInTextAnswers: OnViewInTextAnswers(); break;
        case ViewCommand::kInTextAnswer: OnInsertInTextAnswer(); break;
        case ViewCommand::kParenConvert: OnParenConvert(); break;
        case ViewCommand::kRemoveInTextAnswer: OnRemoveInTextAnswer(); break;
        case ViewCommand::kInsertPageBreak: OnInsertPageBreak(); break;
        case ViewCommand::kDeletePageBreak: OnDeletePageBreak(); break;
        case ViewCommand::kInsertUnderlineNumber: InsertUnderlineNumbers(nullptr, nullptr); break;
        case ViewCommand::kRemoveUnderlineNumber: OnRemoveUnderlineNumber(); break;
        // The two settings commands share one handler and differ only in how
        // UpdateFormattingCommand enables them.
        case ViewCommand::kUnderlineNumberSettings:
        case ViewCommand::kUnderlineNumberSettingsContext: OnUnderlineNumberSettings(); break;
        default: return false;  // the drop-down buttons run nothing of the view's
        }
    }
    return true;
}

// Applies apply to each child of the caret node's parent from first to last inclusive, all inside
// one RunCommand with the kFormatting close, so every change records into the single group that
// RunCommand passes. Returns false, running nothing, when there is no caret node, no anchor, no
// range or no parent; true once the command has run, even if every child was null and skipped.
bool CEditViewController::FormatSelection(const std::function<void(CEditNode*, CUndoGroup*)>& apply)
{
    CEditNode* node = CaretNode();
    if (node == nullptr || m_surface.Caret().AnchorNode() == nullptr)
        return false;
    int first = 0;
    int last = 0;
    // An anchor alone is not enough; when GetSelectionRange fails nothing runs.
    if (!CEditNode::GetSelectionRange(&m_surface.Caret(), &first, &last))
        return false;
    CEditNode* parent = node->GetEditParent();
    if (parent == nullptr)
        return false;
    RunCommand(m_commandEditor, CommandCloses::kFormatting, [&](CUndoGroup* group) {
        for (int i = first; i <= last; ++i) {
            // A null child at an index is skipped and the loop goes on to the next.
            if (CEditNode* child = parent->GetEditChild(i))
                apply(child, group);
        }
    });
    return true;
}

FormatOverSelection CEditViewController::RecordedOverSelection()
{
    // The returned callable captures this, so it must not outlive the controller;
    // FormatSelection's result is dropped, so a caller cannot tell whether anything ran.
    return [this](const FormatChild& change) { FormatSelection(change); };
}
