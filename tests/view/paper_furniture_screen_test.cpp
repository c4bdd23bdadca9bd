// A sample paper on a B4 sheet with a name field on its first page, in one and two columns: the
// editing view paints the page and the print command writes it into a PDF (rendered to PNG by
// pdftoppm). On both the name field's frame stays inside the printable width and is closed on
// the right; a table holding a picture as wide as the sheet keeps inside the question's column.
// Set QN_TEST_OUTPUT_DIR to keep the pictures.
#include "tests/view/formatting_fixture.h"
#include "tests/view/qt_view_helpers.h"
#include "tests/view/view_fixture.h"

#include "tests/editor/shell_answers.h"
#include "tests/printfile/printfile_fixture.h"
#include "view/render_settings.h"
#include "nodes/edit_table.h"
#include "nodes/page_furniture.h"
#include "nodes/picture_node.h"
#include "platform/gdi_qt.h"
#include "printfile/print_reader.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace viewtest;

namespace {

constexpr int kDpi = 96;
constexpr int kB4Width = 25700;
constexpr int kB4Height = 36400;

bool IsDark(QRgb pixel) { return qGray(pixel) < 128; }

// A rectangle of document units in pixels of a page drawn at its top-left corner.
QRect PageRectInPixels(RECT r, const RECT& page)
{
    auto px = [](int v) { return MulDiv(v, kDpi, 2540); };
    return QRect(QPoint(px(r.left - page.left), px(r.top - page.top)), QPoint(px(r.right - page.left) - 1, px(r.bottom - page.top) - 1));
}

// The dark pixels of a column of the picture, between two rows.
int DarkInColumn(const QImage& image, int x, int top, int bottom)
{
    int dark = 0;
    for (int y = std::max(0, top); y <= std::min(image.height() - 1, bottom); ++y)
        dark += x >= 0 && x < image.width() && IsDark(image.pixel(x, y)) ? 1 : 0;
    return dark;
}

struct COLUMNS_CASE {
    const char* name;
    int columns;
};

const COLUMNS_CASE kColumns[] = {{"OneColumn", 1}, {"TwoColumns", 2}};

class PaperFurnitureScreenTest : public ::testing::TestWithParam<COLUMNS_CASE> {
protected:
    static void SetUpTestSuite() { printfiletest::RegisterPaperFaces(); }
};

}  // namespace

TEST_P(PaperFurnitureScreenTest, TheNameFieldStaysInsideTheSheetWithItsFrameClosed)
{
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed";
    ProblemEditorRenderOptions().lineBreakMarks = false;
    TestDocument document;
    CEditPrint& root = *document.root;
    ASSERT_TRUE(LoadXmlFile(&root, printfiletest::DataPath("horizontal_one_column.xml")));
    root.m_geometry.width = kB4Width;
    root.m_geometry.height = kB4Height;
    root.m_geometry.columnCount = GetParam().columns;
    auto field = std::make_unique<CEditKimeiran>();
    field->BuildDefaultTable();
    root.GetNameFieldLayer()->AppendChild(field.release());
    ASSERT_TRUE(root.SetPageFlagged(1, true));
    // The first characters of the first question part in bold.
    auto* part = root.GetEditChild(0);
    ASSERT_NE(part, nullptr);
    int bold = 0;
    for (int i = 0; i < part->GetChildCount() && bold < 6; ++i) {
        CEditNode* child = part->GetEditChild(i);
        if (child->IsKind(EditKind::kChar) && !child->GetText().View().empty()) {
            child->SetBold(1, nullptr);
            ++bold;
        }
    }
    ASSERT_EQ(bold, 6);
    // A table in the question whose second cell holds a picture as wide as the sheet.
    auto* questionTable = new CEditTable();
    questionTable->Create(1, 2);
    AddCharsAt(questionTable->GetCell(0, 0), 0, u"図を見よ");
    QImage drawing(600, 200, QImage::Format_RGB32);
    drawing.fill(Qt::white);
    {
        QPainter painter(&drawing);
        painter.setPen(QPen(Qt::black, 8));
        painter.drawRect(drawing.rect().adjusted(4, 4, -4, -4));
        painter.drawLine(0, 0, 600, 200);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    drawing.save(&buffer, "PNG");
    auto* picture = new CEditGraphic();
    CDisplayMap actualSize;
    ASSERT_TRUE(picture->LoadFromBytes(std::vector<uint8_t>(png.begin(), png.end()), "drawing.png", &actualSize));
    picture->m_width = kB4Width;
    picture->m_height = kB4Width / 3;
    questionTable->GetCell(0, 1)->InsertChildAt(0, picture);
    part->InsertChildAt(part->GetChildCount() - 1, questionTable);

    SheetHost host(SIZE{971, 1376});
    VIEW_SETTINGS settings;
    CEditViewController view(document, host, settings);
    document.view = &view;
    view.OnInitialUpdate();
    const RECT page = CEditViewController::PageRect(root, 1);
    int left = 0, top = 0, right = 0, bottom = 0;
    root.GetMargins(&left, &top, &right, &bottom);
    const int printableRight = page.left + root.m_geometry.width - right;

    // The name field's table, as laid out: no wider than the printable width.
    CEditNode* placed = root.GetNameFieldLayer()->GetEditChild(0);
    ASSERT_NE(placed, nullptr);
    CEditNode* table = placed->GetEditChild(0);
    ASSERT_TRUE(table != nullptr && table->IsKind(EditKind::kTable));
    EXPECT_LE(table->m_rcLayout.right, printableRight);
    // The question's table keeps inside the question's column, its picture in proportion.
    const int columnRight = page.left + left + part->m_width;
    EXPECT_GT(questionTable->m_rcLayout.right, page.left + left);
    EXPECT_LE(questionTable->m_rcLayout.right, columnRight);
    EXPECT_LE(picture->m_rcLayout.right, columnRight);
    EXPECT_NEAR(picture->m_width, 3 * picture->m_height, 3);

    QTemporaryDir temporary;
    const QByteArray kept = qgetenv("QN_TEST_OUTPUT_DIR");
    const QDir folder(kept.isEmpty() ? temporary.path() : QString::fromLocal8Bit(kept));
    const QString stem = folder.filePath(QString("b4-name-field-%1").arg(GetParam().name));

    const QImage screen = PaintSheet(view, host, POINT{page.left, page.top}, kDpi);
    ASSERT_FALSE(screen.isNull());
    screen.save(stem + "-screen.png");

    ShellAnswers shell;
    shell.ChooseFile((stem + ".pdf").toStdString());
    ASSERT_TRUE(view.OnCommand(ViewCommand::kFilePrint));
    ASSERT_EQ(QProcess::execute("pdftoppm", {"-r", QString::number(kDpi), "-png", "-f", "1", "-l", "1", "-singlefile",
                                             stem + ".pdf", stem + "-printed"}),
              0);
    const QImage printed(stem + "-printed.png");
    ASSERT_FALSE(printed.isNull());

    // The table's frame in pixels; the view lays the page out again after printing.
    view.Relayout();
    const QRect frame = PageRectInPixels(table->m_rcLayout, page);
    const int printableRightPx = MulDiv(printableRight - page.left, kDpi, 2540);
    for (const auto& [device, image] : {std::pair{"screen", &screen}, std::pair{"printed", &printed}}) {
        SCOPED_TRACE(device);
        // Nothing of the frame's top line lies right of the printable area.
        const int lineY = frame.top();
        int inkRight = -1;
        for (int y = lineY - 1; y <= lineY + 1; ++y)
            for (int x = 0; x < image->width(); ++x)
                if (IsDark(image->pixel(x, y)))
                    inkRight = std::max(inkRight, x);
        EXPECT_GE(inkRight, frame.right() - 2);
        EXPECT_LE(inkRight, printableRightPx + 1);
        // A right border: the frame's last column is dark over the whole row height.
        int border = 0;
        for (int x = inkRight - 2; x <= inkRight; ++x)
            border = std::max(border, DarkInColumn(*image, x, frame.top(), frame.bottom()));
        EXPECT_GE(border, frame.height() - 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Sheets, PaperFurnitureScreenTest, ::testing::ValuesIn(kColumns),
                         [](const auto& info) { return std::string(info.param.name); });
