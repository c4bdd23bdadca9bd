// A small object server for the tests: it speaks the embedding channel, draws its object as a
// numbered rectangle (sent as PNG) and shows it in a window of its own. What it does on each
// DOVERB comes from a script, so that a test can change the object's extent, send the same one
// again, crash or send bad data at the moment it wants.
//   QN_TEST_SERVER_SCRIPT  a file; line n holds the commands run on the n-th DOVERB:
//                          "change CX CY", "same", "save", "crash", "garbage", "empty",
//                          "exit"
//   QN_TEST_SERVER_START   "silent" (never answers), "fail" (answers FAILED), "crash"
//   QN_TEST_SERVER_EXTENT  "CXxCY", the extent of a new object (default 3000x2000)
//   QN_TEST_SERVER_PAPER   a file; each PAPER the container sends is added to it as a line
//                          "PAPER" and a line "file NAME" or "saved NAME" for each name
#include "platform/embedding_protocol.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Embedding;

namespace {

// The channel descriptor is a copy of the original standard output. It stays -1 until main sets
// it.
int g_channel = -1;

// Loops because write may take only part of the buffer. A failed or zero-length write ends the
// process at once with status 3, without running destructors.
void SendRaw(const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(g_channel, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            std::_Exit(3);
        done += size_t(n);
    }
}

// The object starts as number 1 with an extent of 3000x2000, unless the environment gives another
// extent.
struct ServerObject {
    int number = 1;
    SIZE extent{3000, 2000};

    QImage Picture() const
    {
        // The extent is scaled by 96/2540 with integer division. For example, 3000 gives 113 and
        // 2000 gives 75. The clamp keeps very small or very large extents drawable, between 8 and
        // 2000 pixels.
        const int width = std::clamp(extent.cx * 96 / 2540, 8, 2000);
        const int height = std::clamp(extent.cy * 96 / 2540, 8, 2000);
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(255, 250, 220));
        QPainter painter(&image);
        painter.setPen(QPen(QColor(40, 80, 200), 3));
        // The rectangle is inset so the 3-pixel pen stays inside the image.
        painter.drawRect(1, 1, width - 3, height - 3);
        QFont font;
        // The number is drawn at half the picture's height, but never smaller than 8 pixels.
        font.setPixelSize(std::max(8, height / 2));
        painter.setFont(font);
        painter.drawText(QRect(0, 0, width, height), Qt::AlignCenter, QString::number(number));
        return image;
    }

    // The state sent to the container holds the extent, the picture as PNG bytes, and the storage
    // as text such as "n=1;cx=3000;cy=2000". Load reads that text back.
    OBJECT_STATE State() const
    {
        OBJECT_STATE state;
        state.extent = extent;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        Picture().save(&buffer, "PNG");
        state.pictureKind = kPngPicture;
        state.picture.assign(png.begin(), png.end());
        const std::string text = "n=" + std::to_string(number) + ";cx=" + std::to_string(extent.cx) +
                                 ";cy=" + std::to_string(extent.cy);
        state.storage.assign(text.begin(), text.end());
        return state;
    }

    // Splits the storage on ';' and then on '='. A field without exactly one '=' is skipped,
    // unknown keys are ignored, and a value toInt cannot parse becomes 0.
    void Load(const std::vector<uint8_t>& storage)
    {
        const QStringList fields = QString::fromUtf8(reinterpret_cast<const char*>(storage.data()),
                                                     qsizetype(storage.size())).split(';');
        for (const QString& field : fields) {
            const QStringList pair = field.split('=');
            if (pair.size() != 2)
                continue;
            if (pair[0] == "n")
                number = pair[1].toInt();
            else if (pair[0] == "cx")
                extent.cx = pair[1].toInt();
            else if (pair[0] == "cy")
                extent.cy = pair[1].toInt();
        }
    }
};

// Shows the same picture the container receives, centred on a grey background.
class ServerWindow : public QWidget {
public:
    explicit ServerWindow(const ServerObject& object) : m_object(object)
    {
        setWindowTitle(QStringLiteral("Test object server"));
        resize(360, 260);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(230, 230, 230));
        const QImage picture = m_object.Picture();
        painter.drawImage(QPoint((width() - picture.width()) / 2, (height() - picture.height()) / 2), picture);
    }

private:
    // Only a reference is kept. In Server, m_window is declared after m_object, so the window is
    // destroyed before the object it refers to.
    const ServerObject& m_object;
};

class Server {
public:
    Server()
    {
        // An extent that does not split into exactly two parts on 'x' is ignored, and the default
        // stays.
        if (const char* extent = std::getenv("QN_TEST_SERVER_EXTENT")) {
            const QStringList parts = QString::fromUtf8(extent).split('x');
            if (parts.size() == 2)
                m_object.extent = SIZE{parts[0].toInt(), parts[1].toInt()};
        }
        // A missing or unreadable script leaves the list empty, so every DOVERB then runs no
        // commands.
        if (const char* script = std::getenv("QN_TEST_SERVER_SCRIPT")) {
            QFile file(QString::fromUtf8(script));
            if (file.open(QIODevice::ReadOnly))
                m_script = QString::fromUtf8(file.readAll()).split('\n');
        }
        // An unset start mode becomes an empty string, which Started treats as answering normally.
        m_start = QString::fromUtf8(std::getenv("QN_TEST_SERVER_START") ? std::getenv("QN_TEST_SERVER_START") : "");
    }

    // Reads up to 64 KiB from standard input and exits with status 0 on end of input or on a read
    // error. A frame may arrive split across reads: NeedMore returns until more input comes, while
    // a broken stream exits with status 4.
    void OnInput()
    {
        uint8_t buffer[65536];
        const ssize_t n = read(0, buffer, sizeof buffer);
        if (n <= 0)
            std::exit(0);
        m_reader.Feed(std::span<const uint8_t>(buffer, size_t(n)));
        FRAME frame;
        for (;;) {
            const auto result = m_reader.Next(&frame);
            if (result == CFrameReader::Result::Broken)
                std::_Exit(4);
            if (result == CFrameReader::Result::NeedMore)
                return;
            Handle(frame);
        }
    }

private:
    // A HELLO for a new object answers at once. Otherwise the server waits for LOAD, which answers
    // even when its storage cannot be decoded. CLOSE sends Saved first if the container asked for
    // a save, then Closed, then exits. Unknown codes are ignored.
    void Handle(const FRAME& frame)
    {
        switch (frame.code) {
        case kHello: {
            const auto hello = DecodeHello(frame.payload);
            if (!hello) {
                SendRaw(EncodeFailed("bad hello"));
                std::_Exit(5);
            }
            if (hello->isNew)
                Started();
            break;
        }
        case kLoad: {
            const auto storage = DecodeLoad(frame.payload);
            if (storage)
                m_object.Load(*storage);
            Started();
            break;
        }
        case kDoVerb: RunScriptLine(); break;
        case kPaper: KeepPaper(frame); break;
        case kClose: {
            const auto save = DecodeClose(frame.payload);
            if (save && *save)
                SendRaw(EncodeState(kSaved, m_object.State()));
            SendRaw(EncodeClosed());
            std::exit(0);
        }
        default: break;
        }
    }

    // A paper that cannot be decoded fails the server even when no record file is set. The file is
    // opened in append mode, so each PAPER adds its own block. Failing to open it exits with
    // status 7.
    void KeepPaper(const FRAME& frame)
    {
        const auto paper = DecodePaper(frame.payload);
        const char* kept = std::getenv("QN_TEST_SERVER_PAPER");
        if (!paper) {
            SendRaw(EncodeFailed("bad paper"));
            std::_Exit(6);
        }
        if (kept == nullptr)
            return;
        QFile file(QString::fromUtf8(kept));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            std::_Exit(7);
        std::string text = "PAPER\n";
        for (const std::string& name : paper->files)
            text += "file " + name + "\n";
        for (const std::string& name : paper->saved)
            text += "saved " + name + "\n";
        file.write(text.data(), qint64(text.size()));
    }

    // Runs after HELLO for a new object or after LOAD. "silent" sends nothing, "fail" reports
    // failure and exits, "crash" aborts, and any other mode sends the current state as Changed.
    void Started()
    {
        if (m_start == "silent")
            return;
        if (m_start == "fail") {
            SendRaw(EncodeFailed("cannot start"));
            std::exit(0);
        }
        if (m_start == "crash")
            std::abort();
        SendRaw(EncodeState(kChanged, m_object.State()));
    }

    // The window is made on the first DOVERB and raised on each one. m_next advances even past the
    // end of the script, where lines read as empty. The words run in order, so "change 4000 1000
    // save" sets the extent, makes the object number 2, sends Changed and then sends Saved. A
    // "change" without two more words matches no command and is skipped.
    void RunScriptLine()
    {
        if (!m_window) {
            m_window = std::make_unique<ServerWindow>(m_object);
            m_window->show();
        }
        m_window->raise();
        const QString line = m_next < m_script.size() ? m_script[m_next] : QString();
        ++m_next;
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < words.size(); ++i) {
            const QString& word = words[i];
            if (word == "change" && i + 2 < words.size()) {
                m_object.extent = SIZE{words[i + 1].toInt(), words[i + 2].toInt()};
                ++m_object.number;
                i += 2;
                SendRaw(EncodeState(kChanged, m_object.State()));
            } else if (word == "same") {
                SendRaw(EncodeState(kChanged, m_object.State()));
            } else if (word == "save") {
                SendRaw(EncodeState(kSaved, m_object.State()));
            } else if (word == "crash") {
                std::abort();
            } else if (word == "empty") {
                // A changed state without storage, which the protocol forbids.
                OBJECT_STATE state = m_object.State();
                state.storage.clear();
                SendRaw(EncodeState(kChanged, state));
            } else if (word == "garbage") {
                // A frame header claiming more than any frame may hold.
                SendRaw({0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x00});
            } else if (word == "exit") {
                std::exit(0);
            }
        }
        // Repaints so the window shows the number and extent the commands just set.
        m_window->update();
    }

    ServerObject m_object;
    CFrameReader m_reader;
    QStringList m_script;
    qsizetype m_next = 0;
    QString m_start;
    std::unique_ptr<ServerWindow> m_window;
};

}  // namespace

int main(int argc, char** argv)
{
    // Descriptor 1 becomes the channel; whatever else prints goes to standard error.
    g_channel = dup(1);
    // From here on, anything written to standard output goes to standard error and cannot mix into
    // the frames on the channel.
    dup2(2, 1);
    // With SIGPIPE ignored, writing to a channel the container has closed returns an error.
    // SendRaw then exits with status 3 instead of the process being killed by the signal.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    Server server;
    // Each time standard input becomes readable, OnInput runs inside the Qt event loop, so frames
    // are handled between window events.
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&server] { server.OnInput(); });
    return app.exec();
}
