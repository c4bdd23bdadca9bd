/*
 * Each table command looks up its line kind, colour or pattern by index, writes it into the typing
 * caret where the command has a typing format, and hands the editor a lambda that ApplyInScope
 * runs within a scope for each selected child. The bar helpers copy face and height between the
 * caret's LOGFONTA and IFormatBar. The numbering helpers walk an inclusive child range, and
 * RunNumberingSettings goes from source or defaults to the dialog, then insert, then the defaults.
 */
#include "surface/format_commands.h"

#include "base/gdi_cache.h"
#include "nodes/caret.h"
#include "nodes/character_formats.h"
#include "nodes/edit_families.h"
#include "nodes/edit_node.h"
#include "nodes/underline_numbering.h"
#include "platform/shell.h"
#include "surface/format_bar.h"

#include <cstdlib>

namespace {

// Shown by TakeBarSize, under the caller's caption, when there is no bar or its size box holds no
// size.
constexpr char16_t kBadSizeMessage[] = u"数値が正しくありません。";
// The result the numbering dialog must give to count as OK; any other value cancels.
constexpr int kIdOk = 1;

}  // namespace

void FormatStrikeKind(int index, const FormatOverSelection& over)
{
    // Strike-through has no typing format, so only the selection changes; style and width go into
    // the same group for each node.
    const LINE_KIND kind = kLineKinds[index];
    over([kind](CEditNode* child, CUndoGroup* group) {
        ApplyInScope(child, kStrikeScope, [&](CEditNode* node) {
            node->SetLineThroughStyle(kind.style, group);
            node->SetLineThroughWidth(kind.width, group);
        });
    });
}

void FormatBorderKind(CCaret* typing, int index, const FormatOverSelection& over)
{
    const LINE_KIND kind = BorderLineKind(index);
    // The typing border is set before the selection is walked, so it changes even when nothing is
    // selected.
    typing->m_border.m_borderStyle = kind.style;
    typing->m_border.m_borderWidth = kind.width;
    over([kind](CEditNode* child, CUndoGroup* group) {
        ApplyInScope(child, kBorderScope, [&](CEditNode* node) {
            node->SetBorderStyle(kind.style, group);
            node->SetBorderWidth(kind.width, group);
        });
    });
}

void FormatTextColor(CCaret* typing, int index, const FormatOverSelection& over)
{
    // The selection's own range, as every other command: the nodes shown selected are coloured
    // whichever way the selection was made.
    const COLORREF color = GDI_PALETTE_COLORS[index];
    typing->m_color.m_color = color;
    over([color](CEditNode* child, CUndoGroup* group) {
        ApplyInScope(child, kColorScope, [&](CEditNode* node) { node->SetTextColor(color, group); });
    });
}

void FormatBackColor(CCaret* typing, int index, const FormatOverSelection& over)
{
    const COLORREF color = GDI_PALETTE_COLORS[index];
    // The background colour lives in the caret's border format, not beside the text colour.
    typing->m_border.m_backgroundColor = color;
    over([color](CEditNode* child, CUndoGroup* group) {
        ApplyInScope(child, kColorScope, [&](CEditNode* node) { node->SetBackColor(color, group); });
    });
}

void FormatHatch(int index, const FormatOverSelection& over)
{
    const int hatch = kHatchValues[index];
    over([hatch](CEditNode* child, CUndoGroup* group) {
        ApplyInScope(child, kTextScope, [&](CEditNode* node) { node->SetHatch(hatch, group); });
    });
}

void ShowTypingFontOnBar(const CCaret& caret, IFormatBar* bar)
{
    if (caret.CaretNode() == nullptr || bar == nullptr)
        return;
    bar->SelectFontName(caret.m_logFont.lfFaceName);
    // The font keeps the height negative and the bar a positive size: a height of −350 shows as
    // 350, and TakeBarSize stores it back as −350.
    bar->SetSize(std::abs(caret.m_logFont.lfHeight));
}

bool TakeBarFace(CCaret* caret, IFormatBar* bar, const char16_t* caption)
{
    LOGFONTA chosen{};
    // A null bar or no selected face leaves the caret as it was.
    if (bar == nullptr || bar->GetFont(&chosen) < 0)
        return false;
    // The face is copied before the anchor test, so the typing face changes even when the
    // selection does not take it.
    CopyFontFace(&caret->m_logFont, chosen);
    if (caret->AnchorNode() == nullptr)
        return false;
    // Gaiji are typed from their palette; the typing face keeps the name all the same.
    return !RefuseGaijiFace(caret->m_logFont.lfFaceName, caption);
}

bool TakeBarSize(CCaret* caret, IFormatBar* bar, const char16_t* caption, int* size)
{
    int read = 0;
    if (bar == nullptr || !bar->GetSize(&read)) {
        ShellMessageBox(kBadSizeMessage, caption, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    *size = std::abs(read);
    // A size box reading of −500 or 500 gives size 500 and height −500; width 0 lets the font
    // mapper choose the width for that height.
    caret->m_logFont.lfHeight = -*size;
    caret->m_logFont.lfWidth = 0;
    return true;
}

void NumberRun(const NUMBERING_RUN& run, const CKasenRenbanProperties* numbering, const CCharacterProperties* underline,
               const INumberingDefaults& defaults, CUndoGroup* group)
{
    CKasenRenbanProperties defaultNumbering;
    CCharacterProperties defaultUnderline;
    defaults.GetNumberingDefaults(&defaultNumbering, &defaultUnderline);
    const CCharacterProperties& line = underline != nullptr ? *underline : defaultUnderline;
    const CKasenRenbanProperties& values = numbering != nullptr ? *numbering : defaultNumbering;
    // Only a given numbering forces a number; the defaults never do, since RunNumberingSettings
    // stores them with force −1.
    const int force = numbering != nullptr ? numbering->m_renbanForce : -1;
    const CStringW empty;
    // The range is inclusive; first greater than last numbers nothing.
    for (int i = run.first; i <= run.last; ++i) {
        CEditNode* child = run.parent->GetEditChild(i);
        if (child == nullptr)
            continue;
        // Line breaks are marked for layout too, then skipped for the numbering and underline.
        child->MarkDirty();
        if (IsLineBreak(child))
            continue;
        child->SetBangoType(values.m_renbanType, group);
        child->SetBangoFontSize(values.m_renbanSize, group);
        child->SetBangoFontFamily(values.m_renbanFace, group);
        child->SetBangoForce(force, group);
        // A non-label type gets the empty string, so a label left from earlier numbering is
        // cleared.
        child->SetBangoString(values.m_renbanType == RenbanType::kString ? values.m_renbanString : empty, group);
        SetRunUnderline(child, line.m_underlineStyle, line.m_underlineWidth, group, run.scope);
    }
}

void UnnumberRun(const NUMBERING_RUN& run, CUndoGroup* group)
{
    for (int i = run.first; i <= run.last; ++i) {
        CEditNode* child = run.parent->GetEditChild(i);
        if (child == nullptr)
            continue;
        child->MarkDirty();
        if (IsLineBreak(child))
            continue;
        child->SetBangoType(0, group);
        SetRunUnderline(child, 0, 0, group, run.scope);
    }
}

void RunNumberingSettings(const CEditNode* source, INumberingDefaults& defaults, const NumberingDialog& dialog,
                          const NumberingInsert& insert)
{
    CKasenRenbanProperties numbering;
    CCharacterProperties underline;
    int newFlag = 0;
    if (source != nullptr && source->Numbering().m_renbanType > RenbanType::kNone) {
        NumberingOfNode(*source, &numbering, &underline);
    } else {
        defaults.GetNumberingDefaults(&numbering, &underline);
        // The new flag is 1 only without a source; a source without numbering shows the defaults
        // with flag 0.
        newFlag = source == nullptr ? 1 : 0;
    }
    if (!dialog)
        return;
    UNDERLINE_NUMBER_VALUES values = NumberingToDialog(newFlag, numbering, underline);
    // Cancel, like a missing dialog, inserts nothing and leaves the defaults unchanged.
    if (dialog(&values) != kIdOk)
        return;
    NumberingFromDialog(values, &numbering, &underline);
    // Refused by the numbering's own test when the selection cannot be numbered; the defaults
    // change all the same.
    insert(&numbering, &underline);
    // A label-text numbering never becomes the default; any other type is stored with force −1 and
    // no label, so the next numbering from the defaults forces nothing.
    if (numbering.m_renbanType != RenbanType::kString) {
        numbering.m_renbanForce = -1;
        numbering.m_renbanString.Empty();
        defaults.SetNumberingDefaults(numbering, underline);
    }
}
