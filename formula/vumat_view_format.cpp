// Character formatting from the format bar and the Format menu, the font defaults and underline
// numbering. Face, size, bold and italic are recorded for undo; underlines, line-through,
// colours, background pattern, border and numbering are written straight into the nodes.
#include "formula/vumat_view.h"

#include "base/default_fonts.h"
#include "base/gdi_cache.h"
#include "formula/math_sentence.h"
#include "formula/vumat_doc.h"
#include "math/formula_templates.h"
#include "nodes/character_formats.h"
#include "nodes/edit_error.h"
#include "nodes/edit_families.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"
#include "nodes/undo.h"
#include "platform/fonts.h"
#include "platform/shell.h"
#include "surface/format_bar.h"
#include "surface/format_commands.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Inclusive at both ends: with first 10 and last 12, ids 10, 11 and 12 pass and 13 does not.
bool InRange(int id, int first, int last) { return id >= first && id <= last; }

// Whether the node or one of its ancestors is a text box, an answer page or a labelled
// underline, or lies in an in-text answer: places where no numbering goes.
bool RefusesNumbering(const CEditNode* node)
{
    // Walks from the node itself through every ancestor, so a refusing kind anywhere above the
    // caret rules numbering out; a null node gives false.
    for (const CEditNode* n = node; n != nullptr; n = n->GetEditParent()) {
        if (n->IsKind(EditKind::kGai) || n->IsKind(EditKind::kKaiPage) || n->IsKind(EditKind::kKasen) ||
            n->HasKindFlags(EditKind::kInTextAnswer))
            return true;
    }
    return false;
}

// The view's hooks for the face and size boxes as a format bar; an unbound box is empty.
class CHookedFormatBar : public IFormatBar {
public:
    // Holds a reference to the view's hooks, so each instance is made on the stack inside a view
    // method and must not outlive it.
    explicit CHookedFormatBar(const VUMAT_VIEW_HOOKS& hooks) : m_hooks(hooks) {}
    int GetFont(LOGFONTA* font) override { return m_hooks.getFont ? m_hooks.getFont(font) : -1; }
    void SelectFontName(const char* face) override
    {
        if (m_hooks.selectFontName)
            m_hooks.selectFontName(face);
    }
    // Without a getSize hook the size reads as absent and *size is left untouched.
    bool GetSize(int* size) override { return m_hooks.getSize && m_hooks.getSize(size); }
    void SetSize(int size) override
    {
        if (m_hooks.setSize)
            m_hooks.setSize(size);
    }

private:
    const VUMAT_VIEW_HOOKS& m_hooks;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The selection and the close of a formatting command

CEditNode* CVumatView::ForEachSelected(const std::function<void(CEditNode*)>& apply)
{
    int first = 0;
    int last = 0;
    CEditNode* parent = nullptr;
    // No selection gives null and calls apply on nothing; otherwise the parent comes back even
    // when every index in first..last held no child, and callers take that as having reached a
    // node.
    if (!SelectedChildren(&first, &last, &parent))
        return nullptr;
    for (int i = first; i <= last; ++i) {
        // A missing child at an index is skipped rather than ending the walk.
        if (CEditNode* child = parent->GetEditChild(i))
            apply(child);
    }
    return parent;
}

namespace {

// A format change over the selection: when it reached a node, marked and the container's picture
// told, as after typing; the formula is laid out again either way, and the selection stays.
constexpr COMMAND_CLOSE kFormatClose{.redraw = CloseWhen::Always, .layout = CommandLayout::PaperAndScrollBars};

}  // namespace

// Runs a recorded format change over the selection as one group; a change that fails part-way
// hands what it recorded to the history, so that one undo takes it back.
void CVumatView::FormatSelectionRecorded(const std::function<void(CEditNode*, CUndoGroup*)>& apply)
{
    // Both an anchor and a caret node are required, so a bare caret with nothing selected runs no
    // command and records nothing.
    if (m_surface.Caret().AnchorNode() == nullptr || CaretNode() == nullptr)
        return;
    // The callback's result tells RunCommand whether the selection reached a node; every change
    // made through apply goes into this one group.
    RunCommand(m_commandEditor, kFormatClose, [&](CUndoGroup* group) {
        return ForEachSelected([&](CEditNode* child) { apply(child, group); }) != nullptr;
    });
}

// Lines, colours and pattern are written straight into the selected nodes, not recorded.
FormatOverSelection CVumatView::DirectOverSelection()
{
    // The returned function captures this and is called while the view lives; each node gets a
    // null undo group, which keeps these changes out of the history.
    return [this](const FormatChild& change) {
        const bool changed = ForEachSelected([&](CEditNode* child) { change(child, nullptr); }) != nullptr;
        // Called even when nothing was selected, with changed false, so the close still lays out
        // and redraws as kFormatClose says.
        FinishCommand(m_commandEditor, kFormatClose, changed);
    };
}

// ---------------------------------------------------------------------------------------------
// Bold and italic

void CVumatView::OnBold()
{
    // The typing font is toggled first, so the new caret state decides the value for every node:
    // weight 700 becomes 400, while 400 or any other weight becomes 700 and gives bold 1.
    LOGFONTA& typing = m_surface.Caret().m_logFont;
    typing.lfWeight = typing.lfWeight == 700 ? 400 : 700;
    const int bold = typing.lfWeight == 700 ? 1 : 0;
    FormatSelectionRecorded([bold](CEditNode* child, CUndoGroup* group) {
        // A kKan cell is not formatted through its scope: bold goes to every child of its base
        // box, and a cell without one throws, ending the run with what was recorded so far kept as
        // one undo step.
        if (child->IsKind(EditKind::kKan)) {
            CEditNode* base = KanbunBaseBox(child);
            if (base == nullptr)
                throw CEditError("a kanbun cell without its base box");
            ForEachChild(base, AnyNode, [&](CEditNode* node) { node->SetBold(bold, group); });
            return;
        }
        ApplyInScope(child, kCharacterScope, [&](CEditNode* node) { node->SetBold(bold, group); });
    });
}

void CVumatView::OnItalic()
{
    LOGFONTA& typing = m_surface.Caret().m_logFont;
    // Any non-zero lfItalic turns italic off and zero turns it on; the resulting 0 or 1 is what
    // every node receives.
    typing.lfItalic = typing.lfItalic ? 0 : 1;
    const int italic = typing.lfItalic;
    FormatSelectionRecorded([italic](CEditNode* child, CUndoGroup* group) {
        // A kCyukai node sets italic on its own children directly instead of going through
        // ApplyInScope.
        if (child->IsKind(EditKind::kCyukai)) {
            ForEachChild(child, AnyNode, [&](CEditNode* node) { node->SetItalic(italic, group); });
            return;
        }
        ApplyInScope(child, kCharacterScope, [&](CEditNode* node) { node->SetItalic(italic, group); });
    });
}

// ---------------------------------------------------------------------------------------------
// Lines, colours and pattern: straight into the nodes

void CVumatView::ApplyUnderline(int id)
{
    // id must lie in kUnderlineFirst..kUnderlineLast, as RunEditingCommand checks before calling;
    // id kUnderlineFirst + 2 reads kLineKinds[2].
    const LINE_KIND kind = kLineKinds[id - VumatCommand::kUnderlineFirst];
    DirectOverSelection()([kind](CEditNode* child, CUndoGroup* group) {
        // Formatting scope here, as against the Numbering scope that ChangeNumbering uses for the
        // same underline runs.
        SetRunUnderline(child, kind.style, kind.width, group, RunUnderlineScope::Formatting);
    });
}

// Each of these handlers offsets the id by the first id of its range and hands that index, with
// DirectOverSelection, to the shared formatter, so none of them is undoable.
void CVumatView::OnStrikeKind(int id) { FormatStrikeKind(id - VumatCommand::kStrikeFirst, DirectOverSelection()); }

void CVumatView::OnBorderKind(int id)
{
    // Border and both colours also pass the caret alongside the index.
    FormatBorderKind(&m_surface.Caret(), id - VumatCommand::kBorderFirst, DirectOverSelection());
}

void CVumatView::OnTextColor(int id)
{
    FormatTextColor(&m_surface.Caret(), id - VumatCommand::kTextColorFirst, DirectOverSelection());
}

void CVumatView::OnBackColor(int id)
{
    FormatBackColor(&m_surface.Caret(), id - VumatCommand::kBackColorFirst, DirectOverSelection());
}

void CVumatView::OnHatch(int id) { FormatHatch(id - VumatCommand::kHatchFirst, DirectOverSelection()); }

// ---------------------------------------------------------------------------------------------
// Face and size from the format bar

void CVumatView::OnFontNameChange()
{
    ApplyFontName();
    // After applying, focus goes back to the view through the optional hook, so typing continues
    // in the formula rather than in the box.
    if (m_hooks.focusView)
        m_hooks.focusView();
}

void CVumatView::OnFontSizeChange()
{
    ApplyFontSize();
    if (m_hooks.focusView)
        m_hooks.focusView();
}

long CVumatView::OnBarComboReturn()
{
    // Applies the size box's value only, and returns 1 as the handled result.
    OnFontSizeChange();
    return 1;
}

long CVumatView::OnBarComboSelChange()
{
    // A selection change in a box only repaints the bar from the typing font; nothing in the
    // formula changes until the face or size command runs.
    UpdateFormatBar();
    return 1;
}

void CVumatView::UpdateFormatBar()
{
    CHookedFormatBar bar(m_hooks);
    ShowTypingFontOnBar(m_surface.Caret(), &bar);
}

void CVumatView::ApplyFontName()
{
    CHookedFormatBar bar(m_hooks);
    // A false result ends the command before any recording; on success the caret's typing font
    // holds the face that is then copied out.
    if (!TakeBarFace(&m_surface.Caret(), &bar, kVumatCaption))
        return;
    char face[LF_FACESIZE];
    // The copy is a fixed LF_FACESIZE buffer captured by reference, alive for the whole
    // synchronous run.
    std::memcpy(face, m_surface.Caret().m_logFont.lfFaceName, sizeof face);
    FormatSelectionRecorded([&face](CEditNode* child, CUndoGroup* group) {
        ApplyInScope(child, kCharacterScope, [&](CEditNode* node) { node->SetFaceNameRecursive(face, 1, 1, group); });
    });
}

void CVumatView::ApplyFontSize()
{
    CHookedFormatBar bar(m_hooks);
    int s = 0;
    // A size the bar cannot give, or that TakeBarSize refuses, leaves the formula and the defaults
    // untouched.
    if (!TakeBarSize(&m_surface.Caret(), &bar, kVumatCaption, &s))
        return;
    LOGFONTA& typing = m_surface.Caret().m_logFont;
    int first = 0;
    int last = 0;
    CEditNode* parent = nullptr;
    // Read here as well as inside FormatSelectionRecorded, because whole needs the parent and
    // range before any node changes.
    if (!SelectedChildren(&first, &last, &parent))
        return;
    // The whole formula selected at the root's level makes the typing font the text default.
    const bool whole = parent == Root() && first == 0 && last + 2 >= parent->GetChildCount() &&
                       !IsGaijiFaceName(FaceNameView(typing.lfFaceName));
    // With the root holding four characters and a closing line break (five children), selecting
    // 0..3 gives 3 + 2 >= 5, so whole; selecting 0..2 gives 4 < 5, so not; a gaiji face in the
    // typing font never counts as whole.
    if (whole)
        CDefaultFontTable::Instance().SetDefaultFont(&typing, 0);
    // Width 0 and height s: only the height is given.
    const SIZE newSize{0, s};
    FormatSelectionRecorded([&](CEditNode* child, CUndoGroup* group) {
        // Characters take the size themselves; a ruby node passes it only to the text characters
        // of its base; a formula container sets its own size and, when it implements
        // IFormulaContainer, spreads it to its contents; any other kind is left unchanged.
        if (IsCharacter(child)) {
            child->SetFontSize(&newSize, group);
        } else if (CEditNode* base = RubyBaseOf(child)) {
            ForEachChild(base, IsTextCharacter, [&](CEditNode* c) { c->SetFontSize(&newSize, group); });
        } else if (IsFormulaContainer(child)) {
            child->SetFontSize(&newSize, group);
            if (auto* formula = dynamic_cast<IFormulaContainer*>(child))
                formula->ApplyFontSize(group);
        }
        // Once the last selected child is done, a whole-formula change also gives the root's
        // closing line break the full typing font, recorded in the same group; with whole false
        // this never runs.
        if (whole && child == parent->GetEditChild(last)) {
            CEditNode* closing = parent->GetEditChild(parent->GetChildCount() - 1);
            if (IsLineBreak(closing))
                closing->SetLogFont(&typing, group);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Font defaults

void CVumatView::OnFontDefault()
{
    // Without the sheet hook the command does nothing.
    if (!m_hooks.mathFontSheet)
        return;
    CDefaultFontTable& table = CDefaultFontTable::Instance();
    const CDefaultFontTable::Entry entries[3] = {CDefaultFontTable::Math, CDefaultFontTable::MathNumeric,
                                                 CDefaultFontTable::MathOperator};
    DEFAULT_FONT fonts[3];
    for (int i = 0; i < 3; ++i)
        fonts[i] = table.GetEntry(entries[i]);
    // The sheet hook edits these three copies in place; false leaves the table, the settings and
    // the typing font as they were.
    if (!m_hooks.mathFontSheet(fonts))
        return;
    // Each field goes back through its own setter; index 0 is the formula font, 1 the numeric and
    // 2 the operator entry, in the order of entries.
    table.SetMathFont(&fonts[0].font);
    table.SetMathItalic(fonts[0].italic);
    table.SetMathHeight(fonts[0].height);
    table.SetMathNumericFont(&fonts[1].font);
    table.SetMathNumericItalic(fonts[1].italic);
    table.SetMathNumericHeight(fonts[1].height);
    table.SetMathOperatorFont(&fonts[2].font);
    table.SetMathOperatorItalic(fonts[2].italic);
    table.SetMathOperatorHeight(fonts[2].height);
    // Settings are saved only after all nine setters, and only when a saveSettings hook is bound.
    if (m_hooks.saveSettings)
        m_hooks.saveSettings();
    // The next typed characters take the new formula face and size; the formula keeps its fonts.
    LOGFONTA math{};
    table.GetMathFont(&math);
    LOGFONTA& typing = m_surface.Caret().m_logFont;
    CopyFontFace(&typing, math);
    // Whatever the stored sign, the bar gets the positive value and the typing font the negative
    // one, which in a LOGFONT asks for character height: -18 and 18 both give 18 on the bar and
    // -18 in lfHeight.
    const int height = std::abs(table.GetMathHeight());
    if (m_hooks.selectFontName)
        m_hooks.selectFontName(typing.lfFaceName);
    if (m_hooks.setSize)
        m_hooks.setSize(height);
    typing.lfHeight = -height;
    // A zero lfWidth lets the width follow the height.
    typing.lfWidth = 0;
    ShowCaretAndIme();
}

// ---------------------------------------------------------------------------------------------
// Underline numbering

INumberingDefaults& CVumatView::NumberingDefaults()
{
    // A numbering-defaults object from the hooks takes precedence over the view's own, and both
    // insertion and the settings dialog go through here.
    if (m_hooks.numberingDefaults != nullptr)
        return *m_hooks.numberingDefaults;
    return m_ownNumberingDefaults;
}

bool CVumatView::NumberingAllowed() const
{
    CEditNode* node = CaretNode();
    // Numbering needs a caret node, a selection anchor, no refusing place at or above the caret,
    // and a selection range the node class can compute.
    if (node == nullptr || m_surface.Caret().AnchorNode() == nullptr || RefusesNumbering(node))
        return false;
    int first = 0;
    int last = 0;
    return CEditNode::GetSelectionRange(&m_surface.Caret(), &first, &last) != FALSE;
}

bool CVumatView::NumberingTest(bool forRemoval) const
{
    if (!NumberingAllowed())
        return false;
    const CEditNode* parent = CaretNode()->GetEditParent();
    if (parent == nullptr)
        return false;
    int first = 0;
    int last = 0;
    CEditNode::GetSelectionRange(&m_surface.Caret(), &first, &last);
    bool numbered = false;
    // With a selection 0..3 and a line break at index 2, insertion is refused at i == 2, while
    // removal skips it and is enabled if 0, 1 or 3 is numbered; a line break alone at index 0
    // never counts as closing.
    for (int i = first; i <= last; ++i) {
        const CEditNode* child = parent->GetEditChild(i);
        if (child == nullptr)
            continue;
        // Only a closing line break may end the run.
        if (IsLineBreak(child) && !(i == last && i > 0)) {
            if (!forRemoval)
                return false;
            continue;
        }
        if (IsLineBreak(child))
            continue;
        if (child->Numbering().m_renbanType > RenbanType::kNone)
            numbered = true;
    }
    // Insertion is enabled once no inner line break stopped the walk; removal needs at least one
    // child with a numbering type above kNone.
    return forRemoval ? numbered : true;
}

void CVumatView::InsertUnderlineNumbers(const CKasenRenbanProperties* numbering, const CCharacterProperties* underline)
{
    if (!NumberingAllowed())
        return;
    // NumberingDefaults() is handed to NumberRun with whatever numbering and underline arrived,
    // null included, and no undo group.
    ChangeNumbering([&](const NUMBERING_RUN& run) { NumberRun(run, numbering, underline, NumberingDefaults(), nullptr); });
}

void CVumatView::OnRemoveUnderlineNumber()
{
    if (!NumberingAllowed())
        return;
    ChangeNumbering([](const NUMBERING_RUN& run) { UnnumberRun(run, nullptr); });
}

void CVumatView::ChangeNumbering(const std::function<void(const NUMBERING_RUN&)>& apply)
{
    int first = 0;
    int last = 0;
    CEditNode* parent = nullptr;
    if (!SelectedChildren(&first, &last, &parent))
        return;
    // The selection is cleared before the run changes, using the range already read; the close is
    // a structure change reported as changed even when nothing was numbered.
    m_surface.Caret().ClearSelection();
    apply(NUMBERING_RUN{.parent = parent, .first = first, .last = last, .scope = RunUnderlineScope::Numbering});
    FinishCommand(m_commandEditor, CommandCloses::kStructureChange, true);
}

void CVumatView::OnUnderlineNumberSettings()
{
    CEditNode* source = nullptr;
    int first = 0;
    int last = 0;
    CEditNode* parent = nullptr;
    if (NumberingAllowed() && SelectedChildren(&first, &last, &parent)) {
        // The first selected child is the source when it carries a numbering type above kNone,
        // otherwise the last child whatever it holds; when numbering is not allowed, source stays
        // null.
        source = parent->GetEditChild(first);
        if (source == nullptr || source->Numbering().m_renbanType <= RenbanType::kNone)
            source = parent->GetEditChild(last);
    }
    // The dialog's result goes through InsertUnderlineNumbers, so NumberingAllowed is checked
    // again when it is applied.
    RunNumberingSettings(source, NumberingDefaults(), m_hooks.underlineNumber,
                         [this](const CKasenRenbanProperties* numbering, const CCharacterProperties* underline) {
                             InsertUnderlineNumbers(numbering, underline);
                         });
}

// ---------------------------------------------------------------------------------------------
// Routing

bool CVumatView::UpdateEditingCommand(int id, VUMAT_COMMAND_STATE* state) const
{
    using namespace VumatCommand;
    const LOGFONTA& typing = m_surface.Caret().m_logFont;
    // The node whose lines the underline and line-through buttons show.
    auto shown = [this]() -> const CEditNode* {
        // The caret node's previous sibling when it has one, else the caret node; null with no
        // caret node, which makes the underline and line-through checks 0.
        CEditNode* node = CaretNode();
        if (node == nullptr)
            return nullptr;
        CEditNode* before = CEditNode::FromNode(node->GetPrevSibling());
        return before != nullptr ? before : node;
    };
    // Template ids are tested before the switch and are always enabled.
    if (IsFormulaTemplateCommand(id)) {
        state->enabled = true;
        return true;
    }
    switch (id) {
    case kEditCopy:
    // Copy and cut need a selection anchor; select-all needs only a caret node.
    case kEditCut: state->enabled = m_surface.Caret().AnchorNode() != nullptr; return true;
    case kSelectAll: state->enabled = CaretNode() != nullptr; return true;
    case kEditPaste:
    case kEditUndo:
    case kEditRedo:
    case kTextColorButton:
    case kHatchButton:
    case kBackColorButton:
    case kFontDefault:
    case kUnderlineNumberSettings:
    case kFontNameBox:
    case kFontSizeBox: state->enabled = true; return true;
    case kBold:
        state->enabled = true;
        // Any weight above 400 shows as checked.
        state->check = typing.lfWeight > 400 ? 1 : 0;
        return true;
    case kItalic:
        state->enabled = true;
        state->check = typing.lfItalic != 0 ? 1 : 0;
        return true;
    case kUnderlineButton: {
        const CEditNode* node = shown();
        state->enabled = true;
        state->check = node != nullptr && node->CharacterRecord().m_underlineStyle != 0 ? 1 : 0;
        return true;
    }
    case kStrikeButton: {
        // The button shows the state only: no drop-down carries out the command, so it stays disabled.
        const CEditNode* node = shown();
        state->enabled = false;
        state->check = node != nullptr && node->CharacterRecord().m_lineThroughStyle != 0 ? 1 : 0;
        return true;
    }
    case kBorderButton:
        state->enabled = true;
        // The border check reads the caret's own border state, not a node's.
        state->check = m_surface.Caret().m_border.m_borderStyle != 0 ? 1 : 0;
        return true;
    // Insertion and removal are enabled by the same walk, differing only in the forRemoval flag.
    case kInsertUnderlineNumber: state->enabled = NumberingTest(false); return true;
    case kRemoveUnderlineNumber: state->enabled = NumberingTest(true); return true;
    default: break;
    }
    // The range commands are enabled whatever the selection.
    if (InRange(id, kUnderlineFirst, kUnderlineLast) || InRange(id, kStrikeFirst, kStrikeLast) ||
        InRange(id, kBorderFirst, kBorderLast) || InRange(id, kTextColorFirst, kTextColorLast) ||
        InRange(id, kBackColorFirst, kBackColorLast) || InRange(id, kHatchFirst, kHatchLast)) {
        state->enabled = true;
        return true;
    }
    // false tells the caller the id is not an editing command of this view.
    return false;
}

bool CVumatView::RunEditingCommand(int id)
{
    using namespace VumatCommand;
    if (IsFormulaTemplateCommand(id)) {
        OnInsertTemplate(id);
        return true;
    }
    switch (id) {
    case kEditCopy: OnEditCopy(); return true;
    case kEditCut: OnEditCut(); return true;
    case kEditPaste: OnEditPaste(); return true;
    case kEditUndo: OnEditUndo(); return true;
    case kEditRedo: OnEditRedo(); return true;
    case kSelectAll: OnEditSelectAll(); return true;
    case kFontNameBox: OnFontNameChange(); return true;
    case kFontSizeBox: OnFontSizeChange(); return true;
    case kBold: OnBold(); return true;
    case kItalic: OnItalic(); return true;
    case kFontDefault: OnFontDefault(); return true;
    // No chosen properties here; the settings dialog passes its own through
    // OnUnderlineNumberSettings.
    case kInsertUnderlineNumber: InsertUnderlineNumbers(nullptr, nullptr); return true;
    case kUnderlineNumberSettings: OnUnderlineNumberSettings(); return true;
    case kRemoveUnderlineNumber: OnRemoveUnderlineNumber(); return true;
    default: break;
    }
    // Ranges are tested in this order; an id in none of them returns false so the caller can route
    // it elsewhere.
    if (InRange(id, kUnderlineFirst, kUnderlineLast)) ApplyUnderline(id);
    else if (InRange(id, kStrikeFirst, kStrikeLast)) OnStrikeKind(id);
    else if (InRange(id, kBorderFirst, kBorderLast)) OnBorderKind(id);
    else if (InRange(id, kTextColorFirst, kTextColorLast)) OnTextColor(id);
    else if (InRange(id, kBackColorFirst, kBackColorLast)) OnBackColor(id);
    else if (InRange(id, kHatchFirst, kHatchLast)) OnHatch(id);
    else return false;
    return true;
}
