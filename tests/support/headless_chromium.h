#pragma once
// Headless Chromium for the tests that look at exported pages as a browser shows them: where it
// is installed, and a browser driven over its DevTools pipe that answers scripts run in a page.

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <string>

// The installed Chromium's program; empty where none is installed.
inline QString Chromium()
{
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

// The address of a page given by its absolute path.
inline QString PageUrl(const std::string& page) { return "file://" + QString::fromStdString(page); }

// Chromium driven over its DevTools pipe (it reads commands on descriptor 3 and answers on 4,
// each message a JSON text ending in a zero byte), to see a page's first screen as a person who
// opens it does: the headless screenshot option draws a page that scrolls from its right edge
// moved by its overflow, so the screen is read and taken through the protocol instead.
class CBrowserPipe {
public:
    CBrowserPipe() = default;
    CBrowserPipe(const CBrowserPipe&) = delete;
    CBrowserPipe& operator=(const CBrowserPipe&) = delete;
    ~CBrowserPipe()
    {
        if (m_process.state() != QProcess::NotRunning) {
            Call("Browser.close");
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
        for (int fd : {m_toBrowser, m_fromBrowser})
            if (fd >= 0)
                ::close(fd);
    }

    // Starts Chromium on the page in a window of the size and attaches to the page's target.
    bool Open(const QString& chromium, const QString& url, int width, int height)
    {
        int commands[2];
        int answers[2];
        if (::pipe2(commands, O_CLOEXEC) != 0)
            return false;
        if (::pipe2(answers, O_CLOEXEC) != 0) {
            ::close(commands[0]);
            ::close(commands[1]);
            return false;
        }
        const int readCommands = commands[0];
        const int writeAnswers = answers[1];
        m_process.setChildProcessModifier([readCommands, writeAnswers] {
            // Above the descriptors taken, then onto 3 and 4 (dup2 leaves them open for exec).
            const int in = ::fcntl(readCommands, F_DUPFD, 10);
            const int out = ::fcntl(writeAnswers, F_DUPFD, 10);
            ::dup2(in, 3);
            ::dup2(out, 4);
        });
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--allow-file-access-from-files",
                                   "--remote-debugging-pipe",
                                   QStringLiteral("--window-size=%1,%2").arg(width).arg(height),
                                   "--force-device-scale-factor=1", "--hide-scrollbars", url});
        ::close(readCommands);
        ::close(writeAnswers);
        m_toBrowser = commands[1];
        m_fromBrowser = answers[0];
        if (!m_process.waitForStarted(30000))
            return false;
        const QJsonArray targets = Call("Target.getTargets")["targetInfos"].toArray();
        for (const QJsonValue& target : targets)
            if (target["type"].toString() == "page") {
                const QJsonObject attached =
                    Call("Target.attachToTarget", {{"targetId", target["targetId"]}, {"flatten", true}});
                m_session = attached["sessionId"].toString();
                break;
            }
        return !m_session.isEmpty();
    }

    // The value of a script run in the page once it has loaded (the target starts on a blank page,
    // which is complete at once).
    QJsonValue Evaluate(const QString& expression)
    {
        QElapsedTimer waited;
        waited.start();
        while (!Value("location.protocol === 'file:' && document.readyState === 'complete'").toBool() &&
               waited.elapsed() < 30000)
            QThread::msleep(100);
        return Value(expression);
    }

    // Opens another page in the same window and waits until it has loaded; false when it did not
    // within 30 seconds.
    bool Navigate(const QString& url)
    {
        Value("window.qnFormerPage = true");
        Call("Page.navigate", {{"url", url}}, true);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30000) {
            if (Value("window.qnFormerPage === undefined && document.readyState === 'complete'").toBool())
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    // The page's first screen as PNG bytes.
    QByteArray Screen()
    {
        const QJsonObject shot = Call("Page.captureScreenshot", {{"format", "png"}}, true);
        return QByteArray::fromBase64(shot["data"].toString().toLatin1());
    }

private:
    QJsonValue Value(const QString& expression)
    {
        const QJsonObject answer =
            Call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}}, true);
        return answer["result"].toObject()["value"];
    }

    // Sends a command and waits for its answer's result; events on the way are passed over.
    QJsonObject Call(const QString& method, const QJsonObject& params = {}, bool inPage = false)
    {
        const int id = m_next++;
        QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
        if (inPage)
            message["sessionId"] = m_session;
        const QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\0';
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t written =
                ::write(m_toBrowser, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent));
            if (written <= 0)
                return {};
            sent += written;
        }
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30000) {
            for (qsizetype end = m_pending.indexOf('\0'); end >= 0; end = m_pending.indexOf('\0')) {
                const QJsonObject answer = QJsonDocument::fromJson(m_pending.left(end)).object();
                m_pending.remove(0, end + 1);
                if (answer["id"].toInt() == id)
                    return answer["result"].toObject();
            }
            pollfd ready{m_fromBrowser, POLLIN, 0};
            if (::poll(&ready, 1, 1000) <= 0)
                continue;
            char chunk[65536];
            const ssize_t got = ::read(m_fromBrowser, chunk, sizeof chunk);
            if (got <= 0)
                return {};
            m_pending.append(chunk, got);
        }
        return {};
    }

    QProcess m_process;
    int m_toBrowser = -1;
    int m_fromBrowser = -1;
    int m_next = 1;
    QString m_session;
    QByteArray m_pending;
};
