// A paper's embedded object in the .docx of our Word server: its picture is drawn from the
// object's own drawing at 300 dots per inch over the size it is placed at, and that is the
// object's place in the paper, turned with a vertical page: the document shows what the paper
// prints at that resolution.
#include "export/word_server/word_server.h"

#include "export/automation_wrappers.h"
#include "export/convert_progress.h"
#include "export/word_writer.h"
#include "math/formula_family.h"
#include "nodes/display_map.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_print.h"
#include "nodes/node_archive.h"
#include "nodes/pagination.h"
#include "platform/gdi_qt.h"
#include "platform/utf8.h"
#include "platform/zip_archive.h"
#include "printfile/print_reader.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kDpi = 300;
constexpr double kEmuPerInch = 914400;

// The object paper of the test data, written beside its object's side file, vertical when asked:
// its page masters then run top to bottom, right to left, and the object keeps its place, so
// that the page draws it turned.
std::unique_ptr<CEditPrint> LoadObjectPaper(const QTemporaryDir& folder, bool vertical)
{
    const QString data = QStringLiteral(QN_TEST_DATA_DIR "/printfile/");
    QFile source(data + "horizontal_object.xml");
    if (!source.open(QIODevice::ReadOnly))
        return nullptr;
    QString text = QString::fromUtf8(source.readAll());
    if (vertical)
        text.replace(QRegularExpression("<fo:simple-page-master "), "<fo:simple-page-master writing-mode=\"tb-rl\" ");
    const QString paper = folder.filePath(vertical ? "vertical.xml" : "horizontal.xml");
    QFile out(paper);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0)
        return nullptr;
    out.close();
    QFile::copy(data + "horizontal_object-01.bin", folder.filePath("horizontal_object-01.bin"));
    auto root = std::make_unique<CEditPrint>();
    if (!LoadXmlFile(root.get(), paper.toStdString()))
        return nullptr;
    // Measured on a screen context and laid out, as the editor shows the paper.
    std::unique_ptr<CDC> screen = CQtDC::WithImage(16, 16);
    screen->SetMapMode(MM_ANISOTROPIC);
    screen->SetWindowExt(2540, 2540);
    screen->SetViewportExt(96, 96);
    CDisplayMap map;
    map.SetVertical(root->m_vertical);
    root->SetDirtyAll(1);
    LAYOUT_CONTEXT measure;
    root->Measure(screen.get(), &map, &measure);
    LAYOUT_CONTEXT layout;
    root->Layout(&layout, root->m_vertical);
    return root;
}

CEditNode* FindObject(CEditNode* node)
{
    for (int i = 0; i < node->GetChildCount(); ++i) {
        CEditNode* child = node->GetEditChild(i);
        if (child == nullptr)
            continue;
        if (child->IsKind(EditKind::kObject))
            return child;
        if (CEditNode* found = FindObject(child))
            return found;
    }
    return nullptr;
}

// The object as the paper prints its first page at 300 dots per inch: the page drawn as the print
// command draws it (a vertical page's first column at the sheet's right edge), cut to the object.
QImage PrintedObject(CEditPrint& root)
{
    const bool vertical = root.m_vertical != 0;
    CDisplayMap map;
    map.SetVertical(root.m_vertical);
    map.SetOrigin(0, 0);
    map.SetResolution(kDpi, kDpi, 100);
    SIZE size{root.m_geometry.width, root.m_geometry.height};
    map.DocToDeviceSize(&size);
    const int side = std::max(std::abs(size.cx), std::abs(size.cy));
    QImage page(side, side, QImage::Format_RGB32);
    page.fill(Qt::white);
    LAYOUT_CONTEXT context;
    context.page = 1;
    root.Pagination().Paginate(
        {.options = context.options, .vertical = root.m_vertical, .printPage = context.page});
    const POINT windowOrigin{vertical ? -size.cx : 0, 0};
    {
        std::unique_ptr<CQtDC> dc = CQtDC::ForPreviewPage(&page, kDpi, kDpi);
        dc->SetMapMode(MM_TEXT);
        dc->SetWindowOrg(windowOrigin.x, windowOrigin.y);
        context = LAYOUT_CONTEXT();
        context.page = 1;
        root.Pagination().DrawPage(dc.get(), &map, &context);
        dc->End();
    }
    CEditNode* object = FindObject(&root);
    if (object == nullptr)
        return QImage();
    RECT rect = object->m_rcLayout;
    map.DocToDeviceRect(&rect);
    const QRect placed(std::min(rect.left, rect.right) - windowOrigin.x,
                       std::min(rect.top, rect.bottom) - windowOrigin.y, std::abs(rect.right - rect.left),
                       std::abs(rect.bottom - rect.top));
    return page.copy(placed);
}

struct DOCX_PICTURE {
    QImage pixels;
    double widthInches = 0;  // as placed on the page
    double heightInches = 0;
};

// The one picture of the saved .docx and the extent it is placed at.
DOCX_PICTURE SavedPicture(const QString& docx)
{
    DOCX_PICTURE picture;
    QFile file(docx);
    std::vector<ZIP_ENTRY> entries;
    if (!file.open(QIODevice::ReadOnly) || !ReadZipArchive(file.readAll().toStdString(), &entries))
        return picture;
    for (const ZIP_ENTRY& entry : entries) {
        if (entry.name == "word/media/image1.png") {
            picture.pixels.loadFromData(reinterpret_cast<const uchar*>(entry.bytes.data()),
                                        static_cast<int>(entry.bytes.size()), "PNG");
        } else if (entry.name == "word/document.xml") {
            static const QRegularExpression placed("<wp:extent cx=\"(\\d+)\" cy=\"(\\d+)\"/>");
            const auto extent = placed.match(QString::fromStdString(entry.bytes));
            if (extent.hasMatch()) {
                picture.widthInches = extent.captured(1).toDouble() / kEmuPerInch;
                picture.heightInches = extent.captured(2).toDouble() / kEmuPerInch;
            }
        }
    }
    return picture;
}

int Grey(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)); }

}  // namespace

TEST(WordObjectPicture, TheObjectIsDrawnAt300DotsPerInchWhereThePaperPlacesItTurnedWithAVerticalPage)
{
    RegisterNodeClasses(ProgramClassRegistry(), NODE_PROGRAM::ProblemEditor);
    RegisterMathClasses(ProgramClassRegistry());
    QTemporaryDir folder;
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        std::unique_ptr<CEditPrint> root = LoadObjectPaper(folder, vertical);
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->m_vertical != 0, vertical);
        CEditNode* object = FindObject(root.get());
        ASSERT_NE(object, nullptr);

        CWordDispatch document;
        {
            CWordDispatch app(NewWordServer());
            CWordDispatch documents(app.GetDocuments());
            VARIANT templateName = VARIANT::Missing();
            VARIANT newTemplate = VARIANT::Missing();
            document.AttachDispatch(documents.AddDocument(&templateName, &newTemplate));
        }
        NoProgress progress;
        XML_BUILD_CONTEXT context{};
        ExportWordDocument(*root, document, context, RENDER_OPTIONS{}, progress);
        const QString docx = folder.filePath(vertical ? "vertical.docx" : "horizontal.docx");
        VARIANT name = VARIANT::String(docx.toStdU16String());
        VARIANT missing[10];
        for (VARIANT& argument : missing)
            argument = VARIANT::Missing();
        document.SaveAs({&name, &missing[0], &missing[1], &missing[2], &missing[3], &missing[4], &missing[5],
                         &missing[6], &missing[7], &missing[8], &missing[9]});
        const DOCX_PICTURE picture = SavedPicture(docx);
        ASSERT_FALSE(picture.pixels.isNull());

        // Placed where the paper prints it: 15 mm along the line and 4 mm across it, so in a
        // vertical paper 4 mm wide and 15 mm high on the sheet.
        const double along = 1500 / 2540.0;
        const double across = 400 / 2540.0;
        EXPECT_NEAR(picture.widthInches, vertical ? across : along, 0.002);
        EXPECT_NEAR(picture.heightInches, vertical ? along : across, 0.002);
        // Its pixels at 300 dots per inch over that extent.
        EXPECT_NEAR(picture.pixels.width(), picture.widthInches * kDpi, 1.0);
        EXPECT_NEAR(picture.pixels.height(), picture.heightInches * kDpi, 1.0);

        // The same pixels as the paper prints at that resolution: the formula's ink where the
        // print has it, turned or not as the print is.
        const QImage printed =
            PrintedObject(*root).scaled(picture.pixels.size()).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(printed.size(), picture.pixels.size());
        long difference = 0;
        int inkInDocument = 0;
        int inkInPrint = 0;
        for (int y = 0; y < printed.height(); ++y)
            for (int x = 0; x < printed.width(); ++x) {
                difference += std::abs(Grey(printed, x, y) - Grey(picture.pixels, x, y));
                inkInDocument += Grey(picture.pixels, x, y) < 128 ? 1 : 0;
                inkInPrint += Grey(printed, x, y) < 128 ? 1 : 0;
            }
        EXPECT_GT(inkInPrint, 100);
        EXPECT_NEAR(inkInDocument, inkInPrint, inkInPrint / 5);
        EXPECT_LT(difference / (printed.width() * printed.height()), 8) << "mean grey difference per pixel";
        // Kept for a person to look at, beside the document itself.
        if (const QByteArray keep = qgetenv("QN_TEST_OUTPUT_DIR"); !keep.isEmpty()) {
            const QString stem = QString::fromLocal8Bit(keep) + (vertical ? "/object-vertical" : "/object");
            picture.pixels.save(stem + "-docx.png");
            printed.save(stem + "-print.png");
            QFile::copy(docx, stem + ".docx");
        }
    }
}
