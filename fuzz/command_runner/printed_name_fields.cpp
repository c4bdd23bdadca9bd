/*
 * Gathers the letters each page's name field shows from the edit tree, reads a printed PDF back as
 * text per page, and compares the two by counting each UTF-16 unit. NameFieldLetters walks the
 * name field layer and, through FieldLetters and CollectLetters, keeps only characters laid out
 * inside their page's vertical band. PdfPageTexts splits pdftotext's output into pages.
 * MissingNameFieldLetters then checks counts, not order, so the line breaks and spacing of the
 * printed text do not matter. Pages are numbered from 1 on both sides.
 */
#include "fuzz/command_runner/printed_name_fields.h"

#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"
#include "nodes/edit_print.h"
#include "nodes/first_line_layout.h"
#include "nodes/render_options.h"
#include "platform/utf8.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <map>

namespace {

// Blank means every unit up to U+0020 (controls and the ASCII space), the ideographic space and
// the no-break space; none of them count as letters.
bool IsBlank(char16_t unit) { return unit <= u' ' || unit == u'\u3000' || unit == u'\u00A0'; }

// Searches depth first: a char node ends the descent, and any other shown, placed node is searched
// for chars below it, so letters are appended in tree order.
void CollectLetters(const CEditNode& node, int64_t pageTop, int64_t pageBottom, const RENDER_OPTIONS& options,
                    std::u16string& letters)
{
    for (int i = 0; i < node.GetChildCount(); ++i) {
        const CEditNode* child = node.GetEditChild(i);
        if (child == nullptr || !child->IsVisible() || IsLeftOutOfLayout(child) || !child->IsPlacedSinceChange())
            continue;
        if (child->HasKindFlags(EditKind::kFormula) || child->HasKindFlags(EditKind::kKanbun))
            continue;
        if (child->HasKindFlags(EditKind::kInTextAnswer) && !options.inTextAnswers)
            continue;
        if (child->GetKind() == EditKind::kChar) {
            const RECT& r = child->m_rcLayout;
            // A char even partly outside the band is skipped: with pageTop 1040 and pageBottom
            // 2040, a char whose top is 1030 is left out.
            if (r.top < pageTop || r.bottom > pageBottom)
                continue;
            for (char16_t unit : child->GetText().View())
                if (!IsBlank(unit) && (unit < 0xD800 || unit > 0xDFFF))
                    letters += unit;
            continue;
        }
        CollectLetters(*child, pageTop, pageBottom, options, letters);
    }
}

// The letters of the field drawn within its page.
std::u16string FieldLetters(const CEditPrint& root, const CEditNode& field, const RENDER_OPTIONS& options)
{
    // Page p starts below p-1 page heights and p gaps; with height 1000 and gap 20, page 2 spans
    // 1040 to 2040.
    const int64_t top = static_cast<int64_t>(field.m_page - 1) * root.m_geometry.height +
                        static_cast<int64_t>(field.m_page) * root.m_pageGapDown;
    std::u16string letters;
    CollectLetters(field, top, top + root.m_geometry.height, options, letters);
    return letters;
}

std::map<char16_t, int> Counted(const std::u16string& text)
{
    std::map<char16_t, int> counts;
    for (char16_t unit : text)
        ++counts[unit];
    return counts;
}

}  // namespace

std::map<int, std::u16string> NameFieldLetters(CEditPrint& root, const CEditNode* edited, const RENDER_OPTIONS& options)
{
    std::map<int, std::u16string> letters;
    const CEditNode* layer = root.GetNameFieldLayer();
    // An edited field counts only while it is visible and placed since its last change.
    const bool editedShown = edited != nullptr && edited->IsVisible() && edited->IsPlacedSinceChange();
    const std::u16string editedLetters = editedShown ? FieldLetters(root, *edited, options) : std::u16string();
    for (int i = 0; i < layer->GetChildCount(); ++i) {
        const CEditNode* field = layer->GetEditChild(i);
        if (field == nullptr || !field->IsVisible() || !field->IsPlacedSinceChange())
            continue;
        // Keyed by page, so a later shown field on the same page replaces an earlier one's
        // letters.
        letters[field->m_page] = editedShown ? editedLetters : FieldLetters(root, *field, options);
    }
    return letters;
}

std::optional<std::vector<std::u16string>> PdfPageTexts(const std::string& pdf)
{
    QProcess tool;
    tool.start("pdftotext", QStringList{"-raw", "-enc", "UTF-8", QString::fromStdString(pdf), "-"});
    // Waits at most 60 seconds; a timeout, a crash or a nonzero exit code all give nullopt.
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    // pdftotext ends every page with a form feed.
    const QStringList pages = QString::fromUtf8(tool.readAllStandardOutput()).split(QChar(u'\f'));
    std::vector<std::u16string> texts;
    for (const QString& page : pages)
        texts.push_back(page.toStdU16String());
    // Drops the text after the last form feed when it holds only white space, so a final form feed
    // adds no page.
    if (!texts.empty() && texts.back().find_first_not_of(u" \t\r\n") == std::u16string::npos)
        texts.pop_back();
    return texts;
}

std::string MissingNameFieldLetters(const std::map<int, std::u16string>& letters, const std::vector<std::u16string>& pages)
{
    for (const auto& [page, expected] : letters) {
        // A page outside the printed range fails only when it expects letters.
        if (page < 1 || static_cast<size_t>(page) > pages.size()) {
            if (!expected.empty())
                return "page " + std::to_string(page) + " was not printed (" + std::to_string(pages.size()) + " pages)";
            continue;
        }
        // Reading printed[unit] adds a zero count for absent units. For example, expected "aab"
        // against printed "ab" leaves "a" missing.
        std::map<char16_t, int> printed = Counted(pages[static_cast<size_t>(page) - 1]);
        std::u16string missing;
        for (const auto& [unit, count] : Counted(expected)) {
            if (printed[unit] < count)
                missing.append(static_cast<size_t>(count - printed[unit]), unit);
        }
        // The map is ordered by page, so the lowest page that lacks a letter is reported.
        if (!missing.empty())
            return "page " + std::to_string(page) + " lacks \"" + Utf16ToUtf8(missing) + "\" of its name field \"" +
                   Utf16ToUtf8(expected) + "\"";
    }
    return {};
}
