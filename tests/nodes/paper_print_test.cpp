// The test paper printed page by page through the Qt context into a PDF, as the print command
// does it: measured and laid out on a context mapped 2540 : 96, then each page laid out at its
// own corner and drawn at the printer's resolution. Set QN_TEST_OUTPUT_DIR to keep the PDFs.
#include "tests/nodes/paper_fixture.h"

#include "base/gdi_cache.h"
#include "nodes/edit_table.h"
#include "nodes/first_line_layout.h"
#include "nodes/pagination.h"
#include "platform/gdi_qt.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <string>
#include <utility>
#include <vector>

using namespace nodetest;
using namespace papertest;

namespace {

constexpr int kPrinterDpi = 300;

// A printer into the PDF, A4 sheets without margins.
std::unique_ptr<QPrinter> PdfPrinter(const QString& file)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    printer->setResolution(kPrinterDpi);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    printer->setFullPage(true);
    return printer;
}

// Lays the page out at the sheet's corner and draws it, as the print does.
void DrawPrintedPage(Paper& paper, int page, CDC* dc, CDisplayMap* map)
{
    paper.root.Pagination().Paginate({.options = RENDER_OPTIONS(), .vertical = 0, .printPage = page});
    LAYOUT_CONTEXT context;
    context.page = page;
    paper.root.Pagination().DrawPage(dc, map, &context);
}

// Prints every page of the paper into the PDF; returns the number of pages printed.
int PrintPaper(Paper& paper, const QString& file)
{
    std::unique_ptr<CDC> measuring = CQtDC::WithImage(16, 16);
    measuring->SetMapMode(MM_ANISOTROPIC);
    measuring->SetWindowExt(2540, 2540);
    measuring->SetViewportExt(96, 96);
    CDisplayMap screenMap;
    screenMap.SetVertical(paper.root.m_vertical);
    LAYOUT_CONTEXT measure;
    paper.root.Measure(measuring.get(), &screenMap, &measure);
    LAYOUT_CONTEXT layout;
    paper.root.Layout(&layout, paper.root.m_vertical);

    const std::unique_ptr<QPrinter> printer = PdfPrinter(file);
    std::unique_ptr<CQtDC> dc = CQtDC::ForPrinter(printer.get());
    CDisplayMap printMap = screenMap;
    printMap.SetResolution(dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY), 100);
    // A vertical paper turns a quarter to the left of its origin: its first column stands at the
    // right edge of the sheet.
    if (paper.root.m_vertical) {
        SIZE sheet{0, paper.root.m_geometry.height};
        printMap.DocToDeviceSize(&sheet);  // turned: the stored height runs across the sheet
        dc->SetViewportOrg(sheet.cx, 0);
    }
    int printed = 0;
    for (int page = 1; page <= paper.root.Pagination().PageCount(); ++page) {
        if (page > 1 && !dc->NewPage())
            break;
        DrawPrintedPage(paper, page, dc.get(), &printMap);
        ++printed;
    }
    dc->End();
    return printed;
}

// Lays the paper out for the screen and draws it whole, as the view draws what it shows, onto one
// PDF page.
void DrawWholePaper(Paper& paper, const QString& file)
{
    LAYOUT_CONTEXT layout;
    paper.root.Layout(&layout, paper.root.m_vertical);
    const std::unique_ptr<QPrinter> printer = PdfPrinter(file);
    std::unique_ptr<CQtDC> dc = CQtDC::ForPrinter(printer.get());
    CDisplayMap map;
    map.SetVertical(paper.root.m_vertical);
    map.SetResolution(dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY), 100);
    // A vertical paper turns to the left of its origin: the sheet shows the first page's width.
    if (paper.root.m_vertical) {
        SIZE sheet{0, paper.root.m_geometry.height};
        map.DocToDeviceSize(&sheet);
        dc->SetViewportOrg(sheet.cx, 0);
    }
    LAYOUT_CONTEXT context;
    paper.root.Draw(dc.get(), &map, &context);
    dc->End();
}

QByteArray PdfBytes(const QString& file)
{
    QFile pdf(file);
    return pdf.open(QIODevice::ReadOnly) ? pdf.readAll() : QByteArray();
}

// The text pdftotext gives back (in content order, which is reading order in both writing
// directions); null when the tool is not installed.
QString PdfText(const QString& file)
{
    QProcess tool;
    tool.start("pdftotext", {"-raw", "-enc", "UTF-8", file, "-"});
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput()).remove('\n').remove(' ');
}

int PdfPageCount(const QString& file)
{
    QFile pdf(file);
    if (!pdf.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = pdf.readAll();
    return static_cast<int>(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page/") +
                            bytes.count("/Type /Page>"));
}

class PaperPrintTest : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    static void SetUpTestSuite() { CreateGdiResources(); }
};

// A paper's columns and direction, as its cases are named.
std::string PaperName(const ::testing::TestParamInfo<std::pair<int, int>>& info)
{
    return std::to_string(info.param.first) + "_columns_" + (info.param.second ? "vertical" : "horizontal");
}

}  // namespace

TEST_P(PaperPrintTest, PrintsEveryPageIntoAPdf)
{
    const auto [columns, vertical] = GetParam();
    Paper paper;
    BuildPaper(paper, columns, vertical);

    QTemporaryDir temporary;
    const QByteArray kept = qgetenv("QN_TEST_OUTPUT_DIR");
    const QString folder = kept.isEmpty() ? temporary.path() : QString::fromLocal8Bit(kept);
    const QString file = QDir(folder).filePath(QString("paper-%1col-%2.pdf").arg(columns).arg(vertical ? "v" : "h"));

    const int printed = PrintPaper(paper, file);
    EXPECT_GE(paper.root.Pagination().PageCount(), 2);
    EXPECT_EQ(printed, paper.root.Pagination().PageCount());
    EXPECT_EQ(PdfPageCount(file), printed);
    // The glyphs go in as text in an embedded font, not as outlines: the PDF stays small, and
    // its text can be searched and copied.
    const QByteArray bytes = PdfBytes(file);
    EXPECT_TRUE(bytes.contains("/FontFile2"));
    EXPECT_LT(bytes.size(), 200 * 1024 * printed);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        GTEST_LOG_(INFO) << "pdftotext is not installed: the PDF's text is not read back";
    } else {
        const QString text = PdfText(file);
        EXPECT_TRUE(text.contains(QString::fromUtf16(u"あいうえおかきくけこあいうえお"))) << text.left(200).toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf16(u"３あいうえお"))) << text.left(200).toStdString();
    }
    // A full pass brings the screen positions back after printing.
    LAYOUT_CONTEXT layout;
    paper.root.Layout(&layout, vertical);
    EXPECT_EQ(paper.nameField->GetBox(0)->m_rcLayout.top, 500 + 2000);
}

INSTANTIATE_TEST_SUITE_P(Papers, PaperPrintTest,
                         ::testing::Values(std::pair{1, 0}, std::pair{2, 0}, std::pair{1, 1}),
                         PaperName);

namespace {

class TallNameFieldPrintTest : public PaperPrintTest {};

}  // namespace

// A name field taller than its page shows the lines that fit the page: what measured past them
// is neither printed (at the sheet's corner, where nothing placed it) nor a stop for the caret.
TEST_P(TallNameFieldPrintTest, ShowsOnlyWhatFitsItsPage)
{
    const auto [columns, vertical] = GetParam();
    Paper paper;
    BuildPaper(paper, columns, vertical);
    for (int line = 0; line < 80; ++line)
        nodetest::AddCR(paper.nameField, 0, kPaperEm);
    AddText(paper.nameField, u"欄外", kPaperEm);
    nodetest::AddCR(paper.nameField, 0, kPaperEm);

    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath("tall-name-field.pdf");
    ASSERT_GE(PrintPaper(paper, file), 2);
    ASSERT_GE(paper.nameField->GetBoxCount(), 2);
    const CEditNode* outside = paper.nameField->GetEditChild(paper.nameField->GetChildCount() - 2);
    EXPECT_TRUE(IsLeftOutOfLayout(outside));
    EXPECT_FALSE(IsPlacedCaretStop(outside));
    EXPECT_FALSE(IsLeftOutOfLayout(paper.nameField->GetEditChild(0)));
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        GTEST_LOG_(INFO) << "pdftotext is not installed: the PDF's text is not read back";
        return;
    }
    // On paper, and drawn as the screen draws the whole paper.
    const QString screenFile = QDir(folder.path()).filePath("tall-name-field-screen.pdf");
    DrawWholePaper(paper, screenFile);
    for (const QString& drawn : {file, screenFile}) {
        const QString text = PdfText(drawn);
        EXPECT_TRUE(text.contains(QString::fromUtf16(u"あいうえおかきくけこ"))) << text.left(200).toStdString();
        EXPECT_FALSE(text.contains(QString::fromUtf16(u"欄外"))) << text.left(200).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Papers, TallNameFieldPrintTest,
                         ::testing::Values(std::pair{1, 0}, std::pair{2, 0}, std::pair{1, 1}),
                         PaperName);

// A name field whose table is taller than its page, its first cell 90 lines long: the table is one
// line of the field's first box, and what of it lies past the page's foot is neither printed nor
// drawn as the screen draws the paper, in either direction; the rows above the foot show, the
// cell's frame open at the foot, and the next cell whole.
TEST(TallNameFieldTablePrintTest, ATableTallerThanItsPageShowsWhatLiesAboveTheFoot)
{
    for (const int vertical : {0, 1}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        Paper paper;
        BuildPaper(paper, 1, vertical);
        auto* table = new CEditTable;
        table->Create(1, 2, vertical);
        CEditNode* tall = table->GetCell(0, 0);
        tall->DeleteChildAt(0);
        AddText(tall, u"上端", kPaperEm);
        nodetest::AddCR(tall, 0, kPaperEm);
        for (int line = 0; line < 90; ++line) {
            AddText(tall, u"行", kPaperEm);
            nodetest::AddCR(tall, 0, kPaperEm);
        }
        AddText(tall, u"欄外", kPaperEm);
        nodetest::AddCR(tall, 0, kPaperEm);
        CEditNode* next = table->GetCell(0, 1);
        next->DeleteChildAt(0);
        AddText(next, u"得点", kPaperEm);
        nodetest::AddCR(next, 0, kPaperEm);
        paper.nameField->InsertChildAt(0, table);

        QTemporaryDir temporary;
        const QByteArray kept = qgetenv("QN_TEST_OUTPUT_DIR");
        const QDir folder(kept.isEmpty() ? temporary.path() : QString::fromLocal8Bit(kept));
        const QString name = QString("tall-name-field-table-%1").arg(vertical ? "v" : "h");
        const QString file = folder.filePath(name + ".pdf");
        ASSERT_GE(PrintPaper(paper, file), 2);
        int printableWidth = 0;
        int printableHeight = 0;
        paper.root.GetPrintableSize(&printableWidth, &printableHeight);

        // The last page printed was laid out at the sheet's corner; page 1 drawn again so.
        CRecordingDC recording(DeviceKind::Printer);
        CDisplayMap map = IdentityMap(vertical);
        DrawPrintedPage(paper, 1, &recording, &map);
        const int foot = paper.root.m_marginTop + printableHeight;
        ASSERT_GT(table->m_rcLayout.bottom, foot + printableHeight / 2) << "the table runs on past the foot";
        std::u16string drawn;
        for (const GdiCall& call : recording.Drawings()) {
            drawn += call.text;
            std::vector<POINT> points = call.points;
            if (call.op == GdiOp::Rectangle)
                points = {{call.rect.left, call.rect.top}, {call.rect.right, call.rect.bottom}};
            for (POINT point : points) {
                map.DeviceToDoc(&point);
                EXPECT_LE(point.y, foot + 1) << "a drawing past the foot: " << static_cast<int>(call.op);
            }
        }
        EXPECT_NE(drawn.find(u"上端"), std::u16string::npos);
        EXPECT_NE(drawn.find(u"得点"), std::u16string::npos);
        EXPECT_EQ(drawn.find(u"欄外"), std::u16string::npos);
        EXPECT_FALSE(IsPlacedCaretStop(tall->GetEditChild(tall->GetChildCount() - 2)));
        EXPECT_TRUE(IsPlacedCaretStop(tall->GetEditChild(0)));

        if (QStandardPaths::findExecutable("pdftotext").isEmpty()) {
            GTEST_LOG_(INFO) << "pdftotext is not installed: the PDF's text is not read back";
            continue;
        }
        const QString screenFile = folder.filePath(name + "-screen.pdf");
        DrawWholePaper(paper, screenFile);
        for (const QString& pdf : {file, screenFile}) {
            const QString text = PdfText(pdf);
            EXPECT_TRUE(text.contains(QString::fromUtf16(u"上端"))) << text.left(200).toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf16(u"得点"))) << text.left(200).toStdString();
            EXPECT_FALSE(text.contains(QString::fromUtf16(u"欄外"))) << text.left(200).toStdString();
            const qsizetype lines = text.count(QString::fromUtf16(u"行"));
            EXPECT_GT(lines, 20);
            EXPECT_LT(lines, 80) << "more lines than a page holds";
        }
    }
}
