// The caret, typed, palette and composed characters, Backspace, Enter, Delete and the caret keys.
#include "view/edit_view_controller.h"

#include "base/default_fonts.h"
#include "base/gdi_cache.h"
#include "base/number_labels.h"
#include "base/text_characters.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"
#include "nodes/edit_print.h"
#include "nodes/pagination.h"
#include "nodes/undo.h"
#include "surface/caret_display.h"

#include <optional>


namespace {

// Control characters would make the saved file invalid XML; the view handles 8 and 13 itself.
bool IsControlChar(char16_t ch) { return (ch >= 0x01 && ch <= 0x1F) || ch == 0x7F; }

bool InFormula(const CEditNode* node)
{
    const CEditNode* parent = node != nullptr ? node->GetEditParent() : nullptr;
    return parent != nullptr && parent->HasKindFlags(EditKind::kFormula);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The caret

int CEditViewController::UpdateCaret(BOOL takeFormat)
{
    // The caret is shown only on a caret stop, which the layout placed.
    m_surface.Caret().KeepOnStops();
    CEditNode* node = CaretNode();
    if (node == nullptr)
        return 0;
    PlaceAroundCaret();
    m_surface.TakeCaretFrom(*node);
    if (takeFormat)
        m_surface.TakeTypingFormatAt(node, m_surface.DisplayMap().IsVertical());
    ShowCaretAndIme();
    return 1;
}

void CEditViewController::ShowCaretAndIme()
{
    m_surface.ShowCaretAndIme(ClientSize().cx, m_host.HasFocus());
    m_host.CaretChanged();
}

// ---------------------------------------------------------------------------------------------
// Typing

bool CEditViewController::ChooseClassFont(CStringW& text)
{
    const CDefaultFontTable& fonts = CDefaultFontTable::Instance();
    const int vertical = m_surface.DisplayMap().IsVertical();
    LOGFONTA* typing = &m_surface.Caret().m_logFont;
    LOGFONTA font{};
    const char16_t first = text.GetAt(0);
    const bool ascii = first < 0x80;
    if (InFormula(CaretNode())) {
        if (!ascii) {
            fonts.GetMathOperatorFont(&font);
            ApplyInstalledFontFace(typing, font, fonts.GetMathOperatorItalic());
            return false;
        }
        if (IsQuoteOrLetter(text)) {
            fonts.GetMathFont(&font);
            ApplyInstalledFontFace(typing, font, fonts.GetMathItalic());
        } else {
            fonts.GetMathNumericFont(&font);
            ApplyInstalledFontFace(typing, font, fonts.GetMathNumericItalic());
        }
        ToFullWidthOperator(text);
        if (IsOperatorChar(text)) {
            fonts.GetMathOperatorFont(&font);
            ApplyInstalledFontFace(typing, font, fonts.GetMathOperatorItalic());
            return true;
        }
        return false;
    }
    if (!ascii) {
        fonts.GetDefaultFont(&font, vertical);
        ApplyInstalledFontFace(typing, font, fonts.GetDefaultItalic(vertical));
    } else if (first >= u'0' && first <= u'9') {
        fonts.GetNumericFont(&font, vertical);
        ApplyInstalledFontFace(typing, font, fonts.GetNumericItalic(vertical));
    } else {
        fonts.GetHankakuFont(&font, vertical);
        ApplyInstalledFontFace(typing, font, fonts.GetHankakuItalic(vertical));
    }
    return false;
}

bool CEditViewController::DeleteSelectionInto(CUndoGroup* group)
{
    bool removed = false;
    if (m_surface.Caret().AnchorNode() != nullptr) {
        removed = CEditNode::DeleteSelection(&m_surface.Caret(), group) != FALSE;
        if (removed) {
            // The paper changed even when the insertion that follows fails.
            m_document.SetModifiedFlag(true);
            if (CaretNode() != nullptr)
                CaretNode()->MarkPartModified(TRUE);
        }
    }
    m_surface.Caret().ClearSelection();
    return removed;
}

void CEditViewController::ReplaceSelection(CUndoGroup* group)
{
    if (DeleteSelectionInto(group))
        FinishCommand(m_commandEditor, CommandCloses::kSelectionRemoved, true);
}

void CEditViewController::InvalidateChanged(const RECT& caretBefore)
{
    // Only what the relayouts drew anew, the selection shown and the caret's two places are
    // painted again, or the whole view when the paper cannot tell what changed.
    CEditPrint* root = Root();
    RECT changed{};
    if (root == nullptr || !root->Pagination().TakeChangedArea(&changed)) {
        InvalidateAll();
        return;
    }
    // Each rectangle in client pixels, whichever way its corners came, a pixel wider all round.
    RECT area{};
    auto unite = [&area](RECT r) {
        r = RECT{std::min(r.left, r.right) - 1, std::min(r.top, r.bottom) - 1, std::max(r.left, r.right) + 1,
                 std::max(r.top, r.bottom) + 1};
        area = area.right <= area.left ? r
                                       : RECT{std::min(area.left, r.left), std::min(area.top, r.top),
                                              std::max(area.right, r.right), std::max(area.bottom, r.bottom)};
    };
    if (changed.right > changed.left && changed.bottom > changed.top) {
        LogicalToDeviceRect(&changed);
        unite(changed);
    }
    // The selection the screen shows goes or changes with the edit, even where no layout changed
    // (a cut of a part's closing line break, which stays).
    if (RECT shown = m_shownSelection; shown.right > shown.left && shown.bottom > shown.top) {
        LogicalToDeviceRect(&shown);
        unite(shown);
    }
    for (const RECT& caret : {caretBefore, GetSystemCaret()}) {
        if (caret.right > caret.left && caret.bottom > caret.top)
            unite(caret);
    }
    const SIZE client = ClientSize();
    area = RECT{std::max(area.left, 0), std::max(area.top, 0), std::min<int>(area.right, client.cx),
                std::min<int>(area.bottom, client.cy)};
    if (area.right > area.left && area.bottom > area.top)
        m_host.Invalidate(&area);
}

void CEditViewController::OnChar(char16_t ch)
{
    if ((m_nViewMode != ViewMode::kText && m_nViewMode != ViewMode::kNameField) || CaretNode() == nullptr)
        return;
    InsertTypedChar(ch);
    EnsureCaretVisible();
}

void CEditViewController::InsertTypedChar(char16_t ch)
{
    // A character beyond U+FFFF comes as two units, the first waiting for the second; a half
    // without its partner goes nowhere.
    CStringW text = m_typedCharacter.Take(ch);
    if (text.IsEmpty())
        return;
    if (ch == 8 || ch == 13) {
        if (ch == 8)
            DoBackspace();
        else
            DoEnter();
        m_surface.Caret().m_verticalMove = 0;
        return;
    }
    if (ch == 0 || IsControlChar(ch))
        return;
    CEditNode* node = CaretNode();
    if (node == nullptr)
        return;
    m_surface.Caret().m_verticalMove = 0;
    if (node->GetEditParent() == nullptr)
        return;
    const LOGFONTA saved = m_surface.Caret().m_logFont;
    const bool op = ChooseClassFont(text);
    // An operator keeps the typing format it was given; other characters hand theirs on.
    const COMMAND_CLOSE& close = op ? CommandCloses::kCaretChangeKeepingFormat : CommandCloses::kCaretChange;
    RunCommand(m_commandEditor, close, [&](CUndoGroup* group) {
        ReplaceSelection(group);
        CEditNode* caretNode = CaretNode();
        if (caretNode == nullptr || !caretNode->InsertString(&m_surface.Caret(), &text, group))
            return false;
        m_surface.Caret().m_logFont = saved;
        return true;
    });
}

void CEditViewController::DoBackspace()
{
    CEditNode* node = CaretNode();
    if (node == nullptr)
        return;
    RunCommand(m_commandEditor, CommandCloses::kCaretChange,
               [&](CUndoGroup* group) { return node->DeleteBackward(&m_surface.Caret(), group) != FALSE; });
}

void CEditViewController::DoEnter()
{
    CEditNode* node = CaretNode();
    if (node == nullptr)
        return;
    RunCommand(m_commandEditor, CommandCloses::kCaretChangeKeepingFormat,
               [&](CUndoGroup* group) { return node->InsertLineBreak(&m_surface.Caret(), group) != FALSE; });
}

void CEditViewController::DeleteAtCaret()
{
    CEditNode* node = CaretNode();
    if (node == nullptr)
        return;
    // The caret takes its format where the deletion left it, and its rectangle from the new layout.
    constexpr COMMAND_CLOSE kClose{.layout = CommandLayout::PaperAndScrollBars, .caret = CommandCaret::Place};
    RunCommand(m_commandEditor, kClose, [&](CUndoGroup* group) {
        if (!node->DeleteForward(&m_surface.Caret(), group))
            return false;
        m_surface.TakeTypingFormatAt(CaretNode(), m_surface.DisplayMap().IsVertical());
        return true;
    });
}

void CEditViewController::OnEditClear()
{
    // As Backspace, Delete changes no text while a picture or answer fields are being sized: it
    // would delete the picture the sizing holds.
    if (m_nViewMode != ViewMode::kText && m_nViewMode != ViewMode::kNameField)
        return;
    if (CaretNode() != nullptr)
        DeleteAtCaret();
}

void CEditViewController::OnPaletteChar(char16_t ch, const LOGFONTA* font)
{
    // Nothing typed reaches the paper while a picture or answer fields are being sized.
    if (m_nViewMode != ViewMode::kText && m_nViewMode != ViewMode::kNameField)
        return;
    if (CaretNode() == nullptr || ch == 0 || IsControlChar(ch) || !IsWholeCharacter(std::u16string_view(&ch, 1)))
        return;
    m_surface.Caret().m_verticalMove = 0;
    LOGFONTA saved = m_surface.Caret().m_logFont;
    CStringW text(ch);
    RunCommand(m_commandEditor, CommandCloses::kCaretChangeKeepingFormat, [&](CUndoGroup* group) {
        ReplaceSelection(group);
        saved = m_surface.Caret().m_logFont;
        if (font != nullptr) {
            m_surface.Caret().SetPlainTypingFace(font->lfFaceName);
        }
        CEditNode* node = CaretNode();
        return node != nullptr && node->InsertString(&m_surface.Caret(), &text, group);
    });
    m_surface.Caret().m_logFont = saved;
}

// ---------------------------------------------------------------------------------------------
// Keys

void CEditViewController::OnKeyDown(int key, bool shift)
{
    const bool vertical = m_surface.DisplayMap().IsVertical() != 0;
    if (key == ViewKey::kPageUp) {
        if (vertical)
            OnHScroll(ScrollCode::kPageDown);
        else
            OnVScroll(ScrollCode::kPageUp);
        return;
    }
    if (key == ViewKey::kPageDown) {
        if (vertical)
            OnHScroll(ScrollCode::kPageUp);
        else
            OnVScroll(ScrollCode::kPageDown);
        return;
    }
    if (m_nViewMode != ViewMode::kText && m_nViewMode != ViewMode::kNameField)
        return;
    OnCaretKey(key, shift);
    if (key != ViewKey::kShift)
        EnsureCaretVisible();
}

void CEditViewController::OnCaretKey(int key, bool shift)
{
    const bool vertical = m_surface.DisplayMap().IsVertical() != 0;
    // Vertical lines run top to bottom and follow each other from right to left.
    switch (key) {
    case ViewKey::kLeft:
        if (vertical)
            MoveCaret(&CEditNode::MoveDown, true, shift, false);
        else
            MoveCaret(&CEditNode::MovePrev, false, shift, true);
        break;
    case ViewKey::kRight:
        if (vertical)
            MoveCaret(&CEditNode::MoveUp, true, shift, false);
        else
            MoveCaret(&CEditNode::MoveNext, false, shift, true);
        break;
    case ViewKey::kUp:
        if (vertical)
            MoveCaret(&CEditNode::MovePrev, false, shift, true);
        else
            MoveCaret(&CEditNode::MoveUp, true, shift, false);
        break;
    case ViewKey::kDown:
        if (vertical)
            MoveCaret(&CEditNode::MoveNext, false, shift, true);
        else
            MoveCaret(&CEditNode::MoveDown, true, shift, false);
        break;
    case ViewKey::kHome: MoveCaret(&CEditNode::MoveHome, false, shift, false); break;
    case ViewKey::kEnd: MoveCaret(&CEditNode::MoveEnd, false, shift, false); break;
    default: break;
    }
}

void CEditViewController::MoveCaret(CEditNode* (CEditNode::*move)(CCaret*, int), bool lock, bool shift, bool settle)
{
    if (CaretNode() == nullptr)
        return;
    // The keys keep to where the mode lets the caret stand: in name-field editing a move that
    // would take the caret or the anchor out of the edited field's cells does nothing, so that
    // nothing is typed before its table, into another page's field or into the text.
    const CARET_POSITION before = m_surface.Caret().Position();
    PlaceAroundCaret();
    // A line move reads the lines of the parts before and after, over hidden ones.
    if (lock) {
        if (CEditPrint* root = Root())
            root->Pagination().PlaceForLineMove(m_surface.Caret());
    }
    // First onto a caret stop, without extending the selection.
    if (settle)
        StepToCaretStop(&m_surface.Caret(), move);
    if (CaretNode() != nullptr) {
        m_surface.Caret().m_verticalMove = lock ? 1 : 0;
        (CaretNode()->*move)(&m_surface.Caret(), shift ? 1 : 0);
    }
    if (!KeepLandingInItsMode(before))
        return;
    if (CaretNode() == nullptr)
        return;
    m_surface.Caret().m_verticalMove = lock ? 1 : 0;
    UpdateCaret(TRUE);
    InvalidateAll();
}

// ---------------------------------------------------------------------------------------------
// The input method

void CEditViewController::PlaceImeWindow()
{
    if (m_host.HasFocus())
        m_surface.PlaceComposition(ClientSize().cx);
}

void CEditViewController::OnImeOpenStatus(bool open)
{
    m_surface.SetImeOpen(open);
    if (EditKind::Has(static_cast<EDIT_NODE_KIND>(m_surface.Caret().m_caretKind), EditKind::kFormula))
        m_bImeOpenMath = open ? 1 : 0;
    else
        m_bImeOpenText = open ? 1 : 0;
}

void CEditViewController::OnImeComposition(const std::u16string& result)
{
    m_surface.SetPreedit({});
    if (result.empty())
        return;
    if (CaretNode() == nullptr || CaretNode()->GetEditParent() == nullptr)
        return;
    if (m_nViewMode != ViewMode::kText && m_nViewMode != ViewMode::kNameField)
        return;
    // The composition goes in as one step, laid out once; an operator among its characters keeps
    // the typing format it was given.
    COMMAND_CLOSE close = CommandCloses::kCaretChange;
    const COMMAND_RESULT outcome = RunCommand(m_commandEditor, close, [&](CUndoGroup* group) {
        const bool removed = DeleteSelectionInto(group);
        bool inserted = false;
        // One node per character, a pair of halves whole.
        ForEachCharacter(result, [&](std::u16string_view character) {
            if (character.size() == 1 && (IsControlChar(character[0]) || character[0] == 0))
                return true;
            CEditNode* node = CaretNode();
            if (node == nullptr)
                return false;
            const LOGFONTA saved = m_surface.Caret().m_logFont;
            CStringW text(character);
            const bool op = ChooseClassFont(text);
            if (node->InsertString(&m_surface.Caret(), &text, group)) {
                m_surface.Caret().m_logFont = saved;
                inserted = true;
                if (op)
                    close.caret = CommandCaret::Place;
            }
            return true;
        });
        return inserted || removed;
    });
    if (outcome.changed)
        EnsureCaretVisible();
}
