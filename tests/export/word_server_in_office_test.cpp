// The .docx of our Word server as an office program reads it: LibreOffice converts it to PDF
// headless and pdftotext finds its text, the ruby's base and reading, the table's cells and the
// text after a page break, and in two columns each page on its sheet where the page before fills
// the first column to its foot. Then every paper of the repository, in its own direction and turned to
// the other, with name fields on some pages or all, the samples at line spacings from none to wide
// (some of them also read without the faces they name, or with their text in ＭＳ Ｐ明朝), papers of
// pictures, formulas and rubies at a narrow one, papers of two and three columns in either
// direction (the samples also with their tables moved to the ends of their questions, so that pages
// end in a table), vertical papers on landscape sheets, the pupils' separate answer sheets and an
// answer key, is read as the problem editor reads it, exported, and LibreOffice's PDF of it is set
// beside the PDF the paper prints to: as many sheets as pages (a paper of three columns, set in
// two, beginning a sheet at each page), each sheet beginning as its page does (with the name field
// where one was ticked) and holding its page's letters and the name field's score cell, the text in
// reading order, the lines of a vertical sheet apart (no letter on the next line's, and none
// touching it where the paper sets room between lines), the pictures' shapes and the painted
// pictures, formulas and rubies whole. Skipped where LibreOffice or poppler's tools are missing.
#include "export/word_server/word_server.h"

#include "base/length_units.h"
#include "export/automation_wrappers.h"
#include "export/convert_progress.h"
#include "export/word_writer.h"
#include "math/formula_family.h"
#include "math/problem_editor_start.h"
#include "nodes/display_map.h"
#include "nodes/edit_box.h"
#include "nodes/edit_container.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_print.h"
#include "nodes/node_archive.h"
#include "nodes/page_furniture.h"
#include "nodes/pagination.h"
#include "nodes/question_parts.h"
#include "platform/clipboard.h"
#include "platform/fonts.h"
#include "platform/gdi_qt.h"
#include "platform/packed_dib.h"
#include "platform/printer.h"
#include "platform/utf8.h"
#include "printfile/print_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSizeF>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

using Object = CWordDispatch;

QString Program(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

QString Run(const QString& program, const QStringList& arguments, int timeout = 60000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeout))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// LibreOffice as a reader that has the faces the documents name: the program's own font aliases
// (ＭＳ 明朝 set in IPAMincho, and so on) added to the system's font configuration, as Word has
// the faces themselves. Without them (fallbackFaces) LibreOffice sets every face in whatever font
// holds the characters, of other widths and heights than any paper was laid out with, as a reader
// without the faces does.
QProcessEnvironment OfficeEnvironment(const QString& folder, bool fallbackFaces = false)
{
    QByteArray include;
    if (!fallbackFaces) {
        QFile aliases(folder + "/aliases.conf");
        if (aliases.open(QIODevice::WriteOnly))
            aliases.write(FontAliasRules());
        aliases.close();
        include = "  <include>" + aliases.fileName().toUtf8() + "</include>\n";
    }
    QFile config(folder + (fallbackFaces ? "/fallback-fonts.conf" : "/fonts.conf"));
    if (config.open(QIODevice::WriteOnly))
        config.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                     "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n" +
                     include + "</fontconfig>\n");
    config.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("FONTCONFIG_FILE", config.fileName());
    return environment;
}

// Converts the documents to PDF in one LibreOffice run (its start is the slow part), with a
// profile of its own, so that parallel runs do not wait for each other's lock.
bool ConvertToPdf(const QString& office, const QString& folder, const QStringList& documents)
{
    QProcess convert;
    convert.setProcessEnvironment(OfficeEnvironment(folder));
    convert.start(office, QStringList{"-env:UserInstallation=file://" + folder + "/profile", "--headless",
                                      "--convert-to", "pdf", "--outdir", folder} + documents);
    return convert.waitForFinished(600000) && convert.exitStatus() == QProcess::NormalExit;
}

// Converts many documents in a few LibreOffice runs side by side, each with its own profile: a
// run's start is slow, and one run converts its documents one after the other. The documents to
// be read without the faces they name go to one run more, of the fallback font configuration.
bool ConvertInParallel(const QString& office, const QString& folder, const QStringList& documents, int runs,
                       const QStringList& fallbackDocuments = {})
{
    std::vector<std::unique_ptr<QProcess>> processes;
    const auto start = [&](const QStringList& batch, const QString& profile, bool fallbackFaces) {
        if (batch.isEmpty())
            return;
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(OfficeEnvironment(folder, fallbackFaces));
        process->start(office, QStringList{"-env:UserInstallation=file://" + folder + "/" + profile, "--headless",
                                           "--convert-to", "pdf", "--outdir", folder} +
                                   batch);
        processes.push_back(std::move(process));
    };
    for (int run = 0; run < runs; ++run) {
        QStringList batch;
        for (qsizetype i = run; i < documents.size(); i += runs)
            batch << documents[i];
        start(batch, "profile" + QString::number(run), false);
    }
    start(fallbackDocuments, "profile-fallback", true);
    bool converted = true;
    for (auto& process : processes)
        converted = process->waitForFinished(600000) && process->exitStatus() == QProcess::NormalExit && converted;
    if (!converted)
        return false;
    // A batched run now and then leaves one document without its PDF: such documents are converted
    // once more, each in the run of its own font configuration.
    const auto missing = [&](const QStringList& batch) {
        QStringList left;
        for (const QString& document : batch)
            if (!QFileInfo::exists(folder + "/" + QFileInfo(document).completeBaseName() + ".pdf"))
                left << document;
        return left;
    };
    processes.clear();
    start(missing(documents), "profile-again", false);
    start(missing(fallbackDocuments), "profile-fallback", true);
    for (auto& process : processes)
        converted = process->waitForFinished(600000) && process->exitStatus() == QProcess::NormalExit && converted;
    return converted;
}

// The text of the document as LibreOffice prints it, or empty when the conversion fails.
std::string PrintedText(const QString& office, const QString& pdfToText, const QTemporaryDir& folder,
                        const QString& docx)
{
    if (!ConvertToPdf(office, folder.path(), {docx}))
        return std::string();
    return Run(pdfToText, {"-enc", "UTF-8", folder.filePath("paper.pdf"), "-"}).toStdString();
}

std::vector<BYTE> GreyDib(int width, int height)
{
    const int stride = (width * 3 + 3) & ~3;
    std::vector<BYTE> dib(40 + static_cast<size_t>(stride) * height, 0x80);
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    std::memcpy(dib.data(), &header, sizeof header);
    return dib;
}

// A new document of the server's application.
Object AddDocument(const Object& app)
{
    Object documents(app.GetDocuments());
    VARIANT templateName = VARIANT::Missing();
    VARIANT newTemplate = VARIANT::Missing();
    return Object(documents.AddDocument(&templateName, &newTemplate));
}

void SaveDocument(const Object& document, const QString& path)
{
    VARIANT name = VARIANT::String(path.toStdU16String());
    VARIANT missing[10];
    for (VARIANT& argument : missing)
        argument = VARIANT::Missing();
    document.SaveAs({&name, &missing[0], &missing[1], &missing[2], &missing[3], &missing[4], &missing[5], &missing[6],
                     &missing[7], &missing[8], &missing[9]});
}

}  // namespace

TEST(WordServerInOffice, LibreOfficePrintsTheTextRubyTableAndPages)
{
    const QString office = Program({"soffice", "libreoffice"});
    const QString pdfToText = Program({"pdftotext"});
    if (office.isEmpty() || pdfToText.isEmpty())
        GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
    QTemporaryDir folder;

    Object app(NewWordServer());
    Object document = AddDocument(app);
    Object selection(Object(Object(document.GetActiveWindow()).GetActivePane()).GetSelection());
    Object font(selection.GetFont());
    font.SetName("\x82\x6c\x82\x72 \x96\xbe\x92\xa9");
    font.SetSize(10.5f);
    selection.TypeText(u"細胞の構造について答えよ。");
    selection.TypeText(u"漢字");
    VARIANT unit = VARIANT::Long(1);
    VARIANT back = VARIANT::Long(-2);
    selection.MoveStart(&unit, &back);
    Object(selection.GetRange()).PhoneticGuide(u"かんじ", 2, 0, 5, "\x82\x6c\x82\x72 \x96\xbe\x92\xa9");
    VARIANT two = VARIANT::Long(2);
    selection.Move(&unit, &two);
    selection.TypeText(u"を読め。");
    ASSERT_TRUE(SetClipboardDib(GreyDib(8, 8)));
    selection.Paste();
    selection.TypeParagraph();
    Object table(Object(document.GetTables()).AddTable(selection.GetRange(), 2, 2));
    Object(Object(table.Cell(1, 1)).GetRange()).Select();
    selection.TypeText(u"条件");
    Object(Object(table.Cell(2, 2)).GetRange()).Select();
    selection.TypeText(u"結果");
    VARIANT extend = VARIANT::Long(0);
    selection.MoveRight(&unit, &two, &extend);
    VARIANT pageBreak = VARIANT::Long(7);
    selection.InsertBreak(&pageBreak);
    selection.TypeText(u"次のページ");
    const QString docx = folder.filePath("paper.docx");
    SaveDocument(document, docx);

    const std::string text = PrintedText(office, pdfToText, folder, docx);
    ASSERT_FALSE(text.empty()) << "LibreOffice did not convert the document";
    for (const char* part : {"細胞の構造について答えよ。", "漢字", "かんじ", "を読め。", "条件", "結果", "次のページ"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
    // The page break starts a second page: pdftotext separates pages with a form feed.
    EXPECT_NE(text.find('\f'), text.rfind('\f')) << text;
}

// --- the papers of the repository, exported and printed

namespace {

// How a case changes the paper before it is exported and printed.
struct PAPER_CASE {
    std::string name;
    const char* file;               // under the repository
    bool turned;                    // set in the other writing direction
    std::vector<int> breaksBefore;  // page breaks put before these blocks of the root
    std::vector<int> ticked;        // name-field pages; 0 ticks every page, -1 the pages breaks start
    int spacing = -1;    // the line spacing the 行間 dialog sets, in tenths of a point; -1: as read
    int columns = 0;     // the columns of the page; 0: as read
    int paperCode = 0;   // the sheet, its longer side down; 0: as read
    bool landscape = false;  // the sheet of paperCode turned, its longer side across
    bool proportionalFace = false;  // the text set in ＭＳ Ｐ明朝, the face typed text gets by default
    bool painted = false;  // pictures, formulas and rubies painted, to be found whole on the sheets
    bool fallbackFaces = false;  // read by LibreOffice without the faces the document names
    bool tablesLast = false;        // each table moved to the end of its question part
    bool breakAfterTables = false;  // then a page break after every second part that ends in a table
    int fieldLines = 0;             // every answer field given this many lines; 0: as read
    int questionRounds = 1;         // the paper's questions set this many times over
    // The parts shown, as the README's recipes show them: as read, the pupils' separate answer
    // sheet, or the answer key.
    enum class Shown { kAsRead, kAnswerSheet, kKey } shown = Shown::kAsRead;
};

// A sample with its text in ＭＳ Ｐ明朝, the face typed text gets by default, at the 行間 dialog's 0
// and 0.5 pt, with name fields on pages 1 and 3 and on every page.
std::vector<PAPER_CASE> ProportionalFaceCases(const char* name, const char* file)
{
    std::vector<PAPER_CASE> cases;
    const std::pair<const char*, int> lowSpacings[] = {{"0", 0}, {"0.5", 5}};
    const std::pair<const char*, std::vector<int>> ticks[] = {{"Pages1And3", {1, 3}}, {"EveryPage", {0}}};
    for (const auto& [points, spacing] : lowSpacings)
        for (const auto& [pages, ticked] : ticks) {
            PAPER_CASE paper{std::string(name) + "ProportionalFaceSpacing" + points + pages, file, false, {}, ticked};
            paper.spacing = spacing;
            paper.proportionalFace = true;
            cases.push_back(paper);
        }
    return cases;
}

// Every paper of the repository, each in its own direction and turned to the other, with name
// fields on page 1, on pages 1 and 3, and on every page; then papers with breaks of their own.
// A horizontal paper turned is read against its horizontal print. The cases of tables moved last
// read the samples as shipped only when asked.
std::vector<PAPER_CASE> PaperCases(bool shippedTableSamples = false)
{
    const std::pair<const char*, const char*> papers[] = {
        {"Sample", "samples/sample_paper.xml"},
        {"Formula", "tests/data/printfile/horizontal_formula.xml"},
        {"InlineNodes", "tests/data/printfile/horizontal_inline_nodes.xml"},
        {"OneColumn", "tests/data/printfile/horizontal_one_column.xml"},
        {"Object", "tests/data/printfile/horizontal_object.xml"},
        {"OneColumnUtf16", "tests/data/printfile/horizontal_one_column_utf16.xml"},
        {"LatinLetters", "tests/data/printfile/horizontal_latin_letters.xml"},
        {"Kanbun", "tests/data/printfile/vertical_kanbun.xml"},
        {"TwoColumns", "tests/data/printfile/vertical_two_columns.xml"},
    };
    const std::pair<const char*, std::vector<int>> ticks[] = {
        {"Page1", {1}}, {"Pages1And3", {1, 3}}, {"EveryPage", {0}}};
    std::vector<PAPER_CASE> cases;
    for (const auto& [name, file] : papers)
        for (bool turned : {false, true})
            for (const auto& [pages, ticked] : ticks)
                cases.push_back({std::string(name) + (turned ? "Turned" : "") + pages, file, turned, {}, ticked});
    for (bool turned : {false, true}) {
        const std::string suffix = turned ? "Turned" : "";
        // The answer sheet on the page after three pages of questions, behind one break.
        cases.push_back({"SampleAnswerSheet" + suffix, "samples/sample_paper.xml", turned, {40}, {1, -1}});
        cases.push_back({"SampleBreakEveryPage" + suffix, "samples/sample_paper.xml", turned, {25}, {0}});
        // A table, a picture and name fields on pages 1 and 3, behind breaks.
        cases.push_back({"InlineNodesBreaks" + suffix, "tests/data/printfile/horizontal_inline_nodes.xml", turned,
                         {1, 2}, {1, 3}});
    }
    // The samples from no line spacing to a wide one (the 行間 dialog's figures, twice the print
    // file's), with name fields on pages 1 and 3 and on every page; the horizontal one turned too
    // at the narrow spacings.
    const std::pair<const char*, const char*> samples[] = {{"Sample", "samples/sample_paper.xml"},
                                                           {"VerticalSample", "samples/vertical_sample.xml"}};
    const std::pair<const char*, int> spacings[] = {{"0", 0}, {"1", 10}, {"1.5", 15}, {"2", 20}, {"3", 30}, {"8", 80}};
    for (const auto& [name, file] : samples)
        for (const auto& [points, spacing] : spacings)
            for (const auto& [pages, ticked] : {ticks[1], ticks[2]}) {
                PAPER_CASE paper{std::string(name) + "Spacing" + points + pages, file, false, {}, ticked};
                paper.spacing = spacing;
                cases.push_back(paper);
            }
    for (const auto& [points, spacing] : {spacings[0], spacings[1], spacings[2]}) {
        PAPER_CASE paper{std::string("SampleTurnedSpacing") + points + "Pages1And3", "samples/sample_paper.xml", true,
                         {}, {1, 3}};
        paper.spacing = spacing;
        cases.push_back(paper);
    }
    // Read without the faces the documents name, in LibreOffice's own fallback faces: the samples
    // at 1 pt, with name fields on pages 1 and 3 and on every page, still keep each page on its
    // sheet. Below 1 pt they do not: the fallback for ＭＳ Ｐ明朝 is a face of full-width letters,
    // wider than the proportional one the paper is set in, so a page's paragraphs can take a line
    // more than the page has room for.
    const std::tuple<const char*, const char*, const char*, int> fallbacks[] = {
        {"VerticalSample", "samples/vertical_sample.xml", "1", 10},
        {"Sample", "samples/sample_paper.xml", "1", 10}};
    for (const auto& [name, file, points, spacing] : fallbacks)
        for (const auto& [pages, ticked] : {ticks[1], ticks[2]}) {
            PAPER_CASE paper{std::string(name) + "Spacing" + points + pages + "FallbackFaces", file, false, {}, ticked};
            paper.spacing = spacing;
            paper.fallbackFaces = true;
            cases.push_back(paper);
        }
    // Pictures, a formula, an object and a ruby at 1 pt, in lines that keep their height; the
    // object's drawing is not painted.
    const std::tuple<const char*, const char*, bool> tall[] = {
        {"InlineNodes", "tests/data/printfile/horizontal_inline_nodes.xml", true},
        {"Formula", "tests/data/printfile/horizontal_formula.xml", true},
        {"Object", "tests/data/printfile/horizontal_object.xml", false}};
    for (const auto& [name, file, painted] : tall)
        for (bool turned : {false, true}) {
            PAPER_CASE paper{std::string(name) + (turned ? "Turned" : "") + "Spacing1", file, turned, {}, {1}};
            paper.spacing = 10;
            paper.painted = painted;
            cases.push_back(paper);
        }
    // Columns: a B5 paper of two keeps its pages on as many sheets; an A4 paper of three, set in
    // two, begins a sheet where each of its pages begins.
    PAPER_CASE two{"SampleTwoColumnsB5", "samples/sample_paper.xml", false, {}, {1}};
    two.columns = 2;
    two.paperCode = PrinterPaper::kB5;
    cases.push_back(two);
    PAPER_CASE three{"SampleThreeColumnsA4", "samples/sample_paper.xml", false, {}, {1}};
    three.columns = 3;
    three.paperCode = PrinterPaper::kA4;
    cases.push_back(three);
    // Vertical papers of columns over three pages and more, on sheets either way round, at the
    // print file's 2, 4 and 5 pt: each page's letters stand on its own sheet.
    struct COLUMN_SHEET {
        const char* name;
        int paperCode;
        bool landscape;
        int columns;
    };
    const COLUMN_SHEET columnSheets[] = {{"TwoColumnsB5", PrinterPaper::kB5, false, 2},
                                         {"ThreeColumnsA4", PrinterPaper::kA4, false, 3},
                                         {"TwoColumnsA4Landscape", PrinterPaper::kA4, true, 2},
                                         {"TwoColumnsB5Landscape", PrinterPaper::kB5, true, 2},
                                         {"TwoColumnsB4Landscape", PrinterPaper::kB4, true, 2}};
    const std::pair<const char*, int> columnSpacings[] = {{"4", 40}, {"8", 80}, {"10", 100}};
    for (const COLUMN_SHEET& sheet : columnSheets)
        for (const auto& [points, spacing] : columnSpacings) {
            PAPER_CASE paper{std::string("VerticalSample") + sheet.name + "Spacing" + points,
                             "samples/vertical_sample.xml", false, {}, {}};
            paper.spacing = spacing;
            paper.columns = sheet.columns;
            paper.paperCode = sheet.paperCode;
            paper.landscape = sheet.landscape;
            cases.push_back(paper);
        }
    // Papers of two columns whose pages end in a table: both samples as they stood when these
    // cases were cut (kept as test data, since the pages a sample's text makes decide where its
    // tables fall) in either direction with every table moved to the end of its question part, on
    // B5, B5 landscape and A4 landscape at the print file's 0, 1, 2, 3 and 5 pt, and, in either
    // direction on B5 at 0 and 5 pt, with a page break after every second part ending in a table,
    // so that several pages end in one (and some breaks fall just past a full page); and the
    // samples written vertically as they are on B5 landscape at 3 pt.
    const auto twoColumnPaper = [](const char* name, const char* file, bool turned, const COLUMN_SHEET& sheet,
                                   const std::pair<const char*, int>& spacing, bool tablesLast, bool breaks) {
        PAPER_CASE paper{std::string(name) + (turned ? "Turned" : "") +
                             (tablesLast ? (breaks ? "TablesLastBreaks" : "TablesLast") : "") + sheet.name + "Spacing" +
                             spacing.first,
                         file, turned, {}, {}};
        paper.spacing = spacing.second;
        paper.columns = sheet.columns;
        paper.paperCode = sheet.paperCode;
        paper.landscape = sheet.landscape;
        paper.tablesLast = tablesLast;
        paper.breakAfterTables = breaks;
        return paper;
    };
    const COLUMN_SHEET tableSheets[] = {{"TwoColumnsB5", PrinterPaper::kB5, false, 2},
                                        {"TwoColumnsB5Landscape", PrinterPaper::kB5, true, 2},
                                        {"TwoColumnsA4Landscape", PrinterPaper::kA4, true, 2}};
    const std::pair<const char*, int> tableSpacings[] = {{"0", 0}, {"2", 20}, {"4", 40}, {"6", 60}, {"10", 100}};
    const std::pair<const char*, const char*> keptSamples[] = {
        {"Sample", "tests/data/command_runs/observation_tables_sample.xml"},
        {"VerticalSample", "tests/data/command_runs/observation_tables_vertical_sample.xml"}};
    for (const auto& [name, file] : shippedTableSamples ? samples : keptSamples) {
        const bool vertical = std::string_view(name) == "VerticalSample";
        for (bool turned : {false, true})
            for (const COLUMN_SHEET& sheet : tableSheets)
                for (const auto& spacing : tableSpacings)
                    cases.push_back(twoColumnPaper(name, file, turned, sheet, spacing, true, false));
        for (bool turned : {!vertical, vertical})
            for (const auto& spacing : {tableSpacings[0], tableSpacings[4]})
                cases.push_back(twoColumnPaper(name, file, turned, tableSheets[0], spacing, true, true));
    }
    for (const auto& [name, file] : samples) {
        const bool vertical = std::string_view(file) == "samples/vertical_sample.xml";
        cases.push_back(twoColumnPaper(name, file, !vertical, tableSheets[1], tableSpacings[3], false, false));
    }
    // Both samples written vertically on A4 in two columns at the print file's 0, 0.2, 0.5 and 1 pt,
    // where the lines stand closest and the question texts' number lines (a ruby, an in-text answer
    // and a formula on them) are full; at 0 pt also with their tables moved last.
    const COLUMN_SHEET a4Columns{"TwoColumnsA4", PrinterPaper::kA4, false, 2};
    const std::pair<const char*, int> closeSpacings[] = {{"0", 0}, {"0.4", 4}, {"1", 10}, {"2", 20}};
    for (const auto& [name, file] : samples) {
        const bool vertical = std::string_view(file) == "samples/vertical_sample.xml";
        for (const auto& spacing : closeSpacings)
            cases.push_back(twoColumnPaper(name, file, !vertical, a4Columns, spacing, false, false));
        cases.push_back(twoColumnPaper(name, file, !vertical, a4Columns, closeSpacings[0], true, false));
    }
    // The horizontal sample with its text in ＭＳ Ｐ明朝 at the 行間 dialog's lowest spacings.
    const std::vector<PAPER_CASE> proportional = ProportionalFaceCases("Sample", "samples/sample_paper.xml");
    cases.insert(cases.end(), proportional.begin(), proportional.end());
    // Vertical papers on landscape sheets with a name field on page 1: every cell of the field,
    // its score cell too, stands on the sheet.
    const std::pair<const char*, int> landscapeSheets[] = {
        {"B5", PrinterPaper::kB5}, {"A4", PrinterPaper::kA4}, {"B4", PrinterPaper::kB4}};
    for (const auto& [name, code] : landscapeSheets) {
        PAPER_CASE paper{std::string("VerticalSample") + name + "LandscapePage1", "samples/vertical_sample.xml", false,
                         {}, {1}};
        paper.paperCode = code;
        paper.landscape = true;
        cases.push_back(paper);
    }
    for (const auto& [points, spacing] : {spacings[0], spacings[3]}) {
        PAPER_CASE paper{std::string("KanbunSpacing") + points + "Page1", "tests/data/printfile/vertical_kanbun.xml",
                         false, {}, {1}};
        paper.spacing = spacing;
        cases.push_back(paper);
    }
    return cases;
}

QString RepositoryFile(const char* path) { return QStringLiteral(QN_TEST_DATA_DIR "/../../") + path; }

// The print file as text, whatever its encoding (its byte-order mark says).
QString PrintFileText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decode(encoding.value_or(QStringConverter::Utf8));
    return decode(bytes);
}

// A print file written in the other direction: a horizontal one's page masters run top to
// bottom, right to left, a vertical one's across; a file stores a vertical paper turned, so the
// sheet keeps its width and height.
QString Turned(QString text)
{
    const QRegularExpression vertical(" writing-mode=\"tb-rl\"");
    if (text.contains(vertical))
        return text.remove(vertical);
    text.replace(QRegularExpression("<fo:simple-page-master "), "<fo:simple-page-master writing-mode=\"tb-rl\" ");
    return text;
}

// The print file with each answer field's template given as many lines as asked, the lines added
// empty, in the field's first line's face.
QString WithFieldLines(const QString& text, int lines)
{
    QStringList out;
    bool fieldTemplate = false;
    for (QString line : text.split('\n')) {
        if (fieldTemplate && line.startsWith("<fo:block-container")) {
            const QRegularExpressionMatch first =
                QRegularExpression("<fo:block text-align=\"left\"><fo:inline [^>]*>").match(line);
            const qsizetype have = line.count("<fo:block text-align=");
            const qsizetype end = line.lastIndexOf("</fo:block-container>");
            if (first.hasMatch() && end >= 0 && have < lines)
                line.insert(end, (first.captured(0) + "</fo:inline></fo:block>").repeated(lines - have));
        }
        fieldTemplate = line.startsWith("<xsl:template match=") && line.endsWith("/ran\">");
        out << line;
    }
    return out.join('\n');
}

// The case's paper, written beside copies of the pictures it names, and loaded.
std::unique_ptr<CEditPrint> LoadCase(const PAPER_CASE& paper, const QTemporaryDir& folder)
{
    const QString source = RepositoryFile(paper.file);
    QString text = PrintFileText(source);
    if (paper.turned)
        text = Turned(text);
    text.replace(QRegularExpression("encoding=\"UTF-16\""), "encoding=\"UTF-8\"");
    if (paper.proportionalFace)
        text.replace(QStringLiteral("ＭＳ 明朝\""), QStringLiteral("ＭＳ Ｐ明朝\""));
    if (paper.fieldLines > 0)
        text = WithFieldLines(text, paper.fieldLines);
    if (paper.questionRounds > 1) {
        // The flow's questions, from the first question's text to the flow's end, set again.
        const qsizetype first = text.indexOf("<xsl:apply-templates select=\"/print/dmon[1]/mon/dai\"/>");
        const qsizetype end = text.indexOf("</fo:flow>");
        if (first >= 0 && end > first)
            text.insert(end, text.mid(first, end - first).repeated(paper.questionRounds - 1));
    }
    const QString target = folder.filePath(QString::fromStdString(paper.name) + ".xml");
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0)
        return nullptr;
    out.close();
    // Its pictures and objects' side files.
    for (const QString& side : QDir(QFileInfo(source).path()).entryList({"*.png", "*.bin"}))
        QFile::copy(QFileInfo(source).path() + "/" + side, folder.filePath(side));
    auto root = std::make_unique<CEditPrint>();
    if (!LoadXmlFile(root.get(), target.toStdString()))
        return nullptr;
    return root;
}

// Measured on a screen context and laid out, as the editor shows the paper.
void Paginate(CEditPrint& root)
{
    std::unique_ptr<CDC> screen = CQtDC::WithImage(16, 16);
    screen->SetMapMode(MM_ANISOTROPIC);
    screen->SetWindowExt(2540, 2540);
    screen->SetViewportExt(96, 96);
    CDisplayMap map;
    map.SetVertical(root.m_vertical);
    root.SetDirtyAll(1);
    LAYOUT_CONTEXT measure;
    root.Measure(screen.get(), &map, &measure);
    LAYOUT_CONTEXT layout;
    root.Layout(&layout, root.m_vertical);
}

// Moves each table of a question part, with the line break after it, to the part's end; the
// blocks of the root whose parts now end in a table.
std::vector<int> MoveTablesLast(CEditPrint& root)
{
    std::vector<int> parts;
    for (int i = 0; i < root.GetChildCount(); ++i) {
        CEditNode* part = root.GetEditChild(i);
        if (part == nullptr || !part->IsKind(EditKind::kSentence))
            continue;
        std::vector<CEditNode*> moved;
        for (int c = 0; c + 1 < part->GetChildCount(); ++c)
            if (part->GetEditChild(c)->IsKind(EditKind::kTable) &&
                part->GetEditChild(c + 1)->HasKindFlags(EditKind::kLineBreak))
                moved.insert(moved.end(), {part->GetEditChild(c), part->GetEditChild(c + 1)});
        for (CEditNode* node : moved)
            part->AppendChild(node);
        if (!moved.empty())
            parts.push_back(i);
    }
    return parts;
}

void PutPageBreaks(CEditPrint& root, const std::vector<int>& blocks)
{
    // From the last, so that each index names a block of the paper as read.
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
        if (*block < 0 || *block >= root.GetChildCount())
            continue;
        auto* pageBreak = new CEditKaiPage();
        pageBreak->Fill();
        root.InsertChildAt(*block, pageBreak);
    }
}

// The pages an explicit page break starts: those of the first block after each break.
std::vector<int> BreakPages(CEditPrint& root)
{
    std::vector<int> pages;
    bool afterBreak = false;
    for (int i = 0; i < root.GetChildCount(); ++i) {
        auto* block = dynamic_cast<CEditContainer*>(root.GetEditChild(i));
        if (block == nullptr || !block->IsVisible())
            continue;
        if (block->IsKind(EditKind::kKaiPage)) {
            afterBreak = true;
        } else if (afterBreak && block->GetBoxCount() > 0) {
            pages.push_back(block->GetBox(0)->m_page);
            afterBreak = false;
        }
    }
    return pages;
}

// Whether each page holds a box of a block other than a page break.
std::vector<bool> PagesHoldingParts(CEditPrint& root)
{
    std::vector<bool> pages(static_cast<size_t>(root.Pagination().PageCount()), false);
    for (int i = 0; i < root.GetChildCount(); ++i) {
        auto* block = dynamic_cast<CEditContainer*>(root.GetEditChild(i));
        if (block == nullptr || !block->IsVisible() || block->IsKind(EditKind::kKaiPage))
            continue;
        for (int b = 0; b < block->GetBoxCount(); ++b) {
            const CEditBox* box = block->GetBox(b);
            if (box != nullptr && box->m_page >= 1 && box->m_page <= static_cast<int>(pages.size()))
                pages[static_cast<size_t>(box->m_page - 1)] = true;
        }
    }
    return pages;
}

// Ticks the name field of the pages, as the name-field dialog does: 0 ticks every page, -1 the
// pages a break starts.
void TickNameFields(CEditPrint& root, const std::vector<int>& ticked)
{
    std::vector<int> pages;
    for (int page : ticked) {
        if (page == 0) {
            for (int p = 1; p <= root.Pagination().PageCount(); ++p)
                pages.push_back(p);
        } else if (page < 0) {
            const std::vector<int> breaks = BreakPages(root);
            pages.insert(pages.end(), breaks.begin(), breaks.end());
        } else {
            pages.push_back(page);
        }
    }
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    CEditNode* nameField = root.GetNameFieldTemplate();
    const std::vector<BYTE> bytes = NodeListToBytes(std::span<CEditNode* const>(&nameField, 1));
    for (int page : pages) {
        if (page > root.Pagination().PageCount() || !root.SetPageFlagged(page, true))
            continue;
        auto copies = NodeListFromBytes(bytes, &ProblemEditorNodeClasses());
        ASSERT_EQ(copies.size(), 1u);
        root.GetNameFieldLayer()->AppendChild(copies.front().release());
    }
}

// The case's line spacing, as the 行間 dialog's command stores it, its columns and its sheet, as
// the page setup stores it: a vertical paper's width runs down its sheet.
void SetUpPaper(CEditPrint& root, const PAPER_CASE& paper)
{
    if (paper.spacing >= 0)
        root.m_lineSpacing = PointsToHmm(paper.spacing / 10, paper.spacing % 10) / 2;
    if (paper.columns > 0)
        root.m_geometry.columnCount = paper.columns;
    SIZE sheet{};
    if (paper.paperCode != 0 && PaperCodeSize(paper.paperCode, &sheet)) {
        if (paper.landscape)
            std::swap(sheet.cx, sheet.cy);
        if (root.m_vertical != 0)
            std::swap(sheet.cx, sheet.cy);
        root.m_geometry.width = sheet.cx;
        root.m_geometry.height = sheet.cy;
    }
}

// The parts the answer display's buttons show: every part of the kinds asked for (answer field,
// answer, explanation) but a major question's own where it has minor ones.
void ShowParts(CEditPrint& root, bool answerFields, bool answers, bool explanations)
{
    for (int i = 0; i < root.GetChildCount(); ++i) {
        CEditSentence* part = AsQuestionPart(root.GetEditChild(i));
        if (part == nullptr || part->m_partKind == PART_QUESTION)
            continue;
        const bool heading = part->m_subQuestionNumber == 0 && root.CountSubQuestions(part->m_questionNumber) > 0;
        const bool wanted = part->m_partKind == PART_ANSWER_FIELD ? answerFields
                            : part->m_partKind == PART_ANSWER     ? answers
                                                                   : explanations;
        part->m_hidden = wanted && !heading ? 0 : 2;
    }
    root.SetDirtyAll(1);
}

// The case's parts shown: the pupils' separate answer sheet as the README's recipe lays it out
// (別紙解答... → パターン１, which puts the questions first and each kind of the other parts in a
// section of its own, then 問題 と 解答欄 を表示), or the answer key (問題 と 解答 を表示).
void ShowCaseParts(CEditPrint& root, const PAPER_CASE& paper)
{
    if (paper.shown == PAPER_CASE::Shown::kAnswerSheet) {
        root.ArrangeParts(kBySection, 1);
        ShowParts(root, true, false, false);
    } else if (paper.shown == PAPER_CASE::Shown::kKey) {
        ShowParts(root, false, true, false);
    }
}

// The colour formulas and rubies are painted in, one Word has an index for, which nothing else
// of the papers has but their pictures.
constexpr COLORREF kPaint = RGB(0, 128, 0);

// Paints the characters of formulas and rubies, so that their ink can be told on a sheet.
void PaintTallNodes(CEditNode* node, bool inside = false)
{
    for (int i = 0; i < node->GetChildCount(); ++i) {
        CEditNode* child = node->GetEditChild(i);
        if (child == nullptr)
            continue;
        const bool tall = inside || child->IsKind(EditKind::kRuby) || child->HasKindFlags(EditKind::kFormula);
        if (tall)
            child->m_color = kPaint;
        PaintTallNodes(child, tall);
    }
}

// The sheet the paper prints on (1/100 mm, as it stands), and the printer's paper for it.
SIZE Sheet(const CEditPrint& root)
{
    return root.m_vertical != 0 ? SIZE{root.m_geometry.height, root.m_geometry.width}
                                : SIZE{root.m_geometry.width, root.m_geometry.height};
}

PRINTER_SETTINGS PrinterFor(const CEditPrint& root, const QString& pdf)
{
    PRINTER_SETTINGS settings;
    settings.outputFile = pdf.toStdString();
    const SIZE sheet = Sheet(root);
    for (int code : {PrinterPaper::kA4, PrinterPaper::kB4, PrinterPaper::kB5}) {
        SIZE size{};
        if (!PaperCodeSize(code, &size))
            continue;
        if (size.cx == sheet.cx && size.cy == sheet.cy)
            settings.paperCode = code, settings.orientation = PrinterOrientation::kPortrait;
        else if (size.cx == sheet.cy && size.cy == sheet.cx)
            settings.paperCode = code, settings.orientation = PrinterOrientation::kLandscape;
    }
    return settings;
}

// Prints every page into the PDF as the print command does: each page laid out on its own, at
// the printer's resolution, a vertical page's first column at the sheet's right edge.
bool PrintToPdf(CEditPrint& root, const QString& pdf, const RENDER_OPTIONS& options)
{
    std::unique_ptr<CPrintJob> job = CPrintJob::Start(PrinterFor(root, pdf), u"paper");
    if (!job)
        return false;
    const int pages = root.Pagination().PageCount();
    for (int page = 1; page <= pages; ++page) {
        if (page > 1 && !job->NewPage())
            return false;
        CDC* dc = job->DC();
        LAYOUT_CONTEXT context;
        context.options = options;
        context.page = page;
        root.Pagination().Paginate(
            {.options = context.options, .vertical = root.m_vertical, .printPage = context.page});
        CDisplayMap map;
        map.SetVertical(root.m_vertical);
        map.SetOrigin(0, 0);
        map.SetResolution(dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY), 100);
        dc->SetMapMode(MM_TEXT);
        SIZE size{root.m_geometry.width, root.m_geometry.height};
        map.DocToDeviceSize(&size);
        dc->SetWindowOrg(root.m_vertical != 0 ? -size.cx : 0, 0);
        context = LAYOUT_CONTEXT();
        context.options = options;
        context.page = page;
        root.Pagination().DrawPage(dc, &map, &context);
    }
    return job->End();
}

bool ExportDocx(CEditPrint& root, const QString& docx, const RENDER_OPTIONS& options, std::u16string* failure)
{
    Object app(NewWordServer());
    Object document = AddDocument(app);
    NoProgress progress;
    XML_BUILD_CONTEXT context{};
    try {
        ExportWordDocument(root, document, context, options, progress);
    } catch (const COleDispatchException& error) {
        *failure = error.m_strDescription;
    }
    SaveDocument(document, docx);
    return QFileInfo::exists(docx);
}

// One PDF read with poppler's tools: each page's sheet in points and text in content order.
struct PDF_PAGES {
    std::vector<QSizeF> sheets;
    QStringList texts;
};

PDF_PAGES ReadPdf(const QString& pdf)
{
    PDF_PAGES read;
    const QString info = Run(Program({"pdfinfo"}), {"-f", "1", "-l", "9999", pdf});
    const QRegularExpression size("Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts");
    for (auto match = size.globalMatch(info); match.hasNext();) {
        const auto m = match.next();
        read.sheets.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    const QString text = Run(Program({"pdftotext"}), {"-raw", "-enc", "UTF-8", pdf, "-"});
    read.texts = text.split('\f');
    if (!read.texts.isEmpty() && read.texts.back().trimmed().isEmpty())
        read.texts.pop_back();
    return read;
}

// Text compared across the two: the characters only, without white space; half-width and
// full-width forms are told apart by neither reader reliably, so both are folded.
QString Letters(const QString& text)
{
    QString letters;
    for (QChar c : text.normalized(QString::NormalizationForm_KC))
        if (!c.isSpace())
            letters += c;
    return letters;
}

// The name field's first words, as the default name field prints them.
const QString kNameFieldHead = QStringLiteral("テスト");

// The longest common subsequence of two texts, in characters: how much of each reads in the
// other in the same order.
int CommonSubsequence(const QString& a, const QString& b)
{
    std::vector<int> previous(static_cast<size_t>(b.size()) + 1, 0), current(previous.size(), 0);
    for (int i = 1; i <= a.size(); ++i) {
        for (int j = 1; j <= b.size(); ++j)
            current[static_cast<size_t>(j)] = a[i - 1] == b[j - 1]
                                                  ? previous[static_cast<size_t>(j - 1)] + 1
                                                  : std::max(previous[static_cast<size_t>(j)], current[static_cast<size_t>(j - 1)]);
        std::swap(previous, current);
    }
    return previous.back();
}

// The text of a node's characters and question numbers, in document order, without what readers
// set apart (rubies' readings, formulas, tables) and what is no text there (page breaks, kanbun).
void CollectPlainText(CEditNode* node, QString* text)
{
    for (int i = 0; i < node->GetChildCount(); ++i) {
        CEditNode* child = node->GetEditChild(i);
        // Page breaks print nothing; kanbun passages go to the document as pictures.
        if (child == nullptr || !child->IsVisible() || child->IsKind(EditKind::kTable) ||
            child->IsKind(EditKind::kRuby) || child->HasKindFlags(EditKind::kFormula) ||
            child->IsKind(EditKind::kKaiPage) || child->HasKindFlags(EditKind::kKanbun))
            continue;
        if (child->HasKindFlags(EditKind::kCharacter) || child->HasKindFlags(EditKind::kQuestionNumber))
            *text += QString::fromStdU16String(std::u16string(child->GetText().View()));
        else
            CollectPlainText(child, text);
    }
}

// The first letters of each page in the paper's own layout: from the first line of the first box
// placed on the page.
std::vector<QString> PageHeads(CEditPrint& root)
{
    std::vector<QString> heads(static_cast<size_t>(root.Pagination().PageCount()));
    std::vector<bool> found(heads.size(), false);
    for (int i = 0; i < root.GetChildCount(); ++i) {
        auto* block = dynamic_cast<CEditContainer*>(root.GetEditChild(i));
        if (block == nullptr || !block->IsVisible() || block->IsKind(EditKind::kKaiPage))
            continue;
        for (int b = 0; b < block->GetBoxCount(); ++b) {
            const CEditBox* box = block->GetBox(b);
            if (box == nullptr || box->m_page < 1 || box->m_page > root.Pagination().PageCount() ||
                found[static_cast<size_t>(box->m_page - 1)])
                continue;
            found[static_cast<size_t>(box->m_page - 1)] = true;
            QString head;
            const int first = box->HasLine(0) ? std::max(box->GetLine(0).m_first, 0) : 0;
            for (int c = first; c < block->GetChildCount() && Letters(head).size() < 8; ++c) {
                CEditNode* child = block->GetEditChild(c);
                if (child == nullptr || !child->IsVisible())
                    continue;
                if (child->IsKind(EditKind::kTable))
                    CollectPlainText(child, &head);  // a page may begin with a table's cells
                else if (child->HasKindFlags(EditKind::kCharacter) || child->HasKindFlags(EditKind::kQuestionNumber))
                    head += QString::fromStdU16String(std::u16string(child->GetText().View()));
                else if (!child->HasKindFlags(EditKind::kLineBreak))
                    break;  // a ruby or a formula: the head ends before it
            }
            heads[static_cast<size_t>(box->m_page - 1)] = Letters(head).left(8);
        }
    }
    return heads;
}

// The texts of a table's cells that hold letters, in row order.
std::vector<QString> TableCells(CEditNode* table)
{
    std::vector<QString> cells;
    for (int c = 0; c < table->GetChildCount(); ++c) {
        QString text;
        if (CEditNode* cell = table->GetEditChild(c))
            CollectPlainText(cell, &text);
        if (!Letters(text).isEmpty())
            cells.push_back(Letters(text));
    }
    return cells;
}

// The texts of every table's cells in the paper, each table's cells in row order.
void CollectTables(CEditNode* node, std::vector<std::vector<QString>>* tables)
{
    for (int i = 0; i < node->GetChildCount(); ++i) {
        CEditNode* child = node->GetEditChild(i);
        if (child == nullptr || !child->IsVisible())
            continue;
        if (child->IsKind(EditKind::kTable))
            tables->push_back(TableCells(child));
        else
            CollectTables(child, tables);
    }
}

// The cells of the tables each page holds in the paper's layout, the tables of the blocks in their
// order: a table stands on the page of the box whose line holds it.
std::vector<std::vector<std::vector<QString>>> TablesOfPages(CEditPrint& root)
{
    std::vector<std::vector<std::vector<QString>>> pages(static_cast<size_t>(root.Pagination().PageCount()));
    for (int i = 0; i < root.GetChildCount(); ++i) {
        auto* block = dynamic_cast<CEditContainer*>(root.GetEditChild(i));
        if (block == nullptr || !block->IsVisible())
            continue;
        for (int c = 0; c < block->GetChildCount(); ++c) {
            CEditNode* child = block->GetEditChild(c);
            if (child == nullptr || !child->IsVisible() || !child->IsKind(EditKind::kTable))
                continue;
            for (int b = 0; b < block->GetBoxCount(); ++b) {
                const CEditBox* box = block->GetBox(b);
                for (int l = 0; box != nullptr && l < box->GetLineCount(); ++l)
                    if (box->GetLine(l).m_first <= c && c <= box->GetLine(l).m_last && box->m_page >= 1 &&
                        box->m_page <= root.Pagination().PageCount())
                        pages[static_cast<size_t>(box->m_page - 1)].push_back(TableCells(child));
            }
        }
    }
    return pages;
}

int CountOfKindFlags(CEditNode* node, uint32_t flags)
{
    int count = 0;
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (CEditNode* child = node->GetEditChild(i))
            count += (child->HasKindFlags(flags) ? 1 : 0) + CountOfKindFlags(child, flags);
    return count;
}

// The shape of each picture of a PDF: its width over its height as placed on the sheet.
std::vector<double> PictureShapes(const QString& pdf)
{
    std::vector<double> shapes;
    const QStringList images = Run(Program({"pdfimages"}), {"-list", pdf}).split('\n');
    for (int i = 2; i < images.size(); ++i) {
        const QStringList fields = images[i].simplified().split(' ');
        if (fields.size() < 14 || fields[2] != "image")
            continue;
        const double width = fields[3].toDouble() / std::max(fields[12].toDouble(), 1.0);
        const double height = fields[4].toDouble() / std::max(fields[13].toDouble(), 1.0);
        shapes.push_back(width / std::max(height, 1e-9));
    }
    return shapes;
}

// A character's box on a sheet, as pdftotext places it, in points.
struct CHAR_BOX {
    double left, top, right, bottom;
};

// The pairs of letters of one size on neighbouring lines of a vertical sheet (their boxes beside
// each other across the sheet, their centres in different lines) that stand less than half the
// paper's room between lines (points) apart, for each sheet: letters set on or against the
// letters of the next line. A ruby's reading is smaller than its base and left out of the
// comparison. A letter turned sideways, its box wider across the sheet than along the line, has
// the font's room around it, wider than the letter: its box may reach a tenth of its width into
// the next line's.
std::vector<QString> LettersOfLinesTooClose(const QString& pdf, double room)
{
    std::vector<QString> found;
    const QString xml = Run(Program({"pdftotext"}), {"-bbox", "-enc", "UTF-8", pdf, "-"});
    const QRegularExpression word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    const QStringList pages = xml.split("<page ");
    for (qsizetype page = 1; page < pages.size(); ++page) {
        std::vector<std::pair<CHAR_BOX, QString>> boxes;
        int close = 0;
        QString examples;
        for (auto match = word.globalMatch(pages[page]); match.hasNext();) {
            const auto m = match.next();
            boxes.push_back({{m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                              m.captured(4).toDouble()},
                             m.captured(5)});
        }
        for (size_t i = 0; i < boxes.size(); ++i) {
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const CHAR_BOX& a = boxes[i].first;
                const CHAR_BOX& b = boxes[j].first;
                const double widthA = a.right - a.left, widthB = b.right - b.left;
                const double width = std::max(widthA, widthB);
                const double down = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
                const double apart = std::abs((a.left + a.right) - (b.left + b.right)) / 2;
                if (std::abs(widthA - widthB) >= 0.1 * width || down <= 1 || apart <= 0.3 * width)
                    continue;
                const bool sideways = widthA > a.bottom - a.top || widthB > b.bottom - b.top;
                const double gap = std::max(a.left, b.left) - std::min(a.right, b.right);
                const double least = sideways ? -0.1 * width : room / 2 - 0.05;
                if (gap < least && ++close <= 3)
                    examples += QString(" %1 and %2 %3 pt apart, not %4;")
                                    .arg(boxes[i].second, boxes[j].second)
                                    .arg(gap, 0, 'f', 2)
                                    .arg(least, 0, 'f', 2);
            }
        }
        if (close > 0)
            found.push_back(QString("sheet %1: %2 pairs of letters of neighbouring lines too close, such as%3")
                                .arg(page)
                                .arg(close)
                                .arg(examples));
    }
    return found;
}

// The painted ink of a PDF: its sheets' pixels, at 100 dots per inch, of a green or blue far
// from grey (the painted formulas and rubies, the pictures), leaving out the red of in-text
// answers. A picture, formula or ruby cut off by its line leaves less of it.
long PaintedInk(const QString& pdf)
{
    const QString stem = pdf + "-ink";
    QProcess render;
    render.start(Program({"pdftoppm"}), {"-r", "100", "-png", pdf, stem});
    if (!render.waitForFinished(120000))
        return -1;
    long ink = 0;
    const QFileInfo base(stem);
    for (const QString& name : QDir(base.path()).entryList({base.fileName() + "-*.png"})) {
        const QImage sheet(base.path() + "/" + name);
        for (int y = 0; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x) {
                const QRgb pixel = sheet.pixel(x, y);
                const int green = qGreen(pixel) - std::max(qRed(pixel), qBlue(pixel));
                const int blue = qBlue(pixel) - std::max(qRed(pixel), qGreen(pixel));
                ink += green > 64 || blue > 64 ? 1 : 0;
            }
    }
    return ink;
}

// The letters a sheet may lack of its page's, beyond those the document holds as pictures.
constexpr int kFewLetters = 8;

// The name field's score cell, as Letters reads it.
const QString kScoreCell = QStringLiteral("得点/100");

// The sheets that hold a page: from the first to the one before `last`.
struct SHEET_RANGE {
    qsizetype first = 0;
    qsizetype last = 0;
};

std::vector<SHEET_RANGE> OneSheetEach(int pages)
{
    std::vector<SHEET_RANGE> ranges;
    for (int page = 0; page < pages; ++page)
        ranges.push_back({page, page + 1});
    return ranges;
}

// Each page's sheets where a page may take more than one: from the sheet its first letters begin,
// in their order, to the next page's (the last page to the last sheet); a page no sheet begins
// with has none, and the page before it only the sheet it begins.
std::vector<SHEET_RANGE> SheetsBeginningPages(const QStringList& sheets, const std::vector<QString>& heads)
{
    std::vector<SHEET_RANGE> ranges;
    qsizetype sheet = 0;
    for (const QString& head : heads) {
        while (sheet < sheets.size() && Letters(sheets[sheet]).indexOf(head) != 0)
            ++sheet;
        ranges.push_back({sheet, std::min(sheet + 1, sheets.size())});
        if (sheet < sheets.size())
            ++sheet;
    }
    for (size_t page = 0; page + 1 < ranges.size(); ++page)
        if (ranges[page + 1].first < sheets.size())
            ranges[page].last = ranges[page + 1].first;
    if (!ranges.empty() && ranges.back().first < sheets.size())
        ranges.back().last = sheets.size();
    return ranges;
}

// Every character a node holds, its tables' cells too, in document order.
QString AllText(CEditNode* node)
{
    QString text;
    for (int i = 0; node != nullptr && i < node->GetChildCount(); ++i) {
        CEditNode* child = node->GetEditChild(i);
        if (child == nullptr || !child->IsVisible())
            continue;
        if (child->HasKindFlags(EditKind::kCharacter) || child->HasKindFlags(EditKind::kQuestionNumber))
            text += QString::fromStdU16String(std::u16string(child->GetText().View()));
        else
            text += AllText(child);
    }
    return text;
}

// The letters the document holds as pictures and objects, not as text: its formulas' and kanbun
// passages'.
QString PictureLetters(CEditNode* node)
{
    QString text;
    for (int i = 0; node != nullptr && i < node->GetChildCount(); ++i) {
        CEditNode* child = node->GetEditChild(i);
        if (child == nullptr || !child->IsVisible())
            continue;
        if (child->HasKindFlags(EditKind::kFormula) || child->HasKindFlags(EditKind::kKanbun)) {
            if (child->HasKindFlags(EditKind::kCharacter))
                text += QString::fromStdU16String(std::u16string(child->GetText().View()));
            else
                text += AllText(child);
        } else {
            text += PictureLetters(child);
        }
    }
    return text;
}

// How many of a page's letters its sheet lacks, each letter counted as often as it stands on the
// page, in any order (readers set a ruby's base apart from its line); letters the document holds
// as pictures are taken from `pictured` first.
int LettersLacking(const QString& page, const QString& sheet, const QString& pictured)
{
    std::map<char16_t, int> held, spare;
    for (QChar c : sheet)
        ++held[c.unicode()];
    for (QChar c : pictured)
        ++spare[c.unicode()];
    int lacking = 0;
    for (QChar c : page)
        if (held[c.unicode()]-- <= 0 && spare[c.unicode()]-- <= 0)
            ++lacking;
    return lacking;
}

// The letters with those of `removed` taken out, each as often as it stands there.
QString WithoutLetters(QString letters, const QString& removed)
{
    for (QChar c : removed) {
        const qsizetype at = letters.indexOf(c);
        if (at >= 0)
            letters.remove(at, 1);
    }
    return letters;
}

// Reads, exports and prints every case, converts the documents in a few LibreOffice runs and sets
// each one's sheets beside the paper's print.
void ComparePapersInOffice(const std::vector<PAPER_CASE>& cases, bool everyPrintFile)
{
    const QString office = Program({"soffice", "libreoffice"});
    if (office.isEmpty() || Program({"pdftotext"}).isEmpty() || Program({"pdfinfo"}).isEmpty() ||
        Program({"pdfimages"}).isEmpty())
        GTEST_SKIP() << "LibreOffice or poppler's tools are not installed";
    // Papers read as the problem editor reads them: its start fills the installed-font list each
    // face a paper names is looked up in, and registers the classes of its nodes.
    StartProblemEditorModel();
    QTemporaryDir folder;
    const QString keep = qEnvironmentVariable("QN_TEST_OUTPUT_DIR");

    struct RESULT {
        std::unique_ptr<CEditPrint> root;
        std::u16string failure;
        int pages = 0;
        std::vector<int> ticked;     // the pages whose name field the document carries
        std::vector<QString> heads;  // each page's first letters in the paper's layout
        std::vector<std::vector<std::vector<QString>>> tables;  // the cells of each page's tables
        std::vector<bool> holdsPart;  // each page holds a block other than page breaks
    };
    std::vector<RESULT> results;
    // Every paper of the test data has its cases.
    for (const QString& file :
         everyPrintFile ? QDir(QStringLiteral(QN_TEST_DATA_DIR "/printfile")).entryList({"*.xml"}) : QStringList())
        EXPECT_TRUE(std::any_of(cases.begin(), cases.end(), [&](const PAPER_CASE& paper) {
            return QFileInfo(paper.file).fileName() == file;
        })) << file.toStdString() << " has no case";
    QStringList documents;
    QStringList fallbackDocuments;
    for (const PAPER_CASE& paper : cases) {
        const QString name = QString::fromStdString(paper.name);
        RESULT result;
        result.root = LoadCase(paper, folder);
        ASSERT_NE(result.root, nullptr) << paper.name;
        CEditPrint& root = *result.root;
        SetUpPaper(root, paper);
        ShowCaseParts(root, paper);
        // The pupils' copy is printed and exported with the in-text answers hidden.
        const RENDER_OPTIONS options{.inTextAnswers = paper.shown != PAPER_CASE::Shown::kAnswerSheet};
        if (paper.painted)
            PaintTallNodes(&root);
        std::vector<int> breaksBefore = paper.breaksBefore;
        if (paper.tablesLast) {
            const std::vector<int> endingInTables = MoveTablesLast(root);
            for (size_t part = 1; paper.breakAfterTables && part < endingInTables.size(); part += 2)
                breaksBefore.push_back(endingInTables[part] + 1);
        }
        PutPageBreaks(root, breaksBefore);
        Paginate(root);
        TickNameFields(root, paper.ticked);
        Paginate(root);
        result.pages = root.Pagination().PageCount();
        for (int page = 1; page <= root.Pagination().PageCount(); ++page)
            if (root.IsPageFlagged(page) && root.m_geometry.columnCount <= 1)
                result.ticked.push_back(page);
        result.heads = PageHeads(root);
        result.tables = TablesOfPages(root);
        const QString docx = folder.filePath(name + ".docx");
        ASSERT_TRUE(ExportDocx(root, docx, options, &result.failure)) << paper.name;
        (paper.fallbackFaces ? fallbackDocuments : documents) << docx;
        Paginate(root);
        result.holdsPart = PagesHoldingParts(root);
        ASSERT_TRUE(PrintToPdf(root, folder.filePath(name + "-tarsel.pdf"), options)) << paper.name;
        results.push_back(std::move(result));
    }
    ASSERT_TRUE(ConvertInParallel(office, folder.path(), documents, 4, fallbackDocuments))
        << "LibreOffice did not convert the documents";

    for (size_t i = 0; i < results.size(); ++i) {
        const PAPER_CASE& paper = cases[i];
        const QString name = QString::fromStdString(paper.name);
        SCOPED_TRACE(paper.name);
        const RESULT& result = results[i];
        const QString tarselPdf = folder.filePath(name + "-tarsel.pdf");
        const QString officePdf = folder.filePath(name + ".pdf");
        if (!keep.isEmpty())
            for (const QString& file : {tarselPdf, officePdf, folder.filePath(name + ".docx")})
                QFile::copy(file, keep + "/" + QFileInfo(file).fileName());
        const PDF_PAGES tarsel = ReadPdf(tarselPdf);
        const PDF_PAGES printed = ReadPdf(officePdf);
        ASSERT_FALSE(tarsel.sheets.empty());
        ASSERT_FALSE(printed.sheets.empty()) << "LibreOffice did not convert " << paper.name;
        EXPECT_TRUE(result.failure.empty()) << Utf16ToUtf8(result.failure);
        QString printedText;
        for (const QString& page : printed.texts)
            printedText += Letters(page);

        // As many sheets as the paper prints pages, each on the sheet the paper prints on, turned
        // as it is; a paper of three columns, set in two, may take more.
        const bool threeColumns = result.root->m_geometry.columnCount > 2;
        if (threeColumns)
            EXPECT_GE(printed.sheets.size(), tarsel.sheets.size());
        else
            EXPECT_EQ(printed.sheets.size(), tarsel.sheets.size());
        EXPECT_EQ(static_cast<int>(tarsel.sheets.size()), result.pages);
        for (size_t page = 0; page < printed.sheets.size(); ++page) {
            EXPECT_NEAR(printed.sheets[page].width(), tarsel.sheets.front().width(), 1.5) << "page " << page + 1;
            EXPECT_NEAR(printed.sheets[page].height(), tarsel.sheets.front().height(), 1.5) << "page " << page + 1;
        }

        // The whole text in reading order, read from the paper's print and from the paper itself:
        // every character of the print stands in the document in the same order, and the document
        // holds nothing else; the paper's own text (without rubies' readings, formulas and tables)
        // stands in it too. A kanbun passage goes to the document as a picture, so its paper's
        // print is compared one way only. Rubies' readings and underline labels may stand
        // elsewhere in their line.
        const auto compare = [](const QString& document, const QString& paper, bool bothWays) {
            const int common = CommonSubsequence(document, paper);
            EXPECT_GE(common, paper.size() - paper.size() * 3 / 100 - 8)
                << "document " << document.toStdString() << "\npaper " << paper.toStdString();
            if (bothWays) {
                EXPECT_GE(common, document.size() - document.size() * 3 / 100 - 8)
                    << "document " << document.toStdString() << "\npaper " << paper.toStdString();
            }
        };
        const QString& documentText = printedText;
        QString printText;
        for (const QString& page : tarsel.texts)
            printText += Letters(page);
        QString paperText;
        CollectPlainText(result.root.get(), &paperText);
        paperText = Letters(paperText);
        const bool kanbun = CountOfKindFlags(result.root.get(), EditKind::kKanbun) > 0;
        if (kanbun)
            compare(printText, documentText, false);
        else
            compare(documentText, printText, true);
        compare(documentText, paperText, false);

        // Each table's cells read in the paper's order: by its rows, in vertical writing the strips
        // from the right.
        std::vector<std::vector<QString>> tables;
        CollectTables(result.root.get(), &tables);
        qsizetype at = 0;
        for (const std::vector<QString>& cells : tables) {
            for (const QString& cell : cells) {
                const qsizetype found = printedText.indexOf(cell, at);
                EXPECT_GE(found, 0) << "cell " << cell.toStdString() << " after " << printedText.mid(at, 40).toStdString();
                if (found >= 0)
                    at = found + cell.size();
            }
        }

        // A paper of three columns begins a sheet where each of its pages begins, in their order.
        if (threeColumns) {
            qsizetype sheet = 0;
            for (const QString& head : result.heads) {
                while (sheet < printed.texts.size() && Letters(printed.texts[sheet]).indexOf(head) != 0)
                    ++sheet;
                EXPECT_LT(sheet, printed.texts.size()) << "no sheet begins with " << head.toStdString();
            }
        }

        // Each page's letters on its own sheet (a paper of three columns, on the sheets from the
        // one its page begins to the next page's): a sheet lacks no more than a few of them, and
        // one whose page carries a name field holds the field's score cell. A paper in columns
        // goes to the document without its name fields.
        const std::vector<SHEET_RANGE> sheetsOfPages =
            threeColumns ? SheetsBeginningPages(printed.texts, result.heads)
                         : OneSheetEach(static_cast<int>(tarsel.texts.size()));
        const QString nameFieldLetters = Letters(AllText(result.root->GetNameFieldTemplate()));
        const QString pictured = Letters(PictureLetters(result.root.get()));
        // No page prints blank for a page break: one that prints no letter besides its name field
        // holds a part of the paper (an answer field's empty lines, say).
        for (size_t page = 0; page < static_cast<size_t>(tarsel.texts.size()); ++page) {
            QString letters = Letters(tarsel.texts[static_cast<qsizetype>(page)]);
            if (result.root->IsPageFlagged(static_cast<int>(page) + 1))
                letters = WithoutLetters(letters, nameFieldLetters);
            EXPECT_TRUE(!letters.isEmpty() || (page < result.holdsPart.size() && result.holdsPart[page]))
                << "page " << page + 1 << " prints nothing but for a page break";
        }
        std::string counts;
        for (size_t page = 0; page < sheetsOfPages.size(); ++page) {
            QString pageLetters = Letters(tarsel.texts[static_cast<qsizetype>(page)]);
            const bool named = std::find(result.ticked.begin(), result.ticked.end(), static_cast<int>(page) + 1) !=
                               result.ticked.end();
            if (result.root->IsPageFlagged(static_cast<int>(page) + 1) && !named)
                pageLetters = WithoutLetters(pageLetters, nameFieldLetters);
            QString sheetLetters;
            for (qsizetype sheet = sheetsOfPages[page].first;
                 sheet < sheetsOfPages[page].last && sheet < printed.texts.size(); ++sheet)
                sheetLetters += Letters(printed.texts[sheet]);
            const int lacking = LettersLacking(pageLetters, sheetLetters, pictured);
            counts += " " + std::to_string(pageLetters.size()) + "/" + std::to_string(sheetLetters.size()) + "/-" +
                      std::to_string(lacking);
            EXPECT_LE(lacking, kFewLetters) << "sheet " << page + 1 << " lacks " << lacking << " of its page's "
                                            << pageLetters.size() << " letters, holding " << sheetLetters.size();
            // The page's tables, fewer letters than a sheet may lack, stand on its sheet whole.
            qsizetype cellAt = 0;
            for (size_t table = 0; page < result.tables.size() && table < result.tables[page].size(); ++table)
                for (const QString& cell : result.tables[page][table]) {
                    const qsizetype found = sheetLetters.indexOf(cell, cellAt);
                    EXPECT_GE(found, 0) << "sheet " << page + 1 << " lacks its page's table cell " << cell.toStdString();
                    cellAt = found >= 0 ? found + cell.size() : cellAt;
                }
            if (named && pageLetters.contains(kScoreCell)) {
                EXPECT_TRUE(sheetLetters.contains(kScoreCell)) << "sheet " << page + 1 << " lacks the score cell";
            }
        }
        if (!keep.isEmpty()) {
            QFile report(keep + "/letters.txt");
            if (report.open(QIODevice::Append))
                report.write((paper.name + " page/sheet/lacking:" + counts + " sheets " +
                              std::to_string(printed.texts.size()) + "\n").c_str());
        }

        // Each sheet begins as its page does: with the name field when the page was ticked for
        // one, and no other sheet with a name field; then with the page's first letters.
        for (size_t sheet = 0; !threeColumns && sheet < static_cast<size_t>(printed.texts.size()) && sheet < result.heads.size();
             ++sheet) {
            const int page = static_cast<int>(sheet) + 1;
            const QString letters = Letters(printed.texts[static_cast<qsizetype>(sheet)]);
            const bool named = std::find(result.ticked.begin(), result.ticked.end(), page) != result.ticked.end();
            EXPECT_EQ(letters.startsWith(kNameFieldHead), named) << "sheet " << page;
            const QString& head = result.heads[sheet];
            const qsizetype found = letters.indexOf(head);
            EXPECT_TRUE(found >= 0 && found < (named ? 40 : 4))
                << "sheet " << page << " begins with " << letters.left(40).toStdString() << ", not "
                << head.toStdString();
        }

        // The lines of a vertical sheet keep apart as the paper's do: no line's letters stand on
        // the next line's, and where the paper sets room between its lines they do not touch.
        if (result.root->m_vertical != 0)
            for (const QString& tooClose :
                 LettersOfLinesTooClose(officePdf, std::min(2 * result.root->m_lineSpacing * 72.0 / 2540.0, 1.0)))
                ADD_FAILURE() << tooClose.toStdString();

        // Lines holding pictures, formulas and rubies are whole: their ink is all on the sheets.
        if (paper.painted) {
            const long printInk = PaintedInk(tarselPdf);
            EXPECT_GT(printInk, 0);
            EXPECT_GE(PaintedInk(officePdf), printInk * 8 / 10);
        }

        // Pictures and objects keep the shape they print with; the formulas LibreOffice shows as
        // pictures too stand between them.
        const std::vector<double> tarselShapes = PictureShapes(tarselPdf);
        const std::vector<double> printedShapes = PictureShapes(officePdf);
        size_t next = 0;
        for (double shape : tarselShapes) {
            while (next < printedShapes.size() && std::abs(printedShapes[next] / shape - 1.0) > 0.05)
                ++next;
            EXPECT_LT(next, printedShapes.size()) << "no picture of shape " << shape;
            ++next;
        }
    }
}

}  // namespace

TEST(WordServerInOffice, EveryPaperReadsInLibreOfficeAsItPrints) { ComparePapersInOffice(PaperCases(), true); }

// Pages of a B5 sheet in two columns whose first column the page before fills to its foot, as a
// paper's lines do that LibreOffice sets closer than the print: page 2 begins inside a wrapped
// paragraph, page 3 at a table. LibreOffice put such a page, begun by a paragraph that begins a
// page, at the head of the sheet's second column. The first column holds from 50 to 64 lines,
// its own count (57 in IPAMincho) among them.
TEST(WordServerInOffice, APageBegunAtTheFootOfTheFirstColumnBeginsASheet)
{
    const QString office = Program({"soffice", "libreoffice"});
    if (office.isEmpty() || Program({"pdftotext"}).isEmpty() || Program({"pdfinfo"}).isEmpty())
        GTEST_SKIP() << "LibreOffice or poppler's tools are not installed";
    QTemporaryDir folder;
    const int fewest = 50;
    const int most = 64;
    QStringList documents;
    for (int lines = fewest; lines <= most; ++lines) {
        Object app(NewWordServer());
        Object document = AddDocument(app);
        Object setup(document.GetPageSetup());
        setup.SetPageWidth(515.9f);
        setup.SetPageHeight(728.5f);
        setup.SetTopMargin(56.7f);
        setup.SetBottomMargin(70.85f);
        setup.SetLeftMargin(42.5f);
        setup.SetRightMargin(28.35f);
        Object(setup.GetTextColumns()).SetCount(2);
        Object selection(Object(Object(document.GetActiveWindow()).GetActivePane()).GetSelection());
        Object format(selection.GetParagraphFormat());
        format.SetLineSpacingRule(3);
        format.SetLineSpacing(0.5f);
        Object font(selection.GetFont());
        font.SetName("\x82\x6c\x82\x72 \x96\xbe\x92\xa9");
        font.SetSize(10.5f);
        const auto typeLines = [&](const char16_t* page, int count) {
            for (int line = 1; line <= count; ++line) {
                const std::string number = std::to_string(line);
                selection.TypeText((page + std::u16string(number.begin(), number.end()) + u"行目").c_str());
                selection.TypeParagraph();
            }
        };
        typeLines(u"一ページ目の", lines - 1);
        selection.TypeText(u"折り返す段落の頭");
        selection.MarkPageStart(2);
        selection.TypeText(u"折り返す段落の続き");
        selection.TypeParagraph();
        typeLines(u"二ページ目の", lines - 1);
        selection.MarkPageStart(3);
        selection.TypeParagraph();
        Object table(Object(document.GetTables()).AddTable(selection.GetRange(), 1, 2));
        Object(Object(table.Cell(1, 1)).GetRange()).Select();
        selection.TypeText(u"表の一");
        Object(Object(table.Cell(1, 2)).GetRange()).Select();
        selection.TypeText(u"表の二");
        const QString docx = folder.filePath(QStringLiteral("lines-%1.docx").arg(lines));
        SaveDocument(document, docx);
        documents << docx;
    }
    ASSERT_TRUE(ConvertInParallel(office, folder.path(), documents, 2)) << "LibreOffice did not convert the documents";
    for (int lines = fewest; lines <= most; ++lines) {
        SCOPED_TRACE(std::to_string(lines) + " lines in the first column");
        const PDF_PAGES printed = ReadPdf(folder.filePath(QStringLiteral("lines-%1.pdf").arg(lines)));
        ASSERT_EQ(printed.texts.size(), 3);
        EXPECT_TRUE(Letters(printed.texts[0]).startsWith(QStringLiteral("一ページ目の1行目")));
        EXPECT_TRUE(Letters(printed.texts[0]).endsWith(QStringLiteral("折り返す段落の頭")));
        EXPECT_TRUE(Letters(printed.texts[1]).startsWith(QStringLiteral("折り返す段落の続き")))
            << Letters(printed.texts[1]).left(20).toStdString();
        EXPECT_TRUE(Letters(printed.texts[2]).startsWith(QStringLiteral("表の一表の二")))
            << Letters(printed.texts[2]).left(20).toStdString();
    }
}

// The samples as shipped with their tables moved last, in a run of their own beside the kept
// samples' cases of the main comparison: on two columns at the print file's 5 pt (B5, and A4
// landscape) some of their pages begin inside a question part, inside a wrapped paragraph or at a
// table, where the page before fills only the first column in LibreOffice.
TEST(WordServerInOffice, TheShippedSamplesWithTheirTablesLastKeepEachPageOnItsSheet)
{
    std::vector<PAPER_CASE> cases;
    for (const PAPER_CASE& paper : PaperCases(true))
        if (paper.tablesLast && std::string_view(paper.file).starts_with("samples/"))
            cases.push_back(paper);
    ComparePapersInOffice(cases, false);
}

// The vertical sample with its text in ＭＳ Ｐ明朝 at the 行間 dialog's 0 and 0.5 pt, where
// LibreOffice gives every character of a vertical line a full square and the print sets this
// face's kana and signs narrower: each page still keeps its sheet, the name fields theirs.
TEST(WordServerInOffice, VerticalSampleInProportionalFaceKeepsItsPagesOnTheirSheets)
{
    ComparePapersInOffice(ProportionalFaceCases("VerticalSample", "samples/vertical_sample.xml"), false);
}

// The pupils' separate answer sheet as the README's recipe makes it, of both samples and of a paper
// of thirty-six questions, each in its own direction and turned: the print sets the answer fields
// side by side, two or three to a row.
TEST(WordServerInOffice, AnswerSheetsKeepEachPageOnItsSheet)
{
    std::vector<PAPER_CASE> cases;
    const std::pair<const char*, const char*> papers[] = {
        {"Sample", "samples/sample_paper.xml"},
        {"VerticalSample", "samples/vertical_sample.xml"},
        {"ThirtySixQuestions", "tests/data/export/thirty_six_questions.xml"}};
    for (const auto& [name, file] : papers)
        for (bool turned : {false, true}) {
            PAPER_CASE paper{std::string(name) + (turned ? "Turned" : "") + "AnswerSheet", file, turned, {}, {}};
            paper.shown = PAPER_CASE::Shown::kAnswerSheet;
            cases.push_back(paper);
        }
    ComparePapersInOffice(cases, false);
}

namespace {

// The separate answer sheets whose answer fields reach past a column's foot, of the sample as it
// stood when the print cut such fields into pieces set side by side: the sample turned vertical
// at the 行間 dialog's 10 pt on A4, its fields given 45 lines on B4 and A4 in either direction, and
// its questions set three and four times over (27 and 36 major questions) turned vertical.
std::vector<PAPER_CASE> FieldsPastTheFootCases()
{
    const char* sample = "tests/data/command_runs/answer_sheet_sample.xml";
    std::vector<PAPER_CASE> cases;
    const auto add = [&](PAPER_CASE paper) {
        paper.shown = PAPER_CASE::Shown::kAnswerSheet;
        cases.push_back(paper);
    };
    PAPER_CASE spaced{"SampleTurnedAnswerSheetA4Spacing10", sample, true, {}, {}};
    spaced.spacing = 100;
    spaced.paperCode = PrinterPaper::kA4;
    add(spaced);
    for (const auto& [sheet, code] : {std::pair<const char*, int>{"B4", PrinterPaper::kB4}, {"A4", PrinterPaper::kA4}})
        for (bool turned : {false, true}) {
            PAPER_CASE tall{std::string("Sample") + (turned ? "Turned" : "") + "AnswerSheet" + sheet + "FieldsOf45Lines",
                            sample, turned, {}, {}};
            tall.paperCode = code;
            tall.fieldLines = 45;
            add(tall);
        }
    for (const auto& [name, rounds] : {std::pair<const char*, int>{"TwentySeven", 3}, {"ThirtySix", 4}}) {
        PAPER_CASE many{std::string(name) + "QuestionsTurnedAnswerSheet", sample, true, {}, {}};
        many.questionRounds = rounds;
        add(many);
    }
    return cases;
}

// What the print makes of the parts that reach past a column's foot, each page laid out as the
// print command lays it out: a part with two pieces in one column of a page (side by side or one
// under the other), a part narrower than the column (one a row sets beside others) in pieces
// though a column holds it whole, and a page that ends with room for the part the next one begins
// with. One line for each.
std::vector<std::string> PrintedPieceFaults(CEditPrint& root, const RENDER_OPTIONS& options)
{
    int printableWidth = 0;
    int printableHeight = 0;
    root.GetPrintableSize(&printableWidth, &printableHeight);
    const int columnWidth = root.ColumnWidth(printableWidth);
    const int64_t columnStep = int64_t(root.m_geometry.columnGap) + columnWidth;
    struct PIECE {
        int block;
        int box;
        int page;
        int64_t column;
        RECT rect;  // at the page's corner
    };
    std::vector<PIECE> pieces;
    std::vector<bool> breakEnds(static_cast<size_t>(root.Pagination().PageCount()) + 1, false);
    for (int page = 1; page <= root.Pagination().PageCount(); ++page) {
        root.Pagination().Paginate({.options = options, .vertical = root.m_vertical, .printPage = page});
        for (int i = 0; i < root.GetChildCount(); ++i) {
            auto* block = dynamic_cast<CEditContainer*>(root.GetEditChild(i));
            if (block == nullptr || !block->IsVisible())
                continue;
            for (int b = 0; b < block->GetBoxCount(); ++b) {
                const CEditBox* box = block->GetBox(b);
                if (box == nullptr || box->m_page != page)
                    continue;
                if (block->IsKind(EditKind::kKaiPage))
                    breakEnds[static_cast<size_t>(page)] = true;
                else
                    pieces.push_back({i, b, page, (box->m_rcLayout.left - root.m_marginLeft) / columnStep,
                                      box->m_rcLayout});
            }
        }
    }
    std::vector<std::string> faults;
    const auto name = [&](const PIECE& piece) {
        return "part " + std::to_string(piece.block) + " box " + std::to_string(piece.box) + " on page " +
               std::to_string(piece.page);
    };
    for (size_t p = 0; p + 1 < pieces.size(); ++p) {
        const PIECE& piece = pieces[p];
        for (size_t q = p + 1; q < pieces.size(); ++q) {
            const PIECE& other = pieces[q];
            if (other.block == piece.block && other.page == piece.page && other.column == piece.column)
                faults.push_back(name(piece) + " and box " + std::to_string(other.box) + " in one column");
        }
    }
    for (int i = 0; i < root.GetChildCount(); ++i) {
        auto* block = dynamic_cast<CEditContainer*>(root.GetEditChild(i));
        if (block == nullptr || !block->IsVisible() || block->GetBoxCount() < 2 || block->m_width >= columnWidth)
            continue;
        int64_t height = 0;
        for (int b = 0; b < block->GetBoxCount(); ++b)
            height += block->GetBox(b)->m_height;
        if (height <= printableHeight)
            faults.push_back("part " + std::to_string(i) + " of " + std::to_string(height) + " in " +
                             std::to_string(block->GetBoxCount()) + " pieces");
    }
    // The foot of each page's last column, and the first piece of each page.
    for (int page = 1; page < root.Pagination().PageCount(); ++page) {
        int64_t lastColumn = -1;
        int64_t foot = 0;
        const PIECE* next = nullptr;
        for (const PIECE& piece : pieces) {
            if (piece.page == page && piece.column > lastColumn)
                lastColumn = piece.column, foot = 0;
            if (piece.page == page && piece.column == lastColumn)
                foot = std::max<int64_t>(foot, piece.rect.bottom - root.m_marginTop);
            if (piece.page == page + 1 && next == nullptr)
                next = &piece;
        }
        if (next != nullptr && next->box == 0 && !breakEnds[static_cast<size_t>(page)] &&
            foot + (next->rect.bottom - next->rect.top) <= printableHeight)
            faults.push_back("page " + std::to_string(page) + " ends at " + std::to_string(foot) +
                             " with room for " + name(*next));
    }
    Paginate(root);
    return faults;
}

}  // namespace

// The pupils' separate answer sheet with answer fields that reach past a column's foot: the print
// sets each field whole in a row, or whole at the next page's top, and only a field taller than a
// page runs on, into the next page; no page ends with room for the field the next one begins with.
TEST(WordServerInOffice, ThePrintSetsAnswerFieldsPastTheFootWholeOnTheNextPage)
{
    StartProblemEditorModel();
    QTemporaryDir folder;
    for (const PAPER_CASE& paper : FieldsPastTheFootCases()) {
        SCOPED_TRACE(paper.name);
        std::unique_ptr<CEditPrint> root = LoadCase(paper, folder);
        ASSERT_NE(root, nullptr);
        SetUpPaper(*root, paper);
        ShowCaseParts(*root, paper);
        Paginate(*root);
        std::string faults;
        for (const std::string& fault : PrintedPieceFaults(*root, RENDER_OPTIONS{.inTextAnswers = false}))
            faults += fault + "\n";
        EXPECT_EQ(faults, "") << root->Pagination().PageCount() << " pages";
    }
}

// Those answer sheets in LibreOffice: each page on its sheet, as many sheets as the print's pages.
TEST(WordServerInOffice, AnswerSheetsOfFieldsPastTheFootKeepEachPageOnItsSheet)
{
    ComparePapersInOffice(FieldsPastTheFootCases(), false);
}

// Vertical papers whose lines stand close: the vertical sample's answer key on A4 at the 行間
// dialog's 2 pt, and the horizontal sample turned vertical on B5 in two columns at 0 and 1 pt.
TEST(WordServerInOffice, VerticalLinesKeepApartAsThePapersDo)
{
    std::vector<PAPER_CASE> cases;
    PAPER_CASE key{"VerticalSampleKeySpacing2", "samples/vertical_sample.xml", false, {}, {1}};
    key.spacing = 20;
    key.shown = PAPER_CASE::Shown::kKey;
    cases.push_back(key);
    for (const auto& [points, spacing] : {std::pair<const char*, int>{"0", 0}, {"1", 10}}) {
        PAPER_CASE paper{std::string("SampleTurnedTwoColumnsB5Spacing") + points, "samples/sample_paper.xml", true,
                         {}, {}};
        paper.spacing = spacing;
        paper.columns = 2;
        paper.paperCode = PrinterPaper::kB5;
        cases.push_back(paper);
    }
    ComparePapersInOffice(cases, false);
}

// The pupils' separate answer sheets at the 行間 dialog's 0 pt, where rows of fields fill pages to
// their foot, of the sample as it stood when LibreOffice put an empty sheet into them: its fields
// given five lines on A4 in one column and on B5 in two, six lines on B5, and two lines with its
// questions set four times over (many rows of small fields to a page) on A4 in either direction.
// A field's empty lines stand as high as the paper's letters, and rows set as tables of their own
// stand one under the other as the print sets them.
TEST(WordServerInOffice, AnswerSheetsOfFieldsAtNoSpacingKeepEachPageOnItsSheet)
{
    struct SHEET_CASE {
        bool turned;
        int lines;
        int rounds;
        const char* sheet;
        int paperCode;
        int columns;
    };
    const SHEET_CASE sheets[] = {{false, 5, 1, "A4OneColumn", PrinterPaper::kA4, 1},
                                 {false, 5, 1, "B5TwoColumns", PrinterPaper::kB5, 2},
                                 {false, 6, 1, "B5TwoColumns", PrinterPaper::kB5, 2},
                                 {false, 2, 4, "A4OneColumn", PrinterPaper::kA4, 1},
                                 {true, 2, 4, "A4OneColumn", PrinterPaper::kA4, 1}};
    std::vector<PAPER_CASE> cases;
    for (const SHEET_CASE& sheet : sheets) {
        PAPER_CASE paper{std::string(sheet.turned ? "SampleTurned" : "Sample") + "AnswerSheetFieldsOf" +
                             std::to_string(sheet.lines) + "Lines" +
                             (sheet.rounds > 1 ? "QuestionsTimes" + std::to_string(sheet.rounds) : "") + sheet.sheet +
                             "Spacing0",
                         "tests/data/command_runs/answer_sheet_sample.xml", sheet.turned, {}, {}};
        paper.shown = PAPER_CASE::Shown::kAnswerSheet;
        paper.fieldLines = sheet.lines;
        paper.questionRounds = sheet.rounds;
        paper.spacing = 0;
        paper.paperCode = sheet.paperCode;
        paper.columns = sheet.columns;
        cases.push_back(paper);
    }
    ComparePapersInOffice(cases, false);
}
