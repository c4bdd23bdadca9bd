// Copy, Cut and Paste in the node-list format that both editors share, pasted text in the
// faces of its characters, Undo and Redo through the document's history.
#include "formula/vumat_view.h"

#include "base/default_fonts.h"
#include "base/gaiji_lookup.h"
#include "base/gdi_cache.h"
#include "base/text_characters.h"
#include "formula/vumat_doc.h"
#include "math/formula_family.h"
#include "nodes/edit_error.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"
#include "nodes/node_archive.h"
#include "nodes/undo.h"
#include "nodes/undo_replay.h"
#include "platform/archive.h"
#include "platform/shell.h"
#include "surface/clipboard_paste.h"
#include "surface/formula_paste.h"

#include <new>

namespace {

constexpr char kGaijiFace[] = "Orvellan Gaiji";

// The face and italic setting a pasted character takes: the maths digit face for ASCII digits,
// the half-width text face for other ASCII, else the text face, or the gaiji face for a
// character only it draws (Unicode text only).
void PutPastedFace(LOGFONTA* typing, char16_t ch, bool gaiji)
{
    const CDefaultFontTable& fonts = CDefaultFontTable::Instance();
    LOGFONTA font{};
    int italic = 0;
    if (ch >= u'0' && ch <= u'9') {
        fonts.GetMathNumericFont(&font);
        italic = fonts.GetMathNumericItalic();
    } else if (ch < 0x80) {
        fonts.GetHankakuFont(&font, 0);
        italic = fonts.GetHankakuItalic(0);
    } else {
        fonts.GetDefaultFont(&font, 0);
        italic = fonts.GetDefaultItalic(0);
    }
    ApplyInstalledFontFace(typing, font.lfFaceName);
    typing->lfItalic = static_cast<BYTE>(italic != 0);
    char16_t mapped = 0;
    if (gaiji && ch >= 0x80 && MapToGaijiChar(ch, &mapped))
        ApplyInstalledFontFace(typing, kGaijiFace);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Copy and Cut

bool CVumatView::SelectedChildren(int* first, int* last, CEditNode** parent) const
{
    CEditNode* node = CaretNode();
    if (m_surface.Caret().AnchorNode() == nullptr || node == nullptr)
        return false;
    *parent = node->GetEditParent();
    return *parent != nullptr && CEditNode::GetSelectionRange(&m_surface.Caret(), first, last);
}

void CVumatView::OnEditCopy()
{
    int first = 0;
    int last = 0;
    CEditNode* parent = nullptr;
    if (!SelectedChildren(&first, &last, &parent))
        return;
    // The list goes through memory to the clipboard: no file is made.
    if (!CopyNodesToClipboard(parent->GetEditChildren(first, last)))
        ShellMessageBox(kClipboardCopyFailed, kVumatCaption, MB_OK | MB_ICONEXCLAMATION);
}

void CVumatView::OnEditCut()
{
    if (m_surface.Caret().AnchorNode() == nullptr || CaretNode() == nullptr)
        return;
    OnEditCopy();
    RunCommand(m_commandEditor, kFormulaEdited, [&](CUndoGroup* group) { DeleteSelectionInto(group); });
}

// ---------------------------------------------------------------------------------------------
// Paste

void CVumatView::OnEditPaste()
{
    CEditNode* node = CaretNode();
    CEditNode* parent = node != nullptr ? node->GetEditParent() : nullptr;
    if (parent == nullptr || parent == Root())
        return;
    PASTED_CLIPBOARD pasted;
    if (!TryReadClipboardForPaste(&FormulaEditorNodeClasses(), &pasted))
        return;
    switch (pasted.kind) {
    case PASTED_CLIPBOARD::Kind::Nodes: PasteNodeList(std::move(pasted.nodes)); break;
    case PASTED_CLIPBOARD::Kind::Text: PasteText(pasted.text, !pasted.legacyText); break;
    case PASTED_CLIPBOARD::Kind::Nothing: break;
    }
}

void CVumatView::PasteNodeList(std::vector<std::unique_ptr<CEditNode>> nodes)
{
    // What went in before a failure stays, as one step.
    RunCommand(m_commandEditor, kFormulaEdited, [&](CUndoGroup* group) {
        DeleteSelectionInto(group);
        CEditNode* node = CaretNode();
        if (node == nullptr)
            throw CEditError("no caret");
        if (node->FindAncestorWithFlags(EditKind::Code(EditKind::kInTextAnswer), 1) != nullptr)
            nodes = WithoutNestedAnswers(std::move(nodes));
        for (std::unique_ptr<CEditNode>& pasted : nodes) {
            CEditNode* caretNode = CaretNode();
            CEditNode* parent = caretNode != nullptr ? caretNode->GetEditParent() : nullptr;
            if (parent == nullptr)
                break;
            if (parent->HasKindFlags(EditKind::kFormula)) {
                std::vector<std::unique_ptr<CEditNode>> converted;
                NodesForFormula(std::move(pasted), &converted);
                for (std::unique_ptr<CEditNode>& n : converted)
                    InsertRecordedBefore(caretNode, std::move(n), group);
            } else if (auto converted = FormulaNodeForText(std::move(pasted))) {
                // Outside a formula only formula nodes are taken.
                InsertRecordedBefore(caretNode, std::move(converted), group);
            }
        }
    });
}

void CVumatView::PasteText(const std::u16string& text, bool unicode)
{
    RunCommand(m_commandEditor, kFormulaEdited, [&](CUndoGroup* group) {
        DeleteSelectionInto(group);
        // A character beyond the first plane goes whole; a half without its partner, and
        // control characters, which no saved formula may hold, are left out.
        ForEachCharacter(text, [&](std::u16string_view character) {
            if (character.size() == 1 && IsControlCharacter(character[0]))
                return true;
            CEditNode* node = CaretNode();
            if (node == nullptr)
                return false;
            const LOGFONTA saved = m_surface.Caret().m_logFont;
            PutPastedFace(&m_surface.Caret().m_logFont, character[0], unicode);
            CStringW one(character);
            if (node->InsertString(&m_surface.Caret(), &one, group))
                m_surface.Caret().m_logFont = saved;
            return true;
        });
    });
}

// ---------------------------------------------------------------------------------------------
// Undo and Redo

void CVumatView::OnEditUndo() { Replay(UndoDirection::Undo); }

void CVumatView::OnEditRedo() { Replay(UndoDirection::Redo); }

void CVumatView::Replay(UndoDirection direction)
{
    const bool undo = direction == UndoDirection::Undo;
    CUndoGroup* group = undo ? m_document.GetUndoRecord() : m_document.GetRedoRecord();
    if (group == nullptr)
        return;
    UNDO_REPLAY_RESULT result;
    try {
        result = ReplayUndoGroupWhole(*group, direction);
    } catch (const std::bad_alloc& error) {
        ReportCommandFailure(error.what());
        result.abandoned = true;
    }
    if (result.abandoned) {
        // The group stays where it was, so that the history still says what the formula holds.
        if (undo)
            m_document.GetRedoRecord();
        else
            m_document.GetUndoRecord();
        return;
    }
    if (result.caretNode != nullptr)
        m_surface.Caret().MoveTo(result.caretNode, m_surface.Caret().CaretAfter());
    CEditMathSentence* root = Root();
    auto inFormula = [root](CEditNode* node) {
        return node != nullptr && root != nullptr && (node == root || root->IsAncestorOf(node));
    };
    // The replay does not touch the selection, but an end that left the formula must go.
    if (!inFormula(m_surface.Caret().AnchorNode()) || !inFormula(CaretNode()))
        m_surface.Caret().ClearSelection();
    if (!inFormula(CaretNode())) {
        CEditNode* first = root != nullptr ? root->GetFirstInner() : nullptr;
        if (!m_surface.Caret().PlaceAt(first))
            m_surface.Caret().ClearCaret();
    }
    FinishCommand(m_commandEditor, CommandCloses::kStructureChange, true);
    EnsureCaretVisible();
}
