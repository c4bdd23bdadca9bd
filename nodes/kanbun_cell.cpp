/*
 * Builds and edits a kanbun cell: a container of sub-boxes around one base character, namely a
 * lead bracket, the base, right and left kana, and reading-mark boxes whose number depends on the
 * hyphen mode. The builders append the boxes in a fixed order, each ended by a line break, and the
 * getters find them by that index, so changing the order breaks every getter. The text setters
 * replace a box's characters, keeping its first node as their format and sizing marks against the
 * base character. SetMode inserts or removes the punctuation and trailing-bracket boxes, through
 * an undo group when one is given.
 */
#include "nodes/kanbun_cell.h"

#include "base/default_fonts.h"
#include "base/text_characters.h"
#include "nodes/caret.h"
#include "nodes/kunten_box.h"
#include "nodes/undo.h"

#include <array>
#include <memory>

namespace {

constexpr char kVerticalGaijiFace[] = "@Orvellan Gaiji";
constexpr char16_t kReturnMarkRe = u'\u30EC';  // レ
constexpr char16_t kCircleMark = u'\u25CB';    // ○
constexpr char16_t kIdeographicSpace = u'\u3000';

// The default font for vertical writing (direction 1).
LOGFONTA VerticalDefaultFont()
{
    LOGFONTA font;
    CDefaultFontTable::Instance().GetDefaultFont(&font, 1);
    return font;
}

// A line break of a sub-box in the vertical default font, full size or at half its height.
std::unique_ptr<CEditKanCR> MakeBoxBreak(bool halfSize)
{
    auto lineBreak = std::make_unique<CEditKanCR>();
    // Integer halving: a default height of -20 becomes -10, and -21 also becomes -10 because
    // division truncates toward zero.
    if (halfSize)
        lineBreak->m_lf.Edit()->lfHeight /= 2;
    return lineBreak;
}

// Appends the node to the parent, which owns it from then on.
template <class Node>
Node* Adopt(CEditNode* parent, std::unique_ptr<Node> node)
{
    Node* raw = node.get();
    // On failure the unique_ptr keeps ownership and deletes the node on return, and the caller
    // gets null.
    if (parent->AppendChild(raw) < 0)
        return nullptr;
    node.release();
    return raw;
}

// The characters of a sub-box before its first line break; 1 when any is in the gaiji face.
int BoxText(const CEditNode* box, CStringW& out)
{
    // A null box leaves out untouched and returns 0.
    if (box == nullptr)
        return 0;
    CStringW text;
    int gaiji = 0;
    for (int i = 0; i < box->GetChildCount(); ++i) {
        const CEditNode* child = box->GetEditChild(i);
        if (child == nullptr)
            continue;
        // Only children before the first line break count: children A, B, a break, then C give AB.
        if (IsLineBreak(child))
            break;
        text += child->GetText();
        if (child->HasGaijiFace())
            gaiji = 1;
    }
    out = text;
    return gaiji;
}

// What a setter does to one new character after its face is set: nothing, or a size and face of
// its own.
using CharacterRule = void (*)(CEditKanChar* character, const CEditNode* base);

// Replaces the characters of a sub-box: the first node becomes the format of the new ones.
void SetBoxText(CEditNode* box, const CStringW& text, const LOGFONTA* font, const CEditNode* base, CharacterRule rule)
{
    if (box == nullptr)
        return;
    const LOGFONTA defaultFont = VerticalDefaultFont();
    // The first inner node is detached and held here, so DeleteAllChildren below cannot delete it;
    // it is freed when the function returns.
    std::unique_ptr<CEditNode> format(box->GetFirstInner());
    if (format != nullptr)
        format->Detach();
    box->DeleteAllChildren();
    ForEachCharacter(text.View(), [&](std::u16string_view piece) {
        auto character = std::make_unique<CEditKanChar>(CStringW(piece));
        character->CopyFormat(format.get());
        // Uses the given font's face, or the vertical default face when no font is given.
        character->SetFaceName(font != nullptr ? font->lfFaceName : defaultFont.lfFaceName, nullptr);
        if (rule != nullptr)
            rule(character.get(), base);
        Adopt(box, std::move(character));
        return true;
    });
    // The box always ends in a fresh line break in the vertical default face, even when the text
    // is empty.
    auto lineBreak = std::make_unique<CEditKanCR>();
    lineBreak->CopyFormat(format.get());
    lineBreak->SetFaceName(defaultFont.lfFaceName, nullptr);
    Adopt(box, std::move(lineBreak));
}

void SetHeight(CEditNode* node, int height)
{
    // Keeps the node's current width and changes only its height.
    const SIZE size{node->m_lf->lfWidth, height};
    node->SetFontSize(&size, nullptr);
}

int BaseHeightOr(const CEditNode* base, const CEditNode* fallback)
{
    // Falls back to the node's own height when there is no base character.
    return base != nullptr ? base->m_lf->lfHeight : fallback->m_lf->lfHeight;
}

void PunctuationRule(CEditKanChar* character, const CEditNode* base)
{
    // Sizes come from the base character's height: a return mark gets the gaiji face at half
    // height, a circle a third, anything else half; a base of -24 gives -12, or -8 for the circle.
    const int height = BaseHeightOr(base, character);
    const CWideText& text = character->GetText();
    const char16_t unit = text.IsEmpty() ? u'\0' : text.GetAt(0);
    if (unit == kReturnMarkRe) {
        character->SetFaceName(kVerticalGaijiFace, nullptr);
        SetHeight(character, height / 2);
    } else if (unit == kCircleMark) {
        SetHeight(character, height / 3);
    } else {
        SetHeight(character, height / 2);
    }
}

void ReturnMarkRule(CEditKanChar* character, const CEditNode*)
{
    const CWideText& text = character->GetText();
    if (!text.IsEmpty() && text.GetAt(0) == kReturnMarkRe)
        character->SetFaceName(kVerticalGaijiFace, nullptr);
}

void SetChildrenSize(CEditNode* box, int width, int height, CUndoGroup* group)
{
    if (box == nullptr)
        return;
    const SIZE size{width, height};
    // Every child, line break included, gets the same width and height.
    for (int i = 0; i < box->GetChildCount(); ++i) {
        if (CEditNode* child = box->GetEditChild(i))
            child->SetFontSize(&size, group);
    }
}

bool StartsWithCircle(const CEditNode* node)
{
    const CWideText& text = node->GetText();
    return !text.IsEmpty() && text.GetAt(0) == kCircleMark;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CEditKanChar, CEditKanCR

IMPLEMENT_SERIAL(CEditKanChar, CEditChar, 1)

CEditKanChar::CEditKanChar() : CEditKanChar(EditKind::Code(EditKind::kKanChar)) {}

CEditKanChar::CEditKanChar(EDIT_NODE_KIND kind) : CEditChar(kind, 1)
{
    m_lf = VerticalDefaultFont();
}

CEditKanChar::CEditKanChar(char16_t character) : CEditKanChar()
{
    // The state becomes kText here; the string constructor below leaves the state alone for empty
    // text.
    CEditNode::SetText(character);
    m_state = kText;
}

CEditKanChar::CEditKanChar(const CStringW& text) : CEditKanChar()
{
    if (!text.IsEmpty()) {
        CEditNode::SetText(text);
        m_state = kText;
    }
}

IMPLEMENT_SERIAL(CEditKanCR, CEditKanChar, 1)

CEditKanCR::CEditKanCR() : CEditKanChar(EditKind::Code(EditKind::kKanCR)) {}

void CEditKanCR::Serialize(CArchive& ar)
{
    // A fixed 16-byte record of four 32-bit values, written byte by byte lowest first, so the
    // stored layout does not depend on the host: a spacing of 0x0102 is stored as bytes 02 01 00
    // 00.
    constexpr uint32_t kRecordSize = 16;
    std::array<BYTE, kRecordSize> image{};
    if (ar.IsStoring()) {
        const int32_t values[4] = {m_lineReserved1, m_lineSpacing, m_lineReserved2, m_textAlign};
        for (int i = 0; i < 4; ++i)
            for (int b = 0; b < 4; ++b)
                image[size_t(i * 4 + b)] = BYTE(uint32_t(values[i]) >> (8 * b));
        ar.WriteBlock(image.data(), kRecordSize);
        CEditKanChar::Serialize(ar);
        return;
    }
    // Read before the base part, matching the order of storing; the members are set only after the
    // base part has loaded.
    ar.ReadBlock(image.data(), kRecordSize);
    CEditKanChar::Serialize(ar);
    int32_t values[4] = {};
    for (int i = 0; i < 4; ++i)
        for (int b = 3; b >= 0; --b)
            values[i] = int32_t((uint32_t(values[i]) << 8) | image[size_t(i * 4 + b)]);
    m_lineReserved1 = values[0];
    m_lineSpacing = values[1];
    m_lineReserved2 = values[2];
    m_textAlign = values[3];
}

// ---------------------------------------------------------------------------------------------
// CEditKan: construction and the sub-boxes

IMPLEMENT_SERIAL(CEditKan, CEditContainer, 1)

CEditKan::CEditKan() : CEditContainer(EditKind::Code(EditKind::kKan)), m_hyphenAnchor(kIdeographicSpace) {}

CEditKan::~CEditKan() = default;

template <class Box>
Box* CEditKan::BoxAt(int index) const
{
    // A child of the wrong type at the index yields null rather than a mismatched box.
    return dynamic_cast<Box*>(GetEditChild(index));
}

CEditKunten* CEditKan::GetLeadBracketBox() const { return BoxAt<CEditKunten>(KanbunBox::kLeadBracket); }
CEditKunten* CEditKan::GetBaseBox() const { return BoxAt<CEditKunten>(KanbunBox::kBase); }
CEditOkurigana* CEditKan::GetRightKanaBox() const { return BoxAt<CEditOkurigana>(KanbunBox::kRightKana); }
CEditOkurigana* CEditKan::GetLeftKanaBox() const { return BoxAt<CEditOkurigana>(KanbunBox::kLeftKana); }

CEditKunten* CEditKan::GetPunctuationBox() const
{
    // These two boxes exist only without the hyphen; in the other mode the getters return null
    // even if a child stands at that index.
    return m_hyphenMode == KanbunMode::kWithoutHyphen ? BoxAt<CEditKunten>(KanbunBox::kPunctuation) : nullptr;
}

CEditKunten* CEditKan::GetTrailBracketBox() const
{
    return m_hyphenMode == KanbunMode::kWithoutHyphen ? BoxAt<CEditKunten>(KanbunBox::kTrailBracket) : nullptr;
}

CEditKunten* CEditKan::GetReturnMarkBox() const
{
    // The return-mark box has a different index in each mode, because the hyphen form lacks the
    // punctuation box that comes before it in the other form.
    return BoxAt<CEditKunten>(m_hyphenMode == KanbunMode::kWithoutHyphen ? KanbunBox::kReturnMarks
                                                                          : KanbunBox::kReturnMarksHyphen);
}

CEditNode* CEditKan::BaseCharacter() const
{
    CEditKunten* base = GetBaseBox();
    return base != nullptr ? base->GetFirstInner() : nullptr;
}

CEditNode* CEditKan::GetFirstInner()
{
    CEditKunten* lead = GetLeadBracketBox();
    // The cell is entered at the lead bracket box's first node, not at the base character.
    return lead != nullptr ? lead->GetFirstInner() : nullptr;
}

void CEditKan::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Stores the mode, then only the anchor's character part, then the container.
        ar << m_hyphenMode;
        m_hyphenAnchor.CEditChar::Serialize(ar);
        CEditContainer::Serialize(ar);
        return;
    }
    int32_t mode = 0;
    ar >> mode;
    // The anchor is loaded into a temporary so that a malformed record leaves the cell's own
    // anchor untouched; an anchor that arrives with children is rejected.
    CEditKanChar anchor;
    anchor.CEditChar::Serialize(ar);
    if (anchor.GetChildCount() != 0)
        ar.ThrowException(CArchiveException::genericException);
    CEditContainer::Serialize(ar);
    // The mode and anchor are set only after the container part has loaded without throwing.
    m_hyphenMode = mode;
    m_hyphenAnchor.CopyFrom(&anchor);
}

// ---------------------------------------------------------------------------------------------
// Builders

void CEditKan::BuildBoxes(BoxShape shape, CEditKanChar* baseCharacter, const LOGFONTA* baseBreakFont)
{
    // Takes ownership of the base character at once, so it is freed even when it is never adopted.
    std::unique_ptr<CEditKanChar> ownedBase(baseCharacter);
    // All existing sub-boxes are deleted first; the boxes are then rebuilt in the fixed index
    // order the getters rely on.
    DeleteAllChildren();

    auto appendKunten = [&](int maxChars, int spacing, bool halfBreak) {
        CEditKunten* box = Adopt(this, std::make_unique<CEditKunten>());
        box->SetLimits(maxChars, spacing);
        Adopt(box, MakeBoxBreak(halfBreak));
        return box;
    };
    auto appendKana = [&](int pushToEnd) {
        CEditOkurigana* box = Adopt(this, std::make_unique<CEditOkurigana>());
        box->m_pushToEnd = pushToEnd;
        // Kana boxes take half their font height and end in a half-height break.
        box->m_lf.Edit()->lfHeight /= 2;
        Adopt(box, MakeBoxBreak(true));
    };

    // The lead bracket comes first, then the base box with the character and its full-size break
    // (in the given font, if any), then the right kana (pushed to the end) and the left kana.
    appendKunten(CEditKunten::kDefaultMaxChars, kBracketSpacing, false);
    CEditKunten* base = Adopt(this, std::make_unique<CEditKunten>());
    if (ownedBase != nullptr)
        Adopt(base, std::move(ownedBase));
    std::unique_ptr<CEditKanCR> baseBreak = MakeBoxBreak(false);
    if (baseBreakFont != nullptr)
        baseBreak->m_lf = *baseBreakFont;
    Adopt(base, std::move(baseBreak));
    appendKana(1);
    appendKana(0);
    // Seven boxes add punctuation, return marks and a trailing bracket; five boxes have only the
    // return-mark box after the kana.
    if (shape == BoxShape::Seven) {
        appendKunten(CEditKunten::kDefaultMaxChars, kMarkSpacing, true);
        appendKunten(kReturnMarkMaxChars, kMarkSpacing, true);
        appendKunten(CEditKunten::kDefaultMaxChars, kBracketSpacing, false);
    } else {
        appendKunten(kReturnMarkMaxChars, kMarkSpacing, true);
    }
    m_dirty = 1;
}

void CEditKan::BuildEmpty(int fiveBoxes)
{
    BuildBoxes(fiveBoxes ? BoxShape::Five : BoxShape::Seven, nullptr, nullptr);
}

void CEditKan::BuildAround(const CEditChar* source, int fiveBoxes)
{
    auto character = std::make_unique<CEditKanChar>();
    character->CopyFrom(source);
    BuildBoxes(fiveBoxes ? BoxShape::Five : BoxShape::Seven, character.release(), nullptr);
    // Only the five-box form halves the hyphen anchor's height.
    if (fiveBoxes)
        m_hyphenAnchor.m_lf.Edit()->lfHeight /= 2;
}

void CEditKan::BuildFromText(const CStringW& text, int fiveBoxes, const LOGFONTA* font)
{
    // The whole text becomes one base character; a given font applies both to it and to the base
    // box's line break.
    auto character = std::make_unique<CEditKanChar>(text);
    if (font != nullptr)
        character->m_lf = *font;
    BuildBoxes(fiveBoxes ? BoxShape::Five : BoxShape::Seven, character.release(), font);
    if (fiveBoxes)
        m_hyphenAnchor.m_lf.Edit()->lfHeight /= 2;
}

void CEditKan::ApplyBuilderSettings()
{
    // Boxes whose getters return null, such as those missing in the hyphen mode, are skipped.
    auto set = [](CEditKunten* box, int maxChars, int spacing) {
        if (box != nullptr)
            box->SetLimits(maxChars, spacing);
    };
    set(GetLeadBracketBox(), CEditKunten::kDefaultMaxChars, kBracketSpacing);
    set(GetBaseBox(), CEditKunten::kDefaultMaxChars, CEditKunten::kDefaultSpacing);
    set(GetPunctuationBox(), CEditKunten::kDefaultMaxChars, kMarkSpacing);
    set(GetReturnMarkBox(), kReturnMarkMaxChars, kMarkSpacing);
    set(GetTrailBracketBox(), CEditKunten::kDefaultMaxChars, kBracketSpacing);
}

void CEditKan::LockSubBoxes(int lock)
{
    for (int i = 0; i < GetChildCount(); ++i) {
        CEditNode* box = GetEditChild(i);
        if (box == nullptr)
            continue;
        // Locking turns caret stops off throughout each sub-box and unlocking turns them on; in
        // either case the sub-box itself is not a stop.
        box->SetCaretStopRecursive(lock == 0 ? 1 : 0);
        box->m_caretStop = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Texts of the sub-boxes

int CEditKan::GetLeadBracketText(CStringW& out) const { return BoxText(GetLeadBracketBox(), out); }
int CEditKan::GetTrailBracketText(CStringW& out) const { return BoxText(GetTrailBracketBox(), out); }
int CEditKan::GetPunctuationText(CStringW& out) const { return BoxText(GetPunctuationBox(), out); }
int CEditKan::GetReturnMarkText(CStringW& out) const { return BoxText(GetReturnMarkBox(), out); }

void CEditKan::SetLeadBracketText(const CStringW& text, const LOGFONTA* font)
{
    SetBoxText(GetLeadBracketBox(), text, font, nullptr, nullptr);
}

void CEditKan::SetTrailBracketText(const CStringW& text, const LOGFONTA* font)
{
    SetBoxText(GetTrailBracketBox(), text, font, nullptr, nullptr);
}

void CEditKan::SetPunctuationText(const CStringW& text, const LOGFONTA* font)
{
    // Punctuation is sized against the base character by its rule, whereas return marks only get
    // their face and keep the format's size.
    SetBoxText(GetPunctuationBox(), text, font, BaseCharacter(), PunctuationRule);
}

void CEditKan::SetReturnMarkText(const CStringW& text, const LOGFONTA* font)
{
    SetBoxText(GetReturnMarkBox(), text, font, nullptr, ReturnMarkRule);
}

void CEditKan::SetSatelliteSizes(CUndoGroup* group)
{
    const CEditNode* base = BaseCharacter();
    if (base == nullptr)
        return;
    // A base height of -24 gives brackets -24, punctuation -12 (a circle -8), and return marks and
    // kana -12.
    const int h = base->m_lf->lfHeight;
    const int w = base->m_lf->lfWidth;
    SetChildrenSize(GetLeadBracketBox(), w, h, group);
    SetChildrenSize(GetTrailBracketBox(), w, h, group);
    if (CEditKunten* punctuation = GetPunctuationBox()) {
        for (int i = 0; i < punctuation->GetChildCount(); ++i) {
            CEditNode* child = punctuation->GetEditChild(i);
            if (child == nullptr)
                continue;
            const SIZE size{w, StartsWithCircle(child) ? h / 3 : h / 2};
            child->SetFontSize(&size, group);
        }
    }
    SetChildrenSize(GetReturnMarkBox(), w, h / 2, group);
    SetChildrenSize(GetRightKanaBox(), w, h / 2, group);
    SetChildrenSize(GetLeftKanaBox(), w, h / 2, group);
    MarkDirty();
}

// ---------------------------------------------------------------------------------------------
// Changing the form

void CEditKan::SetMode(int mode, CCaret* caret, CUndoGroup* group)
{
    // Asking for the current mode does nothing and records nothing.
    if (mode == m_hyphenMode)
        return;
    const int oldMode = m_hyphenMode;
    CEditNode* caretNode = caret != nullptr ? caret->CaretNode() : nullptr;
    // The base font comes from the base character when there is one, otherwise from the vertical
    // default; new breaks and the hyphen anchor follow it.
    LOGFONTA baseFont = VerticalDefaultFont();
    if (const CEditNode* base = BaseCharacter())
        baseFont = base->m_lf;

    // Inserts a reading-mark box of the seven-box form at its index, ended by a line break in the
    // base font, recorded before the tree takes it.
    auto insertBox = [&](int index, int spacing, bool halfBreak) {
        auto box = std::make_unique<CEditKunten>();
        box->SetLimits(CEditKunten::kDefaultMaxChars, spacing);
        auto lineBreak = std::make_unique<CEditKanCR>();
        lineBreak->m_lf = baseFont;
        if (halfBreak)
            lineBreak->m_lf.Edit()->lfHeight /= 2;
        Adopt(box.get(), std::move(lineBreak));
        // Without a group the box goes straight into the tree; if insertion fails, the unique_ptr
        // deletes it.
        if (group == nullptr) {
            if (InsertChildAt(index, box.get()) >= 0)
                box.release();
            return;
        }
        // With a group, the insert is recorded and the box is handed to the action, which then
        // puts it in.
        CUndoAction* action = group->RecordNodeEx(UndoCode::kInsertAt, box.get(), caretNode, index, this, 0, 0);
        action->Keep(std::move(box));
        action->PutBack();
    };
    // Takes the box at the index out: into the group's keeping, or deleted without a group.
    auto removeBox = [&](CEditNode* box) {
        if (box == nullptr)
            return;
        if (group == nullptr) {
            box->DetachAndDelete();
            return;
        }
        // The record takes the box's current index in the cell.
        group->RecordNodeEx(UndoCode::kRemoveAt, box, caretNode, IndexOfChild(box), this, 0, 0)->TakeOut();
    };

    // The mode changes only once every box change and its record are made: a command that fails
    // on the way takes the recorded box changes back and finds the cell in its former form.
    if (oldMode == KanbunMode::kWithHyphen) {
        // The punctuation box goes in before the trailing bracket, so the bracket's index counts
        // the punctuation box before it.
        insertBox(KanbunBox::kPunctuation, kMarkSpacing, true);
        insertBox(KanbunBox::kTrailBracket, kBracketSpacing, false);
        if (group != nullptr)
            group->RecordNode(UndoCode::kKanMode, this, caretNode, oldMode, mode);
        m_hyphenMode = mode;
        // The getters return the new boxes only once the mode has changed, so their settings are
        // applied last.
        ApplyBuilderSettings();
    } else {
        // Both boxes are looked up while the old mode still lets the getters return them.
        CEditNode* punctuation = GetPunctuationBox();
        CEditNode* trail = GetTrailBracketBox();
        removeBox(punctuation);
        removeBox(trail);
        if (group != nullptr)
            group->RecordNode(UndoCode::kKanMode, this, caretNode, oldMode, mode);
        m_hyphenMode = mode;
        // The hyphen anchor takes the base font at half height: a base of -24 gives -12.
        m_hyphenAnchor.m_lf = baseFont;
        m_hyphenAnchor.m_lf.Edit()->lfHeight /= 2;
        m_hyphenAnchor.m_dirty = 1;
    }
    MarkDirty();
}

// ---------------------------------------------------------------------------------------------
// CEditEditKan

IMPLEMENT_SERIAL(CEditEditKan, CEditEdit, 1)

CEditNode* CEditEditKan::GetFirstInner()
{
    // Goes to the first child's first inner node, which for a kanbun cell is its lead bracket's
    // first node.
    CEditNode* cell = GetEditChild(0);
    return cell != nullptr ? cell->GetFirstInner() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Typing into reading-mark boxes

void RegisterKanbunFamily()
{
    // Sets the family makers to build kanbun characters and kanbun line breaks; each call returns
    // a new node.
    EDIT_FAMILY_MAKERS& makers = EditFamilyMakers();
    makers.kanChar = [](const CStringW& text) -> CEditChar* { return new CEditKanChar(text); };
    makers.kanLineBreak = []() -> CEditChar* { return new CEditKanCR(); };
}
