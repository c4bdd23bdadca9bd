// The clipboard: Copy and Cut in the program's node format, the plain copies for other programs,
// Select All, and Paste of node lists, text and pictures, each pasted node turned into what the
// place at the caret can hold.
#include "view/caret_context.h"
#include "view/edit_view_controller.h"

#include "base/dib_helpers.h"
#include "math/formula.h"
#include "math/formula_family.h"
#include "math/math_char.h"
#include "nodes/edit_char.h"
#include "nodes/edit_error.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"
#include "nodes/floating_frame.h"
#include "nodes/kanbun_cell.h"
#include "nodes/node_archive.h"
#include "nodes/picture_node.h"
#include "nodes/undo.h"
#include "platform/clipboard.h"
#include "platform/global_memory.h"
#include "platform/shell.h"
#include "surface/clipboard_paste.h"
#include "surface/formula_paste.h"

#include <cstring>
#include <exception>
#include <new>

namespace {

void ReportClipboardFailure(const char16_t* text) { ShellMessageBox(text, kMessageCaption, MB_OK | MB_ICONEXCLAMATION); }

using NodeList = std::vector<std::unique_ptr<CEditNode>>;

// The containers whose floating frames the paper saves. A frame inside a frame, a table's cell or
// a ruby's base or reading is written empty, and its picture would not come back.
bool SavesFloatingFramesIn(const CEditNode* container)
{
    return container->IsKind(EditKind::kSentence) || container->IsKind(EditKind::kGai) ||
           container->IsKind(EditKind::kKimeiran) || container->IsKind(EditKind::kCyukai) ||
           container->IsKind(EditKind::kKasen);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Inserting before the caret

void CEditViewController::InsertBeforeNode(CEditNode* before, std::unique_ptr<CEditNode> node, CUndoGroup* group)
{
    InsertRecordedBefore(before, std::move(node), group);
}

CEditNode* CEditViewController::InsertFloatingFrame(CUndoGroup* group)
{
    CEditNode* caretNode = CaretNode();
    if (caretNode == nullptr)
        throw CEditError("no caret");
    auto frame = std::make_unique<CEditFloat>();
    frame->SetFloatSide(2);
    frame->AppendChild(new CEditCR(PaperVertical()));
    // The frame starts a line: a line break goes in front unless one (or the paragraph's start)
    // is there already.
    CEditNode* prev = CEditNode::FromNode(caretNode->GetPrevSibling());
    if (prev != nullptr && (!prev->HasKindFlags(EditKind::kCharacter) || !prev->GetText().IsEmpty()))
        InsertBeforeNode(caretNode, std::make_unique<CEditCR>(PaperVertical()), group);
    CEditNode* placed = frame.get();
    InsertBeforeNode(caretNode, std::move(frame), group);
    InsertBeforeNode(caretNode, std::make_unique<CEditCR>(PaperVertical()), group);
    return placed;
}

// ---------------------------------------------------------------------------------------------
// Copy, Cut and the plain copies

bool CEditViewController::SelectedNodes(std::vector<CEditNode*>* nodes)
{
    nodes->clear();
    int first = 0;
    int last = 0;
    CEditNode* node = CaretNode();
    if (m_surface.Caret().AnchorNode() == nullptr || node == nullptr || !CEditNode::GetSelectionRange(&m_surface.Caret(), &first, &last))
        return false;
    CEditNode* parent = node->GetEditParent();
    if (parent == nullptr)
        return false;
    *nodes = parent->GetEditChildren(first, last);
    return true;
}

void CEditViewController::OnEditCopy()
{
    std::vector<CEditNode*> nodes;
    if (!SelectedNodes(&nodes))
        return;
    // Only the node format: other programs find nothing to paste after a Copy.
    if (!CopyNodesToClipboard(nodes))
        ReportClipboardFailure(kClipboardCopyFailed);
}

void CEditViewController::OnEditCut()
{
    if (m_surface.Caret().AnchorNode() == nullptr || CaretNode() == nullptr)
        return;
    OnEditCopy();
    RunCommand(m_commandEditor, CommandCloses::kCaretChange, [&](CUndoGroup* group) {
        if (!CEditNode::DeleteSelection(&m_surface.Caret(), group))
            return false;
        m_surface.Caret().ClearSelection();
        return true;
    });
}

void CEditViewController::OnEditPlainCopyText()
{
    std::vector<CEditNode*> nodes;
    if (!SelectedNodes(&nodes))
        return;
    CStringW text;
    for (CEditNode* node : nodes) {
        if (!node->IsCaretStop())
            continue;
        CStringW piece;
        node->GetSubtreeText(piece);
        text += piece;
    }
    SetClipboardUnicodeText(text.View());
}

void CEditViewController::OnEditPlainCopyObject()
{
    std::vector<CEditNode*> nodes;
    if (!SelectedNodes(&nodes))
        return;
    // The first object or picture among the selected nodes, an object before a picture in the
    // same node; a picture goes as a device-independent bitmap.
    for (CEditNode* node : nodes) {
        CEditNode* object = node->IsKind(EditKind::kObject)
                                ? node
                                : CEditNode::FromNode(node->FindDescendantOfType(EditKind::Code(EditKind::kObject)));
        if (object != nullptr) {
            CopyObjectToClipboard(object);
            return;
        }
        auto* picture = dynamic_cast<CEditGraphic*>(
            CEditNode::FromNode(node->FindDescendantOfType(EditKind::Code(EditKind::kGraphic))));
        if (picture == nullptr)
            continue;
        HGLOBAL dib = picture->GetDib();
        if (dib == nullptr)
            return;
        const size_t size = GlobalSize(dib);
        if (const void* bytes = GlobalLock(dib)) {
            SetClipboardDib(std::span<const BYTE>(static_cast<const BYTE*>(bytes), size));
            GlobalUnlock(dib);
        }
        return;
    }
}

void CEditViewController::OnEditSelectAll()
{
    CEditNode* node = CaretNode();
    if (node == nullptr)
        return;
    // The question part around the caret: text boxes, cells and the name field are passed over.
    CEditNode* part = CEditNode::FromNode(node->FindAncestorOfType(EditKind::Code(EditKind::kSentence), 1));
    if (part == nullptr)
        return;
    // The selection starts at the part's first child the caret may stand at: a question number
    // hidden by the part layout stays out of it, as the caret does.
    CEditNode* first = nullptr;
    for (int i = 0; i < part->GetChildCount() && first == nullptr; ++i) {
        if (CEditNode* child = part->GetEditChild(i); child != nullptr && child->IsCaretStop())
            first = child;
    }
    CEditNode* last = part->GetLastInner();
    if (first == nullptr || last == nullptr)
        return;
    m_surface.Caret().SelectFrom(first, m_surface.Caret().AnchorAfter(), last, m_surface.Caret().CaretAfter());
    InvalidateAll();
}

// ---------------------------------------------------------------------------------------------
// Paste

void CEditViewController::OnEditPaste()
{
    // Refused on a page-break mark before the clipboard is read or a selection deleted.
    if (!CaretContextAllows(m_surface.Caret(), CaretContext::KeptContent))
        return;
    PASTED_CLIPBOARD pasted;
    if (!TryReadClipboardForPaste(&ProblemEditorNodeClasses(), &pasted))
        return;
    switch (pasted.kind) {
    case PASTED_CLIPBOARD::Kind::Nodes: PasteNodeList(std::move(pasted.nodes)); break;
    case PASTED_CLIPBOARD::Kind::Text: PasteText(pasted.text); break;
    case PASTED_CLIPBOARD::Kind::Nothing: PastePicture(); break;
    }
}

void CEditViewController::PasteNodeList(NodeList nodes)
{
    if (nodes.empty() || CaretNode() == nullptr)
        return;
    // What was pasted before a failure stays, as one step.
    constexpr COMMAND_CLOSE kClose{.marks = CloseWhen::Always, .redraw = CloseWhen::Always,
                                   .caret = CommandCaret::PlaceTakingFormat, .repaint = CommandRepaint::WhatChanged};
    const COMMAND_RESULT result = RunCommand(m_commandEditor, kClose, [&](CUndoGroup* group) {
        DeleteSelectionInto(group);
        CEditNode* node = CaretNode();
        if (node != nullptr && node->FindAncestorWithFlags(EditKind::Code(EditKind::kInTextAnswer), 1) != nullptr)
            nodes = WithoutNestedAnswers(std::move(nodes));
        PasteNodes(nodes, group);
    });
    if (result.failed)
        ReportClipboardFailure(kClipboardPasteFailed);
}

void CEditViewController::PasteNodes(std::vector<std::unique_ptr<CEditNode>>& nodes, CUndoGroup* group)
{
    for (std::unique_ptr<CEditNode>& pasted : nodes) {
        CEditNode* caretNode = CaretNode();
        CEditNode* parent = caretNode != nullptr ? caretNode->GetEditParent() : nullptr;
        if (parent == nullptr)
            return;
        std::unique_ptr<CEditNode> node = std::move(pasted);
        auto insert = [&](std::unique_ptr<CEditNode> n) { InsertBeforeNode(caretNode, std::move(n), group); };
        // Only a page-break block's own line break shows the mark's text; a copy of it pasted
        // elsewhere is a plain line break, as the paper saves it.
        if (IsLineBreak(node.get()) && !node->GetText().IsEmpty())
            node->SetText(u"");
        // A ruby's base and reading are one line each, as typing keeps them: a pasted line break
        // would stand beside the box's own, which the save does not keep.
        if (IsLineBreak(node.get()) && (parent->IsKind(EditKind::kRubyText) || parent->IsKind(EditKind::kRubyBase)))
            continue;
        const bool formula = node->HasKindFlags(EditKind::kFormula);
        const bool kanbun = node->HasKindFlags(EditKind::kKanbun);

        if (parent->HasKindFlags(EditKind::kFormula)) {
            std::vector<std::unique_ptr<CEditNode>> converted;
            NodesForFormula(std::move(node), &converted);
            for (std::unique_ptr<CEditNode>& n : converted)
                insert(std::move(n));
            continue;
        }
        if (parent->HasKindFlags(EditKind::kKanbun)) {
            if (auto kept = NodeForKanbunBox(std::move(node)))
                insert(std::move(kept));
            continue;
        }
        const bool plainPart = parent->IsKind(EditKind::kSentence);
        if (formula) {
            if (auto converted = FormulaNodeForText(std::move(node)))
                insert(std::move(converted));
        } else if (node->IsKind(EditKind::kKanChar)) {
            if (auto copy = CharacterCopy<CEditChar>(node.get()))
                insert(std::move(copy));
        } else if (node->IsKind(EditKind::kKan) && plainPart) {
            insert(std::move(node));
        } else if (kanbun) {
            continue;
        } else if (node->IsKind(EditKind::kObject) || node->IsKind(EditKind::kGraphic)) {
            if (!plainPart)
                return;  // the rest is discarded with the list
            PlaceInNewFrame(group);
            InsertBeforeNode(CaretNode(), std::move(node), group);
        } else if (IsFloatingFrame(node.get()) && !SavesFloatingFramesIn(parent)) {
            PasteFrameContent(std::move(node), group);
        } else {
            insert(std::move(node));
        }
    }
}

void CEditViewController::PasteFrameContent(std::unique_ptr<CEditNode> frame, CUndoGroup* group)
{
    // The frame's pictures and objects stand in the line, as pictures put in the line do; the rest
    // goes in as the place holds it (a frame inside again gives its content).
    while (std::unique_ptr<CEditNode> child = TakeFirstChild(frame.get())) {
        if (child->IsKind(EditKind::kObject) || child->IsKind(EditKind::kGraphic)) {
            InsertBeforeNode(CaretNode(), std::move(child), group);
        } else {
            NodeList one;
            one.push_back(std::move(child));
            PasteNodes(one, group);
        }
    }
}

void CEditViewController::PlaceInNewFrame(CUndoGroup* group)
{
    // The frame is recorded in the paste's own group, after the selection the paste removed:
    // Undo and Redo replay the two in the order they were made. A failure leaves the caret where
    // it then stands, and what was recorded so far stays in the group.
    try {
        CEditNode* frame = InsertFloatingFrame(group);
        m_surface.Caret().MoveTo(frame->GetFirstInner(), m_surface.Caret().CaretAfter());
        Relayout();
    } catch (const std::exception& error) {
        ReportCommandFailure(error.what());
    }
}

void CEditViewController::PasteText(const std::u16string& text)
{
    // The paper saves a kanbun cell's box as its characters in the first one's format, which
    // text put in at the caret need not have; the reading-mark dialog edits the boxes.
    if (text.empty() || IsCaretInKanbunCell(CaretNode()))
        return;
    // The paper is laid out and the caret placed also when nothing went in.
    constexpr COMMAND_CLOSE kClose{.redraw = CloseWhen::Always, .layout = CommandLayout::PaperAndScrollBars,
                                   .caret = CommandCaret::PlaceTakingFormat, .repaint = CommandRepaint::WhatChanged};
    const COMMAND_RESULT result = RunCommand(m_commandEditor, kClose, [&](CUndoGroup* group) {
        DeleteSelectionInto(group);
        // Line breaks of the text (CR LF, CR or LF) become line breaks where the place takes
        // them; other control characters would make the saved paper invalid XML and are left out.
        bool inserted = false;
        CStringW run;
        auto flush = [&] {
            CEditNode* node = CaretNode();
            if (!run.IsEmpty() && node != nullptr && node->InsertChars(&m_surface.Caret(), &run, group))
                inserted = true;
            run = CStringW();
        };
        for (size_t i = 0; i < text.size(); ++i) {
            const char16_t ch = text[i];
            if (ch == u'\r' || ch == u'\n') {
                flush();
                if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                if (CEditNode* node = CaretNode(); node != nullptr && node->InsertLineBreak(&m_surface.Caret(), group))
                    inserted = true;
            } else if (!IsControlCharacter(ch)) {
                run += ch;
            }
        }
        flush();
        return inserted;
    });
    if (result.failed)
        ReportClipboardFailure(kClipboardPasteFailed);
}

void CEditViewController::PastePicture()
{
    CEditNode* node = CaretNode();
    CEditNode* parent = node != nullptr ? node->GetEditParent() : nullptr;
    // A picture gets a floating frame, which only a plain question part holds, as for the
    // picture command and a pasted picture node.
    if (parent == nullptr || !parent->IsKind(EditKind::kSentence))
        return;
    std::vector<BYTE> bytes;
    if (!GetClipboardDib(bytes) || bytes.empty())
        return;
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
    void* target = dib != nullptr ? GlobalLock(dib) : nullptr;
    if (target == nullptr) {
        GlobalFree(dib);
        return;
    }
    std::memcpy(target, bytes.data(), bytes.size());
    GlobalUnlock(dib);
    auto picture = std::make_unique<CEditGraphic>();
    const CDisplayMap actualSize = ActualSizeMap();
    if (!picture->TakePastedDib(dib, actualSize)) {
        GlobalFree(dib);
        return;
    }
    CreateImageNode(std::move(picture), true);
}
