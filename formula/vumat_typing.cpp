// The caret, typed characters, Backspace, Enter and Delete, the caret keys, composed strings of
// the input method and palette characters. Each keystroke or string is one undo group.
#include "formula/vumat_view.h"

#include "base/default_fonts.h"
#include "base/gaiji_lookup.h"
#include "base/gdi_cache.h"
#include "base/text_characters.h"
#include "formula/vumat_doc.h"
#include "nodes/edit_error.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"
#include "nodes/undo.h"
#include "surface/caret_display.h"

#include <new>

namespace {

// The face that MapToGaijiChar-mapped characters switch to, for both typed and palette input.
constexpr char kGaijiFace[] = "Orvellan Gaiji";

// Characters that no formula holds: C0 and C1 controls and DEL.
bool IsControlChar(char16_t ch) { return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The caret

void CVumatView::UpdateCaret(BOOL takeFormat)
{
    // Takes the caret rectangle from the caret's node; with takeFormat it also takes the typing
    // font from that node at offset 0, then shows the caret and the input method.
    CEditNode* node = CaretNode();
    if (node == nullptr)
        return;
    m_surface.TakeCaretFrom(*node);
    if (takeFormat)
        m_surface.TakeTypingFormatAt(node, 0);
    ShowCaretAndIme();
}

void CVumatView::ShowCaretAndIme()
{
    // The caret steps into the formula only while the window has focus.
    if (m_host.HasFocus())
        StepCaretIntoFormula();
    m_surface.ShowCaretAndIme(0, m_host.HasFocus());
    m_host.CaretChanged();
}

void CVumatView::StepCaretIntoFormula()
{
    // A selection at the root's level (Select All's) stays whole: only a lone caret steps in.
    CEditNode* node = CaretNode();
    if (node == nullptr || m_surface.Caret().AnchorNode() != nullptr)
        return;
    CEditMathSentence* root = Root();
    CEditNode* first = root != nullptr ? root->GetEditChild(0) : nullptr;
    // Only a caret on a direct child of the root moves, and only when the root's first child is a
    // formula. A caret on that formula itself goes to the formula's first inner position; a caret
    // on any other root child goes to its last inner position.
    if (node->GetEditParent() == root && first != nullptr && first->IsKind(EditKind::kMath)) {
        CEditNode* inner = node != first ? first->GetLastInner() : first->GetFirstInner();
        if (inner != nullptr && inner->GetEditParent() != root) {
            m_surface.Caret().PlaceAt(inner);
            m_surface.TakeCaretFrom(*inner);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Closing a change

bool CVumatView::DeleteSelectionInto(CUndoGroup* group)
{
    bool removed = false;
    // Only a selection with an anchor is deleted, and the deletion joins the caller's undo group.
    if (m_surface.Caret().AnchorNode() != nullptr && CEditNode::DeleteSelection(&m_surface.Caret(), group)) {
        removed = true;
        // Shown at once: what goes in next takes its typing format from where the caret now stands.
        constexpr COMMAND_CLOSE kRemoved{.marks = CloseWhen::Always, .publish = false, .redraw = CloseWhen::Always,
                                         .caret = CommandCaret::PlaceTakingFormat};
        FinishCommand(m_commandEditor, kRemoved, true);
    }
    // The selection is dropped whether or not anything was removed, so the caller always inserts
    // at a plain caret.
    m_surface.Caret().ClearSelection();
    return removed;
}

// ---------------------------------------------------------------------------------------------
// Typing

void CVumatView::PutClassFont(char16_t ch)
{
    // Picks the typing face by the class of ch: digits take the numeric maths font, other ASCII
    // the maths font, and everything else the operator font, which switches to the gaiji face when
    // ch has a gaiji mapping.
    const CDefaultFontTable& fonts = CDefaultFontTable::Instance();
    LOGFONTA* typing = &m_surface.Caret().m_logFont;
    LOGFONTA font{};
    if (ch >= u'0' && ch <= u'9') {
        fonts.GetMathNumericFont(&font);
        ApplyInstalledFontFace(typing, font, fonts.GetMathNumericItalic());
    } else if (ch < 0x80) {
        fonts.GetMathFont(&font);
        ApplyInstalledFontFace(typing, font, fonts.GetMathItalic());
    } else {
        fonts.GetMathOperatorFont(&font);
        ApplyInstalledFontFace(typing, font, fonts.GetMathOperatorItalic());
        char16_t mapped = 0;
        if (MapToGaijiChar(ch, &mapped))
            ApplyInstalledFontFace(typing, kGaijiFace);
    }
}

bool CVumatView::InsertWithClassFont(const CStringW& text, CUndoGroup* group)
{
    // The class font is chosen from the first character only; the caret's own font is saved first
    // and put back after a successful insertion.
    CEditNode* node = CaretNode();
    if (node == nullptr)
        return false;
    const LOGFONTA saved = m_surface.Caret().m_logFont;
    PutClassFont(text.GetAt(0));
    // InsertString takes a pointer to a mutable string, so it gets a copy and text stays as given.
    CStringW copy = text;
    if (!node->InsertString(&m_surface.Caret(), &copy, group))
        return false;
    m_surface.Caret().m_logFont = saved;
    return true;
}

void CVumatView::OnChar(char16_t ch)
{
    // A newly loaded root resets the view before the caret is used.
    FollowDocument();
    if (CaretNode() == nullptr)
        return;
    InsertTypedChar(ch);
    EnsureCaretVisible();
}

void CVumatView::InsertTypedChar(char16_t ch)
{
    CEditNode* node = CaretNode();
    CEditNode* parent = node != nullptr ? node->GetEditParent() : nullptr;
    if (parent == nullptr)
        return;
    // Outside the formula only Enter does anything.
    if (parent == Root() && ch != 13)
        return;
    // Backspace (8) and Enter (13) run as their own commands and skip the surrogate and control
    // handling below.
    if (ch == 8 || ch == 13) {
        if (ch == 8)
            DoBackspace();
        else
            DoEnter();
        m_surface.Caret().m_verticalMove = 0;
        return;
    }
    // Other controls are dropped before they can reach a pending half of a pair.
    if (IsControlChar(ch))
        return;

    // A character beyond the first plane arrives in two halves; the first waits for the second,
    // and a half without its partner is dropped.
    const CStringW text = m_typedCharacter.Take(ch);
    if (text.IsEmpty())
        return;
    m_surface.Caret().m_verticalMove = 0;
    // The selection, if any, is replaced by the text within one undo group.
    RunCommand(m_commandEditor, CommandCloses::kInsertion, [&](CUndoGroup* group) {
        DeleteSelectionInto(group);
        return InsertWithClassFont(text, group);
    });
}

void CVumatView::DoBackspace()
{
    if (CaretNode() == nullptr)
        return;
    // The caret node is read again inside the command; the BOOL result becomes the command's
    // success.
    RunCommand(m_commandEditor, CommandCloses::kInsertion,
               [&](CUndoGroup* group) { return CaretNode()->DeleteBackward(&m_surface.Caret(), group) != FALSE; });
}

void CVumatView::DoEnter()
{
    if (CaretNode() == nullptr)
        return;
    RunCommand(m_commandEditor, CommandCloses::kInsertion,
               [&](CUndoGroup* group) { return CaretNode()->InsertLineBreak(&m_surface.Caret(), group) != FALSE; });
}

void CVumatView::DeleteSelection()
{
    if (CaretNode() == nullptr)
        return;
    // The caret takes its format where the deletion left it, and its rectangle from the new layout.
    COMMAND_CLOSE close = CommandCloses::kInsertion;
    close.caret = CommandCaret::Place;
    RunCommand(m_commandEditor, close, [&](CUndoGroup* group) {
        if (!CaretNode()->DeleteForward(&m_surface.Caret(), group))
            return false;
        // The typing format is taken at offset 0 of the node where the forward deletion left the
        // caret, before the command closes.
        m_surface.TakeTypingFormatAt(CaretNode(), 0);
        return true;
    });
}

void CVumatView::OnEditClear()
{
    if (CaretNode() != nullptr)
        DeleteSelection();
}

// ---------------------------------------------------------------------------------------------
// Keys

void CVumatView::OnKeyDown(int key, bool shift)
{
    FollowDocument();
    // Page Up and Page Down only scroll; no caret key runs for them.
    if (key == VumatKey::kPageUp) {
        OnVScroll(VumatScroll::kPageUp);
        return;
    }
    if (key == VumatKey::kPageDown) {
        OnVScroll(VumatScroll::kPageDown);
        return;
    }
    OnCaretKey(key, shift);
    if (key != VumatKey::kShift)
        EnsureCaretVisible();
}

void CVumatView::OnCaretKey(int key, bool shift)
{
    // Up and Down keep the caret's column; Left and Right first settle the caret on a stop; any
    // other key does nothing.
    switch (key) {
    case VumatKey::kEnd: MoveCaret(&CEditNode::MoveEnd, false, shift, false); break;
    case VumatKey::kHome: MoveCaret(&CEditNode::MoveHome, false, shift, false); break;
    case VumatKey::kLeft: MoveCaretBackward(shift); break;
    case VumatKey::kUp: MoveCaret(&CEditNode::MoveUp, true, shift, false); break;
    case VumatKey::kRight: MoveCaretForward(shift); break;
    case VumatKey::kDown: MoveCaret(&CEditNode::MoveDown, true, shift, false); break;
    default: break;
    }
}

void CVumatView::MoveCaretBackward(bool shift) { MoveCaret(&CEditNode::MovePrev, false, shift, true); }

void CVumatView::MoveCaretForward(bool shift) { MoveCaret(&CEditNode::MoveNext, false, shift, true); }

void CVumatView::MoveCaret(CEditNode* (CEditNode::*move)(CCaret*, int), bool keepX, bool shift, bool settle)
{
    if (CaretNode() == nullptr)
        return;
    try {
        // The flag is 1 for Up and Down and 0 for other moves; it is written before the move and
        // again after it, so on return it holds that value whatever the move did.
        m_surface.Caret().m_verticalMove = keepX ? 1 : 0;
        if (settle)
            StepToCaretStop(&m_surface.Caret(), move);
        if (CaretNode() == nullptr)
            return;
        (CaretNode()->*move)(&m_surface.Caret(), shift ? 1 : 0);
        m_surface.Caret().m_verticalMove = keepX ? 1 : 0;
        // The typing format is taken at the new place and the whole client is repainted.
        UpdateCaret(TRUE);
        InvalidateAll();
    } catch (const CEditError&) {
        // A caret move that fails leaves the caret where it stood.
    } catch (const std::bad_alloc&) {
    }
}

// ---------------------------------------------------------------------------------------------
// The input method and the palette

long CVumatView::OnImeNotify(bool openStatusChanged)
{
    // Only a change in the input method's open state moves it to the system caret.
    if (openStatusChanged) {
        m_surface.ImeAtSystemCaret();
        m_host.CaretChanged();
    }
    return 0;
}

long CVumatView::OnImeComposition(const std::u16string& committed)
{
    FollowDocument();
    m_surface.SetPreedit({});
    // The result buffer holds so much; a pair of halves is not cut apart.
    std::u16string result = committed.substr(0, std::min(committed.size(), kMaxCompositionUnits));
    // Example: with a limit of 4 and a 6-unit string whose fourth unit is a high surrogate, the
    // first 3 units are kept.
    if (result.size() < committed.size() && !result.empty() && IsHighSurrogate(result.back()))
        result.pop_back();
    CEditNode* node = CaretNode();
    CEditNode* parent = node != nullptr ? node->GetEditParent() : nullptr;
    // Nothing is inserted at the root's level or without a caret, and 0 is still returned.
    if (result.empty() || parent == nullptr || parent == Root())
        return 0;
    // The composition goes in as one step, laid out once.
    const COMMAND_RESULT outcome = RunCommand(m_commandEditor, CommandCloses::kInsertion, [&](CUndoGroup* group) {
        DeleteSelectionInto(group);
        bool inserted = false;
        ForEachCharacter(result, [&](std::u16string_view character) {
            // Only single-unit control characters are skipped, so a multi-unit character is never
            // tested as a control.
            const bool control = character.size() == 1 && IsControlChar(character[0]);
            if (!control && InsertWithClassFont(CStringW(character), group))
                inserted = true;
            return true;
        });
        // The command counts as successful when at least one character went in, and only then does
        // the view scroll to the caret.
        return inserted;
    });
    if (outcome.changed)
        EnsureCaretVisible();
    return 0;
}

long CVumatView::OnPaletteChar(char16_t ch, const LOGFONTA* font)
{
    FollowDocument();
    CEditNode* node = CaretNode();
    CEditNode* parent = node != nullptr ? node->GetEditParent() : nullptr;
    // Palette input is refused at the root's level, for control characters and for lone surrogate
    // halves.
    if (parent == nullptr || parent == Root() || IsControlChar(ch) || IsHighSurrogate(ch) || IsLowSurrogate(ch))
        return 0;
    m_surface.Caret().m_verticalMove = 0;
    // The caret font is saved before the face changes inside the command and restored after it,
    // whether or not the insertion worked.
    const LOGFONTA saved = m_surface.Caret().m_logFont;
    COMMAND_CLOSE close = CommandCloses::kInsertion;
    close.caret = CommandCaret::Place;
    RunCommand(m_commandEditor, close, [&](CUndoGroup* group) {
        DeleteSelectionInto(group);
        CStringW text(ch);
        if (font != nullptr) {
            m_surface.Caret().SetPlainTypingFace(font->lfFaceName);
        }
        // The palette gives the character itself; the gaiji font holds it at its mapped code.
        char16_t mapped = 0;
        if (MapToGaijiChar(ch, &mapped)) {
            text = CStringW(mapped);
            ApplyInstalledFontFace(&m_surface.Caret().m_logFont, kGaijiFace);
        }
        return CaretNode() != nullptr && CaretNode()->InsertString(&m_surface.Caret(), &text, group);
    });
    m_surface.Caret().m_logFont = saved;
    return 0;
}
