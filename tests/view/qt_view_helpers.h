// What the view tests that reach Qt share: picture bytes and clipboard contents made on the spot,
// and a window stand-in that measures with the screen's real fonts.
#pragma once

#include "platform/gdi_qt.h"
#include "view/edit_view_controller.h"

#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QString>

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

}  // namespace viewtest
