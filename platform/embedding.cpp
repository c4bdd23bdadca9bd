/*
 * Lets a document embed objects that are edited in a separate server process, which is found
 * through the class registry and started with -Embedding. CServerLink owns that process, rebuilds
 * the frames it writes to standard output, checks each one and hands it to its COleClientItem. The
 * item keeps the object's record (class name, storage, picture, extent) and its empty, loaded or
 * open state. To open, an item sends HELLO, then LOAD for existing data, then the paper files, and
 * waits for the first state frame while the windows keep painting. COleDocument lists the items
 * whose servers run, so it can update or close them together. The rest draws the cached picture,
 * renders it as PNG, and carries the record through the clipboard and archives.
 */
#include "platform/embedding.h"

#include "platform/clipboard.h"
#include "platform/gdi.h"
#include "platform/global_memory.h"
#include "platform/image_files.h"
#include "platform/gdi_objects.h"
#include "platform/memory_file.h"
#include "platform/packed_dib.h"
#include "platform/profile.h"
#include "platform/shell.h"
#include "platform/utf8.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <utility>

IMPLEMENT_SERIAL(COleClientItem, CObject, 0)

namespace {

// Bounds both the wait for the server process to start and the wait for its first state frame;
// SetTimeouts changes it for later waits only.
int g_firstFrameTimeout = 10000;
// How long Close waits for the server's CLOSED frame before the process is killed.
int g_closeTimeout = 5000;
// Pictures are drawn at most this many pixels a side.
constexpr int kMaxDrawSide = 8192;
// While a server is awaited, the windows are repainted at least this often (milliseconds).
constexpr qint64 kPaintSliceMs = 20;

// The wait cursor over the program's windows while it lasts; nothing without a window system.
class WaitCursor {
public:
    // Decided once, so the destructor restores only a cursor this object set; under a plain
    // QCoreApplication neither side touches the cursor.
    WaitCursor() : m_shown(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_shown)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_shown;
};

// The class a foreign object's storage names through the registry; empty when none.
std::string ForeignClassName(const std::vector<uint8_t>& storage)
{
    // The storage's class id is turned into a name through the registry, and the name is returned
    // only when it passes IsValidClassName.
    const auto clsid = Embedding::StorageClassId(storage);
    std::string name = clsid ? Embedding::ClassNameForClassId(*clsid) : std::string();
    return Embedding::IsValidClassName(name) ? name : std::string();
}

// A function-local static is initialized on first use, so the factory can be set from anywhere
// before or after other statics; it stays empty until SetFactory.
COleClientItem::Factory& FactorySlot()
{
    static COleClientItem::Factory factory;
    return factory;
}

// Empty until SetLinkLostNotice installs a handler; OnLinkLost falls back to a message box while
// it is empty.
Embedding::LinkLostNotice& NoticeSlot()
{
    static Embedding::LinkLostNotice notice;
    return notice;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The link to one server process

class CServerLink {
public:
    // The lambdas capture this, so the destructor must disconnect them before the process is
    // killed, or its finished signal would reach a link being destroyed.
    CServerLink(COleClientItem* item, const std::string& program) : m_item(item)
    {
        m_process.setProgram(QString::fromStdString(program));
        m_process.setArguments({QStringLiteral("-Embedding")});
        // The server's own messages go where the container's go.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { Pump(); });
        QObject::connect(&m_process, &QProcess::finished, [this](int, QProcess::ExitStatus) { Ended(); });
        QObject::connect(&m_process, &QProcess::errorOccurred, [this](QProcess::ProcessError error) {
            // Only a crash or an I/O failure ends the link here; a failed start is reported by
            // Start's own return value instead.
            if (error == QProcess::Crashed || error == QProcess::ReadError || error == QProcess::WriteError)
                Ended();
        });
    }

    // Disconnecting first means the kill that follows calls neither Ended nor OnLinkEnded, so the
    // item hears nothing from a link that it is discarding.
    ~CServerLink()
    {
        m_process.disconnect();
        Kill();
    }

    bool Start()
    {
        m_process.start(QIODevice::ReadWrite);
        // Start counts as failed if the process is not running within the first-frame timeout.
        return m_process.waitForStarted(g_firstFrameTimeout);
    }

    void Send(const std::vector<uint8_t>& frame)
    {
        // Frames for a process that has ended or is not running are dropped without notice. Write
        // only buffers, and WaitUntil or the event loop flushes it.
        if (m_ended || m_process.state() != QProcess::Running)
            return;
        m_process.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
    }

    // Processes events of the process until done() holds or the time is up; false on time-out.
    // The windows keep painting meanwhile: every event but the user's input is processed, under
    // the wait cursor.
    template <typename Done>
    bool WaitUntil(Done done, int timeoutMs)
    {
        WaitCursor cursor;
        QDeadlineTimer deadline(timeoutMs);
        while (!done()) {
            // Returning done() rather than false means a condition that came true on the last
            // event still counts as success.
            if (m_ended || deadline.hasExpired())
                return done();
            m_process.waitForBytesWritten(0);
            // Each blocking read lasts between 1 and 20 ms. For example, 5 ms left gives a 5 ms
            // slice and 3000 ms left gives 20 ms, so processEvents runs at least every 20 ms.
            const qint64 slice = std::clamp<qint64>(deadline.remainingTime(), 1, kPaintSliceMs);
            // A read slice without data while the process is no longer running is taken as its
            // end, even before the finished signal arrives.
            if (!m_process.waitForReadyRead(static_cast<int>(slice))) {
                if (m_process.state() != QProcess::Running)
                    Ended();
            }
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        return true;
    }

    bool HasEnded() const { return m_ended; }

    // Ends the process by its own id.
    void Kill()
    {
        // Waits up to two seconds for the process to exit; the finished signal this may emit calls
        // Ended unless the signals were disconnected.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

private:
    void Pump()
    {
        const QByteArray bytes = m_process.readAllStandardOutput();
        // Bytes may arrive split anywhere, so they are fed to the reader, which holds partial
        // frames until a later read completes them.
        m_reader.Feed(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                               static_cast<size_t>(bytes.size())));
        Embedding::FRAME frame;
        for (;;) {
            const auto result = m_reader.Next(&frame);
            // After the link has ended, frames still buffered are no longer delivered.
            if (result == Embedding::CFrameReader::Result::NeedMore || m_ended)
                return;
            if (result == Embedding::CFrameReader::Result::Broken) {
                Break();
                return;
            }
            if (!Deliver(frame))
                return;
        }
    }

    // False when the frame ended the link.
    bool Deliver(const Embedding::FRAME& frame)
    {
        // A frame the container does not take from a server breaks the link too.
        switch (frame.code) {
        // These checks match what OnFrame itself requires, so a frame that the item would ignore
        // ends the link instead.
        case Embedding::kChanged:
        case Embedding::kSaved: {
            // A server that cannot store its data must send FAILED: a state without storage
            // would lose the object's data at the next save.
            const auto state = Embedding::DecodeState(frame.payload);
            if (!state || state->storage.empty()) {
                Break();
                return false;
            }
            break;
        }
        case Embedding::kClosed:
            // CLOSED must have no payload; any bytes with it are treated as a broken frame.
            if (!frame.payload.empty()) {
                Break();
                return false;
            }
            break;
        case Embedding::kFailed:
            if (!Embedding::DecodeFailed(frame.payload)) {
                Break();
                return false;
            }
            break;
        default: Break(); return false;
        }
        // The item's handlers may end the link, for instance through a close, so the loop in Pump
        // stops when m_ended is set.
        m_item->OnFrame(frame);
        return !m_ended;
    }

    void Break()
    {
        if (m_ended)
            return;
        // Recorded before Kill, because Kill can call Ended through the finished signal, and Ended
        // must then report the link as broken and skip reading the rest.
        m_broken = true;
        Kill();
        Ended();
    }

    void Ended()
    {
        if (m_ended)
            return;
        // What is still buffered is read first: the last frames before an exit count.
        if (!m_broken && m_process.bytesAvailable() > 0)
            Pump();
        if (m_ended)
            return;
        m_ended = true;
        // An end counts as broken after a bad frame, or when no CLOSED frame was marked clean; a
        // server that exits unasked is reported as lost.
        m_item->OnLinkEnded(m_broken || !m_closedCleanly);
    }

public:
    // Set by the item when CLOSED arrives, or by Close just before it kills the process. It
    // decides whether that end is reported as a break.
    bool m_closedCleanly = false;

private:
    // Not owned: the item owns this link and destroys it through EndLink.
    COleClientItem* m_item;
    QProcess m_process;
    Embedding::CFrameReader m_reader;
    bool m_ended = false;
    bool m_broken = false;
};

// ---------------------------------------------------------------------------------------------
// The item

COleDocument::~COleDocument()
{
    // Items that outlive their document must not erase themselves from this list later, so each
    // item's back pointer is cleared.
    for (COleClientItem* item : m_openItems)
        item->m_listedIn = nullptr;
}

void COleDocument::TellOpenItemsTheirPaper() const
{
    // Each item checks IsOpen itself, so items whose servers have ended send nothing.
    for (COleClientItem* item : m_openItems)
        item->PaperFilesChanged();
}

void COleDocument::CloseOpenItems()
{
    // Each close takes its item out of the list.
    const std::vector<COleClientItem*> open = m_openItems;
    // The list is copied first, because each Close reaches ListAsOpen(false), which erases the
    // item from m_openItems while the loop would still be walking it.
    for (COleClientItem* item : open)
        item->Close(OLECLOSE_SAVEIFDIRTY);
}

COleClientItem::COleClientItem(COleDocument* document) : m_pDocument(document) {}

COleClientItem::~COleClientItem()
{
    // The process goes without its notifications reaching a half-destroyed item.
    EndLink();
}

void COleClientItem::SetDocument(COleDocument* document)
{
    // An item listed as open stays listed, but moves to the new document's list; an item not
    // listed stays unlisted.
    const bool listed = m_listedIn != nullptr;
    ListAsOpen(false);
    m_pDocument = document;
    ListAsOpen(listed);
}

void COleClientItem::EndLink()
{
    ListAsOpen(false);
    // Destroying the link kills the process with its signals disconnected, so OnLinkEnded is not
    // called for an end that the item caused.
    m_link.reset();
}

void COleClientItem::ListAsOpen(bool open)
{
    if (m_listedIn != nullptr) {
        // Always removes the item from the document it was listed in, which may differ from
        // m_pDocument; a second entry is never created because the old one goes first.
        std::erase(m_listedIn->m_openItems, this);
        m_listedIn = nullptr;
    }
    if (open && m_pDocument != nullptr) {
        m_pDocument->m_openItems.push_back(this);
        m_listedIn = m_pDocument;
    }
}

void COleClientItem::SetRecord(Embedding::OBJECT_RECORD record)
{
    m_record = std::move(record);
    // An extent counts as known when either side is positive; a record loaded with a zero extent
    // leaves GetCachedExtent returning FALSE.
    m_extentKnown = m_record.state.extent.cx > 0 || m_record.state.extent.cy > 0;
    if (m_state == emptyState)
        m_state = loadedState;
}

void COleClientItem::SetCachedExtent(SIZE extent)
{
    m_record.state.extent = extent;
    m_extentKnown = true;
}

BOOL COleClientItem::GetCachedExtent(SIZE* extent, DWORD) const
{
    // The aspect argument is ignored; a null out pointer or an unknown extent gives FALSE.
    if (!m_extentKnown || extent == nullptr)
        return FALSE;
    *extent = m_record.state.extent;
    return TRUE;
}

// Holding a link is not enough: a server that has exited still leaves m_link set until EndLink.
bool COleClientItem::IsOpen() const { return m_link != nullptr && !m_link->HasEnded(); }

bool COleClientItem::StartServer(const std::string& className, bool isNew)
{
    const std::string program = Embedding::FindServerPath(className);
    if (program.empty()) {
        m_lastFailure = EmbeddingFailure::NoServer;
        return false;
    }
    // Any former link is dropped first, so an item never drives two servers at once.
    EndLink();
    m_link = std::make_unique<CServerLink>(this, program);
    // Both flags are reset before the start, so the waits judge only frames from the new process.
    m_gotState = false;
    m_closed = false;
    if (!m_link->Start()) {
        EndLink();
        m_lastFailure = EmbeddingFailure::StartFailed;
        return false;
    }
    // The item is listed only once the process is running; the frames below are queued before any
    // answer is awaited.
    ListAsOpen(true);
    Embedding::HELLO_MESSAGE hello;
    hello.className = className;
    hello.isNew = isNew;
    m_link->Send(Embedding::EncodeHello(hello));
    // An existing object is loaded from its stored bytes; a new one gets only HELLO and the paper
    // files.
    if (!isNew)
        m_link->Send(Embedding::EncodeLoad(m_record.state.storage));
    SendPaperFiles();
    return true;
}

void COleClientItem::SendPaperFiles()
{
    Embedding::PAPER_FILES given;
    if (m_pDocument != nullptr)
        given = m_pDocument->PaperFilesForServers();
    // Each name as the server must read it, whatever its working folder; a name no file can have
    // is left out, and names beyond the limit (no paper has that many) too.
    Embedding::PAPER_FILES paper;
    // The count is shared by both lists, so kMaxPaperFiles limits their total; for example, with a
    // limit of 8, six files and four saved names, only the first two saved names are sent.
    size_t count = 0;
    for (auto [from, to] : {std::pair{&given.files, &paper.files}, std::pair{&given.saved, &paper.saved}}) {
        for (const std::string& name : *from) {
            std::error_code error;
            // An empty name is not made absolute, so IsValidPaperPath alone decides whether it is
            // kept; a path that cannot be made absolute is skipped.
            const std::string absolute = name.empty() ? name : std::filesystem::absolute(name, error).string();
            if (!error && Embedding::IsValidPaperPath(absolute) && count < Embedding::kMaxPaperFiles) {
                to->push_back(absolute);
                ++count;
            }
        }
    }
    m_link->Send(Embedding::EncodePaper(paper));
}

void COleClientItem::PaperFilesChanged()
{
    if (IsOpen())
        SendPaperFiles();
}

bool COleClientItem::WaitForFirstState()
{
    // The wait ends early if the link ends first; a state that arrived before the end still counts
    // as success.
    if (m_link->WaitUntil([this] { return m_gotState; }, g_firstFrameTimeout))
        return true;
    // No answer in time (or the server ended first): the process is ended by its id.
    m_lastFailure = m_link->HasEnded() ? EmbeddingFailure::LinkBroken : EmbeddingFailure::NoAnswer;
    // EndLink kills the process with its signals disconnected, so a late frame cannot set
    // m_gotState afterwards.
    EndLink();
    return false;
}

bool COleClientItem::CreateNewItem(const std::string& className)
{
    m_lastFailure = EmbeddingFailure::None;
    if (!Embedding::IsValidClassName(className)) {
        m_lastFailure = EmbeddingFailure::NoServer;
        return false;
    }
    // The former record is kept so that a failed start leaves the item as it was, foreign flag and
    // picture included.
    const Embedding::OBJECT_RECORD before = m_record;
    m_record = Embedding::OBJECT_RECORD{};
    m_record.className = className;
    if (!StartServer(className, true) || !WaitForFirstState()) {
        m_record = before;
        return false;
    }
    m_state = openState;
    return true;
}

bool COleClientItem::DoVerb(int verb)
{
    m_lastFailure = EmbeddingFailure::None;
    // A foreign object has no server of the suite to edit it, so every verb is refused,
    // OLEIVERB_HIDE included.
    if (m_record.foreign) {
        m_lastFailure = EmbeddingFailure::Foreign;
        return false;
    }
    if (verb == OLEIVERB_HIDE)
        return true;  // the server's window is its own; nothing hides it from here
    if (IsOpen()) {
        // A running server only gets the verb; m_state and OnChange are left as they are.
        m_link->Send(Embedding::EncodeDoVerb(verb));
        return true;
    }
    // OnActivate runs before the start, and it runs even when the start then fails.
    OnActivate();
    if (!StartServer(m_record.className, false) || !WaitForFirstState())
        return false;
    m_state = openState;
    m_link->Send(Embedding::EncodeDoVerb(verb));
    // The state change is reported only after the first state has arrived and the verb has been
    // sent.
    OnChange(OLE_CHANGED_STATE, static_cast<DWORD>(m_state));
    return true;
}

void COleClientItem::Close(int option)
{
    if (!IsOpen()) {
        EndLink();
        return;
    }
    // Read before the close, because OnLinkEnded may already set the state back to loaded while
    // the close is awaited.
    const bool wasOpen = m_state == openState;
    // Makes OnLinkEnded skip its OLE_CLOSED, so the notice is sent only once, below.
    m_closing = true;
    m_link->Send(Embedding::EncodeClose(option != OLECLOSE_NOSAVE));
    m_link->WaitUntil([this] { return m_closed; }, g_closeTimeout);
    // The link can have ended during the wait, and a handler can have dropped it. Otherwise the
    // process is killed, and a CLOSED frame received in time marks that end as clean.
    if (m_link && !m_link->HasEnded()) {
        m_link->m_closedCleanly = m_closed;
        m_link->Kill();
    }
    EndLink();
    m_closing = false;
    if (wasOpen) {
        m_state = loadedState;
        OnChange(OLE_CLOSED, 0);
    }
}

void COleClientItem::Delete() noexcept
{
    EndLink();
    if (m_state == openState)
        m_state = loadedState;
}

void COleClientItem::TakeState(Embedding::OBJECT_STATE state)
{
    // A picture that cannot be drawn is not taken, and a server without a picture sends none:
    // the former one stays with the new data. So does the former extent when none is sent.
    if (state.pictureKind == Embedding::kNoPicture || !Embedding::IsDrawablePicture(state.pictureKind, state.picture)) {
        state.pictureKind = m_record.state.pictureKind;
        state.picture = m_record.state.picture;
    }
    const bool hasExtent = state.extent.cx > 0 || state.extent.cy > 0;
    if (!hasExtent)
        state.extent = m_record.state.extent;
    m_record.state = std::move(state);
    // Once known, the extent stays known, even when later states send none.
    m_extentKnown = m_extentKnown || hasExtent;
}

void COleClientItem::OnFrame(const Embedding::FRAME& frame)
{
    switch (frame.code) {
    case Embedding::kChanged:
    case Embedding::kSaved: {
        auto state = Embedding::DecodeState(frame.payload);
        // Deliver has already checked this, so the test only guards calls from elsewhere.
        if (!state || state->storage.empty())
            return;
        TakeState(std::move(*state));
        const bool first = !m_gotState;
        m_gotState = true;
        // The first state answers the start; the creator reads it, nothing has changed yet.
        if (!first)
            OnChange(frame.code == Embedding::kSaved ? OLE_SAVED : OLE_CHANGED, DVASPECT_CONTENT);
        return;
    }
    case Embedding::kClosed:
        m_closed = true;
        // The running link is told too, so the process exit that follows is not reported as lost.
        if (m_link)
            m_link->m_closedCleanly = true;
        return;
    case Embedding::kFailed:
        // The failure is only recorded; the link stays up and the server decides what happens
        // next.
        m_lastFailure = EmbeddingFailure::LinkBroken;
        return;
    default: return;
    }
}

void COleClientItem::OnLinkEnded(bool broken)
{
    // Unlisted first, so that a handler reached through OnChange sees the document without this
    // item.
    ListAsOpen(false);
    const bool wasOpen = m_state == openState;
    if (m_state == openState)
        m_state = loadedState;
    // Losing a server that never sent a state is not reported here; WaitForFirstState reports that
    // case as its own failure.
    if (broken && m_gotState) {
        m_lastFailure = EmbeddingFailure::LinkBroken;
        OnLinkLost();
    }
    // A close that the container asked for notifies in Close itself.
    if (wasOpen && !m_closing)
        OnChange(OLE_CLOSED, 0);
}

void COleClientItem::OnLinkLost()
{
    // The installed notice gets the class name and replaces the message box; it is read at each
    // loss, so a later SetLinkLostNotice takes effect at once.
    if (auto& notice = NoticeSlot())
        notice(m_record.className);
    else
        ShellNotice(u"オブジェクトのサーバーとの接続が切れました。最後に受け取った内容を残します。", u"", MB_OK | MB_ICONEXCLAMATION);
}

// These hooks do nothing here; OnChange gets an OLE_* code and a state or aspect.
void COleClientItem::OnChange(int, DWORD) {}
BOOL COleClientItem::OnChangeItemPosition(const RECT&) { return TRUE; }
void COleClientItem::OnGetItemPosition(RECT*) {}
void COleClientItem::OnActivate() {}
void COleClientItem::OnDeactivateUI(BOOL) {}

void COleClientItem::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Always stored in the tagged form; only WriteSideFile chooses the bare one.
        Embedding::WriteTaggedObjectRecord(ar, m_record);
        return;
    }
    Embedding::OBJECT_RECORD record;
    Embedding::ReadObjectRecord(ar, &record);
    // A foreign record without a name takes the one the storage gives through the registry, or
    // stays empty if it gives none.
    if (record.foreign && record.className.empty())
        record.className = ForeignClassName(record.state.storage);
    // Any running server is dropped, and the state is set to empty so that SetRecord sets it back
    // to loaded.
    EndLink();
    m_state = emptyState;
    SetRecord(std::move(record));
}

void COleClientItem::ReadSideFile(CArchive& ar)
{
    Serialize(ar);
    // A foreign object without storage has nothing to keep, so the side file is rejected as a
    // generic archive error.
    if (m_record.foreign && m_record.state.storage.empty())
        ar.ThrowException(CArchiveException::genericException);
}

void COleClientItem::WriteSideFile(CArchive& ar) const
{
    // A class name that reading the bare storage gives again is no reason for the tagged form.
    if (m_record.foreign && m_record.className == ForeignClassName(m_record.state.storage)) {
        Embedding::OBJECT_RECORD bare = m_record;
        bare.className.clear();
        Embedding::WriteObjectRecord(ar, bare);
        return;
    }
    Embedding::WriteObjectRecord(ar, m_record);
}

namespace {

QImage RenderPicture(uint16_t kind, const std::vector<uint8_t>& bytes, int width, int height)
{
    // A size outside 1..8192 either way, or a picture that IsDrawablePicture rejects, gives a null
    // image, and callers treat that as having no picture.
    if (width <= 0 || height <= 0 || width > kMaxDrawSide || height > kMaxDrawSide ||
        !Embedding::IsDrawablePicture(kind, bytes))
        return {};
    // fromRawData does not copy, which is fine because bytes outlives data within this call.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    QImage image(width, height, QImage::Format_RGB32);
    // Transparent parts of the picture are shown against white, since RGB32 has no alpha.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    if (kind == Embedding::kSvgPicture) {
        QSvgRenderer renderer(data);
        renderer.render(&painter, QRectF(0, 0, width, height));
    } else {
        QImage picture;
        // Any kind other than SVG is decoded as PNG; bytes that do not decode give no image rather
        // than a blank white one.
        if (!picture.loadFromData(data, "PNG"))
            return {};
        painter.drawImage(QRect(0, 0, width, height), picture);
    }
    painter.end();
    return image;
}

}  // namespace

void COleClientItem::Draw(CDC* dc, const RECT& rect, DWORD) const
{
    if (dc == nullptr)
        return;
    RECT device = rect;
    // The picture is rendered at device size, so it stays sharp at any zoom; abs covers mapping
    // modes whose y axis runs upwards.
    dc->LPtoDP(&device);
    const int width = std::abs(device.right - device.left);
    const int height = std::abs(device.bottom - device.top);
    const QImage image = RenderPicture(m_record.state.pictureKind, m_record.state.picture, width, height);
    if (!image.isNull()) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes the DIB top-down, which matches the row order of the QImage
        // bits.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // Copies the device-sized pixels into the logical rectangle, with any mirroring in the
        // rectangle kept.
        dc->StretchDIBits(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0, width, height,
                          image.constBits(), &info, DIB_RGB_COLORS, SRCCOPY);
        return;
    }
    // No picture: a frame of the object's size with its class name.
    const HGDIOBJ previousBrush = dc->SelectStockObject(NULL_BRUSH);
    const HGDIOBJ previousPen = dc->SelectStockObject(BLACK_PEN);
    dc->Rectangle(&rect);
    dc->SelectObject(previousPen);
    dc->SelectObject(previousBrush);
    if (!m_record.className.empty()) {
        // Each byte of the name becomes one UTF-16 unit.
        const std::u16string name(m_record.className.begin(), m_record.className.end());
        const int mode = dc->SetBkMode(TRANSPARENT);
        // The text is drawn from the top-left corner, whichever way the rectangle is oriented, and
        // clipped to the rectangle.
        dc->ExtTextOutW(std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), ETO_CLIPPED, &rect,
                        name.data(), static_cast<UINT>(name.size()), nullptr);
        dc->SetBkMode(mode);
    }
}

namespace {

// Windows' name of the format that carries an embedded object itself.
UINT ObjectClipboardFormat()
{
    // Registered once, on first use, and the same id is kept for all later calls.
    static const UINT format = RegisterClipboardFormat("Embed Source");
    return format;
}

// The image as PNG bytes; none when it cannot be written.
std::vector<uint8_t> PngBytesOf(const QImage& image)
{
    QByteArray bytes;
    // The buffer writes straight into bytes, so the PNG is complete once save returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> PngOf(QImage& image, int dotsPerInch)
{
    // Converts dots per inch to dots per metre: 96 dpi gives 96·10000/254, about 3780.
    image.setDotsPerMeterX(MulDiv(dotsPerInch, 10000, 254));
    image.setDotsPerMeterY(MulDiv(dotsPerInch, 10000, 254));
    return PngBytesOf(image);
}

}  // namespace

std::vector<uint8_t> COleClientItem::DrawPng(SIZE pixels, int dotsPerInch) const
{
    if (pixels.cx <= 0 || pixels.cy <= 0 || pixels.cx > kMaxDrawSide || pixels.cy > kMaxDrawSide)
        return {};
    QImage image = RenderPicture(m_record.state.pictureKind, m_record.state.picture, pixels.cx, pixels.cy);
    if (image.isNull()) {
        // With no drawable picture, a white image with a one-pixel black border is used; it has no
        // class name, unlike Draw.
        image = QImage(pixels.cx, pixels.cy, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(QColor(Qt::black));
        painter.drawRect(0, 0, pixels.cx - 1, pixels.cy - 1);
    }
    return PngOf(image, dotsPerInch);
}

bool COleClientItem::CopyToClipboard() const
{
    // The size comes from the extent at 96 pixels per 2540 units; the frame is the fallback when
    // there is no picture.
    std::vector<uint8_t> png = RenderPng();
    if (png.empty())
        png = RenderFramePng();
    if (png.empty())
        return false;
    std::vector<BYTE> object;
    try {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        Embedding::WriteTaggedObjectRecord(ar, m_record);
        ar.Close();
        object = file.Detach();
    } catch (const CArchiveException&) {
        // Other programs still get a picture even when the record cannot be written.
        object.clear();  // the picture alone still goes
    }
    IMAGE_FILE_FACTS facts;
    // The PNG is decoded into a packed DIB in global memory, which is freed below whether or not
    // the copy succeeds.
    HGLOBAL dib = DecodeImageToDib(png, &facts);
    if (dib == nullptr)
        return false;
    bool copied = false;
    if (const void* bytes = GlobalLock(dib)) {
        const std::span<const BYTE> picture(static_cast<const BYTE*>(bytes), GlobalSize(dib));
        // With a record, the record and the picture are both offered under ObjectClipboardFormat,
        // so the suite's programs paste the object itself.
        copied = object.empty() ? SetClipboardDib(picture) : SetClipboardDibWithData(picture, ObjectClipboardFormat(), object);
        GlobalUnlock(dib);
    }
    GlobalFree(dib);
    return copied;
}

std::unique_ptr<COleClientItem> COleClientItem::FromClipboard()
{
    std::vector<BYTE> bytes;
    // An empty payload is treated as no object at all.
    if (!GetClipboardData(ObjectClipboardFormat(), bytes) || bytes.empty())
        return nullptr;
    // Another program may have put anything under the name: the record's own checks read it.
    auto item = std::make_unique<COleClientItem>();
    try {
        CMemFile file(bytes);
        CArchive ar(&file, CArchive::load);
        // Serialize loads the record and sets the item to loaded; anything malformed throws and
        // gives nullptr.
        item->Serialize(ar);
    } catch (const CArchiveException&) {
        return nullptr;
    } catch (const CFileException&) {
        return nullptr;
    }
    return item;
}

std::vector<uint8_t> COleClientItem::RenderPng() const
{
    // 2540 extent units give 96 pixels, for example 5080 gives 192. RenderPicture rejects a zero
    // extent or one beyond 8192 pixels.
    const int width = MulDiv(m_record.state.extent.cx, 96, 2540);
    const int height = MulDiv(m_record.state.extent.cy, 96, 2540);
    const QImage image = RenderPicture(m_record.state.pictureKind, m_record.state.picture, width, height);
    if (image.isNull())
        return {};
    return PngBytesOf(image);
}

std::vector<uint8_t> COleClientItem::RenderFramePng() const
{
    const int width = MulDiv(m_record.state.extent.cx, 96, 2540);
    const int height = MulDiv(m_record.state.extent.cy, 96, 2540);
    // Same size and border as the fallback in DrawPng, drawn at 96 pixels per 2540 units.
    if (width <= 0 || height <= 0 || width > kMaxDrawSide || height > kMaxDrawSide)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QColor(Qt::black));
    painter.drawRect(0, 0, width - 1, height - 1);
    painter.end();
    return PngBytesOf(image);
}

COleClientItem::Factory COleClientItem::SetFactory(Factory factory)
{
    // The former factory is returned so that a caller can put it back; an empty factory restores
    // the plain constructor in Create.
    Factory former = std::move(FactorySlot());
    FactorySlot() = std::move(factory);
    return former;
}

std::unique_ptr<COleClientItem> COleClientItem::Create(COleDocument* document)
{
    // The factory decides the type of every item made through Create.
    if (const Factory& factory = FactorySlot())
        return factory(document);
    return std::make_unique<COleClientItem>(document);
}

void COleClientItem::SetTimeouts(int firstFrameMs, int closeMs)
{
    // Not checked: a zero or negative value makes the waits end at once.
    g_firstFrameTimeout = firstFrameMs;
    g_closeTimeout = closeMs;
}

// ---------------------------------------------------------------------------------------------
// The registry of servers

namespace Embedding {

std::string FindServerPath(const std::string& className)
{
    // Two lookups: the class's CLSID default value, then the default value of that id's
    // LocalServer32 key.
    if (!IsValidClassName(className))
        return {};
    const CClassRegistry& registry = CClassRegistry::Instance();
    std::string clsid;
    std::string program;
    if (!registry.QueryValue(className + "\\CLSID", "", &clsid) || clsid.empty() ||
        !registry.QueryValue("CLSID\\" + clsid + "\\LocalServer32", "", &program))
        return {};
    const QFileInfo file(QString::fromStdString(program));
    // The whole value is used as the program path, so it must name an existing executable file by
    // an absolute path; a value with arguments after it fails here.
    if (!file.isAbsolute() || !file.isFile() || !file.isExecutable())
        return {};
    return program;
}

std::vector<std::string> InsertableClasses()
{
    std::vector<std::string> classes;
    const CClassRegistry& registry = CClassRegistry::Instance();
    for (const std::string& key : registry.SubKeys("")) {
        // Only classes marked Insertable, and whose server passes FindServerPath, are listed, in
        // sorted order.
        if (IsValidClassName(key) && registry.KeyExists(key + "\\Insertable") && !FindServerPath(key).empty())
            classes.push_back(key);
    }
    std::sort(classes.begin(), classes.end());
    return classes;
}

std::string ClassNameForClassId(const std::string& clsid)
{
    std::string name;
    // A ProgId that fails IsValidClassName is returned as empty, just like a missing one.
    if (!CClassRegistry::Instance().QueryValue("CLSID\\" + clsid + "\\ProgId", "", &name) || !IsValidClassName(name))
        return {};
    return name;
}

std::optional<std::string> StorageClassId(std::span<const uint8_t> bytes)
{
    static constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // Fewer than 512 bytes, or a different first eight bytes, means no class id.
    if (bytes.size() < 512 || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0)
        return std::nullopt;
    // Both readers are little-endian; u32 combines two u16 reads.
    auto u16 = [&](size_t at) { return uint32_t(bytes[at] | (bytes[at + 1] << 8)); };
    auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
    const uint32_t shift = u16(0x1E);
    if (shift != 9 && shift != 12)
        return std::nullopt;
    const uint64_t sector = u32(0x30);
    // For example, shift 9 and sector 0 give offset 512, so at least 608 bytes are needed; shift
    // 12 gives 4096. The rejected top values keep the shift from overflowing 64 bits.
    const uint64_t offset = (sector + 1) << shift;
    if (sector >= 0xFFFFFFFA || offset + 0x60 > bytes.size())
        return std::nullopt;
    const uint8_t* id = bytes.data() + offset + 0x50;
    // An all-zero id is treated as no class.
    if (std::all_of(id, id + 16, [](uint8_t b) { return b == 0; }))
        return std::nullopt;
    // The formatted id is 38 characters plus the terminating zero, so 40 bytes hold it; the first
    // three fields are read little-endian and the last eight bytes in order.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  unsigned(id[0] | id[1] << 8 | id[2] << 16 | unsigned(id[3]) << 24), unsigned(id[4] | id[5] << 8),
                  unsigned(id[6] | id[7] << 8), id[8], id[9], id[10], id[11], id[12], id[13], id[14], id[15]);
    return std::string(text);
}

LinkLostNotice SetLinkLostNotice(LinkLostNotice notice)
{
    // Swapped like SetFactory; an empty notice brings the message box back.
    LinkLostNotice former = std::move(NoticeSlot());
    NoticeSlot() = std::move(notice);
    return former;
}

}  // namespace Embedding
