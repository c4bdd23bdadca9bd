// The character commands of the format bar, its pickers and the format menu: face and size from
// the bar's boxes, bold, italic, underline, strike-through, colours, hatching, long and flat
// body, sub- and superscript, the border, and the paragraph alignments. A command with a typing
// field sets it first, so the next typed character gets the value; with a selection it sets the
// value on the selected nodes that its scope admits, as one undo group, and lays the paper out once.
#include "view/edit_view_controller.h"

#include "base/gdi_cache.h"
#include "nodes/character_formats.h"
#include "nodes/edit_char.h"
#include "nodes/edit_container.h"
#include "nodes/edit_families.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"
#include "nodes/kanbun_cell.h"
#include "nodes/kunten_box.h"
#include "nodes/undo.h"
#include "platform/fonts.h"
#include "surface/format_commands.h"
#include "view/caret_context.h"

#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

// Bold and italic reach into kanbun cells and in-text answers too.
constexpr CHAR_SCOPE kBoldScope{IsAnyCharacter, IsTextCharacter, true, true};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Toggles

void CEditViewController::OnBold()
{
    // The typing font changes first, so the next typed character is bold or not even without a
    // selection. Any weight other than exactly 700 counts as not bold: a weight of 600 gives bold
    // = 1 and becomes 700, while only 700 drops back to 400.
    LOGFONTA& typing = m_surface.Caret().m_logFont;
    const int bold = typing.lfWeight != 700 ? 1 : 0;
    typing.lfWeight = bold ? 700 : 400;
    // The caret keeps the weight twice, in the LOGFONT and in its font record, and both must
    // agree.
    m_surface.Caret().m_font.m_fontWeight = typing.lfWeight;
    // The lambda captures the new state, so every node in the selection gets that one value. A mix
    // of bold and plain characters all become bold.
    FormatSelection([bold](CEditNode* child, CUndoGroup* group) {
        ApplyInScope(child, kBoldScope, [&](CEditNode* node) { node->SetBold(bold, group); });
    });
}

void CEditViewController::OnItalic()
{
    LOGFONTA& typing = m_surface.Caret().m_logFont;
    // Any non-zero lfItalic counts as italic and becomes 0, and 0 becomes 1.
    typing.lfItalic = typing.lfItalic ? 0 : 1;
    m_surface.Caret().m_font.m_fontItalic = typing.lfItalic;
    // This is read after the toggle, so the selection gets the typing field's new state.
    const int italic = typing.lfItalic;
    FormatSelection([italic](CEditNode* child, CUndoGroup* group) {
        ApplyInScope(child, kBoldScope, [&](CEditNode* node) { node->SetItalic(italic, group); });
    });
}

void CEditViewController::OnLongBody()
{
    // Long and flat body share one width field: 1 is long, 2 is flat, and 0 is neither. Pressing
    // long on a flat typing font (2) gives on = 1 and switches it to long rather than off.
    int& mode = m_surface.Caret().m_font.m_fontWidth;
    const int on = mode != 1 ? 1 : 0;
    mode = on ? 1 : 0;
    // The width commands use kTextScope, not the wider kBoldScope that bold and italic use.
    FormatSelection([on](CEditNode* child, CUndoGroup* group) {
        ApplyInScope(child, kTextScope, [&](CEditNode* node) { node->SetLongBody(on, group); });
    });
}

void CEditViewController::OnFlatBody()
{
    int& mode = m_surface.Caret().m_font.m_fontWidth;
    // This mirrors long body with the value 2. On a long typing font (1) it switches to flat; on a
    // flat one it drops to 0.
    const int on = mode != 2 ? 1 : 0;
    mode = on ? 2 : 0;
    FormatSelection([on](CEditNode* child, CUndoGroup* group) {
        ApplyInScope(child, kTextScope, [&](CEditNode* node) { node->SetFlatBody(on, group); });
    });
}

void CEditViewController::OnSubscript()
{
    // Subscript (1) and superscript (2) share one position field, so turning one on replaces the
    // other.
    int& position = m_surface.Caret().m_alignment.m_scriptPosition;
    const int on = position != 1 ? 1 : 0;
    position = on ? 1 : 0;
    FormatSelection([on](CEditNode* child, CUndoGroup* group) {
        ApplyInScope(child, kTextScope, [&](CEditNode* node) { node->SetSubscript(on, group); });
    });
}

void CEditViewController::OnSuperscript()
{
    int& position = m_surface.Caret().m_alignment.m_scriptPosition;
    // This is the same toggle as subscript, using the value 2.
    const int on = position != 2 ? 1 : 0;
    position = on ? 2 : 0;
    FormatSelection([on](CEditNode* child, CUndoGroup* group) {
        ApplyInScope(child, kTextScope, [&](CEditNode* node) { node->SetSuperscript(on, group); });
    });
}

// ---------------------------------------------------------------------------------------------
// Lines, colours and hatching

void CEditViewController::ApplyUnderline(int id)
{
    // The command id is made zero-based from kUnderlineFirst to index the line kinds. An id
    // outside that command range would read past the table.
    const LINE_KIND kind = kLineKinds[id - ViewCommand::kUnderlineFirst];
    // Taking the underline away takes its numbering with it.
    const bool clearsNumbering = kind.style == 0;
    // Characters, ruby boxes and kanbun cells all share this step, so numbering is cleared in
    // every branch that underlines.
    auto finish = [&](CEditNode* node, CUndoGroup* group) {
        if (clearsNumbering)
            node->SetBangoType(0, group);
    };
    FormatSelection([&](CEditNode* child, CUndoGroup* group) {
        auto underlineChar = [&](CEditNode* node) {
            node->SetUnderlineStyle(kind.style, group);
            node->SetUnderlineWidth(kind.width, group);
            finish(node, group);
        };
        auto underlineBox = [&](CEditNode* node) {
            node->SetBoxUnderlineStyle(kind.style, group);
            node->SetBoxUnderlineWidth(kind.width, group);
            finish(node, group);
        };
        // Plain characters take the character underline. A ruby node takes the box underline and
        // so does each character of its base. A kanbun cell has its own setters, and containers
        // and formulas take only the box underline. Every other kind is left alone.
        if (IsCharacter(child)) {
            underlineChar(child);
        } else if (CEditNode* base = RubyBaseOf(child)) {
            underlineBox(child);
            ForEachChild(base, IsAnyCharacter, underlineChar);
        } else if (child->IsKind(EditKind::kKan)) {
            child->SetKanUnderlineStyle(kind.style, group);
            child->SetKanUnderlineWidth(kind.width, group);
            finish(child, group);
        } else if (child->HasKindFlags(EditKind::kContainer | EditKind::kFormula)) {
            underlineBox(child);
        }
    });
}

// Unlike the border and colour commands, strike-through and hatching are not given the caret. Each
// id is made zero-based from the first id of its own range.
void CEditViewController::OnStrikeKind(int id) { FormatStrikeKind(id - ViewCommand::kStrikeFirst, RecordedOverSelection()); }

void CEditViewController::OnBorderKind(int id)
{
    FormatBorderKind(&m_surface.Caret(), id - ViewCommand::kBorderFirst, RecordedOverSelection());
}

void CEditViewController::OnTextColor(int id)
{
    FormatTextColor(&m_surface.Caret(), id - ViewCommand::kTextColorFirst, RecordedOverSelection());
}

void CEditViewController::OnBackColor(int id)
{
    FormatBackColor(&m_surface.Caret(), id - ViewCommand::kBackColorFirst, RecordedOverSelection());
}

void CEditViewController::OnHatch(int id) { FormatHatch(id - ViewCommand::kHatchFirst, RecordedOverSelection()); }

// ---------------------------------------------------------------------------------------------
// Face and size from the format bar

void CEditViewController::OnFontNameChange()
{
    // Focus goes back to the view after the change, so typing resumes on the paper and not in the
    // bar's box.
    ApplyFontName();
    m_host.FocusView();
}

void CEditViewController::OnFontSizeChange()
{
    ApplyFontSize();
    m_host.FocusView();
}

// Return in a bar box applies only the size. A face typed and confirmed with Return is not applied
// from here.
void CEditViewController::OnBarComboReturn() { OnFontSizeChange(); }

// Choosing an item in a box only redraws the bar from the caret's typing font. Nothing is applied
// until a change command runs.
void CEditViewController::OnBarComboSelChange() { UpdateFormatBar(); }

void CEditViewController::UpdateFormatBar() { ShowTypingFontOnBar(m_surface.Caret(), m_formatBar); }

void CEditViewController::ApplyFontName()
{
    // When this returns true, the caret's typing font holds the new face. The selection is
    // formatted from that typing font below.
    if (!TakeBarFace(&m_surface.Caret(), m_formatBar, kMessageCaption))
        return;
    char face[LF_FACESIZE];
    // The face goes into a fixed LF_FACESIZE buffer, which the lambda captures by reference. That
    // buffer stays alive for the whole FormatSelection call.
    std::memcpy(face, m_surface.Caret().m_logFont.lfFaceName, sizeof face);
    FormatSelection([&face](CEditNode* child, CUndoGroup* group) {
        // Characters, kanbun cells and in-text answers change all the way down. A ruby node
        // changes only the text characters of its base, and every other node keeps its face.
        if (IsCharacter(child) || child->IsKind(EditKind::kKan) || child->IsKind(EditKind::kCyukai)) {
            child->SetFaceNameRecursive(face, 1, 1, group);
        } else if (CEditNode* base = RubyBaseOf(child)) {
            ForEachChild(base, IsTextCharacter,
                         [&](CEditNode* node) { node->SetFaceNameRecursive(face, 1, 1, group); });
        }
    });
}

void CEditViewController::ApplyFontSize()
{
    // This receives the new height from the bar and is used only when TakeBarSize succeeds.
    int s = 0;
    if (!TakeBarSize(&m_surface.Caret(), m_formatBar, kMessageCaption, &s))
        return;
    LOGFONTA& typing = m_surface.Caret().m_logFont;
    CEditNode* node = CaretNode();
    // Without a selection anchor the command ends here, and no node on the paper changes.
    if (node == nullptr || m_surface.Caret().AnchorNode() == nullptr)
        return;
    int first = 0;
    int last = 0;
    CEditNode* parent = node->GetEditParent();
    if (!CEditNode::GetSelectionRange(&m_surface.Caret(), &first, &last) || parent == nullptr)
        return;
    // A selection of a whole question part, its closing line break aside, makes the typing font
    // at the new size the default text font.
    const bool wholePart = parent->IsKind(EditKind::kSentence) && first == 0 && last + 2 >= parent->GetChildCount() &&
                           !IsGaijiFaceName(FaceNameView(typing.lfFaceName));
    // Take a question part of 10 children whose last child is the closing line break. The range
    // 0..8 gives 8 + 2 >= 10, so it counts as the whole part. The range 0..7 gives 9, which is
    // less than 10, so it does not. A gaiji face never becomes the default.
    if (wholePart) {
        CDefaultFontTable& defaults = CDefaultFontTable::Instance();
        // The default font is stored for the current orientation of the display map.
        defaults.SetDefaultFont(&typing, m_surface.DisplayMap().IsVertical());
        // Kept as a magnitude, as every reader of the default height and the font sheet expect.
        defaults.SetDefaultHeight(s);
    }
    // Only the height is given. A width of 0 leaves the width to the font.
    const SIZE newSize{0, s};
    // Every child in the range is resized in one undo group, under formatting closes.
    RunCommand(m_commandEditor, CommandCloses::kFormatting, [&](CUndoGroup* group) {
        for (int i = first; i <= last; ++i) {
            CEditNode* child = parent->GetEditChild(i);
            if (child == nullptr)
                continue;
            // Each kind is resized in its own way. A ruby node resizes only its base's text
            // characters. A formula container sets its own size and then passes it into its
            // contents. Any other kind is resized recursively.
            if (IsCharacter(child)) {
                child->SetFontSize(&newSize, group);
            } else if (CEditNode* base = RubyBaseOf(child)) {
                ForEachChild(base, IsTextCharacter, [&](CEditNode* c) { c->SetFontSize(&newSize, group); });
            } else if (IsFormulaContainer(child)) {
                child->SetFontSize(&newSize, group);
                if (auto* formula = dynamic_cast<IFormulaContainer*>(child))
                    formula->ApplyFontSize(group);
            } else if (child->IsKind(EditKind::kKan)) {
                // For a kanbun cell, every node of its base box takes the size first. The
                // satellites are then sized after it, so they follow the base.
                ForEachChild(KanbunBaseBox(child), AnyNode, [&](CEditNode* c) { c->SetFontSize(&newSize, group); });
                if (auto* cell = dynamic_cast<CEditKan*>(child))
                    cell->SetSatelliteSizes(group);
            } else {
                child->SetSizeRecursive(&newSize, 1, group);
            }
        }
        // This runs only for a whole question part: its closing line break takes the new typing
        // font. That break may lie outside first..last.
        CEditNode* closing = parent->GetEditChild(parent->GetChildCount() - 1);
        if (wholePart && IsLineBreak(closing))
            closing->SetLogFont(&typing, group);
    });
}

// ---------------------------------------------------------------------------------------------
// Paragraph alignment

void CEditViewController::ApplyAlignment(int id)
{
    // Left and any unlisted id give 0, center gives 1, right and bottom both give 2, justify gives
    // 3, distribute gives 4 and bullets give 5.
    int value = 0;
    switch (id) {
    case ViewCommand::kAlignCenter: value = 1; break;
    case ViewCommand::kAlignRight:
    case ViewCommand::kAlignBottom: value = 2; break;
    case ViewCommand::kJustify: value = 3; break;
    case ViewCommand::kDistribute: value = 4; break;
    case ViewCommand::kBullets: value = 5; break;
    default: value = 0; break;
    }
    // Plain alignment (0) is checked against the question-part context. Every other value is
    // checked against the paragraph-alignment context.
    if (!CaretContextAllows(m_surface.Caret(), value == 0 ? CaretContext::QuestionPart : CaretContext::ParagraphAlignment))
        return;
    CEditNode* node = CaretNode();
    CEditNode* parent = node->GetEditParent();
    auto* container = parent != nullptr && parent->HasKindFlags(EditKind::kContainer)
                          ? dynamic_cast<CEditContainer*>(parent)
                          : nullptr;
    // However many paragraphs changed, the paper is laid out once.
    COMMAND_CLOSE close = CommandCloses::kFormatting;
    // Undo marks and the redraw follow the lambda's result, so a command that finds every
    // paragraph already aligned leaves them alone.
    close.marks = CloseWhen::Changed;
    close.redraw = CloseWhen::Changed;
    RunCommand(m_commandEditor, close, [&](CUndoGroup* group) {
        bool changed = false;
        // Each paragraph changes once, through the line break that ends it.
        auto align = [&](CEditNode* lineBreak) {
            // A line break already at the value is skipped, so it adds no undo record and does not
            // set changed.
            auto* cr = dynamic_cast<CEditCR*>(lineBreak);
            if (cr == nullptr || cr->m_textAlign == value)
                return;
            cr->SetTextAlign(value, group);
            changed = true;
        };
        if (container == nullptr) {
            // Nothing to align outside a container.
        } else if (m_surface.Caret().AnchorNode() != nullptr) {
            int first = 0;
            int last = 0;
            if (CEditNode::GetSelectionRange(&m_surface.Caret(), &first, &last)) {
                CEditNode* previous = nullptr;
                // Only character children lead to a paragraph. The previous check stops
                // neighbouring characters from aligning their shared line break again: characters
                // 0 to 4 ending at the break at 5 give a single SetTextAlign.
                for (int i = first; i <= last; ++i) {
                    CEditNode* child = container->GetEditChild(i);
                    if (!IsCharacter(child))
                        continue;
                    CEditNode* lineBreak = container->FindLineBreakFrom(child);
                    if (lineBreak == nullptr || lineBreak == previous)
                        continue;
                    previous = lineBreak;
                    align(lineBreak);
                }
            }
        } else {
            // Without a selection, only the paragraph that holds the caret changes.
            align(container->FindLineBreakFrom(node));
        }
        // This reports whether any line break really changed its alignment.
        return changed;
    });
}
