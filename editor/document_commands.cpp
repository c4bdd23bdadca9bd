/*
 * Runs the document's paper-wide commands: page setup, character and line spacing, field-size
 * reset, and dispatch of the document command ids. Page setup reads the root's geometry into
 * PAGE_SETUP_VALUES, which are in millimetres and turned upright for vertical papers. It fills a
 * sheet with them and runs it, then writes the result back through RunPaperCommand, which hands
 * the edit a CUndoGroup. The spacing dialogs follow the same read, run, write pattern. Each dialog
 * runs through a replaceable runner kept in a function-local static that every document shares.
 */
#include "editor/document_commands.h"

#include "editor/sorel_doc.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_print.h"
#include "nodes/undo.h"
#include "nodes/undo_replay.h"
#include "platform/shell.h"

#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace {

PageSetupRunner& SheetRunner()
{
    // Empty until SetPageSetupRunner stores one; RunSheet tests it before each use.
    static PageSetupRunner runner;
    return runner;
}

SpacingRunner& DialogRunner()
{
    static SpacingRunner runner;
    return runner;
}

int RunSheet(CPageSetupSheet& sheet)
{
    // A set runner takes the place of the modal loop and returns its button id; an empty one shows
    // the sheet with DoModal.
    return SheetRunner() ? SheetRunner()(sheet) : sheet.DoModal();
}

int RunSpacing(CSpacingDlg& dialog)
{
    return DialogRunner() ? DialogRunner()(dialog) : dialog.DoModal();
}

// Divides by 100, truncating toward zero: 21099 becomes 210, and WritePageGeometry later writes it
// back as 21000.
int ToMillimetres(int hmm) { return hmm / 100; }

// Copies the values into the size, margin and field pages; the margins go from int to the pages'
// unsigned fields.
void FillSheet(CPageSetupSheet& sheet, const PAGE_SETUP_VALUES& values, IPageFieldDocument* document)
{
    CPageSizePage& size = sheet.SizePage();
    size.m_paperWidth = values.width;
    size.m_paperHeight = values.height;
    size.m_vertical = values.vertical;
    size.m_columns = values.columns;
    size.m_lineSpacing = values.lineSpacing;
    size.m_charSpacing = values.charSpacing;
    CPageMarginPage& margins = sheet.MarginPage();
    margins.m_left = static_cast<unsigned>(values.left);
    margins.m_top = static_cast<unsigned>(values.top);
    margins.m_right = static_cast<unsigned>(values.right);
    margins.m_bottom = static_cast<unsigned>(values.bottom);
    CPageFieldPage& field = sheet.FieldPage();
    field.m_layoutIndex = values.layoutIndex;
    field.m_vertical = values.vertical;
    field.m_document = document;
    field.m_messageCaption = SorelDocText::kApplicationTitle;
}

// Takes the direction from the caller rather than from the size page, whose m_vertical FillSheet
// sets but this never reads, so the paper keeps the direction it had before the sheet ran.
PAGE_SETUP_VALUES TakeSheet(CPageSetupSheet& sheet, int vertical)
{
    PAGE_SETUP_VALUES values;
    const CPageSizePage& size = sheet.SizePage();
    values.width = size.m_paperWidth;
    values.height = size.m_paperHeight;
    values.columns = size.m_columns;
    values.lineSpacing = size.m_lineSpacing;
    values.charSpacing = size.m_charSpacing;
    const CPageMarginPage& margins = sheet.MarginPage();
    values.left = static_cast<int>(margins.m_left);
    values.top = static_cast<int>(margins.m_top);
    values.right = static_cast<int>(margins.m_right);
    values.bottom = static_cast<int>(margins.m_bottom);
    values.layoutIndex = sheet.FieldPage().m_layoutIndex;
    values.vertical = vertical;
    return values;
}

void ShowDocumentMessage(const std::u16string& text)
{
    ShellMessageBox(text, SorelDocText::kApplicationTitle, MB_OK | MB_ICONEXCLAMATION);
}

// Whether the node's children are exactly the nodes given, in their order. Allocates nothing.
bool HasChildrenInOrder(const CEditNode& node, const std::vector<CEditNode*>& children)
{
    // A count mismatch answers false before any child is compared.
    if (node.GetChildCount() != static_cast<int>(children.size()))
        return false;
    for (size_t i = 0; i < children.size(); ++i) {
        if (node.GetEditChild(static_cast<int>(i)) != children[i])
            return false;
    }
    return true;
}

// Index-aligned with blocks, so ShownOrHiddenSince can compare each block with its own earlier
// value.
std::vector<int> HiddenValues(const std::vector<CEditNode*>& blocks)
{
    std::vector<int> values;
    values.reserve(blocks.size());
    for (const CEditNode* block : blocks)
        values.push_back(block->m_hidden);
    return values;
}

// The blocks, still in the paper, whose hidden value is no longer the one they had.
std::vector<const CEditNode*> ShownOrHiddenSince(const std::vector<CEditNode*>& blocks, const std::vector<int>& hidden,
                                                 const CEditNode& root)
{
    std::vector<const CEditNode*> changed;
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Blocks no longer under root, which ArrangeParts took out, are left out even when their
        // value changed.
        if (blocks[i]->GetParent() == &root && blocks[i]->m_hidden != hidden[i])
            changed.push_back(blocks[i]);
    }
    return changed;
}

}  // namespace

PageSetupRunner SetPageSetupRunner(PageSetupRunner runner)
{
    // Returns the runner it replaces so the caller can restore it later.
    PageSetupRunner former = std::move(SheetRunner());
    SheetRunner() = std::move(runner);
    return former;
}

SpacingRunner SetSpacingRunner(SpacingRunner runner)
{
    SpacingRunner former = std::move(DialogRunner());
    DialogRunner() = std::move(runner);
    return former;
}

PAGE_SETUP_VALUES ReadPageSetup(const CEditPrint& root)
{
    PAGE_SETUP_VALUES values;
    int width = 0, height = 0;
    root.GetPaperSize(&width, &height);
    int left = 0, top = 0, right = 0, bottom = 0;
    root.GetMargins(&left, &top, &right, &bottom);
    // The paper is stored upright; for a vertical paper the size is swapped and the margins turn
    // one place. Margins of left 10, top 20, right 30 and bottom 40 become 40, 10, 20 and 30.
    values.vertical = root.m_vertical != 0 ? 1 : 0;
    if (values.vertical) {
        std::swap(width, height);
        const int l = left, t = top, r = right, b = bottom;
        left = b, top = l, right = t, bottom = r;
    }
    values.width = ToMillimetres(width);
    values.height = ToMillimetres(height);
    values.left = ToMillimetres(left);
    values.top = ToMillimetres(top);
    values.right = ToMillimetres(right);
    values.bottom = ToMillimetres(bottom);
    // A flag rather than a count: 0 for one column, 1 for more; DoPageSetup adds one to turn it
    // back into a count.
    values.columns = root.m_geometry.columnCount > 1 ? 1 : 0;
    // The dialogs show the spacing doubled, and the write halves it, so a dialog value of 5 is
    // stored as 2.
    values.lineSpacing = root.m_lineSpacing * 2;
    values.charSpacing = root.CharacterRecord().m_letterSpacing;
    values.layoutIndex = root.m_partLayoutMode;
    return values;
}

void WritePageGeometry(CEditPrint& root, const PAGE_SETUP_VALUES& values)
{
    // Reverses ReadPageSetup: the dialog's 40, 10, 20, 30 margins go back to left 10, top 20,
    // right 30, bottom 40 on a vertical paper.
    int width = values.width * 100, height = values.height * 100;
    int left = values.left * 100, top = values.top * 100, right = values.right * 100, bottom = values.bottom * 100;
    if (values.vertical) {
        std::swap(width, height);
        const int l = left, t = top, r = right, b = bottom;
        left = t, top = r, right = b, bottom = l;
    }
    root.SetPaperSize(width, height);
    root.SetMargins(left, top, right, bottom);
}

void CSorelDoc::CommandEditor::LayOut(bool)
{
    // Marks the whole tree for layout before every view is updated with this editor's hint; the
    // bool argument is ignored.
    if (CEditPrint* root = m_document.GetRoot())
        root->SetDirtyAll(1);
    m_document.m_host.UpdateAllViews(m_hint);
}

// Returns IDOK only when the values were written. It returns IDCANCEL with no root, on cancel, on
// allocation failure, or when the write did not run or failed.
int CSorelDoc::DoPageSetup(int startPage, QWidget* parent)
{
    CEditPrint* root = GetRoot();
    if (root == nullptr)
        return IDCANCEL;
    PAGE_SETUP_VALUES values;
    int result = IDCANCEL;
    try {
        const PAGE_SETUP_VALUES before = ReadPageSetup(*root);
        CPageSetupSheet sheet(parent, startPage);
        FillSheet(sheet, before, this);
        result = RunSheet(sheet);
        // The print and preview buttons accept the values just as OK does.
        if (result != IDOK && result != kPageSetupPrint && result != kPageSetupPreview)
            return IDCANCEL;
        // The sheet's answer-sheet buttons may have changed the paper meanwhile; the values apply
        // to it as it is now.
        values = TakeSheet(sheet, before.vertical);
    } catch (const std::bad_alloc&) {
        // Covers allocation failure while reading the paper, building the sheet or running it.
        ShowDocumentMessage(SorelDocText::kPageSetupFailed);
        return IDCANCEL;
    }
    // Values written before a failure stay and are shown with the paper marked modified.
    const std::optional<COMMAND_RESULT> written = RunPaperCommand(DocumentCloses::kPaperValues, kHintPageSetup, [&](CUndoGroup*) {
        WritePageGeometry(*root, values);
        // A table wider than a new, narrower column is kept only if the user agrees.
        const int columns = values.columns + 1;
        const int formerColumns = root->m_geometry.columnCount;
        // When the count is unchanged or no table is too wide, the new count is set directly.
        // Otherwise "No", the default button, keeps the former count while the other values still
        // apply.
        if (columns != formerColumns && root->HasTableWiderThanColumn(columns)) {
            if (ShellMessageBox(SorelDocText::kTableOverflow, SorelDocText::kConfirmCaption,
                                MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
                root->m_geometry.columnCount = columns;
        } else {
            root->m_geometry.columnCount = columns;
        }
        root->m_lineSpacing = values.lineSpacing / 2;
        root->EditCharacterRecord()->m_letterSpacing = values.charSpacing;
        if (values.layoutIndex != root->m_partLayoutMode) {
            // The arrangement takes every page-break block out for good (what the views keep
            // on one moves off it as it leaves): a block that an undo or redo record names stays
            // with the history, the record then replaying as nothing. Records that place the parts
            // would put them back where they stood before the new order, scrambling the
            // questions, and are dropped. The parts it shows or hides stay so whatever the
            // history recorded of them before: those records of their display replay as nothing,
            // so that Undo and Redo give back the paper the arrangement left.
            const std::vector<CEditNode*> before = root->GetEditChildren(0, root->GetChildCount() - 1);
            // Must be taken before ArrangeParts, which may change what is shown or hidden.
            const std::vector<int> hiddenBefore = HiddenValues(before);
            // The blocks taken out stay alive in removed until RetireNodes takes them.
            // ShownOrHiddenSince still dereferences them through before, so this order is
            // required.
            std::vector<std::unique_ptr<CEditNode>> removed = root->ArrangeParts(values.layoutIndex, 1);
            // Placement records are forgotten only when the children's order actually changed.
            if (!HasChildrenInOrder(*root, before))
                m_history.ForgetPlacesIn(root);
            m_history.RetireValuesOf(UndoCode::kPartDisplay, ShownOrHiddenSince(before, hiddenBefore, *root));
            m_history.RetireNodes(std::move(removed));
        }
    });
    // No value means the command did not run at all.
    if (!written)
        return IDCANCEL;
    if (written->failed) {
        ShowDocumentMessage(SorelDocText::kPageSetupFailed);
        return IDCANCEL;
    }
    // Posted only after the write, so printing and preview see the new geometry.
    if (result == kPageSetupPrint)
        m_host.PostFrameCommand(DocCommand::kPrint);
    else if (result == kPageSetupPreview)
        m_host.PostFrameCommand(DocCommand::kPrintPreview);
    return IDOK;
}

void CSorelDoc::OnCharSpacing(QWidget* parent)
{
    CEditPrint* root = GetRoot();
    if (root == nullptr)
        return;
    CCharSpaceDlg dialog(parent);
    // The dialog opens on the current letter spacing, and the paper changes only on IDOK.
    dialog.m_spacing = root->CharacterRecord().m_letterSpacing;
    if (RunSpacing(dialog) != IDOK)
        return;
    RunPaperCommand(DocumentCloses::kPaperValues, 0,
                    [&](CUndoGroup*) { root->EditCharacterRecord()->m_letterSpacing = dialog.m_spacing; });
}

void CSorelDoc::OnLineSpacing(QWidget* parent)
{
    CEditPrint* root = GetRoot();
    if (root == nullptr)
        return;
    CLineSpaceDlg dialog(parent);
    // Shown doubled, as in page setup, and halved on the write.
    dialog.m_spacing = root->m_lineSpacing * 2;
    if (RunSpacing(dialog) != IDOK)
        return;
    RunPaperCommand(DocumentCloses::kPaperValues, 0, [&](CUndoGroup*) { root->m_lineSpacing = dialog.m_spacing / 2; });
}

void CSorelDoc::ResetFieldSizes()
{
    CEditPrint* root = GetRoot();
    if (root == nullptr)
        return;
    // A field counts as sized when it is a sentence node with a nonzero area width.
    auto sized = [](const CEditNode* part) {
        return part != nullptr && part->IsKind(EditKind::kSentence) && part->m_areaWidth != 0;
    };
    // With no field sized there is nothing to do, and a name-field edit goes on.
    bool anySized = false;
    // Stops at the first sized field found.
    for (int i = 0; i < root->GetChildCount() && !anySized; ++i)
        anySized = sized(root->GetEditChild(i));
    if (!anySized)
        return;
    // The edit reports whether the group recorded anything, which the close mode takes into
    // account.
    const std::optional<COMMAND_RESULT> result = RunPaperCommand(DocumentCloses::kWholeOrNothingIfChanged, 0, [&](CUndoGroup* group) {
        try {
            for (int i = 0; i < root->GetChildCount(); ++i) {
                if (CEditNode* part = root->GetEditChild(i); sized(part))
                    SetNodeProperty(*part, UndoCode::kFieldSize, 0, group);
            }
        } catch (const std::exception&) {
            // What was reset so far is taken back: the reset is all or nothing.
            RollBackUndoGroup(*group, 0);
            // Rethrown after the rollback, so RunPaperCommand sees the failure.
            throw;
        }
        return group->GetCount() > 0;
    });
    // An abandoned reset is reported; a command that did not run is not.
    if (result && result->abandoned)
        ShowDocumentMessage(SorelDocText::kResetFailed);
}

bool CSorelDoc::IsDocumentCommand(unsigned id)
{
    switch (id) {
    case DocCommand::kPageSetup:
    case DocCommand::kColumns:
    case DocCommand::kAnswerSheet:
    case DocCommand::kCharSpacing:
    case DocCommand::kLineSpacing:
    case DocCommand::kFieldVisibility:
    case DocCommand::kNameField:
    case DocCommand::kSaveHtml:
        return true;
    default:
        return false;
    }
}

bool CSorelDoc::OnDocumentCommand(unsigned id, QWidget* parent)
{
    // A disabled command of this set still counts as handled, so it goes no further.
    if (!OnUpdateDocumentCommand(id))
        return IsDocumentCommand(id);
    switch (id) {
    case DocCommand::kPageSetup:
    // Columns opens the same page-setup sheet.
    case DocCommand::kColumns: OnPageSetup(parent); break;
    case DocCommand::kAnswerSheet: OnSeparateAnswerSheet(parent); break;
    case DocCommand::kCharSpacing: OnCharSpacing(parent); break;
    case DocCommand::kLineSpacing: OnLineSpacing(parent); break;
    case DocCommand::kFieldVisibility: OnFieldVisibility(parent); break;
    case DocCommand::kNameField: OnNameField(parent); break;
    case DocCommand::kSaveHtml: OnFileSaveHtml(); break;
    default: return false;
    }
    return true;
}
