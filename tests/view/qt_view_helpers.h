// What the view tests that reach Qt share: picture bytes and clipboard contents made on the spot,
// a window stand-in that measures with the screen's real fonts, what the view paints of a sheet,
// and the text of a printed PDF.
#pragma once

#include "platform/gdi_qt.h"
#include "tests/view/view_fixture.h"
#include "view/edit_view_controller.h"

#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <memory>

namespace viewtest {

// A width × height picture of one colour as PNG bytes.
inline QByteArray SolidPng(int width, int height, Qt::GlobalColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Puts one kind of data on the clipboard as another program would.
inline void PutOnClipboard(const QString& type, const QByteArray& bytes)
{
    auto* data = new QMimeData;
    data->setData(type, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

// The window around the view: a screen's client, measuring in the screen's real fonts.
class ScreenHost : public TestHost {
public:
    ScreenHost() { client = SIZE{900, 640}; }
    CDC* GetMeasuringDC() override { return m_screen.get(); }

private:
    std::unique_ptr<CDC> m_screen = CreateQtScreenDC();
};

// The window around the view, measuring with the screen's real fonts, its client one sheet.
class SheetHost : public IEditViewHost {
public:
    explicit SheetHost(SIZE clientSize) : client(clientSize) {}
    SIZE GetClientSize() const override { return client; }
    CDC* GetMeasuringDC() override { return measuring.get(); }
    void Invalidate(const RECT*) override {}

    SIZE client;
    std::unique_ptr<CDC> measuring = CreateQtScreenDC();
};

// What the view paints of the sheet whose top-left is the document point `corner`, at `dpi` and
// 100 %, into an image of the host's client size; a null image when the view paints nothing.
inline QImage PaintSheet(CEditViewController& view, const SheetHost& host, POINT corner, int dpi)
{
    CDisplayMap map = view.GetDisplayMap();
    map.SetResolution(dpi, dpi, 100);
    map.SetOrigin(corner.x, corner.y);
    view.SetDisplayMap(map);
    std::unique_ptr<CQtDC> dc = CQtDC::WithImage(host.client.cx, host.client.cy);
    if (!view.PaintInto(dc.get(), RECT{0, 0, host.client.cx, host.client.cy}))
        return QImage();
    return dc->Image()->copy();
}

inline bool HasTool(const char* name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

// The text pdftotext reads from the PDF, in content order: of one page, or of all with page 0.
inline QString PdfText(const QString& pdf, int page = 0)
{
    QStringList arguments{"-raw", "-enc", "UTF-8"};
    if (page > 0)
        arguments << "-f" << QString::number(page) << "-l" << QString::number(page);
    QProcess tool;
    tool.start("pdftotext", arguments << pdf << "-");
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

}  // namespace viewtest
