// A sample paper read from its print file lays out and prints page by page through the Qt
// context into a PDF, as the print command does it. Set QN_TEST_OUTPUT_DIR to keep the PDFs.
#include "tests/printfile/printfile_fixture.h"
#include "tests/support/case_names.h"

#include "nodes/display_map.h"
#include "nodes/pagination.h"
#include "platform/gdi_qt.h"
#include "printfile/print_reader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>

using namespace printfiletest;

namespace {

// Resolution given to the printer, so one inch of paper spans 300 device pixels in the PDF.
constexpr int kPrinterDpi = 300;

// Lays out root and prints each of its pages into the PDF at file, returning how many pages it
// began; the count falls short of PageCount when NewPage fails part way.
int PrintPaper(CEditPrint& root, const QString& file)
{
    // Measuring draws on a 16 by 16 image. Under the anisotropic map, 2540 document units come to
    // 96 pixels. At the hundredths of a millimetre the page sizes use (21000 for the 210 mm of
    // A4), 2540 units is one inch.
    std::unique_ptr<CDC> measuring = CQtDC::WithImage(16, 16);
    measuring->SetMapMode(MM_ANISOTROPIC);
    measuring->SetWindowExt(2540, 2540);
    measuring->SetViewportExt(96, 96);
    // The screen map takes the paper's direction, and the print map below starts as a copy of it.
    CDisplayMap screenMap;
    screenMap.SetVertical(root.m_vertical);
    LAYOUT_CONTEXT measure;
    root.Measure(measuring.get(), &screenMap, &measure);
    LAYOUT_CONTEXT layout;
    root.Layout(&layout, root.m_vertical);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setResolution(kPrinterDpi);
    // A vertical paper prints on landscape A4 and a horizontal one on portrait, both without
    // printer margins.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                      root.m_vertical ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    // Full page puts the origin at the paper's corner, not the printable area's.
    printer.setFullPage(true);
    std::unique_ptr<CQtDC> dc = CQtDC::ForPrinter(&printer);
    CDisplayMap printMap = screenMap;
    // The print map keeps the screen map's direction but takes the printer's pixels per inch.
    printMap.SetResolution(dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY), 100);
    // For a vertical paper the viewport origin moves right by the page height converted through
    // the print map.
    if (root.m_vertical) {
        SIZE sheet{0, root.m_geometry.height};
        printMap.DocToDeviceSize(&sheet);
        dc->SetViewportOrg(sheet.cx, 0);
    }
    int printed = 0;
    // Pages count from 1. The first page is open from the start, so only later pages call NewPage,
    // and a failed one stops the loop uncounted.
    for (int page = 1; page <= root.Pagination().PageCount(); ++page) {
        if (page > 1 && !dc->NewPage())
            break;
        LAYOUT_CONTEXT context;
        context.page = page;
        // Each page is paginated for its own number, then drawn with a fresh context holding only
        // that page.
        root.Pagination().Paginate({.options = context.options, .vertical = 0, .printPage = context.page});
        context = LAYOUT_CONTEXT();
        context.page = page;
        root.Pagination().DrawPage(dc.get(), &printMap, &context);
        ++printed;
    }
    dc->End();
    return printed;
}

class PrintedSamples : public ::testing::TestWithParam<const char*> {};

// With QN_TEST_OUTPUT_DIR set, the PDF is written there and kept. Otherwise it goes to a temporary
// folder that is removed at the end of the test.
TEST_P(PrintedSamples, PrintEveryPageIntoAPdf)
{
    RegisterPaperFaces();
    CEditPrint root;
    ASSERT_TRUE(LoadXmlFile(&root, DataPath(GetParam())));
    QTemporaryDir temporary;
    const QByteArray keep = qgetenv("QN_TEST_OUTPUT_DIR");
    const QString folder = keep.isEmpty() ? temporary.path() : QString::fromLocal8Bit(keep);
    // The PDF takes the sample's name, so horizontal_one_column.xml gives
    // horizontal_one_column.pdf.
    const QString file = QDir(folder).filePath(QString::fromLatin1(GetParam()).replace(".xml", ".pdf"));
    const int printed = PrintPaper(root, file);
    EXPECT_GE(printed, 1);
    EXPECT_EQ(printed, root.Pagination().PageCount());
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF starts with %PDF, so this shows the printer actually wrote the file.
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
}

INSTANTIATE_TEST_SUITE_P(Files, PrintedSamples,
                         ::testing::Values("horizontal_one_column.xml", "vertical_two_columns.xml", "horizontal_formula.xml",
                                           "horizontal_inline_nodes.xml"),
                         CaseNameFromFile());

}  // namespace
