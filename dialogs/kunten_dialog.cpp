/*
 * Runs the non-modal kunten dialog: an editing window for one kanbun cell down the left side, drop
 * lists that set the cell's bracket, punctuation and return marks, radio buttons for the hyphen
 * form, and buttons for font sizes, the gaiji palette and stepping between characters. Create
 * builds the controls from the dialog template, wires their signals and then calls OnInitDialog,
 * which fills the lists and defers placing the palette to the event loop. The caller swaps cells
 * in and out through LoadNode. Accept, reject and the close box do not end the dialog: they store
 * a command in m_command and call Notify, and the caller, through afterEvent, reads the command
 * and acts.
 */
#include "dialogs/kunten_dialog.h"

#include "nodes/edit_error.h"

#include "dialogs/dialog_template.h"
#include "nodes/edit_kind.h"
#include "nodes/kunten_box.h"
#include "platform/fonts.h"
#include "ui/char_palette.h"

#include <new>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <exception>

// Palette characters go straight to the editor.
class CKuntenPaletteTarget : public IPaletteCharTarget {
public:
    // Holds a reference, so the edit window must outlive this target; the dialog keeps both and
    // hands the target to the palette's grid in Create.
    explicit CKuntenPaletteTarget(CKuntenEditWnd& window) : m_window(window) {}
    // Forwards the palette's character and font to the edit window and always reports 0.
    long OnPaletteChar(char16_t unit, const LOGFONTA& font) override
    {
        m_window.OnPaletteChar(unit, &font);
        return 0;
    }

private:
    CKuntenEditWnd& m_window;
};

namespace {

// Converts point sizes to pixels with MulDiv(points, 96, 72): the 20-point bracket lists get
// MulDiv(20, 96, 72) = 27 pixels, the 12-point lists 16.
constexpr int kScreenDpi = 96;
// The editing window's placeholder: 154 × 172 dialog units, 231 × 280 pixels. The window is
// wider than that: the three columns of an upright cell are each a line of the base character,
// and the Mincho face drawn here has lines a ninth taller than its em, so they need 232 pixels
// at the editor's zoom, plus the margins round them.
constexpr int kEditWidth = 246;
constexpr int kEditHeight = 280;

// One entry of a mark list: its text, and whether OnInitDialog adds it in the gaiji face rather
// than the Mincho face.
struct MARK_ITEM {
    const char16_t* text;
    bool gaiji;
};

struct MARK_LIST {
    // The control id of the drop list this entry fills; the same id reaches OnSelectMark and
    // TargetBox.
    int id;
    // Point size of the list's glyphs, turned into pixels in OnInitDialog.
    int fontPoints;
    std::vector<MARK_ITEM> items;
};

// KUNTEN_MARK_LIST: the items after the empty one, in order.
const std::vector<MARK_LIST>& MarkLists()
{
    // Built once on first call and shared by Create and OnInitDialog. The hyphen return-mark list
    // is a separate control that UpdateMarkLayout shows in place of the ordinary one when the cell
    // is in its hyphen form.
    static const std::vector<MARK_LIST> lists = {
        {CKuntenDlg::kLeadBracketList, 20, {{u"「", false}, {u"『", false}, {u"「", true}}},
        {CKuntenDlg::kTrailBracketList, 20, {{u"」", false}, {u"』", false}, {u"」", true}, {u"・", true}}},
        {CKuntenDlg::kPunctuationList, 12, {{u"○", false}, {u"ヽ", false}}},
        {CKuntenDlg::kReturnMarkList,
         12,
         {{u"レ", true},
          {u"一", false},
          {u"二", false},
          {u"三", false},
          {u"四", false},
          {u"上", false},
          {u"中", false},
          {u"下", false},
          {u"甲", false},
          {u"乙", false},
          {u"丙", false},
          {u"丁", false},
          {u"□", true},
          {u"■", true},
          {u"△", true}}},
        {CKuntenDlg::kHyphenReturnMarkList,
         12,
         {{u"二", false},
          {u"三", false},
          {u"四", false},
          {u"中", false},
          {u"下", false},
          {u"乙", false},
          {u"丙", false},
          {u"丁", false}}},
    };
    return lists;
}

// Control factory for BuildDialogControls: every drop list becomes a CKuntenCombo, the palette
// button becomes a checkable push button whose checked state OnGaijiPalette reads, and any other
// control gets nullptr from here.
QWidget* KuntenControls(const DIALOG_CONTROL& control, QWidget* host)
{
    if (control.kind == DIALOG_CONTROL::DropList)
        return new CKuntenCombo(host);
    if (control.id == CKuntenDlg::kPaletteButton) {
        // A check box drawn as a push button.
        auto* button = new QPushButton(QString::fromStdU16String(control.text), host);
        button->setCheckable(true);
        return button;
    }
    return nullptr;
}

// Reads the face name with strnlen bounded by LF_FACESIZE, so a name that fills the whole array
// without a terminator still yields at most LF_FACESIZE characters. A null node gives an empty
// string.
std::string FaceOf(const CEditNode* node)
{
    return node != nullptr ? std::string(node->m_lf->lfFaceName, strnlen(node->m_lf->lfFaceName, LF_FACESIZE)) : std::string();
}

// The face of a box's first inner node, or of the box itself when it holds none.
std::string BoxFace(CEditNode* box)
{
    if (box == nullptr)
        return {};
    CEditNode* inner = box->GetFirstInner();
    // GetFirstInner's result is used only when it lies inside the box; otherwise the box's own
    // face is read.
    return FaceOf(inner != nullptr && box->IsAncestorOf(inner) ? inner : box);
}

}  // namespace

CKuntenDlg::CKuntenDlg() = default;

// The edit window is a child widget, so QObject deletes it only after this body has run; the
// history is emptied while the nodes it points at still exist.
CKuntenDlg::~CKuntenDlg()
{
    // The editor's history keeps nodes outside its tree; it is emptied before the tree goes.
    if (m_editWnd != nullptr)
        m_editWnd->Editor().ClearUndo();
}

// A second call returns false and changes nothing, as does a template with no controls. Everything
// the handlers rely on is set up before m_created is set and OnInitDialog runs: the edit window
// with its editor in vertical writing, the palette and its target, and the signal connections.
bool CKuntenDlg::Create(QWidget* parent)
{
    if (m_created)
        return false;
    setParent(parent, Qt::Dialog);
    setModal(false);
    const DIALOG_TEMPLATE& dialogTemplate = GetDialogTemplate(kTemplateId);
    if (dialogTemplate.controls.empty())
        return false;
    setWindowTitle(QString::fromStdU16String(dialogTemplate.title));
    QGridLayout* grid = BuildDialogControls(this, dialogTemplate, KuntenControls);
    // The editing window (child 1) takes the placeholder's place, down the whole left side.
    m_editWnd = new CKuntenEditWnd(this);
    m_editWnd->setObjectName(QStringLiteral("kuntenEdit"));
    m_editWnd->setFixedSize(kEditWidth, kEditHeight);
    if (QWidget* placeholder = FindControl<QWidget>(this, kEditPlaceholder))
        placeholder->hide();
    // rowCount is read after the template's controls are in, so the window spans every row of
    // column 0.
    grid->addWidget(m_editWnd, 0, 0, grid->rowCount(), 1);
    m_editWnd->Editor().SetVertical(1);
    // Each repaint of the edit window raises Notify, so the caller can pick up edits made inside
    // it.
    m_editWnd->painted = [this] { Notify(); };

    // The gaiji palette, a tool window owned by the dialog.
    m_palette = new CPaletteDlg(this);
    // The palette's grid sends picked characters to m_paletteTarget, which passes them to the edit
    // window; the target lives in a unique_ptr for the dialog's lifetime.
    m_palette->Create(this, kGaijiPaletteMode);
    m_paletteTarget = std::make_unique<CKuntenPaletteTarget>(*m_editWnd);
    if (CCharPaletteTab* tab = m_palette->Tab())
        tab->Grid().SetTarget(m_paletteTarget.get());

    for (const MARK_LIST& list : MarkLists()) {
        CKuntenCombo* combo = List(list.id);
        if (combo == nullptr)
            continue;
        // The list id is captured by value so each combo's activation reports its own list to
        // OnSelectMark.
        const int id = list.id;
        connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this, id] { OnSelectMark(id); });
    }
    for (int id : {kWithoutHyphen, kWithHyphen}) {
        if (auto* radio = FindControl<QRadioButton>(this, id))
            connect(radio, &QRadioButton::clicked, this, [this] { OnHyphenStyle(); });
    }
    auto button = [this](int id) { return FindControl<QAbstractButton>(this, id); };
    if (QAbstractButton* b = button(KuntenCommand::kPrevChar))
        connect(b, &QAbstractButton::clicked, this, [this] { OnPrevChar(); });
    if (QAbstractButton* b = button(KuntenCommand::kNextChar))
        connect(b, &QAbstractButton::clicked, this, [this] { OnNextChar(); });
    if (QAbstractButton* b = button(kFontSizeButton))
        connect(b, &QAbstractButton::clicked, this, [this] { OnFontSize(); });
    if (QAbstractButton* b = button(kPaletteButton))
        connect(b, &QAbstractButton::clicked, this, [this] { OnGaijiPalette(); });
    // The button with id 1 loses every connection it had to this dialog and is tied to accept,
    // which only records kClose; the dialog stays open until the caller ends it.
    if (QAbstractButton* b = button(1)) {
        disconnect(b, nullptr, this, nullptr);
        connect(b, &QAbstractButton::clicked, this, [this] { accept(); });
    }
    m_created = true;
    // Runs only after every control and connection exists, since it fills the lists and sets the
    // buttons.
    OnInitDialog();
    return true;
}

CKuntenCombo* CKuntenDlg::List(int id) const
{
    return FindControl<CKuntenCombo>(this, id);
}

void CKuntenDlg::OnInitDialog()
{
    for (const MARK_LIST& list : MarkLists()) {
        CKuntenCombo* combo = List(list.id);
        if (combo == nullptr)
            continue;
        combo->CreateFonts(MulDiv(list.fontPoints, kScreenDpi, 72));
        // Each list gets an empty entry at index 0 before its items: SelectCurrentMarks falls back
        // to it when a box's mark is not found, and choosing it writes empty text to the box.
        combo->AddMark(u"", kKuntenMinchoFace);
        for (const MARK_ITEM& item : list.items)
            combo->AddMark(item.text, item.gaiji ? kKuntenGaijiFace : kKuntenMinchoFace);
    }
    if (auto* glyph = FindControl<QLabel>(this, kHyphenGlyph)) {
        QFont font(QStringLiteral("ＭＳ Ｐ明朝"));
        font.setPixelSize(MulDiv(12, kScreenDpi, 72));
        glyph->setFont(font);
        glyph->setAlignment(Qt::AlignCenter);
    }
    // Shows the lists that fit m_hyphenStyle and selects the marks of whatever cell is loaded.
    UpdateMarkLayout();
    if (auto* toggle = FindControl<QAbstractButton>(this, kPaletteButton))
        toggle->setChecked(m_paletteShown != 0);
    // The dialog is sized to its contents and centred on the primary screen's available area; with
    // no primary screen it keeps its position.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
    // Once the dialog is up, the palette takes its place under the size button.
    QTimer::singleShot(0, this, [this] { OnKuntenRelayout(); });
    m_editWnd->setFocus(Qt::OtherFocusReason);
}

// Needs the size button to be on screen, since its position is mapped to global coordinates; hence
// OnInitDialog defers it. The palette opens just below the button's bottom-left corner without
// taking activation from the dialog, then the cell is laid out again and the caret placed taking
// the typing format.
void CKuntenDlg::OnKuntenRelayout()
{
    if (auto* sizeButton = FindControl<QWidget>(this, kFontSizeButton); sizeButton != nullptr && m_palette != nullptr) {
        m_palette->move(sizeButton->mapToGlobal(QPoint(0, sizeButton->height())));
        if (m_paletteShown) {
            m_palette->setAttribute(Qt::WA_ShowWithoutActivating);
            m_palette->show();
        } else {
            m_palette->hide();
        }
    }
    Editor().Relayout();
    Editor().UpdateCursor(TRUE);
}

// The dialog's one channel to its caller: afterEvent, when set, is called after each button, list
// and palette handler and each repaint of the edit window.
void CKuntenDlg::Notify()
{
    if (afterEvent)
        afterEvent();
}

// Both return-mark lists, the ordinary and the hyphen one, fall to the default and map to
// ReturnMark, as would any unknown id.
KuntenMarkBox CKuntenDlg::TargetBox(int listId)
{
    switch (listId) {
    case kLeadBracketList: return KuntenMarkBox::LeadBracket;
    case kTrailBracketList: return KuntenMarkBox::TrailBracket;
    case kPunctuationList: return KuntenMarkBox::Punctuation;
    default: return KuntenMarkBox::ReturnMark;
    }
}

// Puts the given cell, which may be null, into the editor and hands back the one it held, or
// nullptr. Without an edit window nothing is swapped and the cell passed in is destroyed with the
// parameter. The radio buttons and lists are then set from the new cell's mode and marks.
std::unique_ptr<CEditKan> CKuntenDlg::LoadNode(std::unique_ptr<CEditKan> cell)
{
    if (m_editWnd == nullptr)
        return nullptr;
    std::unique_ptr<CEditKan> old = Editor().SwapCell(std::move(cell));
    // A non-zero cell mode is the hyphen form; no cell reads as mode 0.
    m_hyphenStyle = Editor().GetCellMode() != 0 ? 1 : 0;
    if (auto* radio = FindControl<QRadioButton>(this, m_hyphenStyle ? kWithHyphen : kWithoutHyphen))
        radio->setChecked(true);
    UpdateMarkLayout();
    return old;
}

void CKuntenDlg::UpdateMarkLayout()
{
    const bool hyphen = m_hyphenStyle != 0;
    // Lead brackets are shown in both forms; the return-mark, punctuation and trail-bracket lists
    // only without the hyphen, the hyphen return-mark list and glyph only with it.
    for (int id : {kReturnMarkList, kPunctuationList, kTrailBracketList})
        if (QWidget* w = FindControl<QWidget>(this, id))
            w->setVisible(!hyphen);
    for (int id : {kHyphenReturnMarkList, kHyphenGlyph})
        if (QWidget* w = FindControl<QWidget>(this, id))
            w->setVisible(hyphen);
    // Checked here as well as in LoadNode, so the radios match m_hyphenStyle however it changed.
    if (auto* radio = FindControl<QRadioButton>(this, hyphen ? kWithHyphen : kWithoutHyphen))
        radio->setChecked(true);
    SelectCurrentMarks();
}

// Syncs each visible list with the loaded cell. The box's text and gaiji flag are looked up
// together, so a glyph listed in both faces picks the entry with the matching face; a mark not
// found (FindMark below 0) selects entry 0, the empty one.
void CKuntenDlg::SelectCurrentMarks()
{
    if (m_editWnd == nullptr)
        return;
    const std::vector<int> lists = m_hyphenStyle != 0
                                       ? std::vector<int>{kLeadBracketList, kHyphenReturnMarkList}
                                       : std::vector<int>{kLeadBracketList, kTrailBracketList, kPunctuationList, kReturnMarkList};
    for (int id : lists) {
        CKuntenCombo* combo = List(id);
        if (combo == nullptr)
            continue;
        std::u16string text;
        const int gaiji = Editor().GetBoxMark(TargetBox(id), text);
        const int index = combo->FindMark(text, gaiji != 0);
        combo->setCurrentIndex(index < 0 ? 0 : index);
    }
}

// Writes the chosen entry into its box and moves the caret there. Errors from the editor or from
// allocation show the edit-failed message and leave whatever the editor had done; Notify runs
// after a write or a failure, but not when no entry or text could be read.
void CKuntenDlg::OnSelectMark(int listId)
{
    try {
        CKuntenCombo* combo = List(listId);
        const int index = combo != nullptr ? combo->currentIndex() : -1;
        if (index < 0)
            return;
        std::u16string text;
        std::string face;
        if (!combo->GetMark(index, text, face))
            return;
        const KuntenMarkBox box = TargetBox(listId);
        // Worked cases: a Mincho entry chosen while the base character has a non-gaiji face takes
        // that face; if the base is in the gaiji face and the target box holds text in a non-gaiji
        // face, that face is used; otherwise the entry's own face stays. Gaiji entries keep the
        // gaiji face untouched.
        if (!IsGaijiFaceName(face)) {
            // A Mincho mark takes the base character's face; a base in the gaiji face gives way to
            // the target box's own face, unless that too is the gaiji face.
            CEditKan* cell = Editor().GetCurrentCell();
            CEditNode* base = cell != nullptr ? cell->GetBaseBox() : nullptr;
            if (base != nullptr) {
                const std::string baseFace = BoxFace(base);
                if (!IsGaijiFaceName(baseFace)) {
                    face = baseFace;
                } else {
                    const std::string boxFace = BoxFace(Editor().GetMarkBox(box));
                    if (!boxFace.empty() && !IsGaijiFaceName(boxFace))
                        face = boxFace;
                }
            }
        }
        Editor().SetBoxMark(box, text, face);
        Editor().MoveCaretToBox(box);
        m_editWnd->update();
    } catch (const CEditError&) {
        ReportKuntenStepFailure(kKuntenEditFailed);
    } catch (const std::bad_alloc&) {
        ReportKuntenStepFailure(kKuntenEditFailed);
    }
    Notify();
}

// Reads the hyphen radio rather than which button was clicked, since both radios connect here.
// Only a real change relays the lists and switches the cell, which may delete boxes (see
// SetCellMode).
void CKuntenDlg::OnHyphenStyle()
{
    const int old = m_hyphenStyle;
    auto* with = FindControl<QRadioButton>(this, kWithHyphen);
    m_hyphenStyle = with != nullptr && with->isChecked() ? 1 : 0;
    if (m_hyphenStyle != old) {
        UpdateMarkLayout();
        Editor().SetCellMode(m_hyphenStyle);
    }
    Notify();
}

// Opens the size dialog for the cell enclosing the caret, pre-filled with the absolute heights of
// the first characters of the base and both kana boxes (0 for an empty box), with focus on the
// field of the box holding the caret. With the caret outside a cell no dialog opens.
void CKuntenDlg::OnFontSize()
{
    try {
        CKuntenEditor& editor = Editor();
        CEditNode* caret = editor.CaretNode();
        CEditNode* parent = caret != nullptr ? caret->GetEditParent() : nullptr;
        auto* cell = caret != nullptr && parent != nullptr
                         ? dynamic_cast<CEditKan*>(caret->FindAncestorOfType(static_cast<int>(EditKind::kKan), 1))
                         : nullptr;
        if (cell != nullptr) {
            CEditNode* left = cell->GetLeftKanaBox();
            CEditNode* right = cell->GetRightKanaBox();
            CEditNode* base = cell->GetBaseBox();
            auto height = [](CEditNode* box) {
                CEditNode* inner = box != nullptr ? box->GetFirstInner() : nullptr;
                return inner != nullptr ? std::abs(static_cast<int>(inner->m_lf->lfHeight)) : 0;
            };
            CFontSizeDlg sizes(this);
            sizes.m_focusField = parent == left    ? CFontSizeDlg::kFocusLeftKana
                                 : parent == right ? CFontSizeDlg::kFocusRightKana
                                                   : CFontSizeDlg::kFocusBase;
            sizes.m_baseSize = height(base);
            sizes.m_leftKanaSize = height(left);
            sizes.m_rightKanaSize = height(right);
            // runSizeDialog, when set, runs in place of DoModal; only a result of 1 applies the
            // sizes.
            const int result = runSizeDialog ? runSizeDialog(sizes) : sizes.DoModal();
            if (result == 1) {
                // Sizes go in as heights (cy) with a zero width.
                const SIZE baseSize{0, sizes.m_baseSize};
                const SIZE leftSize{0, sizes.m_leftKanaSize};
                const SIZE rightSize{0, sizes.m_rightKanaSize};
                if (base != nullptr)
                    base->SetFontSizeRecursive(&baseSize, 1, nullptr);
                // SetSatelliteSizes runs between the base and the kana boxes, so the kana sizes
                // chosen in the dialog are the last applied to them.
                cell->SetSatelliteSizes(nullptr);
                if (left != nullptr)
                    left->SetFontSizeRecursive(&leftSize, 1, nullptr);
                if (right != nullptr)
                    right->SetFontSizeRecursive(&rightSize, 1, nullptr);
                // The editor's zoom follows the new base size; a base size of 0 leaves the zoom
                // unchanged (see SetScaleFromSize).
                editor.SetScaleFromSize(sizes.m_baseSize);
                caret->MarkPartModified(TRUE);
                m_editWnd->update();
                update();
            }
        }
    } catch (const CEditError&) {
        ReportKuntenStepFailure(kKuntenEditFailed);
    } catch (const std::bad_alloc&) {
        ReportKuntenStepFailure(kKuntenEditFailed);
    }
    // Focus goes back to the edit window whether sizes changed, were cancelled or failed.
    m_editWnd->setFocus(Qt::OtherFocusReason);
    Notify();
}

// The toggle's checked state decides; a missing toggle reads as hidden.
void CKuntenDlg::OnGaijiPalette()
{
    auto* toggle = FindControl<QAbstractButton>(this, kPaletteButton);
    m_paletteShown = toggle != nullptr && toggle->isChecked() ? 1 : 0;
    if (m_palette != nullptr)
        m_palette->setVisible(m_paletteShown != 0);
    Notify();
}

// The reverse direction: the toggle is set to match the palette's state, and m_paletteShown
// follows.
void CKuntenDlg::OnPaletteClosed(int shown)
{
    if (auto* toggle = FindControl<QAbstractButton>(this, kPaletteButton))
        toggle->setChecked(shown != 0);
    m_paletteShown = shown != 0 ? 1 : 0;
    if (m_palette != nullptr)
        m_palette->setVisible(m_paletteShown != 0);
    Notify();
}

// Only records the command for the caller; the caret and the cell are left as they are.
void CKuntenDlg::OnPrevChar()
{
    m_command = KuntenCommand::kPrevChar;
    m_editWnd->setFocus(Qt::OtherFocusReason);
    Notify();
}

void CKuntenDlg::OnNextChar()
{
    m_command = KuntenCommand::kNextChar;
    m_editWnd->setFocus(Qt::OtherFocusReason);
    Notify();
}

// Overrides QDialog::accept without calling it, so the dialog does not close; the caller reads
// kClose and ends it.
void CKuntenDlg::accept()
{
    m_command = KuntenCommand::kClose;
    Notify();
}

// Likewise records kCancel without closing; Esc outside the edit window and the close box both end
// up here.
void CKuntenDlg::reject()
{
    m_command = KuntenCommand::kCancel;
    Notify();
}

void CKuntenDlg::closeEvent(QCloseEvent* event)
{
    // The close box cancels; the caller ends the dialog.
    event->ignore();
    reject();
}

// A PaletteClosedEvent unchecks the toggle and hides the palette; every other event goes to
// QDialog.
bool CKuntenDlg::event(QEvent* event)
{
    if (event->type() == PaletteClosedEvent::kType) {
        OnPaletteClosed(0);
        return true;
    }
    return QDialog::event(event);
}
