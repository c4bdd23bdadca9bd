// The sample papers printed into PDF files through the view's print command, the pages rendered
// to PNG by pdftoppm and compared page by page with what the editing view paints of each page at
// the same resolution; the sheet sizes the PDF declares (pdfinfo); a bold run, emboldened for a
// face without bold, in the page's text once and inked heavier than regular; and every paper of
// tests/data/printfile in both directions, each page's text (pdftotext) holding the characters the
// page draws. The tools come from poppler; the checks skip without them. Set QN_TEST_OUTPUT_DIR to
// keep the PDFs and pictures.
#include "tests/view/qt_view_helpers.h"
#include "tests/view/view_fixture.h"
#include "tests/support/case_names.h"

#include "tests/editor/shell_answers.h"
#include "tests/printfile/printfile_fixture.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_table.h"
#include "nodes/pagination.h"
#include "view/render_settings.h"
#include "platform/gdi_qt.h"
#include "printfile/print_reader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

constexpr int kDpi = 96;

struct SAMPLE_CASE {
    const char* name;
    const char* file;
    int columns;
};

const SAMPLE_CASE kSamples[] = {
    {"HorizontalOneColumn", "horizontal_one_column.xml", 1},
    {"HorizontalTwoColumns", "horizontal_one_column.xml", 2},
    {"VerticalOneColumn", "vertical_two_columns.xml", 1},
    {"VerticalTwoColumns", "vertical_two_columns.xml", 2},
};

QString OutputFolder(const QTemporaryDir& temporary)
{
    const QByteArray kept = qgetenv("QN_TEST_OUTPUT_DIR");
    return kept.isEmpty() ? temporary.path() : QString::fromLocal8Bit(kept);
}

// The text of a page, inside its printable area: the bounding box of the pixels that are dark or
// strongly coloured (the screen draws its labels in colour, the printer in black; the screen's
// own furniture, the part frames and the page-break marks, is light grey), and per 8 × 8 cell
// whether it holds one. The labels in the screen's margins stay outside.
struct INK {
    QRect box;
    std::vector<bool> cells;
    int columns = 0;
};

bool IsInk(QRgb pixel)
{
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    const int low = std::min({r, g, b}), high = std::max({r, g, b});
    return (r + g + b) / 3 < 100 || (high - low > 120 && low < 100);
}

INK InkOf(const QImage& source, const QRect& printable)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    INK ink;
    ink.columns = (image.width() + 7) / 8;
    ink.cells.assign(static_cast<size_t>(ink.columns) * ((image.height() + 7) / 8), false);
    const QRect area = printable.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!IsInk(row[x]))
                continue;
            ink.box = ink.box.united(QRect(x, y, 1, 1));
            ink.cells[static_cast<size_t>(y / 8) * ink.columns + x / 8] = true;
        }
    }
    return ink;
}

size_t InkedCells(const INK& ink) { return static_cast<size_t>(std::count(ink.cells.begin(), ink.cells.end(), true)); }

// The inked cells of one page with no inked cell of the other at or next to them.
size_t UnmatchedCells(const INK& one, const INK& other)
{
    const int rows = static_cast<int>(one.cells.size()) / one.columns;
    size_t unmatched = 0;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < one.columns; ++x) {
            if (!one.cells[static_cast<size_t>(y) * one.columns + x])
                continue;
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy)
                for (int dx = -1; dx <= 1 && !matched; ++dx) {
                    const int cx = x + dx, cy = y + dy;
                    const size_t i = static_cast<size_t>(cy) * other.columns + cx;
                    matched = cx >= 0 && cy >= 0 && cx < other.columns && i < other.cells.size() && other.cells[i];
                }
            unmatched += matched ? 0 : 1;
        }
    }
    return unmatched;
}

// The printable area of the sheet in pixels: inside the margins, a pixel to spare.
QRect PrintableArea(const CEditPrint& root, SIZE client)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    root.GetMargins(&left, &top, &right, &bottom);
    RECT r{left, top, root.m_geometry.width - right, root.m_geometry.height - bottom};
    CDisplayMap map;
    map.SetResolution(kDpi, kDpi, 100);
    map.SetVertical(root.m_vertical);
    map.DocToDeviceRect(&r);
    if (root.m_vertical != 0) {
        r.left += client.cx;
        r.right += client.cx;
    }
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)).adjusted(-1, -1, 1, 1);
}

class PrintPdfScreenTest : public ::testing::TestWithParam<SAMPLE_CASE> {
protected:
    static void SetUpTestSuite() { printfiletest::RegisterPaperFaces(); }
};

}  // namespace

TEST_P(PrintPdfScreenTest, PrintedPagesAreThePagesTheScreenShows)
{
    if (!HasTool("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    const SAMPLE_CASE& sample = GetParam();
    ProblemEditorRenderOptions().lineBreakMarks = false;  // the screen's marks are never printed
    TestDocument document;
    ASSERT_TRUE(LoadXmlFile(document.root.get(), printfiletest::DataPath(sample.file)));
    document.root->m_geometry.columnCount = sample.columns;
    SheetHost host(SIZE{794, 1123});
    VIEW_SETTINGS settings;
    CEditViewController view(document, host, settings);
    document.view = &view;
    const SIZE sheet = CEditViewController::PhysicalSheet(*document.root);
    host.client = SIZE{MulDiv(sheet.cx, kDpi, 2540), MulDiv(sheet.cy, kDpi, 2540)};
    view.OnInitialUpdate();
    const int pages = document.root->Pagination().PageCount();
    ASSERT_GE(pages, 1);

    QTemporaryDir temporary;
    const QDir folder(OutputFolder(temporary));
    const QString pdf = folder.filePath(QString("print-%1.pdf").arg(sample.name));
    ShellAnswers shell;
    shell.ChooseFile(pdf.toStdString());
    ASSERT_TRUE(view.OnCommand(ViewCommand::kFilePrint));
    ASSERT_TRUE(shell.Messages().empty());
    const QString prefix = folder.filePath(QString("print-%1").arg(sample.name));
    ASSERT_EQ(QProcess::execute("pdftoppm", {"-r", QString::number(kDpi), "-png", pdf, prefix}), 0);

    for (int page = 1; page <= pages; ++page) {
        // The screen: the view scrolled so that the page fills the client area.
        const RECT rect = CEditViewController::PageRect(*document.root, page);
        const QImage screen = PaintSheet(view, host, POINT{rect.left, rect.top}, kDpi);
        ASSERT_FALSE(screen.isNull());
        screen.save(folder.filePath(QString("screen-%1-%2.png").arg(sample.name).arg(page)));

        // pdftoppm numbers its files with as many digits as the last page needs.
        QString printedFile;
        for (int digits = 1; digits <= 3 && printedFile.isEmpty(); ++digits) {
            const QString name = prefix + QString("-%1.png").arg(page, digits, 10, QChar('0'));
            if (QFile::exists(name))
                printedFile = name;
        }
        ASSERT_FALSE(printedFile.isEmpty()) << "page " << page;
        const QImage printed(printedFile);
        EXPECT_LE(std::abs(printed.width() - screen.width()), 1) << "page " << page;
        EXPECT_LE(std::abs(printed.height() - screen.height()), 1) << "page " << page;

        const QRect printable = PrintableArea(*document.root, host.client);
        const INK a = InkOf(screen, printable);
        const INK b = InkOf(printed, printable);
        ASSERT_FALSE(a.box.isEmpty()) << "page " << page;
        // Glyphs rasterised by two renderers differ by an anti-aliased pixel or two; a page
        // drawn a margin away differs by dozens.
        EXPECT_LE(std::abs(a.box.left() - b.box.left()), 6) << "page " << page;
        EXPECT_LE(std::abs(a.box.top() - b.box.top()), 6) << "page " << page;
        EXPECT_LE(std::abs(a.box.right() - b.box.right()), 6) << "page " << page;
        EXPECT_LE(std::abs(a.box.bottom() - b.box.bottom()), 6) << "page " << page;
        EXPECT_LE(UnmatchedCells(a, b) * 10, InkedCells(a)) << "page " << page;
        EXPECT_LE(UnmatchedCells(b, a) * 10, InkedCells(b)) << "page " << page;
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, PrintPdfScreenTest, ::testing::ValuesIn(kSamples),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct SHEET_CASE {
    const char* name;
    int width;
    int height;
    double expectedWidthMm;
    double expectedHeightMm;
};

const SHEET_CASE kSheets[] = {
    {"JisB5", 18200, 25700, 182, 257},
    {"JisB5Landscape", 25700, 18200, 257, 182},
    {"A4", 21000, 29700, 210, 297},
    {"JisB4", 25700, 36400, 257, 364},
};

class PrintSheetTest : public ::testing::TestWithParam<SHEET_CASE> {
protected:
    static void SetUpTestSuite() { CreateGdiResources(); }
};

}  // namespace

TEST_P(PrintSheetTest, ThePdfDeclaresThePapersSheet)
{
    if (!HasTool("pdfinfo"))
        GTEST_SKIP() << "pdfinfo is not installed";
    const SHEET_CASE& c = GetParam();
    TestDocument document;
    document.root->m_geometry.width = c.width;
    document.root->m_geometry.height = c.height;
    auto* part = new CEditSentence();
    AddChars(part, u"紙");
    AddCR(part);
    document.root->AppendChild(part);
    TestHost host;
    VIEW_SETTINGS settings;
    CEditViewController view(document, host, settings);
    view.OnInitialUpdate();

    QTemporaryDir temporary;
    const QString pdf = QDir(OutputFolder(temporary)).filePath(QString("sheet-%1.pdf").arg(c.name));
    ShellAnswers shell;
    shell.ChooseFile(pdf.toStdString());
    ASSERT_TRUE(view.OnCommand(ViewCommand::kFilePrint));
    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch size =
        QRegularExpression(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)").match(text);
    ASSERT_TRUE(size.hasMatch()) << text.toStdString();
    EXPECT_NEAR(size.captured(1).toDouble() * 25.4 / 72, c.expectedWidthMm, 0.5) << text.toStdString();
    EXPECT_NEAR(size.captured(2).toDouble() * 25.4 / 72, c.expectedHeightMm, 0.5) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sheets, PrintSheetTest, ::testing::ValuesIn(kSheets),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// The glyphs that the text-showing operators of a PDF's content streams show: Qt writes each
// run as hexadecimal glyph numbers of four digits before Tj, or in arrays before TJ.
int ShownGlyphs(const QByteArray& pdf)
{
    int glyphs = 0;
    for (qsizetype at = pdf.indexOf("stream"); at >= 0; at = pdf.indexOf("stream", at + 6)) {
        if (at >= 3 && pdf.mid(at - 3, 3) == "end")
            continue;
        const qsizetype start = pdf.indexOf('\n', at) + 1;
        const qsizetype end = pdf.indexOf("endstream", start);
        if (start <= 0 || end < 0)
            break;
        const qsizetype dictionary = pdf.lastIndexOf("<<", at);
        QByteArray content = pdf.mid(start, end - start);
        if (pdf.mid(dictionary, at - dictionary).contains("/FlateDecode")) {
            // qUncompress wants the size expected ahead of zlib's bytes; it grows a buffer too small.
            const quint32 expected = static_cast<quint32>(content.size()) * 8;
            QByteArray sized(4, '\0');
            for (int i = 0; i < 4; ++i)
                sized[i] = static_cast<char>((expected >> (24 - 8 * i)) & 0xFF);
            content = qUncompress(sized + content);
        }
        static const QRegularExpression shown(R"(<([0-9A-Fa-f]+)>\s*Tj|\[([^\]]*)\]\s*TJ)");
        static const QRegularExpression hex(R"(<([0-9A-Fa-f]+)>)");
        for (auto match = shown.globalMatch(QString::fromLatin1(content)); match.hasNext();) {
            const QRegularExpressionMatch one = match.next();
            if (!one.captured(1).isEmpty()) {
                glyphs += static_cast<int>(one.captured(1).size() / 4);
                continue;
            }
            for (auto part = hex.globalMatch(one.captured(2)); part.hasNext();)
                glyphs += static_cast<int>(part.next().captured(1).size() / 4);
        }
    }
    return glyphs;
}

// The dark pixels of an image in a rectangle.
int DarkPixels(const QImage& source, const QRect& area)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    int dark = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return dark;
}

class PrintedBoldTest : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { printfiletest::RegisterPaperFaces(); }
};

}  // namespace

// A run in bold of a face that has no bold member: the printed page holds its characters once as
// text, and its ink is heavier than the same run's in regular weight.
TEST_P(PrintedBoldTest, ABoldRunIsInThePagesTextOnceAndInkedHeavier)
{
    if (!HasTool("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    const int vertical = GetParam();
    const std::u16string run = u"太字の部分";
    TestDocument document;
    document.root->m_vertical = vertical;
    // The bold run first, then the same run in regular weight.
    for (const LONG weight : {FW_BOLD, FW_NORMAL}) {
        auto* part = new CEditSentence();
        for (char16_t c : run)
            AddChar(part, c, 1000, vertical)->m_lf.Edit()->lfWeight = weight;
        AddCR(part, 0, 1000, vertical);
        document.root->AppendChild(part);
    }
    SheetHost host(SIZE{794, 1123});
    VIEW_SETTINGS settings;
    CEditViewController view(document, host, settings);
    document.view = &view;
    view.OnInitialUpdate();

    QTemporaryDir temporary;
    const QDir folder(OutputFolder(temporary));
    const QString name = QString("bold-%1").arg(vertical ? "vertical" : "horizontal");
    const QString pdf = folder.filePath(name + ".pdf");
    ShellAnswers shell;
    shell.ChooseFile(pdf.toStdString());
    ASSERT_TRUE(view.OnCommand(ViewCommand::kFilePrint));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(ShownGlyphs(file.readAll()), 2 * static_cast<int>(run.size()));
    if (HasTool("pdftotext")) {
        const QString expected = QString::fromStdU16String(run + run);
        EXPECT_EQ(PdfText(pdf).remove(QRegularExpression("\\s")).toStdString(), expected.toStdString());
    }

    const QString prefix = folder.filePath(name);
    ASSERT_EQ(QProcess::execute("pdftoppm", {"-r", QString::number(kDpi), "-png", "-singlefile", pdf, prefix}), 0);
    const QImage page(prefix + ".png");
    ASSERT_FALSE(page.isNull());
    // The two lines split the ink's box in halves: the first line is the upper one, or in
    // vertical writing the right one.
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128)
                box = box.united(QRect(x, y, 1, 1));
    ASSERT_FALSE(box.isEmpty());
    const QPoint middle = box.center();
    const QRect first = vertical ? QRect(QPoint(middle.x(), box.top()), box.bottomRight())
                                 : QRect(box.topLeft(), QPoint(box.right(), middle.y()));
    const QRect second = vertical ? QRect(box.topLeft(), QPoint(middle.x() - 1, box.bottom()))
                                  : QRect(QPoint(box.left(), middle.y() + 1), box.bottomRight());
    const int bold = DarkPixels(page, first);
    const int regular = DarkPixels(page, second);
    ASSERT_GT(regular, 0);
    EXPECT_GT(bold, regular * 115 / 100);
}

INSTANTIATE_TEST_SUITE_P(Directions, PrintedBoldTest, ::testing::Values(0, 1),
                         [](const auto& info) { return std::string(info.param ? "Vertical" : "Horizontal"); });

namespace {

// A paper of tests/data/printfile in a writing direction: as it is, or turned to the other one.
struct PAPER_CASE {
    std::string file;
    bool turned = false;
};

void PrintTo(const PAPER_CASE& paper, std::ostream* out) { *out << paper.file << (paper.turned ? " turned" : ""); }

// Named by the paper's file without its extension, "_turned" added in the other direction.
std::string PaperCaseName(const PAPER_CASE& paper)
{
    return CaseNameFrom(paper.file.substr(0, paper.file.rfind('.'))) + (paper.turned ? "_turned" : "");
}

std::vector<PAPER_CASE> PaperCases()
{
    std::vector<PAPER_CASE> cases;
    const QDir data(QString::fromStdString(printfiletest::DataPath("")));
    for (const QString& file : data.entryList({"*.xml"}, QDir::Files, QDir::Name))
        for (const bool turned : {false, true})
            cases.push_back({file.toStdString(), turned});
    return cases;
}

// The paper's text written in the other direction: page masters top to bottom, right to left, and
// the faces in their vertical "@" forms, or the other way round.
QByteArray TurnedPaper(const QByteArray& paper)
{
    QStringDecoder decode(QStringDecoder::encodingForData(paper).value_or(QStringConverter::Utf8));
    QString text = decode(paper);
    text.replace("encoding=\"UTF-16\"", "encoding=\"UTF-8\"");
    if (text.contains(" writing-mode=\"tb-rl\"")) {
        text.remove(" writing-mode=\"tb-rl\"");
        text.replace("font-family=\"@", "font-family=\"");
    } else {
        text.replace("<fo:simple-page-master ", "<fo:simple-page-master writing-mode=\"tb-rl\" ");
        text.replace(QRegularExpression("font-family=\"(?!@)"), "font-family=\"@");
    }
    return text.toUtf8();
}

// The paper written into the folder, beside the pictures and objects it names.
struct PAPER_FILE {
    std::string path;  // empty when it could not be written
    bool vertical = false;
};

PAPER_FILE PaperIn(const QDir& folder, const PAPER_CASE& paper)
{
    const QDir data(QString::fromStdString(printfiletest::DataPath("")));
    for (const QString& side : data.entryList({"*.png", "*.bin"}, QDir::Files))
        QFile::copy(data.filePath(side), folder.filePath(side));
    QFile source(data.filePath(QString::fromStdString(paper.file)));
    if (!source.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = source.readAll();
    if (paper.turned)
        bytes = TurnedPaper(bytes);
    QFile copy(folder.filePath(QString::fromStdString(paper.file)));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size())
        return {};
    QStringDecoder decode(QStringDecoder::encodingForData(bytes).value_or(QStringConverter::Utf8));
    return {copy.fileName().toStdString(), QString(decode(bytes)).contains(" writing-mode=\"tb-rl\"")};
}

// The characters of a text without its white space, in order of their code: a page's text and
// what it draws hold the same characters, in different orders.
std::u32string SortedCharacters(const QString& text)
{
    std::u32string characters;
    for (const char32_t c : text.toUcs4())
        if (!QChar::isSpace(c))
            characters.push_back(c);
    std::sort(characters.begin(), characters.end());
    return characters;
}

// The characters the page draws: each text call's text, as the view prints the page.
QString DrawnText(CEditViewController& view, int page, int pages)
{
    CRecordingDC recording(DeviceKind::Printer);
    recording.SetResolution(1200, 1200);
    CPrintInfo info;
    info.m_nMaxPage = pages;
    info.m_nCurPage = page;
    view.OnPrint(&recording, &info);
    QString drawn;
    for (const GdiCall& call : recording.Calls())
        if (call.op == GdiOp::TextOutW || call.op == GdiOp::TextOutA || call.op == GdiOp::ExtTextOutW ||
            call.op == GdiOp::ExtTextOutA)
            drawn += QString::fromStdU16String(call.text);
    return drawn;
}

class PrintedTextTest : public ::testing::TestWithParam<PAPER_CASE> {
protected:
    static void SetUpTestSuite() { printfiletest::RegisterPaperFaces(); }
};

}  // namespace

// Each test paper printed in either direction: a page's text holds every character the page
// draws, once, whatever face, style or direction draws it.
TEST_P(PrintedTextTest, APagesTextHoldsEachCharacterItDrawsOnce)
{
    if (!HasTool("pdftotext"))
        GTEST_SKIP() << "pdftotext is not installed";
    const PAPER_CASE& paper = GetParam();
    QTemporaryDir temporary;
    const QDir folder(OutputFolder(temporary));
    const PAPER_FILE file = PaperIn(QDir(temporary.path()), paper);
    ASSERT_FALSE(file.path.empty());
    TestDocument document;
    ASSERT_TRUE(LoadXmlFile(document.root.get(), file.path));
    ASSERT_EQ(document.root->m_vertical != 0, file.vertical);
    SheetHost host(SIZE{794, 1123});
    VIEW_SETTINGS settings;
    CEditViewController view(document, host, settings);
    document.view = &view;
    view.OnInitialUpdate();
    const int pages = document.root->Pagination().PageCount();
    ASSERT_GE(pages, 1);

    const QString pdf = folder.filePath(QString("text-%1.pdf").arg(QString::fromStdString(PaperCaseName(paper))));
    ShellAnswers shell;
    shell.ChooseFile(pdf.toStdString());
    ASSERT_TRUE(view.OnCommand(ViewCommand::kFilePrint));
    ASSERT_TRUE(shell.Messages().empty());
    for (int page = 1; page <= pages; ++page) {
        const QString drawn = DrawnText(view, page, pages);
        const QString text = PdfText(pdf, page);
        EXPECT_EQ(QString::fromStdU32String(SortedCharacters(text)).toStdString(),
                  QString::fromStdU32String(SortedCharacters(drawn)).toStdString())
            << "page " << page << "\ndrawn: " << drawn.toStdString() << "\ntext:  " << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Papers, PrintedTextTest, ::testing::ValuesIn(PaperCases()),
                         [](const auto& info) { return PaperCaseName(info.param); });

namespace {

class LabelledUnderlinePrintTest : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() { printfiletest::RegisterPaperFaces(); }
};

// The lines and the text calls of drawings that lie in the rectangle (device units).
struct DRAWN_IN {
    int lines = 0;
    QString text;
};

DRAWN_IN DrawnIn(const CRecordingDC& dc, const RECT& area)
{
    DRAWN_IN drawn;
    auto inside = [&](POINT p) { return p.x >= area.left && p.x <= area.right && p.y >= area.top && p.y <= area.bottom; };
    for (const GdiCall& call : dc.Drawings()) {
        if (call.points.empty() || !inside(call.points.front()))
            continue;
        const bool line = call.op == GdiOp::LineTo || call.op == GdiOp::Polyline || call.op == GdiOp::PolyBezier;
        drawn.lines += line ? 1 : 0;
        drawn.text += QString::fromStdU16String(call.text);
    }
    return drawn;
}

}  // namespace

// The paper of inline nodes, whose 傍線部 a file gives as a labelled underline over text that
// carries an underline and a number of its own, in both directions: the one underline shows one
// line and one label (① in horizontal writing, ㊀ in vertical writing) on screen and in print.
TEST_P(LabelledUnderlinePrintTest, OneUnderlineShowsOneLineAndOneLabel)
{
    if (!HasTool("pdftotext"))
        GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir temporary;
    const QDir folder(OutputFolder(temporary));
    const PAPER_FILE file = PaperIn(QDir(temporary.path()), {"horizontal_inline_nodes.xml", GetParam()});
    ASSERT_FALSE(file.path.empty());
    TestDocument document;
    ASSERT_TRUE(LoadXmlFile(document.root.get(), file.path));
    SheetHost host(SIZE{794, 1123});
    VIEW_SETTINGS settings;
    CEditViewController view(document, host, settings);
    document.view = &view;
    view.OnInitialUpdate();
    const CEditNode* underline = CEditNode::FromNode(document.root->FindDescendantOfType(EditKind::Code(EditKind::kKasen)));
    ASSERT_NE(underline, nullptr);
    ASSERT_EQ(underline->GetEditChild(0)->Numbering().m_renbanType, RenbanType::kMaru) << "the text carries a number too";
    ASSERT_NE(underline->GetEditChild(0)->CharacterRecord().m_underlineStyle, 0) << "and an underline";
    const QString label = QString::fromUtf16(GetParam() ? u"㊀" : u"①");
    const QString other = QString::fromUtf16(GetParam() ? u"①" : u"㊀");

    // On screen: around the node, one line and one label.
    CRecordingDC screen;
    view.OnPrepareDC(&screen);
    view.OnDraw(&screen);
    RECT around{underline->m_rcLayout.left - 400, underline->m_rcLayout.top - 400, underline->m_rcLayout.right + 400,
                underline->m_rcLayout.bottom + 400};
    CDisplayMap map = view.GetDisplayMap();
    map.DocToDeviceRect(&around);
    const DRAWN_IN drawn = DrawnIn(screen, around);
    EXPECT_EQ(drawn.lines, 1);
    EXPECT_EQ(drawn.text.count(label), 1) << drawn.text.toStdString();
    EXPECT_EQ(drawn.text.count(other), 0) << drawn.text.toStdString();

    // In print: one label in the page's text.
    const QString pdf = folder.filePath(QString("labelled-underline-%1.pdf").arg(GetParam() ? "vertical" : "horizontal"));
    ShellAnswers shell;
    shell.ChooseFile(pdf.toStdString());
    ASSERT_TRUE(view.OnCommand(ViewCommand::kFilePrint));
    const QString printed = PdfText(pdf);
    EXPECT_EQ(printed.count(label), 1) << printed.toStdString();
    EXPECT_EQ(printed.count(other), 0) << printed.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Directions, LabelledUnderlinePrintTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Vertical" : "Horizontal"); });

namespace {

// A new paper in the view, its question 1 found and the caret at its first line break; the
// writing direction is the parameter.
class LongAnswerPrintTest : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { printfiletest::RegisterPaperFaces(); }

    // Opens the paper with the given number of columns; false when the template did not load.
    bool OpenNewPaper(int columns)
    {
        if (!LoadNewTemplate(document.root.get(), GetParam() != 0))
            return false;
        document.root->m_geometry.columnCount = columns;
        opened.emplace(document, host, settings);
        document.view = &*opened;
        opened->OnInitialUpdate();
        question = document.root->FindPart(1, PART_QUESTION);
        if (question == nullptr)
            return false;
        opened->SetCaretNode(question->GetFirstLineBreak());
        return true;
    }

    // Prints the paper into folder/name.pdf through the print command; the PDF's path.
    QString PrintToPdf(const QDir& folder, const QString& name)
    {
        const QString pdf = folder.filePath(name + ".pdf");
        ShellAnswers shell;
        shell.ChooseFile(pdf.toStdString());
        EXPECT_TRUE(opened->OnCommand(ViewCommand::kFilePrint));
        return pdf;
    }

    // The device rectangle of the screen between two document points.
    QRect DeviceRect(POINT from, POINT to)
    {
        opened->LogicalToDevicePoint(&from);
        opened->LogicalToDevicePoint(&to);
        return QRect(QPoint(from.x, from.y), QPoint(to.x, to.y)).normalized();
    }

    // The letters the screen draws of the whole paper, at 96 dots per inch from the first page's
    // corner: every text call's text, in drawing order.
    QString ScreenLetters()
    {
        const RECT page = CEditViewController::PageRect(*document.root, 1);
        CDisplayMap map = opened->GetDisplayMap();
        map.SetResolution(kDpi, kDpi, 100);
        map.SetOrigin(page.left, page.top);
        opened->SetDisplayMap(map);
        CRecordingDC screen;
        screen.SetResolution(kDpi, kDpi);
        opened->OnPrepareDC(&screen);
        opened->OnDraw(&screen);
        QString letters;
        for (const GdiCall& call : screen.Drawings())
            letters += QString::fromStdU16String(call.text);
        return letters;
    }

    // Fills question 1 with numbered lines of 化学反応 until it reaches the second column; its text.
    QString FillTheFirstColumn()
    {
        QString text;
        for (int line = 0; line < 90; ++line) {
            const QString one = QString("化学反応%1").arg(line);
            text += one;
            for (const QChar c : one)
                opened->OnChar(c.unicode());
            opened->OnChar(u'\r');
        }
        opened->SetCaretNode(question->GetEditChild(0));
        return text;
    }

    TestDocument document;
    SheetHost host{SIZE{794, 1123}};
    VIEW_SETTINGS settings;
    std::optional<CEditViewController> opened;
    CEditSentence* question = nullptr;
};

// 74 characters, each once: あ, ぃ, い …
std::u16string LongAnswerText()
{
    std::u16string typed;
    for (int i = 0; i < 74; ++i)
        typed += static_cast<char16_t>(u'\u3042' + i);
    return typed;
}

// Types an in-text answer at the caret through the view's commands; the answer made, or null.
CEditNode* TypeInTextAnswer(CEditViewController& view, CEditSentence* question, const std::u16string& typed)
{
    view.OnCommand(ViewCommand::kInTextAnswer);
    for (const char16_t c : typed)
        view.OnChar(c);
    return CEditNode::FromNode(question->FindDescendantOfType(EditKind::Code(EditKind::kCyukai)));
}

// The words pdftotext finds on page 1 with their boxes, in points from the sheet's top-left corner.
struct PDF_WORD {
    QRectF box;
    QString text;
};

std::vector<PDF_WORD> PdfWords(const QString& pdf)
{
    QProcess tool;
    tool.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    std::vector<PDF_WORD> words;
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    for (auto match = word.globalMatch(html); match.hasNext();) {
        const QRegularExpressionMatch one = match.next();
        words.push_back({QRectF(QPointF(one.captured(1).toDouble(), one.captured(2).toDouble()),
                                QPointF(one.captured(3).toDouble(), one.captured(4).toDouble())),
                         one.captured(5)});
    }
    return words;
}

}  // namespace

// An in-text answer longer than its line stays one line and runs on past the margin. A new
// paper's answer of 74 characters, printed into a PDF: the characters that start on the sheet are
// in its text, into the margin as far as the sheet's edge, and those that start past the edge
// are not; the screen shows them past the page's edge.
TEST_P(LongAnswerPrintTest, WhatRunsPastTheSheetsEdgeDoesNotPrint)
{
    if (!HasTool("pdftotext"))
        GTEST_SKIP() << "pdftotext is not installed";
    const int vertical = GetParam();
    ASSERT_TRUE(OpenNewPaper(1));
    CEditViewController& view = *opened;
    const std::u16string typed = LongAnswerText();
    CEditNode* answer = TypeInTextAnswer(view, question, typed);
    ASSERT_NE(answer, nullptr);
    ASSERT_EQ(answer->GetChildCount(), static_cast<int>(typed.size()) + 1);

    QTemporaryDir temporary;
    const QDir folder(OutputFolder(temporary));
    const QString name = QString("long-answer-%1").arg(vertical ? "vertical" : "horizontal");
    const QString pdf = PrintToPdf(folder, name);
    const QString text = PdfText(pdf);

    // Along its line the page is the sheet: a character is on it when it starts before its edge.
    // One that starts within half a millimetre of the edge is left out, for rounding.
    const RECT page = CEditViewController::PageRect(*document.root, 1);
    const int edge = page.right - page.left;
    int onSheet = 0;
    for (int i = 0; i + 1 < answer->GetChildCount(); ++i) {
        const int start = answer->GetEditChild(i)->m_rcLayout.left - page.left;
        if (std::abs(start - edge) < 50)
            continue;
        onSheet += start < edge ? 1 : 0;
        EXPECT_EQ(text.contains(QChar(typed[i])), start < edge) << "character " << i << " starts at " << start;
    }
    EXPECT_GT(onSheet, 40);
    EXPECT_LT(onSheet, 70) << "the answer runs past the sheet's edge";

    // On screen the answer goes on past the page's edge.
    host.client = SIZE{1400, 1200};
    const QImage screen = PaintSheet(view, host, POINT{page.left - 2000, page.top - 2000}, kDpi);
    screen.save(folder.filePath(name + "-screen.png"));
    const QRect beyond = DeviceRect(POINT{page.right + 200, answer->m_rcLayout.top},
                                    POINT{page.right + 2000, answer->m_rcLayout.bottom});
    int ink = 0;
    for (int y = beyond.top(); y <= beyond.bottom(); ++y)
        for (int x = beyond.left(); x <= beyond.right(); ++x)
            ink += screen.rect().contains(x, y) && IsInk(screen.pixel(x, y)) ? 1 : 0;
    EXPECT_GT(ink, 20);
}

// What hangs after an answer cut at the first column's edge (a 。 that may not start a line)
// stands past the answer's whole width, over the second column's text: it is neither printed nor
// drawn, with the answers shown (the key) and hidden (the pupils' copy), while the ） that starts
// the next line prints in its column, and the second column's text stays whole.
TEST_P(LongAnswerPrintTest, WhatHangsAfterACutAnswerStaysOffTheNextColumn)
{
    if (!HasTool("pdftotext"))
        GTEST_SKIP() << "pdftotext is not installed";
    const int vertical = GetParam();
    ASSERT_TRUE(OpenNewPaper(2));
    CEditViewController& view = *opened;
    FillTheFirstColumn();
    CEditNode* answer = TypeInTextAnswer(view, question, LongAnswerText());
    ASSERT_NE(answer, nullptr);
    view.SetCaretNode(CEditNode::FromNode(answer->GetNextSibling()));
    for (const char16_t c : std::u16string(u"。）"))
        view.OnChar(c);
    ASSERT_GE(question->GetBoxCount(), 2) << "the question reaches the second column";
    const CEditNode* stop = CEditNode::FromNode(answer->GetNextSibling());
    const CEditNode* bracket = CEditNode::FromNode(stop->GetNextSibling());
    ASSERT_EQ(stop->GetText().View(), u"。");
    ASSERT_EQ(bracket->GetText().View(), u"）");
    ASSERT_EQ(stop->m_lineIndex, answer->m_lineIndex) << "the 。 hangs on the answer's line";
    ASSERT_EQ(bracket->m_indexInLine, 0) << "the ） starts the next line";
    int printableWidth = 0;
    int printableHeight = 0;
    document.root->GetPrintableSize(&printableWidth, &printableHeight);
    const RECT page = CEditViewController::PageRect(*document.root, 1);
    const int secondColumn = page.left + document.root->m_marginLeft + document.root->ColumnWidth(printableWidth) +
                             document.root->m_geometry.columnGap;
    ASSERT_GT(stop->m_rcHit.left, secondColumn) << "the 。 stands in the second column";

    QTemporaryDir temporary;
    const QDir folder(OutputFolder(temporary));
    struct ANSWERS_SHOWN_AGAIN {
        ~ANSWERS_SHOWN_AGAIN() { ProblemEditorRenderOptions().inTextAnswers = true; }
    } showAgain;
    const QString hanging = QString::fromUtf16(u"。");
    const QString next = QString::fromUtf16(u"）");
    for (const bool answersShown : {true, false}) {
        SCOPED_TRACE(answersShown ? "key" : "pupils' copy");
        ProblemEditorRenderOptions().inTextAnswers = answersShown;
        const QString name = QString("hanging-after-cut-answer-%1-%2")
                                 .arg(vertical ? "vertical" : "horizontal", answersShown ? "key" : "copy");
        const QString printed = PdfText(PrintToPdf(folder, name), 1).remove('\n').remove(' ');
        ASSERT_FALSE(printed.isEmpty());
        EXPECT_FALSE(printed.contains(hanging)) << printed.toStdString();
        EXPECT_TRUE(printed.contains(next)) << printed.toStdString();
        for (int line = 0; line < 90; ++line)
            EXPECT_TRUE(printed.contains(QString("化学反応%1").arg(line))) << "line " << line;
        const QString drawn = ScreenLetters();
        EXPECT_FALSE(drawn.contains(hanging));
        EXPECT_TRUE(drawn.contains(next));
        EXPECT_TRUE(drawn.contains(QString("化学反応89")));
    }
}

// An answer longer than its table cell stops at the cell's edge, on screen and in print: in a
// table of the first of two columns the letters that end past the cell's edge are neither printed
// nor drawn, and the next cell's text, two lines long, stays whole.
TEST_P(LongAnswerPrintTest, AnAnswerInATableCellStopsAtTheCellsEdge)
{
    if (!HasTool("pdftotext"))
        GTEST_SKIP() << "pdftotext is not installed";
    const int vertical = GetParam();
    ASSERT_TRUE(OpenNewPaper(2));
    CEditViewController& view = *opened;
    FakeTableDialogs tables;
    tables.tableSize = [](int* rows, int* cells) {
        *rows = 1;
        *cells = 2;
        return true;
    };
    view.m_tableDialogs = &tables;
    ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertTable));
    view.m_tableDialogs = nullptr;
    auto* table = dynamic_cast<CEditTable*>(question->FindDescendantOfType(EditKind::Code(EditKind::kTable)));
    ASSERT_NE(table, nullptr);
    view.SetCaretNode(table->GetCell(0, 1)->GetEditChild(0));
    for (const char16_t c : std::u16string(u"隣ノ欄ノ文字\r二行目ノ文字"))
        view.OnChar(c);
    view.SetCaretNode(table->GetCell(0, 0)->GetEditChild(0));
    const std::u16string typed = LongAnswerText();
    CEditNode* answer = TypeInTextAnswer(view, question, typed);
    ASSERT_NE(answer, nullptr);
    const CEditCell* first = table->GetCell(0, 0);
    ASSERT_EQ(answer->GetEditParent(), first);
    const int edge = first->m_rcLayout.left + first->GetColumnWidth();
    ASSERT_GT(answer->m_rcLayout.right, table->GetCell(0, 1)->m_rcLayout.right) << "the answer runs across the next cell";

    QTemporaryDir temporary;
    const QDir folder(OutputFolder(temporary));
    const QString name = QString("answer-in-cell-%1").arg(vertical ? "vertical" : "horizontal");
    const QString printed = PdfText(PrintToPdf(folder, name), 1).remove('\n').remove(' ');
    const QString drawn = ScreenLetters();
    ASSERT_FALSE(printed.isEmpty());
    int within = 0;
    for (int i = 0; i + 1 < answer->GetChildCount(); ++i) {
        const bool inside = answer->GetEditChild(i)->m_rcHit.right <= edge;
        within += inside ? 1 : 0;
        EXPECT_EQ(printed.contains(QChar(typed[i])), inside) << "printed, character " << i;
        EXPECT_EQ(drawn.contains(QChar(typed[i])), inside) << "drawn, character " << i;
    }
    EXPECT_GT(within, 0);
    for (const QString& line : {QString::fromUtf16(u"隣ノ欄ノ文字"), QString::fromUtf16(u"二行目ノ文字")}) {
        EXPECT_TRUE(printed.contains(line)) << line.toStdString();
        EXPECT_TRUE(drawn.contains(line)) << line.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, LongAnswerPrintTest, ::testing::Values(0, 1),
                         [](const auto& info) { return std::string(info.param ? "Vertical" : "Horizontal"); });

// In a paper of two columns an answer longer than its line stops at its column's edge, on screen
// and in print, in both writing directions: question 1 fills the first column and runs on at the
// top of the second, its first line the answer. The answer's characters that end within the first
// column are printed, those past its edge are not, and every character of the question's text is.
TEST_P(LongAnswerPrintTest, InTwoColumnsItStopsAtItsColumnsEdge)
{
    if (!HasTool("pdftotext"))
        GTEST_SKIP() << "pdftotext is not installed";
    const int vertical = GetParam();
    ASSERT_TRUE(OpenNewPaper(2));
    CEditViewController& view = *opened;
    const QString text = FillTheFirstColumn();
    const std::u16string typed = LongAnswerText();
    CEditNode* answer = TypeInTextAnswer(view, question, typed);
    ASSERT_NE(answer, nullptr);
    ASSERT_EQ(answer->GetChildCount(), static_cast<int>(typed.size()) + 1);
    ASSERT_GE(question->GetBoxCount(), 2) << "the question reaches the second column";
    ASSERT_EQ(question->GetBox(1)->m_page, 1);

    // The first column's edge along the line, on screen.
    const RECT page = CEditViewController::PageRect(*document.root, 1);
    int printableWidth = 0;
    int printableHeight = 0;
    document.root->GetPrintableSize(&printableWidth, &printableHeight);
    const int columnWidth = document.root->ColumnWidth(printableWidth);
    const int edge = page.left + document.root->m_marginLeft + columnWidth;
    const int secondColumn = edge + document.root->m_geometry.columnGap;
    ASSERT_LT(answer->m_rcLayout.left, edge);
    ASSERT_GT(answer->m_rcLayout.right, secondColumn) << "the answer reaches into the second column";

    QTemporaryDir temporary;
    const QDir folder(OutputFolder(temporary));
    const QString name = QString("long-answer-two-columns-%1").arg(vertical ? "vertical" : "horizontal");
    const QString pdf = PrintToPdf(folder, name);
    const QString printed = PdfText(pdf, 1).remove('\n').remove(' ');
    ASSERT_FALSE(printed.isEmpty());

    std::set<QChar> shown;
    for (int i = 0; i + 1 < answer->GetChildCount(); ++i) {
        const RECT hit = answer->GetEditChild(i)->m_rcHit;
        const bool within = hit.right <= edge;
        if (within)
            shown.insert(QChar(typed[i]));
        EXPECT_EQ(printed.contains(QChar(typed[i])), within) << "character " << i << " ends at " << hit.right - edge
                                                              << " from the column's edge";
    }
    EXPECT_GT(shown.size(), 20u);
    const QString letters = QString(text).remove(QRegularExpression("[0-9]"));
    for (const QChar c : letters)
        EXPECT_TRUE(printed.contains(c)) << "the question's text lost " << QString(c).toStdString();
    for (int line = 0; line < 90; ++line)
        EXPECT_TRUE(printed.contains(QString("化学反応%1").arg(line))) << "line " << line;

    // No word of the answer stands in the second column's box on the sheet: across it in
    // horizontal writing, down its lower half in vertical writing, from the second column on.
    const double pointsPerUnit = 72.0 / 2540.0;
    const double columnStart = (secondColumn - page.left) * pointsPerUnit;
    for (const PDF_WORD& word : PdfWords(pdf)) {
        bool ofAnswer = false;
        for (const QChar c : word.text)
            ofAnswer = ofAnswer || (c.unicode() >= 0x3042 && c.unicode() < 0x3042 + 74);
        if (!ofAnswer)
            continue;
        const double reach = vertical ? word.box.bottom() : word.box.right();
        EXPECT_LT(reach, columnStart) << word.text.toStdString();
    }

    // On screen nothing of the answer is drawn past the first column's edge either: the second
    // column's first line shows only the question's text, in black.
    host.client = SIZE{1400, 1200};
    const QImage screen = PaintSheet(view, host, POINT{page.left - 500, page.top - 500}, kDpi);
    screen.save(folder.filePath(name + "-screen.png"));
    const QRect beyond = DeviceRect(POINT{edge + 20, answer->m_rcLayout.top},
                                    POINT{answer->m_rcLayout.right, answer->m_rcLayout.bottom});
    int red = 0;
    for (int y = beyond.top(); y <= beyond.bottom(); ++y)
        for (int x = beyond.left(); x <= beyond.right(); ++x) {
            if (!screen.rect().contains(x, y))
                continue;
            const QColor pixel(screen.pixel(x, y));
            red += pixel.red() > 150 && pixel.green() < 100 && pixel.blue() < 100 ? 1 : 0;
        }
    EXPECT_EQ(red, 0);
}
