/*
 * Writes the paper's node tree into a Word document through automation. First it sets up the page,
 * then writes each visible block in order, then adds name fields on flagged pages. FindPageStarts
 * and FindRows must run before any block is written: the page starts they record in m_pageStarts
 * are consumed as children are written, and the rows in m_rows route side-by-side blocks to the
 * table writer. WriteWordNode dispatches by kind. WriteChildren gathers characters of one format
 * into runs typed in a single call, and hands line breaks, question numbers, formulas, kanbun,
 * pictures, objects, ruby and tables to their own writers. Shared flags link paragraphs and
 * indents: m_numberLine, m_blockInCell and the clipboard taken for pasting.
 */
#include "export/word_writer.h"

#include "base/dib_helpers.h"
#include "base/element_classes.h"
#include "base/length_units.h"
#include "base/number_labels.h"
#include "base/property_records.h"
#include "export/convert_progress.h"
#include "export/gaiji_pass.h"
#include "export/word_steps.h"
#include "nodes/edit_box.h"
#include "nodes/edit_char.h"
#include "nodes/edit_container.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_object.h"
#include "nodes/edit_print.h"
#include "nodes/pagination.h"
#include "nodes/edit_sentence.h"
#include "nodes/edit_table.h"
#include "nodes/page_furniture.h"
#include "nodes/picture_node.h"
#include "nodes/question_numbers.h"
#include "nodes/ruby.h"
#include "nodes/run_decorations.h"
#include "platform/embedding.h"
#include "platform/global_memory.h"
#include "printfile/edit_to_fo.h"
#include "printfile/fo_fragment.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

namespace {

// Word's values the export sends.
constexpr LONG kAlignJustify = 3;
// Line spacing rules used by SetLineRoom: tables-only lines get an exact height, all other lines a
// minimum one.
constexpr LONG kLineSpacingAtLeast = 3;
constexpr LONG kLineSpacingExactly = 4;
// A half-point minimum lets each line grow to its tallest letter; SetLineRoom raises it per
// paragraph where needed.
constexpr float kLineSpacing = 0.5f;
// The most of the paper's room between lines a vertical line takes (1 pt): it keeps the lines'
// letters apart, and leaves the page the room LibreOffice takes more than the print for formulas
// and rubies, so that each page still fits its sheet.
constexpr int kMostRoomBetweenVerticalLines = 35;
constexpr LONG kBaseLineCenter = 1;
constexpr LONG kSectionNewPage = 2;
constexpr LONG kPageBreak = 7;
constexpr LONG kGoToPage = 1;
constexpr LONG kGoToAbsolute = 2;
constexpr LONG kBorderTop = 1;
constexpr LONG kTextureSolid = -12;
constexpr LONG kColorBlack = 1;
constexpr char16_t kFullWidthSpace = u'\u3000';
// OLE class names handed to AddOLEObject for formula and kanbun fragments respectively.
constexpr char16_t kFormulaClass[] = u"Vumat.Document";
constexpr char16_t kKanbunClass[] = u"Tobel.Document";

// Word's underline for each style, normal and thick.
struct WORD_UNDERLINE {
    int style;
    LONG normal;
    LONG thick;
};
// Styles missing from this table get no underline from WordUnderline.
constexpr WORD_UNDERLINE WORD_UNDERLINE_TABLE[] = {
    {LineStyle::kSolid, 1, 6},      {LineStyle::kDouble, 3, 3},      {LineStyle::kDotted, 4, 20},
    {LineStyle::kDashed, 7, 23},    {LineStyle::kDotDash, 9, 25},    {LineStyle::kDotDotDash, 10, 26},
    {LineStyle::kWave, 11, 27},
};

// Whether a line break of the container ends a Word paragraph.
bool LineBreakTypesParagraph(const CEditNode* container, const EXPORT_NODE_CONTEXT& context)
{
    // Sentences, Kimeiran and Gai always end a paragraph at a line break, and cells only when
    // breakAtLineEnd is set. Other containers keep their breaks inside the current paragraph.
    switch (static_cast<uint32_t>(container->GetKind())) {
    case EditKind::kSentence:
    case EditKind::kKimeiran:
    case EditKind::kGai:
        return true;
    case EditKind::kCell:
        return context.breakAtLineEnd != 0;
    default:
        return false;
    }
}

// Whether the line of the container from first to its line break holds tables and nothing
// else that is shown.
bool HoldsTablesOnly(const CEditNode* container, int first)
{
    // The result is true only if at least one visible table is met and no other visible child
    // comes before the line break; a line of hidden children only gives false.
    bool table = false;
    for (int i = first; i < container->GetChildCount(); ++i) {
        const CEditNode* child = container->GetEditChild(i);
        if (child == nullptr || IsLineBreak(child))
            break;
        if (!child->IsVisible())
            continue;
        if (!child->IsKind(EditKind::kTable))
            return false;
        table = true;
    }
    return table;
}

// The height of the largest letter on the line of the container from first to its line break,
// the line break's own included, in 1/100 mm: the characters, question numbers and points labels
// of the line and of the answers, underlined runs and ruby bases on it.
int LargestLetter(const CEditNode* container, int first)
{
    // Heights are taken as absolute values, since a LOGFONT height may be negative. Cyukai, Kasen
    // and ruby bases are measured whole, from their first child.
    int largest = 0;
    for (int i = first; i < container->GetChildCount(); ++i) {
        const CEditNode* child = container->GetEditChild(i);
        if (child == nullptr || !child->IsVisible())
            continue;
        if (IsCharacter(child) || IsQuestionNumberLabel(child) || child->IsKind(EditKind::kHaiten))
            largest = std::max(largest, std::abs(child->m_lf->lfHeight));
        else if (child->IsKind(EditKind::kCyukai) || child->IsKind(EditKind::kKasen))
            largest = std::max(largest, LargestLetter(child, 0));
        else if (child->IsKind(EditKind::kRuby))
            if (const CEditNode* base = child->GetEditChild(CEditRuby::kBaseIndex))
                largest = std::max(largest, LargestLetter(base, 0));
        // The break is tested after measuring, so the line break's own letter height counts.
        if (IsLineBreak(child))
            break;
    }
    return largest;
}

std::string FaceOf(const LOGFONTA& font) { return std::string(FaceNameView(font.lfFaceName)); }

// The character format with the default format of a new character of the writing direction.
void SetBlankFormat(const CWordDispatch& selection, const EXPORT_NODE_CONTEXT& context, int vertical)
{
    // A throwaway space character in the writing direction supplies the default format without
    // touching the tree.
    const CEditChar blank(u' ', vertical);
    SetWordCharFormat(selection, &blank, context, 0);
}

void SetBaseLineAlignment(const CWordDispatch& selection)
{
    CWordDispatch format(selection.GetParagraphFormat());
    format.SetBaseLineAlignment(kBaseLineCenter);
}

}  // namespace

LONG WordUnderline(int style, int width)
{
    // Linear search; width 1 picks the normal line and any other width the thick one. For example,
    // dotted with width 2 gives 20.
    for (const WORD_UNDERLINE& entry : WORD_UNDERLINE_TABLE)
        if (entry.style == style)
            return width == 1 ? entry.normal : entry.thick;
    return 0;
}

// Hundredths of a millimetre to points at 72 points per 2540 units; 2540 gives 72.0.
float HmmToWordPoints(int length) { return static_cast<float>(length * (72.0 / 2540.0)); }

void SetWordCharFormat(const CWordDispatch& selection, const CEditNode* node, const EXPORT_NODE_CONTEXT& context,
                       int forceBlack)
{
    WordStep([&] {
        CWordDispatch font(selection.GetFont());
        std::string face = FaceOf(node->m_lf);
        // A leading '@' is dropped so that Word gets the plain face name.
        if (!face.empty() && face[0] == '@')
            face.erase(0, 1);
        font.SetName(face.c_str());
        // For example, lfHeight -353 gives 353 × 72 / 2540 ≈ 10.0 pt.
        font.SetSize(static_cast<float>(std::abs(node->m_lf->lfHeight) * (72.0 / 2540.0)));
        font.SetColorIndex(forceBlack ? kColorBlack : WordColorIndex(node->m_color));
        // Weights above the normal 400 are bold.
        font.SetBold(node->m_lf->lfWeight > 400 ? 1 : 0);
        font.SetItalic(node->m_lf->lfItalic ? 1 : 0);
        font.SetUnderline(WordUnderline(node->CharacterRecord().m_underlineStyle, node->CharacterRecord().m_underlineWidth));
        font.SetStrikeThrough(node->CharacterRecord().m_lineThroughStyle > 0 ? 1 : 0);
        // Width code 1 halves the characters, 2 doubles them, and any other code keeps 100 %.
        font.SetScaling(node->FontRecord().m_fontWidth == 1 ? 50 : node->FontRecord().m_fontWidth == 2 ? 200 : 100);
        // Both script flags are cleared only for normal script.
        if (node->m_scriptPosition == ScriptPosition::kSubscript) {
            font.SetSubscript(1);
        } else if (node->m_scriptPosition == ScriptPosition::kSuperscript) {
            font.SetSuperscript(1);
        } else {
            font.SetSubscript(0);
            font.SetSuperscript(0);
        }
        CWordDispatch shading(font.GetShading());
        shading.SetBackgroundPatternColorIndex(WordColorIndex(node->BorderRecord().m_backgroundColor));
        // Background patterns 1 to 6 all become a solid texture, and any other pattern none.
        const bool hatched = node->BorderRecord().m_backgroundPattern >= 1 && node->BorderRecord().m_backgroundPattern <= 6;
        shading.SetTexture(hatched ? kTextureSolid : 0);
        // noCharBorder leaves the font border alone, so a boxed cell's border set by WriteWordBox
        // survives each run.
        if (!context.noCharBorder) {
            CWordDispatch borders(font.GetBorders());
            CWordDispatch border(borders.BordersItem(kBorderTop));
            border.SetLineStyle(node->BorderRecord().m_borderStyle == 1 ? 1 : 0);
        }
    });
}

EXPORT_NODE_CONTEXT BlockContext(const CEditNode* block)
{
    // Only sentences carry a saved indent. The context is indent, maskText 0, breakAtLineEnd 1,
    // noCharBorder 0, so a block's line breaks always end paragraphs.
    const auto* part = block->IsKind(EditKind::kSentence) ? static_cast<const CEditSentence*>(block) : nullptr;
    const int indent = part != nullptr ? part->m_savedIndent : 0;
    return EXPORT_NODE_CONTEXT{indent, 0, 1, 0};
}

void SetPartAlignment(CEditNode* block, const CWordDispatch& selection)
{
    if (!block->IsKind(EditKind::kSentence))
        return;
    const auto* cr = dynamic_cast<const CEditCR*>(static_cast<CEditSentence*>(block)->GetFirstLineBreak());
    const int align = cr != nullptr ? cr->m_textAlign : -1;
    // Alignment comes from the block's first line break; a missing CR or a value outside 0 to 4
    // gives justify, so 5 becomes kAlignJustify.
    CWordDispatch(selection.GetParagraphFormat()).SetAlignment(align >= 0 && align <= 4 ? align : kAlignJustify);
}

// --- the document

CWordDocumentWriter::CWordDocumentWriter(CEditPrint& root, CWordDispatch& document, const RENDER_OPTIONS& options)
    : m_root(root),
      m_document(document),
      m_vertical(root.m_vertical != 0),
      m_answersVisible(options.inTextAnswers),
      m_pageCount(root.Pagination().PageCount()),
      m_narrowLines(root.m_lineSpacing < PointsToHmm(2, 0))
{
}

// Gives back the clipboard that PrepareClipboard took for pasting pictures and objects.
CWordDocumentWriter::~CWordDocumentWriter() { m_clipboard.Restore(); }

CWordDispatch CWordDocumentWriter::Selection() const
{
    CWordDispatch window(m_document.GetActiveWindow());
    CWordDispatch pane(window.GetActivePane());
    // Only the pane is needed beyond this point, so the window is released early.
    window.ReleaseDispatch();
    return CWordDispatch(pane.GetSelection());
}

void CWordDocumentWriter::WriteWordDocument(IConvertProgress& progress)
{
    const CWordDispatch selection = Selection();
    // The page layout is one step: a refused call leaves the rest of it out.
    WordStep([&] {
        int left = 0, top = 0, right = 0, bottom = 0;
        m_root.GetMargins(&left, &top, &right, &bottom);
        int width = 0, height = 0;
        m_root.GetPaperSize(&width, &height);
        CWordDispatch setup(m_document.GetPageSetup());
        CWordDispatch(setup.GetLineNumbering()).SetActive(0);
        setup.SetPageOrientation(0);
        setup.SetTopMargin(HmmToWordPoints(top));
        setup.SetBottomMargin(HmmToWordPoints(bottom));
        setup.SetLeftMargin(HmmToWordPoints(left));
        setup.SetRightMargin(HmmToWordPoints(right));
        setup.SetGutter(0.0f);
        setup.SetHeaderDistance(0.0f);
        setup.SetFooterDistance(0.0f);
        setup.SetPageWidth(HmmToWordPoints(width));
        setup.SetPageHeight(HmmToWordPoints(height));
        setup.SetFirstPageTray(0);
        setup.SetOtherPagesTray(0);
        setup.SetSectionStart(kSectionNewPage);
        setup.SetOddAndEvenPagesHeaderFooter(0);
        setup.SetDifferentFirstPageHeaderFooter(0);
        setup.SetVerticalAlignment(0);
        setup.SetSuppressEndnotes(0);
        setup.SetMirrorMargins(0);
        setup.SetTwoPagesOnOne(FALSE);
        setup.SetDispId131(0);
        selection.SetTextOrientation(m_vertical ? 1 : 0);
        CWordDispatch(CWordDispatch(m_document.GetPageSetup()).GetTextColumns())
            .SetCount(m_root.m_geometry.columnCount <= 1 ? 1 : 2);
        VARIANT start = VARIANT::Missing();
        VARIANT end = VARIANT::Missing();
        CWordDispatch whole(m_document.Range(&start, &end));
        whole.Select();
        CWordDispatch format(whole.GetParagraphFormat());
        format.SetLeftIndent(0.0f);
        format.SetRightIndent(0.0f);
        // This paragraph format covers the whole document; SetLineRoom later overrides it
        // paragraph by paragraph.
        format.SetLineSpacingRule(kLineSpacingAtLeast);
        format.SetLineSpacing(kLineSpacing);
        format.SetBaseLineAlignment(kBaseLineCenter);
    });

    // Both maps must be filled before the first block is written, since marking and row grouping
    // read them as blocks go by.
    FindPageStarts();
    FindRows();
    // The blocks of the row last written after its first, which the row wrote.
    size_t written = 0;
    ForEachVisibleBlock(m_root, progress, [&](CEditNode* block) {
        // The blocks after a row's first were already written by WriteWordRow; FindRows collected
        // them in this same visible order.
        if (written > 0) {
            --written;
            return;
        }
        if (const auto row = m_rows.find(block); row != m_rows.end()) {
            WriteWordRow(row->second);
            // A row of three blocks sets written to 2, so the next two visible blocks are skipped.
            written = row->second.size() - 1;
            return;
        }
        WriteBlock(block, selection);
    });

    {
        CWordDispatch format(selection.GetParagraphFormat());
        format.SetLeftIndent(0.0f);
        format.SetRightIndent(0.0f);
    }
    // Name fields are placed only on single-column papers.
    if (m_root.m_geometry.columnCount <= 1)
        WriteNameFields(selection);
}

void CWordDocumentWriter::WriteBlock(CEditNode* block, const CWordDispatch& selection)
{
    if (block->IsKind(EditKind::kSentence)) {
        SetPartAlignment(block, selection);
        WriteWordNode(block, BlockContext(block));
    } else if (block->IsKind(EditKind::kGai)) {
        WriteWordNode(block, BlockContext(block));
        TypeParagraph(selection);
    } else if (block->IsKind(EditKind::kKaiPage)) {
        // The page mark goes before the break, so it lands on the page the break ends.
        MarkPageStart(block, 0, selection);
        VARIANT type = VARIANT::Long(kPageBreak);
        selection.InsertBreak(&type);
    }
}

void CWordDocumentWriter::WriteNameFields(const CWordDispatch& selection)
{
    // A page Word cannot find gets no name field, and the others still do; the export then fails
    // naming the pages left without one, rather than placing a name field on another page.
    std::vector<int> missing;
    // GoTo moves the selection away from the last paragraph written.
    m_numberLine = false;
    // Pages past kMaxPages are never visited.
    const int pages = std::min(m_pageCount, CEditPrint::kMaxPages);
    for (int page = 1; page <= pages; ++page) {
        if (!m_root.IsPageFlagged(page))
            continue;
        // WordStep returns false when GoTo was refused, which counts the page as missing.
        const bool found = WordStep([&] {
            VARIANT what = VARIANT::Long(kGoToPage);
            VARIANT which = VARIANT::Long(kGoToAbsolute);
            VARIANT count = VARIANT::Missing();
            VARIANT name = VARIANT::Long(page);
            CWordDispatch(selection.GoTo(&what, &which, &count, &name));
        });
        // The template is written wherever GoTo left the selection, at the start of that page.
        if (found)
            WriteWordNode(m_root.GetNameFieldTemplate(), EXPORT_NODE_CONTEXT{0, 0, 1, 0});
        else
            missing.push_back(page);
    }
    if (missing.empty())
        return;
    std::u16string list;
    for (int page : missing)
        list += (list.empty() ? u"" : u", ") + Utf8ToUtf16(std::to_string(page));
    // The throw comes only after every flagged page was tried, and lists the missing ones
    // separated by commas, such as "2, 5".
    throw COleDispatchException(u"記名欄 (ページ " + list + u") は書き出せませんでした。", 0, E_FAIL);
}

void CWordDocumentWriter::FindPageStarts()
{
    // The paper's own pagination: each page from the second starts with the first line of the
    // first box placed on it.
    int lastPage = 1;
    // lastPage starts at 1, so the first page gets no entry.
    for (int i = 0; i < m_root.GetChildCount(); ++i) {
        const auto* block = dynamic_cast<const CEditContainer*>(m_root.GetEditChild(i));
        if (block == nullptr || !block->IsVisible())
            continue;
        for (int b = 0; b < block->GetBoxCount(); ++b) {
            const CEditBox* box = block->GetBox(b);
            // Only the first box reaching a later page than any recorded so far is kept, so each
            // page maps to one start.
            if (box == nullptr || box->m_page <= lastPage)
                continue;
            const int first = box->HasLine(0) ? box->GetLine(0).m_first : -1;
            // A box without lines is used only when it is the block's first, at child 0.
            if (first < 0 && b > 0)
                continue;
            // For example, a box on page 3 whose first line begins at child 12 stores (block, 12)
            // → 3.
            m_pageStarts[{block, std::max(first, 0)}] = box->m_page;
            lastPage = box->m_page;
        }
    }
}

void CWordDocumentWriter::FindRows()
{
    int printableWidth = 0;
    m_root.GetPrintableSize(&printableWidth, nullptr);
    const int columnWidth = m_root.ColumnWidth(printableWidth);
    std::vector<CEditNode*> row;
    int rowLength = 0;
    LAYOUT_CONTEXT last;
    const CEditBox* lastBox = nullptr;
    const auto close = [&] {
        // A row needs at least two blocks whose summed widths fit one column; otherwise its blocks
        // are written one by one.
        if (row.size() > 1 && rowLength <= columnWidth)
            m_rows[row.front()] = row;
        row.clear();
        rowLength = 0;
    };
    // Visible blocks in order, as the writer meets them: each row's blocks follow one another.
    for (int i = 0; i < m_root.GetChildCount(); ++i) {
        CEditNode* node = m_root.GetEditChild(i);
        if (node == nullptr || !node->IsVisible())
            continue;
        const auto* block = dynamic_cast<const CEditContainer*>(node);
        // Blocks laid out in more than one box never join a row.
        const CEditBox* box = block != nullptr && block->GetBoxCount() == 1 ? FirstBox(block) : nullptr;
        LAYOUT_CONTEXT place;
        int vertical = 0;
        if (box == nullptr || !(node->IsKind(EditKind::kSentence) || node->IsKind(EditKind::kGai)) ||
            !box->GetLatestPlacement(&place, &vertical)) {
            // Any block that cannot join closes the current row, so a row never spans it.
            close();
            continue;
        }
        // A box beside the one before stands at the row's top, where that one ends.
        const bool beside = !row.empty() && box->m_page == lastBox->m_page && place.originY == last.originY &&
                            place.originX == last.originX + lastBox->m_width;
        if (!beside)
            close();
        row.push_back(node);
        rowLength += box->m_width;
        last = place;
        lastBox = box;
    }
    // The last row is closed after the loop.
    close();
}

void CWordDocumentWriter::SetLineRoom(const CEditNode* container, int first, const CWordDispatch& selection)
{
    // Kimeiran containers keep the document's default, as does any paper that is neither
    // narrow-spaced nor vertical.
    if (container->IsKind(EditKind::kKimeiran) || !(m_narrowLines || m_vertical))
        return;
    const bool tablesOnly = m_narrowLines && HoldsTablesOnly(container, first);
    float spacing = kLineSpacing;
    // A tables-only line gets exactly the paper's line spacing, but never less than PointsToHmm(0,
    // 5).
    if (tablesOnly)
        spacing = HmmToWordPoints(std::max(m_root.m_lineSpacing, PointsToHmm(0, 5)));
    else if (m_vertical)
        spacing = HmmToWordPoints(LargestLetter(container, first) +
                                  std::min(2 * m_root.m_lineSpacing, kMostRoomBetweenVerticalLines));
    WordStep([&] {
        CWordDispatch format(selection.GetParagraphFormat());
        format.SetLineSpacingRule(tablesOnly ? kLineSpacingExactly : kLineSpacingAtLeast);
        format.SetLineSpacing(spacing);
    });
}

void CWordDocumentWriter::TypeParagraph(const CWordDispatch& selection)
{
    selection.TypeParagraph();
    // A new paragraph is no longer a question number's line, so IndentParagraph acts again.
    m_numberLine = false;
}

void CWordDocumentWriter::IndentParagraph(const CWordDispatch& selection, int indent)
{
    // On a number's line the zero indent it set stays; the number's width applies from the next
    // paragraph.
    if (m_numberLine)
        return;
    CWordDispatch format(selection.GetParagraphFormat());
    format.SetLeftIndent(HmmToWordPoints(indent));
}

void CWordDocumentWriter::MarkPageStartsOf(const CEditNode* block, const CWordDispatch& selection)
{
    while (true) {
        // The lowest child key for the block. MarkPageStart erases each entry, so the loop marks
        // every start of the block in ascending order and then ends.
        const auto start = m_pageStarts.lower_bound({block, std::numeric_limits<int>::min()});
        if (start == m_pageStarts.end() || start->first.first != block)
            return;
        MarkPageStart(block, start->first.second, selection);
    }
}

void CWordDocumentWriter::MarkPageStart(const CEditNode* block, int child, const CWordDispatch& selection)
{
    const auto start = m_pageStarts.find({block, child});
    if (start == m_pageStarts.end())
        return;
    const int page = start->second;
    // The entry is erased before the call, so a start is marked at most once even when the call is
    // refused.
    m_pageStarts.erase(start);
    // Only our own Word server knows the member; another one's refusal changes nothing.
    WordStep([&] { selection.MarkPageStart(page); });
}

// --- nodes

struct CWordDocumentWriter::RUN {
    // The text gathered so far; format is the character whose format the whole run is typed in,
    // and null means no run is pending.
    CStringW text;
    const CEditNode* format = nullptr;
};

int CWordDocumentWriter::WriteWordNode(CEditNode* node, EXPORT_NODE_CONTEXT context)
{
    // Null and hidden nodes return 0; any other node returns 1, even when its steps failed.
    if (node == nullptr || !node->IsVisible())
        return 0;
    WordStep([&] {
        const CWordDispatch selection = Selection();
        WordStep([&] {
            // Typing a space and deleting it leaves the selection's font set to kGaijiFace without
            // adding text.
            CWordDispatch(selection.GetFont()).SetName(kGaijiFace);
            selection.TypeText(u" ");
            selection.TypeBackspace();
        });
        // Tables go to the table writer; nodes that are neither tables nor typed containers write
        // nothing here.
        if (node->IsKind(EditKind::kTable))
            WriteWordTable(static_cast<CEditTable*>(node), context);
        else if (IsContainerWritten(node))
            WriteChildren(node, selection, context);
    });
    return 1;
}

void CWordDocumentWriter::FlushRun(RUN& run, const CWordDispatch& selection, const EXPORT_NODE_CONTEXT& context)
{
    if (run.format == nullptr)
        return;
    SetWordCharFormat(selection, run.format, context, 0);
    // The run is emptied before typing, so it stays empty even if TypeText throws.
    const CStringW text = run.text;
    run = RUN();
    selection.TypeText(text.c_str());
}

void CWordDocumentWriter::TypeUnderlineLabel(const CWordDispatch& selection, const CEditNode* character)
{
    WordStep([&] {
        const CStringW label = RunLabelText(character);
        CWordDispatch font(selection.GetFont());
        font.SetName(std::string(FaceNameView(character->Numbering().m_renbanFace)).c_str());
        // Underline labels always use this fixed size and plain black format, whatever their
        // character's format.
        font.SetSize(10.5f);
        font.SetColorIndex(kColorBlack);
        font.SetBold(0);
        font.SetItalic(0);
        font.SetUnderline(0);
        font.SetStrikeThrough(0);
        font.SetScaling(100);
        // Raised beside vertical text, lowered below horizontal text.
        if (m_vertical) {
            font.SetSuperscript(1);
            selection.TypeText(label.c_str());
            font.SetSuperscript(0);
        } else {
            font.SetSubscript(1);
            selection.TypeText(label.c_str());
            font.SetSubscript(0);
        }
    });
}

void CWordDocumentWriter::WriteChildren(CEditNode* container, const CWordDispatch& selection,
                                        EXPORT_NODE_CONTEXT context)
{
    int indent = context.indent;
    RUN run;
    int labelType = 0;
    const int count = container->GetChildCount();
    const bool typesParagraphs = LineBreakTypesParagraph(container, context);
    if (typesParagraphs)
        SetLineRoom(container, 0, selection);
    // The last child written was a Word table, which ends with a paragraph of its own.
    bool afterTable = false;
    for (int i = 0; i < count;) {
        CEditNode* child = container->GetEditChild(i);
        if (child == nullptr)
            return;  // a missing slot ends the node
        // The pending run is flushed first, so the page mark falls between the right characters.
        if (m_pageStarts.count({container, i}) != 0) {
            FlushRun(run, selection, context);
            MarkPageStart(container, i, selection);
        }
        if (!child->IsVisible()) {
            ++i;
            continue;
        }
        // A table sets afterTable again below in this same iteration, so only what follows a table
        // clears it.
        if (!IsLineBreak(child))
            afterTable = false;
        const EXPORT_NODE_CONTEXT nested{indent, context.maskText, context.breakAtLineEnd, context.noCharBorder};
        if (IsFloatingFrame(child)) {
            // Written where it stands, before the characters gathered so far.
            WriteWordNode(child, nested);
            labelType = 0;
            ++i;
            continue;
        }
        // Once set, masking lasts for the rest of this container's children.
        if (container->IsKind(EditKind::kCyukai) && !m_answersVisible)
            context.maskText = 1;
        // Non-characters flush first, so the run's text comes before them.
        if (!IsCharacter(child))
            FlushRun(run, selection, context);
        if (IsLineBreak(child)) {
            FlushRun(run, selection, context);
            // A cell's closing line break ends the cell, whose end is a paragraph's already: a
            // paragraph more would add an empty line to every row. A name field's cell keeps it
            // as the room its frame is drawn around, which a vertical paper of narrow line
            // spacing does not give it.
            const bool inNameField =
                container->FindAncestorOfType(EditKind::Code(EditKind::kKimeiran), 0) != nullptr;
            // The last child of the block in a row cell, or of a plain cell, gives no paragraph. A
            // name field's cell is handled this way only on narrow vertical papers.
            const bool closesCell = i == count - 1 && (container == m_blockInCell ||
                                                       (container->IsKind(EditKind::kCell) &&
                                                        (!inNameField || (m_narrowLines && m_vertical))));
            // On a paper of narrow line spacing, the paragraph a table ends with is the next line
            // already: one more would add an empty line below the table.
            const bool endsTableLine = m_narrowLines && afterTable;
            if (typesParagraphs && !closesCell && !endsTableLine)
                TypeParagraph(selection);
            // The next line's room is set before any of its text.
            if (typesParagraphs && !closesCell && i + 1 < count)
                SetLineRoom(container, i + 1, selection);
            afterTable = false;
            // The indent is applied after each break, so a question number's width takes effect
            // from the following line.
            IndentParagraph(selection, indent);
            labelType = 0;
            ++i;
            continue;
        }
        if (IsCharacter(child)) {
            const int type = child->Numbering().m_renbanType;
            if (run.format != nullptr) {
                // A character joins the run when its format matches and its label type is 0 or the
                // same as the run's; type 2 after 2 joins, type 3 after 2 flushes.
                if (run.format->SameFormat(child) && (type == 0 || type == labelType)) {
                    run.text += RunText(child, context);
                    labelType = type;
                    ++i;
                } else {
                    // The run ends; the character starts the next one.
                    FlushRun(run, selection, context);
                }
                // i is not advanced, so the same character is taken up again with the run empty.
                continue;
            }
            // A label is typed only where a new non-zero numbering type begins.
            if (type != 0 && type != labelType)
                TypeUnderlineLabel(selection, child);
            run.text = RunText(child, context);
            run.format = child;
            labelType = type;
            ++i;
            continue;
        }
        const EXPORT_NODE_CONTEXT same{indent, context.maskText, context.breakAtLineEnd, context.noCharBorder};
        if (IsFormulaNode(child)) {
            WriteFormula(container, i, selection, context, indent);
        } else if (IsQuestionNumberLabel(child)) {
            WriteQuestionNumber(child, selection, context, &indent);
        } else if (child->IsKind(EditKind::kHaiten)) {
            const auto* points = static_cast<const CEditHaiten*>(child);
            // A points label is typed only when p1 or p3 is positive.
            if (points->m_info.p1 > 0 || points->m_info.p3 > 0) {
                SetWordCharFormat(selection, child, context, 0);
                selection.TypeText(child->GetText().c_str());
            }
        } else if (child->IsKind(EditKind::kCyukai) || child->IsKind(EditKind::kKasen)) {
            WriteWordNode(child, same);
        } else if (child->IsKind(EditKind::kRuby)) {
            WriteWordRuby(static_cast<CEditRuby*>(child), same);
        } else if (child->IsKind(EditKind::kTable)) {
            WriteWordBox(static_cast<CEditTable*>(child), same);
            // afterTable is set only for a real Word table, not for a boxed one-line cell.
            afterTable = IsWrittenAsWordTable(static_cast<CEditTable*>(child));
        } else if (child->IsKind(EditKind::kKan)) {
            // Passage index 4 with next 8 consumes 3: i becomes 7, the last child of the passage,
            // and the ++i below reaches 8.
            const int consumed = WriteKanbun(container, i, selection, context, indent);
            i += consumed;
            child = container->GetEditChild(i);
        } else if (child->IsKind(EditKind::kGraphic)) {
            WritePicture(child, selection, context, indent);
        } else if (child->IsKind(EditKind::kObject)) {
            WriteObject(child, selection, context, indent);
        }
        // The label type after a non-character follows that child; a missing child resets it to 0.
        labelType = child != nullptr ? child->Numbering().m_renbanType : 0;
        ++i;
    }
    // The content closes with a line break, which types the last run; a run still pending here
    // is typed too, so that no character is dropped.
    FlushRun(run, selection, context);
}

void CWordDocumentWriter::WriteQuestionNumber(CEditNode* label, const CWordDispatch& selection,
                                              const EXPORT_NODE_CONTEXT& context, int* indent)
{
    const auto* number = static_cast<const CEditQuestionNumber*>(label);
    std::optional<FramedNumber> framed;
    // Style 2 numbers are framed for the whole function; the optional restores the border when it
    // returns.
    if (number->GetStyle() == 2)
        framed.emplace(label);
    CStringW text = label->GetText();
    // A leading full-width space is typed in the blank format, so it takes neither the frame nor
    // the black colour.
    if (!text.IsEmpty() && text.GetAt(0) == kFullWidthSpace) {
        SetBlankFormat(selection, context, m_vertical);
        selection.TypeText(u"\u3000");
        text.Delete(0, 1);
    }
    const bool minor = label->IsKind(EditKind::kMonno);
    bool trailingSpace = false;
    // Only Monno labels longer than one character have a trailing space split off.
    if (minor && text.GetLength() > 1 && text.GetAt(text.GetLength() - 1) == kFullWidthSpace) {
        text.Delete(text.GetLength() - 1, 1);
        trailingSpace = true;
    }
    SetWordCharFormat(selection, label, context, 1);
    selection.TypeText(text.c_str());
    if (trailingSpace) {
        SetBlankFormat(selection, context, m_vertical);
        selection.TypeText(u"\u3000");
    }
    // The number's paragraph starts at 0; m_numberLine keeps IndentParagraph from moving it until
    // the next paragraph.
    CWordDispatch(selection.GetParagraphFormat()).SetLeftIndent(0.0f);
    // The following lines are indented by the number's width, from the next line break on.
    *indent = label->m_width;
    m_numberLine = true;
}

void CWordDocumentWriter::PrepareClipboard() { m_clipboard.Take(); }

void CWordDocumentWriter::WritePicture(CEditNode* picture, const CWordDispatch& selection,
                                       const EXPORT_NODE_CONTEXT& context, int indent)
{
    SetBlankFormat(selection, context, m_vertical);
    WordStep([&] { IndentParagraph(selection, indent); });
    // A copy of the picture's DIB; it is freed right after the clipboard gets its bytes.
    HGLOBAL dib = CopyGlobalHandle(static_cast<CEditGraphic*>(picture)->GetDib());
    if (dib == nullptr)
        return;
    PrepareClipboard();
    bool copied = false;
    if (const void* bytes = GlobalLock(dib)) {
        // The clipboard gets the whole global block, as GlobalSize reports it.
        copied = SetClipboardDib(std::span<const BYTE>(static_cast<const BYTE*>(bytes), GlobalSize(dib)));
        GlobalUnlock(dib);
    }
    GlobalFree(dib);
    // A picture that cannot go to the clipboard is not pasted: Word would paste what was there.
    if (!copied)
        return;
    selection.Paste();
    WordStep([&] { SizeLastShape(picture); });
    WordStep([&] { SetBaseLineAlignment(selection); });
}

void CWordDocumentWriter::SizeLastShape(const CEditNode* node)
{
    CWordDispatch shapes(m_document.GetInlineShapes());
    // Inline shapes are counted from 1, so the count is the last shape, the one just pasted.
    CWordDispatch shape(shapes.InlineShapesItem(shapes.GetCount()));
    // A vertical paper keeps its pictures and objects turned with the page: the measured width
    // runs down the sheet, while Word's shape sizes are those of the upright picture.
    const int width = m_vertical ? node->m_height : node->m_width;
    const int height = m_vertical ? node->m_width : node->m_height;
    shape.SetShapeWidth(HmmToWordPoints(width));
    shape.SetShapeHeight(HmmToWordPoints(height));
}

void CWordDocumentWriter::WriteObject(CEditNode* object, const CWordDispatch& selection,
                                      const EXPORT_NODE_CONTEXT& context, int indent)
{
    SetBlankFormat(selection, context, m_vertical);
    WordStep([&] { IndentParagraph(selection, indent); });
    const COleClientItem* item = static_cast<CEditObject*>(object)->GetClientItem();
    // A blank item pastes nothing, but the paragraph is still centred on its baseline.
    if (!IsBlankItem(item)) {
        PrepareClipboard();
        if (item->CopyToClipboard()) {
            selection.Paste();
            // Placed as the paper prints it, which may differ from the object's own extent.
            WordStep([&] { SizeLastShape(object); });
        }
    }
    WordStep([&] { SetBaseLineAlignment(selection); });
}

void CWordDocumentWriter::WriteFormula(CEditNode* container, int index, const CWordDispatch& selection,
                                       const EXPORT_NODE_CONTEXT& context, int indent)
{
    WordStep([&] {
        SetBlankFormat(selection, context, m_vertical);
        IndentParagraph(selection, indent);
        CEditNode* formula = container->GetEditChild(index);
        const CEditBox* box = BoxOf(container, formula);
        if (box == nullptr)
            throw COleException(E_POINTER);  // no layout: the formula is left out
        // The fragment's width is the box's less the indent already applied.
        InsertFragment(container, {index}, box->m_width - indent, box->m_height, true, selection);
    });
}

int CWordDocumentWriter::WriteKanbun(CEditNode* container, int index, const CWordDispatch& selection,
                                     const EXPORT_NODE_CONTEXT& context, int indent)
{
    const KANBUN_PASSAGE passage = GatherKanbunPassage(container, index);
    WordStep([&] {
        SetBlankFormat(selection, context, m_vertical);
        IndentParagraph(selection, indent);
        const CEditBox* box = BoxOf(container, container->GetEditChild(index));
        if (box == nullptr)
            throw COleException(E_POINTER);  // no layout: the passage is left out
        InsertFragment(container, passage.indexes, box->m_width - indent, box->m_height, false, selection);
    });
    if (passage.returnDue)
        TypeParagraph(selection);
    // Returns only the children after index that the passage took.
    return passage.next - index - 1;
}

void CWordDocumentWriter::InsertFragment(CEditNode* container, const std::vector<int>& indexes, int width,
                                         int height, bool formula, const CWordDispatch& selection)
{
    // The temporary file lives until this function returns, after AddOLEObject has read it.
    const CExportTempFile file =
        WriteFragmentFile(container, indexes, width, height, formula, m_vertical, m_answersVisible, m_temp);
    VARIANT classType = VARIANT::String(formula ? kFormulaClass : kKanbunClass);
    VARIANT fileName = VARIANT::String(Utf8ToUtf16(file.Path()));
    VARIANT link = VARIANT::Bool(false);
    VARIANT icon = VARIANT::Bool(false);
    VARIANT missing[4] = {VARIANT::Missing(), VARIANT::Missing(), VARIANT::Missing(), VARIANT::Missing()};
    CWordDispatch shapes(selection.GetInlineShapes());
    // Inserted from the file by class name, not linked and not as an icon; the four further
    // arguments are left missing.
    CWordDispatch(shapes.AddOLEObject({&classType, &fileName, &link, &icon, &missing[0], &missing[1], &missing[2],
                                       &missing[3]}));
}

void ExportWordDocument(CEditPrint& root, CWordDispatch& document, XML_BUILD_CONTEXT&, const RENDER_OPTIONS& options,
                        IConvertProgress& progress)
{
    // The writer is destroyed when this function returns, which restores the clipboard.
    CWordDocumentWriter writer(root, document, options);
    writer.WriteWordDocument(progress);
}
