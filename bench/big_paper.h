// The big benchmark paper: the sample paper's questions (question numbers, points, answer fields
// with room, and the rubies, tables and formulas some of them hold) repeated until the paper has
// about the pages asked for, in either writing direction, written by the print-file writer, with
// the sentences of every question varied as a teacher's paper varies them, so that no cache of
// text already set decides its time. LibreOffice's side is a flat document of the same text. Needs
// QN_SAMPLE_PAPER.
#pragma once

#include "nodes/edit_char.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_print.h"
#include "nodes/edit_sentence.h"
#include "nodes/in_text_answer.h"
#include "nodes/kanbun_cell.h"
#include "nodes/page_furniture.h"
#include "nodes/picture_node.h"
#include "nodes/question_parts.h"
#include "printfile/print_reader.h"
#include "printfile/print_writer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>

#include <fontconfig/fontconfig.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace bigpaper {

// The sample paper's questions a horizontal page holds, about: its nine fill some three pages and
// a half.
inline constexpr double kSampleQuestionsPerPage = 2.5;

inline std::string ReadSample()
{
    std::ifstream in(QN_SAMPLE_PAPER, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every match of the pattern in text, in order.
inline std::vector<std::string> AllMatches(const std::string& text, const std::regex& pattern)
{
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    return found;
}

// Renumbers "dmon[k]" of one question's templates or references to dmon[number].
inline std::string Renumbered(const std::string& text, int number)
{
    static const std::regex question(R"(dmon\[\d+\])");
    return std::regex_replace(text, question, "dmon[" + std::to_string(number) + "]");
}

// The sample paper with its questions repeated to `questions`: the data elements, the templates
// and the flow's references of question k taken from sample question (k - 1) mod 9 + 1.
inline std::string RepeatedPaper(int questions, int vertical)
{
    const std::string sample = ReadSample();
    const std::regex dataPattern(R"(<dmon>[\s\S]*?</dmon>\n)");
    const std::regex templatePattern(R"(<xsl:template match="/print/dmon\[(\d+)\][\s\S]*?</xsl:template>\n?)");
    const std::regex referencePattern(R"(<xsl:apply-templates select="/print/dmon\[(\d+)\][^>]*/>\n?)");
    const std::vector<std::string> data = AllMatches(sample, dataPattern);
    const std::vector<std::string> templates = AllMatches(sample, templatePattern);
    const std::vector<std::string> references = AllMatches(sample, referencePattern);
    const int sampleQuestions = static_cast<int>(data.size());

    auto ofQuestion = [](const std::vector<std::string>& items, int k) {
        std::string joined;
        const std::string key = "dmon[" + std::to_string(k) + "]";
        for (const std::string& item : items)
            if (item.find(key) != std::string::npos)
                joined += item;
        return joined;
    };
    std::string allData, allTemplates, allReferences;
    for (int q = 1; q <= questions; ++q) {
        const int from = (q - 1) % sampleQuestions + 1;
        allData += data[static_cast<size_t>(from - 1)];
        allTemplates += Renumbered(ofQuestion(templates, from), q);
        allReferences += Renumbered(ofQuestion(references, from), q);
    }

    // Cut the sample's own question material out and put the repeated material in its places.
    std::string paper = sample;
    auto replaceAll = [&paper](const std::vector<std::string>& items, const std::string& with) {
        size_t first = std::string::npos;
        for (const std::string& item : items) {
            const size_t at = paper.find(item);
            if (at == std::string::npos)
                continue;
            paper.erase(at, item.size());
            first = std::min(first, at);
        }
        paper.insert(first, with);
    };
    replaceAll(data, allData);
    replaceAll(templates, allTemplates);
    replaceAll(references, allReferences);
    if (vertical) {
        paper = std::regex_replace(paper, std::regex("font-family=\"ＭＳ"), "font-family=\"@ＭＳ");
        paper = std::regex_replace(paper, std::regex("<fo:simple-page-master "),
                                   "<fo:simple-page-master writing-mode=\"tb-rl\" ");
    }
    return paper;
}

inline std::u16string Utf8ToUtf16Text(const std::string& text)
{
    const QString converted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return std::u16string(reinterpret_cast<const char16_t*>(converted.utf16()), static_cast<size_t>(converted.size()));
}

// --- the sentences varied

// A deterministic stream of choices, the same for the same seed on every machine.
class Choices {
public:
    explicit Choices(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
    size_t Next(size_t count)
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return static_cast<size_t>((m_state * 0x2545F4914F6CDD1Dull) >> 33) % count;
    }

private:
    uint64_t m_state;
};

// A question text of exactly `length` characters: sentences of a biology test, each a pattern
// with the topics of the paper put in, chosen by the stream and cut at the length.
inline QString VariedSentences(int length, Choices& choices)
{
    static const char16_t* const kTopics[] = {
        u"細胞", u"光合成", u"呼吸", u"遺伝", u"酵素", u"恒常性", u"免疫", u"生態系", u"進化", u"葉緑体",
        u"ミトコンドリア", u"血液", u"心臓", u"神経", u"ホルモン", u"種子", u"根毛", u"気孔", u"消化", u"肝臓",
        u"腎臓", u"食物連鎖", u"分解者", u"染色体", u"体細胞分裂", u"微生物", u"デンプン", u"タンパク質",
        u"抗体", u"赤血球", u"形質", u"受精", u"蒸散", u"花粉管", u"土壌動物", u"外来生物"};
    static const char16_t* const kPatterns[] = {
        u"%1について、次の問いに答えよ。", u"%1のはたらきを簡潔に説明せよ。", u"%1と%2の違いを二つ挙げよ。",
        u"下線部の%1について、その名称を答えよ。", u"実験の結果から、%1が%2に与える影響を考察せよ。",
        u"図は%1のようすを模式的に示したものである。", u"%1の量を測定したところ、表のような結果が得られた。",
        u"この結果から考えられることを、「%2」という語を用いて述べよ。", u"ただし、句読点も一字と数える。",
        u"次のア～エから適切なものを一つ選び、記号で答えよ。", u"%1が起こる場所として最も適当なものを答えよ。",
        u"%1に関係の深い語句を一つ答えよ。", u"観察の結果を表にまとめ、その理由を説明せよ。",
        u"%1を顕微鏡で観察したときに見られる特徴を書け。", u"温度を変えて%1の変化を調べた。",
        u"%1は%2と密接に関わっている。", u"対照実験を行う理由を、%1に着目して説明せよ。",
        u"%1の数が増えると、%2はどのように変化するか。", u"三十字以内で答えよ。",
        u"%1のしくみを、%2と比較しながら述べよ。"};
    constexpr size_t kTopicCount = sizeof kTopics / sizeof kTopics[0];
    constexpr size_t kPatternCount = sizeof kPatterns / sizeof kPatterns[0];
    QString text;
    while (text.size() < length) {
        QString sentence = QString::fromUtf16(kPatterns[choices.Next(kPatternCount)]);
        sentence.replace(QStringLiteral("%1"), QString::fromUtf16(kTopics[choices.Next(kTopicCount)]));
        sentence.replace(QStringLiteral("%2"), QString::fromUtf16(kTopics[choices.Next(kTopicCount)]));
        text += sentence;
    }
    return text.left(length);
}

// The paper with the sentences of its questions varied: every text run of a question's data (its
// text, answers and explanations) as long as a sentence gets varied sentences of its own length,
// seeded by the question's place, while the ruby readings, table cells and short answers stay the
// sample's. The structure and the character count stay those of the repeated paper.
inline std::string VariedPaper(int questions, int vertical)
{
    constexpr int kShortestSentence = 12;
    const QString paper = QString::fromStdString(RepeatedPaper(questions, vertical));
    static const QRegularExpression run(QStringLiteral("<sp>([^<&]+)</sp>"));
    QString varied;
    qsizetype copied = 0;
    uint64_t question = 0;
    for (qsizetype start = paper.indexOf(u"<dmon>"); start >= 0; start = paper.indexOf(u"<dmon>", start)) {
        const qsizetype end = paper.indexOf(u"</dmon>", start);
        if (end < 0)
            break;
        Choices choices(++question);
        varied += paper.mid(copied, start - copied);
        qsizetype at = start;
        for (QRegularExpressionMatchIterator it = run.globalMatch(paper.mid(start, end - start)); it.hasNext();) {
            const QRegularExpressionMatch found = it.next();
            const qsizetype textStart = start + found.capturedStart(1);
            varied += paper.mid(at, textStart - at);
            varied += found.capturedLength(1) >= kShortestSentence
                          ? VariedSentences(static_cast<int>(found.capturedLength(1)), choices)
                          : found.captured(1);
            at = textStart + found.capturedLength(1);
        }
        copied = at;
        start = end;
    }
    varied += paper.mid(copied);
    return varied.toStdString();
}

// --- the paper's text for LibreOffice's side

// The characters of the node and of every node below it, line breaks left out.
inline void AppendCharacters(CEditNode* node, std::u16string* line)
{
    if (node->IsKind(EditKind::kChar) && !IsLineBreak(node))
        line->append(node->GetText().View());
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (CEditNode* child = node->GetEditChild(i))
            AppendCharacters(child, line);
}

// The text of the paper's question parts, one paragraph per line of a part: the questions' long
// lines, the short lines of their answers and the empty lines of their answer fields.
inline std::vector<std::u16string> PaperParagraphs(CEditPrint* root)
{
    std::vector<std::u16string> paragraphs;
    for (int block = 0; block < root->GetChildCount(); ++block) {
        CEditSentence* part = AsQuestionPart(root->GetEditChild(block));
        if (part == nullptr)
            continue;
        std::u16string line;
        for (int i = 0; i < part->GetChildCount(); ++i) {
            CEditNode* child = part->GetEditChild(i);
            if (child == nullptr)
                continue;
            if (IsLineBreak(child)) {
                paragraphs.push_back(std::move(line));
                line.clear();
            } else {
                AppendCharacters(child, &line);
            }
        }
        if (!line.empty())
            paragraphs.push_back(std::move(line));
    }
    return paragraphs;
}

inline void WriteParagraphs(const std::vector<std::u16string>& paragraphs, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    for (const std::u16string& paragraph : paragraphs)
        out << QString::fromStdU16String(paragraph).toStdString() << '\n';
}

inline std::vector<std::u16string> ReadParagraphs(const std::string& path)
{
    std::vector<std::u16string> paragraphs;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        paragraphs.push_back(QString::fromStdString(line).toStdU16String());
    return paragraphs;
}

// The paper written by the print-file writer at path, and its text, one paragraph a line, at
// textPath unless that is empty; false when it cannot be made.
inline bool WriteBenchPaper(int pages, int vertical, const std::string& path, const std::string& textPath = {})
{
    const int questions = std::max(1, static_cast<int>(pages * kSampleQuestionsPerPage));
    CEditPrint root;
    if (!LoadXmlString(&root, Utf8ToUtf16Text(VariedPaper(questions, vertical))))
        return false;
    if (!textPath.empty())
        WriteParagraphs(PaperParagraphs(&root), textPath);
    return SavePrintFile(&root, path);
}

// The paper written by a child process, so that making it leaves nothing in this process's heap
// and peak: the job then starts as the program does when it opens a file.
inline bool WriteBenchPaperApart(int pages, int vertical, const std::string& path, const std::string& textPath = {})
{
    const pid_t child = fork();
    if (child < 0)
        return WriteBenchPaper(pages, vertical, path, textPath);
    if (child == 0)
        _exit(WriteBenchPaper(pages, vertical, path, textPath) ? 0 : 1);
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// --- LibreOffice's side: a flat document of the same characters on as many pages

// The family fontconfig draws the paper's Mincho face ("ＭＳ 明朝") with, once the programs' alias
// rules are loaded: the face LibreOffice is given, so that it sets the text as the paper does.
inline std::string InstalledMinchoFamily()
{
    std::string family = "IPAMincho";
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("ＭＳ 明朝"));
    if (pattern == nullptr)
        return family;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name != nullptr)
            family = reinterpret_cast<const char*>(name);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return family;
}

// A flat OpenDocument text (one XML file, as LibreOffice reads it without unpacking) of the
// paper's text, a paragraph for each line of its question parts, in the paper's face, size, page
// and margins, with its lines across or down the page. The paper's pages hold numbers, tables and
// formulas beside their text, so the line pitch is the one at which the document's lines fill
// `pages` pages, and LibreOffice lays out and prints as many as the paper.
inline std::string FlatOfficeDocument(const std::vector<std::u16string>& paragraphs, int pages, int vertical)
{
    // In 1/100 mm: A4 and the sample paper's margins, and the em of 10.5 pt.
    constexpr int kPageWidth = 21000, kPageHeight = 29700;
    constexpr int kMarginTop = 2000, kMarginBottom = 2500, kMarginLeft = 1500, kMarginRight = 1000;
    constexpr int kEm = 370;
    const int across = kPageWidth - kMarginLeft - kMarginRight;
    const int down = kPageHeight - kMarginTop - kMarginBottom;
    const int lineLength = vertical ? down : across;
    const int blockDepth = vertical ? across : down;
    const int charactersPerLine = lineLength / kEm;
    long long lines = 0;
    for (const std::u16string& paragraph : paragraphs)
        lines += std::max<long long>(1, (static_cast<long long>(paragraph.size()) + charactersPerLine - 1) / charactersPerLine);
    const long long paperPages = std::max(1, pages);
    const int linesPerPage = static_cast<int>(std::max<long long>(1, (lines + paperPages / 2) / paperPages));
    const int pitch = std::max(kEm, blockDepth / linesPerPage);

    std::string body;
    for (const std::u16string& paragraph : paragraphs)
        body += "<text:p text:style-name=\"P\">" + QString::fromStdU16String(paragraph).toHtmlEscaped().toStdString() +
                "</text:p>\n";
    auto mm = [](int hundredths) {
        const int fraction = hundredths % 100;
        return std::to_string(hundredths / 100) + (fraction < 10 ? ".0" : ".") + std::to_string(fraction) + "mm";
    };
    const std::string mode = vertical ? "tb-rl" : "lr-tb";
    const std::string face = "<style:font-face style:name=\"M\" svg:font-family=\"&apos;" + InstalledMinchoFamily() +
                             "&apos;\" style:font-family-generic=\"roman\" style:font-pitch=\"fixed\"/>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
           "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
           "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">\n"
           "<office:font-face-decls>" + face + "</office:font-face-decls>\n"
           "<office:automatic-styles><style:page-layout style:name=\"L\"><style:page-layout-properties "
           "fo:page-width=\"" + mm(kPageWidth) + "\" fo:page-height=\"" + mm(kPageHeight) + "\" fo:margin-top=\"" +
           mm(kMarginTop) + "\" fo:margin-bottom=\"" + mm(kMarginBottom) + "\" fo:margin-left=\"" + mm(kMarginLeft) +
           "\" fo:margin-right=\"" + mm(kMarginRight) + "\" style:writing-mode=\"" + mode +
           "\"/></style:page-layout><style:style style:name=\"P\" style:family=\"paragraph\">"
           "<style:paragraph-properties fo:line-height=\"" + mm(pitch) + "\" fo:orphans=\"0\" fo:widows=\"0\"/>"
           "<style:text-properties style:font-name-asian=\"M\" style:font-size-asian=\"10.5pt\" "
           "style:font-name=\"M\" fo:font-size=\"10.5pt\"/></style:style></office:automatic-styles>\n"
           "<office:master-styles><style:master-page style:name=\"Standard\" style:page-layout-name=\"L\"/>"
           "</office:master-styles>\n<office:body><office:text>\n" + body +
           "</office:text></office:body></office:document>\n";
}

// The page count pdfinfo gives for a PDF file; 0 when it cannot tell.
inline int PdfPages(const QString& pdf)
{
    const QString pdfInfo = QStandardPaths::findExecutable("pdfinfo");
    if (pdfInfo.isEmpty())
        return 0;
    QProcess info;
    info.start(pdfInfo, {pdf});
    if (!info.waitForFinished(60000))
        return 0;
    const QRegularExpressionMatch found =
        QRegularExpression(R"(Pages:\s+(\d+))").match(QString::fromUtf8(info.readAllStandardOutput()));
    return found.hasMatch() ? found.captured(1).toInt() : 0;
}

// --- the node kinds the sample's questions lack

// Puts into the first line of every question text what the sample's questions do not hold: an
// in-text answer, a kanbun cell and a picture (a placeholder frame of 15 × 10 mm), so that the
// paper has every kind of node a real paper has.
inline void AddEveryNodeKind(CEditPrint* root)
{
    for (int block = 0; block < root->GetChildCount(); ++block) {
        auto* part = dynamic_cast<CEditSentence*>(root->GetEditChild(block));
        if (part == nullptr || part->m_partKind != PART_QUESTION || part->GetChildCount() < 8)
            continue;
        auto answer = std::make_unique<CEditCyukai>();
        for (char16_t ch : std::u16string_view(u"解答"))
            answer->AppendChild(new CEditChar(ch, root->m_vertical));
        answer->AddLineBreak(root->m_vertical);
        auto kanbun = std::make_unique<CEditKan>();
        kanbun->BuildFromText(CStringW(u"学"), 0, nullptr);
        auto picture = std::make_unique<CEditGraphic>();
        picture->MakePlaceholder("picture.png", 1500, 1000);
        for (CEditNode* node : {static_cast<CEditNode*>(picture.get()), static_cast<CEditNode*>(kanbun.get()),
                                static_cast<CEditNode*>(answer.get())}) {
            if (part->InsertChildAt(4, node) < 0)
                return;
        }
        picture.release();
        kanbun.release();
        answer.release();
    }
}

// --- name fields

// Name fields of the default table ticked on the paper's first pages, as a teacher ticks them for
// the pupils' sheets, or taken off again.
inline constexpr int kNameFieldPages = 4;

inline void TickNameFields(CEditPrint* root, bool ticked)
{
    root->GetNameFieldLayer()->DeleteAllChildren();
    for (int page = 1; page <= kNameFieldPages; ++page) {
        root->SetPageFlagged(page, ticked);
        if (!ticked)
            continue;
        auto* field = new CEditKimeiran();
        field->BuildDefaultTable(root->m_vertical);
        root->GetNameFieldLayer()->AppendChild(field);
    }
    root->SetDirtyAll(1);
}

// --- places for the caret in a paper read from the print file

enum class Place { kStart, kMiddle, kEnd, kFormula, kTableCell, kNameField, kEmptyNameFieldCell };

inline const char* PlaceName(Place place)
{
    switch (place) {
    case Place::kStart: return "start";
    case Place::kMiddle: return "middle";
    case Place::kEnd: return "end";
    case Place::kFormula: return "formula";
    case Place::kTableCell: return "table_cell";
    case Place::kNameField: return "name_field";
    case Place::kEmptyNameFieldCell: return "empty_name_field_cell";
    }
    return "";
}

// The first node below `node`, depth first, that the test accepts.
inline CEditNode* FindBelow(CEditNode* node, const std::function<bool(CEditNode*)>& accepts)
{
    for (int i = 0; i < node->GetChildCount(); ++i) {
        CEditNode* child = node->GetEditChild(i);
        if (child == nullptr)
            continue;
        if (accepts(child))
            return child;
        if (CEditNode* found = FindBelow(child, accepts))
            return found;
    }
    return nullptr;
}

// A character of a question part's own text that starts a line: the one after its part's first
// line break that another character follows.
inline bool StartsTextLine(CEditNode* node)
{
    CEditNode* part = node->GetEditParent();
    if (part == nullptr || !part->IsKind(EditKind::kSentence) || !node->IsKind(EditKind::kChar))
        return false;
    const int index = node->GetIndexInParent();
    return index > 0 && IsLineBreak(part->GetEditChild(index - 1)) && index + 1 < part->GetChildCount() &&
           part->GetEditChild(index + 1)->IsKind(EditKind::kChar);
}

// Where the caret goes: a line start of a question part's text near the place in the paper, a
// character inside the formula or the table cell of the question in the middle, or one in the
// first cell of the first page's name field, or the line break of its first empty cell.
inline CEditNode* CaretPlace(CEditPrint* root, Place place)
{
    if (place == Place::kNameField || place == Place::kEmptyNameFieldCell) {
        CEditNode* field = root->GetNameFieldLayer()->GetEditChild(0);
        if (field == nullptr)
            return nullptr;
        if (place == Place::kEmptyNameFieldCell)
            return FindBelow(field, [](CEditNode* node) {
                return IsLineBreak(node) && node->GetEditParent()->IsKind(EditKind::kCell) &&
                       node->GetEditParent()->GetChildCount() == 1;
            });
        return FindBelow(field, [](CEditNode* node) {
            return node->IsKind(EditKind::kChar) && node->GetEditParent()->IsKind(EditKind::kCell);
        });
    }
    std::function<bool(CEditNode*)> accepts = StartsTextLine;
    double fraction = 0.5;
    if (place == Place::kStart)
        fraction = 0.0;
    else if (place == Place::kEnd)
        fraction = 0.97;
    else if (place == Place::kFormula)
        accepts = [](CEditNode* node) {
            return node->IsKind(EditKind::kMathChar) && node->GetEditParent()->IsKind(EditKind::kMath);
        };
    else if (place == Place::kTableCell)
        accepts = [](CEditNode* node) {
            return node->IsKind(EditKind::kChar) && node->GetEditParent()->IsKind(EditKind::kCell);
        };
    // The first such node at or after the block at the fraction, else the last before it.
    const int count = root->GetChildCount();
    const int from = std::min(count - 1, static_cast<int>(count * fraction));
    for (int block = from; block < count; ++block) {
        if (CEditNode* found = FindBelow(root->GetEditChild(block), accepts))
            return found;
    }
    for (int block = from - 1; block >= 0; --block) {
        if (CEditNode* found = FindBelow(root->GetEditChild(block), accepts))
            return found;
    }
    return nullptr;
}

// Empties every cell of the first page's name field but for its last line break, as a teacher who
// deleted its text leaves it.
inline void EmptyFirstNameField(CEditPrint* root)
{
    CEditNode* field = root->GetNameFieldLayer()->GetEditChild(0);
    if (field == nullptr)
        return;
    FindBelow(field, [](CEditNode* node) {
        if (!node->IsKind(EditKind::kCell))
            return false;
        while (node->GetChildCount() > 1)
            node->DeleteChildAt(0);
        // Measured again, the field takes the emptied cells' size before the keys.
        node->MarkDirty();
        return false;
    });
}

// The first node of the line after the one the node starts: past the next line break of its part
// (null when none follows).
inline CEditNode* NextLineStart(CEditNode* node)
{
    CEditNode* part = node->GetEditParent();
    for (int i = node->GetIndexInParent(); i + 1 < part->GetChildCount(); ++i) {
        if (IsLineBreak(part->GetEditChild(i)))
            return part->GetEditChild(i + 1);
    }
    return nullptr;
}

}  // namespace bigpaper
